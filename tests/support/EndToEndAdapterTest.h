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
class EndToEndAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    vst3harness::Vst3Plugin& createPlugin (const Product& product);

    /** The ID of the parameter with the title; fails the test without one. */
    Steinberg::Vst::ParamID findParameterId (const std::string& title) const;

    /** A file in the test's folder in the build tree (kept after the run, to look at). */
    std::string file (const std::string& name) const;

    // Declared in the order of their lives: the plug-in goes before its module, the
    // module before the stand-ins leave the folder.
    std::unique_ptr<WrappedFolder> standIns;
    std::shared_ptr<vst3harness::Vst3Module> module;
    std::unique_ptr<vst3harness::Vst3Plugin> plugin;
    fs::path folder;
};

} // namespace endtoend
