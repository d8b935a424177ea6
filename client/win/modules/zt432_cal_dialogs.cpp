#include "modules/zt432_cal_dialogs.h"

#include <QAbstractButton>
#include <QLabel>

#include <cstdlib>

#include "device/zt432_device.h"
#include "modules/modules_caption.h"
#include "modules/modules_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_zt432_cal_dialog.h"
#include "ui_zt434_cal_dialog.h"

namespace {

// "+d.dd %" of hundredths of a per cent.
QString zt432c_percent(bool negative, int64_t hundredths)
{
    return QStringLiteral("%1%2.%3 %")
        .arg(negative ? QStringLiteral("-") : QStringLiteral("+"))
        .arg(hundredths / 100)
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}

// |value| * num / den rounded to the nearest integer.
int64_t zt432c_rounded(int value, int64_t num, int64_t den)
{
    const int64_t magnitude = std::llabs(static_cast<long long>(value));
    return (magnitude * num * 2 + den) / (den * 2);
}

bool zt432c_ask(QWidget *parent, unsigned text)
{
    return vqxw::message_box(parent, vqxw::load_string(text), QString(), vqxw::MB_OKCANCEL) ==
           vqxw::IDOK;
}

// Ties each input's "calibrate" and "reset" buttons to the dialog's handlers of that input.
template <class Dialog> void zt432c_connect_inputs(Dialog *d)
{
    for (int n = 0; n < Dialog::kInputs; ++n) {
        QObject::connect(d->template Control<QAbstractButton>(Dialog::IDC_CALIBRATE[n]),
                         &QAbstractButton::clicked, d, [d, n] { d->OnCalibrate(n); });
        QObject::connect(d->template Control<QAbstractButton>(Dialog::IDC_RESET[n]),
                         &QAbstractButton::clicked, d, [d, n] { d->OnReset(n); });
    }
}

} // namespace

// ---- the formats ----

QString Zt432CalOffsetText(int16_t offset)
{
    return zt432c_percent(offset < 0, zt432c_rounded(offset, 10000, 1024));
}

QString Zt432CalGainText(int16_t gain)
{
    const int c = gain;
    return c <= 10000 ? zt432c_percent(false, 10000 - c) : zt432c_percent(true, c - 10000);
}

QString Zt432CalThermistorText(int16_t value)
{
    return zt432c_percent(value < 0, zt432c_rounded(value, 22800, 567000));
}

zt432_calibration_t Zt432CalNeutral() { return {0, 10000, 10000, 0}; }

zt434_calibration_t Zt434CalNeutral() { return {0, 0}; }

// ---- CDialogZT432Cal ----

CDialogZT432Cal::CDialogZT432Cal(CDeviceZT432 &device, zt432_cal_t *record, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT432Cal), device_(device), record_(record)
{
    form_->setupUi(this);
    ConnectButtons();
    zt432c_connect_inputs(this);
}

CDialogZT432Cal::~CDialogZT432Cal() = default;

void CDialogZT432Cal::DoDataExchange(vqxw::data_exchange &dx)
{
    if (dx.saving())
        return;
    const unsigned *ids[4] = {IDC_OFFSET, IDC_GAIN_U, IDC_GAIN_I, IDC_THERMISTOR};
    for (int n = 0; n < kInputs; ++n)
        for (int c = 0; c < 4; ++c)
            Control<QLabel>(ids[c][n])->setText(texts_[n][c]);
}

void CDialogZT432Cal::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    for (int n = 0; n < kInputs; ++n) {
        Control<QAbstractButton>(IDC_CALIBRATE[n])->setEnabled(m_enabled[n]);
        Control<QAbstractButton>(IDC_RESET[n])->setEnabled(m_enabled[n]);
    }
    Format();
}

void CDialogZT432Cal::Format()
{
    for (int n = 0; n < kInputs; ++n) {
        const zt432_calibration_t &e = record_->entry[n];
        texts_[n][0] = Zt432CalOffsetText(e.offset);
        texts_[n][1] = Zt432CalGainText(e.cal_u);
        texts_[n][2] = Zt432CalGainText(e.cal_i);
        texts_[n][3] = Zt432CalThermistorText(e.cal_t);
    }
    UpdateData(false);
}

CDialogZT432Cal::step_t CDialogZT432Cal::Step(unsigned text, int n, int16_t *value)
{
    if (!zt432c_ask(this, text))
        return step_t::skipped;
    zt432_readings_t readings{};
    if (!device_.ReadInputLevels(&readings))
        return step_t::failed;
    *value = static_cast<int16_t>(readings.value[n]);
    return step_t::taken;
}

