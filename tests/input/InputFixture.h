/*
 * Brings the input system up before a test and takes it down afterwards, so that a test can queue
 * device events, step a frame and look at the result. Scene and input system share one main-thread
 * queue, so queued events have no effect until Frame() or a drain of `pump`. The transmitter and
 * the Constants flags are static and outlive a test, which is why SetUp sets them and TearDown
 * undoes them.
 */
#pragma once
// A headless scene whose pump phase runs the input system, with a keyboard,
// a mouse and a touchscreen, and the transmitter installed from the real
// action set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/Constants.h"
#include "input/Input_Transmitting.h"
#include "platform/Cursor.h"
#include "platform/InputSystem.h"
#include "platform/MainThreadQueue.h"
#include "platform/Scene.h"

namespace InputTest {

using namespace Tarnwick::Platform;
using Tarnwick::Input::Input_Transmitting;

inline std::string DataPath(const std::string& file) { return std::string(TARNWICK_TEST_DATA_DIR) + "/" + file; }

class InputFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Oskan::Constants::mobilePlatform = false;
        Oskan::Constants::enteringUI = false;
        Oskan::Constants::SetMenuState(Oskan::MenuState::GameMenu, false);
        scene.SetMainThreadQueue(&pump);
        input.ScheduleUpdatesOn(&pump);
        keyboard = input.AddDevice(DeviceLayout::Keyboard);
        mouse = input.AddDevice(DeviceLayout::Mouse);
        touch = input.AddDevice(DeviceLayout::Touchscreen);
        Input_Transmitting::Install(input, cursor, DataPath("input_actions.json"));
        Input_Transmitting::Enable();
    }
    void TearDown() override {
        Input_Transmitting::Uninstall();
        Oskan::Constants::mobilePlatform = false;
        Oskan::Constants::enteringUI = false;
    }

    // The step is part of the expected numbers: a speed of 4 gives 4 × 0.02 = 0.08 per frame.
    void Frame() { scene.Step(0.02f); }
    // Press and release get a frame each, so they are seen as two separate updates.
    void Tap(Key key) {
        input.QueueKey(keyboard, key, true);
        Frame();
        input.QueueKey(keyboard, key, false);
        Frame();
    }

    Scene scene{"Battle", 7};
    MainThreadQueue pump;
    InputSystem input;
    Cursor cursor;
    DeviceId keyboard = 0, mouse = 0, touch = 0;
};

}  // namespace InputTest
