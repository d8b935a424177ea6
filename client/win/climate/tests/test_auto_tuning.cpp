// The self-tuning experiment against a simulated process: the phase threads are paced by the
// test (each pause moves the process on by one second and hands its value in), so nothing waits
// for real time. A first-order-plus-dead-time and a second-order process answer an output step;
// the identified gain, time constants and dead time come back within each method's tolerance, the
// settings follow the tuning rules, and the limits, the stop, the two-point mode and the failing
// computations end as they must.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QProcess>
#include <QString>

#include "climate/auto_tuning.h"
#include "common/sys/time.h"
#include "vqx_test.h"

namespace {

// A process answering a step of the output from a steady level: gain per percent of output,
// time constants and dead time in seconds (tau2 0: first order).
struct simulated_process {
    float base = 20.0f;
    float gain = 0.5f;
    float tau1 = 120.0f;
    float tau2 = 0.0f;
    float dead = 15.0f;
    int step = 0;        // percent, applied when the response phase starts
    int seconds = 0;     // since the step
    float drift = 0.0f;  // per second before the step (a process that does not settle)

    float value() const {
        if (step == 0) return base + drift * static_cast<float>(seconds);
        const double t = seconds - dead;
        if (t <= 0) return base;
        double unit;
        if (tau2 == 0.0f) {
            unit = 1.0 - std::exp(-t / tau1);
        } else {
            unit = 1.0 + tau1 / (tau2 - tau1) * std::exp(-t / tau1) +
                   tau2 / (tau1 - tau2) * std::exp(-t / tau2);
        }
        return static_cast<float>(base + static_cast<double>(gain) * step * unit);
    }
};

// Runs phases of a CAutoTuning against a simulated process. The pause is bounded: after
// max_ticks seconds the process is pushed above every limit, so a phase that would never end
// ends with status 2.
struct tuning_run {
    CAutoTuning at;
    simulated_process process;
    std::atomic<int> ticks{0};
    int max_ticks = 20000;

    tuning_run() {
        at.SetPause([this] {
            ++process.seconds;
            const int n = ++ticks;
            at.SetMeasurement(n > max_ticks ? 1e9f : process.value());
        });
    }

    // Waits (bounded in turns and time, never sleeping) for a phase to end.
    static bool wait_done(const std::function<int()> &done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        for (long turn = 0; turn < 200000000L; ++turn) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::yield();
        }
        return false;
    }

    bool stabilise(int window, float band, float minimum = 0.0f, float maximum = 100.0f) {
        at.SetMeasurement(process.value());
        at.StartStabilisation(window, band, minimum, maximum);
        return wait_done([this] { return at.IsStabilisationDone(); });
    }

    // Applies the step and follows the response; true when the phase has ended.
    bool respond(int step) {
        process.step = step;
        process.seconds = 0;
        at.SetStep(step);
        at.StartResponse();
        return wait_done([this] { return at.IsResponseDone(); });
    }

    // A whole experiment up to the settled response.
    void experiment(int step, int window = 60, float band = 0.05f) {
        ASSERT_TRUE(stabilise(window, band));
        ASSERT_EQ(at.GetStatus(), CAutoTuning::status_stable);
        ASSERT_TRUE(respond(step));
        ASSERT_EQ(at.GetStatus(), CAutoTuning::status_response_settled);
    }
};

struct identified {
    float kp = 0, ti = 0, td = 0, gain = 0, tau1 = 0, tau2 = 0, dead = 0;
    int compute(CAutoTuning &at, int rule, int method) {
        return at.Compute(rule, method, &kp, &ti, &td, &gain, &tau1, &tau2, &dead);
    }
};

bool near_rel(double value, double expected, double tolerance) {
    return std::fabs(value - expected) <= tolerance * std::fabs(expected);
}

} // namespace

