// The ZT624 and ZT626 settings and set-up sheets (zt624_sheets.h).
#include "climate/zt624_sheets.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>

#include <iterator>
#include <memory>
#include <vector>

#include "climate/climate_page.h"
#include "climate/climate_string_ids.h"
#include "device/device_generic.h"
#include "records/zt624_layout.h"
#include "ui/strings.h"
#include "ui_zt624_settings_alarm.h"
#include "ui_zt624_settings_control.h"
#include "ui_zt624_settings_mode.h"
#include "ui_zt624_settings_phase.h"
#include "ui_zt624_settings_phase_ferment.h"
#include "ui_zt624_settings_phase_incubation.h"
#include "ui_zt624_settings_phase_off.h"
#include "ui_zt624_settings_pid.h"
#include "ui_zt624_settings_range.h"
#include "ui_zt624_setup_bmp.h"
#include "ui_zt624_setup_co2.h"
#include "ui_zt624_setup_generic.h"
#include "ui_zt624_setup_inputs.h"
#include "ui_zt624_setup_o2.h"
#include "ui_zt624_setup_relays.h"
#include "ui_zt624_setup_vout.h"
#include "ui_zt626_settings_alarm.h"
#include "ui_zt626_settings_mode.h"
#include "ui_zt626_settings_phase.h"
#include "ui_zt626_settings_phase_off.h"
#include "ui_zt626_settings_phase_work.h"
#include "ui_zt626_settings_pid.h"
#include "ui_zt626_settings_range.h"
#include "ui_zt626_settings_safety.h"
#include "ui_zt626_setup_bmp.h"
#include "ui_zt626_setup_co2.h"
#include "ui_zt626_setup_generic.h"
#include "ui_zt626_setup_inputs.h"
#include "ui_zt626_setup_relays.h"
#include "ui_zt626_setup_vout.h"

// ---- The rules without widgets --------------------------------------------------------------

void zt62x_phase_change::Open(int64_t now)
{
    // A change_time of -1 is the record's mark for "no change pending", so the unpacked flag comes
    // from it alone; the change code beside it is ignored in that case.
    requested = change_time != -1;
    // The index of the at-once/at-a-moment radio pair: a pending change opens on 1, its moment,
    // and a fresh one on 0, at once.
    when = requested ? 1 : 0;
    // With nothing pending the pickers start at the caller's present time; otherwise the 32-bit
    // stored moment is widened to the 64 bits the pickers work in.
    picked = requested ? int64_t(change_time) : now;
    // The list opens on the phase waiting to come, or on the running phase when none waits.
    // Ticking the request and confirming at once therefore changes nothing until another phase is
    // picked.
    chosen = requested ? change : phase;
}

// Folds the choices back into the three values the record holds. There are three outcomes: no
// request clears the pending change; a request at once writes the phase itself and leaves nothing
// pending; a request for a moment leaves the phase alone and sets change_time and change. The page
// calls it after taking its controls, and Store reads the result afterwards.
void zt62x_phase_change::Confirm()
{
    if (!requested) {
        change_time = -1;
        change = 0;
        return;
    }
    // An immediate change is stored as the new current phase, not as a pending change with a past
    // moment. Running phase 0 with item 2 chosen gives phase 2, change_time -1 and change 0.
    if (when == 0) {
        // An empty list selection is -1 and must not reach the record as a phase code, so the
        // phase stays as it was; a pending change is dropped all the same.
        if (chosen >= 0)
            phase = chosen;
        change_time = -1;
        change = 0;
        return;
    }
    // The pickers hold only moments a signed 32-bit time can say.
    change_time = int32_t(picked < zt62x_time_first   ? zt62x_time_first
                          : picked > zt62x_time_last ? zt62x_time_last
                                                      : picked);
    // With no item chosen only the moment is updated, and the change code already held stays.
    if (chosen >= 0)
        change = chosen;
}

// Builds an output's mode word from the chosen function and voltage range. The function takes the
// low six bits and the 2-10 V range sets bit 7: function 5 gives 0x05 for 0-10 V and 0x85 for 2-10
// V. A negative function means that the combo shows no item, which happens for a stored code
// missing from the list.
int32_t zt62x_vout_store(int32_t stored, int function, bool two_to_ten)
{
    if (function < 0) {
        // With no item chosen and the range untouched, the stored word goes back bit for bit, so
        // opening and confirming the page doesn't alter an output whose function the list doesn't
        // know.
        if (two_to_ten == zt62x_vout_two_to_ten(stored))
            return stored;
        // Only the range was changed: the function is taken from the old word, so that the rebuilt
        // word keeps it.
        function = zt62x_vout_function(stored);
    }
    // A rebuilt word holds nothing but the function and the range bit; bit 6 and the bits above 7
    // come out as 0, whatever the stored word had there.
    return int32_t((uint32_t(function) & 0x3Fu) | (two_to_ten ? 0x80u : 0u));
}

// ---- The value rows -------------------------------------------------------------------------

