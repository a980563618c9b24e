// One application object for a whole test program, created before the first test.
//
// A main frame that a test destroys asks the loop to quit, as the program's end does; a
// quit request left queued would end every later modal loop of the test program at once.
// So after each test and each suite the queued events are handled with a pump, which takes such a
// request without ending anything.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/application.h"

namespace ui_test {

class QueuedQuitTaker : public ::testing::EmptyTestEventListener {
public:
    void OnTestEnd(const ::testing::TestInfo&) override { Take(); }
    // A suite's own tear-down runs after its last test has ended.
    void OnTestSuiteEnd(const ::testing::TestSuite&) override { Take(); }

private:
    static void Take() {
        if (platform::ui::Application* app = platform::ui::Application::Instance())
            app->PumpEvents(0, nullptr, [] { return true; });
    }
};

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        app_ = std::make_unique<platform::ui::Application>(argc_, argv_);
        ::testing::UnitTest::GetInstance()->listeners().Append(new QueuedQuitTaker);
    }
    void TearDown() override { app_.reset(); }
    static platform::ui::Application& App() { return *platform::ui::Application::Instance(); }

private:
    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<platform::ui::Application> app_;
};

}  // namespace ui_test
