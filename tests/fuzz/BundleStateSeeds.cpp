/*
    Writes the seed corpus of BundleStateFuzzer_<product>: states the product's bundle
    saves of the test plug-in in a few of its programs and values, with the bypass off
    and on, and what a VST 2 host stored of it, handed over; each as one read (first
    byte 0) and in 7-byte reads (first byte 7).

        BundleStateSeeds_<product> <folder>
*/

#include "BundleStateRig.h"
#include "Vst2Banks.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

namespace
{
    void write (const std::string& folder, const std::string& name, std::uint8_t bytesPerRead,
                const std::vector<std::uint8_t>& state)
    {
        std::ofstream file (folder + "/" + name + "-" + std::to_string (bytesPerRead), std::ios::binary);
        file.put ((char) bytesPerRead);
        file.write (reinterpret_cast<const char*> (state.data()), (std::streamsize) state.size());

        if (! file)
            throw std::runtime_error ("cannot write the seed " + name + " into " + folder);
    }

    Steinberg::Vst::ParamID findBypass (vst3harness::Vst3Plugin& plugin)
    {
        for (auto& info : plugin.getParameterInfos())
            if ((info.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0)
                return info.id;

        throw std::runtime_error ("the bundle has no bypass parameter");
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: " << argv[0] << " <folder>\n";
        return 2;
    }

    try
    {
        const std::string folder = argv[1];
        std::filesystem::create_directories (folder);

        BundleStateRig rig;
        auto& controller = *rig.getPlugin().getController();
        const auto bypass = findBypass (rig.getPlugin());

        for (const std::uint8_t bytesPerRead : { 0, 7 })
        {
            rig.putBack();
            write (folder, "initial", bytesPerRead, rig.save());

            for (int i = 0; i < BundleStateRig::numParameters; ++i)
                rig.getTestPlugin().fn.tp_setParameterValue (0, i, 0.1f + 0.13f * (float) i);

            write (folder, "values", bytesPerRead, rig.save());

            controller.setParamNormalized (bypass, 1.0);
            write (folder, "values-bypassed", bytesPerRead, rig.save());

            // What a VST 2 host stored for the product: its bank of version 2, behind
            // the 'VstW' header (bypassed) and alone.
            vst2banks::Bank bank { 0x54506c67, 1, 0, { { "Program", {}, {} } }, {}, 1 };

            for (int i = 0; i < BundleStateRig::numParameters; ++i)
                bank.programs[0].values.push_back (rig.getTestPlugin().fn.tp_getParameterValue (0, i));

            write (folder, "handed-over-bypassed", bytesPerRead, vst2banks::withHandoverHeader (vst2banks::writeBank (bank), true));
            write (folder, "bank-version-2-alone", bytesPerRead, vst2banks::writeBank (bank));
        }
    }
    catch (const std::exception& e)
    {
        std::cerr << e.what() << "\n";
        return 1;
    }

    return 0;
}
