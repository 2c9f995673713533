#include "HostedPlugin.h"

#include "HostError.h"
#include "PresetFile.h"

namespace vst3host
{

JuceSession::JuceSession() = default;

JuceSession::~JuceSession()
{
    // Plug-ins may leave messages behind; they die with the message manager.
    juce::DeletedAtShutdown::deleteAll();
}

//==============================================================================
namespace
{
    juce::String describeKnown (const juce::StringArray& names)
    {
        constexpr int maxListed = 24;
        auto listed = names;
        listed.removeRange (maxListed, listed.size());
        return listed.joinIntoString (", ") + (names.size() > maxListed ? ", ..." : "");
    }

    /** Calls back with the VST3 side of a JUCE-hosted plug-in, which reads and writes
        .vstpreset files.
    */
    void visitVst3Client (juce::AudioPluginInstance& instance,
                          std::function<void (const juce::ExtensionsVisitor::VST3Client&)> callback)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override   { onVst3 (client); }
            std::function<void (const VST3Client&)> onVst3;
        };

        Visitor visitor;
        visitor.onVst3 = std::move (callback);
        instance.getExtensions (visitor);
    }

    bool isWhollyNumeric (const juce::String& text)
    {
        return text.trim().isNotEmpty() && text.trim().containsOnly ("0123456789.-+eE");
    }

    /** Some plug-ins (JUCE's own with index-based parameters among them) show the
        text of the current value whatever value is asked about; their texts say
        nothing about a value, so a text cannot be checked against one.
    */
    bool textsFollowValues (const juce::AudioProcessorParameter& parameter)
    {
        const auto low = parameter.getText (0.0f, 1024), high = parameter.getText (1.0f, 1024);
        return low != high || low != parameter.getText (0.5f, 1024);
    }

    /** Whether the parameter took the text, judged by the text it now shows: JUCE's
        hosting gives no sign when a plug-in refuses to convert a text.
    */
    bool showsText (const juce::AudioProcessorParameter& parameter, float value, const juce::String& text)
    {
        const auto shown = parameter.getText (value, 1024).trim();

        if (shown.equalsIgnoreCase (text.trim()))
            return true;

        // "-6 dB" for "-6", "0.500" for "0.5".
        return isWhollyNumeric (shown.upToFirstOccurrenceOf (" ", false, false))
            && isWhollyNumeric (text.upToFirstOccurrenceOf (" ", false, false))
            && juce::approximatelyEqual (shown.getDoubleValue(), text.getDoubleValue());
    }
}

HostedPlugin::HostedPlugin (const std::string& bundlePath, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundlePath);

    if (types.isEmpty())
        throw HostError (exitBundle, "JUCE's VST3 hosting finds no plug-in in " + bundlePath);

    description = *types[0];
    juce::String error;
    instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);

    if (instance == nullptr)
        throw HostError (exitBundle, "JUCE's VST3 hosting cannot create " + description.name.toStdString()
                                       + " from " + bundlePath + ": " + error.toStdString());
}

HostedPlugin::~HostedPlugin()
{
    if (instance != nullptr)
        instance->releaseResources();
}

const OptionGroup& HostedPlugin::getSettings()
{
    static const OptionGroup settings {
        "Settings, applied in this order (render and state save):",
        { Option::text ("--state", "FILE", "a .vstpreset file saved before"),
          Option::text ("--program", "P", "the program named P, or else the program numbered P (from 0; an "
                                          "adapter names every program after the current one, so choose by "
                                          "number there)"),
          Option::text ("--set", "NAME=VALUE", "the parameter titled NAME to VALUE: a plain number from 0 to 1 "
                                               "is a normalised value, anything else a text the parameter shows "
                                               "(\"On\", \"-6 dB\"); may be given often") } };

    return settings;
}

void HostedPlugin::applySettings (const CommandLine& commandLine)
{
    if (const auto state = commandLine.getValue ("--state"))
        restoreState (*state);

    if (const auto program = commandLine.getValue ("--program"))
    {
        selectProgram (*program);

        // JUCE's hosting queues the program change with the parameter values and sends
        // them in index order, so the program's own values would overwrite the ones set
        // below: let the plug-in take the program first.
        processSilence();
    }

    for (auto& assignment : commandLine.getValues ("--set"))
        setParameter (assignment);
}

//==============================================================================
void HostedPlugin::restoreState (const std::string& presetPath)
{
    const auto preset = PresetFile::read (presetPath).write();

    if (! setPreset (juce::MemoryBlock (preset.data(), preset.size())))
        throw HostError (exitFile, "the plug-in does not take the state in " + presetPath
                                     + " (another plug-in's, or damaged)");
}

bool HostedPlugin::setPreset (const juce::MemoryBlock& preset)
{
    bool restored = false;
    visitVst3Client (*instance, [&] (auto& client) { restored = client.setPreset (preset); });
    return restored;
}

