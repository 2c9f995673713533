#include "BundleStateRig.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace Steinberg;

BundleStateRig::BundleStateRig()
{
    // Always a fresh file: a process may still map the one there.
    fs::create_directories (fs::path (WRAPPED_PLUGIN_PATH).parent_path());
    fs::remove (WRAPPED_PLUGIN_PATH);
    fs::copy_file (TEST_PLUGIN_PATH, WRAPPED_PLUGIN_PATH);

    testPlugin = std::make_unique<TestPluginControl> (WRAPPED_PLUGIN_PATH);
    testPlugin->reset();
    testPlugin->setPrograms ({ "First", "Second", "Third" });
    testPlugin->setParameterCount (numParameters);

    module = vst3harness::Vst3Module::load (BUNDLE_PATH);
    plugin = vst3harness::Vst3Plugin::create (module);
    initialState = save();
}

BundleStateRig::~BundleStateRig()
{
    plugin.reset();
    module.reset();
    testPlugin.reset();
    fs::remove (WRAPPED_PLUGIN_PATH);
}

std::vector<std::uint8_t> BundleStateRig::save()
{
    return plugin->getComponentState();
}

tresult BundleStateRig::restore (const std::uint8_t* data, size_t size, int bytesPerRead)
{
    auto stream = vst3harness::makeHostObject<vst3harness::MemoryStream> (std::vector<std::uint8_t> (data, data + size));

    if (bytesPerRead > 0)
        stream->setMaxBytesPerRead (bytesPerRead);

    return plugin->getComponent().setState (stream);
}

void BundleStateRig::putBack()
{
    restore (initialState.data(), initialState.size(), 0);
}
