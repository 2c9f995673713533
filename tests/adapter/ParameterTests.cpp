/*
 * Drives a loaded test plug-in through its control object and compares the adapter's answers with
 * what the plug-in was told to say. Names, texts and flags are set before loading; changes made
 * afterwards show which answers are kept from construction and which are asked for again. Tests
 * that count or list calls clear the plug-in's log after loading, so that only the calls under
 * test remain. Reports travel the other way, from the plug-in through the adapter to a
 * RecordingListener.
 */
#include "AdapterTestTools.h"
#include "Vst2Opcodes.h"

// The parameter bridge: what the adapter answers for each index, the step probe that
// recognises two-state parameters, and the relay of the wrapped plug-in's reports.

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
    using WT = juce::AudioProcessor::WrapperType;
    using Steps = std::vector<std::pair<float, std::string>>;

    using vst2opcodes::effCanBeAutomated;

    // Each pair gives the value from which a text applies. Probed in eighths, this reads "Off"
    // from 0 to 0.375 and "On" from 0.5 to 0.875, which makes two steps.
    const Steps offOn { { 0.0f, "Off" }, { 0.5f, "On" } };
}

//==============================================================================
TEST_F (AdapterTest, TheValidityTestLooksAtTheFirstCharacterOnly)
{
    struct Case
    {
        const char* name;
        bool validUnderVst3;
        bool validUnderAax;
    };

    // The wrapper type matters only for a leading '~', which VST3 rejects and AAX accepts. The en
    // dash passes because its UTF-8 form starts with byte 0xe2, not with '-'.
    const Case cases[] = {
        { "",              false, false },
        { "-",             false, false },
        { "~",             false, true },
        { "-word",         false, false },
        { "~word",         false, true },
        { "--",            false, false },
        { "a-b",           true,  true },    // a dash further in
        { "Gain~",         true,  true },
        { " Gain",         true,  true },    // a leading blank (JUCE trims it)
        { "\xc3\x84rger",  true,  true },    // a non-ASCII first letter
        { "\xe2\x80\x93x", true,  true },    // an en dash is not a dash
    };

    const auto count = (int) std::size (cases);

    for (auto type : { WT::wrapperType_VST3, WT::wrapperType_AAX })
    {
        SCOPED_TRACE (juce::AudioProcessor::getWrapperTypeDescription (type));
        auto folder = testsupport::WrappedFolder::temporary();
        auto& control = folder.putTestPlugin (thisProduct());
        control.setParameterCount (count);

        for (int i = 0; i < count; ++i)
        {
            control.setParameterName (i, cases[i].name);
            control.setParameterTextSteps (i, offOn);   // two-state, so that discreteness shows validity
        }

        auto adapter = createAdapter (folder, type);
        ASSERT_EQ (adapter->getNumParameters(), count) << adapter->getLoadError();

        for (int i = 0; i < count; ++i)
        {
            SCOPED_TRACE (std::string ("name \"") + cases[i].name + "\"");
            const auto valid = type == WT::wrapperType_AAX ? cases[i].validUnderAax : cases[i].validUnderVst3;

            // Every parameter here has two steps, so the name alone decides whether it is
            // discrete. An invalid name therefore turns off all three answers together.
            EXPECT_EQ (adapter->isParameterNameValid (i), valid);
            EXPECT_EQ (adapter->isParameterAutomatable (i), valid);
            EXPECT_EQ (adapter->isParameterDiscrete (i), valid);
            EXPECT_EQ (adapter->getParameterNumSteps (i), 2) << "the step count ignores the name";
        }
    }
}

TEST_F (LoadedAdapterTest, TheValidityTestAsksForTheCurrentName)
{
    plugin->setParameters ({ "Gain", "-" });
    load();

    // The two renames swap validity: index 0 goes from valid to invalid and index 1 the other way,
    // so an answer taken from the old names would fail on both.
    plugin->setParameterName (0, "-gone");
    plugin->setParameterName (1, "Back");

    EXPECT_FALSE (adapter->isParameterNameValid (0));
    EXPECT_TRUE (adapter->isParameterNameValid (1));
    EXPECT_EQ (adapter->getParameterName (0), "Gain") << "the table keeps the construction-time name";
}

