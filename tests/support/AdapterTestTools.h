#pragma once

#include "AdapterTestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
    // JUCE's own step of the message loop (juce_linux_Messaging.cpp). The modal
    // dispatch loop is not compiled into the adapter's build of JUCE, so the tests
    // drain the queue with this.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

//==============================================================================
/** Delivers every message already posted to the message thread, such as JUCE's
    asynchronous updates. Runs on the test thread, which is JUCE's message thread. */
inline void deliverPendingMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

//==============================================================================
/** One line of the test plug-in's log, taken apart. */
struct LoggedCall
{
    std::string line;
    bool toHost = false;      // a call the plug-in made to its host
    std::string name;         // "effGetParamName", "setParameter", "audioMasterAutomate" ...
    int opcode = -1;          // the VST 2 opcode; -1 for the calls that have none
    int index = 0;
    double value = 0;
    double opt = 0;

    bool isDispatch (int op) const noexcept    { return ! toHost && opcode == op; }
};

inline double fieldOf (const std::string& line, const char* key)
{
    const auto at = line.find (std::string (" ") + key + "=");
    return at == std::string::npos ? 0.0 : std::strtod (line.c_str() + at + std::strlen (key) + 2, nullptr);
}

inline LoggedCall parseLogLine (const std::string& line)
{
    LoggedCall call;
    call.line = line;

    auto start = line.find ("] ");
    start = start == std::string::npos ? 0 : start + 2;

    if (line.compare (start, 5, "host ") == 0)
    {
        call.toHost = true;
        start += 5;
    }

    const auto end = line.find_first_of ("( ", start);
    call.name = line.substr (start, end - start);

    if (end != std::string::npos && line[end] == '(')
        call.opcode = std::atoi (line.c_str() + end + 1);

    call.index = (int) fieldOf (line, "index");
    call.value = fieldOf (line, "value");
    call.opt = fieldOf (line, "opt");
    return call;
}

/** The test plug-in's log so far, taken apart; clears it when asked. */
inline std::vector<LoggedCall> loggedCalls (TestPluginControl& control, bool clear = false)
{
    std::vector<LoggedCall> calls;

    for (auto& line : control.getLog (clear))
        calls.push_back (parseLogLine (line));

    return calls;
}

inline int countDispatches (const std::vector<LoggedCall>& calls, int opcode)
{
    return (int) std::count_if (calls.begin(), calls.end(), [=] (auto& c) { return c.isDispatch (opcode); });
}

//==============================================================================
/** Records what an adapter tells its listeners, as JUCE's VST3 wrapper would hear it. */
class RecordingListener  : public juce::AudioProcessorListener
{
public:
    enum class Kind { parameterChanged, gestureBegin, gestureEnd, processorChanged };

    struct Event
    {
        Kind kind;
        juce::AudioProcessor* source;
        int index;
        float value;
        juce::AudioProcessorListener::ChangeDetails details;
    };

    std::vector<Event> takeEvents()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (events, {});
    }

    void audioProcessorParameterChanged (juce::AudioProcessor* p, int index, float value) override
    {
        add ({ Kind::parameterChanged, p, index, value, {} });
    }

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor* p, int index) override
    {
        add ({ Kind::gestureBegin, p, index, 0.0f, {} });
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor* p, int index) override
    {
        add ({ Kind::gestureEnd, p, index, 0.0f, {} });
    }

    void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
    {
        add ({ Kind::processorChanged, p, -1, 0.0f, details });
    }

private:
    void add (Event e)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        events.push_back (e);
    }

    std::mutex mutex;
    std::vector<Event> events;
};

//==============================================================================
/** A wrapped folder with the test plug-in scripted by the test, and the adapter
    built on it by load(). */
class LoadedAdapterTest  : public AdapterTest
{
protected:
    void SetUp() override
    {
        plugin = &wrapped.putTestPlugin (thisProduct());
    }

    AdapterAudioProcessor& load (juce::AudioProcessor::WrapperType type = juce::AudioProcessor::wrapperType_VST3)
    {
        adapter = createAdapter (wrapped, type);

        if (adapter->getWrappedPlugin() == nullptr)
            ADD_FAILURE() << "the test plug-in did not load: " << adapter->getLoadError();

        return *adapter;
    }

    TestPluginControl* plugin = nullptr;
    std::unique_ptr<AdapterAudioProcessor> adapter;
};
