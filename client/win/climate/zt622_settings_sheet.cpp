// The ZT622 basic settings sheet (zt622_settings_sheet.h).
#include "climate/zt622_settings_sheet.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>

#include <algorithm>
#include <iterator>

#include "climate/climate_string_ids.h"
#include "device/device_generic.h"
#include "records/zt622_layout.h"
#include "ui/strings.h"
#include "ui_zt622_settings_common.h"
#include "ui_zt622_settings_phase.h"
#include "ui_zt622_settings_phase1.h"
#include "ui_zt622_settings_phase2.h"
#include "ui_zt622_settings_phase3.h"
#include "ui_zt622_settings_phase4.h"
#include "ui_zt622_settings_phase5.h"
#include "ui_zt622_settings_phase_off.h"
#include "ui_zt622_settings_shiitake.h"
#include "ui_zt622_settings_subphase.h"

using t = zt62x_type;

// ---- Rules ---------------------------------------------------------------------------------

std::vector<unsigned> ZT622SettingsPages(bool variant_s, int32_t version)
{
    // The S list does not depend on the version. Its order gives the tab indexes that
    // ZT622SettingsStartPage returns: 0 phase, 1 off, 2 shiitake.
    if (variant_s)
        return {CDialogZT622SettingsPhase::IDD, CDialogZT622SettingsPhaseOff::IDD,
                CDialogZT622SettingsPhaseShiitake::IDD};
    // The order is the tab order and carries a rule: the page of phase n stands at index n + 2, so
    // phase 0 is at 2 and phase 4 at 6. ZT622SettingsStartPage relies on it, so a page inserted
    // before these would shift the start page.
    std::vector<unsigned> pages{CDialogZT622SettingsPhase::IDD,  CDialogZT622SettingsSubphase::IDD,
                                CDialogZT622SettingsPhaseOff::IDD, CDialogZT622SettingsPhase1::IDD,
                                CDialogZT622SettingsPhase2::IDD,   CDialogZT622SettingsPhase3::IDD,
                                CDialogZT622SettingsPhase4::IDD};
    // The same bound as version >= 13 in ZT622PhaseItems. The two have to move together, or phase
    // 5 could be chosen without having a page.
    if (version > 12)
        pages.push_back(CDialogZT622SettingsPhase5::IDD);
    // The common page goes last so that it does not disturb the phase positions; it is at index 8
    // from version 13 and at 7 before.
    pages.push_back(CDialogZT622SettingsCommon::IDD);
    return pages;
}

int ZT622SettingsStartPage(bool variant_s, int32_t version, int32_t phase)
{
    // Phase 6 opens the shiitake page and other phases, including ones unknown to this variant,
    // open the off page.
    if (variant_s)
        return phase == 6 ? 2 : 1;
    // A phase the M variant has no page for (below 0, or past the last tab) opens the phase
    // page, where it can be changed.
    const int64_t index = int64_t(phase) + 2;
    // The sum is made in 64 bits because a damaged phase near INT32_MAX would overflow a 32-bit
    // one. For phase 3 the index is 5; for phase 100 it is 102, past the last tab, so the result
    // is 0.
    if (phase < 0 || index >= int64_t(ZT622SettingsPages(false, version).size()))
        return 0;
    return int(index);
}

std::vector<int32_t> ZT622PhaseItems(bool variant_s, int32_t version)
{
    // The items are phase numbers, not positions: for S from version 23 the second entry of the
    // combo box is phase 6. Conversion both ways goes through this list.
    if (variant_s) {
        if (version >= 23)
            return {0, 6};
        return {0};
    }
    std::vector<int32_t> items{0, 1, 2, 3, 4};
    if (version >= 13)
        items.push_back(5);
    return items;
}

int ZT622PhaseItem(std::span<const int32_t> items, int32_t phase)
{
    // A phase outside the list gives -1, which leaves the combo box without a selection: phase 5
    // at version 12 is such a case.
    const auto at = std::find(items.begin(), items.end(), phase);
    return at == items.end() ? -1 : int(at - items.begin());
}

void zt622_phase_change::Open(int64_t now)
{
    // A change time of -1 is the record's mark for no pending change. Any other value opens the
    // page on the scheduled choice, with the stored target and time.
    requested = change_time != -1;
    when = requested ? 1 : 0;
    picked = requested ? int64_t(change_time) : now;
    // Without a pending change the current phase is preselected, so confirming at once with no
    // other choice leaves the phase as it is.
    chosen = requested ? change : phase;
    // A forced start is not read from the record, so it begins unrequested on each opening.
    start_requested = false;
    start_when = 0;
    start_picked = now;
}

unsigned zt622_phase_change::Confirm(int64_t now)
{
    // Unticking the request cancels a pending change: both the time and the target return to their
    // empty values, and the current phase stays.
    if (!requested) {
        change_time = -1;
        change = 0;
    } else if (when == 1) {
        // A moment equal to now is accepted; one second earlier is refused with the id of the
        // message to show.
        if (picked < now)
            return vqxw::IDS_ZT622_PHASE_CHANGE_PAST;
        // The field is a signed 32-bit time while the pickers work in 64 bits, so the value is
        // clamped rather than cut off in the conversion.
        change_time = int32_t(std::clamp<int64_t>(picked, 0, INT32_MAX));
        // A negative choice means the combo box had no selection; the target already in the record
        // is then kept.
        if (chosen >= 0)
            change = chosen;
    } else {
        // The immediate case writes the phase itself and clears the schedule, so the record does
        // not carry the same change twice.
        if (chosen >= 0)
            phase = chosen;
        change_time = -1;
        change = 0;
    }
    // The opposite rule to the phase change: a start may lie in the past but not in the future. It
    // is checked after the phase choice, and a start of "now" is not tested at all.
    if (start_requested && start_when == 1 && start_picked > now)
        return vqxw::IDS_ZT622_START_FUTURE;
    return 0;
}

zt622_forced_start zt622_phase_change::ForcedStart() const
{
    zt622_forced_start s;
    s.requested = start_requested;
    // The time is meaningful only with a requested start at a picked moment; otherwise it is -1.
    // The value is clamped to what a signed 32-bit time can hold.
    s.time = start_requested && start_when == 1 ? int32_t(std::clamp<int64_t>(start_picked, 0, INT32_MAX)) : -1;
    return s;
}

void zt622_subphase_change::Open(int64_t now)
{
    // Subphase 0 means none, so another value opens the page ticked with its stored end time, and
    // 0 opens it with the present moment.
    requested = subphase != 0;
    chosen = subphase;
    picked = subphase != 0 ? int64_t(off_time) : now;
}

unsigned zt622_subphase_change::Confirm(int64_t now)
{
    // An unticked request returns before touching the fields, so a running subphase continues.
    // Ending it takes the request together with choice 0.
    if (!requested)
        return 0;
    // Choosing none ends the subphase at once, so the picked moment is not checked and the end
    // time becomes -1.
    if (chosen == 0) {
        subphase = 0;
        off_time = -1;
        return 0;
    }
    // A subphase needs an end that has not passed; a moment equal to now still passes the test.
    if (picked < now)
        return vqxw::IDS_ZT622_SUBPHASE_OFF_PAST;
    subphase = chosen;
    off_time = int32_t(std::clamp<int64_t>(picked, 0, INT32_MAX));
    return 0;
}

zt622_rh_scale ZT622RhScale(int32_t mode)
{
    // The same integer reads differently by mode: 855 is 85.5 in mode 0 and 8.55 in modes 1 to 3.
    // An index of -1 falls into the one-decimal scale.
    if (mode >= 1 && mode <= 3)
        return {0, 9999, 2};
    return {0, 1000, 1};
}

