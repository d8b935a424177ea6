// The self-tuning experiment of a ZT620A loop, without widgets: what the experiment reads of the
// controller's current data, the rules of the output step, of the mode and run checks and of the
// manual levels that fit a tested output, the final message of a run, and the experiment's worker
// thread.
//
// The worker never talks to the controller: it asks its host (the tuning view) to start the run,
// to make the output step and to end the run, each a blocking message handled on the
// user-interface thread, and it tells the host the step reached and the end of the run by posted
// messages. It reads the host's copy of the last record (the host guards it with a mutex) and the
// live run number (the host reads it under the device lock). Its clock and its pause are given,
// so that a test drives it by its own clock; the pause returns early once the abort flag is set.
//
// Fields the engine's ZT620A record does not carry (the set values, the outputs' automatic bits,
// the shared gas analyser's measurement times) are marked absent in the sample: the step then
// never counts the process value as beyond its set value, the mode check passes, and a CO2 run in
// the system mode cannot follow the analyser.
//
// Threads: the rule functions are pure; CZT620ATuningExperiment's Start, Abort and Join run on
// the host's (user-interface) thread, its run on its own thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "records/zt620a_record.h"

class CAutoTuning;

// The tested outputs (the settings page's list order).
enum : int {
    ZT620A_TUNE_HEATING = 0,
    ZT620A_TUNE_COOLING = 1,
    ZT620A_TUNE_HUMIDIFYING = 2,
    ZT620A_TUNE_DRYING = 3,
    ZT620A_TUNE_CO2 = 4,
};

// The view's private messages: the three the worker sends and waits for, the two it posts.
enum : unsigned {
    ZT620A_TUNE_MSG_END = 32769,
    ZT620A_TUNE_MSG_STEP = 32770,
    ZT620A_TUNE_MSG_START = 32771,
    ZT620A_TUNE_MSG_SHOW_STEP = 32772, // wparam: the step, 0..3
    ZT620A_TUNE_MSG_FINISHED = 32773,
};

// The experiment's results (the final status of the run).
enum : int {
    ZT620A_TUNE_SUCCESS = 10,
};

// The settings of one experiment, read from the settings page at each start.
struct zt620a_tuning_settings_t {
    float minimum = 10.0f;
    float maximum = 90.0f;
    float band = 1.0f;
    int stable_seconds = 60;
    int step = 10;
    int max_seconds = 10800;
    bool co2 = false;
    // heating, cooling, humidification, drying, steam, ventilation, air, pre-heater
    int manual[8] = {};
    int level[8] = {};
    int output = -1;
    bool auto_accept = false;
    bool cooling_box = false; // "Osuszanie przez chłodzenie" ticked
    bool by_cooling = false;  // dehumidification by cooling in effect for this run
};

// What the experiment reads of a current-data record.
struct zt620a_tuning_sample_t {
    uint32_t time = 0;
    uint8_t program_state = 0;
    uint8_t out_heat = 0, out_cool = 0, out_humidify = 0, out_dry = 0, out_air = 0;
    int16_t t_dry = 0, rh = 0, co2 = 0;
    bool t_dry_valid = false, rh_valid = false, co2_valid = false;
    bool has_set_values = false;
    int16_t set_t_air = 0, set_rh = 0, set_co2 = 0;
    bool has_output_modes = false;
    uint32_t output_modes = 0; // set: automatic
    bool has_co2_sys = false;
    bool co2_sys_flag = false;
    uint16_t co2_sys_count = 0, co2_sys_mark = 0;
    uint8_t tuning_state = 5; // 5: no run
    int16_t tuning_run = 0;
};

zt620a_tuning_sample_t Zt620ATuningSampleOf(const zt620a_data_t &data);

// The tested output's level (out_air for CO2).
int Zt620ATuningLevel(const zt620a_tuning_sample_t &s, int output);
// The tested quantity (°C, %RH or ppm); false when the record marks it not valid.
bool Zt620ATuningValue(const zt620a_tuning_sample_t &s, int output, float *value);

// The output step from the present level: the new level and the step actually made (reduced by
// what the ends 0 and 100 cut off).
struct zt620a_tuning_step_t {
    int level;
    int step;
};
zt620a_tuning_step_t Zt620ATuningStep(const zt620a_tuning_sample_t &s, int output, int step);

