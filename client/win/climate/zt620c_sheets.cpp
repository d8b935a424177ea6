// The ZT620C settings and set-up sheets (zt620c_sheets.h).
#include "climate/zt620c_sheets.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <iterator>
#include <type_traits>

#include "climate/climate_string_ids.h"
#include "device/device_generic.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt620c_settings_alarm.h"
#include "ui_zt620c_settings_control.h"
#include "ui_zt620c_settings_mode.h"
#include "ui_zt620c_settings_phase.h"
#include "ui_zt620c_settings_phase1.h"
#include "ui_zt620c_settings_phase_off.h"
#include "ui_zt620c_settings_range.h"
#include "ui_zt620c_setup_generic.h"
#include "ui_zt620c_setup_inputs.h"
#include "ui_zt620c_setup_o2.h"

namespace {

// Shows a ZT620C settings record in two tabbed modal dialogs, settings and set-up, and writes the
// edited values back. Tables tie record fields to a page and a control; one set of helpers fills
// the controls from them and another stores them. Each Run function fills its sheet, runs it and
// stores after OK, so a cancelled sheet leaves the caller's record as it was. The phase change and
// the O2 calibration pass through page members instead of table rows. Page constructors build the
// controls at once, which lets the fill reach them before the sheet is shown.
constexpr unsigned zt620c_sheet_phase_names[] = {vqxw::IDS_ZT620_PHASE_OFF, vqxw::IDS_ZT620C_PHASE_FERMENT_1,
                                           vqxw::IDS_ZT620C_PHASE_FERMENT_2};
// The phases a change can go to.
constexpr int zt620c_sheet_phase_choices = 2;

} // namespace

// ---- Phase change -------------------------------------------------------------------------

CDialogZT620CSettingsPhase::CDialogZT620CSettingsPhase(QWidget *parent)
    : CClimatePhasePage(IDD, parent), form_(new Ui::CDialogZT620CSettingsPhase)
{
    // The controls exist from here on, so the wiring of the date, time and phase controls has to
    // follow this call.
    form_->setupUi(this);
    WirePhaseChange(form_->id1323, form_->id1324, form_->id1325);
}

// Defined in this source file, where the generated form headers are included and the form's type
// is complete, as are the other pages' destructors.
CDialogZT620CSettingsPhase::~CDialogZT620CSettingsPhase() = default;

// Shows m_change, which FillZT620CSettings has loaded with the record's three phase fields before
// the sheet runs.
void CDialogZT620CSettingsPhase::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1319});
    // Emptied first, so the items added below are the whole list and their index is the phase
    // number that chosen is compared with.
    form_->id1325->clear();
    for (int i = 0; i < zt620c_sheet_phase_choices; ++i)
        form_->id1325->addItem(vqxw::load_string(zt620c_sheet_phase_names[i]));
    // The current phase is looked up among all three names, though a change can go to just the
    // first two. Phase 2 shows its name here, while 3 or more shows a question mark instead of
    // reading past the table.
    form_->id1319->setText(m_change.phase < std::size(zt620c_sheet_phase_names)
                               ? vqxw::load_string(zt620c_sheet_phase_names[m_change.phase])
                               : QStringLiteral("?"));
    // The change is opened at the present time, in seconds since the epoch, before its request,
    // timing, target and moment are put into the controls below.
    m_change.Open(QDateTime::currentSecsSinceEpoch());
    SetChecked(1320, m_change.requested);
    SetRadioIndex({1321, 1322}, m_change.when);
    // A target outside the list, such as 2, gives index -1, which leaves the combo box with
    // nothing selected.
    form_->id1325->setCurrentIndex(m_change.chosen < zt620c_sheet_phase_choices ? m_change.chosen : -1);
    ShowMoment(form_->id1323, form_->id1324, m_change.picked);
    // Comes last, once the check box, the radio pair and the list show the state of the change.
    UpdateEnabling();
}

// ---- Phase pages --------------------------------------------------------------------------

CDialogZT620CSettingsPhaseOff::CDialogZT620CSettingsPhaseOff(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620CSettingsPhaseOff)
{
    form_->setupUi(this);
}

CDialogZT620CSettingsPhaseOff::~CDialogZT620CSettingsPhaseOff() = default;

void CDialogZT620CSettingsPhaseOff::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1375});
}

