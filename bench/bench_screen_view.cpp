// The runtime screen view's data-change refresh: a screen of 200 value fields, each following a
// user variable of the engine in this process (a "local_internal:" site), refreshed as on a
// data change (every control's CanRefresh, UpdateValue and info text) and painted at once,
// beside a plain QWidget painting the same 200 texts with QPainter, in the same run
// (--benchmark_filter=ScreenView). Goal: the view reaches at least 0.5x the refreshes per
// second of the plain widget. BM_ScreenViewCpuShare gives the CPU time of one refresh as a
// share of one core at the one-second refresh (the refreshing thread's CPU time; cpu_share_%,
// goal under 2 %).
// The widgets run offscreen; no box waits for an answer.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <time.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_client_site.h"
#include "bench_engine.h"
#include "client/inprocess.h"
#include "common/cfg.h"
#include "controls/app_warning.h"
#include "screens/collective_edit.h"
#include "screens/collective_view.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_list.h"
#include "site/var_link.h"
#include "ui/message_box.h"
#include "ui/registration.h"

namespace {

// Sets the number of user variables, screen fields and plain texts together. The fixed size of
// 1000 by 400 fits it exactly: 200 fields in 10 columns give 20 rows of 20 pixels, so a larger
// count would run off the bottom unless the height grows too.
constexpr int scrbench_controls = 200;
// The literal is split before the C because a hex escape takes every hex digit that follows, so
// "\xB0C" would be read as one escape.
constexpr const char *scrbench_info = "x3.1|\xC2\xB0" "C|888.8|6|4|fc18|03e8|7fff|00d7|12";

class scrbench_list : public CSiteList {
  public:
    // Returns a copy of the vector, but the pointers in it stay owned by scrbench_site::site.
    std::vector<CSite *> Sites() const override { return sites; }
    std::vector<CSite *> sites;
};

// Owns the site under test and all it depends on, from the temporary folder to the registered site
// list. open() is called once; when it returns false, why holds the reason and the destructor
// clears up whatever was already made.
struct scrbench_site {
    std::string home;
    std::unique_ptr<vqx_bench::client_site_host> host;
    std::unique_ptr<CSite> site;
    scrbench_list list;
    std::string why;

