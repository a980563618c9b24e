// The profile extrapolation dialog on a session connected to the simulated instrument
// over a pseudo-terminal: a 150-byte setup layout is offered neither "3-pt Slope" nor
// "No Slip", a longer one both; the choice made in the dialog is sent with the setup
// record and read back from the instrument.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/localizer.h"
#include "catalogue/parameter_catalog.h"
#include "dialogs/extrapolation_model.h"
#include "dialogs/setup_apply.h"
#include "dialogs/ui/dlg_profile_extrapolation.h"
#include "measurement/river_data_collector.h"
#include "measurement/session.h"
#include "measurement/system_connection.h"
#include "platform/ui/dialog_hooks.h"
#include "records/system_cache.h"
#include "records/zts_types.h"
#include "sim/sim_instrument.h"
#include "sim/sim_river.h"
#include "tests/support/sim_session_link.h"
#include "tests/support/temp_folder.h"

namespace tessaro {
namespace {

namespace ui = platform::ui;
namespace x = extrapolation_setup;

// The instrument's "RiverUserSetup" with its references and the extrapolation settings.
std::unique_ptr<ZtsStructureDef> SetupDefinition() {
    // Builds the structure shared by the top and bottom settings; the bottom one has a percentage
    // as an extra last member.
    auto fit = [](bool bottom) {
        auto f = std::make_unique<ZtsStructureDef>();
        f->Begin("Fit");
        f->AddMember("nFitType", kZtsWord);
        f->AddMember("nEntireProfile", kZtsByte);
        f->AddMember("dExponent", kZtsFloat);
        f->AddMember("nCells", kZtsLong);
        if (bottom) f->AddMember("nPercentage", kZtsByte);
        // Comes after the last member, because the size has to cover them all. Each nested
        // structure is sized before it is handed to its parent, whose own size includes it.
        f->UpdateSize();
        return f;
    };
    auto extrapolation = std::make_unique<ZtsStructureDef>();
    extrapolation->Begin("Extrapolation");
    extrapolation->AddMemberDef("Top", fit(false));
    extrapolation->AddMemberDef("Bottom", fit(true));
    extrapolation->AddMember("nDiscardType", kZtsByte);
    extrapolation->AddMember("nDiscardCells", kZtsLong);
    extrapolation->AddMember("dDiscardPercent", kZtsFloat);
    extrapolation->UpdateSize();
    auto setup = std::make_unique<ZtsStructureDef>();
    setup->Begin("RiverUserSetup");
    setup->AddMember("trackReference", kZtsWord);
    setup->AddMember("useCompositeTracks", kZtsByte);
    setup->AddMemberDef("riverExtrapolationSettings", std::move(extrapolation));
    setup->UpdateSize();
    return setup;
}

// The parameter is the version that the simulated instrument reports, which decides whether the
// dialog offers the extra methods.
class ExtrapolationDialogSimTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        localizer.SetLanguage(0);
        ASSERT_FALSE(cache.Path().empty());
        // Gives each test its own cache folder, so a structure definition cached for version 150
        // cannot be met by the test for 151.
        SetSystemCacheFolder(cache.Path());
        std::string reason;
        // The parameter enters the script as the version line; a rejected script stops the set-up
        // with the parser's reason in the output.
        ASSERT_TRUE(config.ApplyScript(
            "rate 115200\ntext 1 TQ-K4\ntext 2 Rio-0042\nversion " + std::to_string(GetParam()) +
                "\nservices 01 02 7C 75 76\n" + sim::SimRiverService::kInstrumentScript,
            &reason))
            << reason;
        const auto setup = SetupDefinition();
        // The definition and the variable are registered under the same name. The variable's bytes
        // are sized from the definition, so the two agree; with a different size the record could
        // not be decoded by its layout.
        config.structureItems["RiverUserSetup"] = sim::EncodeDefinitionItem(*setup);
        config.variables["RiverUserSetup"] =
            sim::SimVariable{kZtsCustomData, std::vector<uint8_t>(setup->size, 0)};
        instrument = std::make_unique<sim::SimInstrument>(config);
        // The service is added before the instrument starts, so it is there when the session
        // connects.
        instrument->AddService(std::make_shared<sim::SimRiverService>());
        ASSERT_TRUE(instrument->Start());
        ASSERT_TRUE(
            ConnectSessionToDevice(instrument->DevicePath(), session, connection, collector));
        // Fills the session's setup from the instrument. Without it the test would have no current
        // top fit to choose against.
        ASSERT_EQ(session->ReadInstrumentState(nullptr), 1);
        ASSERT_TRUE(owner.Create(nullptr, {0, 0, 400, 300}, "owner", ui::kStyleCaption));
    }
    void TearDown() override {
        ui::ClearTestHooks();
        owner.Destroy();
        // The session disconnects while the instrument still runs. TearDown is also called when
        // SetUp fails half-way, hence the check for an instrument that was never made.
        DisconnectSession(session, connection, collector);
        if (instrument) instrument->Stop();
        // The setting lies outside the fixture, so it is withdrawn before the temporary folder is
        // destroyed with the members.
        SetSystemCacheFolder("");
    }
    // Returns -1 when the setup holds no such value, so a missing member shows up as a mismatch in
    // the comparisons.
    int TopFit() {
        ZtsValue v;
        return session->Transect().setup.GetValue(x::kTopFitType, v) ? v.ToInt32() : -1;
    }

