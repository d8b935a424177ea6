// The self-tuning experiment of a ZT620A loop (zt620a_tuning.h).
#include "climate/zt620a_tuning.h"

#include <chrono>

#include "climate/auto_tuning.h"
#include "climate/climate_string_ids.h"

// Runs a self-tuning experiment on a worker thread: it waits for a steady process, has the
// controller step one output and lets CAutoTuning evaluate the response. The free functions are
// stateless rules over one sample: the step's direction, whether the outputs are still in manual
// mode, whose run it is and which message ends it. Start launches Main, which picks RunLoops or
// RunCO2; both poll the host about once a second and act on the controller only through its Send.
// The result is published under the lock before the finish is announced, and Join must follow
// before another Start.
zt620a_tuning_sample_t Zt620ATuningSampleOf(const zt620a_data_t &data)
{
    zt620a_tuning_sample_t s;
    const zt620a_state_t &st = data.state;
    s.time = st.clock;
    s.program_state = data.ident.app_state;
    s.out_heat = st.heating;
    s.out_cool = st.cooling;
    s.out_humidify = st.humidifying;
    s.out_dry = st.drying;
    s.out_air = st.fresh_air;
    s.rh = st.values[ZT620A_RH];
    s.t_dry = st.values[ZT620A_T_AIR];
    s.co2 = st.values[ZT620A_CO2];
    s.rh_valid = st.valid[ZT620A_RH] != 0;
    s.t_dry_valid = st.valid[ZT620A_T_AIR] != 0;
    s.co2_valid = st.valid[ZT620A_CO2] != 0;
    s.tuning_state = data.tuning_state;
    s.tuning_run = data.tuning_counter;
    return s;
}

int Zt620ATuningLevel(const zt620a_tuning_sample_t &s, int output)
{
    switch (output) {
    case ZT620A_TUNE_HEATING: return s.out_heat;
    case ZT620A_TUNE_COOLING: return s.out_cool;
    case ZT620A_TUNE_HUMIDIFYING: return s.out_humidify;
    case ZT620A_TUNE_DRYING: return s.out_dry;
    case ZT620A_TUNE_CO2: return s.out_air;
    default: return 0;
    }
}

// Temperature and humidity are stored in tenths, so 235 gives 23.5, while CO2 is taken as it is.
// The value is written even when the reading is invalid and left untouched for an unknown output,
// so callers must check the result first.
bool Zt620ATuningValue(const zt620a_tuning_sample_t &s, int output, float *value)
{
    switch (output) {
    case ZT620A_TUNE_HEATING:
    case ZT620A_TUNE_COOLING:
        *value = static_cast<float>(s.t_dry) / 10.0f;
        return s.t_dry_valid;
    case ZT620A_TUNE_HUMIDIFYING:
    case ZT620A_TUNE_DRYING:
        *value = static_cast<float>(s.rh) / 10.0f;
        return s.rh_valid;
    case ZT620A_TUNE_CO2:
        *value = static_cast<float>(s.co2);
        return s.co2_valid;
    default: return false;
    }
}

namespace {

// The process value lies beyond its set value in the direction the output drives it.
bool beyond_set_value(const zt620a_tuning_sample_t &s, int output)
{
    // Without set values the answer is false, and the output level alone decides the step's
    // direction.
    if (!s.has_set_values)
        return false;
    // Heating, humidifying and the CO2 output are compared one way, cooling and drying the other,
    // because those lower the value. A value equal to its set value is not beyond it.
    switch (output) {
    case ZT620A_TUNE_HEATING: return s.set_t_air < s.t_dry;
    case ZT620A_TUNE_COOLING: return s.set_t_air > s.t_dry;
    case ZT620A_TUNE_HUMIDIFYING: return s.set_rh < s.rh;
    case ZT620A_TUNE_DRYING: return s.set_rh > s.rh;
    case ZT620A_TUNE_CO2: return s.set_co2 < s.co2;
    default: return false;
    }
}

} // namespace

