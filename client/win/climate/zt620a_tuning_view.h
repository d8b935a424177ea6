// CViewZT620ATuning: the self-tuning view of a ZT620A (template 225, the device's command
// 1309). It runs the experiment of zt620a_tuning.h on one loop of the controller: the outputs
// held in manual mode at the user's levels, the settling of the tested quantity, the output step
// and the room's answer, from which the results page identifies a model and computes PID
// settings that the user writes into the controller. Form 424: the Start and Stop buttons under
// two pages, the settings page CViewZT620ATuningPageSettings (425) and the results page
// CViewZT620ATuningPageResults (427) with the experiment's graph.
//
// Every device request runs on the user-interface thread: the worker asks for the start, the
// step and the end of the run by blocking messages, answered at once without a request once the
// run is aborted. Stopping the worker (a new Start, the close of the frame, the destruction) sets
// the abort flag first and then serves the view's pending messages until the worker has left,
// so no wait ever holds the user-interface thread while the worker waits on it. The run's final
// message is shown by the view, on its thread. A message of the refresh (the gap in the data) is
// shown after the device lock is released.
//
// The results page's computation runs on a thread of its own and reports with a posted message.
//
// Threads: user-interface thread, apart from the experiment's worker (zt620a_tuning.h) and the
// results page's computation.
#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "climate/auto_tuning.h"
#include "climate/zt620a_tuning.h"
#include "device/view_device_data.h"
#include "ui/dialog.h"

class CAutoTuningGraph;
class CDeviceZT620A;
class CViewZT620ATuning;
class QComboBox;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTabWidget;
namespace Ui {
class CViewZT620ATuningForm;
class CViewZT620ATuningPageSettings;
class CViewZT620ATuningPageResults;
} // namespace Ui
namespace vqxw {
class doc_template_registry;
}

// The leading number of a text as the C library reads it ("15,5" is 15); comma: a ',' counts as
// the decimal point. Empty or no number: 0.
double Zt620ATuningNumber(const QString &text, bool comma);

class CViewZT620ATuningPageSettings : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 425;
    static constexpr unsigned IDC_OUTPUT = 2100, IDC_BAND = 2119, IDC_STABLE = 2120,
                              IDC_STEP = 2121, IDC_MINIMUM = 2123, IDC_MAXIMUM = 2122,
                              IDC_MAX_TIME = 2141, IDC_BY_COOLING = 2148, IDC_AUTO_ACCEPT = 2147,
                              IDC_AVERAGES = 2136, IDC_AVERAGE_PERIOD = 2140;
    // The level edits in the order of the settings' levels: heating, cooling, humidification,
    // drying, steam, ventilation, air, pre-heater.
    static constexpr unsigned IDC_LEVELS[8] = {2130, 2131, 2128, 2129, 2132, 2133, 2134, 2135};

    explicit CViewZT620ATuningPageSettings(CViewZT620ATuning &view);
    ~CViewZT620ATuningPageSettings() override;
    // The page's controls loaded (once it is in the view's sheet).
    void Init() { OnInitDialog(); }

    // Checks the fields and fills settings; false after a message, the offending control focused.
    bool ReadSettings(zt620a_tuning_settings_t &settings);
    void SetEditable(bool editable);
    // The selection of the tested output changed (the combo box's handler).
    void OnOutputChanged(int index);
    // "Wartości średnie".
    void OnAverages();

    QLineEdit *Edit(unsigned id) const { return Control<QLineEdit>(id); }
    QComboBox *Output() const;

protected:
    void OnInitDialog() override;

private:
    bool Refuse(unsigned control, unsigned message);

    CViewZT620ATuning &view_;
    std::unique_ptr<Ui::CViewZT620ATuningPageSettings> form_;
    int output_ = -1;
    bool changing_ = false;
};

class CViewZT620ATuningPageResults : public vqxw::window<vqxw::dialog> {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 427;
    static constexpr unsigned IDC_STEP_FIRST = 2103, IDC_MODEL = 2107, IDC_RULE = 2108,
                              IDC_KP = 2125, IDC_TI = 2126, IDC_TD = 2127, IDC_KO = 2137,
                              IDC_T1 = 2138, IDC_T2 = 2145, IDC_TO = 2139, IDC_ACCEPT = 2124,
                              IDC_BUSY = 2109, IDC_GRAPH = 2101;
    // The computation thread's report: wparam the result, lparam the auto-accept flag.
    static constexpr unsigned WM_COMPUTED = 32771;

