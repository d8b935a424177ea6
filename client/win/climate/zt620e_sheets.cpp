// The ZT620E settings and PID sheets (zt620e_sheets.h).
#include "climate/zt620e_sheets.h"

#include <QComboBox>

#include <type_traits>

#include "climate/climate_string_ids.h"
#include "device/device_generic.h"
#include "ui/strings.h"
#include "ui_zt620e_settings_general.h"
#include "ui_zt620e_settings_rh.h"
#include "ui_zt620e_settings_t.h"
#include "ui_zt620e_settings_humidifier.h"
#include "ui_zt620e_settings_cooler.h"
#include "ui_zt620e_settings_hardware.h"
#include "ui_zt620e_settings_vout.h"
#include "ui_zt620e_pid_t.h"
#include "ui_zt620e_pid_rh.h"
#include "ui_zt620e_pid_wh.h"

// ---- Pages ---------------------------------------------------------------------------------

CDialogZT620ESettings1::CDialogZT620ESettings1(QWidget *parent) : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620ESettings1)
{
    form_->setupUi(this);
}

// The destructor is defined here, where the ui_ header makes the form type complete. form_ is a
// unique_ptr to a type that zt620e_sheets.h only forward-declares, so an inline destructor there
// would not compile. The same holds for the other pages.
CDialogZT620ESettings1::~CDialogZT620ESettings1() = default;

CDialogZT620ESettings3::CDialogZT620ESettings3(QWidget *parent) : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620ESettings3)
{
    form_->setupUi(this);
}

CDialogZT620ESettings3::~CDialogZT620ESettings3() = default;

CDialogZT620ESettings2::CDialogZT620ESettings2(QWidget *parent) : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620ESettings2)
{
    form_->setupUi(this);
}

CDialogZT620ESettings2::~CDialogZT620ESettings2() = default;

CDialogZT620ESettings4::CDialogZT620ESettings4(QWidget *parent) : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620ESettings4)
{
    form_->setupUi(this);
}

CDialogZT620ESettings4::~CDialogZT620ESettings4() = default;

CDialogZT620ESettingsCooler::CDialogZT620ESettingsCooler(QWidget *parent) : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620ESettingsCooler)
{
    form_->setupUi(this);
}

CDialogZT620ESettingsCooler::~CDialogZT620ESettingsCooler() = default;

CDialogZT620ESettingsHardware::CDialogZT620ESettingsHardware(QWidget *parent) : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620ESettingsHardware)
{
    form_->setupUi(this);
}

CDialogZT620ESettingsHardware::~CDialogZT620ESettingsHardware() = default;

CDialogZT620ESettingsVout::CDialogZT620ESettingsVout(QWidget *parent) : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620ESettingsVout)
{
    form_->setupUi(this);
    // The output functions, by their codes 0 to 6.
    static const char *const functions[] = {"OFF", "nawilżanie", "osuszanie", "grzanie", "chłodzenie",
                                            "grzanie w nawilżaczu", "nawilżanie/osuszanie"};
    // List numbers step by 3 because two radio buttons follow each list: 1246, 1249, 1252, 1255,
    // 1258. An item's index is the code stored in the output's first byte, so moving an item
    // changes what is written to the record. Fill compares the code with the item count, so the
    // lists have to be filled before it runs.
    for (int n = 0; n < ZT620E_VOUT_COUNT; ++n)
        if (auto *list = Control<QComboBox>(ZT620E_VOUT_LIST + 3 * n))
            for (const char *f : functions)
                list->addItem(QString::fromUtf8(f));
}

CDialogZT620ESettingsVout::~CDialogZT620ESettingsVout() = default;

CDialogZT620ESettingsPIDTemp::CDialogZT620ESettingsPIDTemp(QWidget *parent) : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620ESettingsPIDTemp)
{
    form_->setupUi(this);
}

CDialogZT620ESettingsPIDTemp::~CDialogZT620ESettingsPIDTemp() = default;

CDialogZT620ESettingsPIDRh::CDialogZT620ESettingsPIDRh(QWidget *parent) : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620ESettingsPIDRh)
{
    form_->setupUi(this);
}

CDialogZT620ESettingsPIDRh::~CDialogZT620ESettingsPIDRh() = default;

