// The ZT620A self-tuning experiment: the rules of the output step, the mode and run checks, the
// manual levels that fit a tested output and the final message (pure functions), then the view
// on Qt's offscreen platform over a site that is not connected, its requests answered by a
// scripted controller and its worker driven in lock-step by the test's clock: a heating run
// through settling, step and end against a small room model with the PID settings written, the
// gap in the data, another client's newer run, the question before taking a run over, a CO2
// run its mode cannot make, the settings page's refusals, and start/close pairs that never
// deadlock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QPushButton>
#include <QTabWidget>
#include <QWindow>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "climate/auto_tuning.h"
#include "climate/auto_tuning_graph.h"
#include "climate/climate_string_ids.h"
#include "climate/zt620_device.h"
#include "climate/zt620_fields.h"
#include "climate/zt620a_tuning.h"
#include "climate/zt620a_tuning_view.h"
#include "controls/child_frame.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/tests/device_test_support.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "climate_device_test_support.h"
#include "picture_support.h"
#include "vqx_test.h"
#include "zt620a_tuning_test_support.h"

namespace {

using namespace std::chrono_literals;

// Gives all five outputs the same level, and the three measured values and three set values one
// number each. A case can then pick any output without knowing which fields the rule reads for it.
// Values are whole tenths, so 260 against 250 is one unit above the set value.
zt620a_tuning_sample_t tune_sample(int output_level, int16_t value, int16_t set)
{
    zt620a_tuning_sample_t s;
    s.out_heat = s.out_cool = s.out_humidify = s.out_dry = s.out_air =
        static_cast<uint8_t>(output_level);
    s.t_dry = s.rh = s.co2 = value;
    s.set_t_air = s.set_rh = s.set_co2 = set;
    s.has_set_values = true;
    return s;
}

TEST(Zt620ATuningRules, OutputStep)
{
    // The input is the tested output's level, its measured value against its set value and the
    // step asked for. The expected result is the new level and the step really made, which is
    // smaller when the level hits a limit.
    struct step_case {
        const char *name;
        int output, level, value, set, step;
        int new_level, made;
    };
    // The cases pin the edges. At the set value, 79 still goes up and 80 goes down. On the wrong
    // side of it, heating at 30 goes down but at 15 goes up, since 15 is below the 20 a downward
    // step needs. Cuts shorten the step: 30 less 40 gives level 0 and step 30, 75 plus 40 gives
    // level 100 and step 25.
    const step_case cases[] = {
        // A downward step needs a level of 20 or more.
        {"heating 15 above its set value goes up", ZT620A_TUNE_HEATING, 15, 260, 250, 10, 25, 10},
        {"heating 95 at its set value goes down", ZT620A_TUNE_HEATING, 95, 250, 250, 10, 85, 10},
        {"heating above its set value goes down", ZT620A_TUNE_HEATING, 30, 260, 250, 40, 0, 30},
        {"cooling below its set value goes down", ZT620A_TUNE_COOLING, 50, 240, 250, 10, 40, 10},
        {"cooling above its set value goes up", ZT620A_TUNE_COOLING, 50, 260, 250, 10, 60, 10},
        {"humidifying above its set value goes down", ZT620A_TUNE_HUMIDIFYING, 20, 900, 850, 10, 10, 10},
        {"drying below its set value goes down", ZT620A_TUNE_DRYING, 40, 800, 850, 10, 30, 10},
        {"co2 above its set value goes down", ZT620A_TUNE_CO2, 60, 1500, 1000, 10, 50, 10},
        {"up past 100 is cut", ZT620A_TUNE_HEATING, 75, 250, 250, 40, 100, 25},
        {"80 goes down", ZT620A_TUNE_HEATING, 80, 250, 250, 10, 70, 10},
        {"79 goes up", ZT620A_TUNE_HEATING, 79, 250, 250, 10, 89, 10},
    };
    for (const step_case &c : cases) {
        // The casts are needed because the table keeps plain ints while the sample holds signed
        // 16-bit values.
        const zt620a_tuning_step_t r =
            Zt620ATuningStep(tune_sample(c.level, int16_t(c.value), int16_t(c.set)), c.output, c.step);
        EXPECT_EQ(r.level, c.new_level) << c.name;
        EXPECT_EQ(r.step, c.made) << c.name;
    }
    // Without set values (the engine's record carries none) the level alone decides.
    zt620a_tuning_sample_t s = tune_sample(30, 300, 100);
    // The value 300 lies far above the set value 100, so with set values in use this heating
    // sample would step down from 30 to 20. The expected 40 shows that the flag makes the rule
    // ignore them.
    s.has_set_values = false;
    EXPECT_EQ(Zt620ATuningStep(s, ZT620A_TUNE_HEATING, 10).level, 40);
}

TEST(Zt620ATuningRules, ModeAndRunChecks)
{
    // The mask holds one bit per output that is back in automatic mode. The start and the sample's
    // time are in seconds, and ok means the run may go on.
    struct mode_case {
        const char *name;
        int output;
        bool by_cooling;
        uint32_t modes, start, time;
        bool ok;
    };
    // The check bites only after more than 30 seconds: 1030 against a start of 1000 still passes
    // with every low bit set, 1031 fails on a single watched bit. A start of 0 switches the check
    // off. A sample time before the start must also pass; an unsigned 900 - 1000 would wrap to a
    // huge age and end the run.
    const mode_case cases[] = {
        {"no start time", ZT620A_TUNE_HEATING, false, 0x7F, 0, 5000, true},
        {"within 30 s of the start", ZT620A_TUNE_HEATING, false, 0x7F, 1000, 1030, true},
        {"heating back to automatic", ZT620A_TUNE_HEATING, false, 1u << 2, 1000, 1031, false},
        {"pre-heater back to automatic", ZT620A_TUNE_COOLING, false, 1u << 21, 1000, 1031, false},
        {"other bits do not count", ZT620A_TUNE_HEATING, false, 1u << 10 | 1u << 20, 1000, 1031, true},
        {"co2 watches only ventilation and air", ZT620A_TUNE_CO2, false, 0x1F | 1u << 21, 1000, 2000, true},
        {"co2 with air automatic", ZT620A_TUNE_CO2, false, 1u << 6, 1000, 2000, false},
        {"drying by cooling leaves heating alone", ZT620A_TUNE_DRYING, true, 1u << 2, 1000, 2000, true},
        {"drying by cooling watches cooling", ZT620A_TUNE_DRYING, true, 1u << 3, 1000, 2000, false},
        {"drying alone watches heating", ZT620A_TUNE_DRYING, false, 1u << 2, 1000, 2000, false},
        {"a clock set back", ZT620A_TUNE_HEATING, false, 0x7F, 1000, 900, true},
    };
    for (const mode_case &c : cases) {
        // A fresh sample for each case keeps one case's mode bits and time from leaking into the
        // next.
        zt620a_tuning_sample_t s;
        s.has_output_modes = true;
        s.output_modes = c.modes;
        s.time = c.time;
        EXPECT_EQ(Zt620ATuningModeOk(s, c.output, c.by_cooling, c.start), c.ok) << c.name;
    }
    // This sample is old enough and its bits would fail a heating run, so only the flag left at
    // its default can make the check pass.
    zt620a_tuning_sample_t unknown;
    unknown.time = 5000;
    unknown.output_modes = 0x7F; // not carried: the check cannot fail
    EXPECT_TRUE(Zt620ATuningModeOk(unknown, ZT620A_TUNE_HEATING, false, 1000));

    // The first number is the run this client was given, the second the counter in the
    // controller's record, which is a signed 16-bit field. The run holds as long as the counter is
    // not above it.
    struct run_case {
        uint16_t run;
        int16_t live;
        bool ok;
    };
    // The pair 5 and -1 shows why the sign matters: as signed numbers 5 is the larger and the run
    // would pass, but -1 read as unsigned is 65535, a newer run, so it must fail.
    const run_case runs[] = {{7, 7, true}, {8, 7, true}, {7, 8, false},
                             // Compared as unsigned 16-bit numbers.
                             {0x8000, -32768, true}, {0xFFFF, -1, true}, {5, -1, false}};
    for (const run_case &c : runs)
        EXPECT_EQ(Zt620ATuningRunOk(c.run, c.live), c.ok) << c.run << " " << c.live;
}

TEST(Zt620ATuningRules, ManualLevelsFitTheTestedOutput)
{
    // The four levels are heating, cooling, humidifying and drying, in the order of the call. The
    // box is the user's request for drying by cooling, while by_cooling is what the check decides
    // is in effect. A refused value of 0 means the levels fit.
    struct fit_case {
        const char *name;
        int output, h, c, u, d;
        bool box;
        unsigned refused;
        bool by_cooling;
    };
    // With the box set, a heating or drying test needs equal cooling and drying levels: 20 and 20
    // pass, 20 and 30 are refused. For CO2 the box has no effect, so by_cooling comes back false
    // although the box is set.
    const fit_case cases[] = {
        {"heating with drying and cooling 0", ZT620A_TUNE_HEATING, 30, 0, 20, 0, false, 0, false},
        {"heating over cooling without humidifying", ZT620A_TUNE_HEATING, 30, 10, 0, 5, false, 0, false},
        {"heating with humidifying and cooling", ZT620A_TUNE_HEATING, 30, 10, 20, 0, false,
         vqxw::IDS_ZT620A_TUNE_FIT_HEATING, false},
        {"heating by cooling", ZT620A_TUNE_HEATING, 10, 20, 0, 20, true, 0, true},
        {"heating refused with the box", ZT620A_TUNE_HEATING, 10, 20, 0, 30, true,
         vqxw::IDS_ZT620A_TUNE_FIT_HEATING_BOX, false},
        {"cooling", ZT620A_TUNE_COOLING, 0, 40, 30, 0, false, 0, false},
        {"cooling with heating", ZT620A_TUNE_COOLING, 5, 40, 0, 0, false,
         vqxw::IDS_ZT620A_TUNE_FIT_COOLING, false},
        {"humidifying with heating only", ZT620A_TUNE_HUMIDIFYING, 20, 0, 30, 0, false, 0, false},
        {"humidifying with heating and cooling", ZT620A_TUNE_HUMIDIFYING, 20, 10, 30, 0, false,
         vqxw::IDS_ZT620A_TUNE_FIT_HUMIDIFYING, false},
        {"humidifying with drying", ZT620A_TUNE_HUMIDIFYING, 0, 0, 30, 5, false,
         vqxw::IDS_ZT620A_TUNE_FIT_HUMIDIFYING, false},
        {"drying by cooling", ZT620A_TUNE_DRYING, 10, 40, 0, 40, true, 0, true},
        {"drying by cooling, cooling unequal", ZT620A_TUNE_DRYING, 10, 30, 0, 40, true,
         vqxw::IDS_ZT620A_TUNE_FIT_DRYING_BOX, false},
        {"drying", ZT620A_TUNE_DRYING, 10, 30, 0, 40, false, 0, false},
        {"drying with humidifying", ZT620A_TUNE_DRYING, 0, 0, 5, 40, false,
         vqxw::IDS_ZT620A_TUNE_FIT_DRYING, false},
        {"co2", ZT620A_TUNE_CO2, 50, 50, 50, 50, true, 0, false},
        {"no output", -1, 0, 0, 0, 0, false, vqxw::IDS_ZT620A_TUNE_CHOOSE_OUTPUT, false},
    };
    for (const fit_case &c : cases) {
        // Preset to the opposite of the expected answer, so the case passes only if the check
        // writes the result, on a refusal too.
        bool by_cooling = !c.by_cooling;
        EXPECT_EQ(Zt620ATuningLevelsCheck(c.output, c.h, c.c, c.u, c.d, c.box, &by_cooling), c.refused)
            << c.name;
        EXPECT_EQ(by_cooling, c.by_cooling) << c.name;
    }
}

TEST(Zt620ATuningRules, OneEndMessage)
{
    // An end is described by a result number and several flags that can be set together; a message
    // of 0 means that nothing is shown to the user.
    struct end_case {
        const char *name;
        zt620a_tuning_end_t end;
        unsigned message;
    };
    // Builds an end from its flags. The mode flag comes last with a default because just one case
    // needs it.
    const auto e = [](int result, bool aborted, bool timed_out, bool taken_over, bool mode = false) {
        zt620a_tuning_end_t r;
        r.result = result;
        r.aborted = aborted;
        r.timed_out = timed_out;
        r.taken_over = taken_over;
        r.mode_changed = mode;
        return r;
    };
    // The two aborted cases share result 7 and differ only in the timeout flag, which alone brings
    // up a message. Result 11 has no text of its own and must stay quiet instead of loading some
    // other string.
    const end_case cases[] = {
        {"success", e(10, false, false, false), 0},
        {"aborted", e(7, true, false, false), 0},
        {"aborted and timed out", e(7, true, true, false), vqxw::IDS_ZT620A_TUNE_TIMED_OUT},
        {"taken over", e(-1, false, false, true), vqxw::IDS_ZT620A_TUNE_TAKEN_OVER},
        {"below the minimum", e(1, false, false, false), vqxw::IDS_ZT620A_TUNE_STATUS_1},
        {"stopped", e(3, false, false, false), vqxw::IDS_ZT620A_TUNE_STATUS_3},
        {"mode changed", e(-1, false, false, false, true), vqxw::IDS_ZT620A_TUNE_MODE_CHANGED},
        {"unknown status", e(11, false, false, false), 0},
    };
    for (const end_case &c : cases)
        EXPECT_EQ(Zt620ATuningEndMessage(c.end), c.message) << c.name;
    // Only the silent flag and the result are set here; the other flags keep their defaults.
    zt620a_tuning_end_t silent;
    silent.silent = true;
    silent.result = 0;
    EXPECT_EQ(Zt620ATuningEndMessage(silent), 0u);
}

TEST(Zt620ATuningRules, NumbersAsTyped)
{
    // The comma flag says whether a comma counts as the decimal separator for the field being
    // read.
    struct number_case {
        const char *text;
        bool comma;
        double value;
    };
    // Reading stops at the first character that does not belong to the number, so "15,5" without
    // the comma rule is 15. Text with no number gives 0, and so does an overflowing "1e999", so no
    // infinity reaches the settings.
    const number_case cases[] = {
        {"15,5", false, 15.0}, {"15,5", true, 15.5}, {"1.0", false, 1.0}, {"", true, 0.0},
        {" 2.5", false, 2.5},  {"-3", false, -3.0},  {"abc", true, 0.0},  {"1e999", false, 0.0},
    };
    for (const number_case &c : cases)
        EXPECT_DOUBLE_EQ(Zt620ATuningNumber(QString::fromUtf8(c.text), c.comma), c.value) << c.text;
}

// ---- The view ----

template <class T> using scripted = device_test::scripted<T>;


// The view under test with its controller swapped. Its destructor has to end the run itself: once
// the base destructor runs, a virtual call no longer reaches the Controller() override below.
class tune_view_probe : public CViewZT620ATuning {
public:
    using CViewZT620ATuning::CViewZT620ATuning;
    // A run still going (a test that stopped early) ends while the test's controller answers:
    // the view's own destructor would send the run's end to the site's device instead.
    ~tune_view_probe() override { EndExperiment(); }
    CDeviceZT620A *Controller() const override { return controller; }
    // Not owned. The fixture's view factory sets it right after construction, so it is null only
    // while the constructor runs.
    CDeviceZT620A *controller = nullptr;
};

// A zeroed settings record, so a field that a test does not set reads as 0. The layout 8 matches
// the one in the data record that publish() sends out.
zt620a_settings_t tune_settings_record()
{
    zt620a_settings_t s;
    std::memset(&s, 0, sizeof s);
    s.layout = 8;
    s.gen_b = 10;
    return s;
}

// One site with one device, a scripted controller in its place and a view whose worker moves only
// when second() lets it. The members from clock_ down are the simulated world: a test changes
// them, and publish() turns them into the record the view reads.
class Zt620ATuningView : public ::testing::Test {
protected:
    Zt620ATuningView()
    {
        // The id has to be set before a document is opened, because open() names the device as
        // "7:1" with this number in front.
        s_.site.SetId(7);
        sites_ = {&s_.site};
        // The lambda captures nothing, which is why sites_ is a static member.
        SiteDocumentsSetSites([] { return sites_; });
        s_.parts.MenuOf(s_.site)->CreateDevices();
        area_.resize(1000, 700);
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewZT620ATuning");
        // The factory runs each time a document is opened, so tests that reopen the view get a new
        // probe. Each one is tied to the same scripted controller and put under the gate, with the
        // test's clock in place of real time.
        DeviceViewSetTemplate(
            tpl,
            [this](CDocDevice &doc) -> CViewDeviceData * {
                auto *v = new tune_view_probe(doc);
                v->controller = &a_;
                gate_.hold(*v, [this] { return clock_.load(); });
                return v;
            },
            [this] { return &area_; });
        template_ = docs_.add(std::move(tpl));
        // Each run reads the settings record, so a default answer stands ready here; the CO2 test
        // replaces it with its own.
        a_.replies[ZT620_FN_SETTINGS_READ] = device_test::reply(tune_settings_record());
        // After a zero byte comes the run number in little-endian order, 07 00, which is run 7.
        // The length is given because the bytes contain zeros.
        a_.replies[ZT620A_FN_TUNING_BEGIN] =
            device_test::raw(device_test::framed(std::string("\x00\x07\x00", 3)));
        // The first record must be there before a view opens, since a start looks at the run state
        // it carries.
        publish();
    }
    ~Zt620ATuningView() override
    {
        // Closing comes first because members die in reverse order: the gate is declared after the
        // document registry and would be gone before the views that it holds.
        docs_.close_all_documents(false);
        sites_.clear();
        // The site source is global and outlives this fixture, so it must not keep serving the
        // list to a later test.
        SiteDocumentsSetSites(nullptr);
    }
    // Opens the device's document and returns its first view. The result is null if nothing opened
    // or the view is of another class, so callers assert on it before use. The registry's document
    // keeps the view; the caller must not delete it.
    tune_view_probe *open()
    {
        vqxw::document *doc = docs_.open_document(template_, QStringLiteral("7:1"));
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<tune_view_probe *>(doc->views().front());
    }

