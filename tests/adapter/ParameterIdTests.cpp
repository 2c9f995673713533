#include "AdapterTestTools.h"
#include "JuceVst3Facts.h"

#include <map>
#include <set>

// The parameter IDs: getParameterID gives the wrapped plug-in's current name, with
// "#<index>" behind it where the construction-time names would otherwise give two
// parameters the same VST3 ID. JUCE's VST3 wrapper hashes the text to a 31-bit ID
// and gives IDs of its own to the bypass parameter (the parameter count N), to the
// MIDI controller parameters (2,080 IDs from N + 1, or from N + 2 behind a program
// parameter) and, with more than one program, to the program parameter ('prst').

namespace
{
    using jucevst3::programParameterId;
    constexpr auto midiControllerIds = (juce::uint32) jucevst3::numMidiControllerParameters;

    juce::uint32 vst3IdOf (const juce::String& text)
    {
        return jucevst3::parameterIdOf (text.toStdString());
    }

    /** A seven-letter name (letters 'A' to '_') with the given VST3 ID. JUCE's hash is
        the polynomial of the characters in base 31, so the name is that ID, less the
        hash of "AAAAAAA", written in base 31 (31^7 exceeds 2^31). */
    std::string nameWithId (juce::uint32 id)
    {
        constexpr int length = 7;
        const auto hashOfAs = jucevst3::parameterIdOf (std::string ((size_t) length, 'A'));
        auto rest = (id - hashOfAs) & 0x7fffffffu;
        std::string name ((size_t) length, 'A');

        for (int i = length; --i >= 0;)
        {
            name[(size_t) i] = (char) ('A' + rest % 31);
            rest /= 31;
        }

        return name;
    }

    /** Two different two-letter names with the same hash, found by trying them all. */
    std::pair<std::string, std::string> twoNamesWithOneId()
    {
        std::map<juce::uint32, std::string> seen;

        for (char a = 'A'; a <= 'z'; ++a)
        {
            for (char b = 'A'; b <= 'z'; ++b)
            {
                const std::string name { a, b };
                const auto [at, isNew] = seen.emplace (vst3IdOf (name), name);

                if (! isNew)
                    return { at->second, name };
            }
        }

        return {};
    }

    /** The IDs JUCE's VST3 wrapper takes for itself next to ours. */
    std::vector<juce::uint32> juceOwnIds (int numParameters, int numPrograms)
    {
        std::vector<juce::uint32> ids { (juce::uint32) numParameters };
        const auto firstMidi = (juce::uint32) numParameters + (numPrograms > 1 ? 2u : 1u);

        for (juce::uint32 i = 0; i < midiControllerIds; ++i)
            ids.push_back (firstMidi + i);

        if (numPrograms > 1)
            ids.push_back (programParameterId);

        return ids;
    }

    void expectUniqueIds (AdapterAudioProcessor& adapter, int numPrograms)
    {
        const auto n = adapter.getNumParameters();
        auto ids = juceOwnIds (n, numPrograms);

        for (int i = 0; i < n; ++i)
            ids.push_back (vst3IdOf (adapter.getParameterID (i)));

        EXPECT_EQ (std::set<juce::uint32> (ids.begin(), ids.end()).size(), ids.size()) << "the VST3 IDs are unique";
    }
}

//==============================================================================
TEST (ParameterIdHelpers, NamesWithAGivenIdHaveIt)
{
    for (juce::uint32 id : { 0u, 2u, 2083u, programParameterId, 0x7fffffffu })
        EXPECT_EQ (vst3IdOf (nameWithId (id)), id) << id;

    const auto [first, second] = twoNamesWithOneId();
    EXPECT_NE (first, second);
    EXPECT_EQ (vst3IdOf (first), vst3IdOf (second));
    EXPECT_EQ (vst3IdOf ("Mix" + first), vst3IdOf ("Mix" + second)) << "a common prefix keeps them equal";
}

