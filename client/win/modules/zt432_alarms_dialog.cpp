#include "modules/zt432_alarms_dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>

#include <cmath>
#include <cstring>

#include "device/zt432_device.h"
#include "modules/modules_string_ids.h"
#include "ui/ddx.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_zt432_alarms_dialog.h"

namespace {

// The input modes the alarms tell apart.
constexpr uint8_t kModeOff = 0;
constexpr uint8_t kModeK480 = 2;

// The K480 reading of an input, whatever its mode holds (the record's bytes as they are).
k480_data_t zt432a_reading(const zt432_input_t &input)
{
    k480_data_t k{};
    std::memcpy(&k, &input.k480, sizeof k);
    return k;
}

bool zt432a_no_sensor(const zt432_input_t &input)
{
    if (input.kind == kModeOff)
        return true;
    if (input.kind != kModeK480)
        return false;
    const uint32_t kind = zt432a_reading(input).kind;
    return kind == 0 || kind == 1;
}

QString zt432a_text(unsigned id) { return vqxw::load_string(id); }

} // namespace

// ---- the rules ----

QStringList Zt432AlarmOutputItems()
{
    QStringList items{zt432a_text(vqxw::IDS_ZT432_ALARM_OUTPUT_NONE)};
    for (int relay = 1; relay <= 4; ++relay)
        items << vqxw::format_string(vqxw::IDS_ZT432_ALARM_OUTPUT_INTERNAL, relay,
                                     relay <= 2 ? 1 : 2);
    for (int port = 1; port <= 2; ++port)
        for (int relay = 1; relay <= 8; ++relay)
            items << vqxw::format_string(vqxw::IDS_ZT432_ALARM_OUTPUT_ZT821, port, relay);
    return items;
}

uint8_t Zt432AlarmOutputCode(int index)
{
    if (index >= 1 && index <= 4)
        return static_cast<uint8_t>(1u << (index - 1));
    if (index >= 5 && index <= 20)
        return static_cast<uint8_t>(((index - 5) << 4) | 0x0F);
    return 0;
}

int Zt432AlarmOutputIndex(uint8_t code)
{
    for (int i = 1; i <= 20; ++i)
        if (Zt432AlarmOutputCode(i) == code)
            return i;
    return 0;
}

QString Zt432AlarmInputItem(const zt432_input_t &input, unsigned n)
{
    return vqxw::format_string(zt432a_no_sensor(input) ? vqxw::IDS_ZT432_ALARM_INPUT_NO_SENSOR
                                                       : vqxw::IDS_ZT432_ALARM_INPUT,
                               n);
}

zt432_alarm_measurements_t Zt432AlarmMeasurements(const zt432_input_t *input)
{
    using namespace vqxw;
    zt432_alarm_measurements_t m;
    if (input == nullptr)
        return m;
    if (input->kind == kModeOff) {
        m.locked = true;
        return m;
    }
    if (input->kind != kModeK480) {
        m.items << format_string(IDS_ZT432_ALARM_MEASUREMENT_N, 1);
        return m;
    }
    auto add = [&m](std::initializer_list<unsigned> ids) {
        for (unsigned id : ids)
            m.items << zt432a_text(id);
    };
    switch (zt432a_reading(*input).kind) {
    case 6: add({IDS_ZT432_ALARM_HUMIDITY, IDS_ZT432_ALARM_TEMPERATURE}); break;
    case 7:
    case 8: add({IDS_ZT432_ALARM_TEMPERATURE}); break;
    case 9:
        for (int i = 1; i <= 8; ++i)
            m.items << format_string(IDS_ZT432_ALARM_TEMPERATURE_N, i);
        break;
    case 10:
        add({IDS_ZT432_ALARM_HUMIDITY, IDS_ZT432_ALARM_TEMPERATURE, IDS_ZT432_ALARM_PRESSURE});
        break;
    case 11:
    case 22: add({IDS_ZT432_ALARM_PRESSURE}); break;
    case 12: add({IDS_ZT432_ALARM_DIRECTION, IDS_ZT432_ALARM_SPEED}); break;
    case 13:
        add({IDS_ZT432_ALARM_WATER, IDS_ZT432_ALARM_SURFACE_R, IDS_ZT432_ALARM_SURFACE_C,
             IDS_ZT432_ALARM_TEMPERATURE_0CM, IDS_ZT432_ALARM_TEMPERATURE_6CM,
             IDS_ZT432_ALARM_FREEZING});
        break;
    case 14:
        add({IDS_ZT432_ALARM_PERMITTIVITY, IDS_ZT432_ALARM_CONDUCTIVITY, IDS_ZT432_ALARM_HUMIDITY,
             IDS_ZT432_ALARM_TEMPERATURE});
        break;
    case 16: add({IDS_ZT432_ALARM_CO2, IDS_ZT432_ALARM_TEMPERATURE}); break;
    case 18: add({IDS_ZT432_ALARM_RADIATION}); break;
    case 19: add({IDS_ZT432_ALARM_RADIATION_1, IDS_ZT432_ALARM_RADIATION_2}); break;
    case 20: add({IDS_ZT432_ALARM_GAS}); break;
    case 21: add({IDS_ZT432_ALARM_RESISTANCE}); break;
    case 23: add({IDS_ZT432_ALARM_VOLTAGE_CURRENT}); break;
    default:
        // No sensor or one not known: the eight measurements a sensor may have, not editable.
        for (int i = 1; i <= 8; ++i)
            m.items << format_string(IDS_ZT432_ALARM_MEASUREMENT_N, i);
        m.locked = true;
        break;
    }
    return m;
}

