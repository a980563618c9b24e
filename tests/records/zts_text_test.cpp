/*
 * Feeds structure declarations as text to the parser and checks the resulting definitions or the
 * reported errors. Parse takes the text, a version number that selects members, a list that
 * receives the structures and an optional error handler. On success the tests look into the list
 * through Structure; on failure they read the messages that Sink collected or expect the list to
 * be empty. Sizes and offsets follow a packed layout, where a member starts right where the one
 * before it ends.
 */
#include "records/zts_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tessaro {
namespace {

// Collects reports in order of arrival. The text is copied into a std::string, so it stays valid
// after the call returns.
class Sink : public IErrorHandler {
public:
    void ReportError(uint32_t code, const char* text) override {
        codes.push_back(code);
        texts.emplace_back(text);
    }
    std::vector<uint32_t> codes;
    std::vector<std::string> texts;
};

// The cast gives null when the entry is another kind of definition.
const ZtsStructureDef* Structure(const ZtsDefinitionList& list, int i) {
    return dynamic_cast<const ZtsStructureDef*>(list.At(i));
}

TEST(ZtsText, SampleDeclaration) {
    const char* text =
        "// sample record\n"
        "struct Sample { long count; float (m/s * 0.001) speed[4]; char name[20]; };\n";
    ZtsTextParser parser;
    ZtsDefinitionList list;
    Sink sink;
    ASSERT_TRUE(parser.Parse(text, 1, list, &sink)) << (sink.texts.empty() ? "" : sink.texts[0]);
    ASSERT_EQ(list.GetCount(), 1);
    const ZtsStructureDef* s = Structure(list, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, "Sample");
    // 4 for count, 4 * 4 for speed and 20 for name.
    EXPECT_EQ(s->size, 40);
    ASSERT_EQ(s->members.size(), 3u);
    EXPECT_EQ(s->members[0].def->code, kZtsLong);
    const auto* speed = dynamic_cast<const ZtsArrayDef*>(s->members[1].def.get());
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->count, 4);
    EXPECT_EQ(speed->element->code, 0x6B);
    EXPECT_EQ(speed->element->units, "m/s");
    EXPECT_FLOAT_EQ(speed->element->scale, 0.001f);
    EXPECT_EQ(s->members[1].offset, 4);
    // A char array becomes one FixedString whose size is the length, not an array of 20 elements.
    EXPECT_EQ(s->members[2].def->code, kZtsFixedString);
    EXPECT_EQ(s->members[2].def->size, 20);
    EXPECT_EQ(s->members[2].offset, 20);
    EXPECT_EQ(parser.Root().type, "namespace");
}

TEST(ZtsText, ConstantsAndVersions) {
    const char* text =
        "#define N 4\n"
        "#define LATER ver=2.3\n"
        "struct Sample {\n"
        "  float speed[N];\n"
        "  long added (LATER);\n"
        "  long early (ver=0.3);\n"
        "};\n";
    struct Case {
        int32_t version;
        size_t members;
        uint16_t size;
    };
    // A version range includes both ends. LATER stands for 2 to 3, so version 1 sees speed and
    // early (16 + 4 bytes), versions 2 and 3 see all three members (24 bytes), and version 4 is
    // left with speed alone (16 bytes).
    for (const Case& c : {Case{1, 2, 20}, Case{2, 3, 24}, Case{3, 3, 24}, Case{4, 1, 16}}) {
        ZtsTextParser parser;
        ZtsDefinitionList list;
        ASSERT_TRUE(parser.Parse(text, c.version, list, nullptr)) << c.version;
        const ZtsStructureDef* s = Structure(list, 0);
        EXPECT_EQ(s->members.size(), c.members) << c.version;
        EXPECT_EQ(s->size, c.size) << c.version;
        EXPECT_EQ(dynamic_cast<const ZtsArrayDef*>(s->members[0].def.get())->count, 4);
        std::vector<ZtsTextParser::Constant> constants;
        parser.GetConstants(constants);
        ASSERT_EQ(constants.size(), 2u);
        // The constant is kept as raw text, although the member used it as a version range.
        EXPECT_EQ(constants[1].second, "ver=2.3");
    }
}

TEST(ZtsText, AliasForms) {
    struct Case {
        const char* bracket;
        bool ok;
        const char* alias;
        const char* attribute;  // value of attribute "alias", or null
    };
    // Spacing changes the result: with blanks around the equals sign the name becomes both alias
    // and attribute, without them it is an attribute alone, and the parenthesised form sets the
    // alias alone. A missing name after the sign is an error.
    const Case cases[] = {
        {"alias(Short)", true, "Short", nullptr},
        {"alias = Short", true, "Short", "Short"},
        {"alias=Short", true, "", "Short"},
        {"alias = ", false, "", nullptr},
        {"kind = 'A'; note = \"two words\"", true, "", nullptr},
    };
    for (const Case& c : cases) {
        const std::string text = std::string("[") + c.bracket + "] struct Sample { long a; };";
        ZtsTextParser parser;
        ZtsDefinitionList list;
        Sink sink;
        EXPECT_EQ(parser.Parse(text.c_str(), 1, list, &sink), c.ok) << c.bracket;
        if (!c.ok) {
            ASSERT_EQ(sink.texts.size(), 1u);
            EXPECT_EQ(sink.texts[0], "(1) : error: Invalid structure alias. ");
            EXPECT_EQ(list.GetCount(), 0);
            continue;
        }
        const ZtsStructureDef* s = Structure(list, 0);
        EXPECT_EQ(s->alias, c.alias) << c.bracket;
        const char* attr = s->attributes.GetText("alias", nullptr);
        if (c.attribute) {
            ASSERT_NE(attr, nullptr) << c.bracket;
            EXPECT_STREQ(attr, c.attribute);
        } else {
            EXPECT_EQ(attr, nullptr) << c.bracket;
        }
    }
    ZtsTextParser parser;
    ZtsDefinitionList list;
    ASSERT_TRUE(parser.Parse("[kind = 'A'; note = \"two words\"] struct S { long a; };", 1, list, nullptr));
    EXPECT_STREQ(Structure(list, 0)->attributes.GetText("kind", ""), "A");
    EXPECT_STREQ(Structure(list, 0)->attributes.GetText("note", ""), "two words");
}

