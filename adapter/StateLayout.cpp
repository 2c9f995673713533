/*
 * Converts a bank of program records to and from two big-endian state layouts, and checks VST 2
 * bank and program blocks before JUCE reads them. Writing grows the destination once and then
 * fills it through a moving output pointer; reading moves an input pointer that stops at the
 * block's end and at the bank's last record. A handed-over state takes two steps: readVst2Handover
 * strips the header and lowers a version 2 bank to version 1, and isReadableVst2Block then judges
 * whether the lengths inside stay inside. Nothing is kept between calls; the caller owns the bank
 * memory behind each BankView.
 */
#include "StateLayout.h"

#include <algorithm>
#include <cstring>

namespace StateLayout
{

namespace
{
    constexpr size_t aaxHeaderSize = 16, aaxNameSize = 64, aaxReservedSize = 64, auNameSize = 28;

    int32_t readBigEndian (const uint8_t* p) noexcept
    {
        return (int32_t) juce::ByteOrder::bigEndianInt (p);
    }

    // Returns the position after the four bytes, so that calls can be chained. Copying with memcpy
    // lets out have any alignment, which matters because a layout may be appended after data of
    // any length.
    uint8_t* writeBigEndian (uint8_t* out, uint32_t value) noexcept
    {
        const auto bigEndian = juce::ByteOrder::swapIfLittleEndian (value);
        std::memcpy (out, &bigEndian, sizeof (bigEndian));
        return out + sizeof (bigEndian);
    }

    // Writes the record's first numParameters values; returns the position after them.
    uint8_t* writeValues (uint8_t* out, const BankView& bank, int program, int numParameters) noexcept
    {
        // Values travel as 32-bit patterns and are never converted to float, so each comes back
        // bit for bit.
        auto* values = reinterpret_cast<const uint32_t*> (bank.record (program));

        for (int i = 0; i < numParameters; ++i)
            out = writeBigEndian (out, values[i]);

        return out;
    }

    // The layouts are written straight into the destination, grown once to their whole
    // size: a bank of 1,024 values in each of 128 programs is half a megabyte.
    uint8_t* appendSpace (juce::MemoryBlock& dest, size_t size)
    {
        // The offset is taken before growing, and the pointer after it, because setSize may move
        // the data. The new bytes are left unset, so the caller has to write every one of them.
        const auto offset = dest.getSize();
        dest.setSize (offset + size);
        return static_cast<uint8_t*> (dest.getData()) + offset;
    }

    // Reads up to numParameters big-endian values from [p, end) into the record, skipping
    // values beyond the bank's slots. Returns the position after the record's values.
    const uint8_t* readValues (const uint8_t* p, const uint8_t* end, const BankView& bank,
                               int program, int64_t numParameters)
    {
        auto* values = reinterpret_cast<uint32_t*> (bank.record (program));
        auto available = (int64_t) (end - p) / 4;
        auto toRead = std::min ({ numParameters, available, (int64_t) bank.numSlots });

        for (int64_t i = 0; i < toRead; ++i)
            values[i] = juce::ByteOrder::bigEndianInt (p + 4 * i);

        // Skips by the announced count, not by what was stored: with 10 values announced, 8 slots
        // and enough data, 8 are stored and 40 bytes skipped, so the next record still starts in
        // the right place. A negative count reads and skips nothing.
        auto skip = std::min ((int64_t) (end - p), 4 * std::max ((int64_t) 0, numParameters));
        return p + skip;
    }

    // Accepts the four characters in either byte order, so "CcnK" and "KncC" both match. Reads
    // four bytes without a check; the caller must have tested the size.
    bool magicIs (const uint8_t* p, const char* name) noexcept
    {
        auto value = juce::ByteOrder::littleEndianInt (p);
        auto expected = juce::ByteOrder::littleEndianInt (name);
        return value == expected || value == juce::ByteOrder::swap (expected);
    }

    // Expects counts already widened from 32 to 64 bits, so that the sum does not wrap. A negative
    // offset is refused, which is how programAt's -1 ends up as "not readable".
    bool fits (int64_t offset, int64_t length, size_t size) noexcept
    {
        return offset >= 0 && length >= 0 && offset + length <= (int64_t) size;
    }