    // The current record: the room's temperature and the heater's level, the run on the
    // controller.
    void publish(bool valid = true)
    {
        zt620a_data_t d;
        std::memset(&d, 0, sizeof d);
        d.ident.app_state = 0;
        d.ident.model = 'A';
        d.ident.layout = 8;
        // The record's clock is separate from clock_, which times the worker; second() moves both
        // by one.
        d.state.clock = record_time_;
        d.state.values[ZT620A_T_AIR] = room_;
        // Without the valid flag the record still arrives with a fresh time and a number in it, so
        // the gap test loses only the value, not the connection.
        d.state.valid[ZT620A_T_AIR] = valid ? 1 : 0;
        d.state.heating = static_cast<uint8_t>(level_);
        d.tuning_state = tuning_state_;
        d.tuning_counter = run_;
        climate_device_test::publish(s_.library[1], d);
    }
    // The heater's level the controller was told last (its settings record's manual value).
    int told_level() const
    {
        const device_test::call *w = a_.last(ZT620_FN_SETTINGS_WRITE);
        // With no settings written since the calls were last cleared, the heater stays where it
        // was. Tests that clear the calls between runs therefore do not make the room jump.
        if (w == nullptr)
            return level_;
        return zt620_get(w->as<zt620a_settings_t>(), zt620a_fields::man_out_heater);
    }
    // Serves the view's messages until the predicate holds (bounded in count and time).
    template <class Pred> bool pump_until(Pred pred) { return zt620a_tune_pump_until(pred, 60s, 6000000); }
    // One second of the run: the worker parked in its pause, the room moved on, the record
    // published and the view refreshed, then the tick that lets the worker and the sampling go.
    bool second(tune_view_probe *v, bool valid = true)
    {
        // Both the worker and the sampling must be parked before the world changes, otherwise one
        // of them could read half of the old second and half of the new. A finished run never
        // parks again, so it ends the wait as well.
        if (!pump_until([&] {
                return (gate_.worker_parked() && gate_.phase_parked(v->Tuning())) ||
                       v->Experiment().IsFinished();
            }))
            return false;
        // The wait also succeeds when the run is over. Returning false here, before anything
        // moves, keeps the callers' count of seconds exact.
        if (v->Experiment().IsFinished())
            return false;
        // The level is read back from what the view wrote, which closes the loop: the experiment's
        // own step is what warms the room.
        level_ = told_level();
        const int target = 200 + 2 * level_; // tenths of °C: 20 °C + 0.2 °C per percent
        // A quarter of the distance is closed each second. After the step to 40 the target is 280
        // and the room goes 260, 265, 268, 271, 273 and so on to 277, where a quarter of 3 rounds
        // to 0. The curve therefore becomes exactly flat, as settling needs.
        room_ = static_cast<int16_t>(room_ + (target - room_) / 4);
        ++record_time_;
        clock_ += 1;
        publish(valid);
        // The view has to take in the new record before the gate opens; in the other order the
        // worker would wake to last second's data.
        vqxw::send_message(v, vqxw::WM_DATA_CHANGED);
        gate_.advance();
        return true;
    }
    // The settings page filled for a heating run at level 30.
    void fill_heating(tune_view_probe *v)
    {
        // The level of 30 matches the fixture's starting room of 26 degrees, so the run begins in
        // balance. The limits of 15 and 35 leave room for the rise to 27.7.
        CViewZT620ATuningPageSettings *p = v->SettingsPage();
        p->Output()->setCurrentIndex(ZT620A_TUNE_HEATING);
        p->Edit(CViewZT620ATuningPageSettings::IDC_BAND)->setText(QStringLiteral("0,5"));
        p->Edit(CViewZT620ATuningPageSettings::IDC_STABLE)->setText(QStringLiteral("1"));
        p->Edit(CViewZT620ATuningPageSettings::IDC_STEP)->setText(QStringLiteral("10"));
        p->Edit(CViewZT620ATuningPageSettings::IDC_MAX_TIME)->setText(QStringLiteral("120"));
        p->Edit(CViewZT620ATuningPageSettings::IDC_MINIMUM)->setText(QStringLiteral("15"));
        p->Edit(CViewZT620ATuningPageSettings::IDC_MAXIMUM)->setText(QStringLiteral("35"));
        // An empty level is refused for a heating run, so the unused ones need an explicit 0. The
        // heating level is then set over its 0.
        for (unsigned id : CViewZT620ATuningPageSettings::IDC_LEVELS)
            p->Edit(id)->setText(QStringLiteral("0"));
        p->Edit(CViewZT620ATuningPageSettings::IDC_LEVELS[0])->setText(QStringLiteral("30"));
    }
    // Keeps only the begin and end requests, in order. Settings reads and writes also go out
    // during a run, and their number is not what these tests check.
    std::vector<int> tuning_calls() const
    {
        std::vector<int> out;
        for (int f : a_.functions())
            if (f == ZT620A_FN_TUNING_BEGIN || f == ZT620A_FN_TUNING_END)
                out.push_back(f);
        return out;
    }
    // The texts are turned into standard strings so that a failed comparison prints them readably.
    static std::vector<std::string> texts(const vqxw::message_box_script &boxes)
    {
        std::vector<std::string> out;
        for (const auto &b : boxes.boxes())
            out.push_back(b.text.toStdString());
        return out;
    }
    // A list of one, so comparing it with texts() also proves that exactly one box was shown.
    static std::vector<std::string> text_of(unsigned id) { return {vqxw::load_string(id).toStdString()}; }