TEST(ClimateAutoTuning, ModelResponsesAtKnownTimes) {
    const double e1 = 1.0 - std::exp(-1.0);
    struct row {
        int model;
        float gain, tau1, tau2, dead, t;
        double expected;
    } rows[] = {
        {2, 2.0f, 10.0f, 0.0f, 5.0f, 5.0f, 0.0},        // not after the dead time yet
        {2, 2.0f, 10.0f, 0.0f, 5.0f, 15.0f, 2.0 * e1},
        {3, 2.0f, 10.0f, 0.0f, 5.0f, 10.0f, 2.0 * e1},  // no dead time in model 3
        {4, 1.0f, 10.0f, 10.0f, 0.0f, 10.0f, 1.0 - 2.0 * std::exp(-1.0)},
        {4, 1.0f, 20.0f, 10.0f, 0.0f, 20.0f,
         1.0 + 20.0 / (10.0 - 20.0) * std::exp(-1.0) + 10.0 / (20.0 - 10.0) * std::exp(-2.0)},
        {5, 1.0f, 20.0f, 10.0f, 7.0f, 27.0f,
         1.0 + 20.0 / (10.0 - 20.0) * std::exp(-1.0) + 10.0 / (20.0 - 10.0) * std::exp(-2.0)},
        {5, 1.0f, 20.0f, 10.0f, 7.0f, 7.0f, 0.0},
        {6, 1.0f, 20.0f, 10.0f, 7.0f, 27.0f, 0.0},      // no such model
        {1, 1.0f, 20.0f, 10.0f, 7.0f, 27.0f, 0.0},
    };
    for (const row &r : rows)
        EXPECT_NEAR(CAutoTuning::ModelResponse(r.model, r.gain, r.tau1, r.tau2, r.dead, r.t), r.expected, 1e-5)
            << "model " << r.model << " t " << r.t;
}

// The largest distance, in parts of the recorded change, between the identified model's step
// response and the process's over four time constants after the step.
double model_mismatch(const simulated_process &process, int model, const identified &id) {
    simulated_process unit = process;
    double worst = 0;
    for (int t = 0; t <= static_cast<int>(4 * (process.tau1 + process.tau2) + process.dead); ++t) {
        unit.seconds = t;
        const double expected = (unit.value() - process.base) / (process.gain * process.step);
        const double got = CAutoTuning::ModelResponse(model, 1.0f, id.tau1, id.tau2, id.dead, static_cast<float>(t));
        worst = std::max(worst, std::fabs(expected - got));
    }
    return worst;
}

// The identified first-order-plus-dead-time process, by every method that can see it, rising
// and falling; the tolerances are each method's own accuracy on a truncated recording (the
// tangent's 50-second window flattens the steepest slope). The automatic choice may take any
// model that fits at least as well, so its parameters are checked through its response.
TEST(ClimateAutoTuning, IdentifiesFirstOrderPlusDeadTime) {
    struct row {
        int method, step;
        double tauTol, deadTol; // relative; the dead time within deadTol * tau
        double curveTol;        // of the model's response, in parts of the change
    } rows[] = {
        {CAutoTuning::method_tangent, 10, 0.25, 0.08, 0.1},
        {CAutoTuning::method_two_points, 10, 0.08, 0.04, 0.03},
        {CAutoTuning::method_model_2, 10, 0.08, 0.04, 0.03},
        {CAutoTuning::method_model_2, -10, 0.08, 0.04, 0.03}, // falling: the gain stays positive
        {CAutoTuning::method_automatic, 10, -1, -1, 0.03},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "method " << r.method << " step " << r.step);
        tuning_run run;
        run.process.base = 50.0f;
        run.experiment(r.step);
        if (r.step < 0) {
            EXPECT_LT(run.at.GetLastSample(), run.at.GetFirstSample());
        }
        identified id;
        ASSERT_EQ(id.compute(run.at, CAutoTuning::rule_ziegler_nichols, r.method), 1);
        EXPECT_TRUE(near_rel(id.gain, run.process.gain, 0.03)) << id.gain;
        int model = 2;
        if (r.method == CAutoTuning::method_automatic) {
            model = run.at.GetChosenModel();
            EXPECT_GE(model, 2);
            EXPECT_LE(model, 5);
        } else {
            EXPECT_TRUE(near_rel(id.tau1, run.process.tau1, r.tauTol)) << id.tau1;
            EXPECT_NEAR(id.dead, run.process.dead, r.deadTol * run.process.tau1);
            EXPECT_EQ(id.tau2, 0.0f);
        }
        EXPECT_LE(model_mismatch(run.process, model, id), r.curveTol)
            << id.tau1 << " " << id.tau2 << " " << id.dead;
        // L/T = 0.125 lies inside (0.03; 0.8).
        EXPECT_EQ(run.at.IsRatioOutOfRange(), 0);
    }
}

TEST(ClimateAutoTuning, IdentifiesSecondOrderProcess) {
    tuning_run run;
    run.process.tau1 = 60.0f;
    run.process.tau2 = 20.0f;
    run.process.dead = 10.0f;
    run.experiment(10);
    identified id;
    ASSERT_EQ(id.compute(run.at, CAutoTuning::rule_model, CAutoTuning::method_model_5), 1);
    EXPECT_TRUE(near_rel(id.gain, 0.5, 0.03)) << id.gain;
    // The two time constants in either order.
    const float slow = std::max(id.tau1, id.tau2), fast = std::min(id.tau1, id.tau2);
    EXPECT_TRUE(near_rel(slow, 60.0, 0.1)) << slow;
    EXPECT_TRUE(near_rel(fast, 20.0, 0.25)) << fast;
    EXPECT_NEAR(id.dead, 10.0, 5.0);
    // The automatic choice prefers a second-order model to the first-order ones.
    identified automatic;
    ASSERT_EQ(automatic.compute(run.at, CAutoTuning::rule_model, CAutoTuning::method_automatic), 1);
    EXPECT_GE(run.at.GetChosenModel(), 4);
    EXPECT_EQ(run.at.IsRatioOutOfRange(), 0);
}

