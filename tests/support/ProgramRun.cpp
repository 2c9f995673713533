#include "ProgramRun.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace testsupport
{

namespace fs = std::filesystem;

void PrintTo (const RunResult& result, std::ostream* os)
{
    *os << "exit code " << result.exitCode << "\n--- stdout:\n" << result.out << "--- stderr:\n" << result.err;
}

namespace
{
    /** The pid tells test processes apart, the counter one process's runs, which
        may overlap when tests run programs from several threads.
    */
    fs::path uniqueCaptureBase()
    {
        static std::atomic<unsigned int> runs { 0 };
        return fs::temp_directory_path() / ("testsupport-" + std::to_string (getpid()) + "-" + std::to_string (runs++));
    }

    std::string readAndRemove (const fs::path& path)
    {
        std::ostringstream text;
        text << std::ifstream (path, std::ios::binary).rdbuf();
        fs::remove (path);
        return text.str();
    }

    std::vector<char*> environmentWithout (const std::vector<std::string>& unset)
    {
        std::vector<char*> result;

        for (auto** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string variable (*entry);
            const auto name = variable.substr (0, variable.find ('='));

            if (std::find (unset.begin(), unset.end(), name) == unset.end())
                result.push_back (*entry);
        }

        result.push_back (nullptr);
        return result;
    }

    std::vector<char*> argumentVector (const std::vector<std::string>& args)
    {
        std::vector<char*> argv;

        for (auto& arg : args)
            argv.push_back (const_cast<char*> (arg.c_str()));

        argv.push_back (nullptr);
        return argv;
    }

    int exitCodeOf (int status)
    {
        return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }
}

RunResult runProgram (const std::vector<std::string>& args, const std::vector<std::string>& unset)
{
    const auto base = uniqueCaptureBase().string();
    const auto outPath = base + ".out", errPath = base + ".err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    auto argv = argumentVector (args);
    auto envp = environmentWithout (unset);

    RunResult result;
    pid_t pid = 0;

    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
    {
        int status = 0;
        waitpid (pid, &status, 0);
        result.exitCode = exitCodeOf (status);
    }

    posix_spawn_file_actions_destroy (&actions);
    result.out = readAndRemove (outPath);
    result.err = readAndRemove (errPath);
    return result;
}

//==============================================================================
int countOf (const std::string& text, const std::string& fragment)
{
    int count = 0;

    if (fragment.empty())
        return count;   // it would be found at every position without end

    for (auto pos = text.find (fragment); pos != std::string::npos; pos = text.find (fragment, pos + fragment.size()))
        ++count;

    return count;
}

::testing::AssertionResult assertContains (const char* textExpression, const char*,
                                           const std::string& text, const std::string& fragment)
{
    if (text.find (fragment) != std::string::npos)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << textExpression << " lacks\n" << fragment << "\n--- it is:\n" << text;
}

::testing::AssertionResult assertLacks (const char* textExpression, const char*,
                                        const std::string& text, const std::string& fragment)
{
    if (text.find (fragment) == std::string::npos)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << textExpression << " holds\n" << fragment << "\n--- it is:\n" << text;
}

} // namespace testsupport
