// JUCE's plug-in message thread inside a bundle, which waits for work instead of
// polling: instances created and destroyed from a host thread of their own while others
// live (JUCE's VST 2 hosting creates each wrapped plug-in on that thread), every
// instance gone and the thread made anew, and an editor opened through the host's run
// loop, which stops the thread, and closed again, which starts it. Meant for a
// ThreadSanitizer build; in every build a stop that failed to wake the thread would
// hang here (and the test time out).

#include "BundleTestSupport.h"

#include "HostLikeProcess.h"
#include "HostWindow.h"
#include "Vst3Editor.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace bundletests
{
namespace
{

using namespace vst3harness;
using namespace Steinberg;
using namespace std::chrono_literals;

constexpr int instancesOnTheOtherThread = 12;

// Editors and instances on several threads: Xlib made safe for threads first, as a host does.
struct HostLikeProcess : ::testing::Environment
{
    void SetUp() override   { testsupport::prepareProcessLikeAHost(); }
};

[[maybe_unused]] const auto* const hostLikeProcess = ::testing::AddGlobalTestEnvironment (new HostLikeProcess);

class MessageThreadTest : public PluginTest
{
protected:
    int expectedParameterCount = 0;

    /** A further instance, set up as a host sets one up, and its parameter count. */
    int createAndCount()
    {
        auto instance = Vst3Plugin::create (module);
        instance->startProcessing (Vst3Plugin::makeProcessSetup (48000.0, 256));
        return instance->getParameterCount();
    }
};

TEST_P (MessageThreadTest, InstancesComeAndGoOnAHostThreadWhileOthersLive)
{
    createPlugin();
    expectedParameterCount = plugin->getParameterCount();
    auto second = Vst3Plugin::create (module);
    const auto firstId = second->getParameterInfo (0).value().id;

    std::vector<int> counts;
    std::thread host ([&]
    {
        for (int i = 0; i < instancesOnTheOtherThread; ++i)
            counts.push_back (createAndCount());
    });

    // The living instances are used meanwhile, as a host's message thread uses them.
    for (int i = 0; i < 50; ++i)
    {
        second->getController()->setParamNormalized (firstId, (i % 10) / 10.0);
        EXPECT_FALSE (plugin->getComponentState().empty());
    }

    host.join();
    EXPECT_EQ (counts, std::vector<int> ((size_t) instancesOnTheOtherThread, expectedParameterCount));

    // Every instance gone takes JUCE's message thread with it; the next makes it anew.
    second.reset();
    plugin.reset();
    EXPECT_EQ (createAndCount(), expectedParameterCount);
}

TEST_P (MessageThreadTest, AnEditorOpenedThroughTheHostsRunLoopAndClosed)
{
    if (std::getenv ("DISPLAY") == nullptr || ! HostWindow::isDisplayAvailable())
        GTEST_SKIP() << "needs an X display (the test command runs the tests under xvfb-run)";

    testPlugin().setHasEditor (true);
    createPlugin();
    expectedParameterCount = plugin->getParameterCount();

    {
        Vst3Editor editor (*plugin);
        editor.attach();

        // The run loop now carries JUCE's messages: an instance made meanwhile on a
        // host thread has its wrapped plug-in created there.
        std::atomic<int> count { 0 };
        std::thread host ([&] { count = createAndCount(); });

        while (count == 0)
            editor.getFrame().runOnce (10ms);

        host.join();
        EXPECT_EQ (count, expectedParameterCount);
        editor.detach();
    }

    // Closed, the editor gives the messages back to JUCE's own thread.
    std::thread host ([&] { EXPECT_EQ (createAndCount(), expectedParameterCount); });
    host.join();
}

INSTANTIATE_TEST_SUITE_P (Products, MessageThreadTest, ::testing::ValuesIn (casesFor ({ Wrapped::testPlugin })),
                          pluginCaseName);

} // namespace
} // namespace bundletests
