#pragma once

#include "AudioBuffers.h"
#include "ComponentHandler.h"
#include "EventList.h"
#include "Messages.h"
#include "ParameterChanges.h"
#include "Vst3Module.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vst3harness
{

/** How the harness connects a plug-in's component and controller. */
enum class PluginConnection
{
    direct,         // component and controller get each other's IConnectionPoint
    throughProxies  // each gets a host proxy that only passes messages on
};

struct PluginOptions
{
    PluginConnection connection = PluginConnection::direct;

    /** Hands the component's state to the controller once connected, as a host
        does when it creates a plug-in.
    */
    bool syncControllerWithComponent = true;

    /** Activates every bus the plug-in marks kDefaultActive once created, as hosts do;
        buses stay inactive until a host activates them.
    */
    bool activateDefaultBuses = true;
};

//==============================================================================
/** One plug-in instance as a host drives it: the component (IComponent and
    IAudioProcessor) and its edit controller, created from a module's factory,
    initialised with the module's host application, given our component handler,
    connected to each other, brought in step with each other's state and given their
    default buses (each step as PluginOptions asks).

    The calls of the VST3 interfaces are all reachable; the member functions add what a
    host adds around them (streams, buffers, bookkeeping of the processing state) and
    leave the judgement of results to the caller. Destruction tears down in the order a
    host must: processing off, inactive, disconnected, controller terminated, component
    terminated, both released. The module stays loaded while an instance lives.

    An instance is meant for one thread at a time, like a host's message thread;
    process() may run on another thread while the rest waits.
*/
class Vst3Plugin
{
public:
    using Connection = PluginConnection;
    using Options = PluginOptions;

    /** Creates the module's first audio effect class. Throws HarnessError when the
        module has none or the instance cannot be created and initialised.
    */
    static std::unique_ptr<Vst3Plugin> create (std::shared_ptr<Vst3Module> module, Options options = {});

    Vst3Plugin (std::shared_ptr<Vst3Module> module, const ClassId& componentClass, Options options = {});
    ~Vst3Plugin();

    Vst3Plugin (const Vst3Plugin&) = delete;
    Vst3Plugin& operator= (const Vst3Plugin&) = delete;

    //==============================================================================
    Vst3Module& getModule() const noexcept                          { return *module; }
    HostApplication& getHostApplication() const noexcept            { return module->getHostApplication(); }
    ComponentHandler& getComponentHandler() const noexcept          { return *componentHandler; }

    Steinberg::Vst::IComponent& getComponent() const noexcept        { return *component; }
    Steinberg::Vst::IAudioProcessor& getProcessor() const noexcept   { return *processor; }

    /** nullptr when the plug-in has no controller. */
    Steinberg::Vst::IEditController* getController() const noexcept  { return controller; }

    /** Another interface of the component or the controller, or nullptr. */
    template <typename Interface>
    Steinberg::IPtr<Interface> queryComponent() const   { return Steinberg::FUnknownPtr<Interface> (component); }

    template <typename Interface>
    Steinberg::IPtr<Interface> queryController() const  { return Steinberg::FUnknownPtr<Interface> (controller); }

    /** The proxies between component and controller, or nullptr with direct connection. */
    const ConnectionProxy* getComponentToControllerProxy() const noexcept  { return componentProxy; }
    const ConnectionProxy* getControllerToComponentProxy() const noexcept  { return controllerProxy; }

    //==============================================================================
    int getBusCount (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction) const;

    /** The bus description, or nothing when the plug-in refuses to give one. */
    std::optional<Steinberg::Vst::BusInfo> getBusInfo (Steinberg::Vst::MediaType type,
                                                       Steinberg::Vst::BusDirection direction,
                                                       int index) const;

    std::optional<Steinberg::Vst::SpeakerArrangement> getBusArrangement (Steinberg::Vst::BusDirection direction,
                                                                         int index) const;

    Steinberg::tresult setBusArrangements (std::vector<Steinberg::Vst::SpeakerArrangement> inputs,
                                           std::vector<Steinberg::Vst::SpeakerArrangement> outputs);

    Steinberg::tresult activateBus (Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection direction,
                                    int index, bool shouldBeActive);

    /** Activates the audio and event buses that the plug-in marks kDefaultActive. */
    void activateDefaultBuses();

    //==============================================================================
    static Steinberg::Vst::ProcessSetup makeProcessSetup (double sampleRate, int maxSamplesPerBlock,
                                                          Steinberg::int32 processMode = Steinberg::Vst::kRealtime);

    const Steinberg::Vst::ProcessSetup& getProcessSetup() const noexcept    { return processSetup; }
    Steinberg::tresult setupProcessing (const Steinberg::Vst::ProcessSetup& setup);
    Steinberg::tresult setActive (bool shouldBeActive);
    Steinberg::tresult setProcessing (bool shouldProcess);

    bool isActive() const noexcept          { return active; }
    bool isProcessing() const noexcept      { return processing; }

    /** setupProcessing, setActive (true) and setProcessing (true), as a host starts a
        plug-in. Throws HarnessError when the plug-in refuses the setup or activation;
        a refused setProcessing is allowed (the interface permits kNotImplemented).
    */
    void startProcessing (const Steinberg::Vst::ProcessSetup& setup);
    void stopProcessing();

    /** The transport the next block carries: tests set tempo, position, play state.
        The sample rate follows setupProcessing.
    */
    Steinberg::Vst::ProcessContext& getProcessContext() noexcept    { return processContext; }

    /** Whether each processed block moves the transport position on while playing
        (on by default).
    */
    void setTransportAdvancesWithBlocks (bool shouldAdvance) noexcept     { transportAdvances = shouldAdvance; }

    /** Whether blocks carry the process context at all (on by default). */
    void setSendsProcessContext (bool shouldSend) noexcept                { sendsProcessContext = shouldSend; }

    /** Buffers for all audio buses with the channel counts of their current
        arrangements.
    */
    std::unique_ptr<AudioBuffers> createAudioBuffers (int maxSamplesPerBlock) const;

    struct Block
    {
        int numSamples = 0;
        ParameterChanges* inputParameterChanges = nullptr;
        ParameterChanges* outputParameterChanges = nullptr;
        EventList* inputEvents = nullptr;
        EventList* outputEvents = nullptr;
    };

    /** Processes one block of 32-bit samples from the buffers' inputs into their
        outputs. Throws HarnessError for a block larger than the buffers or a setup
        with 64-bit samples.
    */
    Steinberg::tresult process (AudioBuffers& audio, const Block& block);
    Steinberg::tresult process (AudioBuffers& audio, int numSamples)    { return process (audio, Block { numSamples }); }

    //==============================================================================
    /** The component's state. Throws HarnessError when the plug-in refuses. */
    std::vector<std::uint8_t> getComponentState() const;

    /** The controller's own state; empty without a controller. Throws HarnessError when
        the controller refuses.
    */
    std::vector<std::uint8_t> getControllerState() const;

    /** Restores a component state the way a host loads a project: setState on the
        component, then setComponentState on the controller with the same bytes.
        Returns the component's answer.
    */
    Steinberg::tresult restoreComponentState (const std::vector<std::uint8_t>& state);
    Steinberg::tresult restoreControllerState (const std::vector<std::uint8_t>& state);

    //==============================================================================
    int getParameterCount() const;
    std::optional<Steinberg::Vst::ParameterInfo> getParameterInfo (int index) const;
    std::vector<Steinberg::Vst::ParameterInfo> getParameterInfos() const;
    std::optional<Steinberg::Vst::ParameterInfo> findParameter (Steinberg::Vst::ParamID id) const;

    /** The controller's display text of a value of a parameter. */
    std::string getParameterText (Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalisedValue) const;

    //==============================================================================
    /** Tears the instance down now; later calls and the destructor do nothing more. */
    void release();

    /** Releases the component alone, as a host may before it lets go of the edit
        controller: processing off, inactive, disconnected, terminated, released. The
        controller stays until release(); only calls on the controller are meant for
        the time in between.
    */
    void releaseComponent();

private:
    void createController();
    void connect();
    void disconnect();
    void syncController();
    void advanceTransport (int numSamples);

    std::shared_ptr<Vst3Module> module;
    const Options options;
    Steinberg::IPtr<ComponentHandler> componentHandler;

    Steinberg::IPtr<Steinberg::Vst::IComponent> component;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processor;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller;
    bool controllerIsComponent = false, componentInitialised = false, controllerInitialised = false;

    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;
    Steinberg::IPtr<ConnectionProxy> componentProxy, controllerProxy;
    bool connected = false;

    Steinberg::Vst::ProcessSetup processSetup;
    Steinberg::Vst::ProcessContext processContext {};
    bool active = false, processing = false;
    bool transportAdvances = true, sendsProcessContext = true;
};

/** UTF-8 versions of a parameter's texts. */
std::string getTitle (const Steinberg::Vst::ParameterInfo& info);
std::string getShortTitle (const Steinberg::Vst::ParameterInfo& info);
std::string getUnits (const Steinberg::Vst::ParameterInfo& info);

/** The UTF-8 name of a bus. */
std::string getName (const Steinberg::Vst::BusInfo& info);

} // namespace vst3harness
