/*
 * Edits the advanced settings of a ZT622 record through a sheet of pages chosen by the record's
 * version. Static tables tie control ids to record fields, ranges and flag bits; Fill walks them
 * to load a page and Store walks them again to write it back, so a table row serves both
 * directions. OnInitDialog hides or disables what the version or the equipment lacks, and
 * UpdateEnabling follows the boxes and radios afterwards. Fill has to run before a page's
 * OnInitDialog, since the enabling is worked out from the filled controls. Store changes the
 * record in place, so what a page leaves out keeps the value it had.
 */
#include "climate/zt622_advanced_sheet.h"

#include <QGridLayout>
#include <QLayoutItem>
#include <QWidget>

#include <cstring>

#include "climate/climate_string_ids.h"
#include "climate/zt622_regulation_pages.h"
#include "device/device_generic.h"
#include "records/zt622_layout.h"
#include "ui/strings.h"
#include "ui_zt622_adv_air.h"
#include "ui_zt622_adv_alarm.h"
#include "ui_zt622_adv_mode.h"
#include "ui_zt622_adv_safety.h"

using t = zt62x_type;

// ---- Record rules -----------------------------------------------------------------------------

std::vector<unsigned> zt622_adv_page_ids(int32_t version)
{
    // The order is that of the AddPage calls in the CDialogZT622Adv constructor, and the two must
    // be changed together. Version 14 gives 4 + 1 + 2 = 7 pages, version 15 gives 4 + 2 + 2 = 8.
    std::vector<unsigned> ids = {CDialogZT622AdvMode::IDD, CDialogZT622AdvAlarm::IDD,
                                 CDialogZT622AdvAir::IDD, CDialogZT622AdvSafety::IDD};
    if (version >= 15) {
        ids.push_back(CDialogZT622AdvRegTemp::IDD);
        ids.push_back(CDialogZT622AdvRegRH::IDD);
    } else {
        ids.push_back(CDialogZT622AdvRegOld::IDD);
    }
    ids.push_back(CDialogZT622AdvRegGas::IDD);
    ids.push_back(CDialogZT622AdvRegPressure::IDD);
    return ids;
}