CDialogZT620ESettingsPIDWh::CDialogZT620ESettingsPIDWh(QWidget *parent) : CClimatePage(IDD, parent), form_(new Ui::CDialogZT620ESettingsPIDWh)
{
    form_->setupUi(this);
}

CDialogZT620ESettingsPIDWh::~CDialogZT620ESettingsPIDWh() = default;

// ---- Sheets --------------------------------------------------------------------------------

CDialogZT620ESettings::CDialogZT620ESettings(QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_ZT620E_SETTINGS_CAPTION), parent)
{
    // Pages are found by position, so this order has to match the PAGE_ enum. The numbers in the
    // class names do not follow it: CDialogZT620ESettings3 is PAGE_RH at index 1 and
    // CDialogZT620ESettings2 is PAGE_T at index 2.
    AddPage(new CDialogZT620ESettings1);
    AddPage(new CDialogZT620ESettings3);
    AddPage(new CDialogZT620ESettings2);
    AddPage(new CDialogZT620ESettings4);
    AddPage(new CDialogZT620ESettingsCooler);
    AddPage(new CDialogZT620ESettingsHardware);
    AddPage(new CDialogZT620ESettingsVout);
    SetStartPage(0);
}

CDialogZT620ESettings::~CDialogZT620ESettings() = default;

// The cast gives null for a page of another type. Fill, Store and their helpers use the pointer
// without a test, so the index has to be one of the enum's values below PAGE_COUNT.
CClimatePage *CDialogZT620ESettings::Page(int index) const { return qobject_cast<CClimatePage *>(GetPage(index)); }

CDialogZT620ESettingsPID::CDialogZT620ESettingsPID(QWidget *parent)
    : vqxw::property_sheet(IDD, vqxw::load_string(vqxw::IDS_ZT620E_PID_CAPTION), parent)
{
    AddPage(new CDialogZT620ESettingsPIDTemp);
    AddPage(new CDialogZT620ESettingsPIDRh);
    AddPage(new CDialogZT620ESettingsPIDWh);
    SetStartPage(0);
}

CDialogZT620ESettingsPID::~CDialogZT620ESettingsPID() = default;

CClimatePage *CDialogZT620ESettingsPID::Page(int index) const { return qobject_cast<CClimatePage *>(GetPage(index)); }

// ---- Filling and storing -------------------------------------------------------------------