    // The zero has to lie within the field itself, or reading the name as a string would run on
    // into the bytes behind it.
    bool hasTerminatedName (const uint8_t* data, int64_t offset, size_t size, int64_t nameLength)
    {
        return fits (offset, nameLength, size)
            && std::memchr (data + offset, 0, (size_t) nameLength) != nullptr;
    }

    // A single program of parameter values, as JUCE's restore reads it.
    bool isReadableProgram (const uint8_t* data, int64_t offset, size_t size)
    {
        constexpr int64_t headerSize = 56, nameOffset = 28, nameLength = 28;

        if (! fits (offset, headerSize, size) || ! hasTerminatedName (data, offset + nameOffset, size, nameLength))
            return false;

        // A negative count is taken as no values, leaving just the 56-byte header to fit. With 10
        // parameters the program needs 56 + 40 = 96 bytes from its offset.
        auto numParams = (int64_t) readBigEndian (data + offset + 24);
        return fits (offset + headerSize, 4 * std::max ((int64_t) 0, numParams), size);
    }

    bool isReadableBank (const uint8_t* data, size_t size, int currentProgram)
    {
        constexpr int64_t programsOffset = 156;
        auto numPrograms = (int64_t) readBigEndian (data + 24);

        if (numPrograms < 0)
            return true;    // JUCE restores nothing from it

        // The first program's count, at bytes 24 to 27 of its header, sets the step for the whole
        // bank, so it must be readable before anything else.
        if (! fits (programsOffset, 28, size))
            return false;

        auto firstNumParams = (int64_t) readBigEndian (data + programsOffset + 24);

        if (firstNumParams < 0)
            return false;

        // JUCE steps from program to program by the first program's length. A step
        // longer than the block leaves only the first program inside it (and keeps the
        // product of a far index and a long step from overflowing).
        auto programLength = 56 + 4 * firstNumParams;
        auto programAt = [&] (int64_t index) -> int64_t
        {
            if (index != 0 && programLength > (int64_t) size)
                return -1;

            // With 10 parameters in the first program the step is 96 bytes, and program 2 starts
            // at 156 + 2 * 96 = 348.
            return programsOffset + index * programLength;
        };

        // Stops at the first program that does not fit, so a huge announced count costs no more
        // steps than the block has room for.
        for (int64_t i = 0; i < numPrograms; ++i)
            if (! isReadableProgram (data, programAt (i), size))
                return false;

        // The current program comes from the caller, not from the block, and may lie beyond the
        // announced count. In a bank announcing 0 programs it is the one record checked.
        return isReadableProgram (data, programAt (currentProgram), size);
    }

    // A negative nameOffset means that this kind of block has no name to check. The chunk follows
    // its size field directly: a size of 100 stored at offset 156 needs a block of at least 160 +
    // 100 = 260 bytes.
    bool isReadableChunkBlock (const uint8_t* data, size_t size, int64_t sizeFieldOffset, int64_t nameOffset)
    {
        if (! fits (sizeFieldOffset, 4, size))
            return false;

        if (nameOffset >= 0 && ! hasTerminatedName (data, nameOffset, size, 28))
            return false;

        auto chunkSize = (int64_t) readBigEndian (data + sizeFieldOffset);
        return fits (sizeFieldOffset + 4, chunkSize, size);
    }

    //==============================================================================
    struct Span
    {
        // Points into the caller's block without owning it, so a Span must not outlive that block.
        const uint8_t* data;
        size_t size;
    };

    bool startsWithVst2Header (const uint8_t* p, size_t size) noexcept
    {
        return size >= 4 && std::memcmp (p, "VstW", 4) == 0;
    }

    bool isBank (const uint8_t* block) noexcept
    {
        return magicIs (block + 8, "FxBk") || magicIs (block + 8, "FBCh");
    }

    bool isBareVersion2Bank (const uint8_t* p, size_t size) noexcept
    {
        // The size test comes first because the version field ends at byte 16.
        return size >= 16 && magicIs (p, "CcnK") && isBank (p) && readBigEndian (p + 12) == 2;
    }

    struct Inner
    {
        Span block;
        // Empty when there was no header, which is different from a header whose flag says "not
        // bypassed".
        std::optional<bool> bypassed;
    };

