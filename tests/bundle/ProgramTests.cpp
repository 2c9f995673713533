// Parameters and programs travelling through the edit controller: values the host
// sets, edits and program changes made inside the wrapped plug-in, the program list
// and the program parameter.

#include "BundleTestSupport.h"
#include "JuceVst3Facts.h"

#include "Strings.h"
#include "Vst2Opcodes.h"

#include "pluginterfaces/vst/ivstunits.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <thread>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;
using Edit = ComponentHandler::Edit;

using jucevst3::programParameterId;
// An upper limit only: a wait ends as soon as its condition holds, so the whole time is spent only
// when a test is about to fail.
constexpr auto reportTimeout = std::chrono::seconds (10);
constexpr int blockSize = 128;
using vst2opcodes::effGetProgram;

// The test plug-in's default parameters.
const auto gainId = parameterIdForName ("Gain");
// The host side addresses parameters by these IDs, the wrapped side by index: Gain is index 0 and
// Mix is index 1 in wrappedValue() and in the reports below.
const auto mixId = parameterIdForName ("Mix");

class ProgramTest : public PluginTest
{
protected:
    // Asks the test plug-in directly, past the controller, so it shows what really arrived there.
    float wrappedValue (int index)
    {
        return testPlugin().fn.tp_getParameterValue (0, index);
    }

    int wrappedProgram()
    {
        return testPlugin().getEffectState().currentProgram;
    }

    /** Selects a program inside the wrapped plug-in, as its own editor does, and tells
        the host to look again, as VST 2 plug-ins do after that.
    */
    void selectProgramInsideTheWrappedPlugin (int program)
    {
        // The namespace has to be spelled out: the member of the same name hides the free
        // function, and the plain call would not compile. The selection comes before the display
        // update, so the new program is already current when the wrapper looks.
        bundletests::selectProgramInsideTheWrappedPlugin (testPlugin(), 0, program);
        testPlugin().updateDisplay (0);
    }

    // The reference belongs to the current plug-in and must not be kept across plugin.reset().
    Vst::IEditController& controller()
    {
        return *plugin->getController();
    }

    // Returns false when the time runs out, so callers have to assert the result before they
    // compare the edits. The condition may be tried many times and should only look at the edits
    // it is given.
    bool waitForEdits (const std::function<bool (const std::vector<Edit>&)>& condition)
    {
        return plugin->getComponentHandler().waitUntil ([&] (auto& records) { return condition (records.edits); },
                                                        reportTimeout);
    }

    // Either pointer may be null, which leaves that direction without parameter changes in the
    // block.
    tresult processWith (AudioBuffers& buffers, ParameterChanges* input, ParameterChanges* output)
    {
        Vst3Plugin::Block block { blockSize };
        block.inputParameterChanges = input;
        block.outputParameterChanges = output;
        return plugin->process (buffers, block);
    }
};

// The whole edit has to match, its value included: the end of a gesture is looked for with 0.0,
// not with the value last performed.
bool contains (const std::vector<Edit>& edits, const Edit& edit)
{
    return std::find (edits.begin(), edits.end(), edit) != edits.end();
}

// Keeps the recorded order, so a whole gesture can be compared as a sequence while edits of other
// parameters in between do no harm.
std::vector<Edit> editsOf (const std::vector<Edit>& edits, Vst::ParamID id)
{
    std::vector<Edit> result;
    std::copy_if (edits.begin(), edits.end(), std::back_inserter (result), [id] (auto& e) { return e.id == id; });
    return result;
}

