#include "Vst3Plugin.h"

#include "HarnessError.h"
#include "MemoryStream.h"
#include "Strings.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace vst3harness
{

using namespace Steinberg;

namespace
{
    Vst::ProcessContext makeDefaultContext (double sampleRate)
    {
        Vst::ProcessContext context {};
        context.state = Vst::ProcessContext::kTempoValid
                      | Vst::ProcessContext::kTimeSigValid
                      | Vst::ProcessContext::kProjectTimeMusicValid
                      | Vst::ProcessContext::kBarPositionValid
                      | Vst::ProcessContext::kContTimeValid;
        context.sampleRate = sampleRate;
        context.tempo = 120.0;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        return context;
    }
}

//==============================================================================
std::unique_ptr<Vst3Plugin> Vst3Plugin::create (std::shared_ptr<Vst3Module> module, Options options)
{
    if (module == nullptr)
        throw HarnessError ("no module");

    const auto record = module->findClass (kVstAudioEffectClass);

    if (! record.has_value())
        throw HarnessError (module->getBundlePath() + " has no audio effect class");

    return std::make_unique<Vst3Plugin> (std::move (module), record->id, options);
}

Vst3Plugin::Vst3Plugin (std::shared_ptr<Vst3Module> moduleToUse, const ClassId& componentClass, Options optionsToUse)
    : module (std::move (moduleToUse)),
      options (optionsToUse),
      componentHandler (makeHostObject<ComponentHandler>()),
      processSetup (makeProcessSetup (44100.0, 1024)),
      processContext (makeDefaultContext (44100.0))
{
    if (module == nullptr)
        throw HarnessError ("no module");

    try
    {
        component = module->createInstance<Vst::IComponent> (componentClass);

        if (component == nullptr)
            throw HarnessError ("the factory creates no component of class " + toHexString (componentClass));

        if (component->initialize (static_cast<Vst::IHostApplication*> (&getHostApplication())) != kResultOk)
            throw HarnessError ("the component refuses to initialise");

        componentInitialised = true;
        processor = FUnknownPtr<Vst::IAudioProcessor> (component);

        if (processor == nullptr)
            throw HarnessError ("the component has no IAudioProcessor");

        createController();
        connect();

        if (options.syncControllerWithComponent)
            syncController();

        if (options.activateDefaultBuses)
            activateDefaultBuses();
    }
    catch (...)
    {
        release();
        throw;
    }
}

Vst3Plugin::~Vst3Plugin()
{
    release();
}

void Vst3Plugin::createController()
{
    // A plug-in may be its own controller; then there is nothing to create or connect.
    controller = FUnknownPtr<Vst::IEditController> (component);

    if (controller != nullptr)
    {
        controllerIsComponent = true;
    }
    else
    {
        TUID controllerClass {};

        if (component->getControllerClassId (controllerClass) != kResultTrue)
            return;

        controller = module->createInstance<Vst::IEditController> (toClassId (controllerClass));

        if (controller == nullptr)
            throw HarnessError ("the factory creates no controller of class " + toHexString (toClassId (controllerClass)));

        if (controller->initialize (static_cast<Vst::IHostApplication*> (&getHostApplication())) != kResultOk)
            throw HarnessError ("the controller refuses to initialise");

        controllerInitialised = true;
    }

    controller->setComponentHandler (componentHandler);
}

void Vst3Plugin::connect()
{
    if (controller == nullptr || controllerIsComponent)
        return;

    componentConnection = FUnknownPtr<Vst::IConnectionPoint> (component);
    controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (controller);

    if (componentConnection == nullptr || controllerConnection == nullptr)
        return;

    if (options.connection == Connection::direct)
    {
        componentConnection->connect (controllerConnection);
        controllerConnection->connect (componentConnection);
    }
    else
    {
        componentProxy = makeHostObject<ConnectionProxy> (componentConnection);
        controllerProxy = makeHostObject<ConnectionProxy> (controllerConnection);
        componentProxy->connectTo (controllerConnection);
        controllerProxy->connectTo (componentConnection);
    }

    connected = true;
}

void Vst3Plugin::disconnect()
{
    if (! connected)
        return;

    connected = false;

    if (options.connection == Connection::direct)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }
    else
    {
        componentProxy->disconnectFromDestination();
        controllerProxy->disconnectFromDestination();
    }
}

void Vst3Plugin::syncController()
{
    if (controller == nullptr || controllerIsComponent)
        return;

    auto stream = makeHostObject<MemoryStream>();

    if (component->getState (stream) != kResultOk)
        return;

    stream->seek (0, IBStream::kIBSeekSet, nullptr);
    controller->setComponentState (stream);
}