TEST(ZtsText, EmbeddedStructures) {
    const char* text =
        "[embed] struct Position { double lat; double lon; };\n"
        "struct Fix { Position where; long quality; };\n";
    ZtsTextParser parser;
    ZtsDefinitionList list;
    ASSERT_TRUE(parser.Parse(text, 1, list, nullptr));
    // The embedded structure is not listed on its own; it lives inside Fix, which takes 8 + 8 + 4
    // = 20 bytes without padding.
    ASSERT_EQ(list.GetCount(), 1);
    const ZtsStructureDef* fix = Structure(list, 0);
    EXPECT_EQ(fix->name, "Fix");
    EXPECT_EQ(fix->size, 20);
    const auto* where = dynamic_cast<const ZtsStructureDef*>(fix->members[0].def.get());
    ASSERT_NE(where, nullptr);
    EXPECT_EQ(where->name, "Position");

    // Declared with "structure", Position is no member type.
    Sink sink;
    ZtsDefinitionList none;
    EXPECT_FALSE(parser.Parse("[embed] structure Position { double lat; };\nstruct Fix { Position where; };",
                              1, none, &sink));
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_EQ(sink.texts[0], "(2) : error: Invalid data type:  Position");
}

TEST(ZtsText, ErrorsAreReportedWithTheirLine) {
    struct Case {
        const char* legend;
        const char* text;
        const char* first;  // the first reported text
    };
    const Case cases[] = {
        {"top-level member", "long x;", "(1) : error: Incomplete definition, expected '{' "},
        {"unknown type on line 7", "\n\n\n\n\nstruct S {\n  Foo f;\n};",
         "(7) : error: Invalid data type:  Foo"},
        {"unclosed structure", "struct S {\n long a;\n", "(1) : error: Incomplete definition, expected '}' "},
        {"missing semicolon", "struct S {\n long a\n long b;\n};",
         "(3) : error: Incomplete member declaration, missing ';' "},
        {"bad #", "#include x\n", "(1) : error: Invalid # statement. "},
        {"empty define", "#define\n", "(1) : error: Invalid #define statement. "},
        {"bad units", "struct S { long (m *) a; };", "(1) : error: Invalid unit syntax "},
        {"bad version", "struct S { long a (ver=x); };", "(1) : error: Invalid version syntax "},
        {"unclosed bracket", "[embed struct S { long a; };", "(1) : error: ']' Matching bracket not found! "},
        {"not a structure", "long S { long a; };", "(1) : error: Only structures allowed in text file. "},
        {"zero array length", "struct S { long a[0]; };",
         "(1) : error: Array length must be between than 1 and 65535. "},
        {"long string", "struct S { char a[70000]; };",
         "(1) : error: String length must be between than 1 and 65535. "},
        {"twice", "struct S { long a; };\nstruct S { long b; };", "(2) : error: Structure 'S' already defined. "},
        {"recursive", "struct A { A inner; };", "(1) : error: Recursive or too deeply nested structure:  A"},
        {"mutually recursive", "struct A { B b; };\nstruct B { A a; };",
         "(2) : error: Recursive or too deeply nested structure:  A"},
        {"array is no member type", "struct S { Array a; };", "(1) : error: Invalid data type:  Array"},
    };
    for (const Case& c : cases) {
        ZtsTextParser parser;
        ZtsDefinitionList list;
        list.Add(std::make_unique<ZtsStructureDef>());  // emptied on any error
        Sink sink;
        EXPECT_FALSE(parser.Parse(c.text, 1, list, &sink)) << c.legend;
        ASSERT_FALSE(sink.texts.empty()) << c.legend;
        // One mistake may lead to further messages, so the first is compared and their number is
        // checked against ErrorCount.
        EXPECT_EQ(sink.texts[0], c.first) << c.legend;
        EXPECT_EQ(sink.codes[0], kZtsTextErrorCode) << c.legend;
        EXPECT_EQ(list.GetCount(), 0) << c.legend;
        EXPECT_EQ(parser.ErrorCount(), int32_t(sink.texts.size())) << c.legend;
    }
}

TEST(ZtsText, LongChainsOfStructuresAreRefused) {
    std::string text;
    // Each structure holds the next one, S0 to S100, without a cycle. The chain is refused for its
    // depth alone, which bounds the nesting a parse will follow.
    for (int i = 0; i < 100; ++i) text += "struct S" + std::to_string(i) + " { S" + std::to_string(i + 1) + " next; };\n";
    text += "struct S100 { long end; };\n";
    ZtsTextParser parser;
    ZtsDefinitionList list;
    EXPECT_FALSE(parser.Parse(text.c_str(), 1, list, nullptr));
    EXPECT_EQ(list.GetCount(), 0);
    // The flag lifts the lower limit on array lengths, so a[0], an error in the table above, now
    // passes. The same parser is usable again after a failed parse.
    parser.SetFlags(kZtsTextAnyArrayLength);
    EXPECT_TRUE(parser.Parse("struct S { long a[0]; };", 1, list, nullptr));
}

}  // namespace
}  // namespace tessaro
