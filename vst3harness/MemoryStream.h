#pragma once

#include "HostObject.h"

#include "pluginterfaces/base/ibstream.h"

#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace vst3harness
{

/** A seekable, growable stream in memory, for states going to and from a plug-in. */
class MemoryStream final : public HostObject<Steinberg::IBStream, Steinberg::ISizeableStream>
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<std::uint8_t> initialContent);

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override;

    Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override;
    Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override;

    std::vector<std::uint8_t> getData() const;
    Steinberg::int64 getPosition() const;

    /** Makes every read deliver at most this many bytes, as some hosts' streams do. */
    void setMaxBytesPerRead (Steinberg::int32 limit);

private:
    mutable std::mutex lock;
    std::vector<std::uint8_t> data;
    std::size_t position = 0;
    Steinberg::int32 maxBytesPerRead = std::numeric_limits<Steinberg::int32>::max();
};

} // namespace vst3harness