int Zt432AlarmDecimals(const zt432_input_t inputs[ZT432_INPUTS], int input, int measurement)
{
    if (input < 0 || input >= ZT432_INPUTS || measurement < 0 || measurement > 7)
        return 0;
    const zt432_input_t &in = inputs[input];
    if (in.kind != kModeOff && in.kind != kModeK480)
        return 1;
    const int base = in.kind == kModeK480 ? 1 : 0;
    const k480_data_t k = zt432a_reading(in);
    const int m = measurement;
    switch (k.kind) {
    case 6:
    case 7:
    case 9:
    case 10:
    case 22: return base;
    case 8: return k.k8.c != 0 ? 2 : base;
    case 11: return k.k11.a != 0 ? base : 0;
    case 18: return k.k18.a != 0 ? base : 0;
    case 20: return k.k20.a != 0 ? base : 0;
    case 12: return m == 0 ? 0 : base;
    case 13: return m == 0 ? 2 : m == 1 || m == 2 ? 0 : base;
    case 14: return m == 3 ? 2 : base;
    case 16: return m == 0 ? ((k.k16.flags & 0x10) == 0 ? 2 : 0) : base;
    case 19:
        if (m == 0)
            return k.k19.present1 != 0 ? base : 0;
        if (m == 1)
            return k.k19.present2 != 0 ? base : 0;
        return base;
    case 23: return 3;
    default: return 0;
    }
}

QString Zt432AlarmThresholdText(int raw, int decimals)
{
    if (decimals < 1 || decimals > 3)
        return QString::number(raw);
    const int scale = decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
    const int magnitude = raw < 0 ? -raw : raw;
    return QStringLiteral("%1%2.%3")
        .arg(raw < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / scale)
        .arg(magnitude % scale, decimals, 10, QLatin1Char('0'));
}

std::optional<int16_t> Zt432AlarmParseThreshold(const QString &typed, int decimals)
{
    // The longest start of the text that forms a decimal number (blanks before it, a sign,
    // digits with a point, an exponent); nothing of it reads as 0.
    const QByteArray bytes = typed.toLatin1();
    const char *s = bytes.constData();
    const int n = static_cast<int>(bytes.size());
    int at = 0;
    while (at < n && (s[at] == ' ' || s[at] == '\t'))
        ++at;
    const int start = at;
    if (at < n && (s[at] == '+' || s[at] == '-'))
        ++at;
    int digits = 0;
    while (at < n && s[at] >= '0' && s[at] <= '9')
        ++at, ++digits;
    if (at < n && s[at] == '.') {
        ++at;
        while (at < n && s[at] >= '0' && s[at] <= '9')
            ++at, ++digits;
    }
    float value = 0;
    if (digits > 0) {
        int end = at;
        if (at < n && (s[at] == 'e' || s[at] == 'E')) {
            int e = at + 1;
            if (e < n && (s[e] == '+' || s[e] == '-'))
                ++e;
            int exp_digits = 0;
            while (e < n && s[e] >= '0' && s[e] <= '9')
                ++e, ++exp_digits;
            if (exp_digits > 0)
                end = e;
        }
        bool ok = false;
        value = QLocale::c().toFloat(QString::fromLatin1(s + start, end - start), &ok);
        if (!ok)
            return std::nullopt; // beyond the float's range
    }
    float scaled = value;
    for (int i = 0; i < decimals; ++i)
        scaled *= 10.0f;
    scaled += scaled < 0 ? -0.5f : 0.5f;
    // The range on the whole value, before it is narrowed.
    if (!std::isfinite(scaled) || std::trunc(scaled) < -32767.0f || std::trunc(scaled) > 32767.0f)
        return std::nullopt;
    return static_cast<int16_t>(std::trunc(scaled));
}

