// The ZT620E's work cycle: the cycle file's number and lines (leading blanks, sign, the one
// blank, the rest of the line), whole files with "\n" and "\r\n", a file written and read back,
// the step files resolved against the cycle file's folder, a save cut short by SIGKILL leaving
// the old file whole; and the scheduler view: loading (a bad file leaves the rows), editing
// through the step dialog, the commands' enabling, a run of three steps on an injected clock
// with a step that fails, and the close query while a cycle runs.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "climate/climate_string_ids.h"
#include "climate/zt620e_cycle.h"
#include "climate/zt620e_scheduler.h"
#include "climate/zt620e_step_dialog.h"
#include "controls/report_ctrl.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "vqx_test.h"

namespace {

bool write_file(const std::string &path, const QByteArray &bytes)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray read_file(const std::string &path)
{
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

std::vector<std::string> column(CViewZT620EScheduler &view, int c)
{
    std::vector<std::string> out;
    CReportCtrl &r = view.GetReportCtrl();
    for (int row = 0; row < r.GetItemCount(); ++row)
        out.push_back(r.GetItemText(r.GetItemFromRow(row), c));
    return out;
}

} // namespace

TEST(Zt620ECycleFile, Numbers)
{
    const struct {
        const char *text;
        bool ok;
        uint32_t value;
        int end;
    } cases[] = {
        {"15 a", true, 15, 2},
        {"  15 a", true, 15, 4},
        {"\t7 a", true, 7, 2},
        {"+5 a", true, 5, 2},
        {"-1 a", true, 4294967295u, 2},
        {"007 a", true, 7, 3},
        {"4294967296 a", true, 0, 10}, // wraps as the conversion's 32-bit result
        {"12abc", true, 12, 2},
        {"abc", false, 0, 0},
        {"- 5", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto &c : cases) {
        uint32_t v = 0;
        int end = 0;
        EXPECT_EQ(Zt620ECycleNumber(QByteArray(c.text), &v, &end), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(end, c.end) << c.text;
        }
    }
}

TEST(Zt620ECycleFile, Lines)
{
    const struct {
        const char *line;
        bool ok;
        uint32_t minutes;
        const char *path;
    } cases[] = {
        {"15 komora.set", true, 15, "komora.set"},
        {"15  komora.set", true, 15, " komora.set"}, // the second blank belongs to the text
        {"  15 a b c", true, 15, "a b c"},
        {"0 x", true, 0, "x"},
        {"15", false, 0, ""},
        {"15 ", false, 0, ""},
        {"", false, 0, ""},
        {"15\tkomora.set", false, 0, ""},
        {"x komora.set", false, 0, ""},
        {"15 ścieżka/ąę.set", true, 15, "ścieżka/ąę.set"},
    };
    for (const auto &c : cases) {
        zt620e_cycle_step_t s;
        EXPECT_EQ(Zt620ECycleParseLine(QByteArray(c.line), &s), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(s.minutes, c.minutes) << c.line;
            EXPECT_EQ(s.path.toStdString(), c.path) << c.line;
        }
    }

    const std::vector<zt620e_cycle_step_t> two = {{15, QStringLiteral("a.set")}, {2, QStringLiteral("b c.set")}};
    const struct {
        const char *what;
        QByteArray bytes;
        bool ok;
        int bad_line;
        std::vector<zt620e_cycle_step_t> steps;
    } files[] = {
        {"lines with LF", "15 a.set\n2 b c.set\n", true, 0, two},
        {"lines with CR LF", "15 a.set\r\n2 b c.set\r\n", true, 0, two},
        {"last line without its end", "15 a.set\n2 b c.set", true, 0, two},
        {"empty file", "", true, 0, {}},
        {"empty line inside", "15 a.set\n\n2 b c.set\n", false, 2, {}},
        {"a long line is one line", QByteArray("1 ") + QByteArray(600, 'x') + "\n", true, 0,
         {{1, QString(600, QLatin1Char('x'))}}},
        {"bad second line", "15 a.set\n2\n", false, 2, {}},
    };
    for (const auto &f : files) {
        SCOPED_TRACE(f.what);
        std::vector<zt620e_cycle_step_t> steps = {{9, QStringLiteral("kept")}};
        int bad = 0;
        EXPECT_EQ(Zt620ECycleParse(f.bytes, &steps, &bad), f.ok);
        if (f.ok) {
            EXPECT_EQ(steps, f.steps);
        } else {
            EXPECT_EQ(bad, f.bad_line);
            EXPECT_EQ(steps.size(), 1u); // a list read in part is not handed out
        }
    }
    EXPECT_EQ(Zt620ECycleImage(two), QByteArray("15 a.set\n2 b c.set\n"));
}

TEST(Zt620ECycleFile, WriteReadAndStepFiles)
{
    vqx_test::temp_dir dir("zt620e-ccl-");
    const std::string path = (dir.path() / "cykl.ccl").string();
    const std::vector<zt620e_cycle_step_t> steps = {{1, QStringLiteral("a.set")}, {60000, QStringLiteral("/x/b.set")}};
    ASSERT_EQ(Zt620ECycleWrite(QString::fromStdString(path), steps), ZT620E_CYCLE_OK);
    std::vector<zt620e_cycle_step_t> back;
    ASSERT_EQ(Zt620ECycleRead(QString::fromStdString(path), &back), ZT620E_CYCLE_OK);
    EXPECT_EQ(back, steps);
    EXPECT_EQ(Zt620ECycleRead(QString::fromStdString((dir.path() / "brak.ccl").string()), &back),
              ZT620E_CYCLE_OPEN_READ);
    EXPECT_EQ(Zt620ECycleWrite(QString::fromStdString((dir.path() / "no/such/dir.ccl").string()), steps),
              ZT620E_CYCLE_OPEN_WRITE);

    const struct {
        const char *folder, *text, *file;
    } files[] = {
        {"/data/cykle", "komora.set", "/data/cykle/komora.set"},
        {"/data/cykle", "sub\\komora.set", "/data/cykle/sub/komora.set"},
        {"/data/cykle", "../ustawienia/a.set", "/data/ustawienia/a.set"},
        {"/data/cykle", "/inne/a.set", "/inne/a.set"},
        {"", "a.set", "a.set"},
    };
    for (const auto &f : files)
        EXPECT_EQ(Zt620ECycleStepFile(QString::fromLatin1(f.folder), QString::fromUtf8(f.text)).toStdString(),
                  f.file)
            << f.text;
    EXPECT_EQ(Zt620ECycleProgress(5, 60).toStdString(), "0:05 / 1:00");
    EXPECT_EQ(Zt620ECycleProgress(3600 * 1000 + 61, uint64_t(60) * 4294967295u).toStdString(),
              "60001:01 / 4294967295:00");
}

// A writer killed in the middle of its save leaves the file it was replacing whole.
TEST(Zt620ECycleFile, SaveKilledMidWriteKeepsTheOldFile)
{
    vqx_test::temp_dir dir("zt620e-kill-");
    const std::string path = (dir.path() / "cykl.ccl").string();
    const QByteArray old = "15 stary.set\n";
    ASSERT_TRUE(write_file(path, old));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Many steps; after the first lines the child tells the parent and waits to be killed.
        const std::vector<zt620e_cycle_step_t> steps(3, {1, QStringLiteral("nowy.set")});
        Zt620ECycleWrite(QString::fromStdString(path), steps, [&](size_t line) {
            if (line != 1)
                return;
            const char c = 'w';
            (void)!write(ready[1], &c, 1);
            for (;;)
                pause();
        });
        _exit(3);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(read_file(path), old);
    std::vector<zt620e_cycle_step_t> back;
    EXPECT_EQ(Zt620ECycleRead(QString::fromStdString(path), &back), ZT620E_CYCLE_OK);
    ASSERT_EQ(back.size(), 1u);
}

// Loading a bad file keeps the rows and the title; a good one replaces them and names the file.
TEST(Zt620EScheduler, LoadEditAndEnabling)
{
    vqx_test::temp_dir dir("zt620e-sched-");
    const std::string good = (dir.path() / "dobry.ccl").string();
    const std::string bad = (dir.path() / "zly.ccl").string();
    ASSERT_TRUE(write_file(good, "1 a.set\r\n2 b.set\r\n"));
    ASSERT_TRUE(write_file(bad, "5 c.set\n5\n"));
    CDocDevice doc;
    CViewZT620EScheduler view(doc);
    view.resize(600, 300);
    view.OnInitialUpdate();
    EXPECT_EQ(view.Title().toStdString(), "Cykl pracy komory");
    CReportCtrl &report = view.GetReportCtrl();
    ASSERT_EQ(report.GetActiveColumnCount(), 3);
    EXPECT_EQ(report.GetColumnTitle(2), "Zadany punkt pracy");
    EXPECT_FALSE(view.IsCommandEnabled(CViewZT620EScheduler::kCmdStart));
    EXPECT_FALSE(view.IsCommandEnabled(CViewZT620EScheduler::kCmdSave));

    std::string chosen = good;
    DeviceSetFileChooserIn([&](QWidget *, const QString &, const QString &filter, const QString &) {
        EXPECT_TRUE(filter.contains(QStringLiteral("*.ccl")));
        return QString::fromStdString(chosen);
    });
    vqxw::message_box_script boxes;
    view.OnLoad();
    EXPECT_EQ(column(view, 1), (std::vector<std::string>{"1 min", "2 min"}));
    EXPECT_EQ(column(view, 2), (std::vector<std::string>{"a.set", "b.set"}));
    EXPECT_EQ(view.Title().toStdString(), "Cykl pracy komory: dobry.ccl");
    EXPECT_EQ(view.CycleFolder().toStdString(), dir.path().string());

    chosen = bad;
    view.OnLoad();
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Plik nie zawiera ustawień w wymaganym formacie");
    EXPECT_EQ(column(view, 2), (std::vector<std::string>{"a.set", "b.set"}));
    EXPECT_EQ(view.Title().toStdString(), "Cykl pracy komory: dobry.ccl");
    DeviceSetFileChooserIn(nullptr);

    // Edit the second row through the step dialog, move it up: the list is modified.
    report.SelectItem(report.GetItemFromRow(1), false);
    EXPECT_TRUE(view.IsCommandEnabled(CViewZT620EScheduler::kCmdUp));
    EXPECT_FALSE(view.IsCommandEnabled(CViewZT620EScheduler::kCmdDown));
    vqxw::dialog_script dialogs;
    int shown_duration = 0;
    DeviceSetFileChooserIn([](QWidget *, const QString &, const QString &, const QString &) {
        return QStringLiteral("/abs/c.set");
    });
    dialogs.push(vqxw::dialog_script::run()
                     .look([&](vqxw::dialog &d) {
                         shown_duration = dynamic_cast<CDialogZT620ESchedulerItem &>(d).m_duration;
                     })
                     .fill(CDialogZT620ESchedulerItem::IDC_DURATION, QStringLiteral("30"))
                     .press(CDialogZT620ESchedulerItem::IDC_CHOOSE)
                     .press(vqxw::IDOK));
    view.OnEdit();
    DeviceSetFileChooserIn(nullptr);
    EXPECT_EQ(shown_duration, 2);
    view.OnUp();
    EXPECT_EQ(column(view, 1), (std::vector<std::string>{"30 min", "1 min"}));
    EXPECT_EQ(column(view, 2), (std::vector<std::string>{"/abs/c.set", "a.set"}));
    EXPECT_TRUE(view.Modified());
    EXPECT_TRUE(view.IsCommandEnabled(CViewZT620EScheduler::kCmdSave));

    // Loading again asks first; No keeps the rows.
    boxes.push(vqxw::IDNO);
    chosen = good;
    view.OnLoad();
    EXPECT_EQ(column(view, 2), (std::vector<std::string>{"/abs/c.set", "a.set"}));
}

// Three steps of one minute on an injected clock: each step's settings file is sent in turn
// (relative ones against the cycle file's folder), the progress shown in its row, a step that
// cannot be sent is marked and the cycle goes on; after the third minute it stops.
TEST(Zt620EScheduler, RunsTheStepsInTurn)
{
    CDocDevice doc;
    CViewZT620EScheduler view(doc);
    view.OnInitialUpdate();
    vqx_test::temp_dir dir("zt620e-run-");
    const std::string path = (dir.path() / "cykl.ccl").string();
    ASSERT_TRUE(write_file(path, "1 a.set\n1 zly.set\n1 /abs/c.set\n"));
    DeviceSetFileChooserIn([&](QWidget *, const QString &, const QString &, const QString &) {
        return QString::fromStdString(path);
    });
    view.OnLoad();
    DeviceSetFileChooserIn(nullptr);
    uint64_t now = 1000;
    std::vector<std::string> sent;
    view.clock = [&] { return now; };
    view.sendStep = [&](const QString &file) {
        sent.push_back(file.toStdString());
        return !file.endsWith(QStringLiteral("zly.set"));
    };
    const std::string folder = dir.path().string();
    view.OnStart();
    EXPECT_TRUE(view.Running());
    EXPECT_FALSE(view.IsCommandEnabled(CViewZT620EScheduler::kCmdLoad));
    EXPECT_TRUE(view.IsCommandEnabled(CViewZT620EScheduler::kCmdStop));

    view.OnCycleTimer(); // the first step begins at the first tick
    EXPECT_EQ(sent, (std::vector<std::string>{folder + "/a.set"}));
    now += 5;
    view.OnCycleTimer();
    EXPECT_EQ(column(view, 0), (std::vector<std::string>{"0:05 / 1:00", "", ""}));
    now += 55;
    view.OnCycleTimer();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], folder + "/zly.set");
    const std::string failed = vqxw::load_string(vqxw::IDS_ZT620E_CYCLE_ROW_FAILED).toStdString();
    EXPECT_EQ(column(view, 0), (std::vector<std::string>{"", "0:00 / 1:00 - " + failed, ""}));
    now += 60;
    view.OnCycleTimer();
    EXPECT_EQ(sent.back(), "/abs/c.set");
    EXPECT_EQ(column(view, 0), (std::vector<std::string>{"", failed, "0:00 / 1:00"}));
    now += 60;
    view.OnCycleTimer();
    EXPECT_FALSE(view.Running());
    EXPECT_EQ(sent.size(), 3u);
    EXPECT_EQ(column(view, 0), (std::vector<std::string>{"", "", ""}));

