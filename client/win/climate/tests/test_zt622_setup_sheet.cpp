// The ZT622 set-up sheet: the pages each version and the IO module give, the value edits' rows
// per version, a record given back with only the sheet's own fields normalised (every other
// byte as read), the code tables (additional exchanger, CO2 meter, input functions, packed
// output word, function lists), codes without a list item kept, the open/close actuators'
// relay columns, the CO2/O2 page's calibration radios, the network page's address checks
// against Python's ipaddress on the same texts, the hall page's rising speeds, and the raw CO2
// input read from the device's current data.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "climate/zt622_setup_sheet.h"
#include "climate/zt62x_sheets.h"
#include "controls/ipv4_edit.h"
#include "records/zt622_layout.h"
#include "records/zt622_record.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "climate/climate_string_ids.h"
#include "../../device/tests/device_test_support.h"
#include "zt620_sheet_support.h"

namespace {

using run = vqxw::dialog_script::run;
using ZssSheet = CDialogZT622Setup;
namespace zss = zt622_setup;

// Random bytes with the version, every value edit's field within its limits.
zt622_settings_t zss_record(unsigned seed, int32_t version)
{
    zt622_settings_t r;
    std::mt19937 gen(seed);
    for (uint8_t &b : r.bytes)
        b = uint8_t(gen());
    zt62x_put_i32(r.bytes, ZT622_S_VERSION, version);
    // Every value edit's field within its limits, so that a page shown can be left.
    for (int page = 0; page < ZssSheet::PAGE_COUNT; ++page)
        for (const zt62x_row &row : zss::Rows(page))
            zt62x_row_set(r.bytes, row, std::clamp(zt62x_row_get(r.bytes, row), row.min, row.max));
    return r;
}

int zss_run(ZssSheet &s, zt622_settings_t &r, run user) { return zt620_test::run_over_record(s, r, user); }

// The sheet with OK pressed at once.
zt622_settings_t zss_ok(const zt622_settings_t &in, bool io_module = true)
{
    zt622_settings_t r = in;
    ZssSheet s(nullptr, zt62x_i32(r.bytes, ZT622_S_VERSION), io_module);
    run user;
    user.press(vqxw::IDOK);
    vqxw::message_box_script boxes;
    EXPECT_EQ(zss_run(s, r, user), vqxw::IDOK);
    EXPECT_TRUE(boxes.boxes().empty());
    return r;
}

run &zss_on(run &user, ZssSheet &s, int page, std::function<void(CClimatePage &)> fn)
{
    return user.look([&s, page, fn](vqxw::dialog &) {
        const int tab = s.TabOf(page);
        ASSERT_GE(tab, 0) << page;
        ASSERT_TRUE(s.SetActivePage(tab)) << page;
        fn(*s.Page(page));
    });
}

void zss_choose(CClimatePage &page, unsigned id, int index)
{
    auto *list = page.Control<QComboBox>(id);
    ASSERT_NE(list, nullptr) << id;
    list->setCurrentIndex(index);
}

QString zss_text(CClimatePage &page, unsigned id)
{
    auto *label = page.Control<QLabel>(id);
    EXPECT_NE(label, nullptr) << id;
    return label != nullptr ? label->text() : QString();
}

TEST(Zt622SetupSheet, PagesFollowTheVersionAndTheIoModule)
{
    using P = ZssSheet::page_t;
    const std::vector<int> base_old = {P::PAGE_GENERIC, P::PAGE_NET, P::PAGE_AC, P::PAGE_INPUTS_OLD, P::PAGE_RELAYS,
                                       P::PAGE_VOUT, P::PAGE_BMP, P::PAGE_GAS, P::PAGE_HALL, P::PAGE_HEAT_PUMP};
    const struct {
        int32_t version;
        bool io;
        std::vector<int> pages;
    } cases[] = {
        {12, false, base_old},
        {12, true, base_old},
        {20, true, base_old},
        {21, false, {0, 1, 2, P::PAGE_INPUTS, 6, 7, 10, 11, 12, 13}},
        {21, true, {0, 1, 2, P::PAGE_INPUTS, P::PAGE_XIO_INPUTS, 6, 7, P::PAGE_XIO_VOUT, 10, 11, 12, 13}},
        {26, false, {0, 1, 2, 3, 6, 7, P::PAGE_OC_ACT, 10, 11, 12, 13}},
        {28, true, {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, P::PAGE_COL_WATER}},
        {34, false, {0, 1, 2, 3, 6, 7, 8, 10, 11, 12, 13, 14}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << (c.io ? " io" : ""));
        EXPECT_EQ(ZssSheet::PagesShown(c.version, c.io), c.pages);
        ZssSheet s(nullptr, c.version, c.io);
        ASSERT_EQ(s.GetPageCount(), int(c.pages.size()));
        for (size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ(s.GetPage(int(i)), s.Page(c.pages[i]));
    }
    // A tab shows its page's caption.
    ZssSheet s(nullptr, 28, true);
    EXPECT_EQ(s.GetPage(13)->windowTitle(), QString::fromUtf8(u8"Centralne podlewanie"));
}

// The value edits each version has: the averaging from 9, the working ranges from 9, the
// thresholds and the floor power from 20, the backlash from 28, the barometer range from 32;
// each row loads its field by its width and the store of the loaded values changes nothing.
TEST(Zt622SetupSheet, RowsPerVersion)
{
    const struct {
        int page;
        unsigned control;
        int32_t first;
    } gated[] = {
        {ZssSheet::PAGE_INPUTS, 1289, 9},  {ZssSheet::PAGE_INPUTS_OLD, 1290, 9}, {ZssSheet::PAGE_VOUT, 3083, 9},
        {ZssSheet::PAGE_XIO_VOUT, 3084, 9}, {ZssSheet::PAGE_BMP, 3099, 9},       {ZssSheet::PAGE_AC, 1294, 20},
        {ZssSheet::PAGE_AC, 1296, 20},      {ZssSheet::PAGE_VOUT, 3112, 28},     {ZssSheet::PAGE_XIO_VOUT, 3110, 28},
        {ZssSheet::PAGE_INPUTS, 1291, 32},  {ZssSheet::PAGE_GENERIC, 1287, 0},   {ZssSheet::PAGE_COL_WATER, 3813, 0},
    };
    for (int32_t version : {8, 9, 12, 13, 14, 15, 19, 20, 22, 23, 26, 27, 28, 31, 32, 34}) {
        SCOPED_TRACE(version);
        const zt622_settings_t r = zss_record(unsigned(version), version);
        for (const auto &g : gated) {
            const zt62x_values v = zt62x_load(zss::Rows(g.page), r.bytes, version);
            EXPECT_EQ(v.count(g.control), version >= g.first ? 1u : 0u) << g.control;
        }
        for (int page = 0; page < ZssSheet::PAGE_COUNT; ++page) {
            zt622_settings_t back = r;
            zt62x_store(zss::Rows(page), zt62x_load(zss::Rows(page), r.bytes, version), back.bytes, version);
            EXPECT_EQ(std::memcmp(back.bytes, r.bytes, sizeof r.bytes), 0) << page;
        }
    }
    // Widths: a signed 16-bit threshold, a byte of a working range, the third section's amount.
    zt622_settings_t r{};
    zt62x_put_i16(r.bytes, ZT622_S_COOLING_LOWER_THRESHOLD, -55);
    r.bytes[ZT622_S_VOUT_RANGE + 2 * 9 + 1] = 77;
    zt62x_put_u16(r.bytes, ZT622_S_WATERING_SECTION + 32 + 12, 45000);
    EXPECT_EQ(zt62x_load(zss::Rows(ZssSheet::PAGE_AC), r.bytes, 34).at(1294), -55);
    EXPECT_EQ(zt62x_load(zss::Rows(ZssSheet::PAGE_VOUT), r.bytes, 34).at(3102), 77);
    EXPECT_EQ(zt62x_load(zss::Rows(ZssSheet::PAGE_COL_WATER), r.bytes, 34).at(3808), 45000);
}

TEST(Zt622SetupSheet, CodeTables)
{
    // The additional exchanger: radio from the byte, the byte of a radio.
    const std::pair<uint8_t, int> aux[] = {{0x00, 0}, {0x06, 0}, {0x05, 1}, {0x11, 2}, {0x01, 3},
                                           {0x03, 4}, {0x07, 4}, {0x15, 1}, {0xFF, 4}};
    for (const auto &[code, choice] : aux)
        EXPECT_EQ(zss::AuxExchangerChoice(code), choice) << int(code);
    const uint8_t stored[] = {0x00, 0x05, 0x11, 0x01, 0x03};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(zss::AuxExchangerCode(i), stored[i]);

    // The CO2 meter: code -> (meter radio, calibration) -> the code written.
    const struct {
        int32_t code;
        int meter, calibration;
        int32_t written;
    } meters[] = {
        {0, 7, 1, 0},  {1, 0, 0, 1},  {2, 1, 0, 2},   {3, 1, 1, 3},   {4, 2, 0, 4},  {5, 2, 1, 5},
        {6, 3, 0, 6},  {7, 3, 1, 7},  {8, 4, 0, 8},   {9, 4, 1, 9},   {10, 5, 0, 10}, {11, 6, 0, 11},
        {12, 7, 1, 0}, {-1, 7, 1, 0}, {255, 7, 1, 0},
    };
    for (const auto &m : meters) {
        int meter = -1, calibration = -1;
        zss::MeterChoice(m.code, &meter, &calibration);
        EXPECT_EQ(meter, m.meter) << m.code;
        EXPECT_EQ(calibration, m.calibration) << m.code;
        EXPECT_EQ(zss::MeterCode(meter, calibration), m.written) << m.code;
    }
    // A meter of a single code stores its default calibration whatever the radio says.
    EXPECT_EQ(zss::MeterCode(0, 1), 1);
    EXPECT_EQ(zss::MeterCode(5, 1), 10);

    // Input functions: the item of a code, a code the kind does not offer is "wyłączony".
    using K = zss::input_kind;
    const struct {
        K kind;
        uint8_t code;
        int item;
    } inputs[] = {
        {K::psychrometer, 3, 2}, {K::psychrometer, 2, 0}, {K::ac, 9, 3}, {K::ac, 7, 4}, {K::ac, 8, 0},
        {K::ac, 13, 5},          {K::plain, 12, 2},       {K::plain, 5, 0}, {K::anemometer, 11, 1},
    };
    for (const auto &i : inputs)
        EXPECT_EQ(zss::InputItem(i.kind, i.code), i.item) << int(i.code);
    EXPECT_EQ(zss::PairCode(1), 2);
    EXPECT_EQ(zss::PairCode(3), 4);
    EXPECT_EQ(zss::PairCode(0), 0);

    // The lists by version; the packed output word.
    const struct {
        int32_t version;
        int relays, outputs;
    } lists[] = {{0, 15, 13}, {6, 15, 14}, {22, 19, 18}, {26, 30, 19}, {28, 35, 20}, {33, 36, 20}};
    for (const auto &l : lists) {
        EXPECT_EQ(zss::RelayFunctionCount(l.version), l.relays) << l.version;
        EXPECT_EQ(zss::OutputFunctionCount(l.version), l.outputs) << l.version;
    }
    EXPECT_EQ(zss::VoutWord(3, false, true), 0xC3);
    EXPECT_EQ(zss::VoutWord(19, true, false), 19);

    // Actuator k opens through 22 + 2(k-1) and closes through 23 + 2(k-1); the first relay
    // counts.
    const int32_t relays[8] = {0, 24, 3, 0, 24, 25, 0, 0};
    EXPECT_EQ(zss::FirstRelayWith(relays, zss::OpenRelayFunction(1)), 2);
    EXPECT_EQ(zss::FirstRelayWith(relays, zss::CloseRelayFunction(1)), 6);
    EXPECT_EQ(zss::FirstRelayWith(relays, zss::OpenRelayFunction(0)), 0);
    EXPECT_EQ(zss::OpenRelayFunction(3), 28);
    EXPECT_EQ(zss::CloseRelayFunction(3), 29);
    const int32_t only_second[4] = {0, 3, 0, 0};
    const int32_t first_too[4] = {1, 3, 0, 0};
    EXPECT_FALSE(zss::ActuatorsLackRelays(only_second, relays));
    EXPECT_TRUE(zss::ActuatorsLackRelays(first_too, relays));

    const int32_t rising[] = {100, 200, 201}, flat[] = {100, 200, 200}, falling[] = {3, 2};
    EXPECT_TRUE(zss::SpeedsRise(rising));
    EXPECT_FALSE(zss::SpeedsRise(flat));
    EXPECT_FALSE(zss::SpeedsRise(falling));
}

// The places of the record the sheet may write: every other byte comes back as read.
struct zss_field {
    uint32_t at, size;
};
const zss_field zss_owned[] = {
    {ZT622_S_DISPLAY_LANGUAGE, 4}, {ZT622_S_PROBE_CONFIG, 4}, {ZT622_S_LOG_PERIOD, 2},
    {ZT622_S_RELAY_MODE, 32}, {ZT622_S_VOUT_MODE, 40}, {ZT622_S_BUS_ACTUATOR_MODE, 36},
    {ZT622_S_OC_ACTUATOR_MODE, 16}, {ZT622_S_OC_ACTUATOR_TIME, 8}, {ZT622_S_PWM_PERIOD_HUMIDIFIER, 16},
    {ZT622_S_CO2_MODE, 2}, {ZT622_S_CO2_METER, 4}, {ZT622_S_CO2_SOURCE, 2}, {ZT622_S_CO2_MEASURE_TIME, 2},
    {ZT622_S_CO2_CAL_A, 4}, {ZT622_S_PSYCHROMETER2_LOCATION, 1}, {ZT622_S_AUX_EXCHANGER_POWER, 2},
    {ZT622_S_AIR_INLET_AREA, 2}, {ZT622_S_AIR_SPEED, 20}, {ZT622_S_EVAPORATION_EFFICIENCY, 2},
    {ZT622_S_CROP_SIZE, 2}, {ZT622_S_CROP_UNIT, 1}, {ZT622_S_HEAT_PUMP_MODE, 1},
    {ZT622_S_HEAT_PUMP_T_DEVIATION, 2}, {ZT622_S_HEAT_PUMP_DURATION, 2}, {ZT622_S_DISPLAY_EXTRA, 4},
    {ZT622_S_COLLECTIVE_FAN_CONTROLLER, 1}, {ZT622_S_VOUT_RANGE, 20}, {ZT622_S_BUS_ACTUATOR_RANGE, 18},
    {ZT622_S_RH_AVERAGING, 2}, {ZT622_S_T_AVERAGING, 1}, {ZT622_S_ANALOG_INPUT_MODE, 3},
    {ZT622_S_FLAGS, 8}, {ZT622_S_O2_MODE, 2}, {ZT622_S_PROBE_TYPE, 4},
    {ZT622_S_COOLING_LOWER_THRESHOLD, 4}, {ZT622_S_FLOOR_HUMID_POWER, 1}, {ZT622_S_XIO_VOUT_MODE, 32},
    {ZT622_S_XIO_VOUT_RANGE, 16}, {ZT622_S_INPUT_MODE, 31}, {ZT622_S_COMPRESSOR_MIN_TIME, 2},
    {ZT622_S_WATERING_START_DELAY, 2}, {ZT622_S_VOUT_BACKLASH, 10}, {ZT622_S_XIO_VOUT_BACKLASH, 8},
    {ZT622_S_BAROMETER_RANGE, 2},
};
bool zss_is_owned(uint32_t at)
{
    for (const zss_field &f : zss_owned)
        if (at >= f.at && at < f.at + f.size)
            return true;
    // The sections' enabled byte, criterion, area, time and amount (bytes +1..+3, +14, +15 kept).
    if (at >= ZT622_S_WATERING_SECTION && at < ZT622_S_WATERING_SECTION + 64) {
        const uint32_t in = (at - ZT622_S_WATERING_SECTION) % 16;
        return in == 0 || (in >= 4 && in < 14);
    }
    return false;
}

// OK without opening a page: only the sheet's own fields may change, and a second run changes
// nothing more (the normalisations are done once).
TEST(Zt622SetupSheet, OkAtOnceTouchesOnlyItsFieldsAndSettles)
{
    for (int32_t version : {12, 20, 21, 26, 28, 34}) {
        for (bool io : {false, true}) {
            SCOPED_TRACE(testing::Message() << version << (io ? " io" : ""));
            const zt622_settings_t r0 = zss_record(unsigned(100 + version), version);
            const zt622_settings_t r1 = zss_ok(r0, io);
            for (uint32_t i = 0; i < ZT622_S_SIZE; ++i)
                if (r1.bytes[i] != r0.bytes[i]) {
                    EXPECT_TRUE(zss_is_owned(i)) << "byte " << i;
                }
            const zt622_settings_t r2 = zss_ok(r1, io);
            EXPECT_EQ(zt620_test::first_difference({r2.bytes, r2.bytes + ZT622_S_SIZE},
                                                   {r1.bytes, r1.bytes + ZT622_S_SIZE}),
                      -1);
        }
    }
}

// The normalisations of the tables, and codes without a list item written back unchanged.
TEST(Zt622SetupSheet, NormalisationsAndKeptCodes)
{
    zt622_settings_t r = zss_record(7, 22);
    zt62x_put_u8(r.bytes, ZT622_S_AUX_EXCHANGER_MODE, 0x07);
    zt62x_put_i32(r.bytes, ZT622_S_CO2_METER, 12);
    zt62x_put_i32(r.bytes, ZT622_S_VOUT_MODE, 0xC3);
    zt62x_put_i32(r.bytes, ZT622_S_VOUT_MODE + 4, 0x7FFFFF45);       // upper bits dropped
    zt62x_put_i32(r.bytes, ZT622_S_VOUT_MODE + 4 * 8, 0x42);         // row 9: bit 6 as read
    zt62x_put_i32(r.bytes, ZT622_S_VOUT_MODE + 4 * 9, 0x85);
    zt62x_put_i32(r.bytes, ZT622_S_VOUT_MODE + 4 * 2, 0x3F);         // no item at version 22
    zt62x_put_i32(r.bytes, ZT622_S_RELAY_MODE + 4 * 3, 30);          // no item at version 22
    zt62x_put_i32(r.bytes, ZT622_S_RELAY_MODE + 4 * 4, 18);
    zt62x_put_i32(r.bytes, ZT622_S_OC_ACTUATOR_MODE, 0x1F);          // no item: kept whole
    zt62x_put_i32(r.bytes, ZT622_S_BUS_ACTUATOR_MODE + 4, 25);       // no item: kept
    r.bytes[ZT622_S_INPUT_MODE + 4] = 8;                             // AC #1: no such item
    r.bytes[ZT622_S_INPUT_MODE + 0] = 3;                             // PSYCH #1 "dolot"
    r.bytes[ZT622_S_INPUT_MODE + 1] = 9;
    r.bytes[ZT622_S_INPUT_MODE + 2] = 0;
    r.bytes[ZT622_S_INPUT_MODE + 3] = 2;
    zt62x_put_u32(r.bytes, ZT622_S_PROBE_TYPE, 0x1);                 // PSYCH #1 "TK": its pair too
    r.bytes[ZT622_S_HEAT_PUMP_MODE] = 0xF7;
    zt62x_put_u16(r.bytes, ZT622_S_EVAPORATION_EFFICIENCY, 0x1234);
    r.bytes[ZT622_S_CROP_UNIT] = 9;
    const zt622_settings_t w = zss_ok(r);
    const uint8_t *b = w.bytes;
    EXPECT_EQ(zt62x_u8(b, ZT622_S_AUX_EXCHANGER_MODE), 0x03);
    EXPECT_EQ(zt62x_i32(b, ZT622_S_CO2_METER), 0);
    EXPECT_EQ(zt62x_i32(b, ZT622_S_VOUT_MODE), 0xC3);
    EXPECT_EQ(zt62x_i32(b, ZT622_S_VOUT_MODE + 4), 0x45);
    EXPECT_EQ(zt62x_i32(b, ZT622_S_VOUT_MODE + 4 * 8), 0x42);
    EXPECT_EQ(zt62x_i32(b, ZT622_S_VOUT_MODE + 4 * 9), 0x85);
    EXPECT_EQ(zt62x_i32(b, ZT622_S_VOUT_MODE + 4 * 2), 0x3F);
    EXPECT_EQ(zt62x_i32(b, ZT622_S_RELAY_MODE + 4 * 3), 30);
    EXPECT_EQ(zt62x_i32(b, ZT622_S_RELAY_MODE + 4 * 4), 18);
    EXPECT_EQ(zt62x_i32(b, ZT622_S_OC_ACTUATOR_MODE), 0x1F);
    EXPECT_EQ(zt62x_i32(b, ZT622_S_BUS_ACTUATOR_MODE + 4), 25);
    const uint8_t modes[] = {3, 4, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b + ZT622_S_INPUT_MODE, modes, sizeof modes), 0);
    EXPECT_EQ(zt62x_u32(b, ZT622_S_PROBE_TYPE) & 0xF, 0x3u);
    EXPECT_EQ(b[ZT622_S_HEAT_PUMP_MODE], 0x07);                      // bits 0-1 = 3 kept
    EXPECT_EQ(zt62x_u16(b, ZT622_S_EVAPORATION_EFFICIENCY), 0x34);
    EXPECT_EQ(b[ZT622_S_CROP_UNIT], 9);
}

// The output page shows the packed word; the relays' lists follow the version.
TEST(Zt622SetupSheet, OutputPageShowsThePackedWord)
{
    zt622_settings_t r = zss_record(8, 22);
    zt62x_put_i32(r.bytes, ZT622_S_VOUT_MODE, 0xC3);
    ZssSheet s(nullptr, 22, false);
    int function = -2, range = -2, relay_items = -1, output_items = -1;
    bool feedback = true, feedback_enabled = false, backlash_enabled = true;
    run user;
    zss_on(user, s, ZssSheet::PAGE_VOUT, [&](CClimatePage &p) {
        function = p.Control<QComboBox>(1246)->currentIndex();
        output_items = p.Control<QComboBox>(1246)->count();
        range = p.RadioIndex({1247, 1248});
        feedback = p.IsChecked(3494);
        feedback_enabled = zt620_test::enabled(p, 3494);
        backlash_enabled = zt620_test::enabled(p, 3103);
    });
    zss_on(user, s, ZssSheet::PAGE_RELAYS, [&](CClimatePage &p) { relay_items = p.Control<QComboBox>(2533)->count(); });
    user.press(vqxw::IDOK);
    ASSERT_EQ(zss_run(s, r, user), vqxw::IDOK);
    EXPECT_EQ(function, 3);
    EXPECT_EQ(range, 1);
    EXPECT_FALSE(feedback);
    EXPECT_TRUE(feedback_enabled);
    EXPECT_FALSE(backlash_enabled);
    EXPECT_EQ(output_items, 18);
    EXPECT_EQ(relay_items, 19);
    EXPECT_EQ(zt62x_i32(r.bytes, ZT622_S_VOUT_MODE), 0xC3);
}

// Relay 5 opening actuator 2, actuator 2 "nagrzewnica": "#5", "-" and the note.
TEST(Zt622SetupSheet, ActuatorRelayColumns)
{
    zt622_settings_t r = zss_record(9, 26);
    for (uint32_t k = 0; k < 8; ++k)
        zt62x_put_i32(r.bytes, ZT622_S_RELAY_MODE + 4 * k, 0);
    for (uint32_t k = 0; k < 4; ++k)
        zt62x_put_i32(r.bytes, ZT622_S_OC_ACTUATOR_MODE + 4 * k, 0);
    ZssSheet s(nullptr, 26, false);
    QString before_note, open, close, note, open_1;
    run user;
    zss_on(user, s, ZssSheet::PAGE_OC_ACT, [&](CClimatePage &p) { before_note = zss_text(p, 3780); });
    zss_on(user, s, ZssSheet::PAGE_RELAYS, [](CClimatePage &p) { zss_choose(p, 2537, zss::OpenRelayFunction(1)); });
    zss_on(user, s, ZssSheet::PAGE_OC_ACT, [&](CClimatePage &p) {
        zss_choose(p, 3771, 3);
        open = zss_text(p, 3781);
        close = zss_text(p, 3785);
        open_1 = zss_text(p, 3779);
        note = zss_text(p, 3780);
    });
    user.press(vqxw::IDOK);
    vqxw::message_box_script boxes;
    ASSERT_EQ(zss_run(s, r, user), vqxw::IDOK);
    EXPECT_TRUE(before_note.isEmpty());
    EXPECT_EQ(open, QStringLiteral("#5"));
    EXPECT_EQ(close, QStringLiteral("-"));
    EXPECT_EQ(open_1, QStringLiteral("-"));
    EXPECT_EQ(note, vqxw::load_string(vqxw::IDS_ZT622_SETUP_OC_RELAYS));
    EXPECT_EQ(zt62x_i32(r.bytes, ZT622_S_RELAY_MODE + 16), 24);
    EXPECT_EQ(zt62x_i32(r.bytes, ZT622_S_OC_ACTUATOR_MODE + 4), 3);
}

// Meter 10 is K480 #1 with the default calibration, both disabled; "inny 0-10V" chooses the own
// calibration and enables the procedure.
TEST(Zt622SetupSheet, GasPageCalibrationRadios)
{
    zt622_settings_t r = zss_record(10, 28);
    zt62x_put_i32(r.bytes, ZT622_S_CO2_METER, 10);
    ZssSheet s(nullptr, 28, false);
    int meter = -2, calibration = -2, calibration_after = -2;
    bool default_enabled = true, button_before = true, button_after = false, radios_after = true;
    run user;
    zss_on(user, s, ZssSheet::PAGE_GAS, [&](CClimatePage &p) {
        meter = p.RadioIndex({1371, 1368, 1370, 1369, 1372, 1373, 1374, 1375});
        calibration = p.RadioIndex({2233, 2234});
        default_enabled = zt620_test::enabled(p, 2233);
        button_before = zt620_test::enabled(p, 2219);
        zt620_test::click(p, 1375);
        calibration_after = p.RadioIndex({2233, 2234});
        radios_after = zt620_test::enabled(p, 2234);
        button_after = zt620_test::enabled(p, 2219);
    });
    user.press(vqxw::IDOK);
    ASSERT_EQ(zss_run(s, r, user), vqxw::IDOK);
    EXPECT_EQ(meter, 5);
    EXPECT_EQ(calibration, 0);
    EXPECT_FALSE(default_enabled);
    EXPECT_FALSE(button_before);
    EXPECT_EQ(calibration_after, 1);
    EXPECT_FALSE(radios_after);
    EXPECT_TRUE(button_after);
    EXPECT_EQ(zt62x_i32(r.bytes, ZT622_S_CO2_METER), 0);
}

// The IPv6 texts against Python's ipaddress.IPv6Address on the same (trimmed) texts; the one
// deliberate difference is a zone ("%eth0"), which Python takes and the controller's record has
// no place for.
TEST(Zt622SetupSheet, ParseIPv6AddressAgreesWithPython)
{
    const struct {
        const char *text;
        const char *hex; // nullptr: refused
    } cases[] = {
        {"", "00000000000000000000000000000000"},
        {"   ", "00000000000000000000000000000000"},
        {"::", "00000000000000000000000000000000"},
        {"::1", "00000000000000000000000000000001"},
        {" fe80::1 ", "fe800000000000000000000000000001"},
        {"2001:db8::8:800:200c:417a", "20010db80000000000080800200c417a"},
        {"2001:DB8:0:0:8:800:200C:417A", "20010db80000000000080800200c417a"},
        {"::ffff:192.168.1.1", "00000000000000000000ffffc0a80101"},
        {"1:2:3:4:5:6:7:8", "00010002000300040005000600070008"},
        {"1:2:3:4:5:6:7::", "00010002000300040005000600070000"},
        {"::2:3:4:5:6:7:8", "00000002000300040005000600070008"},
        {"0001:0002::", "00010002000000000000000000000000"},
        {"1:2:3:4:5:6:7:8:9", nullptr},
        {"1::2::3", nullptr},
        {"12345::", nullptr},
        {"g::1", nullptr},
        {"192.168.1.1", nullptr},
        {":1", nullptr},
        {"1:", nullptr},
        {"::ffff:1.2.3", nullptr},
        {"2001:db8::/64", nullptr},
        {"fe80::1%eth0", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        uint8_t out[16];
        std::memset(out, 0xAA, sizeof out);
        const bool ok = CDialogZT622SetupNet::ParseIPv6Address(QString::fromUtf8(c.text), out);
        EXPECT_EQ(ok, c.hex != nullptr);
        if (c.hex != nullptr) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out), 16).toHex(), QByteArray(c.hex));
        } else {
            for (uint8_t b : out)
                EXPECT_EQ(b, 0xAA); // untouched
        }
    }
    // A NUL inside the text does not cut it to the address before it.
    uint8_t out[16] = {};
    EXPECT_FALSE(CDialogZT622SetupNet::ParseIPv6Address(QString::fromUtf8("::1\0zz", 6), out));
}

