#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "Platform.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
    constexpr int aaxParameterLimit = 20000;
    constexpr juce::int64 auMinimumChunkSize = 29;
    constexpr int probeValueCount = 8;
    constexpr int neutralNumSteps = 2048;

    // Reports of a program change made one after another while a host keeps switching
    // programs on another thread; the host's own switches keep its controller right.
    constexpr int maxProgramReports = 4;

    // The parameter IDs JUCE's VST3 wrapper gives a processor without parameter
    // objects besides ours: its bypass parameter, the MIDI controller parameters
    // after it, and the program parameter.
    constexpr juce::uint32 juceProgramParameterId = 0x70727374;   // 'prst'
    constexpr int juceMidiControllerParameters = 16 * 130;

    juce::uint32 vst3ParameterIdFor (const juce::String& id)
    {
        return (juce::uint32) id.hashCode() & 0x7fffffffu;
    }

    juce::int32 fourCharCode (char a, char b, char c, char d)
    {
        return (juce::int32) (((juce::uint32) (juce::uint8) a << 24) | ((juce::uint32) (juce::uint8) b << 16)
                               | ((juce::uint32) (juce::uint8) c << 8) | (juce::uint32) (juce::uint8) d);
    }

    constexpr char pluginCodeChar (int position)
    {
        return (char) ((JucePlugin_PluginCode >> (8 * (3 - position))) & 0xff);
    }

    // The component class IDs VST3 hosts give the VST 2 product, 32 hexadecimal digits
    // each, one after another (the module info's compatibility entry).
    bool isReplacedClass (const char* classId)
    {
        const auto hex = juce::String::toHexString (classId, 16, 0).toUpperCase();
        const juce::String replacedClasses (ADAPTER_COMPATIBLE_CLASS_IDS);

        for (int start = 0; start + 32 <= replacedClasses.length(); start += 32)
            if (replacedClasses.substring (start, start + 32) == hex)
                return true;

        return false;
    }

    // Until a host prepares the adapter its rate is 0, which JUCE's VST 2 hosting hands
    // on as the plug-in's rate: plug-ins assert on it or divide by it.
    constexpr double rateBeforeFirstPreparation = 44100.0;

    //==============================================================================
    /** Holds one of an adapter's reporting slots for the calling thread while a new
        program's values are reported. With every slot taken (that many threads
        reporting at once) the report goes out unguarded. */
    class ScopedReportingThread
    {
    public:
        using Slots = AdapterAudioProcessor::ReportingThreads;

        explicit ScopedReportingThread (Slots& s) noexcept
        {
            for (auto& slot : s)
            {
                auto free = std::thread::id();

                if (slot.compare_exchange_strong (free, std::this_thread::get_id()))
                {
                    claimed = &slot;
                    break;
                }
            }
        }

        ~ScopedReportingThread()
        {
            if (claimed != nullptr)
                claimed->store (std::thread::id());
        }

    private:
        std::atomic<std::thread::id>* claimed = nullptr;

        JUCE_DECLARE_NON_COPYABLE (ScopedReportingThread)
    };
}

//==============================================================================
AdapterAudioProcessor::AdapterAudioProcessor()
    : AdapterAudioProcessor (AdapterPlatform::defaultPluginFolder())
{
}

AdapterAudioProcessor::AdapterAudioProcessor (const juce::File& wrappedPluginFolder)
    : juce::AudioProcessor (makeBusesProperties())
{
    monoInput = getChannelCountOfBus (true, 0) == 1 || mainInputIsMono();
    loadWrappedPlugin (wrappedPluginFolder);
}

AdapterAudioProcessor::~AdapterAudioProcessor()
{
    // A plug-in may still report changes while JUCE closes it; they must not reach
    // an adapter that is being destroyed.
    if (wrappedPlugin != nullptr)
        wrappedPlugin->removeListener (this);
}

juce::AudioProcessor::BusesProperties AdapterAudioProcessor::makeBusesProperties()
{
    const auto stereo = juce::AudioChannelSet::stereo();

   #ifdef JucePlugin_PreferredChannelConfigurations
    // JUCE's default buses; the preferred channel configurations decide the layouts.
    return BusesProperties().withInput ("Input", stereo, false)
                            .withOutput ("Output", stereo, false);
   #else
    return BusesProperties().withInput ("Input", stereo, true)
                            .withOutput ("Output", stereo, true)
                            .withInput ("Sidechain", stereo, true);
   #endif
}