// ---- The pages' rows -----------------------------------------------------------------------

namespace {

// A row gives control, field, type, decimals and limits. The deltas are signed: -1000 to 1000 with
// one decimal allows -100.0 to 100.0, and the CO2 delta has no decimals.
const zt62x_row k_subphase_rows[] = {
    {1336, ZT622_S_WATERING_FAN, t::u8, 0, 0, 100},
    {1334, ZT622_S_WATERING_RH_DELTA, t::i16, 1, -1000, 1000},
    {1335, ZT622_S_WATERING_T_DELTA, t::i16, 1, -1000, 1000},
    {1338, ZT622_S_WATERING_CO2_DELTA, t::i16, 0, -9999, 9999},
};
const zt62x_row k_phase_off_rows[] = {
    {1268, ZT622_S_PHASE_0_FAN_SET, t::u8, 0, 0, 100},
    {1049, ZT622_S_PHASE_0_AIR_SET, t::u8, 0, 0, 100},
};
// The limits are in scaled units, so 255 for the coefficient means 25.5. Ids repeat between the
// phase pages with other meanings, so each table works with its own page only.
const zt62x_row k_phase1_rows[] = {
    {1048, ZT622_S_PHASE_1_RH_SET, t::i16, 1, 0, 1000},
    {2659, ZT622_S_PHASE_1_RH_MIN, t::i16, 1, 0, 1000},
    {2664, ZT622_S_PHASE_1_RH_MAX, t::i16, 1, 0, 1000},
    {1053, ZT622_S_PHASE_1_T_AIR_SET, t::i16, 1, 0, 1000},
    {1056, ZT622_S_PHASE_1_T_COMPOST_SET, t::i16, 1, 0, 1000},
    {1055, ZT622_S_PHASE_1_T_COEFF, t::i16, 1, 0, 255},
    {1051, ZT622_S_PHASE_1_T_AIR_MIN, t::i16, 1, 0, 1000},
    {1052, ZT622_S_PHASE_1_T_AIR_MAX, t::i16, 1, 0, 1000},
    {1187, ZT622_S_PHASE_1_FAN_SET, t::u8, 0, 0, 100},
    {1190, ZT622_S_PHASE_1_AIR_CO2_DROP, t::u16, 0, 0, 9999},
    {1186, ZT622_S_PHASE_1_CO2_SET, t::u16, 0, 0, 9999},
    {1188, ZT622_S_PHASE_1_CO2_DEV, t::u16, 0, 0, 9999},
    {1189, ZT622_S_PHASE_1_O2_SET, t::i16, 1, 0, 1000},
    // Below version 34 the advanced sheet edits the pressure set value.
    {1191, ZT622_S_PRESSURE_SETPOINT, t::i16, 1, 0, 9999, 34},
};
// The set values of humidity, compartment temperature, fan, CO2 and pressure are absent here
// because they belong to the change programs below.
const zt62x_row k_phase2_rows[] = {
    {3316, ZT622_S_PHASE_2_RH_MIN, t::i16, 1, 0, 1000},
    {3317, ZT622_S_PHASE_2_RH_MAX, t::i16, 1, 0, 1000},
    {1295, ZT622_S_PHASE_2_T_AIR_SET, t::i16, 1, 0, 1000},
    {1298, ZT622_S_PHASE_2_T_COEFF, t::i16, 1, 0, 255},
    {1296, ZT622_S_PHASE_2_T_AIR_MIN, t::i16, 1, 0, 1000},
    {1297, ZT622_S_PHASE_2_T_AIR_MAX, t::i16, 1, 0, 1000},
    {1190, ZT622_S_PHASE_2_AIR_CO2_DROP, t::u16, 0, 0, 9999},
    {2809, ZT622_S_PHASE_2_CO2_DEV, t::u16, 0, 0, 9999},
    {1281, ZT622_S_PHASE_2_O2_SET, t::i16, 1, 0, 1000},
};
// Each program joins a tick box, two radios, four edits, a bit of the change byte and a first
// version. The hours row has limits in hours, up to 8760 or 365 days, though its field holds
// seconds, so it must not go through the plain fill and store of rows.
const zt622_change_program k_phase2_programs[] = {
    {1311, 2659, 2663,
     {1269, ZT622_S_PHASE_2_RH_SET, t::i16, 1, 0, 1000}, {1278, ZT622_S_PHASE_2_RH_STOP, t::i16, 1, 0, 1000},
     {1277, ZT622_S_PHASE_2_RH_STEP, t::i16, 1, 0, 1000}, {1284, ZT622_S_PHASE_2_RH_TIME, t::i32, 0, 0, 8760},
     0, INT32_MIN},
    {1312, 2664, 2666,
     {1270, ZT622_S_PHASE_2_T_SET, t::i16, 1, 0, 1000}, {1271, ZT622_S_PHASE_2_T_STOP, t::i16, 1, 0, 1000},
     {1274, ZT622_S_PHASE_2_T_STEP, t::i16, 1, 0, 1000}, {1285, ZT622_S_PHASE_2_T_TIME, t::i32, 0, 0, 8760},
     1, INT32_MIN},
    {1314, 2669, 2670,
     {1272, ZT622_S_PHASE_2_FAN_SET, t::u8, 0, 0, 100}, {1280, ZT622_S_PHASE_2_FAN_STOP, t::u8, 0, 0, 100},
     {1279, ZT622_S_PHASE_2_FAN_STEP, t::u8, 0, 0, 100}, {1287, ZT622_S_PHASE_2_FAN_TIME, t::i32, 0, 0, 8760},
     2, INT32_MIN},
    {1313, 2667, 2668,
     {1273, ZT622_S_PHASE_2_CO2_SET, t::u16, 0, 0, 9999}, {1276, ZT622_S_PHASE_2_CO2_STOP, t::u16, 0, 0, 9999},
     {1275, ZT622_S_PHASE_2_CO2_STEP, t::u16, 0, 0, 9999}, {1286, ZT622_S_PHASE_2_CO2_TIME, t::i32, 0, 0, 8760},
     3, INT32_MIN},
    {1315, 2671, 2672,
     {1282, ZT622_S_PHASE_2_PRESS_SET, t::i16, 1, 0, 9999}, {1283, ZT622_S_PHASE_2_PRESS_STOP, t::i16, 1, 0, 9999},
     {1288, ZT622_S_PHASE_2_PRESS_STEP, t::i16, 1, 0, 9999}, {1289, ZT622_S_PHASE_2_PRESS_TIME, t::i32, 0, 0, 8760},
     4, 34},
};
// The ids 1274 to 1277 also occur in phase 2, where they are program steps and stops; here they
// are the phase's own set values.
const zt62x_row k_phase3_rows[] = {
    {1274, ZT622_S_PHASE_3_RH_SET, t::i16, 1, 0, 1000},
    {2664, ZT622_S_PHASE_3_RH_MIN, t::i16, 1, 0, 1000},
    {1057, ZT622_S_PHASE_3_RH_MAX, t::i16, 1, 0, 1000},
    {1275, ZT622_S_PHASE_3_T_SET, t::i16, 1, 0, 1000},
    {1301, ZT622_S_PHASE_3_T_DIFF, t::i16, 1, 0, 255},
    {1299, ZT622_S_PHASE_3_T_MIN, t::i16, 1, 0, 1000},
    {1300, ZT622_S_PHASE_3_T_MAX, t::i16, 1, 0, 1000},
    {1276, ZT622_S_PHASE_3_FAN_SET, t::u8, 0, 0, 100},
    {1190, ZT622_S_PHASE_3_AIR_CO2_DROP, t::u16, 0, 0, 9999},
    {1277, ZT622_S_PHASE_3_CO2_SET, t::u16, 0, 0, 9999},
    {2808, ZT622_S_PHASE_3_CO2_DEV, t::u16, 0, 0, 9999},
    {3387, ZT622_S_PHASE_3_O2_SET, t::i16, 1, 0, 1000},
    {3925, ZT622_S_PHASE_3_PRESS_SET, t::i16, 1, 0, 9999},
};
// The soak time fits its field because 60000 is below the 65535 of an unsigned 16-bit number; the
// fan values are whole numbers from 0 to 100.
const zt62x_row k_phase4_rows[] = {
    {1279, ZT622_S_PHASE_4_FAN_SET, t::u8, 0, 0, 100},
    {1281, ZT622_S_PHASE_4_T_AIR_STEP_UP, t::i16, 1, 0, 1000},
    {1282, ZT622_S_PHASE_4_T_AIR_MAX, t::i16, 1, 0, 1000},
    {1283, ZT622_S_PHASE_4_T_MIN, t::i16, 1, 0, 1000},
    {1286, ZT622_S_PHASE_4_SOAK_TIME, t::u16, 0, 0, 60000},
    {1289, ZT622_S_PHASE_4_FAN_START, t::u8, 0, 0, 100},
    {1288, ZT622_S_PHASE_4_FAN_MAX, t::u8, 0, 0, 100},
    {1287, ZT622_S_PHASE_4_FAN_STEP_UP, t::u8, 0, 0, 100},
    {1280, ZT622_S_PHASE_4_COOL_FAN_SET, t::u8, 0, 0, 100},
    {1284, ZT622_S_PHASE_4_T_AIR_STEP_DOWN, t::i16, 1, 0, 1000},
    {1285, ZT622_S_PHASE_4_T_AIR_MIN, t::i16, 1, 0, 1000},
};
const zt62x_row k_phase5_rows[] = {
    {1884, ZT622_S_PHASE_5_T_SET, t::i16, 1, 0, 1000},
    {1888, ZT622_S_PHASE_5_FAN_SET, t::u8, 0, 0, 100},
    {3152, ZT622_S_PHASE_5_AIR_SET, t::u8, 0, 0, 100},
};
// The value of 3734 may use the whole range of its byte, 0 to 255, without decimals.
const zt62x_row k_shiitake_rows[] = {
    {2919, ZT622_S_PHASE_6_RH_SET, t::i16, 1, 0, 1000},
    {1884, ZT622_S_PHASE_6_T_SET, t::i16, 1, 0, 1000},
    {3734, ZT622_S_PHASE_6_COOL_SPLIT, t::u8, 0, 0, 255},
    {3068, ZT622_S_PHASE_6_CO2_SET, t::u16, 0, 0, 9999},
    {3738, ZT622_S_PHASE_6_CO2_DEV, t::u16, 0, 0, 9999},
};
// The last row stays in the table although its edit is hidden on newer versions, because the fill
// and store helpers work from this table.
const zt62x_row k_common_rows[] = {
    {1053, ZT622_S_RH_MAX_DELTA_FOR_FAN, t::i16, 1, 0, 1000},
    {1054, ZT622_S_FAN_DELTA_FROM_RH, t::u8, 0, 0, 100},
    {1055, ZT622_S_TC_MAX_FOR_FAN, t::i16, 1, 0, 1000},
    {1056, ZT622_S_FAN_DELTA_FROM_TC, t::u8, 0, 0, 100},
    {1058, ZT622_S_FAN_DELTA_FROM_CO2, t::u8, 0, 0, 100},
    {1060, ZT622_S_FAN_DELTA_PER_1000PPM, t::u8, 0, 0, 100},
    {1061, ZT622_S_FAN_DELTA_CO2_LIMIT, t::u8, 0, 0, 100},
    {1265, ZT622_S_TC_MAX_FOR_RH, t::i16, 1, 0, 1000},
    {1266, ZT622_S_RH_COEFF_FROM_TC, t::i16, 1, 0, 100},
    // Hidden from version 28 on, still written back as loaded.
    {1238, ZT622_S_AIR_COOLING_CO2_DELTA, t::u16, 0, 0, 9999},
};

// The humidity-mode radios, the gas radios and the fresh-air radios of phases 1 to 3.
#define ZT622_RH_MODE_IDS {2656u, 2657u, 2658u, 2661u}
// Index 0 is the CO2 choice and index 1 the O2 choice, as the enabling of the set values shows.
// The subphase page uses the same pair of ids for its gassing option.
#define ZT622_GAS_IDS {2662u, 2665u}
// The list position is the stored value, and the ids are not in numeric order: 1183 is value 3 and
// 1182 is value 4. Sorting them would swap those two modes in the record.
#define ZT622_FRESH_IDS {1179u, 1180u, 1181u, 1183u, 1182u, 1184u}

// The option bytes of phases 1 to 3, bit by bit (0: no box; bit 6 none, phase 3's bit 2 is
// its radio pair).
struct climate_flags {
    // The first four members are offsets into the record; bits[n] is the id of the box that shows
    // bit n of the option byte.
    uint32_t flags, rh_mode, gas, fresh_air;
    unsigned bits[8];
};
// Indexed by phase minus one. In phase 1 box 1304 is bit 2, while in phase 2 the same id is bit 0,
// so the position in the row decides the bit, not the id.
const climate_flags k_climate_flags[3] = {
    {ZT622_S_PHASE_1_FLAGS, ZT622_S_PHASE_1_RH_MODE, ZT622_S_PHASE_1_GAS, ZT622_S_PHASE_1_FRESH_AIR_MODE,
     {1302, 1303, 1304, 1305, 1306, 1307, 0, 1859}},
    {ZT622_S_PHASE_2_FLAGS, ZT622_S_PHASE_2_RH_MODE, ZT622_S_PHASE_2_GAS, ZT622_S_PHASE_2_FRESH_AIR_MODE,
     {1304, 1305, 1306, 1307, 1308, 1309, 0, 1310}},
    {ZT622_S_PHASE_3_FLAGS, ZT622_S_PHASE_3_RH_MODE, ZT622_S_PHASE_3_GAS, ZT622_S_PHASE_3_FRESH_AIR_MODE,
     {1306, 1307, 0, 1311, 1309, 1310, 0, 1312}},
};
// Kept out of the table above because it is shown by two radios instead of a box; Fill reads it
// separately and Store passes it in as an extra bit.
constexpr uint8_t k_phase3_track_bit = 1u << 2;
// Bit 46 of `flags`: gassing closes only the outside-air inflow.
constexpr unsigned k_gassing_air_only_bit = 46;
constexpr uint8_t k_phase0_preheat = 0x40;
// The second bit is a negative one: set means no cooling, so the box on the page shows its
// inverse.
constexpr uint8_t k_phase4_soak_on_air = 0x01, k_phase4_no_cooling = 0x02;
constexpr uint8_t k_phase6_co2 = 0x01, k_phase6_air_cooling = 0x02;

// The rows' edits of a page: every edit gets its field and limits (a row of a version without
// the field too, so the page's checks find a value in it), then the binding enables the rows
// that apply and disables the others.
void fill_rows(CClimatePage &page, std::span<const zt62x_row> rows, const uint8_t *record, int32_t version)
{
    // The range is set together with the value, since the edit needs the row's decimals to show
    // the number. Controls missing from a page are skipped.
    for (const zt62x_row &r : rows)
        if (CZT620ValueEdit *e = page.Edit(r.control))
            e->SetRange(zt62x_row_get(record, r), r.min, r.max, r.decimals);
    zt62x_fill_page(page, rows, record, version);
}

// The moment a signed 32-bit time holds at most.
const QDateTime &latest_moment()
{
    // Built once on first use. INT32_MAX seconds after the epoch falls in January 2038, the upper
    // end of the date pickers.
    static const QDateTime m = QDateTime::fromSecsSinceEpoch(INT32_MAX);
    return m;
}

QString phase_name(int32_t phase)
{
    switch (phase) {
    case 0: return vqxw::load_string(vqxw::IDS_ZT620_PHASE_OFF);
    case 1: return vqxw::load_string(vqxw::IDS_ZT620_PHASE_GROWTH);
    case 2: return vqxw::load_string(vqxw::IDS_ZT620_PHASE_SHOCK);
    case 3: return vqxw::load_string(vqxw::IDS_ZT620_PHASE_CROPPING);
    case 4: return vqxw::load_string(vqxw::IDS_ZT620_PHASE_COOKING);
    case 5: return vqxw::load_string(vqxw::IDS_ZT620_PHASE_THAWING);
    case 6: return vqxw::load_string(vqxw::IDS_ZT622_PHASE_SHIITAKE);
    // A phase number from the record may be outside 0 to 6; it still gets a visible text instead
    // of an empty one.
    default: return QStringLiteral("?");
    }
}

QString subphase_name(int32_t subphase)
{
    switch (subphase) {
    case 0: return vqxw::load_string(vqxw::IDS_ZT620_SUBPHASE_NONE);
    case 1: return vqxw::load_string(vqxw::IDS_ZT620_SUBPHASE_DRYING);
    case 2: return vqxw::load_string(vqxw::IDS_ZT620_SUBPHASE_GASSING);
    // An unknown subphase is shown as its number, which keeps the stored value visible to the
    // user.
    default: return QString::number(subphase);
    }
}

} // namespace

