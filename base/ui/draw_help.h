// Drawing helpers shared by the windows of every program: frames, off-screen painting,
// images with a transparent colour, the picture box (a child window that shows a drawn
// image, optionally animated, and acts on clicks), the edit box that mirrors its number
// plus an offset into a second control, the enabling of all controls of a window at
// once and the tablet-mode item height of lists and combo boxes. User-interface thread
// only.
//
// A PictureBox owns its window; destroying the window (or the parent dialog) stops its
// animation timer. Images are drawn in code by resource id; an unknown id draws nothing.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/ui/graphics.h"
#include "platform/ui/window.h"

namespace platform::ui {
class Menu;
}

namespace tessaro {

class DrawHelp {
public:
    // The item height of lists and combo boxes in tablet mode, in pixels.
    static constexpr int kTabletItemHeight = 38;
    // The system command a picture box posts to its parent (a = the command) and the
    // command that closes a window.
    static constexpr uint32_t kMsgSysCommand = 0x0112;
    static constexpr int64_t kScClose = 0xF060;
    // No colour (DrawFrame, DrawImage).
    static constexpr int64_t kNoColour = -1;

    // A one-pixel raised frame just inside r (colour kNoColour: light top and left,
    // dark right and bottom), or with a colour reference a two-pixel frame of that
    // colour.
    static void DrawFrame(platform::ui::Graphics& g, const platform::ui::Rect& r, int64_t colour);
    // Draws the part (0, 0, src width, src height) of image id scaled into dst, leaving
    // every pixel of the transparent colour (a colour reference; kNoColour: none)
    // undrawn. An unknown id draws nothing.
    static void DrawImage(platform::ui::Graphics& g, uint32_t id, const platform::ui::Rect& dst,
                          const platform::ui::Rect& src, int64_t transparent, bool isIcon);

    // Painting without flicker through an off-screen bitmap of area's size: the owner
    // draws into the Graphics BeginPaint answers, in the coordinates of area, and
    // EndPaint copies the bitmap to the window's Graphics at area's top left.
    struct sIndirectPaint {
        platform::ui::Rect area;
        platform::ui::Window* window = nullptr;
        platform::ui::Graphics& BeginPaint();
        void EndPaint(platform::ui::Graphics& target);
        ~sIndirectPaint();

    private:
        std::unique_ptr<platform::ui::Bitmap> bitmap_;
        std::unique_ptr<platform::ui::Graphics> memory_;
    };

    // A round tile of the colour with a short white label: the pictures of the tool
    // windows' buttons and of the summary's icon columns share this one style.
    static platform::ui::Bitmap LabelTile(platform::ui::Color colour, const std::string& label,
                                          int size = 16);

    // The picture of an image resource of the drawing helpers (the searching animation
    // 1306..1309 is 35 by 35 pixels); a null bitmap for an unknown id.
    static platform::ui::Bitmap Image(uint32_t id);

    class PictureBox : public platform::ui::Window {
    public:
        // Modes of Setup.
        static constexpr int kModeStatic = 0;
        static constexpr int kModeAnimate = 1;  // parameter: extra frames << 16 | period in ms
        static constexpr int kModeStill = 2;
        static constexpr int kModeMenu = 3;  // a click shows the menu (parameter: a Menu*)
        static constexpr int kModeMinimise =
            4;  // a click minimises (left quarter) or closes the parent

        PictureBox() = default;
        ~PictureBox() override;

        // Puts the box over the rectangle of the parent's control placeholderId, which it
        // hides. False when there is no such control or the window cannot be made.
        bool CreateOver(platform::ui::Window& parent, int placeholderId);
        // Image and mode; mode 1 shows imageId, imageId + 1 .. imageId + (parameter >> 16)
        // in turn, one every (parameter & 0xFFFF) ms, on a timer of a process-wide id.
        void Setup(uint32_t imageId, bool isIcon, int mode, uint32_t parameter,
                   uint32_t background);
        // Mode 3: the menu shown on a click (not owned; null shows none). The chosen
        // command goes to the parent as kMsgSysCommand.
        void SetMenu(const platform::ui::Menu* menu) { menu_ = menu; }
        // The transparent colour of the image (a colour reference; kNoColour: none).
        void SetTransparentColour(int64_t colour) { transparent_ = colour; }
        // What a left-button release at x does: mode 3 shows the menu, mode 4 minimises
        // the parent when x lies in the left 26.6 % of the box, else asks it to close.
        void Click(int x);

        uint32_t CurrentImage() const { return currentImage_; }
        int TimerId() const { return timerId_; }

    protected:
        void OnPaint(platform::ui::Graphics& g) override;
        void OnTimer(int id) override;
        void OnDestroy() override;
        void OnMouse(const platform::ui::MouseEvent& e) override;

    private:
        const platform::ui::Menu* menu_ = nullptr;
        int64_t transparent_ = kNoColour;
        uint32_t firstImage_ = 0;
        uint32_t currentImage_ = 0;
        uint32_t extraFrames_ = 0;
        int mode_ = kModeStatic;
        bool isIcon_ = false;
        platform::ui::Color background_ = platform::ui::Color::Rgb(255, 255, 255);
        int timerId_ = 0;
    };

    // Mirrors the number typed into an edit control, plus an offset, into a second
    // control: the screening distance follows the transducer depth. The offset is in
    // metres and is shown in feet (x 3.28084) when the unit system is not metric. The
    // owner passes its edit notifications on (OnEditCommand); the value is mirrored on
    // a change after the edit gained the focus, never on the focus alone.
    class EditBoxUsgsHack {
    public:
        void Attach(platform::ui::Window& owner, int editId, int targetId, double offset,
                    const std::string& note, bool metric, const std::string& initialText);
        // The owner's OnCommand for every control; true when it was the attached edit.
        bool OnEditCommand(int id, int code);
        // Mirrors the edit's text when it changed since it was last seen.
        void Update();
        // The target's text for an edit text: the decimal number at the start of the
        // text (0 when none) plus the offset, printed with two decimals.
        static std::string MirroredText(const std::string& text, double offset, bool metric);
        const std::string& NoteText() const { return noteText_; }

    private:
        platform::ui::Window* owner_ = nullptr;
        int edit_ = 0;
        int target_ = 0;
        std::string lastText_;
        std::string noteText_;
        double offset_ = 0.0;
        bool metric_ = false;
    };
};

// Enables or disables every control of the window (its children, not theirs).
void EnableChildWindows(platform::ui::Window& window, bool enable);

// In tablet mode sets the item height of every listed control of parent (combo boxes
// or list boxes) to the tablet item height; otherwise changes nothing.
void ApplyTabletItemHeight(bool tabletMode, platform::ui::Window& parent,
                           std::initializer_list<int> controlIds);

}  // namespace tessaro
