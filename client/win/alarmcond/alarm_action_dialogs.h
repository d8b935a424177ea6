// The settings one alarm gives an alarm output of its own, in place of the output's defaults:
// five modal dialogs for the kinds that take them (sound, telephone, e-mail, SMS, program).
// Each edits its members only; whoever runs it fills them from the alarm's output reference
// (a child of the alarm's "out_cfg") and writes them back as that reference's keys after IDOK.
// Cancel leaves the members as they were.
//
// The repetition group of the sound, telephone, e-mail and SMS dialogs: box 2698 turns it on,
// edit 2699 (digits) holds the interval in minutes, 1 to 1440; checked with another value, OK
// shows message 244 and the dialog stays open.
//
// What is typed must be usable where the server takes it: a sound file is a plain file name
// of the server's sounds folder (no "/", "\\", ".." or control characters), and SMS numbers
// follow the rule of the SMS output (digits, '+', '#', '*', blanks between numbers; an
// unusual length is asked about). An empty field is allowed everywhere: the output's default
// is used then. A command line is kept as typed.
//
// RunAlarmActionDialog is the way in for the alarm dialogs' outputs list: it runs the dialog
// of an output kind on a reference and hands back the keys to write.
//
// The user-interface thread.
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "ui/dialog.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace Ui {
class CDialogConfigAlarmActionSound;
class CDialogConfigAlarmActionPhone;
class CDialogConfigAlarmActionEmail;
class CDialogConfigAlarmActionGSM;
class CDialogConfigAlarmActionExec;
} // namespace Ui

// The repetition group shared by four of the dialogs.
class CDialogConfigAlarmActionRepeat : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDC_REPEAT = 2698;
    static constexpr unsigned IDC_REPEAT_EDIT = 2699;
    static constexpr unsigned IDC_REPEAT_LABEL = 2700;

    // Minutes; 0: no repetition.
    int m_repeat = 0;

protected:
    CDialogConfigAlarmActionRepeat(unsigned template_id, QWidget *parent);
    // Finds the group's controls; the constructor calls it once the form is set up.
    void SetUpRepeat();
    // Shows m_repeat: checked with the value above 0, else unchecked with an empty edit.
    void LoadRepeat();
    // The interval of the group into value (0 unchecked); false after message 244.
    bool ReadRepeat(int &value);
    // An error box with text; the control then has the focus.
    void Error(const QString &text, QWidget *control);

private:
    void ApplyRepeatRule();

    QCheckBox *repeat_box_ = nullptr;
    QLineEdit *repeat_edit_ = nullptr;
    QLabel *repeat_label_ = nullptr;
};

class CDialogConfigAlarmActionSound : public CDialogConfigAlarmActionRepeat {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 395;
    static constexpr unsigned IDC_SOUND = 2050;

    explicit CDialogConfigAlarmActionSound(QWidget *parent = nullptr);
    ~CDialogConfigAlarmActionSound() override;

    QString m_sound;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogConfigAlarmActionSound> form_;
};

class CDialogConfigAlarmActionPhone : public CDialogConfigAlarmActionRepeat {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 396;
    static constexpr unsigned IDC_NUMBER = 2004;
    static constexpr unsigned IDC_SOUND = 2050;

    explicit CDialogConfigAlarmActionPhone(QWidget *parent = nullptr);
    ~CDialogConfigAlarmActionPhone() override;

    QString m_number;
    QString m_sound;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogConfigAlarmActionPhone> form_;
};

class CDialogConfigAlarmActionEmail : public CDialogConfigAlarmActionRepeat {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 397;
    static constexpr unsigned IDC_RECIPIENT = 2051;
    static constexpr unsigned IDC_SUBJECT = 2052;
    static constexpr unsigned IDC_BODY = 2053;
    static constexpr unsigned IDC_ADD_DEFAULT = 2701;

    explicit CDialogConfigAlarmActionEmail(QWidget *parent = nullptr);
    ~CDialogConfigAlarmActionEmail() override;

    QString m_recipient; // several addresses separated by ';'
    QString m_subject;
    QString m_body;
    bool m_addDefaultBody = false;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    std::unique_ptr<Ui::CDialogConfigAlarmActionEmail> form_;
};

class CDialogConfigAlarmActionGSM : public CDialogConfigAlarmActionRepeat {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 398;
    static constexpr unsigned IDC_NUMBERS = 2004;
    static constexpr unsigned IDC_TEXT = 1636;
    static constexpr unsigned IDC_ADD_DEFAULT = 2701;
    static constexpr int kTextLimit = 160;

    explicit CDialogConfigAlarmActionGSM(QWidget *parent = nullptr);
    ~CDialogConfigAlarmActionGSM() override;

    // "sms:" and the numbers, or empty (the output's default numbers).
    QString m_action;
    QString m_text; // at most kTextLimit characters
    bool m_addDefaultText = false;

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void LimitText();

    std::unique_ptr<Ui::CDialogConfigAlarmActionGSM> form_;
};

class CDialogConfigAlarmActionExec : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 410;
    static constexpr unsigned IDC_CMD = 2079;

    explicit CDialogConfigAlarmActionExec(QWidget *parent = nullptr);
    ~CDialogConfigAlarmActionExec() override;

    QString m_cmd;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;

private:
    std::unique_ptr<Ui::CDialogConfigAlarmActionExec> form_;
};

// Whether a sound file name is usable as typed: empty, or a plain file name (no "/", "\\",
// "..", no control characters).
bool AlarmActionSoundNameOk(const QString &name);

// One key of an output reference and its text.
struct alarm_action_key_t {
    std::string key;
    std::string value;
    bool integer = false; // "repeat", "email_add_default_body", "add_default_text"
};

// Whether an output kind ("type" of an "alarm/out" section) has a dialog here: "sound",
// "phone", "email", "GSM", "ZT424SMS", "ZT438SMS" and "exec".
bool HasAlarmActionDialog(const char *kind);

// Runs the dialog of kind, its members taken from reference (a node of tree; null for a new
// reference): each text key only when present and not empty, the integer keys with default 0.
// After IDOK keys holds the kind's keys to write, every one even when empty: the texts in
// their order, then the integers ("sound": sound, repeat; "phone": number, sound, repeat;
// "email": email_recipient, email_subject, email_body, email_add_default_body, repeat; the
// SMS kinds: action, text, add_default_text, repeat; "exec": cmd). Returns IDOK or IDCANCEL
// (keys emptied), or 0 for a kind without a dialog (nothing shown).
int RunAlarmActionDialog(const char *kind, const cfg_node_t *tree, const cfg_node_t *reference,
                         std::vector<alarm_action_key_t> &keys, QWidget *parent = nullptr);
