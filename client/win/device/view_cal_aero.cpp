// The air-flow calibration station's view.
#include "device/view_cal_aero.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "common/units.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "db/infostr.h"
#include "device/cal_aero_device.h"
#include "device/cal_aero_tab_ctrl.h"
#include "ui/doc_template.h"
#include "ui_view_cal_aero.h"

namespace {

constexpr unsigned kCalAeroDialog = 770;

// Quantity classes of the value cells.
constexpr int kCalAeroQuantityTemperature = 0;
// These class numbers go to the cells' SetValue together with a unit: hPa is shown under the
// pressure class, m/s under the speed class, and the fan frequency and K factor under the class
// for no quantity.
constexpr int kCalAeroQuantityPressure = 1;
constexpr int kCalAeroQuantitySpeed = 5;
constexpr int kCalAeroQuantityNone = 6;

// The value of a variable's snapshot by its info string; false when it is not valid, its info
// string does not parse or its value cannot be converted.
bool cal_aero_input_value(const cal_aero_var_t &var, vqxdb_info_t *info, double *value)
{
    // A variable not marked valid is refused before its info string is looked at, so stale text or
    // bytes in the snapshot are never parsed.
    if (var.valid == 0)
        return false;
    // The info string is copied and its last byte forced to zero, because a text that fills the
    // whole field would otherwise reach the parser without an end.
    char text[CAL_AERO_VAR_INFO];
    std::memcpy(text, var.info, sizeof text);
    text[sizeof text - 1] = '\0';
    vqxdb_info_t parsed{};
    if (vqxdb_info_parse(&parsed, text) != 0 || parsed.format[0] == '\0')
        return false;
    // The converter gets a full-size cell whose bytes past the snapshot's value are zero. The copy
    // takes the size of var.value, so that field must not grow beyond VQXDB_VALUE_SIZE.
    uint8_t cell[VQXDB_VALUE_SIZE] = {};
    std::memcpy(cell, var.value, sizeof var.value);
    double v = 0.0;
    // A value that is no finite number (a float variable's NaN or infinity) is no reading.
    if (!vqxdb_value_to_double(cell, &parsed, &v, false) || !std::isfinite(v))
        return false;
    *info = parsed;
    *value = v;
    // Both outputs are written together and only after every test has passed; on false the
    // caller's variables keep what they held.
    return true;
}

// The letter of a model variant, a blank for none.
char cal_aero_letter(char letter)
{
    // Accepts printable ASCII other than the blank itself. Zero, control codes and bytes from 0x80
    // up become a blank, whether char is signed or not.
    return letter >= 0x21 && letter <= 0x7E ? letter : ' ';
}

} // namespace

// Builds the text of a pressure cell, less its zero reading when there is one. With 152.3 Pa and a
// zero of 2.1 Pa the text is " 150.2 Pa", with the dot replaced by the program's decimal
// separator. An unreadable input gives an empty text and no alarm.
QString CalAeroPressureText(const cal_aero_var_t &input, const cal_aero_var_t *reference,
                            bool *alarm)
{
    *alarm = false;
    vqxdb_info_t info{};
    double value = 0.0;
    if (!cal_aero_input_value(input, &info, &value))
        return QString();
    vqxdb_info_t reference_info{};
    double reference_value = 0.0;
    // A missing or unreadable reference is no error: the input is then shown as measured, in its
    // own unit. With a reference, the unit shown and tested below is the reference's.
    if (reference != nullptr && cal_aero_input_value(*reference, &reference_info,
                                                     &reference_value)) {
        value -= reference_value;
        info = reference_info;
    }
    char unit[VQXDB_INFO_TEXT_SIZE + 1] = {};
    std::memcpy(unit, info.unit, sizeof info.unit);
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, " %.01f %s", value, unit);
    // The number comes before the unit, so the first dot is the decimal point, and a dot inside
    // the unit stays as it is.
    if (char *dot = std::strchr(buffer, '.'))
        *dot = FormatDecimalSeparator();
    *alarm = std::strcmp(unit, "Pa") != 0 || value < 0.0;
    return QString::fromUtf8(buffer);
}