void AdapterAudioProcessor::loadWrappedPlugin (const juce::File& folder)
{
    pluginFolder = folder;
    pluginPath = pluginFolder.getChildFile (ADAPTER_WRAPPED_FILE_NAME).getFullPathName();
    formatManager.addFormat (new juce::VSTPluginFormat());

    pluginDescription.name = JucePlugin_Name;
    pluginDescription.descriptiveName = JucePlugin_Name;
    pluginDescription.pluginFormatName = "VST";
    pluginDescription.category = "Synth";
    pluginDescription.manufacturerName = JucePlugin_Manufacturer;
    pluginDescription.version = JucePlugin_VersionString;
    pluginDescription.fileOrIdentifier = pluginPath;
    pluginDescription.deprecatedUid = pluginDescription.uniqueId = (int) JucePlugin_PluginCode;
    pluginDescription.isInstrument = false;
    pluginDescription.numInputChannels = 2;
    pluginDescription.numOutputChannels = 2;
    pluginDescription.hasSharedContainer = false;

    const auto rate = getSampleRate() > 0.0 ? getSampleRate() : rateBeforeFirstPreparation;
    wrappedPlugin = formatManager.createPluginInstance (pluginDescription, rate, getBlockSize(), loadError);

    if (loadError.isNotEmpty() || wrappedPlugin == nullptr)
    {
        wrappedPlugin.reset();

        if (loadError.isEmpty())
            loadError = "The wrapped plug-in could not be loaded";

        return;
    }

    wrappedPlugin->prepareToPlay (rate, getBlockSize());
    wrappedPlugin->setPlayConfigDetails (2, 2, rate, getBlockSize());
    wrappedPlugin->setPlayHead (getPlayHead());
    wrappedPlugin->addListener (this);
    wrappedEffect = static_cast<AEffect*> (wrappedPlugin->getPlatformSpecificData());

    ERect* editorRect = nullptr;
    wrappedEffect->dispatcher (wrappedEffect, effEditGetRect, 0, 0, &editorRect, 0.0f);

    numParameters = wrappedEffect->numParams;
    runsAsAAX = wrapperType == wrapperType_AAX;
    runsAsAU = wrapperType == wrapperType_AudioUnit;
    const auto wrappedNames = buildParameterNames();

    // Under AAX the IDs are the table's numbered names, unique as they stand.
    decideParameterIdSuffixes (runsAsAAX ? juce::StringArray() : wrappedNames);
    awaitingFirstRestore = AdapterPlatform::isHostProTools();
    setLatencySamples (wrappedPlugin->getLatencySamples());
}

//==============================================================================
juce::StringArray AdapterAudioProcessor::buildParameterNames()
{
    parameterNames.clearQuick();
    parameterNames.minimiseStorageOverheads();
    juce::StringArray wrappedNames;

    if (runsAsAAX && numParameters >= aaxParameterLimit)
        numParameters = aaxParameterLimit - 1;
    else if (numParameters <= 0)
    {
        numParameters = 0;   // a negative count in the effect record means no parameters
        return wrappedNames;
    }

    parameterNames.ensureStorageAllocated (numParameters);
    wrappedNames.ensureStorageAllocated (numParameters);
    int validNumber = 1, placeholderNumber = 1;

    for (int index = 0; index < numParameters; ++index)
    {
        auto name = wrappedParameterName (index);
        wrappedNames.add (name);

        if (runsAsAAX)
            name = makeAaxParameterName (index, validNumber, placeholderNumber);
        else if (runsAsAU && ! isParameterNameValid (index))
            name = {};

        parameterNames.add (name);
    }

    return wrappedNames;
}

juce::String AdapterAudioProcessor::makeAaxParameterName (int index, int& validNumber, int& placeholderNumber) const
{
    // Large enough for whatever a plug-in writes for one name; only 26 bytes are used.
    char rawName[256] = {};
    wrappedEffect->dispatcher (wrappedEffect, effGetParamName, index, 0, rawName, 0.0f);
    rawName[26] = 0;

    if (! isParameterNameValid (index))
        return juce::String::formatted ("%04d ", placeholderNumber++);

    auto name = juce::String::formatted ("%04d ", validNumber++);

    for (auto* c = rawName; *c != 0; ++c)
        name += (juce::juce_wchar) (juce::uint8) *c;   // each byte as its Latin-1 character

    return name;
}

