// The ZT620A self-tuning view and its two pages (zt620a_tuning_view.h).
#include "climate/zt620a_tuning_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "climate/auto_tuning_graph.h"
#include "climate/climate_string_ids.h"
#include "climate/zt620_device.h"
#include "controls/child_frame.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "ui/strings.h"

#include "ui_zt620a_tuning_results.h"
#include "ui_zt620a_tuning_settings.h"
#include "ui_zt620a_tuning_view.h"

namespace {

// A null widget is let through, so callers may pass a label that a form lacks. The font is copied,
// changed and set back, because a widget hands out its font as a constant.
void tune_bold(QWidget *w, bool bold)
{
    if (w == nullptr)
        return;
    QFont f = w->font();
    f.setBold(bold);
    w->setFont(f);
}

// The box carries the message text with an empty title. The result is the id of the button
// pressed, which callers compare with IDYES, so closing the box any other way counts as a refusal.
int tune_box(QWidget *parent, unsigned text, unsigned type)
{
    return vqxw::message_box(parent, vqxw::load_string(text), QString(), type);
}

// The leading integer of a digits edit (atoi).
int tune_int(const QLineEdit *e)
{
    // An absent edit, an empty one and one without leading digits all give 0. The callers' tests
    // for <= 0 therefore also catch a missing entry.
    return e != nullptr ? std::atoi(e->text().toLatin1().constData()) : 0;
}

// Needed where 0 is a legal entry, such as a minimum or a level: tune_int cannot tell "0" from an
// empty edit.
bool tune_empty(const QLineEdit *e) { return e == nullptr || e->text().isEmpty(); }

QString tune_text(const char *format, double v) { return QString::asprintf(format, v); }

} // namespace

// Reads the leading number of the text and ignores what follows it. With comma set, "1,5" gives
// 1.5; without it the reading stops at the comma and gives 1. Text without a number gives 0, and
// so do "inf", "nan" and overflowing values, so callers can compare the result without testing for
// NaN.
double Zt620ATuningNumber(const QString &text, bool comma)
{
    QByteArray bytes = text.toLatin1();
    if (comma)
        bytes.replace(',', '.');
    // strtod in the C locale: the client never changes LC_NUMERIC, so '.' is the point.
    const double v = std::strtod(bytes.constData(), nullptr);
    return std::isfinite(v) ? v : 0.0;
}

// ---- The settings page ----

CViewZT620ATuningPageSettings::CViewZT620ATuningPageSettings(CViewZT620ATuning &view)
    : vqxw::dialog(IDD, nullptr), view_(view), form_(new Ui::CViewZT620ATuningPageSettings)
{
    form_->setupUi(this);
    // changing_ marks index changes made by this page itself; without the test they would ask the
    // question about lost results or overwrite the user's entries.
    connect(form_->id2100, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!changing_)
            OnOutputChanged(index);
    });
    connect(form_->id2136, &QPushButton::clicked, this, [this] { OnAverages(); });
}

CViewZT620ATuningPageSettings::~CViewZT620ATuningPageSettings() = default;

QComboBox *CViewZT620ATuningPageSettings::Output() const { return form_->id2100; }

// Fills the output list and the default entries. The list is left with nothing chosen, and
// ReadSettings refuses to start until an output has been picked.
void CViewZT620ATuningPageSettings::OnInitDialog()
{
    // Adding the first item to an empty combo box selects it, which would run OnOutputChanged for
    // heating. The flag holds until the index is back at -1.
    changing_ = true;
    for (unsigned id : {vqxw::IDS_ZT620A_TUNE_OUT_HEATING, vqxw::IDS_ZT620A_TUNE_OUT_COOLING,
                        vqxw::IDS_ZT620A_TUNE_OUT_HUMIDIFYING, vqxw::IDS_ZT620A_TUNE_OUT_DRYING,
                        vqxw::IDS_ZT620A_TUNE_OUT_CO2})
        form_->id2100->addItem(vqxw::load_string(id));
    form_->id2100->setCurrentIndex(-1);
    changing_ = false;
    tune_bold(form_->id2110, true);
    form_->id2119->setText(QStringLiteral("1.0"));
    form_->id2120->setText(QStringLiteral("10"));
    form_->id2121->setText(QStringLiteral("10"));
    form_->id2141->setText(QStringLiteral("120"));
    vqxw::dialog::OnInitDialog();
}

// Moves the focus to the faulty control before the box opens, so that the user lands there when it
// closes. The result is false in every case, which lets ReadSettings return the call directly.
bool CViewZT620ATuningPageSettings::Refuse(unsigned control, unsigned message)
{
    if (QWidget *w = Control(control))
        w->setFocus();
    tune_box(this, message, vqxw::MB_OK | vqxw::MB_ICONWARNING);
    return false;
}

