#include "BundleStateRig.h"

using namespace Steinberg;

BundleStateRig::BundleStateRig()
{
    const auto& product = testsupport::builtProduct (FUZZ_PRODUCT);
    wrapped = std::make_unique<testsupport::WrappedFolder>();
    testPlugin = &wrapped->putTestPlugin (product);
    testPlugin->setPrograms ({ "First", "Second", "Third" });
    testPlugin->setParameterCount (numParameters);

    module = vst3harness::Vst3Module::load (product.bundlePath);
    plugin = vst3harness::Vst3Plugin::create (module);
    initialState = save();
}

BundleStateRig::~BundleStateRig()
{
    plugin.reset();
    module.reset();
    wrapped.reset();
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
