/*
 * Lays out text tables in two passes: one measures the rows, the other pads each row to the
 * measured widths.
 */
#include "Table.h"

#include <algorithm>

namespace vst3host
{

std::vector<std::size_t> findColumnWidths (const std::vector<TableRow>& rows, std::vector<std::size_t> widths)
{
    for (auto& row : rows)
    {
        widths.resize (std::max (widths.size(), row.size()), 0);

        for (std::size_t column = 0; column < row.size(); ++column)
            widths[column] = std::max (widths[column], row[column].size() + 2);
    }

    return widths;
}

std::string joinCells (const TableRow& row, const std::vector<std::size_t>& widths)
{
    std::string line;

    // The widths must cover this row: the subtraction is unsigned and would wrap for a cell wider
    // than its column.
    for (std::size_t column = 0; column < row.size(); ++column)
        line += column + 1 < row.size() ? row[column] + std::string (widths[column] - row[column].size(), ' ')
                                        : row[column];

    return line;
}

} // namespace vst3host
