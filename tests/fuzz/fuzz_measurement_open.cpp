// Opens the input as a recording (".tsdr") in a measurement session, reads the site
// information of it as of another file, and imports it as a CTD cast. Promises: every
// sample the session lists is whole, the only items it skips are listed with code 618,
// the process follows the samples (0 without), nothing is written beside the file, and
// an imported cast's profile and ray tables agree in length.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/localizer.h"
#include "tests/fuzz/fuzz_folder.h"
#include "measurement/session.h"

using namespace tessaro;

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

const std::string& Folder() { return FuzzInputFolder("tessaro-fuzz-open-"); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/input.tsdr";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    const std::u16string name = Utf8ToUtf16(path);
    {
        Session session(name, u"fuzz", nullptr, nullptr);
        if (session.OpenDataFile(name, 1, nullptr)) {
            const SampleList& samples = session.Transect().listB;
            for (int i = 0; i < samples.Count(); ++i) (void)samples.At(i)->data.sampleNumber;
            for (const ErrorEntry& e : session.LoadErrors().Entries()) Check(e.code == 618);
            // Without samples nothing was processed; with samples the whole-transect
            // processing leaves process and step those of the last one.
            const SampleRecord* last = samples.At(samples.Count() - 1);
            Check(session.Transect().process == (last ? int32_t(last->data.process) : 0));
            Check(session.Transect().step == (last ? int32_t(last->data.step) : 0));
        }
        Check(!std::filesystem::exists(Folder() + "/input.wsp"));
        SiteInfoSummary summary;
        session.SystemInfo().definitionVersion = 160;
        session.ReadSiteInfoFromDataFile(name, summary, nullptr);
    }
    {
        Session session(name, u"fuzz", nullptr, nullptr);
        if (session.LoadCtdFile(name, nullptr)) {
            Check(session.CtdCasts().size() == 1);
            const CtdCast& cast = session.CtdCasts()[0];
            const int32_t n = cast.profile.GetCount();
            Check(cast.slantRays.GetCount() == (n ? n + 1 : 0));
            Check(cast.verticalRays.GetCount() == (n ? n + 1 : 0));
            for (int32_t i = 0; i < n; ++i) Check(cast.profile[i].number == i + 1);
            (void)session.GetCastSoundSpeedAtTransducer(0);
        } else {
            Check(session.CtdCasts().empty());
        }
    }
    return 0;
}
