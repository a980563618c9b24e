/*
 * Holds one replaceable callback for each modal path in file-wide variables that start out empty.
 * A setter moves the new callback in and drops the old one; the matching getter hands out a
 * reference that tests false while no callback is set.
 */
#include "platform/ui/dialog_hooks.h"

namespace platform::ui {
namespace {
DialogHook g_dialogHook;
MenuHook g_menuHook;
MessageBoxHook g_messageBoxHook;
FileDialogHook g_fileDialogHook;
PrintDialogHook g_printDialogHook;
}  // namespace

void SetDialogHook(DialogHook hook) { g_dialogHook = std::move(hook); }
void SetMenuHook(MenuHook hook) { g_menuHook = std::move(hook); }
void SetMessageBoxHook(MessageBoxHook hook) { g_messageBoxHook = std::move(hook); }
void SetFileDialogHook(FileDialogHook hook) { g_fileDialogHook = std::move(hook); }
void SetPrintDialogHook(PrintDialogHook hook) { g_printDialogHook = std::move(hook); }
void ClearTestHooks() {
    g_dialogHook = nullptr;
    g_menuHook = nullptr;
    g_messageBoxHook = nullptr;
    g_fileDialogHook = nullptr;
    g_printDialogHook = nullptr;
}
// A reference to the stored hook, not a copy: a hook that replaces itself while it is called
// through this reference destroys the callable being run.
const DialogHook& CurrentDialogHook() { return g_dialogHook; }
const MenuHook& CurrentMenuHook() { return g_menuHook; }
const MessageBoxHook& CurrentMessageBoxHook() { return g_messageBoxHook; }
const FileDialogHook& CurrentFileDialogHook() { return g_fileDialogHook; }
const PrintDialogHook& CurrentPrintDialogHook() { return g_printDialogHook; }

}  // namespace platform::ui
