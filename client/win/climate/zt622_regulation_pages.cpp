/*
 * Runs five dialog pages that edit the regulator settings held in one raw record. Static tables
 * tie control ids to record fields for the shared fill and store helpers, while radio groups and
 * boxes go through flag bits by hand. Fill loads a page, OnInitDialog then disables what the
 * page's version lacks, and Store writes the controls back. Four pages also rerun UpdateEnabling
 * on clicks; it reads the radios Fill has set, so Fill has to come before the page is first shown.
 * Three pages have a defaults button, which changes controls and leaves the record alone until
 * Store.
 */
#include "climate/zt622_regulation_pages.h"

#include <QAbstractButton>
#include <QWidget>

#include "climate/climate_string_ids.h"
#include "climate/zt622_advanced_sheet.h"
#include "records/zt622_layout.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt622_adv_reg_gas.h"
#include "ui_zt622_adv_reg_old.h"
#include "ui_zt622_adv_reg_pressure.h"
#include "ui_zt622_adv_reg_rh.h"
#include "ui_zt622_adv_reg_temp.h"

using t = zt62x_type;

namespace {

// The four edits of one regulator's parameter set, and the three of a set without OZK.
#define Z622_OZK(id, field) {id, field, t::u8, 1, 0, 250}
// The edits hold scaled integers: with two decimals a stored 700 is shown as 7.00 and the limit
// 9999 as 99.99.
#define Z622_KP(id, field) {id, field, t::u16, 2, 0, 9999}
// The lower limit is 1, so a time of 0 is outside the edit's range, unlike the plain times of
// Z622_TIME.
#define Z622_TI(id, field) {id, field, t::u16, 0, 1, 9999}
#define Z622_ERR(id, field) {id, field, t::u8, 1, 0, 250}
// The limit 60000 stays inside the 65535 that an unsigned 16-bit field can hold.
#define Z622_TIME(id, field) {id, field, t::u16, 0, 0, 60000}

// These numbers are bit positions in the record's flags, not masks; they are passed as they stand
// to zt622_flag and zt622_set_flag.
constexpr unsigned k622_flag_mode_2 = 32, k622_flag_mode_manual = 33;
constexpr unsigned k622_flag_steam = 30;
constexpr unsigned k622_flag_t_reverse = 39, k622_flag_ac_reverse = 40, k622_flag_rh_reverse = 41;
constexpr unsigned k622_flag_co2_pid = 43, k622_flag_co2_scaled = 45, k622_flag_pressure_pid = 47;

// A control id is unique within its own page, not across pages: 2111 to 2114 are the AC heating
// set here and the steam humidifier set in the humidity rows. A row must therefore be used with
// the page it was written for.
const zt62x_row k622_temp_rows[] = {
    {1198, ZT622_S_AC_MANUAL_SETPOINT, t::i16, 1, 0, 1000},
    Z622_OZK(2103, ZT622_S_COOL_OZK), Z622_KP(2100, ZT622_S_COOL_KP), Z622_TI(2101, ZT622_S_COOL_TI), Z622_TI(2102, ZT622_S_COOL_TD),
    Z622_OZK(2099, ZT622_S_HEAT_OZK), Z622_KP(2096, ZT622_S_HEAT_KP), Z622_TI(2097, ZT622_S_HEAT_TI), Z622_TI(2098, ZT622_S_HEAT_TD),
    Z622_ERR(2092, ZT622_S_T_REVERSE_ERROR), Z622_TIME(3231, ZT622_S_T_REVERSE_TIME),
    Z622_KP(3236, ZT622_S_HALL_KP), Z622_TI(3237, ZT622_S_HALL_TI), Z622_TI(3238, ZT622_S_HALL_TD),
    {2095, ZT622_S_AC_MAX_DIFFERENCE, t::u16, 1, 0, 1000},
    Z622_OZK(2104, ZT622_S_AC_COOL_OZK), Z622_KP(2106, ZT622_S_AC_COOL_KP), Z622_TI(2108, ZT622_S_AC_COOL_TI), Z622_TI(2110, ZT622_S_AC_COOL_TD),
    Z622_OZK(2111, ZT622_S_AC_HEAT_OZK), Z622_KP(2112, ZT622_S_AC_HEAT_KP), Z622_TI(2113, ZT622_S_AC_HEAT_TI), Z622_TI(2114, ZT622_S_AC_HEAT_TD),
    Z622_ERR(2093, ZT622_S_AC_REVERSE_ERROR), Z622_TIME(3235, ZT622_S_AC_REVERSE_TIME),
    Z622_KP(2105, ZT622_S_PREHEAT_KP), Z622_TI(2768, ZT622_S_PREHEAT_TI), Z622_TI(2107, ZT622_S_PREHEAT_TD),
};
// Values are in the edits' scaled form: {2103, 15} shows 1.5 and {2100, 700} shows 7.00. Control
// 1198 has no entry, so restoring defaults leaves the manual set value as it is.
const zt622_default k622_temp_defaults[] = {
    {2103, 15}, {2100, 700}, {2101, 200}, {2102, 50}, {2099, 15}, {2096, 700}, {2097, 200}, {2098, 50},
    {2092, 2},  {3231, 1800}, {3236, 200}, {3237, 80}, {3238, 20}, {2095, 100},
    {2104, 15}, {2106, 200}, {2108, 200}, {2110, 50}, {2111, 15}, {2112, 200}, {2113, 200}, {2114, 50},
    {2093, 2},  {3235, 2700}, {2105, 100}, {2768, 80}, {2107, 20},
};
// The position in the list is the mode number used by zt622_temp_mode, so reordering these ids
// would change what is stored.
constexpr std::initializer_list<unsigned> k622_temp_mode = {3233, 2929, 2931};
// In a group over one bit the first radio stands for a clear bit and the second for a set one;
// here 3234 is clear and 2930 is set.
constexpr std::initializer_list<unsigned> k622_t_reverse = {3234, 2930};
constexpr std::initializer_list<unsigned> k622_ac_reverse = {3239, 2932};

const zt62x_row k622_rh_rows[] = {
    Z622_OZK(2087, ZT622_S_DEHUMID_OZK), Z622_KP(2084, ZT622_S_DEHUMID_KP), Z622_TI(2085, ZT622_S_DEHUMID_TI), Z622_TI(2086, ZT622_S_DEHUMID_TD),
    Z622_OZK(2083, ZT622_S_HUMID_OZK), Z622_KP(2080, ZT622_S_HUMID_KP), Z622_TI(2081, ZT622_S_HUMID_TI), Z622_TI(2082, ZT622_S_HUMID_TD),
    Z622_OZK(2111, ZT622_S_STEAM_HUMID_OZK), Z622_KP(2112, ZT622_S_STEAM_HUMID_KP), Z622_TI(2113, ZT622_S_STEAM_HUMID_TI),
    Z622_TI(2114, ZT622_S_STEAM_HUMID_TD),
    Z622_ERR(2091, ZT622_S_RH_REVERSE_ERROR), Z622_TIME(3232, ZT622_S_RH_REVERSE_TIME),
};
// The same scaling applies as in the rows: {2111, 60} is 6.0 and {2091, 5} is 0.5, while {3232,
// 1800} has no decimals.
const zt622_default k622_rh_defaults[] = {
    {2111, 60}, {2112, 200}, {2113, 200}, {2114, 50},
    {2083, 50}, {2080, 700}, {2081, 400}, {2082, 100}, {2087, 50}, {2084, 700}, {2085, 400}, {2086, 100},
    {2091, 5},  {3232, 1800},
};
constexpr std::initializer_list<unsigned> k622_humidification = {3130, 3131};
constexpr std::initializer_list<unsigned> k622_rh_reverse = {3852, 3853};

// Control 2093 is a time of 0 to 60000 here but an error of 0.0 to 25.0 on the temperature page,
// and 2104 is a gain here but an OZK there.
const zt62x_row k622_old_rows[] = {
    Z622_OZK(2103, ZT622_S_COOL_OZK), Z622_KP(2100, ZT622_S_COOL_KP), Z622_TI(2101, ZT622_S_COOL_TI), Z622_TI(2102, ZT622_S_COOL_TD),
    Z622_OZK(2099, ZT622_S_HEAT_OZK), Z622_KP(2096, ZT622_S_HEAT_KP), Z622_TI(2097, ZT622_S_HEAT_TI), Z622_TI(2098, ZT622_S_HEAT_TD),
    Z622_OZK(2087, ZT622_S_DEHUMID_OZK), Z622_KP(2084, ZT622_S_DEHUMID_KP), Z622_TI(2085, ZT622_S_DEHUMID_TI), Z622_TI(2086, ZT622_S_DEHUMID_TD),
    Z622_OZK(2083, ZT622_S_HUMID_OZK), Z622_KP(2080, ZT622_S_HUMID_KP), Z622_TI(2081, ZT622_S_HUMID_TI), Z622_TI(2082, ZT622_S_HUMID_TD),
    Z622_OZK(2111, ZT622_S_STEAM_HUMID_OZK), Z622_KP(2112, ZT622_S_STEAM_HUMID_KP), Z622_TI(2113, ZT622_S_STEAM_HUMID_TI),
    Z622_TI(2114, ZT622_S_STEAM_HUMID_TD),
    Z622_ERR(2092, ZT622_S_T_REVERSE_ERROR), Z622_ERR(2091, ZT622_S_RH_REVERSE_ERROR), Z622_TIME(2093, ZT622_S_RH_REVERSE_TIME),
    Z622_KP(2104, ZT622_S_CO2_KP),
    Z622_KP(2105, ZT622_S_PREHEAT_KP), Z622_TI(2768, ZT622_S_PREHEAT_TI), Z622_TI(2107, ZT622_S_PREHEAT_TD),
};
const zt622_default k622_old_defaults[] = {
    {2083, 50}, {2080, 700}, {2081, 400}, {2082, 100}, {2087, 50}, {2084, 700}, {2085, 400}, {2086, 100},
    {2099, 15}, {2096, 700}, {2097, 200}, {2098, 50},  {2103, 15}, {2100, 700}, {2101, 200}, {2102, 50},
    {2092, 2},  {2091, 5},   {2093, 1800},
};

// The CO2/O2 page is the record's from version 15; the CO2 PID set from version 30.
constexpr int32_t k622_gas_from = 15, k622_co2_pid_from = 30;
// Named because Fill and UpdateEnabling address these three edits directly, outside the row table.
constexpr unsigned IDC_CO2_PID_KP = 3876, IDC_CO2_PID_TI = 3873, IDC_CO2_PID_TD = 3874;
// The last number of a row is the first version that has the field, so a version 20 record uses
// the CO2 gain, period and O2 rows but not the three PID rows.
const zt62x_row k622_gas_rows[] = {
    {2104, ZT622_S_CO2_KP, t::u16, 2, 0, 9999, k622_gas_from},
    {1239, ZT622_S_CO2_ANALYSIS_PERIOD, t::u16, 0, 0, 60000, k622_gas_from},
    {IDC_CO2_PID_KP, ZT622_S_CO2_PID_KP, t::u16, 2, 0, 9999, k622_co2_pid_from},
    {IDC_CO2_PID_TI, ZT622_S_CO2_PID_TI, t::u16, 0, 1, 9999, k622_co2_pid_from},
    {IDC_CO2_PID_TD, ZT622_S_CO2_PID_TD, t::u16, 0, 1, 9999, k622_co2_pid_from},
    {2105, ZT622_S_O2_KP, t::u16, 2, 0, 9999, k622_gas_from},
};
// What the PID set shows before version 30 (never stored): the proportional gain, 3600 s.
constexpr int32_t k622_co2_pid_time_shown = 3600;
// The second radio, 3872, selects PID and matches a set bit 43.
constexpr std::initializer_list<unsigned> k622_co2_mode = {3871, 3872};

// The set value is the record's up to version 33; from 34 it is hidden and kept as read.
const zt62x_row k622_pressure_rows[] = {
    {1248, ZT622_S_EXHAUST_P_OFF, t::i16, 1, -9999, 9999},
    {1249, ZT622_S_EXHAUST_P_ON, t::i16, 1, -9999, 9999},
    Z622_KP(3921, ZT622_S_PRESSURE_KP), Z622_TI(3922, ZT622_S_PRESSURE_TI), Z622_TI(3923, ZT622_S_PRESSURE_TD),
    {1250, ZT622_S_PRESSURE_SETPOINT, t::i16, 1, 0, 9999, INT32_MIN, 34},
};
#undef Z622_OZK
#undef Z622_KP
#undef Z622_TI
#undef Z622_ERR
#undef Z622_TIME
constexpr std::initializer_list<unsigned> k622_pressure_mode = {2000, 2001};

// The radio index of a group over one flag bit (clear 0, set 1), and back; none chosen keeps it.
int bit_index(const uint8_t *record, unsigned flag) { return zt622_flag(record, flag) ? 1 : 0; }
// Index -1 leaves the bit as it was, 0 clears it and 1 sets it, so a group with no choice cannot
// alter the record.
void store_bit_index(uint8_t *record, unsigned flag, int index)
{
    if (index >= 0)
        zt622_set_flag(record, flag, index == 1);
}

// Asks the defaults question (No the default); true on Yes.
bool ask_defaults(QWidget *page, unsigned question)
{
    // The result is compared with IDYES, so a box dismissed in another way counts as No.
    return vqxw::message_box(page, vqxw::load_string(question), QString(),
                             vqxw::MB_YESNO | vqxw::MB_ICONWARNING | vqxw::MB_DEFBUTTON2) == vqxw::IDYES;
}

void set_defaults(CClimatePage &page, std::span<const zt622_default> defaults)
{
    // Edits missing from the table keep their value, and an entry whose edit is not on the page is
    // skipped.
    for (const zt622_default &d : defaults)
        if (CZT620ValueEdit *e = page.Edit(d.control))
            e->SetValue(d.value);
}

} // namespace