// Names the transmitter from its kind and model letter: kind 'F', letter 'B' and number 57 give
// "ZT-702B nr 57". The kind is case-sensitive, and one not listed gives "?".
QString CalAeroDeviceText(const cal_aero_data_t &record)
{
    // The record names the transmitter by the kind letter of its driver; the model letter is
    // the one of its calibration factor, a second letter it does not carry.
    const unsigned serial = record.tx.id_number;
    const char letter = cal_aero_letter(record.tx.cal_factor.letter);
    char buffer[64];
    switch (record.kind) {
    case 'W':
        if (letter == ' ')
            std::snprintf(buffer, sizeof buffer, "ZT-548 nr sondy %u", serial);
        else
            std::snprintf(buffer, sizeof buffer, "ZT-548%c nr sondy %u", letter, serial);
        break;
    case 'F': std::snprintf(buffer, sizeof buffer, "ZT-702%c nr %u", letter, serial); break;
    case 'd': std::snprintf(buffer, sizeof buffer, "ZT-704%c nr %u", letter, serial); break;
    default: return QStringLiteral("?");
    }
    return QString::fromLatin1(buffer);
}

CViewCalAero::CViewCalAero(CDocDevice &document)
    : CViewDeviceData(document, kCalAeroDialog), form_(std::make_unique<Ui::CViewCalAeroForm>()),
      record_(std::make_unique<cal_aero_data_t>())
{
    // The widgets exist only after setupUi, so the connections must follow it. Each id in the list
    // needs a case in Button, whose result goes to connect untested, and one in OnClicked to have
    // an effect.
    form_->setupUi(this);
    for (int id : {2784, 2787, 2785, 3118, 3119, 3120, 2789, 2786, 3108, 2788, 3106, 3107, 3109,
                   3110})
        connect(Button(id), &QAbstractButton::clicked, this, [this, id] { OnClicked(id); });
}

// Defined here, where the form's generated header is included, since the unique_ptr needs the
// complete type to delete it.
CViewCalAero::~CViewCalAero() = default;

CStaticTextDisplay *CViewCalAero::Cell(int id) const
{
    switch (id) {
    case 2019: return form_->id2019;
    case 1817: return form_->id1817;
    case 3032: return form_->id3032;
    case 2406: return form_->id2406;
    case 3033: return form_->id3033;
    case 3034: return form_->id3034;
    case 2407: return form_->id2407;
    case 2408: return form_->id2408;
    case 2409: return form_->id2409;
    case 2410: return form_->id2410;
    case 2411: return form_->id2411;
    case 2412: return form_->id2412;
    case 2413: return form_->id2413;
    case 2414: return form_->id2414;
    case 2415: return form_->id2415;
    default: return nullptr;
    }
}

QAbstractButton *CViewCalAero::Button(int id) const
{
    switch (id) {
    case 3119: return form_->id3119;
    case 3118: return form_->id3118;
    case 2784: return form_->id2784;
    case 2787: return form_->id2787;
    case 2785: return form_->id2785;
    case 2786: return form_->id2786;
    case 3108: return form_->id3108;
    case 3120: return form_->id3120;
    case 2788: return form_->id2788;
    case 2789: return form_->id2789;
    case 3106: return form_->id3106;
    case 3107: return form_->id3107;
    case 3109: return form_->id3109;
    case 3110: return form_->id3110;
    default: return nullptr;
    }
}

CCalAeroTabCtrl *CViewCalAero::TabCtrl() const { return form_->id1423; }

// Null when there is no device or it is of another type; OnClicked, Refresh and Show test for
// that.
CDeviceCalAero *CViewCalAero::Station() const
{
    return dynamic_cast<CDeviceCalAero *>(Device());
}

bool CViewCalAero::InitView()
{
    for (CStaticTextDisplay *cell : {form_->id2019, form_->id1817, form_->id3034})
        cell->SetDefaultColors();
    // The tab captions ("Wzorcowanie", "Kalibracja - stary typ", "Kalibracja Etap 1",
    // "Kalibracja Etap 2") are the control's own; it makes its four pages for the station.
    form_->id1423->Attach(Station());
    return false;
}

