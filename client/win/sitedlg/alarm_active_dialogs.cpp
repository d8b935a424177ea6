/*
 * Runs the comment dialog and the deferment dialog, which collect the operator's answer and keep
 * it in members for the caller to read after IDOK. Both check the comment's length before they
 * close, so a refused comment leaves the dialog open with its text. In the deferment dialog, the
 * switch, the combo and a one-second timer all lead to UpdateUntil, which turns the chosen length
 * into the end shown by the pickers. The seconds are worked out once, in OnOK, from the clock at
 * that moment.
 */
#include "sitedlg/alarm_active_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>

#include <algorithm>
#include <string>

#include "controls/format.h"
#include "sitedlg/alarm_active_actions.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_alarm_active_comment.h"
#include "ui_alarm_active_deferment.h"

namespace {

// The Enter key of both dialogs: swallowed wherever it is pressed.
class alarm_dialog_enter_filter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true stops the event before the watched widget sees it, so neither a default
    // button nor a text field gets the key. Both the main Enter and the keypad's are covered.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Call it after setupUi: it reaches the children that exist at that moment, at any depth, and a
// widget created later would still get the key. The dialog owns the filter, which goes away with
// it.
void alarm_dialog_swallow_enter(QDialog *dialog)
{
    auto *filter = new alarm_dialog_enter_filter(dialog);
    dialog->installEventFilter(filter);
    for (QWidget *child : dialog->findChildren<QWidget *>())
        child->installEventFilter(filter);
}

// A comment that does not fit: the box, and false.
bool alarm_dialog_comment_fits(QWidget *dialog, const QString &comment)
{
    if (AlarmCommentFits(comment))
        return true;
    vqxw::message_box(dialog, vqxw::format_string(vqxw::IDS_ALARM_ACTIVE_COMMENT_TOO_LONG, ALARM_COMMENT_LIMIT),
                      QString(), vqxw::MB_OKCANCEL);
    return false;
}

} // namespace

// ---- CDialogAlarmActiveComment ----

CDialogAlarmActiveComment::CDialogAlarmActiveComment(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogAlarmActiveComment)
{
    form_->setupUi(this);
    ConnectButtons();
    alarm_dialog_swallow_enter(this);
}

// Defined here because the header only declares the form class, and unique_ptr needs the complete
// type to delete it.
CDialogAlarmActiveComment::~CDialogAlarmActiveComment() = default;

QString CDialogAlarmActiveComment::AlarmListText(const std::vector<vqx_alarm_active_rec_t> &alarms)
{
    QStringList lines;
    for (const vqx_alarm_active_rec_t &alarm : alarms) {
        // The name may fill its whole array with no terminating zero, so the length is bounded by
        // the array's size.
        const size_t length = strnlen(alarm.name, sizeof alarm.name);
        QString line = QString::fromUtf8(alarm.name, static_cast<qsizetype>(length));
        line += QStringLiteral(", ") + QStringLiteral(" ") + vqxw::load_string(vqxw::IDS_ALARM_ACTIVE_BEGIN);
        // An alarm with no begin time keeps its line, with the label and no time after it.
        if (alarm.begin > 0) {
            std::string time;
            FormatDateTime(time, static_cast<uint32_t>(alarm.begin));
            line += QString::fromStdString(time);
        }
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

void CDialogAlarmActiveComment::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id2015->setPlainText(m_all ? vqxw::load_string(vqxw::IDS_ALARM_ACTIVE_ALL) : AlarmListText(m_alarms));
    form_->id2014->setPlainText(m_comment);
    form_->id2014->setFocus();
}

void CDialogAlarmActiveComment::OnOK()
{
    const QString comment = form_->id2014->toPlainText();
    if (!alarm_dialog_comment_fits(this, comment))
        return;
    // Stored only once the comment fits, so Comment() never returns a refused text.
    m_comment = comment;
    EndDialog(vqxw::IDOK);
}

// ---- CDialogAlarmActiveDeferment ----

CDialogAlarmActiveDeferment::CDialogAlarmActiveDeferment(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogAlarmActiveDeferment), timer_(new QTimer(this))
{
    form_->setupUi(this);
    ConnectButtons();
    alarm_dialog_swallow_enter(this);
    // The time conversion knows no instant before 1970: the pickers start a day after it.
    form_->id2696->setMinimumDate(QDateTime::fromSecsSinceEpoch(kEarliest).date());
    connect(form_->id2697, &QCheckBox::toggled, this, [this](bool on) { OnEnableChanged(on); });
    connect(form_->id2432, &QComboBox::currentIndexChanged, this, [this](int) { UpdateUntil(); });
    connect(timer_, &QTimer::timeout, this, [this] { OnTimer(); });
}

CDialogAlarmActiveDeferment::~CDialogAlarmActiveDeferment() = default;

void CDialogAlarmActiveDeferment::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.combo_index(form_->id2432, m_duration);
    if (dx.saving())
        m_comment = form_->id2014->toPlainText();
    else
        form_->id2014->setPlainText(m_comment);
}