    static inline std::vector<CSite *> sites_;
    device_test::offline_site<> s_{{{1, "ZT620A"}}};
    // Built from s_, so it has to stay declared after it.
    scripted<CDeviceZT620A> a_{s_.library[1], &s_.site};
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
    vqxw::doc_template *template_ = nullptr;
    zt620a_tune_lockstep gate_;
    // Atomic because the gate's clock callback may be called from the worker's thread while the
    // test moves the time on.
    std::atomic<int64_t> clock_{1000000};
    uint32_t record_time_ = 1700000000u;
    // Tenths of a degree; 260 is the room model's rest point at level 30, 200 + 2 * 30.
    int16_t room_ = 260;
    int level_ = 30;
    // With state 5 a start goes ahead without asking; the take-over test sets 2, for which the
    // view asks first.
    uint8_t tuning_state_ = 5;
    // One below the 7 that the begin request is answered with, so our run counts as the newest
    // until a test raises this.
    int16_t run_ = 6;
};

TEST_F(Zt620ATuningView, HeatingRunSettlesStepsEndsAndWritesTheSettings)
{
    tune_view_probe *v = open();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->Button(CViewZT620ATuning::IDC_START)->isEnabled());
    EXPECT_FALSE(v->Button(CViewZT620ATuning::IDC_STOP)->isEnabled());
    fill_heating(v);
    // The script takes the message boxes while it is alive. It is made before the start so that a
    // box from any stage of the run is recorded.
    vqxw::message_box_script boxes;
    v->OnStart();
    ASSERT_TRUE(v->IsRunning());
    EXPECT_FALSE(v->Button(CViewZT620ATuning::IDC_START)->isEnabled());
    EXPECT_TRUE(v->Button(CViewZT620ATuning::IDC_STOP)->isEnabled());
    EXPECT_EQ(v->Sheet()->currentIndex(), 1);
    EXPECT_TRUE(v->SettingsPage()->Edit(CViewZT620ATuningPageSettings::IDC_BAND)->isReadOnly());
    int seconds = 0;
    // The stable time alone is 600 simulated seconds, so the run needs many rounds. The bound of
    // 1500 stops a run that would never settle.
    while (seconds < 1500 && second(v))
        ++seconds;
    // The experiment can be finished before the view has handled its end, so the remaining
    // messages are served before anything is checked.
    ASSERT_TRUE(pump_until([&] { return !v->IsRunning(); }))
        << seconds << " s, tuning status " << v->Tuning().GetStatus() << ", room " << room_
        << ", level " << level_;
    // The run: begun with the maximum duration plus a minute, the outputs held at their levels,
    // the step from 30 up by 10, the end.
    ASSERT_NE(a_.last(ZT620A_FN_TUNING_BEGIN), nullptr);
    // The duration follows the first byte in little-endian order: 5c 1c is 0x1c5c, 7260 seconds,
    // made of 120 minutes or 7200 plus 60.
    EXPECT_EQ(a_.last(ZT620A_FN_TUNING_BEGIN)->request,
              device_test::framed(std::string("\x00\x5c\x1c\0\0", 5)));
    EXPECT_EQ(v->Experiment().Run(), 7);
    EXPECT_EQ(tuning_calls(), (std::vector<int>{ZT620A_FN_TUNING_BEGIN, ZT620A_FN_TUNING_END}));
    EXPECT_EQ(told_level(), 40);
    EXPECT_EQ(v->Tuning().GetStatus(), CAutoTuning::status_response_settled);
    // The computation's report, the PID settings shown.
    ASSERT_TRUE(pump_until([&] {
        return !v->ResultsPage()->IsComputing() &&
               !v->ResultsPage()->Edit(CViewZT620ATuningPageResults::IDC_KP)->text().isEmpty();
    }));
    EXPECT_TRUE(v->Button(CViewZT620ATuning::IDC_START)->isEnabled());
    EXPECT_FALSE(v->SettingsPage()->Edit(CViewZT620ATuningPageSettings::IDC_BAND)->isReadOnly());
    EXPECT_EQ(texts(boxes), std::vector<std::string>{});
    // Accepted: Kp, Ti and Td written into the heating loop through the settings record.
    CViewZT620ATuningPageResults *r = v->ResultsPage();
    r->Edit(CViewZT620ATuningPageResults::IDC_KP)->setText(QStringLiteral("2,5"));
    r->Edit(CViewZT620ATuningPageResults::IDC_TI)->setText(QStringLiteral("120"));
    r->Edit(CViewZT620ATuningPageResults::IDC_TD)->setText(QStringLiteral("30"));
    // Cleared so that the next check sees only what the acceptance sends.
    a_.sent.clear();
    r->OnAccept();
    // The record is read first and then written back, so settings other than the three PID values
    // keep what the controller holds.
    ASSERT_EQ(a_.functions(), (std::vector<int>{ZT620_FN_SETTINGS_READ, ZT620_FN_SETTINGS_WRITE}));
    const zt620a_settings_t written = a_.last(ZT620_FN_SETTINGS_WRITE)->as<zt620a_settings_t>();
    // Kp is stored in hundredths, so 2.5 becomes 250, while Ti and Td are stored as typed.
    EXPECT_EQ(zt620_get(written, zt620a_fields::pid_t_kp_up), 250);
    EXPECT_EQ(zt620_get(written, zt620a_fields::pid_t_ti_up), 120);
    EXPECT_EQ(zt620_get(written, zt620a_fields::pid_t_td_up), 30);
    // Out of range: refused with its message, nothing written.
    struct refusal_case {
        const char *kp, *ti, *td;
        unsigned message;
    };
    // The values are checked in the order Kp, Ti, Td. The last two rows use 0.01, the smallest Kp
    // that passes, so that the refusal comes from the field after it.
    const refusal_case refusals[] = {
        {"0.009", "1", "1", vqxw::IDS_ZT620A_TUNE_KP_RANGE},
        {"100", "1", "1", vqxw::IDS_ZT620A_TUNE_KP_RANGE},
        {"0.01", "10000", "1", vqxw::IDS_ZT620A_TUNE_TI_RANGE},
        {"0.01", "1", "-1", vqxw::IDS_ZT620A_TUNE_TD_RANGE},
    };
    for (const refusal_case &c : refusals) {
        vqxw::message_box_script refused;
        a_.sent.clear();
        r->Edit(CViewZT620ATuningPageResults::IDC_KP)->setText(QString::fromUtf8(c.kp));
        r->Edit(CViewZT620ATuningPageResults::IDC_TI)->setText(QString::fromUtf8(c.ti));
        r->Edit(CViewZT620ATuningPageResults::IDC_TD)->setText(QString::fromUtf8(c.td));
        r->OnAccept();
        // Not even the read goes out: the range check comes before any request.
        EXPECT_TRUE(a_.sent.empty()) << c.kp;
        EXPECT_EQ(texts(refused), text_of(c.message)) << c.kp;
    }
}

