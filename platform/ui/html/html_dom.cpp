/*
 * Builds an editable element tree from HTML source and writes it back as HTML. The Gumbo parser
 * reads the source, Convert copies its nodes into HtmlElement objects, and Gumbo's own tree is
 * then freed, so the result doesn't depend on it. Parents own their children, and text is held in
 * nodes with an empty tag. Tag and attribute names are lowercased on the way in, which lets the
 * rest compare them exactly. Edits go through Touch, which puts a fresh number on the root so that
 * a holder of the tree can tell that it changed.
 */
#include "platform/ui/html/html_dom.h"

#include <gumbo.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace platform::ui {

namespace {

// Changes ASCII letters only, independent of the locale, so the bytes of UTF-8 characters pass
// through untouched.
std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

}  // namespace

// Expects a lowercase tag, the form in which elements store it.
bool IsVoidHtmlTag(const std::string& tag) {
    static const char* const kVoid[] = {"area", "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    return std::any_of(std::begin(kVoid), std::end(kVoid), [&](const char* t) { return tag == t; });
}

namespace {

bool IsRawText(const std::string& tag) { return tag == "style" || tag == "script"; }

}  // namespace

// Quotes matter only inside attributes, because WriteHtml puts attribute values between double
// quotes. With attribute set, a"b&c becomes a&quot;b&amp;c; without it the quote stays as it is.
void AppendEscapedHtml(std::string_view s, bool attribute, std::string* out) {
    for (char c : s) {
        switch (c) {
        case '&': *out += "&amp;"; break;
        case '<': *out += "&lt;"; break;
        case '>': *out += "&gt;"; break;
        case '"':
            if (attribute) *out += "&quot;";
            else *out += c;
            break;
        default: *out += c;
        }
    }
}

// Construction helpers need the private members.
class HtmlElementBuilder {
public:
    // An empty tag makes a text node, anything else an element. The new node has no parent; the
    // caller sets that when it links the node in.
    static std::unique_ptr<HtmlElement> Make(std::string_view tag, std::string_view text) {
        auto e = std::make_unique<HtmlElement>();
        e->tag_ = Lower(tag);
        e->text_ = std::string(text);
        return e;
    }
};

namespace {
std::unique_ptr<HtmlElement> NewElement(std::string_view tag) { return HtmlElementBuilder::Make(tag, {}); }
uint64_t g_lastStamp = 0;  // user-interface thread only, like the trees
}  // namespace

// Climbs to the topmost ancestor and stamps only that one, so a single comparison at the root
// covers a change at any depth. The counter is shared by all trees, so two roots never get the
// same number from it.
void HtmlElement::Touch() {
    HtmlElement* root = this;
    while (root->parent_) root = root->parent_;
    root->stamp_ = ++g_lastStamp;
}

// The pointer leads into the attribute list, so adding or removing an attribute of this element
// can invalidate it. Null means absent, which differs from an attribute with an empty value.
const std::string* HtmlElement::GetAttribute(std::string_view name) const {
    const std::string key = Lower(name);
    for (const auto& [n, v] : attributes_)
        if (n == key) return &v;
    return nullptr;
}

// Stamps the tree even when the value stays the same. An existing attribute keeps its place in the
// list, and so its position in the written HTML.
void HtmlElement::SetAttribute(std::string_view name, std::string_view value) {
    const std::string key = Lower(name);
    Touch();
    for (auto& [n, v] : attributes_)
        if (n == key) {
            v = std::string(value);
            return;
        }
    attributes_.emplace_back(key, std::string(value));
}

void HtmlElement::RemoveAttribute(std::string_view name) {
    const std::string key = Lower(name);
    Touch();
    attributes_.erase(std::remove_if(attributes_.begin(), attributes_.end(),
                                     [&](const auto& a) { return a.first == key; }),
                      attributes_.end());
}

std::string HtmlElement::Id() const {
    const std::string* id = GetAttribute("id");
    return id ? *id : std::string();
}

std::string HtmlElement::InnerText() const {
    if (IsText()) return text_;
    std::string out;
    for (const auto& c : children_) out += c->InnerText();
    return out;
}

// On an element, all children give way to a single text node, so pointers to former descendants
// are dead afterwards.
void HtmlElement::SetText(std::string_view text) {
    if (IsText()) {
        text_ = std::string(text);
        Touch();
        return;
    }
    RemoveChildren();
    AppendText(text);
}

HtmlElement* HtmlElement::AppendElement(std::string_view tag) { return InsertElement(tag, nullptr); }

// An empty tag is refused because it would mark the new node as text.
HtmlElement* HtmlElement::InsertElement(std::string_view tag, HtmlElement* before) {
    if (IsText() || tag.empty()) return nullptr;
    auto child = NewElement(tag);
    child->parent_ = this;
    Touch();
    // When before is null or not a direct child, the search ends at the end of the list and the
    // element is appended.
    auto at = std::find_if(children_.begin(), children_.end(), [&](const auto& c) { return c.get() == before; });
    return children_.insert(at, std::move(child))->get();
}

HtmlElement* HtmlElement::AppendText(std::string_view text) {
    if (IsText()) return nullptr;
    auto child = HtmlElementBuilder::Make({}, text);
    child->parent_ = this;
    Touch();
    children_.push_back(std::move(child));
    return children_.back().get();
}

void HtmlElement::Remove() {
    // Kept in a local because the erase below frees this object; no member may be read after it. A
    // root has no parent and stays where it is.
    HtmlElement* parent = parent_;
    if (!parent) return;
    parent->Touch();
    auto& siblings = parent->children_;
    siblings.erase(std::remove_if(siblings.begin(), siblings.end(), [&](const auto& c) { return c.get() == this; }),
                   siblings.end());  // destroys this
}

void HtmlElement::RemoveChildren() {
    Touch();
    children_.clear();
}

void HtmlElement::SetChecked(bool checked) {
    if (checked) SetAttribute("checked", "checked");
    else RemoveAttribute("checked");
}

// Input types not named here, such as password, count as text, as does an input without a type.
// Hidden inputs and elements that aren't controls give an empty string.
std::string HtmlElement::ControlType() const {
    if (tag_ == "select") return "select";
    if (tag_ == "button") return "button";
    if (tag_ == "textarea") return "text";
    if (tag_ != "input") return std::string();
    const std::string* type = GetAttribute("type");
    const std::string t = type ? Lower(*type) : std::string("text");
    if (t == "checkbox" || t == "radio") return t;
    if (t == "button" || t == "submit" || t == "reset") return "button";
    if (t == "hidden") return std::string();
    return "text";
}

// Looks into option groups one level deep, in document order. The indexes used by SelectedIndex
// and SetSelectedIndex are positions in this flattened list.
std::vector<HtmlElement*> HtmlElement::Options() const {
    std::vector<HtmlElement*> out;
    for (const auto& c : children_) {
        if (c->tag_ == "option") out.push_back(c.get());
        else if (c->tag_ == "optgroup")
            for (const auto& o : c->children_)
                if (o->tag_ == "option") out.push_back(o.get());
    }
    return out;
}

// The first option marked selected wins. With none marked the first option counts as selected, and
// -1 is returned only for an empty list.
int HtmlElement::SelectedIndex() const {
    const auto options = Options();
    for (size_t i = 0; i < options.size(); ++i)
        if (options[i]->HasAttribute("selected")) return static_cast<int>(i);
    return options.empty() ? -1 : 0;
}

// An index out of range clears every mark. After passing -1 to a list of three options,
// SelectedIndex therefore reports 0, not -1.
void HtmlElement::SetSelectedIndex(int index) {
    const auto options = Options();
    for (size_t i = 0; i < options.size(); ++i) {
        if (static_cast<int>(i) == index) options[i]->SetAttribute("selected", "selected");
        else options[i]->RemoveAttribute("selected");
    }
}

std::string HtmlElement::GetValueText() const {
    if (IsSelect()) {
        const auto options = Options();
        const int i = SelectedIndex();
        if (i < 0) return std::string();
        const std::string* v = options[static_cast<size_t>(i)]->GetAttribute("value");
        return v ? *v : options[static_cast<size_t>(i)]->InnerText();
    }
    if (tag_ == "textarea") return InnerText();
    const std::string* v = GetAttribute("value");
    return v ? *v : std::string();
}

// Leading spaces are skipped and reading stops at the first character that isn't part of the
// number: " 12px" gives 12. Empty text, a leading plus sign and values beyond 64 bits give 0.
int64_t HtmlElement::GetValueInt() const {
    const std::string text = GetValueText();
    int64_t v = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && *first == ' ') ++first;
    const auto [end, ec] = std::from_chars(first, last, v);
    return ec == std::errc() ? v : 0;
}

