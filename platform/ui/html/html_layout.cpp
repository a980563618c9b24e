// Every call into the layout engine is in this file.
#include "platform/ui/html/html_layout.h"

#include <litehtml.h>

#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <unordered_map>
#include <cstring>
#include <vector>

namespace platform::ui {

namespace {

// Browser defaults for plain HTML, then the boxes of form controls. WriteForEngine builds a
// control's class name as "tessaro-" plus its control type, with radio and checkbox sharing
// "tessaro-check", so a class renamed here must be renamed there too. The sizes matter because the
// engine only reserves the room and the panel paints into it.
const char kMasterCss[] = R"(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset,
h1, h2, h3, h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, header,
footer, nav, section, article, aside, main { display: block; }
head, style, script, title, meta, link, base, option, optgroup, template { display: none; }
[hidden] { display: none; }
html { color: black; }
body { margin: 8px; font-family: sans-serif; font-size: 13px; line-height: 1.2; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4, h5, h6 { margin: 1.12em 0; font-weight: bold; }
p, blockquote, ul, fieldset, form, ol, dl, dir, menu { margin: 1em 0; }
b, strong, th { font-weight: bold; }
i, em, cite, var, address { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; }
u, ins { text-decoration: underline; }
s, strike, del { text-decoration: line-through; }
small { font-size: .83em; }
big { font-size: 1.17em; }
center { text-align: center; }
br { display: block; }
hr { border: 1px inset; margin: .5em 0; height: 0; }
ol, ul, dir, menu, dd { margin-left: 40px; }
ol { list-style-type: decimal; }
ul { list-style-type: disc; }
li { display: list-item; }
a:link, a { color: #0000cc; text-decoration: underline; cursor: pointer; }
img { display: inline-block; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
.tessaro-select { display: inline-block; height: 20px; padding: 1px 22px 1px 4px; border: 1px solid #888;
    white-space: nowrap; overflow: hidden; vertical-align: middle; }
.tessaro-check { display: inline-block; width: 13px; height: 13px; margin: 2px 4px 2px 2px; vertical-align: middle; }
.tessaro-text { display: inline-block; width: 150px; height: 18px; padding: 1px 3px; border: 1px solid #888;
    white-space: nowrap; overflow: hidden; vertical-align: middle; }
.tessaro-button { display: inline-block; padding: 3px 10px; border: 1px solid #888; white-space: nowrap;
    vertical-align: middle; }
)";

// Quotes are escaped in text nodes as well; the engine's parser turns them back into the same
// characters, so one form serves both text and attributes.
void Escape(const std::string& s, std::string* out) { AppendEscapedHtml(s, true, out); }

// The engine knows a fixed list of media types, and "contrast-screen" is not among
// them: style texts and media attributes carry it as the otherwise unused type "tv",
// which the container reports while the panel shows in high contrast.
const char kContrastMedia[] = "contrast-screen";
const char kContrastStandIn[] = "tv";

std::string MediaForEngine(std::string text) {
    // The search resumes at the replaced spot, and the shorter name cannot contain the longer one,
    // so the loop ends. "@media contrast-screen {" becomes "@media tv {"; the sizeof minus 1
    // leaves out the terminating null.
    for (size_t at = text.find(kContrastMedia); at != std::string::npos; at = text.find(kContrastMedia, at))
        text.replace(at, sizeof(kContrastMedia) - 1, kContrastStandIn);
    return text;
}

// Writes the tree as the engine sees it: every element carries its index, and form
// controls become plain boxes of their size that the panel paints itself.
void WriteForEngine(const HtmlElement* e, std::vector<const HtmlElement*>* index, std::string* out) {
    // Text nodes get no number, so BoxOf finds nothing for them. Style and script text goes out
    // unescaped because an HTML parser does not decode entities there: "ul > li" would reach the
    // style parser as "ul &gt; li" and no longer match.
    if (e->IsText()) {
        const HtmlElement* p = e->Parent();
        if (p && p->Tag() == "style") *out += MediaForEngine(e->OwnText());
        else if (p && p->Tag() == "script") *out += e->OwnText();
        else Escape(e->OwnText(), out);
        return;
    }
    const std::string control = e->ControlType();
    // This return comes before the element is numbered, so a hidden input is absent from the
    // index, the boxes and the list of controls.
    if (e->Tag() == "input" && control.empty()) return;  // hidden inputs take no room
    std::string tag = e->Tag();
    std::string cls;
    std::string content;
    bool writeChildren = true;
    if (!control.empty()) {
        tag = "span";
        // What lies inside a control, such as the options of a select, is neither written nor
        // numbered; its text reaches the engine only through `content`.
        writeChildren = false;
        cls = "tessaro-" + (control == "radio" || control == "checkbox" ? std::string("check") : control);
        if (control == "select") {
            // The longest option text, measured in bytes, sets the width of the box; the first one
            // wins a tie. The width therefore does not depend on which option is selected, and a
            // new selection does not move the page around it.
            for (const HtmlElement* o : e->Options())
                if (o->InnerText().size() > content.size()) content = o->InnerText();
            if (content.empty()) content = "\xC2\xA0";
        } else if (control == "button") {
            // A button element is labelled by its text, an input of button type by its value.
            // Unlike other values, this one does reach the engine's text, so changing a label
            // causes a new layout.
            content = e->Tag() == "button" ? e->InnerText() : e->GetValueText();
            if (content.empty()) content = "\xC2\xA0";
        } else {
            content = "\xC2\xA0";  // an empty inline box would be dropped from the layout
        }
    }
    // The number is the element's place in document order, taken before its children are written,
    // so an ancestor has a lower number than everything inside it. HitTest depends on this.
    const size_t n = index->size();
    index->push_back(e);
    *out += '<';
    *out += tag;
    *out += " data-tn=\"" + std::to_string(n) + "\"";
    // A "data-tn" already in the page is dropped so that the number written above is the only one
    // Collect can read back.
    for (const auto& [name, value] : e->Attributes()) {
        // A control's state is painted by the panel and takes no room: leaving it out
        // means a toggled box needs no new layout.
        if (name == "data-tn" || (!control.empty() && (name == "type" || name == "value" || name == "checked"))) continue;
        // A control's own class is held back here and joined to the box class below, so the tag
        // carries one class attribute.
        if (name == "class" && !cls.empty()) continue;
        *out += ' ';
        *out += name;
        *out += "=\"";
        Escape(name == "media" ? MediaForEngine(value) : value, out);
        *out += '"';
    }
    if (!cls.empty()) {
        // The page's classes follow the box class, so its style rules still reach the control:
        // class="wide" on a text field becomes "tessaro-text wide".
        const std::string* own = e->GetAttribute("class");
        *out += " class=\"";
        Escape(own ? cls + " " + *own : cls, out);
        *out += '"';
    }
    // The size attribute counts characters at 7 pixels each and overrides the 150 pixels of the
    // master sheet: size="20" gives 140px. The clamp turns 0 or a text that is no number into one
    // character, 7px, and stops at 1400px.
    if (control == "text" && e->GetAttribute("size")) {
        const int chars = std::clamp(std::atoi(e->GetAttribute("size")->c_str()), 1, 200);
        *out += " style=\"width:" + std::to_string(chars * 7) + "px\"";
    }
    *out += '>';
    // The test uses the tag as written, not the element's own: an input is void, but it goes out
    // as a span and needs its end tag.
    if (IsVoidHtmlTag(tag)) return;
    if (writeChildren) {
        for (const auto& c : e->Children()) WriteForEngine(c.get(), index, out);
    } else {
        Escape(content, out);
    }
    *out += "</" + tag + ">";
}

// A null string from the engine becomes an empty one.
QString Q(const char* s) { return QString::fromUtf8(s ? s : ""); }
QColor WebColorToQColor(const litehtml::web_color& c) {
    return QColor(c.red, c.green, c.blue, c.alpha);
}

// A font the engine asked for, with the metrics every text call needs.
struct EngineFont {
    explicit EngineFont(const QFont& f) : font(f), metrics(f) {}
    QFont font;
    QFontMetrics metrics;
};

// The engine's callbacks, answered with Qt. A drawing handle is the QPainter that Paint passed in,
// and a font handle is an EngineFont made by create_font; both are cast back without a check, so
// no other kind of handle may be given to the engine.
class Container : public litehtml::document_container {
public:
    std::string media;
    std::string baseFolder;
    int viewportWidth = 800;
    int viewportHeight = 600;
    size_t liveFonts = 0;  // created and not yet deleted by the engine
    // Keyed by file path and kept across rebuilds. Image returns pointers into the map, which stay
    // valid when further images are added because map nodes do not move.
    std::map<std::string, QImage> images;
    // One entry for each save() made by set_clip that still waits for its restore().
    std::vector<QPainter*> clipStack;

    // Only files inside the page's own folder are read.
    QString LocalPath(const char* src) const {
        QString s = Q(src);
        if (s.startsWith("file://")) s = s.mid(7);
        if (s.contains("://") || s.contains("..") || baseFolder.empty()) return QString();
        if (!s.startsWith('/')) s = QString::fromStdString(baseFolder) + "/" + s;
        if (!QFileInfo(s).absoluteFilePath().startsWith(QFileInfo(QString::fromStdString(baseFolder)).absoluteFilePath()))
            return QString();
        return s;
    }

    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight, litehtml::font_style italic,
                                   unsigned int decoration, litehtml::font_metrics* fm) override {
        // Only the first family of a CSS list is used, without its quotes: "'Foo Bar', serif" asks
        // for Foo Bar. The style hints below let Qt pick a fitting font for the generic names.
        QString face = Q(faceName).split(',').first().trimmed().remove('"').remove('\'');
        QFont font(face.isEmpty() ? QString("sans-serif") : face);
        if (face == "sans-serif" || face.isEmpty()) font.setStyleHint(QFont::SansSerif);
        if (face == "monospace") font.setStyleHint(QFont::Monospace);
        // Qt accepts only pixel sizes above zero, while a style sheet can ask for 0.
        font.setPixelSize(std::max(1, size));
        // CSS weights are reduced to two steps: 500 is drawn normal, 600 and above bold.
        font.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
        font.setItalic(italic == litehtml::fontStyleItalic);
        font.setUnderline(decoration & litehtml::font_decoration_underline);
        font.setStrikeOut(decoration & litehtml::font_decoration_linethrough);
        auto* made = new EngineFont(font);  // the engine hands it back to delete_font
        if (fm) {
            fm->ascent = made->metrics.ascent();
            fm->descent = made->metrics.descent();
            fm->height = made->metrics.height();
            fm->x_height = made->metrics.xHeight();
            // Underlined and struck-out text needs its spaces drawn too, or the line would break
            // between words.
            fm->draw_spaces = font.underline() || font.strikeOut();
        }
        ++liveFonts;
        return reinterpret_cast<litehtml::uint_ptr>(made);
    }
    // The engine deletes each font it made once its document goes.
    void delete_font(litehtml::uint_ptr hFont) override {
        // A null handle was never counted by create_font, so it must not lower the count either.
        if (!hFont) return;
        delete reinterpret_cast<EngineFont*>(hFont);
        --liveFonts;
    }
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
        return reinterpret_cast<EngineFont*>(hFont)->metrics.horizontalAdvance(Q(text));
    }
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override {
        auto* p = reinterpret_cast<QPainter*>(hdc);
        const EngineFont& f = *reinterpret_cast<EngineFont*>(hFont);
        p->setFont(f.font);
        p->setPen(WebColorToQColor(color));
        // The engine gives the top of the text box, but Qt draws from the baseline, so the ascent
        // is added: top 100 with ascent 12 draws at 112.
        p->drawText(pos.x, pos.y + f.metrics.ascent(), Q(text));
    }
    // Multiplying before dividing keeps the precision; the result is then cut to whole pixels:
    // 12pt gives 16px, 10pt gives 13px.
    int pt_to_px(int pt) const override { return pt * 96 / 72; }
    int get_default_font_size() const override { return 13; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override {
        auto* p = reinterpret_cast<QPainter*>(hdc);
        p->setPen(Qt::NoPen);
        p->setBrush(WebColorToQColor(marker.color));
        p->drawEllipse(QRect(marker.pos.x, marker.pos.y, marker.pos.width, marker.pos.height));
        p->setBrush(Qt::NoBrush);
    }
    // Loads an image on first use and returns null when the path is refused or the file is no
    // readable image. A failed load is cached as a null image, so the file is not tried again on
    // later layouts and paints.
    QImage* Image(const char* src) {
        const QString path = LocalPath(src);
        if (path.isEmpty()) return nullptr;
        auto it = images.find(path.toStdString());
        if (it == images.end()) it = images.emplace(path.toStdString(), QImage(path)).first;
        return it->second.isNull() ? nullptr : &it->second;
    }
    // Loading early only fills the cache; get_image_size and draw_background find the image there
    // by the same path.
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t*, bool) override { Image(src); }
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t*, litehtml::size& sz) override {
        QImage* img = Image(src);
        // An image that cannot be loaded measures 0 by 0, so it adds no size of its own.
        sz.width = img ? img->width() : 0;
        sz.height = img ? img->height() : 0;
    }
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        auto* p = reinterpret_cast<QPainter*>(hdc);
        const QRect clip(bg.clip_box.x, bg.clip_box.y, bg.clip_box.width, bg.clip_box.height);
        if (bg.color.alpha) p->fillRect(clip, WebColorToQColor(bg.color));
        if (!bg.image.empty()) {
            if (QImage* img = Image(bg.image.c_str())) {
                p->save();
                // The picture may be placed partly outside the box. Intersecting keeps any clip
                // already set by set_clip, and the save and restore around it bring that clip
                // back.
                p->setClipRect(clip, Qt::IntersectClip);
                p->drawImage(QRect(bg.position_x, bg.position_y, bg.image_size.width, bg.image_size.height), *img);
                p->restore();
            }
        }
    }
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& r,
                      bool) override {
        auto* p = reinterpret_cast<QPainter*>(hdc);
        // A side is a filled strip lying inside the border box `r`. With r.y 10, height 50 and a
        // bottom width of 2, the bottom strip covers rows 58 and 59.
        auto side = [&](const litehtml::border& s, QRect rect) {
            if (s.width <= 0 || s.style == litehtml::border_style_none || s.style == litehtml::border_style_hidden)
                return;
            p->fillRect(rect, WebColorToQColor(s.color));
        };
        side(b.top, QRect(r.x, r.y, r.width, b.top.width));
        side(b.bottom, QRect(r.x, r.y + r.height - b.bottom.width, r.width, b.bottom.width));
        side(b.left, QRect(r.x, r.y, b.left.width, r.height));
        side(b.right, QRect(r.x + r.width - b.right.width, r.y, b.right.width, r.height));
    }
    void set_caption(const litehtml::tchar_t*) override {}
    void set_base_url(const litehtml::tchar_t*) override {}
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) override {}
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        QString s = QString::fromStdString(text);
        if (tt == litehtml::text_transform_uppercase) s = s.toUpper();
        else if (tt == litehtml::text_transform_lowercase) s = s.toLower();
        text = s.toStdString();
    }
    // When the path is refused, or the file cannot be opened or has 4 MB or more, `text` stays as
    // the engine passed it. The media name is replaced here too, so an imported sheet can use
    // "contrast-screen" just as a style element can.
    void import_css(litehtml::tstring& text, const litehtml::tstring& url, litehtml::tstring&) override {
        const QString path = LocalPath(url.c_str());
        QFile f(path);
        if (!path.isEmpty() && f.open(QIODevice::ReadOnly) && f.size() < 4 * 1024 * 1024)
            text = MediaForEngine(f.readAll().toStdString());
    }
    // Set only while Paint runs. set_clip gets no drawing handle from the engine, so this is how
    // it reaches the painter; without one it does nothing.
    QPainter* current = nullptr;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
        if (!current) return;
        current->save();
        current->setClipRect(QRect(pos.x, pos.y, pos.width, pos.height), Qt::IntersectClip);
        clipStack.push_back(current);
    }
    void del_clip() override {
        // A set_clip that was ignored for lack of a painter pushed nothing, so its matching call
        // may find the stack empty.
        if (clipStack.empty()) return;
        clipStack.back()->restore();
        clipStack.pop_back();
    }
    void get_client_rect(litehtml::position& client) const override {
        client = litehtml::position(0, 0, viewportWidth, viewportHeight);
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // Null tells the engine to create its own element for the tag.
        return nullptr;
    }
    void get_media_features(litehtml::media_features& m) const override {
        // Any media name other than these two counts as an ordinary screen. The size comes from
        // the viewport fields, so Render must set the width before the engine evaluates its media
        // queries.
        m.type = media == "print"            ? litehtml::media_type_print
                 : media == kContrastMedia ? litehtml::media_type_tv
                                           : litehtml::media_type_screen;
        m.width = m.device_width = viewportWidth;
        m.height = m.device_height = viewportHeight;
        m.color = 8;
        m.monochrome = 0;
        m.color_index = 256;
        m.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "en";
        culture = "";
    }
};

