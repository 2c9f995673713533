/*
    A minimal VST 2 host for the self-tests: it loads the test plug-in module, calls
    VSTPluginMain with its own callback and records every host call it gets.

    The opcode numbers are written out here on purpose, independently of the
    plug-in's own table, so that the tests pin the documented VST 2.4 values.
*/

#pragma once

#include <pluginterfaces/vst2.x/aeffectx.h>

#include "TestPluginControl.h"
#include "Vst2Opcodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace selftest
{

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
    AEffect* openEffect();   // created and sent vst2opcodes::effOpen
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