// The tables have internal linkage, so these functions are the way for other files to read them.
// The spans refer to static data and stay valid for the whole run.
std::span<const zt62x_row> ZT622SubphaseRows() { return k_subphase_rows; }
std::span<const zt62x_row> ZT622PhaseOffRows() { return k_phase_off_rows; }
std::span<const zt62x_row> ZT622Phase1Rows() { return k_phase1_rows; }
std::span<const zt62x_row> ZT622Phase2Rows() { return k_phase2_rows; }
std::span<const zt62x_row> ZT622Phase3Rows() { return k_phase3_rows; }
std::span<const zt62x_row> ZT622Phase4Rows() { return k_phase4_rows; }
std::span<const zt62x_row> ZT622Phase5Rows() { return k_phase5_rows; }
std::span<const zt62x_row> ZT622ShiitakeRows() { return k_shiitake_rows; }
std::span<const zt62x_row> ZT622CommonRows() { return k_common_rows; }
std::span<const zt622_change_program> ZT622Phase2Programs() { return k_phase2_programs; }

// ---- Page base -----------------------------------------------------------------------------

CZT622SettingsPage::CZT622SettingsPage(unsigned template_id, bool variant_s, int32_t version)
    : CClimatePage(template_id), variant_s_(variant_s), version_(version)
{
}