namespace {

using e_rec = zt620e_settings_t;

// One value edit and its field: read sign- or zero-extended, cut to the field's width on the
// way back. scale > 1: the record keeps that many units per unit shown.
struct e_value_row {
    int page;
    // Control numbers repeat between pages (1054 is on both S_T and S_HUM), so a control is
    // identified by page and number together.
    unsigned control;
    int32_t (*get)(const e_rec &);
    void (*put)(e_rec &, int32_t);
    // Limits in the units of the edit's integer value: with decimals 1 a maximum of 1000 stands
    // for 100.0. With a scale above 1 they bound the shown value, not the stored one.
    int32_t min, max;
    int decimals;
    int32_t scale = 1;
};

// Each macro expands to two initialisers, the get and the put of a row. The lambdas capture
// nothing, which lets them convert to the plain function pointers of e_value_row.
#define E_U8(f) [](const e_rec &r) -> int32_t { return uint8_t(r.f); }, [](e_rec &r, int32_t v) { r.f = uint8_t(v); }
// Signed fields are read through int16_t, so a stored 0xFFF6 becomes -10, and storing -10 gives
// 0xFFF6 again; E_U16 would read the same word as 65526. The cast to the field's own type serves
// 16-bit fields declared signed or unsigned. decltype of an array element is a reference, hence
// remove_reference_t.
#define E_S16(f) [](const e_rec &r) -> int32_t { return int16_t(r.f); }, \
                 [](e_rec &r, int32_t v) { r.f = static_cast<std::remove_reference_t<decltype(r.f)>>(uint16_t(v)); }
#define E_U16(f) [](const e_rec &r) -> int32_t { return uint16_t(r.f); }, \
                 [](e_rec &r, int32_t v) { r.f = static_cast<std::remove_reference_t<decltype(r.f)>>(uint16_t(v)); }

// These names count on from the first page's value, so they stay right only while their order
// equals the header's enum.
enum { S_GEN = CDialogZT620ESettings::PAGE_GENERAL, S_RH, S_T, S_HUM, S_COOL, S_HW, S_VOUT };
enum { P_T = CDialogZT620ESettingsPID::PAGE_T, P_RH, P_WH };

// The settings sheet's numbers. The record's places: bytes1_6 hw_config, control_mode,
// rh_predicted, phase, t_control_source, rh_source; values1_10 rh_set, t_set, t_coolant,
// t_thermostat_delta, exchanger_hysteresis, -, -, humidifier_t_delta, humidifier_t_max, -;
// values11_13 -, pwm_period_drier, pwm_period_cooler; bytes7_11 the manual outputs of heater,
// cooler, humidifier, drier and humidifier heater; flags circuits; values14_16 log_period and
// the two temperature OZK; bytes12_13 the two MAX.
const e_value_row e_settings_rows[] = {
    {S_GEN, 1062, E_U16(values14_16[0]), 0, 3600, 0},
    {S_GEN, 1048, E_U16(values1_10[0]), 0, 1000, 1},
    {S_GEN, 1051, E_S16(values1_10[1]), -999, 1000, 1},
    {S_RH, 1049, E_U8(bytes7_11[2]), 0, 100, 0},
    {S_RH, 1050, E_U8(bytes7_11[3]), 0, 100, 0},
    {S_T, 1052, E_U8(bytes7_11[0]), 0, 100, 0},
    {S_T, 1053, E_U8(bytes7_11[1]), 0, 100, 0},
    {S_T, 1054, E_S16(values1_10[3]), -999, 1000, 1},
    {S_HUM, 1054, E_U8(bytes7_11[4]), 0, 100, 0},
    {S_HUM, 1042, E_S16(values1_10[7]), -999, 1000, 1},
    {S_HUM, 1047, E_S16(values1_10[8]), -999, 1000, 1},
    {S_COOL, 1045, E_S16(values1_10[2]), -999, 1000, 1},
    {S_COOL, 1039, E_S16(values1_10[4]), -999, 1000, 1},
    {S_HW, 1051, E_U16(values11_13[1]), 0, 3600, 0},
    {S_HW, 1089, E_U16(values11_13[2]), 0, 3600, 0},
};

// The reversal times are kept in tenths of a second in a 16-bit word: whole seconds up to 6553
// fit it (a larger number would wrap and reach the controller as another time).
constexpr int32_t e_tenths_max = 0xFFFF / 10;

// The PID sheet's numbers: values17_47 from byte 66 on, two bytes each (index = (byte - 66) / 2).
const e_value_row e_pid_rows[] = {
    {P_T, 1076, E_U16(values14_16[1]), 0, 1000, 1},
    {P_T, 1068, E_U8(bytes12_13[0]), 0, 100, 0},
    {P_T, 1065, E_U16(values17_47[2]), 0, 9999, 0},
    {P_T, 1066, E_U16(values17_47[3]), 0, 9999, 0},
    {P_T, 1067, E_U16(values17_47[4]), 0, 9999, 0},
    {P_T, 1073, E_U16(values17_47[6]), 0, 3600, 0},
    {P_T, 1078, E_U16(values14_16[2]), 0, 1000, 1},
    {P_T, 1072, E_U8(bytes12_13[1]), 0, 100, 0},
    {P_T, 1069, E_U16(values17_47[7]), 0, 9999, 0},
    {P_T, 1070, E_U16(values17_47[8]), 0, 9999, 0},
    {P_T, 1071, E_U16(values17_47[9]), 0, 9999, 0},
    {P_T, 1074, E_U16(values17_47[11]), 0, 3600, 0},
    {P_T, 1077, E_U16(values17_47[0]), 0, 1000, 1},
    {P_T, 1075, E_U16(values17_47[1]), 0, e_tenths_max, 0, 10},
    {P_RH, 1078, E_U16(values17_47[12]), 0, 1000, 1},
    {P_RH, 1079, E_U16(values17_47[16]), 0, 9999, 0},
    {P_RH, 1080, E_U16(values17_47[17]), 0, 9999, 0},
    {P_RH, 1081, E_U16(values17_47[18]), 0, 9999, 0},
    {P_RH, 1082, E_U16(values17_47[20]), 0, 3600, 0},
    {P_RH, 1083, E_U16(values17_47[13]), 0, 1000, 1},
    {P_RH, 1084, E_U16(values17_47[21]), 0, 9999, 0},
    {P_RH, 1085, E_U16(values17_47[22]), 0, 9999, 0},
    {P_RH, 1086, E_U16(values17_47[23]), 0, 9999, 0},
    {P_RH, 1087, E_U16(values17_47[25]), 0, 3600, 0},
    {P_RH, 1076, E_U16(values17_47[14]), 0, 1000, 1},
    {P_RH, 1077, E_U16(values17_47[15]), 0, e_tenths_max, 0, 10},
    {P_WH, 1068, E_U16(values17_47[26]), 0, 9999, 0},
    {P_WH, 1069, E_U16(values17_47[27]), 0, 9999, 0},
    {P_WH, 1070, E_U16(values17_47[28]), 0, 9999, 0},
    {P_WH, 1071, E_U16(values17_47[30]), 0, 3600, 0},
};
#undef E_U8
#undef E_S16
#undef E_U16

// A stored value as shown: whole units of scale, rounded as the controller receives them.
int32_t e_shown(const e_value_row &row, const e_rec &r)
{
    const int32_t v = row.get(r);
    // Adding half the scale rounds halves up for values that are not negative, which holds for the
    // two scaled rows, as both use E_U16. With scale 10 a stored 1234 shows as 1239 / 10 = 123,
    // and 1235 shows as 124.
    return row.scale > 1 ? (v + row.scale / 2) / row.scale : v;
}

// Serves both sheets: all it asks of Sheet is Page(int), and N comes from the table, so a new row
// needs no change here. A row whose edit is not found is skipped without notice, here and in
// e_store_values.
template <class Sheet, size_t N> void e_fill_values(Sheet &sheet, const e_value_row (&rows)[N], const e_rec &r)
{
    for (const e_value_row &row : rows)
        if (CZT620ValueEdit *edit = sheet.Page(row.page)->Edit(row.control))
            edit->SetRange(e_shown(row, r), row.min, row.max, row.decimals);
}

// r must still hold the values the sheet was filled from, since the test for an unchanged edit
// compares against it. e_run keeps to this by passing one record to Fill and then to Store.
template <class Sheet, size_t N> void e_store_values(const Sheet &sheet, const e_value_row (&rows)[N], e_rec &r)
{
    for (const e_value_row &row : rows)
        if (CZT620ValueEdit *edit = sheet.Page(row.page)->Edit(row.control)) {
            const int32_t v = edit->GetValue();
            // Without this test a stored 1234, shown as 123, would come back as 1230 although
            // nobody touched it.
            if (row.scale > 1 && v == e_shown(row, r))
                continue; // unchanged: the finer stored value stays
            // With scale 10 the largest permitted edit value, 6553, gives 65530, which fits the
            // word; 6554 would give 65540 and be cut to 4.
            row.put(r, v * row.scale);
        }
}

// One bit of a bit set and its check box, or its radio pair (the bit set when the second
// button is chosen).
struct e_bit_row {
    int page;
    uint8_t bit;
    unsigned first, second; // second 0: a check box
};

// control_mode: RH, chamber T, humidifier T, air circulation, exchanger T.
const e_bit_row e_mode_bits[] = {
    {S_RH, 0, 1046, 1047}, {S_T, 1, 1033, 1034}, {S_HUM, 2, 1043, 1044}, {S_HUM, 3, 1045, 1046}, {S_COOL, 4, 1055, 1056},
};
// circuits: humidification, drying, cooling, cooling bypass, compressor, air circulation.
const e_bit_row e_circuit_bits[] = {
    {S_RH, 0, 1058, 0}, {S_RH, 1, 1059, 0}, {S_T, 2, 1060, 0}, {S_T, 3, 1061, 0}, {S_COOL, 4, 1057, 0}, {S_HUM, 5, 2383, 0},
};
// hw_config: exchanger type, drying valve, the "Pomiar CO2" relay.
const e_bit_row e_hw_bits[] = {{S_HW, 0, 1058, 1059}, {S_HW, 1, 1063, 1064}, {S_HW, 2, 1065, 1066}};

template <size_t N> void e_fill_bits(const CDialogZT620ESettings &sheet, const e_bit_row (&rows)[N], uint8_t bits)
{
    for (const e_bit_row &row : rows) {
        CClimatePage *page = sheet.Page(row.page);
        const bool on = ((bits >> row.bit) & 1) != 0;
        if (row.second == 0)
            page->SetChecked(row.first, on);
        else
            page->SetRadioIndex({row.first, row.second}, on ? 1 : 0);
    }
}

// The bits argument is the starting value: bits without a row come back as passed in, so the
// caller chooses between clearing and keeping them. Starting from 0x09 with the three hw_config
// pairs at 0, 1, 0 the result is 0x0A: bit 0 cleared, bit 1 set, bit 2 clear, bit 3 kept.
template <size_t N> uint8_t e_store_bits(const CDialogZT620ESettings &sheet, const e_bit_row (&rows)[N], uint8_t bits)
{
    for (const e_bit_row &row : rows) {
        const CClimatePage *page = sheet.Page(row.page);
        // For a pair only the second button is asked, so a pair with neither button selected would
        // store 0.
        const bool on = row.second == 0 ? page->IsChecked(row.first) : page->IsChecked(row.second);
        bits = on ? uint8_t(bits | (1u << row.bit)) : uint8_t(bits & ~(1u << row.bit));
    }
    return bits;
}

// A radio group of three (third 0: of two) and the byte it stores the index in.
struct e_radio_row {
    int page;
    // The stored byte is the button's position itself, so the order of first, second and third is
    // part of the record's format.
    int byte; // in bytes1_6
    unsigned first, second, third;
};
const e_radio_row e_radios[] = {
    {S_GEN, 3, 1031, 1032, 1033}, // phase
    {S_T, 4, 1035, 1036, 1037},   // t_control_source
    {S_RH, 5, 1043, 1044, 0},     // rh_source
};

int e_radio_index(const CClimatePage &page, const e_radio_row &row)
{
    // A third of 0 must not be passed on as a control number, so a group of two makes its own
    // call. Store takes a negative result to mean that no button is selected.
    return row.third != 0 ? page.RadioIndex({row.first, row.second, row.third}) : page.RadioIndex({row.first, row.second});
}

// An output's first byte packs the function code in its low six bits and the voltage range in the
// top two. A stored 0x42 is function 2 with "2-10V"; Store writes it back as 0x82, since it marks
// that range with the top bit alone.
constexpr uint8_t e_vout_function_mask = 0x3F;
constexpr uint8_t e_vout_range_bits = 0xC0; // either marks "2-10V" when read
constexpr uint8_t e_vout_range_2_10 = 0x80;
// First numbers of three runs of edits, one edit per output in each. Five outputs take 3078 to
// 3082 for the maxima, ending right before the backlashes at 3083, so a sixth output would not fit
// this numbering.
constexpr unsigned e_vout_min = 1053, e_vout_max = 3078, e_vout_backlash = 3083;
constexpr unsigned e_rh_current = 1090, e_rh_predicted = 1091;

} // namespace

