#include "HostTestSupport.h"

#include "HostTestPaths.h"

#include <algorithm>
#include <fstream>

namespace hosttests
{

const std::vector<Product>& allProducts()
{
    static const std::vector<Product> products = []
    {
        std::vector<Product> result;

        for (auto& entry : hosttestpaths::bundles)
            result.push_back ({ entry.product, entry.bundlePath });

        return result;
    }();

    return products;
}

void PrintTo (const Product& product, std::ostream* os)                     { *os << product.name; }
std::string productCaseName (const ::testing::TestParamInfo<Product>& info)  { return info.param.name; }

std::string hostPath()          { return hosttestpaths::host; }
std::string scriptedHostPath()  { return hosttestpaths::scriptedHost; }
std::string testPluginPath()    { return hosttestpaths::testPlugin; }

//==============================================================================
void HostTest::SetUp()
{
    if (std::string (hosttestpaths::wrappedFolder).empty())
        GTEST_SKIP() << "the bundles load from the system's folder of wrapped plug-ins";

    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    auto name = std::string (info->test_suite_name()) + "." + info->name();
    std::replace (name.begin(), name.end(), '/', '_');

    folder = fs::path (hosttestpaths::workFolder) / name;
    fs::remove_all (folder);
    fs::create_directories (folder);
    fs::create_directories (hosttestpaths::wrappedFolder);
    removeWrapped();
}

void HostTest::TearDown()
{
    if (! folder.empty())
        removeWrapped();
}

std::string HostTest::file (const std::string& name) const
{
    return (folder / name).string();
}

std::string HostTest::wrappedPath() const
{
    return (fs::path (hosttestpaths::wrappedFolder) / (product().name + ".so")).string();
}

void HostTest::installTestPlugin()
{
    removeWrapped();
    fs::copy_file (testPluginPath(), wrappedPath());
}

void HostTest::installNonLibrary()
{
    removeWrapped();
    std::ofstream (wrappedPath()) << "This is a text file, not a plug-in.\n";
}

void HostTest::installFolder()
{
    removeWrapped();
    fs::create_directories (fs::path (wrappedPath()) / "Contents");
}

void HostTest::installNoEntryPoint()
{
    removeWrapped();
    fs::copy_file (hosttestpaths::noEntryPointModule, wrappedPath());
}

void HostTest::removeWrapped()
{
    fs::remove_all (wrappedPath());
}

RunResult HostTest::host (const std::vector<std::string>& args, const std::vector<std::string>& unset)
{
    std::vector<std::string> command { hostPath() };
    command.insert (command.end(), args.begin(), args.end());
    return runProgram (command, unset);
}

RunResult HostTest::scriptedHost (const std::map<std::string, std::string>& script, const std::vector<std::string>& args)
{
    installTestPlugin();

    std::vector<std::string> command { scriptedHostPath(), "--wrapped", wrappedPath(), "--report", file ("report.txt") };

    for (auto& [option, value] : script)
    {
        command.push_back (option);
        command.push_back (value);
    }

    command.push_back ("--");
    command.insert (command.end(), args.begin(), args.end());
    return runProgram (command);
}

std::vector<std::string> HostTest::report() const
{
    std::vector<std::string> lines;
    std::ifstream in (file ("report.txt"));

    for (std::string line; std::getline (in, line);)
        lines.push_back (line);

    return lines;
}

//==============================================================================
Audio makeTestAudio (int numChannels, int numSamples, double sampleRate)
{
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels.resize ((size_t) numChannels);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            audio.channels[(size_t) c].push_back ((float) ((c % 2 == 0 ? 0.5 : -0.5) * ((i % 97) + 1) / 97.0 + 0.01 * c));

    return audio;
}

} // namespace hosttests