// The master style sheet, parsed once for every layout of the process: the engine only
// reads it when it builds a document.
litehtml::context& MasterContext() {
    // Never deleted on purpose of lifetime: engine documents are built against this context, and a
    // pointer that is not destroyed at exit outlives every one of them.
    static litehtml::context* const context = [] {
        auto* made = new litehtml::context;
        made->load_master_stylesheet(kMasterCss);
        return made;
    }();
    return *context;
}

}  // namespace

// State that Build and Render share. Build fills `index`, `position` and `controls` from the tree;
// Render fills `boxes`, `engine` and `atoms` from the engine, using the same numbers. The element
// pointers are borrowed from the HtmlDocument, so they hold only until the tree removes those
// elements.
struct HtmlLayout::Impl {
    // Must stay declared before `document`: members are destroyed in reverse order, and the engine
    // document gives its fonts back to the container while it goes.
    Container container;
    litehtml::document::ptr document;
    std::string html;
    uint64_t stamp = 0;  // of the tree the engine document was last built from
    bool built = false;
    std::vector<const HtmlElement*> index;                   // by data-tn number
    std::unordered_map<const HtmlElement*, size_t> position;  // element -> number
    std::vector<size_t> controls;                            // numbers of form controls
    std::vector<Rect> boxes;                                 // by number
    std::vector<litehtml::element::ptr> engine;              // by number
    std::vector<std::pair<int, int>> atoms;  // top and bottom of what a page break must not cut
    int width = 0;

