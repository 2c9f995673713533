#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vst3harness
{

/** The component class ID that VST3 hosts give a VST 2 plug-in, as 32 upper-case hex
    digits byte for byte: the rule Steinberg documents for a VST3 plug-in that replaces
    one. "VST", the plug-in's unique ID in its four bytes, then the first nine bytes of
    its effect name in lower case, zero where the name is shorter. A host looks this ID
    up in the "Old" lists of a module info to find the class that takes the plug-in's
    place. */
inline std::string vst2ComponentClassId (std::uint32_t uniqueId, const std::string& effectName)
{
    char digits[33] = {};
    auto* out = digits + std::snprintf (digits, sizeof (digits), "%06X%08X", ('V' << 16) | ('S' << 8) | 'T', uniqueId);

    for (size_t i = 0; i < 9; ++i)
        out += std::snprintf (out, 3, "%02X", i < effectName.size() ? std::tolower ((unsigned char) effectName[i]) : 0);

    return digits;
}

/** A four-character code as the unique ID it stands for: first character highest. */
inline std::uint32_t fourCharacterId (const std::string& code)
{
    std::uint32_t id = 0;

    for (size_t i = 0; i < 4 && i < code.size(); ++i)
        id = (id << 8) | (unsigned char) code[i];

    return id;
}

} // namespace vst3harness