int zt622_temp_mode(const uint8_t *record)
{
    // Bit 33 counts only together with bit 32: a record with bit 33 alone reads as mode 0, and
    // storing that mode clears bit 33.
    if (!zt622_flag(record, k622_flag_mode_2))
        return 0;
    return zt622_flag(record, k622_flag_mode_manual) ? 2 : 1;
}

void zt622_set_temp_mode(uint8_t *record, int index)
{
    // RadioIndex gives a negative index when no radio is chosen; both bits then stay as they are.
    if (index < 0 || index > 2)
        return;
    zt622_set_flag(record, k622_flag_mode_2, index != 0);
    zt622_set_flag(record, k622_flag_mode_manual, index == 2);
}

// ---- "Regulacja temperatury" ------------------------------------------------------------------

CDialogZT622AdvRegTemp::CDialogZT622AdvRegTemp(int32_t version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(version), form_(new Ui::CDialogZT622AdvRegTemp)
{
    // The form has to be set up first, because the connections below need its controls to exist.
    form_->setupUi(this);
    OnClicks({3234, 2930, 3239, 2932}, [this] { UpdateEnabling(); });
    connect(form_->id2234, &QAbstractButton::clicked, this, [this] { OnDefaults(); });
}

CDialogZT622AdvRegTemp::~CDialogZT622AdvRegTemp() = default;
std::span<const zt62x_row> CDialogZT622AdvRegTemp::Rows() { return k622_temp_rows; }
std::span<const zt622_default> CDialogZT622AdvRegTemp::Defaults() { return k622_temp_defaults; }

void CDialogZT622AdvRegTemp::Fill(const uint8_t *record)
{
    zt62x_fill_page(*this, k622_temp_rows, record, version_);
    // The flags are not part of the row table, so the three radio groups are loaded separately.
    // Enabling is left to OnInitDialog.
    SetRadioIndex(k622_temp_mode, zt622_temp_mode(record));
    SetRadioIndex(k622_t_reverse, bit_index(record, k622_flag_t_reverse));
    SetRadioIndex(k622_ac_reverse, bit_index(record, k622_flag_ac_reverse));
}

void CDialogZT622AdvRegTemp::Store(uint8_t *record) const
{
    // Writes the rows and then the flag bits; a group without a choice keeps its stored bits.
    zt62x_store_page(*this, k622_temp_rows, record, version_);
    zt622_set_temp_mode(record, RadioIndex(k622_temp_mode));
    store_bit_index(record, k622_flag_t_reverse, RadioIndex(k622_t_reverse));
    store_bit_index(record, k622_flag_ac_reverse, RadioIndex(k622_ac_reverse));
}

void CDialogZT622AdvRegTemp::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    // Versions below 28 cannot choose the reverse mode, so both radio pairs are disabled; their
    // state from Fill still decides UpdateEnabling.
    EnableControls({3234, 2930, 3239, 2932}, version_ >= 28);
    UpdateEnabling();
}