    static Rect Union(const Rect& a, const Rect& b) {
        // An empty rectangle is ignored, not merged; otherwise a default one at 0,0 would stretch
        // every area to the page's corner.
        if (a.Width() <= 0 || a.Height() <= 0) return b;
        if (b.Width() <= 0 || b.Height() <= 0) return a;
        return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                    std::max(a.bottom, b.bottom)};
    }

    // Records the border box of every indexed element and returns the area the
    // subtree covers; an inline element has no box of its own, so it takes the
    // area of the text runs and boxes inside it. Words, images, table rows and
    // cells and inline blocks are kept whole by page breaks.
    Rect Collect(const litehtml::element::ptr& el) {
        // An invisible element ends the walk for its whole subtree: the boxes stay empty and the
        // engine entries null for all of it.
        if (!el || !el->is_visible()) return Rect{};
        const litehtml::position p = el->get_placement();
        // The placement is the content box, so padding and border are added outwards: content
        // starting at x 20 with padding 4 and border 1 gives left 15.
        Rect own{p.x - el->padding_left() - el->border_left(), p.y - el->padding_top() - el->border_top(),
                 p.x + p.width + el->padding_right() + el->border_right(),
                 p.y + p.height + el->padding_bottom() + el->border_bottom()};
        Rect inner;
        const size_t n = el->get_children_count();
        for (size_t c = 0; c < n; ++c) inner = Union(inner, Collect(el->get_child(static_cast<int>(c))));
        const litehtml::style_display display = el->get_display();
        // An element without children is a word, an image or an empty box. This test comes before
        // `own` may be replaced by `inner`, so an inline element running over several lines is not
        // itself kept whole, only its words are.
        if (own.Height() > 0 && (n == 0 || display == litehtml::display_table_row ||
                                 display == litehtml::display_table_cell ||
                                 display == litehtml::display_inline_block))
            atoms.emplace_back(own.top, own.bottom);
        if (own.Width() <= 0 || own.Height() <= 0) own = inner;
        // Words and other elements the engine made itself have no number; their area counts only
        // through the returned union.
        if (const char* tn = el->get_attr("data-tn")) {
            const size_t i = static_cast<size_t>(std::atol(tn));
            if (i < boxes.size()) {
                boxes[i] = own;
                engine[i] = el;
            }
        }
        // Children can stick out of their parent's box, so the area covered is more than `own`.
        return Union(own, inner);
    }
};

