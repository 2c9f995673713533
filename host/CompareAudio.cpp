// compare, audio: the same signals through both sides, case by case: impulses, noise
// and a melody (as audio and as MIDI notes, for synthesizers), through each input
// layout the adapter's buses accept (a mono input given to the plug-in duplicated, as
// the adapter gives it), for each program chosen, at three rates and two block sizes,
// then with the parameters set to several values. Both sides start each case as fresh
// instances and render with denormals flushed, as the adapter runs the plug-in. Two
// direct instances of the first case tell a plug-in that does not repeat itself.

#include "Compare.h"
#include "CompareSignal.h"

#include <cmath>

namespace vst3host::compare
{

namespace
{
    constexpr double rates[] { 44100.0, 48000.0, 96000.0 };
    constexpr int blockSizes[] { 256, 97 };

    //==============================================================================
    enum class Values { asTheyAre, allAtQuarter, allAtThreeQuarters, random };

    struct AudioCase
    {
        double rate;
        int blockSize;
        bool monoInput;
        int program;            // -1: the plug-in's own
        Values values;

        std::string describeValues() const
        {
            switch (values)
            {
                case Values::asTheyAre:           return "the program's";
                case Values::allAtQuarter:        return "all at 0.25";
                case Values::allAtThreeQuarters:  return "all at 0.75";
                case Values::random:              return "random (seed 7)";
            }

            return {};
        }
    };

    float valueFor (Values values, juce::Random& random)
    {
        return values == Values::allAtQuarter ? 0.25f : values == Values::allAtThreeQuarters ? 0.75f : random.nextFloat();
    }

    /** The value for each parameter: as it stands, or as the case asks. */
    std::vector<float> chooseValues (juce::AudioPluginInstance& direct, Values values)
    {
        juce::Random random (7);
        std::vector<float> chosen;

        for (auto* parameter : direct.getParameters())
            chosen.push_back (values == Values::asTheyAre ? parameter->getValue() : valueFor (values, random));

        return chosen;
    }

    /** Sets every parameter of one side through its host, in index order, away from its
        value and then to the one chosen. The adapter probes the parameters of the
        plug-in it wraps when it is made, and a plug-in whose DSP keeps a trace of the
        order of its changes would otherwise start from another history. A VST3 host
        hands each value to the controller at once and to the processor again with the
        next block, in index order; JUCE's VST 2 hosting passes it on where it differs
        from what the plug-in gives back (as a plug-in that rounds what it is given
        does), so the direct side gets each final value a second time (repeat). The C
        random generator is seeded first: plug-ins may draw from it when a value changes.
    */
    void setValues (const juce::Array<juce::AudioProcessorParameter*>& parameters, const std::vector<float>& chosen,
                    bool repeat)
    {
        seedProcessRandom();

        for (int i = 0; i < juce::jmin (parameters.size(), (int) chosen.size()); ++i)
        {
            parameters[i]->setValue (std::fmod (parameters[i]->getValue() + 0.5f, 1.0f));
            parameters[i]->setValue (chosen[(size_t) i]);
        }

        for (int i = 0; repeat && i < juce::jmin (parameters.size(), (int) chosen.size()); ++i)
            parameters[i]->setValue (chosen[(size_t) i]);
    }

    bool setInputLayout (juce::AudioPluginInstance& adapter, bool monoInput)
    {
        adapter.enableAllBuses();
        auto layout = adapter.getBusesLayout();

        if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
            return ! monoInput;

        layout.inputBuses.getReference (0) = monoInput ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();
        return adapter.setBusesLayout (layout);
    }

    struct DirectRender
    {
        juce::AudioBuffer<float> audio;
        std::vector<float> chosenValues;
    };

    void selectProgram (juce::AudioPluginInstance& plugin, int program)
    {
        if (program >= 0)
        {
            seedProcessRandom();
            plugin.setCurrentProgram (program);
        }
    }

    /** The direct side through one case, from a fresh instance. */
    DirectRender renderDirect (const Context& context, const AudioCase& audioCase, const Signal& signal)
    {
        auto direct = context.newDirect (audioCase.blockSize);
        RenderPlayHead head (audioCase.rate, signalTempo);
        direct->setPlayHead (&head);
        prepareAsTheAdapterDoes (*direct, audioCase.rate, audioCase.blockSize);
        selectProgram (*direct, audioCase.program);

        DirectRender rendered;
        rendered.chosenValues = chooseValues (*direct, audioCase.values);
        setValues (direct->getParameters(), rendered.chosenValues, true);
        rendered.audio = render (*direct, signal, audioCase.blockSize, audioCase.monoInput, head);
        direct->releaseResources();
        direct->setPlayHead (nullptr);
        return rendered;
    }

