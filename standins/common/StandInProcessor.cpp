/*
 * Moves settings between the live parameters and the records of a ProgramBank. storeLiveValues
 * copies the parameters into a record and applyProgram copies a record into the parameters;
 * changing programs, saving and restoring are built on these two. After construction, bankLock
 * guards the bank, while the current program and the restore flag are atomics. A subclass adds its
 * parameters, calls initialiseBank, and then asks for the restore flag as it processes audio.
 */
#include "StandInProcessor.h"

#include <cstring>

namespace
{
    constexpr char trailerMarker[4] { 'C', 'P', 'r', 'g' };

    // Each row of the generic editor is 40 pixels high; beyond this the editor scrolls.
    constexpr int editorRowHeight = 40;
    constexpr int maxEditorHeight = 640;
}

StandInProcessor::StandInProcessor (int numPrograms, int numSlots)
    : AudioProcessor (BusesProperties().withInput  ("Input",  juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      bank (numPrograms, numSlots)
{
}

bool StandInProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Mono input is accepted but the output must be stereo, because the subclasses always process
    // two channels; duplicateMonoInput fills the second.
    const auto input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}

juce::AudioProcessorEditor* StandInProcessor::createEditor()
{
    auto* editor = new juce::GenericAudioProcessorEditor (*this);
    // Ten parameters give 400 pixels; from 16 on the height stays at 640.
    editor->setSize (editor->getWidth(), juce::jmin (editorRowHeight * getParameters().size(), maxEditorHeight));
    return editor;
}

//==============================================================================
void StandInProcessor::setCurrentProgram (int index)
{
    if (! juce::isPositiveAndBelow (index, bank.getNumPrograms()))
        return;

    {
        const juce::ScopedLock lock (bankLock);
        // The edits are stored while currentProgram still names the program being left. Storing
        // them after the switch would overwrite the new program with the old one's values.
        storeLiveValues (currentProgram);
        currentProgram = index;
    }

    // Called after the lock is released: the lock is re-entrant, so holding it here would keep it
    // held while applyProgram notifies the host.
    applyProgram (index);
}

const juce::String StandInProcessor::getProgramName (int index)
{
    const juce::ScopedLock lock (bankLock);
    return juce::String::fromUTF8 (bank.getName (index).c_str());
}

void StandInProcessor::changeProgramName (int index, const juce::String& newName)
{
    const juce::ScopedLock lock (bankLock);
    bank.setName (index, newName.toStdString());
}

//==============================================================================
void StandInProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    const juce::ScopedLock lock (bankLock);
    // The current record may lag behind the parameters, so it is brought up to date before the
    // bank is written.
    storeLiveValues (currentProgram);

    const auto bankSize = bank.getBankSize();
    destination.setSize (bankSize + trailerSize);
    bank.writeBank (destination.getData());

    // A fixed 32-bit type keeps the trailer at 4 + 4 = 8 bytes, the size reserved above.
    const auto program = (int32_t) currentProgram.load();
    auto* trailer = static_cast<char*> (destination.getData()) + bankSize;
    std::memcpy (trailer, trailerMarker, sizeof (trailerMarker));
    std::memcpy (trailer + sizeof (trailerMarker), &program, sizeof (program));
}

void StandInProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // A negative size would turn into a huge one in the casts to size_t below.
    if (sizeInBytes <= 0)
        return;

    {
        const juce::ScopedLock lock (bankLock);

        if (! bank.readBank (data, (size_t) sizeInBytes))
            return;

        // Read before applyProgram, so that the program loaded is the one the state names.
        readTrailer (data, (size_t) sizeInBytes);
    }

    applyProgram (currentProgram);
    // Set only after the parameters hold the new values. If it were set earlier, the audio thread
    // could use up the flag and jump to the old settings.
    settingsRestored = true;
}

void StandInProcessor::getCurrentProgramStateInformation (juce::MemoryBlock& destination)
{
    const juce::ScopedLock lock (bankLock);
    storeLiveValues (currentProgram);

    destination.setSize (bank.getRecordSize());
    // Holds no program index, so the record can be loaded into whichever program is current at
    // that time.
    bank.writeRecord (currentProgram, destination.getData());
}

void StandInProcessor::setCurrentProgramStateInformation (const void* data, int sizeInBytes)
{
    // The record size is cast to int so that the comparison stays signed and a negative size is
    // refused.
    if (data == nullptr || sizeInBytes < (int) bank.getRecordSize())
        return;

    {
        const juce::ScopedLock lock (bankLock);
        // Replaces the name along with the values. The live values are not stored first, since
        // this record is about to replace them.
        bank.readRecord (currentProgram, data);
    }

    applyProgram (currentProgram);
    settingsRestored = true;
}