juce::MemoryBlock HostedPlugin::getPreset() const
{
    // JUCE's preset path leaves values set through parameters queued for the
    // controller; its getStateInformation hands them over first.
    juce::MemoryBlock unused;
    instance->getStateInformation (unused);

    juce::MemoryBlock preset;
    visitVst3Client (*instance, [&] (auto& client) { preset = client.getPreset(); });

    if (preset.isEmpty())
        throw HostError (exitPluginFailed, "the plug-in gives no state");

    return preset;
}

//==============================================================================
void HostedPlugin::selectProgram (const std::string& nameOrNumber)
{
    const auto wanted = juce::String (nameOrNumber);
    const auto numPrograms = instance->getNumPrograms();
    juce::StringArray names;

    for (int i = 0; i < numPrograms; ++i)
    {
        if (instance->getProgramName (i) == wanted)
        {
            instance->setCurrentProgram (i);
            return;
        }

        names.add ("\"" + instance->getProgramName (i) + "\"");
    }

    // A number selects by position: some plug-ins give every program the same name.
    if (wanted.containsOnly ("0123456789") && wanted.isNotEmpty() && wanted.getIntValue() < numPrograms && numPrograms > 1)
    {
        instance->setCurrentProgram (wanted.getIntValue());
        return;
    }

    throw HostError (exitUnknownName, "no program \"" + nameOrNumber + "\"; the plug-in has "
                                        + (numPrograms <= 1 ? juce::String ("no programs to choose from")
                                                            : juce::String (numPrograms) + " programs, numbered 0 to "
                                                                + juce::String (numPrograms - 1) + ": "
                                                                + describeKnown (names)).toStdString());
}

juce::Array<juce::AudioProcessorParameter*> HostedPlugin::getSettableParameters() const
{
    juce::Array<juce::AudioProcessorParameter*> settable;

    for (auto* parameter : instance->getParameters())
        if (parameter->isAutomatable() || ! parameter->getName (1024).startsWith ("MIDI CC "))
            settable.add (parameter);

    return settable;
}

juce::Array<juce::AudioProcessorParameter*> HostedPlugin::getOwnParameters() const
{
    juce::Array<juce::AudioProcessorParameter*> own;

    for (auto* parameter : instance->getParameters())
    {
        if (parameter == instance->getBypassParameter())
            break;

        own.add (parameter);
    }

    return own;
}

juce::AudioProcessorParameter* HostedPlugin::getProgramParameter() const
{
    auto* bypass = instance->getBypassParameter();

    if (bypass == nullptr || instance->getNumPrograms() <= 1)
        return nullptr;

    return instance->getParameters()[bypass->getParameterIndex() + 1];
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    for (auto* parameter : instance->getParameters())
        if (parameter->getName (1024) == name)
            return parameter;

    return nullptr;
}

void HostedPlugin::setParameter (const std::string& assignment)
{
    const juce::String text (assignment);

    if (! text.containsChar ('='))
        throw HostError (exitUsage, "--set needs NAME=VALUE, not \"" + assignment + "\"");

    const auto name = text.upToFirstOccurrenceOf ("=", false, false);
    const auto value = text.fromFirstOccurrenceOf ("=", false, false);
    auto* parameter = findParameter (name);

    if (parameter == nullptr)
    {
        juce::StringArray known;

        for (auto* p : getSettableParameters())
            known.add ("\"" + p->getName (1024) + "\"");

        throw HostError (exitUnknownName, "no parameter \"" + name.toStdString() + "\"; the plug-in has "
                                            + (known.isEmpty() ? juce::String ("none") : describeKnown (known)).toStdString());
    }

    // A plain number from 0 to 1 is a normalised value, anything else a display text.
    const auto number = value.trim().getDoubleValue();
    const auto isNormalised = isWhollyNumeric (value) && number >= 0.0 && number <= 1.0;
    const auto normalised = isNormalised ? (float) number : parameter->getValueForText (value);

    if (! isNormalised && ! textsFollowValues (*parameter))
        throw HostError (exitUnknownName, "parameter \"" + name.toStdString() + "\" shows one text whatever the value, so it "
                                            "converts no text; give a normalised value from 0 to 1");

    if (! isNormalised && ! showsText (*parameter, normalised, value))
        throw HostError (exitUnknownName, "parameter \"" + name.toStdString() + "\" does not take \"" + value.toStdString()
                                            + "\" (give a normalised value from 0 to 1, or a text it shows)");

    parameter->setValue (normalised);
}

void HostedPlugin::processSilence()
{
    const auto numChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (numChannels, juce::jmax (1, juce::jmin (64, instance->getBlockSize())));
    buffer.clear();
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
}

void HostedPlugin::refreshParameterValues()
{
    // JUCE's VST3 hosting answers getValue from a copy of its own. Values the plug-in
    // reports in a block's output parameter changes go to the controller only, and a
    // plug-in that changes program off its message thread reports the program's values
    // that way, so the copy keeps the old program's. JUCE re-reads the copy from the
    // controller whenever it restores a state: restore the plug-in's current one.
    juce::MemoryBlock state;
    instance->getStateInformation (state);
    instance->setStateInformation (state.getData(), (int) state.getSize());
}

} // namespace vst3host
