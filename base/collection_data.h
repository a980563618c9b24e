// The settings tree: reference-counted nodes of named entries, each entry holding a
// value and optionally a child node, and the binary tree file that stores it
// ("AppSettings.conf", the ".wsp" file beside a measurement, processing trees).
//
// A tree has no lock: one thread (the user-interface thread) uses it. Names are
// compared ignoring ASCII letter case; the first match wins; an empty name never
// matches. Failures are results (false, -1, empty handles), never exceptions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/ref_counter.h"
#include "base/streams.h"
#include "base/variant.h"

namespace tessaro {

namespace VexLib {

class CollectionData;

// A handle holding one reference to a node, or none.
class CollectionRef {
public:
    CollectionRef();                          // holds a new empty node
    explicit CollectionRef(std::nullptr_t) {}  // holds nothing
    CollectionRef(const CollectionRef& other);
    CollectionRef(CollectionRef&& other) noexcept;
    CollectionRef& operator=(const CollectionRef& other);
    CollectionRef& operator=(CollectionRef&& other) noexcept;
    ~CollectionRef();

    void Attach(CollectionData* node);  // holds the node, adding a reference
    void Release();
    bool IsNull() const { return node_ == nullptr; }
    CollectionData* Get() const { return node_; }

    // The operations below work on the held node; a null handle answers as an
    // empty node and ignores changes.
    int Count() const;
    int FindIndex(std::string_view name) const;
    std::string GetName(int index) const;
    CollectionRef GetNode(std::string_view name);          // creates what is missing
    CollectionRef FindNode(std::string_view name) const;   // creates nothing
    Variant GetValue(std::string_view name, const Variant& defaultValue);  // adds the default
    Variant PeekValue(std::string_view name, const Variant& defaultValue) const;
    void SetValue(std::string_view name, const Variant& value);
    const Variant& GetValueAt(int index) const;  // a shared VT_NULL for nodes and bad indexes
    CollectionRef GetChildAt(int index) const;
    void Append(const Variant& value);  // unnamed entry
    void AppendValue(const Variant& value) { Append(value); }
    void SetAt(int index, const Variant& value);
    void InsertAt(int index, const Variant& value);
    void RemoveAt(int index);
    void RemoveAll();

    // The tree file. Reading bounds every text by the bytes left in the stream and
    // the nesting of child nodes by kMaxDepth; a failed read leaves the entries
    // read so far and, when error is given, says what was wrong and where.
    static constexpr int kMaxDepth = 64;
    bool WriteNode(IFileStream* file) const;
    bool ReadNode(IFileStream* file, std::string* error = nullptr);

    // Saving writes a temporary file beside the target and renames it over the
    // target, so an interrupted save never leaves half a file.
    bool SaveToFile(const std::string& path) const;
    bool LoadFromFile(const std::string& path, std::string* error = nullptr);
    bool SaveToAppData(const std::string& folder, const std::string& file) const;
    bool LoadFromAppData(const std::string& folder, const std::string& file, std::string* error = nullptr);

private:
    CollectionData* node_ = nullptr;
};

struct CollectionEntry {
    std::string name;
    Variant value;
    CollectionRef child{nullptr};
};

class CollectionData : public RefCounter {
public:
    std::vector<CollectionEntry> entries;

private:
    ~CollectionData() override = default;
};

// One sized text of the tree file: uint32 length including the terminating zero,
// then the bytes and the zero.
bool WriteSizedText(IFileStream* file, std::string_view text);
// Reads one sized text; false for a length with the top bit set or one that
// reaches past the end of the stream. The text ends at its first zero byte.
bool ReadSizedText(IFileStream* file, std::string* text);

// Path of a file in a folder of the per-user settings folder ($XDG_CONFIG_HOME,
// else ~/.config); the folder is created when missing. Empty when it cannot be made.
std::string GetAppDataPath(const std::string& folder, const std::string& file);

}  // namespace VexLib

}  // namespace tessaro