// Each rule's settings against its formula, written here from K, T and L as identified.
TEST(ClimateAutoTuning, SettingsFollowTheRules) {
    tuning_run run;
    run.experiment(10);
    struct row {
        int rule, method;
        double (*kp)(double K, double T, double T2, double L);
        double (*ti)(double K, double T, double T2, double L);
        double (*td)(double K, double T, double T2, double L);
    } rows[] = {
        {0, 2, [](double K, double T, double, double L) { return 1.2 * T / (K * L); },
         [](double, double, double, double L) { return 2 * L; },
         [](double, double, double, double L) { return 0.5 * L; }},
        {1, 2, [](double K, double T, double, double L) { double r = L / T; return (0.25 * r + 4.0 / 3) / (r * K); },
         [](double, double T, double, double L) { double r = L / T; return (6 * r + 32) * L / (8 * r + 13); },
         [](double, double T, double, double L) { double r = L / T; return 4 * L / (2 * r + 11); }},
        {2, 2, [](double K, double T, double, double L) { return 0.95 * T / (L * K); },
         [](double, double, double, double L) { return 2.4 * L; },
         [](double, double, double, double L) { return 0.4 * L; }},
        {3, 2, [](double K, double T, double, double L) { return 1.2 * T / (L * K); },
         [](double, double, double, double L) { return 2 * L; },
         [](double, double, double, double L) { return 0.4 * L; }},
        {4, 2, [](double K, double T, double, double L) { return 1.4 * T / (L * K); },
         [](double, double, double, double L) { return 1.3 * L; },
         [](double, double, double, double L) { return 0.5 * L; }},
        {5, 2, [](double K, double T, double, double L) { return 1.357 / K * std::pow(L / T, -0.947); },
         [](double, double T, double, double L) { return T / (0.842 * std::pow(L / T, -0.732)); },
         [](double, double T, double, double L) { return 0.381 * T * std::pow(L / T, 0.995); }},
        {6, 2, [](double K, double T, double, double L) { return (T + L / 2) / (K * 1.5 * L); },
         [](double, double T, double, double L) { return T + L / 2; },
         [](double, double T, double, double L) { return T * L / (2 * T + L); }},
        {6, 3, [](double K, double, double, double) { return 1 / (0.75 * K); },
         [](double, double T, double, double) { return T; },
         [](double, double, double, double) { return 0.0; }},
        {6, 4, [](double K, double, double, double) { return 3 / K; },
         [](double, double T, double T2, double) { return T + T2; },
         [](double, double T, double T2, double) { return T * T2 / (T + T2); }},
        {6, 5, [](double K, double T, double T2, double L) { return (T + T2) / (K * (1.5 * L + 0.25 * (T + T2))); },
         [](double, double T, double T2, double) { return T + T2; },
         [](double, double T, double T2, double) { return T * T2 / (T + T2); }},
        {0, 1, [](double K, double T, double, double L) { return 1.2 * T / (K * L); },
         [](double, double, double, double L) { return 2 * L; },
         [](double, double, double, double L) { return 0.5 * L; }},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << "rule " << r.rule << " method " << r.method);
        identified id;
        ASSERT_EQ(id.compute(run.at, r.rule, r.method), 1);
        ASSERT_GT(id.gain, 0.0f);
        EXPECT_TRUE(near_rel(id.kp, r.kp(id.gain, id.tau1, id.tau2, id.dead), 1e-4)) << id.kp;
        EXPECT_TRUE(near_rel(id.ti, r.ti(id.gain, id.tau1, id.tau2, id.dead), 1e-4)) << id.ti;
        EXPECT_NEAR(id.td, r.td(id.gain, id.tau1, id.tau2, id.dead), 1e-4 * std::max(1.0f, id.td));
    }
}

