/*
 * Compares the programs a host sees through the adapter with what the wrapped test plug-in holds
 * and logs. The fixture tests set up the plug-in's programs and values first, then call load(),
 * and only then use the adapter. Some steps go straight to the wrapped instance, which changes the
 * program without a call through the adapter. The last test runs the same calls with no plug-in in
 * the folder.
 */
#include "AdapterTestTools.h"
#include "Vst2Opcodes.h"

// The program bridge: the wrapped plug-in's programs are the adapter's, and every
// index is named after the current program.

namespace
{
    using vst2opcodes::effSetProgram;

    const std::vector<std::string> eightPrograms { "Room", "Hall", "Plate", "Chamber", "Spring", "Cathedral", "Cave", "Tunnel" };
}

TEST_F (LoadedAdapterTest, EveryIndexIsNamedAfterTheCurrentProgram)
{
    plugin->setPrograms (eightPrograms);
    load();
    ASSERT_EQ (adapter->getNumPrograms(), 8);

    // JUCE's hosting selects program 0 while loading; select 3 on the instance itself.
    adapter->getWrappedPlugin()->setCurrentProgram (3);
    // The selection bypassed the adapter, so the 3 has to come from the wrapped instance.
    ASSERT_EQ (adapter->getCurrentProgram(), 3);

    // Runs from -2 to 10, so indexes below zero and past the eight programs must give the current
    // name too.
    for (int i = -2; i < 11; ++i)
        EXPECT_EQ (adapter->getProgramName (i), "Chamber") << i;

    // Drops the calls logged during loading and the direct selection, so the count below covers
    // the adapter's call alone.
    plugin->clearLog();
    adapter->setCurrentProgram (5);

    const auto calls = loggedCalls (*plugin);
    // Has to stop the test on failure, because the next line dereferences the search result, which
    // would be end() if nothing was dispatched.
    ASSERT_EQ (countDispatches (calls, effSetProgram), 1);
    EXPECT_EQ (std::find_if (calls.begin(), calls.end(), [] (auto& c) { return c.isDispatch (effSetProgram); })->value, 5);
    EXPECT_EQ (adapter->getCurrentProgram(), 5);

    for (int i = -2; i < 11; ++i)
        EXPECT_EQ (adapter->getProgramName (i), "Cathedral") << i;
}

TEST_F (LoadedAdapterTest, ANewProgramsValuesReachTheListenersAsPlainChanges)
{
    plugin->setParameterCount (2);
    plugin->setPrograms ({ "Soft", "Loud" });
    // All four values differ, so a value from the wrong program or the wrong parameter shows up.
    plugin->fn.tp_setProgramParameterValue (0, 0, 0.4f);
    plugin->fn.tp_setProgramParameterValue (0, 1, 0.9f);
    plugin->fn.tp_setProgramParameterValue (1, 0, 0.2f);
    plugin->fn.tp_setProgramParameterValue (1, 1, 0.7f);
    load();

    RecordingListener listener;
    adapter->addListener (&listener);

    // The host selects, then the plug-in switches by itself; selecting the program the
    // host was told of last reports nothing.
    adapter->setCurrentProgram (1);
    // Taken before the second selection, so that the check for silence sees only that one's
    // events.
    const auto afterSelect = listener.takeEvents();
    adapter->setCurrentProgram (1);
    EXPECT_TRUE (listener.takeEvents().empty());
    adapter->getWrappedPlugin()->setCurrentProgram (0);
    // Delivers the program change by hand, as the adapter would hear of it as the instance's
    // listener.
    adapter->audioProcessorChanged (adapter->getWrappedPlugin(), juce::AudioProcessorListener::ChangeDetails().withProgramChanged (true));
    const auto afterSwitch = listener.takeEvents();
    adapter->removeListener (&listener);

    // Value changes without a gesture around them, each carrying the new program's value.
    for (auto* events : { &afterSelect, &afterSwitch })
    {
        std::vector<std::pair<int, float>> changes;

        for (auto& e : *events)
        {
            EXPECT_NE (e.kind, RecordingListener::Kind::gestureBegin);
            EXPECT_NE (e.kind, RecordingListener::Kind::gestureEnd);

            if (e.kind == RecordingListener::Kind::parameterChanged)
                changes.emplace_back (e.index, e.value);
        }

        // The list's address tells which switch it recorded: afterSelect expects 0.2 then 0.7 from
        // program 1, afterSwitch 0.4 then 0.9 from program 0. The comparison also fixes the order
        // and allows no duplicates.
        const auto program = events == &afterSelect ? 1 : 0;
        EXPECT_EQ (changes, (std::vector<std::pair<int, float>> { { 0, program == 1 ? 0.2f : 0.4f },
                                                                  { 1, program == 1 ? 0.7f : 0.9f } }))
            << "program " << program;
    }
}