namespace {

// In the order of the form's rows (grid row = index + 1, under the column headings).
const zt622_output_row k622_outputs[] = {
    {1048, 1051, 1, 1050, 1059, 1060, 0, INT32_MIN},           // "Osuszanie:"
    {1046, 1047, 0, 1049, 1057, 1058, 0, INT32_MIN},           // "Nawilżanie:"
    {1054, 1055, 31, 1056, 1073, 1074, 0x200000, 14},          // "Nawilżanie parowe:"
    {1081, 1082, 37, 1083, 1084, 1085, 0x800000, 20},          // "Nawilżanie posadzkowe:"
    {1181, 1189, 21, 1190, 1071, 1072, 0x10, INT32_MIN},       // "Nagrzewnica wstępna:"
    {2575, 2576, 8, 2577, 2578, 2579, 0x20, INT32_MIN},        // "Dodatkowy wym. ciepła:"
    {1035, 1036, 3, 1053, 1063, 1064, 0, INT32_MIN},           // "Chłodnica:"
    {1033, 1034, 2, 1052, 1061, 1062, 0, INT32_MIN},           // "Nagrzewnica:"
    {1179, 1180, 4, 1186, 1069, 1070, 0x40, INT32_MIN},        // "Para:"
    {1177, 1178, 6, 1182, 1067, 1068, 0x80, INT32_MIN},        // "Dopływ powietrza zew.:"
    {1183, 1184, 5, 1185, 1065, 1066, 0x100, INT32_MIN},       // "Wentylacja główna:"
    {1195, 1196, 10, 1197, 1077, 1078, 0x400, INT32_MIN},      // "Dod. dopływ św. powietrza:"
    {1188, 1193, 24, 1194, 1075, 1076, 0x200, INT32_MIN},      // "Wentylacja wyciągowa:"
    {1191, 1198, 26, 1199, 1079, 1080, 0x800, INT32_MIN},      // "Wentylacja zbiorcza:"
    {1192, 1200, 28, 0, 0, 0, 0x100000, INT32_MIN},            // "Wybór dolotu powietrza:"
};
// Indices into k622_outputs, counted from 0: 10 is "Wentylacja główna:" and 14 is "Wybór dolotu
// powietrza:". Inserting or moving a row above them means changing these too.
constexpr size_t k622_main_fan_row = 10;
constexpr size_t k622_air_intake_row = 14;
// The columns of a row: label, radios, manual value, "%", minimum, "%", maximum, "%", and the
// main ventilation's threshold with its "%".
constexpr int k622_col_manual_unit = 3, k622_col_threshold = 8, k622_col_count = 10;

// An output percentage: one unsigned byte, limited to 0..100.
#define Z622_PCT(id, field) {id, field, t::u8, 0, 0, 100}
// The ids repeat the value, min and max ids of k622_outputs: that table drives showing and
// enabling, this one loading and storing, so a new output needs an entry in both. The air intake
// row has no numbers (its ids are 0) and so no entry here; its position goes through two radios in
// Fill and Store.
const zt62x_row k622_mode_rows[] = {
    Z622_PCT(1050, ZT622_S_DEHUMID_MANUAL),     Z622_PCT(1059, ZT622_S_DEHUMID_MIN),     Z622_PCT(1060, ZT622_S_DEHUMID_MAX),
    Z622_PCT(1049, ZT622_S_HUMID_MANUAL),       Z622_PCT(1057, ZT622_S_HUMID_MIN),       Z622_PCT(1058, ZT622_S_HUMID_MAX),
    Z622_PCT(1056, ZT622_S_STEAM_HUMID_MANUAL), Z622_PCT(1073, ZT622_S_STEAM_HUMID_MIN), Z622_PCT(1074, ZT622_S_STEAM_HUMID_MAX),
    Z622_PCT(1083, ZT622_S_FLOOR_HUMID_MANUAL), Z622_PCT(1084, ZT622_S_FLOOR_HUMID_MIN), Z622_PCT(1085, ZT622_S_FLOOR_HUMID_MAX),
    Z622_PCT(1190, ZT622_S_PREHEATER_MANUAL),   Z622_PCT(1071, ZT622_S_PREHEATER_MIN),   Z622_PCT(1072, ZT622_S_PREHEATER_MAX),
    Z622_PCT(2577, ZT622_S_AUX_EXCHANGER_MANUAL), Z622_PCT(2578, ZT622_S_AUX_EXCHANGER_MIN), Z622_PCT(2579, ZT622_S_AUX_EXCHANGER_MAX),
    Z622_PCT(1053, ZT622_S_COOLER_MANUAL),      Z622_PCT(1063, ZT622_S_COOLER_MIN),      Z622_PCT(1064, ZT622_S_COOLER_MAX),
    Z622_PCT(1052, ZT622_S_HEATER_MANUAL),      Z622_PCT(1061, ZT622_S_HEATER_MIN),      Z622_PCT(1062, ZT622_S_HEATER_MAX),
    Z622_PCT(1186, ZT622_S_STEAM_MANUAL),       Z622_PCT(1069, ZT622_S_STEAM_MIN),       Z622_PCT(1070, ZT622_S_STEAM_MAX),
    Z622_PCT(1182, ZT622_S_FRESH_AIR_MANUAL),   Z622_PCT(1067, ZT622_S_FRESH_AIR_MIN),   Z622_PCT(1068, ZT622_S_FRESH_AIR_MAX),
    Z622_PCT(1185, ZT622_S_MAIN_FAN_MANUAL),    Z622_PCT(1065, ZT622_S_MAIN_FAN_MIN),    Z622_PCT(1066, ZT622_S_MAIN_FAN_MAX),
    Z622_PCT(1197, ZT622_S_AUX_FRESH_AIR_MANUAL), Z622_PCT(1077, ZT622_S_AUX_FRESH_AIR_MIN), Z622_PCT(1078, ZT622_S_AUX_FRESH_AIR_MAX),
    Z622_PCT(1194, ZT622_S_EXHAUST_FAN_MANUAL), Z622_PCT(1075, ZT622_S_EXHAUST_FAN_MIN), Z622_PCT(1076, ZT622_S_EXHAUST_FAN_MAX),
    Z622_PCT(1199, ZT622_S_COLLECTIVE_FAN_MANUAL), Z622_PCT(1079, ZT622_S_COLLECTIVE_FAN_MIN), Z622_PCT(1080, ZT622_S_COLLECTIVE_FAN_MAX),
    Z622_PCT(ZT622_IDC_MAIN_FAN_THRESHOLD, ZT622_S_MAIN_FAN_THRESHOLD),
};
#undef Z622_PCT

// Limits come in high and low pairs, and no order between the two of a pair is checked on this
// page. The ids are the page's own: 1054, for one, is also a radio of the outputs page.
const zt62x_row k622_alarm_rows[] = {
    {1054, ZT622_S_ALARM_T_AIR_HI, t::i16, 1, 0, 1000},
    {1055, ZT622_S_ALARM_T_AIR_LO, t::i16, 1, 0, 1000},
    {1056, ZT622_S_ALARM_T_SUBSTRATE_HI, t::i16, 1, 0, 1000},
    {1057, ZT622_S_ALARM_T_SUBSTRATE_LO, t::i16, 1, 0, 1000},
    {1051, ZT622_S_ALARM_RH_HI, t::i16, 1, 0, 1000},
    {1052, ZT622_S_ALARM_RH_LO, t::i16, 1, 0, 1000},
    {1189, ZT622_S_ALARM_CO2_HI, t::i16, 0, 0, 9999},
    {1190, ZT622_S_ALARM_CO2_LO, t::i16, 0, 0, 9999},
    {1874, ZT622_S_ALARM_O2_HI, t::i16, 1, 0, 1000},
    {1875, ZT622_S_ALARM_O2_LO, t::i16, 1, 0, 1000},
    {1053, ZT622_S_ALARM_PRESSURE_HI, t::i16, 1, 0, 9999},
    {1058, ZT622_S_ALARM_PRESSURE_LO, t::i16, 1, 0, 9999},
    {1193, ZT622_S_ACTUATOR_TOLERANCE, t::u8, 0, 0, 100},
    {1194, ZT622_S_ACTUATOR_TRAVEL_TIME, t::u16, 0, 0, 3600},
    {1191, ZT622_S_ALARM_REPEAT_DELAY, t::u16, 0, 0, 255},
    {1192, ZT622_S_ALARM_MIN_DURATION, t::u16, 0, 0, 60000},
};

// The two deviations keep "only within the deviations" (1843) in bit 15, clear when ticked.
constexpr int32_t k622_outside_bit = 0x8000;
constexpr unsigned IDC_T_DEVIATION = 1242, IDC_RH_DEVIATION = 1243;
// The deviations end at 1000 (0x3E8), far below bit 15, which is why the value and
// k622_outside_bit can share one word.
const zt62x_row k622_air_rows[] = {
    {1244, ZT622_S_AIR_HYSTERESIS, t::u8, 0, 0, 100},
    {IDC_T_DEVIATION, ZT622_S_FRESH_AIR_T_DEVIATION, t::u16, 1, 0, 1000},
    {IDC_RH_DEVIATION, ZT622_S_FRESH_AIR_RH_DEVIATION, t::u16, 1, 0, 1000},
    {1252, ZT622_S_ENTHALPY_FACTOR, t::u16, 1, 0, 60000},
    {1246, ZT622_S_PREHEAT_T_START, t::i16, 1, -500, 1000},
    {1247, ZT622_S_PREHEAT_T_FULL, t::i16, 1, -500, 1000},
    {1250, ZT622_S_PREHEAT_T_SETPOINT, t::i16, 1, -500, 1000},
    {1251, ZT622_S_SAFETY_AIR_POSITION, t::u8, 0, 0, 100},
};
// The position in this list is the byte stored as ZT622_S_FRESH_AIR_PRIORITY: 1179 is 0, 1180 is
// 1, 1181 is 2. Reordering the ids would change the meaning of stored records.
constexpr std::initializer_list<unsigned> k622_priority = {1179, 1180, 1181};
// Positions are the modes of zt622_preheater_mode: 0 off, 1 preheater, 2 precooler.
constexpr std::initializer_list<unsigned> k622_preheater = {2562, 2563, 2564};
// Position 1 (2561) stands for flag 25 set, position 0 (2560) for it clear.
constexpr std::initializer_list<unsigned> k622_control_by = {2560, 2561};
constexpr unsigned k622_flag_preheater = 20, k622_flag_precooler = 42, k622_flag_behind = 25;

const zt62x_row k622_safety_rows[] = {
    {1241, ZT622_S_SAFETY_T_AIR_OPEN, t::i16, 1, -500, 1000},
    {1248, ZT622_S_SAFETY_T_AIR_CLOSE, t::i16, 1, -500, 1000},
    {1070, ZT622_S_SAFETY_T_FAN_OFF, t::i16, 1, -500, 1000},
    {2984, ZT622_S_FORCED_HEATING_T, t::i16, 1, -500, 1000},
    {2983, ZT622_S_FORCED_COOLING_T, t::i16, 1, -500, 1000},
    {2985, ZT622_S_FORCED_EXCHANGER_T, t::i16, 1, -500, 1000},
    {1071, ZT622_S_FREON_T_OFF_START, t::u8, 1, 0, 125},
    {1072, ZT622_S_FREON_T_OFF_FULL, t::u8, 1, 0, 125},
    {1245, ZT622_S_DEHUMID_AC_TIMEOUT, t::u16, 0, 0, 60000},
};
struct safety_check {
    unsigned control, flag;
};
// Pairs of check box and record flag. The constructor, Fill and Store all loop over this table, so
// a box added here is loaded, stored and refreshes the enabling, but its own enabling rule goes
// into UpdateEnabling.
const safety_check k622_safety_checks[] = {{1850, 23}, {1852, 34}, {3407, 22}, {1853, 35}, {1851, 12}};

} // namespace