TEST_F(Zt620ATuningView, DataGapAbortsWithOneMessageAndOneEnd)
{
    // The three cases differ in whether a valid value was there at the start and how many
    // followed, which decides how long the run waits for another.
    struct gap_case {
        const char *name;
        bool valid_at_start; // the record the start finds
        int valid_seconds;   // valid values before the gap
    };
    const gap_case cases[] = {{"no valid value after the start", true, 0},
                              {"no valid value at all", false, 0},
                              {"31 s without a valid value", true, 5}};
    for (const gap_case &c : cases) {
        a_.sent.clear();
        // Published before the view opens, so the start finds the record this case describes and
        // not the one left by the case before.
        publish(c.valid_at_start);
        tune_view_probe *v = open();
        ASSERT_NE(v, nullptr) << c.name;
        fill_heating(v);
        vqxw::message_box_script boxes;
        v->OnStart();
        // Counts only the seconds without a value; the valid ones before them run in their own
        // loop.
        int seconds = 0;
        for (int i = 0; i < c.valid_seconds; ++i)
            ASSERT_TRUE(second(v, true)) << c.name;
        // The limit of 40 lies above the expected 31, so a run that fails to stop shows up as a
        // wrong count and not as a hang.
        while (seconds < 40 && second(v, false))
            ++seconds;
        ASSERT_TRUE(pump_until([&] { return !v->IsRunning() && v->Button(CViewZT620ATuning::IDC_START)->isEnabled(); }))
            << c.name;
        // The first refresh without a value ends a run that never had one; else the 31st second.
        EXPECT_EQ(seconds, c.valid_seconds == 0 ? 1 : 31) << c.name;
        EXPECT_EQ(texts(boxes), text_of(vqxw::IDS_ZT620A_TUNE_DATA_GAP))
            << c.name;
        EXPECT_EQ(tuning_calls(), (std::vector<int>{ZT620A_FN_TUNING_BEGIN, ZT620A_FN_TUNING_END}))
            << c.name;
        // The next case needs a fresh view, because a view that stayed open would bring its
        // finished experiment along.
        docs_.close_all_documents(false);
    }
}

