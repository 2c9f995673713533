#pragma once

#include "CommandLine.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

namespace vst3host
{

/** JUCE set up for a command that hosts through JUCE: this thread becomes JUCE's
    message thread for as long as the object lives.
*/
class JuceSession
{
public:
    JuceSession();
    ~JuceSession();

private:
    juce::ScopedJuceInitialiser_GUI initialiser;
};

/** A bundle's first audio effect, loaded through JUCE's VST3 hosting, with the
    settings a command asks for: a saved state, a program and parameter values.
*/
class HostedPlugin
{
public:
    /** Throws HostError (exitBundle) when JUCE cannot load the bundle. */
    HostedPlugin (const std::string& bundlePath, double sampleRate, int blockSize);
    ~HostedPlugin();

    juce::AudioPluginInstance& getInstance() const noexcept     { return *instance; }
    const juce::PluginDescription& getDescription() const noexcept { return description; }

    /** The options that applySettings reads, for the commands that take them. */
    static const OptionGroup& getSettings();

    /** --state FILE, then --program NAME, then every --set NAME=VALUE in order,
        so that values set by name win over those of the program and the state.
        Throws HostError: exitFile for a state file that cannot be read,
        exitUnknownName for an unknown program or parameter or a refused value.
    */
    void applySettings (const CommandLine& commandLine);

    void restoreState (const std::string& presetPath);
    void selectProgram (const std::string& nameOrNumber);
    void setParameter (const std::string& assignment);

    /** Hands a .vstpreset file's bytes to the plug-in as a host opens a preset; false
        when it refuses them.
    */
    bool setPreset (const juce::MemoryBlock& preset);

    /** The state as a .vstpreset file's bytes. */
    juce::MemoryBlock getPreset() const;

    /** Runs one block of silence, so that the program and values set so far reach
        the processor (JUCE hands them over with the next block).
    */
    void processSilence();

    /** Brings the parameter values that JUCE's hosting shows up to date with the
        plug-in's controller, which alone hears of the values the plug-in reports
        itself (a new program's, for instance). Call it before showing values.
    */
    void refreshParameterValues();

    /** The plug-in's own parameters: those before the bypass parameter, behind which
        JUCE's VST3 wrapper adds its program parameter and MIDI CC stand-ins.
    */
    juce::Array<juce::AudioProcessorParameter*> getOwnParameters() const;

    /** The program-change parameter that JUCE's VST3 wrapper puts right behind the
        bypass parameter when there is more than one program; nullptr otherwise.
    */
    juce::AudioProcessorParameter* getProgramParameter() const;

    /** The parameters a person sets: neither JUCE's MIDI CC stand-ins nor hidden ones. */
    juce::Array<juce::AudioProcessorParameter*> getSettableParameters() const;

private:
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;

    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

} // namespace vst3host
