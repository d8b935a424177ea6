// The ZT622 basic settings sheet: its page set, start page and phase list per program version
// and variant; the phase, subphase and forced-start rules with their refusals; the record given
// back byte for byte but for the bytes rebuilt from check boxes and the fields edited; the
// phase-2 change programs; the humidity scaling and the version gates, through a dialog script.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>

#include <cstring>
#include <functional>
#include <string>
#include <random>
#include <vector>

#include "climate/climate_string_ids.h"
#include "climate/zt622_settings_sheet.h"
#include "records/zt622_layout.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"
#include "zt620_sheet_support.h"

namespace zt622_sheet_test {

using run = vqxw::dialog_script::run;
using Zt622Sheet = CDialogZT622Settings;

// The row tables zs_valid walks to bring the random bytes within limits. A table left out here
// would keep random values in its fields, and a page could then refuse to be left. The change
// programs of phase 2 have rows of their own and are handled apart.
const std::span<const zt62x_row> k_all_rows[] = {
    ZT622SubphaseRows(), ZT622PhaseOffRows(), ZT622Phase1Rows(), ZT622Phase2Rows(), ZT622Phase3Rows(),
    ZT622Phase4Rows(),   ZT622Phase5Rows(),   ZT622ShiitakeRows(), ZT622CommonRows(),
};

// Random bytes (seeded) with every edited field inside its limits, no change or subphase
// pending, so that every page can be left as it is.
zt622_settings_t zs_valid(int32_t version, int32_t phase, unsigned seed = 7)
{
    zt622_settings_t r;
    // The generator's sequence is fixed by the seed, so a failing record can be made again from
    // the same version, phase and seed.
    std::mt19937 gen(seed);
    for (uint8_t &b : r.bytes)
        b = uint8_t(gen());
    uint8_t *p = r.bytes;
    // The fixed fields are written after the random fill, which would otherwise overwrite them.
    zt62x_put_i32(p, ZT622_S_VERSION, version);
    zt62x_put_i32(p, ZT622_S_PHASE, phase);
    zt62x_put_i32(p, ZT622_S_PHASE_CHANGE, 0);
    // A time of -1 means that no change is pending; with random bytes here the phase page would
    // open with a change requested.
    zt62x_put_i32(p, ZT622_S_PHASE_CHANGE_TIME, -1);
    zt62x_put_i32(p, ZT622_S_SUBPHASE, 0);
    zt62x_put_i32(p, ZT622_S_SUBPHASE_OFF_TIME, -1);
    auto in_limits = [&](const zt62x_row &row) {
        // The modulus is the number of allowed values, so both limits can occur: a row from 10 to
        // 20 takes gen() % 11 and gives 10 to 20. The remainder is taken unsigned and the minimum
        // added after it, which lets the minimum be negative.
        zt62x_row_set(p, row, row.min + int32_t(gen() % uint32_t(row.max - row.min + 1)));
    };
    for (std::span<const zt62x_row> rows : k_all_rows)
        for (const zt62x_row &row : rows)
            in_limits(row);
    for (const zt622_change_program &c : ZT622Phase2Programs()) {
        in_limits(c.set);
        in_limits(c.end);
        in_limits(c.per_day);
        // Whole hours from 0 to 8760, stored in seconds. The edit shows whole hours, so a
        // remainder would be lost as soon as the program is ticked.
        zt62x_row_set(p, c.hours, int32_t(gen() % 8761) * 3600);
    }
    // Codes 0 to 3 each have a humidity radio; the fresh-air modes below have six, 0 to 5. Codes
    // without a radio are left to tests that set them on purpose.
    for (uint32_t at : {ZT622_S_PHASE_1_RH_MODE, ZT622_S_PHASE_2_RH_MODE, ZT622_S_PHASE_3_RH_MODE})
        p[at] = uint8_t(gen() % 4);
    for (uint32_t at : {ZT622_S_PHASE_1_FRESH_AIR_MODE, ZT622_S_PHASE_2_FRESH_AIR_MODE, ZT622_S_PHASE_3_FRESH_AIR_MODE})
        p[at] = uint8_t(gen() % 6);
    return r;
}

// What a sheet without edits writes back: the bytes rebuilt whole from their controls.
zt622_settings_t zs_rebuilt(const zt622_settings_t &in)
{
    // Starts as a copy, so whatever is not masked below is expected back unchanged.
    zt622_settings_t r = in;
    uint8_t *p = r.bytes;
    // Bit 6 is dropped and the other bits stay: 0xFF is expected back as 0xBF.
    for (uint32_t at : {ZT622_S_PHASE_1_FLAGS, ZT622_S_PHASE_2_FLAGS, ZT622_S_PHASE_3_FLAGS})
        p[at] &= uint8_t(~0x40);
    // One bit survives here, so 0xA5 comes back as 0x01.
    for (uint32_t at : {ZT622_S_PHASE_1_GAS, ZT622_S_PHASE_2_GAS, ZT622_S_PHASE_3_GAS})
        p[at] &= 1;
    // The low five bits go to 0 because the "Zmień" boxes open unticked whatever was stored; the
    // upper three are kept. 0xFF becomes 0xE0 until a box is ticked.
    p[ZT622_S_PHASE_2_CHANGE] &= 0xE0;
    // The opposite of the option bytes above: bit 6 is the one kept, so 0xBF comes back as 0.
    p[ZT622_S_PHASE_0_FLAGS] &= 0x40;
    p[ZT622_S_PHASE_6_FLAGS] &= 0x03;
    return r;
}

// The first byte where two records differ, -1 when none does.
int zs_first_difference(const zt622_settings_t &a, const zt622_settings_t &b)
{
    // The offset is returned instead of a yes or no, so that a failed comparison with -1 names the
    // byte.
    for (size_t i = 0; i < sizeof a.bytes; ++i)
        if (a.bytes[i] != b.bytes[i])
            return int(i);
    return -1;
}

// Brings a page to the front and returns it. Changing the page first leaves the active one, which
// checks its values and may refuse, so a script that calls this for several pages confirms them on
// the way.
CClimatePage *zs_page(vqxw::dialog &d, int index)
{
    // The cast is to a reference, so a dialog that is no property sheet ends the step with an
    // exception and not with a null pointer.
    auto &sheet = dynamic_cast<vqxw::property_sheet &>(d);
    EXPECT_TRUE(sheet.SetActivePage(index)) << index;
    return qobject_cast<CClimatePage *>(sheet.GetPage(index));
}

// Runs the sheet over the record with the script; the record stored on OK.
int zs_run(Zt622Sheet &sheet, zt622_settings_t &record, run user)
{
    // The start page is worked out from the record before the run: an M sheet in phase 2 opens on
    // index 4.
    return zt620_test::run_over_record(
        sheet, record, user,
        ZT622SettingsStartPage(sheet.VariantS(), sheet.Version(), zt62x_i32(record.bytes, ZT622_S_PHASE)));
}

TEST(Zt622SettingsSheet, PagesStartPageAndPhaseListOfEachVersion)
{
    // The two M sets differ by page 867, which comes in before the last page; 873 therefore moves
    // from index 7 to index 8.
    const std::vector<unsigned> m_old{872, 866, 874, 871, 870, 869, 868, 873};
    const std::vector<unsigned> m_new{872, 866, 874, 871, 870, 869, 868, 867, 873};
    const std::vector<unsigned> s_pages{872, 874, 3203};
    const struct {
        // The last column is the phase list: the M list gains phase 5 from version 13, the S list
        // phase 6 from version 23.
        int32_t version;
        bool s;
        std::vector<int32_t> items;
    } cases[] = {
        {12, false, {0, 1, 2, 3, 4}},    {13, false, {0, 1, 2, 3, 4, 5}}, {14, false, {0, 1, 2, 3, 4, 5}},
        {15, false, {0, 1, 2, 3, 4, 5}}, {20, false, {0, 1, 2, 3, 4, 5}}, {22, false, {0, 1, 2, 3, 4, 5}},
        {23, false, {0, 1, 2, 3, 4, 5}}, {26, false, {0, 1, 2, 3, 4, 5}}, {28, false, {0, 1, 2, 3, 4, 5}},
        {34, false, {0, 1, 2, 3, 4, 5}}, {12, true, {0}},                 {13, true, {0}},
        {14, true, {0}},                 {15, true, {0}},                 {20, true, {0}},
        {22, true, {0}},                 {23, true, {0, 6}},              {26, true, {0, 6}},
        {28, true, {0, 6}},              {34, true, {0, 6}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << (c.s ? " S" : " M"));
        const std::vector<unsigned> pages = ZT622SettingsPages(c.s, c.version);
        EXPECT_EQ(pages, c.s ? s_pages : c.version > 12 ? m_new : m_old);
        EXPECT_EQ(ZT622PhaseItems(c.s, c.version), c.items);
        // Runs past both ends of the phases. On M the index is the phase plus 2, or 0 where that
        // passes the set: with nine pages phase 6 gives 8 and phase 7 falls back to 0, with eight
        // pages phase 6 already does. On S phase 6 gives 2 and the rest, -1 included, give 1.
        for (int32_t phase = -1; phase <= 7; ++phase) {
            const int start = ZT622SettingsStartPage(c.s, c.version, phase);
            int expected;
            if (c.s)
                expected = phase == 6 ? 2 : 1;
            else if (phase < 0 || phase + 2 >= int(pages.size()))
                expected = 0;
            else
                expected = phase + 2;
            EXPECT_EQ(start, expected) << phase;
        }
        // The sheet itself adds the pages of the set, in its order.
        Zt622Sheet sheet(c.s, c.version);
        // Read back from the pages the sheet created, so the list function and the constructor
        // can't drift apart.
        std::vector<unsigned> added;
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            added.push_back(sheet.GetPage(i)->TemplateId());
        EXPECT_EQ(added, pages);
    }
    // Version 12 in phase 5 has no thawing page: index 7 is "Wspólne".
    EXPECT_EQ(ZT622SettingsStartPage(false, 12, 5), 7);
    EXPECT_EQ(ZT622SettingsPages(false, 12)[7], 873u);
}

TEST(Zt622SettingsSheet, PhaseSubphaseAndStartRules)
{
    // A fixed moment handed to Open and Confirm, so past and future do not depend on the clock.
    const int64_t now = 1767225600;
    // The stored phase fields come first, then what the page holds when it is confirmed, then the
    // expected outcome. A when or start_when of 0 means at once and 1 the picked moment; a refusal
    // of 0 means accepted.
    struct phase_case {
        const char *what;
        int32_t phase, change, change_time;
        bool requested;
        int when;
        int32_t chosen;
        int64_t picked;
        bool start;
        int start_when;
        int64_t start_picked;
        unsigned refusal;
        int32_t phase_after, change_after, time_after;
        zt622_forced_start sent;
    };
    // At once, the chosen phase goes straight into the phase field with nothing left pending; at a
    // future moment the phase stays and the change waits beside it. Unticking clears a pending
    // change, so 4 goes back to 0 and its time to -1. "Start now" sends -1 and ignores the picked
    // now + 3600. A refused future start still holds its request, so Confirm's result has to be
    // looked at before ForcedStart is used.
    const phase_case cases[] = {
        {"untouched, nothing pending", 3, 0, -1, false, 0, 3, now, false, 0, now, 0, 3, 0, -1, {false, -1}},
        {"pending change cancelled", 3, 4, int32_t(now + 600), false, 1, 4, now + 600, false, 0, now, 0, 3, 0, -1, {false, -1}},
        {"at once", 1, 0, -1, true, 0, 6, now, false, 0, now, 0, 6, 0, -1, {false, -1}},
        {"at a future moment", 1, 0, -1, true, 1, 2, now + 60, false, 0, now, 0, 1, 2, int32_t(now + 60), {false, -1}},
        {"at a past moment", 1, 0, -1, true, 1, 2, now - 60, false, 0, now, vqxw::IDS_ZT622_PHASE_CHANGE_PAST, 1, 0, -1, {false, -1}},
        {"start now", 0, 0, -1, false, 0, 0, now, true, 0, now + 3600, 0, 0, 0, -1, {true, -1}},
        {"start in the past", 0, 0, -1, false, 0, 0, now, true, 1, now - 60, 0, 0, 0, -1, {true, int32_t(now - 60)}},
        {"start in the future", 0, 0, -1, false, 0, 0, now, true, 1, now + 60, vqxw::IDS_ZT622_START_FUTURE, 0, 0, -1, {true, int32_t(now + 60)}},
    };
    for (const phase_case &c : cases) {
        SCOPED_TRACE(c.what);
        zt622_phase_change ph;
        ph.phase = c.phase;
        ph.change = c.change;
        ph.change_time = c.change_time;
        // Open derives the controls' state from the three stored fields, so it comes after they
        // are set and before the user's values, which it would overwrite.
        ph.Open(now);
        EXPECT_EQ(ph.requested, c.change_time != -1);
        // With a change pending the list shows the phase to come, otherwise the current one.
        EXPECT_EQ(ph.chosen, c.change_time != -1 ? c.change : c.phase);
        ph.requested = c.requested;
        ph.when = c.when;
        ph.chosen = c.chosen;
        ph.picked = c.picked;
        ph.start_requested = c.start;
        ph.start_when = c.start_when;
        ph.start_picked = c.start_picked;
        EXPECT_EQ(ph.Confirm(now), c.refusal);
        // The future start is refused too but goes on to the checks below, since its phase fields
        // must be unchanged and its request still readable.
        if (c.refusal == vqxw::IDS_ZT622_PHASE_CHANGE_PAST)
            continue; // the page stays; what it holds is not written
        EXPECT_EQ(ph.phase, c.phase_after);
        EXPECT_EQ(ph.change, c.change_after);
        EXPECT_EQ(ph.change_time, c.time_after);
        EXPECT_EQ(ph.ForcedStart().requested, c.sent.requested);
        EXPECT_EQ(ph.ForcedStart().time, c.sent.time);
    }

    // Unlike the phase change, an unticked box keeps what is stored: subphase 2 stays with its end
    // at 77, long before now, and is not refused. Choosing 0 clears the end to -1. A picked end in
    // the past is refused and both fields stay.
    const struct {
        const char *what;
        int32_t subphase, off_time;
        bool requested;
        int chosen;
        int64_t picked;
        unsigned refusal;
        int32_t subphase_after, off_after;
    } subs[] = {
        {"unticked keeps both", 2, 77, false, 1, now + 60, 0, 2, 77},
        {"switched off", 2, int32_t(now + 60), true, 0, now + 60, 0, 0, -1},
        {"drying until later", 0, -1, true, 1, now + 60, 0, 1, int32_t(now + 60)},
        {"gassing ended already", 2, int32_t(now - 60), true, 2, now - 60, vqxw::IDS_ZT622_SUBPHASE_OFF_PAST, 2, int32_t(now - 60)},
    };
    for (const auto &c : subs) {
        SCOPED_TRACE(c.what);
        zt622_subphase_change s;
        s.subphase = c.subphase;
        s.off_time = c.off_time;
        s.Open(now);
        // The box follows the subphase and not the end time, so the first row opens ticked and is
        // unticked by the test.
        EXPECT_EQ(s.requested, c.subphase != 0);
        s.requested = c.requested;
        s.chosen = c.chosen;
        s.picked = c.picked;
        EXPECT_EQ(s.Confirm(now), c.refusal);
        EXPECT_EQ(s.subphase, c.subphase_after);
        EXPECT_EQ(s.off_time, c.off_after);
    }
}

// Without a run and after a run with every page visited, the record comes back as read but
// for the bytes rebuilt from their controls (an M and an S sheet write the same fields: the
// exchange runs over all pages).
TEST(Zt622SettingsSheet, RecordGivenBackButTheRebuiltBytes)
{
    // The versions lie around the steps at which pages, phases and controls change, and each is
    // run on both variants.
    for (int32_t version : {12, 13, 14, 15, 20, 22, 23, 26, 28, 34}) {
        for (bool s : {false, true}) {
            SCOPED_TRACE(testing::Message() << version << (s ? " S" : " M"));
            // The version also serves as the seed, so each version gets different random bytes.
            // Phase 6 opens an S sheet on its last page, phase 2 an M sheet on index 4.
            const zt622_settings_t in = zs_valid(version, s ? 6 : 2, unsigned(version));
            {
                // Fill and Store alone, with no DoModal: the exchange must not depend on a page
                // having been shown.
                Zt622Sheet sheet(s, version);
                sheet.Fill(in);
                // Store writes into a record that already holds the original, so bytes that no
                // page owns come from that copy.
                zt622_settings_t out = in;
                sheet.Store(out);
                EXPECT_EQ(zs_first_difference(out, zs_rebuilt(in)), -1);
            }
            Zt622Sheet sheet(s, version);
            zt622_settings_t out = in;
            // A refused page would raise a box; the script collects it, and the list must be empty
            // after the run.
            vqxw::message_box_script boxes;
            run user;
            // Each step to the next page leaves the one before, which runs its checks; a value out
            // of limits would make SetActivePage fail at that index.
            user.look([](vqxw::dialog &d) {
                auto &shown = dynamic_cast<vqxw::property_sheet &>(d);
                for (int i = 0; i < shown.GetPageCount(); ++i)
                    EXPECT_TRUE(shown.SetActivePage(i)) << i;
            });
            ASSERT_EQ(zs_run(sheet, out, user.press(vqxw::IDOK)), vqxw::IDOK);
            EXPECT_TRUE(boxes.boxes().empty());
            EXPECT_EQ(zs_first_difference(out, zs_rebuilt(in)), -1);
        }
    }
}

// Values typed on the pages land in their fields and nowhere else.
TEST(Zt622SettingsSheet, EditsLandInTheirFieldsOnly)
{
    // One edit on each page from 1 to 8, covering the u8, i16 and u16 fields. Edits with a decimal
    // are stored in tenths, so "-12,5" must land as -125.
    const struct {
        int page;
        unsigned control;
        const char *text;
        uint32_t at;
        zt62x_type type;
        int32_t stored;
    } cases[] = {
        {1, 1336, "55", ZT622_S_WATERING_FAN, zt62x_type::u8, 55},
        {1, 1334, "-12,5", ZT622_S_WATERING_RH_DELTA, zt62x_type::i16, -125},
        {2, 1268, "33", ZT622_S_PHASE_0_FAN_SET, zt62x_type::u8, 33},
        {3, 1053, "21,5", ZT622_S_PHASE_1_T_AIR_SET, zt62x_type::i16, 215},
        {3, 1191, "12,3", ZT622_S_PRESSURE_SETPOINT, zt62x_type::i16, 123},
        {4, 3316, "60,0", ZT622_S_PHASE_2_RH_MIN, zt62x_type::i16, 600},
        {5, 3925, "4,0", ZT622_S_PHASE_3_PRESS_SET, zt62x_type::i16, 40},
        {6, 1286, "600", ZT622_S_PHASE_4_SOAK_TIME, zt62x_type::u16, 600},
        {7, 1884, "15,0", ZT622_S_PHASE_5_T_SET, zt62x_type::i16, 150},
        {8, 1238, "250", ZT622_S_AIR_COOLING_CO2_DELTA, zt62x_type::u16, 250},
    };
    const zt622_settings_t in = zs_valid(34, 0);
    // The bytes rebuilt from controls change in this run as well, so the typed values are laid
    // over zs_rebuilt and not over the input.
    zt622_settings_t expected = zs_rebuilt(in);
    run user;
    for (const auto &c : cases) {
        // The expected value goes in by offset and type, apart from the sheet's own row tables, so
        // a wrong offset in a table shows up as a difference.
        zt62x_row_set(expected.bytes, zt62x_row{c.control, c.at, c.type, 0, 0, 0}, c.stored);
        // The step runs later, inside zs_run; capturing c by reference holds because it refers to
        // an element of the table, which lives to the end of the test.
        user.look([&c](vqxw::dialog &d) {
            // The version-28 page hides the outside-air cooling edit; it is typed into still.
            zt620_test::type(*zs_page(d, c.page), c.control, c.text);
        });
    }
    Zt622Sheet sheet(false, 34);
    zt622_settings_t out = in;
    vqxw::message_box_script boxes;
    ASSERT_EQ(zs_run(sheet, out, user.press(vqxw::IDOK)), vqxw::IDOK);
    EXPECT_TRUE(boxes.boxes().empty());
    // One comparison of the whole record finds a value that did not arrive as well as one written
    // to a neighbouring field.
    EXPECT_EQ(zs_first_difference(out, expected), -1);
}

// The bits the pages own: phase 0's pre-heater byte, phase 6's byte, the gassing bit 46 of the
// option word, the option bytes of phases 1-3 (bit 6 dropped), phase 4's two bits.
TEST(Zt622SettingsSheet, BitsOwnedByThePages)
{
    zt622_settings_t in = zs_valid(34, 0);
    uint8_t *p = in.bytes;
    p[ZT622_S_PHASE_0_FLAGS] = 0xBF;   // all but bit 6
    p[ZT622_S_PHASE_6_FLAGS] = 0xFC;   // neither box
    p[ZT622_S_PHASE_3_FLAGS] = 0x40;   // only the unused bit
    p[ZT622_S_PHASE_4_FLAGS] = 0xF0;   // soak on the substrate, cooling stage used
    // The option word is 64 bits wide and handled in two halves, so bit 46 is bit 14 of the second
    // one (46 - 32). It starts clear, and the patterns around it show any other bit that moves.
    zt62x_put_u32(p, ZT622_S_FLAGS, 0x12345678);
    zt62x_put_u32(p, ZT622_S_FLAGS + 4, 0x0000A5A5 & ~(1u << 14));
    Zt622Sheet sheet(false, 34);
    sheet.Fill(in);
    // Takes a page without making it active, so no page is left and none of the leaving checks run
    // here.
    auto page = [&](int i) { return qobject_cast<CClimatePage *>(sheet.GetPage(i)); };
    // The box shows bit 6, which is the one bit clear in 0xBF.
    EXPECT_FALSE(page(2)->IsChecked(2767));
    page(2)->SetChecked(2767, true);
    // The second radio of the pair stands for the gassing bit being set.
    page(1)->SetRadioIndex({2662, 2665}, 1);
    page(6)->SetRadioIndex({3825, 3826}, 1);
    // Unticking sets a bit here: with the second soak radio chosen as well, 0xF0 becomes 0xF3, and
    // the upper four bits stay.
    page(6)->SetChecked(3875, false);
    zt622_settings_t out = in;
    sheet.Store(out);
    // The byte is rebuilt from the box alone, so 0xBF with the box ticked gives 0x40 and not 0xFF.
    EXPECT_EQ(out.bytes[ZT622_S_PHASE_0_FLAGS], 0x40);
    EXPECT_EQ(out.bytes[ZT622_S_PHASE_6_FLAGS], 0x00);
    EXPECT_EQ(out.bytes[ZT622_S_PHASE_3_FLAGS], 0x00);
    EXPECT_EQ(out.bytes[ZT622_S_PHASE_4_FLAGS], 0xF3);
    EXPECT_EQ(zt62x_u32(out.bytes, ZT622_S_FLAGS), 0x12345678u);
    // The second half gains bit 14 and nothing else: 0xA5A5 becomes 0xE5A5.
    EXPECT_EQ(zt62x_u32(out.bytes, ZT622_S_FLAGS + 4), (0x0000A5A5u & ~(1u << 14)) | (1u << 14));
}

// The change programs of phase 2: the radio pair and hours shown, and what a ticked or an
// unticked "Zmień" writes.
TEST(Zt622SettingsSheet, PhaseTwoChangePrograms)
{
    // Stored seconds other than 0 open the program by time (7200 shows 2 h). With 0 seconds a step
    // per day opens it per day, and with both 0 it is by time again. Unticked programs keep their
    // seconds. Ticked ones are rewritten: 3 typed hours give 10800, and choosing per day clears
    // the seconds to 0. An hours value of -1 leaves the edit as shown.
    const struct {
        int32_t seconds, per_day;
        bool tick;
        int how;       // 0 per day, 1 by time
        int32_t hours; // typed when ticked, by time
        int shown_how, shown_hours;
        int32_t seconds_after;
        bool bit;
    } cases[] = {
        {7200, 5, false, -1, 0, 1, 2, 7200, false},
        {0, 5, false, -1, 0, 0, 0, 0, false},
        {0, 0, false, -1, 0, 1, 0, 0, false},
        {5000, 5, true, 1, -1, 1, 1, 3600, true},  // 5000 s shows 1 h and goes back as 3600
        {0, 5, true, 1, 3, 0, 0, 10800, true},
        {7200, 5, true, 0, -1, 1, 2, 0, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.seconds << " " << c.per_day);
        zt622_settings_t in = zs_valid(34, 2);
        zt62x_put_i32(in.bytes, ZT622_S_PHASE_2_RH_TIME, c.seconds);
        zt62x_put_i16(in.bytes, ZT622_S_PHASE_2_RH_STEP, int16_t(c.per_day));
        // Stored change bits must not tick the box: the step below finds the set value disabled
        // until 1311 is clicked.
        in.bytes[ZT622_S_PHASE_2_CHANGE] = 0xFF;
        zt622_settings_t expected = zs_rebuilt(in);
        if (c.tick) {
            // Added to the 0xE0 left by zs_rebuilt, so a ticked humidity program expects 0xE1.
            expected.bytes[ZT622_S_PHASE_2_CHANGE] |= 1;
            zt62x_put_i32(expected.bytes, ZT622_S_PHASE_2_RH_TIME, c.seconds_after);
        }
        // RadioIndex gives -1 when none is checked, so -2 tells a step that did not run from a
        // pair without a choice.
        int shown_how = -2;
        QString shown_hours;
        run user;
        user.look([&](vqxw::dialog &d) {
            CClimatePage *p = zs_page(d, 4);
            // Read before the click, so these are what the record opened with and not an effect of
            // the tick.
            shown_how = p->RadioIndex({2659, 2663});
            shown_hours = p->Edit(1284)->text();
            if (c.tick) {
                zt620_test::click(*p, 1311);
                EXPECT_TRUE(p->Control(1269)->isEnabled());
                // The mode is chosen before the hours are typed, because the row that types 3
                // opens per day and has to be by time for the hours to count.
                p->SetRadioIndex({2659, 2663}, c.how);
                if (c.hours >= 0)
                    zt620_test::type(*p, 1284, std::to_string(c.hours).c_str());
            } else {
                EXPECT_FALSE(p->Control(1269)->isEnabled());
            }
        });
        Zt622Sheet sheet(false, 34);
        zt622_settings_t out = in;
        ASSERT_EQ(zs_run(sheet, out, user.press(vqxw::IDOK)), vqxw::IDOK);
        EXPECT_EQ(shown_how, c.shown_how);
        EXPECT_EQ(shown_hours, QString::number(c.shown_hours));
        EXPECT_EQ(zs_first_difference(out, expected), -1);
    }
}

// The humidity set value's scale follows the mode radios without changing its value; a mode
// without a radio scales as relative humidity and goes back as read.
TEST(Zt622SettingsSheet, HumidityScaleFollowsTheMode)
{
    const QChar sep = QLatin1Char(FormatDecimalSeparator());
    zt622_settings_t in = zs_valid(34, 1);
    // Mode 2 shows the value with two decimals in g/kg, so 850 reads 8.50; the same 850 in mode 0
    // reads 85.0 %.
    in.bytes[ZT622_S_PHASE_1_RH_MODE] = 2;
    zt62x_put_i16(in.bytes, ZT622_S_PHASE_1_RH_SET, 850);
    // None of the four humidity radios stands for 7.
    in.bytes[ZT622_S_PHASE_3_RH_MODE] = 7;
    QString deficit, deficit_unit, relative, relative_unit, unknown;
    int unknown_radio = 0;
    run user;
    user.look([&](vqxw::dialog &d) {
        CClimatePage *p = zs_page(d, 3);
        deficit = p->Edit(1048)->text();
        deficit_unit = p->Control<QLabel>(2325)->text();
        // Clicking the first radio switches to mode 0, and the edit and its unit are read again to
        // see the new scale.
        zt620_test::click(*p, 2656);
        relative = p->Edit(1048)->text();
        relative_unit = p->Control<QLabel>(2325)->text();
        // Going to phase 3's page also confirms phase 1's page under its new scale before the
        // value is stored.
        CClimatePage *p3 = zs_page(d, 5);
        unknown = p3->Edit(1274)->text();
        unknown_radio = p3->RadioIndex({2656, 2657, 2658, 2661});
    });
    Zt622Sheet sheet(false, 34);
    zt622_settings_t out = in;
    ASSERT_EQ(zs_run(sheet, out, user.press(vqxw::IDOK)), vqxw::IDOK);
    EXPECT_EQ(deficit, QStringLiteral("8") + sep + QStringLiteral("50"));
    EXPECT_EQ(deficit_unit, QStringLiteral("g/kg"));
    EXPECT_EQ(relative, QStringLiteral("85") + sep + QStringLiteral("0"));
    EXPECT_EQ(relative_unit, QStringLiteral("%"));
    EXPECT_EQ(unknown_radio, -1);
    // The value itself is random, so its form is checked: one digit after the separator is the
    // relative scale, where the deficit scale would give two.
    EXPECT_TRUE(unknown.contains(sep) && unknown.section(sep, 1).size() == 1) << unknown.toStdString();
    // The text went from 8.50 to 85.0 while the stored number stays 850; reading the edit with the
    // old scale would have changed it.
    EXPECT_EQ(zt62x_i16(out.bytes, ZT622_S_PHASE_1_RH_SET), 850);
    EXPECT_EQ(out.bytes[ZT622_S_PHASE_1_RH_MODE], 0);
    EXPECT_EQ(out.bytes[ZT622_S_PHASE_3_RH_MODE], 7);
}

// Controls enabled, disabled or hidden by the program version (the page shown, then looked at).
TEST(Zt622SettingsSheet, VersionGates)
{
    struct gate {
        int32_t version;
        bool s;
        int page;
        unsigned control;
        bool enabled, visible;
    };
    // Most rows come in pairs on either side of a version step, such as 27 and 28. Page indices
    // follow the version's set: the common page is index 7 for versions 4 and 5 and index 8 for 27
    // and 28. Control 1238 is hidden from 28 on but stays enabled, so the two states are checked
    // apart.
    const gate cases[] = {
        {3, false, 2, 2767, false, true},   {4, false, 2, 2767, true, true},
        {23, true, 1, 2767, false, false},  {4, false, 7, 1060, false, true},
        {5, false, 7, 1060, true, true},    {27, false, 8, 1238, true, true},
        {28, false, 8, 1238, true, false},  {15, false, 3, 2661, false, true},
        {16, false, 3, 2661, true, true},   {15, false, 4, 2656, false, true},
        {17, false, 3, 2662, false, true},  {18, false, 3, 3386, true, true},
        {27, false, 3, 1183, false, true},  {28, false, 3, 1183, true, true},
        {33, false, 3, 1191, false, true},  {34, false, 3, 1191, true, true},
        {33, false, 5, 3925, false, true},  {33, false, 4, 1315, false, true},
        {27, false, 6, 3875, false, true},  {28, false, 6, 3875, true, true},
        {27, false, 0, 1327, false, true},  {28, false, 0, 1327, true, true},
    };
    for (const gate &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " page " << c.page << " id " << c.control);
        zt622_settings_t in = zs_valid(c.version, 0);
        // CO2 measured and chosen on the climate pages, so only the version decides.
        for (uint32_t at : {ZT622_S_PHASE_1_FLAGS, ZT622_S_PHASE_2_FLAGS, ZT622_S_PHASE_3_FLAGS})
            in.bytes[at] |= 1;
        in.bytes[ZT622_S_PHASE_1_GAS] = 1;
        // Both start as the opposite of what is expected, so the row fails if the step doesn't run
        // or stops at the null check, which leaves the lambda alone.
        bool enabled = !c.enabled, visible = !c.visible;
        run user;
        user.look([&](vqxw::dialog &d) {
            CClimatePage *p = zs_page(d, c.page);
            QWidget *w = p->Control(c.control);
            ASSERT_NE(w, nullptr);
            enabled = w->isEnabled();
            // isHidden tells whether the control itself was hidden; isVisible would also depend on
            // its parents being shown.
            visible = !w->isHidden();
        });
        Zt622Sheet sheet(c.s, c.version);
        ASSERT_EQ(zs_run(sheet, in, user.press(vqxw::IDCANCEL)), vqxw::IDCANCEL);
        EXPECT_EQ(enabled, c.enabled);
        EXPECT_EQ(visible, c.visible);
    }
    // Below 28 the fresh-air group carries the firmware note.
    zt622_settings_t in = zs_valid(27, 1);
    QString title;
    int fresh = 0;
    run user;
    user.look([&](vqxw::dialog &d) {
        CClimatePage *p = zs_page(d, 3);
        title = p->Control<QGroupBox>(3848)->title();
        // The index is the position in this list, in which 1183 stands before 1182. None is
        // checked at version 27 although zs_valid stored a code from 0 to 5.
        fresh = p->RadioIndex({1179, 1180, 1181, 1183, 1182, 1184});
    });
    Zt622Sheet sheet(false, 27);
    ASSERT_EQ(zs_run(sheet, in, user.press(vqxw::IDCANCEL)), vqxw::IDCANCEL);
    EXPECT_EQ(title, QString::fromUtf8("Dopływ powietrza (wymagany firmware >= 3.8)"));
    EXPECT_EQ(fresh, -1);
}