CDialogZT620CSettingsPhase1::CDialogZT620CSettingsPhase1(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620CSettingsPhase1)
{
    form_->setupUi(this);
    // A click passes true because the user may have typed a new set temperature that the edit has
    // not yet taken as its value.
    OnClicks({IDC_CHANGING}, [this] { FollowChanging(true); });
}

CDialogZT620CSettingsPhase1::~CDialogZT620CSettingsPhase1() = default;

// The record has no flag for a changing temperature: the box is ticked when the daily step is not
// 0. The step can be read here because the fill has already given the edit its value.
void CDialogZT620CSettingsPhase1::OnInitDialog()
{
    SetChecked(IDC_CHANGING, Edit(IDC_T_STEP)->GetValue() != 0);
    CClimatePage::OnInitDialog();
    SetBoldGroups({1374, 1375, 1887});
    // With the box clear this also levels the end temperature. A record with set 250, step 0 and
    // end 300 opens with end 25.0, and OK then stores 250.
    FollowChanging(false);
}

// Keeps the step and the end temperature in line with the box. While it is ticked both are
// editable and keep their values; otherwise they are disabled and describe a constant temperature.
// A set value of 260 then gives step 0 and end 260.
void CDialogZT620CSettingsPhase1::FollowChanging(bool take_set_value)
{
    const bool changing = IsChecked(IDC_CHANGING);
    EnableControls({IDC_T_STEP, IDC_T_STOP}, changing);
    if (changing)
        return;
    // The set temperature as typed (kept as it was when the text is not a number).
    CZT620ValueEdit *set = Edit(IDC_T_SET);
    // Skipped when the page opens, since the edit's value then comes straight from the record.
    if (take_set_value)
        set->ParseText(set->text().toStdString());
    // SetValue changes the numbers and UpdateText then shows them. The numbers matter most, as the
    // store reads GetValue and not the text.
    Edit(IDC_T_STEP)->SetValue(0);
    Edit(IDC_T_STOP)->SetValue(set->GetValue());
    Edit(IDC_T_STEP)->UpdateText();
    Edit(IDC_T_STOP)->UpdateText();
}

// ---- Mode, ranges, alarms, PID ------------------------------------------------------------

CDialogZT620CSettingsMode::CDialogZT620CSettingsMode(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620CSettingsMode)
{
    form_->setupUi(this);
}

CDialogZT620CSettingsMode::~CDialogZT620CSettingsMode() = default;

void CDialogZT620CSettingsMode::OnInitDialog()
{
    CClimatePage::OnInitDialog();
}

CDialogZT620CSettingsRange::CDialogZT620CSettingsRange(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620CSettingsRange)
{
    form_->setupUi(this);
}

CDialogZT620CSettingsRange::~CDialogZT620CSettingsRange() = default;

void CDialogZT620CSettingsRange::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({2301});
}

CDialogZT620CSettingsAlarm::CDialogZT620CSettingsAlarm(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620CSettingsAlarm)
{
    form_->setupUi(this);
}

CDialogZT620CSettingsAlarm::~CDialogZT620CSettingsAlarm() = default;

void CDialogZT620CSettingsAlarm::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1347, 1876, 1847});
}

CDialogZT620CSettingsControl::CDialogZT620CSettingsControl(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620CSettingsControl)
{
    form_->setupUi(this);
}

CDialogZT620CSettingsControl::~CDialogZT620CSettingsControl() = default;

void CDialogZT620CSettingsControl::OnInitDialog()
{
    CClimatePage::OnInitDialog();
}

// ---- Set-up pages -------------------------------------------------------------------------

CDialogZT620CSetupGeneric::CDialogZT620CSetupGeneric(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620CSetupGeneric)
{
    form_->setupUi(this);
}

CDialogZT620CSetupGeneric::~CDialogZT620CSetupGeneric() = default;

void CDialogZT620CSetupGeneric::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1265, 1215, 1216, 1264});
    // The averaging is the controller's own: not offered.
    for (unsigned id : {1263u, 1264u}) {
        // Hidden but still in use: check box 1263 carries bit 3 of f35 from the fill to the store,
        // so removing the control or its table entry would lose that bit.
        Control(id)->setEnabled(false);
        Control(id)->setVisible(false);
    }
}

