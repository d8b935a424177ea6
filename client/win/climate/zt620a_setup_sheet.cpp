// The ZT620A set-up sheet (zt620a_setup_sheet.h).
#include "climate/zt620a_setup_sheet.h"

#include <QComboBox>
#include <QLabel>

#include <iterator>

#include "climate/climate_string_ids.h"
#include "climate/zt620_device.h"
#include "climate/zt620_dialogs.h"
#include "climate/zt620_fields.h"
#include "device/device_generic.h"
#include "ui/strings.h"
#include "ui_zt620a_setup_co2.h"
#include "ui_zt620a_setup_co2_old.h"
#include "ui_zt620a_setup_generic.h"
#include "ui_zt620a_setup_inputs.h"
#include "ui_zt620a_setup_relays.h"
#include "ui_zt620a_setup_vout.h"

namespace {

namespace fa = zt620a_fields;

// The relay functions in code order; the last three need a program of at least this version.
struct zt620a_setup_function {
    unsigned text;
    // Lowest program version that knows the function; 0 admits every version.
    unsigned program;
};
// A row's index is the code kept in the record, because the lists are filled in this order and
// exchange their index. The version column must not decrease: OfferedFunctions counts the matching
// rows and OnInitDialog adds that many from the top. Program 0x0708 gets 12 entries, codes 0 to
// 11, and lacks the heating pump.
constexpr zt620a_setup_function zt620a_setup_relay_functions[] = {
    {vqxw::IDS_ZT620A_RELAY_FN_OFF, 0},
    {vqxw::IDS_ZT620A_RELAY_FN_HUMIDIFIER, 0},
    {vqxw::IDS_ZT620A_RELAY_FN_DRIER, 0},
    {vqxw::IDS_ZT620A_RELAY_FN_HEATER, 0},
    {vqxw::IDS_ZT620A_RELAY_FN_COOLER, 0},
    {vqxw::IDS_ZT620A_RELAY_FN_GAS_ROOM, 0},
    {vqxw::IDS_ZT620A_RELAY_FN_LIGHT, 0},
    {vqxw::IDS_ZT620A_RELAY_FN_ALARM, 0},
    {vqxw::IDS_ZT620A_RELAY_FN_STEAM, 0},
    {vqxw::IDS_ZT620A_RELAY_FN_GAS_OUTSIDE, 0},
    {vqxw::IDS_ZT620A_RELAY_FN_PREHEATER, 0x0609},
    {vqxw::IDS_ZT620A_RELAY_FN_HEAT_EXCHANGER, 0x0708},
    {vqxw::IDS_ZT620A_RELAY_FN_HEATING_PUMP, 0x070A},
};

// The index is again the stored code, 0 to 9 here. There is no version column, so every output
// offers all ten, and a new function may only go at the end without shifting the codes of existing
// records.
constexpr unsigned zt620a_setup_vout_functions[] = {
    vqxw::IDS_ZT620A_VOUT_FN_OFF,         vqxw::IDS_ZT620A_VOUT_FN_FAN,    vqxw::IDS_ZT620A_VOUT_FN_AIR,
    vqxw::IDS_ZT620A_VOUT_FN_HEATING,     vqxw::IDS_ZT620A_VOUT_FN_COOLING, vqxw::IDS_ZT620A_VOUT_FN_HUMIDIFYING,
    vqxw::IDS_ZT620A_VOUT_FN_DRYING,      vqxw::IDS_ZT620A_VOUT_FN_STEAM,  vqxw::IDS_ZT620A_VOUT_FN_PREHEATER,
    vqxw::IDS_ZT620A_VOUT_FN_COOLING_2,
};

// A duty-cycle period edit, its labels and the relay function it serves.
struct zt620a_setup_period {
    unsigned edit, label, unit;
    // Index into zt620a_setup_relay_functions, compared with a relay list's current index.
    uint32_t function;
    zt620_field<zt620a_settings_t> field;
};
// Functions without a row, such as 6 (light) or 7 (alarm), have no period to edit. Function 11,
// the heat exchanger, keeps its period in pwm_period_precooler.
const zt620a_setup_period zt620a_setup_periods[] = {
    {1194, 1511, 1512, 1, fa::pwm_period_humidifier}, {1204, 1513, 1514, 2, fa::pwm_period_drier},
    {1205, 1515, 1516, 3, fa::pwm_period_heater},     {1206, 1517, 1518, 4, fa::pwm_period_cooler},
    {1207, 1519, 1520, 8, fa::pwm_period_steam},      {1208, 1521, 1522, 10, fa::pwm_period_preheat},
    {1209, 1523, 1524, 11, fa::pwm_period_precooler},
};

// The lists' code into the member: a list with nothing chosen keeps the code it was given (a
// code beyond the functions offered), so the controller's setting is not lost.
void zt620a_setup_exchange_list(vqxw::data_exchange &dx, QComboBox *list, uint32_t &code)
{
    // With 11 functions offered, a stored code 12 shows an empty list (index -1); saving then
    // skips the assignment and 12 goes back into the record.
    if (dx.saving()) {
        if (list->currentIndex() >= 0)
            code = static_cast<uint32_t>(list->currentIndex());
    } else {
        list->setCurrentIndex(code < static_cast<uint32_t>(list->count()) ? static_cast<int>(code) : -1);
    }
}

} // namespace

