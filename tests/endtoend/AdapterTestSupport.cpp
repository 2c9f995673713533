#include "AdapterTestSupport.h"

#include "EndToEndPaths.h"

namespace endtoend
{

void EndToEndAdapterTest::SetUp()
{
    if (! StandInFolder::isConfigured())
        GTEST_SKIP() << "the adapters load from the system's folder of wrapped plug-ins, which the tests leave alone";

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto name = std::string (info->test_suite_name()) + "." + info->name();
    std::replace (name.begin(), name.end(), '/', '_');

    folder = fs::path (endtoendpaths::workFolder) / name;
    fs::remove_all (folder);
    fs::create_directories (folder);
    standIns = std::make_unique<StandInFolder>();
}

void EndToEndAdapterTest::TearDown()
{
    plugin.reset();
    module.reset();
    standIns.reset();
}

vst3harness::Vst3Plugin& EndToEndAdapterTest::createPlugin (const std::string& productName)
{
    module = vst3harness::Vst3Module::load (findProduct (productName).bundlePath);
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