CDialogZT620CSetupInputs::CDialogZT620CSetupInputs(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620CSetupInputs)
{
    form_->setupUi(this);
}

CDialogZT620CSetupInputs::~CDialogZT620CSetupInputs() = default;

void CDialogZT620CSetupInputs::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1421});
}

CDialogZT620CSetupCO2::CDialogZT620CSetupCO2(QWidget *parent)
    : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620CSetupCO2)
{
    form_->setupUi(this);
    // These are the radio buttons of the O2 source and of the calibration choice; UpdateEnabling
    // reads one from each group, so a click in either group runs it.
    OnClicks({1207, 1208, 1209, 2420, 2421}, [this] { UpdateEnabling(); });
}

CDialogZT620CSetupCO2::~CDialogZT620CSetupCO2() = default;

// Exchanges the two calibration values as plain numbers from 0 to 100. The record holds them as
// tenths, and as a zero and a span, so FillZT620CSetup and StoreZT620CSetup convert.
void CDialogZT620CSetupCO2::DoDataExchange(vqxw::data_exchange &dx)
{
    CClimatePage::DoDataExchange(dx);
    dx.text(form_->id1215, m_zero, 0, 100);
    dx.text(form_->id1217, m_ten, 0, 100);
}

void CDialogZT620CSetupCO2::OnInitDialog()
{
    CClimatePage::OnInitDialog();
    SetBoldGroups({1216});
    UpdateEnabling();
}

// The three source edits belong to the third source, 1209. The calibration depends on the protocol
// as well: with protocol 1 its radio buttons and edits are all disabled, and with another one the
// two edits also need 2421 chosen. SetVersions must therefore come before the page opens.
void CDialogZT620CSetupCO2::UpdateEnabling()
{
    EnableControls({1212, 1213, 1214}, IsChecked(1209));
    const bool own_meter = m_protocol == 1;
    EnableControls({2420, 2421}, !own_meter);
    EnableControls({IDC_CAL_ZERO, IDC_CAL_TEN}, !own_meter && IsChecked(2421));
}

// ---- The sheets ---------------------------------------------------------------------------

CDialogZT620CSettings::CDialogZT620CSettings(uint8_t variant, QWidget *parent)
    : vqxw::property_sheet(vqxw::IDS_ZT620C_SETTINGS_TITLE, vqxw::load_string(vqxw::IDS_ZT620C_SETTINGS_TITLE),
                           parent),
      variant_(variant), phase_(new CDialogZT620CSettingsPhase)
{
    // The order of these calls sets the page indexes, which the PAGE_ constants in the tables must
    // match. A page inserted or moved here needs its constant changed too, or rows would look for
    // their controls on the wrong page.
    AddPage(phase_);
    AddPage(new CDialogZT620CSettingsPhaseOff);
    AddPage(new CDialogZT620CSettingsPhase1);
    AddPage(new CDialogZT620CSettingsMode);
    AddPage(new CDialogZT620CSettingsRange);
    AddPage(new CDialogZT620CSettingsAlarm);
    AddPage(new CDialogZT620CSettingsControl);
}

CDialogZT620CSettings::~CDialogZT620CSettings() = default;

// Null when GetPage gives null or a page of another class. The row helpers test for that, while
// the radio and bit code in the fill and store functions dereferences the result directly.
CClimatePage *CDialogZT620CSettings::Page(int index) const
{
    return qobject_cast<CClimatePage *>(GetPage(index));
}

CDialogZT620CSetup::CDialogZT620CSetup(QWidget *parent)
    : vqxw::property_sheet(vqxw::IDS_ZT620C_SETUP_TITLE, vqxw::load_string(vqxw::IDS_ZT620C_SETUP_TITLE), parent),
      o2_(new CDialogZT620CSetupCO2)
{
    // The same rule as in the settings sheet: the order must agree with the PAGE_ constants of
    // this class.
    AddPage(new CDialogZT620CSetupGeneric);
    AddPage(new CDialogZT620CSetupInputs);
    AddPage(o2_);
}

CDialogZT620CSetup::~CDialogZT620CSetup() = default;

// Hands the protocol on to the O2 page, whose enabling depends on it; the ROM version stays in the
// sheet.
void CDialogZT620CSetup::SetVersions(uint8_t rom_major, uint8_t protocol)
{
    rom_major_ = rom_major;
    o2_->m_protocol = protocol;
}