HtmlLayout::HtmlLayout(std::string media) : impl_(std::make_unique<Impl>()) {
    impl_->container.media = std::move(media);
}

// Defined here because unique_ptr needs the complete Impl to destroy it.
HtmlLayout::~HtmlLayout() = default;

const char* HtmlLayout::MasterStyleSheet() { return kMasterCss; }

// Returns true only when a new engine document was made; the boxes are then empty until Render
// runs. False means the last layout still fits the tree.
bool HtmlLayout::Build(const HtmlDocument& document, const std::string& baseFolder) {
    Impl& m = *impl_;
    // Stamps differ between documents as well, so passing another document cannot be mistaken for
    // an unchanged tree.
    if (m.built && document.ChangeStamp() == m.stamp && baseFolder == m.container.baseFolder) return false;
    m.built = true;
    m.stamp = document.ChangeStamp();
    std::vector<const HtmlElement*> index;
    std::string html = "<!DOCTYPE html>";
    WriteForEngine(document.Root(), &index, &html);
    // Same text, same numbering, but the pointers may be fresh.
    m.index = std::move(index);
    m.position.clear();
    m.controls.clear();
    for (size_t i = 0; i < m.index.size(); ++i) {
        m.position.emplace(m.index[i], i);
        if (!m.index[i]->ControlType().empty()) m.controls.push_back(i);
    }
    // The tree changed, but not in anything the engine sees. Ticking a checkbox gives a new stamp
    // and the same text, because "checked" is not written. Boxes and engine elements are stored by
    // number, so they stay right with the fresh pointers set above.
    if (m.document && html == m.html && baseFolder == m.container.baseFolder) return false;
    m.html = std::move(html);
    // Must be set before the engine document is created, since style sheets imported during
    // parsing are looked up in this folder.
    m.container.baseFolder = baseFolder;
    m.document.reset();  // its fonts go back to the container first
    m.document = litehtml::document::createFromUTF8(m.html.c_str(), &m.container, &MasterContext());
    m.width = 0;
    m.boxes.clear();
    m.engine.clear();
    m.atoms.clear();
    return true;
}

