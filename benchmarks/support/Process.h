#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

/** What the benchmark programs read of their own process and how they describe a VST 2
    plug-in to JUCE's hosting. */
namespace bench
{

/** The process's resident memory, bytes. */
inline long residentBytes()
{
    std::ifstream statm ("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * sysconf (_SC_PAGESIZE);
}

/** A VST 2 plug-in as the adapter describes its wrapped plug-in: no scan, the file and
    the format. */
inline juce::PluginDescription describeVst2 (const std::string& path)
{
    juce::PluginDescription description;
    description.name = std::filesystem::path (path).stem().string();
    description.pluginFormatName = "VST";
    description.fileOrIdentifier = path;
    description.numInputChannels = 2;
    description.numOutputChannels = 2;
    return description;
}

} // namespace bench