// ---- "Ogólne" -----------------------------------------------------------------------------

CDialogZT620SetupGeneric::CDialogZT620SetupGeneric(const zt620a_setup_versions &versions, QWidget *parent)
    : CClimatePage(IDD, parent), versions_(versions), form_(new Ui::CDialogZT620SetupGeneric)
{
    form_->setupUi(this);
}

CDialogZT620SetupGeneric::~CDialogZT620SetupGeneric() = default;

void CDialogZT620SetupGeneric::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1217, 1218, 1265, 1848, 1341, 1264});
    // The pair 1191/1192 shows bit 18 of hw_f. Disabling it does not take it out of the exchange:
    // StoreZT620Setup still reads the buttons, so the bit comes back as it was filled.
    EnableControls({1191, 1192, 1217, 1505}, versions_.rom_major == 5);
    EnableControls({2131}, versions_.record_version >= 3);
    EnableControls({IDC_FREON}, versions_.record_version >= 7);
    // Not offered: their bits pass through as read.
    for (unsigned id : {1286u, 1341u, 1263u, 1264u}) {
        // Check boxes 1286 and 1263 still have rows in zt620a_setup_mode_bits (bits 16 and 19).
        // The store reads them even when hidden, so removing them from the form would need their
        // rows removed as well.
        Control(id)->setEnabled(false);
        Control(id)->setVisible(false);
    }
}

// ---- "Wejścia pomiarowe" ------------------------------------------------------------------

CDialogZT620SetupInputs::CDialogZT620SetupInputs(const zt620a_setup_versions &versions, QWidget *parent)
    : CClimatePage(IDD, parent), versions_(versions), form_(new Ui::CDialogZT620SetupInputs)
{
    form_->setupUi(this);
}

CDialogZT620SetupInputs::~CDialogZT620SetupInputs() = default;

void CDialogZT620SetupInputs::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1421});
    // The check box of t_config bit 6 changes its caption with the ROM; the bit behind it stays
    // the same.
    form_->id1422->setText(vqxw::load_string(versions_.rom_major == 5 ? vqxw::IDS_ZT620A_SETUP_PSYCHRO_SENSOR
                                                                       : vqxw::IDS_ZT620A_SETUP_PSYCHRO));
    // These are the probes of t_config bits 3 to 5. On an older ROM they are disabled but still
    // stored from their check marks.
    EnableControls({1418, 1419, 1420}, versions_.rom_major >= 4);
}

// ---- "Przekaźniki" ------------------------------------------------------------------------

CDialogZT620SetupRelays::CDialogZT620SetupRelays(const zt620a_setup_versions &versions, std::function<bool()> freon,
                                                 QWidget *parent)
    : CClimatePage(IDD, parent), versions_(versions), freon_(std::move(freon)), form_(new Ui::CDialogZT620SetupRelays)
{
    form_->setupUi(this);
    for (unsigned id : kLists) {
        // A new choice in any relay list can change which duty-cycle periods are in use, so all
        // lists share this handler. It ignores changes made by the page itself: before
        // OnInitDialog has finished (ready_) and while codes are being shown (loading_).
        connect(Control<QComboBox>(id), &QComboBox::currentIndexChanged, this, [this](int) {
            if (!ready_ || loading_)
                return;
            UpdateData(true);
            UpdatePeriods();
        });
    }
}