namespace {

using T = zt62x_type;

// Columns of a row: control id, place in the record, stored type, decimals shown, lowest and
// highest value. The limits are in stored units: a T::u8 row with one decimal and a highest value
// of 250 stands for 25.0, since 250.0 as 2500 would not fit the byte.
const zt62x_row zt624_s_phase_0[] = {
    {1268, ZT624_S_PHASE_0_FAN_SET, T::u8, 0, 0, 100},
    {1049, ZT624_S_PHASE_0_AIR_SET, T::u8, 0, 0, 100},
};
// Controls 1885 and 1886 are also driven by zt624_ramp_page, which writes them while its box is
// cleared. The control source of this page is a radio group and so no row; Fill and Store carry it
// separately.
const zt62x_row zt624_s_phase_1[] = {
    {1884, ZT624_S_PHASE_1_T_SET, T::i16, 1, 0, 1000},
    {1885, ZT624_S_PHASE_1_T_STEP, T::i16, 1, 0, 1000},
    {1886, ZT624_S_PHASE_1_T_STOP, T::i16, 1, 0, 1000},
    {1888, ZT624_S_PHASE_1_O2_SET, T::i16, 1, 0, 1000},
    {1882, ZT624_S_PHASE_1_FAN_COEFF, T::u8, 0, 0, 100},
    {1883, ZT624_S_PHASE_1_AIR_COEFF, T::u8, 0, 0, 100},
    {1890, ZT624_S_PHASE_1_T_INLET_COEFF, T::u8, 1, 0, 200},
    {1889, ZT624_S_T_AIR_INLET_MIN, T::i16, 1, 0, 1000},
};
// Control ids are meaningful only within their page: 1888 is the fan setting here but the O2
// setting in the fermentation rows. A row moved to another page's table would write some other
// control's value into its place.
const zt62x_row zt624_s_phase_2[] = {
    {1884, ZT624_S_PHASE_2_T_SET, T::i16, 1, 0, 1000},
    {1885, ZT624_S_PHASE_2_T_STEP, T::i16, 1, 0, 1000},
    {1886, ZT624_S_PHASE_2_T_STOP, T::i16, 1, 0, 1000},
    {2919, ZT624_S_PHASE_2_RH_SET, T::i16, 1, 0, 1000},
    {1888, ZT624_S_PHASE_2_FAN_SET, T::u8, 0, 0, 100},
    {2977, ZT624_S_PHASE_2_FAN_PER_DEGREE, T::u8, 0, 0, 100},
    {2978, ZT624_S_PHASE_2_FAN_LIMIT, T::u8, 0, 0, 100},
    {2983, ZT624_S_COOLER_SAFETY_T, T::i16, 1, 0, 1000},
    {2984, ZT624_S_HEATER_SAFETY_T, T::i16, 1, 0, 1000},
};
const zt62x_row zt624_s_mode[] = {
    {1185, ZT624_S_MAN_OUT_FAN, T::u8, 0, 0, 100},
    {1182, ZT624_S_MAN_OUT_AIR, T::u8, 0, 0, 100},
    {1190, ZT624_S_MAN_OUT_PREHEAT, T::u8, 0, 0, 100},
    {1052, ZT624_S_MAN_OUT_HEATER, T::u8, 0, 0, 100},
    {1053, ZT624_S_MAN_OUT_COOLER, T::u8, 0, 0, 100},
    {1049, ZT624_S_MAN_OUT_HUMIDIFIER, T::u8, 0, 0, 100},
};
// Lower and upper limits are independent rows; nothing in this table ties a minimum to its
// maximum.
const zt62x_row zt624_s_range[] = {
    {1065, ZT624_S_FAN_MIN, T::u8, 0, 0, 100},        {1066, ZT624_S_FAN_MAX, T::u8, 0, 0, 100},
    {1067, ZT624_S_AIR_MIN, T::u8, 0, 0, 100},        {1068, ZT624_S_AIR_MAX, T::u8, 0, 0, 100},
    {1071, ZT624_S_PREHEAT_MIN, T::u8, 0, 0, 100},    {1072, ZT624_S_PREHEAT_MAX, T::u8, 0, 0, 100},
    {1061, ZT624_S_HEATER_MIN, T::u8, 0, 0, 100},     {1062, ZT624_S_HEATER_MAX, T::u8, 0, 0, 100},
    {1063, ZT624_S_COOLER_MIN, T::u8, 0, 0, 100},     {1064, ZT624_S_COOLER_MAX, T::u8, 0, 0, 100},
    {1057, ZT624_S_HUMIDIFIER_MIN, T::u8, 0, 0, 100}, {1058, ZT624_S_HUMIDIFIER_MAX, T::u8, 0, 0, 100},
};
// The two O2 limits are T::u16 and reach 9999, shown as 999.9, while the temperatures stop at
// 1000, shown as 100.0. The ids 1057 and 1056 belong to this page; 1057 is the humidifier minimum
// on the range page.
const zt62x_row zt624_s_alarm[] = {
    {1056, ZT624_S_ALARM_T_COMPOST_UP, T::i16, 1, 0, 1000},
    {1057, ZT624_S_ALARM_T_COMPOST_DOWN, T::i16, 1, 0, 1000},
    {1874, ZT624_S_ALARM_O2_UP, T::u16, 1, 0, 9999},
    {1875, ZT624_S_ALARM_O2_DOWN, T::u16, 1, 0, 9999},
    {1191, ZT624_S_ALARM_DELAY, T::u16, 0, 0, 255},
    {1192, ZT624_S_ALARM_MIN_DURATION, T::u16, 0, 0, 255},
};
// The fermentation loops' gains and times are edited as the stored integers.
const zt62x_row zt624_s_control[] = {
    {1243, ZT624_S_PID_T_KP, T::u16, 0, 0, 9999},  {1244, ZT624_S_PID_T_TI, T::u16, 0, 0, 9999},
    {1245, ZT624_S_PID_T_TD, T::u16, 0, 0, 9999},  {1877, ZT624_S_PID_O2_KP, T::u16, 0, 0, 9999},
    {1878, ZT624_S_PID_O2_TI, T::u16, 0, 0, 9999}, {1879, ZT624_S_PID_O2_TD, T::u16, 0, 0, 9999},
    {1246, ZT624_S_COOL_SPLIT, T::u16, 1, 0, 1000},
};
// Gains have two decimals and start at 1, so the smallest one is 0.01 and the largest 99.99. Gains
// and times can't be set to 0 here, unlike the fermentation loops in zt624_s_control, whose rows
// begin at 0.
const zt62x_row zt624_s_pid[] = {
    {2099, ZT624_S_PID_HEAT_OZK, T::u8, 1, 0, 250},     {2103, ZT624_S_PID_COOL_OZK, T::u8, 1, 0, 250},
    {2096, ZT624_S_PID_HEAT_KP, T::u16, 2, 1, 9999},    {2100, ZT624_S_PID_COOL_KP, T::u16, 2, 1, 9999},
    {2097, ZT624_S_PID_HEAT_TI, T::u16, 0, 1, 9999},    {2101, ZT624_S_PID_COOL_TI, T::u16, 0, 1, 9999},
    {2098, ZT624_S_PID_HEAT_TD, T::u16, 0, 1, 9999},    {2102, ZT624_S_PID_COOL_TD, T::u16, 0, 1, 9999},
    {2092, ZT624_S_T_REVERSE_ERROR, T::u8, 1, 0, 250},  {2093, ZT624_S_T_REVERSE_TIME, T::u16, 0, 0, 60000},
    {2080, ZT624_S_PID_RH_KP, T::u16, 2, 1, 9999},      {2081, ZT624_S_PID_RH_TI, T::u16, 0, 1, 9999},
    {2082, ZT624_S_PID_RH_TD, T::u16, 0, 1, 9999},      {2105, ZT624_S_PID_PREHEAT_KP, T::u16, 2, 1, 9999},
    {2768, ZT624_S_PID_PREHEAT_TI, T::u16, 0, 1, 9999}, {2107, ZT624_S_PID_PREHEAT_TD, T::u16, 0, 1, 9999},
};

const zt62x_row zt626_s_phase_0[] = {
    {1268, ZT626_S_PHASE_0_FAN_SET, T::u8, 0, 0, 100},
    {1049, ZT626_S_PHASE_0_AIR_SET, T::u8, 0, 0, 100},
};
// The fan flags of this phase are two check boxes over single bits and so have no row; Fill and
// Store of the sheet handle them. The pair 3500 and 3501 is also compared by the page's own check,
// which the row limits can't express.
const zt62x_row zt626_s_phase_1[] = {
    {2914, ZT626_S_PHASE_1_T_SET, T::i16, 1, 0, 1000},
    {2915, ZT626_S_PHASE_1_T_HYST_HEAT, T::i16, 1, 0, 1000},
    {2916, ZT626_S_PHASE_1_T_HYST_COOL, T::i16, 1, 0, 1000},
    {2919, ZT626_S_PHASE_1_RH_SET, T::i16, 1, 0, 1000},
    {3068, ZT626_S_PHASE_1_CO2_SET, T::i16, 0, 0, 9999},
    {2920, ZT626_S_PHASE_1_AIRING_PERIOD, T::u16, 0, 0, 1440},
    {3069, ZT626_S_PHASE_1_AIRING_TIME, T::u16, 0, 0, 1440},
    {3073, ZT626_S_PHASE_1_FAN_DELAY, T::u16, 0, 0, 60000},
    {2921, ZT626_S_PHASE_1_T_DEV_ALLOWED, T::i16, 1, 0, 1000},
    {3070, ZT626_S_PHASE_1_T_DEV_COOLING, T::i16, 1, 0, 1000},
    {3500, ZT626_S_PHASE_1_INLET_DEV_ALLOWED, T::i16, 1, 0, 1000},
    {3501, ZT626_S_PHASE_1_INLET_DEV_MAX, T::i16, 1, 0, 1000},
};
const zt62x_row zt626_s_mode[] = {
    {1185, ZT626_S_MAN_OUT_FAN, T::u8, 0, 0, 100},
    {1182, ZT626_S_MAN_OUT_AIR, T::u8, 0, 0, 100},
    {1052, ZT626_S_MAN_OUT_HEATER, T::u8, 0, 0, 100},
    {1053, ZT626_S_MAN_OUT_COOLER, T::u8, 0, 0, 100},
    {1049, ZT626_S_MAN_OUT_HUMIDIFIER, T::u8, 0, 0, 100},
};
const zt62x_row zt626_s_range[] = {
    {1065, ZT626_S_FAN_MIN, T::u8, 0, 0, 100},        {1066, ZT626_S_FAN_MAX, T::u8, 0, 0, 100},
    {1067, ZT626_S_AIR_MIN, T::u8, 0, 0, 100},        {1068, ZT626_S_AIR_MAX, T::u8, 0, 0, 100},
    {1061, ZT626_S_HEATER_MIN, T::u8, 0, 0, 100},     {1062, ZT626_S_HEATER_MAX, T::u8, 0, 0, 100},
    {1063, ZT626_S_COOLER_MIN, T::u8, 0, 0, 100},     {1064, ZT626_S_COOLER_MAX, T::u8, 0, 0, 100},
    {1057, ZT626_S_HUMIDIFIER_MIN, T::u8, 0, 0, 100}, {1058, ZT626_S_HUMIDIFIER_MAX, T::u8, 0, 0, 100},
};
// Ids 3069 and 3070 are temperatures here, while the working-phase page uses the same numbers for
// the airing time and a temperature deviation.
const zt62x_row zt626_s_alarm[] = {
    {3069, ZT626_S_ALARM_T_PRODUCT_UP, T::i16, 1, 0, 1000},
    {3070, ZT626_S_ALARM_T_PRODUCT_DOWN, T::i16, 1, 0, 1000},
    {2372, ZT626_S_ALARM_RH_UP, T::i16, 1, 0, 1000},
    {2373, ZT626_S_ALARM_RH_DOWN, T::i16, 1, 0, 1000},
    {3071, ZT626_S_ALARM_O2_UP, T::u16, 1, 0, 9999},
    {3072, ZT626_S_ALARM_O2_DOWN, T::u16, 1, 0, 9999},
    {1191, ZT626_S_ALARM_DELAY, T::u16, 0, 0, 255},
    {1192, ZT626_S_ALARM_MIN_DURATION, T::u16, 0, 0, 255},
};
// These are the rows that admit negative values: -400 is -40.0 degrees, which is why the stored
// type has to be a signed one. The order within the two pairs is checked by the page, not by the
// limits.
const zt62x_row zt626_s_safety[] = {
    {3496, ZT626_S_SAFETY_T_AIR_CLOSE, T::i16, 1, -400, 1000},
    {3497, ZT626_S_SAFETY_T_AIR_OPEN, T::i16, 1, -400, 1000},
    {3498, ZT626_S_SAFETY_T_FAN_OFF, T::i16, 1, -400, 1000},
    {3499, ZT626_S_SAFETY_T_FAN_ON, T::i16, 1, -400, 1000},
};
// The direction-change time 2093 has no place in the record: it is no row (shown disabled).
const zt62x_row zt626_s_pid[] = {
    {2099, ZT626_S_PID_HEAT_OZK, T::u8, 1, 0, 250},    {2096, ZT626_S_PID_HEAT_KP, T::u16, 2, 1, 9999},
    {2097, ZT626_S_PID_HEAT_TI, T::u16, 0, 1, 9999},   {2098, ZT626_S_PID_HEAT_TD, T::u16, 0, 1, 9999},
    {2103, ZT626_S_PID_COOL_OZK, T::u8, 1, 0, 250},    {2100, ZT626_S_PID_COOL_KP, T::u16, 2, 1, 9999},
    {2101, ZT626_S_PID_COOL_TI, T::u16, 0, 1, 9999},   {2102, ZT626_S_PID_COOL_TD, T::u16, 0, 1, 9999},
    {2092, ZT626_S_T_REVERSE_ERROR, T::u8, 1, 0, 250}, {2080, ZT626_S_PID_RH_KP, T::u16, 2, 1, 9999},
    {2081, ZT626_S_PID_RH_TI, T::u16, 0, 1, 9999},     {2082, ZT626_S_PID_RH_TD, T::u16, 0, 1, 9999},
    {2104, ZT626_S_PID_CO2_KP, T::u16, 0, 1, 9999},
};

// The logging period is the single value row of this page; its lowest value of 10 rules out 0.
const zt62x_row zt624_u_generic[] = {{1287, ZT624_U_LOG_PERIOD, T::u16, 0, 10, 3600}};
// The source starts at 1 but the external source at 0, so only the latter accepts a zero. The mode
// and meter of the page are radio groups and travel outside the rows.
const zt62x_row zt624_u_o2[] = {
    {1212, ZT624_U_O2_SOURCE, T::u8, 0, 1, 99},
    {1213, ZT624_U_O2_MEASURE_TIME, T::u16, 0, 0, 60000},
    {1214, ZT624_U_O2_EXT_SOURCE, T::u8, 0, 0, 99},
};
const zt62x_row zt624_u_co2[] = {
    {1212, ZT624_U_CO2_SOURCE, T::u8, 0, 1, 99},
    {1213, ZT624_U_CO2_MEASURE_TIME, T::u16, 0, 0, 60000},
    {1214, ZT624_U_CO2_EXT_SOURCE, T::u8, 0, 0, 99},
    {1239, ZT624_U_CO2_ANALYSIS_PERIOD, T::u16, 0, 0, 60000},
};
const zt62x_row zt626_u_generic[] = {{1287, ZT626_U_LOG_PERIOD, T::u16, 0, 10, 3600}};
// This time is edited on the relays page, where zt62x_relays_page enables it only while some relay
// has an air-inlet function. A disabled field still has its row.
const zt62x_row zt626_u_relays[] = {{3766, ZT626_U_AIR_INLET_TIME, T::u16, 0, 0, 60000}};
const zt62x_row zt626_u_co2[] = {
    {1212, ZT626_U_CO2_SOURCE, T::u8, 0, 1, 99},
    {1213, ZT626_U_CO2_MEASURE_TIME, T::u16, 0, 0, 60000},
    {1214, ZT626_U_CO2_EXT_SOURCE, T::u8, 0, 0, 99},
    {1239, ZT626_U_CO2_ANALYSIS_PERIOD, T::u16, 0, 0, 60000},
};

// The span refers to the table itself, not to a copy. That holds because the tables have static
// storage; an array local to a function would be gone by the time the caller reads the span.
template <size_t N> std::span<const zt62x_row> rows_of(const zt62x_row (&rows)[N]) { return rows; }

} // namespace

