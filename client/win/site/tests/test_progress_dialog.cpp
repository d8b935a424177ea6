/*
 * Tests the progress dialogs and the quick wait, which run an operation on a worker thread while
 * the interface thread stays in a modal loop. The operations report through a callback, and its
 * return value carries cancel and the answers to questions back to the worker. Test events and
 * atomics put the two threads in a fixed order, so a cancel always falls between two known
 * reports. Other tests feed reports straight into a dialog on the interface thread and then
 * deliver the posted messages by hand. The fixture's frame link must be in place before an
 * operation can run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <cstring>
#include <vector>

#include "client/last_error.h"
#include "common/sys/sync.h"
#include "controls/text_progress.h"
#include "site/progress_dialog.h"
#include "site/progress_wait.h"
#include "site/site_string_ids.h"
#include "ui/message_box.h"
#include "vqx_test.h"

namespace {

// Every wait of these tests is bounded; none sleeps.
constexpr uint32_t progress_test_wait_ms = 20000;

// The main window the dialogs are opened over, and the main frame's progress-running flag.
class ClprogProgressFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // The three callables give the main window, record each change of the running flag, and
        // note the thread on which the locale is applied. The last one runs on the worker, which
        // is why its result is kept in an atomic.
        SetProgressFrameLink({[this] { return &frame_; },
                              [this](bool on) { running_changes_.push_back(on); },
                              [this] { locale_applied_on_.store(sys_thread_id(nullptr)); }});
    }
    // The callables capture this, so the link is emptied before the fixture goes away.
    void TearDown() override { SetProgressFrameLink({}); }

    QWidget frame_;
    std::vector<bool> running_changes_;
    std::atomic<uint32_t> locale_applied_on_{0};
};

// A site as the dialog needs it; its certificate question goes to the message box.
class progress_test_site : public CSiteProgressSite {
  public:
    // The names returned here are what the title checks expect, down to the "ł" that tests the
    // UTF-8 path.
    QString GetDisplayName() const override { return QStringLiteral("Kotłownia"); }
    QString GetAddressText() const override { return QStringLiteral("10.0.0.7 port 2800"); }
    bool RunsServerInProcess() const override { return in_process; }
    vqxc::site *LibrarySite() override { return nullptr; }
    int AskServerCertificate(QWidget *parent) override {
        // Counted before the box opens, so a test can compare the number of questions with the
        // number of boxes.
        questions++;
        return vqxw::message_box(parent, QStringLiteral("certificate?"), QString(),
                                 vqxw::MB_OKCANCEL | vqxw::MB_ICONQUESTION);
    }
    bool in_process = false;
    int questions = 0;
};

// An event for the test's threads, set by one and awaited (bounded) by the other.
class progress_test_event {
  public:
    progress_test_event() {
        sys_event_init(&e_);
        sys_event_create(&e_, 1, 0, nullptr);
    }
    ~progress_test_event() { sys_event_destroy(&e_); }
    void set() { sys_event_set(&e_); }
    // Returns false when the time runs out, so a lost signal fails a test instead of hanging it.
    bool wait() {
        int signalled = 0;
        sys_event_wait_with_timeout(&e_, progress_test_wait_ms, &signalled);
        return signalled != 0;
    }

  private:
    sys_event_t e_;
};

// What an operation on the worker saw.
struct progress_test_op {
    progress_test_event first_reported;            // set after the first report
    progress_test_event *cancel_pressed = nullptr; // wait for it before reporting again
    int question = 0;                              // ask this question (kind 3) when nonzero
    std::vector<int> answers;
};

// Reports position 10, optionally waits for the cancel, then either asks its question or reports
// position 20. A cancel answer to the second report becomes 0x30000017, and an answer to a
// question is returned as it is.
int progress_test_operation(void *d, const vqxs_host_sink_t *progress) {
    auto *op = static_cast<progress_test_op *>(d);
    op->answers.push_back(progress->callback(progress->user_data, 2, 10, 0, nullptr));
    op->first_reported.set();
    // Holds the worker back until cancel has been pressed, so the next call is sure to see it. The
    // result -99 matches no expected value and shows that the press never came.
    if (op->cancel_pressed != nullptr && !op->cancel_pressed->wait()) return -99;
    if (op->question != 0) {
        const int answer = progress->callback(progress->user_data, 3, op->question, 0, nullptr);
        op->answers.push_back(answer);
        return answer;
    }
    const int answer = progress->callback(progress->user_data, 2, 20, 0, nullptr);
    op->answers.push_back(answer);
    return answer == PROGRESS_ANSWER_CANCEL ? 0x30000017 : 0;
}

// Presses cancel once the modal loop runs and the operation has made its first report, then
// lets the operation go on.
void progress_test_cancel_when_shown(CDialogProgress *dialog, progress_test_op *op,
                                     progress_test_event *pressed, bool *enabled_after) {
    // The zero timer fires only once an event loop runs, which here is the dialog's own. With the
    // dialog as context, it is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog, op, pressed, enabled_after] {
        // This blocks the interface thread, so the first report must be answered without that
        // thread's help. It is also what makes the first recorded answer 0 and not cancel.
        EXPECT_TRUE(op->first_reported.wait());
        dialog->OnCancel();
        *enabled_after = dialog->CancelEnabled();
        // Set last: the worker goes on from here, and the cancel must already be in effect.
        pressed->set();
    });
}

// Counts the progress updates a dialog handles.
class progress_counting_dialog : public CSiteProgress {
  public:
    using CSiteProgress::CSiteProgress;
    int updates = 0;

  protected:
    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override {
        // Counts the message before passing it on, so updates tells how many were posted and
        // delivered, not what they changed on screen.
        if (msg == vqxw::WM_PROGRESS_UPDATE) updates++;
        return CSiteProgress::on_message(msg, wparam, lparam);
    }
};

// Delivers the queued messages without starting an event loop, so a test can check the dialog
// after each single report.
void progress_test_deliver() {
    QCoreApplication::sendPostedEvents();
}

} // namespace

TEST_F(ClprogProgressFixture, ResultOfTheWorkerReachesTheCaller) {
    CDialogProgress dialog;
    // Starts at -1 to tell "never ran" from 0, which means the operation ran on another thread.
    int ran_on_ui_thread = -1;
    struct ctx {
        int *on_ui;
        uint32_t ui_thread;
    } c{&ran_on_ui_thread, sys_thread_id(nullptr)};
    const int result = dialog.Execute(
        [](void *d, const vqxs_host_sink_t *) -> int {
            auto *x = static_cast<ctx *>(d);
            *x->on_ui = sys_thread_id(nullptr) == x->ui_thread;
            return 4242;
        },
        &c, 0, false);
    EXPECT_EQ(result, 4242);
    EXPECT_EQ(ran_on_ui_thread, 0);
    // The worker took the application's thread locale.
    EXPECT_NE(locale_applied_on_.load(), 0u);
    // Together with the check for nonzero, this shows that the locale was applied, and on a thread
    // other than this one.
    EXPECT_NE(locale_applied_on_.load(), sys_thread_id(nullptr));
    // Nothing reported: the bar never showed; the main frame knew of the dialog meanwhile.
    EXPECT_FALSE(dialog.BarShown());
    EXPECT_FALSE(dialog.CancelShown());
    // Checked before the second run below, which would add another pair.
    EXPECT_EQ(running_changes_, (std::vector<bool>{true, false}));
    // The same dialog runs a second operation.
    EXPECT_EQ(dialog.Execute([](void *, const vqxs_host_sink_t *) -> int { return 7; }, nullptr, 0,
                             false),
              7);
}

// Uses no fixture and empties the link itself: without a main window, Execute answers -1 and the
// operation is not called.
TEST(ClprogProgressDialog, WithoutMainFrameNothingRuns) {
    SetProgressFrameLink({});
    CDialogProgress dialog;
    bool ran = false;
    EXPECT_EQ(dialog.Execute(
                  [](void *d, const vqxs_host_sink_t *) -> int {
                      *static_cast<bool *>(d) = true;
                      return 0;
                  },
                  &ran, 0, true),
              -1);
    EXPECT_FALSE(ran);
}

TEST_F(ClprogProgressFixture, CancelReachesTheOperationThroughItsNextProgressCall) {
    // The same exchange is run with the generic dialog and with the site dialog, as cancel must
    // work alike in both.
    for (bool site_dialog : {false, true}) {
        progress_test_site site;
        std::unique_ptr<CDialogProgress> dialog;
        if (site_dialog)
            dialog = std::make_unique<CSiteProgress>(&site, nullptr);
        else
            dialog = std::make_unique<CDialogProgress>();
        progress_test_event pressed;
        // Starts as true, so the false expected later proves that the timer ran and cancel
        // disabled the button.
        bool enabled_after = true;
        progress_test_op op;
        progress_test_cancel_when_shown(dialog.get(), &op, &pressed, &enabled_after);
        // Set after the timer is scheduled but still in time, since neither the timer nor the
        // worker starts before Execute.
        op.cancel_pressed = &pressed;
        const int result = dialog->Execute(progress_test_operation, &op, 0, true);
        EXPECT_EQ(result, 0x30000017) << site_dialog;
        // The 0 is the answer to the first report, made before the press; the cancel arrives with
        // the second.
        EXPECT_EQ(op.answers, (std::vector<int>{0, PROGRESS_ANSWER_CANCEL})) << site_dialog;
        EXPECT_FALSE(enabled_after) << site_dialog;
        EXPECT_TRUE(dialog->CancelShown()) << site_dialog;
    }
}

TEST_F(ClprogProgressFixture, QuestionFromTheWorkerIsAnsweredOnTheInterfaceThread) {
    // Each case gives the question, whether cancel comes first, the scripted button, the expected
    // answer and the number of boxes. OK becomes 0 and Cancel becomes the cancel answer.
    struct {
        int question;
        bool cancel_first;
        int box_answer;
        int expected;
        int boxes;
    } const cases[] = {
        {VQXC_REPORT_CERTIFICATE, false, vqxw::IDOK, 0, 1},
        {VQXC_REPORT_CERTIFICATE, false, vqxw::IDCANCEL, PROGRESS_ANSWER_CANCEL, 1},
        // Asked even after cancel.
        {VQXC_REPORT_CERTIFICATE, true, vqxw::IDOK, 0, 1},
        // A question the dialog does not know is refused without asking.
        {999, false, vqxw::IDOK, PROGRESS_ANSWER_CANCEL, 0},
    };
    for (const auto &c : cases) {
        progress_test_site site;
        CSiteProgress dialog(&site, nullptr);
        // Answers the box in place of a user and keeps a record of the boxes opened. It is made
        // anew for each case, so the count starts at 0.
        vqxw::message_box_script script({c.box_answer});
        progress_test_event pressed;
        bool enabled_after = true;
        progress_test_op op;
        op.question = c.question;
        if (c.cancel_first) {
            progress_test_cancel_when_shown(&dialog, &op, &pressed, &enabled_after);
            op.cancel_pressed = &pressed;
        }
        // The operation returns the answer it got, so the result shows what travelled from the box
        // back to the worker.
        const int result = dialog.Run(progress_test_operation, &op, 0, true);
        EXPECT_EQ(result, c.expected) << c.question << " " << c.box_answer;
        EXPECT_EQ(static_cast<int>(script.boxes().size()), c.boxes) << c.question;
        EXPECT_EQ(site.questions, c.boxes) << c.question;
    }
}

TEST_F(ClprogProgressFixture, WorkersLastErrorIsCopiedToTheCaller) {
    CSiteProgress dialog(nullptr);
    // Gives the caller's thread a record of its own first, so the check below can tell a copied
    // error from one left unchanged.
    vqxc_error(0x20000003, 0, "%s", "the caller's own");
    const int result = dialog.Run(
        [](void *, const vqxs_host_sink_t *) -> int {
            // vqxc_error returns the code it records, so the operation's result and the record
            // agree.
            return vqxc_error(0x3000000b, 10054, "%s", "connection reset");
        },
        nullptr, 0, false);
    EXPECT_EQ(result, 0x3000000b);
    int code = 0, system_code = 0;
    const char *text = nullptr;
    vqxc_error_get(&code, &system_code, &text);
    EXPECT_EQ(code, 0x3000000b);
    EXPECT_EQ(system_code, 10054);
    EXPECT_STREQ(text, "connection reset");
}

// The title joins the site's name and address on two lines. The dialog template depends on the
// site: an in-process server has its own, a missing site uses the same one as a remote site, and
// the generic dialog has a third.
TEST_F(ClprogProgressFixture, SiteTitleAndDialogFollowTheSite) {
    progress_test_site remote;
    CSiteProgress dialog(&remote, nullptr);
    EXPECT_EQ(dialog.DialogId(), unsigned(IDD_SITE_PROGRESS));
    dialog.Run([](void *, const vqxs_host_sink_t *) -> int { return 0; }, nullptr, 0, false);
    EXPECT_EQ(dialog.TitleLine(),
              QString::fromUtf8("Serwer: Kotłownia\nAdres: 10.0.0.7 port 2800"));

    progress_test_site local;
    local.in_process = true;
    EXPECT_EQ(CSiteProgress(&local, nullptr).DialogId(), unsigned(IDD_SITE_PROGRESS_LOCAL));
    EXPECT_EQ(CSiteProgress(nullptr).DialogId(), unsigned(IDD_SITE_PROGRESS));
    EXPECT_EQ(CDialogProgress().DialogId(), unsigned(IDD_PROGRESS));
}

// The outcome of the device's request becomes 1 or 0. The dialog is made without a site, so the
// server name in the title comes from the device's GetSite.
TEST_F(ClprogProgressFixture, DeviceRequestAnswersOneOrZero) {
    class test_device : public CSiteProgressDevice {
      public:
        progress_test_site site;
        bool succeed = true;
        void *seen_request = nullptr;
        bool had_progress = false;
        CSiteProgressSite *GetSite() override { return &site; }
        QString GetName() const override { return QStringLiteral("ZT420 #3"); }
        bool RunRequest(void *request, const vqxs_host_sink_t *progress) override {
            seen_request = request;
            had_progress = progress != nullptr && progress->callback != nullptr;
            return succeed;
        }
    };
    for (bool succeed : {true, false}) {
        test_device device;
        device.succeed = succeed;
        int request = 7;
        CSiteProgress dialog(nullptr);
        EXPECT_EQ(dialog.RunDeviceRequest(&device, &request, vqxw::IDS_PROGRESS_READ_DATA, false),
                  succeed ? 1 : 0);
        // The request pointer must reach the device unchanged, and the check after it shows that a
        // callback came with it.
        EXPECT_EQ(device.seen_request, &request);
        EXPECT_TRUE(device.had_progress);
        EXPECT_EQ(dialog.TitleLine(), QString::fromUtf8("Serwer: Kotłownia\nUrządzenie: ZT420 #3"));
        EXPECT_EQ(dialog.StatusLine(), QString::fromUtf8("Odczyt danych ..."));
    }
}

// The record keeps at most 255 characters and adds the terminator: 300 or 256 bytes of "a" both
// give 255. Three bytes of "abcdef" give "abc", so nothing beyond the stated length is read. No
// data leaves an empty text with has_text false.
TEST(ClprogProgressRecord, DataIsKeptBoundedAndTerminated) {
    std::vector<char> long_data(300, 'a');
    struct {
        uint32_t length;
        const void *data;
        size_t text_length;
        bool has_text;
    } const cases[] = {
        {300, long_data.data(), 255, true},
        {256, long_data.data(), 255, true},
        {3, "abcdef", 3, true}, // no terminator within the length
        {0, nullptr, 0, false},
    };
    for (const auto &c : cases) {
        progress_record_t r;
        // Set to a value other than 0 to show that building the record resets the answer.
        r.answer = 5;
        progress_record_build(&r, 1, 1001, c.length, c.data);
        EXPECT_EQ(strlen(r.text), c.text_length) << c.length;
        EXPECT_EQ(r.has_text, c.has_text) << c.length;
        EXPECT_EQ(r.answer, 0);
        // The length stays as it was given, even where the text was cut: 300 remains 300 beside
        // 255 characters.
        EXPECT_EQ(r.length, c.length);
    }
}

TEST_F(ClprogProgressFixture, SameReportPostsOnceAndLowerKindsAreDropped) {
    progress_counting_dialog dialog(nullptr);
    // Prepares the dialog for direct reports, with no operation and no modal loop running.
    dialog.InitWindow();
    // The updates column is a running total. It stands still for the repeated 1009 and for 1011,
    // which is of kind 1 and comes after a report of kind 2; the status line stays the same in
    // both steps.
    struct {
        int kind, value;
        const char *data;
        int answer;
        int updates;
        const char *status;
    } const steps[] = {
        {1, 1009, nullptr, 0, 1, "Logowanie ..."},
        {1, 1009, nullptr, 0, 1, "Logowanie ..."}, // the same again: no message
        {1, 1013, nullptr, 0, 2, "Odczyt danych ..."},
        {2, 30, nullptr, 0, 3, "Odczyt danych ..."},
        {1, 1011, nullptr, 0, 3, "Odczyt danych ..."}, // lower than the transfer: dropped
        {2, 31, nullptr, 0, 4, "Odczyt danych ..."},
    };
    for (const auto &s : steps) {
        const uint32_t length = s.data ? static_cast<uint32_t>(strlen(s.data) + 1) : 0;
        EXPECT_EQ(dialog.OnProgress(0, s.kind, s.value, length, s.data), s.answer) << s.value;
        // Must come before the checks, as a report only posts a message and the dialog changes
        // when that is delivered.
        progress_test_deliver();
        EXPECT_EQ(dialog.updates, s.updates) << s.value;
        EXPECT_EQ(dialog.StatusLine(), QString::fromUtf8(s.status)) << s.value;
    }
    EXPECT_EQ(dialog.ProgressBar()->GetPos(), 31);
    // After cancel, the report is still kept but no longer shown, and the answer is cancel.
    dialog.OnCancel();
    // The two calls after cancel use new values, so an unchanged count of 4 is due to the cancel
    // and not to the test for repeats.
    EXPECT_EQ(dialog.OnProgress(0, 2, 32, 0, nullptr), PROGRESS_ANSWER_CANCEL);
    EXPECT_EQ(dialog.OnProgress(0, 1, 1013, 0, nullptr), PROGRESS_ANSWER_CANCEL);
    progress_test_deliver();
    EXPECT_EQ(dialog.updates, 4);
}

TEST_F(ClprogProgressFixture, ProgressCodesBecomeStatusLinesAndBars) {
    // Packs a number into four bytes in the machine's own order, the form in which these codes
    // carry their percentage.
    auto int32_data = [](int32_t n) {
        std::vector<char> d(4);
        std::memcpy(d.data(), &n, 4);
        return d;
    };
    struct step {
        int kind, value;
        std::vector<char> data;
        const char *status; // nullptr: unchanged (empty)
        bool bar;
        int pos;
        const char *label;
        uint32_t colour;
    };
    // The rows show the rules for the bar. A value of -1 or 0 shows a bar at 0 and a label without
    // a percentage, while 40 gives position 40 and " ... 40%". Codes 213 and 2001 carry one byte
    // instead of four. A negative code such as -3 counts repetitions: position 3, with its own
    // colour. Codes 1008 and 4444 show "?", and 101 changes nothing.
    const std::vector<step> cases = {
        {1,
         1001,
         {'i', 'n', 'e', 't', ':', 'h', '/', '1', 0},
         "Łączenie z inet:h/1 ...",
         false,
         0,
         "",
         0xFF0000},
        {1, 1009, {}, "Logowanie ...", false, 0, "", 0xFF0000},
        {1,
         210,
         {'C', 'O', 'M', '1', 0},
         "Kończenie komunikacji z COM1 ...",
         false,
         0,
         "",
         0xFF0000},
        {1, 1031, {'a', '.', 'x', 'm', 'l', 0}, "Sprawdzanie pliku: a.xml", false, 0, "", 0xFF0000},
        {1, 1008, {}, "?", false, 0, "", 0xFF0000},
        {1, 4444, {}, "?", false, 0, "", 0xFF0000},
        {1, 101, {}, "", false, 0, "", 0xFF0000},
        {1, -3, {}, "", true, 3, "Powtórka operacji: 3", 0x0000FF},
        {2, 40, {}, "", true, 40, "", 0xFF0000},
        {2, 1003, int32_data(-1), "", true, 0, " Wysyłanie danych ...", 0xFF0000},
        {2, 1003, int32_data(40), "", true, 40, " Wysyłanie danych ... 40%", 0xFF0000},
        {2, 1004, int32_data(65), "", true, 65, " Odbieranie danych ... 65%", 0xFF0000},
        {1, 213, {77}, "", true, 77, " Przetwarzanie danych ... 77%", 0xFF0000},
        {1, 213, {}, "", false, 0, "", 0xFF0000},
        {1, 214, {}, "", true, 0, " Transmisja danych ...", 0xFF0000},
        {1, 2000, int32_data(55), "", true, 55, "Przetwarzanie bazy danych ... 55%", 0xFF0000},
        {1, 2000, int32_data(0), "", true, 0, "Przetwarzanie bazy danych ...", 0xFF0000},
        {1, 2001, {0}, "", true, 0, "Aktualizacja bazy danych", 0xFF0000},
        {1, 2001, {12}, "", true, 12, "Aktualizacja bazy danych: 12%", 0xFF0000},
    };
    for (const auto &c : cases) {
        // A new dialog for each case: after a report of kind 2, one kept for all would drop the
        // later ones of kind 1.
        CSiteProgress dialog(nullptr);
        dialog.InitWindow();
        dialog.OnProgress(0, c.kind, c.value, static_cast<uint32_t>(c.data.size()),
                          c.data.empty() ? nullptr : c.data.data());
        progress_test_deliver();
        EXPECT_EQ(dialog.StatusLine(), QString::fromUtf8(c.status)) << c.value;
        EXPECT_EQ(dialog.BarShown(), c.bar) << c.value;
        // Position, label and colours are checked just for the cases that show a bar.
        if (!c.bar) continue;
        EXPECT_EQ(dialog.ProgressBar()->GetPos(), c.pos) << c.value;
        EXPECT_EQ(dialog.ProgressBar()->GetWindowText(), QString::fromUtf8(c.label)) << c.value;
        EXPECT_EQ(dialog.ProgressBar()->GetBarColor(), c.colour) << c.value;
        EXPECT_EQ(dialog.ProgressBar()->GetTextColor(), c.colour) << c.value;
    }
}

TEST_F(ClprogProgressFixture, GenericDialogShowsOnlyCountsPercentagesAndDatabaseUpdate) {
    // Code 2001 needs its byte: 33 gives a bar at 33, no data gives no bar. Code 1001, which puts
    // a text in the site dialog's status line, has no effect here. The value 100 is taken as a
    // position and has no label.
    struct {
        int value;
        std::vector<char> data;
        bool bar;
        int pos;
        const char *label;
    } const cases[] = {
        {2001, {33}, true, 33, "Aktualizacja bazy danych: 33%"},
        {2001, {}, false, 0, ""},
        {1001, {'x', 0}, false, 0, ""},
        {-2, {}, true, 2, "Powtórka operacji: 2"},
        {100, {}, true, 100, ""},
    };
    {
        // The generic dialog asks nothing: a certificate question is refused, not accepted.
        CDialogProgress dialog;
        dialog.InitWindow();
        // The answer is returned by the call itself, with no message box scripted and none needed.
        EXPECT_EQ(dialog.OnProgress(0, 3, VQXC_REPORT_CERTIFICATE, 0, nullptr),
                  PROGRESS_ANSWER_CANCEL);
    }
    for (const auto &c : cases) {
        CDialogProgress dialog;
        dialog.InitWindow();
        dialog.OnProgress(0, 1, c.value, static_cast<uint32_t>(c.data.size()),
                          c.data.empty() ? nullptr : c.data.data());
        progress_test_deliver();
        // The status line stays empty in each case, which is the difference from the site dialog.
        EXPECT_TRUE(dialog.StatusLine().isEmpty()) << c.value;
        EXPECT_EQ(dialog.BarShown(), c.bar) << c.value;
        if (!c.bar) continue;
        EXPECT_EQ(dialog.ProgressBar()->GetPos(), c.pos) << c.value;
        EXPECT_EQ(dialog.ProgressBar()->GetWindowText(), QString::fromUtf8(c.label)) << c.value;
    }
}

TEST_F(ClprogProgressFixture, PreviewShowsTitleStatusAndPercentage) {
    // The returned dialog belongs to the caller, so the unique_ptr deletes it. It is already
    // visible, although no event loop has run.
    std::unique_ptr<CDialogProgress> dialog(OpenProgressPreview(
        &frame_, QStringLiteral("Serwer: A\r\nAdres: B"), QStringLiteral("Logowanie ..."), 40));
    EXPECT_TRUE(dialog->isVisible());
    // The line break passed as "\r\n" comes back as a plain "\n".
    EXPECT_EQ(dialog->TitleLine(), QStringLiteral("Serwer: A\nAdres: B"));
    EXPECT_EQ(dialog->StatusLine(), QStringLiteral("Logowanie ..."));
    EXPECT_TRUE(dialog->BarShown());
    EXPECT_EQ(dialog->ProgressBar()->GetPos(), 40);
}

namespace {

// A site of the client library that nothing listens for.
class progress_test_library_site : public vqxc::site {
  public:
    // Disconnects while the object is still of this class. In the base destructor the two
    // overrides below would no longer be reached by virtual calls.
    ~progress_test_library_site() override { vqxc_site_disconnect(nullptr); }
    int OnSiteChanged(int) override { return 0; }
    void OnConnectionLost(int, int, const char *) override {}
};

// A loopback port that was free a moment ago (bound, then closed again).
uint16_t progress_test_closed_port() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    uint16_t port = 0;
    // Binding with port 0 lets the system choose a free one, and getsockname reads which it was.
    // The socket never listens.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0) ::close(fd);
    return port;
}

// Keeps every status line the dialog showed.
class progress_recording_dialog : public CSiteProgress {
  public:
    using CSiteProgress::CSiteProgress;
    QStringList status_lines;

  protected:
    void OnProgressUpdate() override {
        CSiteProgress::OnProgressUpdate();
        // Read after the base class has handled the update, so the new line is recorded. Equal
        // neighbours are stored once; a line that returns later is stored again.
        if (status_lines.isEmpty() || status_lines.back() != StatusLine())
            status_lines.push_back(StatusLine());
    }
};

} // namespace

TEST_F(ClprogProgressFixture, WrapperRunsTheLibraryOnTheWorkerAndHandsBackItsFailure) {
    const uint16_t port = progress_test_closed_port();
    ASSERT_NE(port, 0);
    const std::string path = "inet:127.0.0.1/" + std::to_string(port);
    // Declared before the site and the dialog that point to it, so it is destroyed after them.
    progress_test_library_site library;
    ASSERT_EQ(library.vqxc_site_create(false, "Kotłownia", path.c_str(), nullptr, nullptr, false),
              0);
    // Takes its names from the test site and replaces only the library site, which the wrapper
    // calls need.
    struct wrapping_site : progress_test_site {
        vqxc::site *lib = nullptr;
        vqxc::site *LibrarySite() override { return lib; }
    } site;
    site.lib = &library;

    progress_recording_dialog dialog(&site, nullptr);
    // Clears the record, so the code compared at the end can only come from this connect.
    vqxc_error(0, 0, "%s", "");
    const int result = dialog.ConnectRemote("admin", "haslo");
    EXPECT_NE(result, 0);
    // The library's reports reached the dialog: the window shows the newest one, the closing
    // of the failed connection.
    ASSERT_FALSE(dialog.status_lines.isEmpty());
    // The connect fails as nothing listens on the port, yet the reports go on until the connection
    // is closed, and the last line shown is that of the closing.
    EXPECT_EQ(dialog.status_lines.back(), QString::fromUtf8("Rozłączanie połączenia ..."))
        << dialog.status_lines.join(QStringLiteral(" | ")).toStdString();
    // The failure's record came back with the result.
    int code = 0;
    vqxc_error_get(&code, nullptr, nullptr);
    EXPECT_EQ(code, result);

    // Without a site of the library nothing runs.
    CSiteProgress alone(nullptr);
    // With no library site behind the dialog, the wrapper answers with its own error code and
    // makes no call.
    EXPECT_EQ(alone.Config().GetSessionCount(nullptr), VQXC_E_SYSTEM);
}

// The wait of a short operation: on a kept worker, its dialog made only when the operation does
// not answer within the delay or asks a question.

namespace {

struct quick_test_op {
    int mode = 0; // 0 answer at once, 1 report and wait for cancel, 2 ask a question,
                  // 3 answer at once without touching the error record
    std::atomic<bool> cancel_pressed{false};
    std::vector<int> answers;
};

// Mode 3 returns 1 without a report or an error, and mode 2 asks and returns 0 whatever the
// answer. Modes 0 and 1 report 1013 first; mode 0 then fails at once, while mode 1 waits for the
// cancel and reports again.
int quick_test_operation(void *d, const vqxs_host_sink_t *progress) {
    auto *op = static_cast<quick_test_op *>(d);
    if (op->mode == 3)
        return 1;
    if (op->mode == 2) {
        op->answers.push_back(
            progress->callback(progress->user_data, 3, VQXC_REPORT_CERTIFICATE, 0, nullptr));
        return 0;
    }
    progress->callback(progress->user_data, 1, 1013, 0, nullptr);
    // The recorded code is not 0, so the result is 4. It differs from the code on purpose of the
    // check: result and error record must reach the caller separately.
    if (op->mode == 0)
        return vqxc_error(0x3000000e, 5, "device says no") == 0 ? 0 : 4;
    vqx_test::wait_until([op] { return op->cancel_pressed.load(); });
    // The value differs from the first report and is sent after the cancel, so the stored answer
    // is the cancel.
    op->answers.push_back(progress->callback(progress->user_data, 1, 1014, 0, nullptr));
    return vqxc_error(0x30000017, 0, "cancelled");
}

// The context handed to quick_test_make: it counts the dialogs made and keeps the status line seen
// in the window.
struct quick_test_maker {
    int made = 0;
    QString status_seen;
    quick_test_op *op = nullptr;
};

std::unique_ptr<CDialogProgress> quick_test_make(void *context) {
    auto *m = static_cast<quick_test_maker *>(context);
    ++m->made;
    auto dialog = std::make_unique<CSiteProgress>(nullptr);
    CDialogProgress *d = dialog.get();
    // Runs when the dialog's event loop starts. The posted messages are delivered first, so the
    // status line is up to date when read; cancel comes next, and the flag that releases the
    // worker last. An earlier flag would let the operation report before the cancel.
    QTimer::singleShot(0, d, [m, d] {
        QCoreApplication::sendPostedEvents();
        m->status_seen = d->StatusLine();
        d->OnCancel();
        m->op->cancel_pressed = true;
    });
    return dialog;
}

} // namespace

// An operation that answers at once: its result and last error reach the caller, on a worker
// that is kept for the next one, and no window is made.
TEST_F(ClprogProgressFixture, QuickWaitOfAnAnsweringOperationMakesNoWindowAndKeepsItsWorker) {
    std::set<uint32_t> workers;
    int windows = 0;
    for (int run = 0; run < 3; ++run) {
        quick_test_op op;
        quick_test_maker maker;
        maker.op = &op;
        // Starts as true, so a false afterwards must have been written by the call.
        bool shown = true;
        vqxc_error(0, 0, nullptr);
        EXPECT_EQ(RunQuickOperation(quick_test_operation, &op, true, quick_test_make, &maker, &shown), 4);
        windows += shown ? 1 : 0;
        // The maker is called exactly when a window is reported as shown.
        EXPECT_EQ(maker.made, shown ? 1 : 0);
        int code = 0, detail = 0;
        const char *text = nullptr;
        vqxc_error_get(&code, &detail, &text);
        EXPECT_EQ(code, 0x3000000e);
        EXPECT_EQ(detail, 5);
        EXPECT_STREQ(text, "device says no");
        EXPECT_NE(locale_applied_on_.load(), sys_thread_id(nullptr));
        // The locale is applied on the worker, so its thread id identifies it. After three runs a
        // set of size 1 means that the same worker served them all.
        workers.insert(locale_applied_on_.load());
        EXPECT_GE(QuickWorkersIdle(), 1u);
    }
    // A window only on a machine too busy to answer within the delay.
    EXPECT_LT(windows, 3);
    EXPECT_EQ(workers.size(), 1u);
}

// The caller gets the error of its operation only: after a failed one, one that succeeds
// without a word leaves the caller's record clear, however many workers are kept.
TEST_F(ClprogProgressFixture, QuickWaitHandsOnlyTheOperationsOwnError) {
    for (int run = 0; run < 3; ++run) {
        // Mode 0 leaves an error on the kept worker and mode 3 follows without setting one. The
        // expected record is then 0, 0 and an empty text, so neither the worker's old error nor
        // the caller's may show through.
        for (const int mode : {0, 3}) {
            quick_test_op op;
            op.mode = mode;
            quick_test_maker maker;
            maker.op = &op;
            EXPECT_EQ(RunQuickOperation(quick_test_operation, &op, true, quick_test_make, &maker),
                      mode == 0 ? 4 : 1);
            // The values -1 make sure that the zeros expected for mode 3 were really written.
            int code = -1, detail = -1;
            const char *text = nullptr;
            vqxc_error_get(&code, &detail, &text);
            EXPECT_EQ(code, mode == 0 ? 0x3000000e : 0) << "mode " << mode;
            EXPECT_EQ(detail, mode == 0 ? 5 : 0);
            EXPECT_STREQ(text, mode == 0 ? "device says no" : "");
        }
    }
}

// An operation that does not answer within the delay gets its window, which shows what the
// operation reported before it existed; the cancel reaches the operation's next progress call,
// and the main frame knew of the dialog while it ran. A question makes the window at once and
// is answered there (refused: the dialog has no site).
TEST_F(ClprogProgressFixture, QuickWaitOfAWaitingOrAskingOperationGetsItsWindow) {
    {
        quick_test_op op;
        op.mode = 1;
        quick_test_maker maker;
        maker.op = &op;
        bool shown = false;
        EXPECT_EQ(RunQuickOperation(quick_test_operation, &op, true, quick_test_make, &maker, &shown),
                  0x30000017);
        EXPECT_TRUE(shown);
        EXPECT_EQ(maker.made, 1);
        // The operation reported 1013 before the dialog was made, so this line shows that the
        // earlier report was handed on to the new window.
        EXPECT_EQ(maker.status_seen.toStdString(), "Odczyt danych ...");
        EXPECT_EQ(op.answers, (std::vector<int>{PROGRESS_ANSWER_CANCEL}));
        // Checked before the second operation, whose window would change the list.
        EXPECT_EQ(running_changes_, (std::vector<bool>{true, false}));
        int code = 0, detail = 0;
        const char *text = nullptr;
        vqxc_error_get(&code, &detail, &text);
        EXPECT_EQ(code, 0x30000017);
    }
    quick_test_op op;
    op.mode = 2;
    quick_test_maker maker;
    maker.op = &op;
    bool shown = false;
    // The result is 0 because the operation ignores the answer; the refusal is seen in answers.
    EXPECT_EQ(RunQuickOperation(quick_test_operation, &op, false, quick_test_make, &maker, &shown), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(op.answers, (std::vector<int>{PROGRESS_ANSWER_CANCEL}));
}

TEST(ClprogProgressDialog, QuickWaitWithoutMainFrameRunsNothing) {
    SetProgressFrameLink({});
    quick_test_op op;
    quick_test_maker maker;
    maker.op = &op;
    // As with Execute, -1 means that nothing was started, and the maker is not called either.
    EXPECT_EQ(RunQuickOperation(quick_test_operation, &op, false, quick_test_make, &maker), -1);
    EXPECT_EQ(maker.made, 0);
}
