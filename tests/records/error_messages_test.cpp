// The codes that records names itself are those of the error table's messages.
#include <gtest/gtest.h>

#include "base/error_codes.h"
#include "records/measurement_file.h"
#include "records/table_text_export.h"
#include "records/zdff_file.h"

namespace tessaro {

namespace {

// The lookup goes by the numeric code, so a constant renumbered on either side shows up here as a
// missing entry or as another message's id.
TEST(RecordsErrorMessages, NamedCodesHaveTheirMessagesInTheTable) {
    struct Case {
        uint32_t code;
        ErrorId general;
    } cases[] = {
        {kZdffErrStartSection, ErrorId::ZdffSeekStartFailed},
        {kZdffErrVersion, ErrorId::ZdffVersion},
        {kZdffErrNoDataSection, ErrorId::ZdffNoDataSection},
        {kZdffErrUnknownSections, ErrorId::ZdffUnknownSections},
        {kZdffErrHeaderInData, ErrorId::ZdffHeaderInData},
        {kZdffErrRead, ErrorId::ZdffReadFailed},
        {kTextExportErrCreate, ErrorId::TextExportCreate},
        {uint32_t(kMeasurementFileErrCreate), ErrorId::MeasurementFileCreate},
        {uint32_t(kMeasurementFileErrInit), ErrorId::MeasurementFileInit},
    };
    for (const Case& c : cases) {
        // A code with no entry gives a null pointer, which the next check would dereference. The
        // assert ends the whole test, so the rows after it go unchecked, and the streamed code
        // tells which row stopped it.
        const ErrorMessage* m = FindErrorMessage(c.code);
        ASSERT_NE(m, nullptr) << c.code;
        EXPECT_EQ(m->id, c.general) << c.code;
    }
}

}  // namespace

}  // namespace tessaro