// ---- CDialogZT432Alarms ----

CDialogZT432Alarms::CDialogZT432Alarms(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT432Alarms)
{
    form_->setupUi(this);
    ConnectButtons();
    for (int i = 0; i < kRows; ++i) {
        connect(Control<QAbstractButton>(IDC_CHECK[i]), &QAbstractButton::toggled, this,
                [this] {
                    if (!exchanging_)
                        OnCheck();
                });
        connect(Control<QComboBox>(IDC_INPUT[i]), &QComboBox::currentIndexChanged, this,
                [this] {
                    if (!exchanging_)
                        OnInputChanged();
                });
        connect(Control<QComboBox>(IDC_MEASUREMENT[i]), &QComboBox::currentIndexChanged, this,
                [this] {
                    if (!exchanging_)
                        OnMeasurementChanged();
                });
        rows_[i].applied_input = 0;
        rows_[i].applied_measurement = 0;
        rows_[i].locked = true;
    }
}

CDialogZT432Alarms::~CDialogZT432Alarms() = default;

void CDialogZT432Alarms::DoDataExchange(vqxw::data_exchange &dx)
{
    exchanging_ = true;
    for (int i = 0; i < kRows; ++i) {
        row_t &r = rows_[i];
        dx.check(Control<QAbstractButton>(IDC_CHECK[i]), r.check);
        dx.combo_index(Control<QComboBox>(IDC_INPUT[i]), r.input);
        dx.combo_index(Control<QComboBox>(IDC_MEASUREMENT[i]), r.measurement);
        dx.text(Control<QLineEdit>(IDC_LOW[i]), r.low);
        dx.text(Control<QLineEdit>(IDC_HIGH[i]), r.high);
        dx.text(Control<QLineEdit>(IDC_MIN_TIME[i]), r.min_time, 0u, 65535u);
        dx.combo_index(Control<QComboBox>(IDC_OUTPUT[i]), r.output);
    }
    exchanging_ = false;
}

void CDialogZT432Alarms::FillMeasurements(int i)
{
    const zt432_input_t *input =
        rows_[i].input >= 0 && rows_[i].input < ZT432_INPUTS ? &m_inputs[rows_[i].input] : nullptr;
    const zt432_alarm_measurements_t m = Zt432AlarmMeasurements(input);
    auto *combo = Control<QComboBox>(IDC_MEASUREMENT[i]);
    exchanging_ = true;
    combo->clear();
    combo->addItems(m.items);
    exchanging_ = false;
    rows_[i].locked = m.locked;
    const uint8_t stored = m_alarms.entry[i].measurement;
    rows_[i].measurement = stored == 255 || stored >= m.items.size() ? -1 : stored;
}

void CDialogZT432Alarms::ShowThresholds(int i)
{
    const zt432_alarm_entry_t &e = m_alarms.entry[i];
    const int d = Zt432AlarmDecimals(m_inputs, rows_[i].input, rows_[i].measurement);
    rows_[i].low = Zt432AlarmThresholdText(e.low, d);
    rows_[i].high = Zt432AlarmThresholdText(e.high, d);
}

void CDialogZT432Alarms::RememberApplied()
{
    for (row_t &r : rows_) {
        r.applied_input = r.input;
        r.applied_measurement = r.measurement;
    }
}

void CDialogZT432Alarms::OnInitDialog()
{
    setWindowTitle(m_prefix.isEmpty() ? windowTitle()
                                      : m_prefix + QStringLiteral(" - ") + windowTitle());
    const QStringList outputs = Zt432AlarmOutputItems();
    exchanging_ = true;
    for (int i = 0; i < kRows; ++i) {
        auto *inputs = Control<QComboBox>(IDC_INPUT[i]);
        inputs->clear();
        for (unsigned n = 0; n < ZT432_INPUTS; ++n)
            inputs->addItem(Zt432AlarmInputItem(m_inputs[n], n + 1));
        auto *out = Control<QComboBox>(IDC_OUTPUT[i]);
        out->clear();
        out->addItems(outputs);
    }
    exchanging_ = false;
    for (int i = 0; i < kRows; ++i) {
        const zt432_alarm_entry_t &e = m_alarms.entry[i];
        row_t &r = rows_[i];
        r.input = e.measurement == 255 || e.input >= ZT432_INPUTS ? -1 : e.input;
        FillMeasurements(i);
        r.output = Zt432AlarmOutputIndex(e.output);
        r.check = e.enabled != 0;
        r.min_time = e.min_time;
        ShowThresholds(i);
    }
    UpdateData(false);
    RememberApplied();
    Enable();
}

