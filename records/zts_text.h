// The ZTS text definition language: structure declarations with members, units and
// scales, fixed-length strings, arrays, attributes in brackets, aliases, definition
// version ranges and "#define" constants, turned into ZtsStructureDef objects for one
// definition version.
//
//   #define N 4
//   [alias(Short); note = "kept as an attribute"]
//   struct Sample {
//       long count;                    // comments run to the end of the line
//       float (m/s * 0.001) speed[N];
//       char name[20] (ver=2.3);       // only in definition versions 2 to 3
//   };
//
// Every error is reported once through the error sink with code 593 and the text
// "(line) : error: message extra"; syntax errors stop the reading, errors found while
// building are counted and building goes on. Any error empties the definition list.
// A parser is used by one thread at a time; the constants it collected stay with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/handlers.h"
#include "records/zts_types.h"

namespace tessaro {

// The error code every message of the text language is reported with.
constexpr uint32_t kZtsTextErrorCode = 593;
// Flag: array lengths outside 1 to 65535 pass without an error (the low 16 bits count).
constexpr uint32_t kZtsTextAnyArrayLength = 0x100;

// One declared structure or member.
struct ZtsDeclaration {
    std::string bracket;  // the text between '[' and ']' before the type
    bool hasBracket = false;
    std::string type;     // a kind name or alias, "struct", "structure", or a structure name
    std::string name;
    std::string comment;  // "//" comments before and on the line, joined with CR LF
    std::string units;
    float scale = 1.0f;
    int32_t length = -1;      // array or string length, -1 when none
    int32_t minVersion = -1;  // -1 when none; 0 or less is no bound
    int32_t maxVersion = -1;
    int32_t line = 0;
    std::vector<std::unique_ptr<ZtsDeclaration>> children;
};

class ZtsTextParser {
public:
    using Constant = std::pair<std::string, std::string>;

    // Parses text and appends the structures declared for the definition version to list.
    // True when there was no error; on any error the whole list is emptied (definitions
    // that were there before included) and the answer is false.
    bool Parse(const char* text, int32_t version, ZtsDefinitionList& list, IErrorHandler* sink);
    // Copies the constants collected by every Parse so far.
    void GetConstants(std::vector<Constant>& out) const { out = constants_; }
    // Counts the error and reports "(line) : error: message extra" with code 593; false.
    bool ReportError(int32_t line, const char* message, const char* extra = nullptr);

    void SetFlags(uint32_t flags) { flags_ = flags; }
    uint32_t Flags() const { return flags_; }
    int32_t ErrorCount() const { return errors_; }
    // The declarations of the last Parse (its type is "namespace" after a full read).
    const ZtsDeclaration& Root() const { return root_; }

private:
    class Reader;
    friend class Reader;

    std::unique_ptr<ZtsStructureDef> Build(const ZtsDeclaration& decl, int depth,
                                           std::vector<const ZtsDeclaration*>& building);
    const ZtsDeclaration* FindStructType(const std::string& name) const;
    std::string Substitute(const std::string& token) const;

    int32_t errors_ = 0;
    IErrorHandler* sink_ = nullptr;
    int32_t version_ = 0;
    uint32_t flags_ = 0;
    ZtsDeclaration root_;
    std::vector<Constant> constants_;
};

}  // namespace tessaro