void CDialogZT432Cal::OnCalibrate(int n)
{
    if (n < 0 || n >= kInputs)
        return;
    int16_t zero = 0, u = -1, i = -1, t = -1;
    // The zero offset cannot be skipped: Cancel ends the procedure.
    if (Step(vqxw::IDS_ZT432_CAL_STEP_ZERO, n, &zero) != step_t::taken)
        return;
    const unsigned texts[3] = {vqxw::IDS_ZT432_CAL_STEP_10V, vqxw::IDS_ZT432_CAL_STEP_20MA,
                               vqxw::IDS_ZT432_CAL_STEP_THERMISTOR};
    int16_t *values[3] = {&u, &i, &t};
    for (int s = 0; s < 3; ++s) {
        int16_t v = -1;
        const step_t r = Step(texts[s], n, &v);
        if (r == step_t::failed)
            return;
        *values[s] = r == step_t::taken ? v : int16_t(-1);
    }
    const zt432_calibration_t measured{zero, u, i, t};
    zt432_cal_factors_t factors{};
    if (!device_.ComputeCalibration(measured, &factors))
        return;
    zt432_calibration_t &e = record_->entry[n];
    e.offset = factors.value[0];
    if (u != -1)
        e.cal_u = factors.value[1];
    if (i != -1)
        e.cal_i = factors.value[2];
    if (t != -1)
        e.cal_t = factors.value[3];
    Format();
}

void CDialogZT432Cal::OnReset(int n)
{
    if (n < 0 || n >= kInputs)
        return;
    record_->entry[n] = Zt432CalNeutral();
    Format();
}

// ---- CDialogZT434Cal ----

CDialogZT434Cal::CDialogZT434Cal(CDeviceZT434 &device, zt434_cal_t *record, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogZT434Cal), device_(device), record_(record)
{
    form_->setupUi(this);
    ConnectButtons();
    zt432c_connect_inputs(this);
}

CDialogZT434Cal::~CDialogZT434Cal() = default;

void CDialogZT434Cal::DoDataExchange(vqxw::data_exchange &dx)
{
    if (dx.saving())
        return;
    for (int n = 0; n < kInputs; ++n) {
        Control<QLabel>(IDC_OFFSET[n])->setText(offset_[n]);
        Control<QLabel>(IDC_COEFF[n])->setText(coeff_[n]);
    }
}

void CDialogZT434Cal::OnInitDialog()
{
    setWindowTitle(ModulesCaption(m_prefix, windowTitle()));
    Format();
}

void CDialogZT434Cal::Format()
{
    for (int n = 0; n < kInputs; ++n) {
        offset_[n] = Zt432CalOffsetText(record_->entry[n].offset);
        coeff_[n] = Zt432CalThermistorText(record_->entry[n].coeff);
    }
    UpdateData(false);
}

bool CDialogZT434Cal::Read(unsigned text, int n, int16_t *value)
{
    if (!zt432c_ask(this, text))
        return false;
    zt434_readings_t readings{};
    if (!device_.ReadInputLevels(&readings))
        return false;
    *value = static_cast<int16_t>(readings.value[n]);
    return true;
}

void CDialogZT434Cal::OnCalibrate(int n)
{
    if (n < 0 || n >= kInputs)
        return;
    int16_t zero = 0, ref = 0;
    // Either message cancelled, or a read failed: nothing changes.
    if (!Read(vqxw::IDS_ZT434_CAL_STEP_ZERO, n, &zero) ||
        !Read(vqxw::IDS_ZT434_CAL_STEP_THERMISTOR, n, &ref))
        return;
    const zt434_cal_input_t input{static_cast<uint16_t>(zero), static_cast<uint16_t>(ref)};
    zt434_calibration_t entry{};
    if (!device_.ComputeCalibration(input, &entry))
        return;
    record_->entry[n] = entry;
    Format();
}

void CDialogZT434Cal::OnReset(int n)
{
    if (n < 0 || n >= kInputs)
        return;
    record_->entry[n] = Zt434CalNeutral();
    Format();
}

bool RunZT432CalDialog(QWidget *parent, CDeviceZT432 &device, zt432_cal_form_t &form)
{
    CDialogZT432Cal d(device, &form.cal, parent);
    d.m_prefix = form.title;
    for (int n = 0; n < CDialogZT432Cal::kInputs; ++n)
        d.m_enabled[n] = form.voltage_input[n];
    return d.DoModal() == vqxw::IDOK;
}

bool RunZT434CalDialog(QWidget *parent, CDeviceZT434 &device, zt434_cal_form_t &form)
{
    CDialogZT434Cal d(device, &form.cal, parent);
    d.m_prefix = form.title;
    return d.DoModal() == vqxw::IDOK;
}