// The sheet's fill and store loops ask for the rows of every page index, so a page without value
// rows must give an empty span, not an error. The phase-change page is such a page: its data
// travels in zt62x_phase_change.
std::span<const zt62x_row> zt624_settings_rows(int page)
{
    switch (page) {
    case CDialogZT624Settings::PAGE_PHASE_0: return rows_of(zt624_s_phase_0);
    case CDialogZT624Settings::PAGE_PHASE_1: return rows_of(zt624_s_phase_1);
    case CDialogZT624Settings::PAGE_PHASE_2: return rows_of(zt624_s_phase_2);
    case CDialogZT624Settings::PAGE_MODE: return rows_of(zt624_s_mode);
    case CDialogZT624Settings::PAGE_RANGE: return rows_of(zt624_s_range);
    case CDialogZT624Settings::PAGE_ALARM: return rows_of(zt624_s_alarm);
    case CDialogZT624Settings::PAGE_CONTROL: return rows_of(zt624_s_control);
    case CDialogZT624Settings::PAGE_PID: return rows_of(zt624_s_pid);
    default: return {};
    }
}

// The phase-change page falls to the default here too. A new page with value edits needs a case in
// this switch, or its edits are neither filled nor stored by the loops.
std::span<const zt62x_row> zt626_settings_rows(int page)
{
    switch (page) {
    case CDialogZT626Settings::PAGE_PHASE_0: return rows_of(zt626_s_phase_0);
    case CDialogZT626Settings::PAGE_PHASE_1: return rows_of(zt626_s_phase_1);
    case CDialogZT626Settings::PAGE_MODE: return rows_of(zt626_s_mode);
    case CDialogZT626Settings::PAGE_RANGE: return rows_of(zt626_s_range);
    case CDialogZT626Settings::PAGE_ALARM: return rows_of(zt626_s_alarm);
    case CDialogZT626Settings::PAGE_SAFETY: return rows_of(zt626_s_safety);
    case CDialogZT626Settings::PAGE_PID: return rows_of(zt626_s_pid);
    default: return {};
    }
}

// Inputs, relays, outputs and actuators have no rows and get the empty span; zt62x_fill_io and
// zt62x_store_io carry them.
std::span<const zt62x_row> zt624_setup_rows(int page)
{
    switch (page) {
    case CDialogZT624Setup::PAGE_GENERIC: return rows_of(zt624_u_generic);
    case CDialogZT624Setup::PAGE_O2: return rows_of(zt624_u_o2);
    case CDialogZT624Setup::PAGE_CO2: return rows_of(zt624_u_co2);
    default: return {};
    }
}

// Unlike the ZT624, the relays page has a row, the air-inlet time, and therefore takes part in
// both the row loops and the io functions.
std::span<const zt62x_row> zt626_setup_rows(int page)
{
    switch (page) {
    case CDialogZT626Setup::PAGE_GENERIC: return rows_of(zt626_u_generic);
    case CDialogZT626Setup::PAGE_RELAYS: return rows_of(zt626_u_relays);
    case CDialogZT626Setup::PAGE_CO2: return rows_of(zt626_u_co2);
    default: return {};
    }
}

// ---- The pages ------------------------------------------------------------------------------