// Computations that must fail leave the outputs as they were.
TEST(ClimateAutoTuning, ComputeRefusesWhatItCannotAnswer) {
    tuning_run run;
    identified id;
    // No experiment yet.
    EXPECT_EQ(id.compute(run.at, 0, CAutoTuning::method_model_2), 0);
    run.experiment(10);
    struct row {
        int rule, method;
    } rows[] = {
        {0, 7},  {0, -1},          // no such method
        {6, 0},  {6, 1},           // the tangent and the two points have no model for rule 6
        {7, 2},  {-1, 2},          // no such rule
    };
    for (const row &r : rows) {
        identified untouched;
        untouched.kp = -5;
        EXPECT_EQ(untouched.compute(run.at, r.rule, r.method), 0) << r.rule << "/" << r.method;
        EXPECT_EQ(untouched.kp, -5.0f);
    }
    // A good computation after refused ones, then none after a reset.
    EXPECT_EQ(id.compute(run.at, 0, CAutoTuning::method_model_3), 1);
    EXPECT_EQ(id.dead, 1.0f); // model 3 knows no dead time; its fit keeps the first value
    run.at.Reset();
    EXPECT_EQ(run.at.GetStatus(), CAutoTuning::status_inactive);
    EXPECT_EQ(id.compute(run.at, 0, CAutoTuning::method_model_2), 0);
}

// A dead time that is a large part of the time constant is flagged by the tangent and the
// two-point methods only, and a reset clears the flag.
TEST(ClimateAutoTuning, RatioFlagOfLongDeadTime) {
    tuning_run run;
    run.process.tau1 = 40.0f;
    run.process.dead = 60.0f; // L/T = 1.5; the window outlasts the dead time
    run.experiment(10, 120);
    identified id;
    ASSERT_EQ(id.compute(run.at, 0, CAutoTuning::method_two_points), 1);
    EXPECT_EQ(run.at.IsRatioOutOfRange(), 1);
    EXPECT_NEAR(id.dead, 60.0, 5.0);
    ASSERT_EQ(id.compute(run.at, 0, CAutoTuning::method_model_2), 1);
    EXPECT_EQ(run.at.IsRatioOutOfRange(), 0);
    ASSERT_EQ(id.compute(run.at, 0, CAutoTuning::method_tangent), 1);
    EXPECT_EQ(run.at.IsRatioOutOfRange(), 1);
    run.at.Reset();
    EXPECT_EQ(run.at.IsRatioOutOfRange(), 0);
}

// A slow process outlasts the buffer: the sampling period doubles, and the identified times are
// still in seconds.
TEST(ClimateAutoTuning, LongResponseHalvesTheBufferAndKeepsSeconds) {
    tuning_run run;
    run.process.tau1 = 1500.0f;
    run.process.dead = 150.0f;
    run.experiment(10, 600, 0.05f);
    EXPECT_GT(run.ticks.load(), CAutoTuning::sample_capacity);
    EXPECT_EQ(run.at.GetSamplePeriod(), 2);
    for (int method : {CAutoTuning::method_two_points, CAutoTuning::method_model_2}) {
        identified id;
        ASSERT_EQ(id.compute(run.at, 0, method), 1) << method;
        EXPECT_TRUE(near_rel(id.tau1, 1500.0, 0.08)) << method << ": " << id.tau1;
        EXPECT_NEAR(id.dead, 150.0, 0.04 * 1500.0) << method;
        EXPECT_TRUE(near_rel(id.gain, 0.5, 0.03)) << method << ": " << id.gain;
    }
}

// Stabilisation ends only once the window holds enough samples: at least the window's seconds,
// and never fewer than its ten blocks.
TEST(ClimateAutoTuning, StabilisationWaitsForTheWholeWindow) {
    struct row {
        int window, pauses;
    } rows[] = {{60, 59}, {65, 64}, {5, 9}, {1, 9}, {0, 9}};
    for (const row &r : rows) {
        tuning_run run;
        ASSERT_TRUE(run.stabilise(r.window, 0.5f));
        EXPECT_EQ(run.at.GetStatus(), CAutoTuning::status_stable) << r.window;
        EXPECT_EQ(run.ticks.load(), r.pauses) << r.window;
    }
}