    // The header's size counts what follows the size field: version and bypass flag,
    // and whatever a later version may add.
    std::optional<Inner> blockAfterVst2Header (const uint8_t* p, size_t size)
    {
        constexpr int64_t sizeFieldEnd = 8, versionAndBypass = 8;

        if (! startsWithVst2Header (p, size) || size < (size_t) (sizeFieldEnd + versionAndBypass))
            return {};

        const auto headerSize = (int64_t) readBigEndian (p + 4);

        if (headerSize < versionAndBypass || ! fits (sizeFieldEnd, headerSize, size) || readBigEndian (p + 8) != 1)
            return {};

        // The usual header size of 8 puts the inner block at offset 16; a size of 12 would put it
        // at 20, stepping over the four added bytes. The inner block may be empty here;
        // isBlockOfAKindJuceReads turns that down by its size.
        const auto innerOffset = (size_t) (sizeFieldEnd + headerSize);
        return Inner { { p + innerOffset, size - innerOffset }, readBigEndian (p + 12) != 0 };
    }

    // A bank or program that JUCE's VST 2 hosting goes on to read once its version is
    // 1, where a bank may be of version 2.
    bool isBlockOfAKindJuceReads (const uint8_t* block, size_t size)
    {
        // 28 bytes cover the fields read below, up to the count at offset 24.
        if (size < 28 || ! magicIs (block, "CcnK"))
            return false;

        const auto version = readBigEndian (block + 12);

        if (isBank (block))
        {
            // JUCE restores nothing from a parameter bank announcing fewer than no
            // programs, and says nothing of it.
            const bool announcesNoPrograms = magicIs (block + 8, "FxBk") && readBigEndian (block + 24) < 0;
            return version <= 2 && ! announcesNoPrograms;
        }

        return version <= 1 && (magicIs (block + 8, "FxCk") || magicIs (block + 8, "FPCh"));
    }
}

//==============================================================================
void copyChunkIntoBank (const void* chunk, int64_t chunkSize, const BankView& bank)
{
    if (chunk == nullptr || chunkSize <= 0)
        return;

    // Limited on both sides: a bank of 2 programs with 4 slots holds 2 * 48 = 96 bytes, so a chunk
    // of 200 bytes gives 96, and one of 40 gives 40.
    std::memcpy (bank.data, chunk, (size_t) std::min ((int64_t) bank.size(), chunkSize));
}

void appendAax (juce::MemoryBlock& dest, const BankView& bank, int currentProgram, int numParameters, int numPrograms)
{
    const auto values = std::max (0, numParameters), records = std::max (0, numPrograms);
    // For 2 programs of 3 values this is 16 + 2 * (64 + 12) + 64 = 232 bytes. The writes below
    // must add up to exactly this size.
    auto* out = appendSpace (dest, aaxHeaderSize + (size_t) records * (aaxNameSize + 4 * (size_t) values) + aaxReservedSize);

    std::memcpy (out, "ldnq", 4);
    writeBigEndian (out + 4, (uint32_t) currentProgram);
    writeBigEndian (out + 8, (uint32_t) numParameters);
    out = writeBigEndian (out + 12, (uint32_t) numPrograms);

    for (int program = 0; program < records; ++program)
    {
        auto* name = bank.name (program);
        // The name fills at most 32 of the field's 64 bytes; clearing the field first keeps unset
        // memory out of the saved state.
        std::memset (out, 0, aaxNameSize);
        std::memcpy (out, name, strnlen (reinterpret_cast<const char*> (name), 32));
        out = writeValues (out + aaxNameSize, bank, program, values);
    }

    std::memset (out, 0, aaxReservedSize);
}

bool readAax (const void* data, size_t size, const BankView& bank, int& currentProgram)
{
    if (size < aaxHeaderSize)
        return false;

    auto* p = static_cast<const uint8_t*> (data);
    auto* end = p + size;
    // Passed on as stored, without comparing it with the bank's program count; the range is for
    // the caller to check.
    currentProgram = readBigEndian (p + 4);
    auto numParameters = (int64_t) readBigEndian (p + 8);
    auto numPrograms = std::min ((int64_t) readBigEndian (p + 12), (int64_t) bank.numPrograms);
    p += aaxHeaderSize;

    // A block cut short is not an error: the last record takes the values that are there, p
    // reaches the end and the loop stops. A negative program count leaves the bank untouched and
    // still returns true.
    for (int program = 0; program < numPrograms && (size_t) (end - p) >= aaxNameSize; ++program)
    {
        auto* name = reinterpret_cast<char*> (bank.name (program));
        // Takes at most 31 characters, so that the terminator fits into the record's 32-byte name.
        auto length = strnlen (reinterpret_cast<const char*> (p), 31);
        std::memcpy (name, p, length);
        name[length] = 0;
        name[31] = 0;
        p += aaxNameSize;

        p = readValues (p, end, bank, program, numParameters);
    }

    return true;
}

// The layout has no header, so neither count is stored and readAu has to be given the same
// numParameters to find the records again. As with appendAax, the counts must already be limited
// to the bank, because records and slots are read here without a check.
void appendAu (juce::MemoryBlock& dest, const BankView& bank, int numParameters, int numPrograms)
{
    const auto values = std::max (0, numParameters), records = std::max (0, numPrograms);
    auto* out = appendSpace (dest, (size_t) records * (auNameSize + 4 * (size_t) values));

    for (int program = 0; program < records; ++program)
    {
        std::memcpy (out, bank.name (program), auNameSize);
        out = writeValues (out + auNameSize, bank, program, values);
    }
}

bool readAu (const void* data, size_t size, const BankView& bank, int numParameters, int numPrograms)
{
    // Computed in 64 bits, so that a large parameter count cannot wrap to a small record size and
    // pass the test below.
    const auto recordSize = auNameSize + 4 * (uint64_t) std::max (0, numParameters);

    if (numPrograms <= 0 || (uint64_t) size < recordSize)
        return false;

    auto* p = static_cast<const uint8_t*> (data);
    auto* end = p + size;
    // Just the first record is known to be whole; later ones are filled as far as the block
    // reaches, and programs beyond it keep their content.
    numPrograms = std::min (numPrograms, bank.numPrograms);

    for (int program = 0; program < numPrograms && (size_t) (end - p) >= auNameSize; ++program)
    {
        std::memcpy (bank.name (program), p, auNameSize);
        p += auNameSize;
        p = readValues (p, end, bank, program, numParameters);
    }

    return true;
}

bool isReadableVst2Block (const void* data, size_t size, int currentProgram)
{
    auto* p = static_cast<const uint8_t*> (data);

    // JUCE turns these down after reading at most the first 16 bytes.
    if (size < 28 || ! magicIs (p, "CcnK") || readBigEndian (p + 12) > 1)
        return false;

    if (magicIs (p + 8, "FxBk"))   return isReadableBank (p, size, currentProgram);
    if (magicIs (p + 8, "FxCk"))   return isReadableProgram (p, 0, size);
    // A bank's chunk size lies at offset 156 and has no name before it; a program's lies at 56,
    // behind the 28-byte name at offset 28.
    if (magicIs (p + 8, "FBCh"))   return isReadableChunkBlock (p, size, 156, -1);
    if (magicIs (p + 8, "FPCh"))   return isReadableChunkBlock (p, size, 56, 28);

    return false;
}

//==============================================================================
bool isVst2Handover (const void* data, size_t size) noexcept
{
    auto* p = static_cast<const uint8_t*> (data);
    return startsWithVst2Header (p, size) || isBareVersion2Bank (p, size);
}

std::optional<Vst2Handover> readVst2Handover (const void* data, size_t size)
{
    auto* p = static_cast<const uint8_t*> (data);
    // A block without the header is taken whole, with no bypass flag. Version 1 blocks pass this
    // way too, so isVst2Handover is what tells a handed-over state from another one.
    const auto inner = startsWithVst2Header (p, size) ? blockAfterVst2Header (p, size)
                                                      : std::optional<Inner> (Inner { { p, size }, {} });

    if (! inner || ! isBlockOfAKindJuceReads (inner->block.data, inner->block.size))
        return {};

    const auto& block = inner->block;
    Vst2Handover handover { juce::MemoryBlock (block.data, block.size), -1, inner->bypassed };

    // JUCE turns down banks of version 2 after their header; the only field they add
    // is the current program, which version 1 leaves unused.
    if (isBank (block.data) && readBigEndian (block.data + 12) == 2)
    {
        // The current program occupies bytes 28 to 31, past the 28 bytes checked so far.
        if (block.size < 32)
            return {};

        handover.currentProgram = readBigEndian (block.data + 28);
        // Changes the handover's own copy; the caller's data stays as it was.
        writeBigEndian (static_cast<uint8_t*> (handover.block.getData()) + 12, 1);
    }

    return handover;
}

} // namespace StateLayout
