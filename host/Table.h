#pragma once

#include <string>
#include <vector>

namespace vst3host
{

using TableRow = std::vector<std::string>;

/** Each column as wide as its longest cell and two spaces, and at least as wide as
    asked, so that no cell runs into the next one.
*/
std::vector<std::size_t> findColumnWidths (const std::vector<TableRow>& rows, std::vector<std::size_t> widths);

/** The cells padded to their columns' widths; the last one as it is. */
std::string joinCells (const TableRow& row, const std::vector<std::size_t>& widths);

} // namespace vst3host
