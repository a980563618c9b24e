/*
 * Asks for files and folders, either through the test hook or through a Qt dialog. Each asking
 * function looks for the hook first and, when one is set, describes the question in a request and
 * uses its answer without opening a dialog. Otherwise it passes title, folder and filter to one
 * shared runner, together with a small function that sets the dialog's mode. The runner answers an
 * empty list for a cancelled dialog, which the callers turn into an empty result.
 */
#include "platform/ui/file_dialog.h"

#include <algorithm>
#include <functional>

#include <QtCore/QDir>
#include <QtCore/QPointer>
#include <QtWidgets/QFileDialog>

#include "platform/ui/ui_private.h"

namespace platform::ui {

namespace {

// Keeps empty pieces in the middle but drops one at the end: "a||b|" gives "a", "" and "b", and an
// empty text gives no pieces. So a closing bar in a filter adds no extra part, and a hook's empty
// answer becomes an empty list.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, start)) {
        out.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    if (start < text.size()) out.push_back(text.substr(start));
    return out;
}

QWidget* Parent(Window* owner) { return owner ? NativeWidget(*owner) : nullptr; }

// The dialog lives on the heap under its owner: a program that closes while it is open
// destroys the owner and its children, the dialog with them, and the run ends with
// nothing chosen (a dialog on the stack would be freed a second time).
QStringList RunFileDialog(QWidget* parent, const QString& title, const QString& folder,
                          const QString& filter, const std::function<void(QFileDialog&)>& setUp) {
    // The guarded pointer turns null by itself when the owner takes the dialog down during exec,
    // which the check after the loop relies on.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, title, folder, filter);
    if (setUp) setUp(*dialog);
    int answer = 0;
    {
        const ModalInputScope input;
        answer = dialog->exec();
    }
    if (!dialog) return {};
    const QStringList chosen = answer == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    // The chosen names were copied out above, so the dialog can go now rather than stay under its
    // owner until that closes.
    delete dialog.data();
    return chosen;
}

std::string FirstOf(const QStringList& files) { return files.isEmpty() ? std::string() : FromQt(files.first()); }

}  // namespace

std::string ConvertFilter(const std::string& barSeparated) {
    const std::vector<std::string> parts = Split(barSeparated, '|');
    std::string out;
    // Takes the parts in pairs of description and patterns; the bound leaves out a last
    // description that has no partner.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns;
        for (const std::string& p : Split(parts[i + 1], ';')) {
            if (p.empty()) continue;
            if (!patterns.empty()) patterns += ' ';
            // In Qt's wildcards "*.*" asks for a dot in the name, so files without an extension
            // would be hidden; "*" shows them too.
            patterns += p == "*.*" ? std::string("*") : p;
        }
        if (!out.empty()) out += ";;";
        // A description that already ends with its patterns in brackets, separated by
        // blanks or by ";" ("Firmware Files (*.a79;*.bin)"), names them once, in the
        // toolkit's form.
        const std::string named = "(" + patterns + ")";
        std::string text = parts[i];
        const size_t open = text.rfind('(');
        // For "Firmware Files (*.a79;*.bin)" the bracket is at 15 and the listed text becomes
        // "*.a79 *.bin". That equals the patterns, so the text is cut to its first 14 characters
        // and the bracket is added again below. A bracket that says something else stays part of
        // the description.
        if (open != std::string::npos && text.back() == ')') {
            std::string listed = text.substr(open + 1, text.size() - open - 2);
            std::replace(listed.begin(), listed.end(), ';', ' ');
            if (listed == patterns) {
                // With the bracket at 0 there is nothing before it, and open - 1 would wrap round
                // to the largest index and search the whole text.
                const size_t end = open == 0 ? std::string::npos : text.find_last_not_of(' ', open - 1);
                text.resize(end == std::string::npos ? 0 : end + 1);
            }
        }
        out += text + (text.empty() ? "" : " ") + named;
    }
    return out;
}

std::vector<std::string> AskOpenFileNames(Window* owner, const OpenFileOptions& o) {
    const std::string filter = ConvertFilter(o.filter);
    if (const FileDialogHook& hook = CurrentFileDialogHook()) {
        FileDialogRequest r;
        r.kind = FileDialogKind::Open;
        r.filter = filter;
        r.title = o.title;
        r.initialFolder = o.initialFolder;
        r.multiple = o.multiple;
        std::vector<std::string> chosen = Split(hook(r), '\n');
        // Holds a hook to the same rule as the dialog: one file unless several were allowed.
        if (!o.multiple && chosen.size() > 1) chosen.resize(1);
        return chosen;
    }
    const QString folder = o.initialFolder.empty() ? QDir::homePath() : ToQt(o.initialFolder);
    std::vector<std::string> out;
    const QStringList chosen =
        RunFileDialog(Parent(owner), ToQt(o.title), folder, ToQt(filter), [&o](QFileDialog& d) {
            d.setFileMode(o.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        });
    for (const QString& f : chosen) {
        out.push_back(FromQt(f));
        if (!o.multiple) break;
    }
    return out;
}

std::string AskSaveFile(Window* owner, const SaveFileOptions& o) {
    const std::string filter = ConvertFilter(o.filter);
    if (const FileDialogHook& hook = CurrentFileDialogHook()) {
        FileDialogRequest r;
        r.kind = FileDialogKind::Save;
        r.suggestedName = o.suggestedName;
        r.filter = filter;
        r.title = o.title;
        r.initialFolder = o.initialFolder;
        r.defaultExtension = o.defaultExtension;
        // The answer goes back as the hook gave it; the default extension is passed along but not
        // added here.
        return hook(r);
    }
    return FirstOf(RunFileDialog(
        Parent(owner), ToQt(o.title), ToQt(o.initialFolder.empty() ? std::string() : o.initialFolder), ToQt(filter),
        [&o](QFileDialog& dialog) {
            // In save mode Qt asks before an existing file is replaced, and AnyFile lets the user
            // type a name that does not exist yet.
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            if (!o.defaultExtension.empty()) dialog.setDefaultSuffix(ToQt(o.defaultExtension));
            if (o.initialFolder.empty()) dialog.setDirectory(QDir::homePath());
            if (!o.suggestedName.empty()) dialog.selectFile(ToQt(o.suggestedName));
        }));
}

std::string AskFolder(Window* owner, const std::string& title, const std::string& initialFolder) {
    if (const FileDialogHook& hook = CurrentFileDialogHook()) {
        FileDialogRequest r;
        r.kind = FileDialogKind::Folder;
        r.title = title;
        r.initialFolder = initialFolder;
        return hook(r);
    }
    return FirstOf(RunFileDialog(Parent(owner), ToQt(title),
                                 initialFolder.empty() ? QDir::homePath() : ToQt(initialFolder), QString(),
                                 [](QFileDialog& d) {
                                     d.setFileMode(QFileDialog::Directory);
                                     d.setOption(QFileDialog::ShowDirsOnly, true);
                                 }));
}

std::string AskSaveFileName(Window* owner, const std::string& suggestedName, const std::string& filter) {
    if (const FileDialogHook& hook = CurrentFileDialogHook()) {
        FileDialogRequest r;
        r.suggestedName = suggestedName;
        // Passed on unchanged, because this function takes the filter already in the toolkit's
        // form. The request's kind keeps its default, Save.
        r.filter = filter;
        return hook(r);
    }
    // The suggested name goes in as the dialog's starting path, so it may carry a folder as well.
    return FirstOf(RunFileDialog(Parent(owner), QString(), ToQt(suggestedName), ToQt(filter), [](QFileDialog& d) {
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
    }));
}

}  // namespace platform::ui
