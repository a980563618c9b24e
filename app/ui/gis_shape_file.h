// The background map of the track plots in the running program: the frame's catalogue
// gets a shapefile map at start-up, and the frame's command "Load GIS Shape File" asks
// for a ".shp" file (the first of a multiple choice counts) and loads it, after which
// every track plot draws it under the tracks.
//
// User-interface thread only.
#pragma once

#include <string>

namespace tessaro {

class CMainFrame;
class ParameterCatalog;

// Gives the catalogue an empty map and sets the frame's shapefile command.
void InstallGisShapeFile(CMainFrame& frame);
// Loads the shapefile into the catalogue's map (raising display event 9); false when
// it could not be read (the previous map stays).
bool LoadGisShapeFile(ParameterCatalog& catalog, const std::string& path);

}  // namespace tessaro
