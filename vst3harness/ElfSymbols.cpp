#include "ElfSymbols.h"

#include "HarnessError.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <fstream>
#include <iterator>
#include <set>

namespace vst3harness
{

namespace
{
    std::vector<char> readWholeFile (const std::string& path)
    {
        std::ifstream file (path, std::ios::binary);

        if (! file)
            throw HarnessError ("cannot read " + path);

        return { std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>() };
    }

    template <typename T>
    const T& at (const std::vector<char>& image, std::size_t offset, const std::string& path)
    {
        if (offset > image.size() || image.size() - offset < sizeof (T))
            throw HarnessError (path + " is cut short");

        return *reinterpret_cast<const T*> (image.data() + offset);
    }

    bool isLinkerProvided (const Elf64_Sym& symbol, const std::string& name)
    {
        static const std::set<std::string> names { "_init", "_fini", "_edata", "_end", "__bss_start",
                                                   "_DYNAMIC", "_GLOBAL_OFFSET_TABLE_" };

        // Version nodes of a version script appear as absolute symbols.
        return symbol.st_shndx == SHN_ABS || names.count (name) > 0;
    }
}

bool isElfFile (const std::string& path)
{
    std::ifstream file (path, std::ios::binary);
    char magic[SELFMAG] {};
    file.read (magic, SELFMAG);
    return file.gcount() == SELFMAG && std::memcmp (magic, ELFMAG, SELFMAG) == 0;
}

std::vector<std::string> readExportedSymbols (const std::string& path)
{
    const auto image = readWholeFile (path);
    const auto& header = at<Elf64_Ehdr> (image, 0, path);

    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0
         || header.e_ident[EI_CLASS] != ELFCLASS64
         || header.e_ident[EI_DATA] != ELFDATA2LSB)
        throw HarnessError (path + " is not a 64-bit little-endian ELF file");

    const auto section = [&] (std::size_t index) -> const Elf64_Shdr&
    {
        if (index >= header.e_shnum)
            throw HarnessError (path + " names a section it does not have");

        return at<Elf64_Shdr> (image, header.e_shoff + index * header.e_shentsize, path);
    };

    std::vector<std::string> exported;

    for (std::size_t i = 0; i < header.e_shnum; ++i)
    {
        const auto& symbols = section (i);

        if (symbols.sh_type != SHT_DYNSYM || symbols.sh_entsize == 0)
            continue;

        const auto& strings = section (symbols.sh_link);

        if (strings.sh_offset > image.size() || image.size() - strings.sh_offset < strings.sh_size)
            throw HarnessError (path + " has a string table beyond its end");

        for (std::size_t s = 0; s < symbols.sh_size / symbols.sh_entsize; ++s)
        {
            const auto& symbol = at<Elf64_Sym> (image, symbols.sh_offset + s * symbols.sh_entsize, path);
            const auto binding = ELF64_ST_BIND (symbol.st_info);

            if (symbol.st_shndx == SHN_UNDEF || binding == STB_LOCAL || symbol.st_name >= strings.sh_size)
                continue;

            const auto* start = image.data() + strings.sh_offset + symbol.st_name;
            const std::string name (start, strnlen (start, strings.sh_size - symbol.st_name));

            if (! name.empty() && ! isLinkerProvided (symbol, name))
                exported.push_back (name);
        }
    }

    std::sort (exported.begin(), exported.end());
    return exported;
}

} // namespace vst3harness
