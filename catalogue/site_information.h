// The descriptive texts of a measurement (site name, station number, location, party,
// boat and motor, measurement number, comments, software version) as the instrument
// keeps them: one 1024-byte block of fixed-width UTF-16LE fields, exchanged whole with
// the instrument and stored with each measurement. Like the setup it has a field copy
// (as received) and a current copy (as edited).
//
// Block format: the fields lie back to back in table order from byte 0, each a run of
// 16-bit little-endian characters, zero-terminated only when shorter than the field. A
// field's width in characters is its length up to layout version 150 and twice its
// length above (the version of the instrument's system information). The bytes after
// the last field belong to no field; block copies carry them along.
//
// The stationary program keeps its site texts in the same way with its own layout: a
// 2048-byte block, nine fields (gauge height among them) whose widths do not depend on
// the version, and blocks of another size taken in bounded (SiteLayout::kStationary).
//
// Not thread-safe: the transect data's owner uses it on one thread. The object owns
// both blocks; the localizer is borrowed. An id without an entry changes nothing and
// answers false (or 0, or an empty text).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/collection_data.h"

namespace tessaro {

class Localizer;

inline constexpr size_t kSiteBlockSize = 1024;
inline constexpr size_t kStationSiteBlockSize = 2048;

enum class SiteLayout {
    kMovingBoat,
    kStationary,
};
// The layout versions up to which the fields have their plain widths.
inline constexpr uint16_t kSiteVersionNarrow = 150;
// Bytes a short block covers (the first three fields) at narrow and wide widths.
inline constexpr size_t kSiteShortBlockNarrow = 120;
inline constexpr size_t kSiteShortBlockWide = 240;

// Site field ids.
enum SiteFieldId : int32_t {
    kSiteName = 13001,
    kSiteStationNumber = 13002,
    kSiteLocation = 13003,
    kSiteParty = 13004,
    kSiteBoatMotor = 13005,
    kSiteMeasurementNumber = 13006,
    kSiteComments = 13007,
    kSiteSoftwareVersion = 13008,
};

// The stationary program's site field ids where they differ.
enum StationSiteFieldId : int32_t {
    kStationSiteGaugeHeight = 13007,
    kStationSiteComments = 13008,
    kStationSiteSoftwareVersion = 13009,
};

struct SiteField {
    int32_t id;
    int32_t labelStringId;
    int16_t length;  // characters at the plain width
    // The English caption when the field names its own (the settings keys), else null.
    const char16_t* englishCaption = nullptr;
};

// The English label of a field (the names the settings trees use); empty for none.
std::u16string GetSiteFieldLabelEnglish(const SiteField& field);

class SiteInformation {
public:
    // A block of the layout's size.
    using Block = std::vector<uint8_t>;

    explicit SiteInformation(Localizer* localizer, SiteLayout layout = SiteLayout::kMovingBoat);

    SiteLayout Layout() const { return layout_; }
    size_t BlockSize() const { return current_.size(); }

    const std::vector<SiteField>& Fields() const { return fields_; }
    const SiteField* FindEntry(int32_t id) const;
    Localizer* GetLocalizer() const { return localizer_; }

    // Copies the block (with shortBlock only its first 120 bytes at version 150 and
    // below, 240 above) into the current copy and, with alsoField, into the field copy.
    // False, and nothing copied, when length is shorter than what is to be copied.
    // The stationary layout takes a source of any length: at most the block size is
    // copied and the rest of the block is zeroed; false (the block still taken) when
    // the length is not the block size.
    bool StoreBlock(const uint8_t* source, size_t length, bool alsoField, bool shortBlock,
                    uint16_t version);
    Block GetBlock() const { return current_; }
    const Block& FieldBlock() const { return field_; }

    // The field's text in the current copy (up to its first zero, at most its width).
    bool GetField(int32_t id, std::u16string& text, uint16_t version) const;
    // Writes at most the field's width of the text into the current copy; the rest of
    // the field becomes zero.
    bool SetField(int32_t id, const std::u16string& text, uint16_t version);
    // Width in characters; 0 for an id without an entry.
    int32_t GetFieldLength(int32_t id, uint16_t version) const;
    // Byte offset in the block; for an id without an entry the size of all fields.
    int32_t FieldOffset(int32_t id, uint16_t version) const;
    // Non-zero (the sign of the first differing byte, current minus field) when the
    // texts of the two copies differ; 0 for equal texts and ids without an entry.
    int32_t IsFieldChanged(int32_t id, uint16_t version) const;
    // The field's label in the current language; empty for an id without an entry.
    std::u16string FindField(int32_t id) const;

    // The texts under the child node "SiteInfo", named by their English labels
    // whatever the user's language. A missing child leaves its field unchanged.
    void LoadFromSettings(VexLib::CollectionRef& node, uint16_t version);
    void SaveToSettings(VexLib::CollectionRef& node, uint16_t version) const;

private:
    int32_t Width(const SiteField& field, uint16_t version) const;

    Block field_;
    Block current_;
    SiteLayout layout_ = SiteLayout::kMovingBoat;
    std::vector<SiteField> fields_;
    Localizer* localizer_ = nullptr;
};

// The label of a field in the current language (at most 259 characters).
std::u16string GetSiteFieldLabel(const SiteField& field);

}  // namespace tessaro