namespace {

// A page over its form.
template <class Form> class zt62x_form_page : public CClimatePage {
  public:
    zt62x_form_page(unsigned idd, QWidget *parent) : CClimatePage(idd, parent), form_(new Form)
    {
        // The controls exist from here on. Derived constructors rely on this: they look controls
        // up by id, fill combos and connect clicks straight after the base constructor has run.
        form_->setupUi(this);
    }

  protected:
    // Owns only the table of pointers to the controls. The widgets themselves are children of the
    // page and are deleted by Qt with it.
    std::unique_ptr<Form> form_;
};

// The phase change page: the names of the phases the list offers, in phase order.
template <class Form> class zt62x_phase_page : public zt62x_form_page<Form> {
  public:
    // A name's position in the list is the phase code stored in the record, so the order of the
    // names is part of the record's format. They are copied into a vector because an
    // initializer_list's array does not outlive the constructor call.
    zt62x_phase_page(unsigned idd, std::initializer_list<unsigned> names, QWidget *parent)
        : zt62x_form_page<Form>(idd, parent), names_(names)
    {
        Form &f = *this->form_;
        // The days a signed 32-bit time reaches; the confirmed moment is held to the range.
        f.id1323->setDateRange(QDateTime::fromSecsSinceEpoch(zt62x_time_first).date(),
                               QDateTime::fromSecsSinceEpoch(zt62x_time_last).date());
        // TakeControls reads the moment from 1324 alone, so a day picked in 1323 has to reach it
        // through this pairing.
        this->PairPickers(f.id1323, f.id1324);
        this->OnClicks({1320, 1321, 1322}, [this] {
            TakeControls();
            UpdateEnabling();
        });
    }
    // Public because the sheet works on it directly: its Fill sets phase, change and change_time
    // before the page is initialised, and its Store reads them after OnApply has confirmed the
    // choices.
    zt62x_phase_change m_change;

  protected:
    // Turns the stored phase data into the controls. The list must be refilled before an item is
    // selected, and Open must run before the controls are set, since they show the values it
    // derives.
    void OnInitDialog() override
    {
        CClimatePage::OnInitDialog();
        Form &f = *this->form_;
        // Clearing first keeps the items from doubling if the form already has some or the page is
        // initialised again; a doubled list would break the match of index and phase code.
        f.id1325->clear();
        for (unsigned id : names_)
            f.id1325->addItem(vqxw::load_string(id));
        const int count = int(names_.size());
        // A phase code that has no name is shown as a question mark. It stays in m_change and is
        // stored unchanged unless an immediate change replaces it.
        f.id1319->setText(m_change.phase >= 0 && m_change.phase < count
                              ? vqxw::load_string(names_[size_t(m_change.phase)])
                              : QStringLiteral("?"));
        m_change.Open(QDateTime::currentSecsSinceEpoch());
        this->SetChecked(1320, m_change.requested);
        this->SetRadioIndex({1321, 1322}, m_change.when);
        f.id1325->setCurrentIndex(m_change.chosen >= 0 && m_change.chosen < count ? m_change.chosen : -1);
        CClimatePage::ShowMoment(f.id1323, f.id1324, m_change.picked);
        UpdateEnabling();
    }
    // The controls must be read before Confirm, because not every edit passes through a click
    // handler: picking another phase or moment doesn't run TakeControls.
    bool OnApply() override
    {
        TakeControls();
        m_change.Confirm();
        return CClimatePage::OnApply();
    }

  private:
    void TakeControls()
    {
        Form &f = *this->form_;
        m_change.requested = this->IsChecked(1320);
        // Only the second radio means "at a moment"; the first one, or none checked, counts as at
        // once.
        m_change.when = this->RadioIndex({1321, 1322}) == 1 ? 1 : 0;
        m_change.chosen = f.id1325->currentIndex();
        m_change.picked = f.id1324->dateTime().toSecsSinceEpoch();
    }
    // Uses the state in m_change, not the controls, so TakeControls or Open must have run just
    // before.
    void UpdateEnabling()
    {
        this->EnableControls({1321, 1322, 1325}, m_change.ChoicesEnabled());
        this->EnableControls({1323, 1324}, m_change.PickersEnabled());
    }
    std::vector<unsigned> names_;
};

// A ZT624 phase page with a temperature ramp: while "Zmieniaj temperaturę ... w czasie" (1893)
// is cleared the change per day (1885) is 0 and the end temperature (1886) the set one (1884).
template <class Form> class zt624_ramp_page : public zt62x_form_page<Form> {
  public:
    // The click handler passes true because the user may have typed a new set temperature that the
    // edit's value doesn't hold yet.
    zt624_ramp_page(unsigned idd, QWidget *parent) : zt62x_form_page<Form>(idd, parent)
    {
        this->OnClicks({1893}, [this] { FollowRamp(true); });
    }

  protected:
    void OnInitDialog() override
    {
        // The tick is derived from the record: any change per day other than 0 means that a ramp
        // is in use. The edit's value is read here, so the sheet must have filled the rows before
        // the page is initialised.
        this->SetChecked(1893, this->Edit(1885)->GetValue() != 0);
        CClimatePage::OnInitDialog();
        FollowRamp(false);
    }

  private:
    // Enables the two ramp fields or, with the box cleared, resets them. With a set temperature of
    // 250 (25.0), the change per day becomes 0 and the end temperature 250. Ticking the box again
    // enables the fields with these values; the earlier ramp is not restored.
    void FollowRamp(bool take_typed)
    {
        const bool ramp = this->IsChecked(1893);
        this->EnableControls({1885, 1886}, ramp);
        if (ramp)
            return;
        CZT620ValueEdit *set = this->Edit(1884);
        // Without this step the end temperature would copy the last parsed value, not the text now
        // in the field. At initialisation it is skipped, as the filled value is already the right
        // one.
        if (take_typed)
            set->ParseText(set->text().toStdString());
        this->Edit(1885)->SetValue(0);
        this->Edit(1886)->SetValue(set->GetValue());
        // SetValue is followed by an explicit UpdateText for both fields, so that the page shows
        // the new numbers.
        this->Edit(1885)->UpdateText();
        this->Edit(1886)->UpdateText();
    }
};

// A page of its own checks on leaving: the first failing (lower, higher, message, equal
// refused) pair of value edits refuses the page.
struct zt62x_order_check {
    // The first two are control ids of value edits on the page, the third the string id of the
    // refusal text.
    unsigned lower, higher, message;
    bool equal_refused;
};

template <class Form> class zt626_checked_page : public zt62x_form_page<Form> {
  public:
    zt626_checked_page(unsigned idd, std::initializer_list<zt62x_order_check> checks, QWidget *parent)
        : zt62x_form_page<Form>(idd, parent), checks_(checks)
    {
    }

  protected:
    // Compares the edits' stored integers, so both fields of a pair must have the same number of
    // decimals. The pairs are tested in the order given and the first failure ends the check, so
    // the user sees one message at a time.
    bool Check() override
    {
        for (const zt62x_order_check &c : checks_) {
            const int32_t lo = this->Edit(c.lower)->GetValue();
            const int32_t hi = this->Edit(c.higher)->GetValue();
            // Equal values depend on the pair: 20 and 20 pass the inlet deviation check, where
            // equal_refused is false, but are refused in the safety pairs, where it is true. A
            // higher value below the lower one is refused in both cases.
            if (hi < lo || (c.equal_refused && hi == lo))
                return this->Refuse(c.message);
        }
        return true;
    }

  private:
    std::vector<zt62x_order_check> checks_;
};

// The ZT626 "PID klimatyzacji": the direction-change time has no field, so it is only shown.
class CDialogZT626SettingsPID : public zt62x_form_page<Ui::CDialogZT626SettingsPID> {
  public:
    static constexpr unsigned IDD = 749;
    explicit CDialogZT626SettingsPID(QWidget *parent = nullptr) : zt62x_form_page(IDD, parent)
    {
        // No row of zt626_s_pid mentions 2093, so the row loops don't touch it and its range has
        // to be set here.
        Edit(2093)->SetRange(0, 0, 60000, 0);
        Edit(2093)->EnableEdit(false);
    }
};

// The combos of a page offered a function list.
template <size_t N>
void zt62x_offer(CClimatePage &page, std::initializer_list<unsigned> combos, const char *const (&list)[N])
{
    // An item's index is the function code stored in the record, so the lists' order is part of
    // the record's format: inserting an entry in the middle would shift the meaning of the codes
    // after it. A combo id the form lacks is skipped.
    for (unsigned id : combos)
        if (auto *c = page.Control<QComboBox>(id)) {
            c->clear();
            for (const char *item : list)
                c->addItem(QString::fromUtf8(item));
        }
}

// A combo's item of a stored code; none for a code no item has.
void zt62x_show_code(const CClimatePage &page, unsigned combo, int32_t code)
{
    // A code outside the list leaves the combo empty instead of showing a wrong function. The
    // store functions treat that empty state as "keep what the record has", so unknown codes
    // survive an edit.
    auto *c = page.Control<QComboBox>(combo);
    c->setCurrentIndex(code >= 0 && code < c->count() ? int(code) : -1);
}
// The code of a combo's item, -1 for none.
int zt62x_chosen(const CClimatePage &page, unsigned combo)
{
    return page.Control<QComboBox>(combo)->currentIndex();
}

// Position i ties three things together: the check box here, the combo at the same position below,
// and probe i in the record, that is bit i of the enabled word and entry i of the input modes. The
// ids have a gap after 2935, so they can't be computed from the first one.
constexpr unsigned zt62x_probe_checks[15] = {2928, 2930, 2932, 2934, 2938, 2940, 2942, 2944,
                                             2946, 2948, 2950, 2952, 2954, 2956, 2958};
constexpr unsigned zt62x_probe_combos[15] = {2929, 2931, 2933, 2935, 2939, 2941, 2943, 2945,
                                             2947, 2949, 2951, 2953, 2955, 2957, 2959};
// Position k is relay entry k of the record; the order must stay that of the record.
constexpr unsigned zt62x_relay_combos[8] = {2533, 2534, 2535, 2536, 2537, 2538, 2539, 2540};
struct zt62x_vout_controls {
    unsigned combo, volts_0_10, volts_2_10;
};
// Row r belongs to output word r. The ids run in threes except for a skipped 1261 between the
// fifth and sixth rows, hence a table and not a formula.
constexpr zt62x_vout_controls zt62x_vout_rows[10] = {
    {1246, 1247, 1248}, {1249, 1250, 1251}, {1252, 1253, 1254}, {1255, 1256, 1257},
    {1258, 1259, 1260}, {1262, 1263, 1264}, {1265, 1266, 1267}, {1268, 1269, 1270},
    {1271, 1272, 1273}, {1274, 1275, 1276}};
// The first two are the radios choosing between the single-code and the eight-code mode of the
// actuators; the third is the combo of the single code.
constexpr unsigned zt62x_pp_mode = 2547, zt62x_mp_mode = 2549, zt62x_pp_combo = 2548;
constexpr unsigned zt62x_mp_combos[8] = {2550, 2558, 2559, 2560, 2561, 2562, 2563, 2564};

template <class Form, size_t N> class zt62x_inputs_page : public zt62x_form_page<Form> {
  public:
    zt62x_inputs_page(unsigned idd, const char *const (&list)[N], QWidget *parent)
        : zt62x_form_page<Form>(idd, parent)
    {
        // These ids must stay the same set as zt62x_probe_combos: a combo missing here would have
        // no items, so zt62x_show_code would leave it empty and its stored code could not be
        // edited.
        zt62x_offer(*this, {2929, 2931, 2933, 2935, 2939, 2941, 2943, 2945, 2947, 2949, 2951, 2953, 2955, 2957, 2959}, list);
    }
};

template <class Form, size_t N> class zt62x_relays_page : public zt62x_form_page<Form> {
  public:
    // air_inlet: the ZT626's opening time, enabled while a relay drives the air inlet.
    zt62x_relays_page(unsigned idd, const char *const (&list)[N], bool air_inlet, QWidget *parent)
        : zt62x_form_page<Form>(idd, parent), air_inlet_(air_inlet)
    {
        zt62x_offer(*this, {2533, 2534, 2535, 2536, 2537, 2538, 2539, 2540}, list);
        // Connected after the lists are offered, so filling the combos doesn't call
        // UpdateEnabling. A page without the air-inlet field gets no connections.
        if (air_inlet_)
            for (unsigned id : zt62x_relay_combos)
                QObject::connect(this->template Control<QComboBox>(id), &QComboBox::currentIndexChanged, this,
                                 [this] { UpdateEnabling(); });
    }

  protected:
    void OnInitDialog() override
    {
        CClimatePage::OnInitDialog();
        // Sets the state from the filled selections; a signal comes only when a combo's index
        // changes, so it can't be relied on for the first showing.
        UpdateEnabling();
    }

  private:
    void UpdateEnabling()
    {
        // The ZT624 page has no use for the field 3766, so the lookup is skipped for it.
        if (!air_inlet_)
            return;
        bool drives = false;
        for (unsigned id : zt62x_relay_combos) {
            const int f = zt62x_chosen(*this, id);
            // 9 and 10 are item positions in the ZT626 relay function list, so reordering that
            // list would need a change here. One relay among the eight with either code is enough
            // to enable the time.
            drives = drives || f == 9 || f == 10;
        }
        this->EnableControls({3766}, drives);
    }
    bool air_inlet_;
};

template <class Form, size_t N> class zt62x_vout_page : public zt62x_form_page<Form> {
  public:
    zt62x_vout_page(unsigned idd, const char *const (&list)[N], QWidget *parent)
        : zt62x_form_page<Form>(idd, parent)
    {
        // The same ids, in the same order, as the combo column of zt62x_vout_rows.
        zt62x_offer(*this, {1246, 1249, 1252, 1255, 1258, 1262, 1265, 1268, 1271, 1274}, list);
    }
};

template <class Form, size_t N> class zt62x_bmp_page : public zt62x_form_page<Form> {
  public:
    zt62x_bmp_page(unsigned idd, const char *const (&list)[N], QWidget *parent)
        : zt62x_form_page<Form>(idd, parent)
    {
        zt62x_offer(*this, {2548, 2550, 2558, 2559, 2560, 2561, 2562, 2563, 2564}, list);
        this->OnClicks({zt62x_pp_mode, zt62x_mp_mode}, [this] { UpdateEnabling(); });
    }

  protected:
    void OnInitDialog() override
    {
        CClimatePage::OnInitDialog();
        UpdateEnabling();
    }

  private:
    // The two modes exclude each other: the single combo is usable in the first, the eight combos
    // in the second. Disabled combos keep their selection, and zt62x_store_io still writes the
    // eight codes.
    void UpdateEnabling()
    {
        const bool pp = this->IsChecked(zt62x_pp_mode);
        this->EnableControls({zt62x_pp_combo}, pp);
        this->EnableControls({2550, 2558, 2559, 2560, 2561, 2562, 2563, 2564}, !pp);
    }
};

class CDialogZT624SetupO2 : public zt62x_form_page<Ui::CDialogZT624SetupO2> {
  public:
    static constexpr unsigned IDD = 687;
    explicit CDialogZT624SetupO2(QWidget *parent = nullptr) : zt62x_form_page(IDD, parent)
    {
        // The meter radios call the handler as well, though only the mode decides the enabling on
        // this page.
        OnClicks({1207, 1208, 1209, 1371, 1368, 1370, 1369}, [this] { UpdateEnabling(); });
    }