void CDialogZT620ESettings::Fill(const zt620e_settings_t &r)
{
    e_fill_values(*this, e_settings_rows, r);
    e_fill_bits(*this, e_mode_bits, r.bytes1_6[1]);
    e_fill_bits(*this, e_circuit_bits, r.flags);
    e_fill_bits(*this, e_hw_bits, r.bytes1_6[0]);
    // A value other than 0 shows as predicted, while Store writes just 0 or 1.
    Page(S_RH)->SetRadioIndex({e_rh_current, e_rh_predicted}, r.bytes1_6[2] != 0 ? 1 : 0);
    for (const e_radio_row &row : e_radios) {
        const int index = r.bytes1_6[row.byte];
        const int count = row.third != 0 ? 3 : 2;
        // A value with no button becomes -1, which selects none: a phase of 7 shows as unselected,
        // and Store then leaves the 7 in place.
        const int shown = index < count ? index : -1;
        if (row.third != 0)
            Page(row.page)->SetRadioIndex({row.first, row.second, row.third}, shown);
        else
            Page(row.page)->SetRadioIndex({row.first, row.second}, shown);
    }
    CClimatePage *vout = Page(S_VOUT);
    for (int n = 0; n < ZT620E_VOUT_COUNT; ++n) {
        // Each output has four bytes: function and range, minimum, maximum, backlash. Output 2
        // begins at groups[8].
        const uint8_t *g = r.groups + 4 * n;
        const unsigned list_id = ZT620E_VOUT_LIST + 3 * unsigned(n);
        if (auto *list = vout->Control<QComboBox>(list_id)) {
            const int function = g[0] & e_vout_function_mask;
            // Keeps the list from emitting change signals while the code, not the user, sets the
            // selection.
            const QSignalBlocker quiet(list);
            list->setCurrentIndex(function < list->count() ? function : -1);
        }
        vout->SetRadioIndex({list_id + 1, list_id + 2}, (g[0] & e_vout_range_bits) != 0 ? 1 : 0);
        vout->Edit(e_vout_min + unsigned(n))->SetRange(g[1], 0, 100, 0);
        vout->Edit(e_vout_max + unsigned(n))->SetRange(g[2], 0, 100, 0);
        vout->Edit(e_vout_backlash + unsigned(n))->SetRange(g[3], 0, 100, 0);
    }
}