    explicit CViewZT620ATuningPageResults(CViewZT620ATuning &view);
    ~CViewZT620ATuningPageResults() override;
    void Init() { OnInitDialog(); }

    void ClearResults(bool enable);
    void Prepare(int output);
    void SetupGraph(int output);
    void SetStep(bool enabled, int step);
    void SetAutoAccept(bool on) { auto_accept_ = on; }
    void Recompute();
    // "Akceptacja nastaw".
    void OnAccept();
    void OnModelChanged(int index);
    void OnRuleChanged(int index);
    bool IsComputing() const;
    // Waits for the computation thread, serving the page's messages meanwhile.
    void EndComputation();

    CAutoTuningGraph *Graph() const;
    QLineEdit *Edit(unsigned id) const { return Control<QLineEdit>(id); }
    int Model() const { return model_; }
    int Rule() const { return rule_; }

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

protected:
    void OnInitDialog() override;

private:
    void OnComputed(bool ok, bool accept);

    CViewZT620ATuning &view_;
    std::unique_ptr<Ui::CViewZT620ATuningPageResults> form_;
    int model_ = 6, rule_ = 6;
    bool auto_accept_ = false;
    bool co2_ = false;
    int step_ = -1;
    // The computation: its thread, its end and its results (written by it before its report).
    mutable std::mutex lock_;
    std::thread computation_;
    std::atomic<bool> computing_{false};
    float kp_ = 0, ti_ = 0, td_ = 0, ko_ = 0, t1_ = 0, t2_ = 0, to_ = 0;
};

class CViewZT620ATuning : public CViewDeviceData, private CZT620ATuningExperiment::host {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 424;
    static constexpr unsigned IDC_START = 2098, IDC_STOP = 1872;

    explicit CViewZT620ATuning(CDocDevice &document);
    ~CViewZT620ATuning() override;

    void OnStart();
    void OnStop();
    // Writes the PID settings into the tested loop of the controller.
    bool AcceptSettings(double kp, double ti, double td);
    // Start enabled and Stop disabled, or the other way round.
    void EnableStartStop(bool start);

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

    // Ends a running experiment: the abort flag, then the worker's pending messages served until
    // it has left.
    void EndExperiment();
    bool IsRunning() const { return experiment_.IsRunning(); }

    // The clock of the run, seconds (tests give their own; the experiment's too).
    void SetClock(std::function<int64_t()> clock);
    int64_t Now() const { return experiment_.Now(); }

    CAutoTuning &Tuning() { return tuning_; }
    CZT620ATuningExperiment &Experiment() { return experiment_; }
    const zt620a_tuning_settings_t &Settings() const { return settings_; }
    CViewZT620ATuningPageSettings *SettingsPage() const { return settings_page_; }
    CViewZT620ATuningPageResults *ResultsPage() const { return results_page_; }
    QTabWidget *Sheet() const;
    QPushButton *Button(unsigned id) const;
    // The ZT620A device object the requests go to (tests give their own).
    virtual CDeviceZT620A *Controller() const;

protected:
    bool InitView() override;
    bool UpdateView(bool device_ok) override;

private:
    // The experiment's host.
    intptr_t Send(unsigned msg) override;
    void Post(unsigned msg, uintptr_t wparam) override;
    zt620a_tuning_sample_t Copy() override;
    int16_t LiveRun() override;

    intptr_t OnStartRun();
    intptr_t OnOutputStep();
    intptr_t OnEndRun();
    void OnFinished();
    bool CopyRecord(zt620a_data_t *out) const;

    std::unique_ptr<Ui::CViewZT620ATuningForm> form_;
    CViewZT620ATuningPageSettings *settings_page_ = nullptr;
    CViewZT620ATuningPageResults *results_page_ = nullptr;
    CAutoTuning tuning_;
    CZT620ATuningExperiment experiment_;
    zt620a_tuning_settings_t settings_;
    std::mutex copy_lock_; // the copy, written by the refresh, read by the worker
    zt620a_tuning_sample_t copy_;
    int64_t last_valid_ = 0;
    bool gap_message_ = false; // shown once the refresh has released the device lock
    bool closing_ = false;
};

// Gives the view's template of a registry its factories.
void Zt620ARegisterTuningView(vqxw::doc_template_registry &templates,
                              std::function<QMdiArea *()> area = {});
