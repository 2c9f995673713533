#pragma once

#include <string>
#include <vector>

namespace vst3harness
{

/** The names a shared object exports: the symbols of its dynamic symbol table that
    it defines, global or weak, leaving out what the linker adds by itself (section
    bounds such as _edata and _end, _init and _fini, version node names).
    Reads 64-bit little-endian ELF files; throws HarnessError for anything else.
*/
std::vector<std::string> readExportedSymbols (const std::string& sharedObjectPath);

/** Whether the file starts like an ELF object at all. */
bool isElfFile (const std::string& path);

} // namespace vst3harness
