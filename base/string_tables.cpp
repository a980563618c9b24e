#include "base/string_tables.h"

const StringModule& ProgramStringModule() {
    static const StringModule module{&kStringsEnglishUs, &kStringsSpanish, &kStringsGerman,
                                     &kStringsFrench};
    return module;
}