CClimatePage *CDialogZT620CSetup::Page(int index) const
{
    return qobject_cast<CClimatePage *>(GetPage(index));
}

// ---- Filling and storing ------------------------------------------------------------------

namespace {

using zt620c_sheet_rec = zt620c_settings_t;

// One number edit and its record field. The value and its limits are the record's raw integers and
// decimals places the point, so a maximum of 1000 with one decimal is 100.0 on the page.
struct zt620c_sheet_value_row {
    int page;
    unsigned control;
    int32_t (*get)(const zt620c_sheet_rec &);
    void (*put)(zt620c_sheet_rec &, int32_t);
    int32_t min;
    int32_t max;
    int decimals;
};

// Expands to two initialisers of a row, its get and its put. The lambdas capture nothing and so
// convert to function pointers. Reading goes through uint8_t, so a field of a signed type holding
// -1 reads as 255; writing narrows the same way and then converts to the field's own type.
#define ZT620C_SHEET_U8(f) [](const zt620c_sheet_rec &r) -> int32_t { return uint8_t(r.f); }, \
                     [](zt620c_sheet_rec &r, int32_t v) { r.f = std::remove_reference_t<decltype(r.f)>(uint8_t(v)); }
// The two-byte form. Using the one-byte form on such a field would drop its high byte: 300 would
// come back as 44.
#define ZT620C_SHEET_U16(f) [](const zt620c_sheet_rec &r) -> int32_t { return uint16_t(r.f); }, \
                      [](zt620c_sheet_rec &r, int32_t v) { r.f = std::remove_reference_t<decltype(r.f)>(uint16_t(v)); }

// The record's fields are numbered as the controller's manual numbers them (zt620c.h).
const zt620c_sheet_value_row zt620c_sheet_settings_rows[] = {
    // Phase 0: ventilation, fresh-air opening.
    {CDialogZT620CSettings::PAGE_PHASE_0, 1268, ZT620C_SHEET_U8(f37), 0, 100, 0},
    {CDialogZT620CSettings::PAGE_PHASE_0, 1049, ZT620C_SHEET_U8(f38), 0, 100, 0},
    // Phase 1: compost T set, change per day, end; O2 set; fan and air coefficients; the
    // lowest inlet temperature.
    {CDialogZT620CSettings::PAGE_PHASE_1, 1884, ZT620C_SHEET_U16(f39), 0, 1000, 1},
    {CDialogZT620CSettings::PAGE_PHASE_1, 1885, ZT620C_SHEET_U16(f40), 0, 1000, 1},
    {CDialogZT620CSettings::PAGE_PHASE_1, 1886, ZT620C_SHEET_U16(f41), 0, 1000, 1},
    {CDialogZT620CSettings::PAGE_PHASE_1, 1888, ZT620C_SHEET_U16(f42), 0, 1000, 1},
    {CDialogZT620CSettings::PAGE_PHASE_1, 1882, ZT620C_SHEET_U8(f44), 0, 100, 0},
    {CDialogZT620CSettings::PAGE_PHASE_1, 1883, ZT620C_SHEET_U8(f45), 0, 100, 0},
    {CDialogZT620CSettings::PAGE_PHASE_1, 1889, ZT620C_SHEET_U16(f36), 0, 1000, 1},
    // Manual outputs: ventilation, air.
    {CDialogZT620CSettings::PAGE_MODE, 1185, ZT620C_SHEET_U8(f17), 0, 100, 0},
    {CDialogZT620CSettings::PAGE_MODE, 1182, ZT620C_SHEET_U8(f18), 0, 100, 0},
    // Output ranges: fan min, max, air min, max.
    {CDialogZT620CSettings::PAGE_RANGE, 1065, ZT620C_SHEET_U8(f13), 0, 100, 0},
    {CDialogZT620CSettings::PAGE_RANGE, 1066, ZT620C_SHEET_U8(f14), 0, 100, 0},
    {CDialogZT620CSettings::PAGE_RANGE, 1067, ZT620C_SHEET_U8(f15), 0, 100, 0},
    {CDialogZT620CSettings::PAGE_RANGE, 1068, ZT620C_SHEET_U8(f16), 0, 100, 0},
    // Alarms: compost T up, down; O2 up, down; delay, least duration.
    {CDialogZT620CSettings::PAGE_ALARM, 1056, ZT620C_SHEET_U16(f22), 0, 1000, 1},
    {CDialogZT620CSettings::PAGE_ALARM, 1057, ZT620C_SHEET_U16(f23), 0, 1000, 1},
    {CDialogZT620CSettings::PAGE_ALARM, 1874, ZT620C_SHEET_U16(f24), 0, 9999, 1},
    {CDialogZT620CSettings::PAGE_ALARM, 1875, ZT620C_SHEET_U16(f25), 0, 9999, 1},
    {CDialogZT620CSettings::PAGE_ALARM, 1191, ZT620C_SHEET_U8(f3), 0, 255, 0},
    {CDialogZT620CSettings::PAGE_ALARM, 1192, ZT620C_SHEET_U8(f4), 0, 255, 0},
    // PID O2, PID T, the O2 analysis period.
    {CDialogZT620CSettings::PAGE_PID, 1877, ZT620C_SHEET_U16(f9), 0, 9999, 0},
    {CDialogZT620CSettings::PAGE_PID, 1878, ZT620C_SHEET_U16(f10), 0, 9999, 0},
    {CDialogZT620CSettings::PAGE_PID, 1879, ZT620C_SHEET_U16(f11), 0, 9999, 0},
    {CDialogZT620CSettings::PAGE_PID, 1880, ZT620C_SHEET_U16(f12), 0, 3600, 0},
    {CDialogZT620CSettings::PAGE_PID, 1243, ZT620C_SHEET_U16(f5), 0, 9999, 0},
    {CDialogZT620CSettings::PAGE_PID, 1244, ZT620C_SHEET_U16(f6), 0, 9999, 0},
    {CDialogZT620CSettings::PAGE_PID, 1245, ZT620C_SHEET_U16(f7), 0, 9999, 0},
    {CDialogZT620CSettings::PAGE_PID, 1246, ZT620C_SHEET_U16(f8), 0, 3600, 0},
    {CDialogZT620CSettings::PAGE_PID, 1881, ZT620C_SHEET_U16(f30), 0, 3600, 0},
};

// Covers just the number edits of the set-up sheet; the radio groups, the bits and the calibration
// are handled in FillZT620CSetup and StoreZT620CSetup.
const zt620c_sheet_value_row zt620c_sheet_setup_rows[] = {
    // Logging period, the fan's duty-cycle period.
    {CDialogZT620CSetup::PAGE_GENERIC, 1287, ZT620C_SHEET_U16(f2), 10, 3600, 0},
    {CDialogZT620CSetup::PAGE_GENERIC, 1871, ZT620C_SHEET_U16(f19), 0, 7200, 0},
    // The O2 source, its measuring time, the controller whose meter this one serves.
    {CDialogZT620CSetup::PAGE_O2, 1212, ZT620C_SHEET_U8(f27), 1, 99, 0},
    {CDialogZT620CSetup::PAGE_O2, 1213, ZT620C_SHEET_U16(f29), 0, 9999, 0},
    {CDialogZT620CSetup::PAGE_O2, 1214, ZT620C_SHEET_U8(f28), 0, 99, 0},
};

#undef ZT620C_SHEET_U8
#undef ZT620C_SHEET_U16

// A template because the two sheets are separate classes that share just the shape of Page. A row
// whose page or edit is not found is skipped.
template <class Sheet> void zt620c_sheet_fill(Sheet &sheet, const zt620c_sheet_value_row &row, const zt620c_sheet_rec &r)
{
    if (CClimatePage *page = sheet.Page(row.page))
        if (CZT620ValueEdit *edit = page->Edit(row.control))
            edit->SetRange(row.get(r), row.min, row.max, row.decimals);
}

// The reverse of the fill. A skipped row leaves its field with the value the caller's record
// already had.
template <class Sheet> void zt620c_sheet_store(const Sheet &sheet, const zt620c_sheet_value_row &row, zt620c_sheet_rec &r)
{
    if (CClimatePage *page = sheet.Page(row.page))
        if (CZT620ValueEdit *edit = page->Edit(row.control))
            row.put(r, edit->GetValue());
}

// Radio pairs and check boxes of one bit each: (control of the set bit, control of the
// cleared bit or 0 for a check box, bit).
struct zt620c_sheet_bit {
    unsigned on;
    unsigned off;
    int bit;
};
// For f34 equal to 2, bit 0 is clear and selects 1183, while bit 1 is set and selects 1178.
const zt620c_sheet_bit zt620c_sheet_mode_bits[] = {{1184, 1183, 0}, {1178, 1177, 1}};
// Bit 2 and bits 4 to 7 have no control and are stored as 0: an f35 of 15 comes back as 11 even if
// nothing was edited.
const zt620c_sheet_bit zt620c_sheet_setup_bits[] = {{2385, 2384, 0}, {2387, 2386, 1}, {1263, 0, 3}};
// All eight bits have a check box, so f1 survives a fill and store unchanged. Number 1874 also
// names an alarm edit; that is no clash, as controls are looked up within one page.
const zt620c_sheet_bit zt620c_sheet_probe_bits[] = {{1415, 0, 0}, {1416, 0, 1}, {1417, 0, 2}, {1418, 0, 3},
                                        {1873, 0, 4}, {1891, 0, 5}, {1874, 0, 6}, {1892, 0, 7}};

template <size_t N> void zt620c_sheet_fill_bits(CClimatePage &page, const zt620c_sheet_bit (&bits)[N], uint8_t value)
{
    for (const zt620c_sheet_bit &b : bits) {
        const bool on = (value >> b.bit) & 1;
        // The button of the cleared bit goes first in the pair, which makes the radio index equal
        // to the bit's value.
        if (b.off != 0)
            page.SetRadioIndex({b.off, b.on}, on ? 1 : 0);
        else
            page.SetChecked(b.on, on);
    }
}

// The byte rebuilt from its controls alone: the bits without a control are 0.
template <size_t N> uint8_t zt620c_sheet_store_bits(const CClimatePage &page, const zt620c_sheet_bit (&bits)[N])
{
    uint8_t value = 0;
    for (const zt620c_sheet_bit &b : bits)
        if (page.IsChecked(b.on))
            value |= uint8_t(1u << b.bit);
    return value;
}

// A radio group's index into a byte; a byte none of its buttons shows stays as it was.
void zt620c_sheet_store_choice(const CClimatePage &page, std::initializer_list<unsigned> ids, uint8_t &field)
{
    // A negative index means no button is selected, as after a fill with a value beyond the group.
    const int index = page.RadioIndex(ids);
    if (index >= 0)
        field = uint8_t(index);
}

} // namespace