void CZT622SettingsPage::LimitPickers(std::initializer_list<QDateTimeEdit *> pickers)
{
    // Date pickers only: a time picker cannot leave the day its date picker gives it, and a
    // range over many days would clamp its time of day.
    for (QDateTimeEdit *p : pickers)
        p->setDateTimeRange(QDateTime::fromSecsSinceEpoch(0), latest_moment());
}

// ---- Phase change --------------------------------------------------------------------------

CDialogZT622SettingsPhase::CDialogZT622SettingsPhase(bool variant_s, int32_t version)
    : CZT622SettingsPage(IDD, variant_s, version), form_(new Ui::CDialogZT622SettingsPhase),
      items_(ZT622PhaseItems(variant_s, version))
{
    // The pickers and buttons used below are created by this call, so it has to come first.
    form_->setupUi(this);
    LimitPickers({form_->id1323, form_->id1330});
    PairPickers(form_->id1323, form_->id1324);
    PairPickers(form_->id1330, form_->id1331);
    // A click first copies the controls into m_change, because UpdateEnabling asks that object,
    // not the controls, what should be enabled.
    OnClicks({1320, 1321, 1322, 1327, 1328, 1329}, [this] {
        TakeControls();
        UpdateEnabling();
    });
}

CDialogZT622SettingsPhase::~CDialogZT622SettingsPhase() = default;

void CDialogZT622SettingsPhase::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1319});
    form_->id1319->setText(phase_name(m_change.phase));
    {
        // The signals are blocked while the list is rebuilt: clearing and adding items would
        // otherwise announce index changes the user did not make.
        const QSignalBlocker quiet(form_->id1325);
        form_->id1325->clear();
        for (int32_t phase : items_)
            form_->id1325->addItem(phase_name(phase));
    }
    // Open derives the choices from the phase fields that Fill has put in m_change, so Fill must
    // have run by now.
    m_change.Open(QDateTime::currentSecsSinceEpoch());
    SetChecked(1320, m_change.requested);
    SetRadioIndex({1321, 1322}, m_change.when);
    {
        const QSignalBlocker quiet(form_->id1325);
        // The index is set explicitly even when it is -1, because adding the first item to an
        // empty combo box selects that item and an unlisted phase would appear as the first one.
        form_->id1325->setCurrentIndex(ZT622PhaseItem(items_, m_change.chosen));
    }
    ShowMoment(form_->id1323, form_->id1324, m_change.picked);
    SetChecked(1327, false);
    SetRadioIndex({1328, 1329}, 0);
    ShowMoment(form_->id1330, form_->id1331, m_change.start_picked);
    UpdateEnabling();
}

void CDialogZT622SettingsPhase::TakeControls()
{
    m_change.requested = IsChecked(1320);
    // No selected radio counts as the first choice, an immediate change.
    m_change.when = RadioIndex({1321, 1322}) == 1 ? 1 : 0;
    const int item = form_->id1325->currentIndex();
    // Turns the combo position back into a phase number: at S from version 23 position 1 gives 6.
    // No selection gives -1, which Confirm treats as "keep what is there".
    m_change.chosen = item >= 0 && size_t(item) < items_.size() ? items_[size_t(item)] : -1;
    // The time picker of a pair is read alone because it also carries the date given by its date
    // picker.
    m_change.picked = form_->id1324->dateTime().toSecsSinceEpoch();
    m_change.start_requested = IsChecked(1327);
    m_change.start_when = RadioIndex({1328, 1329}) == 1 ? 1 : 0;
    m_change.start_picked = form_->id1331->dateTime().toSecsSinceEpoch();
}

void CDialogZT622SettingsPhase::UpdateEnabling()
{
    EnableControls({1321, 1322, 1325}, m_change.ChoicesEnabled());
    EnableControls({1323, 1324}, m_change.PickersEnabled());
    // The forced start needs version 28. Its dependent controls follow m_change, where the request
    // starts out false.
    EnableControls({1327}, Version() >= 28);
    EnableControls({1328, 1329}, m_change.StartChoicesEnabled());
    EnableControls({1330, 1331}, m_change.StartPickersEnabled());
}

bool CDialogZT622SettingsPhase::Check()
{
    // Choosing in the combo box or moving a picker is not among the connected clicks, so the
    // controls are read again before the decision.
    TakeControls();
    const unsigned refusal = m_change.Confirm(QDateTime::currentSecsSinceEpoch());
    // Zero means accepted; otherwise the message id goes to Refuse, whose result becomes the
    // answer of the check.
    return refusal == 0 || Refuse(refusal);
}

// ---- Subphase change -----------------------------------------------------------------------

