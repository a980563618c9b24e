// IProcessingControl: one page of the discharge tool window. The page reads and checks
// its controls (Validate), keeps the values, and writes them into a session's settings
// (Store) or puts that session's settings back to those of the field (ResetToField).
// The caller reprocesses the session whatever Store and ResetToField answer.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "catalogue/parameter_catalog.h"

namespace tessaro {

class Session;

class IProcessingControl : public UiEventHandler {
public:
    virtual ~IProcessingControl() = default;
    // The catalogue announces that settings were applied elsewhere (code 1).
    int32_t OnUiEvent(int32_t code, int32_t value) override = 0;
    // Holds its place in the order; not called.
    virtual void Reserved(int) {}
    // Fills the page's controls from its current session; false without one.
    virtual bool Load() { return true; }
    // Writes the validated values into the session; false when refused or null.
    virtual bool Store(Session*) { return true; }
    // Puts the page's settings of the session back to the field's; false when it is not
    // the active one.
    virtual bool ResetToField(Session*) { return true; }
    // Reads and checks the controls; false (after telling the user) when refused.
    virtual bool Validate() { return true; }
};

}  // namespace tessaro