void StandInProcessor::readTrailer (const void* data, size_t size)
{
    const auto bankSize = bank.getBankSize();

    if (size < bankSize + trailerSize)
        return;

    const auto* trailer = static_cast<const char*> (data) + bankSize;

    if (std::memcmp (trailer, trailerMarker, sizeof (trailerMarker)) != 0)
        return;

    int32_t program = 0;
    // Copied byte by byte because the trailer need not lie at an address aligned for an integer.
    std::memcpy (&program, trailer + sizeof (trailerMarker), sizeof (program));

    // An index outside the bank is ignored and the current program stays.
    if (juce::isPositiveAndBelow ((int) program, bank.getNumPrograms()))
        currentProgram = (int) program;
}

//==============================================================================
void StandInProcessor::storeLiveValues (int program)
{
    const auto& parameters = getParameters();

    // Records hold normalised values from 0 to 1, not plain units. Parameter i goes to slot i.
    for (int slot = 0; slot < parameters.size(); ++slot)
        bank.setValue (program, slot, parameters[slot]->getValue());
}

// The values are taken under the lock but set outside it: setting a value reports it
// to the host, which may call back into the plug-in from there.
void StandInProcessor::applyProgram (int program)
{
    const auto& parameters = getParameters();
    juce::Array<float> values;

    {
        const juce::ScopedLock lock (bankLock);

        for (int slot = 0; slot < parameters.size(); ++slot)
            values.add (bank.getValue (program, slot));
    }

    for (int slot = 0; slot < parameters.size(); ++slot)
        parameters[slot]->setValueNotifyingHost (values[slot]);
}

//==============================================================================
void StandInProcessor::addReservedParameter (const juce::String& parameterID, const juce::String& name)
{
    addParameter (new juce::AudioParameterFloat (juce::ParameterID { parameterID, 1 }, name,
                                                 juce::NormalisableRange<float> (0.0f, 1.0f), 0.0f,
                                                 juce::AudioParameterFloatAttributes()
                                                     .withStringFromValueFunction ([] (float, int) { return juce::String(); })));
}

void StandInProcessor::setFactoryProgram (int index, const juce::String& name, std::initializer_list<float> plainValues)
{
    const auto& parameters = getParameters();
    int slot = 0;

    for (auto value : plainValues)
    {
        // Converts plain units to the normalised value: a Feedback of 35 in a range of 0 to 95 is
        // stored as about 0.368. JUCE's array gives null for an index past its end, so surplus
        // values are skipped.
        if (auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[slot]))
            bank.setValue (index, slot, parameter->convertTo0to1 (value));

        ++slot;
    }

    bank.setName (index, name.toStdString());
}

void StandInProcessor::initialiseBank()
{
    const auto& parameters = getParameters();

    // Every parameter needs its slot in the records.
    jassert (parameters.size() <= bank.getNumSlots());

    for (int program = 0; program < bank.getNumPrograms(); ++program)
    {
        // Defaults go into every record before the factory programs are stored, because those may
        // list only the first parameters.
        for (int slot = 0; slot < parameters.size(); ++slot)
            bank.setValue (program, slot, parameters[slot]->getDefaultValue());

        bank.setName (program, "Init " + std::to_string (program + 1));
    }

    addFactoryPrograms();
    currentProgram = 0;
    // Calls applyProgram rather than setCurrentProgram, which would first store the live defaults
    // over factory program 0.
    applyProgram (0);
}

void StandInProcessor::duplicateMonoInput (juce::AudioBuffer<float>& buffer) const
{
    // The buffer can have two channels with a mono input because it also carries the stereo
    // output.
    if (getTotalNumInputChannels() == 1 && buffer.getNumChannels() > 1)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
}

juce::AudioParameterFloatAttributes StandInProcessor::textWithUnit (const char* unit)
{
    // The lambda keeps only the pointer, so the unit must outlive the parameter, as a string
    // literal does. The limit of 9.95 keeps "10.0" from appearing: 9.94 gives "9.9" and 9.96 gives
    // "10".
    return juce::AudioParameterFloatAttributes().withStringFromValueFunction ([unit] (float value, int)
    {
        // Small values keep a decimal, where one step is still audible.
        const auto number = std::abs (value) < 9.95f ? juce::String (value, 1)
                                                     : juce::String (juce::roundToInt (value));
        return number + " " + unit;
    });
}

juce::AudioParameterBoolAttributes StandInProcessor::offOnText()
{
    return juce::AudioParameterBoolAttributes().withStringFromValueFunction ([] (bool on, int)
    {
        return juce::String (on ? "On" : "Off");
    });
}

juce::NormalisableRange<float> StandInProcessor::skewedRange (float start, float end, float centre)
{
    juce::NormalisableRange<float> range (start, end);
    // For a range of 1 to 2000 with its centre at 400, the normalised value 0.5 stands for 400.
    range.setSkewForCentre (centre);
    return range;
}
