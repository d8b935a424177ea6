// vqxw::dialog: the base of the client's modal dialogs. A dialog is two parts:
// - its form: the layout and the control texts in a Qt Designer file beside the class
//   (<name>.ui, compiled by the build into "ui_<name>.h"), each control's objectName "id"
//   and its id ("id1779"; OK is "id1", Cancel "id2": the form compiler makes the names members
//   of its class, so they cannot be bare numbers); system texts (messages, errors) stay in
//   the string table;
// - its class: the data exchange between members and controls (DoDataExchange), what runs
//   before the dialog shows (OnInitDialog), the rules of OK (OnOK) and what runs after it
//   ends (OnDestroy). The class finds its controls by id (Control).
//
// DoModal initialises the dialog and hands it to the modal runner in use, which returns once
// the dialog has ended: the application's shows it and waits (QDialog::exec); a dialog_script
// (tests) plays the user's part from its script with nothing shown, so no test waits for a
// window or looks for one among the top-level windows. OK ends the dialog with IDOK when the
// exchange and the rules pass (else it stays open, the failed field's box shown); Cancel, the
// window's close and Escape end it with IDCANCEL.
//
// Everything here runs on the user-interface thread.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <initializer_list>
#include <vector>

#include "ui/ddx.h"

namespace vqxw {

class dialog : public QDialog {
    Q_OBJECT
public:
    // template_id: the dialog's resource id (its help context and its name in scripts).
    explicit dialog(unsigned template_id, QWidget *parent = nullptr);
    ~dialog() override;

    unsigned TemplateId() const { return template_id_; }

    // The modal run: IDOK or IDCANCEL.
    int DoModal();
    // Whether the dialog has ended since DoModal began, and with what.
    bool Ended() const { return ended_; }
    int Result() const { return result_; }

    // The objectName of the control of that id in a form.
    static QString ControlName(unsigned id) { return QStringLiteral("id") + QString::number(id); }
    // The control of that id (or that objectName) of the given type, or null.
    template <class T = QWidget> T *Control(unsigned id) const { return findChild<T *>(ControlName(id)); }
    template <class T = QWidget> T *Control(const QString &name) const { return findChild<T *>(name); }

    // Runs the data exchange: loading (false) writes the members into the controls, saving
    // (true) reads them back with their checks. False when a check failed.
    bool UpdateData(bool saving);

public slots:
    // The buttons 1 and 2 of the form and the window's own keys come here.
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }

protected:
    virtual void DoDataExchange(data_exchange &dx);
    // Before the run: loads the controls.
    virtual void OnInitDialog();
    // OK: saves the controls and ends with IDOK when that passed.
    virtual void OnOK();
    virtual void OnCancel();
    // After the run, whatever ended it.
    virtual void OnDestroy() {}
    // Ends the run with that result.
    void EndDialog(int result);
    // Connects the form's buttons 1 (OK) and 2 (Cancel); the constructor of a dialog calls it
    // once its form is set up.
    void ConnectButtons();

private:
    unsigned template_id_;
    bool ended_ = false;
    int result_ = 0;
};

// How DoModal runs an initialised dialog until it ends; returns its result. A dialog of Qt's
// own (the print dialogs) runs through run_qt: QDialog::Accepted or QDialog::Rejected.
class dialog_runner {
public:
    virtual ~dialog_runner() = default;
    virtual int run(dialog &d) = 0;
    virtual int run_qt(QDialog &d) = 0;
};

// Runs a dialog of Qt's own modally with the runner in use: QDialog::Accepted or Rejected.
int run_modal(QDialog &d);

// The runner in use: the application's (shows the dialog and waits) unless one was set. Null
// restores the application's.
dialog_runner *dialog_runner_in_use();
void set_dialog_runner(dialog_runner *runner);

// While it lives, DoModal shows nothing: each dialog takes the next run of the script, which
// fills and ticks its controls and presses its buttons in order. A press after which the
// dialog stays open (OK refused by a check, a disabled button) is counted, and the steps go on.
// A dialog still open when its steps have run out, or one with no run left, ends as Cancel
// and is marked unanswered. Boxes a dialog shows go through message_box (a test that expects
// them holds a message_box_script). A dialog of Qt's own takes a run too: press(IDOK) accepts
// it, press(IDCANCEL) rejects it, and the controls other steps name are counted missing.
class dialog_script {
public:
    // What the user does in one dialog.
    class run {
    public:
        run &fill(unsigned control, const QString &text) { return fill(dialog::ControlName(control), text); }
        run &fill(const QString &control, const QString &text);
        run &check(unsigned control, bool on) { return check(dialog::ControlName(control), on); }
        run &check(const QString &control, bool on);
        // IDOK, IDCANCEL or another button's id.
        run &press(unsigned button);
        // Reads the dialog as it stands at that step (what it shows).
        run &look(std::function<void(dialog &)> fn);

    private:
        friend class dialog_script;
        struct step {
            enum kind { fill_text, set_check, press_button, look_at } what;
            QString control;
            QString text;
            bool on = false;
            std::function<void(dialog &)> fn;
        };
        std::vector<step> steps_;
    };

    // One dialog run by the script.
    struct shown {
        QString dialog; // its class
        unsigned template_id = 0;
        int result = 0;
        int refused = 0;         // presses after which it stayed open
        bool unanswered = false; // ended as Cancel by the script's end
        QStringList missing;     // controls the steps named that it does not have
    };

    explicit dialog_script(std::initializer_list<run> runs = {});
    ~dialog_script();
    dialog_script(const dialog_script &) = delete;
    dialog_script &operator=(const dialog_script &) = delete;

    void push(run r);
    // The dialogs run so far, in order.
    const std::vector<shown> &dialogs() const;
    // The runs not used yet.
    size_t left() const;

private:
    class script_runner : public dialog_runner {
    public:
        int run(dialog &d) override;
        int run_qt(QDialog &d) override;
        std::deque<dialog_script::run> runs;
        std::vector<shown> done;
    };
    script_runner runner_;
    dialog_runner *previous_;
};

} // namespace vqxw
