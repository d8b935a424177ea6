#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/sys/error.h"
#include "controls/worker.h"

namespace {

struct worker_test_journal {
    std::mutex lock;
    std::vector<std::string> steps;
    void add(const std::string &s) {
        std::lock_guard<std::mutex> g(lock);
        steps.push_back(s);
    }
};

struct worker_test_param {
    worker_test_journal *journal;
    unsigned result;
    int error_code_seen = -1;
};

unsigned worker_test_procedure(void *p) {
    auto *param = static_cast<worker_test_param *>(p);
    // A worker starts with a clean last-error record of its own.
    int code = -1;
    sys_error_get(&code, nullptr, nullptr, nullptr);
    param->error_code_seen = code;
    sys_error_set(0x30000001, 0, 5, "%s", "left by the worker");
    param->journal->add("run");
    return param->result;
}

} // namespace

TEST(ClprogWorker, ProcedureRunsWithItsParameterAndEndsWithItsResult) {
    worker_test_journal journal;
    worker_test_param param{&journal, 4711};
    sys_error_set(0x20000003, 0, 0, "%s", "caller's own");
    CWorkerThread *t =
        BeginWorkerThread(worker_test_procedure, &param, 0, 0, WORKER_CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = false;
    t->ResumeThread();
    unsigned code = 0;
    ASSERT_EQ(t->Join(&code), 0);
    delete t;
    EXPECT_EQ(code, 4711u);
    EXPECT_EQ(param.error_code_seen, 0);
    // The worker's record is its own: the caller's is untouched.
    int mine = 0;
    sys_error_get(&mine, nullptr, nullptr, nullptr);
    EXPECT_EQ(mine, 0x20000003);
}

TEST(ClprogWorker, SuspendedThreadRunsOnlyAfterResume) {
    worker_test_journal journal;
    worker_test_param param{&journal, 1};
    CWorkerThread *t =
        BeginWorkerThread(worker_test_procedure, &param, 0, 64 * 1024, WORKER_CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = false;
    // Held twice: one resume is not enough.
    EXPECT_EQ(t->SuspendThread(), 1u);
    journal.add("first resume");
    EXPECT_EQ(t->ResumeThread(), 2u);
    journal.add("second resume");
    EXPECT_EQ(t->ResumeThread(), 1u);
    unsigned code = 0;
    ASSERT_EQ(t->Join(&code), 0);
    delete t;
    EXPECT_EQ(journal.steps, (std::vector<std::string>{"first resume", "second resume", "run"}));
}

TEST(ClprogWorker, SelfDeletingThreadEndsOnItsOwn) {
    // The record and the parameter may leave scope once the thread has started: the thread
    // keeps only what it copied. The object deletes itself (the leak checker sees a leak
    // otherwise).
    std::atomic<int> done{0};
    struct local {
        static unsigned run(void *p) {
            static_cast<std::atomic<int> *>(p)->store(1);
            return 0;
        }
    };
    CWorkerThread *t = BeginWorkerThread(&local::run, &done);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 2000000 && done.load() == 0; i++)
        std::this_thread::yield();
    EXPECT_EQ(done.load(), 1);
}

TEST(ClprogWorker, MissingProcedureGivesNone) {
    EXPECT_EQ(BeginWorkerThread(nullptr, nullptr), nullptr);
    EXPECT_EQ(sys_last_error(), 87);
}
