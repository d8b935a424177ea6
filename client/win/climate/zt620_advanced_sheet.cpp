/*
 * Runs the advanced settings of a ZT620 as a sheet of pages chosen by the record's layout version.
 * The sheet's Fill hands the record to each page, whose tables map control numbers to record
 * fields, and Store collects the edits back into the same record. The on/off options share one
 * word, `hw_f`: Store copies it to a local `mode`, lets the pages change their own bits in turn,
 * and writes it back last. Version checks and fitted-equipment bits only disable controls; with
 * the exception of a read-only regulator page, disabled values are still stored.
 */
#include "climate/zt620_advanced_sheet.h"

#include <QAbstractButton>

#include "climate/climate_string_ids.h"
#include "climate/zt620_advanced_old_pages.h"
#include "device/device_generic.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt620_settings_air.h"
#include "ui_zt620_settings_alarm.h"
#include "ui_zt620_settings_mode.h"
#include "ui_zt620_settings_range.h"
#include "ui_zt620_settings_reg.h"

namespace f = zt620a_fields;
using edit_row = zt620_edit_row<zt620a_settings_t>;

namespace {

// The edits of a table filled from the record and stored back into it.
template <size_t N> void fill_edits(CClimatePage &page, const edit_row (&rows)[N], const zt620a_settings_t &record)
{
    // A row whose control isn't on the page is passed over here and in `store_edits` alike, so its
    // field keeps the value it was read with.
    for (const edit_row &r : rows)
        if (CZT620ValueEdit *e = page.Edit(r.control))
            e->SetRange(zt620_get(record, r.field), r.min, r.max, r.decimals);
}

template <size_t N> void store_edits(CClimatePage &page, const edit_row (&rows)[N], zt620a_settings_t &record)
{
    for (const edit_row &r : rows)
        if (CZT620ValueEdit *e = page.Edit(r.control))
            zt620_set(record, r.field, e->GetValue());
}

// Only the bits given change, so options that no page shows pass through `mode` untouched.
void set_bit(uint32_t &mode, uint32_t bit, bool on) { mode = on ? (mode | bit) : (mode & ~bit); }

// ---- "Tryb pracy" ----

struct mode_row {
    // The two radios form one group in this order: index 0 is manual, index 1 automatic, and a set
    // `bit` means automatic.
    unsigned caption, manual, automatic;
    uint32_t bit;
    // The manual output in percent, 0 to 100, enabled only while the manual radio is checked.
    unsigned edit;
    zt620_field<zt620a_settings_t> field;
};
// An index into `k_mode_rows`, used by UpdateEnabling. It has to follow the row with caption 1358
// if rows are added or moved before it.
constexpr unsigned k_precooler_row = 5;
// Control numbers are unique only within a page: 1051 is a radio here and an alarm edit on
// "Alarmy", and 1179 is also an inlet radio on "Powietrze". Look them up through the page they
// belong to.
const mode_row k_mode_rows[] = {
    {1349, 1046, 1047, 1u << 0, 1049, f::man_out_humidifier},
    {1350, 1048, 1051, 1u << 1, 1050, f::man_out_drier},
    {1351, 1033, 1034, 1u << 2, 1052, f::man_out_heater},
    {1352, 1035, 1036, 1u << 3, 1053, f::man_out_cooler},
    {1357, 1181, 1189, 1u << 21, 1190, f::man_out_preheat},
    {1358, 1187, 1191, 1u << 11, 1192, f::man_out_precooler},
    {1353, 1179, 1180, 1u << 4, 1186, f::man_out_steam},
    {1355, 1177, 1178, 1u << 6, 1182, f::man_out_air},
    {1354, 1183, 1184, 1u << 5, 1185, f::man_out_fan},
};

// ---- "Zakres wyjść" ----

struct range_row {
    unsigned caption; // 0: a plain label, always enabled
    // Two whole edits, for the lower and the upper end of an output. The limits of the first edit
    // itself are therefore `min.min` and `min.max`.
    edit_row min, max;
    // The first record version in which the row is enabled; 0 leaves its controls alone.
    unsigned from_version;
};
const range_row k_range_rows[] = {
    {0, {1057, f::humidifier_min, 0, 0, 100}, {1058, f::humidifier_max, 0, 0, 100}, 0},
    {0, {1059, f::drier_min, 0, 0, 100}, {1060, f::drier_max, 0, 0, 100}, 0},
    {0, {1061, f::heater_min, 0, 0, 100}, {1062, f::heater_max, 0, 0, 100}, 0},
    {0, {1063, f::cooler_min, 0, 0, 100}, {1064, f::cooler_max, 0, 0, 100}, 0},
    {2397, {1071, f::preheat_min, 0, 0, 100}, {1072, f::preheat_max, 0, 0, 100}, 6},
    {2396, {1073, f::precooler_min, 0, 0, 100}, {1074, f::precooler_max, 0, 0, 100}, 8},
    {0, {1069, f::steam_min, 0, 0, 100}, {1070, f::steam_max, 0, 0, 100}, 0},
    {0, {1067, f::air_min, 0, 0, 100}, {1068, f::air_max, 0, 0, 100}, 0},
    {0, {1065, f::fan_min, 0, 0, 100}, {1066, f::fan_max, 0, 0, 100}, 0},
};

// ---- "Alarmy" ----

const edit_row k_alarm_rows[] = {
    {1054, f::alarm_t_air_up, 1, 0, 1000},      {1055, f::alarm_t_air_down, 1, 0, 1000},
    {1051, f::alarm_rh_up, 1, 0, 1000},         {1052, f::alarm_rh_down, 1, 0, 1000},
    {1056, f::alarm_t_compost_up, 1, 0, 1000},  {1057, f::alarm_t_compost_down, 1, 0, 1000},
    {1189, f::alarm_co2_up, 0, 0, 9999},        {1190, f::alarm_co2_down, 0, 0, 9999},
    {1191, f::alarm_delay, 0, 0, 255},          {1192, f::alarm_min_duration, 0, 0, 255},
};

// ---- "Regulacja" ----

// The edits with their defaults as shown (scaled), "Czas [s]:" (2093) apart.
struct reg_row {
    edit_row edit;
    // In the units of the edit, so it goes to SetValue without conversion.
    int32_t preset;
};
// A preset is read with its row's decimals: 700 at two decimals is 7.00, and 15 at one decimal is
// 1.5. The gains and the Ti and Td times start at 1, whereas the thresholds may be 0.
const reg_row k_reg_rows[] = {
    {{2099, f::pid_t_thr_up, 1, 0, 250}, 15},    {{2103, f::pid_t_thr_down, 1, 0, 250}, 15},
    {{2096, f::pid_t_kp_up, 2, 1, 9999}, 700},   {{2100, f::pid_t_kp_down, 2, 1, 9999}, 700},
    {{2097, f::pid_t_ti_up, 0, 1, 9999}, 200},   {{2101, f::pid_t_ti_down, 0, 1, 9999}, 200},
    {{2098, f::pid_t_td_up, 0, 1, 9999}, 50},    {{2102, f::pid_t_td_down, 0, 1, 9999}, 50},
    {{2083, f::pid_rh_thr_up, 1, 0, 250}, 50},   {{2087, f::pid_rh_thr_down, 1, 0, 250}, 50},
    {{2080, f::pid_rh_kp_up, 2, 1, 9999}, 700},  {{2084, f::pid_rh_kp_down, 2, 1, 9999}, 700},
    {{2081, f::pid_rh_ti_up, 0, 1, 9999}, 400},  {{2085, f::pid_rh_ti_down, 0, 1, 9999}, 400},
    {{2082, f::pid_rh_td_up, 0, 1, 9999}, 100},  {{2086, f::pid_rh_td_down, 0, 1, 9999}, 100},
    {{2092, f::pid_t_thr_last, 1, 0, 250}, 2},   {{2091, f::pid_rh_thr_last, 1, 0, 250}, 5},
    {{2104, f::pid_co2_kp, 2, 1, 9999}, 250},
};
// Stored as 180, since Store divides the seconds shown by ten.
constexpr int32_t k_thr_time_preset = 1800; // seconds shown
constexpr int32_t k_thr_time_max = 2400;

// ---- "Powietrze" ----

const edit_row k_air_rows[] = {
    {1244, f::ext_param_hist, 0, 0, 100},
    {1246, f::preheat_t_off, 1, -500, 1000},
    {1247, f::preheat_t_on, 1, -500, 1000},
    {1241, f::ac_t_min_open, 1, -500, 1000},
    {1248, f::ac_t_min_close, 1, -500, 1000},
    {1070, f::ac_t_min_fan, 1, -500, 1000},
    {1069, f::cooler_t_set, 1, -500, 1000},
    {1071, f::freon_t_off_start, 1, 0, 125},
    {1072, f::freon_t_off_full, 1, 0, 125},
    {1245, f::heater_off_delay, 0, 0, 3600},
};
// The deviations keep "only within the deviations" (1843) in their bit 15, cleared when ticked.
constexpr int32_t k_outside_bit = 0x8000;
// Kept apart from `k_air_rows` because the plain helpers would show bit 15 as part of the number
// and lose it on storing.
const edit_row k_air_deltas[] = {
    {1242, f::air_t_delta, 1, 0, 1000},
    {1243, f::air_rh_delta, 1, 0, 1000},
};
struct air_check {
    unsigned control;
    uint32_t bit;
};
const air_check k_air_checks[] = {
    {1850, zt620_mode_bits::air_cut_off},
    {1849, zt620_mode_bits::chilled_water_forced},
    {1851, zt620_mode_bits::freon_cut_off},
};

} // namespace

