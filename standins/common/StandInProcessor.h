#pragma once

#include "ProgramBank.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** What the two stand-in plug-ins share: parameters that are also the slots of their
    program records, the programs themselves, the bank chunk as saved state, and a
    generic editor.

    The live parameter values belong to the current program: whatever the host or the
    editor changes is written into that program's record when the program is left or
    the state is saved, as VST 2 hosts expect of a plug-in whose bank holds editable
    programs.

    Saved state (the bank chunk) is every record back to back, followed by an 8-byte
    trailer: the marker "CPrg" and the current program index as a signed 32-bit integer
    in the machine's byte order. A chunk without the trailer keeps the current program.
*/
class StandInProcessor : public juce::AudioProcessor
{
public:
    static constexpr size_t trailerSize = 8;

    StandInProcessor (int numPrograms, int numSlots);

    //==============================================================================
    const juce::String getName() const override     { return JucePlugin_Name; }
    bool acceptsMidi() const override               { return false; }
    bool producesMidi() const override              { return false; }
    bool isMidiEffect() const override              { return false; }
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    bool hasEditor() const override                 { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    //==============================================================================
    int getNumPrograms() override                   { return bank.getNumPrograms(); }
    int getCurrentProgram() override                { return currentProgram.load(); }
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void getCurrentProgramStateInformation (juce::MemoryBlock& destination) override;
    void setCurrentProgramStateInformation (const void* data, int sizeInBytes) override;

protected:
    /** A parameter that holds a slot of the records but does nothing, for slots kept
        free for later versions. It shows no text. To a host it looks like any other
        parameter; only its name ("", "-", "~") marks it as a placeholder. */
    void addReservedParameter (const juce::String& parameterID, const juce::String& name);

    /** Stores a factory program: its name and the plain (not normalised) values of the
        first parameters, in parameter order; the rest keep their defaults. */
    void setFactoryProgram (int index, const juce::String& name, std::initializer_list<float> plainValues);

    /** To be called by the subclass's constructor once every parameter is added: fills
        every record with the parameters' defaults and names it "Init n" (n counted
        from 1), lets the subclass store its factory programs, then loads program 0. */
    void initialiseBank();

    /** Called by initialiseBank: the subclass stores its factory programs here. */
    virtual void addFactoryPrograms() = 0;

    /** True once after a state restore: the audio thread should then jump to the
        restored settings instead of gliding there from the old ones. */
    bool takeRestoredSettings() noexcept     { return settingsRestored.exchange (false); }

    /** Copies a mono input into the second channel as well, so that both sides carry it. */
    void duplicateMonoInput (juce::AudioBuffer<float>& buffer) const;

    /** Texts of a value with its unit: "350 ms", "4.5 %". */
    static juce::AudioParameterFloatAttributes textWithUnit (const char* unit);

    /** Texts of a switch: exactly "Off" and "On". */
    static juce::AudioParameterBoolAttributes offOnText();

    /** A continuous range whose middle is at centre. No steps: a host then hears
        exactly the value that the plug-in holds. */
    static juce::NormalisableRange<float> skewedRange (float start, float end, float centre);

private:
    void storeLiveValues (int program);
    void applyProgram (int program);
    void readTrailer (const void* data, size_t size);

    ProgramBank bank;
    std::atomic<int> currentProgram { 0 };
    std::atomic<bool> settingsRestored { false };
    juce::CriticalSection bankLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandInProcessor)
};