int HtmlLayout::Render(int width) {
    Impl& m = *impl_;
    if (!m.document) return 0;
    m.container.viewportWidth = width;
    // Evaluates the media queries again for the width set above, so width-dependent rules are in
    // force before the layout is computed.
    m.document->media_changed();
    m.document->render(width);
    m.width = width;
    // Everything is reset to the size of the index first: Collect visits only visible elements,
    // and hidden ones must not keep boxes from an earlier width.
    m.boxes.assign(m.index.size(), Rect{});
    m.engine.assign(m.index.size(), nullptr);
    m.atoms.clear();
    m.Collect(m.document->root());
    // Orders the pairs by top, then bottom; PageTops stops its scan early because of this.
    std::sort(m.atoms.begin(), m.atoms.end());
    return m.document->height();
}

int HtmlLayout::Width() const { return impl_->document ? impl_->document->width() : 0; }
int HtmlLayout::Height() const { return impl_->document ? impl_->document->height() : 0; }

void HtmlLayout::Paint(QPainter* painter, int x, int y, const Rect& clip) {
    if (!impl_->document) return;
    litehtml::position c(clip.left, clip.top, clip.Width(), clip.Height());
    impl_->container.current = painter;
    // Painter states form a stack, so clips the engine left open are undone before the final
    // restore; otherwise that restore would undo a clip and not this save.
    painter->save();
    impl_->document->draw(reinterpret_cast<litehtml::uint_ptr>(painter), x, y, &c);
    while (!impl_->container.clipStack.empty()) impl_->container.del_clip();
    painter->restore();
    impl_->container.current = nullptr;
}