void AdapterAudioProcessor::decideParameterIdSuffixes (const juce::StringArray& idNames)
{
    const auto count = idNames.size();
    parameterIdSuffixes.assign ((size_t) count, {});

    std::unordered_map<juce::String, int> lastIndexOfName;

    for (int index = 0; index < count; ++index)
        lastIndexOfName[idNames[index]] = index;

    // JUCE puts its program parameter, when there is one, between the bypass
    // parameter and the MIDI controller parameters.
    const auto hasProgramParameter = wrappedPlugin->getNumPrograms() > 1;
    const auto firstMidiId = (juce::uint32) numParameters + (hasProgramParameter ? 2u : 1u);
    std::unordered_set<juce::uint32> usedIds { (juce::uint32) numParameters };

    if (hasProgramParameter)
        usedIds.insert (juceProgramParameterId);

    auto isTaken = [&] (juce::uint32 id)
    {
        return usedIds.count (id) > 0 || (id >= firstMidiId && id - firstMidiId < (juce::uint32) juceMidiControllerParameters);
    };

    // From the last index down, so that of equal names the last keeps the plain name.
    // An ID that is taken gets the index behind it, again while it is still taken.
    for (int index = count; --index >= 0;)
    {
        // Most names need no suffix: the index text is made only for those that do.
        const auto& name = idNames[index];
        const auto indexSuffix = [index] { return "#" + juce::String (index); };
        auto suffix = lastIndexOfName[name] != index ? indexSuffix() : juce::String();
        auto id = vst3ParameterIdFor (name + suffix);

        while (isTaken (id))
        {
            suffix += indexSuffix();
            id = vst3ParameterIdFor (name + suffix);
        }

        parameterIdSuffixes[(size_t) index] = suffix;
        usedIds.insert (id);
    }
}

juce::AudioProcessorParameter* AdapterAudioProcessor::wrappedParameter (int index) const
{
    return wrappedPlugin != nullptr ? wrappedPlugin->getParameters()[index] : nullptr;
}

juce::String AdapterAudioProcessor::wrappedParameterName (int index) const
{
    auto* parameter = wrappedParameter (index);
    return parameter != nullptr ? parameter->getName (1024) : juce::String();
}

bool AdapterAudioProcessor::isParameterNameValid (int index) const
{
    if (wrappedPlugin == nullptr)
        return false;

    const auto name = wrappedParameterName (index);

    if (name.isEmpty())
        return false;

    const auto first = name[0];
    return first != '-' && (runsAsAAX || first != '~');
}

int AdapterAudioProcessor::getReplacingParameterIndex (const char* replacedClassId, std::uint32_t oldParameterId)
{
    // VST 2 hosts address parameters by index, and the adapter's index i is the
    // wrapped plug-in's parameter i.
    if (replacedClassId == nullptr || oldParameterId >= (std::uint32_t) numParameters || ! isReplacedClass (replacedClassId))
        return -1;

    return (int) oldParameterId;
}

//==============================================================================
const juce::String AdapterAudioProcessor::getName() const
{
    return JucePlugin_Name;
}

juce::StringArray AdapterAudioProcessor::getAlternateDisplayNames() const
{
    return { JucePlugin_Name };
}

//==============================================================================
void AdapterAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (wrappedPlugin != nullptr)
    {
        // A VST 2 plug-in takes a new sample rate and block size only while it is
        // suspended, and JUCE's hosting sends them to a running one; suspending it first
        // makes the preparation resume it at the host's rate.
        wrappedPlugin->releaseResources();
        wrappedPlugin->prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock);
        setLatencySamples (wrappedPlugin->getLatencySamples());
    }

    // Follows the layout of this preparation: a host that goes back to a stereo input
    // must get its right channel through untouched.
    monoInput = mainInputIsMono();
}

bool AdapterAudioProcessor::mainInputIsMono() const
{
    const auto layout = getBusesLayout();
    const auto mainInput = layout.inputBuses.isEmpty() ? juce::AudioChannelSet::disabled()
                                                       : layout.inputBuses.getReference (0);
    return mainInput == juce::AudioChannelSet::mono();
}

void AdapterAudioProcessor::releaseResources()
{
}

void AdapterAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;

    // A mono output (which only a host that sets up the processor itself can give
    // Ambrel) leaves no second channel to copy into.
    if (buffer.getNumSamples() > 0 && monoInput && ! buffer.hasBeenCleared() && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

    if (wrappedPlugin != nullptr)
        wrappedPlugin->processBlock (buffer, midi);
}

