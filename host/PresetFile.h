#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vst3host
{

/** The chunks of a .vstpreset file (the preset format VST3 hosts exchange): the
    class ID it was saved from and the component's and the controller's states.
*/
struct PresetFile
{
    std::string classId;    // 32 hex digits, as the file holds it
    std::vector<std::uint8_t> componentState;
    std::optional<std::vector<std::uint8_t>> controllerState;

    /** Throws HostError (exitFile) for a file that cannot be read or is no preset. */
    static PresetFile read (const std::string& path);

    /** A .vstpreset file holding a component state alone, as a host writes one: what a
        host hands a component's setState when it opens the preset.
    */
    static std::vector<std::uint8_t> write (const std::string& classIdToUse, const std::vector<std::uint8_t>& componentState);
};

} // namespace vst3host
