#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/** Builds state blocks byte by byte: the adapter's own layouts and the VST 2 bank and
    program files that JUCE's VST 2 hosting reads, written here independently of the
    code under test. */
class Bytes
{
public:
    Bytes() = default;
    Bytes (const void* data, size_t size)  : bytes (static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + size) {}
    explicit Bytes (const juce::MemoryBlock& block)  : Bytes (block.getData(), block.getSize()) {}
    explicit Bytes (std::vector<uint8_t> b)          : bytes (std::move (b)) {}

    /** A signed 32-bit integer, big-endian. */
    Bytes& be (int32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back ((uint8_t) ((uint32_t) value >> shift));

        return *this;
    }

    /** The bit pattern of a float, big-endian. */
    Bytes& beFloat (float value)
    {
        uint32_t bits;
        std::memcpy (&bits, &value, 4);
        return be ((int32_t) bits);
    }

    /** Text in a field of the given width: cut to it, zero-padded. */
    Bytes& text (const std::string& s, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            bytes.push_back (i < s.size() ? (uint8_t) s[i] : 0);

        return *this;
    }

    /** Characters as they are, without a terminator (four-character markers). */
    Bytes& chars (const std::string& s)             { return text (s, s.size()); }
    Bytes& fill (size_t count, uint8_t value = 0)    { bytes.insert (bytes.end(), count, value); return *this; }
    Bytes& append (const Bytes& other)               { bytes.insert (bytes.end(), other.bytes.begin(), other.bytes.end()); return *this; }

    Bytes& append (const std::vector<uint8_t>& other)
    {
        bytes.insert (bytes.end(), other.begin(), other.end());
        return *this;
    }

    /** The first count bytes. */
    Bytes first (size_t count) const                 { return Bytes (bytes.data(), std::min (count, bytes.size())); }
    Bytes withoutLast (size_t count) const           { return first (bytes.size() - std::min (count, bytes.size())); }

    Bytes& setBe (size_t offset, int32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes[offset + (size_t) i] = (uint8_t) ((uint32_t) value >> (24 - 8 * i));

        return *this;
    }

    int32_t readBe (size_t offset) const
    {
        return (int32_t) (((uint32_t) bytes[offset] << 24) | ((uint32_t) bytes[offset + 1] << 16)
                          | ((uint32_t) bytes[offset + 2] << 8) | (uint32_t) bytes[offset + 3]);
    }

    std::string textAt (size_t offset, size_t count) const
    {
        return std::string (reinterpret_cast<const char*> (bytes.data() + offset), count);
    }

    const uint8_t* data() const noexcept             { return bytes.data(); }
    size_t size() const noexcept                     { return bytes.size(); }
    int sizeAsInt() const noexcept                   { return (int) bytes.size(); }
    bool operator== (const Bytes& other) const       { return bytes == other.bytes; }
    bool operator!= (const Bytes& other) const       { return bytes != other.bytes; }

    std::vector<uint8_t> bytes;
};

/** The adapter's program trailer: the index, then the maker's marker. */
inline Bytes programTrailer (int32_t program)
{
    return Bytes().be (program).chars ("QNDL");
}

//==============================================================================
/** VST 2 bank and program files as JUCE's VST 2 hosting writes and reads them: a
    'CcnK' header, then a parameter program ('FxCk'), a parameter bank ('FxBk'), a
    bank chunk ('FBCh') or a program chunk ('FPCh'). Integers and values big-endian. */
namespace vst2files
{
    constexpr int32_t pluginId = 0x54506c67, pluginVersion = 1;   // the test plug-in's 'TPlg', 1

    inline Bytes header (const char* kind, int32_t version = 1)
    {
        return Bytes().chars ("CcnK").be (0).chars (kind).be (version).be (pluginId).be (pluginVersion);
    }

    /** One parameter program; numParams may lie about the values that follow. */
    inline Bytes program (const std::vector<float>& values, const std::string& name = "Program",
                          std::optional<int32_t> numParams = {})
    {
        auto block = header ("FxCk").be (numParams.value_or ((int32_t) values.size())).text (name, 28);

        for (auto v : values)
            block.beFloat (v);

        return block;
    }

    /** A parameter bank; numPrograms may lie about the programs that follow. */
    inline Bytes bank (const std::vector<Bytes>& programs, std::optional<int32_t> numPrograms = {})
    {
        auto block = header ("FxBk").be (numPrograms.value_or ((int32_t) programs.size())).fill (128);

        for (auto& p : programs)
            block.append (p);

        return block;
    }

    /** A bank or program chunk; chunkSize may lie about the chunk that follows. */
    inline Bytes chunkFile (bool isBank, const std::vector<uint8_t>& chunk, std::optional<int32_t> chunkSize = {},
                            int32_t numPrograms = 1, const std::string& name = "Program")
    {
        auto block = header (isBank ? "FBCh" : "FPCh").be (numPrograms);

        if (isBank)
            block.fill (128);
        else
            block.text (name, 28);

        return block.be (chunkSize.value_or ((int32_t) chunk.size())).append (chunk);
    }

    /** Offsets in a bank: where its first program starts, and a program's value count. */
    constexpr size_t bankProgramsOffset = 156, programNumParamsOffset = 24, programHeaderSize = 56;

    /** A bank as VST 2 hosts write it: version 2, whose header names the current program. */
    inline Bytes asVersion2 (Bytes bank, int32_t currentProgram)
    {
        return bank.setBe (12, 2).setBe (28, currentProgram);
    }

    /** What a VST3 host hands to the class that replaces a VST 2 plug-in: the 'VstW'
        header (the size of what follows its size field, version 1, the bypass flag, any
        further bytes), then the VST 2 plug-in's own block. */
    inline Bytes handedOver (const Bytes& inner, int32_t bypass = 0, size_t moreHeaderBytes = 0)
    {
        return Bytes().chars ("VstW").be (8 + (int32_t) moreHeaderBytes).be (1).be (bypass)
                      .fill (moreHeaderBytes, 0xee).append (inner);
    }

    /** Where the header's size and version sit, and its length with no further bytes. */
    constexpr size_t handoverSizeOffset = 4, handoverVersionOffset = 8, handoverHeaderSize = 16;
}
