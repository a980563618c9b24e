/*
 * Edits a private copy of the site information and writes it back as one block. StoreFields checks
 * and fills the copy, and Commit belongs after it has returned 0. The setup length given at
 * construction goes into every width, read and store, so they all follow one layout.
 */
#include "dialogs/site_info_model.h"

#include "base/localizer.h"

namespace tessaro {

SiteInfoModel::SiteInfoModel(SiteInformation& target, uint16_t setupLength)
    : target_(target), copy_(target), version_(setupLength) {}

const std::vector<SiteFieldBinding>& SiteInfoModel::Rows() {
    static const std::vector<SiteFieldBinding> rows = {
        {1089, 1088, kSiteName},      {1090, 1091, kSiteStationNumber},
        {1053, 1054, kSiteLocation},  {1094, 1092, kSiteParty},
        {1095, 1093, kSiteBoatMotor}, {1056, 1055, kSiteMeasurementNumber},
        {1058, 1057, kSiteComments},
    };
    return rows;
}

int32_t SiteInfoModel::Width(int32_t fieldId) const {
    return copy_.GetFieldLength(fieldId, version_);
}

std::string SiteInfoModel::LabelText(int32_t fieldId) const {
    return Utf16ToUtf8(copy_.FindField(fieldId)) + "(" + std::to_string(Width(fieldId)) +
           Localizer::LoadStringUtf8(kStringChars);
}

std::string SiteInfoModel::TooLongText(int32_t fieldId) const {
    return Utf16ToUtf8(copy_.FindField(fieldId)) + Localizer::LoadStringUtf8(kStringMustBeLess) +
           std::to_string(Width(fieldId)) + Localizer::LoadStringUtf8(kStringCharacters);
}

std::u16string SiteInfoModel::Text(int32_t fieldId) const {
    std::u16string text;
    copy_.GetField(fieldId, text, version_);
    return text;
}

int32_t SiteInfoModel::StoreFields(const std::vector<std::u16string>& texts) {
    const auto& rows = Rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        std::u16string text = i < texts.size() ? texts[i] : std::u16string();
        // Cutting to 260 characters comes before the width test. With a width of 25, 24 characters
        // pass and 25 are refused; rows before the refused one are already in the copy. A row
        // without a text is stored empty.
        if (text.size() > kEditTextMax) text.resize(kEditTextMax);
        if (int32_t(text.size()) >= Width(rows[i].fieldId)) return rows[i].fieldId;
        copy_.SetField(rows[i].fieldId, text, version_);
    }
    return 0;
}

// The target is held by reference and must outlive the model.
void SiteInfoModel::Commit() {
    const SiteInformation::Block block = copy_.GetBlock();
    target_.StoreBlock(block.data(), block.size(), false, false, version_);
}

}  // namespace tessaro
