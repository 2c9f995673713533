#include "HostToolSupport.h"

#include "EndToEndPaths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <fcntl.h>
#include <fstream>
#include <iomanip>
#include <regex>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace endtoend
{

void PrintTo (const RunResult& result, std::ostream* os)
{
    *os << "exit code " << result.exitCode << "\n--- stdout:\n" << result.out << "--- stderr:\n" << result.err;
}

namespace
{
    std::string readAndRemove (const fs::path& path)
    {
        std::ostringstream text;
        text << std::ifstream (path, std::ios::binary).rdbuf();
        fs::remove (path);
        return text.str();
    }
}

RunResult runProgram (const std::vector<std::string>& args)
{
    const auto base = fs::temp_directory_path() / ("endtoend-" + std::to_string (getpid()));
    const auto outPath = base.string() + ".out", errPath = base.string() + ".err";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<char*> argv;

    for (auto& arg : args)
        argv.push_back (const_cast<char*> (arg.c_str()));

    argv.push_back (nullptr);

    RunResult result;
    pid_t pid = 0;

    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
    {
        int status = 0;
        waitpid (pid, &status, 0);
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }

    posix_spawn_file_actions_destroy (&actions);
    result.out = readAndRemove (outPath);
    result.err = readAndRemove (errPath);
    return result;
}

::testing::AssertionResult assertContains (const char* textExpression, const char*,
                                           const std::string& text, const std::string& fragment)
{
    if (text.find (fragment) != std::string::npos)
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << textExpression << " lacks\n" << fragment << "\n--- it is:\n" << text;
}

//==============================================================================
Audio makeImpulse (double sampleRate, int position, int length)
{
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign (1, std::vector<float> ((size_t) length, 0.0f));
    audio.channels[0][(size_t) position] = 1.0f;
    return audio;
}

void writeAudio (const std::string& path, const Audio& audio)
{
    const juce::File file (path);
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), audio.sampleRate,
                                                                          (unsigned int) audio.channels.size(), 32, {}, 0));
    ASSERT_NE (writer, nullptr) << "cannot write " << path;

    std::vector<const float*> channels;

    for (auto& channel : audio.channels)
        channels.push_back (channel.data());

    ASSERT_TRUE (writer->writeFromFloatArrays (channels.data(), (int) channels.size(), audio.getNumSamples()));
}

std::optional<Audio> readAudio (const std::string& path)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (juce::File (path)));

    if (reader == nullptr)
        return std::nullopt;

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    Audio audio;
    audio.sampleRate = reader->sampleRate;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
        audio.channels.emplace_back (buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());

    return audio;
}

//==============================================================================
namespace
{
    std::string unquote (const std::string& quoted)
    {
        std::istringstream in (quoted);
        std::string text;
        in >> std::quoted (text);
        return text;
    }
}

std::vector<InfoParameter> parseInfoParameters (const std::string& report)
{
    // index, ID, title, units, steps, automatable, default, value and its text, flags
    static const std::regex row (R"re(^\s+(\d+)\s+0x[0-9a-f]{8}\s+("(?:[^"\\]|\\.)*")\s+"(?:[^"\\]|\\.)*"\s+(\d+)\s+(yes|no)\s+\S+\s+(\S+)\s+("(?:[^"\\]|\\.)*")\s+\S+$)re");

    std::vector<InfoParameter> rows;
    std::istringstream lines (report);

    for (std::string line; std::getline (lines, line);)
        if (std::smatch m; std::regex_match (line, m, row))
            rows.push_back ({ std::stoi (m[1]), unquote (m[2]), std::stoi (m[3]), m[4] == "yes", std::stod (m[5]), unquote (m[6]) });

    return rows;
}

InfoParameter findInfoParameter (const std::vector<InfoParameter>& rows, const std::string& title)
{
    for (auto& p : rows)
        if (p.title == title)
            return p;

    ADD_FAILURE() << "no parameter \"" << title << "\" in the info report";
    return {};
}

//==============================================================================
void HostToolTest::SetUp()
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

void HostToolTest::TearDown()
{
    standIns.reset();
}

std::string HostToolTest::file (const std::string& name) const
{
    return (folder / name).string();
}

RunResult HostToolTest::host (const std::vector<std::string>& args) const
{
    std::vector<std::string> command { endtoendpaths::host };

    for (auto arg : args)
    {
        if (arg.rfind ("{dir}/", 0) == 0)
            arg = file (arg.substr (6));

        for (auto& product : allProducts())
            if (arg == "{" + product.name + "}")
                arg = product.bundlePath;

        command.push_back (arg);
    }

    return runProgram (command);
}

RunResult HostToolTest::renderImpulse (const std::string& product, const Audio& impulse, const std::string& output,
                                       const std::vector<std::string>& options)
{
    writeAudio (file ("impulse.wav"), impulse);
    std::vector<std::string> args { "render", "{" + product + "}", "{dir}/impulse.wav", "{dir}/" + output, "--no-progress" };
    args.insert (args.end(), options.begin(), options.end());
    return host (args);
}

} // namespace endtoend