// Reads and checks the page in one pass, stopping at the first refusal with its message shown. The
// structure is filled as the checks go, so after false it is half new: OnStart passes a copy and
// keeps it only after true. For CO2 the checks of band, settling time, limits and six of the
// levels are skipped, as OnOutputChanged has emptied those edits.
bool CViewZT620ATuningPageSettings::ReadSettings(zt620a_tuning_settings_t &s)
{
    s.cooling_box = form_->id2148->isChecked();
    s.output = form_->id2100->currentIndex();
    s.by_cooling = false;
    const bool co2 = s.output == ZT620A_TUNE_CO2;
    s.co2 = co2;
    s.band = static_cast<float>(Zt620ATuningNumber(form_->id2119->text(), true));
    // Tested after the conversion to float, so that an entry too small for a float counts as no
    // band.
    if (!co2 && !(s.band > 0.0f))
        return Refuse(IDC_BAND, vqxw::IDS_ZT620A_TUNE_NEED_BAND);
    // The page takes minutes and the experiment counts seconds: "10" becomes 600.
    s.stable_seconds = tune_int(form_->id2120) * 60;
    if (!co2 && s.stable_seconds <= 0)
        return Refuse(IDC_STABLE, vqxw::IDS_ZT620A_TUNE_NEED_STABLE_TIME);
    s.step = tune_int(form_->id2121);
    // Unlike the band and the settling time, the step is required for CO2 too, since that run also
    // moves its output.
    if (s.step <= 0)
        return Refuse(IDC_STEP, vqxw::IDS_ZT620A_TUNE_NEED_STEP);
    // Emptiness is tested on the text, because the number alone would read an empty edit as a
    // valid limit of 0.
    if (!co2 && tune_empty(form_->id2123))
        return Refuse(IDC_MINIMUM, vqxw::IDS_ZT620A_TUNE_NEED_MINIMUM);
    s.minimum = static_cast<float>(Zt620ATuningNumber(form_->id2123->text(), false));
    if (!co2 && tune_empty(form_->id2122))
        return Refuse(IDC_MAXIMUM, vqxw::IDS_ZT620A_TUNE_NEED_MAXIMUM);
    s.maximum = static_cast<float>(Zt620ATuningNumber(form_->id2122->text(), false));
    if (co2) {
        // A CO2 run has no limits of its own.
        s.minimum = -1e30f;
        s.maximum = 1e30f;
    }
    // Minutes again: "120" becomes 7200 s. OnStartRun derives the time it asks of the controller
    // from this value.
    s.max_seconds = tune_int(form_->id2141) * 60;
    if (tune_empty(form_->id2141) || s.max_seconds <= 0)
        return Refuse(IDC_MAX_TIME, vqxw::IDS_ZT620A_TUNE_NEED_MAX_TIME);
    // Levels 5 and 6 are required and held in manual mode for any output; the other six only
    // outside a CO2 run. For CO2 the manual flags thus become 0,0,0,0,0,1,1,0.
    for (int i = 0; i < 8; ++i) {
        const bool always = i == 5 || i == 6; // ventilation and air
        QLineEdit *e = Edit(IDC_LEVELS[i]);
        // The message is found by adding the index to the first id, so the eight level messages
        // must keep consecutive ids in the order of IDC_LEVELS.
        if ((always || !co2) && tune_empty(e))
            return Refuse(IDC_LEVELS[i], vqxw::IDS_ZT620A_TUNE_NEED_LEVEL_0 + static_cast<unsigned>(i));
        s.level[i] = tune_int(e);
        s.manual[i] = always || !co2 ? 1 : 0;
    }
    s.auto_accept = form_->id2147->isChecked();
    // With nothing chosen the index is -1, which the checks above treat like an ordinary, non-CO2
    // output. It has to be refused here, before the level rules are asked about an output that
    // does not exist.
    if (s.output < 0)
        return Refuse(IDC_OUTPUT, vqxw::IDS_ZT620A_TUNE_CHOOSE_OUTPUT);
    // The first four levels are passed as heating, cooling, humidification and drying, the order
    // of the settings structure. The same call decides by_cooling, which OnOutputStep later hands
    // to the controller.
    const unsigned refused = Zt620ATuningLevelsCheck(s.output, s.level[0], s.level[1], s.level[2],
                                                     s.level[3], s.cooling_box, &s.by_cooling);
    if (refused != 0)
        return Refuse(IDC_OUTPUT, refused);
    return true;
}

// Locks the page for the length of a run and frees it in OnFinished. The edits become read-only
// instead of disabled, so their values stay readable and the enabled state set by OnOutputChanged
// is kept.
void CViewZT620ATuningPageSettings::SetEditable(bool editable)
{
    for (QLineEdit *e : findChildren<QLineEdit *>())
        e->setReadOnly(!editable);
    form_->id2100->setEnabled(editable);
    form_->id2136->setEnabled(editable);
    form_->id2147->setEnabled(editable);
    // Freeing the page must not bring back the box that a CO2 output has switched off.
    form_->id2148->setEnabled(editable && output_ != ZT620A_TUNE_CO2);
}

// Loads the defaults that suit the new output. Results of a finished experiment belong to the old
// output, so they are dropped first, and only with the user's consent.
void CViewZT620ATuningPageSettings::OnOutputChanged(int index)
{
    if (view_.Tuning().GetStatus() == CAutoTuning::status_response_settled) {
        if (tune_box(this, vqxw::IDS_ZT620A_TUNE_Q_LOSE_RESULTS,
                vqxw::MB_YESNO | vqxw::MB_ICONWARNING) != vqxw::IDYES) {
            // On refusal the list goes back to the previous output. The flag keeps this from
            // entering the handler again and asking a second time.
            changing_ = true;
            form_->id2100->setCurrentIndex(output_);
            changing_ = false;
            return;
        }
        // The tuning is reset together with the page, so that OnAccept, which tests the tuning's
        // status, cannot store values of the former output under the new one.
        view_.Tuning().Reset();
        if (view_.ResultsPage() != nullptr)
            view_.ResultsPage()->ClearResults(false);
    }
    // Set only once the change stands, since it is the index a refused change returns to.
    output_ = index;
    // Temperature outputs start with limits of 15 to 25, the others with 70 to 100. For CO2 these
    // two edits are emptied again below.
    const bool t = index == ZT620A_TUNE_HEATING || index == ZT620A_TUNE_COOLING;
    form_->id2123->setText(t ? QStringLiteral("15") : QStringLiteral("70"));
    form_->id2122->setText(t ? QStringLiteral("25") : QStringLiteral("100"));
    const bool co2 = index == ZT620A_TUNE_CO2;
    // The edits a CO2 run does not use. They are emptied and disabled as one group, and enabled
    // again when another output is chosen.
    QWidget *held[] = {Edit(2132), Edit(2135), Edit(2130), Edit(2129), Edit(2131), Edit(2128),
                       form_->id2123, form_->id2122, form_->id2120, form_->id2119};
    if (co2) {
        for (QWidget *w : held)
            if (auto *e = qobject_cast<QLineEdit *>(w))
                e->clear();
        form_->id2141->clear();
        form_->id2121->setText(QStringLiteral("10"));
        form_->id2141->setText(QStringLiteral("120"));
    } else {
        form_->id2119->setText(QStringLiteral("1.0"));
        form_->id2120->setText(QStringLiteral("10"));
        form_->id2121->setText(QStringLiteral("10"));
        form_->id2141->setText(QStringLiteral("120"));
    }
    for (QWidget *w : held)
        w->setEnabled(!co2);
    form_->id2148->setEnabled(!co2);
}

