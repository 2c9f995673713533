/*
 * Runs the StateLayout functions on small hand-made banks and blocks and compares the outcome byte
 * for byte. In the tests of the bank, data goes from a GuardedBank through its view into a block
 * or back, and an ExpectedBank, edited from the same fill pattern, says what the bank must hold
 * afterwards. Expected and damaged blocks are put together here, apart from the functions under
 * test, so a writer and a reader that share a mistake cannot agree unnoticed. The last test needs
 * no bank: it gives whole and damaged VST 2 files to isReadableVst2Block.
 */
#include "StateBlocks.h"

#include <StateLayout.h>

#include <gtest/gtest.h>

#include <climits>
#include <functional>

namespace
{
    // A record is three 4-byte values and a 32-byte name, 4 * 3 + 32 = 44 bytes, so the bank takes
    // 88 bytes and the guard bytes 88 to 131. Two programs are the least that can show a wrong
    // distance between records.
    constexpr int slots = 3, programs = 2;
    constexpr size_t recordSize = 4 * slots + 32;
    // Neither zero nor a byte of the values and names used below, so a written zero shows as
    // clearly as a written value.
    constexpr uint8_t untouched = 0xee;

    using SmallRecord = StateLayout::ProgramRecord<slots>;

    /** A bank of two programs of three slots, with one more record right behind it
        that nothing may write. Starts filled with a pattern, so that every write shows. */
    struct GuardedBank
    {
        // Writes over the whole object, guard included. That works only while the records are
        // plain data; a member that manages something, such as a std::string, would be wrecked by
        // it.
        GuardedBank()                           { std::memset (this, untouched, sizeof (*this)); }

        // The functions write through the view into this object, so it has to outlive the call
        // that gets the view.
        StateLayout::BankView view()            { return { records, programs, slots }; }
        Bytes bytes() const                     { return Bytes (records, sizeof (records)); }

        // A write that runs on behind the second record reaches the guard first, because the
        // static_assert below rules out padding in between.
        bool guardIntact() const
        {
            const Bytes g (&guard, sizeof (guard));
            return std::all_of (g.bytes.begin(), g.bytes.end(), [] (uint8_t b) { return b == untouched; });
        }

        SmallRecord records[programs];
        SmallRecord guard;
    };

    static_assert (sizeof (GuardedBank) == (programs + 1) * recordSize, "the guard must follow the bank directly");

    /** What a bank's bytes should become: edits of the untouched pattern. */
    struct ExpectedBank
    {
        // Starts as 88 bytes of the pattern, so a case without edits demands an unchanged bank.
        ExpectedBank()  { bank.fill (programs * recordSize, untouched); }

        // Stores the value in the machine's own byte order at record * 44 + 4 * slot: record 1,
        // slot 2 lands on bytes 52 to 55. Nothing checks the range, so record and slot must lie in
        // the bank.
        ExpectedBank& value (int record, int slot, uint32_t v)
        {
            std::memcpy (bank.bytes.data() + (size_t) record * recordSize + 4 * (size_t) slot, &v, 4);
            return *this;
        }

        // The name field follows the three values, so offset 0 of record 1 is byte 44 + 12 = 56.
        // Copies the string's bytes and adds no zero; a case that expects a terminator has to put
        // it into the string.
        ExpectedBank& nameBytes (int record, size_t offset, const std::string& s)
        {
            std::memcpy (bank.bytes.data() + (size_t) record * recordSize + 4 * slots + offset, s.data(), s.size());
            return *this;
        }

        /** A name as an AAX restore leaves it: the text, its zero, the field's old
            bytes, and a zero in the field's last byte. */
        ExpectedBank& aaxName (int record, const std::string& s)
        {
            // For "One", bytes 0 to 3 of the field become the text and its zero, bytes 4 to 30
            // keep 0xee and byte 31 becomes zero. A plain "\0" literal would give an empty string,
            // hence the constructor with a count.
            return nameBytes (record, 0, s + std::string (1, '\0')).nameBytes (record, 31, std::string (1, '\0'));
        }

        Bytes bank;
    };

    // Builds the 16 bytes in front of an AAX block, the marker and three 4-byte numbers. The
    // counts are written as given, so a case can announce more than its block holds, or a negative
    // number.
    Bytes aaxHeader (int32_t current, int32_t numParameters, int32_t numPrograms)
    {
        return Bytes().chars ("ldnq").be (current).be (numParameters).be (numPrograms);
    }

