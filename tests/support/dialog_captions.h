// What the caption tests read of a dialog in one language: the texts its control shows
// that are not the language's own, and the captions its layout cuts.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "base/string_tables.h"
#include "platform/ui/window.h"

namespace tessaro::test_support {

// The captions of a window's visible labels, buttons, check boxes, radio buttons and group
// boxes, by control id, access marks removed.
inline std::map<int, std::string> VisibleCaptions(const platform::ui::Window& w) {
    using K = platform::ui::ControlKind;
    std::map<int, std::string> out;
    for (int id : w.ItemIds()) {
        const K kind = w.ItemKind(id);
        if (!w.IsItemVisible(id) ||
            (kind != K::Static && kind != K::Button && kind != K::DefButton &&
             kind != K::CheckBox && kind != K::Radio && kind != K::GroupBox &&
             kind != K::PushCheckBox))
            continue;
        std::string text;
        for (char c : w.GetItemText(id))
            if (c != '&') text += c;
        if (!text.empty()) out[id] = text;
    }
    return out;
}

// Whether a text holds a word (two letters in a row) to translate.
inline bool HasWords(const std::string& text) {
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (((text[i] | 0x20) >= 'a' && (text[i] | 0x20) <= 'z') &&
            ((text[i + 1] | 0x20) >= 'a' && (text[i + 1] | 0x20) <= 'z'))
            return true;
    return false;
}

// Whether the language's table of this program holds the text itself or a text of which it
// is a part (a translation that reads as the English one: "OK", "Station", "GPS").
inline bool IsTextOfLanguage(const std::string& text, uint16_t languageId) {
    for (const StringTable* table : ProgramStringModule()) {
        if (!table || table->languageId != languageId) continue;
        for (size_t i = 0; i < table->count; ++i) {
            // The text's longest part between placeholders ("Version %1": "Version ").
            std::string own, part;
            for (const char* c = table->entries[i].text; c && *c; ++c) {
                if (*c == '%' && c[1] >= '1' && c[1] <= '5') {
                    if (part.size() > own.size()) own = part;
                    part.clear();
                    ++c;
                } else if (*c != '&') {
                    part += *c;
                }
            }
            if (part.size() > own.size()) own = part;
            if (own.size() >= 2 && text.find(own) != std::string::npos &&
                own.size() * 2 >= text.size())
                return true;
        }
    }
    return false;
}

// Compares the captions of a dialog in the current language with those it showed in US
// English: each one that reads as in English and is no text of the language is noted, as
// is each caption its control cuts.
inline void NoteUntranslatedAndClipped(const platform::ui::Window& dialog, const std::string& where,
                                       const std::map<int, std::string>& english,
                                       std::vector<std::string>& notes) {
    const uint16_t language = Localizer::CurrentLanguageId();
    if (language % 1024 != 9)  // not an English choice
        for (const auto& [id, text] : VisibleCaptions(dialog)) {
            const auto it = english.find(id);
            if (it != english.end() && it->second == text && HasWords(text) &&
                !IsTextOfLanguage(text, language))
                notes.push_back(where + " control " + std::to_string(id) + " \"" + text +
                                "\" is still English");
        }
    for (const platform::ui::Window::ClippedText& c : dialog.ClippedTexts())
        notes.push_back(where + " control " + std::to_string(c.id) + " \"" + c.text + "\": needs " +
                        std::to_string(c.need) + " px, has " + std::to_string(c.have));
}

}  // namespace tessaro::test_support