CDialogZT620SetupRelays::~CDialogZT620SetupRelays() = default;

int CDialogZT620SetupRelays::OfferedFunctions(unsigned program_version)
{
    // Counting is enough because the table is ordered by version: 0x0609 gives 11, 0x070A and
    // above give 13, anything below 0x0609 gives 10.
    int n = 0;
    for (const zt620a_setup_function &f : zt620a_setup_relay_functions)
        if (program_version >= f.program)
            ++n;
    return n;
}

void CDialogZT620SetupRelays::DoDataExchange(vqxw::data_exchange &dx)
{
    CClimatePage::DoDataExchange(dx);
    // Showing the codes is no change of the user's.
    const bool was_loading = loading_;
    // Setting a list's index emits currentIndexChanged. Without this flag the handler would call
    // UpdateData(true) in the middle of the loop and overwrite the codes of the relays not yet
    // shown with the old choices of their lists.
    loading_ = !dx.saving();
    for (int i = 0; i < kRelays; ++i)
        zt620a_setup_exchange_list(dx, Control<QComboBox>(kLists[i]), m_mode[i]);
    // Put back to its former value rather than cleared, so an exchange nested in another one does
    // not drop the outer one's guard.
    loading_ = was_loading;
}

void CDialogZT620SetupRelays::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1215});
    const int offered = OfferedFunctions(versions_.program_version);
    for (unsigned id : kLists) {
        auto *list = Control<QComboBox>(id);
        // Adding the first item to an empty combo box selects it, which would emit a change the
        // user never made.
        const QSignalBlocker quiet(list);
        list->clear();
        for (int k = 0; k < offered; ++k)
            list->addItem(vqxw::load_string(zt620a_setup_relay_functions[k].text));
    }
    // Must follow the filling: until now the lists stand at their first entry, and a code can be
    // selected only once its entry exists. Leaving this out would show every relay as off.
    UpdateData(false);
    EnableControls({kLists[0], 1314}, RelayCounts(0));
    EnableControls({kLists[kRelays - 1], 1315}, RelayCounts(kRelays - 1));
    UpdatePeriods();
    // Set last, so that none of the steps above is taken for a choice of the user's.
    ready_ = true;
}

// Tells whether a relay's list is in use on this ROM. Major 1 uses the first relay but not the
// last, majors 2 and 3 use both, and from 4 on the last but not the first; the relays between them
// count on every ROM.
bool CDialogZT620SetupRelays::RelayCounts(int relay) const
{
    if (relay == 0)
        return versions_.rom_major <= 3;
    if (relay == kRelays - 1)
        return versions_.rom_major >= 2;
    return true;
}

// Enables a period when at least one relay that counts has its function. With ROM major 4, a
// heater (3) chosen on relay 0 alone leaves edit 1205 disabled, since relay 0 does not count
// there. The lists are read directly, so the result does not depend on m_mode being up to date.
void CDialogZT620SetupRelays::UpdatePeriods()
{
    for (const zt620a_setup_period &p : zt620a_setup_periods) {
        bool used = false;
        for (int i = 0; i < kRelays; ++i) {
            const int chosen = Control<QComboBox>(kLists[i])->currentIndex();
            if (RelayCounts(i) && chosen >= 0 && static_cast<uint32_t>(chosen) == p.function)
                used = true;
        }
        EnableControls({p.edit, p.label, p.unit}, used);
    }
}

bool CDialogZT620SetupRelays::OnSetActive()
{
    // The freon check box is on another page and may have changed since this one was last shown,
    // so the text is decided anew at every activation. freon_ is tested before the call because
    // calling an empty std::function throws.
    form_->id1525->setText(freon_ && freon_() ? vqxw::load_string(vqxw::IDS_ZT620A_SETUP_MIN_ON_OFF) : QString());
    return CClimatePage::OnSetActive();
}

// ---- "Wyjścia analogowe" ------------------------------------------------------------------

CDialogZT620SetupVout::CDialogZT620SetupVout(const zt620a_setup_versions &versions, QWidget *parent)
    : CClimatePage(IDD, parent), versions_(versions), form_(new Ui::CDialogZT620SetupVout)
{
    form_->setupUi(this);
}