// Fills the level edits with the controller's averages over the given minutes. A missing or
// non-positive period becomes 60, which is written back to show what was used, and is asked for as
// 3600 s.
void CViewZT620ATuningPageSettings::OnAverages()
{
    int minutes = tune_int(form_->id2140);
    if (minutes <= 0)
        minutes = 60;
    form_->id2140->setText(QString::asprintf("%d", minutes));
    CDeviceZT620A *controller = view_.Controller();
    zt620a_averages_t reply{};
    const bool ok = controller != nullptr &&
                    controller->ReadAverages(static_cast<uint32_t>(minutes) * 60u, &reply);
    // A failed reading empties the eight edits instead of leaving old numbers, so that stale
    // levels cannot pass for fresh averages.
    for (int i = 0; i < 8; ++i) {
        QLineEdit *e = Edit(IDC_LEVELS[i]);
        if (ok)
            e->setText(QString::asprintf("%d", reply.average[i]));
        else
            e->clear();
    }
}

// ---- The results page ----

CViewZT620ATuningPageResults::CViewZT620ATuningPageResults(CViewZT620ATuning &view)
    : vqxw::window<vqxw::dialog>(IDD, nullptr), view_(view),
      form_(new Ui::CViewZT620ATuningPageResults)
{
    form_->setupUi(this);
    // The activated signal comes from a choice by the user, not from setCurrentIndex. Prepare can
    // therefore select entries without starting a computation.
    connect(form_->id2107, &QComboBox::activated, this, [this](int i) { OnModelChanged(i); });
    connect(form_->id2108, &QComboBox::activated, this, [this](int i) { OnRuleChanged(i); });
    connect(form_->id2124, &QPushButton::clicked, this, [this] { OnAccept(); });
}

// The computation's thread uses this page's lock and result fields, so it has to be joined before
// they are destroyed.
CViewZT620ATuningPageResults::~CViewZT620ATuningPageResults() { EndComputation(); }

CAutoTuningGraph *CViewZT620ATuningPageResults::Graph() const { return form_->id2101; }

void CViewZT620ATuningPageResults::OnInitDialog()
{
    tune_bold(form_->id1450, true);
    tune_bold(form_->id2109, true);
    form_->id2109->hide();
    form_->id2107->setEnabled(false);
    form_->id2108->setEnabled(false);
    form_->id2124->setEnabled(false);
    for (QLineEdit *e : {form_->id2125, form_->id2126, form_->id2127})
        e->setEnabled(false);
    tune_bold(form_->id1449, true);
    vqxw::dialog::OnInitDialog();
    SetStep(false, 0);
}

// With false the page goes back to its empty state: edits, lists and button disabled, graph
// stopped and cleared. With true, used when the last step is reached, the old numbers go but the
// recorded graph stays, as the model's curve is to be drawn over it.
void CViewZT620ATuningPageResults::ClearResults(bool enable)
{
    form_->id2125->clear();
    if (!enable)
        for (QLineEdit *e : {form_->id2125, form_->id2126, form_->id2127})
            e->setEnabled(false);
    for (QLineEdit *e : {form_->id2126, form_->id2127, form_->id2137, form_->id2138, form_->id2145,
                         form_->id2139})
        e->clear();
    // An empty list stays disabled. That is the case for CO2, for which Prepare adds neither
    // models nor rules.
    form_->id2107->setEnabled(enable && form_->id2107->count() > 0);
    form_->id2108->setEnabled(enable && form_->id2108->count() > 0);
    form_->id2124->setEnabled(enable);
    if (!enable) {
        Graph()->StopTimer();
        Graph()->Clear();
    }
}

// Sets the page up for one run: the lists, the step labels and the graph captions. The list
// positions are passed on as the model and rule numbers of the computation, so the order of the
// entries is part of the interface.
void CViewZT620ATuningPageResults::Prepare(int output)
{
    form_->id2107->clear();
    form_->id2108->clear();
    QLabel *labels[4] = {form_->id2103, form_->id2104, form_->id2105, form_->id2106};
    if (output == ZT620A_TUNE_CO2) {
        // The CO2 lists are empty, so the numbers are fixed here instead of coming from a
        // selection.
        model_ = rule_ = 0;
        co2_ = true;
        labels[0]->setText(vqxw::load_string(vqxw::IDS_ZT620A_TUNE_CO2_STEP_1));
        labels[1]->setText(vqxw::load_string(vqxw::IDS_ZT620A_TUNE_CO2_STEP_2));
        labels[2]->setText(vqxw::load_string(vqxw::IDS_ZT620A_TUNE_CO2_STEP_3));
    } else {
        // Positions 0 and 1 are the two methods, 2 to 5 the models 1 to 4, and 6 the automatic
        // choice. OnComputed relies on these positions when it names the model.
        for (unsigned id : {vqxw::IDS_ZT620A_TUNE_METHOD_TANGENT, vqxw::IDS_ZT620A_TUNE_METHOD_TWO_POINTS,
                            vqxw::IDS_ZT620A_TUNE_MODEL_1, vqxw::IDS_ZT620A_TUNE_MODEL_2,
                            vqxw::IDS_ZT620A_TUNE_MODEL_3, vqxw::IDS_ZT620A_TUNE_MODEL_4,
                            vqxw::IDS_ZT620A_TUNE_METHOD_AUTO})
            form_->id2107->addItem(vqxw::load_string(id));
        // Relies on seven consecutive string ids starting at the first rule.
        for (unsigned i = 0; i < 7; ++i)
            form_->id2108->addItem(vqxw::load_string(vqxw::IDS_ZT620A_TUNE_RULE_0 + i));
        form_->id2107->setCurrentIndex(6);
        form_->id2108->setCurrentIndex(6);
        model_ = rule_ = 6;
        form_->id2107->setEnabled(false);
        form_->id2108->setEnabled(false);
        co2_ = false;
        labels[0]->setText(vqxw::load_string(vqxw::IDS_ZT620A_TUNE_STEP_1));
        labels[1]->setText(vqxw::load_string(vqxw::IDS_ZT620A_TUNE_STEP_2));
        labels[2]->setText(vqxw::load_string(vqxw::IDS_ZT620A_TUNE_STEP_3));
    }
    labels[3]->setText(vqxw::load_string(vqxw::IDS_ZT620A_TUNE_STEP_4));
    SetupGraph(output);
}

