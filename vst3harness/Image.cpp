#include "Image.h"

#include "HarnessError.h"

#include <algorithm>
#include <fstream>
#include <zlib.h>

namespace vst3harness
{

int Image::count (std::uint32_t colour) const
{
    return (int) std::count (pixels.begin(), pixels.end(), colour);
}

int Image::count (std::uint32_t colour, int x, int y, int w, int h) const
{
    int found = 0;

    for (int row = std::max (0, y); row < std::min (height, y + h); ++row)
        for (int column = std::max (0, x); column < std::min (width, x + w); ++column)
            found += at (column, row) == colour ? 1 : 0;

    return found;
}

//==============================================================================
namespace
{
    void appendBigEndian (std::vector<std::uint8_t>& out, std::uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back ((std::uint8_t) (value >> shift));
    }

    /** A PNG chunk: length, type, data, and the CRC of type and data. */
    void appendChunk (std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data)
    {
        appendBigEndian (out, (std::uint32_t) data.size());
        const auto start = out.size();
        out.insert (out.end(), type, type + 4);
        out.insert (out.end(), data.begin(), data.end());
        appendBigEndian (out, (std::uint32_t) crc32 (0, out.data() + start, (uInt) (out.size() - start)));
    }

    std::vector<std::uint8_t> compressRows (const Image& image)
    {
        // Each row: filter type 0 (none), then R, G, B per pixel.
        std::vector<std::uint8_t> raw;
        raw.reserve ((std::size_t) image.height * (std::size_t) (image.width * 3 + 1));

        for (int y = 0; y < image.height; ++y)
        {
            raw.push_back (0);

            for (int x = 0; x < image.width; ++x)
                for (int shift : { 16, 8, 0 })
                    raw.push_back ((std::uint8_t) (image.at (x, y) >> shift));
        }

        auto size = compressBound ((uLong) raw.size());
        std::vector<std::uint8_t> compressed (size);

        if (compress (compressed.data(), &size, raw.data(), (uLong) raw.size()) != Z_OK)
            throw HarnessError ("cannot compress the image");

        compressed.resize (size);
        return compressed;
    }
}

void writePng (const Image& image, const std::string& path)
{
    if (image.isEmpty())
        throw HarnessError ("an empty image makes no PNG file: " + path);

    std::vector<std::uint8_t> header;
    appendBigEndian (header, (std::uint32_t) image.width);
    appendBigEndian (header, (std::uint32_t) image.height);
    header.insert (header.end(), { 8, 2, 0, 0, 0 });   // 8 bits, RGB, deflate, adaptive filters, no interlace

    std::vector<std::uint8_t> file { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    appendChunk (file, "IHDR", header);
    appendChunk (file, "IDAT", compressRows (image));
    appendChunk (file, "IEND", {});

    std::ofstream out (path, std::ios::binary);
    out.write (reinterpret_cast<const char*> (file.data()), (std::streamsize) file.size());

    if (! out)
        throw HarnessError ("cannot write " + path);
}

} // namespace vst3harness