TEST_F (AdapterTest, EqualOrCollidingNamesGetTheirIndex)
{
    const auto [twoLetterA, twoLetterB] = twoNamesWithOneId();
    const auto collideA = "Mix" + twoLetterA, collideB = "Mix" + twoLetterB;   // still equal hashes

    // Two parameters, so the bypass parameter has ID 2 and the controllers start at 3
    // (or 4 behind a program parameter).
    const auto bypass = nameWithId (2), firstController = nameWithId (3), lastController = nameWithId (2 + 2080);
    const auto afterControllers = nameWithId (3 + 2080), program = nameWithId (programParameterId);

    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        int numPrograms;
        std::vector<std::string> expectedIds;
        juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3;
    };

    const auto au = juce::AudioProcessor::wrapperType_AudioUnit;

    // Names of three letters or more: the hash of a shorter one is below 31 * 31 * 31
    // and may fall among the controller IDs.
    const Case cases[] = {
        { "each name once",         { "Time", "Feedback", "Mix" },        1, { "Time", "Feedback", "Mix" } },
        { "a name twice",           { "Gain", "Mix", "Gain" },            1, { "Gain#0", "Mix", "Gain" } },
        { "a name three times",     { "Tone", "Tone", "Mix", "Tone" },    1, { "Tone#0", "Tone#1", "Mix", "Tone" } },
        { "one empty name",         { "", "Gain" },                       1, { "", "Gain" } },
        { "empty names",            { "", "Gain", "" },                   1, { "#0#0", "Gain", "" } },   // "#0" is a controller's ID
        { "a one-letter name",      { "Q", "Gain" },                      1, { "Q#0", "Gain" } },        // so is "Q"
        { "colliding hashes",       { collideA, collideB },               1, { collideA + "#0", collideB } },
        { "the bypass ID",          { bypass, "Other" },                  1, { bypass + "#0", "Other" } },
        { "the first controller",   { firstController, "Other" },         1, { firstController + "#0", "Other" } },
        { "the last controller",    { lastController, "Other" },          1, { lastController + "#0", "Other" } },
        { "one past the controllers, one program",  { afterControllers, "Other" }, 1, { afterControllers, "Other" } },
        { "the last controller behind a program parameter", { afterControllers, "Other" }, 2, { afterControllers + "#0", "Other" } },
        { "'prst' with one program",  { program, "Other" },               1, { program, "Other" } },
        { "'prst' with two programs", { program, "Other" },               2, { program + "#0", "Other" } },
        { "a name that looks suffixed",  { "Amp", "Amp", "Amp#0" },       1, { "Amp#0#0", "Amp", "Amp#0" } },
        { "a suffixed name taken first", { "Bus#1", "Bus", "Bus" },       1, { "Bus#1#0", "Bus#1", "Bus" } },
        // Under AU the table leaves placeholders unnamed; their IDs still carry their names.
        { "distinct placeholders under AU", { "-spare", "~spare", "Gain" }, 1, { "-spare", "~spare", "Gain" }, au },
        { "equal placeholders under AU",    { "-spare", "Gain", "-spare" }, 1, { "-spare#0", "Gain", "-spare" }, au },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto folder = testsupport::WrappedFolder::temporary();
        auto& control = folder.putTestPlugin (thisProduct());
        control.setParameters (c.names);

        if (c.numPrograms > 1)
            control.setPrograms ({ "One", "Two" });

        auto adapter = createAdapter (folder, c.type);
        ASSERT_EQ (adapter->getNumParameters(), (int) c.names.size()) << adapter->getLoadError();
        ASSERT_EQ (adapter->getNumPrograms(), c.numPrograms);

        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ (adapter->getParameterID ((int) i), juce::String (c.expectedIds[i])) << i;

        expectUniqueIds (*adapter, c.numPrograms);
    }
}

TEST_F (LoadedAdapterTest, TheIdFollowsTheCurrentNameWithTheConstructionTimeSuffix)
{
    plugin->setParameters ({ "Gain", "Gain" });
    load();
    plugin->setParameterName (0, "Drive");
    plugin->setParameterName (1, "Level");
    plugin->clearLog();

    EXPECT_EQ (adapter->getParameterID (0), "Drive#0");
    EXPECT_EQ (adapter->getParameterID (1), "Level");
    EXPECT_EQ (adapter->getParameterID (0), "Drive#0");

    EXPECT_EQ (countDispatches (loggedCalls (*plugin), 8), 3) << "one name request (effGetParamName) per call";
}

TEST_F (LoadedAdapterTest, ThousandsOfEqualNamesGetThousandsOfIds)
{
    constexpr int count = 5000;
    plugin->setParameterCount (count);

    for (int i = 0; i < count; ++i)
        plugin->setParameterName (i, "Same");

    plugin->setLogCategory (TP_LOG_GET_PARAMETER, false);
    load();
    ASSERT_EQ (adapter->getNumParameters(), count);

    EXPECT_EQ (adapter->getParameterID (0), "Same#0");
    EXPECT_EQ (adapter->getParameterID (count - 2), "Same#4998");
    EXPECT_EQ (adapter->getParameterID (count - 1), "Same");
    expectUniqueIds (*adapter, 1);
}