void CDialogZT432Alarms::Enable()
{
    for (int i = 0; i < kRows; ++i) {
        const bool on = Control<QAbstractButton>(IDC_CHECK[i])->isChecked();
        const bool editable = on && !rows_[i].locked;
        Control<QComboBox>(IDC_INPUT[i])->setEnabled(on);
        Control<QComboBox>(IDC_MEASUREMENT[i])->setEnabled(editable);
        Control<QLineEdit>(IDC_LOW[i])->setEnabled(editable);
        Control<QLineEdit>(IDC_HIGH[i])->setEnabled(editable);
        Control<QLineEdit>(IDC_MIN_TIME[i])->setEnabled(editable);
        Control<QComboBox>(IDC_OUTPUT[i])->setEnabled(editable);
    }
}

void CDialogZT432Alarms::OnCheck() { Enable(); }

bool CDialogZT432Alarms::Collect(bool validate)
{
    for (int i = 0; i < kRows; ++i) {
        const row_t &r = rows_[i];
        zt432_alarm_entry_t &e = m_alarms.entry[i];
        e.enabled = r.check ? 1 : 0;
        if (validate && r.check && (r.input < 0 || r.measurement < 0)) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_ZT432_ALARM_CHOOSE_INPUT),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
            return false;
        }
        e.input = r.input < 0 ? 0 : static_cast<uint8_t>(r.input);
        e.measurement = r.input < 0 ? 255 : static_cast<uint8_t>(r.measurement);
        const int d = Zt432AlarmDecimals(m_inputs, r.applied_input, r.applied_measurement);
        const std::optional<int16_t> low = Zt432AlarmParseThreshold(r.low, d);
        const std::optional<int16_t> high = Zt432AlarmParseThreshold(r.high, d);
        if (!low || !high) {
            vqxw::message_box(this, vqxw::format_string(vqxw::IDS_ZT432_ALARM_OUT_OF_RANGE, i + 1),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
            return false;
        }
        e.low = *low;
        e.high = *high;
        e.min_time = static_cast<uint16_t>(r.min_time);
        e.output = Zt432AlarmOutputCode(r.output);
    }
    return true;
}

void CDialogZT432Alarms::ReadRows()
{
    for (int i = 0; i < kRows; ++i) {
        row_t &r = rows_[i];
        r.check = Control<QAbstractButton>(IDC_CHECK[i])->isChecked();
        r.input = Control<QComboBox>(IDC_INPUT[i])->currentIndex();
        r.measurement = Control<QComboBox>(IDC_MEASUREMENT[i])->currentIndex();
        r.low = Control<QLineEdit>(IDC_LOW[i])->text();
        r.high = Control<QLineEdit>(IDC_HIGH[i])->text();
        r.output = Control<QComboBox>(IDC_OUTPUT[i])->currentIndex();
        const std::optional<uint64_t> t =
            vqxw::ddx_parse_unsigned(Control<QLineEdit>(IDC_MIN_TIME[i])->text());
        if (t && *t <= 65535)
            r.min_time = static_cast<unsigned>(*t);
    }
}

void CDialogZT432Alarms::Changed(bool rebuild)
{
    // Every row as its controls stand, a minimum time not (yet) valid left for OK to refuse:
    // a half-read exchange would re-render thresholds against selections it never read.
    ReadRows();
    Collect(false);
    for (int i = 0; i < kRows; ++i) {
        if (rebuild)
            FillMeasurements(i);
        ShowThresholds(i);
    }
    UpdateData(false);
    RememberApplied();
    Enable();
}

void CDialogZT432Alarms::OnInputChanged() { Changed(true); }

void CDialogZT432Alarms::OnMeasurementChanged() { Changed(false); }

void CDialogZT432Alarms::OnOK()
{
    if (!UpdateData(true))
        return;
    RememberApplied();
    if (Collect(true))
        EndDialog(vqxw::IDOK);
}

bool RunZT432AlarmsDialog(QWidget *parent, zt432_alarms_form_t &form)
{
    CDialogZT432Alarms d(parent);
    d.m_prefix = form.title;
    d.m_alarms = form.alarms;
    std::memcpy(d.m_inputs, form.inputs, sizeof d.m_inputs);
    if (d.DoModal() != vqxw::IDOK)
        return false;
    form.alarms = d.m_alarms;
    return true;
}