// Passes a click on to the station. The flow modes 1 to 4 belong to the radios 3106, 3107, 3109
// and 3110, the same order as the radios array in Show; 3108 between them is a push button.
void CViewCalAero::OnClicked(int id)
{
    CDeviceCalAero *station = Station();
    if (station == nullptr)
        return;
    switch (id) {
    case 2784: station->FanMode(1); break;
    case 2787: station->FanMode(2); break;
    case 2785: station->FanMode(3); break;
    case 3118: station->ChangeFanSpeed(); break;
    case 3119: station->ChangePressure(); break;
    case 3120: station->ChangeKFactor(); break;
    case 2789: {
        bool cancelled = false;
        station->ChangeManualFlow(&cancelled);
        break;
    }
    case 2786: station->ZeroPitot(); break;
    case 3108: station->ZeroThrottle(); break;
    case 2788: station->ZeroNozzle(); break;
    case 3106: station->SetFlowMode(1); break;
    case 3107: station->SetFlowMode(2); break;
    case 3109: station->SetFlowMode(3); break;
    case 3110: station->SetFlowMode(4); break;
    default: break;
    }
}

bool CViewCalAero::UpdateView(bool device_ok)
{
    vqxc::device *d = Device() != nullptr ? Device()->LibraryDevice() : nullptr;
    // A record shorter than the structure is treated as none, because the copy below would read
    // past its end.
    const bool have = d != nullptr && d->record() != nullptr &&
                      d->record_size() >= sizeof(cal_aero_data_t);
    if (have)
        std::memcpy(record_.get(), d->record(), sizeof(cal_aero_data_t));
    else
        *record_ = cal_aero_data_t{};
    Refresh(device_ok && have, *record_);
    return false;
}

void CViewCalAero::Refresh(bool valid, const cal_aero_data_t &record)
{
    CDeviceCalAero *station = Station();
    // A record whose counter is below the station's flow sequence predates the last selection.
    // With a sequence of 8, a record counting 7 is pending and one counting 8 is not.
    const bool pending =
        valid && station != nullptr && record.mode_counter < station->FlowSequence();
    Show(valid, record, pending);
}

