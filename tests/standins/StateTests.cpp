// The bank chunk byte for byte, as the adapter's AAX and AU layouts read it straight
// from the dispatcher, and state that survives a host session.

#include "HostedStandIn.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <gtest/gtest.h>

#include <cstring>

namespace
{

constexpr size_t trailerSize = 8;

float slotValue (const juce::MemoryBlock& chunk, size_t recordStart, int slot)
{
    float value;
    std::memcpy (&value, static_cast<const char*> (chunk.getData()) + recordStart + (size_t) slot * 4, sizeof (value));
    return value;
}

juce::String recordName (const juce::MemoryBlock& chunk, size_t recordStart, const StandInProduct& product)
{
    const auto* name = static_cast<const char*> (chunk.getData()) + recordStart + (size_t) product.bankSlots * 4;
    return juce::String::fromUTF8 (name, (int) strnlen (name, 32));
}

class BankChunk : public testing::TestWithParam<StandInProduct>
{
protected:
    void SetUp() override
    {
        instance = loadStandIn (product);
        ASSERT_NE (instance, nullptr);
    }

    // Checks one record against what the plug-in shows for that program. A stored
    // value may come back from a parameter one rounding step away (the parameter keeps
    // its plain value, not the normalised one), so a record that was selected after the
    // chunk was taken is allowed that step; unused slots must be exactly zero.
    void expectRecordMatches (const juce::MemoryBlock& chunk, size_t recordStart, int program, float tolerance = 0.0f)
    {
        const auto& parameters = instance->getParameters();

        for (int slot = 0; slot < product.bankSlots; ++slot)
        {
            if (slot < parameters.size())
                ASSERT_NEAR (slotValue (chunk, recordStart, slot), parameters[slot]->getValue(), tolerance)
                    << "program " << program << " slot " << slot;
            else
                ASSERT_EQ (slotValue (chunk, recordStart, slot), 0.0f) << "program " << program << " slot " << slot;
        }

        EXPECT_EQ (recordName (chunk, recordStart, product), instance->getProgramName (program));

        const auto* nameField = static_cast<const char*> (chunk.getData()) + recordStart + (size_t) product.bankSlots * 4;
        EXPECT_EQ (nameField[31], 0) << "program " << program;
    }