void CDialogZT622AdvRegTemp::UpdateEnabling()
{
    // The reverse error can be edited while the first radio of its pair is chosen, that is while
    // the flag bit is clear.
    EnableControls({2092}, IsChecked(3234));
    EnableControls({2093}, IsChecked(3239));
}

void CDialogZT622AdvRegTemp::OnDefaults()
{
    if (!ask_defaults(this, vqxw::IDS_ZT622_RESTORE_DEFAULTS))
        return;
    // Changes the controls only. Mode 1 below is bit 32 without bit 33, and index 0 clears both
    // reverse bits once Store runs.
    set_defaults(*this, k622_temp_defaults);
    SetRadioIndex(k622_temp_mode, 1);
    SetRadioIndex(k622_t_reverse, 0);
    SetRadioIndex(k622_ac_reverse, 0);
    UpdateData(false);
    // Setting a radio from code does not emit clicked, so the handler connected in the constructor
    // does not run and the enabling is refreshed here.
    UpdateEnabling();
}

// ---- "Regulacja wilgotności" ------------------------------------------------------------------

CDialogZT622AdvRegRH::CDialogZT622AdvRegRH(int32_t version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(version), form_(new Ui::CDialogZT622AdvRegRH)
{
    form_->setupUi(this);
    OnClicks({3852, 3853}, [this] { UpdateEnabling(); });
    connect(form_->id2234, &QAbstractButton::clicked, this, [this] { OnDefaults(); });
}

CDialogZT622AdvRegRH::~CDialogZT622AdvRegRH() = default;
std::span<const zt62x_row> CDialogZT622AdvRegRH::Rows() { return k622_rh_rows; }
std::span<const zt622_default> CDialogZT622AdvRegRH::Defaults() { return k622_rh_defaults; }

void CDialogZT622AdvRegRH::Fill(const uint8_t *record)
{
    zt62x_fill_page(*this, k622_rh_rows, record, version_);
    // Index 1 of the humidification pair is a set bit 30, the steam choice; the old combined page
    // uses the same pair and bit.
    SetRadioIndex(k622_humidification, bit_index(record, k622_flag_steam));
    SetRadioIndex(k622_rh_reverse, bit_index(record, k622_flag_rh_reverse));
}

void CDialogZT622AdvRegRH::Store(uint8_t *record) const
{
    zt62x_store_page(*this, k622_rh_rows, record, version_);
    store_bit_index(record, k622_flag_steam, RadioIndex(k622_humidification));
    store_bit_index(record, k622_flag_rh_reverse, RadioIndex(k622_rh_reverse));
}

void CDialogZT622AdvRegRH::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    // The same version bound as on the temperature page. The rows themselves stay subject to the
    // versions in their table.
    EnableControls({3852, 3853}, version_ >= 28);
    UpdateEnabling();
}

