// DlgSiteInformation: the modal "Site Information" dialog, seven text fields of the
// measurement's site block with their width in the label and as the edit's limit. It
// edits a copy (SiteInfoModel) and stores it into the session only on a complete OK.
// User-interface thread only.
#pragma once

#include <cstdint>

#include "dialogs/site_info_model.h"
#include "platform/ui/window.h"

namespace tessaro {

class Session;

class DlgSiteInformation final : public platform::ui::Dialog {
public:
    static constexpr int kOk = 25001, kCancel = 25002;
    explicit DlgSiteInformation(Session& session);
    ~DlgSiteInformation() override;
    static platform::ui::DialogTemplate Template();
    int Run(platform::ui::Window* owner);

protected:
    bool OnInitDialog() override;
    bool OnCommand(int id, int code) override;

private:
    // Stores the edits into the copy; at a text too long its message, that edit
    // cleared, and false.
    bool StoreFields();
    void OnLimitReached(int editId);

    SiteInfoModel model_;
};

}  // namespace tessaro
