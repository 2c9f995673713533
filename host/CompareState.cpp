// compare, state: what a VST 2 host stored for the plug-in, handed to a fresh adapter
// as a VST3 host hands it over when it moves an old project to the adapter: the VST 2
// instance's bank laid out as VST 2 hosts store it (a version-2 bank, its chunk or
// every program's values) behind the 'VstW' header, once with the bypass flag off and
// once on. The adapter must come up with the instance's values, program and bypass, and
// sound as it does. Then the adapter's own saved state, into another fresh adapter.

#include "Compare.h"
#include "CompareSignal.h"
#include "PresetFile.h"
#include "Vst2Banks.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

namespace vst3host::compare
{

namespace
{
    // The rate at which the adapter prepares the plug-in it wraps before its host does,
    // so that both sides go through the same preparations.
    constexpr double rate = 44100.0;
    constexpr int blockSize = 256;

    /** The program chosen last, and values of its own for every parameter. */
    void configure (juce::AudioPluginInstance& direct, const Context& context)
    {
        if (! context.programs.empty() && direct.getNumPrograms() > 1)
            direct.setCurrentProgram (context.programs.back());

        juce::Random random (11);

        for (auto* parameter : direct.getParameters())
            parameter->setValue (random.nextFloat());
    }

    std::vector<float> readValues (AEffect& effect)
    {
        std::vector<float> values;

        for (int i = 0; i < effect.numParams; ++i)
            values.push_back (effect.getParameter (&effect, i));

        return values;
    }

    /** Every program's values, each read with its program selected, as a VST 2 host
        reads a plug-in without chunks; the current program's as they stand.
    */
    std::vector<vst2banks::Program> readPrograms (AEffect& effect, int current)
    {
        const auto currentValues = readValues (effect);
        std::vector<vst2banks::Program> programs;

        for (int p = 0; p < juce::jmax (1, effect.numPrograms); ++p)
        {
            if (p != current)
                effect.dispatcher (&effect, effSetProgram, 0, p, nullptr, 0.0f);

            char name[256] = {};
            effect.dispatcher (&effect, effGetProgramName, 0, 0, name, 0.0f);
            name[sizeof (name) - 1] = 0;
            programs.push_back ({ name, p == current ? currentValues : readValues (effect), {} });
        }

        effect.dispatcher (&effect, effSetProgram, 0, current, nullptr, 0.0f);

        for (int i = 0; i < (int) currentValues.size(); ++i)
            effect.setParameter (&effect, i, currentValues[(size_t) i]);

        return programs;
    }

    vst2banks::Bank readBank (juce::AudioPluginInstance& direct)
    {
        auto& effect = getEffect (direct);
        vst2banks::Bank bank;
        bank.uniqueId = effect.uniqueID;
        bank.pluginVersion = effect.version;
        bank.currentProgram = juce::jmax (0, (int) effect.dispatcher (&effect, effGetProgram, 0, 0, nullptr, 0.0f));

        if ((effect.flags & effFlagsProgramChunks) != 0)
        {
            void* data = nullptr;
            const auto size = effect.dispatcher (&effect, effGetChunk, 0, 0, &data, 0.0f);

            if (size > 0 && data != nullptr)
            {
                const auto* bytes = static_cast<const std::uint8_t*> (data);
                bank.chunk = vst2banks::Bytes (bytes, bytes + size);
                bank.chunkPrograms = juce::jmax (1, effect.numPrograms);
                return bank;
            }
        }

        bank.programs = readPrograms (effect, bank.currentProgram);
        return bank;
    }

    /** The bank into a plug-in as a VST 2 host reopens a project with it: the chunk, or
        each program's name and values, then the program the bank names.
    */
    void restoreBank (juce::AudioPluginInstance& direct, const vst2banks::Bank& bank)
    {
        auto& effect = getEffect (direct);

        if (bank.chunk.has_value())
        {
            auto chunk = *bank.chunk;
            effect.dispatcher (&effect, effSetChunk, 0, (intptr_t) chunk.size(), chunk.data(), 0.0f);
        }

        for (int p = 0; p < (int) bank.programs.size(); ++p)
        {
            auto& program = bank.programs[(size_t) p];
            effect.dispatcher (&effect, effSetProgram, 0, p, nullptr, 0.0f);
            auto name = program.name;
            effect.dispatcher (&effect, effSetProgramName, 0, 0, name.data(), 0.0f);

            for (int i = 0; i < (int) program.values.size() && i < effect.numParams; ++i)
                effect.setParameter (&effect, i, program.values[(size_t) i]);
        }

        if (effect.numPrograms > 1)
            effect.dispatcher (&effect, effSetProgram, 0, bank.currentProgram, nullptr, 0.0f);
    }

    /** A fresh instance reopened from the bank, prepared as the adapter prepares the
        plug-in it wraps around a restore.
    */
    std::unique_ptr<juce::AudioPluginInstance> reopen (const Context& context, const vst2banks::Bank& bank)
    {
        auto direct = context.newDirect (blockSize);
        direct->prepareToPlay (rate, blockSize);
        direct->setPlayConfigDetails (2, 2, rate, blockSize);
        restoreBank (*direct, bank);
        direct->releaseResources();
        direct->prepareToPlay (rate, blockSize);
        return direct;
    }

