#pragma once

#include <optional>
#include <string>

namespace vst3host
{

/** The class ID of a bundle's audio component ("Audio Module Class"), as its factory
    reports it: 32 upper-case hex digits, byte for byte. Nothing when the bundle's
    library gives no factory or the factory no such class. Call it while the bundle is
    loaded already (by JUCE's hosting): the library is then entered once, as any host
    enters it.
*/
std::optional<std::string> findComponentClassId (const std::string& bundlePath);

/** 16 bytes as 32 upper-case hex digits. */
std::string toHexDigits (const void* bytes, int numBytes);

} // namespace vst3host