// The error applies with the first radio, a clear bit 41; the reverse time 3232 is not affected by
// the choice.
void CDialogZT622AdvRegRH::UpdateEnabling() { EnableControls({2091}, IsChecked(3852)); }

void CDialogZT622AdvRegRH::OnDefaults()
{
    if (!ask_defaults(this, vqxw::IDS_ZT622_RESTORE_DEFAULTS))
        return;
    // The table restores the numbers, and the radios follow by hand: index 0 in both groups means
    // bits 30 and 41 are cleared at the next Store.
    set_defaults(*this, k622_rh_defaults);
    SetRadioIndex(k622_humidification, 0);
    SetRadioIndex(k622_rh_reverse, 0);
    UpdateData(false);
    UpdateEnabling();
}

// ---- "Regulacja" (versions below 15) ----------------------------------------------------------

CDialogZT622AdvRegOld::CDialogZT622AdvRegOld(int32_t version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(version), form_(new Ui::CDialogZT622AdvRegOld)
{
    form_->setupUi(this);
    connect(form_->id2234, &QAbstractButton::clicked, this, [this] { OnDefaults(); });
}

CDialogZT622AdvRegOld::~CDialogZT622AdvRegOld() = default;
std::span<const zt62x_row> CDialogZT622AdvRegOld::Rows() { return k622_old_rows; }
std::span<const zt622_default> CDialogZT622AdvRegOld::Defaults() { return k622_old_defaults; }

void CDialogZT622AdvRegOld::Fill(const uint8_t *record)
{
    zt62x_fill_page(*this, k622_old_rows, record, version_);
    SetRadioIndex(k622_humidification, bit_index(record, k622_flag_steam));
}

void CDialogZT622AdvRegOld::Store(uint8_t *record) const
{
    zt62x_store_page(*this, k622_old_rows, record, version_);
    store_bit_index(record, k622_flag_steam, RadioIndex(k622_humidification));
}

void CDialogZT622AdvRegOld::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    // Preheating came with version 4 and the steam set with version 12, so a version 3 record has
    // both groups disabled.
    EnableControls({2105, 2768, 2107}, version_ >= 4);
    EnableControls({3129, 3131, 2111, 2112, 2113, 2114}, version_ >= 12);
}