std::span<const zt622_output_row> zt622_output_rows() { return k622_outputs; }

// Both conditions must hold. "Nawilżanie parowe:" needs bit 0x200000 and version 14, so version 13
// hides it even with the bit set. An equipment mask of 0 means the output does not depend on the
// equipment, and INT32_MIN lets every version through.
bool zt622_output_shown(const zt622_output_row &row, uint32_t equipment, int32_t version)
{
    return (row.equipment == 0 || (equipment & row.equipment) != 0) && version >= row.from_version;
}

// Two flags make three modes: flag 20 clear is 0 whatever flag 42 says; with flag 20 set, flag 42
// chooses between 1 and 2.
int zt622_preheater_mode(const uint8_t *record)
{
    if (!zt622_flag(record, k622_flag_preheater))
        return 0;
    return zt622_flag(record, k622_flag_precooler) ? 2 : 1;
}

void zt622_set_preheater_mode(uint8_t *record, int index)
{
    if (index < 0 || index > 2)
        return; // no button chosen: the bits as read
    // Mode 0 clears flag 20 only. Flag 42 keeps its old value, which zt622_preheater_mode ignores
    // while flag 20 is clear.
    zt622_set_flag(record, k622_flag_preheater, index != 0);
    if (index != 0)
        zt622_set_flag(record, k622_flag_precooler, index == 2);
}

