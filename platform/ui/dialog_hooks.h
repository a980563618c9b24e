// Hooks that let tests answer every modal path: modal dialogs, popup menus, message
// boxes and the save-file dialog. Without a hook the path runs interactively. Set and cleared on the
// user-interface thread.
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

// What a save-file dialog is about to ask; the hook answers the chosen path ("" for
// a cancelled dialog).
struct FileDialogRequest {
    std::string suggestedName;
    std::string filter;
};

// Runs inside the modal loop once the dialog is initialised and shown; it may set
// controls, click them and must end the dialog (EndDialog or a button that does).
using DialogHook = std::function<void(Dialog&)>;
// Answers the chosen command id of a popup menu (0: dismissed).
using MenuHook = std::function<int(const Menu&)>;
using MessageBoxHook = std::function<int(const MessageBoxRequest&)>;
using FileDialogHook = std::function<std::string(const FileDialogRequest&)>;

void SetDialogHook(DialogHook hook);
void SetMenuHook(MenuHook hook);
void SetMessageBoxHook(MessageBoxHook hook);
void SetFileDialogHook(FileDialogHook hook);
void ClearTestHooks();

const DialogHook& CurrentDialogHook();
const MenuHook& CurrentMenuHook();
const MessageBoxHook& CurrentMessageBoxHook();
const FileDialogHook& CurrentFileDialogHook();

}  // namespace platform::ui