// Returns the target level together with the step really made, which is smaller than the one asked
// for when the target hits 0 or 100. The step is a magnitude and stays positive in both
// directions.
zt620a_tuning_step_t Zt620ATuningStep(const zt620a_tuning_sample_t &s, int output, int step)
{
    const int level = Zt620ATuningLevel(s, output);
    bool down;
    // Past the set value the output steps down, provided it has at least 20 to give up. Otherwise
    // it steps up unless it is already at 80 or more.
    if (beyond_set_value(s, output) && level >= 20)
        down = true;
    else
        down = level >= 80;
    int target = down ? level - step : level + step;
    // Example: level 20 with step 30 downwards gives -10, so the target becomes 0 and the step 20.
    // Upwards, level 75 with step 30 gives 105, so the target becomes 100 and the step 25.
    if (target < 0) {
        step -= -target;
        target = 0;
    } else if (target > 100) {
        step -= target - 100;
        target = 100;
    }
    return {target, step};
}

bool Zt620ATuningModeOk(const zt620a_tuning_sample_t &s, int output, bool by_cooling,
                        uint32_t start_time)
{
    // A start time of zero means none has been recorded yet; neither that case nor a sample
    // without output modes can prove a change, so both pass.
    if (start_time == 0 || !s.has_output_modes)
        return true;
    // Record time, as unsigned seconds: a clock set back counts as no time passed.
    if (s.time <= start_time || s.time - start_time <= 30)
        return true;
    // The outputs that must stay manual, as mode bits where a set bit means automatic. In the
    // numbering of the site overview's table, CO2 watches ventilation and air, and drying by
    // cooling leaves out bit 2, heating.
    uint32_t watched;
    if (output == ZT620A_TUNE_CO2)
        watched = (1u << 5) | (1u << 6);
    else if (output == ZT620A_TUNE_DRYING && by_cooling)
        watched = (1u << 0) | (1u << 1) | (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 21);
    else
        watched = 0x7Fu | (1u << 21);
    // A single watched bit is enough to fail. Modes 0x4 pass for drying by cooling but fail for a
    // heating run, whose mask includes bit 2.
    return (s.output_modes & watched) == 0;
}

bool Zt620ATuningRunOk(uint16_t run, int16_t live)
{
    // A live counter above ours means a newer run has begun: with run 7, a live 7 or 6 passes and
    // 8 does not. The cast makes the comparison unsigned.
    return run >= static_cast<uint16_t>(live);
}

// Returns 0 when the levels suit the experiment, otherwise the string id of the advice to show.
// by_cooling is cleared first, so it is defined on each path.
unsigned Zt620ATuningLevelsCheck(int output, int h, int c, int u, int d, bool cooling_box,
                                 bool *by_cooling)
{
    *by_cooling = false;
    switch (output) {
    case ZT620A_TUNE_HEATING:
        // This test comes before the cooling-box one and wins when both hold: h 40, c 30, u 0, d
        // 30 is accepted with by_cooling still false.
        if ((d == 0 && c == 0) || (u == 0 && h > c))
            return 0;
        // Reached with h not above c, for example h 20, c 30, u 0, d 30, which is accepted as a
        // run by cooling.
        if (cooling_box && u == 0 && c == d) {
            *by_cooling = true;
            return 0;
        }
        return cooling_box ? vqxw::IDS_ZT620A_TUNE_FIT_HEATING_BOX : vqxw::IDS_ZT620A_TUNE_FIT_HEATING;
    case ZT620A_TUNE_COOLING:
        return d == 0 && h == 0 ? 0 : vqxw::IDS_ZT620A_TUNE_FIT_COOLING;
    case ZT620A_TUNE_HUMIDIFYING:
        // Either c or h may be nonzero, but not both, and d must be zero.
        return d != 0 || (c != 0 && h != 0) ? vqxw::IDS_ZT620A_TUNE_FIT_HUMIDIFYING : 0;
    case ZT620A_TUNE_DRYING:
        if (cooling_box) {
            // Equal levels include both being zero, so c 0 and d 0 also select the run by cooling.
            if (u == 0 && c == d) {
                *by_cooling = true;
                return 0;
            }
            return vqxw::IDS_ZT620A_TUNE_FIT_DRYING_BOX;
        }
        return u == 0 ? 0 : vqxw::IDS_ZT620A_TUNE_FIT_DRYING;
    case ZT620A_TUNE_CO2: return 0;
    default: return vqxw::IDS_ZT620A_TUNE_CHOOSE_OUTPUT;
    }
}

