/*
 * Keeps the parameter values of all programs in one flat array and their names in fixed fields,
 * and copies both to and from packed bytes. The bank calls go record by record through writeRecord
 * and readRecord, so those two define the layout. A program index out of range reads as empty or 0
 * and is ignored on writing.
 */
#include "ProgramBank.h"

#include <algorithm>
#include <cstring>

// The two counts are declared before the arrays in the class, so they are already clamped when
// they size them.
ProgramBank::ProgramBank (int programs, int slots)
    : numPrograms (std::max (programs, 1)),
      numSlots (std::max (slots, 0)),
      values ((size_t) numPrograms * (size_t) numSlots, 0.0f),
      names ((size_t) numPrograms)
{
    for (auto& name : names)
        name.fill (0);
}

std::string ProgramBank::getName (int program) const
{
    if (! isValid (program))
        return {};

    const auto& field = names[(size_t) program];
    return { field.data(), strnlen (field.data(), nameBytes - 1) };
}

void ProgramBank::setName (int program, const std::string& name)
{
    if (! isValid (program))
        return;

    // If bytes 30 and 31 of a 32-byte name form one character, the length starts at 31, finds a
    // continuation byte there and steps back to 30, dropping the whole character.
    auto length = std::min (name.size(), nameBytes - 1);

    // Step back over continuation bytes (10xxxxxx) so that the cut falls between characters.
    while (length > 0 && length < name.size() && (((unsigned char) name[length]) & 0xc0) == 0x80)
        --length;

    auto& field = names[(size_t) program];
    // Cleared first, so a shorter name leaves no bytes of a longer one in the record.
    field.fill (0);
    std::memcpy (field.data(), name.data(), length);
}

float ProgramBank::getValue (int program, int slot) const
{
    if (! isValid (program) || slot < 0 || slot >= numSlots)
        return 0.0f;

    // With 10 slots, slot 3 of program 2 is element 2 * 10 + 3 = 23.
    return values[(size_t) program * (size_t) numSlots + (size_t) slot];
}

void ProgramBank::setValue (int program, int slot, float value)
{
    if (isValid (program) && slot >= 0 && slot < numSlots)
        values[(size_t) program * (size_t) numSlots + (size_t) slot] = value;
}

void ProgramBank::writeRecord (int program, void* destination) const
{
    if (! isValid (program))
        return;

    auto* bytes = static_cast<char*> (destination);
    std::memcpy (bytes, values.data() + (size_t) program * (size_t) numSlots, (size_t) numSlots * sizeof (float));
    std::memcpy (bytes + (size_t) numSlots * sizeof (float), names[(size_t) program].data(), nameBytes);
}

void ProgramBank::readRecord (int program, const void* source)
{
    if (! isValid (program))
        return;

    const auto* bytes = static_cast<const char*> (source);
    std::memcpy (values.data() + (size_t) program * (size_t) numSlots, bytes, (size_t) numSlots * sizeof (float));

    // A stored name may lack its terminator; the last byte of the field always ends it.
    auto& field = names[(size_t) program];
    std::memcpy (field.data(), bytes + (size_t) numSlots * sizeof (float), nameBytes);
    field[nameBytes - 1] = 0;
}

void ProgramBank::writeBank (void* destination) const
{
    for (int program = 0; program < numPrograms; ++program)
        writeRecord (program, static_cast<char*> (destination) + (size_t) program * getRecordSize());
}

bool ProgramBank::readBank (const void* source, size_t size)
{
    // The size is checked before the first record is read, so a refusal leaves no half-read bank.
    // Extra bytes are allowed, which lets a trailer follow.
    if (source == nullptr || size < getBankSize())
        return false;

    for (int program = 0; program < numPrograms; ++program)
        readRecord (program, static_cast<const char*> (source) + (size_t) program * getRecordSize());

    return true;
}