// For a select, picks the first option whose value, or text when it has no value attribute,
// matches exactly; without a match the selection stays as it was.
void HtmlElement::SetValueText(std::string_view value) {
    if (IsSelect()) {
        const auto options = Options();
        for (size_t i = 0; i < options.size(); ++i) {
            const std::string* v = options[i]->GetAttribute("value");
            if ((v ? *v : options[i]->InnerText()) == value) {
                SetSelectedIndex(static_cast<int>(i));
                return;
            }
        }
        return;
    }
    if (tag_ == "textarea") SetText(value);
    else SetAttribute("value", value);
}

std::string HtmlElement::OuterHtml() const {
    std::string out;
    WriteHtml(&out);
    return out;
}

void HtmlElement::WriteHtml(std::string* out) const {
    if (IsText()) {
        // Style and script contents are written verbatim, since HTML doesn't decode entities
        // there: an escaped "a > b" would read back as "a &gt; b".
        const bool raw = parent_ && IsRawText(parent_->tag_);
        if (raw) *out += text_;
        else AppendEscapedHtml(text_, false, out);
        return;
    }
    *out += '<';
    *out += tag_;
    for (const auto& [n, v] : attributes_) {
        *out += ' ';
        *out += n;
        *out += "=\"";
        AppendEscapedHtml(v, true, out);
        *out += '"';
    }
    *out += '>';
    // Void elements have no end tag, and children added to one in code aren't written.
    if (IsVoidHtmlTag(tag_)) return;
    for (const auto& c : children_) c->WriteHtml(out);
    *out += "</";
    *out += tag_;
    *out += '>';
}