// The pickers' date and time as local time. What mktime cannot convert, and whatever lies before
// kEarliest, comes back as kEarliest, so callers need no error check.
std::time_t CDialogAlarmActiveDeferment::PickersTime() const
{
    const QDate date = form_->id2696->date();
    const QTime time = form_->id2024->time();
    std::tm local{};
    local.tm_year = date.year() - 1900;
    local.tm_mon = date.month() - 1;
    local.tm_mday = date.day();
    local.tm_hour = time.hour();
    local.tm_min = time.minute();
    local.tm_sec = time.second();
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    return at == static_cast<std::time_t>(-1) ? kEarliest : std::max<std::time_t>(at, kEarliest);
}

void CDialogAlarmActiveDeferment::SetPickers(std::time_t until)
{
    std::tm local{};
    if (localtime_r(&until, &local) == nullptr)
        return;
    form_->id2696->setDate(QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday));
    // tm_sec may be 60 in a leap second, which QTime would take as an invalid time.
    form_->id2024->setTime(QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)));
}

void CDialogAlarmActiveDeferment::OnInitDialog()
{
    // The pickers need a sensible time first, since "do ..." keeps whatever they show.
    SetPickers(Now());
    vqxw::dialog::OnInitDialog();
    {
        // The signal is held back because OnEnableChanged is called below in either case; toggled
        // would not come at all when the box already has the wanted state.
        const QSignalBlocker quiet(form_->id2697);
        form_->id2697->setChecked(m_checked);
    }
    // Must come before OnEnableChanged: UpdateUntil enables the pickers for "do ..." whatever the
    // switch says, and OnEnableChanged(false) then disables them again.
    UpdateUntil();
    OnEnableChanged(m_checked);
    timer_->start(1000);
}

void CDialogAlarmActiveDeferment::OnDestroy()
{
    timer_->stop();
}

void CDialogAlarmActiveDeferment::OnTimer()
{
    // With the deferment off, the pickers stay at the last end shown.
    if (m_checked)
        UpdateUntil();
}

void CDialogAlarmActiveDeferment::OnEnableChanged(bool checked)
{
    m_checked = checked;
    form_->id2432->setEnabled(checked);
    if (checked) {
        UpdateUntil();
    } else {
        form_->id2696->setEnabled(false);
        form_->id2024->setEnabled(false);
    }
}

// For a fixed length the end moves with the clock: 30 minutes chosen at 14:00:00 shows 14:30:00,
// and 14:30:01 a second later. For "do ..." the pickers' own time is read and written back, so the
// operator's choice stays.
void CDialogAlarmActiveDeferment::UpdateUntil()
{
    m_duration = form_->id2432->currentIndex();
    const bool until = m_duration == DEFER_UNTIL;
    form_->id2696->setEnabled(until);
    form_->id2024->setEnabled(until);
    // Only the pickers are written back: the comment being typed keeps its cursor.
    SetPickers(DefermentUntil(m_duration, Now(), PickersTime()));
}

void CDialogAlarmActiveDeferment::OnOK()
{
    if (!UpdateData(true))
        return;
    // UpdateData has just refreshed m_duration and m_comment, which the lines below rely on.
    const std::time_t now = Now();
    m_enabled = form_->id2697->isChecked();
    m_seconds = m_enabled ? DefermentSeconds(m_duration, PickersTime(), now) : 0;
    if (!alarm_dialog_comment_fits(this, m_comment))
        return;
    EndDialog(vqxw::IDOK);
}

#include "moc_alarm_active_dialogs.cpp"
