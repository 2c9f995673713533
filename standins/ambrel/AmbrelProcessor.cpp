/*
 * Runs a stereo delay on top of StandInProcessor, which keeps the programs and the saved state.
 * The constructor adds the parameters and then has the base class fill its bank, which calls back
 * into addFactoryPrograms. For a block, the host's tempo is picked up, currentSettings turns the
 * parameters into engine units, and the engine processes the buffer in place. The tempo is kept
 * between blocks, so the tail length can be worked out from it at other times too.
 */
#include "AmbrelProcessor.h"

namespace
{
    // The names keep the order of the table, so the index of the chosen name can go straight to
    // syncedDelaySeconds.
    juce::StringArray noteValueNames()
    {
        juce::StringArray names;

        for (const auto& note : StandInDsp::noteValues)
            names.add (note.name);

        return names;
    }
}

AmbrelProcessor::AmbrelProcessor()
    : StandInProcessor (STANDIN_BANK_PROGRAMS, STANDIN_BANK_SLOTS)
{
    // The order of these calls decides each parameter's slot in the program records. Moving one
    // would make saved states and the factory lists below set the wrong parameters.
    addParameter (delayTime = new juce::AudioParameterFloat ({ "delayTime", 1 }, "Delay Time",
                                                             skewedRange (1.0f, 2000.0f, 400.0f), 350.0f, textWithUnit ("ms")));
    addParameter (feedback  = new juce::AudioParameterFloat ({ "feedback", 1 }, "Feedback",
                                                             juce::NormalisableRange<float> (0.0f, 95.0f), 35.0f, textWithUnit ("%")));
    addParameter (mix       = new juce::AudioParameterFloat ({ "mix", 1 }, "Mix",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f), 30.0f, textWithUnit ("%")));
    addParameter (tempoSync = new juce::AudioParameterBool ({ "tempoSync", 1 }, "Tempo Sync", false, offOnText()));
    addParameter (noteValue = new juce::AudioParameterChoice ({ "noteValue", 1 }, "Note Value", noteValueNames(), 5));
    addParameter (pingPong  = new juce::AudioParameterBool ({ "pingPong", 1 }, "Ping-Pong", false, offOnText()));
    addParameter (lowCut    = new juce::AudioParameterFloat ({ "lowCut", 1 }, "Low Cut",
                                                             skewedRange (20.0f, 1000.0f, 150.0f), 80.0f, textWithUnit ("Hz")));

    addReservedParameter ("reserved1", "");
    addReservedParameter ("reserved2", "-");
    addReservedParameter ("reserved3", "~");

    // Comes last because it reads every parameter's default and needs all the slots to exist.
    initialiseBank();
}

// Values in parameter order: time (ms), feedback (%), mix (%), sync, note value index,
// ping-pong, low cut (Hz). Note value indices: 5 = 1/8, 7 = 1/8., 8 = 1/4.
void AmbrelProcessor::addFactoryPrograms()
{
    setFactoryProgram (0, "Classic Echo",    { 350.0f,  35.0f, 30.0f, 0, 5, 0,  80.0f });
    setFactoryProgram (1, "Slapback",        {  95.0f,  10.0f, 35.0f, 0, 5, 0, 120.0f });
    // With sync on, the stored time is not used. It is a quarter note at 120 bpm, 60 / 120 = 0.5
    // s, so turning sync off at that tempo keeps the same delay.
    setFactoryProgram (2, "Quarter Repeats", { 500.0f,  40.0f, 30.0f, 1, 8, 0, 100.0f });
    setFactoryProgram (3, "Dotted Eighth",   { 375.0f,  45.0f, 30.0f, 1, 7, 0, 150.0f });
    setFactoryProgram (4, "Ping-Pong Wide",  { 250.0f,  55.0f, 35.0f, 1, 5, 1, 200.0f });
    setFactoryProgram (5, "Dub Space",       { 600.0f,  75.0f, 40.0f, 0, 5, 0, 300.0f });
    setFactoryProgram (6, "Tape Wash",       { 420.0f,  85.0f, 45.0f, 0, 5, 1, 400.0f });
    setFactoryProgram (7, "Doubler",         {  30.0f,   0.0f, 50.0f, 0, 5, 0,  20.0f });
}

void AmbrelProcessor::prepareToPlay (double sampleRate, int)
{
    engine.prepare (sampleRate);
    engine.setSettings (currentSettings());
    engine.reset();
}

void AmbrelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    followHostTempo();
    duplicateMonoInput (buffer);
    engine.setSettings (currentSettings());

    // The jump follows setSettings, so it lands on the restored values and not on those of the
    // block before.
    if (takeRestoredSettings())
        engine.jumpToSettings();

    engine.process (buffer.getWritePointer (0), buffer.getWritePointer (1), buffer.getNumSamples());
}

void AmbrelProcessor::followHostTempo()
{
    // The play head, its position and its tempo may each be absent. A tempo of 0 is passed over as
    // well, since a note would have no finite length.
    if (auto* head = getPlayHead())
        if (auto position = head->getPosition())
            if (auto bpm = position->getBpm(); bpm.hasValue() && *bpm > 0.0)
                hostBpm = *bpm;
}

double AmbrelProcessor::currentDelaySeconds() const
{
    if (tempoSync->get())
        return StandInDsp::DelayEngine::syncedDelaySeconds (noteValue->getIndex(), hostBpm);

    return delayTime->get() / 1000.0;
}

StandInDsp::DelaySettings AmbrelProcessor::currentSettings() const
{
    StandInDsp::DelaySettings settings;
    settings.delaySeconds = currentDelaySeconds();
    settings.feedback = feedback->get() / 100.0f;
    settings.mix = mix->get() / 100.0f;
    settings.pingPong = pingPong->get();
    settings.lowCutHz = lowCut->get();
    return settings;
}

// The repeats go on until they have fallen by 60 dB: log(0.001) / log(feedback) of
// them, each a delay time long (at most a minute, for the highest feedback).
double AmbrelProcessor::getTailLengthSeconds() const
{
    const auto gain = (double) feedback->get() / 100.0;
    // At 35 % feedback, 6.58 rounds up to 7 repeats, so a 350 ms delay reports 0.35 * 8 = 2.8 s.
    // With a gain of 0.001 or less the first repeat is already 60 dB down, and the test also keeps
    // log(0) out.
    const auto repeats = gain > 0.001 ? std::ceil (std::log (0.001) / std::log (gain)) : 0.0;
    return juce::jmin (currentDelaySeconds() * (1.0 + repeats), 60.0);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AmbrelProcessor();
}