    const StandInProduct& product = GetParam();
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_P (BankChunk, HoldsEveryProgramRecordThenTheCurrentProgram)
{
    const auto lastProgram = product.bankPrograms - 1;
    instance->setCurrentProgram (lastProgram);
    instance->getParameters()[1]->setValue (0.625f);    // a live edit, not yet stored

    const auto chunk = fetchChunk (*instance, 0);
    const auto records = (size_t) product.bankPrograms * recordSize (product);
    ASSERT_EQ (chunk.getSize(), records + trailerSize);

    // The current program's record holds the live values.
    expectRecordMatches (chunk, (size_t) lastProgram * recordSize (product), lastProgram);

    // Every record, compared with what selecting its program shows.
    for (int program = 0; program < product.bankPrograms; ++program)
    {
        instance->setCurrentProgram (program);
        expectRecordMatches (chunk, (size_t) program * recordSize (product), program, 1.0e-6f);
    }

    const auto* trailer = static_cast<const char*> (chunk.getData()) + records;
    int32_t current;
    std::memcpy (&current, trailer + 4, sizeof (current));
    EXPECT_EQ (std::string (trailer, 4), "CPrg");
    EXPECT_EQ (current, lastProgram);
}

TEST_P (BankChunk, ProgramChunkIsTheCurrentRecord)
{
    instance->setCurrentProgram (product.bankPrograms - 1);
    instance->getParameters()[0]->setValue (0.2f);

    const auto chunk = fetchChunk (*instance, 1);
    ASSERT_EQ (chunk.getSize(), recordSize (product));
    expectRecordMatches (chunk, 0, product.bankPrograms - 1);
}

TEST_P (BankChunk, ChunkWithoutTrailerKeepsTheProgramAndLoadsItsRecord)
{
    instance->setCurrentProgram (product.bankPrograms - 1);
    auto chunk = fetchChunk (*instance, 0);
    chunk.setSize (chunk.getSize() - trailerSize);

    // Write a new value into the current program's record and hand the bank back.
    const auto valueOffset = (size_t) (product.bankPrograms - 1) * recordSize (product);
    const float newValue = 0.75f;
    std::memcpy (static_cast<char*> (chunk.getData()) + valueOffset, &newValue, sizeof (newValue));

    auto* effect = effectOf (*instance);
    effect->dispatcher (effect, effSetChunk, 0, (juce::pointer_sized_int) chunk.getSize(), chunk.getData(), 0.0f);

    EXPECT_EQ (instance->getCurrentProgram(), product.bankPrograms - 1);
    EXPECT_NEAR (instance->getParameters()[0]->getValue(), newValue, 1.0e-4f);
}

TEST_P (BankChunk, ShortChunkIsIgnored)
{
    const auto before = fetchChunk (*instance, 0);
    juce::MemoryBlock shortChunk (before.getData(), recordSize (product) - 1);
    std::memset (shortChunk.getData(), 0x3f, shortChunk.getSize());

    auto* effect = effectOf (*instance);
    effect->dispatcher (effect, effSetChunk, 0, (juce::pointer_sized_int) shortChunk.getSize(), shortChunk.getData(), 0.0f);

    EXPECT_EQ (fetchChunk (*instance, 0), before);
}

INSTANTIATE_TEST_SUITE_P (Products, BankChunk, testing::ValuesIn (standInProducts()), testsupport::productCaseName);

//==============================================================================
struct SessionEdit { const char* parameter; const char* text; };

struct SessionCase
{
    const StandInProduct* product;
    int program;
    std::vector<SessionEdit> edits;
    const char* renamed;
};

void PrintTo (const SessionCase& c, std::ostream* out)     { *out << c.product->name << ", program " << c.program; }

class SessionState : public testing::TestWithParam<SessionCase> {};

// A host saves a project, quits, and opens it again in a new instance: the plug-in
// must read and sound as it did.
TEST_P (SessionState, RestoredInstanceReadsAndSoundsTheSame)
{
    const auto& session = GetParam();
    auto original = loadStandIn (*session.product);
    ASSERT_NE (original, nullptr);

    original->setCurrentProgram (session.program);

    for (const auto& edit : session.edits)
        setParameterByText (*original, edit.parameter, edit.text);

    original->changeProgramName (session.program, session.renamed);

    juce::MemoryBlock saved;
    original->getStateInformation (saved);

    auto restored = loadStandIn (*session.product);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (saved.getData(), (int) saved.getSize());

    EXPECT_EQ (restored->getCurrentProgram(), session.program);
    EXPECT_EQ (restored->getProgramName (session.program), session.renamed);

    for (int i = 0; i < original->getParameters().size(); ++i)
    {
        EXPECT_EQ (restored->getParameters()[i]->getValue(), original->getParameters()[i]->getValue()) << "parameter " << i;
        EXPECT_EQ (restored->getParameters()[i]->getCurrentValueAsText(),
                   original->getParameters()[i]->getCurrentValueAsText()) << "parameter " << i;
    }

    EXPECT_EQ (fetchChunk (*restored, 0), fetchChunk (*original, 0));

    // Both from a fresh start: preparing again empties the delay lines.
    restartProcessing (*original);

    juce::AudioBuffer<float> input (2, 96000);
    juce::Random random (5);

    for (int i = 0; i < 4800; ++i)
        input.setSample (i % 2, i, random.nextFloat() - 0.5f);

    const auto expected = render (*original, input);
    const auto actual = render (*restored, input);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (channel, i), expected.getSample (channel, i)) << "channel " << channel << " sample " << i;

    EXPECT_GT (expected.getMagnitude (48000, 48000), 0.0f);
}

SessionCase sessionOf (const StandInProduct& product)
{
    if (product.standIn == testsupport::StandIn::delay)
        return { &product, 5, { { "Feedback", "62 %" }, { "Tempo Sync", "On" }, { "Note Value", "1/4." },
                                { "Ping-Pong", "On" }, { "Low Cut", "240 Hz" } }, "My Dub" };

    return { &product, 0, { { "Size", "73 %" }, { "Damping", "12 %" }, { "Width", "64 %" },
                            { "Mix", "45 %" }, { "Pre-Delay", "35 ms" } }, "Big Room" };
}

INSTANTIATE_TEST_SUITE_P (Products, SessionState, testing::ValuesIn (casePerStandIn (sessionOf)),
                          [] (const auto& info) { return std::string (info.param.product->name); });

} // namespace
