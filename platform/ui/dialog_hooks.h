// Hooks that let tests answer every modal path: modal dialogs, popup menus, message
// boxes, the file and folder dialogs and the print dialog. Without a hook the path
// runs interactively. Set and cleared on the user-interface thread.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform::ui {

class Dialog;
class Menu;

// What a message box is about to show; the hook answers the chosen button id.
struct MessageBoxRequest {
    std::string text;
    std::string caption;
    unsigned type = 0;
    std::vector<std::pair<int, std::string>> buttons;  // id and shown text, in order
    int defaultId = 0;
};

enum class FileDialogKind { Save, Open, Folder };

// What a file or folder dialog is about to ask. The hook answers the chosen path, ""
// for a cancelled dialog; an open dialog with multiple selection takes several
// paths, one per line ("\n" between them).
struct FileDialogRequest {
    std::string suggestedName;  // save: the name offered
    std::string filter;         // the toolkit's form: "HTML files (*.htm *.html);;All (*)"
    FileDialogKind kind = FileDialogKind::Save;
    std::string title;
    std::string initialFolder;
    std::string defaultExtension;  // save: added to a name typed without one
    bool multiple = false;         // open: several files may be chosen
};

// What the print dialog is about to offer; the hook answers true to print. It may
// name a PDF file to print into instead of the printer.
struct PrintDialogRequest {
    int minPage = 1;
    int maxPage = 1;
    std::string printerName;
    std::string outputFile;
};

// Runs inside the modal loop once the dialog is initialised and shown; it may set
// controls, click them and must end the dialog (EndDialog or a button that does).
using DialogHook = std::function<void(Dialog&)>;
// Answers the chosen command id of a popup menu (0: dismissed).
using MenuHook = std::function<int(const Menu&)>;
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
using FileDialogHook = std::function<std::string(const FileDialogRequest&)>;
using PrintDialogHook = std::function<bool(PrintDialogRequest&)>;

void SetDialogHook(DialogHook hook);
void SetMenuHook(MenuHook hook);
void SetMessageBoxHook(MessageBoxHook hook);
void SetFileDialogHook(FileDialogHook hook);
void SetPrintDialogHook(PrintDialogHook hook);
void ClearTestHooks();

const DialogHook& CurrentDialogHook();
const MenuHook& CurrentMenuHook();
const MessageBoxHook& CurrentMessageBoxHook();
const FileDialogHook& CurrentFileDialogHook();
const PrintDialogHook& CurrentPrintDialogHook();

}  // namespace platform::ui