// The limits end either phase, strictly beyond them, and a stop ends it with status 3.
TEST(ClimateAutoTuning, LimitsAndStopEndThePhases) {
    struct row {
        const char *what;
        float base, drift, minimum, maximum;
        bool response;
        int status;
    } rows[] = {
        {"above at the start", 95.0f, 0.0f, 10.0f, 90.0f, false, CAutoTuning::status_above_maximum},
        {"below at the start", 5.0f, 0.0f, 10.0f, 90.0f, false, CAutoTuning::status_below_minimum},
        {"on the limits", 90.0f, 0.0f, 90.0f, 90.0f, false, CAutoTuning::status_stable},
        {"rising past the maximum", 80.0f, 1.0f, 10.0f, 90.0f, false, CAutoTuning::status_above_maximum},
        {"falling past the minimum", 20.0f, -1.0f, 10.0f, 90.0f, false, CAutoTuning::status_below_minimum},
        {"response past the maximum", 50.0f, 0.0f, 10.0f, 52.0f, true, CAutoTuning::status_above_maximum},
        {"response past the minimum", 50.0f, 0.0f, 48.0f, 90.0f, true, CAutoTuning::status_below_minimum},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        tuning_run run;
        run.process.base = r.base;
        run.process.drift = r.drift;
        run.at.SetMeasurement(run.process.value());
        run.at.StartStabilisation(60, 0.5f, r.minimum, r.maximum);
        ASSERT_TRUE(tuning_run::wait_done([&] { return run.at.IsStabilisationDone(); }));
        if (r.response) {
            ASSERT_EQ(run.at.GetStatus(), CAutoTuning::status_stable);
            ASSERT_TRUE(run.respond(r.minimum > 10.0f ? -10 : 10));
        }
        EXPECT_EQ(run.at.GetStatus(), r.status);
    }
    // A phase that never settles, stopped; then reset.
    tuning_run run;
    run.process.drift = 0.01f;
    run.max_ticks = 1 << 30;
    run.at.SetMeasurement(run.process.value());
    run.at.StartStabilisation(60, 0.001f, -1e9f, 1e9f);
    run.at.Stop();
    EXPECT_EQ(run.at.IsStabilisationDone(), 1);
    EXPECT_EQ(run.at.GetStatus(), CAutoTuning::status_stopped);
    run.at.Reset();
    EXPECT_EQ(run.at.GetStatus(), CAutoTuning::status_inactive);
    // Started again and left running: the destructor ends and joins it.
    run.at.StartStabilisation(60, 0.001f, -1e9f, 1e9f);
    EXPECT_EQ(run.at.GetStatus(), CAutoTuning::status_stabilising);
}

// Without a pause of its own a phase waits one second of the system clock between samples.
TEST(ClimateAutoTuning, DefaultPauseIsOneSecondOfTheClock) {
    sys_fake_clock_install(1000000, 1780000000, 0);
    {
        CAutoTuning at;
        at.SetMeasurement(30.0f);
        at.StartStabilisation(20, 0.5f, 0.0f, 100.0f);
        ASSERT_TRUE(tuning_run::wait_done([&] { return at.IsStabilisationDone(); }));
        EXPECT_EQ(at.GetStatus(), CAutoTuning::status_stable);
        EXPECT_EQ(sys_tick_ms(), 1000000u + 19 * 1000u);
    }
    sys_fake_clock_remove();
}

TEST(ClimateAutoTuning, TwoPointMode) {
    struct row {
        int step;
        float start, end;
        int ok;
        float kp;
    } rows[] = {
        {10, 400.0f, 500.0f, 1, 10.0f},   // K = 100 / 1000
        {-10, 500.0f, 400.0f, 1, 10.0f},  // only magnitudes count
        {0, 20.0f, 21.0f, 1, 100.0f},     // a step of 0 counts as 1 %
        {5, 300.0f, 300.0f, 0, 0.0f},     // no change, no gain
        {1, 0.0f, 10000.0f, 0, 0.0f},     // gain 100: Kp 0.01 is too small
        {1, 0.0f, 9000.0f, 1, 1.0f / 90.0f},
    };
    for (const row &r : rows) {
        CAutoTuning at;
        at.SetTwoPointMode(1);
        at.SetStep(r.step);
        at.StartStabilisation(60, 1.0f, 10.0f, 90.0f); // no phase in this mode
        EXPECT_EQ(at.IsStabilisationDone(), 1);
        EXPECT_EQ(at.GetStatus(), CAutoTuning::status_inactive);
        at.RecordPoint(0);
        EXPECT_EQ(at.GetStatus(), CAutoTuning::status_following_response);
        at.SetMeasurement(r.start);
        at.RecordPoint(1);
        EXPECT_EQ(at.GetStatus(), CAutoTuning::status_following_response);
        at.SetMeasurement(r.end);
        at.RecordPoint(2);
        EXPECT_EQ(at.GetStatus(), CAutoTuning::status_response_settled);
        identified id;
        id.gain = id.tau1 = id.tau2 = id.dead = -1;
        ASSERT_EQ(id.compute(at, 3, 5), r.ok) << r.start << " " << r.end;
        if (!r.ok) continue;
        EXPECT_FLOAT_EQ(id.kp, r.kp);
        EXPECT_EQ(id.ti, 10.0f);
        EXPECT_EQ(id.td, 10.0f);
        EXPECT_EQ(id.gain, 0.0f);
        EXPECT_EQ(id.tau1, 0.0f);
        EXPECT_EQ(id.dead, 0.0f);
        at.RecordPoint(3);
        EXPECT_EQ(at.GetStatus(), CAutoTuning::status_calculation_error);
    }
    // Outside the two-point mode the marks are ignored.
    CAutoTuning at;
    at.RecordPoint(2);
    EXPECT_EQ(at.GetStatus(), CAutoTuning::status_inactive);
}

