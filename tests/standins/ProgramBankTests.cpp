/*
 * Checks a bank of programs that is copied out and read back as one flat block: a record for each
 * program, made of 4-byte float slots and a 32-byte name, with nothing between the records. The
 * tests fill a bank through its setters, let writeBank copy it out and look at computed offsets,
 * or hand bytes to readBank and ask the getters what arrived. Since writeBank is given no length,
 * the caller must size the buffer with getBankSize first. No plug-in is loaded for this.
 */
#include "ProgramBank.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

struct BankShape { int programs, slots; size_t recordSize, bankSize; };

void PrintTo (const BankShape& s, std::ostream* out)   { *out << s.programs << " x " << s.slots; }

class ProgramBankShape : public testing::TestWithParam<BankShape> {};

TEST_P (ProgramBankShape, RecordsAreTheSlotsThenA32ByteName)
{
    const auto shape = GetParam();
    ProgramBank bank (shape.programs, shape.slots);

    EXPECT_EQ (bank.getRecordSize(), shape.recordSize);
    EXPECT_EQ (bank.getBankSize(), shape.bankSize);
}

// A record is slots * 4 + 32 bytes: 1024 * 4 + 32 = 4128, and 128 such records make 528384.
INSTANTIATE_TEST_SUITE_P (Products, ProgramBankShape,
                          testing::Values (BankShape { 128, 1024, 4128, 528384 },   // the delay
                                           BankShape { 1,   500,  2032, 2032 }));    // the reverb

//==============================================================================
float floatAt (const std::vector<char>& bytes, size_t offset)
{
    float value;
    std::memcpy (&value, bytes.data() + offset, sizeof (value));
    return value;
}

TEST (ProgramBank, BankChunkPutsEveryValueAndNameAtItsOffset)
{
    ProgramBank bank (3, 8);
    bank.setValue (0, 0, 0.25f);
    bank.setValue (1, 7, 0.5f);
    bank.setValue (2, 3, 1.0f);
    bank.setName (1, "Dub Space");

    // Filled with 'x' rather than zeros, so that a byte writeBank leaves out shows up in the
    // checks for zero below.
    std::vector<char> chunk (bank.getBankSize(), 'x');
    bank.writeBank (chunk.data());
    // 64 bytes, so slot 7 of program 1 lies at 64 + 28 = 92 and the name of program 1 at 64 + 32 =
    // 96.
    const size_t record = 8 * 4 + 32;

    EXPECT_EQ (floatAt (chunk, 0), 0.25f);
    EXPECT_EQ (floatAt (chunk, record + 7 * 4), 0.5f);
    EXPECT_EQ (floatAt (chunk, 2 * record + 3 * 4), 1.0f);
    EXPECT_EQ (floatAt (chunk, record + 6 * 4), 0.0f);   // a slot never set

    // The name field: the text, its terminator, zeros to the end of the field.
    const std::string name (chunk.data() + record + 32, 9);
    EXPECT_EQ (name, "Dub Space");

    for (size_t i = 9; i < 32; ++i)
        EXPECT_EQ (chunk[record + 32 + i], 0) << "name byte " << i;
}

TEST (ProgramBank, NamesAreCutToFitWithoutSplittingACharacter)
{
    struct NameCase { std::string name, stored; };

    const std::string thirty (30, 'a');
    // At most 31 bytes are stored, which leaves one for the terminator. Thirty letters and a
    // two-byte character make 32, so the whole character goes rather than leaving half of it
    // behind.
    const NameCase cases[] {
        { "Short",                  "Short" },
        { std::string (31, 'b'),    std::string (31, 'b') },
        { std::string (40, 'c'),    std::string (31, 'c') },
        { thirty + "\xc3\xa9",      thirty },                 // "é" would need bytes 31 and 32
        { thirty + "e\xc3\xa9",     thirty + "e" },
        { "",                       "" },
    };

    ProgramBank bank (1, 4);

    for (const auto& c : cases)
    {
        bank.setName (0, c.name);
        EXPECT_EQ (bank.getName (0), c.stored) << c.name;
    }
}

// The values are multiples of 1/64, which a float holds exactly, so they can be compared without a
// tolerance.
TEST (ProgramBank, ReadingABankRestoresItByteForByte)
{
    ProgramBank source (4, 16);

    for (int p = 0; p < 4; ++p)
    {
        source.setName (p, "Program " + std::to_string (p));

        for (int s = 0; s < 16; ++s)
            source.setValue (p, s, (float) (p * 16 + s) / 64.0f);
    }

    std::vector<char> chunk (source.getBankSize());
    source.writeBank (chunk.data());

    ProgramBank restored (4, 16);
    ASSERT_TRUE (restored.readBank (chunk.data(), chunk.size()));

    std::vector<char> again (restored.getBankSize());
    restored.writeBank (again.data());
    EXPECT_EQ (again, chunk);
    EXPECT_EQ (restored.getName (3), "Program 3");
    EXPECT_EQ (restored.getValue (2, 5), (2.0f * 16 + 5) / 64.0f);
}

TEST (ProgramBank, ShortChunkIsRefusedAndChangesNothing)
{
    ProgramBank bank (2, 4);
    bank.setName (0, "Kept");
    bank.setValue (1, 2, 0.75f);

    // One byte short of the 96 that two records of 4 * 4 + 32 bytes need. The null pointer below
    // comes with the right size, so the size alone cannot be the reason to refuse it.
    std::vector<char> shortChunk (bank.getBankSize() - 1, 0);
    EXPECT_FALSE (bank.readBank (shortChunk.data(), shortChunk.size()));
    EXPECT_FALSE (bank.readBank (nullptr, bank.getBankSize()));

    EXPECT_EQ (bank.getName (0), "Kept");
    EXPECT_EQ (bank.getValue (1, 2), 0.75f);
}

TEST (ProgramBank, UnterminatedNameInAChunkEndsAtTheField)
{
    ProgramBank bank (1, 2);
    std::vector<char> chunk (bank.getBankSize(), 'z');
    ASSERT_TRUE (bank.readBank (chunk.data(), chunk.size()));

    // All 32 bytes of the field are 'z', yet only 31 come back: the last one never counts as text.
    EXPECT_EQ (bank.getName (0), std::string (31, 'z'));
}

TEST (ProgramBank, OutOfRangeProgramsAndSlotsAreIgnored)
{
    ProgramBank bank (2, 3);
    bank.setValue (2, 0, 1.0f);
    bank.setValue (-1, 0, 1.0f);
    bank.setValue (0, 3, 1.0f);
    bank.setName (5, "Nowhere");

    EXPECT_EQ (bank.getValue (2, 0), 0.0f);
    EXPECT_EQ (bank.getValue (0, 3), 0.0f);
    EXPECT_EQ (bank.getName (5), "");

    // The getters alone would not show a write that landed in a neighbouring record, so the whole
    // bank is compared with zeros.
    std::vector<char> chunk (bank.getBankSize());
    bank.writeBank (chunk.data());
    EXPECT_EQ (chunk, std::vector<char> (bank.getBankSize(), 0));
}

} // namespace
