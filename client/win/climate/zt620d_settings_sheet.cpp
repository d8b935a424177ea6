/*
 * Edits a ZT620D settings record on three pages: humidity control, alarms and hardware set-up.
 * Tables tie each numeric edit to a record field, and the same tables drive both directions, Fill
 * from record to controls and Store back again. Radio buttons and probe boxes don't fit the tables
 * and are converted by hand in those two methods, so a change to one needs its mirror in the
 * other. Zt620dRunSettingsSheet is the entry point and hands the sheet type, record and protocol
 * to the shared climate sheet runner.
 */
#include "climate/zt620d_settings_sheet.h"

#include "climate/climate_string_ids.h"
#include "device/device_generic.h"
#include "ui/strings.h"
#include "ui_zt620d_settings_alarms.h"
#include "ui_zt620d_settings_rh.h"
#include "ui_zt620d_settings_setup.h"

namespace fd = zt620d_fields;
using d_edit_row = zt620_edit_row<zt620d_settings_t>;

namespace {

// After the control and the field, each row gives the number of decimals, the minimum and the
// maximum passed to the edit.
const d_edit_row k_d_rh_rows[] = {
    {2361, fd::man_out_humidifier, 0, 0, 100},
    {1050, fd::rh_on, 1, 0, 1000},
    {1051, fd::rh_off, 1, 0, 1000},
};
const d_edit_row k_d_alarm_rows[] = {
    {2370, fd::alarm_t_air_up, 1, 0, 1000},     {2371, fd::alarm_t_air_down, 1, 0, 1000},
    {2372, fd::alarm_rh_up, 1, 0, 1000},        {2373, fd::alarm_rh_down, 1, 0, 1000},
    {2368, fd::alarm_t_heater_up, 1, 0, 1000},  {2369, fd::alarm_t_heater_down, 1, 0, 1000},
    {1058, fd::alarm_t_cooler_up, 1, 0, 1000},  {1059, fd::alarm_t_cooler_down, 1, 0, 1000},
    {1704, fd::alarm_delay, 0, 0, 255},         {2374, fd::alarm_min_duration, 0, 0, 255},
};
// The logging period is the one row in these tables whose minimum isn't 0: its range is 10 to
// 3600.
const d_edit_row k_d_setup_rows[] = {
    {1287, fd::log_period, 0, 10, 3600},
    {2364, fd::humidifier_min, 0, 0, 100},
    {2365, fd::humidifier_max, 0, 0, 100},
    {1195, fd::pwm_period_humidifier, 0, 0, 2400},
};
// The probe boxes and their bits of `t_config`.
struct d_probe_box {
    unsigned control;
    unsigned bit;
};
// Box order and bit order differ, so the bit is always looked up here and never derived from the
// control number. A `t_config` of 65 (64 + 1) ticks 1422 through bit 6 and 1415 through bit 0.
const d_probe_box k_d_probes[] = {{1422, 6}, {1419, 4}, {1420, 5}, {1415, 0}, {1416, 1}, {1417, 2}, {1418, 3}};

// The row count is deduced from the array, so a row added to a table is filled and stored without
// further changes. Its control must exist on the page passed in.
template <size_t N> void fill_d_rows(CClimatePage &page, const d_edit_row (&rows)[N], const zt620d_settings_t &record)
{
    for (const d_edit_row &r : rows)
        page.Edit(r.control)->SetRange(zt620_get(record, r.field), r.min, r.max, r.decimals);
}

// Writes just the fields named in the rows; whatever else the record holds stays as it was.
template <size_t N> void store_d_rows(CClimatePage &page, const d_edit_row (&rows)[N], zt620d_settings_t &record)
{
    for (const d_edit_row &r : rows)
        zt620_set(record, r.field, page.Edit(r.control)->GetValue());
}

} // namespace

CDialogZT620DSettingsRH::CDialogZT620DSettingsRH(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620DSettingsRH)
{
    form_->setupUi(this);
}

CDialogZT620DSettingsRH::~CDialogZT620DSettingsRH() = default;

CDialogZT620DSettingsAlarms::CDialogZT620DSettingsAlarms(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620DSettingsAlarms)
{
    form_->setupUi(this);
}

CDialogZT620DSettingsAlarms::~CDialogZT620DSettingsAlarms() = default;

