#pragma once

#include <juce_core/juce_core.h>

#include "TestProducts.h"
#include "Vst2Banks.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

/** Builds state blocks byte by byte, for the adapter's own layouts, and damages the VST 2
    files that vst2banks writes (vst2files below): a fluent face of vst2banks::Bytes.
    Integers are big-endian, as in both. */
class Bytes
{
public:
    Bytes() = default;
    Bytes (const void* data, size_t size)  : bytes (static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + size) {}
    explicit Bytes (const juce::MemoryBlock& block)  : Bytes (block.getData(), block.getSize()) {}
    explicit Bytes (vst2banks::Bytes b)              : bytes (std::move (b)) {}

    /** A signed 32-bit integer. */
    Bytes& be (int32_t value)                        { vst2banks::appendInt (bytes, value); return *this; }

    /** The bit pattern of a float. */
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
    Bytes& append (const Bytes& other)               { return append (other.bytes); }

    Bytes& append (const vst2banks::Bytes& other)
    {
        bytes.insert (bytes.end(), other.begin(), other.end());
        return *this;
    }

    /** The first count bytes. */
    Bytes first (size_t count) const                 { return Bytes (bytes.data(), std::min (count, bytes.size())); }
    Bytes withoutLast (size_t count) const           { return first (bytes.size() - std::min (count, bytes.size())); }

    Bytes& setBe (size_t offset, int32_t value)      { vst2banks::setInt (bytes, offset, value); return *this; }
    int32_t readBe (size_t offset) const             { return vst2banks::readInt (bytes, offset); }

    /** Text over the field of the given width at offset: cut to it, zero-padded. */
    Bytes& setText (size_t offset, const std::string& s, size_t width)
    {
        for (size_t i = 0; i < width; ++i)
            bytes.at (offset + i) = i < s.size() ? (uint8_t) s[i] : 0;

        return *this;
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

    vst2banks::Bytes bytes;
};

/** The adapter's program trailer: the index, then the maker's code as its marker. */
inline Bytes programTrailer (int32_t program)
{
    return Bytes().be (program).chars (testsupport::manufacturerCode());
}

//==============================================================================
/** VST 2 files of the test plug-in as vst2banks writes them (version 1, as JUCE's VST 2
    hosting writes them, unless asked for version 2), with the fields that damaged files
    lie in set apart: counts and sizes that disagree with what follows, names without
    terminator, further bytes in the 'VstW' header. */
namespace vst2files
{
    constexpr int32_t pluginId = 0x54506c67, pluginVersion = 1;   // the test plug-in's 'TPlg', 1

    namespace offsets = vst2banks::offsets;
    using vst2banks::bankHeaderSize;
    using vst2banks::handoverHeaderSize;

    /** A bank of the test plug-in without programs or chunk. */
    inline vst2banks::Bank emptyBank()
    {
        vst2banks::Bank bank;
        bank.uniqueId = pluginId;
        bank.pluginVersion = pluginVersion;
        return bank;
    }

    /** The 24 bytes every file starts with, of any kind; its size field says 0. */
    inline Bytes header (const char (&kind)[5], int32_t version = 1)
    {
        auto start = Bytes (vst2banks::writeBank (emptyBank(), version)).first (vst2banks::fileHeaderSize);
        vst2banks::setMarker (start.bytes, offsets::kind, kind);
        return start.setBe (offsets::byteSize, 0);
    }

    /** One parameter program; numParams may lie about the values that follow, and a name
        of 28 characters leaves no room for its terminator. */
    inline Bytes program (const std::vector<float>& values, const std::string& name = "Program",
                          std::optional<int32_t> numParams = {})
    {
        Bytes file (vst2banks::writeProgram ({ name, values, {} }, pluginId, pluginVersion));
        file.setText (offsets::programName, name, 28);
        return numParams ? file.setBe (offsets::numParams, *numParams) : file;
    }

    /** A parameter bank of the programs given as files, which may be damaged; numPrograms
        may lie about how many follow. */
    inline Bytes bank (const std::vector<Bytes>& programs, std::optional<int32_t> numPrograms = {})
    {
        Bytes file (vst2banks::writeBank (emptyBank(), 1));

        for (auto& p : programs)
            file.append (p);

        file.setBe (offsets::byteSize, (int32_t) file.size() - 8);
        return file.setBe (offsets::numPrograms, numPrograms.value_or ((int32_t) programs.size()));
    }

    /** A bank or program chunk; chunkSize may lie about the chunk that follows. count is
        a bank's program count or a program's value count. */
    inline Bytes chunkFile (bool isBank, const vst2banks::Bytes& chunk, std::optional<int32_t> chunkSize = {},
                            int32_t count = 1, const std::string& name = "Program")
    {
        if (isBank)
        {
            auto bank = emptyBank();
            bank.chunk = chunk;
            bank.chunkPrograms = count;
            Bytes file (vst2banks::writeBank (bank, 1));
            return chunkSize ? file.setBe (offsets::bankChunkSize, *chunkSize) : file;
        }

        Bytes file (vst2banks::writeProgram ({ name, {}, chunk }, pluginId, pluginVersion));
        file.setBe (offsets::numParams, count).setText (offsets::programName, name, 28);
        return chunkSize ? file.setBe (offsets::programChunkSize, *chunkSize) : file;
    }

    /** A bank as VST 2 hosts write it: version 2, whose header names the current program. */
    inline Bytes asVersion2 (Bytes bank, int32_t currentProgram)
    {
        return bank.setBe (offsets::version, 2).setBe (offsets::currentProgram, currentProgram);
    }

    /** What a VST3 host hands to the class that replaces a VST 2 plug-in: the 'VstW'
        header, here with any further bytes in it, then the VST 2 plug-in's own block. */
    inline Bytes handedOver (const Bytes& inner, bool bypassed = false, size_t moreHeaderBytes = 0)
    {
        Bytes block (vst2banks::withHandoverHeader (inner.bytes, bypassed));
        block.bytes.insert (block.bytes.begin() + (std::ptrdiff_t) handoverHeaderSize, moreHeaderBytes, 0xee);
        return block.setBe (offsets::handoverSize, 8 + (int32_t) moreHeaderBytes);
    }
}