// Gives an empty rectangle for an element without a number, for one that is not visible, and for
// all elements between a rebuild and the next Render.
Rect HtmlLayout::BoxOf(const HtmlElement* element) const {
    auto it = impl_->position.find(element);
    return it == impl_->position.end() || it->second >= impl_->boxes.size() ? Rect{} : impl_->boxes[it->second];
}

// Lists the controls in document order. A control that is not displayed is still listed, with an
// empty rectangle.
std::vector<std::pair<const HtmlElement*, Rect>> HtmlLayout::Controls() const {
    std::vector<std::pair<const HtmlElement*, Rect>> out;
    out.reserve(impl_->controls.size());
    for (size_t i : impl_->controls)
        if (i < impl_->boxes.size()) out.emplace_back(impl_->index[i], impl_->boxes[i]);
    return out;
}

const HtmlElement* HtmlLayout::HitTest(Point p) const {
    const HtmlElement* hit = nullptr;
    for (size_t i = 0; i < impl_->index.size() && i < impl_->boxes.size(); ++i) {
        // The last match wins. Descendants have higher numbers than their ancestors, so a point
        // inside body 1, div 2 and button 3 gives the button; of overlapping siblings the later
        // one is returned.
        const Rect& r = impl_->boxes[i];
        if (r.Width() > 0 && r.Height() > 0 && r.Contains(p)) hit = impl_->index[i];
    }
    return hit;
}

