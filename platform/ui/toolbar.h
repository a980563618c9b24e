// Toolbars: a row of image buttons addressed by command id. A click reaches the
// parent window as OnCommand(command id, kBnClicked); a drop-down button reaches it as
// OnNotify(toolbar id, kTbnDropDown with item = command id and the button's rectangle);
// tooltip texts are asked of the parent as OnNotify(toolbar id, kTtnGetDispInfo with
// item = command id); when the parent gives no text the string of the command id is
// shown (see SetStringSource).
#pragma once

#include <memory>
#include <string>

#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace platform::ui {

inline constexpr unsigned kTbCheck = 0x02;         // stays pressed until clicked again
inline constexpr unsigned kTbWholeDropDown = 0x80; // the whole button opens a drop-down

class ToolBar : public Window {
public:
    ToolBar();
    ~ToolBar() override;

    // A child toolbar of parent with the given id; buttons are images x images high.
    bool Create(Window* parent, int id, const Rect& rect, const ImageList& images);
    int Id() const;

    void AddButton(int commandId, int image, unsigned style = 0, const std::string& text = {});
    void AddSeparator();
    void SetButtonStyle(int commandId, unsigned style);
    void SetButtonImage(int commandId, int image);
    // The button's image index; -1 for an unknown id.
    int ButtonImage(int commandId) const;
    void CheckButton(int commandId, bool checked);
    bool IsButtonChecked(int commandId) const;
    void EnableButton(int commandId, bool enabled);
    bool IsButtonEnabled(int commandId) const;
    int ButtonCount() const;  // separators included

    // In the toolbar's client coordinates; empty for an unknown id.
    Rect ButtonRect(int commandId) const;
    // The right edge of the last button, and the height of a button.
    int Width() const;
    int ButtonHeight() const;

    // Acts as a click on the button (a drop-down button notifies its drop-down).
    void PressButton(int commandId);
    // The tooltip the parent gives for a button, as hovering would show it.
    std::string TooltipText(int commandId);

    struct ToolImpl;

private:
    std::unique_ptr<ToolImpl> tool_;
};

// Two panes side by side or one above the other, with a bar between them that the
// user can drag.
class Splitter : public Window {
public:
    static constexpr int kBarSize = 4;

    // vertical: panes above and below each other (a horizontal bar).
    bool Create(Window* parent, const Rect& rect, bool vertical);
    // The panes must be children of the splitter; either may be null.
    void SetPanes(Window* first, Window* second);
    // -1 shows both panes, 0 only the first, 1 only the second.
    void SetSinglePane(int pane);
    int SinglePane() const { return single_; }
    // The offset of the bar from the top (or left) edge.
    void SetSplitterPos(int pos);
    int GetSplitterPos() const { return pos_; }

protected:
    void OnSize(int width, int height) override;
    void OnMouse(const MouseEvent& e) override;

private:
    void Layout();
    Window* first_ = nullptr;
    Window* second_ = nullptr;
    bool vertical_ = true;
    int single_ = -1;
    int pos_ = 0;
    bool dragging_ = false;
};

}  // namespace platform::ui