//==============================================================================
TEST_P (ProgramTest, ValuesFromTheControllerAndFromBlocksReachTheWrappedPlugin)
{
    createPlugin();

    // JUCE's controller passes a value on to the processor only while the host is not
    // processing; while it is, the blocks carry the values.
    ASSERT_EQ (controller().setParamNormalized (gainId, 0.3), kResultTrue);
    EXPECT_FLOAT_EQ (wrappedValue (0), 0.3f);

    // Started only after the first check; from here on a value has to travel with a block to reach
    // the wrapped plug-in.
    plugin->startProcessing (Vst3Plugin::makeProcessSetup (48000.0, blockSize));
    auto buffers = plugin->createAudioBuffers (blockSize);

    auto changes = makeHostObject<ParameterChanges>();
    changes->addChange (mixId, 0, 0.6);
    ASSERT_EQ (processWith (*buffers, changes, nullptr), kResultOk);

    // Index 0 still has to hold the 0.3 set earlier: neither the start of processing nor a block
    // that changes Mix alone may reset it.
    EXPECT_FLOAT_EQ (wrappedValue (1), 0.6f);
    EXPECT_FLOAT_EQ (wrappedValue (0), 0.3f);
}

TEST_P (ProgramTest, EditMadeOnJucesMessageThreadReachesTheHandlerAsAGesture)
{
    // JUCE's wrapper hands edits to the host only on its message thread, so the
    // wrapped plug-in makes them while JUCE asks it for its program there, which it
    // does when the plug-in asks for its display to be updated.
    testPlugin().setPrograms ({ "One", "Two" });
    createPlugin();
    // Whatever was recorded while the instance was being created must not count as part of the
    // gesture.
    plugin->getComponentHandler().clear();

    // The three reports are set up only once the plug-in exists, so a program query during
    // creation cannot set them off. They are added in the order of a gesture: begin, value, end.
    testPlugin().fn.tp_addTriggeredReport (effGetProgram, TP_REPORT_BEGIN_EDIT, 1, 0.0f, 1);
    testPlugin().fn.tp_addTriggeredReport (effGetProgram, TP_REPORT_AUTOMATE, 1, 0.25f, 1);
    testPlugin().fn.tp_addTriggeredReport (effGetProgram, TP_REPORT_END_EDIT, 1, 0.0f, 1);
    testPlugin().updateDisplay (0);

    // The end is the last edit of the gesture, so once it is there the other two have been
    // recorded and the list can be compared as a whole.
    ASSERT_TRUE (waitForEdits ([] (auto& edits) { return contains (edits, { Edit::Kind::end, mixId, 0.0 }); }));

    const std::vector<Edit> expected { { Edit::Kind::begin, mixId, 0.0 },
                                       { Edit::Kind::perform, mixId, 0.25 },
                                       { Edit::Kind::end, mixId, 0.0 } };
    EXPECT_EQ (editsOf (plugin->getComponentHandler().getEdits(), mixId), expected);
    EXPECT_DOUBLE_EQ (controller().getParamNormalized (mixId), 0.25);
}

TEST_P (ProgramTest, EditMadeOnAnotherThreadReachesTheHostOnlyThroughTheNextBlock)
{
    createPlugin().startProcessing (Vst3Plugin::makeProcessSetup (48000.0, blockSize));
    auto buffers = plugin->createAudioBuffers (blockSize);
    plugin->getComponentHandler().clear();

    // This thread is not JUCE's message thread: the wrapper drops the gesture and
    // keeps the value for the output of the next block.
    testPlugin().beginEdit (0, 1);
    // 0.625 is 5/8 and exact in a float, so it can be compared as a double after the conversion.
    // The other edit values here, 0.25 and 0.5, have the same property.
    testPlugin().automate (0, 1, 0.625f);
    testPlugin().endEdit (0, 1);
    EXPECT_EQ (plugin->getComponentHandler().getEdits(), std::vector<Edit> {});

    auto output = makeHostObject<ParameterChanges>();
    ASSERT_EQ (processWith (*buffers, nullptr, output), kResultOk);

    // Starts outside the range 0 to 1, so a value that was never filled in cannot pass for a
    // parameter's.
    Vst::ParamValue value = -1.0;
    ASSERT_TRUE (output->getLastValue (mixId, value));
    EXPECT_DOUBLE_EQ (value, 0.625);
    // Looked at again after the block: the value must come by the output changes alone and not a
    // second time as an edit.
    EXPECT_EQ (editsOf (plugin->getComponentHandler().getEdits(), mixId), std::vector<Edit> {});
}

