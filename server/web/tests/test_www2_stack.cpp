// The request stack: a thread with a small stack, as civetweb's workers have, runs functions on
// a full-size stack of its own without another thread.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "web/www2_internal.h"

namespace {

struct probe {
    pthread_t thread{};
    uintptr_t local = 0;
    bool nested_ran = false;
    bool nested_refused = false;
};

// Uses a megabyte of stack, far beyond the small thread's own.
void deep(void *p) {
    auto *pr = static_cast<probe *>(p);
    volatile char block[1u << 20];
    std::memset(const_cast<char *>(block), 1, sizeof block);
    pr->thread = pthread_self();
    pr->local = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    pr->nested_refused = !vqxs_www2_run_on_request_stack(
        [](void *q) { static_cast<probe *>(q)->nested_ran = true; }, pr);
}

struct small_thread_run {
    probe first, second;
    bool ran_first = false, ran_second = false, ran_throwing = false;
    pthread_t self{};
    uintptr_t own_low = 0, own_high = 0;
};

void *small_thread(void *p) {
    auto *r = static_cast<small_thread_run *>(p);
    r->self = pthread_self();
    pthread_attr_t attr;
    void *low = nullptr;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &low, &size);
        pthread_attr_destroy(&attr);
    }
    r->own_low = reinterpret_cast<uintptr_t>(low);
    r->own_high = r->own_low + size;
    r->ran_first = vqxs_www2_run_on_request_stack(deep, &r->first);
    r->ran_throwing = vqxs_www2_run_on_request_stack(
        [](void *) { throw std::runtime_error("request failed"); }, nullptr);
    r->ran_second = vqxs_www2_run_on_request_stack(deep, &r->second);
    return nullptr;
}

TEST(Www2RequestStack, ASmallThreadRunsDeepRequestsOnItsOwnFullStack) {
    small_thread_run r;
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 256u << 10), 0);
    pthread_t t;
    ASSERT_EQ(pthread_create(&t, &attr, small_thread, &r), 0);
    pthread_attr_destroy(&attr);
    ASSERT_EQ(pthread_join(t, nullptr), 0);

    ASSERT_TRUE(r.ran_first);
    ASSERT_TRUE(r.ran_second);
    // What the request throws ends on the request stack; the worker goes on.
    EXPECT_TRUE(r.ran_throwing);
    for (const probe *p : {&r.first, &r.second}) {
        // The same thread, on a stack that is not its own.
        EXPECT_TRUE(pthread_equal(p->thread, r.self));
        EXPECT_TRUE(p->local < r.own_low || p->local >= r.own_high);
        // A function already on the request stack cannot start another run on it.
        EXPECT_TRUE(p->nested_refused);
        EXPECT_FALSE(p->nested_ran);
    }
    // The thread keeps its one stack from request to request.
    EXPECT_EQ(r.first.local, r.second.local);
}

} // namespace
