#pragma once

#include "MemoryStream.h"
#include "Vst3Plugin.h"
#include "WrappedFolder.h"

#include <TestPluginControl.h>

#include <cstdint>
#include <memory>
#include <vector>

//==============================================================================
/**
    One product's bundle as a host loads it, through the VST3 harness, on a copy of the
    test plug-in in the folder the bundle loads its wrapped plug-in from (the build's
    product FUZZ_PRODUCT), for handing saved states to setState.

    The test plug-in gets a few programs and parameters; the rig takes the state it
    starts in, so that each block can meet the same plug-in.
*/
class BundleStateRig
{
public:
    BundleStateRig();
    ~BundleStateRig();

    /** The component's state, as IComponent::getState writes it. */
    std::vector<std::uint8_t> save();

    /** IComponent::setState from a stream that tells its size and delivers at most
        bytesPerRead bytes a read (0: all in one).
    */
    Steinberg::tresult restore (const std::uint8_t* data, size_t size, int bytesPerRead);

    /** Puts the plug-in back into the state it started in. */
    void putBack();

    TestPluginControl& getTestPlugin() noexcept              { return *testPlugin; }
    vst3harness::Vst3Plugin& getPlugin() noexcept             { return *plugin; }

    static constexpr int numParameters = 6;

private:
    std::unique_ptr<testsupport::WrappedFolder> wrapped;
    TestPluginControl* testPlugin = nullptr;
    std::shared_ptr<vst3harness::Vst3Module> module;
    std::unique_ptr<vst3harness::Vst3Plugin> plugin;
    std::vector<std::uint8_t> initialState;
};