zt622_air_gates zt622_air_gates_for(int32_t version)
{
    // Version 3 gives {true, false, false, false}, version 5 {false, true, false, false}, version
    // 6 {false, true, true, false}, and version 26 opens all four. The first gate is closed for
    // versions 4 to 6 only, so it cannot be written as a single threshold.
    return {version != 4 && version != 5 && version != 6, version >= 4, version >= 6, version >= 26};
}

// ---- "Wyjścia" --------------------------------------------------------------------------------

CDialogZT622AdvMode::CDialogZT622AdvMode(int32_t version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(version), form_(new Ui::CDialogZT622AdvMode)
{
    // setupUi makes the controls, so it has to come before OnClicks, which looks them up by id.
    form_->setupUi(this);
    for (const zt622_output_row &r : k622_outputs)
        OnClicks({r.manual, r.automatic}, [this] { UpdateEnabling(); });
}

CDialogZT622AdvMode::~CDialogZT622AdvMode() = default;

std::span<const zt62x_row> CDialogZT622AdvMode::Rows() { return k622_mode_rows; }

void CDialogZT622AdvMode::Fill(const uint8_t *record)
{
    zt62x_fill_page(*this, k622_mode_rows, record, version_);
    // A set flag means automatic, the second button of the pair; Store reads the pair in the same
    // order.
    for (const zt622_output_row &r : k622_outputs)
        SetRadioIndex({r.manual, r.automatic}, zt622_flag(record, r.flag) ? 1 : 0);
    // Any non-zero byte selects "on", so a stored 5 would come back from Store as 1.
    SetRadioIndex({ZT622_IDC_AIR_INTAKE_OFF, ZT622_IDC_AIR_INTAKE_ON},
                  zt62x_u8(record, ZT622_S_AIR_INTAKE_MANUAL) != 0 ? 1 : 0);
}

void CDialogZT622AdvMode::Store(uint8_t *record) const
{
    zt62x_store_page(*this, k622_mode_rows, record, version_);
    // A pair with no button chosen gives a negative index, and the flag then stays as it was in
    // the record.
    for (const zt622_output_row &r : k622_outputs)
        if (const int mode = RadioIndex({r.manual, r.automatic}); mode >= 0)
            zt622_set_flag(record, r.flag, mode == 1);
    if (const int on = RadioIndex({ZT622_IDC_AIR_INTAKE_OFF, ZT622_IDC_AIR_INTAKE_ON}); on >= 0)
        zt62x_put_u8(record, ZT622_S_AIR_INTAKE_MANUAL, uint8_t(on));
}

void CDialogZT622AdvMode::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    QGridLayout *grid = form_->grid_rows;
    // Shows or hides the columns from..to-1 of one grid row. A grid position may be empty or hold
    // an item without a widget, such as a spacer, hence the two null tests.
    const auto show = [grid](int row, int from, int to, bool on) {
        for (int c = from; c < to; c++)
            if (QLayoutItem *item = grid->itemAtPosition(row, c); item != nullptr && item->widget() != nullptr)
                item->widget()->setVisible(on);
    };
    for (size_t i = 0; i < std::size(k622_outputs); i++) {
        // equipment_ is read here once, so it has to be set before the page is initialised; a
        // later change does not show or hide rows.
        const bool shown = zt622_output_shown(k622_outputs[i], equipment_, version_);
        show(int(i) + 1, 0, k622_col_threshold, shown);
        // The threshold's columns 8 and 9 exist only in the main ventilation's row and need
        // version 33 as well as the row itself being shown.
        if (i == k622_main_fan_row)
            show(int(i) + 1, k622_col_threshold, k622_col_count, shown && version_ >= 33);
    }
    UpdateEnabling();
}

