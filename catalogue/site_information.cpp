/*
 * Holds the site texts in two byte blocks of equal size and reaches single fields by computed
 * offset. StoreBlock fills the blocks from outside; SetField and LoadFromSettings write only the
 * current copy, which IsFieldChanged compares with the field copy. The constructor picks the field
 * table and block size once. In the moving-boat layout offsets also depend on the version, so a
 * block must be read and edited with the version it was stored under.
 */
#include "catalogue/site_information.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/localizer.h"

namespace tessaro {

namespace {

constexpr uint16_t kEnglishUs = 1033;
constexpr char kSiteInfoNode[] = "SiteInfo";

// The order is the block's layout, since FieldOffset adds up the widths before a field. The
// lengths total 170 characters: 340 bytes at plain width and 680 at double width, within the
// 1024-byte block.
const SiteField kSiteFields[] = {
    {kSiteName, 26665, 25},      {kSiteStationNumber, 26666, 10},
    {kSiteLocation, 26667, 25},  {kSiteParty, 26668, 25},
    {kSiteBoatMotor, 26669, 15}, {kSiteMeasurementNumber, 26670, 10},
    {kSiteComments, 26671, 50},  {kSiteSoftwareVersion, 27382, 10},
};

// The stationary fields: fixed widths in a 2048-byte block (they end at byte 1440).
const SiteField kStationSiteFields[] = {
    {kSiteName, 26665, 50, u"Site Name"},
    {kSiteStationNumber, 26666, 20, u"Station Number"},
    {kSiteLocation, 26667, 50, u"Location"},
    {kSiteParty, 26668, 25, u"Party"},
    {kSiteBoatMotor, 26669, 30, u"Boat/Motor"},
    {kSiteMeasurementNumber, 26670, 20, u"Meas. Number"},
    {kStationSiteGaugeHeight, 26683, 25, u"Gauge Height"},
    {kStationSiteComments, 26671, 250, u"Comments"},
    {kStationSiteSoftwareVersion, 27355, 250, u"Software Version"},
};

// Joining the bytes low first gives the same character on any host and needs no 16-bit alignment.
char16_t CharAt(const uint8_t* p) { return char16_t(p[0] | (p[1] << 8)); }

// Characters up to the first zero, at most width.
size_t TextLength(const uint8_t* p, int32_t width) {
    // The width is tested before the character is read, so a full field with no zero does not run
    // into the next one.
    size_t n = 0;
    while (n < size_t(width) && CharAt(p + 2 * n) != 0) ++n;
    return n;
}

}  // namespace

std::u16string GetSiteFieldLabel(const SiteField& field) {
    return Localizer::LoadStringW(uint32_t(field.labelStringId));
}

std::u16string GetSiteFieldLabelEnglish(const SiteField& field) {
    if (field.englishCaption) return field.englishCaption;
    if (!Localizer::LoadResourceString(nullptr, uint32_t(field.labelStringId), kEnglishUs))
        return {};
    return Localizer::StringBuffer();
}

SiteInformation::SiteInformation(Localizer* localizer, SiteLayout layout)
    : layout_(layout), localizer_(localizer) {
    const bool station = layout == SiteLayout::kStationary;
    if (station) {
        fields_.assign(std::begin(kStationSiteFields), std::end(kStationSiteFields));
    } else {
        fields_.assign(std::begin(kSiteFields), std::end(kSiteFields));
    }
    // Both copies start zeroed and equal in size, so one offset serves both blocks.
    field_.assign(station ? kStationSiteBlockSize : kSiteBlockSize, 0);
    current_ = field_;
}

// An id has meaning only within the layout's own table: 13007 is the comments in one and the gauge
// height in the other.
const SiteField* SiteInformation::FindEntry(int32_t id) const {
    for (const SiteField& f : fields_) {
        if (f.id == id) return &f;
    }
    return nullptr;
}

int32_t SiteInformation::Width(const SiteField& field, uint16_t version) const {
    if (layout_ == SiteLayout::kStationary) return field.length;
    return version <= kSiteVersionNarrow ? field.length : 2 * field.length;
}

bool SiteInformation::StoreBlock(const uint8_t* source, size_t length, bool alsoField,
                                 bool shortBlock, uint16_t version) {
    if (layout_ == SiteLayout::kStationary) {
        // A block from a file or the instrument may have any length: never read past
        // it, never write past ours.
        const size_t n = source ? std::min(length, current_.size()) : 0;
        auto take = [&](Block& to) {
            std::fill(to.begin(), to.end(), uint8_t(0));
            if (n) std::memcpy(to.data(), source, n);
        };
        take(current_);
        if (alsoField) take(field_);
        return source != nullptr && length == current_.size();
    }
    const size_t n = !shortBlock                     ? kSiteBlockSize
                     : version <= kSiteVersionNarrow ? kSiteShortBlockNarrow
                                                     : kSiteShortBlockWide;
    if (source == nullptr || length < n) return false;
    // A short block replaces only the front of the copy; the later fields keep their earlier
    // bytes.
    std::memcpy(current_.data(), source, n);
    if (alsoField) std::memcpy(field_.data(), source, n);
    return true;
}

int32_t SiteInformation::GetFieldLength(int32_t id, uint16_t version) const {
    const SiteField* f = FindEntry(id);
    return f ? Width(*f, version) : 0;
}

// Example: kSiteLocation lies after 25 + 10 characters, at byte 70 for version 150 and byte 140
// for 151.
int32_t SiteInformation::FieldOffset(int32_t id, uint16_t version) const {
    int32_t offset = 0;
    for (const SiteField& f : fields_) {
        if (f.id == id) return offset;
        offset += 2 * Width(f, version);
    }
    return offset;
}

bool SiteInformation::GetField(int32_t id, std::u16string& text, uint16_t version) const {
    const SiteField* f = FindEntry(id);
    if (f == nullptr) return false;
    const uint8_t* p = current_.data() + FieldOffset(id, version);
    const size_t n = TextLength(p, Width(*f, version));
    text.resize(n);
    for (size_t i = 0; i < n; ++i) text[i] = CharAt(p + 2 * i);
    return true;
}

bool SiteInformation::SetField(int32_t id, const std::u16string& text, uint16_t version) {
    const SiteField* f = FindEntry(id);
    if (f == nullptr) return false;
    const int32_t width = Width(*f, version);
    uint8_t* p = current_.data() + FieldOffset(id, version);
    for (int32_t i = 0; i < width; ++i) {
        // Past the end of the text zeros are written, clearing what a longer earlier text left; a
        // text that fills the width gets no terminator.
        const char16_t c = size_t(i) < text.size() ? text[size_t(i)] : char16_t(0);
        p[2 * i] = uint8_t(c & 0xFF);
        p[2 * i + 1] = uint8_t(c >> 8);
    }
    return true;
}

int32_t SiteInformation::IsFieldChanged(int32_t id, uint16_t version) const {
    const SiteField* f = FindEntry(id);
    if (f == nullptr) return 0;
    const int32_t width = Width(*f, version);
    const size_t offset = size_t(FieldOffset(id, version));
    const uint8_t* c = current_.data() + offset;
    const uint8_t* d = field_.data() + offset;
    // The longer text sets the range, so bytes left behind both terminators are ignored. With "A"
    // now and "AB" before, n is 2 and byte 2 compares 0 with 0x42, giving -1.
    const size_t n = std::max(TextLength(c, width), TextLength(d, width));
    for (size_t i = 0; i < 2 * n; ++i) {
        if (c[i] != d[i]) return c[i] < d[i] ? -1 : 1;
    }
    return 0;
}

std::u16string SiteInformation::FindField(int32_t id) const {
    const SiteField* f = FindEntry(id);
    return f ? GetSiteFieldLabel(*f) : std::u16string();
}

// SetField cuts a text longer than its field. The field copy is not touched, so loaded texts that
// differ from it show up in IsFieldChanged.
void SiteInformation::LoadFromSettings(VexLib::CollectionRef& node, uint16_t version) {
    VexLib::CollectionRef site = node.FindNode(kSiteInfoNode);
    for (const SiteField& f : fields_) {
        const std::string label = Utf16ToUtf8(GetSiteFieldLabelEnglish(f));
        const int index = site.FindIndex(label);
        if (index < 0) continue;
        const VexLib::Variant& value = site.GetValueAt(index);
        // A child node in the label's place holds no text.
        if (value.IsEmptyOrNull()) continue;
        (void)SetField(f.id, Utf8ToUtf16(value.ToText()), version);
    }
}

void SiteInformation::SaveToSettings(VexLib::CollectionRef& node, uint16_t version) const {
    VexLib::CollectionRef site = node.GetNode(kSiteInfoNode);
    // An empty field is saved as an empty text, not left out.
    for (const SiteField& f : fields_) {
        std::u16string text;
        (void)GetField(f.id, text, version);
        site.SetValue(Utf16ToUtf8(GetSiteFieldLabelEnglish(f)),
                      VexLib::Variant::Text(Utf16ToUtf8(text)));
    }
}

}  // namespace tessaro