// ---- "Tryb pracy" ----------------------------------------------------------------------------

CDialogZT620SettingsMode::CDialogZT620SettingsMode(unsigned record_version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(record_version), form_(new Ui::CDialogZT620SettingsMode)
{
    form_->setupUi(this);
    // A click on any pair recomputes the whole page, which keeps the version rule for the
    // pre-cooler in one place.
    for (const mode_row &r : k_mode_rows)
        OnClicks({r.manual, r.automatic}, [this] { UpdateEnabling(); });
}

CDialogZT620SettingsMode::~CDialogZT620SettingsMode() = default;

void CDialogZT620SettingsMode::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1349, 1350, 1351, 1352, 1357, 1358, 1353, 1355, 1354});
    UpdateEnabling();
}

void CDialogZT620SettingsMode::Fill(const zt620a_settings_t &record)
{
    for (const mode_row &r : k_mode_rows) {
        // The radios show what the bit says even for a row that UpdateEnabling disables, so Store
        // can put the same bit back.
        SetRadioIndex({r.manual, r.automatic}, (record.hw_f & r.bit) != 0 ? 1 : 0);
        Edit(r.edit)->SetRange(zt620_get(record, r.field), 0, 100, 0);
    }
}

void CDialogZT620SettingsMode::Store(zt620a_settings_t &record, uint32_t &mode)
{
    for (const mode_row &r : k_mode_rows) {
        // With neither radio checked the index isn't 1, and the bit is cleared, which means
        // manual.
        set_bit(mode, r.bit, RadioIndex({r.manual, r.automatic}) == 1);
        // The manual output is stored in automatic mode too, so it isn't lost while unused.
        zt620_set(record, r.field, Edit(r.edit)->GetValue());
    }
    // Set on each store, whatever the radios show.
    mode |= zt620_mode_bits::stored;
}

