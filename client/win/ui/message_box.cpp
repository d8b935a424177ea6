#include "ui/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <mutex>

#include "common/log.h"

namespace vqxw {

namespace {

struct message_box_script_state {
    std::mutex lock;
    bool active = false;
    std::deque<int> answers;
    std::vector<message_box_script::shown> boxes;
};

message_box_runner *g_box_runner = nullptr;

message_box_script_state &script_state()
{
    static message_box_script_state state;
    return state;
}

QMessageBox::Icon message_box_icon(unsigned type)
{
    switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

// The buttons of a type in their order, as answers.
std::vector<int> message_box_buttons(unsigned type)
{
    switch (type & 0xF) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

QMessageBox::StandardButton message_box_standard(int answer)
{
    switch (answer) {
    case IDCANCEL: return QMessageBox::Cancel;
    case IDRETRY: return QMessageBox::Retry;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::Ok;
    }
}

int message_box_answer(QMessageBox::StandardButton b)
{
    switch (b) {
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDOK;
    }
}

// Keeps a shown box whole on its screen: no wider than the screen's free area with the
// window's frame, and moved inside it, so that the text (wrapped by the box) and the buttons
// stay visible however long the text's lines and wherever the parent stands.
void message_box_fit(QMessageBox *box)
{
    QScreen *screen = box->screen();
    if (screen == nullptr)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = box->frameGeometry();
    const int borders = frame.width() - box->width();
    if (frame.width() > area.width()) {
        box->setFixedWidth(std::max(1, area.width() - borders));
        box->adjustSize();
    }
    const QRect fitted = box->frameGeometry();
    const int x = std::clamp(fitted.x(), area.left(), std::max(area.left(), area.right() + 1 - fitted.width()));
    const int y = std::clamp(fitted.y(), area.top(), std::max(area.top(), area.bottom() + 1 - fitted.height()));
    if (x != fitted.x() || y != fitted.y())
        box->move(x, y);
}

int message_box_show(QWidget *parent, const QString &text, const QString &caption, unsigned type)
{
    const std::vector<int> buttons = message_box_buttons(type);
    QMessageBox box(parent);
    box.setIcon(message_box_icon(type));
    box.setWindowTitle(caption.isEmpty() ? QApplication::applicationDisplayName() : caption);
    // The texts are plain, with Windows line ends in some: shown as plain lines.
    box.setTextFormat(Qt::PlainText);
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    box.setText(lines);
    QTimer::singleShot(0, &box, [&box] { message_box_fit(&box); });
    for (int b : buttons) box.addButton(message_box_standard(b));
    box.setDefaultButton(message_box_standard(message_box_default_answer(type)));
    // Escape answers cancel when there is such a button, else the only button.
    if (std::find(buttons.begin(), buttons.end(), IDCANCEL) != buttons.end())
        box.setEscapeButton(QMessageBox::Cancel);
    else if (buttons.size() == 1)
        box.setEscapeButton(message_box_standard(buttons.front()));
    const int r = g_box_runner != nullptr ? g_box_runner->run(box) : box.exec();
    if (r == 0 && box.clickedButton() == nullptr) return message_box_default_answer(type);
    return message_box_answer(box.standardButton(box.clickedButton()));
}

} // namespace

void set_message_box_runner(message_box_runner *runner)
{
    g_box_runner = runner;
}

int message_box_default_answer(unsigned type)
{
    const std::vector<int> buttons = message_box_buttons(type);
    size_t index = 0;
    if ((type & 0xF00) == MB_DEFBUTTON2) index = 1;
    else if ((type & 0xF00) == MB_DEFBUTTON3) index = 2;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int message_box(QWidget *parent, const QString &text, const QString &caption, unsigned type)
{
    {
        auto &s = script_state();
        std::lock_guard guard(s.lock);
        if (s.active) {
            s.boxes.push_back({text, caption, type});
            if (s.answers.empty()) return message_box_default_answer(type);
            const int answer = s.answers.front();
            s.answers.pop_front();
            return answer;
        }
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (qobject_cast<QApplication *>(app) == nullptr) {
        sys_log_print(nullptr, SYS_LOG_ERROR, "vqxw", "message box without an application: %s",
                      text.toUtf8().constData());
        return 0;
    }
    if (QThread::currentThread() == app->thread()) return message_box_show(parent, text, caption, type);
    // A worker's box: shown by the user-interface thread while the worker waits.
    QPointer<QWidget> guarded(parent);
    int answer = 0;
    QMetaObject::invokeMethod(
        app,
        [&] { answer = message_box_show(guarded.data(), text, caption, type); },
        Qt::BlockingQueuedConnection);
    return answer;
}

message_box_script::message_box_script(std::initializer_list<int> answers)
{
    auto &s = script_state();
    std::lock_guard guard(s.lock);
    s.active = true;
    s.answers.assign(answers.begin(), answers.end());
    s.boxes.clear();
}

message_box_script::~message_box_script()
{
    auto &s = script_state();
    std::lock_guard guard(s.lock);
    s.active = false;
    s.answers.clear();
    s.boxes.clear();
}

void message_box_script::push(int answer)
{
    auto &s = script_state();
    std::lock_guard guard(s.lock);
    s.answers.push_back(answer);
}

std::vector<message_box_script::shown> message_box_script::boxes() const
{
    auto &s = script_state();
    std::lock_guard guard(s.lock);
    return s.boxes;
}

size_t message_box_script::left() const
{
    auto &s = script_state();
    std::lock_guard guard(s.lock);
    return s.answers.size();
}

} // namespace vqxw
