// DlgSetTime: the modal "Set System Time" dialog. It returns the time to which the
// instrument's clock is to be set: the PC's time at the moment of setting ("Use PC
// time", the default) or a date and time picked by hand. It sends nothing itself;
// RunSetTimeForSession runs the whole set-time command of a session window around it
// (measurement/set_time_command.h). User-interface thread only.
#pragma once

#include <cstdint>

#include "measurement/set_time_command.h"
#include "platform/ui/window.h"

namespace tessaro {

class Application;
class Session;

class DlgSetTime : public platform::ui::Dialog {
public:
    static constexpr uint32_t kCaption = 25281;
    static constexpr int kUsePcTime = 25282;
    static constexpr int kDate = 1072;
    static constexpr int kTime = 1071;
    static constexpr int kSetTime = 25283;
    static constexpr int kCancel = 25002;

    // The time starts as the PC's time now; the session window gives the instrument's.
    DlgSetTime();
    ~DlgSetTime() override;

    static platform::ui::DialogTemplate Template();
    // kIdOk ("Set Time") or kIdCancel.
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }

    void SetTime(int64_t time) { time_ = time; }
    int64_t GetTime() const { return time_; }
    void SetUsePcTime(bool use) { usePcTime_ = use; }
    bool UsePcTime() const { return usePcTime_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    void EnablePickers();

    bool usePcTime_ = true;
    int64_t time_;
};

// The command's steps on the application's progress window, with the dialog over owner.
class WindowSetTimeSteps final : public ISetTimeSteps {
public:
    WindowSetTimeSteps(platform::ui::Window* owner, Application& app) : owner_(owner), app_(app) {}
    void ShowStatus(uint32_t id) override;
    void HideStatus() override;
    void ShowFailure(uint32_t id) override;
    SetTimeChoice Choose(int64_t instrumentTime) override;

private:
    platform::ui::Window* owner_;
    Application& app_;
};

// The set-time command of a session window on its session, with the application's
// progress window, message boxes and set-time outcome. Nothing happens without an
// instrument connection.
SetTimeResult RunSetTimeForSession(platform::ui::Window* owner, Application& app, Session& session);

}  // namespace tessaro
