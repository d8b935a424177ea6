// CDialogZT432Alarms: the ZT432's sixteen threshold alarms (template 580 "Alarmy"), each
// watching one measurement of one input between a low and a high threshold for a minimum time
// and driving one relay (an internal relay or one of a ZT821 on port 1 or 2). Opened by
// CDeviceZT432::EditAlarms through zt432_alarms_dialog (the alarm table of function 16 and the
// eight inputs of the current-data record in, the table for function 17 out).
//
// The thresholds are raw signed 16-bit numbers whose decimals follow the sensor the input
// reports and the measurement chosen; the texts shown are re-rendered from the raw numbers
// whenever a row points elsewhere, so a value keeps its raw number through every change.
//
// The rules are the free functions below, tested without widgets; the class moves values
// between the table and its controls. User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

#include "records/zt432_record.h"
#include "ui/dialog.h"

namespace Ui {
class CDialogZT432Alarms;
}

// ---- the rules ----

// The output list: 21 items (0 "brak", 1..4 the internal relays, 5..20 the ZT821 relays of
// ports 1 and 2); a code as its index (a code not in the list: 0) and back.
QStringList Zt432AlarmOutputItems();
int Zt432AlarmOutputIndex(uint8_t code);
uint8_t Zt432AlarmOutputCode(int index);
// The input list's item of input n (1..8): "(brak czujnika)" for an input switched off or a
// K480 input without a recognised sensor.
QString Zt432AlarmInputItem(const zt432_input_t &input, unsigned n);
// The measurements of an input (none chosen: null) and whether its row is locked.
struct zt432_alarm_measurements_t {
    QStringList items;
    bool locked = false;
};
zt432_alarm_measurements_t Zt432AlarmMeasurements(const zt432_input_t *input);
// The decimals of a threshold of input (-1 none) and measurement (outside 0..7: 0).
int Zt432AlarmDecimals(const zt432_input_t inputs[ZT432_INPUTS], int input, int measurement);
// A raw threshold with that many decimals ("-0.5" for -5 and 1), and a typed one back: read as
// far as it forms a number, times 10^decimals rounded half away from zero; none outside
// -32767..32767.
QString Zt432AlarmThresholdText(int raw, int decimals);
std::optional<int16_t> Zt432AlarmParseThreshold(const QString &text, int decimals);

// ---- the dialog ----

class CDialogZT432Alarms : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 580;
    static constexpr int kRows = ZT432_ALARM_RULES;
    static constexpr unsigned IDC_CHECK[kRows] = {2532, 2533, 2534, 2535, 2536, 2537, 2538, 2539,
                                                  2540, 2541, 2542, 2543, 2544, 2545, 2546, 2547};
    static constexpr unsigned IDC_INPUT[kRows] = {2381, 2382, 2383, 2384, 2385, 2386, 2387, 2388,
                                                  2389, 2390, 2391, 2392, 2393, 2394, 2395, 2396};
    static constexpr unsigned IDC_MEASUREMENT[kRows] = {2413, 2414, 2415, 2416, 2417, 2418,
                                                        2419, 2420, 2421, 2422, 2423, 2424,
                                                        2425, 2426, 2427, 2428};
    static constexpr unsigned IDC_LOW[kRows] = {2483, 2485, 2490, 2493, 2496, 2499, 2502, 2505,
                                                2508, 2511, 2514, 2517, 2520, 2523, 2526, 2529};
    static constexpr unsigned IDC_HIGH[kRows] = {2484, 2487, 2491, 2494, 2497, 2500, 2503, 2506,
                                                 2509, 2512, 2515, 2518, 2521, 2524, 2527, 2530};
    static constexpr unsigned IDC_MIN_TIME[kRows] = {2531, 2548, 2549, 2550, 2551, 2552,
                                                     2553, 2554, 2555, 2556, 2557, 2558,
                                                     2559, 2560, 2561, 2562};
    static constexpr unsigned IDC_OUTPUT[kRows] = {2486, 2488, 2489, 2492, 2495, 2498, 2501, 2504,
                                                   2507, 2510, 2513, 2516, 2519, 2522, 2525, 2528};

    explicit CDialogZT432Alarms(QWidget *parent = nullptr);
    ~CDialogZT432Alarms() override;

    // Filled by the opener before DoModal; the table read back after IDOK.
    QString m_prefix;
    zt432_alarm_t m_alarms{};
    zt432_input_t m_inputs[ZT432_INPUTS] = {};

    // What a row holds between exchanges.
    struct row_t {
        bool check = false;
        int input = -1, measurement = -1;                 // selected now (-1 none)
        int applied_input = 0, applied_measurement = 0;   // when the thresholds were shown
        QString low, high;
        unsigned min_time = 0;
        int output = 0;
        bool locked = true;
    };
    const row_t &Row(int i) const { return rows_[i]; }

    void OnCheck();
    void OnInputChanged();
    void OnMeasurementChanged();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;

private:
    void FillMeasurements(int i);
    // The controls into the rows without the exchange's checks (for a change of selection).
    void ReadRows();
    void ShowThresholds(int i);
    void RememberApplied();
    void Enable();
    // The rows into the table, first to last; false at the first failing row (on OK, with
    // validate, a ticked row without input or measurement fails too).
    bool Collect(bool validate);
    void Changed(bool rebuild);

    std::unique_ptr<Ui::CDialogZT432Alarms> form_;
    row_t rows_[kRows];
    bool exchanging_ = false;
};

struct zt432_alarms_form_t;
// The runner zt432_alarms_dialog is set to.
bool RunZT432AlarmsDialog(QWidget *parent, zt432_alarms_form_t &form);