void Vst3Plugin::releaseComponent()
{
    if (processing)
        setProcessing (false);

    if (active)
        setActive (false);

    disconnect();

    if (componentInitialised && ! controllerIsComponent)
    {
        component->terminate();
        componentInitialised = false;
        componentProxy = nullptr;
        componentConnection = nullptr;
        processor = nullptr;
        component = nullptr;
    }
}

void Vst3Plugin::release()
{
    if (processing)
        setProcessing (false);

    if (active)
        setActive (false);

    disconnect();

    if (controllerInitialised)
        controller->terminate();

    if (componentInitialised)
        component->terminate();

    controllerInitialised = componentInitialised = false;

    componentProxy = nullptr;
    controllerProxy = nullptr;
    componentConnection = nullptr;
    controllerConnection = nullptr;
    controller = nullptr;
    processor = nullptr;
    component = nullptr;
}

//==============================================================================
int Vst3Plugin::getBusCount (Vst::MediaType type, Vst::BusDirection direction) const
{
    return (int) component->getBusCount (type, direction);
}

std::optional<Vst::BusInfo> Vst3Plugin::getBusInfo (Vst::MediaType type, Vst::BusDirection direction, int index) const
{
    Vst::BusInfo info {};

    if (component->getBusInfo (type, direction, index, info) != kResultTrue)
        return std::nullopt;

    return info;
}

std::optional<Vst::SpeakerArrangement> Vst3Plugin::getBusArrangement (Vst::BusDirection direction, int index) const
{
    Vst::SpeakerArrangement arrangement = 0;

    if (processor->getBusArrangement (direction, index, arrangement) != kResultTrue)
        return std::nullopt;

    return arrangement;
}

tresult Vst3Plugin::setBusArrangements (std::vector<Vst::SpeakerArrangement> inputs,
                                        std::vector<Vst::SpeakerArrangement> outputs)
{
    return processor->setBusArrangements (inputs.empty() ? nullptr : inputs.data(), (int32) inputs.size(),
                                          outputs.empty() ? nullptr : outputs.data(), (int32) outputs.size());
}

tresult Vst3Plugin::activateBus (Vst::MediaType type, Vst::BusDirection direction, int index, bool shouldBeActive)
{
    return component->activateBus (type, direction, index, shouldBeActive);
}

void Vst3Plugin::activateDefaultBuses()
{
    for (auto type : { Vst::kAudio, Vst::kEvent })
        for (auto direction : { Vst::kInput, Vst::kOutput })
            for (int bus = 0; bus < getBusCount (type, direction); ++bus)
                if (const auto info = getBusInfo (type, direction, bus); info && (info->flags & Vst::BusInfo::kDefaultActive) != 0)
                    activateBus (type, direction, bus, true);
}

//==============================================================================
Vst::ProcessSetup Vst3Plugin::makeProcessSetup (double sampleRate, int maxSamplesPerBlock, int32 processMode)
{
    Vst::ProcessSetup setup {};
    setup.processMode = processMode;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = maxSamplesPerBlock;
    setup.sampleRate = sampleRate;
    return setup;
}

tresult Vst3Plugin::setupProcessing (const Vst::ProcessSetup& setup)
{
    auto copy = setup;
    const auto result = processor->setupProcessing (copy);

    if (result == kResultOk)
    {
        processSetup = setup;
        processContext.sampleRate = setup.sampleRate;
    }

    return result;
}

tresult Vst3Plugin::setActive (bool shouldBeActive)
{
    const auto result = component->setActive (shouldBeActive);

    // Deactivation counts whatever the plug-in answers: a host does not retry it.
    if (result == kResultOk || ! shouldBeActive)
        active = shouldBeActive;

    return result;
}

tresult Vst3Plugin::setProcessing (bool shouldProcess)
{
    const auto result = processor->setProcessing (shouldProcess);

    if (result == kResultOk || result == kNotImplemented || ! shouldProcess)
        processing = shouldProcess;

    return result;
}

void Vst3Plugin::startProcessing (const Vst::ProcessSetup& setup)
{
    if (setupProcessing (setup) != kResultOk)
        throw HarnessError ("the plug-in refuses the processing setup");

    if (setActive (true) != kResultOk)
        throw HarnessError ("the plug-in refuses to become active");

    setProcessing (true);
}

void Vst3Plugin::stopProcessing()
{
    if (processing)
        setProcessing (false);

    if (active)
        setActive (false);
}

std::unique_ptr<AudioBuffers> Vst3Plugin::createAudioBuffers (int maxSamplesPerBlock) const
{
    const auto channelCounts = [this] (Vst::BusDirection direction)
    {
        std::vector<int> counts;

        for (int bus = 0; bus < getBusCount (Vst::kAudio, direction); ++bus)
        {
            if (const auto arrangement = getBusArrangement (direction, bus))
                counts.push_back (Vst::SpeakerArr::getChannelCount (*arrangement));
            else if (const auto info = getBusInfo (Vst::kAudio, direction, bus))
                counts.push_back ((int) info->channelCount);
            else
                counts.push_back (0);
        }

        return counts;
    };

    return std::make_unique<AudioBuffers> (channelCounts (Vst::kInput), channelCounts (Vst::kOutput), maxSamplesPerBlock);
}