    Localizer localizer;
    ParameterCatalog catalog{localizer, 0};
    TempFolder cache;
    sim::SimConfig config;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::unique_ptr<Session> session;
    std::unique_ptr<SystemConnection> connection;
    std::unique_ptr<RiverDataCollector> collector;
    ui::Window owner;
};

TEST_P(ExtrapolationDialogSimTest, TheChoiceReachesTheInstrumentsSetup) {
    ASSERT_TRUE(session->IsConnected());
    const bool extended = GetParam() > 150;
    ASSERT_EQ(session->SystemInfo().definitionVersion, GetParam());
    // Takes a method that differs from the current one; otherwise the checks below would also hold
    // if the dialog changed nothing.
    const int chosen = TopFit() == kTopConstant ? kTopPowerFit : kTopConstant;
    int topItems = 0, bottomItems = 0;
    ui::SetDialogHook([&](ui::Dialog& d) {
        ui::SetDialogHook({});
        // The counts are taken inside the hook, while the lists exist, and judged after Run.
        topItems = d.GetItemCount(extrapolation_ctl::kTopMethod);
        bottomItems = d.GetItemCount(extrapolation_ctl::kBottomMethod);
        d.ChooseItem(extrapolation_ctl::kTopMethod, chosen);
        d.ClickItem(CDlgProfileExtrapolationSettings::kOk);
    });
    CDlgProfileExtrapolationSettings dlg(catalog, *session);
    ASSERT_EQ(dlg.Run(&owner), ui::kIdOk);
    // The longer layout adds one entry to each list: 2 becomes 3 at the top and 1 becomes 2 at the
    // bottom.
    EXPECT_EQ(topItems, extended ? 3 : 2);
    EXPECT_EQ(bottomItems, extended ? 2 : 1);
    EXPECT_EQ(TopFit(), chosen);

    // Sent with the setup record: read back from the instrument after the PC's copy is
    // changed again.
    const SetupApplyResult r = ApplySetupChange(*session, nullptr);
    EXPECT_TRUE(r.sent);
    ZtsValue other;
    other.SetWord(uint16_t(chosen == kTopConstant ? kTopPowerFit : kTopConstant));
    session->Transect().setup.SetValue(x::kTopFitType, other);
    // This read replaces the PC's copy. Had the choice not reached the instrument, the fit would
    // now be something other than the chosen one.
    ASSERT_EQ(session->ReadInstrumentState(nullptr), 1);
    EXPECT_EQ(TopFit(), chosen);
}

// The two values on either side of the limit: 150 is still the short layout, 151 the first
// extended one.
INSTANTIATE_TEST_SUITE_P(Layouts, ExtrapolationDialogSimTest, ::testing::Values(150, 151));

}  // namespace
}  // namespace tessaro
