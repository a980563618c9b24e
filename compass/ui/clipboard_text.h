// Copies an 8-bit text (the calibration listings) to the system clipboard.
#pragma once

namespace tessaro {

// UTF-8 is taken as it is; a text that is not valid UTF-8 is read as Latin-1 (the degree
// sign of pass names is the byte 0xB0). False when the clipboard cannot be reached.
bool CopyTextToClipboard(const char* text);

}  // namespace tessaro
