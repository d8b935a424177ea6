/*
 * Tests that an access queue lets one request at a time reach a driver, in arrival order, and
 * checks cancelling, stopping and the choice of result. Runners call access_queue_execute on their
 * own threads; the driver call and the event callback write into one shared trace, which the tests
 * compare with the expected sequence. To get a known order, a holder is blocked inside its
 * operation on a gate event while the others queue behind it. A test must open the gate before it
 * joins the holder, and must join the threads before it reads the trace.
 */
#include "common/fifo.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vqx_test.h"

namespace {

using vqx_test::wait_until;

// The shared "device": records who entered and left, and fails the test on overlap.
struct path_state {
    // Guards trace, which callers on different threads append to. The tests read it without the
    // lock, once the threads that write to it are joined.
    std::mutex m;
    std::vector<std::string> trace; // "+name", "-name", "102 name", "103 name"
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    access_queue_t *queue = nullptr;

    void note(const std::string &s) {
        std::lock_guard<std::mutex> g(m);
        trace.push_back(s);
    }
};

// The request record a test hands to execute: which caller it is and what its operation does.
struct op_record {
    std::string name;
    int result = 0;
    sys_event_t *gate = nullptr;  // the operation waits for this event when given
    int *saw_cancelled = nullptr; // receives access_queue_is_cancelled at the end
};

// Stands in for the device. The entry is counted before "+" is noted and the exit after "-", so
// the whole operation lies within the counted span.
int device_call(void *context, dev_driver_request_t *request) {
    auto *st = static_cast<path_state *>(context);
    auto *op = static_cast<op_record *>(request->param1);
    // fetch_add gives the count before the addition, so anything but 0 means another operation is
    // still inside.
    if (st->inside.fetch_add(1) != 0) st->overlaps++;
    st->note("+" + op->name);
    if (op->gate) {
        int signalled = 0;
        // The wait is bounded, so a gate that is never set delays the test instead of hanging it.
        sys_event_wait_with_timeout(op->gate, 20000, &signalled);
    }
    // Read while this request is still the current one, since the flag belongs to the running
    // operation.
    if (op->saw_cancelled) *op->saw_cancelled = access_queue_is_cancelled(st->queue);
    st->note("-" + op->name);
    st->inside--;
    return op->result;
}

const dev_driver_t k_driver = {.call = device_call};

struct caller {
    path_state *st;
    std::string name;
    int event_result[2] = {0, 0}; // answers of the 102 and 103 events
};

int on_event(void *user, int kind, int event, int r1, int r2) {
    auto *c = static_cast<caller *>(user);
    EXPECT_EQ(ACCESS_EVENT_KIND, kind);
    EXPECT_EQ(0, r1);
    EXPECT_EQ(0, r2);
    c->st->note(std::to_string(event) + " " + c->name);
    // Slot 0 answers the start event and slot 1 the done event; a nonzero answer makes execute
    // return it.
    return c->event_result[event == ACCESS_EVENT_START ? 0 : 1];
}

class AccessQueue : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(0, access_queue_init(&queue_));
        st_.queue = &queue_;
        sys_event_init(&gate_);
        ASSERT_EQ(0, sys_event_create(&gate_, 1, 0, nullptr));
        // execute takes the address of this pointer, while device_call receives the path_state it
        // points to.
        context_ = &st_;
    }
    void TearDown() override {
        sys_event_destroy(&gate_);
        access_queue_destroy(&queue_);
    }

    // One caller with its own request record, running execute on its own thread.
    struct runner {
        caller who;
        access_request_t request;
        op_record op;
        // Holds the address of the op member beside it, which device_call reads back as param1. A
        // runner must therefore stay where it was built, which is why make returns it by pointer.
        dev_driver_request_t record{0, &op, nullptr, nullptr, nullptr, nullptr};
        // Starts at -1, which no test expects, so a run that stored no result shows up.
        std::atomic<int> result{-1};
        std::thread thread;
    };

    std::unique_ptr<runner> make(const std::string &name) {
        auto r = std::make_unique<runner>();
        r->who = caller{&st_, name, {0, 0}};
        access_request_zero(&r->request);
        EXPECT_EQ(0, access_request_init(&r->request));
        // The callback keeps a pointer to who, so the runner must outlive its run.
        access_request_set_callback(&r->request, on_event, &r->who);
        r->op.name = name;
        return r;
    }

    void start(runner &r) {
        r.thread = std::thread([this, &r] {
            r.result = access_queue_execute(&queue_, &r.request, &k_driver, &context_, &r.record);
        });
    }

    void finish(runner &r) {
        // The thread may have been joined by the test already, or never started because the test
        // used threads of its own. The request is destroyed only after the join, as execute uses
        // it until then.
        if (r.thread.joinable()) r.thread.join();
        access_request_destroy(&r.request);
    }

    // Starts a holder whose operation blocks on the gate, then callers that queue behind it in
    // the order given (each is known to wait before the next starts).
    void hold_and_queue(runner &holder, std::vector<runner *> waiting) {
        holder.op.gate = &gate_;
        start(holder);
        // The holder must be inside before a waiter starts, or a waiter could reach the device
        // first.
        ASSERT_TRUE(wait_until([&] { return st_.inside.load() == 1; }));
        uint32_t n = 0;
        for (runner *w : waiting) {
            start(*w);
            n++;
            ASSERT_TRUE(wait_until([&] {
                // The queue's own lock is taken because the threads being started change the
                // count.
                sys_mutex_lock(&queue_.lock);
                bool ok = queue_.waiting_count == n;
                sys_mutex_unlock(&queue_.lock);
                return ok;
            }));
        }
    }

    access_queue_t queue_;
    path_state st_;
    sys_event_t gate_;
    void *context_ = nullptr;
};

