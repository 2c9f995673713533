#pragma once

#include "pluginterfaces/base/funknown.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

namespace vst3harness
{

/** A class or interface ID as its 16 bytes, in the order they sit in a TUID. */
using ClassId = std::array<std::uint8_t, 16>;

inline ClassId toClassId (const Steinberg::TUID tuid)
{
    ClassId id;
    std::memcpy (id.data(), tuid, id.size());
    return id;
}

/** Copies the ID into a TUID, for handing it to a plug-in. */
inline void copyToTuid (const ClassId& id, Steinberg::TUID tuid)
{
    std::memcpy (tuid, id.data(), id.size());
}

/** The ID as 32 upper-case hex digits, byte for byte. */
std::string toHexString (const ClassId& id);

} // namespace vst3harness