  protected:
    void OnInitDialog() override
    {
        CClimatePage::OnInitDialog();
        UpdateEnabling();
    }

  private:
    // 1209 is the third mode radio, index 2 in Fill and Store, so the source, measuring time and
    // external source can be edited only for mode 2.
    void UpdateEnabling() { EnableControls({1212, 1213, 1214}, IsChecked(1209)); }
};

// The order is that of the meter index, not of the ids: index 0 is 1371 and index 1 is 1368.
// Filling and storing share this list so that an index means the same meter in both directions. A
// macro lets the braces be passed straight as an initializer list.
#define ZT62X_METER_RADIOS {1371, 1368, 1370, 1369, 1372, 1373, 1374, 1375}
#define ZT62X_CAL_RADIOS {2233, 2234}

// The CO2 page; calibrates: the page runs the calibration dialog for its two coefficients
// (the ZT624's; the ZT626's record has no place for them, so its button stays disabled).
template <class Form> class zt62x_co2_page : public zt62x_form_page<Form>, public climate_co2_calibration {
  public:
    // The second base holds what the calibration works with: the coefficients, the display name
    // and the reader that the ZT624 set-up sheet sets from outside.
    zt62x_co2_page(unsigned idd, bool calibrates, QWidget *parent)
        : zt62x_form_page<Form>(idd, parent), calibrates_(calibrates)
    {
        this->OnClicks({1207, 1208, 1209, 1371, 1368, 1370, 1369, 1372, 1373, 1374, 1375, 2233, 2234},
                       [this] { UpdateEnabling(); });
        QObject::connect(this->form_->id2219, &QAbstractButton::clicked, this, [this] { OnCalibrate(); });
    }
    void OnCalibrate() { this->RunCO2Calibration(this); }

  protected:
    void OnInitDialog() override
    {
        CClimatePage::OnInitDialog();
        UpdateEnabling();
    }

  private:
    // Enables the source fields by the mode, then settles the calibration radios, then the button.
    // The order matters: the button depends on radio 2234, which the middle step may clear.
    void UpdateEnabling()
    {
        this->EnableControls({1212, 1213, 1214}, this->IsChecked(1209));
        const bool fuji = this->IsChecked(1371);
        // The meter at index 0 goes with the first calibration choice only: it is forced here and
        // the pair then locked, so a choice made earlier for another meter can't stay behind.
        if (fuji)
            this->SetRadioIndex(ZT62X_CAL_RADIOS, 0);
        this->EnableControls(ZT62X_CAL_RADIOS, !fuji);
        // Needs both a page that calibrates and the second calibration radio; on the ZT626 page
        // the first condition is false whatever is chosen.
        this->EnableControls({2219}, calibrates_ && this->IsChecked(2234));
    }
    bool calibrates_;
};

// ---- The pages of the sheets, by the names their controllers' manuals give them -----------

class CDialogZT624SettingsPhase : public zt62x_phase_page<Ui::CDialogZT624SettingsPhase> {
  public:
    // The names are in the order of the phase codes 0, 1 and 2, the same order in which the sheet
    // adds the three phase pages.
    static constexpr unsigned IDD = 695;
    explicit CDialogZT624SettingsPhase(QWidget *parent = nullptr)
        : zt62x_phase_page(IDD, {vqxw::IDS_ZT624_PHASE_OFF, vqxw::IDS_ZT624_PHASE_FERMENT, vqxw::IDS_ZT624_PHASE_INCUBATION}, parent)
    {
    }
};
struct CDialogZT624SettingsPhaseOff : zt62x_form_page<Ui::CDialogZT624SettingsPhaseOff> {
    explicit CDialogZT624SettingsPhaseOff(QWidget *parent = nullptr) : zt62x_form_page(693, parent) {}
};
struct CDialogZT624SettingsPhaseFerment : zt624_ramp_page<Ui::CDialogZT624SettingsPhaseFerment> {
    explicit CDialogZT624SettingsPhaseFerment(QWidget *parent = nullptr) : zt624_ramp_page(694, parent) {}
};
struct CDialogZT624SettingsPhaseIncubation : zt624_ramp_page<Ui::CDialogZT624SettingsPhaseIncubation> {
    explicit CDialogZT624SettingsPhaseIncubation(QWidget *parent = nullptr) : zt624_ramp_page(704, parent) {}
};
struct CDialogZT624SettingsMode : zt62x_form_page<Ui::CDialogZT624SettingsMode> {
    explicit CDialogZT624SettingsMode(QWidget *parent = nullptr) : zt62x_form_page(696, parent) {}
};
struct CDialogZT624SettingsRange : zt62x_form_page<Ui::CDialogZT624SettingsRange> {
    explicit CDialogZT624SettingsRange(QWidget *parent = nullptr) : zt62x_form_page(692, parent) {}
};
struct CDialogZT624SettingsAlarm : zt62x_form_page<Ui::CDialogZT624SettingsAlarm> {
    explicit CDialogZT624SettingsAlarm(QWidget *parent = nullptr) : zt62x_form_page(698, parent) {}
};
struct CDialogZT624SettingsControl : zt62x_form_page<Ui::CDialogZT624SettingsControl> {
    explicit CDialogZT624SettingsControl(QWidget *parent = nullptr) : zt62x_form_page(697, parent) {}
};
struct CDialogZT624SettingsPID : zt62x_form_page<Ui::CDialogZT624SettingsPID> {
    explicit CDialogZT624SettingsPID(QWidget *parent = nullptr) : zt62x_form_page(705, parent) {}
};

class CDialogZT626SettingsPhase : public zt62x_phase_page<Ui::CDialogZT626SettingsPhase> {
  public:
    static constexpr unsigned IDD = 753;
    explicit CDialogZT626SettingsPhase(QWidget *parent = nullptr)
        : zt62x_phase_page(IDD, {vqxw::IDS_ZT624_PHASE_OFF, vqxw::IDS_ZT626_PHASE_WORK}, parent)
    {
    }
};
struct CDialogZT626SettingsPhaseOff : zt62x_form_page<Ui::CDialogZT626SettingsPhaseOff> {
    explicit CDialogZT626SettingsPhaseOff(QWidget *parent = nullptr) : zt62x_form_page(750, parent) {}
};
// The allowed inlet deviation may equal the maximum one but not exceed it.
struct CDialogZT626SettingsPhaseWork : zt626_checked_page<Ui::CDialogZT626SettingsPhaseWork> {
    explicit CDialogZT626SettingsPhaseWork(QWidget *parent = nullptr)
        : zt626_checked_page(752, {{3500, 3501, vqxw::IDS_ZT626_INLET_DEV_ORDER, false}}, parent)
    {
    }
};
struct CDialogZT626SettingsMode : zt62x_form_page<Ui::CDialogZT626SettingsMode> {
    explicit CDialogZT626SettingsMode(QWidget *parent = nullptr) : zt62x_form_page(754, parent) {}
};
struct CDialogZT626SettingsRange : zt62x_form_page<Ui::CDialogZT626SettingsRange> {
    explicit CDialogZT626SettingsRange(QWidget *parent = nullptr) : zt62x_form_page(748, parent) {}
};
struct CDialogZT626SettingsAlarm : zt62x_form_page<Ui::CDialogZT626SettingsAlarm> {
    explicit CDialogZT626SettingsAlarm(QWidget *parent = nullptr) : zt62x_form_page(756, parent) {}
};
// Both pairs must differ: the air-closing temperature has to lie below the opening one, and the
// fan-off temperature below the fan-on one. With equal values both actions would fall on one
// temperature.
struct CDialogZT626SettingsSafety : zt626_checked_page<Ui::CDialogZT626SettingsSafety> {
    explicit CDialogZT626SettingsSafety(QWidget *parent = nullptr)
        : zt626_checked_page(905,
                             {{3496, 3497, vqxw::IDS_ZT626_AIR_OPEN_ORDER, true},
                              {3498, 3499, vqxw::IDS_ZT626_FAN_ON_ORDER, true}},
                             parent)
    {
    }
};

struct CDialogZT624SetupGeneric : zt62x_form_page<Ui::CDialogZT624SetupGeneric> {
    explicit CDialogZT624SetupGeneric(QWidget *parent = nullptr) : zt62x_form_page(688, parent) {}
};
struct CDialogZT624SetupInputs : zt62x_inputs_page<Ui::CDialogZT624SetupInputs, std::size(zt624_input_function_list)> {
    explicit CDialogZT624SetupInputs(QWidget *parent = nullptr) : zt62x_inputs_page(691, zt624_input_function_list, parent) {}
};
// The false leaves out the air-inlet handling, as this form's record has no such time among its
// rows.
struct CDialogZT624SetupRelays : zt62x_relays_page<Ui::CDialogZT624SetupRelays, std::size(zt624_relay_function_list)> {
    explicit CDialogZT624SetupRelays(QWidget *parent = nullptr)
        : zt62x_relays_page(690, zt624_relay_function_list, false, parent)
    {
    }
};
struct CDialogZT624SetupVout : zt62x_vout_page<Ui::CDialogZT624SetupVout, std::size(zt624_output_function_list)> {
    explicit CDialogZT624SetupVout(QWidget *parent = nullptr) : zt62x_vout_page(689, zt624_output_function_list, parent) {}
};
struct CDialogZT624SetupBMP : zt62x_bmp_page<Ui::CDialogZT624SetupBMP, std::size(zt624_output_function_list)> {
    explicit CDialogZT624SetupBMP(QWidget *parent = nullptr) : zt62x_bmp_page(686, zt624_output_function_list, parent) {}
};
struct CDialogZT624SetupCO2 : zt62x_co2_page<Ui::CDialogZT624SetupCO2> {
    explicit CDialogZT624SetupCO2(QWidget *parent = nullptr) : zt62x_co2_page(703, true, parent) {}
};

struct CDialogZT626SetupGeneric : zt62x_form_page<Ui::CDialogZT626SetupGeneric> {
    explicit CDialogZT626SetupGeneric(QWidget *parent = nullptr) : zt62x_form_page(745, parent) {}
};
struct CDialogZT626SetupInputs : zt62x_inputs_page<Ui::CDialogZT626SetupInputs, std::size(zt626_input_function_list)> {
    explicit CDialogZT626SetupInputs(QWidget *parent = nullptr) : zt62x_inputs_page(744, zt626_input_function_list, parent) {}
};
// The true turns on the link between the relay functions and the opening time 3766, which
// zt626_u_relays stores.
struct CDialogZT626SetupRelays : zt62x_relays_page<Ui::CDialogZT626SetupRelays, std::size(zt626_relay_function_list)> {
    explicit CDialogZT626SetupRelays(QWidget *parent = nullptr)
        : zt62x_relays_page(742, zt626_relay_function_list, true, parent)
    {
    }
};
struct CDialogZT626SetupVout : zt62x_vout_page<Ui::CDialogZT626SetupVout, std::size(zt626_output_function_list)> {
    explicit CDialogZT626SetupVout(QWidget *parent = nullptr) : zt62x_vout_page(741, zt626_output_function_list, parent) {}
};
struct CDialogZT626SetupBMP : zt62x_bmp_page<Ui::CDialogZT626SetupBMP, std::size(zt626_output_function_list)> {
    explicit CDialogZT626SetupBMP(QWidget *parent = nullptr) : zt62x_bmp_page(747, zt626_output_function_list, parent) {}
};
struct CDialogZT626SetupCO2 : zt62x_co2_page<Ui::CDialogZT626SetupCO2> {
    explicit CDialogZT626SetupCO2(QWidget *parent = nullptr) : zt62x_co2_page(746, false, parent) {}
};

// ---- Radio groups, bit words and codes of the records -----------------------------------------

// The operating mode's radio pairs: (manual, automatic, bit of control_mode).
struct zt62x_mode_pair {
    // Radio ids of one output; the bit set in the record means automatic, cleared means manual.
    unsigned manual, automatic;
    unsigned bit;
};
// The bit numbers belong to the model: the radios 1035 and 1036 stand for bit 4 here but for bit 2
// in the ZT626's table, so the tables can't be exchanged.
constexpr zt62x_mode_pair zt624_mode_pairs[] = {{1183, 1184, 0}, {1177, 1178, 1}, {1181, 1189, 2},
                                                {1033, 1034, 3}, {1035, 1036, 4}, {1046, 1047, 5}};
constexpr zt62x_mode_pair zt626_mode_pairs[] = {
    {1183, 1184, 0}, {1177, 1178, 1}, {1035, 1036, 2}, {1033, 1034, 3}, {1046, 1047, 4}};

template <size_t N> void zt62x_fill_mode(CClimatePage &page, const zt62x_mode_pair (&pairs)[N], uint32_t mode)
{
    // The bit is used as the index into the pair. A word of 5 (binary 000101) sets the pairs of
    // bits 0 and 2 to automatic and the others to manual.
    for (const zt62x_mode_pair &p : pairs)
        page.SetRadioIndex({p.manual, p.automatic}, (mode >> p.bit) & 1u ? 1 : 0);
}
// The word rebuilt from its pairs alone: every other bit 0.
template <size_t N> uint32_t zt62x_store_mode(const CClimatePage &page, const zt62x_mode_pair (&pairs)[N])
{
    // Starting from 0 drops bits that no pair covers; a pair with neither radio checked is stored
    // as manual.
    uint32_t mode = 0;
    for (const zt62x_mode_pair &p : pairs)
        if (page.IsChecked(p.automatic))
            mode |= 1u << p.bit;
    return mode;
}

// No page of these sheets depends on the controller's version: every row applies.
constexpr int32_t zt62x_any_version = 0;

template <class Sheet, class Rows>
void zt62x_fill_rows(const Sheet &sheet, Rows rows_of_page, const uint8_t *record, int32_t version)
{
    // Relies on Page giving a climate page for each index below PAGE_COUNT, since the pointer is
    // dereferenced at once. Pages without rows are visited with an empty span.
    for (int i = 0; i < Sheet::PAGE_COUNT; ++i)
        zt62x_fill_page(*sheet.Page(i), rows_of_page(i), record, version);
}
template <class Sheet, class Rows>
void zt62x_store_rows(const Sheet &sheet, Rows rows_of_page, uint8_t *record, int32_t version)
{
    // Only the places named by rows are touched, which lets the callers write radio groups and bit
    // words into the same record afterwards.
    for (int i = 0; i < Sheet::PAGE_COUNT; ++i)
        zt62x_store_page(*sheet.Page(i), rows_of_page(i), record, version);
}

// The set-up pages both controllers share, over their places: probes (inputs 8 or 32 bits
// wide), relays, analog outputs and actuators.
struct zt62x_setup_places {
    // Byte offsets into a record; input_bytes tells whether the input modes are single bytes or
    // 32-bit entries, which changes both the step between entries and the access used.
    uint32_t input_mode;
    bool input_bytes;
    uint32_t input_enabled, relay_mode, vout_mode, bus_actuator_mode;
};
// The ZT624 packs its 15 input modes as bytes; a wrong flag here would make neighbouring probes'
// codes run together.
constexpr zt62x_setup_places zt624_setup_places{ZT624_U_INPUT_MODE, true, ZT624_U_INPUT_ENABLED,
                                                ZT624_U_RELAY_MODE, ZT624_U_VOUT_MODE,
                                                ZT624_U_BUS_ACTUATOR_MODE};
constexpr zt62x_setup_places zt626_setup_places{ZT626_U_INPUT_MODE, false, ZT626_U_INPUT_ENABLED,
                                                ZT626_U_RELAY_MODE, ZT626_U_VOUT_MODE,
                                                ZT626_U_BUS_ACTUATOR_MODE};

// Shows the four hardware pages from the record. It must mirror zt62x_store_io place for place, as
// the two share no table beyond the offsets and the control lists.
void zt62x_fill_io(CClimatePage &inputs, CClimatePage &relays, CClimatePage &vout, CClimatePage &bmp,
                   const zt62x_setup_places &at, const uint8_t *record)
{
    const uint32_t enabled = zt62x_u32(record, at.input_enabled);
    for (unsigned i = 0; i < 15; ++i) {
        inputs.SetChecked(zt62x_probe_checks[i], (enabled >> i) & 1u);
        // The entry's distance from the start depends on its width: probe 3 lies 3 bytes in for
        // the ZT624 and 12 bytes in for the ZT626.
        const int32_t code = at.input_bytes ? zt62x_u8(record, at.input_mode + i)
                                            : zt62x_i32(record, at.input_mode + 4 * i);
        zt62x_show_code(inputs, zt62x_probe_combos[i], code);
    }
    for (unsigned k = 0; k < 8; ++k)
        zt62x_show_code(relays, zt62x_relay_combos[k], zt62x_i32(record, at.relay_mode + 4 * k));
    for (unsigned r = 0; r < 10; ++r) {
        const zt62x_vout_controls &c = zt62x_vout_rows[r];
        const int32_t word = zt62x_i32(record, at.vout_mode + 4 * r);
        zt62x_show_code(vout, c.combo, zt62x_vout_function(word));
        vout.SetRadioIndex({c.volts_0_10, c.volts_2_10}, zt62x_vout_two_to_ten(word) ? 1 : 0);
    }
    // The first actuator entry has two roles: 0 selects the eight-code mode, and any other value
    // selects the single-code mode and is itself the function code. The eight codes follow it, so
    // combo k reads entry k + 1, the first one at 4 bytes from the start.
    const int32_t pp = zt62x_i32(record, at.bus_actuator_mode);
    bmp.SetRadioIndex({zt62x_pp_mode, zt62x_mp_mode}, pp != 0 ? 0 : 1);
    zt62x_show_code(bmp, zt62x_pp_combo, pp);
    for (unsigned k = 0; k < 8; ++k)
        zt62x_show_code(bmp, zt62x_mp_combos[k], zt62x_i32(record, at.bus_actuator_mode + 4 * (k + 1)));
}

// A code back into a 32-bit entry; none chosen keeps the entry.
void zt62x_store_code(const CClimatePage &page, unsigned combo, uint8_t *record, uint32_t at)
{
    const int code = zt62x_chosen(page, combo);
    if (code >= 0)
        zt62x_put_i32(record, at, code);
}

// Writes the four pages into the record in place. A combo without a selection leaves its entry
// alone, so codes the lists don't know are kept.
void zt62x_store_io(const CClimatePage &inputs, const CClimatePage &relays, const CClimatePage &vout,
                    const CClimatePage &bmp, const zt62x_setup_places &at, uint8_t *record)
{
    // The word is rebuilt from the 15 boxes, so bits 15 and up become 0. Boxes 0 and 3 alone give
    // 9.
    uint32_t enabled = 0;
    for (unsigned i = 0; i < 15; ++i) {
        if (inputs.IsChecked(zt62x_probe_checks[i]))
            enabled |= 1u << i;
        const int code = zt62x_chosen(inputs, zt62x_probe_combos[i]);
        // Skips only the mode entry; the probe's enabled bit has been taken already and is stored
        // regardless.
        if (code < 0)
            continue;
        if (at.input_bytes)
            zt62x_put_u8(record, at.input_mode + i, uint8_t(code));
        else
            zt62x_put_i32(record, at.input_mode + 4 * i, code);
    }
    zt62x_put_u32(record, at.input_enabled, enabled);
    for (unsigned k = 0; k < 8; ++k)
        zt62x_store_code(relays, zt62x_relay_combos[k], record, at.relay_mode + 4 * k);
    for (unsigned r = 0; r < 10; ++r) {
        const zt62x_vout_controls &c = zt62x_vout_rows[r];
        const uint32_t place = at.vout_mode + 4 * r;
        // The old word is read from the same place before it is overwritten, because
        // zt62x_vout_store needs it when the combo shows no item.
        zt62x_put_i32(record, place,
                      zt62x_vout_store(zt62x_i32(record, place), zt62x_chosen(vout, c.combo),
                                       vout.IsChecked(c.volts_2_10)));
    }
    // The 0 is what zt62x_fill_io recognises as the eight-code mode, so it must be written even
    // though the single combo may still show a function.
    if (bmp.IsChecked(zt62x_mp_mode))
        zt62x_put_i32(record, at.bus_actuator_mode, 0);
    else
        zt62x_store_code(bmp, zt62x_pp_combo, record, at.bus_actuator_mode);
    // Stored in either mode, so the eight functions are not lost while the single-code mode is in
    // use.
    for (unsigned k = 0; k < 8; ++k)
        zt62x_store_code(bmp, zt62x_mp_combos[k], record, at.bus_actuator_mode + 4 * (k + 1));
}

// The CO2 page's mode, direction and meter.
struct zt62x_co2_places {
    uint32_t mode, dir, meter;
};

void zt62x_fill_co2(CClimatePage &page, const zt62x_co2_places &at, const uint8_t *record)
{
    page.SetRadioIndex({1207, 1208, 1209}, zt62x_u8(record, at.mode));
    page.SetRadioIndex({1382, 1383}, zt62x_u8(record, at.dir));
    // One meter byte holds both the meter and the calibration choice; it is split here for two
    // radio groups and joined again by zt62x_store_co2.
    int meter = 0, calibration = 0;
    zt62x_co2_meter_choice(zt62x_u8(record, at.meter), &meter, &calibration);
    page.SetRadioIndex(ZT62X_METER_RADIOS, meter);
    page.SetRadioIndex(ZT62X_CAL_RADIOS, calibration);
}

void zt62x_store_co2(const CClimatePage &page, const zt62x_co2_places &at, uint8_t *record)
{
    zt62x_store_choice(page, {1207, 1208, 1209}, record, at.mode);
    zt62x_store_choice(page, {1382, 1383}, record, at.dir);
    const int meter = page.RadioIndex(ZT62X_METER_RADIOS);
    // With no meter radio checked, the byte is left as it was, because a combined code can't be
    // formed without a meter index.
    if (meter >= 0)
        zt62x_put_u8(record, at.meter, zt62x_co2_meter_code(meter, page.RadioIndex(ZT62X_CAL_RADIOS)));
}

} // namespace

