// A scripted front end for the utilities program's procedures: it answers their
// questions as set and notes what they showed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/time_base.h"
#include "utilities/firmware_upgrade.h"
#include "utilities/instrument_connector.h"

namespace tessaro {

// Answers the procedures' questions as scripted and notes what they showed.
class FakeFrontEnd final : public IUtilitiesFrontEnd, public IFirmwareFrontEnd {
public:
    void ShowStatusById(uint32_t id, bool, bool, bool) override {
        shown.push_back(id);
        if (onStatus) onStatus(id);
    }
    void CloseStatus() override { ++closed; }
    void ShowFinalMessageById(uint32_t id) override { finals.push_back(id); }
    void ShowFinalMessage(const std::string& text) override { finalTexts.push_back(text); }
    // Runs as each progress text is shown (a test's moment to change the instrument).
    std::function<void(uint32_t)> onStatus;
    bool AskYesNo(uint32_t textId, uint32_t, bool) override {
        asked.push_back(textId);
        return answerYes;
    }
    void Inform(uint32_t textId, uint32_t, bool) override { informed.push_back(textId); }
    bool SelectSystem(const ScanRequest& request, int32_t preset, ScanTableEntry& chosen) override {
        lastRequest = request;
        presetPort = preset;
        if (!device) return false;
        chosen = *device;
        return true;
    }
    bool RunSetTime(int64_t instrumentTime, int64_t* time) override {
        shownTime = instrumentTime;
        *time = timeToSet;
        return true;
    }

    bool ChooseFile(const std::string&, const std::string&, std::string* path) override {
        if (file.empty()) return false;
        *path = file;
        return true;
    }
    bool Confirm(const std::string& text, uint32_t) override {
        confirmed.push_back(text);
        return answerYes;
    }

    std::unique_ptr<ScanTableEntry> device;  // null: the dialog is cancelled
    std::string file;                        // empty: the file dialog is cancelled
    std::vector<std::string> confirmed, finalTexts;
    bool answerYes = true;
    int64_t timeToSet = kInstrumentTimeNow;
    int64_t shownTime = 0;
    ScanRequest lastRequest;
    int32_t presetPort = 0;
    std::vector<uint32_t> shown, finals, asked, informed;
    int closed = 0;
};

}  // namespace tessaro