namespace {

// One line of the independent fit: an identification method's result, or none.
struct reference_fit {
    bool found = false;
    double gain = 0, tau1 = 0, tau2 = 0, dead = 0;
    int model = 0;
};

// Writes the samples of a settled experiment and runs the independent fit over them
// (tests/data/auto_tuning_fit.py): the results of methods 0..6.
std::vector<reference_fit> fit_independently(const CAutoTuning &at, int step,
                                             const vqx_test::temp_dir &dir) {
    const std::string path = (dir.path() / "samples.txt").string();
    {
        std::ofstream out(path);
        out << at.GetSamplePeriod() << ' ' << step << '\n';
        out.precision(9);
        for (float y : at.GetSamples()) out << y << '\n';
    }
    QProcess fit;
    fit.start(QStringLiteral("/usr/bin/python3"),
              {QString::fromUtf8(VQX_TEST_DATA_DIR) + QStringLiteral("/auto_tuning_fit.py"),
               QString::fromStdString(path)});
    std::vector<reference_fit> fits(7);
    if (!fit.waitForFinished(120000) || fit.exitStatus() != QProcess::NormalExit ||
        fit.exitCode() != 0) {
        ADD_FAILURE() << "the independent fit failed: " << fit.readAllStandardError().toStdString();
        return fits;
    }
    std::istringstream lines(fit.readAllStandardOutput().toStdString());
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        int method = -1;
        words >> word >> method;
        if (word != "method" || method < 0 || method > 6) continue;
        reference_fit &r = fits[static_cast<size_t>(method)];
        r.found = static_cast<bool>(words >> r.gain >> r.tau1 >> r.tau2 >> r.dead >> r.model);
    }
    return fits;
}

// The largest distance, in parts of the change, between two unit step responses over a time.
double curve_distance(int model_a, const identified &a, int model_b, const reference_fit &b,
                      int seconds) {
    double worst = 0;
    for (int t = 0; t <= seconds; ++t) {
        const double ya = CAutoTuning::ModelResponse(model_a, 1.0f, a.tau1, a.tau2, a.dead, static_cast<float>(t));
        const double yb = CAutoTuning::ModelResponse(model_b, 1.0f, static_cast<float>(b.tau1),
                                                     static_cast<float>(b.tau2), static_cast<float>(b.dead),
                                                     static_cast<float>(t));
        worst = std::max(worst, std::fabs(ya - yb));
    }
    return worst;
}

} // namespace