// Leaving the network page: the checks in their order with their messages, the writes.
TEST(Zt622SetupSheet, NetworkPage)
{
    const struct {
        const char *name;
        std::vector<std::pair<unsigned, const char *>> texts; // edits filled
        std::vector<std::pair<unsigned, bool>> checks;        // buttons set
        unsigned message;                                     // 0: accepted
    } cases[] = {
        {"dhcp with an empty gateway", {{3182, ""}}, {{3160, true}}, vqxw::IDS_ZT622_SETUP_ADDRESSES},
        {"gateway of three octets", {{3182, "10.0.0"}}, {}, vqxw::IDS_ZT622_SETUP_ADDRESSES},
        {"octet above 255", {{3180, "10.0.0.256"}}, {}, vqxw::IDS_ZT622_SETUP_ADDRESSES},
        {"peer ticked and empty", {{3184, ""}}, {{3161, true}}, vqxw::IDS_ZT622_SETUP_ADDRESSES},
        {"bad address", {{3156, "1::2::3"}}, {}, vqxw::IDS_ZT622_SETUP_BAD_IPV6},
        {"bad router", {{3183, "g::1"}}, {}, vqxw::IDS_ZT622_SETUP_BAD_ROUTER},
        {"bad peer", {{3185, "::1::"}}, {{3162, true}}, vqxw::IDS_ZT622_SETUP_BAD_PEER6},
        {"empty syslog", {{3166, ""}}, {}, vqxw::IDS_ZT622_SETUP_ADDRESSES},
        {"prefix above 128", {{3157, "129"}}, {}, 1},
        {"accepted", {{3156, " 2001:db8::1 "}, {3183, ""}, {3185, "::1::"}, {3180, "192.168.1.20"}},
         {{3162, false}, {3161, false}, {2393, true}}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        zt622_settings_t r = zss_record(11, 34);
        const uint8_t peer6[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9};
        std::memcpy(r.bytes + ZT622_S_IPV6_ALLOWED_PEER, peer6, 16);
        std::memcpy(r.bytes + ZT622_S_IPV6_ADDRESS, peer6, 16);
        std::memcpy(r.bytes + ZT622_S_IPV6_ROUTER, peer6, 16);
        zt62x_put_u32(r.bytes, ZT622_S_IPV4_ALLOWED_PEER, 0x04030201);
        r.bytes[ZT622_S_IPV6_PREFIX_LENGTH] = 64;
        zt62x_put_i32(r.bytes, ZT622_S_IPV4_MODE, 0);
        zt62x_put_i32(r.bytes, ZT622_S_IPV6_MODE, 1);
        const zt622_settings_t before = r;
        ZssSheet s(nullptr, 34, false);
        run user;
        bool address_enabled = false;
        zss_on(user, s, ZssSheet::PAGE_NET, [&](CClimatePage &p) {
            for (const auto &[id, on] : c.checks)
                p.Button(id)->setChecked(on);
            for (const auto &[id, text] : c.texts)
                p.Control<QLineEdit>(id)->setText(QString::fromUtf8(text));
            address_enabled = zt620_test::enabled(p, 3180);
        });
        user.press(vqxw::IDOK);
        user.press(vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        const int result = zss_run(s, r, user);
        if (c.message == 0) {
            ASSERT_EQ(result, vqxw::IDOK);
            EXPECT_TRUE(boxes.boxes().empty());
            const uint8_t address[16] = {0x20, 0x01, 0x0d, 0xb8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
            const uint8_t zero[16] = {};
            EXPECT_EQ(std::memcmp(r.bytes + ZT622_S_IPV6_ADDRESS, address, 16), 0);
            EXPECT_EQ(std::memcmp(r.bytes + ZT622_S_IPV6_ROUTER, zero, 16), 0);
            EXPECT_EQ(std::memcmp(r.bytes + ZT622_S_IPV6_ALLOWED_PEER, zero, 16), 0);
            EXPECT_EQ(zt62x_u32(r.bytes, ZT622_S_IPV4_ALLOWED_PEER), 0u);
            const uint8_t ip[4] = {192, 168, 1, 20};
            EXPECT_EQ(std::memcmp(r.bytes + ZT622_S_IPV4_ADDRESS, ip, 4), 0);
            EXPECT_EQ(zt62x_i32(r.bytes, ZT622_S_IPV6_MODE), 2);
            EXPECT_EQ(r.bytes[ZT622_S_IPV6_PREFIX_LENGTH], 64);
            EXPECT_TRUE(address_enabled);
        } else {
            EXPECT_EQ(result, vqxw::IDCANCEL);
            ASSERT_EQ(boxes.boxes().size(), 1u);
            if (c.message != 1) {
                EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.message));
                EXPECT_EQ(boxes.boxes()[0].type & vqxw::MB_ICONERROR, unsigned(vqxw::MB_ICONERROR));
            }
            EXPECT_EQ(std::memcmp(r.bytes, before.bytes, sizeof r.bytes), 0);
        }
    }
}

// The IPv4 texts of the address edits against Python's ipaddress.IPv4Address; "01.2.3.4" is
// the one difference: the address edit takes each octet as a number, as an address control
// does, where Python refuses a leading zero.
TEST(Zt622SetupSheet, IPv4TextsAgreeWithPython)
{
    const struct {
        const char *text;
        bool valid;
        uint32_t address;
    } cases[] = {
        {"192.168.1.20", true, 3232235796u}, {"0.0.0.0", true, 0}, {" 1.2.3.4 ", true, 16909060u},
        {"256.1.1.1", false, 0},             {"1.2.3", false, 0},  {"1.2.3.4.5", false, 0},
        {"a.b.c.d", false, 0},
    };
    for (const auto &c : cases) {
        const vqxw::ipv4_value v = vqxw::ipv4_parse(QString::fromUtf8(c.text));
        EXPECT_EQ(v.valid && !v.empty, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(v.address, c.address) << c.text;
        }
    }
}

// Speeds that do not rise keep the sheet open with message 2511; nothing is written.
TEST(Zt622SetupSheet, HallSpeedsMustRise)
{
    zt622_settings_t r = zss_record(12, 28);
    for (uint32_t k = 0; k < 10; ++k)
        zt62x_put_u16(r.bytes, ZT622_S_AIR_SPEED + 2 * k, uint16_t(100 * (k + 1)));
    zt62x_put_u16(r.bytes, ZT622_S_AIR_INLET_AREA, 100);
    zt62x_put_u16(r.bytes, ZT622_S_EVAPORATION_EFFICIENCY, 50);
    zt62x_put_u16(r.bytes, ZT622_S_CROP_SIZE, 100);
    const zt622_settings_t before = r;
    ZssSheet s(nullptr, 28, false);
    run user;
    zss_on(user, s, ZssSheet::PAGE_HALL, [](CClimatePage &p) { zt620_test::type(p, 2588, "2,00"); });
    user.press(vqxw::IDOK);
    user.press(vqxw::IDCANCEL);
    vqxw::message_box_script boxes;
    EXPECT_EQ(zss_run(s, r, user), vqxw::IDCANCEL);
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(vqxw::IDS_ZT622_SETUP_SPEEDS));
    EXPECT_EQ(std::memcmp(r.bytes, before.bytes, sizeof r.bytes), 0);
}

