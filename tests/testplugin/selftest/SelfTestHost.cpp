#include "SelfTestHost.h"

#include <algorithm>
#include <cstring>

namespace selftest
{

namespace
{
    SelfTestHost* currentHost = nullptr;
}

SelfTestHost::SelfTestHost()
{
    currentHost = this;
    timeInfo.samplePos = 1024.0;
    timeInfo.sampleRate = 48000.0;
    timeInfo.ppqPos = 2.5;
    timeInfo.tempo = 133.0;
    timeInfo.timeSigNumerator = 3;
    timeInfo.timeSigDenominator = 4;
    timeInfo.samplesToNextClock = 17;
    timeInfo.flags = (1 << 1) | (1 << 9) | (1 << 10);   // playing, ppqPos valid, tempo valid
}

SelfTestHost::~SelfTestHost()
{
    currentHost = nullptr;
}

VstIntPtr SelfTestHost::callback (AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float opt)
{
    auto* host = currentHost;

    if (host == nullptr)
        return 0;

    const HostCall call { effect, opcode, index, value, opt, std::this_thread::get_id(),
                          effect != nullptr ? effect->initialDelay : 0 };

    {
        const std::lock_guard<std::mutex> sl (host->lock);
        host->calls.push_back (call);
    }

    if (host->onCall)
        host->onCall (call);

    switch (opcode)
    {
        case vst2opcodes::audioMasterVersion:    return 2400;
        case vst2opcodes::audioMasterGetTime:    return host->answersTime ? (VstIntPtr) &host->timeInfo : 0;
        case vst2opcodes::audioMasterSizeWindow: return host->sizeWindowAnswer;
        default:                 return 0;
    }
}

std::vector<HostCall> SelfTestHost::getCalls()
{
    const std::lock_guard<std::mutex> sl (lock);
    return calls;
}

std::vector<HostCall> SelfTestHost::getCalls (int opcode)
{
    auto all = getCalls();
    all.erase (std::remove_if (all.begin(), all.end(), [=] (auto& c) { return c.opcode != opcode; }), all.end());
    return all;
}

//==============================================================================
TestPluginFixture::TestPluginFixture()
{
    control.reset();
    pluginMain = reinterpret_cast<MainFunction> (dlsym (control.getLibraryHandle(), "VSTPluginMain"));
}

TestPluginFixture::~TestPluginFixture()
{
    host.onCall = nullptr;
    control.fn.tp_clearTriggeredReports();

    // Close what the test left open; an effect that a test closed itself is no
    // longer among the live ones.
    for (auto* e : created)
        for (int i = 0; i < control.fn.tp_getLiveEffectCount(); ++i)
            if (control.fn.tp_getEffect (control.fn.tp_getLiveEffectId (i)) == e)
                e->dispatcher (e, vst2opcodes::effClose, 0, 0, nullptr, 0.0f);

    control.reset();
}

AEffect* TestPluginFixture::createEffect()
{
    auto* e = pluginMain (&SelfTestHost::callback);

    if (e != nullptr && e->magic == 0x56737450)
        created.push_back (e);

    effect = e;
    return e;
}

AEffect* TestPluginFixture::openEffect()
{
    auto* e = createEffect();

    if (e != nullptr)
        e->dispatcher (e, vst2opcodes::effOpen, 0, 0, nullptr, 0.0f);

    return e;
}

void TestPluginFixture::closeEffect (AEffect*& e)
{
    created.erase (std::remove (created.begin(), created.end(), e), created.end());
    e->dispatcher (e, vst2opcodes::effClose, 0, 0, nullptr, 0.0f);
    e = nullptr;
}

VstIntPtr TestPluginFixture::dispatch (int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

std::string TestPluginFixture::getText (int opcode, int index)
{
    char buffer[256] = {};
    dispatch (opcode, index, 0, buffer);
    return buffer;
}

//==============================================================================
std::vector<float> readFloats (const std::vector<uint8_t>& bytes, size_t offset, size_t count)
{
    std::vector<float> values (count);

    if (offset + 4 * count <= bytes.size())
        std::memcpy (values.data(), bytes.data() + offset, 4 * count);

    return values;
}

int32_t readInt32 (const std::vector<uint8_t>& bytes, size_t offset)
{
    int32_t value = 0;

    if (offset + 4 <= bytes.size())
        std::memcpy (&value, bytes.data() + offset, 4);

    return value;
}

} // namespace selftest