// The enabling rules, after the clicks given, on a version-34 record with every option off,
// humidity in mode 0, CO2 chosen, the fresh air by CO2/O2 and phase 4's cooling stage used.
TEST(Zt622SettingsSheet, EnablingFollowsTheClicks)
{
    // An empty click list gives the opening state, and the rows after it show what a click
    // changes. Some controls need two conditions: 1273 on page 4 stays disabled after 1313 and
    // needs 1304 too, and the time edits of page 0 need both the box and the "at" radio. Ids such
    // as 1329 and 2662 occur on more than one page, so a control is named by page and id together.
    const struct {
        bool s;
        int page;
        std::vector<unsigned> clicks;
        unsigned control;
        bool enabled;
    } cases[] = {
        {false, 3, {}, 1056, false},          {false, 3, {1304}, 1056, true},
        {false, 3, {}, 2662, false},          {false, 3, {1302}, 2662, true},
        {false, 3, {1302}, 1186, true},       {false, 3, {1302}, 1189, false},
        {false, 3, {1302, 2665}, 1189, true}, {false, 3, {1302, 2665}, 1188, false},
        {false, 3, {}, 1190, false},          {false, 3, {1183}, 1190, true},
        {false, 3, {}, 2659, false},          {false, 3, {2657}, 2659, true},
        {false, 5, {}, 1275, true},           {false, 5, {2663}, 1275, false},
        {false, 5, {2663}, 1301, true},       {false, 4, {}, 1269, false},
        {false, 4, {1311}, 1269, true},       {false, 4, {1311}, 1284, true},
        {false, 4, {1311}, 1277, false},      {false, 4, {1311, 2659}, 1277, true},
        {false, 4, {1313}, 1273, false},      {false, 4, {1304, 1313}, 1273, true},
        {false, 6, {}, 1284, true},           {false, 6, {3875}, 1284, false},
        {false, 1, {}, 1329, false},          {false, 1, {1328}, 1329, true},
        {false, 1, {1328, 1330}, 1334, true}, {false, 1, {1328, 1330}, 1338, true},
        {false, 1, {1328, 1330}, 2662, false}, {false, 1, {1328, 1331}, 2665, true},
        {false, 1, {1328, 1331}, 1332, true}, {false, 1, {1328, 1329}, 1332, false},
        {true, 2, {}, 3068, false},           {true, 2, {3735}, 3068, true},
        {false, 0, {}, 1325, false},          {false, 0, {1320}, 1325, true},
        {false, 0, {1320}, 1323, false},      {false, 0, {1320, 1322}, 1323, true},
        {false, 0, {1327}, 1330, false},      {false, 0, {1327, 1329}, 1330, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << " id " << c.control << " after " << c.clicks.size());
        zt622_settings_t in{};
        zt62x_put_i32(in.bytes, ZT622_S_VERSION, 34);
        // In a zeroed record these two need -1 set by hand: a change time of 0 counts as a pending
        // change, and box 1320 would open ticked, so that the click would untick it.
        zt62x_put_i32(in.bytes, ZT622_S_PHASE_CHANGE_TIME, -1);
        zt62x_put_i32(in.bytes, ZT622_S_SUBPHASE_OFF_TIME, -1);
        bool enabled = !c.enabled;
        run user;
        user.look([&](vqxw::dialog &d) {
            CClimatePage *p = zs_page(d, c.page);
            // The order matters, since a later click may act on a control that an earlier one
            // enabled.
            for (unsigned id : c.clicks)
                zt620_test::click(*p, id);
            enabled = zt620_test::enabled(*p, c.control);
        });
        Zt622Sheet sheet(c.s, 34);
        ASSERT_EQ(zs_run(sheet, in, user.press(vqxw::IDCANCEL)), vqxw::IDCANCEL);
        EXPECT_EQ(enabled, c.enabled);
    }
}