// Edits on several pages reach their fields and bits; Cancel writes nothing.
TEST(Zt622SetupSheet, EditsReachTheirFields)
{
    zt622_settings_t r = zss_record(13, 34);
    zt62x_put_u8(r.bytes, ZT622_S_AUX_EXCHANGER_MODE, 0);
    for (uint32_t k = 0; k < 10; ++k)
        zt62x_put_u16(r.bytes, ZT622_S_AIR_SPEED + 2 * k, uint16_t(100 * (k + 1)));
    const zt622_settings_t before = r;
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        zt622_settings_t w = before;
        ZssSheet s(nullptr, 34, true);
        run user;
        zss_on(user, s, ZssSheet::PAGE_GENERIC, [](CClimatePage &p) {
            zt620_test::type(p, 1287, "3600");
            p.Button(2576)->setChecked(true);
        });
        zss_on(user, s, ZssSheet::PAGE_AC, [](CClimatePage &p) { p.Button(2572)->setChecked(true); });
        zss_on(user, s, ZssSheet::PAGE_INPUTS, [](CClimatePage &p) {
            zss_choose(p, 3461, 2); // PSYCH #1 "dolot"
            p.Button(3441)->setChecked(true);
        });
        zss_on(user, s, ZssSheet::PAGE_XIO_INPUTS, [](CClimatePage &p) {
            zss_choose(p, 3481, 1); // PSYCH #3 "hala"
            p.Button(2561)->setChecked(true);
        });
        zss_on(user, s, ZssSheet::PAGE_HEAT_PUMP, [](CClimatePage &p) {
            p.Button(2657)->setChecked(true);
            p.Button(2649)->setChecked(true);
            p.Button(2650)->setChecked(false);
        });
        zss_on(user, s, ZssSheet::PAGE_COL_WATER, [](CClimatePage &p) {
            p.Button(3814)->setChecked(true);
            p.Button(2534)->setChecked(true);
            p.Button(3807)->setChecked(true);
            EXPECT_TRUE(zt620_test::enabled(p, 3808));
            EXPECT_FALSE(zt620_test::enabled(p, 3805));
            zt620_test::type(p, 3808, "12,5");
        });
        user.press(ok ? vqxw::IDOK : vqxw::IDCANCEL);
        vqxw::message_box_script boxes;
        ASSERT_EQ(zss_run(s, w, user), ok ? vqxw::IDOK : vqxw::IDCANCEL);
        EXPECT_TRUE(boxes.boxes().empty());
        if (!ok) {
            EXPECT_EQ(std::memcmp(w.bytes, before.bytes, sizeof w.bytes), 0);
            continue;
        }
        const uint8_t *b = w.bytes;
        EXPECT_EQ(zt62x_u16(b, ZT622_S_LOG_PERIOD), 3600);
        EXPECT_TRUE(zt62x_bit(b, ZT622_S_FLAGS, 27));
        EXPECT_EQ(b[ZT622_S_AUX_EXCHANGER_MODE], 0x11);
        EXPECT_EQ(b[ZT622_S_INPUT_MODE], 3);
        EXPECT_EQ(b[ZT622_S_INPUT_MODE + 1], 4);
        EXPECT_EQ(zt62x_u32(b, ZT622_S_PROBE_TYPE) & 0x3u, 0u); // "TN": bits 0 and 1 clear
        EXPECT_EQ(b[ZT622_S_XIO_INPUT_MODE], 1);
        EXPECT_EQ(b[ZT622_S_XIO_INPUT_MODE + 1], 2);
        EXPECT_EQ((zt62x_u32(b, ZT622_S_PROBE_TYPE) >> 15) & 0x3u, 0x3u);
        EXPECT_EQ(b[ZT622_S_HEAT_PUMP_MODE], 0x06);
        EXPECT_TRUE(zt62x_bit(b, ZT622_S_FLAGS, 38));
        const uint32_t third = ZT622_S_WATERING_SECTION + 32;
        EXPECT_EQ(b[third], 1);
        EXPECT_EQ(zt62x_i32(b, third + 4), 1);
        EXPECT_EQ(zt62x_u16(b, third + 12), 1250);
        EXPECT_EQ(std::memcmp(b + third + 1, before.bytes + third + 1, 3), 0);
        EXPECT_EQ(std::memcmp(b + third + 14, before.bytes + third + 14, 2), 0);
    }
}

