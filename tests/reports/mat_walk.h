// A strict reader of the MAT-file subset the exports write, for the tests: it walks the
// elements, checks every tag count against what it holds (counts a multiple of 8 for
// matrices, a structure's fields exactly as many as its names) and gives back the tree.
// Header only; it fails (ok false, with a reason) at the first inconsistency.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tessaro {

// Parses a whole file's bytes in the MatWalk constructor: after the 128-byte header, Matrix reads
// one variable after another and calls itself for the members of a structure, while Element reads
// the flat tagged parts. Each read returns the position where the next one starts. A failure is
// noted by Fail and answers the buffer's size, which ends the walk. Variables read before a
// failure stay in the list, so ok has to be checked before the tree is used.
struct MatNode {
    std::string name;
    uint8_t cls = 0;
    std::vector<int32_t> dims;
    uint32_t dataType = 0;
    std::string data;  // the real part, unpadded
    std::vector<std::pair<std::string, MatNode>> fields;

    // The pointer leads into this node's own vector, so it holds only while the node lives
    // unchanged; of duplicate names the first wins.
    const MatNode* Field(const std::string& n) const {
        for (const auto& [fieldName, node] : fields)
            if (fieldName == n) return &node;
        return nullptr;
    }
    std::vector<std::string> FieldNames() const {
        std::vector<std::string> names;
        for (const auto& f : fields) names.push_back(f.first);
        return names;
    }
    double Double(size_t i) const {
        double d = 0;
        // With 16 bytes of data, i = 1 fits (16 <= 16) and i = 2 does not (24 > 16). The result is
        // then 0, the same as a stored zero, so compare sizes first.
        if ((i + 1) * 8 <= data.size()) std::memcpy(&d, data.data() + i * 8, 8);
        return d;
    }
    std::u16string Text() const {
        std::u16string t(data.size() / 2, u'\0');
        std::memcpy(t.data(), data.data(), t.size() * 2);
        return t;
    }
};

struct MatWalk {
    bool ok = true;
    std::string reason;
    std::string header;
    std::vector<MatNode> variables;

    explicit MatWalk(const std::string& bytes) {
        if (bytes.size() < 128) {
            Fail("no header");
            return;
        }
        header = bytes.substr(0, 128);
        size_t at = 128;
        while (ok && at < bytes.size()) {
            MatNode node;
            at = Matrix(bytes, at, node);
            if (ok) variables.push_back(std::move(node));
        }
    }
    const MatNode* Find(const std::string& name) const {
        for (const MatNode& v : variables)
            if (v.name == name) return &v;
        return nullptr;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const MatNode& v : variables) names.push_back(v.name);
        return names;
    }

private:
    void Fail(const std::string& why) {
        // The first reason stays, so a precise message from Element is not replaced by the broader
        // one of the Matrix that called it.
        if (ok) reason = why;
        ok = false;
    }
    static uint32_t Word(const std::string& b, size_t at) {
        uint32_t w = 0;
        std::memcpy(&w, b.data() + at, 4);
        return w;
    }
    // A full tag and its padded data; answers the position after it.
    size_t Element(const std::string& b, size_t at, uint32_t& type, std::string& data) {
        if (at + 8 > b.size()) return Fail("tag past the end"), b.size();
        type = Word(b, at);
        const uint32_t n = Word(b, at + 4);
        // Rounds up to whole 8-byte units: 13 bytes occupy 16, and 0 occupy none. The tag's count
        // itself leaves the padding out.
        const size_t padded = (size_t(n) + 7) / 8 * 8;
        if (at + 8 + padded > b.size()) return Fail("data past the end"), b.size();
        data = b.substr(at + 8, n);
        return at + 8 + padded;
    }
    size_t Matrix(const std::string& b, size_t at, MatNode& node) {
        if (at + 8 > b.size() || Word(b, at) != 14)
            return Fail("not a matrix at " + std::to_string(at)), b.size();
        const uint32_t count = Word(b, at + 4);
        if (count % 8 != 0) return Fail("matrix count not a multiple of 8"), b.size();
        const size_t end = at + 8 + count;
        if (end > b.size()) return Fail("matrix past the end"), b.size();
        uint32_t type = 0;
        std::string flags, dims, name;
        size_t p = Element(b, at + 8, type, flags);
        if (!ok || type != 6 || flags.size() != 8) return Fail("bad flags"), b.size();
        node.cls = uint8_t(flags[0]);
        p = Element(b, p, type, dims);
        if (!ok || type != 5 || dims.size() < 8) return Fail("bad dimensions"), b.size();
        for (size_t i = 0; i + 4 <= dims.size(); i += 4)
            node.dims.push_back(int32_t(Word(dims, i)));
        p = Element(b, p, type, name);
        if (!ok || type != 1) return Fail("bad name"), b.size();
        node.name = name;
        if (node.cls == 2) {
            // The slot width comes in the short tag form: byte count 4 in the upper half of the
            // word, type 5 in the lower, the value in the next four bytes. Element reads only full
            // tags, so this one is taken apart here.
            if (p + 8 > end || Word(b, p) != ((4u << 16) | 5u))
                return Fail("bad field-name length"), b.size();
            const uint32_t width = Word(b, p + 4);
            std::string names;
            p = Element(b, p + 8, type, names);
            if (!ok || type != 1 || width == 0 || names.size() % width != 0)
                return Fail("bad names"), b.size();
            for (size_t f = 0; f < names.size() / width && ok; ++f) {
                const std::string slot = names.substr(f * width, width);
                MatNode field;
                p = Matrix(b, p, field);
                // Names are padded with zeros to the slot width; one that fills its slot has no
                // zero, and find's npos then keeps all of it.
                node.fields.emplace_back(slot.substr(0, slot.find('\0')), std::move(field));
            }
        } else {
            p = Element(b, p, node.dataType, node.data);
        }
        // Parts are bounded only by the buffer while they are read, so this comparison is what
        // catches one that runs over the matrix's end, or anything left over, such as a second
        // data element or more members than names.
        if (ok && p != end) Fail("matrix '" + node.name + "' count disagrees with its parts");
        return end;
    }
};

}  // namespace tessaro
