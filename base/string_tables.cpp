#include "base/string_tables.h"

namespace tessaro {

const StringModule& ProgramStringModule() {
    static const StringModule module{&kStringsEnglishUs, &kStringsSpanish, &kStringsGerman,
                                     &kStringsFrench};
    return module;
}

}  // namespace tessaro
