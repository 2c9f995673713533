#pragma once

#include "pluginterfaces/base/ftypes.h"

#include <cstddef>
#include <string>

namespace vst3harness
{

/** UTF-8 text of a zero-terminated UTF-16 string from the plug-in, reading no further
    than maxChars characters (the size of a String128 by default).
*/
std::string toUtf8 (const Steinberg::char16* text, std::size_t maxChars = 128);

/** UTF-16 form of UTF-8 text, for strings the harness hands to a plug-in. */
std::u16string toUtf16 (const std::string& text);

/** Copies text into a fixed-size UTF-16 buffer, cutting it short to fit and always
    terminating it.
*/
void copyToUtf16 (const std::string& text, Steinberg::char16* destination, std::size_t maxChars);

/** The ASCII text of a fixed-size char8 field of a class record (name, category and the like). */
std::string fromFixedAscii (const Steinberg::char8* text, std::size_t maxChars);

} // namespace vst3harness