// The base initialisation runs first, then the group captions are set in bold.
void CDialogZT620DSettingsAlarms::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({2109, 2088, 2375, 1348, 1847});
}

CDialogZT620DSettingsSetup::CDialogZT620DSettingsSetup(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620DSettingsSetup)
{
    form_->setupUi(this);
}

CDialogZT620DSettingsSetup::~CDialogZT620DSettingsSetup() = default;

void CDialogZT620DSettingsSetup::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({2367, 2366, 1805});
}

// Pages are added in the order humidity, alarms, set-up, and the sheet opens on index 0, the
// humidity page.
CDialogZT620DSettings::CDialogZT620DSettings(uint8_t protocol, QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_ZT620D_SETTINGS_CAPTION), parent), protocol_(protocol),
      rh_(new CDialogZT620DSettingsRH), alarms_(new CDialogZT620DSettingsAlarms), setup_(new CDialogZT620DSettingsSetup)
{
    AddPage(rh_);
    AddPage(alarms_);
    AddPage(setup_);
    SetStartPage(0);
}

CDialogZT620DSettings::~CDialogZT620DSettings() = default;

void CDialogZT620DSettings::Fill(const zt620d_settings_t &record)
{
    // Only the lowest bit picks the button: 0 selects manual and 1 automatic, while a 2 would also
    // show as manual.
    rh_->SetRadioIndex({CDialogZT620DSettingsRH::IDC_MANUAL, CDialogZT620DSettingsRH::IDC_AUTOMATIC},
                       zt620_get(record, fd::control_mode) & 1);
    fill_d_rows(*rh_, k_d_rh_rows, record);
    fill_d_rows(*alarms_, k_d_alarm_rows, record);
    fill_d_rows(*setup_, k_d_setup_rows, record);
    const int32_t probes = zt620_get(record, fd::t_config);
    for (const d_probe_box &p : k_d_probes)
        setup_->SetChecked(p.control, ((probes >> p.bit) & 1) != 0);
    // The range's radio index; a value other than 0 or 1 selects neither radio.
    setup_->SetRadioIndex({CDialogZT620DSettingsSetup::IDC_RANGE_0_10, CDialogZT620DSettingsSetup::IDC_RANGE_2_10},
                          record.relay_inv[4] <= 1 ? static_cast<int>(record.relay_inv[4]) : -1);
}

void CDialogZT620DSettings::Store(zt620d_settings_t &record)
{
    const int control =
        rh_->RadioIndex({CDialogZT620DSettingsRH::IDC_MANUAL, CDialogZT620DSettingsRH::IDC_AUTOMATIC});
    // Anything but index 1 is stored as 0, so a page with neither button selected ends up in
    // manual mode.
    zt620_set(record, fd::control_mode, control == 1 ? 1 : 0);
    store_d_rows(*rh_, k_d_rh_rows, record);
    store_d_rows(*alarms_, k_d_alarm_rows, record);
    store_d_rows(*setup_, k_d_setup_rows, record);
    // The mask is rebuilt from zero instead of merged into the old one, so clearing a box clears
    // its bit. Ticking just 1419 and 1415 gives 16 + 1 = 17. Bits without a box, from 7 upwards,
    // come out as 0.
    int32_t probes = 0;
    for (const d_probe_box &p : k_d_probes)
        if (setup_->IsChecked(p.control))
            probes |= 1 << p.bit;
    zt620_set(record, fd::t_config, probes);
    const int range =
        setup_->RadioIndex({CDialogZT620DSettingsSetup::IDC_RANGE_0_10, CDialogZT620DSettingsSetup::IDC_RANGE_2_10});
    // With neither button selected the stored word is left alone. This is the counterpart of the
    // -1 in Fill: a record holding 5 shows no selection and still holds 5 after Store, unless the
    // user picked a range.
    if (range == 0 || range == 1)
        record.relay_inv[4] = static_cast<uint32_t>(range); // `vout_range`
}

bool Zt620dRunSettingsSheet(CDeviceGeneric &device, zt620d_settings_t &record, uint8_t protocol)
{
    return ClimateRunSheet<CDialogZT620DSettings>(device, record, protocol);
}

#include "moc_zt620d_settings_sheet.cpp"
