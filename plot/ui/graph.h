// IGraph: the plot window. A GraphCanvas (geometry, axes, named layers, rendering) on
// a child window, with its off-screen picture, an optional tooltip and the controller
// that receives its mouse, key and wheel events.
//
// Redraw renders the whole plot into the picture and shows it at once; paint only
// copies the picture. A plot holds no picture while it is hidden: hiding it lets the
// picture go, a redraw while hidden only lays it out, and it is rendered when next
// painted or its picture is asked for, so that the pages and windows a user is not
// looking at keep no off-screen copies. Mouse messages of the window go to the
// controller; keys and the wheel come through the message filter, which the tab page
// holding the plot offers every message (PreTranslateMessage). The window owns its
// layers (deleted when it is destroyed) and its tooltip; its owner, the graph handler,
// deletes the window.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/application.h"
#include "platform/ui/graphics.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/window.h"
#include "plot/graph_canvas.h"

namespace tessaro {

// Receives the plot window's input. Every default does nothing and answers 0. Mouse
// operations get the client point and the handled flag (true on entry; cleared, the
// event goes on to default processing); the wheel gets the screen point and its delta,
// keys their code and modifiers, both with the consume flag (false on entry).
class IGraphController {
public:
    virtual int32_t OnLButtonDblClk(int x, int y, bool* handled) { return 0; }
    virtual int32_t OnLButtonDown(int x, int y, bool* handled) { return 0; }
    virtual int32_t OnLButtonUp(int x, int y, bool* handled) { return 0; }
    virtual int32_t OnRButtonDown(int x, int y, bool* handled) { return 0; }
    virtual int32_t OnMouseMove(int x, int y, bool* handled) { return 0; }
    virtual int32_t OnMouseLeave(int x, int y, bool* handled) { return 0; }
    virtual int32_t OnMouseWheel(int x, int y, int delta, bool* consume) { return 0; }
    virtual int32_t OnKeyDown(int key, int64_t keyData, bool* consume) { return 0; }

protected:
    ~IGraphController() = default;
};

class IGraph : public platform::ui::Window,
               public platform::ui::IMessageFilter,
               public GraphCanvas {
public:
    IGraph(const platform::ui::Font* font, bool withTooltip);
    ~IGraph() override;

    void SetController(IGraphController* controller) { controller_ = controller; }
    IGraphController* controller() const { return controller_; }

    // Renders in mode 0 into the window's picture and shows it at once; while the window
    // is hidden, only lays the plot out and leaves the render to the next paint.
    void Redraw();
    // Renders the plot in the mode into picture (the window's own or a caller's).
    void RenderInto(platform::ui::Bitmap& picture, int32_t mode);
    // The picture of the last redraw (rendered now when a hidden redraw left it out).
    const platform::ui::Bitmap& Picture() const;
    // Shows a picture made by the caller in place of the last redraw (drag feedback)
    // until the next Redraw.
    void ShowPicture(platform::ui::Bitmap picture);
    // Draws the picture onto g at 0, 0.
    void CopyTo(platform::ui::Graphics& g) const;

    // Sets the tooltip's title and text unless both equal the current ones ignoring
    // case; nothing without a tooltip.
    void SetToolTip(const std::string& title, const std::string& text);
    const std::string& toolTipTitle() const { return tipTitle_; }
    const std::string& toolTipText() const { return tipText_; }
    bool HasToolTip() const { return tooltip_ != nullptr; }

    // Keys go to OnKeyDown and the wheel to OnMouseWheel; their consume flag answers.
    // Nothing is consumed without a controller.
    bool PreTranslateMessage(const platform::ui::Message& msg) override;

protected:
    bool OnCreate() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    void OnShown(bool shown) override;
    void OnPaint(platform::ui::Graphics& g) override;
    void OnMouse(const platform::ui::MouseEvent& e) override;

private:
    // Drops the picture until it is next needed; the plot's rectangles follow the window.
    void DropPicture();

    IGraphController* controller_ = nullptr;
    // Rendered on first use after a hidden redraw, also through the const accessors.
    mutable platform::ui::Bitmap picture_;
    mutable bool pictureDue_ = false;  // the picture is to be rendered before it is shown
    bool withTooltip_;
    std::unique_ptr<platform::ui::Tooltip> tooltip_;
    std::string tipTitle_, tipText_;
};

// A plot window as a shown child of parent, 100 x 100 at 0, 0, titled "IGraph"; null
// when the window cannot be created. The caller owns it.
std::unique_ptr<IGraph> CreateGraph(platform::ui::Window* parent, const platform::ui::Font* font,
                                    bool withTooltip);

}  // namespace tessaro
