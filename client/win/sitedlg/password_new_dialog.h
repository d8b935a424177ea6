// CDialogPasswordNew: the forced change of a password that is too old, right after a login.
// The caller gives the user name, the digest with which the site has just logged in (the one
// the server accepted, kept by the site for the session) and the sender of the server's reuse
// check; after IDOK it reads the new password, sets it on the server and tells the user to
// change a stored password too.
//
// OK checks, in order, showing the first failing rule's box and staying open: the current
// password given (688) and its digest equal to the login's (2823, compared in constant time),
// the new one given (678), typed twice alike (679), 8 to 20 bytes long in its Windows-1250
// form (687, 680), not the current one (474); then the server's check: a failure has been
// shown by the sender and keeps the dialog open, a password the server knows from before
// gives 474, otherwise the dialog ends with IDOK.
//
// Form password_new_dialog.ui (773): 2763 the user (read-only), 2785 the current password,
// 2786 the new one, 2787 its repetition, 2789 "Pomoc" (the slot sitedlg_dialog_help, disabled
// while it is empty). Every password edit hides what is typed and is emptied when the dialog
// ends. Tests run it through a vqxw::dialog_script (sitedlg/tests/test_password_new_dialog.cpp).
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

#include "ui/dialog.h"
#include "ui/slot.h"

namespace Ui {
class CDialogPasswordNew;
}

// The help topic of a dialog of this folder (the shell sets it).
extern vqxw::slot<void(QWidget *parent, unsigned dialog_id)> sitedlg_dialog_help;

// Equal digests, in a time that depends only on their lengths.
bool PasswordDigestsEqual(const std::string &a, const std::string &b);
// The length of a password as the rules count it: the bytes of its Windows-1250 form.
size_t PasswordRuleLength(const QString &password);
// The digest the site logs in with for a typed password.
std::string PasswordDigestOf(const QString &password);

class CDialogPasswordNew : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 773;
    static constexpr unsigned IDC_USER = 2763;
    static constexpr unsigned IDC_CURRENT = 2785;
    static constexpr unsigned IDC_NEW = 2786;
    static constexpr unsigned IDC_REPEAT = 2787;
    static constexpr unsigned IDC_HELP = 2789;
    static constexpr size_t kMinLength = 8;
    static constexpr size_t kMaxLength = 20;

    // The server's reuse check of the new digest for the user: false when the operation failed
    // (the sender has shown the error); else *accepted false for a password used before.
    using check_fn = std::function<bool(const QString &user, const std::string &digest, bool *accepted)>;

    explicit CDialogPasswordNew(QWidget *parent = nullptr);
    ~CDialogPasswordNew() override;

    void SetUser(const QString &user) { m_user = user; }
    void SetCurrentDigest(const std::string &digest) { m_digest = digest; }
    void SetCheck(check_fn check) { check_ = std::move(check); }

    // After IDOK: the new password as typed, and its digest. ClearPassword overwrites both.
    const QString &NewPassword() const { return m_new; }
    std::string NewDigest() const { return PasswordDigestOf(m_new); }
    void ClearPassword();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnOK() override;
    void OnDestroy() override;

private:
    void Refuse(unsigned text_id);
    void ClearEdits();

    std::unique_ptr<Ui::CDialogPasswordNew> form_;
    QString m_user;
    std::string m_digest;
    QString m_current, m_new, m_repeat;
    check_fn check_;
};