void CDialogZT620SettingsMode::UpdateEnabling()
{
    const bool precooler = version_ >= 8;
    // Before version 8 the caption and both radios are disabled. The row's edit needs the second
    // test below, as its manual radio may still be checked.
    EnableControls({k_mode_rows[k_precooler_row].caption, k_mode_rows[k_precooler_row].manual,
            k_mode_rows[k_precooler_row].automatic},
           precooler);
    for (size_t i = 0; i < std::size(k_mode_rows); i++) {
        const mode_row &r = k_mode_rows[i];
        EnableControls({r.edit}, IsChecked(r.manual) && (i != k_precooler_row || precooler));
    }
}

// ---- "Zakres wyjść" --------------------------------------------------------------------------

CDialogZT620SettingsRange::CDialogZT620SettingsRange(unsigned record_version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(record_version), form_(new Ui::CDialogZT620SettingsRange)
{
    form_->setupUi(this);
}

CDialogZT620SettingsRange::~CDialogZT620SettingsRange() = default;

void CDialogZT620SettingsRange::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({2301});
    UpdateEnabling();
}

void CDialogZT620SettingsRange::Fill(const zt620a_settings_t &record)
{
    // The braces copy both edits of the row into a list, so one loop body serves the lower and the
    // upper edit.
    for (const range_row &r : k_range_rows)
        for (const edit_row &e : {r.min, r.max})
            Edit(e.control)->SetRange(zt620_get(record, e.field), e.min, e.max, e.decimals);
}