CDialogZT620SetupVout::~CDialogZT620SetupVout() = default;

void CDialogZT620SetupVout::DoDataExchange(vqxw::data_exchange &dx)
{
    // No loading guard as on the relay page: this class connects no handler to its lists, so
    // showing a code starts nothing.
    CClimatePage::DoDataExchange(dx);
    for (int i = 0; i < kOutputs; ++i)
        zt620a_setup_exchange_list(dx, Control<QComboBox>(kIds[i].list), m_mode[i]);
}

void CDialogZT620SetupVout::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1261});
    for (const output_ids &o : kIds) {
        auto *list = Control<QComboBox>(o.list);
        const QSignalBlocker quiet(list);
        list->clear();
        for (unsigned text : zt620a_setup_vout_functions)
            list->addItem(vqxw::load_string(text));
    }
    // The lists have just been refilled and stand at their first entry; this selects the codes
    // held in m_mode.
    UpdateData(false);
    // Output 0 is present on every ROM, so the loop starts at 1. Output 1 needs ROM major 3, the
    // later ones 5. The range buttons go with their list.
    for (int i = 1; i < kOutputs; ++i) {
        const output_ids &o = kIds[i];
        EnableControls({o.list, o.label, o.range_0_10, o.range_2_10}, versions_.rom_major >= (i == 1 ? 3u : 5u));
    }
}

// ---- "Pomiar CO2" -------------------------------------------------------------------------

CDialogZT620SetupCO2::CDialogZT620SetupCO2(const zt620a_setup_versions &versions, QWidget *parent)
    : CClimatePage(IDD, parent), versions_(versions), form_(new Ui::CDialogZT620SetupCO2)
{
    form_->setupUi(this);
    OnClicks({1207, 1208, 1209, IDC_METER_FUJI, IDC_METER_TELAIRE, IDC_METER_EE80, IDC_METER_IGM, IDC_CAL_DEFAULT,
              IDC_CAL_OWN},
             [this] { UpdateEnabling(); });
    connect(form_->id2219, &QAbstractButton::clicked, this, [this] { OnCalibrate(); });
}

CDialogZT620SetupCO2::~CDialogZT620SetupCO2() = default;

// Splits the stored code into the indexes of the two radio groups. Codes 1 to 6 are pairs, odd for
// the default calibration and even for the own one: 3 gives meter 2 with calibration 0, 4 gives
// meter 2 with calibration 1. Code 255 is meter 0, and any other value reads as meter 1 with the
// default calibration.
void CDialogZT620SetupCO2::MeterChoice(uint8_t code, int *meter, int *calibration)
{
    if (code == 255) {
        *meter = 0;
        *calibration = 0;
    } else if (code >= 1 && code <= 6) {
        *meter = (code + 1) / 2;
        *calibration = (code + 1) % 2;
    } else {
        *meter = 1;
        *calibration = 0;
    }
}

// Inverse of MeterChoice for 1 to 6 and 255: meter 3 with calibration 1 gives 2 * 3 - 1 + 1 = 6.
// Meter 0 ignores the calibration.
uint8_t CDialogZT620SetupCO2::MeterCode(int meter, int calibration)
{
    if (meter == 0)
        return 255;
    // Also catches -1, the index of a radio group with nothing chosen.
    if (meter < 1 || meter > 3)
        meter = 1;
    return static_cast<uint8_t>(2 * meter - 1 + (calibration == 1 ? 1 : 0));
}

void CDialogZT620SetupCO2::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1216, 1262});
    EnableControls({1382, 1383, 1506}, versions_.rom_major >= 3);
    UpdateEnabling();
}

void CDialogZT620SetupCO2::UpdateEnabling()
{
    // Source, time and outside-air controller belong to the system mode, the third button of the
    // mode group.
    EnableControls({1212, 1213, 1214}, IsChecked(1209));
    const bool fuji = IsChecked(IDC_METER_FUJI);
    // This meter has a single code, 255, with no room for a calibration, so the choice returns to
    // the default before it is disabled. It has to happen before the last line of the method,
    // which reads IDC_CAL_OWN to enable the calibrate button.
    if (fuji)
        SetRadioIndex({IDC_CAL_DEFAULT, IDC_CAL_OWN}, 0);
    EnableControls({IDC_CAL_DEFAULT, IDC_CAL_OWN}, !fuji);
    EnableControls({IDC_CALIBRATE}, IsChecked(IDC_CAL_OWN));
}

