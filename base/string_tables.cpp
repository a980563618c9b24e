/*
 * Keeps one unowned pointer to the program's string module; while it is null, the shared module
 * answers.
 */
#include "base/string_tables.h"

namespace tessaro {

namespace {
const StringModule* g_programModule = nullptr;
}  // namespace

const StringModule& ProgramStringModule() {
    return g_programModule ? *g_programModule : SharedStringModule();
}

void SetProgramStringModule(const StringModule* module) { g_programModule = module; }

}  // namespace tessaro