CDialogZT622SettingsSubphase::CDialogZT622SettingsSubphase(bool variant_s, int32_t version)
    : CZT622SettingsPage(IDD, variant_s, version), form_(new Ui::CDialogZT622SettingsSubphase)
{
    form_->setupUi(this);
    LimitPickers({form_->id1332});
    PairPickers(form_->id1332, form_->id1333);
    OnClicks({1328, 1329, 1330, 1331}, [this] {
        TakeControls();
        UpdateEnabling();
    });
}

CDialogZT622SettingsSubphase::~CDialogZT622SettingsSubphase() = default;

void CDialogZT622SettingsSubphase::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1337});
    // Shows the subphase as stored, before Open prepares the editable choice beneath it.
    form_->id1337->setText(subphase_name(m_change.subphase));
    m_change.Open(QDateTime::currentSecsSinceEpoch());
    SetChecked(1328, m_change.requested);
    // The radio position equals the subphase number: 0 none, 1 drying, 2 gassing.
    SetRadioIndex({1329, 1330, 1331}, m_change.chosen);
    ShowMoment(form_->id1332, form_->id1333, m_change.picked);
    UpdateEnabling();
}

void CDialogZT622SettingsSubphase::TakeControls()
{
    m_change.requested = IsChecked(1328);
    const int chosen = RadioIndex({1329, 1330, 1331});
    // With no radio selected the earlier choice stays, so a stored subphase without a radio is not
    // turned into "none".
    if (chosen >= 0)
        m_change.chosen = chosen;
    m_change.picked = form_->id1333->dateTime().toSecsSinceEpoch();
}

void CDialogZT622SettingsSubphase::UpdateEnabling()
{
    EnableControls({1329, 1330, 1331}, m_change.ChoicesEnabled());
    EnableControls({1332, 1333}, m_change.PickersEnabled());
    EnableControls({1334, 1335, 1336}, m_change.DryingEnabled());
    // The extra version condition exists because the CO2 delta of drying came with version 28,
    // later than the other three values.
    EnableControls({1338}, m_change.DryingEnabled() && Version() >= 28);
    EnableControls({2662}, m_change.GassingEnabled());
    // Closing just the outside air needs version 31; the first radio of the pair stays usable in
    // older versions during gassing.
    EnableControls({2665}, m_change.GassingEnabled() && Version() >= 31);
}

bool CDialogZT622SettingsSubphase::Check()
{
    TakeControls();
    const unsigned refusal = m_change.Confirm(QDateTime::currentSecsSinceEpoch());
    return refusal == 0 || Refuse(refusal);
}

// ---- Phase 0, 5 and 6, common --------------------------------------------------------------

CDialogZT622SettingsPhaseOff::CDialogZT622SettingsPhaseOff(bool variant_s, int32_t version)
    : CZT622SettingsPage(IDD, variant_s, version), form_(new Ui::CDialogZT622SettingsPhaseOff)
{
    form_->setupUi(this);
}

CDialogZT622SettingsPhaseOff::~CDialogZT622SettingsPhaseOff() = default;

void CDialogZT622SettingsPhaseOff::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1375});
    // The S variant does not show the preheating box at all, while an M controller below version 4
    // shows it disabled.
    form_->id2767->setVisible(!VariantS());
    EnableControls({2767}, !VariantS() && Version() >= 4);
}

CDialogZT622SettingsPhase5::CDialogZT622SettingsPhase5(bool variant_s, int32_t version)
    : CZT622SettingsPage(IDD, variant_s, version), form_(new Ui::CDialogZT622SettingsPhase5)
{
    form_->setupUi(this);
}

CDialogZT622SettingsPhase5::~CDialogZT622SettingsPhase5() = default;

CDialogZT622SettingsPhaseShiitake::CDialogZT622SettingsPhaseShiitake(bool variant_s, int32_t version)
    : CZT622SettingsPage(IDD, variant_s, version), form_(new Ui::CDialogZT622SettingsPhaseShiitake)
{
    form_->setupUi(this);
    // The CO2 set value and deviation have a meaning only while box 3735 is ticked, so they follow
    // each click.
    OnClicks({3735}, [this] { EnableControls({3068, 3738}, IsChecked(3735)); });
}

CDialogZT622SettingsPhaseShiitake::~CDialogZT622SettingsPhaseShiitake() = default;

void CDialogZT622SettingsPhaseShiitake::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    // Repeats the rule of the click handler for the state that Fill loaded, since loading does not
    // produce a click.
    EnableControls({3068, 3738}, IsChecked(3735));
}

CDialogZT622SettingsCommon::CDialogZT622SettingsCommon(bool variant_s, int32_t version)
    : CZT622SettingsPage(IDD, variant_s, version), form_(new Ui::CDialogZT622SettingsCommon)
{
    form_->setupUi(this);
}

CDialogZT622SettingsCommon::~CDialogZT622SettingsCommon() = default;

void CDialogZT622SettingsCommon::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1342, 1343, 1344, 1345, 1346, 1347});
    // The group for the CO2-dependent fan change needs version 5, so its edits and labels are
    // disabled together below that.
    EnableControls({1347, 1060, 2895, 2897, 1061, 2896, 2898}, Version() >= 5);
    // From version 28 each growing phase has an allowed CO2 drop of its own.
    for (unsigned id : {1346u, 3850u, 1238u, 3851u})
        if (QWidget *w = Control(id))
            w->setVisible(Version() < 28);
}

// ---- Phases 1 to 3 -------------------------------------------------------------------------

CZT622ClimatePage::CZT622ClimatePage(unsigned template_id, bool variant_s, int32_t version,
                                     const zt622_climate_ids &ids)
    : CZT622SettingsPage(template_id, variant_s, version), ids_(ids)
{
}

void CZT622ClimatePage::ApplyRhScale()
{
    // With no mode radio selected the scale falls back to 0.0 to 100.0 with the percent unit, so
    // the edit still has valid limits.
    const zt622_rh_scale s = ZT622RhScale(RadioIndex(ZT622_RH_MODE_IDS));
    const int mode = RadioIndex(ZT622_RH_MODE_IDS);
    const QString unit = mode == 1 ? QStringLiteral("g/h") : (mode == 2 || mode == 3) ? QStringLiteral("g/kg")
                                                                                        : QStringLiteral("%");
    std::vector<unsigned> edits{ids_.rh_set};
    std::vector<unsigned> units{2325};
    // Phase 2 also has a final humidity and a daily step, which must follow the mode together with
    // the set value; otherwise the three would be read in different units.
    if (ids_.phase == 2) {
        edits.insert(edits.end(), {1278u, 1277u});
        units.insert(units.end(), {3319u, 3318u});
    }
    // Changes limits and decimals without supplying a new value, unlike the loading code, which
    // sets the value and range together.
    for (unsigned id : edits)
        if (CZT620ValueEdit *e = Edit(id))
            e->SetLimits(s.min, s.max, s.decimals);
    for (unsigned id : units)
        if (auto *l = Control<QLabel>(id))
            l->setText(unit);
}

void CZT622ClimatePage::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1373, 1374, 1375, 1376, 1377, 3848});
    const int32_t v = Version();
    // Below version 16 phase 2 has no choice of humidity mode, while phases 1 and 3 lose the last
    // mode only, which is index 3.
    if (v < 16) {
        if (ids_.phase == 2)
            EnableControls(ZT622_RH_MODE_IDS, false);
        else
            EnableControls({2661}, false);
    }
    if (v < 18)
        EnableControls({3385, 2662, 2665, 3386, 2356}, false);
    // The fresh-air modes need version 28. The group title gets a text about the needed firmware
    // so that the user sees why it is disabled.
    if (v < 28) {
        EnableControls({3848, 3849}, false);
        EnableControls(ZT622_FRESH_IDS, false);
        if (auto *g = Control<QGroupBox>(3848))
            g->setTitle(g->title() + QLatin1Char(' ') +
                        vqxw::format_text(vqxw::load_string(vqxw::IDS_ZT622_FIRMWARE_NEEDED), 3u, 8u));
    }
    ApplyRhScale();
    // Connected here instead of in the constructor, because this base class is constructed before
    // the derived page has set up its form and created the radios. The scale is applied before the
    // enabling in both places.
    OnClicks(ZT622_RH_MODE_IDS, [this] {
        ApplyRhScale();
        UpdateEnabling();
    });
    // A virtual call: the page's own version runs, and it calls this class's version first.
    UpdateEnabling();
}

