/*
 * Turns a finished Section into a report, either as a text table written to a stream or as a JSON
 * object. Both forms read the same name, status, summary, columns, rows and notes and leave the
 * section unchanged, so they can be used in any order.
 */
#include "Compare.h"
#include "Table.h"

#include <ostream>

namespace vst3host::compare
{

void printSection (const Section& section, std::ostream& out)
{
    out << "\n" << section.name << ": " << toString (section.status);

    if (! section.summary.empty())
        out << " (" << section.summary << ")";

    out << "\n";

    if (! section.rows.empty())
    {
        // The headings become the first row, so the widths are found over headings and data
        // together.
        std::vector<TableRow> rows { section.columns };
        rows.insert (rows.end(), section.rows.begin(), section.rows.end());
        const auto widths = findColumnWidths (rows, {});

        for (auto& row : rows)
            out << "  " << joinCells (row, widths) << "\n";
    }

    for (auto& note : section.notes)
        out << "  note: " << note << "\n";
}

namespace
{
    juce::var toJsonArray (const std::vector<std::string>& texts)
    {
        juce::Array<juce::var> array;

        for (auto& text : texts)
            array.add (juce::String (text));

        return array;
    }
}

juce::var toJson (const Section& section)
{
    auto object = std::make_unique<juce::DynamicObject>();
    object->setProperty ("name", juce::String (section.name));
    object->setProperty ("status", juce::String (toString (section.status)));
    object->setProperty ("summary", juce::String (section.summary));
    object->setProperty ("columns", toJsonArray (section.columns));

    juce::Array<juce::var> rows;

    for (auto& row : section.rows)
        rows.add (toJsonArray (row));

    object->setProperty ("rows", rows);
    object->setProperty ("notes", toJsonArray (section.notes));
    // The var shares ownership by reference count, so the released object must not be deleted
    // here.
    return object.release();
}

} // namespace vst3host::compare