TEST_F(AccessQueue, WaitersRunOneAtATimeInArrivalOrder) {
    auto h = make("H"), a = make("A"), b = make("B"), c = make("C");
    hold_and_queue(*h, {a.get(), b.get(), c.get()});
    sys_event_set(&gate_);
    for (auto *r : {h.get(), a.get(), b.get(), c.get()})
        finish(*r);
    for (auto *r : {h.get(), a.get(), b.get(), c.get()})
        EXPECT_EQ(0, r->result.load());
    // The done event of one caller comes before the start event of the next, so callbacks do not
    // interleave either.
    const std::vector<std::string> expected = {"102 H", "+H",    "-H",    "103 H", "102 A", "+A",
                                               "-A",    "103 A", "102 B", "+B",    "-B",    "103 B",
                                               "102 C", "+C",    "-C",    "103 C"};
    EXPECT_EQ(expected, st_.trace);
    EXPECT_EQ(0, st_.overlaps.load());
    EXPECT_EQ(nullptr, queue_.current);
}

TEST_F(AccessQueue, WithdrawnWaiterGets995AndOthersKeepOrder) {
    auto h = make("H"), a = make("A"), b = make("B"), c = make("C");
    hold_and_queue(*h, {a.get(), b.get(), c.get()});
    ASSERT_EQ(0, access_queue_cancel(&queue_, &b->request, nullptr, nullptr));
    // The gate is still closed here, so this join returns only if cancelling wakes the waiter
    // without its turn having come.
    b->thread.join();
    EXPECT_EQ(SYS_ERROR_OPERATION_ABORTED, b->result.load());
    // H is still blocked inside, leaving A and C in the queue.
    EXPECT_EQ(2u, queue_.waiting_count);
    sys_event_set(&gate_);
    for (auto *r : {h.get(), a.get(), b.get(), c.get()})
        finish(*r);
    std::vector<std::string> entries;
    for (const auto &s : st_.trace)
        if (s[0] == '+') entries.push_back(s);
    EXPECT_EQ((std::vector<std::string>{"+H", "+A", "+C"}), entries);
    EXPECT_EQ(0, a->result.load());
    EXPECT_EQ(0, c->result.load());
}

TEST_F(AccessQueue, CancelOfCurrentFlagsItAndCallsAbort) {
    auto h = make("H");
    int saw = -1;
    h->op.saw_cancelled = &saw;
    hold_and_queue(*h, {});
    EXPECT_EQ(0, access_queue_is_cancelled(&queue_));
    // Static, so that the lambda captures nothing and converts to a plain function pointer. It is
    // reset because a static keeps its value when the test is repeated in one process.
    static int abort_calls;
    abort_calls = 0;
    auto abort_fn = [](void *arg) -> int {
        abort_calls++;
        return sys_event_set(static_cast<sys_event_t *>(arg));
    };
    // Nothing else in this test opens the gate: the holder can end early only because the abort
    // function sets it.
    ASSERT_EQ(0, access_queue_cancel(&queue_, &h->request, abort_fn, &gate_));
    finish(*h);
    EXPECT_EQ(1, abort_calls);
    EXPECT_EQ(1, saw);
    // Cancelling the current request only flags it; the result is still what the operation
    // returned.
    EXPECT_EQ(0, h->result.load());

    // A request that is neither current nor waiting is left alone; the next run starts clean.
    auto idle = make("I");
    EXPECT_EQ(0, access_queue_cancel(&queue_, &idle->request, abort_fn, nullptr));
    EXPECT_EQ(1, abort_calls);
    idle->op.saw_cancelled = &saw;
    start(*idle);
    finish(*idle);
    // saw was 1 after the first run, so 0 here proves that the flag was cleared for the new one.
    EXPECT_EQ(0, saw);
}