    // Steps of 0 minutes are sent and left within one tick.
    view.SetSteps({{0, QStringLiteral("/a.set")}, {0, QStringLiteral("/b.set")}});
    sent.clear();
    view.OnStart();
    view.OnCycleTimer();
    EXPECT_EQ(sent, (std::vector<std::string>{"/a.set", "/b.set"}));
    EXPECT_FALSE(view.Running());
}

TEST(Zt620EScheduler, CloseQueryWhileRunning)
{
    CDocDevice doc;
    CViewZT620EScheduler view(doc);
    view.OnInitialUpdate();
    view.SetSteps({{1, QStringLiteral("/a.set")}});
    uint64_t now = 0;
    view.clock = [&] { return now; };
    view.sendStep = [](const QString &) { return true; };
    view.OnStart();
    vqxw::message_box_script boxes;
    boxes.push(vqxw::IDNO);
    EXPECT_NE(view.QueryClose(), 0);
    EXPECT_TRUE(view.Running());
    EXPECT_TRUE(view.has_timer(CViewZT620EScheduler::kCycleTimer));
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Aktualnie trwa zaprogramowany cykl pracy.")));
    boxes.push(vqxw::IDYES);
    EXPECT_EQ(view.QueryClose(), 0);
    EXPECT_FALSE(view.has_timer(CViewZT620EScheduler::kCycleTimer));
}