//==============================================================================
TEST_P (ProgramTest, FactoryPresetsNameEveryEntryAfterTheCurrentProgram)
{
    // The programs are set before the plug-in is created, so it has them from the start.
    testPlugin().setPrograms ({ "Warm", "Cold", "Dark", "Wide" });
    createPlugin();

    auto list = readProgramList (*plugin);
    EXPECT_EQ (list.name, "Factory Presets");
    EXPECT_EQ (list.count, 4);
    EXPECT_EQ (list.names, std::vector<std::string> (4, "Warm"));

    // With four programs the index is the normalised value times three: 2/3 selects index 2,
    // "Dark".
    ASSERT_EQ (controller().setParamNormalized (programParameterId, 2.0 / 3.0), kResultTrue);
    ASSERT_EQ (wrappedProgram(), 2);

    // The list read before is a snapshot, so it has to be read again to show the new name.
    list = readProgramList (*plugin);
    EXPECT_EQ (list.count, 4);
    EXPECT_EQ (list.names, std::vector<std::string> (4, "Dark"));
}

// One row of the test below: how many programs the wrapped plug-in has, and whether the host
// should then find a program parameter.
struct ProgramCountCase
{
    int numPrograms;
    bool hasProgramParameter;
};

TEST_P (ProgramTest, ProgramParameterOnlyWithMoreThanOneProgram)
{
    for (const auto [numPrograms, hasProgramParameter] : { ProgramCountCase { 1, false },
                                                           ProgramCountCase { 2, true },
                                                           ProgramCountCase { 8, true } })
    {
        SCOPED_TRACE (std::to_string (numPrograms) + " programs");

        // The count has to be in place before the instance is created, which is why each row gets
        // a new one and releases it at the end of the pass.
        testPlugin().fn.tp_setProgramCount (numPrograms);
        createPlugin();

        const auto info = plugin->findParameter (programParameterId);
        ASSERT_EQ (info.has_value(), hasProgramParameter);

        if (info.has_value())
        {
            // Steps lie between programs: 8 programs make 7 steps, and 2 make 1.
            EXPECT_EQ (info->stepCount, numPrograms - 1);
            EXPECT_NE (info->flags & Vst::ParameterInfo::kIsProgramChange, 0);
        }

        // The list is there even when the parameter is not: with one program it still has one
        // entry.
        EXPECT_EQ (readProgramList (*plugin).count, numPrograms);
        plugin.reset();
    }
}

TEST_P (ProgramTest, ProgramSelectedThroughTheProgramParameterReachesTheWrappedPlugin)
{
    testPlugin().setPrograms ({ "A", "B", "C" });
    createPlugin();

    // The order runs from the last program to the first, so each selection differs from the one
    // before it, and the first from the initial program 0. With three programs the value is the
    // index divided by 2.
    for (const auto& [normalised, program] : { std::pair { 1.0, 2 }, std::pair { 0.5, 1 }, std::pair { 0.0, 0 } })
    {
        SCOPED_TRACE ("program " + std::to_string (program));
        ASSERT_EQ (controller().setParamNormalized (programParameterId, normalised), kResultTrue);
        EXPECT_EQ (wrappedProgram(), program);
        // The expected name is counted on from 'A': program 1 gives "B".
        EXPECT_EQ (plugin->getParameterText (programParameterId, normalised), std::string (1, (char) ('A' + program)));
    }
}

TEST_P (ProgramTest, ProgramChangedInsideTheWrappedPluginMovesTheProgramParameter)
{
    testPlugin().setPrograms ({ "A", "B", "C" });
    createPlugin();
    plugin->getComponentHandler().clear();

    selectProgramInsideTheWrappedPlugin (1);

    ASSERT_TRUE (waitForEdits ([] (auto& edits) { return contains (edits, { Edit::Kind::end, programParameterId, 0.0 }); }));

    // Program 1 of three lies at 1 / (3 - 1) = 0.5. Begin and end carry 0.0.
    const std::vector<Edit> expected { { Edit::Kind::begin, programParameterId, 0.0 },
                                       { Edit::Kind::perform, programParameterId, 0.5 },
                                       { Edit::Kind::end, programParameterId, 0.0 } };
    EXPECT_EQ (editsOf (plugin->getComponentHandler().getEdits(), programParameterId), expected);
    EXPECT_DOUBLE_EQ (controller().getParamNormalized (programParameterId), 0.5);
}