    bool open()
    {
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/vqx_bench_screen_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            why = "no temporary folder";
            return false;
        }
        home = pattern;
        host = std::make_unique<vqx_bench::client_site_host>(home);
        cfg_node_t tree;
        cfg_init(&tree);
        cfg_set_int_at(&tree, "access", "local_port", 0);
        cfg_set_string_at(&tree, "log", "level", "error");
        cfg_set_int_at(&tree, "rlog", "enable", 0);
        // These must agree with the arguments of Init below: the same user, and the digest of the
        // same password.
        cfg_set_string_at(&tree, "user/1", "login", vqx_bench::engine_user);
        cfg_set_string_at(&tree, "user/1", "rights", "a");
        cfg_set_string_at(&tree, "user/1", "password", vqx_bench::password_digest(vqx_bench::engine_password).c_str());
        // Numbered from 1, giving user/t1 to user/t200, the names scrbench_screen builds for its
        // fields.
        for (int i = 1; i <= scrbench_controls; ++i) {
            const std::string section = "user_var/" + std::to_string(i);
            cfg_set_string_at(&tree, section.c_str(), "name", ("user/t" + std::to_string(i)).c_str());
            cfg_set_string_at(&tree, section.c_str(), "info", scrbench_info);
            cfg_set_string_at(&tree, section.c_str(), "type", "1");
        }
        // The result is kept so that the tree is destroyed on both the success and the failure
        // path.
        const int saved = cfg_save(&tree, host->paths[VQXS_PATH_CONFIG].c_str());
        cfg_destroy(&tree);
        if (saved != 0) {
            why = "configuration not written";
            return false;
        }
        vqxc_engine_library_set(vqx_bench::engine_library_path().c_str());
        // The first callback captures this, so the link must not outlive the object; the
        // destructor replaces it with an empty one.
        SetProgressFrameLink({[this] { return &host->window; }, [](bool) {}, [] {}});
        site = std::make_unique<CSite>();
        site->SetHost(host.get());
        site->SetId(1);
        const std::string digest = vqx_bench::password_digest(vqx_bench::engine_password);
        vqxw::message_box_script boxes;
        if (!site->Init("Bench", "Bench", VQXC_LOCAL_INTERNAL, vqx_bench::engine_user, digest.c_str(),
                        SITE_CONNECT_MANUAL, false) ||
            !site->Connect(false) || !site->IsConnected()) {
            why = "the site did not connect to the engine in this process";
            // Adds the text of the boxes collected during the connection to the reason, as nobody
            // sees them on screen.
            for (const auto &b : boxes.boxes()) why += ": " + b.text.toStdString();
            return false;
        }
        list.sites.push_back(site.get());
        VarNamesSetSiteList(&list);
        // Bounded wait for the variables of the first poll.
        for (int i = 0; i < 500; ++i) {
            vqxc_vars_t *vars = site->GetVariables();
            bool found = false;
            if (vars != nullptr && LockSiteVariables(vars)) {
                // The last variable, user/t200, stands for the whole set. The lookup becomes a
                // bool under the lock, so no pointer into the variables is used after the unlock.
                found = vqxc_vars_find(vars, ("user/t" + std::to_string(scrbench_controls)).c_str()) != nullptr;
                UnlockSiteVariables(vars);
            }
            if (found) return true;
            QCoreApplication::processEvents();
            // 10 ms a round, so 500 rounds give up after roughly five seconds plus the time spent
            // on events.
            timespec ts{0, 10 * 1000 * 1000};
            nanosleep(&ts, nullptr);
        }
        why = "the variables did not arrive";
        return false;
    }
    // Undoes open() in dependency order: the global list pointer is cleared first, then the site
    // is disconnected and destroyed while its host still exists, and the folder goes last. Each
    // step also copes with an open() that stopped early.
    ~scrbench_site()
    {
        VarNamesSetSiteList(nullptr);
        if (site && site->IsConnected(true)) site->Disconnect(false);
        site.reset();
        SetProgressFrameLink({});
        vqxc_engine_library_set(nullptr);
        if (!home.empty()) {
            // With an error code, a failed removal does not throw a filesystem error out of the
            // destructor.
            std::error_code ec;
            std::filesystem::remove_all(home, ec);
        }
    }
};

// The screen of 200 value fields in a grid of 10 columns.
struct scrbench_screen {
    // Declared before view, so it is built before the view that takes it and destroyed after it.
    CCollectiveViewScreen doc;
    std::unique_ptr<CViewCollective> view;

    explicit scrbench_screen(CSite *site)
    {
        doc.site = site;
        doc.screen.name = "Ekran 1";
        doc.screen.width = 1000, doc.screen.height = 400;
        doc.screen.background_mode = 1;
        const std::string prefix = site->GetName().toStdString() + "/user/t";
        for (int i = 0; i < scrbench_controls; ++i) {
            CCollectiveControlType r;
            r.control_type = COLLECTIVE_CONTROL_TYPE_EDIT;
            r.SetDefaults();
            r.control_id = i + 1;
            // Field i = 57 is in column 7, row 5: left 700, top 100, right 796, bottom 118.
            r.left = (i % 10) * 100, r.top = (i / 10) * 20, r.right = r.left + 96, r.bottom = r.top + 18;
            r.settings.show_unit = 1;
            r.AddVarName(prefix + std::to_string(i + 1));
            doc.screen.records.push_back(r);
        }
        view = std::make_unique<CViewCollective>(doc);
        view->resize(1000, 400);
        view->OnInitialUpdate();
        view->show();
        // Handles the events pending from show() here, outside the timed loops.
        QCoreApplication::processEvents();
    }
};

