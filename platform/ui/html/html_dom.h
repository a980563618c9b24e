// The document model of an HTML panel: our own element tree, parsed from the panel
// file and changed by the program (texts, attributes, control values, new rows).
// The layout engine is rebuilt from it after every change (each change stamps the
// document, so an unchanged tree is never laid out twice), and the tree is the one
// truth. Data put into a page goes in as text or attribute values and is escaped
// on output: it is never parsed as HTML. No Qt and no layout engine here.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::ui {

// HTML text of a value: & < > always escaped, " too inside attribute values.
void AppendEscapedHtml(std::string_view text, bool attribute, std::string* out);
// Elements written without an end tag.
bool IsVoidHtmlTag(const std::string& tag);

class HtmlElement {
public:
    // A text node has an empty tag.
    bool IsText() const { return tag_.empty(); }
    const std::string& Tag() const { return tag_; }
    HtmlElement* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<HtmlElement>>& Children() const { return children_; }

    // Attribute names are compared ignoring letter case. Get returns null when absent.
    const std::string* GetAttribute(std::string_view name) const;
    bool HasAttribute(std::string_view name) const { return GetAttribute(name) != nullptr; }
    void SetAttribute(std::string_view name, std::string_view value);
    void RemoveAttribute(std::string_view name);
    const std::vector<std::pair<std::string, std::string>>& Attributes() const { return attributes_; }
    std::string Id() const;

    // The concatenated text below the element; SetText replaces every child by
    // one text node (a text node's own content for a text node).
    std::string InnerText() const;
    void SetText(std::string_view text);
    const std::string& OwnText() const { return text_; }

    // New child element appended at the end (or inserted before `before`).
    HtmlElement* AppendElement(std::string_view tag);
    HtmlElement* InsertElement(std::string_view tag, HtmlElement* before);
    HtmlElement* AppendText(std::string_view text);
    // Removes and destroys this element and everything below it; pointers into
    // the removed part become invalid. The root cannot be removed.
    void Remove();
    void RemoveChildren();

    // Form controls. Checked state: the "checked" attribute. Value: for a select
    // the value (or text) of the selected option, else the "value" attribute.
    bool IsChecked() const { return HasAttribute("checked"); }
    void SetChecked(bool checked);
    bool IsSelect() const { return tag_ == "select"; }
    std::string ControlType() const;  // "select", "checkbox", "radio", "text", "button", "" for none
    std::string GetValueText() const;
    int64_t GetValueInt() const;  // 0 when the value is not a number
    void SetValueText(std::string_view value);
    void SetValueInt(int64_t value) { SetValueText(std::to_string(value)); }
    // Options of a select, and which one is selected (-1 when it has none).
    std::vector<HtmlElement*> Options() const;
    int SelectedIndex() const;
    void SetSelectedIndex(int index);

    std::string OuterHtml() const;
    // Depth-first, document order; stops when the visitor returns false.
    template <typename F>
    bool Walk(F&& visit) {
        if (!visit(this)) return false;
        for (auto& c : children_)
            if (!c->Walk(visit)) return false;
        return true;
    }

private:
    friend class HtmlDocument;
    friend class HtmlElementBuilder;
    void WriteHtml(std::string* out) const;
    // Stamps the root: the tree below it changed.
    void Touch();

    std::string tag_;
    std::string text_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    HtmlElement* parent_ = nullptr;
    std::vector<std::unique_ptr<HtmlElement>> children_;
    uint64_t stamp_ = 0;  // the root's: a new value after every change below it
};

class HtmlDocument {
public:
    HtmlDocument();
    // Replaces the document by the parsed text; false when the text nests deeper
    // than kMaxDepth or is too large (the document is then empty).
    static constexpr int kMaxDepth = 256;
    static constexpr size_t kMaxBytes = 16 * 1024 * 1024;
    bool Parse(std::string_view html);
    bool LoadFile(const std::string& path);

    HtmlElement* Root() { return root_.get(); }  // the "html" element
    const HtmlElement* Root() const { return root_.get(); }
    // The first element in document order whose "id" equals `id`; null for none.
    HtmlElement* FindById(std::string_view id);
    HtmlElement* Body();
    std::string OuterHtml() const { return root_->OuterHtml(); }
    // A value that differs after every change of the tree (and after every Parse),
    // in this document or in any other: layouts compare it to skip unchanged trees.
    uint64_t ChangeStamp() const { return root_->stamp_; }

private:
    std::unique_ptr<HtmlElement> root_;
};

}  // namespace platform::ui