void CDialogZT620SettingsRange::Store(zt620a_settings_t &record)
{
    // Disabled rows too: they give back what they were given.
    for (const range_row &r : k_range_rows)
        for (const edit_row &e : {r.min, r.max})
            zt620_set(record, e.field, Edit(e.control)->GetValue());
}

void CDialogZT620SettingsRange::UpdateEnabling()
{
    // For a version 7 record the pre-heater row is enabled (7 >= 6) and the pre-cooler row is not
    // (7 < 8).
    for (const range_row &r : k_range_rows)
        if (r.from_version != 0)
            EnableControls({r.caption, r.min.control, r.max.control}, version_ >= r.from_version);
}

// ---- "Alarmy" --------------------------------------------------------------------------------

CDialogZT620SettingsAlarm::CDialogZT620SettingsAlarm(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsAlarm)
{
    form_->setupUi(this);
}

CDialogZT620SettingsAlarm::~CDialogZT620SettingsAlarm() = default;

void CDialogZT620SettingsAlarm::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1346, 1345, 1347, 1348, 1847});
}

// The table needs no conversion: a temperature limit of 255 in the record shows as 25.5 at its one
// decimal.
void CDialogZT620SettingsAlarm::Fill(const zt620a_settings_t &record) { fill_edits(*this, k_alarm_rows, record); }

void CDialogZT620SettingsAlarm::Store(zt620a_settings_t &record) { store_edits(*this, k_alarm_rows, record); }

// ---- "Regulacja" -----------------------------------------------------------------------------

CDialogZT620SettingsReg::CDialogZT620SettingsReg(unsigned record_version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(record_version), form_(new Ui::CDialogZT620SettingsReg)
{
    form_->setupUi(this);
    // The handler is connected for read-only records as well; OnInitDialog disables the button for
    // those.
    connect(form_->id2234, &QAbstractButton::clicked, this, [this] { OnDefaults(); });
}

CDialogZT620SettingsReg::~CDialogZT620SettingsReg() = default;

void CDialogZT620SettingsReg::Fill(const zt620a_settings_t &record)
{
    for (const reg_row &r : k_reg_rows)
        Edit(r.edit.control)->SetRange(zt620_get(record, r.edit.field), r.edit.min, r.edit.max, r.edit.decimals);
    // Kept in tens of seconds, shown in seconds.
    Edit(IDC_THR_TIME)->SetRange(zt620_get(record, f::pid_thr_time) * 10, 0, k_thr_time_max, 0);
}

void CDialogZT620SettingsReg::Store(zt620a_settings_t &record)
{
    // A version-2 block is only shown: its bytes go back exactly as read.
    if (!Editable())
        return;
    // Only reached for an editable page, so the limits in the table never act on a block that is
    // merely shown.
    for (const reg_row &r : k_reg_rows)
        zt620_set(record, r.edit.field, Edit(r.edit.control)->GetValue());
    // Whole tens only: 1805 seconds is stored as 180 and shows as 1800 the next time.
    zt620_set(record, f::pid_thr_time, Edit(IDC_THR_TIME)->GetValue() / 10);
}

void CDialogZT620SettingsReg::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({2109, 2088, 2090, 2089});
    if (Editable())
        return;
    // Finds the edits by type and not through `k_reg_rows`, so the time edit, which has no row
    // there, is covered too.
    for (CZT620ValueEdit *e : findChildren<CZT620ValueEdit *>())
        e->setReadOnly(true);
    // Otherwise OnDefaults could still change the values, since SetValue is called from code and
    // not typed by the user.
    form_->id2234->setEnabled(false);
}

void CDialogZT620SettingsReg::DoDataExchange(vqxw::data_exchange &dx)
{
    // Read-only values are shown but never taken back (nor checked against the current
    // layout's limits).
    if (Editable() || !dx.saving())
        CClimatePage::DoDataExchange(dx);
}

void CDialogZT620SettingsReg::OnDefaults()
{
    // "No" is the default button, so pressing Enter by reflex keeps the current values.
    const int answer = vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT620_RESTORE_DEFAULTS), QString(),
                                         vqxw::MB_YESNO | vqxw::MB_ICONWARNING | vqxw::MB_DEFBUTTON2);
    if (answer != vqxw::IDYES)
        return;
    // Changes the edits only. The record gets the presets when the sheet calls Store, so they can
    // still be edited before that.
    for (const reg_row &r : k_reg_rows)
        Edit(r.edit.control)->SetValue(r.preset);
    Edit(IDC_THR_TIME)->SetValue(k_thr_time_preset);
    // In this direction the exchange shows values and takes none, so `saving()` is false in
    // DoDataExchange.
    UpdateData(false);
}

