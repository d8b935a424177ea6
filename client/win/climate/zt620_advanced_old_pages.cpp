/*
 * Moves the values of a version 1 settings record between `zt620a_settings_t` and the edits, boxes
 * and radios of the older pages. Row tables pair a control number with a record field, its
 * decimals and its limits, and two helpers walk a table in either direction, so a page's Fill and
 * Store cover the same fields. The air page adds what a table can't hold: a pre-heater box kept as
 * a bit of the caller's `mode`, an inlet radio group, enabling that follows both, and an order
 * check on the pre-heater temperatures.
 */
#include "climate/zt620_advanced_old_pages.h"

#include "climate/climate_string_ids.h"
#include "climate/zt620_advanced_sheet.h"
#include "ui_zt620_settings_air_old.h"
#include "ui_zt620_settings_co2_old.h"
#include "ui_zt620_settings_rh_old.h"
#include "ui_zt620_settings_t_old.h"

namespace f = zt620a_fields;
using edit_row = zt620_edit_row<zt620a_settings_t>;

namespace {

// Every field here is a plain value: the deviations keep no option in their bit 15.
const edit_row k_v1_air_rows[] = {
    {1247, f::preheat_t_on, 1, -500, 1000},  {1246, f::preheat_t_off, 1, -500, 1000},
    {1244, f::ext_param_hist, 0, 0, 100},    {1242, f::air_t_delta, 1, 0, 1000},
    {1243, f::air_rh_delta, 1, 0, 1000},     {1241, f::ac_t_min_close, 1, -500, 1000},
    {1245, f::heater_off_delay, 0, 0, 3600},
};
// The limits are in the same scaled units as the value: 0 to 1000 at one decimal means 0.0 to
// 100.0. The up and down halves have their own edits, while the last two rows are shared.
// `v1_pid_rh_thr_time` passes unchanged, without the factor of ten that CDialogZT620SettingsReg
// applies to its time.
const edit_row k_v1_rh_rows[] = {
    {1078, f::v1_pid_rh_thr_up, 1, 0, 1000}, {1083, f::v1_pid_rh_thr_down, 1, 0, 1000},
    {1079, f::v1_pid_rh_p_up, 0, 0, 9999},   {1084, f::v1_pid_rh_p_down, 0, 0, 9999},
    {1080, f::v1_pid_rh_i_up, 0, 0, 9999},   {1085, f::v1_pid_rh_i_down, 0, 0, 9999},
    {1081, f::v1_pid_rh_d_up, 0, 0, 9999},   {1086, f::v1_pid_rh_d_down, 0, 0, 9999},
    {1082, f::v1_pid_rh_td_up, 0, 0, 3600},  {1087, f::v1_pid_rh_td_down, 0, 0, 3600},
    {1076, f::v1_pid_rh_thr_last, 1, 0, 1000}, {1077, f::v1_pid_rh_thr_time, 0, 0, 9999},
};
const edit_row k_v1_t_rows[] = {
    {1220, f::v1_pid_t_thr_up, 1, 0, 1000},  {1225, f::v1_pid_t_thr_down, 1, 0, 1000},
    {1221, f::v1_pid_t_p_up, 0, 0, 9999},    {1226, f::v1_pid_t_p_down, 0, 0, 9999},
    {1222, f::v1_pid_t_i_up, 0, 0, 9999},    {1227, f::v1_pid_t_i_down, 0, 0, 9999},
    {1223, f::v1_pid_t_d_up, 0, 0, 9999},    {1228, f::v1_pid_t_d_down, 0, 0, 9999},
    {1224, f::v1_pid_t_td_up, 0, 0, 3600},   {1229, f::v1_pid_t_td_down, 0, 0, 3600},
    {1230, f::v1_pid_t_thr_last, 1, 0, 1000}, {1231, f::v1_pid_t_thr_time, 0, 0, 9999},
};
// One set of parameters serves both directions here, unlike the up and down halves of the RH and T
// tables.
const edit_row k_v1_co2_rows[] = {
    {CDialogZT620SettingsCO2Old::IDC_P, f::v1_pid_co2_p, 0, 0, 9999},
    {1235, f::v1_pid_co2_i, 0, 0, 9999},
    {1236, f::v1_pid_co2_d, 0, 0, 9999},
    {1237, f::v1_pid_co2_td, 0, 0, 3600},
    {1238, f::co2_delta, 0, 0, 9999},
    {1239, f::co2_tx, 0, 0, 3600},
};

// The edit is used without a null test, so each control number in a table must exist on the page
// it is filled into.
template <size_t N> void fill_v1_rows(CClimatePage &page, const edit_row (&rows)[N], const zt620a_settings_t &record)
{
    for (const edit_row &r : rows)
        page.Edit(r.control)->SetRange(zt620_get(record, r.field), r.min, r.max, r.decimals);
}

// Fields outside the table keep what `record` already holds, so the caller passes in the record
// that was read.
template <size_t N> void store_v1_rows(CClimatePage &page, const edit_row (&rows)[N], zt620a_settings_t &record)
{
    for (const edit_row &r : rows)
        zt620_set(record, r.field, page.Edit(r.control)->GetValue());
}

} // namespace