// The folder's registration sets the device objects' slot: the sheet named for the device, its
// pages by the record's version and the IO module; OK answers true with the record stored,
// Cancel false with the record as it was.
TEST(Zt622SetupSheet, SlotRunsTheSheetForTheDevice)
{
    ASSERT_TRUE(zt622_setup_sheet.available());
    for (bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        zt622_settings_t r = zss_record(14, 28);
        zt62x_put_u8(r.bytes, ZT622_S_AUX_EXCHANGER_MODE, 0x07);
        const zt622_settings_t before = r;
        QString caption;
        std::vector<unsigned> pages;
        run user;
        zt620_test::note_pages(user, false, &caption, &pages);
        user.press(ok ? vqxw::IDOK : vqxw::IDCANCEL);
        const zt620_test::sheet_run result = zt620_test::run_sheet_for(
            "Hala 3", user, [&r](CDeviceGeneric &d) { return zt622_setup_sheet(d, r, true); });
        EXPECT_EQ(result.ok, ok);
        EXPECT_EQ(caption, QString::fromUtf8(u8"Hala 3 - Ustawienia sprzętowe"));
        const std::vector<unsigned> expected = {760, 4612, 584, 895, 583, 582, 4600, 581, 875, 588, 853, 599, 609, 4603};
        EXPECT_EQ(pages, expected);
        EXPECT_EQ(r.bytes[ZT622_S_AUX_EXCHANGER_MODE], ok ? 0x03 : 0x07);
        if (!ok) {
            EXPECT_EQ(std::memcmp(r.bytes, before.bytes, sizeof r.bytes), 0);
        }
    }
}

} // namespace