//==============================================================================
TEST_F (AdapterTest, TheStepProbeCountsTextChangesBelowSevenEighths)
{
    struct Case
    {
        const char* what;
        Steps steps;
        int expectedSteps;
    };

    // The count starts from an empty text and rises whenever a probe reads something other than
    // the probe before. "Off", "On", "Off" gives 3, since returning to an earlier text counts
    // again. With only { 0.5, "On" } the first four probes read nothing new and the count is 1. A
    // text that starts at 0.9 lies past the last probe and is not seen.
    const Case cases[] = {
        { "Off, On from 0.5",           offOn, 2 },
        { "a text at each probe value", { { 0.0f, "0" }, { 0.125f, "1" }, { 0.25f, "2" }, { 0.375f, "3" },
                                          { 0.5f, "4" }, { 0.625f, "5" }, { 0.75f, "6" }, { 0.875f, "7" } }, 8 },
        { "three texts",                { { 0.0f, "A" }, { 0.34f, "B" }, { 0.67f, "C" } }, 3 },
        { "empty, On from 0.5",         { { 0.5f, "On" } }, 1 },
        { "a change only above 0.875",  { { 0.0f, "Low" }, { 0.9f, "High" } }, 1 },
        { "a change at 0.875",          { { 0.0f, "Low" }, { 0.875f, "High" } }, 2 },
        { "letter case counts",         { { 0.0f, "on" }, { 0.5f, "On" } }, 2 },
        { "back to an earlier text",    { { 0.0f, "Off" }, { 0.25f, "On" }, { 0.5f, "Off" } }, 3 },
        { "always empty",               { { 0.9f, "x" } }, 0 },
    };

    const auto count = (int) std::size (cases);
    // All cases share one plug-in, each as a parameter of its own, so the probe of one must also
    // leave the others' values alone.
    auto& control = wrapped.putTestPlugin (thisProduct());
    control.setParameterCount (count);

    for (int i = 0; i < count; ++i)
    {
        control.setParameterName (i, "Param");
        control.setParameterTextSteps (i, cases[i].steps);
    }

    auto adapter = createAdapter (wrapped);
    ASSERT_EQ (adapter->getNumParameters(), count) << adapter->getLoadError();

    for (int i = 0; i < count; ++i)
    {
        SCOPED_TRACE (cases[i].what);
        // The starting values run from 0.3 to 0.7 in steps of 0.05. None equals 0.875, the last
        // value probed, so a missing restore would show in every case.
        const auto before = 0.3f + 0.05f * (float) i;
        control.fn.tp_setParameterValue (0, i, before);

        EXPECT_EQ (adapter->getParameterSteps (i), cases[i].expectedSteps);
        EXPECT_FLOAT_EQ (control.fn.tp_getParameterValue (0, i), before) << "the probe puts the value back";

        // Only a count of exactly 2 is passed on. Every other count, such as 0, 3 or 8, is
        // reported as 2048 steps and not discrete.
        EXPECT_EQ (adapter->getParameterNumSteps (i), cases[i].expectedSteps == 2 ? 2 : 2048);
        EXPECT_EQ (adapter->isParameterDiscrete (i), cases[i].expectedSteps == 2);
        // Checked again because the two queries above may run the probe as well.
        EXPECT_FLOAT_EQ (control.fn.tp_getParameterValue (0, i), before);
    }
}

TEST_F (LoadedAdapterTest, TheProbeVisitsTheEighthsUpTo0875AndRestores)
{
    plugin->setParameters ({ "Switch" });
    plugin->setParameterTextSteps (0, offOn);
    load();
    // 0.6 is not a multiple of an eighth, so the final write in the log can only be the restore.
    plugin->fn.tp_setParameterValue (0, 0, 0.6f);
    plugin->clearLog();

    adapter->getParameterSteps (0);

    std::vector<double> values;

    // Other calls, such as requests for texts, may stand between the writes; keeping only
    // setParameter leaves the probe values in order.
    for (auto& call : loggedCalls (*plugin))
        if (call.name == "setParameter")
            values.push_back (call.value);

    // Eight probes and one restore: the probe goes on to 0.875 even though the text last changes
    // at 0.5.
    EXPECT_EQ (values, (std::vector<double> { 0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 0.6 }));
}