// Must run before the sheet is shown, since the pages' OnInitDialog work from these values. The
// phase fields go in raw; the phase page opens the change itself.
void FillZT620CSettings(CDialogZT620CSettings &sheet, const zt620c_settings_t &record)
{
    zt620_phase_change &phase = sheet.PhasePage()->m_change;
    phase.phase = record.f31;
    phase.change_time = record.f32;
    phase.change = record.f33;
    for (const zt620c_sheet_value_row &row : zt620c_sheet_settings_rows)
        zt620c_sheet_fill(sheet, row, record);
    sheet.Page(CDialogZT620CSettings::PAGE_PHASE_1)->SetRadioIndex({1127, 1128, 1129}, record.f43);
    zt620c_sheet_fill_bits(*sheet.Page(CDialogZT620CSettings::PAGE_MODE), zt620c_sheet_mode_bits, record.f34);
}

// Overwrites the fields that have a control here, plus the three of the phase change. Other fields
// are left alone, so the record passed in should be the one the sheet was filled from.
void StoreZT620CSettings(const CDialogZT620CSettings &sheet, zt620c_settings_t &record)
{
    const zt620_phase_change &phase = sheet.PhasePage()->m_change;
    record.f31 = uint8_t(phase.phase);
    record.f32 = phase.change_time;
    record.f33 = uint8_t(phase.change);
    for (const zt620c_sheet_value_row &row : zt620c_sheet_settings_rows)
        zt620c_sheet_store(sheet, row, record);
    zt620c_sheet_store_choice(*sheet.Page(CDialogZT620CSettings::PAGE_PHASE_1), {1127, 1128, 1129}, record.f43);
    record.f34 = zt620c_sheet_store_bits(*sheet.Page(CDialogZT620CSettings::PAGE_MODE), zt620c_sheet_mode_bits);
}

