#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vst3harness
{

/** An RGB picture of a window, as the X server shows it: one 0xffRRGGBB value per
    pixel, row by row.
*/
struct Image
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t at (int x, int y) const       { return pixels[(std::size_t) (y * width + x)]; }
    bool isEmpty() const noexcept               { return width <= 0 || height <= 0; }

    /** How many pixels have exactly this colour. */
    int count (std::uint32_t colour) const;

    /** How many pixels inside the rectangle have exactly this colour. */
    int count (std::uint32_t colour, int x, int y, int w, int h) const;
};

/** Writes the image as a PNG file (8-bit RGB). Throws HarnessError when the file
    cannot be written.
*/
void writePng (const Image& image, const std::string& path);

} // namespace vst3harness
