#include "HostTestSupport.h"

#include "HostTestPaths.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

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
void PrintTo (const RunResult& result, std::ostream* os)
{
    *os << "exit code " << result.exitCode << "\n--- stdout:\n" << result.out << "--- stderr:\n" << result.err;
}

namespace
{
    std::string readFile (const fs::path& path)
    {
        std::ifstream in (path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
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
}

RunResult runProgram (const std::vector<std::string>& args, const std::vector<std::string>& unset)
{
    const auto outPath = fs::temp_directory_path() / ("hosttest-out-" + std::to_string (getpid()));
    const auto errPath = fs::temp_directory_path() / ("hosttest-err-" + std::to_string (getpid()));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    std::vector<char*> argv;

    for (auto& arg : args)
        argv.push_back (const_cast<char*> (arg.c_str()));

    argv.push_back (nullptr);
    auto envp = environmentWithout (unset);

    RunResult result;
    pid_t pid = 0;

    if (posix_spawn (&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0)
    {
        int status = 0;
        waitpid (pid, &status, 0);
        result.exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }

    posix_spawn_file_actions_destroy (&actions);
    result.out = readFile (outPath);
    result.err = readFile (errPath);
    fs::remove (outPath);
    fs::remove (errPath);
    return result;
}

int countOf (const std::string& text, const std::string& fragment)
{
    int count = 0;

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

namespace
{
    std::unique_ptr<juce::AudioFormat> formatFor (const juce::File& file)
    {
        const auto extension = file.getFileExtension().toLowerCase();

        if (extension == ".wav")                          return std::make_unique<juce::WavAudioFormat>();
        if (extension == ".aif" || extension == ".aiff")  return std::make_unique<juce::AiffAudioFormat>();
        if (extension == ".flac")                         return std::make_unique<juce::FlacAudioFormat>();

        return {};
    }
}

void writeAudio (const std::string& path, const Audio& audio, int bitsPerSample)
{
    const juce::File file (path);
    file.deleteFile();
    auto format = formatFor (file);
    ASSERT_NE (format, nullptr) << "no format for " << path;

    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (file.createOutputStream().release(),
                                                                              audio.sampleRate,
                                                                              (unsigned int) audio.channels.size(),
                                                                              bitsPerSample, {}, 0));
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

} // namespace hosttests
