// The PID self-tuning experiment of the ZT620A controller's loops, without widgets.
//
// CAutoTuning records the loop's regulated measurement once per second on a worker thread while
// the process settles (stabilisation phase), then while it answers an output step (response
// phase), and aborts when the measurement leaves the given limits. From the recorded response it
// identifies a process model (tangent, 50 % / 63.2 % points, or a grid fit of one of four model
// step responses) and computes Kp, Ti, Td by one of seven tuning rules. The two-point mode only
// derives a gain from two measurements the caller marks itself.
//
// The buffer holds 4096 samples; when it is full every second sample is kept and the sampling
// period doubles, so sample i always lies i * GetSamplePeriod() seconds after the phase began.
//
// Threads: every operation but the phases runs on the caller's (user-interface or computation)
// thread. The lock guards starting, joining and polling the phase threads; the phases never take
// it. The measurement, the status and the stop flag are atomics shared with the phases. The
// buffer has a lock of its own, held by the phase while it stores a sample and by the readers
// (GetFirstSample, GetLastSample, GetSamples, Compute). Compute answers 0 while a phase thread
// runs (a phase just started still shows the status of the last one); a phase started while
// Compute runs waits for it at its first sample. Starting a phase first ends and joins any phase
// still there, so only one writes the buffer.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class CWorkerThread;

class CAutoTuning {
public:
    // Status codes.
    enum {
        status_inactive = 0,
        status_below_minimum = 1,
        status_above_maximum = 2,
        status_stopped = 3,
        status_calculation_error = 4,
        status_stabilising = 7,
        status_stable = 8,
        status_following_response = 9,
        status_response_settled = 10,
    };
    // Identification methods (the method argument of Compute).
    enum {
        method_tangent = 0,
        method_two_points = 1,
        method_model_2 = 2, // first order with dead time
        method_model_3 = 3, // first order
        method_model_4 = 4, // second order
        method_model_5 = 5, // second order with dead time
        method_automatic = 6,
    };
    // Tuning rules (the rule argument of Compute).
    enum {
        rule_ziegler_nichols = 0,
        rule_cohen_coon = 1,
        rule_overshoot_2_5 = 2,
        rule_overshoot_20 = 3,
        rule_min_squared_error = 4,
        rule_itae = 5,
        rule_model = 6,
    };
    static constexpr int sample_capacity = 4096;

    CAutoTuning();
    virtual ~CAutoTuning();
    CAutoTuning(const CAutoTuning &) = delete;
    CAutoTuning &operator=(const CAutoTuning &) = delete;

    // The pause between two samples of a phase. By default one second of the system clock, cut
    // short by Stop; a test sets its own (which moves a simulated process on) before a phase
    // starts. It runs on the phase's thread.
    void SetPause(std::function<void()> pause);
    // Whether Stop has asked the running phase to end (for a pause of one's own, which should
    // return soon once it is set).
    bool IsStopRequested() const { return m_stop.load(); }

    void SetMeasurement(float value);
    void SetStep(int percent);
    void SetTwoPointMode(int on);
    void StartStabilisation(int windowSeconds, float band, float minimum, float maximum);
    void StartResponse();
    void Stop();
    void Reset();
    int IsStabilisationDone();
    int IsResponseDone();
    int GetStatus() const;
    void RecordPoint(int phase);
    int Compute(int rule, int method, float *kp, float *ti, float *td, float *gain, float *tau1,
                float *tau2, float *deadTime);
    int GetChosenModel() const { return m_chosenModel.load(); }
    int IsRatioOutOfRange() const { return m_ratioOutOfRange.load(); }
    float GetFirstSample() const;
    float GetLastSample() const;
    // A copy of the stored samples, oldest first (sample i lies i * GetSamplePeriod() seconds
    // after the phase began).
    std::vector<float> GetSamples() const;
    // Seconds between two stored samples.
    int GetSamplePeriod() const { return 1 << (m_periodExponent.load() - 1); }

    // The step response of a model (2..5, else 0) of gain, time constants and dead time at t
    // seconds; depends on no instance.
    static float ModelResponse(int model, float gain, float tau1, float tau2, float deadTime,
                               float t);

private:
    struct phase_thread;

    void AddSample();
    // Count 0, period 1 s; clear: the stored values too.
    void ResetSamples(bool clear = false);
    // The swing of the block means over the last window seconds; false when fewer samples than
    // the window are stored.
    bool GetSwing(int window, float *swing) const;
    static void FitLine(const float *values, int x0, int n, float *intercept, float *slope);
    // The grid fit of a model's parameters (seconds); the squared error, or -1 on failure.
    double FitModel(int model, float gain, float *tau1, float *tau2, float *deadTime) const;
    double ModelError(int model, float tau1, float tau2, float deadTime) const;
    int ComputeTwoPoint(float *kp, float *ti, float *td, float *gain, float *tau1, float *tau2,
                        float *deadTime) const;
    void StartPhase(phase_thread *&slot, bool response);
    void StopLocked();
    static bool PhaseDone(const phase_thread *phase);
    static unsigned PhaseProcedure(void *parameter);
    void RunPhase(bool response);
    void Pause();

    std::mutex m_lock;
    mutable std::mutex m_samplesLock; // the buffer, its count and its period
    int m_rawCount = 0;
    int m_step = 1;
    int m_twoPoint = 0;
    float m_startValue = 0;
    float m_endValue = 0;
    // Written by Compute on the computation thread, read by the view.
    std::atomic<int> m_chosenModel{0};
    std::atomic<int> m_ratioOutOfRange{0};
    phase_thread *m_stabilisation = nullptr;
    phase_thread *m_response = nullptr;
    std::atomic<int> m_periodExponent{1};
    std::atomic<bool> m_stop{false};
    float m_minimum = 0;
    float m_maximum = 0;
    int m_window = 0;
    float m_band = 0;
    std::atomic<float> m_measurement{0};
    float m_samples[sample_capacity] = {};
    int m_count = 0;
    std::atomic<int> m_status{status_inactive};
    std::function<void()> m_pause;
};