TEST_F(Zt620ATuningView, AnotherClientsNewerRunEndsOursWithoutAnEndRequest)
{
    tune_view_probe *v = open();
    ASSERT_NE(v, nullptr);
    fill_heating(v);
    vqxw::message_box_script boxes;
    v->OnStart();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(second(v));
    // The next published record carries this counter, and 7 against 8 fails the run check.
    run_ = 8; // newer than our 7
    // The body is empty because second() does the work; it returns false once the run has ended,
    // and a few seconds are enough for that.
    for (int i = 0; i < 5 && second(v); ++i) {
    }
    ASSERT_TRUE(pump_until([&] { return v->Button(CViewZT620ATuning::IDC_START)->isEnabled(); }));
    // An end request here would stop the other client's run, so only our own begin may appear.
    EXPECT_EQ(tuning_calls(), (std::vector<int>{ZT620A_FN_TUNING_BEGIN}));
    EXPECT_EQ(texts(boxes), text_of(vqxw::IDS_ZT620A_TUNE_TAKEN_OVER));
}

TEST_F(Zt620ATuningView, StartAsksBeforeEndingARunningOne)
{
    tuning_state_ = 2;
    publish();
    tune_view_probe *v = open();
    ASSERT_NE(v, nullptr);
    fill_heating(v);
    {
        // Answering No must leave the controller alone: no request at all goes out and no run
        // starts.
        vqxw::message_box_script boxes{vqxw::IDNO};
        v->OnStart();
        EXPECT_FALSE(v->IsRunning());
        EXPECT_TRUE(a_.sent.empty());
        EXPECT_EQ(texts(boxes), text_of(vqxw::IDS_ZT620A_TUNE_Q_TAKE_OVER));
    }
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        v->OnStart();
        EXPECT_TRUE(v->IsRunning());
        ASSERT_FALSE(a_.sent.empty());
        // The old run is ended before anything else is sent, so the begin that follows finds the
        // controller free.
        EXPECT_EQ(a_.sent.front().function, ZT620A_FN_TUNING_END);
    }
    vqxw::message_box_script closing{vqxw::IDYES};
    // Closing during a run asks too; with Yes the message returns 0 and the run is already over
    // when it does.
    EXPECT_EQ(vqxw::send_message(v, vqxw::WM_QUERY_CLOSE_VIEW), 0);
    EXPECT_FALSE(v->IsRunning());
}

