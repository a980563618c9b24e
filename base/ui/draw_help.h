// Drawing helpers shared by the windows of every program: the picture box (a child
// window that shows a drawn image, optionally animated) and the tablet-mode item
// height of lists and combo boxes. User-interface thread only.
//
// A PictureBox owns its window; destroying the window (or the parent dialog) stops its
// animation timer. Images are drawn in code by resource id; an unknown id draws nothing.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace tessaro {

class DrawHelp {
public:
    // The item height of lists and combo boxes in tablet mode, in pixels.
    static constexpr int kTabletItemHeight = 38;

    // The picture of an image resource of the drawing helpers (the searching animation
    // 1306..1309 is 35 by 35 pixels); a null bitmap for an unknown id.
    static platform::ui::Bitmap Image(uint32_t id);

    class PictureBox : public platform::ui::Window {
    public:
        // Modes of Setup.
        static constexpr int kModeStatic = 0;
        static constexpr int kModeAnimate = 1;  // parameter: extra frames << 16 | period in ms

        PictureBox() = default;
        ~PictureBox() override;

        // Puts the box over the rectangle of the parent's control placeholderId, which it
        // hides. False when there is no such control or the window cannot be made.
        bool CreateOver(platform::ui::Window& parent, int placeholderId);
        // Image and mode; mode 1 shows imageId, imageId + 1 .. imageId + (parameter >> 16)
        // in turn, one every (parameter & 0xFFFF) ms, on a timer of a process-wide id.
        void Setup(uint32_t imageId, bool isIcon, int mode, uint32_t parameter, uint32_t background);

        uint32_t CurrentImage() const { return currentImage_; }
        int TimerId() const { return timerId_; }

    protected:
        void OnPaint(platform::ui::Graphics& g) override;
        void OnTimer(int id) override;
        void OnDestroy() override;

    private:
        uint32_t firstImage_ = 0;
        uint32_t currentImage_ = 0;
        uint32_t extraFrames_ = 0;
        int mode_ = kModeStatic;
        bool isIcon_ = false;
        platform::ui::Color background_ = platform::ui::Color::Rgb(255, 255, 255);
        int timerId_ = 0;
    };
};

// In tablet mode sets the item height of every listed control of parent (combo boxes
// or list boxes) to the tablet item height; otherwise changes nothing.
void ApplyTabletItemHeight(bool tabletMode, platform::ui::Window& parent, std::initializer_list<int> controlIds);

}  // namespace tessaro
