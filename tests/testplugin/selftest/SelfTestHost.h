/*
    A minimal VST 2 host for the self-tests: it loads the test plug-in module, calls
    VSTPluginMain with its own callback and records every host call it gets.

    The opcode numbers are written out here on purpose, independently of the
    plug-in's own table, so that the tests pin the documented VST 2.4 values.
*/

#pragma once

#include <pluginterfaces/vst2.x/aeffectx.h>

#include "TestPluginControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace selftest
{

namespace op
{
    enum : int
    {
        open = 0, close = 1, setProgram = 2, getProgram = 3, setProgramName = 4, getProgramName = 5,
        getParamLabel = 6, getParamDisplay = 7, getParamName = 8, setSampleRate = 10, setBlockSize = 11,
        mainsChanged = 12, editGetRect = 13, editOpen = 14, editClose = 15, editIdle = 19,
        getChunk = 23, setChunk = 24, processEvents = 25, canBeAutomated = 26, string2Parameter = 27,
        getProgramNameIndexed = 29, getInputProperties = 33, getOutputProperties = 34, getPlugCategory = 35,
        setSpeakerArrangement = 42, setBypass = 44, getEffectName = 45, getVendorString = 47,
        getProductString = 48, getVendorVersion = 49, canDo = 51, getTailSize = 52, idle = 53,
        getParameterProperties = 56, getVstVersion = 58, beginSetProgram = 67, endSetProgram = 68,
        getSpeakerArrangement = 69, startProcess = 71, stopProcess = 72, setProcessPrecision = 77
    };
}

namespace hostOp
{
    enum : int
    {
        automate = 0, version = 1, idle = 3, getTime = 7,
        ioChanged = 13, sizeWindow = 15, updateDisplay = 42, beginEdit = 43, endEdit = 44
    };
}

struct HostCall
{
    AEffect* effect = nullptr;
    int opcode = 0, index = 0;
    VstIntPtr value = 0;
    float opt = 0.0f;
    std::thread::id thread;
    int initialDelayAtCall = 0;   // the effect's initialDelay when the call arrived
};

/** The host side: one per test, reached from the static callback. */
class SelfTestHost
{
public:
    SelfTestHost();
    ~SelfTestHost();

    static VstIntPtr callback (AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    std::vector<HostCall> getCalls();
    std::vector<HostCall> getCalls (int opcode);

    VstTimeInfo timeInfo {};
    bool answersTime = true;
    VstIntPtr sizeWindowAnswer = 1;
    /** Runs inside the callback, after the call has been recorded. */
    std::function<void (const HostCall&)> onCall;

private:
    std::mutex lock;
    std::vector<HostCall> calls;
};

using MainFunction = AEffect* (*) (audioMasterCallback);

/** Loads the module, resets its script, and creates and closes effects. */
class TestPluginFixture : public ::testing::Test
{
protected:
    TestPluginFixture();
    ~TestPluginFixture() override;

    AEffect* createEffect();
    AEffect* openEffect();   // created and sent op::open
    void closeEffect (AEffect*&);

    VstIntPtr dispatch (int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f);
    std::string getText (int opcode, int index);

    TestPluginControl control { TEST_PLUGIN_PATH };
    SelfTestHost host;
    MainFunction pluginMain = nullptr;
    AEffect* effect = nullptr;   // the effect dispatch () talks to

private:
    std::vector<AEffect*> created;
};

/** The float values of a chunk record or a whole chunk, read in native byte order. */
std::vector<float> readFloats (const std::vector<uint8_t>& bytes, size_t offset, size_t count);
int32_t readInt32 (const std::vector<uint8_t>& bytes, size_t offset);

} // namespace selftest