void CViewZT620ATuningPageResults::SetupGraph(int output)
{
    struct caption_t {
        unsigned value, output;
        const char *unit;
    };
    // Indexed by the output number, so the rows must follow the order heating, cooling,
    // humidifying, drying, CO2.
    static const caption_t captions[5] = {
        {vqxw::IDS_ZT620A_TUNE_GRAPH_T, vqxw::IDS_ZT620A_TUNE_GRAPH_HEATING, "°C"},
        {vqxw::IDS_ZT620A_TUNE_GRAPH_T, vqxw::IDS_ZT620A_TUNE_GRAPH_COOLING, "°C"},
        {vqxw::IDS_ZT620A_TUNE_GRAPH_RH, vqxw::IDS_ZT620A_TUNE_GRAPH_HUMIDIFYING, "%"},
        {vqxw::IDS_ZT620A_TUNE_GRAPH_RH, vqxw::IDS_ZT620A_TUNE_GRAPH_DRYING, "%"},
        {vqxw::IDS_ZT620A_TUNE_OUT_CO2, vqxw::IDS_ZT620A_TUNE_GRAPH_AIR, "ppm"},
    };
    // An output outside the table, such as -1 for none, gets empty captions instead of a read
    // beyond its end.
    if (output < 0 || output > 4) {
        Graph()->SetChannelCaption(0, QString(), QString());
        Graph()->SetChannelCaption(1, QString(), QString());
        return;
    }
    const caption_t &c = captions[output];
    Graph()->SetChannelCaption(0, vqxw::load_string(c.value), QString::fromUtf8(c.unit));
    Graph()->SetChannelCaption(1, vqxw::load_string(c.output), QStringLiteral("%"));
}

// Shows the progress of a run. The worker's posted messages bring steps 0 to 3; a call with false
// greys the labels and records -1 as the step. Step 0 starts the graph, step 3 stops it and
// empties the result fields for the computation that follows.
void CViewZT620ATuningPageResults::SetStep(bool enabled, int step)
{
    QLabel *labels[4] = {form_->id2103, form_->id2104, form_->id2105, form_->id2106};
    for (QLabel *l : labels) {
        l->setEnabled(enabled);
        tune_bold(l, false);
    }
    step_ = enabled ? step : -1;
    if (!enabled) {
        Graph()->StopTimer();
        return;
    }
    if (step >= 0 && step <= 3)
        tune_bold(labels[step], true);
    if (step == 0) {
        Graph()->Start(10);
    } else if (step == 3) {
        Graph()->StopTimer();
        if (co2_)
            Graph()->AddRecords(20);
        ClearResults(true);
    }
}

bool CViewZT620ATuningPageResults::IsComputing() const { return computing_.load(); }

// Waits for a running computation and then delivers what it has posted. Harmless without one, as a
// default thread is not joinable.
void CViewZT620ATuningPageResults::EndComputation()
{
    std::thread t;
    {
        // The thread is moved out under the lock but joined after its release: the computation
        // takes the same lock to store its results, and a join with the lock held would never end.
        std::lock_guard<std::mutex> hold(lock_);
        t = std::move(computation_);
    }
    if (t.joinable())
        t.join(); // the computation waits on nothing of this thread's: it only posts
    // Hands over the events already queued for this page now, instead of after the caller has gone
    // on with closing.
    QCoreApplication::sendPostedEvents(this, 0);
}

// Starts a computation with the present model and rule on its own thread; the result comes back as
// WM_COMPUTED. A call while one is running does nothing. The controls are disabled until
// OnComputed, so the choices cannot change underneath it.
void CViewZT620ATuningPageResults::Recompute()
{
    if (computing_.load())
        return;
    {
        std::thread old;
        {
            // A finished thread is still joinable, and assigning a new one over it would terminate
            // the program. It is taken out and joined first, again outside the lock.
            std::lock_guard<std::mutex> hold(lock_);
            old = std::move(computation_);
        }
        if (old.joinable())
            old.join();
    }
    CAutoTuning &tuning = view_.Tuning();
    if (tuning.GetStatus() == CAutoTuning::status_inactive)
        return;
    form_->id2109->show();
    form_->id2107->setEnabled(false);
    form_->id2108->setEnabled(false);
    form_->id2124->setEnabled(false);
    view_.EnableStartStop(false);
    // The thread works on copies, because the members belong to the user-interface thread.
    const int rule = rule_, model = model_;
    const bool accept = auto_accept_;
    std::lock_guard<std::mutex> hold(lock_);
    // Set before the thread exists. Set afterwards, it could overwrite the false of a computation
    // that had already ended, and further calls would then be turned away.
    computing_.store(true);
    computation_ = std::thread([this, &tuning, rule, model, accept] {
        bool ok = false;
        // Without a settled response nothing is computed and ok stays false, which OnComputed
        // reports as a failed computation.
        if (tuning.GetStatus() == CAutoTuning::status_response_settled) {
            float kp = 0, ti = 0, td = 0, ko = 0, t1 = 0, t2 = 0, to = 0;
            ok = tuning.Compute(rule, model, &kp, &ti, &td, &ko, &t1, &t2, &to) != 0;
            // Guards the seven results as one set, so that OnComputed cannot read a mixture of two
            // computations.
            std::lock_guard<std::mutex> results(lock_);
            kp_ = kp, ti_ = ti, td_ = td, ko_ = ko, t1_ = t1, t2_ = t2, to_ = to;
        }
        // Cleared before the message is posted, so that the handler already finds the page free
        // for another computation. Acceptance is passed on only with a successful result.
        computing_.store(false);
        vqxw::post_message(this, WM_COMPUTED, ok ? 1 : 0, ok && accept ? 1 : 0);
    });
}