// ---- "Powietrze" -----------------------------------------------------------------------------

CDialogZT620SettingsAir::CDialogZT620SettingsAir(unsigned record_version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(record_version), form_(new Ui::CDialogZT620SettingsAir)
{
    form_->setupUi(this);
    OnClicks({1179, 1180, 1181}, [this] { EnableControls({1242, 1243}, IsChecked(1179)); });
    // The fitted flags are read at the time of the click, so the handler follows the latest Fill
    // and not the state at construction.
    OnClicks({1849}, [this] { EnableControls({1069}, (precooler_ || !freon_) && IsChecked(1849)); });
    OnClicks({1851}, [this] { EnableControls({1071, 1072}, freon_ && IsChecked(1851)); });
    OnClicks({1850}, [this] { EnableControls({1241, 1248, 1070}, IsChecked(1850)); });
    OnClicks({IDC_ONLY_WITHIN}, [this] { EnableControls({1242, 1243}, IsChecked(IDC_ONLY_WITHIN)); });
}

CDialogZT620SettingsAir::~CDialogZT620SettingsAir() = default;

void CDialogZT620SettingsAir::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1845, 1844, 1846});
    // UpdateEnabling uses the flags that Fill sets, and Fill itself enables nothing. The record
    // therefore has to be filled in before the page is initialised.
    UpdateEnabling();
}

void CDialogZT620SettingsAir::Fill(const zt620a_settings_t &record)
{
    preheater_ = (record.hw_f & zt620_mode_bits::preheater_fitted) != 0;
    precooler_ = (record.hw_f & zt620_mode_bits::precooler_fitted) != 0;
    // The freon bit counts only from version 7; in an older record it is ignored even when set.
    freon_ = version_ >= 7 && (record.hw_f & zt620_mode_bits::freon_fitted) != 0;
    fill_edits(*this, k_air_rows, record);
    // One box stands for both deviations: it is ticked only if neither has bit 15 set.
    bool within = true;
    for (const edit_row &r : k_air_deltas) {
        const int32_t v = zt620_get(record, r.field);
        within = within && (v & k_outside_bit) == 0;
        // Masks off bit 15 so that the edit gets the bare deviation: 0x801E becomes 0x1E, or 30,
        // shown as 3.0, and the box is left unticked.
        Edit(r.control)->SetRange(v & (k_outside_bit - 1), r.min, r.max, r.decimals);
    }
    SetChecked(IDC_ONLY_WITHIN, within);
    for (const air_check &c : k_air_checks)
        SetChecked(c.control, (record.hw_f & c.bit) != 0);
    SetRadioIndex({1179, 1180, 1181}, zt620_get(record, f::air_inlet_mode));
}

void CDialogZT620SettingsAir::Store(zt620a_settings_t &record, uint32_t &mode)
{
    store_edits(*this, k_air_rows, record);
    const bool within = IsChecked(IDC_ONLY_WITHIN);
    // The reverse of Fill: 30 is stored as 30 with the box ticked and as 0x801E without it. Both
    // fields get the same flag.
    for (const edit_row &r : k_air_deltas)
        zt620_set(record, r.field, Edit(r.control)->GetValue() | (within ? 0 : k_outside_bit));
    // Disabled boxes are read as well, so an option for equipment that isn't fitted keeps the
    // state it was filled with.
    for (const air_check &c : k_air_checks)
        set_bit(mode, c.bit, IsChecked(c.control));
    // A mode no radio shows is given back as read.
    if (const int inlet = RadioIndex({1179, 1180, 1181}); inlet >= 0)
        zt620_set(record, f::air_inlet_mode, inlet);
}

void CDialogZT620SettingsAir::UpdateEnabling()
{
    // Forcing chilled water is offered unless freon is fitted without a pre-cooler. With both
    // fitted, or with no freon at all, the box 1849 is enabled.
    const bool may_force = precooler_ || !freon_;
    EnableControls({1242, 1243}, IsChecked(1179));
    EnableControls({1069}, may_force && IsChecked(1849));
    EnableControls({1071, 1072}, freon_ && IsChecked(1851));
    EnableControls({1241, 1248, 1070}, IsChecked(1850));
    EnableControls({1242, 1243}, IsChecked(IDC_ONLY_WITHIN));
    // No click handler repeats this rule, because it depends on the record alone and not on
    // another control.
    EnableControls({1247, 1246}, preheater_);
    EnableControls({1849}, may_force);
    EnableControls({1851}, freon_);
}