// Every identification method against an independent fit of the very samples the engine
// recorded from a first-order-plus-dead-time process (and a second-order one). The tangent
// and the 50 % / 63.2 % points follow the same recipe, so they agree to a sample; the model
// fits search whole seconds on a grid where the reference searches continuous parameters, so
// they agree within the grid's second and, where a model has a flat valley (the second-order
// model's fast constant against the dead time), by their step responses.
TEST(ClimateAutoTuning, IdentificationAgreesWithAnIndependentFit) {
    struct plant {
        const char *what;
        float tau1, tau2, dead;
        int step;
    } plants[] = {
        {"first order with dead time, rising", 60.0f, 0.0f, 10.0f, 10},
        {"first order with dead time, falling", 90.0f, 0.0f, 20.0f, -8},
        {"second order with dead time", 50.0f, 15.0f, 8.0f, 10},
    };
    for (const plant &pl : plants) {
        SCOPED_TRACE(pl.what);
        tuning_run run;
        run.process.tau1 = pl.tau1;
        run.process.tau2 = pl.tau2;
        run.process.dead = pl.dead;
        run.experiment(pl.step, 30, 0.05f);
        vqx_test::temp_dir dir("auto-tuning-fit-");
        const std::vector<reference_fit> ref = fit_independently(run.at, pl.step, dir);
        const int seconds = run.at.GetSamplePeriod() * static_cast<int>(run.at.GetSamples().size());
        for (int method = 0; method <= 6; ++method) {
            SCOPED_TRACE(testing::Message() << "method " << method);
            const reference_fit &r = ref[static_cast<size_t>(method)];
            identified id;
            // Rule 6 has no formula for the tangent and the two points; rule 0 none for model 4.
            const int rule = method <= CAutoTuning::method_two_points ? CAutoTuning::rule_ziegler_nichols
                                                                       : CAutoTuning::rule_model;
            const int ok = id.compute(run.at, rule, method);
            ASSERT_EQ(ok, r.found ? 1 : 0);
            if (!ok) continue;
            EXPECT_TRUE(near_rel(id.gain, r.gain, 1e-5)) << id.gain << " / " << r.gain;
            const int model = method == CAutoTuning::method_automatic ? run.at.GetChosenModel()
                              : method <= CAutoTuning::method_two_points ? 2
                                                                          : method;
            switch (method) {
            case CAutoTuning::method_tangent: // whole samples on both sides
                EXPECT_NEAR(id.tau1, r.tau1, 1.0);
                EXPECT_NEAR(id.dead, r.dead, 1.0);
                break;
            case CAutoTuning::method_two_points: // single against double precision
                EXPECT_NEAR(id.tau1, r.tau1, 0.05);
                EXPECT_NEAR(id.dead, r.dead, 0.05);
                break;
            case CAutoTuning::method_model_2:
                EXPECT_NEAR(id.tau1, r.tau1, 1.5);
                EXPECT_NEAR(id.dead, r.dead, 1.5);
                break;
            case CAutoTuning::method_model_3:
                EXPECT_NEAR(id.tau1, r.tau1, 1.5);
                EXPECT_EQ(id.dead, 1.0f);
                break;
            case CAutoTuning::method_model_4:
                EXPECT_NEAR(std::max(id.tau1, id.tau2), std::max(r.tau1, r.tau2), 2.0);
                EXPECT_NEAR(std::min(id.tau1, id.tau2), std::min(r.tau1, r.tau2), 2.0);
                break;
            default: // model 5 and the automatic choice: the same response, whatever the valley
                EXPECT_GE(model, 2);
                EXPECT_LE(model, 5);
                break;
            }
            EXPECT_LE(curve_distance(model, id, r.model == 0 ? 2 : r.model, r, seconds), 0.01)
                << id.tau1 << " " << id.tau2 << " " << id.dead << " against " << r.tau1 << " "
                << r.tau2 << " " << r.dead << " (model " << r.model << ")";
        }
    }
}

// Past 4096 samples every second one is kept and the period doubles, twice over: each stored
// sample is still the process's value at i * P seconds after the step.
TEST(ClimateAutoTuning, HalvedBufferKeepsSampleTimes) {
    tuning_run run;
    run.process.tau1 = 3000.0f;
    run.process.dead = 200.0f;
    run.experiment(10, 1200, 0.05f);
    const int period = run.at.GetSamplePeriod();
    ASSERT_EQ(period, 4); // more than 2 * 4096 seconds of response
    const std::vector<float> samples = run.at.GetSamples();
    ASSERT_GE(samples.size(), 2048u);
    ASSERT_LT(samples.size(), 4096u);
    simulated_process at_time = run.process;
    for (size_t i = 0; i < samples.size(); ++i) {
        at_time.seconds = period * static_cast<int>(i);
        ASSERT_EQ(samples[i], at_time.value()) << "sample " << i;
    }
    EXPECT_EQ(run.at.GetFirstSample(), samples.front());
    EXPECT_EQ(run.at.GetLastSample(), samples.back());
}

