/*
 * Turns a preset's bytes into a PresetFile and back. Both directions share one layout, written in
 * this order: a 48-byte header whose last field points to a chunk list, the chunk bytes, then the
 * list itself. Reading goes from header to list to chunks and reports a rejected file as
 * HostError. Writing works out the list's place first, because the header that holds it comes
 * before the chunks whose sizes decide it.
 */
#include "PresetFile.h"

#include "HostError.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace vst3host
{

namespace
{
    // Little-endian on every platform this host runs on, as the SDK writes it.
    template <typename Integer>
    Integer readInteger (const std::vector<std::uint8_t>& data, std::size_t offset)
    {
        if (offset + sizeof (Integer) > data.size())
            throw std::out_of_range ("past the end");

        // Copied out rather than read through a cast pointer, since list entries are 20 bytes long
        // and their 64-bit fields need not be aligned.
        Integer value;
        std::memcpy (&value, data.data() + offset, sizeof (Integer));
        return value;
    }

    bool hasId (const std::vector<std::uint8_t>& data, std::size_t offset, const char* id)
    {
        return offset + 4 <= data.size() && std::memcmp (data.data() + offset, id, 4) == 0;
    }

    std::vector<std::uint8_t> readWholeFile (const std::string& path)
    {
        std::ifstream in (path, std::ios::binary);

        if (! in)
            throw HostError (exitFile, "cannot read state file " + path);

        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    template <typename Integer>
    void appendInteger (std::vector<std::uint8_t>& data, Integer value)
    {
        // Shifting puts the lowest byte first whatever the machine's own order: 300 as 32 bits
        // becomes 2C 01 00 00.
        for (std::size_t i = 0; i < sizeof (Integer); ++i)
            data.push_back ((std::uint8_t) ((std::uint64_t) value >> (8 * i)));
    }

    void appendId (std::vector<std::uint8_t>& data, const char* id)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back ((std::uint8_t) id[i]);
    }

    constexpr std::size_t classIdSize = 32;
    // 4 + 4 + 32 = 40. The 64-bit list offset stored here ends at 48, where write() puts the first
    // chunk.
    constexpr std::size_t listOffsetPosition = 4 + 4 + classIdSize;
}

PresetFile PresetFile::read (const std::string& path)
{
    const auto data = readWholeFile (path);
    const auto fail = [&] (const std::string& why) { return HostError (exitFile, path + " is not a VST3 preset file: " + why); };

    if (! hasId (data, 0, "VST3"))
        throw fail ("it does not start with \"VST3\"");

    try
    {
        PresetFile preset;
        preset.classId.assign (data.begin() + 8, data.begin() + 8 + (long) classIdSize);

        const auto listOffset = (std::size_t) readInteger<std::int64_t> (data, listOffsetPosition);

        if (! hasId (data, listOffset, "List"))
            throw fail ("no chunk list");

        const auto numEntries = readInteger<std::int32_t> (data, listOffset + 4);
        bool hasComponent = false;

        for (std::int32_t i = 0; i < numEntries; ++i)
        {
            // Eight bytes of list header (ID and count), then 20 per entry: ID at 0, offset at 4,
            // size at 12. With the list at 168, entry 1 starts at 196.
            const auto entry = listOffset + 8 + (std::size_t) i * 20;
            const auto offset = (std::size_t) readInteger<std::int64_t> (data, entry + 4);
            const auto size = (std::size_t) readInteger<std::int64_t> (data, entry + 12);

            // Subtracting after the first test avoids an overflow in offset + size. A negative
            // field turns huge in the unsigned cast and is refused here too.
            if (offset > data.size() || size > data.size() - offset)
                throw fail ("a chunk lies outside the file");

            std::vector<std::uint8_t> chunk (data.begin() + (long) offset, data.begin() + (long) (offset + size));

            // Chunks with other IDs are skipped, and a repeated ID replaces the bytes taken
            // earlier.
            if (hasId (data, entry, "Comp"))
            {
                preset.componentState = std::move (chunk);
                hasComponent = true;
            }
            else if (hasId (data, entry, "Cont"))
            {
                preset.controllerState = std::move (chunk);
            }
        }

        // The flag decides, not the vector's emptiness, so a component chunk of zero bytes is
        // accepted.
        if (! hasComponent)
            throw fail ("no component state in it");

        return preset;
    }
    catch (const std::out_of_range&)
    {
        throw fail ("it ends too early");
    }
}

std::vector<std::uint8_t> PresetFile::write() const
{
    std::vector<std::uint8_t> data;
    appendId (data, "VST3");
    appendInteger<std::int32_t> (data, 1);

    auto paddedClassId = classId;
    // Pads or cuts to exactly 32 characters, because the fixed positions after it depend on that
    // length.
    paddedClassId.resize (classIdSize, '0');
    data.insert (data.end(), paddedClassId.begin(), paddedClassId.end());

    struct Chunk { const char* id; const std::vector<std::uint8_t>* bytes; };
    std::vector<Chunk> chunks { { "Comp", &componentState } };

    if (controllerState.has_value())
        chunks.push_back ({ "Cont", &*controllerState });

    std::size_t listOffset = listOffsetPosition + 8;

    // A component state of 100 bytes and a controller state of 20 put the list at 48 + 100 + 20 =
    // 168.
    for (auto& chunk : chunks)
        listOffset += chunk.bytes->size();

    appendInteger<std::int64_t> (data, (std::int64_t) listOffset);

    for (auto& chunk : chunks)
        data.insert (data.end(), chunk.bytes->begin(), chunk.bytes->end());

    appendId (data, "List");
    appendInteger<std::int32_t> (data, (std::int32_t) chunks.size());
    auto offset = listOffsetPosition + 8;

    // Entries follow the order in which the bytes were appended, so the running offset gives 48,
    // then 148 for those sizes.
    for (auto& chunk : chunks)
    {
        appendId (data, chunk.id);
        appendInteger<std::int64_t> (data, (std::int64_t) offset);
        appendInteger<std::int64_t> (data, (std::int64_t) chunk.bytes->size());
        offset += chunk.bytes->size();
    }

    return data;
}

} // namespace vst3host
