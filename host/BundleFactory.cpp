#include "BundleFactory.h"

#include "Host.h"

#include <juce_core/juce_core.h>

#include "pluginterfaces/base/ipluginbase.h"

namespace vst3host
{

std::string toHexDigits (const void* bytes, int numBytes)
{
    return juce::String::toHexString (bytes, numBytes, 0).toUpperCase().toStdString();
}

std::optional<std::string> findComponentClassId (const std::string& bundlePath)
{
    juce::DynamicLibrary library;

    if (! library.open (getBundleBinaryPath (bundlePath)))
        return std::nullopt;

    auto getFactory = (GetFactoryProc) library.getFunction ("GetPluginFactory");
    auto* factory = getFactory != nullptr ? getFactory() : nullptr;

    if (factory == nullptr)
        return std::nullopt;

    std::optional<std::string> found;

    for (Steinberg::int32 i = 0; i < factory->countClasses() && ! found.has_value(); ++i)
    {
        Steinberg::PClassInfo info;

        if (factory->getClassInfo (i, &info) == Steinberg::kResultOk
            && std::string (info.category, strnlen (info.category, sizeof (info.category))) == "Audio Module Class")
            found = toHexDigits (info.cid, (int) sizeof (info.cid));
    }

    factory->release();
    return found;
}

} // namespace vst3host
