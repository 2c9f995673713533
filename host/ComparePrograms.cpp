// compare, programs: the count, then each chosen program selected on both sides and
// compared as the current one (the adapter's list names every entry after the current
// program, so its program parameter's text is what a host shows): its name and the
// values it brings. Then latency and tail, as the adapter reports them to its host.

#include "Compare.h"

#include <cmath>

namespace vst3host::compare
{

namespace
{
    constexpr int rate = 48000, blockSize = 256, silentBlock = 64;

    void compareProgram (int program, juce::AudioPluginInstance& direct, HostedPlugin& adapter, Section& section)
    {
        direct.setCurrentProgram (program);
        adapter.getInstance().setCurrentProgram (program);
        processSilence (direct, silentBlock);
        processSilence (adapter.getInstance(), silentBlock);
        adapter.refreshParameterValues();

        const auto expectedName = direct.getProgramName (direct.getCurrentProgram());
        auto* programParameter = adapter.getProgramParameter();
        const auto shownName = programParameter != nullptr ? programParameter->getCurrentValueAsText() : juce::String();
        const auto current = adapter.getInstance().getCurrentProgram();
        const auto valueDifference = findDifferentValue (direct, adapter);

        const auto matches = current == program && shownName == expectedName && valueDifference.empty();
        section.addRow ({ std::to_string (program), quoted (expectedName),
                          current == program ? "current" : "the adapter's current program is " + std::to_string (current),
                          shownName == expectedName ? quoted (shownName) : quoted (shownName) + " (expected " + quoted (expectedName) + ")",
                          valueDifference.empty() ? "as the plug-in's" : valueDifference },
                        matches);
    }

    std::string describeTail (double seconds, double sampleRate)
    {
        return std::isinf (seconds) ? "infinite" : std::to_string (std::llround (seconds * sampleRate)) + " samples";
    }

    void compareLatencyAndTail (juce::AudioPluginInstance& direct, HostedPlugin& adapter, Section& section)
    {
        auto& instance = adapter.getInstance();
        const auto latency = direct.getLatencySamples(), adapterLatency = instance.getLatencySamples();
        section.addRow ({ "latency", std::to_string (latency) + " samples", "", std::to_string (adapterLatency) + " samples", "" },
                        latency == adapterLatency);

        // The adapter reports its tail in samples at its rate; a sample either way is rounding.
        const auto tail = direct.getTailLengthSeconds(), adapterTail = instance.getTailLengthSeconds();
        const auto tailMatches = std::isinf (tail) ? std::isinf (adapterTail)
                                                   : std::abs (tail - adapterTail) * rate <= 1.0;
        section.addRow ({ "tail", describeTail (tail, rate), "", describeTail (adapterTail, rate), "" }, tailMatches);
    }
}

//==============================================================================
Section comparePrograms (const Context& context)
{
    Section section;
    section.name = "programs";
    section.columns = { "program", "name", "on the adapter", "name the adapter shows", "values", "result" };

    auto direct = context.newDirect (blockSize);
    auto adapter = context.newAdapter (rate, blockSize);
    prepareAsTheAdapterDoes (*direct, rate, blockSize);
    adapter->getInstance().prepareToPlay (rate, blockSize);

    const auto numPrograms = direct->getNumPrograms(), adapterPrograms = adapter->getInstance().getNumPrograms();
    section.summary = countOf ((size_t) juce::jmax (0, numPrograms), "program") + ", " + std::to_string (context.programs.size()) + " compared";

    // JUCE shows a plug-in without programs as one without a name.
    if (juce::jmax (1, numPrograms) != juce::jmax (1, adapterPrograms))
    {
        section.status = Status::differs;
        section.notes.push_back ("the plug-in has " + countOf ((size_t) juce::jmax (0, numPrograms), "program") + ", the adapter shows "
                                 + std::to_string (adapterPrograms));
    }
    else if (numPrograms > 1)
    {
        for (auto program : context.programs)
        {
            context.progress ("programs: " + std::to_string (program));
            compareProgram (program, *direct, *adapter, section);
        }
    }

    compareLatencyAndTail (*direct, *adapter, section);
    adapter->getInstance().releaseResources();
    direct->releaseResources();
    return section;
}

} // namespace vst3host::compare
