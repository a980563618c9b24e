/*
 * Keeps a reference-counted tree of named values and converts it to and from a binary file. A
 * CollectionRef is a handle: copies share one node, so a change made through one shows in the
 * others, and an entry can hold a value, a child node or both. Saving builds the bytes in memory
 * before it touches the file, and loading reads the file into memory before it parses. The two
 * recursive node routines must agree on the byte layout.
 */
#include "base/collection_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/memory_stream.h"
#include "base/text.h"
#include "platform/kernel/files.h"

namespace tessaro {

namespace VexLib {

namespace {

// Static because GetValueAt returns a reference, which must outlive the call even when there is no
// entry to refer to.
const Variant& SharedNull() {
    static const Variant null = Variant::Null();
    return null;
}

bool WriteAll(IFileStream* file, const void* data, uint32_t n) { return file->Write(data, n); }

// A read that succeeds with fewer bytes than asked for counts as a failure, so callers never use a
// half-filled buffer.
bool ReadAll(IFileStream* file, void* buffer, uint32_t n) {
    uint32_t got = 0;
    return file->Read(buffer, n, &got) && got == n;
}

// Shifts put the low byte first whatever the machine's byte order: 258 is written as 02 01 00 00.
bool WriteU32(IFileStream* file, uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    return WriteAll(file, b, 4);
}

bool ReadU32(IFileStream* file, uint32_t* v) {
    uint8_t b[4];
    if (!ReadAll(file, b, 4)) return false;
    *v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
         static_cast<uint32_t>(b[3]) << 24;
    return true;
}

void SetError(std::string* error, IFileStream* file, const char* what) {
    if (!error) return;
    *error = std::string(what) + " at offset " + std::to_string(file->Tell());
}

// Layout of a node: the entry count, then for each entry its name, a child flag byte, the whole
// child node if the flag is 1, two bytes of value type and the value as text. ReadNodeFrom
// consumes the same order.
bool WriteNodeTo(const CollectionData* node, IFileStream* file) {
    // The count must use the same test as the skip in the loop below, or the reader would run past
    // the node or stop short. Of three entries, one of them with neither child nor value, two are
    // counted and written; that third one is absent after a reload, and later indexes move down.
    uint32_t count = 0;
    for (const CollectionEntry& e : node->entries)
        if (!e.child.IsNull() || !e.value.IsEmptyOrNull()) ++count;
    if (!WriteU32(file, count)) return false;
    for (const CollectionEntry& e : node->entries) {
        const bool hasChild = !e.child.IsNull();
        if (!hasChild && e.value.IsEmptyOrNull()) continue;
        std::string text;
        if (!e.value.ToFileText(&text)) return false;
        const uint8_t flag = hasChild ? 1 : 0;
        if (!WriteSizedText(file, e.name) || !WriteAll(file, &flag, 1)) return false;
        if (hasChild && !WriteNodeTo(e.child.Get(), file)) return false;
        // The value follows the child and is written for an entry with a child too, even when it
        // is empty, because the reader expects it after each entry.
        const uint16_t type = e.value.Type();
        const uint8_t tb[2] = {static_cast<uint8_t>(type), static_cast<uint8_t>(type >> 8)};
        if (!WriteAll(file, tb, 2) || !WriteSizedText(file, text)) return false;
    }
    return true;
}

// The old entries go first, so after a failure the node holds what was read up to that point. The
// error text is set at the level where the failure occurred and passed up unchanged.
bool ReadNodeFrom(CollectionData* node, IFileStream* file, int depth, std::string* error) {
    node->entries.clear();
    uint32_t count = 0;
    if (!ReadU32(file, &count)) {
        SetError(error, file, "entry count cut short");
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        std::string name;
        if (!ReadSizedText(file, &name)) {
            SetError(error, file, "entry name cut short or too long");
            return false;
        }
        node->entries.push_back(CollectionEntry{std::move(name), Variant(), CollectionRef(nullptr)});
        uint8_t flag = 0;
        if (!ReadAll(file, &flag, 1)) {
            SetError(error, file, "child flag cut short");
            return false;
        }
        if (flag != 0) {
            // Trees are a few levels deep; a deeper one is damaged or hostile and
            // would otherwise recurse without limit.
            if (depth + 1 > CollectionRef::kMaxDepth) {
                // The root is read at depth 0, so a node at depth kMaxDepth still loads and the
                // next level down is refused.
                SetError(error, file, "child nodes nested too deeply");
                return false;
            }
            // The default constructor creates a fresh node. The entry and this local handle share
            // it, so reading through the handle fills the tree itself.
            CollectionRef child;
            node->entries.back().child = child;
            if (!ReadNodeFrom(child.Get(), file, depth + 1, error)) return false;
        }
        uint8_t tb[2];
        std::string text;
        if (!ReadAll(file, tb, 2) || !ReadSizedText(file, &text)) {
            SetError(error, file, "entry value cut short or too long");
            return false;
        }
        // The low byte comes first: bytes 01 02 give type 513.
        const uint16_t type = static_cast<uint16_t>(tb[0] | tb[1] << 8);
        Variant value;
        if (!Variant::FromFileText(type, text, &value)) {
            SetError(error, file, ("value of type " + std::to_string(type) + " does not convert").c_str());
            return false;
        }
        node->entries.back().value = std::move(value);
    }
    return true;
}

// Settings files are small; anything this large is not one.
constexpr off_t kMaxFileBytes = 64 * 1024 * 1024;

// Reads exactly the size that fstat reported. The checks use the open descriptor and not the path,
// so they apply to the very file that is then read.
bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error) {
    // Without blocking: a named pipe or a device in the file's place must not hold the
    // program before its first window.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (error) *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    const bool stated = ::fstat(fd, &st) == 0;
    if (stated && !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error) *error = path + " is not a regular file";
        return false;
    }
    bool ok = stated && st.st_size <= kMaxFileBytes;
    if (ok) {
        bytes->resize(static_cast<size_t>(st.st_size));
        size_t done = 0;
        while (ok && done < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
            // A signal that interrupts the read is no error; the same position is tried again.
            if (n < 0 && errno == EINTR) continue;
            // Zero means that the file ended before the measured size, for instance because it was
            // shortened meanwhile; the load then fails instead of returning zero-filled bytes.
            if (n <= 0) ok = false;
            else done += static_cast<size_t>(n);
        }
    }
    ::close(fd);
    if (!ok && error) *error = "cannot read " + path;
    return ok;
}

}  // namespace

