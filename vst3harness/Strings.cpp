#include "Strings.h"

#include <algorithm>
#include <cstring>

namespace vst3harness
{

namespace
{
    void appendUtf8 (std::string& out, char32_t c)
    {
        if (c < 0x80)
        {
            out += (char) c;
        }
        else if (c < 0x800)
        {
            out += (char) (0xc0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xe0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3f));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
    }

    // Decodes one code point, advancing i; malformed input gives U+FFFD.
    char32_t nextCodePoint (const std::string& text, std::size_t& i)
    {
        const auto lead = (unsigned char) text[i++];

        if (lead < 0x80)
            return lead;

        const int extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : -1;

        if (extra < 0 || i + (std::size_t) extra > text.size())
            return 0xfffd;

        char32_t c = lead & (0x3f >> extra);

        for (int k = 0; k < extra; ++k)
            c = (c << 6) | ((unsigned char) text[i++] & 0x3f);

        return c;
    }
}

std::string toUtf8 (const Steinberg::char16* text, std::size_t maxChars)
{
    std::string out;

    if (text == nullptr)
        return out;

    for (std::size_t i = 0; i < maxChars && text[i] != 0; ++i)
    {
        char32_t c = (char16_t) text[i];

        // A surrogate pair makes one code point; a lone surrogate is passed through.
        if (c >= 0xd800 && c < 0xdc00 && i + 1 < maxChars)
        {
            const char32_t low = (char16_t) text[i + 1];

            if (low >= 0xdc00 && low < 0xe000)
            {
                c = 0x10000 + ((c - 0xd800) << 10) + (low - 0xdc00);
                ++i;
            }
        }

        appendUtf8 (out, c);
    }

    return out;
}

std::u16string toUtf16 (const std::string& text)
{
    std::u16string out;

    for (std::size_t i = 0; i < text.size();)
    {
        const auto c = nextCodePoint (text, i);

        if (c >= 0x10000)
        {
            out += (char16_t) (0xd800 + ((c - 0x10000) >> 10));
            out += (char16_t) (0xdc00 + ((c - 0x10000) & 0x3ff));
        }
        else
        {
            out += (char16_t) c;
        }
    }

    return out;
}

void copyToUtf16 (const std::string& text, Steinberg::char16* destination, std::size_t maxChars)
{
    if (destination == nullptr || maxChars == 0)
        return;

    const auto utf16 = toUtf16 (text);
    const auto length = std::min (utf16.size(), maxChars - 1);

    std::copy_n (utf16.begin(), length, destination);
    destination[length] = 0;
}

std::string fromFixedAscii (const Steinberg::char8* text, std::size_t maxChars)
{
    return std::string (text, strnlen (text, maxChars));
}

} // namespace vst3harness