TEST_F(Zt620ATuningView, Co2RunItsModeCannotMakeEndsAtOnce)
{
    struct co2_case {
        int mode, period;
    };
    // Mode 1 fails only through its period of 0, while modes 0 and 2 fail with a period of 100.
    // Each must end before a begin request and without a message box.
    for (const co2_case &c : {co2_case{0, 100}, co2_case{1, 0}, co2_case{2, 100}}) {
        zt620a_settings_t settings = tune_settings_record();
        zt620_set(settings, zt620a_fields::co2_mode, c.mode);
        zt620_set(settings, zt620a_fields::co2_tx, c.period);
        // The view learns the mode from the settings it reads, so the answer is replaced before
        // the start.
        a_.replies[ZT620_FN_SETTINGS_READ] = device_test::reply(settings);
        a_.sent.clear();
        tune_view_probe *v = open();
        ASSERT_NE(v, nullptr);
        CViewZT620ATuningPageSettings *p = v->SettingsPage();
        p->Output()->setCurrentIndex(ZT620A_TUNE_CO2);
        // Levels 5 and 6 are the ones a CO2 run needs; the others may stay empty.
        p->Edit(CViewZT620ATuningPageSettings::IDC_LEVELS[5])->setText(QStringLiteral("20"));
        p->Edit(CViewZT620ATuningPageSettings::IDC_LEVELS[6])->setText(QStringLiteral("30"));
        vqxw::message_box_script boxes;
        v->OnStart();
        ASSERT_TRUE(pump_until([&] { return v->Button(CViewZT620ATuning::IDC_START)->isEnabled(); }))
            << c.mode;
        EXPECT_TRUE(tuning_calls().empty()) << c.mode;
        EXPECT_TRUE(boxes.boxes().empty()) << c.mode;
        docs_.close_all_documents(false);
    }
}

