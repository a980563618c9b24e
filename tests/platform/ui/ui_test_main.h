// One application object for a whole test program, created before the first test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/application.h"

namespace ui_test {

class AppEnvironment : public ::testing::Environment {
public:
    void SetUp() override { app_ = std::make_unique<platform::ui::Application>(argc_, argv_); }
    void TearDown() override { app_.reset(); }
    static platform::ui::Application& App() { return *platform::ui::Application::Instance(); }

private:
    int argc_ = 1;
    char name_[8] = "test";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<platform::ui::Application> app_;
};

}  // namespace ui_test
