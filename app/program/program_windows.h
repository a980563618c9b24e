// What the program Tessaro hands its frame once the frame exists: the dialogs of the
// libraries above the shell, the background map named for the start, the discharge
// tool window and the discharge summary window over the frame's areas, and the files
// named for the start opened into session windows. main() and the tests that run the
// whole program in their own process share it, so both reach the same hooks.
//
// Thread rules: the window thread only. Ownership: ProgramWindows owns the two tool
// windows; it outlives the frame (their windows go with it) and is destroyed after the
// application.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/window.h"

namespace tessaro {

class Application;
class DischargeToolWindow;
class DischargeSummaryWindow;
struct SummaryCommandAutomation;

// What the environment asks the program to do at its start (see main.cpp).
struct ProgramStart {
    std::string openFiles;   // measurement files separated by "|"
    std::string gisFile;     // a shapefile for the track plots' background
    int toolPage = 0;        // the Processing Toolbox page shown first
    int sessionPage = 0;     // the kind of the session page shown once files are open
    int sessionPageMs = -1;  // ... that many milliseconds after the start (-1: at once)
};

// Reads and removes TESSARO_OPEN_FILES, TESSARO_TOOL_PAGE, TESSARO_GIS_FILE and
// TESSARO_SESSION_PAGE.
ProgramStart ProgramStartFromEnvironment();

// Runs the work once, that many milliseconds after Start.
class DelayedWork final : public platform::ui::Window {
public:
    void Start(int ms, std::function<void()> work);
    ~DelayedWork() override;

protected:
    void OnTimer(int id) override;

private:
    std::function<void()> work_;
};

class ProgramWindows {
public:
    ProgramWindows();
    ~ProgramWindows();
    ProgramWindows(const ProgramWindows&) = delete;
    ProgramWindows& operator=(const ProgramWindows&) = delete;

    // Installs the program's dialogs on the frame of app, loads the start's map and
    // makes the tool windows; the start's files are posted to open.
    void Attach(Application& app, const ProgramStart& start);

    DischargeToolWindow* Tools() { return tools_.get(); }
    DischargeSummaryWindow* Summary() { return summary_.get(); }

private:
    std::unique_ptr<DischargeToolWindow> tools_;
    std::unique_ptr<DischargeSummaryWindow> summary_;
    std::unique_ptr<SummaryCommandAutomation> automation_;
    DelayedWork summaryTimer_;
    DelayedWork pageTimer_;
};

}  // namespace tessaro