// The mode check: false once 30 s of record time have passed since the start (a start time 0
// always passes) and an output the run holds in manual mode is automatic again.
bool Zt620ATuningModeOk(const zt620a_tuning_sample_t &s, int output, bool by_cooling,
                        uint32_t start_time);
// The run check: the view's run is not older than the live one (unsigned 16-bit).
bool Zt620ATuningRunOk(uint16_t run, int16_t live);

// The fit of the manual levels (heating H, cooling C, humidification U, drying D) to the tested
// output: 0 when accepted (*by_cooling: dehumidification by cooling is in effect), else the id of
// the message that states the rule.
unsigned Zt620ATuningLevelsCheck(int output, int h, int c, int u, int d, bool cooling_box,
                                 bool *by_cooling);

// The message of a run's end (0: none).
struct zt620a_tuning_end_t {
    int result = -1;
    bool aborted = false;
    bool timed_out = false;
    bool taken_over = false;
    bool started = false;      // the run was started on the controller
    bool mode_changed = false; // an output held in manual mode went back to automatic
    bool silent = false;       // a CO2 run its mode cannot make: ended at once, no message
};
unsigned Zt620ATuningEndMessage(const zt620a_tuning_end_t &end);

class CZT620ATuningExperiment {
public:
    struct host {
        virtual ~host() = default;
        // Handled on the user-interface thread before the call returns.
        virtual intptr_t Send(unsigned msg) = 0;
        virtual void Post(unsigned msg, uintptr_t wparam) = 0;
        // The view's copy of the last record with program state 0.
        virtual zt620a_tuning_sample_t Copy() = 0;
        // The live record's run number, read under the device lock.
        virtual int16_t LiveRun() = 0;
    };
    using clock_t = std::function<int64_t()>;
    using pause_t = std::function<void(CZT620ATuningExperiment &, int milliseconds)>;

    CZT620ATuningExperiment(host &h, CAutoTuning &tuning);
    ~CZT620ATuningExperiment();
    CZT620ATuningExperiment(const CZT620ATuningExperiment &) = delete;
    CZT620ATuningExperiment &operator=(const CZT620ATuningExperiment &) = delete;

    // Seconds of the experiment's clock (default: a steady clock).
    void SetClock(clock_t clock) { clock_ = std::move(clock); }
    // The pause between two rounds (default: the milliseconds, cut short by Abort).
    void SetPause(pause_t pause) { pause_ = std::move(pause); }
    int64_t Now() const;

    // A new run (the previous worker must have been joined).
    void Start(const zt620a_tuning_settings_t &settings, uint16_t run, uint8_t co2_mode,
               uint16_t co2_period);
    bool IsRunning() const;
    // The worker has left its run (it is not waiting on a message any more).
    bool IsFinished() const { return finished_.load(); }
    void Abort();
    // Waits up to the milliseconds for IsFinished.
    bool WaitFinished(int milliseconds);
    bool IsAborted() const { return abort_.load(); }
    // Waits for the worker; only once IsFinished, or with nothing able to block it.
    void Join();

    // Written by the host's handlers on the user-interface thread.
    void SetRun(uint16_t run) { run_.store(run); }
    uint16_t Run() const { return run_.load(); }
    void SetStartTime(uint32_t t) { start_time_.store(t); }
    uint32_t StartTime() const { return start_time_.load(); }
    const zt620a_tuning_settings_t &Settings() const { return settings_; }
    // How the last run ended (valid once IsFinished).
    zt620a_tuning_end_t End() const;

private:
    void Main();
    void RunLoops(zt620a_tuning_end_t &end);
    void RunCO2(zt620a_tuning_end_t &end);
    void Pause(int milliseconds);
    // The end of one second of a loop: false when the run is over (timed out, aborted or done),
    // else after the pause.
    bool NextSecond(zt620a_tuning_end_t &end, int64_t t0, bool over);

    host &host_;
    CAutoTuning &tuning_;
    clock_t clock_;
    pause_t pause_;
    zt620a_tuning_settings_t settings_;
    uint8_t co2_mode_ = 0;
    uint16_t co2_period_ = 0;
    std::thread thread_;
    mutable std::mutex lock_; // the thread's creation and query, the end record, the pause
    std::condition_variable wake_;
    std::atomic<bool> abort_{false};
    std::atomic<bool> finished_{true};
    std::atomic<uint16_t> run_{0};
    std::atomic<uint32_t> start_time_{0};
    zt620a_tuning_end_t end_;
};