void CZT622ClimatePage::UpdateEnabling()
{
    const int32_t v = Version();
    const bool measure = IsChecked(ids_.measure);
    const int gas = RadioIndex(ZT622_GAS_IDS);
    // Mode 0 works without the limits. An index of -1, a stored mode that has no radio, leaves
    // them enabled.
    EnableControls({ids_.rh_min, ids_.rh_max}, RadioIndex(ZT622_RH_MODE_IDS) != 0);
    EnableControls(ZT622_GAS_IDS, v >= 18 && measure);
    // Phase 2 gives 0 here because its CO2 set value belongs to a change program and is enabled
    // there.
    if (ids_.co2_set != 0)
        EnableControls({ids_.co2_set}, measure && gas == 0);
    // Measuring must be on and CO2 chosen. From version 5 to 17 the gas radios are disabled, but
    // their loaded position still takes part in this test.
    EnableControls({ids_.co2_dev}, v >= 5 && measure && gas == 0);
    EnableControls({ids_.o2_set}, measure && gas == 1);
    const int fresh = RadioIndex(ZT622_FRESH_IDS);
    // The values 3 to 5 are the modes that use the allowed CO2 drop; they belong to radios 1183,
    // 1182 and 1184 in that order.
    EnableControls({1190, 2901, 2902}, v >= 28 && fresh >= 3 && fresh <= 5);
}

CDialogZT622SettingsPhase1::CDialogZT622SettingsPhase1(bool variant_s, int32_t version)
    : CZT622ClimatePage(IDD, variant_s, version, {1048, 2659, 2664, 1302, 1186, 1188, 1189, 1}),
      form_(new Ui::CDialogZT622SettingsPhase1)
{
    // The ids handed to the base in the initializer list are just numbers, so they can be given
    // before the form creates the controls.
    form_->setupUi(this);
    OnClicks({1302, 1303, 1304, 1305, 1306, 1307, 1859, 2662, 2665}, [this] { UpdateEnabling(); });
    OnClicks(ZT622_FRESH_IDS, [this] { UpdateEnabling(); });
}

CDialogZT622SettingsPhase1::~CDialogZT622SettingsPhase1() = default;

void CDialogZT622SettingsPhase1::UpdateEnabling()
{
    // The shared rules run first, and the lines after it add controls that the base class does not
    // know.
    CZT622ClimatePage::UpdateEnabling();
    // Box 1304 is bit 2 of the phase 1 option byte; the compost set value, coefficient and air
    // limits depend on it.
    EnableControls({1056, 1055, 1051, 1052}, IsChecked(1304));
    EnableControls({1191}, Version() >= 34);
}

CDialogZT622SettingsPhase2::CDialogZT622SettingsPhase2(bool variant_s, int32_t version)
    : CZT622ClimatePage(IDD, variant_s, version, {1269, 3316, 3317, 1304, 0, 2809, 1281, 2}),
      form_(new Ui::CDialogZT622SettingsPhase2)
{
    form_->setupUi(this);
    OnClicks({1304, 1305, 1306, 1307, 1308, 1309, 1310, 2662, 2665}, [this] { UpdateEnabling(); });
    OnClicks(ZT622_FRESH_IDS, [this] { UpdateEnabling(); });
    // Five programs have the same three controls, so one loop over the table connects them, and a
    // new table entry needs no extra code here.
    for (const zt622_change_program &p : k_phase2_programs)
        OnClicks({p.change_box, p.per_day_radio, p.duration_radio}, [this] { UpdateEnabling(); });
}

CDialogZT622SettingsPhase2::~CDialogZT622SettingsPhase2() = default;

void CDialogZT622SettingsPhase2::UpdateEnabling()
{
    CZT622ClimatePage::UpdateEnabling();
    EnableControls({1295, 1298, 1296, 1297}, IsChecked(1306));
    // The CO2 program needs its measurement as well as its own box, so this condition is worked
    // out once before the loop.
    const bool co2 = IsChecked(1304) && RadioIndex(ZT622_GAS_IDS) == 0;
    for (const zt622_change_program &p : k_phase2_programs) {
        const bool usable = Version() >= p.from_version;
        EnableControls({p.change_box}, usable);
        // Bit 3 is the CO2 program. With box 1313 ticked but O2 chosen, its edits stay disabled,
        // while the other four programs ignore the gas choice.
        const bool on = usable && IsChecked(p.change_box) && (p.bit != 3 || co2);
        EnableControls({p.set.control, p.end.control, p.per_day_radio, p.duration_radio}, on);
        const int how = RadioIndex({p.per_day_radio, p.duration_radio});
        // The daily step and the duration are two ways to give the speed of the change, so at most
        // one of the two edits is enabled.
        EnableControls({p.per_day.control}, on && how == 0);
        EnableControls({p.hours.control}, on && how == 1);
    }
}

CDialogZT622SettingsPhase3::CDialogZT622SettingsPhase3(bool variant_s, int32_t version)
    : CZT622ClimatePage(IDD, variant_s, version, {1274, 2664, 1057, 1306, 1277, 2808, 3387, 3}),
      form_(new Ui::CDialogZT622SettingsPhase3)
{
    form_->setupUi(this);
    OnClicks({1306, 1307, 1309, 1310, 1311, 1312, 2662, 2665, IDC_BY_AIR, IDC_TRACK}, [this] { UpdateEnabling(); });
    OnClicks(ZT622_FRESH_IDS, [this] { UpdateEnabling(); });
}

CDialogZT622SettingsPhase3::~CDialogZT622SettingsPhase3() = default;

void CDialogZT622SettingsPhase3::UpdateEnabling()
{
    CZT622ClimatePage::UpdateEnabling();
    // The two radios are tested separately: with neither chosen, the set value and the tracking
    // limits are all disabled.
    const bool track = IsChecked(IDC_TRACK);
    EnableControls({1275}, IsChecked(IDC_BY_AIR));
    EnableControls({1301, 1299, 1300}, track);
    EnableControls({3925}, Version() >= 34);
}

// ---- Phase 4 -------------------------------------------------------------------------------

CDialogZT622SettingsPhase4::CDialogZT622SettingsPhase4(bool variant_s, int32_t version)
    : CZT622SettingsPage(IDD, variant_s, version), form_(new Ui::CDialogZT622SettingsPhase4)
{
    form_->setupUi(this);
    OnClicks({3875}, [this] { UpdateEnabling(); });
}

CDialogZT622SettingsPhase4::~CDialogZT622SettingsPhase4() = default;

void CDialogZT622SettingsPhase4::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1340, 1342, 1343, 1344});
    // These controls are switched off once here; the edits of the cooling stage test the version
    // again in UpdateEnabling, since that runs on later clicks.
    if (Version() < 28)
        EnableControls({3825, 3826, 1289, 1288, 1287, 3875}, false);
    UpdateEnabling();
}

void CDialogZT622SettingsPhase4::UpdateEnabling()
{
    // The box loads inverted from the no-cooling bit, so ticked means that the cooling values
    // matter.
    EnableControls({1284, 1285, 1280}, Version() >= 28 && IsChecked(3875));
}

