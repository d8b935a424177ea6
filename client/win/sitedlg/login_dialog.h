// CDialogLogin: the modal dialog that asks for a user name and password before a site is
// connected. The caller sets the two-line server text (the site's display name and the readable
// text of its address) and, for a repeated attempt, the login typed before; after IDOK it reads
// the login, the password as typed (the caller turns it into its digest at once) and whether
// the user asked to store the password with the site. The dialog only collects text.
//
// The model of a dialog: the layout and texts are the form login_dialog.ui (controls by id:
// 1783 the server text, 1779 the login, 1780 the password, "remember" the storing box), this
// class the data exchange and what runs before and after the run; tests run it through a
// vqxw::dialog_script (sitedlg/tests/test_login_dialog.cpp).
#pragma once

#include <QString>
#include <memory>

#include "ui/dialog.h"

namespace Ui {
class CDialogLogin;
}

class CDialogLogin : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 296;
    static constexpr unsigned IDC_SERVER = 1783;
    static constexpr unsigned IDC_LOGIN = 1779;
    static constexpr unsigned IDC_PASSWORD = 1780;
    static constexpr const char *kRememberBox = "remember";

    explicit CDialogLogin(QWidget *parent = nullptr);
    ~CDialogLogin() override;

    void SetServerText(const QString &text) { m_server = text; }
    void SetLogin(const QString &login) { m_login = login; }

    // The answer after IDOK. ClearPassword overwrites the typed password in memory.
    const QString &Login() const { return m_login; }
    const QString &Password() const { return m_password; }
    bool Remember() const { return m_remember; }
    void ClearPassword();

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;
    void OnInitDialog() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Ui::CDialogLogin> form_;
    QString m_server;
    QString m_login;
    QString m_password;
    bool m_remember = false;
};