TEST_F(AccessQueue, StopRefusesNewButLetsWaitersRun) {
    auto h = make("H"), a = make("A");
    int saw = -1;
    h->op.saw_cancelled = &saw;
    hold_and_queue(*h, {a.get()});
    ASSERT_EQ(0, access_queue_stop(&queue_));
    auto late = make("L");
    start(*late);
    // Joined while the gate is closed: a late caller is turned away at once, not queued behind H
    // and A.
    finish(*late);
    EXPECT_EQ(SYS_E_CLOSING, late->result.load());
    sys_event_set(&gate_);
    finish(*h);
    finish(*a);
    // Stopping also flags the running operation as cancelled, though it may finish with its own
    // result.
    EXPECT_EQ(1, saw);
    EXPECT_EQ(0, a->result.load());
    EXPECT_EQ(st_.trace.end(), std::find(st_.trace.begin(), st_.trace.end(), "+L"));
}

// The first nonzero of start event, operation and done event is the result; later steps are
// skipped.
TEST_F(AccessQueue, FirstFailureOfEventsAndOperationWins) {
    struct row {
        int start_result, op_result, done_result, expected;
        std::vector<std::string> trace;
    };
    // The nonzero codes differ, so the result tells which step it came from. In the row with 9 the
    // operation has run, yet "103 X" is absent: a failed operation gets no done event.
    const row rows[] = {
        {0, 0, 0, 0, {"102 X", "+X", "-X", "103 X"}},
        {7, 0, 0, 7, {"102 X"}},
        {0, 9, 0, 9, {"102 X", "+X", "-X"}},
        {0, 0, 11, 11, {"102 X", "+X", "-X", "103 X"}},
    };
    for (const auto &r : rows) {
        // The rows share one fixture, so the trace of the row before must go.
        st_.trace.clear();
        auto x = make("X");
        x->who.event_result[0] = r.start_result;
        x->who.event_result[1] = r.done_result;
        x->op.result = r.op_result;
        start(*x);
        finish(*x);
        EXPECT_EQ(r.expected, x->result.load());
        EXPECT_EQ(r.trace, st_.trace);
    }
    // Without a callback both events count as success.
    st_.trace.clear();
    auto y = make("Y");
    access_request_set_callback(&y->request, nullptr, nullptr);
    start(*y);
    finish(*y);
    EXPECT_EQ(0, y->result.load());
    EXPECT_EQ((std::vector<std::string>{"+Y", "-Y"}), st_.trace);
}

TEST_F(AccessQueue, ManyThreadsNeverOverlap) {
    constexpr int threads = 8, rounds = 200;
    std::vector<std::unique_ptr<runner>> rs;
    for (int i = 0; i < threads; i++)
        rs.push_back(make("T" + std::to_string(i)));
    std::vector<std::thread> ts;
    std::atomic<int> failures{0};
    for (auto &r : rs) {
        // No callback, so the trace holds only the two notes of each operation.
        access_request_set_callback(&r->request, nullptr, nullptr);
        // The runner's pointer is copied into the lambda, as r names another runner on the next
        // pass. One request and record serve all 200 rounds of a thread.
        ts.emplace_back([&, rp = r.get()] {
            for (int i = 0; i < rounds; i++)
                if (access_queue_execute(&queue_, &rp->request, &k_driver, &context_, &rp->record))
                    failures++;
        });
    }
    for (auto &t : ts)
        t.join();
    for (auto &r : rs)
        finish(*r);
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(0, st_.overlaps.load());
    // 8 threads times 200 rounds are 1600 operations with two notes each, 3200 in all.
    EXPECT_EQ(static_cast<size_t>(2 * threads * rounds), st_.trace.size());
    EXPECT_EQ(nullptr, queue_.current);
    EXPECT_EQ(0u, queue_.waiting_count);
}

} // namespace