//==============================================================================
TEST_F (LoadedAdapterTest, ShortenedNamesAndTextsCountCharactersNotBytes)
{
    // The literals are split before the "e" because a hex escape takes in every hex digit that
    // follows, and "e" is one.
    plugin->setParameters ({ "Delay", "Hi", "Gr\xc3\xb6\xc3\x9f" "e" });
    plugin->setParameterTextSteps (0, { { 0.0f, "\xc3\x84u\xc3\x9f" "erst" } });
    plugin->setParameterTextSteps (1, { { 0.0f, "Off" } });
    load();

    struct Case
    {
        int index, length;
        const char* name;
        const char* text;
    };

    // For index 2 a length of 3 keeps "Gr" and the whole two-byte letter, four bytes in all; a cut
    // at three bytes would split that letter. Lengths of 0 and -1 and an index outside the table
    // give an empty string.
    const Case cases[] = {
        { 0, 3,   "Del",           "\xc3\x84u\xc3\x9f" },
        { 0, 128, "Delay",         "\xc3\x84u\xc3\x9f" "erst" },
        { 1, 3,   "Hi",            "Off" },
        { 1, 2,   "Hi",            "Of" },
        { 2, 3,   "Gr\xc3\xb6",    "" },
        { 2, 4,   "Gr\xc3\xb6\xc3\x9f", "" },
        { 0, 0,   "",              "" },
        { 0, -1,  "",              "" },
        { 7, 8,   "",              "" },   // outside the table
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ("index " + std::to_string (c.index) + ", length " + std::to_string (c.length));
        EXPECT_EQ (adapter->getParameterName (c.index, c.length), juce::String::fromUTF8 (c.name));

        // Only parameters 0 and 1 were given texts. In the other rows the text column is a filler
        // and is not compared.
        if (c.index < 2)
        {
            EXPECT_EQ (adapter->getParameterText (c.index, c.length), juce::String::fromUTF8 (c.text));
        }
    }
}

TEST_F (LoadedAdapterTest, TitlesComeFromTheTableWithoutAskingThePlugin)
{
    plugin->setParameters ({ "Time", "Feedback" });
    load();
    // Loading fetches the names from the plug-in, so the log has to be emptied before the reads
    // below can prove anything.
    plugin->clearLog();

    for (int i = 0; i < 2; ++i)
    {
        adapter->getParameterName (i);
        adapter->getParameterName (i, 128);
        adapter->getParameterName (i, 8);
    }

    // An empty log rules out calls of any kind, not just name requests.
    EXPECT_EQ (plugin->getLog(), std::vector<std::string>());
}

//==============================================================================
TEST (AdapterWithoutPlugin, EveryParameterAnswerIsNeutral)
{
    auto empty = testsupport::WrappedFolder::temporary();
    auto adapter = createAdapter (empty);
    ASSERT_EQ (adapter->getWrappedPlugin(), nullptr);

    EXPECT_EQ (adapter->getNumParameters(), 0);

    // With no parameters even index 0 is out of range, so all three values take the same path as a
    // bad index.
    for (int i : { 0, 1, -1 })
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (adapter->getParameterName (i), "");
        EXPECT_EQ (adapter->getParameterName (i, 8), "");
        EXPECT_EQ (adapter->getParameter (i), 0.0f);
        EXPECT_EQ (adapter->getParameterText (i), "");
        EXPECT_EQ (adapter->getParameterText (i, 8), "");
        EXPECT_EQ (adapter->getParameterLabel (i), "");
        // This fallback of 0.5 differs from the 0 that a loaded plug-in's parameters report as
        // their default.
        EXPECT_EQ (adapter->getParameterDefaultValue (i), 0.5f);
        // The step count falls back to 2048 although the probe finds 0 steps, the same rule as for
        // a loaded parameter that is not two-state.
        EXPECT_EQ (adapter->getParameterNumSteps (i), 2048);
        EXPECT_EQ (adapter->getParameterSteps (i), 0);
        EXPECT_FALSE (adapter->isParameterNameValid (i));
        EXPECT_FALSE (adapter->isParameterDiscrete (i));
        EXPECT_FALSE (adapter->isParameterAutomatable (i));
        EXPECT_FALSE (adapter->isParameterOrientationInverted (i));
        EXPECT_FALSE (adapter->isMetaParameter (i));
        // The write must be dropped: the value read back is still 0, not 0.25.
        adapter->setParameter (i, 0.25f);
        EXPECT_EQ (adapter->getParameter (i), 0.0f);
    }
}