// The first broken rule ends the check, so one message is given at a time. Equal neighbours pass
// in each pair.
bool CDialogZT620SettingsAir::Check()
{
    // Disabled edits are checked too.
    const auto v = [this](unsigned id) { return Edit(id)->GetValue(); };
    if (v(1246) < v(1247))
        return Refuse(vqxw::IDS_ZT620_PREHEAT_ORDER);
    // With the next test this keeps open >= close >= fan: 5.0, 3.0 and 1.0 pass, while closing at
    // 6.0 with opening at 5.0 is refused.
    if (v(1241) < v(1248))
        return Refuse(vqxw::IDS_ZT620_AIR_CLOSE_ORDER);
    if (v(1248) < v(1070))
        return Refuse(vqxw::IDS_ZT620_FAN_OFF_ORDER);
    // The start value must not be below the full one: start 8.0 with full 3.0 passes, the reverse
    // is refused.
    if (v(1071) < v(1072))
        return Refuse(vqxw::IDS_ZT620_FREON_ORDER);
    return true;
}

// ---- The sheet -------------------------------------------------------------------------------

CDialogZT620SettingsAdvanced::CDialogZT620SettingsAdvanced(unsigned record_version, QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_ZT620_ADVANCED_CAPTION), parent),
      version_(record_version), mode_(new CDialogZT620SettingsMode(record_version)),
      range_(new CDialogZT620SettingsRange(record_version)), alarm_(new CDialogZT620SettingsAlarm)
{
    AddPage(mode_);
    AddPage(range_);
    AddPage(alarm_);
    // Only the pages of the chosen branch are created, so Fill and Store must test the version in
    // the same way before they use these pointers.
    if (record_version == 1) {
        AddPage(air_old_ = new CDialogZT620SettingsAirOld);
        AddPage(rh_old_ = new CDialogZT620SettingsRHOld);
        AddPage(t_old_ = new CDialogZT620SettingsTOld);
        AddPage(co2_old_ = new CDialogZT620SettingsCO2Old);
    } else {
        AddPage(air_ = new CDialogZT620SettingsAir(record_version));
        AddPage(reg_ = new CDialogZT620SettingsReg(record_version));
    }
    SetStartPage(0);
}

CDialogZT620SettingsAdvanced::~CDialogZT620SettingsAdvanced() = default;

void CDialogZT620SettingsAdvanced::Fill(const zt620a_settings_t &record)
{
    mode_->Fill(record);
    range_->Fill(record);
    alarm_->Fill(record);
    if (version_ == 1) {
        air_old_->Fill(record);
        rh_old_->Fill(record);
        t_old_->Fill(record);
        co2_old_->Fill(record);
    } else {
        reg_->Fill(record);
        air_->Fill(record);
    }
}

void CDialogZT620SettingsAdvanced::Store(zt620a_settings_t &record)
{
    // Starts from the word as read, so bits that no page owns, such as those for the fitted
    // equipment, are carried over.
    uint32_t mode = record.hw_f;
    // Has to come before the air pages: the pages share `mode`, and for a bit that two of them
    // write, the later one wins.
    mode_->Store(record, mode);
    range_->Store(record);
    alarm_->Store(record);
    if (version_ == 1) {
        air_old_->Store(record, mode); // its pre-heater box decides bit 21
        rh_old_->Store(record);
        t_old_->Store(record);
        co2_old_->Store(record);
    } else {
        // Takes no `mode`, as the regulator page keeps no options there. Its order relative to the
        // air page doesn't matter.
        reg_->Store(record);
        air_->Store(record, mode);
    }
    // Until here `record.hw_f` still holds the word as read. A page that wrote to it directly
    // would have its change overwritten by this line.
    record.hw_f = mode;
}

// The layout is read from the record itself, because it decides which pages the sheet builds and
// which rows they enable.
bool Zt620RunAdvancedSheet(CDeviceGeneric &device, zt620a_settings_t &record)
{
    return ClimateRunSheet<CDialogZT620SettingsAdvanced>(device, record, record.layout);
}

#include "moc_zt620_advanced_sheet.cpp"