// ---- The sheets -----------------------------------------------------------------------------

CDialogZT624Settings::CDialogZT624Settings(QWidget *parent)
    : vqxw::property_sheet(vqxw::IDS_ZT624_SETTINGS_CAPTION,
                           vqxw::load_string(vqxw::IDS_ZT624_SETTINGS_CAPTION), parent)
{
    // The order of the AddPage calls must follow the PAGE_ constants: rows are looked up by index,
    // and PhaseChange casts the page at PAGE_PHASE without a check. StartPage also counts on the
    // three phase pages coming right after this one.
    AddPage(new CDialogZT624SettingsPhase);
    AddPage(new CDialogZT624SettingsPhaseOff);
    AddPage(new CDialogZT624SettingsPhaseFerment);
    AddPage(new CDialogZT624SettingsPhaseIncubation);
    AddPage(new CDialogZT624SettingsMode);
    AddPage(new CDialogZT624SettingsRange);
    AddPage(new CDialogZT624SettingsAlarm);
    AddPage(new CDialogZT624SettingsControl);
    AddPage(new CDialogZT624SettingsPID);
}

CDialogZT624Settings::~CDialogZT624Settings() = default;

// Gives null for a page that is not a climate page; the callers in this sheet dereference the
// result without testing it.
CClimatePage *CDialogZT624Settings::Page(int index) const
{
    return qobject_cast<CClimatePage *>(GetPage(index));
}

