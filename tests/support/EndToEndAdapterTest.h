#pragma once

#include "StandIns.h"

#include "Vst3Plugin.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace endtoend
{

/** A product's adapter created through the harness, in this process, as any VST3 host
    creates it, with every product's stand-in in the folder the adapters load from.
*/
class EndToEndAdapterTest : public StandInsTest
{
protected:
    void TearDown() override;

    vst3harness::Vst3Plugin& createPlugin (const Product& product);

    /** The ID of the parameter with the title; fails the test without one. */
    Steinberg::Vst::ParamID findParameterId (const std::string& title) const;

    // Declared in the order of their lives: the plug-in goes before its module, the
    // module before the stand-ins (the base's) leave the folder.
    std::shared_ptr<vst3harness::Vst3Module> module;
    std::unique_ptr<vst3harness::Vst3Plugin> plugin;
};

} // namespace endtoend
