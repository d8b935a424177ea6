// The application's site host turns the login dialog into the site's login answer.
#include <gtest/gtest.h>

#include "shell/site_app_host.h"
#include "sitedlg/login_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

// Plays two scripted login dialogs against the host, one confirmed and one cancelled, and checks
// that AskLogin returns true only for the first. The runs are used up in the order of the calls.
TEST(SiteAppHost, AnswersTheSiteWithTheLoginDialog)
{
    CAppSiteHost host;
    site_login_t answer;
    answer.login = QStringLiteral("adm");
    vqxw::dialog_script script{
        vqxw::dialog_script::run().fill(CDialogLogin::IDC_PASSWORD, QStringLiteral("haslo")).press(vqxw::IDOK),
        vqxw::dialog_script::run().check(CDialogLogin::kRememberBox, true).press(vqxw::IDCANCEL)};
    ASSERT_TRUE(host.AskLogin(QStringLiteral("Zakład\r\nserwer"), &answer));
    EXPECT_EQ(answer.login, QStringLiteral("adm"));
    // Only the password was typed; the login is the one the caller had put into the answer.
    EXPECT_EQ(answer.password, QStringLiteral("haslo"));
    EXPECT_FALSE(answer.remember);

    EXPECT_FALSE(host.AskLogin(QStringLiteral("Zakład\r\nserwer"), &answer));
    ASSERT_EQ(script.dialogs().size(), 2u);
    EXPECT_EQ(script.dialogs()[0].dialog, QStringLiteral("CDialogLogin"));
    EXPECT_EQ(script.dialogs()[1].result, vqxw::IDCANCEL);
}
