// QcWindow: the quality-control panel of the side bar. A list without header (control
// 7003) of the warnings of the window's session, each row red or black: while data
// arrive every new sample of steps 2 to 4 is checked at once and the warnings of the
// running transect show newest first (the live check); when a stored measurement is
// loaded or reprocessed every sample is checked again in order (the full check) and a
// right click offers the categories that produced warnings, to hide or show them.
//
// The checks and what they remember are QcState's (app/qc_checks.h); this window reads
// the session and the transect lists for them and shows the messages. The live list is
// shown by inserting the new messages at the top, so a long transect costs one row per
// warning.
//
// Lifecycle: constructed by the side bar with the catalogue (registers with it) ->
// SetSession and SetTransectLists -> created as the child "QcWindow" -> destroyed with the
// side bar, which removes it from the session's listeners. User-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/qc_checks.h"
#include "catalogue/parameter_catalog.h"
#include "measurement/session.h"
#include "platform/ui/window.h"

namespace tessaro {

class TransectList;

class QcWindow final : public SessionEventHandler,
                       public UiEventHandler,
                       public platform::ui::Window {
public:
    static constexpr int kListId = 7003;
    // The column's width at least; wider for a longer message, which the list then
    // scrolls sideways to show whole.
    static constexpr int kColumnWidth = 1000;

    explicit QcWindow(ParameterCatalog& catalog);
    ~QcWindow() override;
    QcWindow(const QcWindow&) = delete;
    QcWindow& operator=(const QcWindow&) = delete;

    void SetSession(Session* session) { session_ = session; }
    // The list of the opened measurements (the full check) and the list of the
    // transects measured live (the live check); either may be null.
    void SetTransectLists(TransectList* opened, TransectList* live) {
        openedList_ = opened;
        liveList_ = live;
    }

    // Event 3 runs the live check, 10 lays the list out, 11 the full check (never while
    // the session is connected).
    int32_t OnSessionEvent(int32_t event, int32_t a, int32_t b) override;
    int32_t OnUiEvent(int32_t, int32_t) override { return 0; }

    void CheckNewestSample();
    void CheckAllSamples();
    void ShowLiveMessages();
    void ShowAllMessages();
    // The category menu at the screen point (nothing while connected); a chosen
    // category is shown or hidden and the full check runs again.
    void ShowContextMenu(platform::ui::Point screen);
    // A command of that menu (9501-9516); false for another.
    bool RunMenuCommand(int command);
    void Layout();

    QcState& State() { return state_; }
    // The texts of the list's rows, top to bottom.
    std::vector<std::string> RowTexts() const;

protected:
    bool OnCreate() override;
    void OnSize(int, int) override { Layout(); }
    int64_t OnNotify(int id, platform::ui::Notify& notify) override;

private:
    // Widens the column to the message's text when it needs more room.
    void FitColumn(const std::string& text);
    int columnWidth_ = kColumnWidth;
    QcSources Sources(bool live) const;
    void ShowNoWarnings();
    void AddRow(int row, const QcMessage& message);

    ParameterCatalog& catalog_;
    Session* session_ = nullptr;
    TransectList* openedList_ = nullptr;
    TransectList* liveList_ = nullptr;
    QcState state_;
    // What the list shows: nothing yet, the live messages (how many, of which
    // generation of the live list) or the full ones.
    enum class Shown { kNone, kLive, kFull } shown_ = Shown::kNone;
    size_t liveRows_ = 0;
    uint32_t liveGeneration_ = 0;
};

}  // namespace tessaro