void CDialogZT620SetupCO2::OnCalibrate() { RunCO2Calibration(this); }

CDialogZT620SetupCO2Old::CDialogZT620SetupCO2Old(const zt620a_setup_versions &versions, QWidget *parent)
    : CClimatePage(IDD, parent), versions_(versions), form_(new Ui::CDialogZT620SetupCO2Old)
{
    form_->setupUi(this);
    OnClicks({1207, 1208, 1209, IDC_FUJI, IDC_OTHER}, [this] { UpdateEnabling(); });
}

CDialogZT620SetupCO2Old::~CDialogZT620SetupCO2Old() = default;

// The range field holds either a range or the marker kFuji, which selects the other radio button.
// The marker itself is never put into the edit: 10000 stands there instead, ready for a user who
// switches to the other meter.
void CDialogZT620SetupCO2Old::SetMeterRange(uint16_t range)
{
    m_meter_range = range;
    SetRadioIndex({IDC_FUJI, IDC_OTHER}, range == kFuji ? 0 : 1);
    Edit(IDC_RANGE)->SetRange(range == kFuji ? 10000 : range, 0, 10000, 0);
}

void CDialogZT620SetupCO2Old::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1216, 1262});
    EnableControls({1382, 1383, 1506}, versions_.rom_major >= 3);
    UpdateEnabling();
}

void CDialogZT620SetupCO2Old::UpdateEnabling()
{
    EnableControls({1212, 1213, 1214}, IsChecked(1209));
    EnableControls({IDC_RANGE}, IsChecked(IDC_OTHER));
}

bool CDialogZT620SetupCO2Old::OnApply()
{
    // The edit is limited to 0 to 10000, so the value fits 16 bits. With neither button chosen the
    // member keeps what SetMeterRange gave it.
    if (IsChecked(IDC_OTHER))
        m_meter_range = static_cast<uint16_t>(Edit(IDC_RANGE)->GetValue());
    else if (IsChecked(IDC_FUJI))
        m_meter_range = kFuji;
    return CClimatePage::OnApply();
}

// ---- The sheet ----------------------------------------------------------------------------

CDialogZT620Setup::CDialogZT620Setup(CDeviceGeneric *device, unsigned rom_major, unsigned record_version,
                                     unsigned program_version, QWidget *parent)
    : vqxw::property_sheet(vqxw::IDS_ZT620C_SETUP_TITLE, vqxw::load_string(vqxw::IDS_ZT620C_SETUP_TITLE), parent),
      device_(device), versions_{rom_major, record_version, program_version},
      generic_(new CDialogZT620SetupGeneric(versions_))
{
    // The order of the AddPage calls fixes the page indexes, which Page() and its PAGE_ constants
    // rely on; a page moved here must move there too.
    AddPage(generic_);
    AddPage(new CDialogZT620SetupInputs(versions_));
    // The relay page gets a question to ask, not a value: it reads the check box when it is
    // activated. The lambda captures the general page's pointer, so that page must live as long as
    // the relay page can be shown.
    relays_ = new CDialogZT620SetupRelays(versions_, [g = generic_] { return g->IsChecked(CDialogZT620SetupGeneric::IDC_FREON); });
    AddPage(relays_);
    vout_ = new CDialogZT620SetupVout(versions_);
    AddPage(vout_);
    // Record versions 1 and 2 keep a meter range instead of a meter code and get the old CO2 page;
    // a sheet made without a device gets the new page whatever the version. One of the two is
    // created, and filling and storing branch on CO2OldPage().
    if (device != nullptr && (record_version == 1 || record_version == 2)) {
        co2_old_ = new CDialogZT620SetupCO2Old(versions_);
        AddPage(co2_old_);
    } else {
        co2_ = new CDialogZT620SetupCO2(versions_);
        AddPage(co2_);
    }
}

CDialogZT620Setup::~CDialogZT620Setup() = default;

CClimatePage *CDialogZT620Setup::Page(int index) const
{
    // Gives null for a page that is no CClimatePage, so callers that dereference the result must
    // pass the index of one.
    return qobject_cast<CClimatePage *>(GetPage(index));
}