// Manual mode opens the manual value, automatic mode the limits. With neither radio chosen both
// are disabled.
void CDialogZT622AdvMode::UpdateEnabling()
{
    QGridLayout *grid = form_->grid_rows;
    for (size_t i = 0; i < std::size(k622_outputs); i++) {
        const zt622_output_row &r = k622_outputs[i];
        const bool manual = IsChecked(r.manual);
        const bool automatic = IsChecked(r.automatic);
        // This row's value, min and max ids are 0, so it must leave the loop before the code below
        // uses them. Manual mode opens the two position radios instead.
        if (i == k622_air_intake_row) {
            EnableControls({ZT622_IDC_AIR_INTAKE_OFF, ZT622_IDC_AIR_INTAKE_ON}, manual);
            continue;
        }
        EnableControls({r.value}, manual);
        // The "%" label has no id in the table and is found by its place in the grid; row i sits
        // at i + 1 because the headings take row 0.
        if (QLayoutItem *unit = grid->itemAtPosition(int(i) + 1, k622_col_manual_unit); unit && unit->widget())
            unit->widget()->setEnabled(manual);
        // Below version 22 the limits are left as the form and the base class set them, whatever
        // the mode.
        if (version_ >= 22)
            EnableControls({r.min, r.max}, automatic);
        if (i == k622_main_fan_row)
            EnableControls({ZT622_IDC_MAIN_FAN_THRESHOLD}, automatic);
    }
}

// ---- "Alarmy" ---------------------------------------------------------------------------------

