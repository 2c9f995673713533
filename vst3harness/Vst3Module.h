#pragma once

#include "ClassId.h"
#include "HostApplication.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vst3harness
{

/** Everything a factory says about one of its classes, asked in all three ways. */
struct ClassRecord
{
    int index = -1;
    ClassId id {};

    Steinberg::tresult infoResult = Steinberg::kNotImplemented;
    Steinberg::PClassInfo info {};

    /** Results stay kNoInterface when the factory lacks IPluginFactory2 or 3. */
    Steinberg::tresult info2Result = Steinberg::kNoInterface;
    Steinberg::PClassInfo2 info2 {};

    Steinberg::tresult infoWResult = Steinberg::kNoInterface;
    Steinberg::PClassInfoW infoW {};

    std::string getCategory() const;
    std::string getName() const;
};

/** A loaded VST3 module: the bundle's shared object, entered with ModuleEntry, and the
    factory it hands out.

    The module gives its factory our host application as context (IPluginFactory3) and
    stays loaded until the last owner lets go. Plug-in instances keep a shared pointer to
    their module, so the library cannot go away under them. Destruction releases the
    factory, calls ModuleExit and closes the library, in that order.
*/
class Vst3Module
{
public:
    /** Loads <bundle>/Contents/x86_64-linux/<bundle name>.so and enters it. Throws
        HarnessError when the library will not load, lacks an entry point, refuses
        ModuleEntry or has no factory.
    */
    static std::shared_ptr<Vst3Module> load (const std::string& bundlePath);

    /** Where a bundle keeps its shared object on this platform. */
    static std::string getBinaryPath (const std::string& bundlePath);

    ~Vst3Module();

    Vst3Module (const Vst3Module&) = delete;
    Vst3Module& operator= (const Vst3Module&) = delete;

    const std::string& getBundlePath() const noexcept   { return bundlePath; }
    const std::string& getBinaryPath() const noexcept   { return binaryPath; }
    void* getLibraryHandle() const noexcept             { return libraryHandle; }

    /** The factory this module obtained when it was loaded. */
    Steinberg::IPluginFactory& getFactory() const noexcept  { return *factory; }

    /** Calls the bundle's GetPluginFactory again. The result carries a new reference
        that the caller owns, as with any host.
    */
    Steinberg::IPtr<Steinberg::IPluginFactory> callGetPluginFactory() const;

    /** The address of an exported symbol, or nullptr. */
    void* findSymbol (const char* name) const;

    HostApplication& getHostApplication() const noexcept  { return *hostApplication; }

    Steinberg::PFactoryInfo getFactoryInfo() const;
    int getNumClasses() const;
    ClassRecord getClassRecord (int index) const;
    std::vector<ClassRecord> getClassRecords() const;

    /** The first class of the category (kVstAudioEffectClass and the like). */
    std::optional<ClassRecord> findClass (const std::string& category) const;

    /** Asks the factory for an instance of a class through an interface; nullptr
        when the factory refuses.
    */
    template <typename Interface>
    Steinberg::IPtr<Interface> createInstance (const ClassId& classId) const
    {
        return Steinberg::IPtr<Interface> (static_cast<Interface*> (createInstance (classId, Interface::iid)), false);
    }

    void* createInstance (const ClassId& classId, const Steinberg::TUID iid) const;

private:
    Vst3Module (std::string bundlePath, std::string binaryPath);

    const std::string bundlePath, binaryPath;
    void* libraryHandle = nullptr;
    bool entered = false;
    Steinberg::IPtr<HostApplication> hostApplication;
    Steinberg::IPtr<Steinberg::IPluginFactory> factory;
};

} // namespace vst3harness