// ---- The sheet -----------------------------------------------------------------------------

CDialogZT622Settings::CDialogZT622Settings(bool variant_s, int32_t version, QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_ZT620_SETTINGS_TITLE), parent),
      variant_s_(variant_s), version_(version),
      phase_(new CDialogZT622SettingsPhase(variant_s, version)),
      subphase_(new CDialogZT622SettingsSubphase(variant_s, version)),
      off_(new CDialogZT622SettingsPhaseOff(variant_s, version)),
      p1_(new CDialogZT622SettingsPhase1(variant_s, version)),
      p2_(new CDialogZT622SettingsPhase2(variant_s, version)),
      p3_(new CDialogZT622SettingsPhase3(variant_s, version)),
      p4_(new CDialogZT622SettingsPhase4(variant_s, version)),
      p5_(new CDialogZT622SettingsPhase5(variant_s, version)),
      p6_(new CDialogZT622SettingsPhaseShiitake(variant_s, version)),
      common_(new CDialogZT622SettingsCommon(variant_s, version))
{
    // The ten pages exist whatever the variant, so Fill and Store can use them without testing
    // which ones are shown.
    CZT622SettingsPage *all[] = {phase_, subphase_, off_, p1_, p2_, p3_, p4_, p5_, p6_, common_};
    const std::vector<unsigned> shown = ZT622SettingsPages(variant_s, version);
    // The outer loop goes over the shown ids, so tabs are added in the order of ZT622SettingsPages
    // and not in the order of this array. The start page index depends on that.
    for (unsigned id : shown)
        for (CZT622SettingsPage *p : all)
            if (p->TemplateId() == id)
                AddPage(p);
    // A page that was not added has no place in the sheet, so the sheet keeps these pointers and
    // deletes them in its destructor.
    for (CZT622SettingsPage *p : all)
        if (std::find(shown.begin(), shown.end(), p->TemplateId()) == shown.end())
            unshown_.push_back(p);
}

CDialogZT622Settings::~CDialogZT622Settings()
{
    // Only pages that were not passed to AddPage are deleted here; deleting the added ones as well
    // is not the task of this list.
    for (CZT622SettingsPage *p : unshown_)
        delete p;
}

namespace {

void fill_climate(CZT622ClimatePage &page, const climate_flags &f, std::span<const zt62x_row> rows,
                  const uint8_t *record, int32_t version, unsigned rh_set)
{
    // The shared rows come first, and the bytes with their own coding follow. Phase 2's humidity
    // set value is not among these rows and is loaded later with the programs.
    fill_rows(page, rows, record, version);
    const uint8_t flags = zt62x_u8(record, f.flags);
    // An id of 0 marks a bit without a box and is skipped. With phase 1 flags of 0x05, boxes 1302
    // and 1304 are ticked.
    for (int bit = 0; bit < 8; ++bit)
        if (f.bits[bit] != 0)
            page.SetChecked(f.bits[bit], (flags >> bit) & 1);
    const uint8_t mode = zt62x_u8(record, f.rh_mode);
    // A stored mode above 3 selects no radio; store_climate then sees a negative index and leaves
    // the byte alone, so a 7 survives an edit of the page.
    page.SetRadioIndex(ZT622_RH_MODE_IDS, mode <= 3 ? int(mode) : -1);
    // The set value is loaded in the stored mode's scale; the page rescales on its first show.
    if (CZT620ValueEdit *e = page.Edit(rh_set)) {
        const zt622_rh_scale s = ZT622RhScale(mode);
        e->SetRange(e->GetValue(), s.min, s.max, s.decimals);
    }
    // Just the lowest bit decides, which keeps the index within the two radios whatever else the
    // byte holds.
    page.SetRadioIndex(ZT622_GAS_IDS, zt62x_u8(record, f.gas) & 1);
    // Below version 28 no fresh-air radio is selected, and store_climate has the same bound, so
    // the byte is neither shown nor changed.
    page.SetRadioIndex(ZT622_FRESH_IDS, version >= 28 ? int(zt62x_u8(record, f.fresh_air)) : -1);
}

void store_climate(const CZT622ClimatePage &page, const climate_flags &f, std::span<const zt62x_row> rows,
                   uint8_t *record, int32_t version, uint8_t extra_bits)
{
    zt62x_store_page(page, rows, record, version);
    // The byte is built anew from the extra bits and the ticked boxes, not from its old value. In
    // phase 3 the extra bit is 0x04, so tracking plus box 1306 gives 0x05.
    uint8_t flags = extra_bits;
    for (int bit = 0; bit < 8; ++bit)
        if (f.bits[bit] != 0 && page.IsChecked(f.bits[bit]))
            flags |= uint8_t(1u << bit);
    zt62x_put_u8(record, f.flags, flags);
    // A stored mode without a radio goes back as it was.
    const int mode = page.RadioIndex(ZT622_RH_MODE_IDS);
    if (mode >= 0)
        zt62x_put_u8(record, f.rh_mode, uint8_t(mode));
    // An unselected pair is written as 0, the CO2 choice.
    zt62x_put_u8(record, f.gas, page.RadioIndex(ZT622_GAS_IDS) == 1 ? 1 : 0);
    const int fresh = page.RadioIndex(ZT622_FRESH_IDS);
    if (version >= 28 && fresh >= 0)
        zt62x_put_u8(record, f.fresh_air, uint8_t(fresh));
}

} // namespace