TEST_F (AdapterTest, TheProgramCountIsThePlugins)
{
    struct Case
    {
        std::vector<std::string> programs;
        const char* nameOfAnyIndex;
    };

    // A plug-in with no programs reports a count of 0, yet the current index is still 0 and names
    // are empty.
    const Case cases[] = {
        { { "Only" }, "Only" },
        { {},         "" },
        { { "First", "Second" }, "First" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.programs.size());
        auto folder = testsupport::WrappedFolder::temporary();
        folder.putTestPlugin (thisProduct()).setPrograms (c.programs);

        auto adapter = createAdapter (folder);
        ASSERT_NE (adapter->getWrappedPlugin(), nullptr) << adapter->getLoadError();

        EXPECT_EQ (adapter->getNumPrograms(), (int) c.programs.size());
        EXPECT_EQ (adapter->getCurrentProgram(), 0);

        for (int i : { 0, 1, 7 })
            EXPECT_EQ (adapter->getProgramName (i), c.nameOfAnyIndex) << i;
    }
}

TEST_F (LoadedAdapterTest, ARenamedProgramKeepsItsIndex)
{
    plugin->setPrograms (eightPrograms);
    load();
    auto& instance = *adapter->getWrappedPlugin();

    // JUCE's VST 2 hosting renames only the current program (effSetProgramName has no
    // index); the adapter passes the index on unchanged.
    instance.setCurrentProgram (2);
    adapter->changeProgramName (2, "Bright Plate");
    EXPECT_EQ (plugin->getProgramName (0, 2), "Bright Plate");
    EXPECT_EQ (adapter->getProgramName (6), "Bright Plate");

    adapter->setCurrentProgram (4);
    // Reading ignores the index while renaming obeys it: index 2 now gives the name of program 4,
    // although program 2 is still "Bright Plate".
    EXPECT_EQ (adapter->getProgramName (2), "Spring");

    // With another program current, the name does not land on the current one.
    instance.setCurrentProgram (0);
    adapter->changeProgramName (2, "Dark Plate");
    EXPECT_EQ (plugin->getProgramName (0, 0), "Room");
    // The rename is dropped altogether, so program 2 keeps the name from the first rename.
    EXPECT_EQ (plugin->getProgramName (0, 2), "Bright Plate");
}

TEST (AdapterWithoutPlugin, OneUnnamedProgram)
{
    auto empty = testsupport::WrappedFolder::temporary();
    auto adapter = createAdapter (empty);
    ASSERT_EQ (adapter->getWrappedPlugin(), nullptr);

    // Unlike a loaded plug-in without programs, which gives 0, a missing plug-in counts as one
    // program.
    EXPECT_EQ (adapter->getNumPrograms(), 1);
    EXPECT_EQ (adapter->getCurrentProgram(), 0);
    EXPECT_EQ (adapter->getProgramName (0), "");
    EXPECT_EQ (adapter->getProgramName (3), "");

    // With nothing loaded, selecting and renaming leave no trace, whether the index is in range or
    // not.
    adapter->setCurrentProgram (0);
    adapter->setCurrentProgram (2);
    adapter->changeProgramName (0, "Renamed");

    EXPECT_EQ (adapter->getCurrentProgram(), 0);
    EXPECT_EQ (adapter->getProgramName (0), "");
}