// The S variant through the device's slot: the Shiitake page opens in phase 6 with the phase
// list on "Shiitake"; a change "teraz" to it, a past start, a refused future start and a
// subphase end in the past on the M variant.
TEST(Zt622SettingsSheet, PhasePageThroughTheSlotAndItsRefusals)
{
    // The real clock, as RunZT622SettingsSheet takes no moment of its own. The offsets are an hour
    // or more, so the time the test takes does not tip a past moment into the future.
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    zt620_test::named_device dev("Hala 7");
    {
        // Version 23 is the lowest of the tested versions whose S phase list has phase 6.
        zt622_settings_t r = zs_valid(23, 6);
        int shown = -1;
        QString item, caption;
        run user;
        user.look([&](vqxw::dialog &d) {
            // Read before zs_page changes the active page, so this is the page the sheet opened
            // on.
            shown = dynamic_cast<vqxw::property_sheet &>(d).GetActiveIndex();
            caption = d.windowTitle();
            CClimatePage *p = zs_page(d, 0);
            item = p->Control<QComboBox>(1325)->currentText();
            zt620_test::click(*p, 1320);
            // The list holds phases 0 and 6, so index 0 picks phase 0. The moment is left at
            // "teraz", so the phase field itself must change on OK.
            p->Control<QComboBox>(1325)->setCurrentIndex(0);
        });
        vqxw::dialog_script script{user.press(vqxw::IDOK)};
        // Filled with a request beforehand to show that a run without a forced start clears it.
        zt622_forced_start start{true, 5};
        ASSERT_TRUE(RunZT622SettingsSheet(dev.device, r, true, start));
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(caption, dev.device.GetDisplayName() + QStringLiteral(" - Ustawienia podstawowe"));
        EXPECT_EQ(item, QStringLiteral("Shiitake"));
        EXPECT_EQ(zt62x_i32(r.bytes, ZT622_S_PHASE), 0);
        EXPECT_FALSE(start.requested);
    }
    // The S run above used version 23; these use 28, below which the start box 1327 is disabled.
    const struct {
        const char *what;
        int32_t version;
        int page;
        std::function<void(CClimatePage &)> act;
        unsigned refusal;
    } cases[] = {
        {"change time past", 28, 0,
         [now](CClimatePage &p) {
             // The box and then the "at" radio come first, because the date edit is enabled by the
             // two together.
             zt620_test::click(p, 1320);
             zt620_test::click(p, 1322);
             p.Control<QDateTimeEdit>(1323)->setDateTime(QDateTime::fromSecsSinceEpoch(now - 3600));
         },
         vqxw::IDS_ZT622_PHASE_CHANGE_PAST},
        {"start in the future", 28, 0,
         [now](CClimatePage &p) {
             zt620_test::click(p, 1327);
             zt620_test::click(p, 1329);
             p.Control<QDateTimeEdit>(1330)->setDateTime(QDateTime::fromSecsSinceEpoch(now + 3600));
         },
         vqxw::IDS_ZT622_START_FUTURE},
        {"subphase end past", 28, 1,
         [now](CClimatePage &p) {
             zt620_test::click(p, 1328);
             zt620_test::click(p, 1331);
             p.Control<QDateTimeEdit>(1332)->setDateTime(QDateTime::fromSecsSinceEpoch(now - 3600));
         },
         vqxw::IDS_ZT622_SUBPHASE_OFF_PAST},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        zt622_settings_t r = zs_valid(c.version, 0);
        const zt622_settings_t before = r;
        bool left = true;
        run user;
        user.look([&](vqxw::dialog &d) {
                c.act(*zs_page(d, c.page));
                // The target differs from the page acted on (2 from page 0, 0 from page 1), so the
                // page really has to be left; false means that it refused.
                left = dynamic_cast<vqxw::property_sheet &>(d).SetActivePage(c.page == 0 ? 2 : 0);
            })
            .press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        zt622_forced_start start;
        // After the refusal the script cancels, so nothing is stored and the start request stays
        // unset, even where a future start had been asked for.
        EXPECT_FALSE(RunZT622SettingsSheet(dev.device, r, false, start));
        EXPECT_FALSE(left);
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.refusal));
        EXPECT_EQ(zs_first_difference(r, before), -1);
        EXPECT_FALSE(start.requested);
    }
    // A start set back in time is what the device object sends after the write.
    zt622_settings_t r = zs_valid(28, 0);
    run user;
    user.look([&](vqxw::dialog &d) {
        CClimatePage *p = zs_page(d, 0);
        zt620_test::click(*p, 1327);
        zt620_test::click(*p, 1329);
        p->Control<QDateTimeEdit>(1330)->setDateTime(QDateTime::fromSecsSinceEpoch(now - 86400));
    });
    vqxw::dialog_script script{user.press(vqxw::IDOK)};
    zt622_forced_start start;
    ASSERT_TRUE(RunZT622SettingsSheet(dev.device, r, false, start));
    EXPECT_TRUE(start.requested);
    // Compared to within a minute and not to the second. A start at once would be -1, so this also
    // shows that the picked moment was taken.
    EXPECT_NEAR(double(start.time), double(now - 86400), 60.0);
}

} // namespace zt622_sheet_test
