// The self-tuning experiment: sampling, the two phases, identification and the tuning rules.
#include "climate/auto_tuning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "common/sys/time.h"
#include "controls/worker.h"

namespace {

// Compute passes its results through this because a float division by zero or an overflow yields
// infinity or NaN instead of stopping. One bad value rejects the whole set.
bool all_finite(std::initializer_list<float> values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

// One running phase: what PhaseProcedure gets as its parameter and what StopLocked needs to end
// it. StartPhase allocates it and StopLocked deletes it after the join, so the thread can still
// write ended at its very end.
struct CAutoTuning::phase_thread {
    CAutoTuning *owner = nullptr;
    bool response = false;
    CWorkerThread *thread = nullptr;
    std::atomic<bool> ended{false};
};

CAutoTuning::CAutoTuning() = default;

// The phase thread works on this object's members through owner, so it has to be joined before
// they go.
CAutoTuning::~CAutoTuning() { Stop(); }

void CAutoTuning::SetPause(std::function<void()> pause) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_pause = std::move(pause);
}

// Just publishes the newest value. The phase thread reads it at its own pace, so values set
// between two reads are skipped and an unchanged one is sampled again.
void CAutoTuning::SetMeasurement(float value) { m_measurement.store(value); }

// Zero becomes 1 because Compute and ComputeTwoPoint divide by the step. The sign is kept here and
// dropped there by fabs.
void CAutoTuning::SetStep(int percent) { m_step = percent == 0 ? 1 : percent; }

void CAutoTuning::SetTwoPointMode(int on) { m_twoPoint = on != 0; }

int CAutoTuning::GetStatus() const { return m_status.load(); }

// Does not look at the count: with nothing recorded it gives what the first slot holds, which is 0
// after a clearing reset.
float CAutoTuning::GetFirstSample() const {
    std::lock_guard<std::mutex> guard(m_samplesLock);
    return m_samples[0];
}

float CAutoTuning::GetLastSample() const {
    std::lock_guard<std::mutex> guard(m_samplesLock);
    return m_count > 0 ? m_samples[m_count - 1] : 0.0f;
}

std::vector<float> CAutoTuning::GetSamples() const {
    std::lock_guard<std::mutex> guard(m_samplesLock);
    return std::vector<float>(m_samples, m_samples + m_count);
}

void CAutoTuning::StartStabilisation(int windowSeconds, float band, float minimum, float maximum) {
    // Has to come before the guard below: Reset takes m_lock itself through Stop, and a std::mutex
    // cannot be locked twice by one thread. In two-point mode this reset is the whole effect, and
    // RecordPoint then moves the status.
    Reset();
    if (m_twoPoint) return;
    std::lock_guard<std::mutex> guard(m_lock);
    // Takes m_samplesLock while m_lock is held. Compute nests the two in the same order; the
    // reverse order elsewhere could deadlock.
    ResetSamples(true);
    m_window = windowSeconds;
    m_band = band;
    m_minimum = minimum;
    m_maximum = maximum;
    m_status.store(status_stabilising);
    StartPhase(m_stabilisation, false);
}

// Takes no parameters: window, band and limits are those the last StartStabilisation left. The
// samples are not kept, as RunPhase starts the recording afresh.
void CAutoTuning::StartResponse() {
    if (m_twoPoint) return;
    std::lock_guard<std::mutex> guard(m_lock);
    // As the stabilisation's: the status names the phase from its start, before its thread runs.
    m_status.store(status_following_response);
    StartPhase(m_response, true);
}

// Under the lock: ends what still runs, then starts the phase suspended, records it and lets it go.
void CAutoTuning::StartPhase(phase_thread *&slot, bool response) {
    // Raises m_stop and joins both phases, so the flag can be lowered only afterwards. Lowered
    // earlier, it could let the old phase run on and the join wait for it.
    StopLocked();
    m_stop.store(false);
    auto *phase = new phase_thread;
    phase->owner = this;
    phase->response = response;
    // Suspended, so that m_bAutoDelete and the slot are set before the procedure can run and
    // finish.
    CWorkerThread *thread = BeginWorkerThread(&CAutoTuning::PhaseProcedure, phase, 0, 0,
                                              WORKER_CREATE_SUSPENDED);
    // The slot stays null here, which PhaseDone reports as done.
    if (thread == nullptr) { // not retried: the phase simply does not run
        delete phase;
        return;
    }
    // StopLocked joins and deletes the thread object itself, so it must not delete itself when the
    // procedure returns.
    thread->m_bAutoDelete = false;
    phase->thread = thread;
    slot = phase;
    thread->ResumeThread();
}

void CAutoTuning::Stop() {
    std::lock_guard<std::mutex> guard(m_lock);
    StopLocked();
}

// The caller holds m_lock during the join, so nothing the phase thread runs may take m_lock;
// sampling uses m_samplesLock instead. That binds a function given to SetPause too, and Stop also
// waits for that function to return. Null slots are skipped, so repeated calls do nothing more.
void CAutoTuning::StopLocked() {
    m_stop.store(true);
    for (phase_thread **slot : {&m_stabilisation, &m_response}) {
        phase_thread *phase = *slot;
        if (phase == nullptr) continue;
        phase->thread->Join(nullptr);
        delete phase->thread;
        delete phase;
        *slot = nullptr;
    }
}

void CAutoTuning::Reset() {
    Stop();
    // Stored after the join, so the final status of a phase just ended cannot overwrite it.
    m_status.store(status_inactive);
    m_ratioOutOfRange = 0;
}

// A phase that was not started, or was already stopped, counts as done. The acquire pairs with the
// release in PhaseProcedure: whoever sees ended set also sees the samples and status the phase
// wrote. Done does not mean successful; the status tells how it ended.
bool CAutoTuning::PhaseDone(const phase_thread *phase) {
    return phase == nullptr || phase->ended.load(std::memory_order_acquire);
}

int CAutoTuning::IsStabilisationDone() {
    std::lock_guard<std::mutex> guard(m_lock);
    return PhaseDone(m_stabilisation);
}

int CAutoTuning::IsResponseDone() {
    std::lock_guard<std::mutex> guard(m_lock);
    return PhaseDone(m_response);
}

// Two-point mode has no phase thread: the caller marks the moments itself. Phase 1 takes the value
// before the step, phase 2 the settled one, and ComputeTwoPoint uses their difference. Any other
// number except 0 sets the error status.
void CAutoTuning::RecordPoint(int phase) {
    if (!m_twoPoint) return;
    switch (phase) {
    case 0:
        m_status.store(status_following_response);
        break;
    case 1:
        m_startValue = m_measurement.load();
        m_status.store(status_following_response);
        break;
    case 2:
        m_endValue = m_measurement.load();
        m_status.store(status_response_settled);
        break;
    default:
        m_status.store(status_calculation_error);
        break;
    }
}

// ---- Sampling ----

void CAutoTuning::ResetSamples(bool clear) {
    std::lock_guard<std::mutex> guard(m_samplesLock);
    if (clear) std::fill(std::begin(m_samples), std::end(m_samples), 0.0f);
    m_count = 0;
    m_rawCount = 0;
    m_periodExponent = 1;
}

void CAutoTuning::AddSample() {
    std::lock_guard<std::mutex> guard(m_samplesLock);
    // m_rawCount counts calls, one for each Pause, so a longer period keeps fewer of them.
    if (++m_rawCount >= GetSamplePeriod()) {
        m_samples[m_count++] = m_measurement.load();
        m_rawCount = 0;
    }
    if (m_count >= sample_capacity) {
        // The last sample kept lies 4094 periods in, the dropped one 4095: the next one is due
        // one old period from now, at 2048 new periods, so that sample i stays i * P seconds in.
        m_rawCount = GetSamplePeriod();
        // Raised after m_rawCount took the old period; the other way round the count would already
        // be full and the next sample would come too early.
        ++m_periodExponent;
        // Keeps every second sample, in place. Going upwards works because the source 2 * i never
        // lies below the target i, so no value is overwritten before it is read.
        for (int i = 0; i < sample_capacity / 2; ++i) m_samples[i] = m_samples[2 * i];
        m_count = sample_capacity / 2;
    }
}

// Spread of the ten block means over the latest window, which damps single noisy samples. A window
// of 600 s at a period of 4 s gives blocks of 60 s or 15 samples, so 150 samples are needed.
// Returns false and leaves *swing alone while too few are recorded. Takes no lock: it runs on the
// phase thread, which is the one adding samples.
bool CAutoTuning::GetSwing(int window, float *swing) const {
    const int period = GetSamplePeriod();
    if (m_count < 1 || static_cast<long long>(period) * m_count < window) return false;
    const int blockSeconds = std::max(window / 10, 1);
    const int block = std::max(blockSeconds / period, 1);
    // A window shorter than ten samples still needs ten blocks of samples.
    if (m_count < 10 * block) return false;
    float lowest = 0, highest = 0;
    for (int k = 0; k < 10; ++k) {
        // Blocks are counted back from the newest sample: k = 0 is the oldest and k = 9 ends at
        // the last one.
        const float *from = m_samples + m_count - (10 - k) * block;
        float sum = 0;
        for (int i = 0; i < block; ++i) sum += from[i];
        const float mean = sum / static_cast<float>(block);
        if (k == 0 || mean < lowest) lowest = mean;
        if (k == 0 || mean > highest) highest = mean;
    }
    *swing = highest - lowest;
    return true;
}

// ---- The phases ----

unsigned CAutoTuning::PhaseProcedure(void *parameter) {
    auto *phase = static_cast<phase_thread *>(parameter);
    phase->owner->RunPhase(phase->response);
    // Must stay the last access to the phase's results: once ended is seen, Compute may read the
    // buffer.
    phase->ended.store(true, std::memory_order_release);
    return 0;
}

// An installed pause replaces the one-second wait entirely, so it also sets the real time between
// samples, which the calculations take as one second.
void CAutoTuning::Pause() {
    if (m_pause) {
        m_pause();
        return;
    }
    // One second in slices, so that Stop does not wait the whole second.
    for (int slice = 0; slice < 10 && !m_stop.load(); ++slice) sys_sleep(100);
}

void CAutoTuning::RunPhase(bool response) {
    ResetSamples();
    // Set again although the start already did: a phase that StartPhase has just ended may have
    // written its own final status in between.
    m_status.store(response ? status_following_response : status_stabilising);
    AddSample();
    // The reference for the response: its change is measured from the value at the start of this
    // phase.
    const float first = m_samples[0];
    if (m_measurement.load() > m_maximum) {
        m_status.store(status_above_maximum);
        return;
    }
    for (;;) {
        const float value = m_measurement.load();
        if (value < m_minimum) {
            m_status.store(status_below_minimum);
            return;
        }
        float swing = 0;
        if (GetSwing(m_window, &swing)) {
            if (!response && m_band >= swing) {
                m_status.store(status_stable);
                return;
            }
            // A flat window alone is not enough, since the response is also flat during the dead
            // time. The value must have left the start by more than the band: with a start of 20
            // and a band of 0.5, below 19.5 or above 20.5.
            if (response && swing <= m_band && (value < first - m_band || value > first + m_band)) {
                m_status.store(status_response_settled);
                return;
            }
        }
        // Tested after the criteria, so a phase that settles on its last sample reports that and
        // not a stop. When a stop cuts Pause short, one more sample is still taken and judged.
        if (m_stop.load()) {
            m_status.store(status_stopped);
            return;
        }
        Pause();
        AddSample();
        if (m_measurement.load() > m_maximum) {
            m_status.store(status_above_maximum);
            return;
        }
    }
}

// ---- Identification ----

float CAutoTuning::ModelResponse(int model, float gain, float tau1, float tau2, float deadTime,
                                 float t) {
    // Step response of two lags in series, s seconds after the dead time. Equal time constants
    // need their own formula, as the general one divides by tau2 - tau1.
    auto second_order = [&](float s) -> float {
        if (tau2 - tau1 == 0.0f)
            return gain * (1.0f - static_cast<float>(std::exp(-static_cast<double>(s / tau1))) *
                                      (1.0f + s / tau1));
        return gain * (1.0f +
                       tau1 / (tau2 - tau1) * static_cast<float>(std::exp(-static_cast<double>(s / tau1))) +
                       tau2 / (tau1 - tau2) * static_cast<float>(std::exp(-static_cast<double>(s / tau2))));
    };
    switch (model) {
    // First order with dead time: nothing until deadTime, then 63.2 % of the gain one tau1 later.
    // Model 3 is the same without the delay.
    case 2:
        if (t <= deadTime) return 0.0f;
        return gain * (1.0f - static_cast<float>(std::exp(-static_cast<double>((t - deadTime) / tau1))));
    case 3:
        return gain * (1.0f - static_cast<float>(std::exp(-static_cast<double>(t / tau1))));
    case 4:
        return second_order(t);
    case 5:
        return t > deadTime ? second_order(t - deadTime) : 0.0f;
    default:
        return 0.0f;
    }
}

// Least-squares line over n samples, with x the index in the whole buffer. The intercept therefore
// belongs to index 0, not to the window's start, and the slope is per sample, not per second.
void CAutoTuning::FitLine(const float *values, int x0, int n, float *intercept, float *slope) {
    double sx = 0, sxx = 0, sy = 0, sxy = 0;
    for (int i = 0; i < n; ++i) {
        const double x = x0 + i;
        sx += x;
        sxx += x * x;
        sy += values[i];
        sxy += x * values[i];
    }
    const double d = n * sxx - sx * sx;
    if (d == 0) { // fewer than two points: a flat line through their mean
        *intercept = n > 0 ? static_cast<float>(sy / n) : 0.0f;
        *slope = 0.0f;
        return;
    }
    *intercept = static_cast<float>((sy * sxx - sxy * sx) / d);
    *slope = static_cast<float>((n * sxy - sy * sx) / d);
}

// The squared error of a parameter set against the samples, and against the last sample for
// twice the recorded length after them. The model's gain cancels out, so the unit response is
// scaled by the recorded change.
double CAutoTuning::ModelError(int model, float tau1, float tau2, float deadTime) const {
    const float first = m_samples[0];
    const float last = m_samples[m_count - 1];
    const float delta = last - first;
    const float period = static_cast<float>(GetSamplePeriod());
    double error = 0;
    // The part beyond the recording penalises a model that matches the recorded rise but would
    // keep climbing after it.
    for (int i = 0; i < 3 * m_count; ++i) {
        const float y = first + ModelResponse(model, 1.0f, tau1, tau2, deadTime, period * i) * delta;
        const double e = (i < m_count ? m_samples[i] : last) - y;
        error += e * e;
    }
    return error;
}

// Grid search in whole seconds, coarse to fine. With 300 samples at 1 s the first step is 30, so
// each parameter tries 1, 31 up to 271; then the step halves and the grid closes in on the best
// point, down to a step of 1. Returns the squared error, or -1 for an unknown model or fewer than
// ten samples.
double CAutoTuning::FitModel(int model, float gain, float *tau1, float *tau2, float *deadTime) const {
    (void)gain; // cancels out of the error
    if (model < 2 || model > 5) return -1;
    int step = m_count / 10;
    if (step <= 0) {
        *tau1 = 1;
        *tau2 = model == 4 || model == 5 ? 1.0f : 0.0f;
        *deadTime = model == 4 ? 0.0f : 1.0f;
        return -1;
    }
    const int span = GetSamplePeriod() * m_count; // the recorded seconds
    // The searched parameters: [0] tau1, [1] tau2 or the dead time, [2] the dead time of model 5.
    const int params = model == 5 ? 3 : 2;
    int lower[3] = {1, model == 4 ? 2 : 1, 1};
    int upper[3] = {span - 1, span - 1, span - 1};
    int best[3] = {1, 1, 1};
    double bestError = -1;
    // Model 5 nests three loops, so its range is narrower: about 9 values per parameter in a
    // refining pass, against about 13 for the two-parameter models.
    const int reach = model == 5 ? 2 : 3;
    auto evaluate = [&](const int *p) {
        float t1 = static_cast<float>(p[0]), t2 = 0, dead = 0;
        switch (model) {
        case 2: case 3: dead = static_cast<float>(p[1]); break;
        case 4: t2 = static_cast<float>(p[1]); break;
        default: t2 = static_cast<float>(p[1]); dead = static_cast<float>(p[2]); break;
        }
        const double error = ModelError(model, t1, t2, dead);
        // A negative bestError means nothing was tried yet. Ties keep the earlier candidate: model
        // 3 ignores p[1], so its best[1] stays 1 and it comes out with a dead time of 1 s.
        if (bestError < 0 || bestError > error) {
            bestError = error;
            std::copy(p, p + 3, best);
        }
    };
    while (step > 0) {
        int p[3] = {1, 1, 1};
        for (p[0] = lower[0]; p[0] <= upper[0]; p[0] += step)
            for (p[1] = lower[1]; p[1] <= upper[1]; p[1] += step) {
                if (params == 2) {
                    evaluate(p);
                    continue;
                }
                for (p[2] = lower[2]; p[2] <= upper[2]; p[2] += step) evaluate(p);
            }
        for (int k = 0; k < params; ++k) {
            // Limits stay at 1 or above, so ModelResponse does not divide by a zero time constant.
            lower[k] = std::max(best[k] - reach * step, 1);
            upper[k] = std::min(best[k] + reach * step, span - 1);
        }
        step /= 2;
    }
    *tau1 = static_cast<float>(best[0]);
    switch (model) {
    case 2: case 3: *tau2 = 0; *deadTime = static_cast<float>(best[1]); break;
    case 4: *tau2 = static_cast<float>(best[1]); *deadTime = 0; break;
    default: *tau2 = static_cast<float>(best[1]); *deadTime = static_cast<float>(best[2]); break;
    }
    // Samples or parameters that overflowed the error are no fit.
    return bestError < 0 || !std::isfinite(bestError) ? -1 : bestError;
}

int CAutoTuning::ComputeTwoPoint(float *kp, float *ti, float *td, float *gain, float *tau1,
                                 float *tau2, float *deadTime) const {
    // Change of the measurement per step unit, scaled by 100. From 20 to 30 with a step of 50 it
    // is 10 / 5000 = 0.002, which gives a kp of 500.
    const float k = std::fabs((m_endValue - m_startValue) / (static_cast<float>(m_step) * 100.0f));
    if (k == 0.0f) return 0;
    const float p = 1.0f / k;
    // Written as a negation so that a NaN, for which each comparison is false, is refused too.
    if (!(p > 0.01f)) return 0;
    *kp = p;
    *ti = 10.0f;
    *td = 10.0f;
    *gain = 0;
    *tau1 = 0;
    *tau2 = 0;
    *deadTime = 0;
    return 1;
}

// Identifies gain, time constants and dead time from the recorded response by method, then applies
// rule to them. Returns 1 with the outputs set, or 0 with them untouched. In two-point mode rule
// and method are ignored.
int CAutoTuning::Compute(int rule, int method, float *kp, float *ti, float *td, float *gain,
                         float *tau1, float *tau2, float *deadTime) {
    if (!kp || !ti || !td || !gain || !tau1 || !tau2 || !deadTime) return 0;
    // Never beside a running phase: one just started still shows the last phase's status while
    // it clears the buffer. The buffer stays locked for the whole computation, so a phase
    // started meanwhile waits at its first sample.
    std::unique_lock<std::mutex> phases(m_lock);
    if (!PhaseDone(m_stabilisation) || !PhaseDone(m_response)) return 0;
    std::lock_guard<std::mutex> buffer(m_samplesLock);
    // The fits can take long; releasing m_lock lets the done queries go on meanwhile, while the
    // buffer lock still protects the samples.
    phases.unlock();
    if (m_twoPoint) return ComputeTwoPoint(kp, ti, td, gain, tau1, tau2, deadTime);

    float t1 = 0, t2 = 0, dead = 0, k = 0;
    if (m_status.load() != status_response_settled || m_count < 1 || method < 0 || method > 6)
        return 0;
    // A measurement that is no number makes every fit and rule meaningless.
    if (!std::all_of(m_samples, m_samples + m_count, [](float y) { return std::isfinite(y); }))
        return 0;
    const float first = m_samples[0];
    const float last = m_samples[m_count - 1];
    // Direction of the response. Multiplying by v lets a falling curve be handled as a rising one:
    // from 20 to 15 with a step of -50, v is -1 and k is 5 / 50 = 0.1.
    const float v = first > last ? -1.0f : 1.0f;
    const int period = GetSamplePeriod();
    k = v * (last - first) / std::fabs(static_cast<float>(m_step)); // no overflow of -INT_MIN
    // Methods 2 to 5 are the model numbers themselves; the automatic method replaces this with its
    // choice.
    int model = method;

    switch (method) {
    case method_tangent: {
        // A line is fitted over about 50 s but at least four samples: 50 at a period of 1 s, 4 at
        // 20 s. The steepest one in the direction of the response is the tangent, placed at its
        // middle sample.
        const int n = std::max(50 / period, 4);
        int ip = 0;
        float s = 0, bestSlope = 0;
        for (int i = 0; i <= m_count - n - 2; ++i) {
            float a = 0, b = 0;
            FitLine(m_samples + i, i, n, &a, &b);
            if (v * b > 0 && v * b > bestSlope) {
                bestSlope = v * b;
                s = b;
                ip = i + n / 2;
            }
        }
        float y = m_samples[ip];
        // Follows the tangent back to the start value for the dead time, then forward to the end
        // value. With a start of 20, an end of 30 and a value of 24 at index 40 rising by 0.5 a
        // second, it goes back 8 to 32 and forward 12 to 52: dead time 32, t1 20. Without a slope
        // ip is 0, so the dead time is 0 and the method gives up.
        int back = ip;
        while (v * y > v * first && back > 0) {
            --back;
            y -= s;
        }
        dead = static_cast<float>(period * back);
        y = m_samples[ip];
        int forward = ip;
        while (v * last > v * y && forward < m_count) {
            ++forward;
            y += s;
        }
        t1 = static_cast<float>(period * forward) - dead;
        if (dead * k == 0.0f) return 0;
        break;
    }
    case method_two_points: {
        const float change = v * (last - first);
        int i50 = -1;
        for (int i = 0; i <= m_count - 2; ++i)
            if (v * (m_samples[i] - first) >= 0.5f * change) {
                i50 = i;
                break;
            }
        // -1 means the half was not reached before the last sample; 0 comes from a response
        // without any change.
        if (i50 <= 0) return 0;
        int i63 = -1;
        for (int i = i50; i <= m_count - 2; ++i)
            if (v * (m_samples[i] - first) >= 0.632f * change) {
                i63 = i;
                break;
            }
        if (i63 < 0) return 0; // the response never reached 63.2 % before its end
        float t50 = static_cast<float>(i50 * period);
        float t63 = static_cast<float>(i63 * period);
        // Replaces the raw crossings by those of a line fitted around them, which evens out noise
        // and the sample grid. Crossings at 40 and 50 give a window of 20 samples from index 35.
        // If it does not fit inside the recording, the raw times stay.
        const int start = static_cast<int>((t50 - (t63 - t50) / 2.0f) / static_cast<float>(period));
        const int length = std::max(static_cast<int>(2.0f * (t63 - t50) / static_cast<float>(period)), 2);
        if (start > 0 && start + length < m_count - 1) {
            float a = 0, b = 0;
            FitLine(m_samples + start, start, length, &a, &b);
            if (b != 0.0f) {
                t50 = (first + 0.5f * (last - first) - a) / b * static_cast<float>(period);
                t63 = (first + 0.632f * (last - first) - a) / b * static_cast<float>(period);
            }
        }
        if (!(0.0f < t50 && t50 < t63)) return 0;
        const float ln2 = static_cast<float>(std::log(2.0));
        // A first-order response reaches 50 % at dead + ln2 * tau and 63.2 % at dead + tau; this
        // solves the pair. Times of 40 and 50 give a dead time of about 17.4 and a t1 of about
        // 32.6.
        dead = (t50 - ln2 * t63) / (1.0f - ln2);
        if (dead <= 0.0f) return 0;
        t1 = t63 - dead;
        if (k * dead <= 0.0f) return 0;
        break;
    }
    case method_automatic: {
        static const int order[] = {3, 4, 5, 2};
        float fit[6][3] = {};
        double error[6] = {};
        for (int m : order) {
            error[m] = FitModel(m, k, &fit[m][0], &fit[m][1], &fit[m][2]);
            // One failed fit ends the calculation; the remaining models are not compared on their
            // own.
            if (error[m] < 0) return 0;
        }
        model = 2;
        // The strict comparison keeps the lower model number when errors are equal.
        for (int m = 3; m <= 5; ++m)
            if (error[m] < error[model]) model = m;
        m_chosenModel = model;
        t1 = fit[model][0];
        t2 = fit[model][1];
        dead = fit[model][2];
        break;
    }
    default:
        if (FitModel(method, k, &t1, &t2, &dead) < 0) return 0;
        break;
    }

    if (method <= method_two_points) {
        const double ratio = t1 > 0.0f ? static_cast<double>(dead) / t1 : 0.0;
        // Only a flag: the settings are still calculated. The tangent example above, 32 / 20 =
        // 1.6, would set it.
        m_ratioOutOfRange = t1 <= 0.0f || ratio < 0.03 || ratio > 0.8;
    } else {
        m_ratioOutOfRange = 0;
    }
    // A response that did not move has no gain to tune for, and every rule divides by it; an
    // identification that overflowed gives nothing to tune for either.
    if (k == 0.0f || !all_finite({k, t1, t2, dead})) return 0;

    // Apart from rule_model, the rules see a first-order process with dead time; t2 of models 4
    // and 5 does not enter them.
    const float T = t1, L = dead, K = k;
    float p = 0, i = 0, d = 0;
    switch (rule) {
    case rule_ziegler_nichols:
        if (L <= 0 || T <= 0) return 0;
        // With T = 50, L = 10 and K = 0.2 this gives p = 60 / 2 = 30, i = 20 and d = 5.
        p = 1.2f * T / (K * L);
        i = 2.0f * L;
        d = 0.5f * L;
        break;
    case rule_cohen_coon: {
        if (T <= 0) return 0;
        const float r = L / T;
        // r * K is the divisor of p, so a zero dead time is refused here rather than by a test of
        // L.
        if (r * K == 0.0f || !std::isfinite(r)) return 0;
        p = (0.25f * r + 1.3333334f) / (r * K);
        i = (6.0f * r + 32.0f) * L / (8.0f * r + 13.0f);
        d = 4.0f * L / (2.0f * r + 11.0f);
        break;
    }
    case rule_overshoot_2_5:
        if (L <= 0) return 0;
        p = 0.95f * T / (L * K);
        i = 2.4f * L;
        d = 0.4f * L;
        break;
    case rule_overshoot_20:
        if (L <= 0) return 0;
        p = 1.2f * T / (L * K);
        i = 2.0f * L;
        d = 0.4f * L;
        break;
    case rule_min_squared_error:
        if (L <= 0) return 0;
        p = 1.4f * T / (L * K);
        i = 1.3f * L;
        d = 0.5f * L;
        break;
    case rule_itae: {
        // Both must be positive: a negative ratio under a fractional power is NaN, and zero would
        // make p infinite.
        if (L <= 0 || T <= 0) return 0;
        const double r = static_cast<double>(L / T);
        if (!std::isfinite(r)) return 0;
        p = static_cast<float>(1.357f / K * std::pow(r, static_cast<double>(-0.947f)));
        i = static_cast<float>(T / (0.842f * std::pow(r, static_cast<double>(-0.732f))));
        d = static_cast<float>(0.381f * T * std::pow(r, static_cast<double>(0.995f)));
        break;
    }
    case rule_model:
        switch (model) {
        case 2:
            p = (T + L / 2.0f) / (K * (L + L / 2.0f));
            i = T + L / 2.0f;
            d = T * L / (2.0f * T + L);
            break;
        case 3:
            // T cancels out, leaving p = 4 / (3 * K); the time constant acts through i alone.
            p = T / (K * 3.0f * 0.25f * T);
            i = T;
            d = 0;
            break;
        case 4:
            // The sum cancels here as well, so p = 3 / K; t1 and t2 shape only i and d.
            p = (t1 + t2) / (K * (t1 + t2) / 3.0f);
            i = t1 + t2;
            d = t1 * t2 / (t1 + t2);
            break;
        case 5:
            // With t1 = 30, t2 = 20, L = 10 and K = 0.2 the divisor is 0.2 * (5 + 12.5 + 10) =
            // 5.5, so p is about 9.1, i is 50 and d is 12.
            p = (t1 + t2) / (K * (0.5f * L + 0.25f * (t1 + t2) + L));
            i = t1 + t2;
            d = t1 * t2 / (t1 + t2);
            break;
        default: // the tangent and the two points give no model of their own
            return 0;
        }
        break;
    default:
        return 0;
    }
    // Outputs untouched unless every setting is a number.
    if (!all_finite({p, i, d})) return 0;
    *kp = p;
    *ti = i;
    *td = d;
    *gain = K;
    *tau1 = T;
    *tau2 = method <= method_two_points ? 0.0f : t2;
    *deadTime = L;
    return 1;
}
