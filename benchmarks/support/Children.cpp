/*
 * Runs a list of commands as child processes with a bounded number alive at once, and handles the
 * text through which parent and children exchange figures and options. runChildren fills the free
 * slots, then blocks until some child ends, and repeats until none are left to start or wait for.
 * Results moves figures through plain text files, and the last two functions read options from the
 * command line.
 */
#include "Children.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

extern char** environ;

namespace bench
{

std::string executablePath()
{
    // The kernel's link names the running binary whatever the working directory or argv[0];
    // read_symlink throws if it cannot be read.
    return std::filesystem::read_symlink ("/proc/self/exe").string();
}

namespace
{
    pid_t spawn (const Child& child)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);

        if (! child.logFile.empty())
        {
            // The order matters: stdout is opened on the log first, then stderr is made a
            // duplicate of it. Both share one file offset, so neither overwrites the other's
            // output. An earlier log is truncated.
            posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, child.logFile.c_str(),
                                              O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_adddup2 (&actions, STDOUT_FILENO, STDERR_FILENO);
        }

        std::vector<char*> argv;

        // The pointers refer to the child's own strings, which outlive the call. The cast only
        // satisfies the C signature; posix_spawnp does not modify the arguments. The command must
        // hold at least the program name.
        for (auto& argument : child.command)
            argv.push_back (const_cast<char*> (argument.c_str()));

        argv.push_back (nullptr);

        pid_t pid = -1;

        // The program is looked up on PATH, so a bare "valgrind" works. Errors come back as the
        // return value, and pid is then unspecified, hence the reset to -1.
        if (posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;

        posix_spawn_file_actions_destroy (&actions);
        return pid;
    }

    std::string tailOf (const std::string& file, size_t maxLines)
    {
        std::ifstream in (file);
        std::vector<std::string> lines;

        for (std::string line; std::getline (in, line);)
            lines.push_back (line);

        std::string tail;

        // With 20 lines and a limit of 15 this starts at index 5; a shorter or missing file is
        // taken from 0, which also avoids unsigned wrap-around.
        for (auto i = lines.size() > maxLines ? lines.size() - maxLines : 0; i < lines.size(); ++i)
            tail += "    " + lines[i] + "\n";

        return tail;
    }

    std::string describe (const Child& child)
    {
        std::string text;

        for (auto& argument : child.command)
            text += (text.empty() ? "" : " ") + argument;

        return text;
    }
}

int runChildren (const std::vector<Child>& children, int maxParallel)
{
    // Points into the caller's vector, which stays unchanged for the duration of the call.
    std::map<pid_t, const Child*> running;
    size_t next = 0;
    int failures = 0;

    auto fail = [&] (const Child& child, const std::string& why)
    {
        ++failures;
        std::cerr << "benchmark child failed (" << why << "): " << describe (child) << "\n";

        if (! child.logFile.empty())
            std::cerr << tailOf (child.logFile, 15);
    };

    while (next < children.size() || ! running.empty())
    {
        // At least one slot is granted, since a limit of 0 or less would start nothing and loop
        // forever.
        while (next < children.size() && (int) running.size() < std::max (1, maxParallel))
        {
            const auto& child = children[next++];
            const auto pid = spawn (child);

            if (pid < 0)
                fail (child, "could not start");
            else
                running[pid] = &child;
        }

        // Reached with nothing running only when the remaining children all failed to start;
        // waiting would then have no child to wait for.
        if (running.empty())
            continue;

        int status = 0;
        // Takes whichever child ends first, so a slow one does not hold up free slots. It also
        // collects children of this process started elsewhere, which the lookup below ignores.
        const auto pid = waitpid (-1, &status, 0);

        if (pid < 0)
            break;

        if (auto found = running.find (pid); found != running.end())
        {
            // Without extra flags waitpid reports only ended children, so one that did not exit
            // was killed by a signal.
            if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
                fail (*found->second, WIFEXITED (status) ? "exit code " + std::to_string (WEXITSTATUS (status))
                                                         : "signal " + std::to_string (WTERMSIG (status)));
            running.erase (found);
        }
    }

    return failures;
}

//==============================================================================
double Results::get (const std::string& key) const
{
    const auto found = values.find (key);
    // NaN carries on through arithmetic and is unequal even to itself, so test with has() rather
    // than by comparison.
    return found != values.end() ? found->second : std::numeric_limits<double>::quiet_NaN();
}

void Results::append (const std::string& file) const
{
    std::ofstream out (file, std::ios::app);
    // 17 significant digits are enough to read back exactly the same double.
    out.precision (17);

    for (const auto& [key, value] : values)
        out << key << ' ' << value << '\n';
}

void Results::read (const std::string& file)
{
    std::ifstream in (file);

    for (std::string line; std::getline (in, line);)
    {
        std::istringstream fields (line);
        std::string key;
        double value = 0;

        // Fields are split at white space, so keys must not contain any. Lines that do not parse
        // are skipped, and a repeated key takes the later value, within a file or across files.
        if (fields >> key >> value)
            values[key] = value;
    }
}

std::string argumentValue (int argc, char** argv, const std::string& name, const std::string& fallback)
{
    const auto prefix = "--" + name + "=";

    // Starts at 1 to pass over the program name. The first match wins, and "--name=" alone gives
    // an empty string, not the fallback.
    for (int i = 1; i < argc; ++i)
        if (std::string (argv[i]).rfind (prefix, 0) == 0)
            return std::string (argv[i]).substr (prefix.size());

    return fallback;
}

bool hasArgument (int argc, char** argv, const std::string& name)
{
    for (int i = 1; i < argc; ++i)
        if (std::string (argv[i]) == "--" + name)
            return true;

    return false;
}

} // namespace bench
