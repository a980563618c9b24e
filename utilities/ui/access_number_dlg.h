// CDlgAccessNumber: the small modal dialog "Access Number" in which the user enters the
// access number of the instrument's command interface (three digits) that a
// configuration upload sends. The main dialog asks with it when a configuration upload
// finds no valid number in the settings, and Ctrl+Shift+A in the main dialog opens it to
// change the stored one. The digits are masked; OK stays refused until three digits are
// typed. User-interface thread only.
#pragma once

#include <string>

#include "platform/ui/window.h"

namespace tessaro {

namespace access_number_text {
inline constexpr uint32_t kCaption = 25137;
inline constexpr uint32_t kExplanation = 25138;
inline constexpr uint32_t kInvalid = 25139;
}  // namespace access_number_text

class CDlgAccessNumber : public platform::ui::Dialog {
public:
    static constexpr int kExplanation = 25138;
    static constexpr int kNumber = 1201;
    static constexpr int kOk = platform::ui::kIdOk;
    static constexpr int kCancel = 25002;

    explicit CDlgAccessNumber(std::string preset = {}) : number_(std::move(preset)) {}
    ~CDlgAccessNumber() override;

    static platform::ui::DialogTemplate Template();
    // kIdOk with a valid number, or kIdCancel.
    int Run(platform::ui::Window* owner) { return DoModal(owner, Template()); }
    const std::string& Number() const { return number_; }

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    std::string number_;
};

}  // namespace tessaro