// ---- Filling and storing ------------------------------------------------------------------

namespace {

// One bit of `control_mode`: the control of the set bit, the control of the cleared bit (0
// for a check box).
struct zt620a_setup_bit {
    unsigned on, off;
    int bit;
};
// Applied to hw_f of the record. In the first row, bit 18 set selects button 1192 and cleared
// selects 1191; a row with 0 in the middle is a check box.
const zt620a_setup_bit zt620a_setup_mode_bits[] = {
    {1192, 1191, 18}, {1194, 1193, 17}, {1842, 0, 20}, {2131, 0, 10},
    {2132, 0, 9},     {3124, 3123, 13}, {1286, 0, 16}, {1263, 0, 19},
};
// The probes fitted: check box and `t_config` bit.
const zt620a_setup_bit zt620a_setup_probe_bits[] = {
    {1422, 0, 6}, {1415, 0, 0}, {1416, 0, 1}, {1417, 0, 2}, {1418, 0, 3}, {1419, 0, 4}, {1420, 0, 5},
};

template <size_t N> void zt620a_setup_fill_bits(CClimatePage &page, const zt620a_setup_bit (&bits)[N], uint32_t value)
{
    for (const zt620a_setup_bit &b : bits) {
        const bool on = ((value >> b.bit) & 1u) != 0;
        // The button of the cleared bit is listed first, so the radio index equals the value of
        // the bit.
        if (b.off != 0)
            page.SetRadioIndex({b.off, b.on}, on ? 1 : 0);
        else
            page.SetChecked(b.on, on);
    }
}

// The value with the bits of the controls set or cleared by them.
template <size_t N> uint32_t zt620a_setup_store_bits(const CClimatePage &page, const zt620a_setup_bit (&bits)[N],
                                                     uint32_t value)
{
    // Starts from the value passed in, so bits without a row survive. For a radio pair the button
    // of the set bit decides alone: with 1192 not chosen, 0x40000 (bit 18) is cleared.
    for (const zt620a_setup_bit &b : bits) {
        if (page.IsChecked(b.on))
            value |= 1u << b.bit;
        else
            value &= ~(1u << b.bit);
    }
    return value;
}

void zt620a_setup_fill_edit(CClimatePage &page, unsigned id, const zt620a_settings_t &r,
                            const zt620_field<zt620a_settings_t> &f, int32_t min, int32_t max)
{
    // The value and its limits are given together, so the limits written at the call are those the
    // user's entry is held to.
    page.Edit(id)->SetRange(zt620_get(r, f), min, max, 0);
}

void zt620a_setup_store_edit(const CClimatePage &page, unsigned id, zt620a_settings_t &r,
                             const zt620_field<zt620a_settings_t> &f)
{
    zt620_set(r, f, page.Edit(id)->GetValue());
}

// A radio group's index into a byte field; a value no radio shows stays as it was.
void zt620a_setup_store_choice(const CClimatePage &page, std::initializer_list<unsigned> ids, zt620a_settings_t &r,
                               const zt620_field<zt620a_settings_t> &f)
{
    const int index = page.RadioIndex(ids);
    if (index >= 0)
        zt620_set(r, f, index);
}

// What both CO2 pages share: mode, direction, the system mode's source, time and outside-air
// controller.
void zt620a_setup_fill_co2(CClimatePage &page, const zt620a_settings_t &r)
{
    // The stored mode is the index in the group: 2 selects 1209, the system mode, which makes the
    // three edits below available.
    page.SetRadioIndex({1207, 1208, 1209}, zt620_get(r, fa::co2_mode));
    page.SetRadioIndex({1382, 1383}, zt620_get(r, fa::co2_dir));
    zt620a_setup_fill_edit(page, 1212, r, fa::co2_source, 1, 99);
    zt620a_setup_fill_edit(page, 1213, r, fa::co2_measure_time, 0, 9999);
    zt620a_setup_fill_edit(page, 1214, r, fa::co2_ext_source, 0, 99);
}

void zt620a_setup_store_co2(const CClimatePage &page, zt620a_settings_t &r)
{
    zt620a_setup_store_choice(page, {1207, 1208, 1209}, r, fa::co2_mode);
    zt620a_setup_store_choice(page, {1382, 1383}, r, fa::co2_dir);
    zt620a_setup_store_edit(page, 1212, r, fa::co2_source);
    zt620a_setup_store_edit(page, 1213, r, fa::co2_measure_time);
    zt620a_setup_store_edit(page, 1214, r, fa::co2_ext_source);
}

const zt620_field<zt620a_settings_t> &zt620a_setup_meter_range(unsigned record_version)
{
    // The two old layouts keep the range in different fields. Called only where the old CO2 page
    // exists, that is for versions 1 and 2.
    return record_version == 1 ? fa::v1_co2_meter_range : fa::v2_co2_meter_range;
}

} // namespace