void FillZT620CSetup(CDialogZT620CSetup &sheet, const zt620c_settings_t &record)
{
    for (const zt620c_sheet_value_row &row : zt620c_sheet_setup_rows)
        zt620c_sheet_fill(sheet, row, record);
    zt620c_sheet_fill_bits(*sheet.Page(CDialogZT620CSetup::PAGE_GENERIC), zt620c_sheet_setup_bits, record.f35);
    zt620c_sheet_fill_bits(*sheet.Page(CDialogZT620CSetup::PAGE_INPUTS), zt620c_sheet_probe_bits, record.f1);
    CDialogZT620CSetupCO2 &o2 = *sheet.O2Page();
    o2.SetRadioIndex({1207, 1208, 1209}, record.f26);
    // Any value but 0 selects 2421, and the store writes it back as 1.
    o2.SetRadioIndex({2420, 2421}, record.f46 != 0 ? 1 : 0);
    // The words are read as signed, so 65486 is a span of -50. The sum below is done in int: zero
    // 10 and span 200 give 1.0 and 21.0 on the page.
    const int16_t span = int16_t(record.f47);
    const int16_t zero = int16_t(record.f48);
    o2.m_zero = zero / 10.0;
    o2.m_ten = (zero + span) / 10.0;
}

void StoreZT620CSetup(const CDialogZT620CSetup &sheet, zt620c_settings_t &record)
{
    for (const zt620c_sheet_value_row &row : zt620c_sheet_setup_rows)
        zt620c_sheet_store(sheet, row, record);
    record.f35 = zt620c_sheet_store_bits(*sheet.Page(CDialogZT620CSetup::PAGE_GENERIC), zt620c_sheet_setup_bits);
    record.f1 = zt620c_sheet_store_bits(*sheet.Page(CDialogZT620CSetup::PAGE_INPUTS), zt620c_sheet_probe_bits);
    const CDialogZT620CSetupCO2 &o2 = *sheet.O2Page();
    zt620c_sheet_store_choice(o2, {1207, 1208, 1209}, record.f26);
    record.f46 = o2.IsChecked(2421) ? 1 : 0;
    // If the page was never made, the two calibration words stay exactly as they were read.
    if (o2.IsMade()) {
        // Tenths, to the nearest (half away from zero, so that a negative span read and shown
        // comes back as it was).
        record.f48 = uint16_t(int16_t(std::lround(o2.m_zero * 10)));
        // Rounding also absorbs binary fractions: 0.3 less 0.1, times 10, falls just under 2, and
        // truncation would store 1.
        record.f47 = uint16_t(int16_t(std::lround((o2.m_ten - o2.m_zero) * 10)));
    }
}