// Shared by the site benchmarks, so the engine is started and connected only once per process.
scrbench_site *g_scrbench = nullptr;
void scrbench_close() { delete g_scrbench; }

scrbench_site *scrbench_shared(benchmark::State &state)
{
    vqx_bench::client_app();
    if (g_scrbench == nullptr) {
        vqxw::run_registrations();
        g_scrbench = new scrbench_site;
        const bool opened = g_scrbench->open();
        // Registered after open(), because exit handlers run in reverse order: statics completed
        // during the setup are still alive when the site is deleted.
        std::atexit(scrbench_close);
        if (!opened) {
            state.SkipWithError(g_scrbench->why.c_str());
            return nullptr;
        }
    }
    return g_scrbench->site && g_scrbench->site->IsConnected() ? g_scrbench : nullptr;
}

// The plain widget: the same 200 texts in the same grid, drawn with QPainter.
class scrbench_plain : public QWidget {
  public:
    scrbench_plain()
    {
        for (int i = 0; i < scrbench_controls; ++i) texts.push_back(QStringLiteral("%1.5°C").arg(20 + i % 10));
        // Tells Qt not to erase the background first; this holds because paintEvent starts by
        // filling the whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    std::vector<QString> texts;

  protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(240, 240, 240));
        p.setPen(QColor(255, 255, 0));
        for (int i = 0; i < scrbench_controls; ++i) {
            // QRect takes width and height, so 96 by 18 matches the right and bottom offsets of
            // the screen's fields.
            const QRect r((i % 10) * 100, (i / 10) * 20, 96, 18);
            p.fillRect(r, Qt::black);
            p.drawText(r, Qt::AlignCenter, texts[static_cast<size_t>(i)]);
        }
    }
};

// Counts the calling thread only: time asleep and work done on other threads are left out.
double scrbench_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void scrbench_refresh(CViewCollective &view)
{
    vqxw::send_message(&view, vqxw::WM_DATA_CHANGED);
    // repaint() paints before returning, where update() would queue and could merge several passes
    // into one paint.
    view.Canvas()->repaint();
}

} // namespace

static void BM_ScreenViewRefresh200(benchmark::State &state)
{
    scrbench_site *s = scrbench_shared(state);
    if (s == nullptr) return;
    scrbench_screen screen(s->site.get());
    for (auto _ : state) scrbench_refresh(*screen.view);
    // One item is one refresh of the whole screen, not one field, so the item rate compares
    // directly with the plain widget's.
    state.SetItemsProcessed(state.iterations());
}
// Rates use wall time, so any waiting within a refresh counts as well.
BENCHMARK(BM_ScreenViewRefresh200)->UseRealTime();

static void BM_ScreenViewPlainQPainter200(benchmark::State &state)
{
    vqx_bench::client_app();
    scrbench_plain plain;
    plain.resize(1000, 400);
    plain.show();
    QCoreApplication::processEvents();
    for (auto _ : state) plain.repaint();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScreenViewPlainQPainter200)->UseRealTime();

// The CPU time of one refresh as a share of the one-second period.
static void BM_ScreenViewCpuShare(benchmark::State &state)
{
    scrbench_site *s = scrbench_shared(state);
    if (s == nullptr) return;
    scrbench_screen screen(s->site.get());
    double cpu = 0;
    int64_t passes = 0;
    for (auto _ : state) {
        const double t0 = scrbench_cpu_seconds();
        scrbench_refresh(*screen.view);
        cpu += scrbench_cpu_seconds() - t0;
        ++passes;
    }
    // CPU seconds per pass, divided by a one-second period, times 100: 0.25 s over 50 passes is
    // 0.005 s each, or 0.5 %.
    state.counters["cpu_share_%"] = passes > 0 ? 100.0 * cpu / static_cast<double>(passes) : 0;
}
BENCHMARK(BM_ScreenViewCpuShare)->Iterations(50);
