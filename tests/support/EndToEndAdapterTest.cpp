#include "EndToEndAdapterTest.h"

namespace endtoend
{

void EndToEndAdapterTest::TearDown()
{
    plugin.reset();
    module.reset();
    StandInsTest::TearDown();
}

vst3harness::Vst3Plugin& EndToEndAdapterTest::createPlugin (const Product& product)
{
    module = vst3harness::Vst3Module::load (product.bundlePath);
    plugin = vst3harness::Vst3Plugin::create (module);
    return *plugin;
}

Steinberg::Vst::ParamID EndToEndAdapterTest::findParameterId (const std::string& title) const
{
    for (auto& info : plugin->getParameterInfos())
        if (vst3harness::getTitle (info) == title)
            return info.id;

    ADD_FAILURE() << "the adapter has no parameter \"" << title << "\"";
    return 0;
}


} // namespace endtoend
