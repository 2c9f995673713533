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

    /** Every parameter of both sides set, each through its host, in index order: to the
        values asked for, or away from its value and back. The adapter probes the
        parameters of the plug-in it wraps when it is made, and a plug-in whose DSP keeps
        a trace of the order of its changes would otherwise start from another history.

        A VST3 host hands each value to the controller at once and to the processor
        again with the next block, in index order; JUCE's VST 2 hosting passes on a
        value that differs from the one the plug-in gives back (which a plug-in that
        rounds what it is given does). The direct side gets each final value that
        second time too.
    */
    void setValues (juce::AudioPluginInstance& direct, HostedPlugin& adapter, Values values)
    {
        juce::Random random (7);
        const auto adapterParameters = adapter.getOwnParameters();
        const auto& directParameters = direct.getParameters();
        const auto count = juce::jmin (directParameters.size(), adapterParameters.size());
        std::vector<float> finalValues;

        for (int i = 0; i < count; ++i)
        {
            const auto current = directParameters[i]->getValue();
            const auto away = std::fmod (current + 0.5f, 1.0f);
            finalValues.push_back (values == Values::asTheyAre ? current : valueFor (values, random));

            for (auto step : { away, finalValues.back() })
            {
                directParameters[i]->setValue (step);
                adapterParameters[i]->setValue (step);
            }
        }

        for (int i = 0; i < count; ++i)
            directParameters[i]->setValue (finalValues[(size_t) i]);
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

    /** Both sides through one case; nothing when the adapter refuses its input layout. */
    struct Rendered
    {
        juce::AudioBuffer<float> direct, adapter;
    };

    std::optional<Rendered> runCase (const Context& context, const AudioCase& audioCase, const Signal& signal)
    {
        auto direct = context.newDirect (audioCase.blockSize);
        auto adapter = context.newAdapter (audioCase.rate, audioCase.blockSize);
        auto& instance = adapter->getInstance();

        if (! setInputLayout (instance, audioCase.monoInput))
            return std::nullopt;

        RenderPlayHead directHead (audioCase.rate, signalTempo), adapterHead (audioCase.rate, signalTempo);
        direct->setPlayHead (&directHead);
        instance.setPlayHead (&adapterHead);
        prepareAsTheAdapterDoes (*direct, audioCase.rate, audioCase.blockSize);
        instance.prepareToPlay (audioCase.rate, audioCase.blockSize);

        if (audioCase.program >= 0)
        {
            direct->setCurrentProgram (audioCase.program);
            instance.setCurrentProgram (audioCase.program);
        }

        setValues (*direct, *adapter, audioCase.values);

        Rendered rendered { render (*direct, signal, audioCase.blockSize, audioCase.monoInput, directHead),
                            render (instance, signal, audioCase.blockSize, audioCase.monoInput, adapterHead) };
        instance.releaseResources();
        direct->releaseResources();
        instance.setPlayHead (nullptr);
        direct->setPlayHead (nullptr);
        return rendered;
    }

    /** The first case rendered by two direct instances. */
    Difference compareDirectInstances (const Context& context, const AudioCase& audioCase, const Signal& signal)
    {
        juce::AudioBuffer<float> outputs[2];

        for (auto& output : outputs)
        {
            auto direct = context.newDirect (audioCase.blockSize);
            RenderPlayHead head (audioCase.rate, signalTempo);
            direct->setPlayHead (&head);
            prepareAsTheAdapterDoes (*direct, audioCase.rate, audioCase.blockSize);

            if (audioCase.program >= 0)
                direct->setCurrentProgram (audioCase.program);

            output = render (*direct, signal, audioCase.blockSize, audioCase.monoInput, head);
            direct->releaseResources();
            direct->setPlayHead (nullptr);
        }

        return findLargestDifference (outputs[0], outputs[1]);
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

    for (size_t i = 0; i < cases.size(); ++i)
    {
        const auto& audioCase = cases[i];
        const auto& signal = signals[audioCase.rate];
        context.progress ("audio: case " + std::to_string (i + 1) + " of " + std::to_string (cases.size()));

        auto row = describeCase (audioCase);
        const auto rendered = runCase (context, audioCase, signal);

        if (! rendered.has_value())
        {
            const auto note = "the adapter refuses a " + row[2] + " input: not compared";

            if (std::find (section.notes.begin(), section.notes.end(), note) == section.notes.end())
                section.notes.push_back (note);

            continue;
        }

        const auto difference = findLargestDifference (rendered->direct, rendered->adapter);
        row.push_back (formatDecibels (difference.largest));
        row.push_back (describeWhere (difference, signal));
        section.addRow (std::move (row), context.isWithinTolerance (difference.largest));
    }

    const auto own = compareDirectInstances (context, cases.front(), signals[cases.front().rate]);
    section.summary = std::to_string (section.rows.size()) + " cases";

    if (! context.isWithinTolerance (own.largest))
    {
        section.status = Status::nonDeterministic;
        section.notes.push_back ("two direct instances of the plug-in differ by " + formatDecibels (own.largest) + " at "
                                 + describeWhere (own, signals[cases.front().rate])
                                 + ": its output does not repeat itself (random modulation, dither); give --tolerance-db");
    }

    return section;
}

} // namespace vst3host::compare