CDialogZT622AdvAlarm::CDialogZT622AdvAlarm(int32_t version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(version), form_(new Ui::CDialogZT622AdvAlarm)
{
    form_->setupUi(this);
}

CDialogZT622AdvAlarm::~CDialogZT622AdvAlarm() = default;

std::span<const zt62x_row> CDialogZT622AdvAlarm::Rows() { return k622_alarm_rows; }

void CDialogZT622AdvAlarm::Fill(const uint8_t *record) { zt62x_fill_page(*this, k622_alarm_rows, record, version_); }

void CDialogZT622AdvAlarm::Store(uint8_t *record) const { zt62x_store_page(*this, k622_alarm_rows, record, version_); }

void CDialogZT622AdvAlarm::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    // The oxygen limits need version 18 and the pressure limits version 34. Below that they stay
    // visible but disabled.
    EnableControls({1874, 1875}, version_ >= 18);
    EnableControls({1053, 1058}, version_ >= 34);
}

// ---- "Powietrze" ------------------------------------------------------------------------------

CDialogZT622AdvAir::CDialogZT622AdvAir(int32_t version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(version), gates_(zt622_air_gates_for(version)),
      form_(new Ui::CDialogZT622AdvAir)
{
    form_->setupUi(this);
    // 1179 to 1181 and 2560, 2561 are the radios UpdateEnabling asks about. The preheater radios
    // are not among them, since no enabling depends on them.
    OnClicks({IDC_ONLY_WITHIN, 1179, 1180, 1181, 2560, 2561}, [this] { UpdateEnabling(); });
}

CDialogZT622AdvAir::~CDialogZT622AdvAir() = default;

std::span<const zt62x_row> CDialogZT622AdvAir::Rows() { return k622_air_rows; }

void CDialogZT622AdvAir::Fill(const uint8_t *record)
{
    zt62x_fill_page(*this, k622_air_rows, record, version_);
    // The box is ticked only if bit 15 is clear in both deviations. The bit is then taken off the
    // shown number: 0x8014 shows as 20 and unticks the box. If just one of the two words had the
    // bit, the box is unticked and Store sets it in both.
    bool within = true;
    for (unsigned id : {IDC_T_DEVIATION, IDC_RH_DEVIATION}) {
        CZT620ValueEdit *e = Edit(id);
        within = within && (e->GetValue() & k622_outside_bit) == 0;
        e->SetValue(e->GetValue() & (k622_outside_bit - 1));
    }
    SetChecked(IDC_ONLY_WITHIN, within);
    // From version 28 the priority is not the page's: no button, the byte as read.
    SetRadioIndex(k622_priority, version_ < 28 ? int(zt62x_u8(record, ZT622_S_FRESH_AIR_PRIORITY)) : -1);
    SetRadioIndex(k622_preheater, zt622_preheater_mode(record));
    SetRadioIndex(k622_control_by, zt622_flag(record, k622_flag_behind) ? 1 : 0);
}

void CDialogZT622AdvAir::Store(uint8_t *record) const
{
    // This writes the deviations without bit 15, which is already right for a ticked box. The step
    // below must follow it, or the plain values would overwrite the bit again.
    zt62x_store_page(*this, k622_air_rows, record, version_);
    // For an unticked box the bit goes back into both words: a shown 20 is stored as 0x8014.
    if (!IsChecked(IDC_ONLY_WITHIN))
        for (const zt62x_row &r : k622_air_rows)
            if (r.control == IDC_T_DEVIATION || r.control == IDC_RH_DEVIATION)
                zt62x_row_set(record, r, Edit(r.control)->GetValue() | k622_outside_bit);
    // From version 28 Fill chooses no button, the index is negative and the byte in the record is
    // kept.
    if (const int priority = RadioIndex(k622_priority); priority >= 0)
        zt62x_put_u8(record, ZT622_S_FRESH_AIR_PRIORITY, uint8_t(priority));
    zt622_set_preheater_mode(record, RadioIndex(k622_preheater));
    if (const int by = RadioIndex(k622_control_by); by >= 0)
        zt622_set_flag(record, k622_flag_behind, by == 1);
}

void CDialogZT622AdvAir::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    // 3821 goes together with the three priority radios and is hidden with them from version 28.
    for (unsigned id : {3821u, 1179u, 1180u, 1181u})
        if (QWidget *w = Control(id))
            w->setVisible(version_ < 28);
    // 2564 is the precooler choice. Below version 29 it cannot be picked, but a record that
    // already holds this mode still shows it, and Store writes it back.
    EnableControls({2564}, version_ >= 29);
    UpdateEnabling();
}

