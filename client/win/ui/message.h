// The client's window messages over Qt events.
//
// A message is {number, wparam, lparam} delivered to a QObject as a vqxw::message_event.
// post_message queues it (any thread; the receiver's thread handles it later); send_message
// runs the receiver's handler at once on the receiver's thread and returns its answer: on
// that thread directly, from another thread by blocking until the receiver's thread has
// handled it. A receiver that is not a vqxw::window (or does not know the number) answers 0.
//
// vqxw::window<Base> is the mix-in of every window of the client that receives messages or
// runs timers: its event() hands message events to on_message and its own timers to
// on_timer. Timer ids are the client's own small numbers (276, 277 ...): set_timer with an id
// already running restarts it with the new period. Tests call on_message / on_timer directly
// and read has_timer / timer_period; nothing waits for real time.
#pragma once

#include <QEvent>
#include <QObject>
#include <QTimerEvent>
#include <cstdint>
#include <map>

namespace vqxw {

// Message numbers of the client. Several windows reuse a number for their own meaning
// (1025 is a data change for views and the main frame, the end of the work in a progress
// dialog).
constexpr unsigned WM_USER = 1024;
constexpr unsigned WM_DATA_CHANGED = 1025;
constexpr unsigned WM_PROGRESS_DONE = 1025;
constexpr unsigned WM_PROGRESS_UPDATE = 1026;
constexpr unsigned WM_RENEW_DB_CALLBACK = 1028;
constexpr unsigned WM_SAVE_VIEW_STATE = 1031;
constexpr unsigned WM_SITE_LOST = 1032;
constexpr unsigned WM_START_ROTATION = 1033;
constexpr unsigned WM_SHOW_WARNING = 1035;
constexpr unsigned WM_RESTORE_VIEW_STATE = 1036;
constexpr unsigned WM_SET_VIEW_PARAM = 1037;
constexpr unsigned WM_QUERY_CLOSE_VIEW = 1039;
constexpr unsigned WM_ENTER_PREVIEW = 1041;
constexpr unsigned WM_RUN_CONTROLS = 1042;

class message_event : public QEvent {
public:
    message_event(unsigned msg, uintptr_t wparam, intptr_t lparam)
        : QEvent(type()), msg_(msg), wparam_(wparam), lparam_(lparam)
    {
    }
    static QEvent::Type type();

    unsigned msg() const { return msg_; }
    uintptr_t wparam() const { return wparam_; }
    intptr_t lparam() const { return lparam_; }
    intptr_t result() const { return result_; }
    void set_result(intptr_t result) { result_ = result; }

private:
    unsigned msg_;
    uintptr_t wparam_;
    intptr_t lparam_;
    intptr_t result_ = 0;
};

// Queues the message for `to`; false (and a log line) when `to` is null. Posted messages of a
// receiver that is destroyed before they are handled are dropped.
bool post_message(QObject *to, unsigned msg, uintptr_t wparam = 0, intptr_t lparam = 0);

// Handles the message now and returns the answer (0 for a null receiver, with a log line).
intptr_t send_message(QObject *to, unsigned msg, uintptr_t wparam = 0, intptr_t lparam = 0);

// The timers of one window by the client's ids (not thread-safe: the window's thread only).
class timer_table {
public:
    // Starts (or restarts) timer `id` on `owner` with a period of `ms` (0 counts as 1).
    void set(QObject *owner, unsigned id, unsigned ms);
    // Stops timer `id`; false when it did not run.
    bool kill(QObject *owner, unsigned id);
    void kill_all(QObject *owner);
    // The client id of a Qt timer of ours, or 0 when it is not one.
    unsigned find(int qt_timer_id) const;
    bool has(unsigned id) const { return timers_.count(id) != 0; }
    unsigned period(unsigned id) const;

private:
    struct entry {
        int qt_id;
        unsigned ms;
    };
    std::map<unsigned, entry> timers_;
};

template <class Base>
class window : public Base {
public:
    using Base::Base;

    // The window's message handler: the answer goes back to send_message. Unknown numbers: 0.
    virtual intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
    {
        (void)msg;
        (void)wparam;
        (void)lparam;
        return 0;
    }
    virtual void on_timer(unsigned id) { (void)id; }

    void set_timer(unsigned id, unsigned ms) { timers_.set(this, id, ms); }
    bool kill_timer(unsigned id) { return timers_.kill(this, id); }
    bool has_timer(unsigned id) const { return timers_.has(id); }
    // The period of a running timer in ms, 0 when it does not run.
    unsigned timer_period(unsigned id) const { return timers_.period(id); }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == message_event::type()) {
            auto *m = static_cast<message_event *>(e);
            m->set_result(on_message(m->msg(), m->wparam(), m->lparam()));
            return true;
        }
        if (e->type() == QEvent::Timer) {
            const unsigned id = timers_.find(static_cast<QTimerEvent *>(e)->timerId());
            if (id != 0) {
                on_timer(id);
                return true;
            }
        }
        return Base::event(e);
    }

private:
    timer_table timers_;
};

} // namespace vqxw