// The order is a priority, because several flags can be set at once: NextSecond may add timed_out
// to a run that already has mode_changed, and the mode message then wins.
unsigned Zt620ATuningEndMessage(const zt620a_tuning_end_t &end)
{
    if (end.silent)
        return 0;
    if (end.mode_changed)
        return vqxw::IDS_ZT620A_TUNE_MODE_CHANGED;
    if (end.timed_out)
        return vqxw::IDS_ZT620A_TUNE_TIMED_OUT;
    if (end.taken_over)
        return vqxw::IDS_ZT620A_TUNE_TAKEN_OVER;
    if (end.result == ZT620A_TUNE_SUCCESS || end.aborted)
        return 0;
    // The status ids must be consecutive, as result 3 is looked up at IDS_ZT620A_TUNE_STATUS_0 +
    // 3. A result of -1 falls through to no message.
    if (end.result >= 0 && end.result <= 10)
        return vqxw::IDS_ZT620A_TUNE_STATUS_0 + static_cast<unsigned>(end.result);
    return 0;
}

// ---- The worker ----

CZT620ATuningExperiment::CZT620ATuningExperiment(host &h, CAutoTuning &tuning)
    : host_(h), tuning_(tuning)
{
}

CZT620ATuningExperiment::~CZT620ATuningExperiment()
{
    // The worker uses this object's members, and destroying a joinable std::thread terminates the
    // program, so the abort and the wait both have to happen here.
    Abort();
    Join();
}

int64_t CZT620ATuningExperiment::Now() const
{
    if (clock_)
        return clock_();
    // The steady clock keeps the time limits independent of changes to the system time.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void CZT620ATuningExperiment::Start(const zt620a_tuning_settings_t &settings, uint16_t run,
                                    uint8_t co2_mode, uint16_t co2_period)
{
    std::lock_guard<std::mutex> hold(lock_);
    // A finished run still counts until Join has taken its thread; before that, this call does
    // nothing.
    if (thread_.joinable())
        return;
    settings_ = settings;
    co2_mode_ = co2_mode;
    co2_period_ = co2_period;
    run_.store(run);
    // Zero switches the mode check off until a start time is stored.
    start_time_.store(0);
    end_ = zt620a_tuning_end_t{};
    abort_.store(false);
    finished_.store(false);
    // Created last, so the worker sees the settings and cleared flags written above.
    thread_ = std::thread([this] { Main(); });
}

bool CZT620ATuningExperiment::IsRunning() const
{
    std::lock_guard<std::mutex> hold(lock_);
    // Turns false as soon as the worker reports its finish, even if it has not been joined.
    return thread_.joinable() && !finished_.load();
}

void CZT620ATuningExperiment::Abort()
{
    {
        // Setting the flag under the lock keeps Pause from testing it, missing the notification
        // and then sleeping its full time.
        std::lock_guard<std::mutex> hold(lock_);
        abort_.store(true);
    }
    wake_.notify_all();
}

bool CZT620ATuningExperiment::WaitFinished(int milliseconds)
{
    std::unique_lock<std::mutex> hold(lock_);
    // True means the finish was seen, false that the time ran out; neither joins the thread.
    return wake_.wait_for(hold, std::chrono::milliseconds(milliseconds),
                          [this] { return finished_.load(); });
}

void CZT620ATuningExperiment::Join()
{
    std::thread t;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // The thread is moved out so that the join happens without the lock. Main takes the lock
        // to publish its end, and joining while holding it would deadlock.
        t = std::move(thread_);
    }
    if (t.joinable())
        t.join();
}

zt620a_tuning_end_t CZT620ATuningExperiment::End() const
{
    std::lock_guard<std::mutex> hold(lock_);
    return end_;
}