// Moves the record into the pages before the sheet is shown. Single controls are set directly,
// while the function codes go into m_mode, because the lists get their entries only in
// OnInitDialog, which then shows the codes.
void FillZT620Setup(CDialogZT620Setup &sheet, const zt620a_settings_t &record)
{
    CClimatePage &generic = *sheet.Page(CDialogZT620Setup::PAGE_GENERIC);
    zt620a_setup_fill_bits(generic, zt620a_setup_mode_bits, record.hw_f);
    zt620a_setup_fill_edit(generic, 1287, record, fa::log_period, 10, 3600);
    zt620a_setup_fill_bits(*sheet.Page(CDialogZT620Setup::PAGE_INPUTS), zt620a_setup_probe_bits,
                           static_cast<uint32_t>(zt620_get(record, fa::t_config)));

    CDialogZT620SetupRelays &relays = *sheet.RelaysPage();
    // The relay function codes are held in the record's inputs array, whatever its name suggests.
    for (int i = 0; i < CDialogZT620SetupRelays::kRelays; ++i)
        relays.m_mode[i] = record.inputs[i];
    for (const zt620a_setup_period &p : zt620a_setup_periods)
        zt620a_setup_fill_edit(relays, p.edit, record, p.field, 10, 2400);

    CDialogZT620SetupVout &vout = *sheet.VoutPage();
    for (int i = 0; i < CDialogZT620SetupVout::kOutputs; ++i) {
        const CDialogZT620SetupVout::output_ids &o = CDialogZT620SetupVout::kIds[i];
        // For the analogue outputs, relay_no holds the function code and relay_inv the range: 0
        // for the first button, 1 for the second. Any other value, say 5, selects no button, and
        // StoreZT620Setup then leaves it alone.
        vout.m_mode[i] = record.relay_no[i];
        vout.SetRadioIndex({o.range_0_10, o.range_2_10}, record.relay_inv[i] <= 1 ? int(record.relay_inv[i]) : -1);
    }

    if (CDialogZT620SetupCO2Old *old = sheet.CO2OldPage()) {
        zt620a_setup_fill_co2(*old, record);
        old->SetMeterRange(static_cast<uint16_t>(zt620_get(record, zt620a_setup_meter_range(sheet.Versions().record_version))));
    } else {
        CDialogZT620SetupCO2 &co2 = *sheet.CO2Page();
        zt620a_setup_fill_co2(co2, record);
        zt620a_setup_fill_edit(co2, 1239, record, fa::co2_tx, 0, 9999);
        int meter = 0, calibration = 0;
        CDialogZT620SetupCO2::MeterChoice(static_cast<uint8_t>(zt620_get(record, fa::co2_meter)), &meter, &calibration);
        co2.SetRadioIndex({CDialogZT620SetupCO2::IDC_METER_FUJI, CDialogZT620SetupCO2::IDC_METER_TELAIRE,
                           CDialogZT620SetupCO2::IDC_METER_EE80, CDialogZT620SetupCO2::IDC_METER_IGM},
                          meter);
        co2.SetRadioIndex({CDialogZT620SetupCO2::IDC_CAL_DEFAULT, CDialogZT620SetupCO2::IDC_CAL_OWN}, calibration);
        // The calibration coefficients are carried in members of the page, not in controls, and
        // return to the record from there.
        co2.m_cal_a = zt620_get(record, fa::co2_cal_a);
        co2.m_cal_b = zt620_get(record, fa::co2_cal_b);
    }
}

