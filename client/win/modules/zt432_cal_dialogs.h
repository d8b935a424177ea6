// The input calibration of the ZT432 (eight inputs: offset, 0-10 V and 0-20 mA gains, the
// thermistor correction; template 565) and of the ZT434 (four thermistor inputs: offset and
// coefficient; template 566): CDialogZT432Cal and CDialogZT434Cal, opened by the devices'
// Calibrate through zt432_cal_dialog / zt434_cal_dialog with the record just read; the opener
// writes the record back after OK, so values computed here reach the module only then.
//
// "Kalibruj" walks the technician through the jumpers and reference sources of an input one
// message at a time, reading the raw ADC values through the device object after each step and
// having the server's driver turn them into calibration values; "Zeruj" puts the input's
// neutral values back. A failed request, or a step refused where the procedure cannot go on,
// leaves the entry as it was.
//
// The formats of the values are the free functions below. User-interface thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>

#include "records/zt432_record.h"
#include "ui/dialog.h"

class CDeviceZT432;
class CDeviceZT434;

namespace Ui {
class CDialogZT432Cal;
class CDialogZT434Cal;
} // namespace Ui

// ---- the formats ----

// An offset (1024 = 100 %): "+0.98 %" for 10, "-100.00 %" for -1024.
QString Zt432CalOffsetText(int16_t offset);
// A gain (10000 = 1.0000, compared signed): "+0.50 %" for 9950, "-0.50 %" for 10050.
QString Zt432CalGainText(int16_t gain);
// A thermistor correction (the ZT434's coefficient too): "+0.23 %" for 567.
QString Zt432CalThermistorText(int16_t value);
// The neutral entries.
zt432_calibration_t Zt432CalNeutral();
zt434_calibration_t Zt434CalNeutral();

// ---- the dialogs ----

class CDialogZT432Cal : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 565;
    static constexpr int kInputs = ZT432_INPUTS;
    // Per input: offset, 0-10V, 0-20mA, thermistor texts, "Kalibruj", "Zeruj".
    static constexpr unsigned IDC_OFFSET[kInputs] = {2438, 2446, 2450, 2454, 2458, 2462, 2466, 2470};
    static constexpr unsigned IDC_GAIN_U[kInputs] = {2439, 2447, 2451, 2455, 2459, 2463, 2467, 2471};
    static constexpr unsigned IDC_GAIN_I[kInputs] = {2440, 2448, 2452, 2456, 2460, 2464, 2468, 2472};
    static constexpr unsigned IDC_THERMISTOR[kInputs] = {2441, 2449, 2453, 2457, 2461, 2465, 2469, 2473};
    static constexpr unsigned IDC_CALIBRATE[kInputs] = {2442, 2474, 2487, 2488, 2489, 2490, 2491, 2492};
    static constexpr unsigned IDC_RESET[kInputs] = {2443, 2444, 2481, 2482, 2483, 2484, 2485, 2486};

    CDialogZT432Cal(CDeviceZT432 &device, zt432_cal_t *record, QWidget *parent = nullptr);
    ~CDialogZT432Cal() override;

    QString m_prefix;
    bool m_enabled[kInputs] = {}; // the input is in calibration mode

    // The buttons of input n (0..7).
    void OnCalibrate(int n);
    void OnReset(int n);

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    void Format();
    // A step's message (OK: true) and the ADC value of input n then read into *value.
    enum class step_t { taken, skipped, failed };
    step_t Step(unsigned text, int n, int16_t *value);

    std::unique_ptr<Ui::CDialogZT432Cal> form_;
    CDeviceZT432 &device_;
    zt432_cal_t *record_;
    QString texts_[kInputs][4];
};

class CDialogZT434Cal : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 566;
    static constexpr int kInputs = ZT434_INPUTS;
    static constexpr unsigned IDC_OFFSET[kInputs] = {2438, 2446, 2450, 2454};
    static constexpr unsigned IDC_COEFF[kInputs] = {2445, 2447, 2448, 2449};
    static constexpr unsigned IDC_CALIBRATE[kInputs] = {2442, 2474, 2487, 2488};
    static constexpr unsigned IDC_RESET[kInputs] = {2443, 2444, 2481, 2482};

    CDialogZT434Cal(CDeviceZT434 &device, zt434_cal_t *record, QWidget *parent = nullptr);
    ~CDialogZT434Cal() override;

    QString m_prefix;

    void OnCalibrate(int n);
    void OnReset(int n);

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;

private:
    void Format();
    bool Read(unsigned text, int n, int16_t *value);

    std::unique_ptr<Ui::CDialogZT434Cal> form_;
    CDeviceZT434 &device_;
    zt434_cal_t *record_;
    QString offset_[kInputs], coeff_[kInputs];
};

struct zt432_cal_form_t;
struct zt434_cal_form_t;
// The runners zt432_cal_dialog and zt434_cal_dialog are set to.
bool RunZT432CalDialog(QWidget *parent, CDeviceZT432 &device, zt432_cal_form_t &form);
bool RunZT434CalDialog(QWidget *parent, CDeviceZT434 &device, zt434_cal_form_t &form);