    //==============================================================================
    struct Expected
    {
        juce::AudioPluginInstance& direct;
        int program;
        bool bypassed;
    };

    void compareRestored (const std::string& what, const Expected& expected, HostedPlugin& adapter, Section& section)
    {
        adapter.refreshParameterValues();
        auto& instance = adapter.getInstance();
        const auto values = findDifferentValue (expected.direct, adapter);
        section.addRow ({ what, "values", "as the VST 2 plug-in reopened from the bank has them", values.empty() ? "the same" : values },
                        values.empty());

        const auto program = instance.getCurrentProgram();
        section.addRow ({ what, "program", std::to_string (expected.program), std::to_string (program) },
                        program == expected.program || instance.getNumPrograms() <= 1);

        auto* bypass = instance.getBypassParameter();
        const auto bypassed = bypass != nullptr && bypass->getValue() >= 0.5f;
        section.addRow ({ what, "bypass", expected.bypassed ? "on" : "off",
                          bypass == nullptr ? "no bypass parameter" : bypassed ? "on" : "off" },
                        bypass != nullptr && bypassed == expected.bypassed);
    }

    void compareSound (const std::string& what, juce::AudioPluginInstance& direct, HostedPlugin& adapter, Section& section,
                       const Context& context)
    {
        const auto signal = makeSignal (rate);
        RenderPlayHead directHead (rate, signalTempo), adapterHead (rate, signalTempo);
        auto& instance = adapter.getInstance();
        instance.enableAllBuses();
        direct.setPlayHead (&directHead);
        instance.setPlayHead (&adapterHead);
        instance.prepareToPlay (rate, blockSize);

        const auto expected = render (direct, signal, blockSize, false, directHead);
        const auto got = render (instance, signal, blockSize, false, adapterHead);
        const auto difference = findLargestDifference (expected, got);
        section.addRow ({ what, "audio", "as the VST 2 plug-in reopened from the bank sounds",
                          formatDecibels (difference.largest)
                              + (difference.sample >= 0 ? ", " + describeWhere (difference, signal) : std::string()) },
                        context.isWithinTolerance (difference.largest));

        instance.releaseResources();
        instance.setPlayHead (nullptr);
        direct.setPlayHead (nullptr);
    }

    std::unique_ptr<HostedPlugin> handOver (const Context& context, const vst2banks::Bytes& state, Section& section,
                                            const std::string& what)
    {
        auto adapter = context.newAdapter (rate, blockSize);
        const auto preset = PresetFile { context.componentClassId, state, std::nullopt }.write();

        if (adapter->setPreset (juce::MemoryBlock (preset.data(), preset.size())))
            return adapter;

        section.addRow ({ what, "restore", "accepted", "refused" }, false);
        return nullptr;
    }
}

//==============================================================================
Section compareState (const Context& context)
{
    Section section;
    section.name = "state";
    section.columns = { "state", "check", "expected", "adapter", "result" };

    // The VST 2 instance as a project left it, and the bank its host stored for it.
    vst2banks::Bank bank;
    {
        auto stored = context.newDirect (blockSize);
        stored->prepareToPlay (rate, blockSize);
        stored->setPlayConfigDetails (2, 2, rate, blockSize);
        configure (*stored, context);
        bank = readBank (*stored);
    }

    const auto file = vst2banks::writeBank (bank, 2);
    section.summary = std::string (! bank.chunk.has_value() ? "a bank of " + countOf (bank.programs.size(), "program")
                                                            : "a bank chunk of " + std::to_string (bank.chunk->size()) + " bytes")
                      + " behind 'VstW'";

    // What a VST 2 host makes of that bank is what the adapter must make of it.
    auto direct = reopen (context, bank);

    std::unique_ptr<HostedPlugin> handedOver;

    for (auto bypassed : { false, true })
    {
        const auto what = std::string ("handed over, bypass ") + (bypassed ? "on" : "off");
        context.progress ("state: " + what);
        auto adapter = handOver (context, vst2banks::withHandoverHeader (file, bypassed), section, what);

        if (adapter == nullptr)
            continue;

        // The sound first: reading the values back goes through a save and restore of the
        // adapter's state, which a plug-in that keeps its values in text may round.
        if (! bypassed)
            compareSound (what, *direct, *adapter, section, context);

        compareRestored (what, { *direct, direct->getCurrentProgram(), bypassed }, *adapter, section);

        if (bypassed)
            handedOver = std::move (adapter);
    }

    if (handedOver != nullptr)
    {
        auto again = context.newAdapter (rate, blockSize);
        const auto saved = handedOver->getPreset();
        const auto restored = again->setPreset (saved);
        section.addRow ({ "the adapter's own, saved and restored", "restore", "accepted", restored ? "accepted" : "refused" }, restored);

        // What the first adapter came up with, whatever that is: this checks the round trip alone.
        auto* bypass = handedOver->getInstance().getBypassParameter();
        const auto bypassed = bypass != nullptr && bypass->getValue() >= 0.5f;

        if (restored)
            compareRestored ("the adapter's own, saved and restored", { *direct, direct->getCurrentProgram(), bypassed }, *again, section);
    }

    direct->releaseResources();
    return section;
}

} // namespace vst3host::compare
