// Build-time generator of the compiled string tables: reads one UTF-8 file per language
// ("<language>.tsv", lines "id<TAB>text", "#" lines are comments, escapes \r \n \t \\)
// and writes a C++ source that defines the function answering those tables as a
// StringModule.
//
//   string_table_gen <out.cpp> <function name> <language>.tsv...
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The tag is matched against a table file's base name. An id must not be 0, because main takes 0
// to mean that no language matched.
struct Language {
    const char* tag;
    unsigned id;
};

// The seventeen language ids of the programs' choices.
constexpr Language kLanguages[] = {
    {"en_us", 1033}, {"en_gb", 2057}, {"es", 10},      {"ca", 1027}, {"zh", 4},       {"fr", 12},
    {"de", 7},       {"it", 16},      {"ko", 1042},    {"ja", 1041}, {"pt_br", 1046}, {"tr", 1055},
    {"hu", 1038},    {"af", 1078},    {"es_mx", 2058}, {"pl", 1045}, {"ru", 1049},
};

// Returns false so that Literal can hand the result straight back; main drops it with the comma
// operator and exits with 1.
bool Fail(const std::string& where, const std::string& what) {
    std::cerr << where << ": " << what << "\n";
    return false;
}

// The text of a table line as a C++ string literal (octal escapes for bytes that are
// not printable ASCII, so the generated source is plain ASCII).
bool Literal(const std::string& text, const std::string& where, std::string& out) {
    out = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Escapes are checked here but not decoded: the same two characters go into the literal,
        // and the C++ compiler turns them into the byte.
        if (c == '\\') {
            if (i + 1 >= text.size()) return Fail(where, "a lone backslash at the end");
            const char e = text[++i];
            if (e == 'r') out += "\\r";
            else if (e == 'n') out += "\\n";
            else if (e == 't') out += "\\t";
            else if (e == '\\') out += "\\\\";
            else return Fail(where, std::string("unknown escape \\") + e);
            continue;
        }
        if (c == '"') {
            out += "\\\"";
        } else if (c == '?') {
            out += "\\?";  // no trigraphs
        } else if (c < 0x20 || c >= 0x7F) {
            // This also stops a file with CRLF line ends, since main reads in binary and the \r
            // stays at the end of the text.
            if (c < 0x20) return Fail(where, "a control character (write \\r, \\n or \\t)");
            char buf[8];
            // Three digits are the most an octal escape takes, so a digit that follows in the text
            // stays separate. The UTF-8 bytes C3 A9 become \303\251.
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    out += "\"";
    return true;
}

// Cuts at the first dot, not the last: "tables/pt_br.tsv" and "tables/pt_br.new.tsv" both give
// "pt_br".
std::string Stem(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: string_table_gen <out.cpp> <function> <language>.tsv...\n";
        return 2;
    }
    const std::string function = argv[2];
    // Everything is gathered in memory, so bad input ends the run before the output file is
    // touched.
    std::ostringstream body;
    std::vector<std::string> tables;
    std::set<std::string> seenTags;
    for (int a = 3; a < argc; ++a) {
        const std::string path = argv[a];
        const std::string tag = Stem(path);
        unsigned languageId = 0;
        for (const Language& l : kLanguages)
            if (tag == l.tag) languageId = l.id;
        if (!languageId) return Fail(path, "the file name is no language of the programs"), 1;
        // Two files with one tag would define the same array name twice in the generated source.
        if (!seenTags.insert(tag).second) return Fail(path, "a second file of this language"), 1;
        std::ifstream in(path, std::ios::binary);
        if (!in) return Fail(path, "cannot be read"), 1;
        std::string line;
        int number = 0;
        // Kept per file, so an id may recur in other languages but not within one.
        std::set<unsigned long> ids;
        std::ostringstream entries;
        while (std::getline(in, line)) {
            ++number;
            const std::string where = path + ":" + std::to_string(number);
            // A byte order mark would otherwise hide a leading '#' or fail the digit check below.
            if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
            if (line.empty() || line[0] == '#') continue;
            const size_t tab = line.find('\t');
            // The first character that is not a digit must be the tab. "12<TAB>Hi" gives 2 and 2
            // and passes; "12a<TAB>Hi" gives 2 against 3 and fails. A tab at 0 would match too,
            // hence its own test.
            if (tab == std::string::npos || tab == 0 || line.find_first_not_of("0123456789") != tab)
                return Fail(where, "not \"id<TAB>text\""), 1;
            const unsigned long id = std::stoul(line.substr(0, tab));
            // Compared as numbers, so "7" and "007" count as the same id.
            if (!ids.insert(id).second)
                return Fail(where, "id " + std::to_string(id) + " twice"), 1;
            std::string literal;
            if (!Literal(line.substr(tab + 1), where, literal)) return 1;
            entries << "    {" << id << ", " << literal << "},\n";
        }
        // Function name Texts and tag de give kTexts_de.
        const std::string array = "k" + function + "_" + tag;
        body << "const StringEntry " << array << "[] = {\n" << entries.str() << "};\n";
        tables.push_back("{" + std::to_string(languageId) + ", " + array + ", sizeof " + array +
                         " / sizeof " + array + "[0]}");
    }
    std::ostringstream out;
    out << "// Generated from the .tsv string tables at build time; edit those files.\n"
           "#include \"base/string_tables.h\"\n\nnamespace tessaro {\n\nnamespace {\n"
        << body.str() << "const StringTable k" << function << "Tables[] = {\n";
    // Tables keep the order of the command line, and the generated module lists them in that
    // order.
    for (const std::string& t : tables) out << "    " << t << ",\n";
    out << "};\n}  // namespace\n\nconst StringModule& " << function
        << "() {\n    static const StringModule module = [] {\n        StringModule m;\n"
           "        for (const StringTable& t : k"
        << function
        << "Tables) m.push_back(&t);\n        return m;\n    }();\n    return module;\n}\n\n"
        << "}  // namespace tessaro\n";
    // Written only when it changed, so an unchanged table recompiles nothing.
    const std::string text = out.str();
    {
        // The inner block closes this stream before the same path is opened for writing.
        std::ifstream old(argv[1], std::ios::binary);
        std::ostringstream was;
        was << old.rdbuf();
        if (old && was.str() == text) return 0;
    }
    // Binary, like the read above, so that the byte comparison on the next run holds on platforms
    // that translate line ends.
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << text;
    return file ? 0 : 1;
}
