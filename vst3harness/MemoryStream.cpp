#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace vst3harness
{

using namespace Steinberg;

MemoryStream::MemoryStream (std::vector<std::uint8_t> initialContent)
    : data (std::move (initialContent))
{
}

tresult PLUGIN_API MemoryStream::read (void* buffer, int32 numBytes, int32* numBytesRead)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (numBytesRead != nullptr)
        *numBytesRead = 0;

    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;

    const auto available = data.size() - std::min (position, data.size());
    const auto count = std::min ({ (std::size_t) numBytes, available, (std::size_t) maxBytesPerRead });

    if (count > 0)
        std::memcpy (buffer, data.data() + position, count);

    position += count;

    if (numBytesRead != nullptr)
        *numBytesRead = (int32) count;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::write (void* buffer, int32 numBytes, int32* numBytesWritten)
{
    const std::lock_guard<std::mutex> guard (lock);

    if (numBytesWritten != nullptr)
        *numBytesWritten = 0;

    if (numBytes < 0 || (buffer == nullptr && numBytes > 0))
        return kInvalidArgument;

    const auto count = (std::size_t) numBytes;

    if (position + count > data.size())
        data.resize (position + count);

    if (count > 0)
        std::memcpy (data.data() + position, buffer, count);

    position += count;

    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;

    return kResultOk;
}

tresult PLUGIN_API MemoryStream::seek (int64 pos, int32 mode, int64* result)
{
    const std::lock_guard<std::mutex> guard (lock);

    int64 origin = 0;

    switch (mode)
    {
        case kIBSeekSet:  origin = 0; break;
        case kIBSeekCur:  origin = (int64) position; break;
        case kIBSeekEnd:  origin = (int64) data.size(); break;
        default:          return kInvalidArgument;
    }

    const auto target = origin + pos;

    if (target < 0)
        return kResultFalse;

    // Seeking past the end is allowed; a later write fills the gap with zeros.
    position = (std::size_t) target;

    if (result != nullptr)
        *result = target;

    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::tell (int64* pos)
{
    if (pos == nullptr)
        return kInvalidArgument;

    *pos = getPosition();
    return kResultTrue;
}

tresult PLUGIN_API MemoryStream::getStreamSize (int64& size)
{
    const std::lock_guard<std::mutex> guard (lock);
    size = (int64) data.size();
    return kResultOk;
}

tresult PLUGIN_API MemoryStream::setStreamSize (int64 size)
{
    if (size < 0)
        return kInvalidArgument;

    const std::lock_guard<std::mutex> guard (lock);
    data.resize ((std::size_t) size);
    return kResultOk;
}

std::vector<std::uint8_t> MemoryStream::getData() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return data;
}

int64 MemoryStream::getPosition() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return (int64) position;
}

void MemoryStream::setMaxBytesPerRead (int32 limit)
{
    const std::lock_guard<std::mutex> guard (lock);
    maxBytesPerRead = std::max<int32> (1, limit);
}

} // namespace vst3harness