double AdapterAudioProcessor::getTailLengthSeconds() const
{
    return wrappedPlugin != nullptr ? wrappedPlugin->getTailLengthSeconds() : 0.0;
}

bool AdapterAudioProcessor::acceptsMidi() const    { return true; }
bool AdapterAudioProcessor::producesMidi() const   { return false; }
bool AdapterAudioProcessor::isMidiEffect() const   { return false; }

//==============================================================================
juce::AudioProcessorEditor* AdapterAudioProcessor::createEditor()
{
    if (wrappedPlugin == nullptr)
    {
        auto* editor = new AdapterAudioProcessorEditor (*this);
        editor->setSize (400, 300);
        return editor;
    }

    auto* editor = wrappedPlugin->createEditorIfNeeded();

    // JUCE's VST 2 editor window already keeps the plug-in's own size; said here all the
    // same, since a VST 2 plug-in resizes its editor itself and a host must not.
    if (editor != nullptr)
        editor->setResizable (false, false);

    return editor;
}

bool AdapterAudioProcessor::hasEditor() const
{
    return true;
}

//==============================================================================
int AdapterAudioProcessor::getNumPrograms()
{
    return wrappedPlugin != nullptr ? wrappedPlugin->getNumPrograms() : 1;
}

int AdapterAudioProcessor::getCurrentProgram()
{
    return wrappedPlugin != nullptr ? wrappedPlugin->getCurrentProgram() : 0;
}

void AdapterAudioProcessor::setCurrentProgram (int index)
{
    // While this thread reports a program change of the plug-in's own, a switch asked
    // here is the report's echo (see reportProgramChange), possibly stale already.
    if (wrappedPlugin == nullptr || isReportingOnThisThread())
        return;

    wrappedPlugin->setCurrentProgram (index);

    const ScopedReportingThread reporting (reportingThreads);
    reportValuesOfANewProgram();
}

void AdapterAudioProcessor::reportValuesOfANewProgram()
{
    // A program brings its own values, but JUCE's VST 2 hosting reports none of them
    // and JUCE's VST3 controller, told that the program changed, moves only its program
    // parameter: without this the host would go on showing the old program's values.
    // Only a real change is reported, since plug-ins ask for display updates often.
    // The caller holds a reporting slot, so that the values' echoes are not applied.
    const auto program = wrappedPlugin->getCurrentProgram();

    if (reportedProgram.exchange (program) == program)
        return;

    for (int index = 0; index < getNumParameters(); ++index)
        sendParamChangeMessageToListeners (index, getParameter (index));
}

void AdapterAudioProcessor::reportProgramChange (const juce::AudioProcessorListener::ChangeDetails& details)
{
    // JUCE's VST3 controller, told that the program changed, moves its program parameter
    // to the program it reads at that moment, and moving that parameter switches the
    // program. By then a host on another thread may have chosen another one: the switch
    // would take the plug-in back to the program the host left, so setCurrentProgram
    // ignores it on this thread. The parameter would be left showing that program too,
    // so the report is made again while the program moved during it.
    const ScopedReportingThread reporting (reportingThreads);

    for (int report = 0; report < maxProgramReports; ++report)
    {
        const auto program = wrappedPlugin->getCurrentProgram();
        reportValuesOfANewProgram();
        updateHostDisplay (details);

        if (wrappedPlugin->getCurrentProgram() == program)
            break;
    }
}

const juce::String AdapterAudioProcessor::getProgramName (int)
{
    // Every entry shows the current program's name.
    return wrappedPlugin != nullptr ? wrappedPlugin->getProgramName (wrappedPlugin->getCurrentProgram())
                                    : juce::String();
}

void AdapterAudioProcessor::changeProgramName (int index, const juce::String& newName)
{
    if (wrappedPlugin != nullptr)
        wrappedPlugin->changeProgramName (index, newName);
}

//==============================================================================
void AdapterAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    if (wrappedPlugin == nullptr)
        return;

    if (runsAsAAX)
        getAaxState (destData);
    else if (runsAsAU)
        getAuState (destData);
    else
        getVstState (destData);
}

void AdapterAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Without a wrapped plug-in there is nothing to restore into: the block is ignored,
    // not refused.
    restoreOutcome = {};

    if (wrappedPlugin == nullptr || data == nullptr || sizeInBytes <= 0)
        return;

    const auto size = (size_t) sizeInBytes;
    restoreOutcome.accepted = runsAsAAX ? setAaxState (data, size)
                            : runsAsAU  ? setAuState (data, size)
                                        : setVstState (data, size);
}

vst3_corrected_wrapper::RestoreOutcome AdapterAudioProcessor::takeRestoreOutcome()
{
    return std::exchange (restoreOutcome, {});
}

StateLayout::BankView AdapterAudioProcessor::bankView() noexcept
{
    if (! bankMirrorInUse)
    {
        std::memset (bankMirror, 0, sizeof (bankMirror));
        bankMirrorInUse = true;
    }

    return { bankMirror, bankProgramCount, bankParameterSlots };
}

int AdapterAudioProcessor::wrappedCountLimitedTo (int count, int limit) const
{
    return juce::jlimit (0, limit, count);
}

bool AdapterAudioProcessor::usesProgramChunks() const noexcept
{
    return (wrappedEffect->flags & effFlagsProgramChunks) != 0;
}

juce::int64 AdapterAudioProcessor::fetchBankChunkIntoMirror (juce::int64 minimumSize)
{
    void* chunk = nullptr;
    auto chunkSize = (juce::int64) wrappedEffect->dispatcher (wrappedEffect, effGetChunk, 0, 0, &chunk, 0.0f);

    if (chunk == nullptr)
        return 0;

    // A chunk too short for the caller's layout leaves the mirror as it was.
    if (chunkSize >= minimumSize)
        StateLayout::copyChunkIntoBank (chunk, chunkSize, bankView());

    return chunkSize;
}

void AdapterAudioProcessor::handBankMirrorToPlugin()
{
    const auto bank = bankView();
    wrappedEffect->dispatcher (wrappedEffect, effSetChunk, 0, (VstIntPtr) bank.size(), bank.data, 0.0f);
}

void AdapterAudioProcessor::getAaxState (juce::MemoryBlock& destData)
{
    const auto current = wrappedPlugin->getCurrentProgram();
    const auto parameters = wrappedCountLimitedTo (wrappedPlugin->getParameters().size(), bankParameterSlots);
    const auto programs = wrappedCountLimitedTo (wrappedPlugin->getNumPrograms(), bankProgramCount);

    fetchBankChunkIntoMirror();
    StateLayout::appendAax (destData, bankView(), current, parameters, programs);
}

void AdapterAudioProcessor::getAuState (juce::MemoryBlock& destData)
{
    if (fetchBankChunkIntoMirror (auMinimumChunkSize) < auMinimumChunkSize)
        return;

    StateLayout::appendAu (destData, bankView(),
                           wrappedCountLimitedTo (wrappedPlugin->getParameters().size(), bankParameterSlots),
                           wrappedCountLimitedTo (wrappedPlugin->getNumPrograms(), bankProgramCount));
}

void AdapterAudioProcessor::getVstState (juce::MemoryBlock& destData)
{
    // Asked first: JUCE saves a parameter bank by visiting every program, and leaves a
    // plug-in that had no current program on its last one.
    const auto current = wrappedPlugin->getCurrentProgram();

    juce::MemoryBlock block;

    // JUCE writes a parameter bank with room for the programs it counts, then writes the
    // current program's slot wherever that index points; a plug-in reporting a current
    // program beyond its programs would have it write past the bank. Such a plug-in's
    // state is not saved.
    if (usesProgramChunks() || current < std::max (1, wrappedPlugin->getNumPrograms()))
        wrappedPlugin->getStateInformation (block);

    if (current >= 0 && current < wrappedPlugin->getNumPrograms())
    {
        // Written apart and appended: a stream on the block itself would first grow it by
        // half, which copies the whole state once more.
        juce::MemoryOutputStream trailer (8);
        trailer.writeIntBigEndian (current);
        trailer.write (ADAPTER_MANUFACTURER_CODE, 4);
        block.append (trailer.getData(), trailer.getDataSize());
    }

    // JUCE's wrapper asks with an empty block: the state is then handed over, not copied.
    if (destData.isEmpty())
        destData.swapWith (block);
    else
        destData.append (block.getData(), block.getSize());
}

bool AdapterAudioProcessor::setAaxState (const void* data, size_t size)
{
    // The first block in Pro Tools is dropped on purpose, not refused.
    if (awaitingFirstRestore.exchange (false))
        return true;

    int program = 0;

    if (! StateLayout::readAax (data, size, bankView(), program))
        return false;

    handBankMirrorToPlugin();
    wrappedPlugin->setCurrentProgram (program);
    return true;
}