void CDialogZT622AdvRegOld::OnDefaults()
{
    if (!ask_defaults(this, vqxw::IDS_ZT620_RESTORE_DEFAULTS))
        return;
    // No enabling pass follows, since no control of this page depends on another one.
    set_defaults(*this, k622_old_defaults);
    UpdateData(false);
}

// ---- "Regulacja CO2/O2" -----------------------------------------------------------------------

CDialogZT622AdvRegGas::CDialogZT622AdvRegGas(int32_t version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(version), form_(new Ui::CDialogZT622AdvRegGas)
{
    form_->setupUi(this);
    OnClicks({3871, 3872}, [this] { UpdateEnabling(); });
}

CDialogZT622AdvRegGas::~CDialogZT622AdvRegGas() = default;
std::span<const zt62x_row> CDialogZT622AdvRegGas::Rows() { return k622_gas_rows; }

void CDialogZT622AdvRegGas::Fill(const uint8_t *record)
{
    // Store and UpdateEnabling have the same guard; the three must agree so that a page that was
    // not loaded is not written.
    if (version_ < k622_gas_from)
        return;
    zt62x_fill_page(*this, k622_gas_rows, record, version_);
    const bool pid = version_ >= k622_co2_pid_from;
    if (!pid) {
        // Below version 30 the PID rows have no field in the record, so these edits get values for
        // display: the CO2 gain and 3600 for both times. This comes after zt62x_fill_page so that
        // the values shown are these.
        Edit(IDC_CO2_PID_KP)->SetRange(zt62x_u16(record, ZT622_S_CO2_KP), 0, 9999, 2);
        Edit(IDC_CO2_PID_TI)->SetRange(k622_co2_pid_time_shown, 1, 9999, 0);
        Edit(IDC_CO2_PID_TD)->SetRange(k622_co2_pid_time_shown, 1, 9999, 0);
    }
    // Below version 30 the first radio is chosen whatever bit 43 holds; Store then clears that bit
    // for the same versions.
    SetRadioIndex(k622_co2_mode, pid ? bit_index(record, k622_flag_co2_pid) : 0);
    SetChecked(3877, zt622_flag(record, k622_flag_co2_scaled));
}

void CDialogZT622AdvRegGas::Store(uint8_t *record) const
{
    if (version_ < k622_gas_from)
        return;
    zt62x_store_page(*this, k622_gas_rows, record, version_);
    if (version_ >= k622_co2_pid_from)
        store_bit_index(record, k622_flag_co2_pid, RadioIndex(k622_co2_mode));
    else
        zt622_set_flag(record, k622_flag_co2_pid, false);
    // Box 3877 can be disabled but still holds the state Fill gave it, so the flag goes back
    // unchanged when the user could not edit it.
    zt622_set_flag(record, k622_flag_co2_scaled, IsChecked(3877));
}

void CDialogZT622AdvRegGas::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    // The name prefix limits this to controls named after a template id, leaving other child
    // widgets alone. Returning here keeps the later calls from enabling some of them again.
    if (version_ < k622_gas_from) {
        // Nothing here reaches the record: the page is shown, disabled.
        for (QWidget *w : findChildren<QWidget *>())
            if (w->objectName().startsWith(QLatin1String("id")))
                w->setEnabled(false);
        return;
    }
    EnableControls({2090, 3240, 2105}, version_ >= 18);
    EnableControls({3872}, version_ >= k622_co2_pid_from);
    UpdateEnabling();
}