    // A name slot of 64 bytes, twice the bank's field, then the values: three of them make a
    // record of 64 + 12 = 76 bytes. The list decides how many are written, whatever the header
    // announces.
    Bytes aaxRecord (const std::string& name, const std::vector<uint32_t>& values)
    {
        Bytes record;
        record.text (name, 64);

        for (auto v : values)
            record.be ((int32_t) v);

        return record;
    }

    // An AU record has a 28-byte name, four bytes less than the bank's field, so three values make
    // 40 bytes. No header goes in front; readAu gets the counts as arguments.
    Bytes auRecord (const std::string& name, const std::vector<uint32_t>& values)
    {
        Bytes record;
        record.text (name, 28);

        for (auto v : values)
            record.be ((int32_t) v);

        return record;
    }

    // All the bytes in these three lists differ, so a value in the wrong slot, a wrong byte order
    // or a mixed-up record shows in the comparison.
    const std::vector<uint32_t> first { 0x01020304, 0x05060708, 0x090a0b0c };
    const std::vector<uint32_t> second { 0x11121314, 0x15161718, 0x191a1b1c };
    const std::vector<uint32_t> third { 0x21222324, 0x25262728, 0x292a2b2c };

    // Expects the first count values of a record, or fewer if the list is shorter: with a count of
    // 1, slot 0 changes and slots 1 and 2 keep the pattern. Returns the same ExpectedBank, so a
    // name can be chained on.
    ExpectedBank& values (ExpectedBank& e, int record, const std::vector<uint32_t>& v, size_t count = slots)
    {
        for (size_t i = 0; i < std::min (count, v.size()); ++i)
            e.value (record, (int) i, v[i]);

        return e;
    }

    /** A bank holding known programs, as a plug-in's chunk would fill it. */
    void fillKnownPrograms (GuardedBank& b)
    {
        std::memcpy (b.records[0].values, first.data(), sizeof (b.records[0].values));
        std::memcpy (b.records[1].values, second.data(), sizeof (b.records[1].values));
        // Six bytes take the terminator along, so this name ends inside its field while the next
        // one runs to the field's end. A writer has to stop correctly at both.
        std::memcpy (b.records[0].name, "Alpha", 6);              // the rest of the field keeps the pattern
        std::memset (b.records[1].name, 'Z', sizeof (b.records[1].name));   // no terminator at all
    }
}