// Brings the computation's result to the user-interface thread, where the widgets may be touched;
// the two parameters carry success and automatic acceptance.
intptr_t CViewZT620ATuningPageResults::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (msg == WM_COMPUTED) {
        OnComputed(wparam != 0, lparam != 0);
        return 0;
    }
    return vqxw::window<vqxw::dialog>::on_message(msg, wparam, lparam);
}

// Frees the controls, then shows the values and the model's curve. A failure empties the fields
// and switches the accept button off again.
void CViewZT620ATuningPageResults::OnComputed(bool ok, bool accept)
{
    form_->id2109->hide();
    form_->id2107->setEnabled(form_->id2107->count() > 0);
    form_->id2108->setEnabled(form_->id2108->count() > 0);
    form_->id2124->setEnabled(true);
    view_.EnableStartStop(true);
    float kp, ti, td, ko, t1, t2, to;
    {
        std::lock_guard<std::mutex> hold(lock_);
        kp = kp_, ti = ti_, td = td_, ko = ko_, t1 = t1_, t2 = t2_, to = to_;
    }
    if (!ok) {
        for (QLineEdit *e : {form_->id2125, form_->id2126, form_->id2127, form_->id2137,
                             form_->id2138, form_->id2145, form_->id2139})
            e->clear();
        for (QWidget *w : std::initializer_list<QWidget *>{form_->id2125, form_->id2126,
                                                          form_->id2127, form_->id2124})
            w->setEnabled(false);
        tune_box(this, vqxw::IDS_ZT620A_TUNE_CANNOT_COMPUTE, vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    form_->id2125->setText(tune_text("%.02f", static_cast<double>(kp) + 0.005));
    // Adding 0.5 before the cut to an integer rounds a non-negative time to the nearest whole
    // number: 12.6 becomes 13.1 and is shown as 13.
    form_->id2126->setText(QString::asprintf("%d", static_cast<int>(static_cast<double>(ti) + 0.5)));
    form_->id2127->setText(QString::asprintf("%d", static_cast<int>(static_cast<double>(td) + 0.5)));
    for (QLineEdit *e : {form_->id2125, form_->id2126, form_->id2127})
        e->setEnabled(true);
    form_->id2137->setText(tune_text("%.03f", static_cast<double>(ko)));
    form_->id2138->setText(tune_text("%.03f", static_cast<double>(t1)));
    form_->id2145->setText(tune_text("%.03f", static_cast<double>(t2)));
    form_->id2139->setText(tune_text("%.03f", static_cast<double>(to)));
    CAutoTuning &tuning = view_.Tuning();
    // After an automatic choice the model actually used has to be asked of the tuning, since 6
    // itself names no curve.
    const int model = model_ == 6 ? tuning.GetChosenModel() : model_;
    static const unsigned model_names[4] = {vqxw::IDS_ZT620A_TUNE_MODEL_1, vqxw::IDS_ZT620A_TUNE_MODEL_2,
                                            vqxw::IDS_ZT620A_TUNE_MODEL_3, vqxw::IDS_ZT620A_TUNE_MODEL_4};
    // Model numbers 2 to 5 map to names 0 to 3: model 3 takes the second name. Other numbers get
    // an empty caption.
    Graph()->SetChannelCaption(
        2, model >= 2 && model <= 5 ? vqxw::load_string(model_names[model - 2]) : QString(), QString());
    Graph()->ShowModel(model, ko, t1, t2, to, tuning.GetFirstSample(), tuning.GetLastSample());
    // A warning only: the values stay on the page and can still be accepted.
    if (tuning.IsRatioOutOfRange() != 0)
        tune_box(this, vqxw::IDS_AUTO_TUNING_RATIO_OUT_OF_RANGE, vqxw::MB_OK | vqxw::MB_ICONWARNING);
    form_->id2124->setEnabled(true);
    if (accept) {
        // Cleared first, so that automatic acceptance works once per run. A later change of model
        // or rule then waits for the user's button.
        auto_accept_ = false;
        OnAccept();
    }
}

void CViewZT620ATuningPageResults::OnModelChanged(int index)
{
    // A negative index means no entry; the previous model and its results stay in force.
    if (index < 0) {
        tune_box(this, vqxw::IDS_ZT620A_TUNE_CHOOSE_MODEL, vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    model_ = index;
    Recompute();
}

void CViewZT620ATuningPageResults::OnRuleChanged(int index)
{
    if (index < 0) {
        tune_box(this, vqxw::IDS_ZT620A_TUNE_CHOOSE_RULE, vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    rule_ = index;
    Recompute();
}

// Takes the values from the edits, not from the computed fields, so the user's corrections and the
// displayed rounding are what gets stored. Each value outside its range puts the focus on its edit
// and stores nothing.
void CViewZT620ATuningPageResults::OnAccept()
{
    if (view_.Tuning().GetStatus() != CAutoTuning::status_response_settled)
        return;
    const double kp = Zt620ATuningNumber(form_->id2125->text(), true);
    const double ti = Zt620ATuningNumber(form_->id2126->text(), true);
    const double td = Zt620ATuningNumber(form_->id2127->text(), true);
    // The lower limit lies just under 0.01 so that an entry of 0.01 passes. An empty edit reads as
    // 0 and is refused here, whereas 0 is allowed for the two times below.
    if (kp < 0.00999999 || kp > 99.99) {
        form_->id2125->setFocus();
        tune_box(this, vqxw::IDS_ZT620A_TUNE_KP_RANGE, vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    if (ti < 0 || ti > 9999) {
        form_->id2126->setFocus();
        tune_box(this, vqxw::IDS_ZT620A_TUNE_TI_RANGE, vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    if (td < 0 || td > 9999) {
        form_->id2127->setFocus();
        tune_box(this, vqxw::IDS_ZT620A_TUNE_TD_RANGE, vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    view_.AcceptSettings(kp, ti, td);
}

// ---- The view ----

CViewZT620ATuning::CViewZT620ATuning(CDocDevice &document)
    : CViewDeviceData(document, IDD), form_(new Ui::CViewZT620ATuningForm),
      experiment_(*this, tuning_)
{
    form_->setupUi(this);
    wantsToolBar = false;
    connect(form_->id2098, &QPushButton::clicked, this, [this] { OnStart(); });
    connect(form_->id1872, &QPushButton::clicked, this, [this] { OnStop(); });
}

// closing_ is set first, so that messages served while waiting leave the pages alone. The
// computation is ended here too, because it works on the view's tuning object, and the child pages
// are destroyed only by the base class, after the view's own members.
CViewZT620ATuning::~CViewZT620ATuning()
{
    closing_ = true;
    EndExperiment();
    if (results_page_ != nullptr)
        results_page_->EndComputation();
}

QTabWidget *CViewZT620ATuning::Sheet() const { return form_->sheet; }

QPushButton *CViewZT620ATuning::Button(unsigned id) const
{
    return findChild<QPushButton *>(vqxw::dialog::ControlName(id));
}

// Null when there is no device or it is of another type; the callers test for it before they send
// anything.
CDeviceZT620A *CViewZT620ATuning::Controller() const
{
    return dynamic_cast<CDeviceZT620A *>(Device());
}

void CViewZT620ATuning::SetClock(std::function<int64_t()> clock)
{
    experiment_.SetClock(std::move(clock));
}

// Builds the two pages and puts them into the sheet, ending on the settings page. Init is called
// once both pages exist.
bool CViewZT620ATuning::InitView()
{
    const QString title = Device()->GetDisplayName() + QStringLiteral(" - ") +
                          vqxw::load_string(vqxw::IDS_ZT620A_TUNE_TITLE);
    Document().set_title(title);
    setWindowTitle(title);
    if (Frame() != nullptr)
        Frame()->setWindowTitle(title);
    settings_page_ = new CViewZT620ATuningPageSettings(*this);
    results_page_ = new CViewZT620ATuningPageResults(*this);
    for (vqxw::dialog *page : std::initializer_list<vqxw::dialog *>{settings_page_, results_page_}) {
        // A dialog is a window of its own by default; as a plain widget it can sit inside the tab
        // sheet.
        page->setWindowFlags(Qt::Widget);
        form_->sheet->addTab(page, page->windowTitle());
    }
    settings_page_->Init();
    results_page_->Init();
    form_->sheet->setCurrentIndex(1);
    form_->sheet->setCurrentIndex(0);
    form_->id1872->setEnabled(false);
    return true;
}

// Copies the device's record if it is at least as long as the structure; a shorter one would be
// read beyond its end. No lock is taken here: OnStart and LiveRun hold the device lock around the
// call.
bool CViewZT620ATuning::CopyRecord(zt620a_data_t *out) const
{
    vqxc::device *d = Device() != nullptr ? Device()->LibraryDevice() : nullptr;
    if (d == nullptr || d->record() == nullptr || d->record_size() < sizeof(zt620a_data_t))
        return false;
    std::memcpy(static_cast<void *>(out), d->record(), sizeof(zt620a_data_t));
    return true;
}

// Feeds a running experiment with the new record. Program states 1 and 2 put a message in the
// status line and return true. Only a record with state 0 reaches the graph, the tuning and the
// copy the worker reads.
bool CViewZT620ATuning::UpdateView(bool device_ok)
{
    zt620a_data_t record;
    if (!device_ok || !CopyRecord(&record))
        return false;
    const zt620a_tuning_sample_t s = Zt620ATuningSampleOf(record);
    if (s.program_state == 1 || s.program_state == 2) {
        if (Frame() != nullptr)
            Frame()->SetStatusLine(vqxw::load_string(s.program_state == 1
                                                         ? vqxw::IDS_ZT620A_TUNE_NO_PROGRAM
                                                         : vqxw::IDS_ZT620A_TUNE_BAD_PROGRAM),
                                   true);
        return true;
    }
    if (s.program_state != 0)
        return false;
    if (experiment_.IsRunning() && results_page_ != nullptr) {
        const int output = settings_.output;
        results_page_->Graph()->SetOutputValue(static_cast<float>(Zt620ATuningLevel(s, output)));
        float value = 0;
        const int64_t now = Now();
        if (Zt620ATuningValue(s, output, &value)) {
            results_page_->Graph()->SetMeasuredValue(value);
            tuning_.SetMeasurement(value);
            last_valid_ = now;
        } else if (now - last_valid_ > 30 && !experiment_.IsAborted()) {
            experiment_.Abort();
            // Only noted here; on_message shows the box after the base class has finished with the
            // data message.
            gap_message_ = true;
        }
    }
    {
        // The worker reads this copy from its own thread through Copy, so it is replaced under the
        // mutex.
        std::lock_guard<std::mutex> hold(copy_lock_);
        copy_ = s;
    }
    return false;
}

// Runs on the user-interface thread. For the three messages the worker sends, the return value is
// the answer it is waiting for; the two posted ones need none.
intptr_t CViewZT620ATuning::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    switch (msg) {
    case vqxw::WM_DATA_CHANGED: {
        const intptr_t r = CViewDeviceData::on_message(msg, wparam, lparam);
        if (gap_message_) {
            // Cleared before the box opens, because the box handles messages while it is shown and
            // the next data message would open a second one.
            gap_message_ = false;
            tune_box(this, vqxw::IDS_ZT620A_TUNE_DATA_GAP, vqxw::MB_OK | vqxw::MB_ICONWARNING);
        }
        return r;
    }
    case vqxw::WM_QUERY_CLOSE_VIEW:
        if (experiment_.IsRunning()) {
            if (tune_box(this, vqxw::IDS_ZT620A_TUNE_Q_STOP, vqxw::MB_YESNO | vqxw::MB_ICONWARNING) !=
                vqxw::IDYES)
                return 1;
        }
        closing_ = true;
        EndExperiment();
        if (results_page_ != nullptr)
            results_page_->EndComputation();
        return 0;
    case ZT620A_TUNE_MSG_START: return OnStartRun();
    case ZT620A_TUNE_MSG_STEP: return OnOutputStep();
    case ZT620A_TUNE_MSG_END: return OnEndRun();
    case ZT620A_TUNE_MSG_SHOW_STEP:
        // A step posted before the close may still arrive during it and must not restart the
        // graph.
        if (results_page_ != nullptr && !closing_)
            results_page_->SetStep(true, static_cast<int>(wparam));
        return 0;
    case ZT620A_TUNE_MSG_FINISHED: OnFinished(); return 0;
    default: return CViewDeviceData::on_message(msg, wparam, lparam);
    }
}

// The two buttons exclude each other: one call enables the first and disables the second, or the
// reverse.
void CViewZT620ATuning::EnableStartStop(bool start)
{
    form_->id2098->setEnabled(start);
    form_->id1872->setEnabled(!start);
}

// Aborts the worker and returns once its thread is joined. Must run on the user-interface thread,
// which is the one that can answer the worker's messages. Without a run the finished flag is
// already set and the loop is skipped.
void CViewZT620ATuning::EndExperiment()
{
    experiment_.Abort();
    // The worker may wait in a blocking message to this view: serve them until it has left.
    while (!experiment_.IsFinished()) {
        // Only queued calls to this view are served, not user input, so no button can be pressed
        // halfway through the end. A plain join here would deadlock with a worker waiting for its
        // answer. The short wait below hands over to the next round of serving.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        experiment_.WaitFinished(5);
    }
    experiment_.Join();
}

// Prepares and starts a run. The order matters: a run already on the controller is ended first,
// then the previous worker, then the page is read and the connection checked. Only after that are
// the settings kept and the controls switched to the running state.
void CViewZT620ATuning::OnStart()
{
    CDeviceZT620A *controller = Controller();
    if (controller == nullptr || Device() == nullptr)
        return;
    zt620a_data_t record;
    // The lock covers the copying alone, so it is not held while a question is open or the
    // controller is spoken to.
    Device()->Lock();
    const bool have = CopyRecord(&record);
    Device()->Unlock();
    // State 5 means no run. Any other state is a run in progress on the controller, which is ended
    // with the user's consent before a new one begins.
    if (have && record.tuning_state != 5) {
        if (tune_box(this, vqxw::IDS_ZT620A_TUNE_Q_TAKE_OVER, vqxw::MB_YESNO | vqxw::MB_ICONWARNING) !=
            vqxw::IDYES)
            return;
        if (!controller->EndSelfTuning())
            return;
    }
    results_page_->ClearResults(false);
    // Start requires the previous worker to have been joined, even if it ended long ago.
    EndExperiment();
    // Read into a copy: a refused page leaves settings_ as it was, and AcceptSettings still needs
    // its output for the last run.
    zt620a_tuning_settings_t settings = settings_;
    if (!settings_page_->ReadSettings(settings))
        return;
    if (!controller->CheckCommunication())
        return;
    settings_ = settings;
    settings_page_->SetEditable(false);
    results_page_->Prepare(settings_.output);
    results_page_->SetAutoAccept(settings_.auto_accept);
    tuning_.SetTwoPointMode(settings_.co2 ? 1 : 0);
    form_->id2098->setEnabled(false);
    last_valid_ = 0;
    // A provisional run number, the controller's latest. OnStartRun replaces it with the number
    // from the controller's answer.
    const uint16_t run = have ? static_cast<uint16_t>(record.tuning_counter) : 0;
    form_->id1872->setEnabled(true);
    uint8_t co2_mode = 0;
    uint16_t co2_period = 0;
    // A failed reading is treated as mode 0 instead of stopping the start.
    if (settings_.co2 && !controller->GetCO2Mode(&co2_mode, &co2_period))
        co2_mode = 0;
    if (have) {
        const zt620a_tuning_sample_t sample = Zt620ATuningSampleOf(record);
        {
            std::lock_guard<std::mutex> hold(copy_lock_);
            copy_ = sample;
        }
        // The settling's first sample is taken at once: it must be the room's value, not the
        // last run's (or nothing, which lies below every minimum). Without a valid value it is no
        // number, which neither leaves the limits nor settles; the first refresh without a value
        // ends the run.
        float value = 0;
        tuning_.SetMeasurement(Zt620ATuningValue(sample, settings_.output, &value)
                                   ? value
                                   : std::numeric_limits<float>::quiet_NaN());
    }
    // Cleared before the worker starts, as otherwise its step and end messages would be ignored.
    closing_ = false;
    experiment_.Start(settings_, run, co2_mode, co2_period);
    form_->sheet->setCurrentIndex(1);
}

// Only asks the worker to stop and returns at once. The button is disabled against a second press;
// the worker's end message then lets OnFinished restore the controls.
void CViewZT620ATuning::OnStop()
{
    if (tune_box(this, vqxw::IDS_ZT620A_TUNE_Q_STOP, vqxw::MB_YESNO | vqxw::MB_ICONWARNING) !=
        vqxw::IDYES)
        return;
    results_page_->ClearResults(false);
    form_->id1872->setEnabled(false);
    experiment_.Abort();
}

// Uses the output of the run that was started, not the present choice on the settings page.
bool CViewZT620ATuning::AcceptSettings(double kp, double ti, double td)
{
    CDeviceZT620A *controller = Controller();
    return controller != nullptr && controller->StorePidSettings(settings_.output, kp, ti, td);
}

// Called by the worker, which stays blocked until on_message has returned the answer.
intptr_t CViewZT620ATuning::Send(unsigned msg) { return vqxw::send_message(this, msg); }

void CViewZT620ATuning::Post(unsigned msg, uintptr_t wparam) { vqxw::post_message(this, msg, wparam); }

zt620a_tuning_sample_t CViewZT620ATuning::Copy()
{
    std::lock_guard<std::mutex> hold(copy_lock_);
    return copy_;
}

// Called from the worker's thread, hence the device lock around the copying.
int16_t CViewZT620ATuning::LiveRun()
{
    zt620a_data_t record;
    bool have = false;
    if (Device() != nullptr) {
        Device()->Lock();
        have = CopyRecord(&record);
        Device()->Unlock();
    }
    // No record: nothing newer is known than the view's own run.
    return have ? record.tuning_counter : static_cast<int16_t>(experiment_.Run());
}

// Begins the run on the controller, then sets the output modes and levels. 0 means nothing was
// asked, 1 that the controller was, even if it failed: the worker then still has to have the run
// ended.
intptr_t CViewZT620ATuning::OnStartRun()
{
    // Once aborted the worker is on its way out: no request for it any more.
    CDeviceZT620A *controller = Controller();
    if (experiment_.IsAborted() || controller == nullptr) {
        experiment_.Abort();
        return 0;
    }
    const zt620a_tuning_settings_t &s = experiment_.Settings();
    // The controller gets 60 s more than the experiment, so 7200 s become 7260. The experiment's
    // own limit is thus reached first and can end the run in order.
    zt620a_tuning_start_t start{static_cast<uint32_t>(s.max_seconds) + 60u,
                                static_cast<uint8_t>(s.output)};
    zt620a_tuning_answer_t answer{};
    bool ok = controller->BeginSelfTuning(start, &answer);
    if (ok)
        experiment_.SetRun(static_cast<uint16_t>(answer.counter));
    // The modes are set only after the run was accepted. If either request fails the run is
    // aborted.
    ok = ok && controller->SetOutputModes(s.co2 ? 1 : 0, s.manual, s.level);
    if (!ok)
        experiment_.Abort();
    // Taken from the record's time, not from the experiment's clock, because the mode check
    // compares it with the times of later records.
    experiment_.SetStartTime(Copy().time);
    return 1; // asked of the controller: the run is ended at the worker's end

}

// Makes the step from the level in the latest record. The tuning gets the step really made: if 95
// can rise only to 100, a wanted 10 is reported as 5, and the gain is computed from the true
// change.
intptr_t CViewZT620ATuning::OnOutputStep()
{
    CDeviceZT620A *controller = Controller();
    if (experiment_.IsAborted() || controller == nullptr)
        return 0;
    const zt620a_tuning_settings_t &s = experiment_.Settings();
    const zt620a_tuning_step_t step = Zt620ATuningStep(Copy(), s.output, s.step);
    tuning_.SetStep(step.step);
    if (results_page_ != nullptr)
        results_page_->Graph()->MarkStep();
    controller->SetManualOutput(s.output, step.level, s.by_cooling);
    return 1;
}

intptr_t CViewZT620ATuning::OnEndRun()
{
    // The end of a run is asked for even after an abort: the controller must not stay in manual
    // mode for the rest of the run's time.
    CDeviceZT620A *controller = Controller();
    if (controller != nullptr)
        controller->EndSelfTuning();
    return 1;
}

// Closes a run on the user-interface thread: joins the worker, then starts the computation or
// resets the step display, and frees the page.
void CViewZT620ATuning::OnFinished()
{
    // A message left over from an earlier run may arrive while a new one is working; joining then
    // would block the user interface.
    if (!experiment_.IsFinished())
        return;
    experiment_.Join();
    const zt620a_tuning_end_t end = experiment_.End();
    // A closing view only needed the thread joined; its pages are left untouched.
    if (closing_)
        return;
    if (end.result == ZT620A_TUNE_SUCCESS)
        results_page_->Recompute();
    else
        results_page_->SetStep(false, 0);
    // While a computation is running the buttons are left to OnComputed. If none was started they
    // are freed here.
    if (!results_page_->IsComputing())
        EnableStartStop(true);
    settings_page_->SetEditable(true);
    // Shown last, since the box waits for the user and the page should already be usable behind
    // it. A message id of 0 shows nothing.
    if (const unsigned message = Zt620ATuningEndMessage(end))
        tune_box(this, message, vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
}

// Attaches the view's factory to the template of this name; without such a template nothing is
// registered.
void Zt620ARegisterTuningView(vqxw::doc_template_registry &templates,
                              std::function<QMdiArea *()> area)
{
    if (vqxw::doc_template *tpl = templates.find_template(QStringLiteral("CViewZT620ATuning")))
        DeviceViewSetTemplate(
            *tpl, [](CDocDevice &doc) -> CViewDeviceData * { return new CViewZT620ATuning(doc); },
            std::move(area));
}

#include "moc_zt620a_tuning_view.cpp"