//==============================================================================
TEST_F (LoadedAdapterTest, AutomatableOnlyWithAValidNameAndThePluginsYes)
{
    struct Case
    {
        const char* name;
        bool pluginSaysAutomatable;
        bool expected;
    };

    // Both conditions have to hold, so "Gain" fails once the plug-in says no, and "-" fails
    // although it says yes.
    const Case cases[] = {
        { "Gain", true,  true },
        { "Gain", false, false },
        { "-",    true,  false },
        { "",     true,  false },
        { "~x",   true,  false },
    };

    const auto count = (int) std::size (cases);
    plugin->setParameterCount (count);

    for (int i = 0; i < count; ++i)
    {
        plugin->setParameterName (i, cases[i].name);
        plugin->setParameterAutomatable (i, cases[i].pluginSaysAutomatable);
    }

    // The flags must be set before this call, because the plug-in's answers are collected while
    // loading.
    load();
    plugin->clearLog();

    for (int i = 0; i < count; ++i)
        EXPECT_EQ (adapter->isParameterAutomatable (i), cases[i].expected) << i;

    // JUCE asked every parameter once while loading and answers from that since, so
    // no answer here comes from a new request to the plug-in.
    EXPECT_EQ (countDispatches (loggedCalls (*plugin), effCanBeAutomated), 0);
}

TEST_F (LoadedAdapterTest, TheLabelIsThePluginsCurrentName)
{
    plugin->setParameters ({ "Gain", "Mix" });
    plugin->setParameterLabel (0, "dB");
    plugin->setParameterLabel (1, "%");
    load();

    // The units "dB" and "%" set above do not appear; the label carries the name instead.
    EXPECT_EQ (adapter->getParameterLabel (0), "Gain");
    EXPECT_EQ (adapter->getParameterLabel (1), "Mix");

    plugin->setParameterName (0, "Level");
    // After the rename the label and the title differ, since one asks the plug-in again and the
    // other reads the table.
    EXPECT_EQ (adapter->getParameterLabel (0), "Level");
    EXPECT_EQ (adapter->getParameterName (0), "Gain");
}

TEST_F (LoadedAdapterTest, ValuesTextsAndDefaultsComeFromThePlugin)
{
    plugin->setParameters ({ "Gain", "Switch" });
    plugin->setParameterTextSteps (1, offOn);
    plugin->setParameterDefault (0, 0.7f);
    load();

    // The default is the instance's. VST 2 has no request for it, and without a
    // .vstxml file JUCE's hosting answers 0 for every parameter, whatever value the
    // plug-in starts with.
    EXPECT_FLOAT_EQ (plugin->fn.tp_getParameterValue (0, 0), 0.7f);
    // The first check ties the answer to the wrapped instance's parameter, the second pins its
    // value: 0, not the 0.7 the plug-in starts with.
    EXPECT_EQ (adapter->getParameterDefaultValue (0), adapter->getWrappedPlugin()->getParameters()[0]->getDefaultValue());
    EXPECT_EQ (adapter->getParameterDefaultValue (0), 0.0f);

    // The value is written through the adapter and read both from the plug-in and back through the
    // adapter, so a copy kept on one side only would fail.
    adapter->setParameter (0, 0.25f);
    EXPECT_FLOAT_EQ (plugin->fn.tp_getParameterValue (0, 0), 0.25f);
    EXPECT_FLOAT_EQ (adapter->getParameter (0), 0.25f);
    // This parameter has no text steps, and the text is then the plug-in's number with three
    // decimals.
    EXPECT_EQ (adapter->getParameterText (0), "0.250");

    // The value is set behind the adapter's back; 0.75 lies above the step at 0.5, so the text
    // must already be "On".
    plugin->fn.tp_setParameterValue (0, 1, 0.75f);
    EXPECT_EQ (adapter->getParameterText (1), "On");
}

