/*
 * Runs modal dialogs through a replaceable runner. DoModal clears the end state, initialises the
 * dialog, passes it to the runner that g_runner points to, and calls OnDestroy once that returns.
 * OK and Cancel arrive through accept and reject and finish in EndDialog, whose ended_ and result_
 * tell the runner how the run went. A dialog_script puts its own runner in place for its lifetime
 * and plays queued steps against the same controls and virtual methods, recording what happened.
 */
#include "ui/dialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "common/log.h"
#include "ui/message_box.h"

namespace vqxw {

namespace {

// The application's runner: shows the dialog and waits in its event loop.
class exec_runner : public dialog_runner {
public:
    int run(dialog &d) override
    {
        // A dialog that ended while it was set up (its data could not be read) is not shown.
        if (!d.Ended())
            d.exec();
        // A dialog that ends otherwise than through EndDialog (destroyed with its parent, say)
        // was not accepted.
        return d.Ended() ? d.Result() : IDCANCEL;
    }
    // Any result other than Accepted is folded into Rejected, so callers have two values to
    // handle.
    int run_qt(QDialog &d) override { return d.exec() == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected; }
};

exec_runner g_exec_runner;
// Not an owning pointer: a runner that was set must outlive its use here.
dialog_runner *g_runner = &g_exec_runner;

} // namespace

dialog::dialog(unsigned template_id, QWidget *parent) : QDialog(parent), template_id_(template_id)
{
    setModal(true);
}

dialog::~dialog() = default;

int dialog::DoModal()
{
    // Reset before OnInitDialog, not after it, so that an EndDialog called during initialisation
    // still counts and the same object can be run again.
    ended_ = false;
    result_ = 0;
    OnInitDialog();
    const int result = dialog_runner_in_use()->run(*this);
    OnDestroy();
    return result;
}

bool dialog::UpdateData(bool saving)
{
    // A fresh exchange for each call, so an earlier failure does not block the next try. When
    // saving fails, the fields before the failed one have already been stored in their members;
    // only that field and the later ones keep their old values.
    data_exchange dx(this, saving);
    DoDataExchange(dx);
    return !dx.failed();
}

void dialog::DoDataExchange(data_exchange &) {}

void dialog::OnInitDialog()
{
    UpdateData(false);
}

void dialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void dialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void dialog::EndDialog(int result)
{
    // The state is recorded before QDialog::done, which hides the window, ends the exec loop and
    // emits the finished signals, so whatever reacts to those already sees the result.
    ended_ = true;
    result_ = result;
    QDialog::done(result);
}

void dialog::ConnectButtons()
{
    // A form without one of these buttons is accepted. The slots are virtual, so a click reaches
    // the OnOK or OnCancel of the derived class. A second call would connect the buttons twice.
    if (auto *ok = Control<QAbstractButton>(IDOK))
        connect(ok, &QAbstractButton::clicked, this, &dialog::accept);
    if (auto *cancel = Control<QAbstractButton>(IDCANCEL))
        connect(cancel, &QAbstractButton::clicked, this, &dialog::reject);
}

dialog_runner *dialog_runner_in_use()
{
    return g_runner;
}

int run_modal(QDialog &d)
{
    return dialog_runner_in_use()->run_qt(d);
}

void set_dialog_runner(dialog_runner *runner)
{
    g_runner = runner != nullptr ? runner : &g_exec_runner;
}

// ---- Scripts ------------------------------------------------------------------------------

dialog_script::run &dialog_script::run::fill(const QString &control, const QString &text)
{
    steps_.push_back(step{step::fill_text, control, text, false, {}});
    return *this;
}

dialog_script::run &dialog_script::run::check(const QString &control, bool on)
{
    steps_.push_back(step{step::set_check, control, QString(), on, {}});
    return *this;
}

dialog_script::run &dialog_script::run::press(unsigned button)
{
    // The id is stored as a control name, so 1 becomes "id1"; the script runner gets the number
    // back by dropping the first two characters.
    steps_.push_back(step{step::press_button, dialog::ControlName(button), QString(), false, {}});
    return *this;
}

dialog_script::run &dialog_script::run::look(std::function<void(dialog &)> fn)
{
    steps_.push_back(step{step::look_at, QString(), QString(), false, std::move(fn)});
    return *this;
}

dialog_script::dialog_script(std::initializer_list<run> runs)
    : previous_(dialog_runner_in_use())
{
    // previous_ has been read by now, in the initialiser list, so it holds the runner from before
    // this script. Nested scripts must end in reverse order for each to restore the right one.
    runner_.runs.assign(runs.begin(), runs.end());
    set_dialog_runner(&runner_);
}

dialog_script::~dialog_script()
{
    set_dialog_runner(previous_);
}

void dialog_script::push(run r)
{
    runner_.runs.push_back(std::move(r));
}

const std::vector<dialog_script::shown> &dialog_script::dialogs() const
{
    return runner_.done;
}

size_t dialog_script::left() const
{
    return runner_.runs.size();
}

int dialog_script::script_runner::run(dialog &d)
{
    shown record;
    record.dialog = QString::fromLatin1(d.metaObject()->className());
    record.template_id = d.TemplateId();
    std::vector<dialog_script::run::step> steps;
    if (!runs.empty()) {
        // The run is taken off the queue before its steps are played, so a dialog opened by one of
        // them takes the next run.
        steps = std::move(runs.front().steps_);
        runs.pop_front();
    }
    for (const auto &s : steps) {
        // Steps left after the dialog has ended are dropped. One that ended in OnInitDialog plays
        // none, yet still uses up its run.
        if (d.Ended())
            break;
        using step = dialog_script::run::step;
        switch (s.what) {
        case step::look_at:
            s.fn(d);
            break;
        case step::fill_text:
            // The control types are tried in turn under the same name. A combo box that is not
            // editable cannot take text and counts as missing.
            if (auto *edit = d.Control<QLineEdit>(s.control))
                edit->setText(s.text);
            else if (auto *combo = d.Control<QComboBox>(s.control); combo != nullptr && combo->isEditable())
                combo->setEditText(s.text);
            else if (auto *text = d.Control<QTextEdit>(s.control))
                text->setPlainText(s.text);
            else if (auto *plain = d.Control<QPlainTextEdit>(s.control))
                plain->setPlainText(s.text);
            else
                record.missing << s.control;
            break;
        case step::set_check:
            if (auto *button = d.Control<QAbstractButton>(s.control))
                button->setChecked(s.on);
            else
                record.missing << s.control;
            break;
        case step::press_button: {
            auto *button = d.Control<QAbstractButton>(s.control);
            const unsigned id = s.control.mid(2).toUInt();
            if (button != nullptr)
                button->click(); // a disabled button does nothing, as under the mouse
            else if (id == IDOK)
                d.accept();
            else if (id == IDCANCEL)
                d.reject();
            else
                record.missing << s.control;
            // Counts any press that leaves the dialog open, including one on a button that is not
            // meant to close it.
            if (!d.Ended())
                ++record.refused;
            break;
        }
        }
    }
    if (!d.Ended()) {
        // Nobody is left to answer: the dialog ends as the user's Cancel would end it.
        record.unanswered = true;
        sys_log_print(nullptr, SYS_LOG_INFO, "vqxw", "scripted dialog %s (%u) left unanswered: cancelled",
                      record.dialog.toUtf8().constData(), record.template_id);
        d.reject();
    }
    // reject() runs the virtual OnCancel, which may leave the dialog open; the result is then
    // IDCANCEL all the same.
    record.result = d.Ended() ? d.Result() : IDCANCEL;
    // Added when the dialog is over, so a dialog opened from within another one comes before it in
    // the list.
    done.push_back(record);
    return record.result;
}

// The dialog is not shown and its controls are not touched. The first press of OK or Cancel
// decides the result, look steps are passed over, and template_id stays 0.
int dialog_script::script_runner::run_qt(QDialog &d)
{
    shown record;
    record.dialog = QString::fromLatin1(d.metaObject()->className());
    std::vector<dialog_script::run::step> steps;
    if (!runs.empty()) {
        steps = std::move(runs.front().steps_);
        runs.pop_front();
    }
    bool ended = false;
    for (const auto &s : steps) {
        if (ended)
            break;
        const unsigned id = s.control.mid(2).toUInt();
        if (s.what == dialog_script::run::step::press_button && (id == IDOK || id == IDCANCEL)) {
            ended = true;
            record.result = id == IDOK ? QDialog::Accepted : QDialog::Rejected;
        } else if (s.what != dialog_script::run::step::look_at) {
            record.missing << s.control;
        }
    }
    if (!ended) {
        record.unanswered = true;
        record.result = QDialog::Rejected;
        sys_log_print(nullptr, SYS_LOG_INFO, "vqxw", "scripted dialog %s left unanswered: cancelled",
                      record.dialog.toUtf8().constData());
    }
    // Lets a caller that asks the dialog for result() see the same value as the one returned.
    d.setResult(record.result);
    done.push_back(record);
    return record.result;
}

} // namespace vqxw

#include "moc_dialog.cpp"