// ---- "Powietrze" -----------------------------------------------------------------------------

CDialogZT620SettingsAirOld::CDialogZT620SettingsAirOld(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsAirOld)
{
    form_->setupUi(this);
    // Each handler repeats one line of UpdateEnabling for the controls clicked, so a change to
    // either rule has to be made in both places.
    OnClicks({IDC_PREHEATER}, [this] { EnableControls({1247, 1246}, IsChecked(IDC_PREHEATER)); });
    OnClicks({1179, 1180, 1181}, [this] { EnableControls({1242, 1243}, IsChecked(1179)); });
}

// Defaulted here and not in the header, where the Ui classes are only declared: the unique_ptr
// needs the complete type to delete the form.
CDialogZT620SettingsAirOld::~CDialogZT620SettingsAirOld() = default;

void CDialogZT620SettingsAirOld::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1844, 1845, 1846});
    UpdateEnabling();
}

// Control 1241 is `ac_t_min_close` on this page but `ac_t_min_open` on CDialogZT620SettingsAir, so
// rows can't be copied between the two tables unchanged.
void CDialogZT620SettingsAirOld::Fill(const zt620a_settings_t &record)
{
    fill_v1_rows(*this, k_v1_air_rows, record);
    SetChecked(IDC_PREHEATER, (record.hw_f & zt620_mode_bits::preheater_auto) != 0);
    SetRadioIndex({1179, 1180, 1181}, zt620_get(record, f::air_inlet_mode));
}

// `mode` is the sheet's working copy of `record.hw_f`. The bit has to go there, because the sheet
// writes that copy over `hw_f` after the last page.
void CDialogZT620SettingsAirOld::Store(zt620a_settings_t &record, uint32_t &mode)
{
    store_v1_rows(*this, k_v1_air_rows, record);
    if (IsChecked(IDC_PREHEATER))
        mode |= zt620_mode_bits::preheater_auto;
    else
        mode &= ~zt620_mode_bits::preheater_auto;
    // A mode no radio shows is given back as read.
    if (const int inlet = RadioIndex({1179, 1180, 1181}); inlet >= 0)
        zt620_set(record, f::air_inlet_mode, inlet);
}

void CDialogZT620SettingsAirOld::UpdateEnabling()
{
    EnableControls({1247, 1246}, IsChecked(IDC_PREHEATER));
    EnableControls({1242, 1243}, IsChecked(1179));
}

bool CDialogZT620SettingsAirOld::Check()
{
    // Equal temperatures pass. With on at 2.0 (20) and off at 1.0 (10), 10 < 20 and the page is
    // refused, whether or not the pre-heater box is ticked.
    if (Edit(1246)->GetValue() < Edit(1247)->GetValue())
        return Refuse(vqxw::IDS_ZT620_V1_PREHEAT_ORDER);
    return true;
}

// ---- "RH", "T", "CO2" ------------------------------------------------------------------------

CDialogZT620SettingsRHOld::CDialogZT620SettingsRHOld(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsRHOld)
{
    form_->setupUi(this);
}

CDialogZT620SettingsRHOld::~CDialogZT620SettingsRHOld() = default;
void CDialogZT620SettingsRHOld::Fill(const zt620a_settings_t &record) { fill_v1_rows(*this, k_v1_rh_rows, record); }
void CDialogZT620SettingsRHOld::Store(zt620a_settings_t &record) { store_v1_rows(*this, k_v1_rh_rows, record); }

CDialogZT620SettingsTOld::CDialogZT620SettingsTOld(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsTOld)
{
    form_->setupUi(this);
}

CDialogZT620SettingsTOld::~CDialogZT620SettingsTOld() = default;
void CDialogZT620SettingsTOld::Fill(const zt620a_settings_t &record) { fill_v1_rows(*this, k_v1_t_rows, record); }
void CDialogZT620SettingsTOld::Store(zt620a_settings_t &record) { store_v1_rows(*this, k_v1_t_rows, record); }

CDialogZT620SettingsCO2Old::CDialogZT620SettingsCO2Old(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620SettingsCO2Old)
{
    form_->setupUi(this);
}

CDialogZT620SettingsCO2Old::~CDialogZT620SettingsCO2Old() = default;
void CDialogZT620SettingsCO2Old::Fill(const zt620a_settings_t &record) { fill_v1_rows(*this, k_v1_co2_rows, record); }
void CDialogZT620SettingsCO2Old::Store(zt620a_settings_t &record) { store_v1_rows(*this, k_v1_co2_rows, record); }

#include "moc_zt620_advanced_old_pages.cpp"
