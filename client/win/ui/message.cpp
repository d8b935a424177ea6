#include "ui/message.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "common/log.h"

namespace vqxw {

QEvent::Type message_event::type()
{
    static const QEvent::Type registered = static_cast<QEvent::Type>(QEvent::registerEventType());
    return registered;
}

bool post_message(QObject *to, unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (to == nullptr) {
        sys_log_print(nullptr, SYS_LOG_WARNING, "vqxw", "message %u posted to no window", msg);
        return false;
    }
    QCoreApplication::postEvent(to, new message_event(msg, wparam, lparam));
    return true;
}

intptr_t send_message(QObject *to, unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    if (to == nullptr) {
        sys_log_print(nullptr, SYS_LOG_WARNING, "vqxw", "message %u sent to no window", msg);
        return 0;
    }
    message_event event(msg, wparam, lparam);
    if (to->thread() == QThread::currentThread()) {
        QCoreApplication::sendEvent(to, &event);
        return event.result();
    }
    // Another thread: the receiver's thread runs the handler while this one waits.
    QMetaObject::invokeMethod(
        to, [to, &event] { QCoreApplication::sendEvent(to, &event); },
        Qt::BlockingQueuedConnection);
    return event.result();
}

void timer_table::set(QObject *owner, unsigned id, unsigned ms)
{
    kill(owner, id);
    if (ms == 0) ms = 1;
    const int qt_id = owner->startTimer(static_cast<int>(ms));
    if (qt_id == 0) {
        sys_log_print(nullptr, SYS_LOG_ERROR, "vqxw", "timer %u could not be started", id);
        return;
    }
    timers_[id] = entry{qt_id, ms};
}

bool timer_table::kill(QObject *owner, unsigned id)
{
    auto it = timers_.find(id);
    if (it == timers_.end()) return false;
    owner->killTimer(it->second.qt_id);
    timers_.erase(it);
    return true;
}

void timer_table::kill_all(QObject *owner)
{
    for (auto &[id, e] : timers_) owner->killTimer(e.qt_id);
    timers_.clear();
}

unsigned timer_table::find(int qt_timer_id) const
{
    for (const auto &[id, e] : timers_)
        if (e.qt_id == qt_timer_id) return id;
    return 0;
}

unsigned timer_table::period(unsigned id) const
{
    auto it = timers_.find(id);
    return it == timers_.end() ? 0 : it->second.ms;
}

} // namespace vqxw