// Phases 0 and 1 open on their own pages, which relies on PAGE_PHASE_1 following PAGE_PHASE_0
// directly. Phase 2 and above have no page of their own and open on the phase change.
int ZT620CSettingsStartPage(uint8_t phase)
{
    return phase <= 1 ? CDialogZT620CSettings::PAGE_PHASE_0 + phase : CDialogZT620CSettings::PAGE_PHASE;
}

// Returns true when the user pressed OK and record holds the new values. The device supplies just
// the display name; nothing is sent to it here, so writing the record is up to the caller.
bool RunZT620CSettingsSheet(CDeviceGeneric &device, zt620c_settings_t &record, uint8_t variant)
{
    CDialogZT620CSettings sheet(variant);
    FillZT620CSettings(sheet, record);
    sheet.SetDisplayName(device.GetDisplayName());
    sheet.SetStartPage(ZT620CSettingsStartPage(record.f31));
    sheet.SetVariant(variant);
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    StoreZT620CSettings(sheet, record);
    return true;
}

// Works as RunZT620CSettingsSheet does, with the same meaning of the result. The versions are set
// before the sheet runs because the O2 page reads the protocol as it opens.
bool RunZT620CSetupSheet(CDeviceGeneric &device, zt620c_settings_t &record, uint8_t rom_major, uint8_t protocol)
{
    CDialogZT620CSetup sheet;
    sheet.SetVersions(rom_major, protocol);
    FillZT620CSetup(sheet, record);
    sheet.SetDisplayName(device.GetDisplayName());
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    StoreZT620CSetup(sheet, record);
    return true;
}

#include "moc_zt620c_sheets.cpp"
