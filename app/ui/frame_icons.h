// The pictures of the main frame's toolbar buttons and menus, drawn rather than loaded:
// flat line glyphs in one slate colour with one blue accent, at any size (16 on the
// desktop, 32 in tablet mode). The language button shows a globe with the language's
// culture letters (the region where it names one); the three languages without a
// flag show the bare globe.
#pragma once

#include "platform/ui/graphics.h"

namespace tessaro {

// Image indexes of the frame's toolbar image list.
enum FrameImage : int {
    kImgConnect,
    kImgOpen,
    kImgArchive,
    kImgFileManager,
    kImgTools,
    kImgSummary,
    kImgGisFile,
    kImgCtdFile,
    kImgMethodFile,
    kImgSettings,
    kImgDocumentation,
    kImgCloseWindow,
    kImgLanguageFirst,  // + language number (17 languages)
    // Pictures that only the stationary program's toolbar uses, after the languages.
    kImgReport = kImgLanguageFirst + 17,  // a report page with a chart
    kImgTextExport,                       // a text sheet with an arrow out
};

// One picture at size x size pixels (transparent background).
platform::ui::Bitmap DrawFrameImage(int image, int size);
// Every picture up to the last language in index order, size x size.
platform::ui::ImageList MakeFrameImages(int size);

}  // namespace tessaro
