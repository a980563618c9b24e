// IFrameHost: what the main frame needs of the program that owns it: the settings
// tree, the language object and the user's language, the administrator level, the
// status handlers and the request to start the program again when the loop ends. The
// frame owns this interface; the application object implements it, so the frame never
// reaches into the application itself.
//
// User-interface thread only. The host outlives the frame it hands itself to.
#pragma once

#include <cstdint>

#include "app/app_settings.h"
#include "app/status_bridge.h"
#include "base/localizer.h"

namespace tessaro {

struct ProgramProfile;

class IFrameHost {
public:
    // The program the frame belongs to: its commands, keys, toolbars and languages.
    virtual const ProgramProfile& Profile() const = 0;
    virtual AppSettings& Settings() = 0;
    // The language object of the user's texts.
    virtual Localizer& Language() = 0;
    virtual uint8_t GetLanguage() = 0;
    virtual void SetLanguage(uint8_t language) = 0;
    virtual uint8_t GetAdminMode() const = 0;
    // The status and error handlers of long operations (exports among them).
    virtual StatusHandlerBridge& StatusBridge() = 0;
    // Start the program again once the message loop has ended.
    virtual void SetRestart(bool restart) = 0;

protected:
    ~IFrameHost() = default;
};

}  // namespace tessaro
