#include "Vst3Module.h"

#include "HarnessError.h"
#include "HostWindow.h"
#include "Strings.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>

namespace vst3harness
{

using namespace Steinberg;

namespace
{
    using ModuleEntryFunction = bool (PLUGIN_API*) (void*);
    using ModuleExitFunction = bool (PLUGIN_API*)();
    using GetFactoryFunction = IPluginFactory* (PLUGIN_API*)();

    std::string lastLibraryError()
    {
        const auto* message = dlerror();
        return message != nullptr ? message : "unknown error";
    }
}

std::string toHexString (const ClassId& id)
{
    std::string text;

    for (auto byte : id)
    {
        char digits[3];
        std::snprintf (digits, sizeof (digits), "%02X", (unsigned) byte);
        text += digits;
    }

    return text;
}

//==============================================================================
std::string ClassRecord::getCategory() const
{
    return fromFixedAscii (info.category, sizeof (info.category));
}

std::string ClassRecord::getName() const
{
    return fromFixedAscii (info.name, sizeof (info.name));
}

//==============================================================================
std::shared_ptr<Vst3Module> Vst3Module::load (const std::string& bundlePath)
{
    prepareDisplayForPlugins();
    return std::shared_ptr<Vst3Module> (new Vst3Module (bundlePath, getBinaryPath (bundlePath)));
}

std::string Vst3Module::getBinaryPath (const std::string& bundlePath)
{
    const std::filesystem::path bundle (bundlePath);
    auto name = (bundle.has_filename() ? bundle : bundle.parent_path()).stem().string();
    return (bundle / "Contents" / "x86_64-linux" / (name + ".so")).string();
}

Vst3Module::Vst3Module (std::string bundle, std::string binary)
    : bundlePath (std::move (bundle)),
      binaryPath (std::move (binary)),
      hostApplication (makeHostObject<HostApplication>())
{
    libraryHandle = dlopen (binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (libraryHandle == nullptr)
        throw HarnessError ("cannot load " + binaryPath + ": " + lastLibraryError());

    const auto fail = [this] (const std::string& reason)
    {
        factory = nullptr;

        if (entered)
            if (auto exit = (ModuleExitFunction) findSymbol ("ModuleExit"))
                exit();

        dlclose (libraryHandle);
        libraryHandle = nullptr;
        throw HarnessError (binaryPath + ": " + reason);
    };

    auto entry = (ModuleEntryFunction) findSymbol ("ModuleEntry");

    if (entry == nullptr || findSymbol ("ModuleExit") == nullptr)
        fail ("no ModuleEntry/ModuleExit");

    if (! entry (libraryHandle))
        fail ("ModuleEntry failed");

    entered = true;
    factory = callGetPluginFactory();

    if (factory == nullptr)
        fail ("GetPluginFactory gave no factory");

    // Hosts hand their context to a factory that can take it before creating anything.
    if (FUnknownPtr<IPluginFactory3> factory3 { factory })
        factory3->setHostContext (static_cast<Vst::IHostApplication*> (hostApplication));
}

Vst3Module::~Vst3Module()
{
    factory = nullptr;

    if (auto exit = (ModuleExitFunction) findSymbol ("ModuleExit"))
        exit();

    dlclose (libraryHandle);
}

IPtr<IPluginFactory> Vst3Module::callGetPluginFactory() const
{
    auto getFactory = (GetFactoryFunction) findSymbol ("GetPluginFactory");

    if (getFactory == nullptr)
        return {};

    return IPtr<IPluginFactory> (getFactory(), false);
}

void* Vst3Module::findSymbol (const char* name) const
{
    return libraryHandle != nullptr ? dlsym (libraryHandle, name) : nullptr;
}

PFactoryInfo Vst3Module::getFactoryInfo() const
{
    PFactoryInfo info {};

    if (factory->getFactoryInfo (&info) != kResultOk)
        throw HarnessError ("the factory gives no factory information");

    return info;
}

int Vst3Module::getNumClasses() const
{
    return (int) factory->countClasses();
}

ClassRecord Vst3Module::getClassRecord (int index) const
{
    ClassRecord record;
    record.index = index;
    record.infoResult = factory->getClassInfo (index, &record.info);
    record.id = toClassId (record.info.cid);

    if (FUnknownPtr<IPluginFactory2> factory2 { factory })
        record.info2Result = factory2->getClassInfo2 (index, &record.info2);

    if (FUnknownPtr<IPluginFactory3> factory3 { factory })
        record.infoWResult = factory3->getClassInfoUnicode (index, &record.infoW);

    return record;
}

std::vector<ClassRecord> Vst3Module::getClassRecords() const
{
    std::vector<ClassRecord> records;

    for (int i = 0; i < getNumClasses(); ++i)
        records.push_back (getClassRecord (i));

    return records;
}

std::optional<ClassRecord> Vst3Module::findClass (const std::string& category) const
{
    for (auto& record : getClassRecords())
        if (record.infoResult == kResultOk && record.getCategory() == category)
            return record;

    return std::nullopt;
}

void* Vst3Module::createInstance (const ClassId& classId, const TUID iid) const
{
    TUID cid;
    copyToTuid (classId, cid);

    void* object = nullptr;

    if (factory->createInstance (cid, iid, &object) != kResultOk)
        return nullptr;

    return object;
}

} // namespace vst3harness
