#include "AdapterTestSupport.h"

#include "TestFolder.h"

namespace endtoend
{

void AdapterTest::SetUp()
{
    if (! testsupport::hasWrappedFolder())
        GTEST_SKIP() << "the adapters load from the system's folder of wrapped plug-ins, which the tests leave alone";

    folder = testsupport::freshTestFolder (ENDTOEND_WORK_FOLDER);
    standIns = putStandIns();
}

void AdapterTest::TearDown()
{
    plugin.reset();
    module.reset();
    standIns.reset();
}

vst3harness::Vst3Plugin& AdapterTest::createPlugin (const std::string& productName)
{
    module = vst3harness::Vst3Module::load (findProduct (productName).bundlePath);
    plugin = vst3harness::Vst3Plugin::create (module);
    return *plugin;
}

Steinberg::Vst::ParamID AdapterTest::findParameterId (const std::string& title) const
{
    for (auto& info : plugin->getParameterInfos())
        if (vst3harness::getTitle (info) == title)
            return info.id;

    ADD_FAILURE() << "the adapter has no parameter \"" << title << "\"";
    return 0;
}

std::string AdapterTest::file (const std::string& name) const
{
    return (folder / name).string();
}

} // namespace endtoend