uint32_t HtmlLayout::CanvasColor() const {
    constexpr uint32_t kWhite = 0xFFFFFFFF;
    if (!impl_->document || !impl_->document->root()) return kWhite;
    // The root's background, or the body's when the root has none (the engine looks).
    const litehtml::background* b = impl_->document->root()->get_background(false);
    if (!b || b->m_color.alpha == 0) return kWhite;
    const litehtml::web_color& c = b->m_color;
    // Packed as alpha, red, green, blue from the top byte down: opaque red is 0xFFFF0000. Only a
    // fully transparent background falls back to white; a partly transparent one keeps its alpha.
    return uint32_t(c.alpha) << 24 | uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue;
}

std::string HtmlLayout::ResolvedStyle(const HtmlElement* element, const char* property) const {
    auto it = impl_->position.find(element);
    // The engine entry is null for elements that were not visible at the last Render, and the list
    // is empty before it. The lookup does not ask for inherited values, so a property set only on
    // an ancestor gives an empty string.
    if (it == impl_->position.end() || it->second >= impl_->engine.size() || !impl_->engine[it->second])
        return std::string();
    const char* value = impl_->engine[it->second]->get_style_property(property, false, nullptr);
    return value ? std::string(value) : std::string();
}

std::vector<int> HtmlLayout::PageTops(int pageHeight) const {
    // The first page starts at 0 even for an empty document, and a page height of zero or less
    // gives that one page instead of an endless loop.
    std::vector<int> tops{0};
    const int height = Height();
    if (pageHeight <= 0) return tops;
    const auto& atoms = impl_->atoms;  // sorted by top
    // With height 2500, pages of 1000 and one word from 990 to 1010, the first cut moves up to 990
    // and the next falls at 1990. The rest then fits on one page, so the result is 0, 990, 1990.
    for (int top = 0; top + pageHeight < height;) {
        const int limit = top + pageHeight;
        // Move the cut up above every word, row or box it would go through; what is
        // taller than a page cannot be kept whole and is cut where it must.
        int cut = limit;
        // Moving the cut up can make it go through something it cleared before, so the scan
        // repeats until nothing moves. With boxes 950 to 985 and 980 to 1010 and a cut at 1000,
        // the first pass moves it to 980 and the second to 950.
        for (bool moved = true; moved;) {
            moved = false;
            for (const auto& [a, b] : atoms) {
                if (a >= cut) break;
                // Requiring `a > top` keeps the cut below the start of the page, so each page
                // advances; something that begins exactly at the page top is left to be cut.
                if (b - a <= pageHeight && a > top && a < cut && b > cut) {
                    cut = a;
                    moved = true;
                }
            }
        }
        if (cut <= top) cut = limit;
        tops.push_back(cut);
        top = cut;
    }
    return tops;
}

size_t HtmlLayout::LiveFontCount() const { return impl_->container.liveFonts; }

}  // namespace platform::ui
