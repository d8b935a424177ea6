// The ZT620A sheets' binding over records of layouts 1, 2, 3 and 8 as the shared codec hands
// them to the client: the pages each layout gets, the page the settings sheets (ZT620A and C)
// open on for each phase, a fill and store with nothing edited giving the record back but for each sheet's known
// normalisations, and the regulation page's "Czas [s]" kept in tens of seconds (read-only for a
// version-2 record).
#include <gtest/gtest.h>

#include <QLineEdit>

#include <cstring>
#include <random>
#include <vector>

#include "climate/zt620_advanced_sheet.h"
#include "climate/zt620_fields.h"
#include "climate/zt620_settings_sheet.h"
#include "climate/zt620a_setup_sheet.h"
#include "climate/zt620c_sheets.h"
#include "common/pbuf.h"
#include "records/zt620a_record.h"
#include "zt620_sheet_support.h"

namespace {

namespace f = zt620a_fields;
using run = vqxw::dialog_script::run;

const uint8_t k_layouts[] = {1, 2, 3, 8};

std::vector<uint8_t> zsb_sent(const zt620a_settings_t &r)
{
    return zt620_test::encoded(vqxs_zt620a_settings_serialize, r, VQXS_ZT620A_RECORD_VERSION);
}

// The record as the client receives it: sent by the codec and decoded by it again.
zt620a_settings_t zsb_as_read(const zt620a_settings_t &r)
{
    zt620a_settings_t copy = r, out;
    std::memset(&out, 0, sizeof out);
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(vqxs_zt620a_settings_serialize(&pb, PBUF_MODE_ENCODE, &copy, VQXS_ZT620A_RECORD_VERSION, nullptr), 0);
    pbuf_rewind(&pb);
    EXPECT_EQ(vqxs_zt620a_settings_serialize(&pb, PBUF_MODE_DECODE, &out, VQXS_ZT620A_RECORD_VERSION, nullptr), 0);
    pbuf_free(&pb);
    EXPECT_EQ(out.layout, r.layout);
    return out;
}

// Every byte random (seeded by the layout), as the codec reads it.
zt620a_settings_t zsb_random(uint8_t layout)
{
    zt620a_settings_t r;
    std::mt19937 gen(layout * 7919u);
    auto *p = reinterpret_cast<unsigned char *>(&r);
    for (size_t i = 0; i < sizeof r; ++i)
        p[i] = static_cast<unsigned char>(gen());
    r.layout = layout;
    return zsb_as_read(r);
}

// A record the regulation page accepts (items 1, 2, 3 ...), the rest zero, as the codec reads it.
zt620a_settings_t zsb_plain(uint8_t layout)
{
    zt620a_settings_t r;
    std::memset(&r, 0, sizeof r);
    r.layout = layout;
    for (int k = 0; k < ZT620A_PHASE_ITEMS; k++)
        r.phase[k] = static_cast<uint16_t>(k + 1);
    return zsb_as_read(r);
}

} // namespace

TEST(Zt620SheetBindings, PagesOfEachLayoutAndTheStartPage)
{
    const unsigned settings_old[] = {186, 191, 115, 181, 117, 185, 187, CDialogZT620SettingsCommonOld::IDD};
    const unsigned settings_now[] = {186, 191, 115, 181, 117, 185, 187, CDialogZT620SettingsCommon::IDD};
    const std::vector<unsigned> advanced_old = {114, 189, 108, 462, 122, 123, 464};
    const std::vector<unsigned> advanced_now = {114, 189, 108, 124, 109};
    for (uint8_t layout : k_layouts) {
        SCOPED_TRACE(int(layout));
        const zt620a_settings_t r = zsb_random(layout);
        CDialogZT620Settings settings(r.layout);
        ASSERT_EQ(settings.GetPageCount(), 8);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(settings.GetPage(i)->TemplateId(), (layout == 1 ? settings_old : settings_now)[i]) << i;

        CDialogZT620SettingsAdvanced advanced(r.layout);
        std::vector<unsigned> pages;
        for (int i = 0; i < advanced.GetPageCount(); i++)
            pages.push_back(advanced.GetPage(i)->TemplateId());
        EXPECT_EQ(pages, layout == 1 ? advanced_old : advanced_now);

        // The old layouts' CO2 page only for a sheet opened from a device.
        zt620_test::named_device d("Komora 1");
        CDialogZT620Setup setup(&d.device, 5, r.layout, 0x070A);
        EXPECT_EQ(setup.GetPageCount(), 5);
        EXPECT_EQ(setup.CO2OldPage() != nullptr, layout <= 2);
        EXPECT_EQ(setup.CO2Page() != nullptr, layout > 2);
    }
    // Phases 0-4 open their own page (phase + 2); a phase outside them would index past the
    // last phase page: the phase-change page opens instead.
    const struct {
        uint32_t phase;
        int page;
    } starts[] = {{0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, CDialogZT620Settings::PAGE_PHASE},
                  {6, CDialogZT620Settings::PAGE_PHASE}, {0xFFFFFFFFu, CDialogZT620Settings::PAGE_PHASE}};
    for (const auto &c : starts)
        EXPECT_EQ(ZT620SettingsStartPage(c.phase), c.page) << c.phase;
    // The ZT620C has pages for phases 0 and 1 only (phase + 1); any other phase would open an
    // unrelated page (or none): the phase-change page.
    const struct {
        uint8_t phase;
        int page;
    } c_starts[] = {{0, CDialogZT620CSettings::PAGE_PHASE_0}, {1, CDialogZT620CSettings::PAGE_PHASE_1},
                    {2, CDialogZT620CSettings::PAGE_PHASE}, {5, CDialogZT620CSettings::PAGE_PHASE},
                    {255, CDialogZT620CSettings::PAGE_PHASE}};
    for (const auto &c : c_starts)
        EXPECT_EQ(ZT620CSettingsStartPage(c.phase), c.page) << int(c.phase);
}