    /** The adapter through one case, from a fresh instance; nothing when it refuses the
        case's input layout.
    */
    std::optional<juce::AudioBuffer<float>> renderAdapter (const Context& context, const AudioCase& audioCase,
                                                           const Signal& signal, const std::vector<float>& chosenValues)
    {
        auto adapter = context.newAdapter (audioCase.rate, audioCase.blockSize);
        auto& instance = adapter->getInstance();

        if (! setInputLayout (instance, audioCase.monoInput))
            return std::nullopt;

        RenderPlayHead head (audioCase.rate, signalTempo);
        instance.setPlayHead (&head);
        instance.prepareToPlay (audioCase.rate, audioCase.blockSize);
        selectProgram (instance, audioCase.program);
        setValues (adapter->getOwnParameters(), chosenValues, false);

        auto audio = render (instance, signal, audioCase.blockSize, audioCase.monoInput, head);
        instance.releaseResources();
        instance.setPlayHead (nullptr);
        return audio;
    }

    /** Where the adapter differs: whether the plug-in differs from itself as much, in a
        second direct instance that draws other random numbers.
    */
    bool differsFromItself (const Context& context, const AudioCase& audioCase, const Signal& signal,
                            const juce::AudioBuffer<float>& firstRender)
    {
        ScopedRandomSeed otherSeed (2);
        const auto again = renderDirect (context, audioCase, signal);
        return ! context.isWithinTolerance (findLargestDifference (firstRender, again.audio).largest);
    }

    std::vector<AudioCase> listCases (const Context& context)
    {
        std::vector<int> programs (context.programs.begin(), context.programs.end());

        if (programs.empty())
            programs.push_back (-1);

        std::vector<AudioCase> cases;

        for (auto rate : rates)
            for (auto blockSize : blockSizes)
                for (auto mono : { false, true })
                    for (auto program : programs)
                        cases.push_back ({ rate, blockSize, mono, program, Values::asTheyAre });

        for (auto values : { Values::allAtQuarter, Values::allAtThreeQuarters, Values::random })
            cases.push_back ({ rates[1], blockSizes[0], false, programs.front(), values });

        return cases;
    }

    Row describeCase (const AudioCase& audioCase)
    {
        return { std::to_string ((int) audioCase.rate), std::to_string (audioCase.blockSize),
                 audioCase.monoInput ? "mono" : "stereo",
                 audioCase.program < 0 ? "-" : std::to_string (audioCase.program), audioCase.describeValues() };
    }
}

//==============================================================================
Section compareAudio (const Context& context)
{
    Section section;
    section.name = "audio";
    section.columns = { "rate", "block", "input", "program", "values", "largest difference", "where", "result" };

    const auto cases = listCases (context);
    std::map<double, Signal> signals;

    for (auto rate : rates)
        signals[rate] = makeSignal (rate);

    auto anyDiffers = false, anyNonDeterministic = false;

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& audioCase = cases[i];
        const auto& signal = signals[audioCase.rate];
        context.progress ("audio: case " + std::to_string (i + 1) + " of " + std::to_string (cases.size()));

        auto row = describeCase (audioCase);
        const auto direct = renderDirect (context, audioCase, signal);
        const auto adapter = renderAdapter (context, audioCase, signal, direct.chosenValues);

        if (! adapter.has_value())
        {
            const auto note = "the adapter refuses a " + row[2] + " input: not compared";

            if (std::find (section.notes.begin(), section.notes.end(), note) == section.notes.end())
                section.notes.push_back (note);

            continue;
        }

        const auto difference = findLargestDifference (direct.audio, *adapter);
        const auto matches = context.isWithinTolerance (difference.largest);
        const auto ownDoing = ! matches && differsFromItself (context, audioCase, signal, direct.audio);
        row.push_back (formatDecibels (difference.largest));
        row.push_back (describeWhere (difference, signal));
        row.push_back (matches ? "matches" : ownDoing ? "non-deterministic" : "DIFFERS");
        section.rows.push_back (std::move (row));
        anyDiffers = anyDiffers || (! matches && ! ownDoing);
        anyNonDeterministic = anyNonDeterministic || ownDoing;
    }

    section.summary = countOf (section.rows.size(), "case");
    section.status = anyDiffers ? Status::differs : anyNonDeterministic ? Status::nonDeterministic : Status::matches;

    if (anyNonDeterministic)
        section.notes.push_back ("in a non-deterministic case a second direct instance of the plug-in, drawing other random "
                                 "numbers, differs from the first as much: its output does not repeat itself (noise, "
                                 "random modulation, dither); give --tolerance-db");

    return section;
}

} // namespace vst3host::compare
