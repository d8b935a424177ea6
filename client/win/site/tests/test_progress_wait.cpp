// The wait of a short operation: on a kept worker, its dialog made only when the operation does
// not answer at once (here: when it asks a question, which needs the window at once).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <set>
#include <vector>

#include "client/last_error.h"
#include "common/sys/sync.h"
#include "site/progress_dialog.h"
#include "site/progress_wait.h"
#include "vqx_test.h"

namespace {

class QuickWaitFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        SetProgressFrameLink({[this] { return &frame_; },
                              [this](bool on) { running_changes_.push_back(on); },
                              [this] { locale_applied_on_.store(sys_thread_id(nullptr)); }});
    }
    void TearDown() override { SetProgressFrameLink({}); }

    QWidget frame_;
    std::vector<bool> running_changes_;
    std::atomic<uint32_t> locale_applied_on_{0};
};

struct quick_test_op {
    int mode = 0; // 0 answer at once, 1 report and wait for cancel, 2 ask a question
    std::atomic<bool> cancel_pressed{false};
    std::vector<int> answers;
};

int quick_test_operation(void *d, const vqxs_host_sink_t *progress) {
    auto *op = static_cast<quick_test_op *>(d);
    if (op->mode == 2) {
        op->answers.push_back(
            progress->callback(progress->user_data, 3, VQXC_REPORT_CERTIFICATE, 0, nullptr));
        return 0;
    }
    progress->callback(progress->user_data, 1, 1013, 0, nullptr);
    if (op->mode == 0)
        return vqxc_error(0x3000000e, 5, "device says no") == 0 ? 0 : 4;
    vqx_test::wait_until([op] { return op->cancel_pressed.load(); });
    op->answers.push_back(progress->callback(progress->user_data, 1, 1014, 0, nullptr));
    return vqxc_error(0x30000017, 0, "cancelled");
}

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
TEST_F(QuickWaitFixture, AnAnsweringOperationMakesNoWindowAndItsWorkerIsKept) {
    std::set<uint32_t> workers;
    int windows = 0;
    for (int run = 0; run < 3; ++run) {
        quick_test_op op;
        quick_test_maker maker;
        maker.op = &op;
        bool shown = true;
        vqxc_error(0, 0, nullptr);
        EXPECT_EQ(RunQuickOperation(quick_test_operation, &op, true, quick_test_make, &maker, &shown), 4);
        windows += shown ? 1 : 0;
        EXPECT_EQ(maker.made, shown ? 1 : 0);
        int code = 0, detail = 0;
        const char *text = nullptr;
        vqxc_error_get(&code, &detail, &text);
        EXPECT_EQ(code, 0x3000000e);
        EXPECT_EQ(detail, 5);
        EXPECT_STREQ(text, "device says no");
        EXPECT_NE(locale_applied_on_.load(), sys_thread_id(nullptr));
        workers.insert(locale_applied_on_.load());
        EXPECT_GE(QuickWorkersIdle(), 1u);
    }
    // A window only on a machine too busy to answer within the delay.
    EXPECT_LT(windows, 3);
    EXPECT_EQ(workers.size(), 1u);
}

// An operation that does not answer within the delay gets its window, which shows what the
// operation reported before it existed; the cancel reaches the operation's next progress call,
// and the main frame knew of the dialog while it ran. A question makes the window at once and
// is answered there (refused: the dialog has no site).
TEST_F(QuickWaitFixture, AWaitingOrAskingOperationGetsItsWindow) {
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
        EXPECT_EQ(maker.status_seen.toStdString(), "Odczyt danych ...");
        EXPECT_EQ(op.answers, (std::vector<int>{PROGRESS_ANSWER_CANCEL}));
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
    EXPECT_EQ(RunQuickOperation(quick_test_operation, &op, false, quick_test_make, &maker, &shown), 0);
    EXPECT_TRUE(shown);
    EXPECT_EQ(op.answers, (std::vector<int>{PROGRESS_ANSWER_CANCEL}));
}

TEST(QuickWait, WithoutMainFrameNothingRuns) {
    SetProgressFrameLink({});
    quick_test_op op;
    quick_test_maker maker;
    maker.op = &op;
    EXPECT_EQ(RunQuickOperation(quick_test_operation, &op, false, quick_test_make, &maker), -1);
    EXPECT_EQ(maker.made, 0);
}