// Default construction always yields a usable empty node; a null handle comes from passing nullptr
// or from a move or Release.
CollectionRef::CollectionRef() : node_(new CollectionData) {}
CollectionRef::CollectionRef(const CollectionRef& other) : node_(other.node_) {
    if (node_) node_->AddRef();
}
CollectionRef::CollectionRef(CollectionRef&& other) noexcept : node_(other.node_) { other.node_ = nullptr; }
CollectionRef& CollectionRef::operator=(const CollectionRef& other) {
    if (this != &other) Attach(other.node_);
    return *this;
}
CollectionRef& CollectionRef::operator=(CollectionRef&& other) noexcept {
    if (this != &other) {
        Release();
        node_ = other.node_;
        other.node_ = nullptr;
    }
    return *this;
}
CollectionRef::~CollectionRef() { Release(); }

// The new reference is taken before the old one is dropped. Otherwise attaching the node already
// held, or one kept alive only by the old tree, could destroy it first.
void CollectionRef::Attach(CollectionData* node) {
    if (node) node->AddRef();
    Release();
    node_ = node;
}

// The handle is nulled before the node's reference is dropped, so a second Release does nothing.
// The node lives on while other handles refer to it.
void CollectionRef::Release() {
    CollectionData* node = node_;
    node_ = nullptr;
    if (node) node->Release();
}

// A null handle counts 0, so an index check against Count also protects the methods that do not
// test node_ themselves.
int CollectionRef::Count() const { return node_ ? static_cast<int>(node_->entries.size()) : 0; }

