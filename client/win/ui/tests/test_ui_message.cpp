/*
 * Covers the message layer over Qt events: sending, posting, and timers known by number. A sent
 * message runs the receiver's on_message before the call returns and hands back its answer, even
 * across threads, while a posted one waits until the receiver's events are processed. The receiver
 * class records what arrives, and the tests compare that record before and after pumping events.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMainWindow>
#include <QObject>
#include <atomic>
#include <thread>

#include "ui/message.h"

namespace {

class ui_message_receiver : public vqxw::window<QObject> {
public:
    struct got {
        unsigned msg;
        uintptr_t wparam;
        intptr_t lparam;
    };
    std::vector<got> messages;
    std::vector<unsigned> timers;

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override
    {
        messages.push_back({msg, wparam, lparam});
        // The answer depends on both parameters, so 3 and 4 must come back as 7; the close query
        // answers 1, whatever its parameters.
        return msg == vqxw::WM_QUERY_CLOSE_VIEW ? 1 : static_cast<intptr_t>(wparam) + lparam;
    }
    void on_timer(unsigned id) override { timers.push_back(id); }
};

// A window of a widget class: the mix-in must compile over QWidget's protected event().
class ui_message_widget : public vqxw::window<QMainWindow> {
public:
    intptr_t on_message(unsigned msg, uintptr_t, intptr_t) override { return msg; }
};

} // namespace

TEST(UiMessage, NumbersAreTheClientsOwn)
{
    EXPECT_EQ(vqxw::WM_USER, 1024u);
    EXPECT_EQ(vqxw::WM_DATA_CHANGED, vqxw::WM_USER + 1);
    // The two names share one number, so a receiver cannot tell them apart by msg alone.
    EXPECT_EQ(vqxw::WM_PROGRESS_DONE, vqxw::WM_DATA_CHANGED);
    EXPECT_EQ(vqxw::WM_QUERY_CLOSE_VIEW, 1039u);
    EXPECT_EQ(vqxw::WM_RUN_CONTROLS, 1042u);
}

TEST(UiMessage, SendAnswersAtOncePostWaitsForTheLoop)
{
    ui_message_receiver r;
    EXPECT_EQ(vqxw::send_message(&r, vqxw::WM_DATA_CHANGED, 3, 4), 7);
    ASSERT_EQ(r.messages.size(), 1u);

    EXPECT_TRUE(vqxw::post_message(&r, vqxw::WM_SITE_LOST, 1, -2));
    EXPECT_TRUE(vqxw::post_message(&r, vqxw::WM_SHOW_WARNING, 5, 0));
    EXPECT_EQ(r.messages.size(), 1u);
    QCoreApplication::sendPostedEvents(&r);
    ASSERT_EQ(r.messages.size(), 3u);
    EXPECT_EQ(r.messages[1].msg, vqxw::WM_SITE_LOST);
    EXPECT_EQ(r.messages[1].lparam, -2);
    EXPECT_EQ(r.messages[2].msg, vqxw::WM_SHOW_WARNING);
    EXPECT_EQ(r.messages[2].wparam, 5u);
}

TEST(UiMessage, NoReceiverAndPlainObjects)
{
    EXPECT_FALSE(vqxw::post_message(nullptr, vqxw::WM_DATA_CHANGED));
    EXPECT_EQ(vqxw::send_message(nullptr, vqxw::WM_DATA_CHANGED), 0);
    // An object without the window mix-in has no on_message, and sending to it gives 0 just as a
    // null receiver does.
    QObject plain;
    EXPECT_EQ(vqxw::send_message(&plain, vqxw::WM_QUERY_CLOSE_VIEW), 0);
    ui_message_widget w;
    EXPECT_EQ(vqxw::send_message(&w, vqxw::WM_RUN_CONTROLS), 1042);
}

TEST(UiMessage, PostedToADestroyedReceiverIsDropped)
{
    auto *r = new ui_message_receiver;
    vqxw::post_message(r, vqxw::WM_DATA_CHANGED);
    delete r;
    // Qt discards the events still posted to an object when that object is destroyed.
    QCoreApplication::sendPostedEvents(); // nothing reaches the deleted object
    SUCCEED();
}

TEST(UiMessage, SendFromAnotherThreadRunsOnTheReceiversThread)
{
    ui_message_receiver r;
    // The starting -1 is neither the 0 of an unhandled message nor the expected 1.
    std::atomic<intptr_t> answer{-1};
    // The handler runs inside processEvents on this thread, so messages is touched by one thread
    // only. The events must be pumped before the join: joining first would block the thread that
    // the worker is waiting for.
    std::thread worker([&] { answer = vqxw::send_message(&r, vqxw::WM_QUERY_CLOSE_VIEW); });
    // The worker waits until this thread handles its message; bounded wait.
    for (int i = 0; i < 100000 && r.messages.empty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(answer.load(), 1);
}

TEST(UiMessage, TimersByTheClientsIds)
{
    ui_message_receiver r;
    EXPECT_FALSE(r.has_timer(276));
    // No events are processed in this test, so neither timer fires and only the bookkeeping by id
    // is checked.
    r.set_timer(276, 5000);
    r.set_timer(277, 30000);
    EXPECT_EQ(r.timer_period(276), 5000u);
    // Setting a running id again restarts it with the new period.
    r.set_timer(276, 1000);
    EXPECT_EQ(r.timer_period(276), 1000u);
    EXPECT_TRUE(r.kill_timer(276));
    // A second kill finds no timer under that id and reports false.
    EXPECT_FALSE(r.kill_timer(276));
    EXPECT_FALSE(r.has_timer(276));
    EXPECT_TRUE(r.has_timer(277));
}
