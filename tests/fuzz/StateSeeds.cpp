/*
    Writes seed corpora of valid state blocks for the fuzz targets: what the adapter
    saves under each layout, with and without program chunks, in a few states of the
    test plug-in, into <folder>/<layout>/.

        StateSeeds_<product> <folder>
*/

#include "StateFuzzRig.h"
#include "Vst2Banks.h"

#include <filesystem>
#include <iostream>
#include <optional>

namespace
{
    void write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& block)
    {
        if (! folder.getChildFile (name).replaceWithData (block.getData(), block.getSize()))
            throw std::runtime_error ("cannot write " + folder.getChildFile (name).getFullPathName().toStdString());
    }

    juce::MemoryBlock withTrailer (juce::MemoryBlock block, int program)
    {
        {
            // The stream trims the block to what it wrote when it goes.
            juce::MemoryOutputStream out (block, true);
            out.writeIntBigEndian (program);
            out.write (ADAPTER_MANUFACTURER_CODE, 4);
        }

        return block;
    }

    // What a VST3 host hands over for the VST 2 plug-in: the 'VstW' header, then the
    // plug-in's block, a bank given version 2 and a current program as VST 2 hosts
    // write it; or that bank alone.
    juce::MemoryBlock handedOver (const juce::MemoryBlock& own, int bankProgram = -1, std::optional<bool> bypassed = false)
    {
        const auto* data = static_cast<const std::uint8_t*> (own.getData());
        vst2banks::Bytes block (data, data + own.getSize());

        if (bankProgram >= 0)
        {
            vst2banks::setInt (block, vst2banks::offsets::version, 2);
            vst2banks::setInt (block, vst2banks::offsets::currentProgram, bankProgram);
        }

        if (bypassed.has_value())
            block = vst2banks::withHandoverHeader (block, *bypassed);

        return { block.data(), block.size() };
    }

    void writeSeeds (const juce::File& root, const juce::String& layout)
    {
        // Both products' seeders run side by side on a fresh build tree and both create
        // the shared root; JUCE's createDirectory fails for the one that comes second.
        const auto folder = root.getChildFile (layout);
        std::filesystem::create_directories (folder.getFullPathName().toStdString());

        for (bool chunks : { false, true })
        {
            const juce::String kind = chunks ? "chunks" : "params";
            StateFuzzRig rig (wrapperTypeOfLayout (layout), chunks);

            write (folder, "saved-" + kind, rig.save());
            rig.vary (1, 0.37f);
            write (folder, "saved-" + kind + "-program1", rig.save());

            if (layout != "VST3")
                continue;

            // What the wrapped plug-in writes of itself, with and without a trailer,
            // and its single-program state.
            auto& wrapped = *rig.getAdapter().getWrappedPlugin();
            juce::MemoryBlock own, program;
            wrapped.getStateInformation (own);
            wrapped.getCurrentProgramStateInformation (program);

            write (folder, "state-alone-" + kind, own);
            write (folder, "program-state-" + kind, withTrailer (program, 3));
            write (folder, "handed-over-bank-" + kind, handedOver (own, 1));
            write (folder, "handed-over-bank-bypassed-" + kind, handedOver (own, 1, true));
            write (folder, "bank-version-2-alone-" + kind, handedOver (own, 1, std::nullopt));
            write (folder, "handed-over-program-" + kind, handedOver (program));
        }

        if (layout == "VST3")
            write (folder, "trailer-only", withTrailer ({}, 1));
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        const juce::File root (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

        for (auto layout : { "VST3", "AAX", "AU" })
            writeSeeds (root, layout);
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }

    return 0;
}
