// The login dialog: what the user types comes back after OK, nothing after Cancel.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>

#include "sitedlg/login_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

// Runs the dialog once for each case: the script looks at the opened form, types, and presses OK
// or Cancel. The answers are read from the dialog object after DoModal has returned, so they must
// outlive the closed window.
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
    // In the second and third rows login is null, so the preset must come back as the answer. An
    // empty password is accepted; the dialog itself sets no rule for it. The answer_login of the
    // cancelled row is not compared, since the loop goes on before that check.
    const login_case cases[] = {
        {"typed and accepted", "", "adm", "haslo", false, true, vqxw::IDOK, "adm"},
        {"the earlier login stays", "ola", nullptr, "tajne", true, true, vqxw::IDOK, "ola"},
        {"empty password", "adm", nullptr, "", false, true, vqxw::IDOK, "adm"},
        {"cancelled", "", "adm", "haslo", true, false, vqxw::IDCANCEL, ""},
    };
    for (const login_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogLogin dialog;
        // The text has a line break as \r\n, and the label must hold it unchanged.
        dialog.SetServerText(QStringLiteral("Kotłownia\r\nserwer lokalny"));
        dialog.SetLogin(QString::fromUtf8(c.preset));
        QString shown_login;
        QString shown_server;
        // Starts false, so the check below passes only if the look step ran and found the edit
        // masking its text.
        bool hidden = false;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            shown_login = d.Control<QLineEdit>(CDialogLogin::IDC_LOGIN)->text();
            shown_server = d.Control<QLabel>(CDialogLogin::IDC_SERVER)->text();
            hidden = d.Control<QLineEdit>(CDialogLogin::IDC_PASSWORD)->echoMode() == QLineEdit::Password;
        });
        // Without a typed login the script gets no step for this edit. Filling in an empty text
        // instead would wipe the preset the case is about.
        if (c.login != nullptr)
            user.fill(CDialogLogin::IDC_LOGIN, QString::fromUtf8(c.login));
        user.fill(CDialogLogin::IDC_PASSWORD, QString::fromUtf8(c.password))
            .check(CDialogLogin::kRememberBox, c.remember)
            .press(c.ok ? vqxw::IDOK : vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), c.result);
        // Stops the test here if no dialog was recorded, because the next lines index the first
        // one.
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_FALSE(script.dialogs()[0].unanswered);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        EXPECT_EQ(shown_login, QString::fromUtf8(c.preset));
        EXPECT_EQ(shown_server, QStringLiteral("Kotłownia\r\nserwer lokalny"));
        EXPECT_TRUE(hidden);
        // The edit is emptied after OK and after Cancel alike. Password() still gives the typed
        // text after OK, so the dialog keeps its own copy of it until ClearPassword is called.
        EXPECT_TRUE(dialog.Control<QLineEdit>(CDialogLogin::IDC_PASSWORD)->text().isEmpty());
        if (!c.ok)
            continue;
        EXPECT_EQ(dialog.Login(), QString::fromUtf8(c.answer_login));
        EXPECT_EQ(dialog.Password(), QString::fromUtf8(c.password));
        EXPECT_EQ(dialog.Remember(), c.remember);
        dialog.ClearPassword();
        EXPECT_TRUE(dialog.Password().isEmpty());
    }
}

// The form is built by the constructor, so its controls can be read without DoModal.
TEST(LoginDialog, TheFormHoldsTheTextsAndTheBoldTitles)
{
    CDialogLogin dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Logowanie"));
    EXPECT_EQ(dialog.TemplateId(), 296u);
    struct control_case {
        unsigned id;
        const char *text; // the label's text or the group's title
        bool bold;
    };
    const control_case cases[] = {
        {1830, "Serwer:", true},
        {1876, "UWAGA! Podanie 3 razy z rzędu nieprawidłowego hasła może zablokować konto "
               "(nie dotyczy administratora)",
         false},
    };
    for (const control_case &c : cases) {
        auto *label = dialog.Control<QLabel>(c.id);
        // Ends the test before the null pointer would be used; a missing label is reported with
        // its id.
        ASSERT_NE(label, nullptr) << c.id;
        EXPECT_EQ(label->text(), QString::fromUtf8(c.text)) << c.id;
        EXPECT_EQ(label->font().bold(), c.bold) << c.id;
    }
    // Fetched as a plain QWidget because only its font is looked at. Qt hands a parent's font down
    // to its children, so the bold title needs the fields inside to be set back, which the check
    // on the login edit covers.
    auto *group = dialog.Control<QWidget>(1831);
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->font().bold());
    // The group's own fields stay plain.
    EXPECT_FALSE(dialog.Control<QLineEdit>(CDialogLogin::IDC_LOGIN)->font().bold());
    for (unsigned button : {1u, 2u})
        EXPECT_NE(dialog.Control<QWidget>(button), nullptr) << button;
}