bool AdapterAudioProcessor::setAuState (const void* data, size_t size)
{
    // A block the layout cannot read leaves the plug-in as it was: handing over the
    // mirror regardless would replace its programs with whatever the mirror holds, zeros
    // when nothing was saved before.
    if (! StateLayout::readAu (data, size, bankView(),
                               wrappedCountLimitedTo (wrappedPlugin->getParameters().size(), bankParameterSlots),
                               wrappedCountLimitedTo (wrappedPlugin->getNumPrograms(), bankProgramCount)))
        return false;

    handBankMirrorToPlugin();
    return true;
}

bool AdapterAudioProcessor::setVstState (const void* data, size_t size)
{
    if (StateLayout::isVst2Handover (data, size))
        return restoreHandedOverState (data, size);

    auto* bytes = static_cast<const juce::uint8*> (data);

    if (size < 8 || std::memcmp (bytes + size - 4, ADAPTER_MANUFACTURER_CODE, 4) != 0)
        return restoreWrappedState (data, size);

    const auto program = (int) juce::ByteOrder::bigEndianInt (bytes + size - 8);

    // A refused state takes its program with it: selecting it would change the values.
    if (size > 8 && ! restoreWrappedState (data, size - 8))
        return false;

    if (program >= 0 && program < getNumPrograms())
        setCurrentProgram (program);

    return true;
}

bool AdapterAudioProcessor::restoreHandedOverState (const void* data, size_t size)
{
    // A host that can no longer load the VST 2 product hands us what it stored for it.
    // The header's bypass flag goes to JUCE's VST3 wrapper (takeRestoreOutcome), which
    // sets its own bypass parameter from it, the one through which VST3 hosts bypass;
    // the wrapped plug-in is never asked to bypass.
    const auto handover = StateLayout::readVst2Handover (data, size);

    if (! handover || ! restoreWrappedState (handover->block.getData(), handover->block.getSize()))
        return false;

    if (handover->currentProgram >= 0 && handover->currentProgram < getNumPrograms())
        setCurrentProgram (handover->currentProgram);

    restoreOutcome.handedOver = vst3_corrected_wrapper::HandedOverState { handover->bypassed };
    return true;
}

bool AdapterAudioProcessor::restoreWrappedState (const void* data, size_t size)
{
    // JUCE's VST 2 hosting trusts the sizes a bank announces; a block that would make
    // it read past its end is dropped and the plug-in keeps its state.
    if (! StateLayout::isReadableVst2Block (data, size, wrappedPlugin->getCurrentProgram()))
        return false;

    wrappedPlugin->setStateInformation (data, (int) size);
    return true;
}

//==============================================================================
void AdapterAudioProcessor::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // Recorded in the base class too, so that JUCE's VST3 component, which withdraws
    // only the play head it finds recorded, also withdraws it from the wrapped plug-in.
    juce::AudioProcessor::setPlayHead (newPlayHead);

    if (wrappedPlugin != nullptr)
        wrappedPlugin->setPlayHead (newPlayHead);
}

juce::int32 AdapterAudioProcessor::getAAXPluginIDForMainBusConfig (const juce::AudioChannelSet& mainInputLayout,
                                                                   const juce::AudioChannelSet& mainOutputLayout,
                                                                   bool idForAudioSuite) const
{
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    const char* suffix = "st";

    if (idForAudioSuite)                                        suffix = "as";
    else if (mainInputLayout == mono && mainOutputLayout == stereo)  suffix = "ms";
    else if (mainInputLayout == mono && mainOutputLayout == mono)    suffix = "mo";

    return fourCharCode (pluginCodeChar (2), pluginCodeChar (3), suffix[0], suffix[1]);
}

#ifndef JucePlugin_PreferredChannelConfigurations
bool AdapterAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto mono = juce::AudioChannelSet::mono(), stereo = juce::AudioChannelSet::stereo();
    const auto input = layout.getMainInputChannelSet();
    const auto output = layout.getMainOutputChannelSet();

    if ((input != mono && input != stereo) || output != stereo)
        return false;

    return runsAsAAX || output == input;
}
#endif

//==============================================================================
int AdapterAudioProcessor::getNumParameters()
{
    return wrappedPlugin != nullptr ? numParameters : 0;
}

