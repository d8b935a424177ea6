// CDialogLogin: the modal dialog that asks for a user name and password before a site is
// connected. The caller sets the two-line server text (the site's display name and the readable
// text of its address) and, for a repeated attempt, the login typed before; after IDOK it reads
// the login, the password as typed (the caller turns it into its digest at once) and whether
// the user asked to store the password with the site. The dialog only collects text.
#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

class CDialogLogin : public QDialog {
    Q_OBJECT
public:
    explicit CDialogLogin(QWidget *parent = nullptr); // dialog 296
    ~CDialogLogin() override;

    void SetServerText(const QString &text) { m_server = text; }
    void SetLogin(const QString &login) { m_login = login; }

    // The modal run: IDOK or IDCANCEL.
    int DoModal();

    // The answer after IDOK. ClearPassword overwrites the typed password in memory.
    const QString &Login() const { return m_login; }
    const QString &Password() const { return m_password; }
    bool Remember() const { return m_remember; }
    void ClearPassword();

    // The controls by their ids, for the modal run's scripts in tests.
    QLineEdit *LoginEdit() const { return login_edit_; }       // 1779
    QLineEdit *PasswordEdit() const { return password_edit_; } // 1780
    QCheckBox *RememberBox() const { return remember_box_; }
    QLabel *ServerLabel() const { return server_label_; }      // 1783

public slots:
    // OK: the fields are read back; the dialog ends with IDOK.
    void accept() override;

private:
    bool DoDataExchange(bool saving);

    QString m_server;
    QString m_login;
    QString m_password;
    bool m_remember = false;

    QLabel *server_label_ = nullptr;
    QLineEdit *login_edit_ = nullptr;
    QLineEdit *password_edit_ = nullptr;
    QCheckBox *remember_box_ = nullptr;
};
