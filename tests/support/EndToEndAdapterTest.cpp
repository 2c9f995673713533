#include "EndToEndAdapterTest.h"

#include "TestFolder.h"

namespace endtoend
{

void EndToEndAdapterTest::SetUp()
{
    if (! testsupport::hasWrappedFolder())
        GTEST_SKIP() << "the adapters load from the system's folder of wrapped plug-ins, which the tests leave alone";

    folder = testsupport::freshTestFolder (ENDTOEND_WORK_FOLDER);
    standIns = putStandIns();
}

void EndToEndAdapterTest::TearDown()
{
    plugin.reset();
    module.reset();
    standIns.reset();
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

std::string EndToEndAdapterTest::file (const std::string& name) const
{
    return (folder / name).string();
}

} // namespace endtoend