void CDialogZT622Settings::Fill(const uint8_t *record)
{
    const int32_t v = version_;
    // These fields go to the page's data object instead of its controls. OnInitDialog builds the
    // controls from them, so this has to happen before the sheet is shown.
    zt622_phase_change &ph = phase_->m_change;
    ph.phase = zt62x_i32(record, ZT622_S_PHASE);
    ph.change = zt62x_i32(record, ZT622_S_PHASE_CHANGE);
    ph.change_time = zt62x_i32(record, ZT622_S_PHASE_CHANGE_TIME);
    zt622_subphase_change &sub = subphase_->m_change;
    sub.subphase = zt62x_i32(record, ZT622_S_SUBPHASE);
    sub.off_time = zt62x_i32(record, ZT622_S_SUBPHASE_OFF_TIME);
    fill_rows(*subphase_, k_subphase_rows, record, v);
    // The option is one bit of the general flags, shown as a pair: clear is the first radio, set
    // the second.
    subphase_->SetRadioIndex(ZT622_GAS_IDS, zt62x_bit(record, ZT622_S_FLAGS, k_gassing_air_only_bit) ? 1 : 0);

    fill_rows(*off_, k_phase_off_rows, record, v);
    off_->SetChecked(2767, (zt62x_u8(record, ZT622_S_PHASE_0_FLAGS) & k_phase0_preheat) != 0);

    fill_climate(*p1_, k_climate_flags[0], k_phase1_rows, record, v, 1048);
    fill_climate(*p2_, k_climate_flags[1], k_phase2_rows, record, v, 1269);
    fill_climate(*p3_, k_climate_flags[2], k_phase3_rows, record, v, 1274);
    // fill_climate skipped bit 2 because the phase 3 table has 0 there; the pair of radios is set
    // from the same byte here.
    p3_->SetRadioIndex({CDialogZT622SettingsPhase3::IDC_BY_AIR, CDialogZT622SettingsPhase3::IDC_TRACK},
                       (zt62x_u8(record, ZT622_S_PHASE_3_FLAGS) & k_phase3_track_bit) != 0 ? 1 : 0);
    // The change programs: their values, the hours of their durations, the radio pair; the
    // "Zmień" boxes start unticked.
    for (const zt622_change_program &p : k_phase2_programs) {
        // The duration row is left out, because its field holds seconds and the edit shows hours;
        // it is handled separately below.
        const zt62x_row rows[] = {p.set, p.end, p.per_day};
        fill_rows(*p2_, rows, record, v);
        const int32_t seconds = zt62x_row_get(record, p.hours);
        // Sets the converted hours with the row's own limits, so a duration of 7200 seconds is
        // shown as 2.
        if (CZT620ValueEdit *e = p2_->Edit(p.hours.control))
            e->SetRange(ZT622DurationHours(seconds), p.hours.min, p.hours.max, p.hours.decimals);
        p2_->SetChecked(p.change_box, false);
        // The stored duration and daily step decide which of the two ways is preselected; the box
        // itself stays unticked until the user asks for a change.
        p2_->SetRadioIndex({p.per_day_radio, p.duration_radio},
                           ZT622OpensOnDuration(seconds, zt62x_row_get(record, p.per_day)) ? 1 : 0);
    }
    // The loop has just given this edit the one-decimal range of its program row, so the scale of
    // the stored humidity mode is put on again. Moving this before the loop would lose it.
    if (CZT620ValueEdit *e = p2_->Edit(1269)) {
        const zt622_rh_scale s = ZT622RhScale(zt62x_u8(record, ZT622_S_PHASE_2_RH_MODE));
        e->SetRange(e->GetValue(), s.min, s.max, s.decimals);
    }

    fill_rows(*p4_, k_phase4_rows, record, v);
    const uint8_t p4 = zt62x_u8(record, ZT622_S_PHASE_4_FLAGS);
    p4_->SetRadioIndex({3825, 3826}, (p4 & k_phase4_soak_on_air) != 0 ? 1 : 0);
    // Inverted on purpose of the flag's meaning: a clear bit shows a ticked box. Store applies the
    // same inversion.
    p4_->SetChecked(3875, (p4 & k_phase4_no_cooling) == 0);

    fill_rows(*p5_, k_phase5_rows, record, v);
    fill_rows(*p6_, k_shiitake_rows, record, v);
    const uint8_t p6 = zt62x_u8(record, ZT622_S_PHASE_6_FLAGS);
    p6_->SetChecked(3735, (p6 & k_phase6_co2) != 0);
    p6_->SetChecked(3736, (p6 & k_phase6_air_cooling) != 0);
    fill_rows(*common_, k_common_rows, record, v);
}

void CDialogZT622Settings::Store(uint8_t *record) const
{
    const int32_t v = version_;
    // Copies what Confirm left in the object; the phase controls are not read here, so their
    // checks must have run before this call.
    const zt622_phase_change &ph = phase_->m_change;
    zt62x_put_i32(record, ZT622_S_PHASE, ph.phase);
    zt62x_put_i32(record, ZT622_S_PHASE_CHANGE, ph.change);
    zt62x_put_i32(record, ZT622_S_PHASE_CHANGE_TIME, ph.change_time);
    const zt622_subphase_change &sub = subphase_->m_change;
    zt62x_put_i32(record, ZT622_S_SUBPHASE, sub.subphase);
    zt62x_put_i32(record, ZT622_S_SUBPHASE_OFF_TIME, sub.off_time);
    zt62x_store_page(*subphase_, k_subphase_rows, record, v);
    // The flags are handled as two 32-bit halves, so bit 46 becomes bit 14 of the upper half: 46 -
    // 32 = 14. The lower mask is 0 and leaves that half alone.
    SetFlagBits64(record, ZT622_S_FLAGS, 0, 1u << (k_gassing_air_only_bit - 32),
                  subphase_->RadioIndex(ZT622_GAS_IDS) == 1);

    zt62x_store_page(*off_, k_phase_off_rows, record, v);
    zt62x_put_u8(record, ZT622_S_PHASE_0_FLAGS, off_->IsChecked(2767) ? k_phase0_preheat : 0);

    store_climate(*p1_, k_climate_flags[0], k_phase1_rows, record, v, 0);
    store_climate(*p2_, k_climate_flags[1], k_phase2_rows, record, v, 0);
    // Bit 2 has no box in the phase 3 table, so the state of the tracking radio is passed in and
    // combined with the boxes.
    store_climate(*p3_, k_climate_flags[2], k_phase3_rows, record, v,
                  p3_->IsChecked(CDialogZT622SettingsPhase3::IDC_TRACK) ? k_phase3_track_bit : 0);
    // Keeps the upper three bits and clears the five program bits, which are set again below for
    // the ticked boxes. With old byte 0xE3 and only the fan box ticked the result is 0xE4.
    uint8_t change = zt62x_u8(record, ZT622_S_PHASE_2_CHANGE) & 0xE0;
    for (const zt622_change_program &p : k_phase2_programs) {
        // A box of a version without the program counts as unticked.
        if (v < p.from_version || !p2_->IsChecked(p.change_box))
            continue;
        change |= uint8_t(1u << p.bit);
        const zt62x_row rows[] = {p.set, p.end, p.per_day};
        zt62x_store_page(*p2_, rows, record, v);
        // The duration is written even when the daily step was chosen, as 0, so an old duration
        // does not remain beside the new step.
        const bool by_time = p2_->RadioIndex({p.per_day_radio, p.duration_radio}) == 1;
        const CZT620ValueEdit *e = p2_->Edit(p.hours.control);
        zt62x_row_set(record, p.hours, by_time && e != nullptr ? ZT622DurationSeconds(e->GetValue()) : 0);
    }
    zt62x_put_u8(record, ZT622_S_PHASE_2_CHANGE, change);

    zt62x_store_page(*p4_, k_phase4_rows, record, v);
    // Bits other than these two are carried over from the record, unlike the phase 6 byte below,
    // which is built from its two boxes alone.
    uint8_t p4 = zt62x_u8(record, ZT622_S_PHASE_4_FLAGS) & uint8_t(~(k_phase4_soak_on_air | k_phase4_no_cooling));
    if (p4_->RadioIndex({3825, 3826}) == 1)
        p4 |= k_phase4_soak_on_air;
    if (!p4_->IsChecked(3875))
        p4 |= k_phase4_no_cooling;
    zt62x_put_u8(record, ZT622_S_PHASE_4_FLAGS, p4);

    zt62x_store_page(*p5_, k_phase5_rows, record, v);
    zt62x_store_page(*p6_, k_shiitake_rows, record, v);
    zt62x_put_u8(record, ZT622_S_PHASE_6_FLAGS,
                 uint8_t((p6_->IsChecked(3735) ? k_phase6_co2 : 0) | (p6_->IsChecked(3736) ? k_phase6_air_cooling : 0)));
    zt62x_store_page(*common_, k_common_rows, record, v);
}

bool RunZT622SettingsSheet(CDeviceGeneric &device, zt622_settings_t &record, bool variant_s,
                           zt622_forced_start &start)
{
    // Cleared before anything else, so a caller that gets false also sees no requested start.
    start = zt622_forced_start{};
    const int32_t version = zt62x_i32(record.bytes, ZT622_S_VERSION);
    CDialogZT622Settings sheet(variant_s, version);
    sheet.SetDisplayName(device.GetDisplayName());
    sheet.Fill(record);
    // The page is chosen from the phase as stored, which is why the sheet must have been built for
    // the same variant and version.
    sheet.SetStartPage(ZT622SettingsStartPage(variant_s, version, zt62x_i32(record.bytes, ZT622_S_PHASE)));
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    // Reached with OK only; after Cancel the record is returned unchanged. The forced start
    // travels in its own output because Store does not put it in the record.
    sheet.Store(record);
    start = sheet.PhasePage().m_change.ForcedStart();
    return true;
}

#include "moc_zt622_settings_sheet.cpp"