// Enables the widgets first, then fills them from a valid record. Each part has its own condition,
// so a failed transmitter or fan disables its own cells while the others go on.
void CViewCalAero::Show(bool valid, const cal_aero_data_t &r, bool pending)
{
    const int selected = r.flow_mode;
    const bool tx = valid && r.tx_error == 0;
    const bool fan = valid && r.fan_error == 0;
    struct state_row_t {
        CStaticTextDisplay *cell;
        bool enabled;
        bool inactive;
    };
    // The last column marks the cells of flow modes other than the selected one as inactive. The
    // fourth flow has no error flag or input of its own, so a valid record is enough for it.
    const state_row_t cells[] = {
        {form_->id2019, tx, false},
        {form_->id1817, tx, false},
        {form_->id3032, tx, false},
        {form_->id2406, valid, false},
        {form_->id3033, fan, false},
        {form_->id3034, fan, false},
        {form_->id2407, valid && r.pitot.valid != 0, selected != 1},
        {form_->id2408, valid && r.error[0] == 0, selected != 1},
        {form_->id2409, valid && r.orifice.valid != 0, selected != 2},
        {form_->id2410, valid && r.error[1] == 0, selected != 2},
        {form_->id2411, valid, selected != 2},
        {form_->id2412, valid && r.nozzle.valid != 0, selected != 3},
        {form_->id2414, valid && r.nozzle_static.valid != 0, selected != 3},
        {form_->id2413, valid && r.error[2] == 0, selected != 3},
        {form_->id2415, valid, selected != 4},
    };
    for (const state_row_t &c : cells)
        c.cell->SetEnabled(c.enabled, c.inactive);
    QRadioButton *radios[] = {form_->id3106, form_->id3107, form_->id3109, form_->id3110};
    for (QRadioButton *radio : radios)
        radio->setEnabled(tx);
    // Zeroing, the K factor and the manual flow are offered only in their own flow mode, and not
    // while a selection is pending, when flow_mode still tells the earlier choice.
    const bool free = valid && !pending;
    form_->id2786->setEnabled(free && selected == 1);
    form_->id3108->setEnabled(free && selected == 2);
    form_->id3120->setEnabled(free && selected == 2);
    form_->id2788->setEnabled(free && selected == 3);
    form_->id2789->setEnabled(free && selected == 4);
    // Without valid data the values may be the zeroed record's, so no text is written from them.
    if (!valid)
        return;

    // The radios follow the station unless a selection of the user is pending.
    if (selected >= 1 && selected <= 4 && !pending && !radios[selected - 1]->isChecked()) {
        for (int i = 0; i < 4; ++i) {
            // Qt refuses to uncheck the checked button of an exclusive group, so exclusivity is
            // lifted while each radio is set. The blocker keeps these changes from signalling as
            // they are made.
            QSignalBlocker block(radios[i]);
            radios[i]->setAutoExclusive(false);
            radios[i]->setChecked(i == selected - 1);
            radios[i]->setAutoExclusive(true);
        }
        // Taking over the record's counter keeps the next records from counting as pending: after
        // a record with 12, the sequence is 12 and 12 is not below it.
        if (CDeviceCalAero *station = Station())
            station->SetFlowSequence(r.mode_counter);
    }

    if (r.tx_error == 0) {
        form_->id2019->SetText(CalAeroDeviceText(r));
        // The year is counted from 2000: year 24 and month 3 give "2024 03".
        form_->id1817->FormatText("%d %02d", r.tx.cal_year + 2000, r.tx.cal_month);
        form_->id3032->SetValue(r.tx.temperature1, 1, kCalAeroQuantityTemperature, unit_celsius,
                                true);
        // The record carries no alarm state of the temperature.
        form_->id3032->SetAlarm(false);
    }
    if (r.fan_error == 0) {
        form_->id3033->SetValue(r.fan.frequency, 1, kCalAeroQuantityNone, unit_hz, true);
        switch (r.fan.mode) {
        case 1: form_->id3034->SetText(QStringLiteral(" Start")); break;
        case 2: form_->id3034->SetText(QStringLiteral(" Stop")); break;
        case 3: form_->id3034->SetText(QStringLiteral(" Reset")); break;
        default: form_->id3034->SetText(QStringLiteral("?")); break;
        }
    }
    form_->id2406->SetValue(static_cast<int32_t>(r.pressure), 2, kCalAeroQuantityPressure,
                            unit_hpa, true);

    // The static nozzle pressure has no zero reading, so its null reference shows it as measured.
    const struct {
        CStaticTextDisplay *cell;
        const cal_aero_var_t &input;
        const cal_aero_var_t *reference;
    } pressures[] = {
        {form_->id2407, r.pitot, &r.pitot_zero},
        {form_->id2409, r.orifice, &r.orifice_zero},
        {form_->id2412, r.nozzle, &r.nozzle_zero},
        {form_->id2414, r.nozzle_static, nullptr},
    };
    for (const auto &p : pressures) {
        bool alarm = false;
        p.cell->SetText(CalAeroPressureText(p.input, p.reference, &alarm));
        p.cell->SetAlarm(alarm);
    }

    // Index i stands for flow mode i + 1. All four are written whatever their error flags; a
    // failed one is only disabled above.
    CStaticTextDisplay *flows[] = {form_->id2408, form_->id2410, form_->id2413, form_->id2415};
    for (int i = 0; i < 4; ++i)
        flows[i]->SetValue(static_cast<int32_t>(r.reference[i]), 2, kCalAeroQuantitySpeed,
                           unit_m_s, true);
    form_->id2411->SetValue(r.kfactor, 2, kCalAeroQuantityNone, unit_none, false);

    form_->id1423->OnDeviceData(valid, r, pending ? 1 : 0);
}

// Does nothing when the registry holds no template of this name, so the template must be added
// before this call.
void CalAeroRegisterView(vqxw::doc_template_registry &templates, std::function<QMdiArea *()> area)
{
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewCalAero")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewCalAero(doc); },
            area);
}

#include "moc_view_cal_aero.cpp"