//==============================================================================
TEST_F (LoadedAdapterTest, ThePluginsReportsReachTheAdaptersListeners)
{
    plugin->setParameters ({ "Time", "Feedback", "Mix" });
    load();
    RecordingListener listener;
    // Adding the listener after loading keeps events from the set-up out of the recording.
    adapter->addListener (&listener);

    plugin->beginEdit (0, 2);
    plugin->automate (0, 2, 0.7f);
    plugin->endEdit (0, 2);
    // The adapter belongs to the fixture and outlives this local listener, so it must not keep a
    // pointer to it.
    adapter->removeListener (&listener);

    using K = RecordingListener::Kind;
    const auto events = listener.takeEvents();
    // The loop below indexes three events, so a different count has to end the test here.
    ASSERT_EQ (events.size(), 3u);

    const K kinds[] = { K::gestureBegin, K::parameterChanged, K::gestureEnd };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (events[i].kind, kinds[i]) << i;
        // The source must be the adapter, not the wrapped instance, because the host knows only
        // the adapter.
        EXPECT_EQ (events[i].source, adapter.get());
        EXPECT_EQ (events[i].index, 2);
    }

    EXPECT_FLOAT_EQ (events[1].value, 0.7f);
    EXPECT_FLOAT_EQ (plugin->fn.tp_getParameterValue (0, 2), 0.7f);
}

TEST_F (AdapterTest, ReportsForIndicesBeyondTheCountStayAway)
{
    // Under AAX the adapter shows 19,999 of the plug-in's 20,005 parameters; the
    // plug-in may still report on the others.
    auto& control = wrapped.putTestPlugin (thisProduct());
    control.setParameterCount (20005);
    control.setLogCategory (TP_LOG_GET_PARAMETER, false);

    auto adapter = createAdapter (wrapped, WT::wrapperType_AAX);
    ASSERT_EQ (adapter->getNumParameters(), 19999) << adapter->getLoadError();

    RecordingListener listener;
    adapter->addListener (&listener);

    // These are the first and the last hidden index: 19,999 are shown, numbered 0 to 19998, and
    // the plug-in's 20,005 end at 20004.
    for (int index : { 19999, 20004 })
    {
        control.beginEdit (0, index);
        control.automate (0, index, 0.4f);
        control.endEdit (0, index);
    }

    EXPECT_TRUE (listener.takeEvents().empty());

    // A lone automate without a gesture around it yields exactly one event, which also proves that
    // the listener was connected during the silent part.
    control.automate (0, 19998, 0.4f);
    EXPECT_EQ (listener.takeEvents().size(), 1u) << "the last shown index still reaches the host";
    adapter->removeListener (&listener);
}

//==============================================================================
TEST (AdapterSetUp, CostsTheSameCallsPerParameterAtAnyCount)
{
    // What JUCE's VST3 wrapper asks for every parameter while it sets up its list.
    const auto setUpCalls = [] (int count)
    {
        auto folder = testsupport::WrappedFolder::temporary();
        auto& plugin = folder.putTestPlugin (thisProduct());
        plugin.setParameterCount (count);

        // Multiples of five are two-state and indices ending in 2 are placeholders, so the groups
        // never overlap. Ten parameters hold two and one of them, a thousand hold 200 and 100,
        // which keeps the mix the same at both counts.
        for (int i = 0; i < count; i += 5)
            plugin.setParameterTextSteps (i, offOn);   // every fifth a two-state parameter

        for (int i = 2; i < count; i += 10)
            plugin.setParameterName (i, "-");          // every tenth a placeholder

        auto adapter = createAdapter (folder);
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be used
        // in a lambda that returns one.
        EXPECT_EQ (adapter->getNumParameters(), count);
        // Whatever loading costs is removed here, so that the returned number covers only the loop
        // below.
        plugin.clearLog();

        for (int i = 0; i < count; ++i)
        {
            adapter->getParameterName (i, 128);
            adapter->getParameterName (i, 8);
            adapter->getParameterLabel (i);
            adapter->getParameterDefaultValue (i);
            adapter->isParameterAutomatable (i);

            // The step count is requested only for discrete parameters, so two-state parameters
            // may cost more calls than the rest.
            if (adapter->isParameterDiscrete (i))
                adapter->getParameterNumSteps (i);
        }

        return plugin.fn.tp_getLogLineCount();
    };

    // Ten is the shortest stretch in which the pattern of two-state and placeholder parameters
    // repeats, so a thousand is exactly a hundred such stretches.
    const auto forTen = setUpCalls (10);
    const auto forThousand = setUpCalls (1000);

    // Without this check two empty logs would pass the comparison below, as 0 equals 0 times 100.
    EXPECT_GT (forTen, 0);
    // The equality is exact, so a fixed extra cost per set-up would break it just as much as a
    // cost that grows with the index.
    EXPECT_EQ (forThousand, forTen * 100) << "calls per parameter: " << forTen / 10.0 << " and " << forThousand / 1000.0;
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