// Mirror of FillZT620Setup, to be run on the same record: fields and bits that the pages do not
// show are kept from it, and the record's version must still match the CO2 page that was created.
void StoreZT620Setup(const CDialogZT620Setup &sheet, zt620a_settings_t &record)
{
    const CClimatePage &generic = *sheet.Page(CDialogZT620Setup::PAGE_GENERIC);
    record.hw_f = zt620a_setup_store_bits(generic, zt620a_setup_mode_bits, record.hw_f);
    zt620a_setup_store_edit(generic, 1287, record, fa::log_period);
    // Rebuilt from the check boxes alone: bit 7 has none and is written as 0.
    zt620_set(record, fa::t_config,
              static_cast<int32_t>(zt620a_setup_store_bits(*sheet.Page(CDialogZT620Setup::PAGE_INPUTS),
                                                           zt620a_setup_probe_bits, 0)));

    const CDialogZT620SetupRelays &relays = *sheet.RelaysPage();
    // Lists disabled for this ROM are stored as well; they return the code they were filled with.
    for (int i = 0; i < CDialogZT620SetupRelays::kRelays; ++i)
        record.inputs[i] = relays.m_mode[i];
    for (const zt620a_setup_period &p : zt620a_setup_periods)
        zt620a_setup_store_edit(relays, p.edit, record, p.field);

    const CDialogZT620SetupVout &vout = *sheet.VoutPage();
    for (int i = 0; i < CDialogZT620SetupVout::kOutputs; ++i) {
        const CDialogZT620SetupVout::output_ids &o = CDialogZT620SetupVout::kIds[i];
        record.relay_no[i] = vout.m_mode[i];
        // A negative index means no button is chosen, so the value read from the record stays.
        const int range = vout.RadioIndex({o.range_0_10, o.range_2_10});
        if (range >= 0)
            record.relay_inv[i] = static_cast<uint32_t>(range);
    }

    if (const CDialogZT620SetupCO2Old *old = sheet.CO2OldPage()) {
        zt620a_setup_store_co2(*old, record);
        // If the page was never made, the range field keeps what the record had.
        if (old->IsMade())
            zt620_set(record, zt620a_setup_meter_range(sheet.Versions().record_version), old->m_meter_range);
    } else {
        const CDialogZT620SetupCO2 &co2 = *sheet.CO2Page();
        zt620a_setup_store_co2(co2, record);
        zt620a_setup_store_edit(co2, 1239, record, fa::co2_tx);
        const int meter = co2.RadioIndex({CDialogZT620SetupCO2::IDC_METER_FUJI, CDialogZT620SetupCO2::IDC_METER_TELAIRE,
                                          CDialogZT620SetupCO2::IDC_METER_EE80, CDialogZT620SetupCO2::IDC_METER_IGM});
        const int calibration = co2.RadioIndex({CDialogZT620SetupCO2::IDC_CAL_DEFAULT, CDialogZT620SetupCO2::IDC_CAL_OWN});
        // The two indexes are packed back into one byte, for example meter 1 with own calibration
        // into 2.
        zt620_set(record, fa::co2_meter, CDialogZT620SetupCO2::MeterCode(meter, calibration));
        zt620_set(record, fa::co2_cal_a, co2.m_cal_a);
        zt620_set(record, fa::co2_cal_b, co2.m_cal_b);
    }
}

bool RunZT620SetupSheet(CDeviceGeneric &device, zt620a_settings_t &record, unsigned rom_major,
                        unsigned program_version)
{
    // The record's own layout number serves as its version and decides which CO2 page and which
    // options the sheet has.
    CDialogZT620Setup sheet(&device, rom_major, record.layout, program_version);
    sheet.SetDisplayName(device.GetDisplayName());
    FillZT620Setup(sheet, record);
    // Null when the sheet has the old CO2 page, which takes no name or reader.
    if (CDialogZT620SetupCO2 *co2 = sheet.CO2Page()) {
        co2->m_name = device.GetDisplayName();
        // The raw CO2 reader is a function of CDeviceZT620A, so a device of another class leaves
        // the page's reader unset by this code.
        if (auto *zt620a = dynamic_cast<CDeviceZT620A *>(&device)) {
            co2->m_reader = &CDeviceZT620A::GetRawCO2;
            co2->m_reader_argument = zt620a;
        }
    }
    // Returning before the store leaves the record untouched on any result but OK.
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    StoreZT620Setup(sheet, record);
    return true;
}

#include "moc_zt620a_setup_sheet.cpp"