void CZT620ATuningExperiment::Pause(int milliseconds)
{
    // An installed pause function replaces the wait entirely, including its early return on an
    // abort.
    if (pause_) {
        pause_(*this, milliseconds);
        return;
    }
    std::unique_lock<std::mutex> hold(lock_);
    // The predicate sends the wait back to sleep on any wake-up other than an abort.
    wake_.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return abort_.load(); });
}

void CZT620ATuningExperiment::Main()
{
    zt620a_tuning_end_t end;
    if (settings_.output == ZT620A_TUNE_CO2)
        RunCO2(end);
    else
        RunLoops(end);
    // Read after the run returns, so an abort is recorded whichever way the run ended.
    end.aborted = abort_.load();
    tuning_.Stop();
    {
        std::lock_guard<std::mutex> hold(lock_);
        end_ = end;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Set only after end_ is stored, so whoever sees the finish also reads the complete result
        // from End.
        finished_.store(true);
    }
    wake_.notify_all();
    // The rest of the end (the pages, the buttons, the message) is the view's, on its thread.
    host_.Post(ZT620A_TUNE_MSG_FINISHED, 0);
}

bool CZT620ATuningExperiment::NextSecond(zt620a_tuning_end_t &end, int64_t t0, bool over)
{
    // The limit is checked before the other reasons to stop, so a run ending late is marked timed
    // out as well. With a limit of 600, second 600 continues and 601 does not.
    if (Now() - t0 > settings_.max_seconds) {
        end.timed_out = true;
        return false;
    }
    if (abort_.load() || over)
        return false;
    Pause(1000);
    return true;
}

void CZT620ATuningExperiment::RunLoops(zt620a_tuning_end_t &end)
{
    const zt620a_tuning_settings_t &set = settings_;
    // Nonzero: the start was asked of the controller (not skipped after an abort).
    end.started = host_.Send(ZT620A_TUNE_MSG_START) != 0;
    host_.Post(ZT620A_TUNE_MSG_SHOW_STEP, 0);
    const int64_t t0 = Now();
    tuning_.StartStabilisation(set.stable_seconds, set.band, set.minimum, set.maximum);
    // Stage 0 waits for a steady process, 1 makes the step and 2 waits for the response. Each pass
    // handles one stage, so the step comes one pause after stability is found.
    int stage = 0;
    bool over = false;
    for (;;) {
        if (!Zt620ATuningRunOk(run_.load(), host_.LiveRun())) {
            // Another client's run: ours is not ended on the controller.
            end.taken_over = true;
            return;
        }
        const zt620a_tuning_sample_t copy = host_.Copy();
        switch (stage) {
        case 0:
            if (!Zt620ATuningModeOk(copy, set.output, set.by_cooling, start_time_.load())) {
                end.result = -1;
                end.mode_changed = true;
                over = true;
            } else if (tuning_.IsStabilisationDone() != 0) {
                const int status = tuning_.GetStatus();
                if (status == CAutoTuning::status_stable) {
                    host_.Post(ZT620A_TUNE_MSG_SHOW_STEP, 1);
                    stage = 1;
                } else {
                    // Any status other than stable ends the run before a step is made and becomes
                    // its result.
                    end.result = status;
                    over = true;
                }
            }
            break;
        case 1:
            // The step is sent before the response recording starts, so that recording begins from
            // the changed output.
            host_.Send(ZT620A_TUNE_MSG_STEP);
            tuning_.StartResponse();
            host_.Post(ZT620A_TUNE_MSG_SHOW_STEP, 2);
            stage = 2;
            break;
        default:
            if (!Zt620ATuningModeOk(copy, set.output, set.by_cooling, start_time_.load())) {
                end.result = -1;
                end.mode_changed = true;
                over = true;
            } else if (tuning_.IsResponseDone() != 0) {
                // The status is kept on failure too, as Zt620ATuningEndMessage turns it into a
                // message.
                end.result = tuning_.GetStatus();
                if (end.result == ZT620A_TUNE_SUCCESS)
                    host_.Post(ZT620A_TUNE_MSG_SHOW_STEP, 3);
                over = true;
            }
            break;
        }
        if (!NextSecond(end, t0, over))
            break;
        if (!Zt620ATuningRunOk(run_.load(), host_.LiveRun())) {
            end.taken_over = true;
            return;
        }
    }
    // A run never asked for is not ended: the controller may run another client's.
    if (end.started)
        host_.Send(ZT620A_TUNE_MSG_END);
}

