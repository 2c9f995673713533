#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

/** The programs of a stand-in plug-in, in the layout of its bank chunk.

    A record holds one program: numSlots parameter values as 4-byte floats in the
    machine's byte order (parameter i in slot i, unused slots 0), then its name in 32
    bytes, zero-terminated and zero-padded. The bank chunk is all records back to back.
    Plain C++, no plug-in framework, so that tests can check the layout on its own.
*/
class ProgramBank
{
public:
    static constexpr size_t nameBytes = 32;

    ProgramBank (int numPrograms, int numSlots);

    int getNumPrograms() const noexcept     { return numPrograms; }
    int getNumSlots() const noexcept        { return numSlots; }
    size_t getRecordSize() const noexcept   { return (size_t) numSlots * sizeof (float) + nameBytes; }
    size_t getBankSize() const noexcept     { return (size_t) numPrograms * getRecordSize(); }

    /** The name as stored: at most nameBytes - 1 bytes. */
    std::string getName (int program) const;

    /** Stores a name, cut to fit the field without splitting a UTF-8 character. */
    void setName (int program, const std::string& name);

    float getValue (int program, int slot) const;
    void setValue (int program, int slot, float value);

    /** Writes one record, getRecordSize() bytes. */
    void writeRecord (int program, void* destination) const;

    /** Reads one record of getRecordSize() bytes into a program. */
    void readRecord (int program, const void* source);

    /** Writes all records, getBankSize() bytes. */
    void writeBank (void* destination) const;

    /** Reads all records from a chunk of at least getBankSize() bytes; a shorter chunk
        is refused and changes nothing. */
    bool readBank (const void* source, size_t size);

private:
    bool isValid (int program) const noexcept   { return program >= 0 && program < numPrograms; }

    int numPrograms, numSlots;
    std::vector<float> values;
    std::vector<std::array<char, nameBytes>> names;
};
