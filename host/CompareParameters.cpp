// compare, parameters: what a VST3 host sees of each of the adapter's parameters beside
// what the adapter's rules derive from the VST 2 plug-in's parameter: its name (the
// title), its default, whether it is automatable (not for a placeholder, a name that is
// empty or starts with "-" or "~"), its steps (a switch of one step for a parameter
// whose text takes two values over the lower seven eighths of its range), its ID (JUCE's
// hash of the name, "#<index>" behind it where names or IDs meet) and its texts.

#include "Compare.h"

#include <unordered_map>
#include <unordered_set>

namespace vst3host::compare
{

namespace
{
    constexpr double textValues[] { 0.0, 0.25, 0.5, 0.75, 1.0 };
    constexpr int probeValueCount = 8;
    constexpr int titleLength = 127;                                // a String128 and its terminator
    constexpr juce::uint32 juceProgramParameterId = 0x70727374;     // 'prst'
    constexpr juce::uint32 juceMidiControllerParameters = 16 * 130;
    constexpr int setupRate = 48000, setupBlockSize = 256;

    bool isPlaceholderName (const juce::String& name)
    {
        return name.isEmpty() || name[0] == '-' || name[0] == '~';
    }

    /** How often the text changes over the probe values, as the adapter counts it. */
    int countTextSteps (juce::AudioProcessorParameter& parameter)
    {
        const auto saved = parameter.getValue();
        juce::String previous;
        int count = 0;

        for (int step = 0; step < probeValueCount; ++step)
        {
            parameter.setValue ((float) step / (float) probeValueCount);
            const auto text = parameter.getCurrentValueAsText();

            if (text != previous)
            {
                ++count;
                previous = text;
            }
        }

        parameter.setValue (saved);
        return count;
    }

    juce::uint32 vst3IdFor (const juce::String& text)
    {
        return (juce::uint32) text.hashCode() & 0x7fffffffu;
    }

    /** The IDs the rule gives: the hash of each name, and where equal names or taken IDs
        meet, "#<index>" behind all but the last of them, repeated while still taken.
    */
    std::vector<juce::uint32> deriveIds (const juce::StringArray& names, bool hasProgramParameter)
    {
        const auto count = (juce::uint32) names.size();
        const auto firstMidiId = count + (hasProgramParameter ? 2u : 1u);
        std::unordered_map<juce::String, int> lastIndexOfName;
        std::unordered_set<juce::uint32> used { count };

        if (hasProgramParameter)
            used.insert (juceProgramParameterId);

        for (int i = 0; i < names.size(); ++i)
            lastIndexOfName[names[i]] = i;

        const auto isTaken = [&] (juce::uint32 id)
        {
            return used.count (id) > 0 || (id >= firstMidiId && id - firstMidiId < juceMidiControllerParameters);
        };

        std::vector<juce::uint32> ids ((size_t) names.size());

        for (int i = names.size(); --i >= 0;)
        {
            const auto indexSuffix = "#" + juce::String (i);
            auto suffix = lastIndexOfName[names[i]] != i ? indexSuffix : juce::String();

            while (isTaken (vst3IdFor (names[i] + suffix)))
                suffix += indexSuffix;

            ids[(size_t) i] = vst3IdFor (names[i] + suffix);
            used.insert (ids[(size_t) i]);
        }

        return ids;
    }

    /** The expected text, or "expected (adapter: got)" where they differ. */
    std::string cell (const std::string& expected, const std::string& got, bool& rowMatches)
    {
        if (expected == got)
            return expected;

        rowMatches = false;
        return expected + " (adapter: " + got + ")";
    }

    /** The VST3 ID of a parameter of JUCE's VST3 hosting, which gives it as text. */
    juce::uint32 getVst3Id (juce::AudioProcessorParameter& parameter)
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&parameter);
        return hosted != nullptr ? (juce::uint32) hosted->getParameterID().getLargeIntValue() : 0;
    }

    std::string describeSteps (bool discrete)      { return discrete ? "1 (switch)" : "0"; }

    std::string describeId (juce::uint32 id)
    {
        return "0x" + juce::String::toHexString ((juce::int64) id).paddedLeft ('0', 8).toStdString();
    }

    /** The texts at each of textValues, each side set there the way its host sets it. */
    std::string compareTexts (juce::AudioProcessorParameter& direct, juce::AudioProcessorParameter& adapter, bool& rowMatches)
    {
        const auto savedDirect = direct.getValue(), savedAdapter = adapter.getValue();
        std::string expected, got;

        for (auto value : textValues)
        {
            direct.setValue ((float) value);
            adapter.setValue ((float) value);
            expected += (expected.empty() ? "" : " | ") + direct.getCurrentValueAsText().toStdString();
            got += (got.empty() ? "" : " | ") + adapter.getCurrentValueAsText().substring (0, titleLength).toStdString();
        }

        direct.setValue (savedDirect);
        adapter.setValue (savedAdapter);
        return cell (expected, got, rowMatches);
    }

    void compareOne (int index, juce::AudioProcessorParameter& direct, juce::AudioProcessorParameter& adapter,
                     juce::uint32 expectedId, Section& section)
    {
        const auto name = direct.getName (1024);
        const auto valid = ! isPlaceholderName (name);
        const auto discrete = valid && countTextSteps (direct) == 2;
        auto matches = true;

        Row row { std::to_string (index),
                  cell (quoted (name.substring (0, titleLength)), quoted (adapter.getName (1024)), matches),
                  cell (formatNumber (direct.getDefaultValue()), formatNumber (adapter.getDefaultValue()), matches),
                  cell (valid && direct.isAutomatable() ? "yes" : "no", adapter.isAutomatable() ? "yes" : "no", matches),
                  cell (describeSteps (discrete), describeSteps (adapter.isDiscrete() && adapter.getNumSteps() == 2), matches),
                  cell (describeId (expectedId), describeId (getVst3Id (adapter)), matches),
                  compareTexts (direct, adapter, matches) };

        section.addRow (std::move (row), matches);
    }
}

//==============================================================================
Section compareParameters (const Context& context)
{
    Section section;
    section.name = "parameters";
    section.columns = { "index", "name", "default", "automatable", "steps", "ID", "texts at 0, 0.25, 0.5, 0.75, 1", "result" };

    auto direct = context.newDirect (setupBlockSize);
    auto adapter = context.newAdapter (setupRate, setupBlockSize);
    const auto& directParameters = direct->getParameters();
    const auto adapterParameters = adapter->getOwnParameters();

    juce::StringArray names;

    for (auto* parameter : directParameters)
        names.add (parameter->getName (1024));

    const auto ids = deriveIds (names, direct->getNumPrograms() > 1);
    const auto count = juce::jmin (directParameters.size(), adapterParameters.size());

    for (int i = 0; i < count; ++i)
        compareOne (i, *directParameters[i], *adapterParameters[i], ids[(size_t) i], section);

    section.summary = countOf ((size_t) directParameters.size(), "parameter");

    if (directParameters.size() != adapterParameters.size())
    {
        section.status = Status::differs;
        section.notes.push_back ("the plug-in has " + countOf ((size_t) directParameters.size(), "parameter") + ", the adapter shows "
                                 + std::to_string (adapterParameters.size()));
    }

    return section;
}

} // namespace vst3host::compare