zt62x_phase_change &CDialogZT624Settings::PhaseChange() const
{
    // The cast is unchecked, so PAGE_PHASE must be the index of the phase-change page. The
    // reference is writable even from a const sheet: Fill writes through it and Store reads.
    return static_cast<CDialogZT624SettingsPhase *>(Page(PAGE_PHASE))->m_change;
}

int CDialogZT624Settings::StartPage(const zt624_settings_t &record)
{
    const unsigned phase = zt62x_u8(record.bytes, ZT624_S_PHASE);
    // Opens the sheet on the page of the running phase: phase 0 on page 1, phase 2 on page 3. An
    // unknown code opens the phase-change page, index 0. As the value is unsigned, one comparison
    // covers the whole range.
    return phase <= 2 ? int(phase) + 1 : 0;
}

// Loads the pages before they are shown. The phase data must be in place by then, since the phase
// page derives its controls from it when it is initialised, and the ramp pages derive their tick
// from the filled values.
void CDialogZT624Settings::Fill(const zt624_settings_t &record)
{
    const uint8_t *r = record.bytes;
    zt62x_phase_change &phase = PhaseChange();
    phase.phase = zt62x_u8(r, ZT624_S_PHASE);
    phase.change = zt62x_u8(r, ZT624_S_PHASE_CHANGE);
    phase.change_time = zt62x_i32(r, ZT624_S_PHASE_CHANGE_TIME);
    zt62x_fill_rows(*this, zt624_settings_rows, r, zt62x_any_version);
    Page(PAGE_PHASE_1)->SetRadioIndex({1127, 1128, 1129, 1130}, zt62x_u8(r, ZT624_S_PHASE_1_CTRL_SOURCE));
    Page(PAGE_PHASE_2)->SetRadioIndex({2982, 2976}, zt62x_u8(r, ZT624_S_PHASE_2_T_SOURCE));
    zt62x_fill_mode(*Page(PAGE_MODE), zt624_mode_pairs, zt62x_u32(r, ZT624_S_CONTROL_MODE));
}

// Writes into the record that was read, so bytes that no page edits go back unchanged. The phase
// values are those left by Confirm; a change_time of -1 again means that nothing is pending.
void CDialogZT624Settings::Store(zt624_settings_t &record) const
{
    uint8_t *r = record.bytes;
    const zt62x_phase_change &phase = PhaseChange();
    zt62x_put_u8(r, ZT624_S_PHASE, uint8_t(phase.phase));
    zt62x_put_u8(r, ZT624_S_PHASE_CHANGE, uint8_t(phase.change));
    zt62x_put_i32(r, ZT624_S_PHASE_CHANGE_TIME, phase.change_time);
    zt62x_store_rows(*this, zt624_settings_rows, r, zt62x_any_version);
    zt62x_store_choice(*Page(PAGE_PHASE_1), {1127, 1128, 1129, 1130}, r, ZT624_S_PHASE_1_CTRL_SOURCE);
    zt62x_store_choice(*Page(PAGE_PHASE_2), {2982, 2976}, r, ZT624_S_PHASE_2_T_SOURCE);
    zt62x_put_u32(r, ZT624_S_CONTROL_MODE, zt62x_store_mode(*Page(PAGE_MODE), zt624_mode_pairs));
}

CDialogZT626Settings::CDialogZT626Settings(QWidget *parent)
    : vqxw::property_sheet(vqxw::IDS_ZT624_SETTINGS_CAPTION,
                           vqxw::load_string(vqxw::IDS_ZT624_SETTINGS_CAPTION), parent)
{
    // Index order matters as in the ZT624 sheet, but there are only two phase pages and an extra
    // safety page before the last one.
    AddPage(new CDialogZT626SettingsPhase);
    AddPage(new CDialogZT626SettingsPhaseOff);
    AddPage(new CDialogZT626SettingsPhaseWork);
    AddPage(new CDialogZT626SettingsMode);
    AddPage(new CDialogZT626SettingsRange);
    AddPage(new CDialogZT626SettingsAlarm);
    AddPage(new CDialogZT626SettingsSafety);
    AddPage(new CDialogZT626SettingsPID);
}

CDialogZT626Settings::~CDialogZT626Settings() = default;

CClimatePage *CDialogZT626Settings::Page(int index) const
{
    return qobject_cast<CClimatePage *>(GetPage(index));
}

zt62x_phase_change &CDialogZT626Settings::PhaseChange() const
{
    return static_cast<CDialogZT626SettingsPhase *>(Page(PAGE_PHASE))->m_change;
}

int CDialogZT626Settings::StartPage(const zt626_settings_t &record)
{
    // Read as unsigned, so a negative stored phase becomes a large number and falls to page 0 with
    // the other unknown codes.
    const uint32_t phase = zt62x_u32(record.bytes, ZT626_S_PHASE);
    return phase <= 1 ? int(phase) + 1 : 0;
}

// Phase and pending phase are 32-bit entries here, where the ZT624 keeps them in single bytes; the
// accessors of the two sheets can't be interchanged.
void CDialogZT626Settings::Fill(const zt626_settings_t &record)
{
    const uint8_t *r = record.bytes;
    zt62x_phase_change &phase = PhaseChange();
    phase.phase = zt62x_i32(r, ZT626_S_PHASE);
    phase.change = zt62x_i32(r, ZT626_S_PHASE_CHANGE);
    phase.change_time = zt62x_i32(r, ZT626_S_PHASE_CHANGE_TIME);
    zt62x_fill_rows(*this, zt626_settings_rows, r, zt62x_any_version);
    zt62x_fill_mode(*Page(PAGE_MODE), zt626_mode_pairs, zt62x_u32(r, ZT626_S_CONTROL_MODE));
    const uint8_t flags = zt62x_u8(r, ZT626_S_PHASE_1_FAN_FLAGS);
    Page(PAGE_PHASE_1)->SetChecked(3077, flags & 1u);
    Page(PAGE_PHASE_1)->SetChecked(2692, flags & 2u);
}

