// The login dialog: what the user types comes back after OK, nothing after Cancel, and the
// application's site host turns the dialog into the site's login answer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include <functional>

#include "site/site_app_host.h"
#include "sitedlg/login_dialog.h"
#include "test_guards.h"
#include "ui/message_box.h"

namespace {

// Once the modal run shows the dialog, plays the user's part on it: fills what `fill` says and
// closes it with OK or Cancel. Gives up (and fails the test) when no dialog shows.
void login_script(std::function<void(CDialogLogin &)> fill, bool ok, int tries = 200)
{
    QTimer::singleShot(0, [fill = std::move(fill), ok, tries] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<CDialogLogin *>(w);
            if (dialog == nullptr || !dialog->isVisible())
                continue;
            fill(*dialog);
            if (ok)
                dialog->accept();
            else
                dialog->reject();
            return;
        }
        if (tries > 0)
            login_script(fill, ok, tries - 1);
        else
            ADD_FAILURE() << "no login dialog was shown";
    });
}

} // namespace

TEST(LoginDialog, GivesWhatWasTypedAfterOkOnly)
{
    struct login_case {
        const char *name;
        const char *preset;  // the login of an earlier attempt
        const char *login;   // typed; null leaves the edit as it is
        const char *password;
        bool remember;
        bool ok;
        int result;
        const char *answer_login;
    };
    const login_case cases[] = {
        {"typed and accepted", "", "adm", "haslo", false, true, vqxw::IDOK, "adm"},
        {"the earlier login stays", "ola", nullptr, "tajne", true, true, vqxw::IDOK, "ola"},
        {"empty password", "adm", nullptr, "", false, true, vqxw::IDOK, "adm"},
        {"cancelled", "", "adm", "haslo", true, false, vqxw::IDCANCEL, ""},
    };
    clientwin_test::scripted_dialogs scripted;
    for (const login_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogLogin dialog;
        dialog.SetServerText(QStringLiteral("Kotłownia\r\nserwer lokalny"));
        dialog.SetLogin(QString::fromUtf8(c.preset));
        QString shown_login;
        QString shown_server;
        bool hidden = false;
        login_script(
            [&](CDialogLogin &d) {
                shown_login = d.LoginEdit()->text();
                shown_server = d.ServerLabel()->text();
                hidden = d.PasswordEdit()->echoMode() == QLineEdit::Password;
                if (c.login != nullptr)
                    d.LoginEdit()->setText(QString::fromUtf8(c.login));
                d.PasswordEdit()->setText(QString::fromUtf8(c.password));
                d.RememberBox()->setChecked(c.remember);
            },
            c.ok);
        EXPECT_EQ(dialog.DoModal(), c.result);
        EXPECT_EQ(shown_login, QString::fromUtf8(c.preset));
        EXPECT_EQ(shown_server, QStringLiteral("Kotłownia\r\nserwer lokalny"));
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
        if (!c.ok)
            continue;
        EXPECT_EQ(dialog.Login(), QString::fromUtf8(c.answer_login));
        EXPECT_EQ(dialog.Password(), QString::fromUtf8(c.password));
        EXPECT_EQ(dialog.Remember(), c.remember);
        dialog.ClearPassword();
        EXPECT_TRUE(dialog.Password().isEmpty());
    }
}

TEST(LoginDialog, TheApplicationHostAnswersTheSiteWithIt)
{
    clientwin_test::scripted_dialogs scripted;
    CAppSiteHost host;
    site_login_t answer;
    answer.login = QStringLiteral("adm");
    login_script([](CDialogLogin &d) { d.PasswordEdit()->setText(QStringLiteral("haslo")); },
                 true);
    ASSERT_TRUE(host.AskLogin(QStringLiteral("Zakład\r\nserwer"), &answer));
    EXPECT_EQ(answer.login, QStringLiteral("adm"));
    EXPECT_EQ(answer.password, QStringLiteral("haslo"));
    EXPECT_FALSE(answer.remember);

    login_script([](CDialogLogin &d) { d.RememberBox()->setChecked(true); }, false);
    EXPECT_FALSE(host.AskLogin(QStringLiteral("Zakład\r\nserwer"), &answer));
}
