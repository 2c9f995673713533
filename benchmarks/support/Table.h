#pragma once

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace bench
{

/** A plain text table: a header row, then rows; every column as wide as its widest
    cell, the first left-aligned and the rest right-aligned. */
class Table
{
public:
    explicit Table (std::vector<std::string> header)   { rows.push_back (std::move (header)); }

    void add (std::vector<std::string> row)             { rows.push_back (std::move (row)); }

    void print (std::ostream& out) const
    {
        std::vector<size_t> widths;

        for (const auto& row : rows)
            for (size_t i = 0; i < row.size(); ++i)
                widths.resize (std::max (widths.size(), i + 1)), widths[i] = std::max (widths[i], row[i].size());

        for (size_t r = 0; r < rows.size(); ++r)
        {
            std::string line;

            for (size_t i = 0; i < rows[r].size(); ++i)
            {
                const auto padding = std::string (widths[i] - rows[r][i].size(), ' ');
                line += (i == 0 ? rows[r][i] + padding : "  " + padding + rows[r][i]);
            }

            out << line << "\n";

            if (r == 0)
            {
                size_t total = 0;

                for (auto w : widths)
                    total += w + 2;

                out << std::string (total - 2, '-') << "\n";
            }
        }
    }

private:
    std::vector<std::vector<std::string>> rows;
};

/** A figure with the given number of decimals, or "-" when it was not measured. */
inline std::string format (double value, int decimals = 0)
{
    if (! std::isfinite (value))
        return "-";

    char text[64];
    std::snprintf (text, sizeof (text), "%.*f", decimals, value);
    return text;
}

/** A ratio "x.xx", or "-". */
inline std::string ratio (double value, double reference)
{
    return reference > 0 ? format (value / reference, 2) : "-";
}

/** A difference with its sign, or "-". */
inline std::string difference (double value, double reference, int decimals = 0)
{
    if (! std::isfinite (value) || ! std::isfinite (reference))
        return "-";

    return (value >= reference ? "+" : "") + format (value - reference, decimals);
}

} // namespace bench
