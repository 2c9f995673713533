#include "HostTestSupport.h"

#include "TestFolder.h"

#include <algorithm>
#include <fstream>

namespace hosttests
{

std::string scriptedHostPath()                                               { return HOST_SCRIPTED_HOST; }

//==============================================================================
void HostTest::SetUp()
{
    if (! testsupport::hasWrappedFolder())
        GTEST_SKIP() << "the bundles load from the system's folder of wrapped plug-ins";

    folder = testsupport::freshTestFolder (HOST_WORK_FOLDER);
    wrapped = std::make_unique<testsupport::WrappedFolder>();
    wrapped->remove (product());
}

void HostTest::TearDown()
{
    wrapped.reset();
}

std::string HostTest::file (const std::string& name) const
{
    return (folder / name).string();
}

std::string HostTest::wrappedPath() const
{
    return wrapped->pathOf (product()).string();
}

RunResult HostTest::host (const std::vector<std::string>& args, const std::vector<std::string>& unset)
{
    std::vector<std::string> command { hostPath() };
    command.insert (command.end(), args.begin(), args.end());
    return runProgram (command, unset);
}

RunResult HostTest::scriptedHost (const std::map<std::string, std::string>& script, const std::vector<std::string>& args)
{
    putWrapped (Wrapped::testPlugin);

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