TEST_P (ProgramTest, HostReadsTheValuesOfTheNewProgram)
{
    for (const bool hostSelects : { true, false })
    {
        SCOPED_TRACE (hostSelects ? "selected through the program parameter" : "selected inside the wrapped plug-in");

        testPlugin().setPrograms ({ "Soft", "Loud" });
        // Only program 1 gets these values, for Gain at index 0 and Mix at index 1, so the
        // controller can show them only once the new program has been read.
        testPlugin().fn.tp_setProgramParameterValue (1, 0, 0.2f);
        testPlugin().fn.tp_setProgramParameterValue (1, 1, 0.7f);
        createPlugin();
        // Without this, a restart request from creation could satisfy the wait in the second pass
        // before the program has changed.
        plugin->getComponentHandler().clear();

        if (hostSelects)
        {
            plugin->startProcessing (Vst3Plugin::makeProcessSetup (48000.0, blockSize));
            auto buffers = plugin->createAudioBuffers (blockSize);

            ASSERT_EQ (controller().setParamNormalized (programParameterId, 1.0), kResultTrue);

            // JUCE applies the selection on its message thread, which here is a thread of
            // its own: the values reach the controller from there, or come back with a
            // later block, which the host hands to its controller.
            const auto deadline = std::chrono::steady_clock::now() + reportTimeout;

            // Two things have to come true: the program has changed, and the controller shows the
            // gain that the wrapped plug-in has. The loop also ends quietly at the deadline; the
            // assertions after it tell the two endings apart.
            while ((wrappedProgram() != 1 || controller().getParamNormalized (gainId) != (double) wrappedValue (0))
                     && std::chrono::steady_clock::now() < deadline)
            {
                // New for each block, so a value returned earlier is not handed to the controller
                // again.
                auto output = makeHostObject<ParameterChanges>();
                ASSERT_EQ (processWith (*buffers, nullptr, output), kResultOk);

                // Does the host's part: output changes do not reach the controller by themselves.
                // A parameter without a change in this block is left as it is.
                for (const auto id : { gainId, mixId })
                    if (Vst::ParamValue value = -1.0; output->getLastValue (id, value))
                        controller().setParamNormalized (id, value);

                // Gives JUCE's message thread time to work between blocks instead of spinning.
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            }
        }
        else
        {
            // The host learns of this change only from the report, and is asked to
            // read the values again.
            selectProgramInsideTheWrappedPlugin (1);
            ASSERT_TRUE (plugin->getComponentHandler().waitUntil ([] (auto& records)
                                                                  {
                                                                      // Other restart flags may be set as well, so only
                                                                      // this bit is tested.
                                                                      return (records.getCombinedRestartFlags() & Vst::kParamValuesChanged) != 0;
                                                                  }, reportTimeout));
        }

        ASSERT_EQ (wrappedProgram(), 1);
        ASSERT_FLOAT_EQ (wrappedValue (0), 0.2f);

        // The expected value is the plug-in's float widened to double. 0.2f widened is not the
        // double 0.2, so comparing with the literal would fail.
        EXPECT_DOUBLE_EQ (controller().getParamNormalized (gainId), (double) wrappedValue (0));
        EXPECT_DOUBLE_EQ (controller().getParamNormalized (mixId), (double) wrappedValue (1));
        // The second pass needs an instance of its own that starts on the first program again.
        plugin.reset();
    }
}

INSTANTIATE_TEST_SUITE_P (Products, ProgramTest, ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })),
                          pluginCaseName);

} // namespace
} // namespace bundletests
