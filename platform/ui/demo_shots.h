// What the demo programs share when they photograph their windows for
// scripts/screenshots.sh: the folder the pictures go to, whether every picture was
// saved, and running a step on the next dialog once it has drawn.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/dialog_hooks.h"
#include "platform/ui/grab.h"
#include "platform/ui/window.h"

namespace platform::ui::demo {

// The folder given with --shots; empty when the demo runs for a person.
inline std::string& ShotFolder() {
    static std::string folder;
    return folder;
}

// False once a picture could not be saved (the demo's exit status).
inline bool& ShotsSaved() {
    static bool saved = true;
    return saved;
}

// Lets the windows draw before a picture is taken.
inline void Pump() {
    Application::Instance()->PumpEvents(300, nullptr, [] { return false; });
}

inline bool Grab(const Window& w, const std::string& name) {
    const std::string file = ShotFolder() + "/" + name;
    const bool saved = GrabToPng(w, file);
    std::printf("%s %s\n", saved ? "saved" : "could not save", file.c_str());
    ShotsSaved() = ShotsSaved() && saved;
    return saved;
}

// Runs step on the next dialog once it has drawn.
inline void OnNextDialog(std::function<void(Dialog&)> step) {
    SetDialogHook([step](Dialog& d) {
        // Clearing the hook destroys this lambda: the step is copied out first.
        const std::function<void(Dialog&)> run = step;
        SetDialogHook({});
        Pump();
        run(d);
    });
}

}  // namespace platform::ui::demo