void CDialogZT622AdvRegGas::UpdateEnabling()
{
    if (version_ < k622_gas_from)
        return;
    // The version is tested as well as the radio, so versions 15 to 29 keep the plain gain and
    // period editable and the PID edits disabled.
    const bool pid = version_ >= k622_co2_pid_from && IsChecked(3872);
    EnableControls({2104, 1239}, !pid);
    // The box belongs to the non-PID mode and exists for editing from version 30, so it is enabled
    // exactly when the version allows PID and 3872 is not chosen.
    EnableControls({3877}, version_ >= k622_co2_pid_from && !IsChecked(3872));
    EnableControls({IDC_CO2_PID_KP, IDC_CO2_PID_TI, IDC_CO2_PID_TD}, pid);
}

// ---- "Regulacja ciśnienia" --------------------------------------------------------------------

CDialogZT622AdvRegPressure::CDialogZT622AdvRegPressure(int32_t version, QWidget *parent)
    : CClimatePage(IDD, parent), version_(version), form_(new Ui::CDialogZT622AdvRegPressure)
{
    form_->setupUi(this);
    OnClicks({2000, 2001}, [this] { UpdateEnabling(); });
}

CDialogZT622AdvRegPressure::~CDialogZT622AdvRegPressure() = default;
std::span<const zt62x_row> CDialogZT622AdvRegPressure::Rows() { return k622_pressure_rows; }