void CZT620ATuningExperiment::RunCO2(zt620a_tuning_end_t &end)
{
    const zt620a_tuning_settings_t &set = settings_;
    // The system mode follows the shared analyser's measurement times, which only a record that
    // carries them gives; the timed mode needs its period.
    const zt620a_tuning_sample_t first = host_.Copy();
    // Mode 2 needs a record with the analyser fields and mode 1 a period above zero. Anything else
    // ends silently, before the controller is asked for anything.
    const bool system_mode = co2_mode_ == 2 && first.has_co2_sys;
    if (!system_mode && !(co2_mode_ == 1 && co2_period_ > 0)) {
        end.result = -1;
        end.silent = true;
        return;
    }
    host_.Post(ZT620A_TUNE_MSG_SHOW_STEP, 0);
    const int64_t t0 = Now();
    uint16_t b = first.co2_sys_count;
    bool reached = false;
    int64_t ts = Now();
    int stage = 0;
    bool over = false;
    // Tells whether a new measurement has arrived since the last renew. Both lambdas capture by
    // reference and share b, reached and ts with the loop.
    const auto measured = [&](const zt620a_tuning_sample_t &copy) {
        if (!system_mode)
            return Now() - ts > co2_period_;
        // Two phases: the mark must first be seen at or below b, then move on. With b 500 and mark
        // 480, b becomes 480 and the answer stays false while the mark is 480; a mark of 900, or
        // the flag being set, then gives true.
        if (!copy.co2_sys_flag && copy.co2_sys_mark != 0 && b >= copy.co2_sys_mark) {
            b = copy.co2_sys_mark;
            reached = true;
            return false;
        }
        return reached;
    };
    const auto renew = [&](const zt620a_tuning_sample_t &copy) {
        b = copy.co2_sys_count;
        reached = false;
        ts = Now();
    };
    for (;;) {
        const zt620a_tuning_sample_t copy = host_.Copy();
        const bool mode_ok = Zt620ATuningModeOk(copy, set.output, set.by_cooling, start_time_.load());
        switch (stage) {
        case 0:
            // The first point is taken before the controller is asked to start, so the mode is not
            // checked in this stage.
            if (measured(copy)) {
                tuning_.RecordPoint(0);
                host_.Post(ZT620A_TUNE_MSG_SHOW_STEP, 1);
                stage = 1;
            }
            break;
        case 1:
            end.started = host_.Send(ZT620A_TUNE_MSG_START) != 0;
            // A fresh copy is taken because the one from the top of the loop predates the start
            // request.
            renew(host_.Copy());
            stage = 2;
            break;
        case 2:
            if (!mode_ok) {
                end.mode_changed = true;
                over = true;
            } else if (measured(copy)) {
                tuning_.RecordPoint(1);
                host_.Post(ZT620A_TUNE_MSG_SHOW_STEP, 2);
                stage = 3;
            }
            break;
        case 3:
            host_.Send(ZT620A_TUNE_MSG_STEP);
            // Waiting begins again after the step, so the third point cannot come from a
            // measurement counted before it.
            renew(host_.Copy());
            stage = 4;
            break;
        default:
            if (!mode_ok) {
                end.mode_changed = true;
                over = true;
            } else if (measured(copy)) {
                tuning_.RecordPoint(2);
                host_.Post(ZT620A_TUNE_MSG_SHOW_STEP, 3);
                // There is no evaluation status here: three recorded points are the success.
                end.result = ZT620A_TUNE_SUCCESS;
                over = true;
            }
            break;
        }
        if (!NextSecond(end, t0, over))
            break;
    }
    // Reached after success, abort, timeout and mode change alike, so a started run is ended in
    // each case.
    if (end.started)
        host_.Send(ZT620A_TUNE_MSG_END);
}
