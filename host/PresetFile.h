#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vst3host
{

/** The chunks of a .vstpreset file (the preset format VST3 hosts exchange): the
    class ID it was saved from and the component's and the controller's states.

    vst3-host's one reader of the format, for both of its hosting stacks: the harness's
    commands restore the chunks it reads, and the commands that host through JUCE hand
    JUCE a file written from them, so that JUCE's own loader sees only what passed here.
*/
struct PresetFile
{
    std::string classId;    // 32 hex digits, as the file holds it
    std::vector<std::uint8_t> componentState;
    std::optional<std::vector<std::uint8_t>> controllerState;

    /** Throws HostError (exitFile) for a file that cannot be read or is no preset. */
    static PresetFile read (const std::string& path);

    /** The file's bytes: the component's state, then the controller's where there is
        one, as a host writes them. With a component state alone it is what a host hands
        a component's setState when it opens the preset.
    */
    std::vector<std::uint8_t> write() const;
};

} // namespace vst3host