// Filled and stored with nothing shown: each sheet gives the record back byte for byte but for
// what it normalises on every store.
TEST(Zt620SheetBindings, FillAndStoreGiveTheRecordBackButTheNormalisations)
{
    using normalise = void (*)(zt620a_settings_t &);
    const struct {
        const char *sheet;
        void (*pass)(zt620a_settings_t &);
        normalise expected;
    } sheets[] = {
        {"settings",
         [](zt620a_settings_t &r) {
             CDialogZT620Settings s(r.layout);
             FillZT620Settings(s, r);
             StoreZT620Settings(s, r);
         },
         [](zt620a_settings_t &r) {
             // Bit 6 of the three phases' option bytes has no meaning and is cleared.
             for (const auto *flags : {&f::phase1_flags, &f::phase2_flags, &f::phase3_flags})
                 zt620_set(r, *flags, zt620_get(r, *flags) & ~0x40);
         }},
        {"advanced",
         [](zt620a_settings_t &r) {
             CDialogZT620SettingsAdvanced s(r.layout);
             s.Fill(r);
             s.Store(r);
         },
         [](zt620a_settings_t &r) {
             r.hw_f |= zt620_mode_bits::stored;
             // The deviations share one option bit (15): set in either, it is stored in both.
             if (r.layout != 1 && ((zt620_get(r, f::air_rh_delta) | zt620_get(r, f::air_t_delta)) & 0x8000) != 0) {
                 zt620_set(r, f::air_rh_delta, zt620_get(r, f::air_rh_delta) | 0x8000);
                 zt620_set(r, f::air_t_delta, zt620_get(r, f::air_t_delta) | 0x8000);
             }
         }},
        {"setup",
         [](zt620a_settings_t &r) {
             zt620_test::named_device d("Komora 1");
             CDialogZT620Setup s(&d.device, 5, r.layout, 0x070A);
             FillZT620Setup(s, r);
             StoreZT620Setup(s, r);
         },
         [](zt620a_settings_t &r) {
             zt620_set(r, f::t_config, zt620_get(r, f::t_config) & 0x7F);
             if (r.layout > 2) {
                 const int32_t meter = zt620_get(r, f::co2_meter);
                 if (meter != 255 && (meter < 1 || meter > 6))
                     zt620_set(r, f::co2_meter, 1);
             }
         }},
    };
    for (uint8_t layout : k_layouts)
        for (const auto &c : sheets) {
            SCOPED_TRACE(testing::Message() << c.sheet << " layout " << int(layout));
            zt620a_settings_t r = zsb_random(layout);
            // The normalised fields made to need it.
            zt620_set(r, f::phase2_flags, 0x41);
            zt620_set(r, f::air_t_delta, 0x8012);
            zt620_set(r, f::air_rh_delta, 0x0034);
            zt620_set(r, f::t_config, 0xC1);
            zt620_set(r, f::co2_meter, 0);
            r = zsb_as_read(r);
            zt620a_settings_t expected = r;
            c.expected(expected);
            c.pass(r);
            EXPECT_EQ(zt620_test::first_difference(zsb_sent(r), zsb_sent(expected)), -1);
        }
}

// "Czas [s]" shows the tens of seconds of `pid_thr_time` in seconds and stores what is typed
// cut to tens; a version-2 record's regulation page is read-only and its byte stays as read.
TEST(Zt620SheetBindings, RegulationTimeInTensOfSeconds)
{
    const struct {
        uint8_t layout;
        const char *typed;
        int32_t stored;
    } cases[] = {
        {3, "1805", 180}, {8, "1805", 180}, {8, "1800", 180}, {8, "9", 0}, {3, "2400", 240}, {2, "1805", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.layout) << " " << c.typed);
        zt620a_settings_t record = zsb_plain(c.layout);
        QString shown;
        run user;
        zt620_test::on_page(user, 4, [&](vqxw::property_page &p) {
            shown = p.Control<QLineEdit>(CDialogZT620SettingsReg::IDC_THR_TIME)->text();
            zt620_test::type(p, CDialogZT620SettingsReg::IDC_THR_TIME, c.typed);
        });
        user.press(vqxw::IDOK);
        const zt620_test::sheet_run r = zt620_test::run_sheet_for(
            "Komora 1", user, [&](CDeviceGeneric &device) { return Zt620RunAdvancedSheet(device, record); });
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.boxes.empty());
        EXPECT_EQ(shown, QStringLiteral("10")); // the byte read, 1, in seconds
        EXPECT_EQ(zt620_get(record, f::pid_thr_time), c.stored);
    }
}