// Returns the first match when names repeat. An empty name never matches, so entries made by
// Append are reachable by index only, and GetNode, GetValue or SetValue with an empty name adds a
// new entry each time.
int CollectionRef::FindIndex(std::string_view name) const {
    if (!node_ || name.empty()) return -1;
    const std::string wanted(name);
    for (size_t i = 0; i < node_->entries.size(); ++i)
        if (node_->entries[i].name.size() == wanted.size() &&
            CompareTextNoCase(node_->entries[i].name.c_str(), wanted.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

std::string CollectionRef::GetName(int index) const {
    if (index < 0 || index >= Count()) return std::string();
    return node_->entries[static_cast<size_t>(index)].name;
}

// Finds or creates: a missing name gets an entry with an empty child node. The returned handle
// shares that node, so writing through it changes this tree.
CollectionRef CollectionRef::GetNode(std::string_view name) {
    if (!node_) return CollectionRef(nullptr);
    int i = FindIndex(name);
    if (i < 0) {
        node_->entries.push_back(CollectionEntry{std::string(name), Variant(), CollectionRef()});
        return node_->entries.back().child;
    }
    CollectionEntry& e = node_->entries[static_cast<size_t>(i)];
    // An entry that held only a value gains a child and keeps the value; both are saved.
    if (e.child.IsNull()) e.child = CollectionRef();
    return e.child;
}

// Unlike GetNode this adds nothing: the result is null for an unknown name and also for an entry
// that has no child.
CollectionRef CollectionRef::FindNode(std::string_view name) const {
    const int i = FindIndex(name);
    if (i < 0) return CollectionRef(nullptr);
    return node_->entries[static_cast<size_t>(i)].child;
}

// Reading can change the tree: a missing name is added with the default, which a later save then
// writes if it is not empty. Use PeekValue where the tree must stay as it is.
Variant CollectionRef::GetValue(std::string_view name, const Variant& defaultValue) {
    if (!node_) return defaultValue;
    const int i = FindIndex(name);
    if (i < 0) {
        node_->entries.push_back(CollectionEntry{std::string(name), defaultValue, CollectionRef(nullptr)});
        return defaultValue;
    }
    CollectionEntry& e = node_->entries[static_cast<size_t>(i)];
    // Asking for a value turns a child entry into a value entry: the subtree is detached, the
    // stored value is replaced by the default, and that is returned.
    if (!e.child.IsNull()) {
        e.child.Release();
        e.value = defaultValue;
    }
    return e.value;
}

// Returns the stored value even if it is null or the entry also has a child; the default serves
// only for a name that is not found.
Variant CollectionRef::PeekValue(std::string_view name, const Variant& defaultValue) const {
    const int i = FindIndex(name);
    return i < 0 ? defaultValue : node_->entries[static_cast<size_t>(i)].value;
}

void CollectionRef::SetValue(std::string_view name, const Variant& value) {
    if (!node_) return;
    const int i = FindIndex(name);
    if (i < 0) {
        node_->entries.push_back(CollectionEntry{std::string(name), value, CollectionRef(nullptr)});
        return;
    }
    CollectionEntry& e = node_->entries[static_cast<size_t>(i)];
    // Copied before the child is released, since value may be a reference that GetValueAt gave out
    // from inside that child.
    e.value = value;
    e.child.Release();
}

// The reference points into the node's entry list, so copy the value before adding or removing
// entries. An entry with a child gives null here, whatever value it also holds.
const Variant& CollectionRef::GetValueAt(int index) const {
    if (index < 0 || index >= Count()) return SharedNull();
    const CollectionEntry& e = node_->entries[static_cast<size_t>(index)];
    return e.child.IsNull() ? e.value : SharedNull();
}

CollectionRef CollectionRef::GetChildAt(int index) const {
    if (index < 0 || index >= Count()) return CollectionRef(nullptr);
    return node_->entries[static_cast<size_t>(index)].child;
}

void CollectionRef::Append(const Variant& value) {
    if (node_) node_->entries.push_back(CollectionEntry{std::string(), value, CollectionRef(nullptr)});
}

// An index equal to the count appends: with three entries, 3 adds a fourth and 4 is ignored.
// Replacing an entry keeps its name but drops its child.
void CollectionRef::SetAt(int index, const Variant& value) {
    if (!node_ || index < 0 || index > Count()) return;
    if (index == Count()) {
        Append(value);
        return;
    }
    CollectionEntry& e = node_->entries[static_cast<size_t>(index)];
    e.value = value;
    e.child.Release();
}

void CollectionRef::InsertAt(int index, const Variant& value) {
    if (!node_ || index < 0 || index > Count()) return;
    // The temporary entry copies value before the list moves, so value may refer to an entry of
    // this same node.
    node_->entries.insert(node_->entries.begin() + index, CollectionEntry{std::string(), value, CollectionRef(nullptr)});
}

void CollectionRef::RemoveAt(int index) {
    if (!node_ || index < 0 || index >= Count()) return;
    node_->entries.erase(node_->entries.begin() + index);
}

void CollectionRef::RemoveAll() {
    if (node_) node_->entries.clear();
}

bool CollectionRef::WriteNode(IFileStream* file) const {
    if (!node_) return false;
    return WriteNodeTo(node_, file);
}

bool CollectionRef::ReadNode(IFileStream* file, std::string* error) {
    if (!node_) return false;
    return ReadNodeFrom(node_, file, 0, error);
}

// The tree is serialised completely first, so a value that cannot be converted to text leaves an
// existing file untouched.
bool CollectionRef::SaveToFile(const std::string& path) const {
    MemoryFileStream out;
    if (!WriteNode(&out)) return false;
    return platform::WriteFileAtomically(path, out.Bytes().data(), out.Bytes().size());
}

// A file that cannot be opened or read leaves the node as it was; only a parse failure comes after
// the old entries are cleared.
bool CollectionRef::LoadFromFile(const std::string& path, std::string* error) {
    std::string bytes;
    if (!ReadWholeFile(path, &bytes, error)) return false;
    MemoryFileStream in(std::move(bytes));
    return ReadNode(&in, error);
}

bool CollectionRef::SaveToAppData(const std::string& folder, const std::string& file) const {
    const std::string path = GetAppDataPath(folder, file);
    return !path.empty() && SaveToFile(path);
}

bool CollectionRef::LoadFromAppData(const std::string& folder, const std::string& file, std::string* error) {
    const std::string path = GetAppDataPath(folder, file);
    if (path.empty()) {
        if (error) *error = "no settings folder";
        return false;
    }
    return LoadFromFile(path, error);
}

bool WriteSizedText(IFileStream* file, std::string_view text) {
    // A text with a zero inside it would read back cut at that zero.
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos) text = text.substr(0, zero);
    if (text.size() >= 0x7FFFFFFFu) return false;
    // The length includes the closing zero: "abc" is stored as 04 00 00 00, the three characters
    // and 00, and an empty text as length 1 and a zero. The limit above keeps the top bit clear,
    // which ReadSizedText requires.
    const uint32_t length = static_cast<uint32_t>(text.size() + 1);
    const char nul = 0;
    return WriteU32(file, length) && (text.empty() || WriteAll(file, text.data(), length - 1)) &&
           WriteAll(file, &nul, 1);
}

bool ReadSizedText(IFileStream* file, std::string* text) {
    uint32_t length = 0;
    if (!ReadU32(file, &length)) return false;
    if (length & 0x80000000u) return false;
    // The length is checked against the bytes left before memory is reserved, so a damaged length
    // cannot demand gigabytes. Testing pos first keeps the subtraction from wrapping; at position
    // 90 of 100, a length of 11 fails.
    const uint64_t size = file->GetSize(), pos = file->Tell();
    if (pos > size || length > size - pos) return false;  // the file ends inside the text
    text->assign(length, '\0');
    if (length && !ReadAll(file, text->data(), length)) return false;
    // A text without a closing zero is accepted at its full length, and a length of 0 gives an
    // empty text.
    const size_t zero = text->find('\0');
    if (zero != std::string::npos) text->resize(zero);
    return true;
}

// Creates the folder as well as naming it, for loading too. A relative XDG_CONFIG_HOME is passed
// over in favour of HOME, and an empty result tells the callers that there is no usable folder.
std::string GetAppDataPath(const std::string& folder, const std::string& file) {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        return std::string();
    }
    ::mkdir(base.c_str(), 0700);
    const std::string dir = base + "/" + folder;
    // An existing name is accepted here, and the stat below then makes sure that it is a directory
    // and not a file. A base folder that could not be made shows up here as a failure.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
    return dir + "/" + file;
}

}  // namespace VexLib

}  // namespace tessaro
