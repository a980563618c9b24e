// What the "Site Information" dialog edits: seven text fields of the measurement's site
// block, each with a fixed width (doubled on setup layouts longer than 150 bytes). A
// field holds at most its width less one character; a longer text is refused with a
// message naming the field, and the edit is cleared.
//
// The dialog edits a copy of the site information: rows stored while checking go into
// the copy, and only a complete OK puts the copy into the session, so Cancel leaves the
// session's site block as it was.
//
// Window-free; user-interface thread; the site information is borrowed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/site_information.h"

namespace tessaro {

struct SiteFieldBinding {
    int32_t labelId;
    int32_t editId;
    int32_t fieldId;
};

class SiteInfoModel {
public:
    static constexpr uint32_t kStringCaption = 26237;
    static constexpr uint32_t kStringChars = 26238;       // " Chars)"
    static constexpr uint32_t kStringMustBeLess = 26239;  // " must be less than "
    static constexpr uint32_t kStringCharacters = 26240;  // " characters"
    static constexpr uint32_t kStringInputError = 26117;
    // The longest text the dialog reads from an edit.
    static constexpr size_t kEditTextMax = 260;

    SiteInfoModel(SiteInformation& target, uint16_t setupLength);

    // The seven rows in order: Site Name, Station Number, Location, Party, Boat/Motor,
    // Meas. Number, Comments.
    static const std::vector<SiteFieldBinding>& Rows();
    int32_t Width(int32_t fieldId) const;
    // "Site Name(25 Chars)".
    std::string LabelText(int32_t fieldId) const;
    // "Site Name must be less than 25 characters".
    std::string TooLongText(int32_t fieldId) const;
    std::u16string Text(int32_t fieldId) const;

    // Stores the texts of the rows, in row order, into the copy; at the first text of
    // the field's width or longer it stops with that row's field id (0 when all went).
    int32_t StoreFields(const std::vector<std::u16string>& texts);
    // Puts the copy into the session's site information.
    void Commit();

private:
    SiteInformation& target_;
    SiteInformation copy_;
    uint16_t version_;
};

}  // namespace tessaro
