#include "Vst2Banks.h"

#include <cstring>

namespace vst2banks
{
void appendInt (Bytes& bytes, std::int32_t value)
{
    bytes.insert (bytes.end(), 4, 0);
    setInt (bytes, bytes.size() - 4, value);
}

void setInt (Bytes& bytes, std::size_t offset, std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t> (value);

    for (std::size_t i = 0; i < 4; ++i)
        bytes.at (offset + i) = static_cast<std::uint8_t> (bits >> (24 - 8 * i));
}

std::int32_t readInt (const Bytes& bytes, std::size_t offset)
{
    std::uint32_t bits = 0;

    for (std::size_t i = 0; i < 4; ++i)
        bits = (bits << 8) | bytes.at (offset + i);

    return static_cast<std::int32_t> (bits);
}

void setMarker (Bytes& bytes, std::size_t offset, const char (&marker)[5])
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes.at (offset + i) = static_cast<std::uint8_t> (marker[i]);
}

namespace
{
    void appendFloat (Bytes& out, float value)
    {
        static_assert (sizeof (float) == sizeof (std::uint32_t));
        std::uint32_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        appendInt (out, static_cast<std::int32_t> (bits));
    }

    void appendMarker (Bytes& out, const char (&marker)[5])
    {
        out.insert (out.end(), marker, marker + 4);
    }

    void appendBytes (Bytes& out, const Bytes& bytes)
    {
        out.insert (out.end(), bytes.begin(), bytes.end());
    }

    /** 'CcnK', then the size of what 'body' adds after the size field. */
    template <typename Body>
    Bytes sizedFile (Body&& body)
    {
        Bytes out;
        appendMarker (out, "CcnK");
        appendInt (out, 0);
        body (out);
        setInt (out, offsets::byteSize, static_cast<std::int32_t> (out.size() - 8));
        return out;
    }
}

Bytes writeProgram (const Program& program, std::int32_t uniqueId, std::int32_t pluginVersion)
{
    return sizedFile ([&] (Bytes& out)
    {
        const auto isChunk = program.chunk.has_value();
        appendMarker (out, isChunk ? "FPCh" : "FxCk");
        appendInt (out, 1);
        appendInt (out, uniqueId);
        appendInt (out, pluginVersion);
        appendInt (out, static_cast<std::int32_t> (program.values.size()));

        auto name = program.name.substr (0, 27);
        name.resize (28, '\0');
        out.insert (out.end(), name.begin(), name.end());

        if (isChunk)
        {
            appendInt (out, static_cast<std::int32_t> (program.chunk->size()));
            appendBytes (out, *program.chunk);
        }
        else
        {
            for (auto value : program.values)
                appendFloat (out, value);
        }
    });
}

Bytes writeBank (const Bank& bank, std::int32_t version)
{
    return sizedFile ([&] (Bytes& out)
    {
        const auto isChunk = bank.chunk.has_value();
        appendMarker (out, isChunk ? "FBCh" : "FxBk");
        appendInt (out, version);
        appendInt (out, bank.uniqueId);
        appendInt (out, bank.pluginVersion);
        appendInt (out, isChunk ? bank.chunkPrograms : static_cast<std::int32_t> (bank.programs.size()));
        appendInt (out, version >= 2 ? bank.currentProgram : 0);
        out.insert (out.end(), 124, 0);

        if (isChunk)
        {
            appendInt (out, static_cast<std::int32_t> (bank.chunk->size()));
            appendBytes (out, *bank.chunk);
        }
        else
        {
            for (auto& program : bank.programs)
                appendBytes (out, writeProgram (program, bank.uniqueId, bank.pluginVersion));
        }
    });
}

Bytes withHandoverHeader (const Bytes& file, bool bypassed)
{
    Bytes out;
    appendMarker (out, "VstW");
    appendInt (out, 8);
    appendInt (out, 1);
    appendInt (out, bypassed ? 1 : 0);
    appendBytes (out, file);
    return out;
}
}
