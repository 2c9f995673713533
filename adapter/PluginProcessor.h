#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "StateLayout.h"
#include "../vst3/ProcessorExtensions.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <vector>

struct AEffect;

//==============================================================================
/**
    The adapter: a VST3 plug-in that loads the product's VST 2 plug-in (the wrapped
    plug-in) through JUCE's VST 2 hosting and presents it to the host as itself.

    Every operation forwards to the wrapped instance, translating where the two plug-in
    models differ; without a wrapped instance every answer is neutral. It takes the
    place of the VST 2 product in old projects, and tells JUCE's corrected VST3 wrapper
    what each restore made of its block (refused it, or restored one of those projects)
    and which parameter stands for which of the product's.
*/
class AdapterAudioProcessor  : public juce::AudioProcessor,
                               public juce::AudioProcessorListener,
                               public vst3_corrected_wrapper::ProcessorExtensions
{
public:
    /** Loads the wrapped plug-in from the folder set for this build. */
    AdapterAudioProcessor();

    /** Loads the wrapped plug-in from the given folder (used by tests and tools). */
    explicit AdapterAudioProcessor (const juce::File& wrappedPluginFolder);

    ~AdapterAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    juce::StringArray getAlternateDisplayNames() const override;

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** What the last setStateInformation made of its block: refused (a block the
        layout cannot read, which changed nothing), or restored, with what it restored
        of a state that a VST 2 host stored for the product (the bypass flag stored
        beside it). */
    vst3_corrected_wrapper::RestoreOutcome takeRestoreOutcome() override;

    //==============================================================================
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    juce::int32 getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                const juce::AudioChannelSet& mainOutputLayout,
                                                bool idForAudioSuite) const override;
   #ifndef JucePlugin_PreferredChannelConfigurations
    bool isBusesLayoutSupported (const BusesLayout& layout) const override;
   #endif

    //==============================================================================
    JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")
    int getNumParameters() override;
    const juce::String getParameterName (int index) override;
    juce::String getParameterID (int index) override;
    float getParameter (int index) override;
    juce::String getParameterName (int index, int maximumStringLength) override;
    const juce::String getParameterText (int index) override;
    juce::String getParameterText (int index, int maximumStringLength) override;
    int getParameterNumSteps (int index) override;
    bool isParameterDiscrete (int index) const override;
    float getParameterDefaultValue (int index) override;
    juce::String getParameterLabel (int index) const override;
    bool isParameterOrientationInverted (int index) const override;
    void setParameter (int index, float newValue) override;
    bool isParameterAutomatable (int index) const override;
    bool isMetaParameter (int index) const override;
    JUCE_END_IGNORE_WARNINGS_GCC_LIKE

    /** For a class ID of the VST 2 product (the module info's compatibility entry),
        the index of the adapter's parameter that stands for its parameter index
        oldParameterId: the same index; -1 for any other class or an index outside. */
    int getReplacingParameterIndex (const char* replacedClassId, std::uint32_t oldParameterId) override;

    //==============================================================================
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails& details) override;

    //==============================================================================
    /** False for an empty name and for one that begins with a dash or, unless the
        adapter runs as AAX, a tilde: the wrapped plug-in's placeholder parameters. */
    bool isParameterNameValid (int index) const;

    /** How often the wrapped parameter's display text changes over the lower seven
        eighths of its range (0 to 8); 2 marks a two-state parameter. */
    int getParameterSteps (int index) const;

    //==============================================================================
    /** The wrapped plug-in, or null when it could not be loaded. For tests and tools. */
    juce::AudioPluginInstance* getWrappedPlugin() const noexcept   { return wrappedPlugin.get(); }

    /** Why loading failed; empty after a successful load. */
    const juce::String& getLoadError() const noexcept              { return loadError; }

    /** The path the wrapped plug-in is loaded from. */
    const juce::String& getWrappedPluginPath() const noexcept      { return pluginPath; }

    /** The threads reporting a new program's values at this moment, one a slot; a
        free slot holds the id of no thread. */
    using ReportingThreads = std::array<std::atomic<std::thread::id>, 4>;

    static constexpr int bankProgramCount = ADAPTER_BANK_PROGRAMS;
    static constexpr int bankParameterSlots = ADAPTER_BANK_SLOTS;
    using ProgramRecord = StateLayout::ProgramRecord<bankParameterSlots>;

private:
    //==============================================================================
    static BusesProperties makeBusesProperties();
    void loadWrappedPlugin (const juce::File& folder);
    juce::StringArray buildParameterNames();
    juce::String makeAaxParameterName (int index, int& validNumber, int& placeholderNumber) const;
    void decideParameterIdSuffixes (const juce::StringArray& idNames);
    juce::AudioProcessorParameter* wrappedParameter (int index) const;
    juce::String wrappedParameterName (int index) const;
    bool mainInputIsMono() const;
    void reportValuesOfANewProgram();
    void reportProgramChange (const juce::AudioProcessorListener::ChangeDetails&);
    bool isReportingOnThisThread() const noexcept;

    StateLayout::BankView bankView() noexcept;
    int wrappedCountLimitedTo (int count, int limit) const;
    bool usesProgramChunks() const noexcept;
    juce::int64 fetchBankChunkIntoMirror (juce::int64 minimumSize = 0);
    void handBankMirrorToPlugin();
    void getAaxState (juce::MemoryBlock&);
    void getAuState (juce::MemoryBlock&);
    void getVstState (juce::MemoryBlock&);
    bool setAaxState (const void* data, size_t size);
    bool setAuState (const void* data, size_t size);
    bool setVstState (const void* data, size_t size);
    bool restoreHandedOverState (const void* data, size_t size);
    bool restoreWrappedState (const void* data, size_t size);

    //==============================================================================
    int numParameters = 0;
    juce::StringArray parameterNames;
    bool monoInput = false;
    AEffect* wrappedEffect = nullptr;
    std::unique_ptr<juce::AudioPluginInstance> wrappedPlugin;
    juce::String pluginPath;
    juce::String loadError;
    juce::PluginDescription pluginDescription;
    juce::AudioPluginFormatManager formatManager;
    juce::File pluginFolder;
    // Read by setParameter on the audio thread while a restore may clear it.
    std::atomic<bool> awaitingFirstRestore { false };
    bool runsAsAAX = false;
    bool runsAsAU = false;
    // Left as allocated until a layout first uses it (bankView zero-fills it then): the
    // VST layout never does, and so its pages never become part of the instance's memory.
    ProgramRecord bankMirror[bankProgramCount];
    bool bankMirrorInUse = false;

    // The program whose values the host was last told of (set and read on the threads
    // that change programs: the host's, the message thread). JUCE's VST 2 hosting starts
    // every plug-in on program 0.
    std::atomic<int> reportedProgram { 0 };

    // Set while a thread reports a new program or its values: JUCE's VST3 controller,
    // told on its message thread, hands each value straight back through setParameter
    // and the program through setCurrentProgram, and by then another thread may have
    // switched programs or set the parameter; the echo would overwrite the newer choice.
    // Read by setParameter on the audio thread.
    ReportingThreads reportingThreads {};
    static_assert (std::atomic<std::thread::id>::is_always_lock_free);

    // Set by each restore, taken by JUCE's VST3 wrapper after it (on the thread that
    // restores).
    vst3_corrected_wrapper::RestoreOutcome restoreOutcome;

    // What each VST3 parameter ID carries behind the current name: nothing, or the
    // index ("#3", "#3#3" ...) where the ID would be taken, so that every ID is unique.
    std::vector<juce::String> parameterIdSuffixes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AdapterAudioProcessor)
};