//==============================================================================
TEST (ChunkIntoBank, CopiesAtMostTheBank)
{
    // 98 bytes, ten more than the bank: copying them all would run into the guard.
    Bytes longChunk;
    longChunk.fill (programs * recordSize + 10, 0x42);

    // The first copied bytes of the bank must hold the chunk's 0x42, and the rest must keep the
    // pattern.
    struct Case { const char* what; const void* chunk; int64_t size; size_t copied; };

    // The size is signed, so -1 has to count as nothing; converted to size_t it would become the
    // largest size there is and look like a very long chunk. A null chunk copies nothing even when
    // a size of 100 comes with it.
    const Case cases[] = {
        { "a chunk longer than the bank", longChunk.data(), (int64_t) longChunk.size(), programs * recordSize },
        { "a chunk as long as the bank",  longChunk.data(), (int64_t) (programs * recordSize), programs * recordSize },
        { "a shorter chunk",              longChunk.data(), 20, 20 },
        { "an empty chunk",               longChunk.data(), 0, 0 },
        { "a negative size",              longChunk.data(), -1, 0 },
        { "no chunk",                     nullptr, 100, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GuardedBank bank;
        StateLayout::copyChunkIntoBank (c.chunk, c.size, bank.view());

        ExpectedBank expected;
        std::memset (expected.bank.bytes.data(), 0x42, c.copied);
        EXPECT_TRUE (bank.bytes() == expected.bank);
        EXPECT_TRUE (bank.guardIntact());
    }
}

//==============================================================================
TEST (AaxLayout, HeaderRecordsAndReservedBytes)
{
    // Three slots are filled but two parameters asked for, so the third value of each record must
    // stay out of the block. The name of 32 Zs has no terminator: the writer must stop at the
    // field's end and pad the other half of the 64-byte slot.
    GuardedBank bank;
    fillKnownPrograms (bank);

    juce::MemoryBlock dest ("ab", 2);
    StateLayout::appendAax (dest, bank.view(), 1, 2, 2);

    const auto expected = Bytes().chars ("ab")
                                 .append (aaxHeader (1, 2, 2))
                                 .append (aaxRecord ("Alpha", { first[0], first[1] }))
                                 .append (aaxRecord (std::string (32, 'Z'), { second[0], second[1] }))
                                 .fill (64);

    EXPECT_TRUE (Bytes (dest) == expected);
    // 2 bytes already there, two records of 64 + 8, and 80 for the 16-byte header and the 64
    // reserved bytes: 2 + 144 + 80 = 226.
    EXPECT_EQ (dest.getSize(), 2 + (size_t) programs * (64 + 4 * 2) + 80);
}

// A cut block gives what is whole in it. A record whose name slot is cut gives nothing, while 64 +
// 4 + 3 bytes give the name and one value. Records past the bank's two are dropped. The current
// program is passed on without a range check: 5 and 7 come back although the bank holds two
// programs.
TEST (AaxLayout, ReadsWhatTheBlockHoldsAndNothingBeyondTheBank)
{
    struct Case
    {
        const char* what;
        Bytes block;
        // In these cases false only for the block shorter than the 16-byte header; a bare header
        // is accepted although no record follows.
        bool accepted;
        int current;
        // Edits to the pattern. A refused block gets none, since it must leave the bank alone.
        std::function<void (ExpectedBank&)> expect;
    };

    const auto nothing = [] (ExpectedBank&) {};

    // The announced value count sets the distance between records, the bank's slots how many
    // values are kept: with 5 values a record is 84 bytes, three are stored, two are skipped and
    // the second record is still found. A count below zero works as zero, so records follow every
    // 64 bytes. With INT_MAX values the first record still gives its three, but the next would
    // begin far behind the block, at a distance that 32 bits cannot hold.
    const Case cases[] = {
        { "a complete block",
          aaxHeader (1, 3, 2).append (aaxRecord ("One", first)).append (aaxRecord ("Two", second)).fill (64),
          true, 1, [] (ExpectedBank& e) { values (e, 0, first).aaxName (0, "One"); values (e, 1, second).aaxName (1, "Two"); } },
        { "a block without its reserved bytes",
          aaxHeader (0, 3, 2).append (aaxRecord ("One", first)).append (aaxRecord ("Two", second)),
          true, 0, [] (ExpectedBank& e) { values (e, 0, first).aaxName (0, "One"); values (e, 1, second).aaxName (1, "Two"); } },
        { "shorter than its header", aaxHeader (1, 3, 2).first (15), false, 0, nothing },
        { "only a header",           aaxHeader (5, 3, 2), true, 5, nothing },
        { "no programs",             aaxHeader (7, 3, 0).append (aaxRecord ("One", first)), true, 7, nothing },
        { "a negative program count", aaxHeader (2, 3, -1).append (aaxRecord ("One", first)), true, 2, nothing },
        { "the smallest program count", aaxHeader (2, 3, INT_MIN).append (aaxRecord ("One", first)), true, 2, nothing },
        { "more programs than the bank holds",
          aaxHeader (0, 3, 3).append (aaxRecord ("One", first)).append (aaxRecord ("Two", second)).append (aaxRecord ("Six", third)),
          true, 0, [] (ExpectedBank& e) { values (e, 0, first).aaxName (0, "One"); values (e, 1, second).aaxName (1, "Two"); } },
        { "a program count far beyond the block",
          aaxHeader (0, 3, INT_MAX).append (aaxRecord ("One", first)),
          true, 0, [] (ExpectedBank& e) { values (e, 0, first).aaxName (0, "One"); } },
        { "more values than the bank has slots",
          aaxHeader (0, 5, 2).append (aaxRecord ("One", { first[0], first[1], first[2], 0xdead, 0xbeef }))
                             .append (aaxRecord ("Two", { second[0], second[1], second[2], 0xdead, 0xbeef })),
          true, 0, [] (ExpectedBank& e) { values (e, 0, first).aaxName (0, "One"); values (e, 1, second).aaxName (1, "Two"); } },
        { "fewer values than slots",
          aaxHeader (0, 1, 2).append (aaxRecord ("One", { first[0] })).append (aaxRecord ("Two", { second[0] })),
          true, 0, [] (ExpectedBank& e) { values (e, 0, first, 1).aaxName (0, "One"); values (e, 1, second, 1).aaxName (1, "Two"); } },
        { "a negative value count: names only, one behind the other",
          aaxHeader (0, -2, 2).append (aaxRecord ("One", {})).append (aaxRecord ("Two", {})),
          true, 0, [] (ExpectedBank& e) { e.aaxName (0, "One").aaxName (1, "Two"); } },
        { "a value count far beyond the block",
          aaxHeader (0, INT_MAX, 2).append (aaxRecord ("One", first)).append (aaxRecord ("Two", second)),
          true, 0, [] (ExpectedBank& e) { values (e, 0, first).aaxName (0, "One"); } },
        { "cut inside the second name slot",
          aaxHeader (0, 3, 2).append (aaxRecord ("One", first)).append (aaxRecord ("Two", second).first (63)),
          true, 0, [] (ExpectedBank& e) { values (e, 0, first).aaxName (0, "One"); } },
        { "cut inside the values",
          aaxHeader (0, 3, 2).append (aaxRecord ("One", first).first (64 + 4 + 3)),
          true, 0, [] (ExpectedBank& e) { values (e, 0, first, 1).aaxName (0, "One"); } },
        { "a name longer than the field",
          aaxHeader (0, 3, 1).append (aaxRecord (std::string (40, 'x'), first)),
          true, 0, [] (ExpectedBank& e) { values (e, 0, first).nameBytes (0, 0, std::string (31, 'x') + std::string (1, '\0')); } },
        { "a name slot without any terminator",
          aaxHeader (0, 3, 1).append (aaxRecord (std::string (64, 'y'), first)),
          true, 0, [] (ExpectedBank& e) { values (e, 0, first).nameBytes (0, 0, std::string (31, 'y') + std::string (1, '\0')); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GuardedBank bank;
        // An unlikely number, so a reader that accepts a block without setting the program is
        // found out.
        int current = -12345;

        EXPECT_EQ (StateLayout::readAax (c.block.data(), c.block.size(), bank.view(), current), c.accepted);

        if (c.accepted)
        {
            EXPECT_EQ (current, c.current);
        }

        ExpectedBank expected;
        c.expect (expected);
        EXPECT_TRUE (bank.bytes() == expected.bank);
        EXPECT_TRUE (bank.guardIntact());
    }
}

TEST (AaxLayout, AWrittenBlockReadsBackIntoTheSameBank)
{
    GuardedBank original;
    // Zeros instead of the pattern give both names a clean field. The second one has 31 characters
    // and its zero fills the 32 bytes exactly: it is the longest name that comes back whole, as a
    // longer one is cut to 31.
    std::memset (original.records, 0, sizeof (original.records));
    std::memcpy (original.records[0].values, first.data(), sizeof (original.records[0].values));
    std::memcpy (original.records[1].values, second.data(), sizeof (original.records[1].values));
    std::strcpy (original.records[0].name, "Alpha");
    std::strcpy (original.records[1].name, "A name of exactly 31 characters");

    juce::MemoryBlock block;
    StateLayout::appendAax (block, original.view(), 1, slots, programs);

    GuardedBank restored;
    int current = 0;
    // Stops the test on a refusal. The restored bank would then hold nothing but the pattern,
    // where no name has a terminator for EXPECT_STREQ to find.
    ASSERT_TRUE (StateLayout::readAax (block.getData(), block.getSize(), restored.view(), current));

    // Each name field was read up to its terminator, and the rest of the pattern
    // stays: compare the parts that travel.
    for (int r = 0; r < programs; ++r)
    {
        EXPECT_EQ (0, std::memcmp (restored.records[r].values, original.records[r].values, sizeof (original.records[r].values)));
        EXPECT_STREQ (restored.records[r].name, original.records[r].name);
    }

    EXPECT_EQ (current, 1);
}

//==============================================================================
TEST (AuLayout, NamesAsTheyStandThenValues)
{
    GuardedBank bank;
    fillKnownPrograms (bank);

    juce::MemoryBlock dest ("ab", 2);
    // The parameter count comes before the program count. Swapped, the call would still compile
    // and ask for three programs of two values.
    StateLayout::appendAu (dest, bank.view(), slots, programs);

    // 5 + 1 + 22 = 28 bytes: the text, its terminator and the old bytes behind it. The AU layout
    // copies the start of the field as it is, while the AAX layout stops at the terminator and
    // pads.
    auto alphaField = std::string ("Alpha") + std::string (1, '\0') + std::string (22, (char) untouched);
    const auto expected = Bytes().chars ("ab")
                                 .append (auRecord (alphaField, first))
                                 .append (auRecord (std::string (28, 'Z'), second));

    EXPECT_TRUE (Bytes (dest) == expected);
}

// Unlike the AAX reader, this one refuses a block whose first record is not whole: 28 + 4 + 2
// bytes give nothing, although a name and one value are in them. A cut in the second record is
// accepted, and that record gives its name and its whole values.
TEST (AuLayout, ReadsWhatTheBlockHoldsAndNothingBeyondTheBank)
{
    struct Case
    {
        const char* what;
        Bytes block;
        int numParameters, numPrograms;
        std::function<void (ExpectedBank&)> expect;   // nothing: the block is refused and the bank kept
    };

    const auto nothing = [] (ExpectedBank&) {};
    // The 28 bytes as they stand in the block, padding included; the field's last four bytes are
    // not in the layout and keep the pattern. A name longer than 28 characters would make the
    // subtraction wrap around.
    const auto name28 = [] (const std::string& s) { return s + std::string (28 - s.size(), '\0'); };

    // A count of -3 is taken as 0, so the names follow each other every 28 bytes. INT_MAX values
    // make the first record longer than the block, which is therefore refused.
    const Case cases[] = {
        { "a complete block",
          auRecord ("One", first).append (auRecord ("Two", second)), slots, programs,
          [&] (ExpectedBank& e) { values (e, 0, first).nameBytes (0, 0, name28 ("One"));
                                  values (e, 1, second).nameBytes (1, 0, name28 ("Two")); } },
        { "shorter than a name",        auRecord ("One", first).first (27), slots, programs, nothing },
        { "an empty layout",            auRecord ("One", first), slots, 0, nothing },
        { "cut inside the first record's values", auRecord ("One", first).first (28 + 4 + 2), slots, programs, nothing },
        { "cut inside the second record's values",
          auRecord ("One", first).append (auRecord ("Two", second).first (28 + 4 + 2)), slots, programs,
          [&] (ExpectedBank& e) { values (e, 0, first).nameBytes (0, 0, name28 ("One"));
                                  // The name and slot 0 of the second record arrive, the half
                                  // value is dropped, and slots 1 and 2 keep the pattern.
                                  values (e, 1, second, 1).nameBytes (1, 0, name28 ("Two")); } },
        { "more programs than the bank holds",
          auRecord ("One", first).append (auRecord ("Two", second)).append (auRecord ("Six", third)), slots, 3,
          [&] (ExpectedBank& e) { values (e, 0, first).nameBytes (0, 0, name28 ("One"));
                                  values (e, 1, second).nameBytes (1, 0, name28 ("Two")); } },
        { "more values than the bank has slots",
          auRecord ("One", { first[0], first[1], first[2], 0xdead }).append (auRecord ("Two", { second[0], second[1], second[2], 0xbeef })),
          slots + 1, programs,
          [&] (ExpectedBank& e) { values (e, 0, first).nameBytes (0, 0, name28 ("One"));
                                  // A record here has 28 + 16 = 44 bytes. The fourth value must be
                                  // skipped: stored behind slot 2, it would overwrite the start of
                                  // the name.
                                  values (e, 1, second).nameBytes (1, 0, name28 ("Two")); } },
        { "no values: names one behind the other",
          auRecord ("One", {}).append (auRecord ("Two", {})), 0, programs,
          [&] (ExpectedBank& e) { e.nameBytes (0, 0, name28 ("One")).nameBytes (1, 0, name28 ("Two")); } },
        { "a negative value count",
          auRecord ("One", {}).append (auRecord ("Two", {})), -3, programs,
          [&] (ExpectedBank& e) { e.nameBytes (0, 0, name28 ("One")).nameBytes (1, 0, name28 ("Two")); } },
        { "a value count far beyond the block",
          auRecord ("One", first).append (auRecord ("Two", second)), INT_MAX, programs, nothing },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GuardedBank bank;
        const auto readable = StateLayout::readAu (c.block.data(), c.block.size(), bank.view(), c.numParameters, c.numPrograms);

        ExpectedBank expected;
        c.expect (expected);
        // An expected bank that equals the plain pattern stands for a refusal, so one list of
        // edits serves both checks. This holds because the edits used here all write bytes other
        // than 0xee.
        EXPECT_EQ (readable, ! (expected.bank == ExpectedBank().bank)) << "refused exactly when nothing is read";
        EXPECT_TRUE (bank.bytes() == expected.bank);
        EXPECT_TRUE (bank.guardIntact());
    }
}

TEST (AuLayout, AWrittenBlockReadsBackIntoTheSameBank)
{
    GuardedBank original;
    // The name without a terminator has to survive as well, since names travel as 28 raw bytes.
    // They are compared with memcmp below because a string comparison would run past that field.
    fillKnownPrograms (original);

    juce::MemoryBlock block;
    StateLayout::appendAu (block, original.view(), slots, programs);

    GuardedBank restored;
    EXPECT_TRUE (StateLayout::readAu (block.getData(), block.getSize(), restored.view(), slots, programs));

    // The last four bytes of each name field do not travel.
    for (int r = 0; r < programs; ++r)
    {
        EXPECT_EQ (0, std::memcmp (restored.records[r].values, original.records[r].values, sizeof (original.records[r].values)));
        EXPECT_EQ (0, std::memcmp (restored.records[r].name, original.records[r].name, 28));
    }
}

//==============================================================================
namespace
{
    using namespace vst2files;

    // Initialised in the order they stand here; twoPrograms is built from the two above it and has
    // to come after them.
    const auto threeValues = program ({ 0.25f, 0.5f, 0.75f }, "One");
    const auto otherThree = program ({ 0.125f, 0.375f, 0.625f }, "Two");
    const auto twoPrograms = bank ({ threeValues, otherThree });

    /** The same file with its two header markers in the other byte order, which JUCE
        accepts as well. */
    Bytes withSwappedMarkers (Bytes block)
    {
        // Turns round bytes 0 to 3 and 8 to 11 and leaves the four in between. The block is taken
        // by value, so the shared twoPrograms and threeValues stay as they are.
        std::reverse (block.bytes.begin(), block.bytes.begin() + 4);
        std::reverse (block.bytes.begin() + 8, block.bytes.begin() + 12);
        return block;
    }

    std::vector<uint8_t> someChunk (size_t size)
    {
        std::vector<uint8_t> chunk (size);

        // Gives 1, 8, 15, 22 and so on, cut to a byte: 37 * 7 + 1 = 260 becomes 4. The first 256
        // bytes all differ.
        for (size_t i = 0; i < size; ++i)
            chunk[i] = (uint8_t) (i * 7 + 1);

        return chunk;
    }
}

// Readable means that JUCE stays inside the block, not that it restores something: a bank with -1
// programs is readable and restores nothing. The current program is part of the question, because
// JUCE goes back to its place in the bank. The same two programs are readable with 0 or 1 and not
// with 2.
TEST (Vst2Blocks, OnlyBlocksThatJuceReadsInsideThemselvesAreReadable)
{
    struct Case { const char* what; Bytes block; int currentProgram; bool readable; };

    // JUCE finds program n at the bank header's end plus n times the first program's size. With
    // three values that size is 56 + 12 = 68 bytes, so -1 lies 68 bytes back, inside the header,
    // and -3 lies 204 bytes back, in front of the block. 0x20000000 values take 2^31 bytes, one
    // more than a signed 32-bit number holds. INT_MAX values and program 2^30 bring the distance
    // close to 2^63, so 64 bits can overflow too.
    const Case cases[] = {
        // Blocks that JUCE turns down after its first 16 bytes, saying nothing of it.
        { "shorter than a header",                 twoPrograms.first (27), 0, false },
        { "not a VST 2 file",                      Bytes().fill (300, 'x'), 0, false },
        { "a newer version, cut short",            header ("FxBk", 2).be (2).fill (10), 0, false },
        { "an unknown kind, cut short",            header ("FxZz").be (2).fill (10), 0, false },

        // Parameter banks: JUCE restores every program and then the current one again.
        { "a bank, its first program current",     twoPrograms, 0, true },
        { "a bank, its second program current",    twoPrograms, 1, true },
        { "a bank with markers swapped",           withSwappedMarkers (twoPrograms), 1, true },
        { "a bank, its current program beyond it", twoPrograms, 2, false },
        { "a bank, no current program",            twoPrograms, -1, true },    // JUCE looks inside the header
        { "a bank, a current program before it",   twoPrograms, -3, false },
        { "a bank cut by one byte",                twoPrograms.withoutLast (1), 0, false },
        { "a bank with swapped markers, cut",      withSwappedMarkers (twoPrograms).withoutLast (1), 0, false },
        { "a bank cut after its first program",    twoPrograms.first (bankHeaderSize + threeValues.size()), 0, false },
        { "a bank announcing a third program",     bank ({ threeValues, otherThree }, 3), 0, false },
        { "a bank without programs but the slot JUCE reads", bank ({ threeValues }, 0), 0, true },
        { "a bank without programs, too short for that slot", bank ({}, 0), 0, false },
        { "a bank cut inside its first value count", twoPrograms.first (bankHeaderSize + 26), 0, false },
        { "a bank with a negative program count",  bank ({}, -1), 0, true },   // JUCE restores nothing
        { "a first program with a negative value count", bank ({ program ({}, "x", -1) }), 0, false },
        { "a second program announcing more values", bank ({ threeValues, program ({ 0.5f, 0.5f, 0.5f }, "Two", 100) }), 0, false },
        { "a program name without terminator",     bank ({ program ({ 0.5f }, std::string (28, 'N')) }), 0, false },
        { "a stride beyond the block, the second program current",
          bank ({ program ({}, "x", 0x20000000) }, 0), 1, false },
        { "the longest stride and a far current program",
          bank ({ program ({}, "x", INT_MAX) }, 0), 1 << 30, false },
        { "the longest stride and the last current program",
          bank ({ program ({}, "x", INT_MAX) }, 0), INT_MAX, false },

        // Single parameter programs.
        { "a program",                             threeValues, 0, true },
        { "a program with markers swapped",        withSwappedMarkers (threeValues), 0, true },
        { "a program cut by one byte",             threeValues.withoutLast (1), 0, false },
        { "a program too short for its name",      threeValues.first (40), 0, false },
        { "a program with an unterminated name",   program ({ 0.5f }, std::string (28, 'N')), 0, false },
        { "a program announcing more values",      program ({ 0.5f, 0.5f }, "x", 3), 0, false },
        { "a program with a negative value count", program ({}, "x", -5), 0, true },

        // Bank chunks and program chunks, handed to the plug-in with their size.
        { "a bank chunk",                          chunkFile (true, someChunk (16)), 0, true },
        { "an empty bank chunk",                   chunkFile (true, {}), 0, true },
        { "a bank chunk cut by one byte",          chunkFile (true, someChunk (16)).withoutLast (1), 0, false },
        { "a bank chunk announcing a negative size", chunkFile (true, someChunk (16), -1), 0, false },
        { "a bank chunk announcing the largest size", chunkFile (true, someChunk (16), INT_MAX), 0, false },
        { "a bank chunk file without its size",    chunkFile (true, {}).first (158), 0, false },
        { "a program chunk",                       chunkFile (false, someChunk (16)), 0, true },
        { "a program chunk cut by one byte",       chunkFile (false, someChunk (16)).withoutLast (1), 0, false },
        { "a program chunk with an unterminated name", chunkFile (false, someChunk (16), {}, 1, std::string (28, 'N')), 0, false },
        { "a program chunk file without its size", chunkFile (false, {}).first (58), 0, false },
        { "a program chunk with markers swapped, cut", withSwappedMarkers (chunkFile (false, someChunk (16))).withoutLast (1), 0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Exactly the block's bytes, so that a sanitizer sees any read past them.
        juce::HeapBlock<uint8_t> exact (c.block.size());
        std::memcpy (exact.get(), c.block.data(), c.block.size());

        EXPECT_EQ (StateLayout::isReadableVst2Block (exact.get(), c.block.size(), c.currentProgram), c.readable);
    }
}