TEST_F(Zt620ATuningView, SettingsPageRefusals)
{
    tune_view_probe *v = open();
    ASSERT_NE(v, nullptr);
    CViewZT620ATuningPageSettings *p = v->SettingsPage();
    struct refusal_case {
        const char *name;
        int output;
        unsigned control; // emptied or set to the text
        const char *text;
        unsigned message;
    };
    // Index 0 is the heating level, 5 the ventilation and 7 the pre-heater.
    const unsigned L0 = CViewZT620ATuningPageSettings::IDC_LEVELS[0];
    const unsigned L5 = CViewZT620ATuningPageSettings::IDC_LEVELS[5];
    const unsigned L7 = CViewZT620ATuningPageSettings::IDC_LEVELS[7];
    const refusal_case cases[] = {
        {"band 0", 0, CViewZT620ATuningPageSettings::IDC_BAND, "0", vqxw::IDS_ZT620A_TUNE_NEED_BAND},
        {"stable time empty", 0, CViewZT620ATuningPageSettings::IDC_STABLE, "", vqxw::IDS_ZT620A_TUNE_NEED_STABLE_TIME},
        {"step 0", 0, CViewZT620ATuningPageSettings::IDC_STEP, "0", vqxw::IDS_ZT620A_TUNE_NEED_STEP},
        {"minimum empty", 0, CViewZT620ATuningPageSettings::IDC_MINIMUM, "", vqxw::IDS_ZT620A_TUNE_NEED_MINIMUM},
        {"maximum empty", 0, CViewZT620ATuningPageSettings::IDC_MAXIMUM, "", vqxw::IDS_ZT620A_TUNE_NEED_MAXIMUM},
        {"duration 0", 0, CViewZT620ATuningPageSettings::IDC_MAX_TIME, "0", vqxw::IDS_ZT620A_TUNE_NEED_MAX_TIME},
        {"heating level empty", 0, L0, "", vqxw::IDS_ZT620A_TUNE_NEED_LEVEL_0},
        {"pre-heater level empty", 0, L7, "", vqxw::IDS_ZT620A_TUNE_NEED_LEVEL_7},
        {"co2 ventilation empty", 4, L5, "", vqxw::IDS_ZT620A_TUNE_NEED_LEVEL_5},
        {"levels that do not fit", 1, L0, "5", vqxw::IDS_ZT620A_TUNE_FIT_COOLING},
    };
    for (const refusal_case &c : cases) {
        // Each case starts from a page that would be accepted, so the one changed field is the
        // only cause of the refusal.
        fill_heating(v);
        // Set after the filling, which itself selects heating.
        p->Output()->setCurrentIndex(c.output);
        if (c.output == ZT620A_TUNE_CO2)
            p->Edit(CViewZT620ATuningPageSettings::IDC_LEVELS[6])->setText(QStringLiteral("1"));
        // Choosing another output can empty level fields, so they are filled again here. For CO2
        // only levels 5 and 6 are, since the rest are optional.
        for (unsigned id : CViewZT620ATuningPageSettings::IDC_LEVELS)
            if (c.output != ZT620A_TUNE_CO2 || id == L5 || id == CViewZT620ATuningPageSettings::IDC_LEVELS[6])
                if (p->Edit(id)->text().isEmpty())
                    p->Edit(id)->setText(QStringLiteral("0"));
        // Comes last so that the filling above cannot undo it: an emptied level 5 would otherwise
        // be set back to 0.
        p->Edit(c.control)->setText(QString::fromUtf8(c.text));
        vqxw::message_box_script boxes;
        zt620a_tuning_settings_t s;
        EXPECT_FALSE(p->ReadSettings(s)) << c.name;
        EXPECT_EQ(texts(boxes), text_of(c.message)) << c.name;
    }
    // Accepted: the minimum read as typed (15,5 is 15), the band with its comma, the times in
    // seconds, drying by cooling in effect, the CO2 levels optional.
    fill_heating(v);
    p->Output()->setCurrentIndex(ZT620A_TUNE_DRYING);
    p->Edit(CViewZT620ATuningPageSettings::IDC_MINIMUM)->setText(QStringLiteral("15,5"));
    p->Edit(CViewZT620ATuningPageSettings::IDC_BAND)->setText(QStringLiteral("1,5"));
    // Drying by cooling needs equal cooling and drying levels, hence 40 in both; unequal ones
    // would be refused.
    p->Edit(CViewZT620ATuningPageSettings::IDC_LEVELS[1])->setText(QStringLiteral("40"));
    p->Edit(CViewZT620ATuningPageSettings::IDC_LEVELS[3])->setText(QStringLiteral("40"));
    p->Control<QAbstractButton>(CViewZT620ATuningPageSettings::IDC_BY_COOLING)->setChecked(true);
    zt620a_tuning_settings_t s;
    vqxw::message_box_script none;
    ASSERT_TRUE(p->ReadSettings(s));
    EXPECT_FLOAT_EQ(s.minimum, 15.0f);
    EXPECT_FLOAT_EQ(s.band, 1.5f);
    // The page still holds the "1" and "120" typed by fill_heating(): the stable time of 1 becomes
    // 600 seconds and the 120 minutes become 7200.
    EXPECT_EQ(s.stable_seconds, 600);
    EXPECT_EQ(s.max_seconds, 7200);
    EXPECT_TRUE(s.by_cooling);
    EXPECT_TRUE(none.boxes().empty());
    p->Output()->setCurrentIndex(ZT620A_TUNE_CO2);
    p->Edit(L5)->setText(QStringLiteral("20"));
    p->Edit(CViewZT620ATuningPageSettings::IDC_LEVELS[6])->setText(QStringLiteral("30"));
    EXPECT_TRUE(p->Edit(L0)->text().isEmpty());
    ASSERT_TRUE(p->ReadSettings(s));
    // A level left empty is marked as not manual, so the run can tell it from a typed 0; a filled
    // one is marked 1.
    EXPECT_EQ(s.manual[0], 0);
    EXPECT_EQ(s.manual[5], 1);
    EXPECT_EQ(s.level[6], 30);
}