void CDialogZT626Settings::Store(zt626_settings_t &record) const
{
    uint8_t *r = record.bytes;
    const zt62x_phase_change &phase = PhaseChange();
    zt62x_put_i32(r, ZT626_S_PHASE, phase.phase);
    zt62x_put_i32(r, ZT626_S_PHASE_CHANGE, phase.change);
    zt62x_put_i32(r, ZT626_S_PHASE_CHANGE_TIME, phase.change_time);
    zt62x_store_rows(*this, zt626_settings_rows, r, zt62x_any_version);
    zt62x_put_u32(r, ZT626_S_CONTROL_MODE, zt62x_store_mode(*Page(PAGE_MODE), zt626_mode_pairs));
    // Bits 0 and 1 from their boxes, the others as they were.
    uint8_t flags = zt62x_u8(r, ZT626_S_PHASE_1_FAN_FLAGS) & uint8_t(~3u);
    // Bits 0 and 1 were cleared above, so a box only has to add its bit. A stored 0x85 with the
    // first box cleared and the second ticked becomes 0x84 and then 0x86.
    if (Page(PAGE_PHASE_1)->IsChecked(3077))
        flags |= 1u;
    if (Page(PAGE_PHASE_1)->IsChecked(2692))
        flags |= 2u;
    zt62x_put_u8(r, ZT626_S_PHASE_1_FAN_FLAGS, flags);
}

CDialogZT624Setup::CDialogZT624Setup(CDeviceGeneric *device, uint32_t version, QWidget *parent)
    : vqxw::property_sheet(vqxw::IDS_ZT624_SETUP_CAPTION, vqxw::load_string(vqxw::IDS_ZT624_SETUP_CAPTION),
                           parent),
      device_(device), version_(version)
{
    AddPage(new CDialogZT624SetupGeneric);
    AddPage(new CDialogZT624SetupInputs);
    AddPage(new CDialogZT624SetupRelays);
    AddPage(new CDialogZT624SetupVout);
    AddPage(new CDialogZT624SetupBMP);
    AddPage(new CDialogZT624SetupO2);
    auto *co2 = new CDialogZT624SetupCO2;
    // The sheet can be made without a device; the CO2 page then keeps its initial name.
    if (device_ != nullptr)
        co2->m_name = device_->GetDisplayName();
    AddPage(co2);
}

CDialogZT624Setup::~CDialogZT624Setup() = default;

CClimatePage *CDialogZT624Setup::Page(int index) const
{
    return qobject_cast<CClimatePage *>(GetPage(index));
}

// The coefficients have no value edits of their own: they live in the CO2 page, come in through
// SetCalibration and may be replaced by the calibration dialog before Store fetches them.
int CDialogZT624Setup::CalibrationA() const
{
    return static_cast<CDialogZT624SetupCO2 *>(Page(PAGE_CO2))->m_cal_a;
}

int CDialogZT624Setup::CalibrationB() const
{
    return static_cast<CDialogZT624SetupCO2 *>(Page(PAGE_CO2))->m_cal_b;
}

void CDialogZT624Setup::SetCalibration(int a, int b)
{
    auto *co2 = static_cast<CDialogZT624SetupCO2 *>(Page(PAGE_CO2));
    co2->m_cal_a = a;
    co2->m_cal_b = b;
}

// Passes a callback and its argument to the CO2 page, which keeps the bare pointers. The argument
// must therefore stay valid for as long as the page may call the reader.
void CDialogZT624Setup::SetCO2Reader(uint16_t (*reader)(void *argument), void *argument)
{
    auto *co2 = static_cast<CDialogZT624SetupCO2 *>(Page(PAGE_CO2));
    co2->m_reader = reader;
    co2->m_reader_argument = argument;
}

// The value rows come first, then the groups that rows can't describe: combos, radios and the
// calibration pair. The parts write to separate controls.
void CDialogZT624Setup::Fill(const zt624_setup_t &record)
{
    const uint8_t *r = record.bytes;
    zt62x_fill_rows(*this, zt624_setup_rows, r, zt62x_any_version);
    zt62x_fill_io(*Page(PAGE_INPUTS), *Page(PAGE_RELAYS), *Page(PAGE_VOUT), *Page(PAGE_BMP),
                  zt624_setup_places, r);
    CClimatePage &o2 = *Page(PAGE_O2);
    o2.SetRadioIndex({1207, 1208, 1209}, zt62x_u8(r, ZT624_U_O2_MODE));
    o2.SetRadioIndex({1371, 1368, 1370, 1369}, zt62x_u8(r, ZT624_U_O2_METER));
    zt62x_fill_co2(*Page(PAGE_CO2), {ZT624_U_CO2_MODE, ZT624_U_CO2_DIR, ZT624_U_CO2_METER}, r);
    SetCalibration(zt62x_i16(r, ZT624_U_CO2_CAL_A), zt62x_i16(r, ZT624_U_CO2_CAL_B));
}

void CDialogZT624Setup::Store(zt624_setup_t &record) const
{
    uint8_t *r = record.bytes;
    zt62x_store_rows(*this, zt624_setup_rows, r, zt62x_any_version);
    zt62x_store_io(*Page(PAGE_INPUTS), *Page(PAGE_RELAYS), *Page(PAGE_VOUT), *Page(PAGE_BMP),
                   zt624_setup_places, r);
    const CClimatePage &o2 = *Page(PAGE_O2);
    zt62x_store_choice(o2, {1207, 1208, 1209}, r, ZT624_U_O2_MODE);
    zt62x_store_choice(o2, {1371, 1368, 1370, 1369}, r, ZT624_U_O2_METER);
    zt62x_store_co2(*Page(PAGE_CO2), {ZT624_U_CO2_MODE, ZT624_U_CO2_DIR, ZT624_U_CO2_METER}, r);
    // The page holds plain integers while the record has 16-bit signed places, so the values are
    // narrowed here.
    zt62x_put_i16(r, ZT624_U_CO2_CAL_A, int16_t(CalibrationA()));
    zt62x_put_i16(r, ZT624_U_CO2_CAL_B, int16_t(CalibrationB()));
}

CDialogZT626Setup::CDialogZT626Setup(CDeviceGeneric *device, uint32_t version, QWidget *parent)
    : vqxw::property_sheet(vqxw::IDS_ZT624_SETUP_CAPTION, vqxw::load_string(vqxw::IDS_ZT624_SETUP_CAPTION),
                           parent),
      device_(device), version_(version)
{
    // No display name is handed to the CO2 page, unlike in the ZT624 sheet: this one doesn't
    // calibrate, so the name isn't needed.
    AddPage(new CDialogZT626SetupGeneric);
    AddPage(new CDialogZT626SetupInputs);
    AddPage(new CDialogZT626SetupRelays);
    AddPage(new CDialogZT626SetupVout);
    AddPage(new CDialogZT626SetupBMP);
    AddPage(new CDialogZT626SetupCO2);
}

CDialogZT626Setup::~CDialogZT626Setup() = default;

CClimatePage *CDialogZT626Setup::Page(int index) const
{
    return qobject_cast<CClimatePage *>(GetPage(index));
}

void CDialogZT626Setup::Fill(const zt626_setup_t &record)
{
    const uint8_t *r = record.bytes;
    zt62x_fill_rows(*this, zt626_setup_rows, r, zt62x_any_version);
    // The source of the outside values is a group of three radios whose index is the stored byte;
    // Store lists the ids in the same order.
    Page(PAGE_GENERIC)->SetRadioIndex({3074, 3075, 3076}, zt62x_u8(r, ZT626_U_OUTSIDE_RHT_SOURCE));
    zt62x_fill_io(*Page(PAGE_INPUTS), *Page(PAGE_RELAYS), *Page(PAGE_VOUT), *Page(PAGE_BMP),
                  zt626_setup_places, r);
    zt62x_fill_co2(*Page(PAGE_CO2), {ZT626_U_CO2_MODE, ZT626_U_CO2_DIR, ZT626_U_CO2_METER}, r);
}

// Mirrors Fill step by step; a group added to one of them has to be added to the other, or an edit
// is shown but not saved.
void CDialogZT626Setup::Store(zt626_setup_t &record) const
{
    uint8_t *r = record.bytes;
    zt62x_store_rows(*this, zt626_setup_rows, r, zt62x_any_version);
    zt62x_store_choice(*Page(PAGE_GENERIC), {3074, 3075, 3076}, r, ZT626_U_OUTSIDE_RHT_SOURCE);
    zt62x_store_io(*Page(PAGE_INPUTS), *Page(PAGE_RELAYS), *Page(PAGE_VOUT), *Page(PAGE_BMP),
                   zt626_setup_places, r);
    zt62x_store_co2(*Page(PAGE_CO2), {ZT626_U_CO2_MODE, ZT626_U_CO2_DIR, ZT626_U_CO2_METER}, r);
}

// ---- The runs -------------------------------------------------------------------------------

bool RunZT624SettingsSheet(CDeviceGeneric &device, zt624_settings_t &record)
{
    CDialogZT624Settings sheet;
    // The start page depends on the record as read from the controller, so it is set before the
    // run, while the record is still unedited.
    sheet.SetStartPage(CDialogZT624Settings::StartPage(record));
    return ClimateRunMadeSheet(sheet, device, record);
}

bool RunZT626SettingsSheet(CDeviceGeneric &device, zt626_settings_t &record)
{
    CDialogZT626Settings sheet;
    sheet.SetStartPage(CDialogZT626Settings::StartPage(record));
    return ClimateRunMadeSheet(sheet, device, record);
}

bool RunZT624SetupSheet(CDeviceGeneric &device, zt624_setup_t &record, uint32_t version)
{
    // The version only travels into the sheet's member; the row functions are given
    // zt62x_any_version, so it doesn't hide or show any value.
    CDialogZT624Setup sheet(&device, version);
    return ClimateRunMadeSheet(sheet, device, record);
}

bool RunZT626SetupSheet(CDeviceGeneric &device, zt626_setup_t &record, uint32_t version)
{
    CDialogZT626Setup sheet(&device, version);
    return ClimateRunMadeSheet(sheet, device, record);
}

#include "moc_zt624_sheets.cpp"
