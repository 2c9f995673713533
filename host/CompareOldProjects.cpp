// compare, old-projects: whether VST3 hosts will move a project that names the VST 2
// plug-in to the adapter. Such a host derives a class ID from the installed plug-in:
// "VST", its unique ID in four bytes, then the first nine bytes of its own name
// (effGetEffectName) with A-Z in lower case and every other byte as it is, zero where
// the name is shorter. It looks that ID up in the "Old" lists of the bundles' module
// info. A plug-in may also name its VST 3 successor itself when asked the vendor-specific
// 'stCA' (or 'stCa') / 'FUID'; hosts that ask look for that class instead.

#include "Compare.h"
#include "BundleFactory.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

namespace vst3host::compare
{

namespace
{
    constexpr int nameBytes = 9;

    std::string deriveClassId (std::int32_t uniqueId, const std::string& name)
    {
        std::uint8_t bytes[16] = { 'V', 'S', 'T' };

        for (int i = 0; i < 4; ++i)
            bytes[3 + i] = (std::uint8_t) ((std::uint32_t) uniqueId >> (24 - 8 * i));

        for (int i = 0; i < nameBytes && i < (int) name.size(); ++i)
        {
            const auto c = (std::uint8_t) name[(size_t) i];
            bytes[7 + i] = c >= 'A' && c <= 'Z' ? (std::uint8_t) (c - 'A' + 'a') : c;
        }

        return toHexDigits (bytes, (int) sizeof (bytes));
    }

    /** What the name does to the ID where it is not plain ASCII of nine letters or more. */
    std::string describeName (const std::string& name)
    {
        if (name.empty())
            return "the plug-in gives no name: its ID ends in nine zero bytes";

        if (std::any_of (name.begin(), name.end(), [] (char c) { return (std::uint8_t) c >= 0x80; }))
            return "its name holds bytes beyond ASCII: they go into the ID as they are, not in lower case";

        return {};
    }

    /** The "Old" IDs of the module info's entries whose "New" is the component. */
    std::vector<std::string> readOldIds (const std::string& bundlePath, const std::string& componentId, std::string& problem)
    {
        const auto file = juce::File (bundlePath).getChildFile ("Contents/Resources/moduleinfo.json");
        std::vector<std::string> ids;

        if (! file.existsAsFile())
        {
            problem = "the bundle has no Contents/Resources/moduleinfo.json";
            return ids;
        }

        const auto info = juce::JSON::parse (file);

        if (! info.isObject())
            problem = "its moduleinfo.json does not read as JSON";

        if (auto* entries = info["Compatibility"].getArray())
            for (auto& entry : *entries)
                if (entry["New"].toString().equalsIgnoreCase (juce::String (componentId)))
                    if (auto* old = entry["Old"].getArray())
                        for (auto& id : *old)
                            ids.push_back (id.toString().toUpperCase().toStdString());

        return ids;
    }

    /** The class the plug-in names as its successor, when it answers. */
    std::optional<std::string> askSuccessor (juce::AudioPluginInstance& direct)
    {
        auto& effect = getEffect (direct);

        for (auto request : { "stCA", "stCa" })
        {
            std::uint8_t uid[16] = {};
            const auto index = (int) juce::ByteOrder::bigEndianInt (request);

            if (effect.dispatcher (&effect, effVendorSpecific, index, (intptr_t) juce::ByteOrder::bigEndianInt ("FUID"), uid, 0.0f) != 0)
                return toHexDigits (uid, (int) sizeof (uid));
        }

        return std::nullopt;
    }

    void compareSuccessor (juce::AudioPluginInstance& direct, const std::string& componentId, Section& section)
    {
        const auto successor = askSuccessor (direct);

        if (! successor.has_value())
        {
            section.notes.push_back ("the plug-in names no VST 3 successor ('stCA' / 'FUID'): hosts go by the derived ID");
            return;
        }

        section.addRow ({ "the successor the plug-in names ('stCA' / 'FUID')", *successor, componentId }, *successor == componentId);
        section.notes.push_back ("hosts that ask the plug-in ('stCA' / 'FUID', Steinberg's since Cubase 4) look for class "
                                 + *successor + (*successor == componentId ? ", the adapter's component" : ", not the adapter's component"));
    }
}

//==============================================================================
Section compareOldProjects (const Context& context)
{
    Section section;
    section.name = "old-projects";
    section.columns = { "class ID", "the plug-in's", "the bundle's", "result" };

    auto direct = context.newDirect (256);
    const auto uniqueId = getEffect (*direct).uniqueID;
    const auto name = getEffectName (*direct);
    const auto derived = deriveClassId (uniqueId, name);

    std::string problem;
    const auto oldIds = readOldIds (context.bundlePath, context.componentClassId, problem);
    const auto listed = std::find (oldIds.begin(), oldIds.end(), derived) != oldIds.end();
    std::string listText;

    for (auto& id : oldIds)
        listText += (listText.empty() ? "" : ", ") + id;

    section.addRow ({ "derived from unique ID " + describeUniqueId (uniqueId) + " and name " + quoted (juce::String (name)),
                      derived, listText.empty() ? "none" : listText }, listed);
    section.summary = listed ? "the bundle lists the plug-in's ID" : "the bundle does not list the plug-in's ID";

    if (const auto note = describeName (name); ! note.empty())
        section.notes.push_back (note);

    if (! problem.empty())
        section.notes.push_back (problem);

    if (! listed)
        section.notes.push_back ("hosts will not move projects that name this plug-in to the adapter: set PRODUCT_VST2_NAME "
                                 "(or PRODUCT_OLD_CLASS_IDS) in the product's file and build again");

    compareSuccessor (*direct, context.componentClassId, section);
    return section;
}

} // namespace vst3host::compare
