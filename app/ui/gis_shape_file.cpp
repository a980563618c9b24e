/*
 * Connects the frame's shapefile command to the catalogue's background map. InstallGisShapeFile
 * provides a map and sets the hook; when the hook runs, it takes the given path or asks for one,
 * and LoadGisShapeFile does the loading.
 */
#include "app/ui/gis_shape_file.h"

#include <memory>
#include <vector>

#include "app/ui/application.h"
#include "app/ui/main_frame.h"
#include "base/localizer.h"
#include "base/log.h"
#include "catalogue/parameter_catalog.h"
#include "platform/ui/file_dialog.h"
#include "plot/gis_background_map.h"

namespace tessaro {

namespace {
constexpr const char* kGisShapeLogTag = "gis";
constexpr uint32_t kGisFilesDescription = 27235;  // "GIS Shape Files %1"
}  // namespace

bool LoadGisShapeFile(ParameterCatalog& catalog, const std::string& path) {
    // The cast gives null both for no map and for a map of another kind; either way a new
    // GisBackgroundMap takes its place before loading.
    if (!dynamic_cast<GisBackgroundMap*>(catalog.GetBackgroundMap()))
        catalog.SetBackgroundMap(std::make_unique<GisBackgroundMap>());
    if (catalog.LoadGisMap(path) != 0) {
        Log(LogLevel::Warning, kGisShapeLogTag, "the map file %s could not be read", path.c_str());
        return false;
    }
    return true;
}

void InstallGisShapeFile(CMainFrame& frame) {
    ParameterCatalog& catalog = frame.Catalog();
    if (!catalog.GetBackgroundMap()) catalog.SetBackgroundMap(std::make_unique<GisBackgroundMap>());
    // The hook keeps a reference to the frame. A given path skips the dialog; the answer is 1 only
    // after a successful load, and 0 also when the dialog is cancelled.
    frame.SetHook(FrameOp::kOpenGisShapeFile, [&frame](const std::string& given, int) {
        std::string path = given;
        if (path.empty()) {
            platform::ui::OpenFileOptions ask;
            std::string description = Localizer::LoadStringUtf8(kGisFilesDescription, "(*.shp)");
            if (description.empty()) description = "GIS Shape Files (*.shp)";
            ask.filter = description + "|*.shp|";
            ask.initialFolder = Application::RecordingsFolder();
            ask.multiple = true;
            const std::vector<std::string> chosen = platform::ui::AskOpenFileNames(&frame, ask);
            if (chosen.empty()) return 0;
            path = chosen.front();
        }
        return LoadGisShapeFile(frame.Catalog(), path) ? 1 : 0;
    });
}

}  // namespace tessaro