namespace {

// Copies the children of node below into, recursively. False means the nesting is deeper than
// kMaxDepth and leaves into partly filled, so Parse discards it. The limit also bounds the
// recursion of InnerText and WriteHtml over a parsed tree.
bool Convert(const GumboNode* node, HtmlElement* into, int depth) {
    if (depth > HtmlDocument::kMaxDepth) return false;
    const GumboVector& children = node->v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
        const auto* child = static_cast<const GumboNode*>(children.data[i]);
        switch (child->type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
        case GUMBO_NODE_CDATA: into->AppendText(child->v.text.text); break;
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const GumboElement& el = child->v.element;
            std::string tag;
            // Gumbo has no name for tags it doesn't know, so the name is cut out of the source
            // text. That piece points into the buffer given to Parse, which must stay alive until
            // the conversion ends.
            if (el.tag == GUMBO_TAG_UNKNOWN) {
                GumboStringPiece piece = el.original_tag;
                gumbo_tag_from_original_text(&piece);
                tag.assign(piece.data, piece.length);
            } else {
                tag = gumbo_normalized_tagname(el.tag);
            }
            if (tag.empty()) tag = "span";
            HtmlElement* e = into->AppendElement(tag);
            for (unsigned a = 0; a < el.attributes.length; ++a) {
                const auto* attr = static_cast<const GumboAttribute*>(el.attributes.data[a]);
                // SetAttribute would overwrite, so this check keeps the first value of a repeated
                // name.
                if (!e->HasAttribute(attr->name)) e->SetAttribute(attr->name, attr->value);
            }
            if (!Convert(child, e, depth + 1)) return false;
            break;
        }
        default: break;  // comments and the document node carry nothing shown
        }
    }
    return true;
}

}  // namespace

HtmlDocument::HtmlDocument() { Parse(""); }

// Replaces the whole tree even on failure, so element pointers from the former one must not be
// used afterwards. Source that is too large or too deeply nested leaves an empty html, head and
// body.
bool HtmlDocument::Parse(std::string_view html) {
    root_ = HtmlElementBuilder::Make("html", {});
    bool ok = html.size() <= kMaxBytes;
    if (ok) {
        GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
        const GumboNode* root = output->root;  // always the html element
        const GumboElement& el = root->v.element;
        for (unsigned a = 0; a < el.attributes.length; ++a) {
            const auto* attr = static_cast<const GumboAttribute*>(el.attributes.data[a]);
            root_->SetAttribute(attr->name, attr->value);
        }
        ok = Convert(root, root_.get(), 1);
        // Must come after Convert, which reads strings owned by this output.
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
    if (!ok) {
        root_ = HtmlElementBuilder::Make("html", {});
        root_->AppendElement("head");
        root_->AppendElement("body");
    }
    root_->Touch();
    return ok;
}

// When the file can't be opened the current tree stays; when Parse refuses the contents, the empty
// document has already taken its place.
bool HtmlDocument::LoadFile(const std::string& path) {
    // Only a regular file: a named pipe in its place would hold the reader.
    std::error_code kind;
    if (!std::filesystem::is_regular_file(path, kind)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(bytes);
}

// The id is compared with case. An empty id finds nothing, even if an element carries an empty id
// attribute.
HtmlElement* HtmlDocument::FindById(std::string_view id) {
    if (id.empty()) return nullptr;
    HtmlElement* found = nullptr;
    root_->Walk([&](HtmlElement* e) {
        const std::string* v = e->GetAttribute("id");
        if (v && *v == id) {
            found = e;
            return false;
        }
        return true;
    });
    return found;
}

// A page built on a frameset has no body, so one is added, and stamped as a change, on the first
// call.
HtmlElement* HtmlDocument::Body() {
    for (const auto& c : root_->Children())
        if (c->Tag() == "body") return c.get();
    return root_->AppendElement("body");
}

}  // namespace platform::ui