void CDialogZT620ESettings::Store(zt620e_settings_t &r) const
{
    e_store_values(*this, e_settings_rows, r);
    // Started from 0, so bits 5 to 7 of this byte, which have no control, are written as 0; for
    // the circuits these are bits 6 and 7.
    r.bytes1_6[1] = e_store_bits(*this, e_mode_bits, 0);
    r.flags = e_store_bits(*this, e_circuit_bits, 0);
    // This byte starts from its old value instead, so bits 3 to 7 pass through.
    r.bytes1_6[0] = e_store_bits(*this, e_hw_bits, r.bytes1_6[0]);
    r.bytes1_6[2] = Page(S_RH)->IsChecked(e_rh_predicted) ? 1 : 0;
    for (const e_radio_row &row : e_radios) {
        const int index = e_radio_index(*Page(row.page), row);
        if (index >= 0)
            r.bytes1_6[row.byte] = uint8_t(index);
    }
    const CClimatePage *vout = Page(S_VOUT);
    for (int n = 0; n < ZT620E_VOUT_COUNT; ++n) {
        uint8_t *g = r.groups + 4 * n;
        const unsigned list_id = ZT620E_VOUT_LIST + 3 * unsigned(n);
        const auto *list = vout->Control<QComboBox>(list_id);
        // A function the list has no item for stays as it was.
        const int function = list != nullptr && list->currentIndex() >= 0 ? list->currentIndex() : g[0] & e_vout_function_mask;
        // The mask also clears both range bits, so choosing "0-10V" needs no step of its own.
        g[0] = uint8_t(function & e_vout_function_mask);
        if (vout->IsChecked(list_id + 2))
            g[0] |= e_vout_range_2_10;
        g[1] = uint8_t(vout->Edit(e_vout_min + unsigned(n))->GetValue());
        g[2] = uint8_t(vout->Edit(e_vout_max + unsigned(n))->GetValue());
        g[3] = uint8_t(vout->Edit(e_vout_backlash + unsigned(n))->GetValue());
    }
}

void CDialogZT620ESettingsPID::Fill(const zt620e_settings_t &record) { e_fill_values(*this, e_pid_rows, record); }

void CDialogZT620ESettingsPID::Store(zt620e_settings_t &record) const { e_store_values(*this, e_pid_rows, record); }

namespace {

// Runs either sheet on the caller's record, which is read before the dialog opens and written only
// after OK. On another result the record is untouched and the function returns false.
template <class Sheet> bool e_run(zt620e_settings_t &record)
{
    Sheet sheet;
    sheet.Fill(record);
    if (sheet.DoModal() != vqxw::IDOK)
        return false;
    // The sheet is a local object, so its widgets outlive DoModal and can still be read here.
    sheet.Store(record);
    return true;
}

} // namespace

// The device's name is not part of these captions.
bool Zt620eRunSettingsSheet(CDeviceGeneric &, zt620e_settings_t &record) { return e_run<CDialogZT620ESettings>(record); }

bool Zt620eRunPidSheet(CDeviceGeneric &, zt620e_settings_t &record) { return e_run<CDialogZT620ESettingsPID>(record); }

#include "moc_zt620e_sheets.cpp"