TEST_F(Zt620ATuningView, AveragesFillTheLevels)
{
    tune_view_probe *v = open();
    ASSERT_NE(v, nullptr);
    CViewZT620ATuningPageSettings *p = v->SettingsPage();
    // The reply starts with one byte for each of the eight levels, here 1 to 8, so that a level
    // landing in the wrong field shows up.
    std::string averages("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    averages += std::string("\x2c\x01", 2);
    a_.replies[ZT620A_FN_AVERAGES] = device_test::raw(device_test::framed(averages));
    // A period of 0 is not usable; the page is expected to put 60 in its place and to ask with
    // that.
    p->Edit(CViewZT620ATuningPageSettings::IDC_AVERAGE_PERIOD)->setText(QStringLiteral("0"));
    vqxw::message_box_script boxes;
    p->OnAverages();
    EXPECT_EQ(p->Edit(CViewZT620ATuningPageSettings::IDC_AVERAGE_PERIOD)->text(), QStringLiteral("60"));
    // 60 minutes asked for in seconds.
    EXPECT_EQ(a_.last(ZT620A_FN_AVERAGES)->request, device_test::framed(std::string("\x10\x0e\0\0", 4)));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(p->Edit(CViewZT620ATuningPageSettings::IDC_LEVELS[i])->text(), QString::number(i + 1));
    // Three bytes are too few for eight levels. The fields must then be emptied, so that the
    // averages of the earlier request are not taken for new ones.
    a_.replies[ZT620A_FN_AVERAGES] = device_test::raw(device_test::framed(std::string(3, '\0')));
    p->OnAverages();
    for (unsigned id : CViewZT620ATuningPageSettings::IDC_LEVELS)
        EXPECT_TRUE(p->Edit(id)->text().isEmpty());
}

TEST_F(Zt620ATuningView, StartAndCloseFiftyTimesWithoutDeadlock)
{
    // Real time, not the test's clock. The loop stops at the deadline and the last check then
    // fails, so slow rounds are reported.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    for (int i = 0; i < 50 && std::chrono::steady_clock::now() < deadline; ++i) {
        a_.sent.clear();
        tune_view_probe *v = open();
        ASSERT_NE(v, nullptr) << i;
        fill_heating(v);
        vqxw::message_box_script boxes{vqxw::IDYES};
        v->OnStart();
        ASSERT_TRUE(v->IsRunning()) << i;
        // Even rounds close right after the start, wherever the worker happens to be. Odd rounds
        // let one second pass first, so their run has certainly begun and both requests must have
        // been sent.
        if (i % 2 == 1) {
            ASSERT_TRUE(second(v)) << i;
        }
        // The close asks, then ends the run while the worker may wait on the view.
        EXPECT_EQ(vqxw::send_message(v, vqxw::WM_QUERY_CLOSE_VIEW), 0) << i;
        EXPECT_FALSE(v->IsRunning()) << i;
        // A run begun is ended once; one closed before its start asks nothing of the controller.
        const std::vector<int> calls = tuning_calls();
        EXPECT_TRUE(calls.empty() ||
                    calls == (std::vector<int>{ZT620A_FN_TUNING_BEGIN, ZT620A_FN_TUNING_END}))
            << i;
        if (i % 2 == 1) {
            EXPECT_EQ(calls.size(), 2u) << i;
        }
        docs_.close_all_documents(false);
    }
    EXPECT_LT(std::chrono::steady_clock::now(), deadline);
}

// Under Xvfb: a finished heating run, its measured and output curves drawn in the graph (the
// graph's timer run by the test's seconds), the computed settings shown and the last step bold.
class Zt620ATuningPicture : public Zt620ATuningView {
protected:
    void SetUp() override
    {
        // Skipping in the setup keeps the test's body from running where no picture can be taken.
        if (!vqxc_test::picture_in_process())
            GTEST_SKIP() << vqxc_test::picture_skip_reason;
        vqxc_test::picture_fixed_look();
    }
};

TEST_F(Zt620ATuningPicture, FinishedHeatingRunShowsItsCurvesAndSettings)
{
    // The area has to be on the screen before the view opens in it, since the picture is grabbed
    // from what is really painted.
    ASSERT_TRUE(vqxc_test::picture_show_exposed(area_, QPoint(20, 20), QSize(1100, 720)));
    tune_view_probe *v = open();
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->Frame(), nullptr);
    v->Frame()->showMaximized();
    fill_heating(v);
    vqxw::message_box_script boxes;
    v->OnStart();
    // The graph's timer is called once for each simulated second, so the curves get their points
    // at the pace of the run and not of real time.
    for (int seconds = 0; seconds < 1500 && second(v); ++seconds)
        v->ResultsPage()->Graph()->OnTimer();
    // The picture needs all three: the run over, the computation done and Kp shown. Grabbing
    // earlier would catch a half-filled page.
    ASSERT_TRUE(pump_until([&] {
        return !v->IsRunning() && !v->ResultsPage()->IsComputing() &&
               !v->ResultsPage()->Edit(CViewZT620ATuningPageResults::IDC_KP)->text().isEmpty();
    }));
    const QImage shot = vqxc_test::picture_settled_grab("zt620a_tuning_picture.png");
    ASSERT_FALSE(shot.isNull());
    CAutoTuningGraph *graph = v->ResultsPage()->Graph();
    // The graph's rectangle is in screen coordinates and may reach past the grabbed image, so it
    // is cut to the part that has pixels.
    const QRect area = vqxc_test::picture_global(graph, graph->rect()).intersected(shot.rect());
    for (int channel = 0; channel < 2; ++channel) {
        const QColor colour = CAutoTuningGraphModel::channel_colours[channel];
        // Drawn lines are blended at their edges, so colours within 30 of the channel's count as a
        // match. More than 20 such pixels are asked for, which a few stray ones do not reach.
        EXPECT_GT(vqxc_test::picture_count(shot, area,
                                           [&](QColor c) { return vqxc_test::picture_near(c, colour, 30); }),
                  20)
            << "channel " << channel;
    }
    // Found by its object name, so renaming the control makes this null and stops the test before
    // the font is read.
    QWidget *last_step = v->ResultsPage()->findChild<QWidget *>(QStringLiteral("id2106"));
    ASSERT_NE(last_step, nullptr);
    EXPECT_TRUE(last_step->font().bold());
}

} // namespace
