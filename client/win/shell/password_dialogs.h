// The client's password dialogs: the setting of the administrator password (CDialogPasswordSet)
// and the two prompts, the administrator password before a configuration command
// (CDialogPasswordAdmin) and a general password a device class asks for (CDialogPassword).
//
// The administrator password is the client's own, independent of the servers' user accounts;
// CClientConfig keeps it (the salted form of its digest, controls/client_config.h). The prompts
// only collect the typed text: the caller decides, then clears it (ClearPassword). Every
// password edit hides what is typed and is emptied when its dialog ends.
//
// Forms: password_set_dialog.ui (2786 the new password, 2787 its repetition, 2788 "no
// password", 2789 help), password_prompt.ui (1780 the password; the icon "icon" shown by the
// administrator prompt only). Tests run them through a vqxw::dialog_script
// (shell/tests/test_password_dialogs.cpp).
#pragma once

#include <QString>
#include <memory>

#include "ui/dialog.h"

class CClientConfig;

namespace Ui {
class CDialogPasswordSet;
class CDialogPasswordPrompt;
} // namespace Ui

class CDialogPasswordSet : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 676;
    static constexpr unsigned IDC_NEW = 2786;
    static constexpr unsigned IDC_REPEAT = 2787;
    static constexpr unsigned IDC_NO_PASSWORD = 2788;
    static constexpr unsigned IDC_HELP = 2789;
    // The length a new password must have, in characters.
    static constexpr int kMinLength = 8;
    static constexpr int kMaxLength = 20;

    // config: the configuration whose password is set (the application's when null).
    explicit CDialogPasswordSet(CClientConfig *config = nullptr, QWidget *parent = nullptr);
    ~CDialogPasswordSet() override;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    // The box ticked: no password. Otherwise the new password, checked in this order: not
    // empty (678), typed twice alike (679), at most 20 characters (680), at least 8 (687); a
    // failed check keeps the dialog open. The configuration is saved when the dialog ends.
    void OnOK() override;
    void OnDestroy() override;

private:
    void UpdateEdits();
    void OnHelp();

    std::unique_ptr<Ui::CDialogPasswordSet> form_;
    CClientConfig *config_;
    QString m_new;
    QString m_repeat;
    bool m_noPassword = false;
};

// The form both prompts share: one hidden password edit, OK and Cancel.
class CDialogPasswordPrompt : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDC_PASSWORD = 1780;

    ~CDialogPasswordPrompt() override;
    // The text typed, after IDOK.
    const QString &Password() const { return m_password; }
    void ClearPassword();

protected:
    CDialogPasswordPrompt(unsigned template_id, const QString &caption, bool icon, QWidget *parent);
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Ui::CDialogPasswordPrompt> form_;
    QString m_password;
};

// "Hasło administratora VQX": the prompt of the administrator check.
class CDialogPasswordAdmin : public CDialogPasswordPrompt {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 677;
    explicit CDialogPasswordAdmin(QWidget *parent = nullptr);
};

// "Podaj hasło": a password a caller checks itself (a device's service password).
class CDialogPassword : public CDialogPasswordPrompt {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 432;
    explicit CDialogPassword(QWidget *parent = nullptr);
};