tresult Vst3Plugin::process (AudioBuffers& audio, const Block& block)
{
    if (processSetup.symbolicSampleSize != Vst::kSample32)
        throw HarnessError ("the harness processes 32-bit samples only");

    if (block.numSamples < 0 || block.numSamples > audio.getMaxSamplesPerBlock())
        throw HarnessError ("a block of " + std::to_string (block.numSamples) + " samples does not fit the buffers");

    Vst::ProcessData data {};
    data.processMode = processSetup.processMode;
    data.symbolicSampleSize = Vst::kSample32;
    data.numSamples = block.numSamples;
    data.numInputs = audio.getNumInputBuses();
    data.numOutputs = audio.getNumOutputBuses();
    data.inputs = audio.getInputBusBuffers();
    data.outputs = audio.getOutputBusBuffers();
    data.inputParameterChanges = block.inputParameterChanges;
    data.outputParameterChanges = block.outputParameterChanges;
    data.inputEvents = block.inputEvents;
    data.outputEvents = block.outputEvents;
    data.processContext = sendsProcessContext ? &processContext : nullptr;

    const auto result = processor->process (data);

    if (transportAdvances)
        advanceTransport (block.numSamples);

    return result;
}

void Vst3Plugin::advanceTransport (int numSamples)
{
    processContext.continousTimeSamples += numSamples;

    if ((processContext.state & Vst::ProcessContext::kPlaying) == 0)
        return;

    processContext.projectTimeSamples += numSamples;

    if (processContext.sampleRate > 0.0)
        processContext.projectTimeMusic += numSamples / processContext.sampleRate * processContext.tempo / 60.0;
}

//==============================================================================
std::vector<std::uint8_t> Vst3Plugin::getComponentState() const
{
    auto stream = makeHostObject<MemoryStream>();

    if (component->getState (stream) != kResultOk)
        throw HarnessError ("the component gives no state");

    return stream->getData();
}

std::vector<std::uint8_t> Vst3Plugin::getControllerState() const
{
    if (controller == nullptr || controllerIsComponent)
        return {};

    auto stream = makeHostObject<MemoryStream>();

    if (controller->getState (stream) != kResultOk)
        throw HarnessError ("the controller gives no state");

    return stream->getData();
}

tresult Vst3Plugin::restoreComponentState (const std::vector<std::uint8_t>& state)
{
    const auto result = component->setState (makeHostObject<MemoryStream> (state));

    if (controller != nullptr && ! controllerIsComponent)
        controller->setComponentState (makeHostObject<MemoryStream> (state));

    return result;
}

tresult Vst3Plugin::restoreControllerState (const std::vector<std::uint8_t>& state)
{
    if (controller == nullptr)
        return kResultFalse;

    return controller->setState (makeHostObject<MemoryStream> (state));
}

//==============================================================================
int Vst3Plugin::getParameterCount() const
{
    return controller != nullptr ? (int) controller->getParameterCount() : 0;
}

std::optional<Vst::ParameterInfo> Vst3Plugin::getParameterInfo (int index) const
{
    Vst::ParameterInfo info {};

    if (controller == nullptr || controller->getParameterInfo (index, info) != kResultTrue)
        return std::nullopt;

    return info;
}

std::vector<Vst::ParameterInfo> Vst3Plugin::getParameterInfos() const
{
    std::vector<Vst::ParameterInfo> infos;

    for (int i = 0; i < getParameterCount(); ++i)
        if (auto info = getParameterInfo (i))
            infos.push_back (*info);

    return infos;
}

std::optional<Vst::ParameterInfo> Vst3Plugin::findParameter (Vst::ParamID id) const
{
    for (int i = 0; i < getParameterCount(); ++i)
        if (auto info = getParameterInfo (i); info.has_value() && info->id == id)
            return info;

    return std::nullopt;
}

std::string Vst3Plugin::getParameterText (Vst::ParamID id, Vst::ParamValue normalisedValue) const
{
    Vst::String128 text {};

    if (controller == nullptr || controller->getParamStringByValue (id, normalisedValue, text) != kResultTrue)
        return {};

    return toUtf8 (text);
}

//==============================================================================
std::string getTitle (const Vst::ParameterInfo& info)       { return toUtf8 (info.title); }
std::string getShortTitle (const Vst::ParameterInfo& info)  { return toUtf8 (info.shortTitle); }
std::string getUnits (const Vst::ParameterInfo& info)       { return toUtf8 (info.units); }
std::string getName (const Vst::BusInfo& info)              { return toUtf8 (info.name); }

} // namespace vst3harness
