#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/** VST 2 program and bank files as a VST 2 host stores them, and the 'VstW' header with
    which a VST3 host hands such a file to the plug-in that replaces the VST 2 one.

    A file starts with 'CcnK' and the size of everything after that size field, then the
    kind: a parameter program ('FxCk'), a program chunk ('FPCh'), a parameter bank
    ('FxBk') or a bank chunk ('FBCh'). Integers and parameter values are big-endian;
    a bank's header is 156 bytes whatever its version, a version-2 bank naming the
    current program in the first of its 128 reserved bytes. */
namespace vst2banks
{
    using Bytes = std::vector<std::uint8_t>;

    /** A program: its values, or its chunk for a plug-in that keeps its programs in chunks. */
    struct Program
    {
        std::string name;            // cut to 27 characters in the file
        std::vector<float> values;   // their count is the file's numParams, with a chunk too
        std::optional<Bytes> chunk;
    };

    /** A bank: its programs, or one chunk of the whole bank. */
    struct Bank
    {
        std::int32_t uniqueId = 0, pluginVersion = 0;
        std::int32_t currentProgram = 0;    // written by version 2 only
        std::vector<Program> programs;
        std::optional<Bytes> chunk;
        std::int32_t chunkPrograms = 1;     // the program count a bank chunk declares
    };

    /** A bank file of the given version (VST 2 hosts write 2, older ones 1). */
    Bytes writeBank (const Bank& bank, std::int32_t version = 2);

    /** A program file (version 1). */
    Bytes writeProgram (const Program& program, std::int32_t uniqueId, std::int32_t pluginVersion);

    /** The file behind the 'VstW' header: the size of what follows the size field (8),
        version 1, then the bypass flag. */
    Bytes withHandoverHeader (const Bytes& file, bool bypassed);

    //==============================================================================
    /** Sizes and offsets of the layout, for code that reads or damages such files. */
    constexpr std::size_t fileHeaderSize = 24;        // 'CcnK', size, kind, version, ID, plug-in version
    constexpr std::size_t bankHeaderSize = 156;       // then numPrograms and the 128 reserved bytes
    constexpr std::size_t programHeaderSize = 56;     // then numParams and the 28-byte name
    constexpr std::size_t handoverHeaderSize = 16;    // 'VstW', size, version, bypass

    /** Where each field starts, from the start of its file or of the 'VstW' header. */
    namespace offsets
    {
        constexpr std::size_t byteSize = 4, kind = 8, version = 12, uniqueId = 16, pluginVersion = 20;
        constexpr std::size_t numPrograms = 24, currentProgram = 28, bankChunkSize = bankHeaderSize;   // banks
        constexpr std::size_t numParams = 24, programName = 28, programChunkSize = programHeaderSize;  // programs
        constexpr std::size_t handoverSize = 4, handoverVersion = 8, handoverBypass = 12;
    }

    /** A big-endian integer at the end of the bytes, or over the four at offset (which
        must lie inside them): for fields that a caller sets apart from the writers
        above, such as the deliberately wrong counts and sizes of damaged files. */
    void appendInt (Bytes& bytes, std::int32_t value);
    void setInt (Bytes& bytes, std::size_t offset, std::int32_t value);
    std::int32_t readInt (const Bytes& bytes, std::size_t offset);

    /** A four-character marker over the four bytes at offset. */
    void setMarker (Bytes& bytes, std::size_t offset, const char (&marker)[5]);
}