void CDialogZT622AdvAir::UpdateEnabling()
{
    // The deviations need both the box and the first priority; the enthalpy factor below needs the
    // third one. As the priority radios exclude each other, these two groups are not open
    // together.
    EnableControls({IDC_T_DEVIATION, IDC_RH_DEVIATION}, IsChecked(IDC_ONLY_WITHIN) && IsChecked(1179));
    EnableControls({1252}, gates_.enthalpy && IsChecked(1181));
    EnableControls({1246, 1247}, IsChecked(2560) && gates_.outside_control);
    EnableControls({1250}, IsChecked(2561) && gates_.setpoint_behind);
    EnableControls({1251}, gates_.safety_position);
}

// Compares the two temperatures of control by the outside air; when that control is not available
// or not chosen, they are not compared.
bool CDialogZT622AdvAir::Check()
{
    if (!gates_.outside_control || !IsChecked(2560))
        return true;
    const int32_t start = Edit(1246)->GetValue(), full = Edit(1247)->GetValue();
    // With 2563 chosen the start may not lie below the full point: 50 and -100 pass, -100 and 50
    // are refused. With 2564 the order is reversed. Equal values pass either way.
    if (IsChecked(2563))
        return start < full ? Refuse(vqxw::IDS_ZT620_PREHEAT_ORDER) : true;
    if (start > full)
        return Refuse(vqxw::IDS_ZT622_PRECOOL_ORDER);
    return true;
}

// ---- "Zabezpieczenia" -------------------------------------------------------------------------

CDialogZT622AdvSafety::CDialogZT622AdvSafety(int32_t version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(version), form_(new Ui::CDialogZT622AdvSafety)
{
    form_->setupUi(this);
    for (const safety_check &c : k622_safety_checks)
        OnClicks({c.control}, [this] { UpdateEnabling(); });
}

CDialogZT622AdvSafety::~CDialogZT622AdvSafety() = default;

std::span<const zt62x_row> CDialogZT622AdvSafety::Rows() { return k622_safety_rows; }

void CDialogZT622AdvSafety::Fill(const uint8_t *record)
{
    zt62x_fill_page(*this, k622_safety_rows, record, version_);
    for (const safety_check &c : k622_safety_checks)
        SetChecked(c.control, zt622_flag(record, c.flag));
    // Kept in a member because UpdateEnabling also runs on clicks, when no record is at hand.
    freon_unit_ = zt622_flag(record, ZT622_FLAG_FREON_UNIT);
}

void CDialogZT622AdvSafety::Store(uint8_t *record) const
{
    // The numbers and all five flags are written, also those of disabled boxes, which therefore
    // have to carry what Fill put into them.
    zt62x_store_page(*this, k622_safety_rows, record, version_);
    for (const safety_check &c : k622_safety_checks)
        zt622_set_flag(record, c.flag, IsChecked(c.control));
}

void CDialogZT622AdvSafety::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    UpdateEnabling();
}

void CDialogZT622AdvSafety::UpdateEnabling()
{
    // 1852 and 1853, with 1022 and 3456 beside them, need version 20. Their temperatures need the
    // version and the tick, as a record of an older version may still have the flag set.
    const bool v20 = version_ >= 20;
    EnableControls({1241, 1248, 1070}, IsChecked(1850));
    EnableControls({1852, 1022}, v20);
    EnableControls({2984}, v20 && IsChecked(1852));
    EnableControls({2983}, IsChecked(3407));
    EnableControls({1853, 3456}, v20);
    EnableControls({2985}, v20 && IsChecked(1853));
    // Without the freon unit the box is disabled, and the two temperatures below it are disabled
    // too, even if the box is ticked.
    EnableControls({1851}, freon_unit_);
    EnableControls({1071, 1072}, freon_unit_ && IsChecked(1851));
}