void CDialogZT622AdvRegPressure::Fill(const uint8_t *record)
{
    zt62x_fill_page(*this, k622_pressure_rows, record, version_);
    // Bit 47 clear selects the first radio, 2000, and set selects 2001; the on and off limits
    // belong to the first, the PID set to the second.
    SetRadioIndex(k622_pressure_mode, bit_index(record, k622_flag_pressure_pid));
}

void CDialogZT622AdvRegPressure::Store(uint8_t *record) const
{
    zt62x_store_page(*this, k622_pressure_rows, record, version_);
    store_bit_index(record, k622_flag_pressure_pid, RadioIndex(k622_pressure_mode));
}

void CDialogZT622AdvRegPressure::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    EnableControls({2001}, version_ >= 33);
    // Hiding follows the row's upper version: at 33 the set value is visible and stored, at 34 the
    // edit and its two companions disappear. An id without a control is skipped.
    for (unsigned id : {1250u, 3926u, 3927u})
        if (QWidget *w = Control(id))
            w->setVisible(version_ < 34);
    UpdateEnabling();
}

void CDialogZT622AdvRegPressure::UpdateEnabling()
{
    // A record below version 33 with bit 47 set still counts as on/off here, since its PID radio
    // is disabled.
    const bool pid = version_ >= 33 && IsChecked(2001);
    EnableControls({1248, 1249}, !pid);
    EnableControls({3921, 3922, 3923, 1250}, pid);
}

#include "moc_zt622_regulation_pages.cpp"