const juce::String AdapterAudioProcessor::getParameterName (int index)
{
    return parameterNames[index];
}

juce::String AdapterAudioProcessor::getParameterID (int index)
{
    if (runsAsAAX)
        return parameterNames[index];

    const auto suffix = juce::isPositiveAndBelow (index, (int) parameterIdSuffixes.size()) ? parameterIdSuffixes[(size_t) index]
                                                                                          : juce::String();
    return wrappedParameterName (index) + suffix;
}

float AdapterAudioProcessor::getParameter (int index)
{
    auto* parameter = wrappedParameter (index);
    return parameter != nullptr ? parameter->getValue() : 0.0f;
}

juce::String AdapterAudioProcessor::getParameterName (int index, int maximumStringLength)
{
    return maximumStringLength > 0 ? getParameterName (index).substring (0, maximumStringLength) : juce::String();
}

const juce::String AdapterAudioProcessor::getParameterText (int index)
{
    auto* parameter = wrappedParameter (index);
    return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
}

juce::String AdapterAudioProcessor::getParameterText (int index, int maximumStringLength)
{
    return maximumStringLength > 0 ? getParameterText (index).substring (0, maximumStringLength) : juce::String();
}

int AdapterAudioProcessor::getParameterSteps (int index) const
{
    auto* parameter = wrappedParameter (index);

    if (parameter == nullptr)
        return 0;

    const auto savedValue = parameter->getValue();
    juce::String previousText;
    int count = 0;

    for (int step = 0; step < probeValueCount; ++step)
    {
        parameter->setValue ((float) step / (float) probeValueCount);
        auto text = parameter->getCurrentValueAsText();

        if (text != previousText)
        {
            ++count;
            previousText = text;
        }
    }

    parameter->setValue (savedValue);
    return count;
}

int AdapterAudioProcessor::getParameterNumSteps (int index)
{
    return getParameterSteps (index) == 2 ? 2 : neutralNumSteps;
}

bool AdapterAudioProcessor::isParameterDiscrete (int index) const
{
    return isParameterNameValid (index) && getParameterSteps (index) == 2;
}

float AdapterAudioProcessor::getParameterDefaultValue (int index)
{
    auto* parameter = wrappedParameter (index);
    return parameter != nullptr ? parameter->getDefaultValue() : 0.5f;
}

juce::String AdapterAudioProcessor::getParameterLabel (int index) const
{
    return wrappedParameterName (index);
}

bool AdapterAudioProcessor::isParameterOrientationInverted (int) const
{
    return false;
}

void AdapterAudioProcessor::setParameter (int index, float newValue)
{
    // While this thread reports a program's values, a value set here is the report's
    // own echo, possibly stale already.
    if (awaitingFirstRestore || isReportingOnThisThread())
        return;

    if (auto* parameter = wrappedParameter (index))
        parameter->setValue (newValue);
}

bool AdapterAudioProcessor::isReportingOnThisThread() const noexcept
{
    // Thread-local storage would be the obvious record, but in a loaded module its first
    // use on a thread may allocate, and this runs on the audio thread.
    const auto self = std::this_thread::get_id();

    return std::any_of (reportingThreads.begin(), reportingThreads.end(),
                        [self] (const auto& slot) { return slot.load (std::memory_order_relaxed) == self; });
}

bool AdapterAudioProcessor::isParameterAutomatable (int index) const
{
    if (! isParameterNameValid (index))
        return false;

    auto* parameter = wrappedParameter (index);
    return parameter != nullptr && parameter->isAutomatable();
}

bool AdapterAudioProcessor::isMetaParameter (int) const
{
    return false;
}

//==============================================================================
void AdapterAudioProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    setParameterNotifyingHost (parameterIndex, newValue);
}

void AdapterAudioProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    beginParameterChangeGesture (parameterIndex);
}

void AdapterAudioProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    endParameterChangeGesture (parameterIndex);
}

void AdapterAudioProcessor::audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails& details)
{
    // Our own latency first, so that a host restarting on the report reads the new one.
    if (details.latencyChanged && wrappedPlugin != nullptr)
        setLatencySamples (wrappedPlugin->getLatencySamples());

    // The new program's values first, so that a host re-reading on the report finds them.
    if (details.programChanged && wrappedPlugin != nullptr)
        reportProgramChange (details);
    else
        updateHostDisplay (details);
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AdapterAudioProcessor();
}