bool CDialogZT622AdvSafety::Check()
{
    // Checked whatever the boxes say.
    const auto v = [this](unsigned id) { return Edit(id)->GetValue(); };
    // Together with the next test this keeps 1070 <= 1248 <= 1241. Opening at 50, closing at 30
    // and fan off at 20 pass; fan off at 40 is refused. Equal values pass.
    if (v(1241) < v(1248))
        return Refuse(vqxw::IDS_ZT620_AIR_CLOSE_ORDER);
    if (v(1070) > v(1248))
        return Refuse(vqxw::IDS_ZT620_FAN_OFF_ORDER);
    // The start temperature may equal the full one but not lie below it.
    if (v(1071) < v(1072))
        return Refuse(vqxw::IDS_ZT620_FREON_ORDER);
    return true;
}

// ---- The sheet --------------------------------------------------------------------------------

CDialogZT622Adv::CDialogZT622Adv(int32_t version, QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_ZT620_ADVANCED_CAPTION), parent),
      version_(version), mode_(new CDialogZT622AdvMode(version)), alarm_(new CDialogZT622AdvAlarm(version)),
      air_(new CDialogZT622AdvAir(version)), safety_(new CDialogZT622AdvSafety(version)),
      reg_gas_(new CDialogZT622AdvRegGas(version)), reg_pressure_(new CDialogZT622AdvRegPressure(version))
{
    AddPage(mode_);
    AddPage(alarm_);
    AddPage(air_);
    AddPage(safety_);
    // One branch runs, so either reg_temp_ and reg_rh_ or reg_old_ gets a page. Fill and Store
    // test reg_temp_ instead of the version, so the two pages must go on being made together.
    if (version >= 15) {
        AddPage(reg_temp_ = new CDialogZT622AdvRegTemp(version));
        AddPage(reg_rh_ = new CDialogZT622AdvRegRH(version));
    } else {
        AddPage(reg_old_ = new CDialogZT622AdvRegOld(version));
    }
    AddPage(reg_gas_);
    AddPage(reg_pressure_);
    SetStartPage(0);
}

CDialogZT622Adv::~CDialogZT622Adv() = default;

void CDialogZT622Adv::Fill(const zt622_settings_t &record)
{
    const uint8_t *r = record.bytes;
    // Passes the sheet's mask to the only page that uses it, so SetEquipment on the sheet has to
    // come before Fill.
    mode_->SetEquipment(equipment_);
    mode_->Fill(r);
    alarm_->Fill(r);
    air_->Fill(r);
    safety_->Fill(r);
    if (reg_temp_ != nullptr) {
        reg_temp_->Fill(r);
        reg_rh_->Fill(r);
    } else {
        reg_old_->Fill(r);
    }
    reg_gas_->Fill(r);
    reg_pressure_->Fill(r);
}

// The pages write over the given record without clearing it first. Pass the record that was read,
// not an empty one: unchosen radios and a priority from version 28 on keep what is already there.
void CDialogZT622Adv::Store(zt622_settings_t &record) const
{
    uint8_t *r = record.bytes;
    mode_->Store(r);
    alarm_->Store(r);
    air_->Store(r);
    safety_->Store(r);
    if (reg_temp_ != nullptr) {
        reg_temp_->Store(r);
        reg_rh_->Store(r);
    } else {
        reg_old_->Store(r);
    }
    reg_gas_->Store(r);
    reg_pressure_->Store(r);
    // Set on every Store, whether or not a value has changed.
    zt622_set_flag(r, ZT622_FLAG_ADV_STORED, true);
}

bool Zt622RunAdvancedSheetWith(CDeviceGeneric &device, zt622_settings_t &record, uint32_t equipment)
{
    // The version comes from the record itself and fixes the set of pages, so the record must hold
    // its data before this call.
    CDialogZT622Adv sheet(zt622_version(record.bytes));
    // Has to precede the run, in which the mask is handed on to the outputs page.
    sheet.SetEquipment(equipment);
    return ClimateRunMadeSheet(sheet, device, record);
}

bool Zt622RunAdvancedSheet(CDeviceGeneric &device, zt622_settings_t &record)
{
    // For callers without an equipment mask of their own; rows can still be hidden by the record's
    // version.
    return Zt622RunAdvancedSheetWith(device, record, ZT622_EQUIPMENT_ALL);
}

#include "moc_zt622_advanced_sheet.cpp"