// Compute answers 0 while a phase thread runs, even with the status of a settled response
// still there, and leaves the outputs alone.
TEST(ClimateAutoTuning, ComputeDuringAPhaseAnswersZero) {
    tuning_run run;
    run.experiment(10);
    identified done;
    ASSERT_EQ(done.compute(run.at, 0, CAutoTuning::method_model_2), 1);

    std::atomic<bool> held{false};
    run.at.SetPause([&] {
        held = true;
        // Held until the stop; bounded in time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!run.at.IsStopRequested() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    });
    run.at.StartResponse();
    ASSERT_TRUE(tuning_run::wait_done([&] { return held.load() ? 1 : 0; }));
    EXPECT_EQ(run.at.IsResponseDone(), 0);
    for (int method = 0; method <= 6; ++method) {
        identified id;
        id.kp = -5;
        EXPECT_EQ(id.compute(run.at, 0, method), 0) << method;
        EXPECT_EQ(id.kp, -5.0f);
    }
    run.at.Stop();
    EXPECT_EQ(run.at.GetStatus(), CAutoTuning::status_stopped);
}

namespace {

// A clock whose sleep holds the phase's first pause until the stop is asked, then counts what
// the phase still sleeps: the default pause's share of Stop's wait, without waiting for it.
struct held_clock {
    static std::atomic<CAutoTuning *> tuning;
    static std::atomic<bool> inside;
    static std::atomic<uint64_t> now_ms, slept_after_stop;
    static std::thread::id caller;

    static uint64_t tick() { return now_ms.load(); }
    static void wall(sys_timestamp_t *out) {
        out->sec = 1780000000u + static_cast<uint32_t>(now_ms.load() / 1000);
        out->ms = static_cast<uint32_t>(now_ms.load() % 1000);
    }
    static void sleep(uint32_t ms) {
        CAutoTuning *at = tuning.load();
        if (at != nullptr && std::this_thread::get_id() != caller) {
            inside = true;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!at->IsStopRequested() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            slept_after_stop += ms; // this pause is the one the stop cuts short
        }
        now_ms += ms;
    }
};
std::atomic<CAutoTuning *> held_clock::tuning{nullptr};
std::atomic<bool> held_clock::inside{false};
std::atomic<uint64_t> held_clock::now_ms{0}, held_clock::slept_after_stop{0};
std::thread::id held_clock::caller;

} // namespace

// Stop returns within about one second plus one loop turn: a phase in its default pause sleeps
// at most one more second of the clock once the stop is asked, and ends with status 3.
TEST(ClimateAutoTuning, StopEndsTheDefaultPauseWithinASecond) {
    static const sys_clock_t clock = {&held_clock::tick, &held_clock::wall, &held_clock::sleep};
    held_clock::caller = std::this_thread::get_id();
    held_clock::inside = false;
    held_clock::slept_after_stop = 0;
    {
        CAutoTuning at;
        at.SetMeasurement(30.0f);
        held_clock::tuning = &at;
        sys_clock_set(&clock);
        at.StartStabilisation(60, -1.0f, 0.0f, 100.0f); // a band below 0 never settles
        ASSERT_TRUE(tuning_run::wait_done([] { return held_clock::inside.load() ? 1 : 0; }));
        EXPECT_EQ(at.GetSamples().size(), 1u); // held in the pause after the first sample
        at.Stop();
        EXPECT_EQ(at.IsStabilisationDone(), 1);
        EXPECT_EQ(at.GetStatus(), CAutoTuning::status_stopped);
        EXPECT_LE(held_clock::slept_after_stop.load(), 1000u);
        sys_clock_set(nullptr);
        held_clock::tuning = nullptr;
    }
}

// A gain of 0, a gain or a setting that is no finite number: every method and every rule
// refuses, the outputs as they were. The processes move by amounts at the edges of single
// precision: 1e-37 for a step of 2e9 % (the gain underflows to 0), 1e-37 for a step of 1000 %
// (a gain of 1e-40 that every rule divides into infinity), and from -3e38 to 3e38 (the change
// itself overflows).
TEST(ClimateAutoTuning, ComputeRefusesZeroGainAndNonFiniteResults) {
    struct row {
        const char *what;
        float base, gain; // the process's change per percent of its 10 % step
        int step;
        float minimum, maximum;
    } rows[] = {
        {"gain 0", 0.0f, 1e-38f, 2000000000, -1.0f, 1.0f},
        {"gain 0 for the most negative step", 0.0f, 1e-38f, INT_MIN, -1.0f, 1.0f},
        {"settings overflow", 0.0f, 1e-38f, 1000, -1.0f, 1.0f},
        {"gain overflows", -3e38f, 6e37f, 10, -FLT_MAX, FLT_MAX},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        tuning_run run;
        run.process.base = r.base;
        run.process.tau1 = 20.0f;
        run.process.dead = 5.0f;
        run.process.gain = r.gain;
        ASSERT_TRUE(run.stabilise(10, 0.0f, r.minimum, r.maximum));
        ASSERT_EQ(run.at.GetStatus(), CAutoTuning::status_stable);
        ASSERT_TRUE(run.respond(10));
        ASSERT_EQ(run.at.GetStatus(), CAutoTuning::status_response_settled);
        run.at.SetStep(r.step); // what the engine divides by
        for (int method = 0; method <= 6; ++method)
            for (int rule = 0; rule <= 6; ++rule) {
                identified id;
                id.kp = id.ti = id.td = id.gain = id.tau1 = id.tau2 = id.dead = -7.0f;
                EXPECT_EQ(id.compute(run.at, rule, method), 0) << "method " << method << " rule " << rule;
                for (float out : {id.kp, id.ti, id.td, id.gain, id.tau1, id.tau2, id.dead})
                    EXPECT_EQ(out, -7.0f) << "method " << method << " rule " << rule;
            }
    }
}
