// The password dialogs: the setting of the administrator password with its checks in their
// order, the "no password" choice written to the file, and the two prompts that give back
// what was typed after OK only.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <filesystem>
#include <string>

#include "controls/client_config.h"
#include "shell/password_dialogs.h"
#include "shell/shell_string_ids.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/password_hash.h"
#include "ui/strings.h"
#include "vqx_test.h"

TEST(PasswordSetDialog, ChecksTheNewPasswordInOrderAndStoresItSalted)
{
    struct set_case {
        const char *name;
        const char *typed;
        const char *repeated;
        unsigned refused; // the message of a refused password; 0: accepted
    };
    const set_case cases[] = {
        {"eight characters", "abcdefgh", "abcdefgh", 0},
        {"twenty characters", "abcdefghij0123456789", "abcdefghij0123456789", 0},
        {"letters beyond ASCII", "zażółćgęś", "zażółćgęś", 0},
        {"twenty-one characters", "abcdefghij0123456789x", "abcdefghij0123456789x",
         vqxw::IDS_PASSWORD_TOO_LONG},
        {"seven characters", "abcdefg", "abcdefg", vqxw::IDS_PASSWORD_TOO_SHORT},
        {"empty first, filled second", "", "abcdefgh", vqxw::IDS_PASSWORD_EMPTY},
        {"typed differently", "abcdefgh", "abcdefgH", vqxw::IDS_PASSWORD_DIFFERENT},
        {"spaces count as typed", "abcdefgh ", "abcdefgh", vqxw::IDS_PASSWORD_DIFFERENT},
        {"both empty", "", "", vqxw::IDS_PASSWORD_EMPTY},
    };
    for (const set_case &c : cases) {
        SCOPED_TRACE(c.name);
        vqx_test::temp_dir dir("pwset-");
        const auto file = dir.path() / "vqxc.cfg";
        CClientConfig config;
        ASSERT_EQ(config.Load(file.c_str(), false), 0);
        bool hidden = false, edits_on = false;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            hidden = d.Control<QLineEdit>(CDialogPasswordSet::IDC_NEW)->echoMode() == QLineEdit::Password &&
                     d.Control<QLineEdit>(CDialogPasswordSet::IDC_REPEAT)->echoMode() == QLineEdit::Password;
            edits_on = d.Control<QLineEdit>(CDialogPasswordSet::IDC_NEW)->isEnabled();
        });
        user.fill(CDialogPasswordSet::IDC_NEW, QString::fromUtf8(c.typed))
            .fill(CDialogPasswordSet::IDC_REPEAT, QString::fromUtf8(c.repeated))
            .press(vqxw::IDOK);
        if (c.refused != 0)
            user.press(vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        vqxw::message_box_script boxes;
        CDialogPasswordSet dialog(&config);
        EXPECT_EQ(dialog.DoModal(), c.refused == 0 ? vqxw::IDOK : vqxw::IDCANCEL);
        EXPECT_TRUE(hidden);
        EXPECT_TRUE(edits_on);
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_EQ(script.dialogs()[0].template_id, 676u);
        EXPECT_EQ(script.dialogs()[0].refused, c.refused == 0 ? 0 : 1);
        if (c.refused != 0) {
            ASSERT_EQ(boxes.boxes().size(), 1u);
            EXPECT_EQ(boxes.boxes()[0].text, vqxw::load_string(c.refused));
            EXPECT_FALSE(config.IsAdminPasswordActive());
            EXPECT_FALSE(std::filesystem::exists(file));
            continue;
        }
        EXPECT_TRUE(boxes.boxes().empty());
        EXPECT_TRUE(config.IsAdminPasswordActive());
        EXPECT_TRUE(config.VerifyAdminPassword(c.typed));
        // Written at once: the salted form, never the digest itself.
        const std::string text = vqx_test::read_file(file);
        EXPECT_NE(text.find("password_enable 1"), std::string::npos) << text;
        EXPECT_NE(text.find("admin pbkdf2-sha256$"), std::string::npos) << text;
        EXPECT_EQ(text.find(MakePasswordHash(c.typed)), std::string::npos) << text;
        // The typed texts leave the dialog's edits.
        EXPECT_TRUE(dialog.Control<QLineEdit>(CDialogPasswordSet::IDC_NEW)->text().isEmpty());
    }
}

TEST(PasswordSetDialog, NoPasswordRemovesTheStoredOneAndTheBoxFollowsTheSetting)
{
    vqx_test::temp_dir dir("pwset-");
    const auto file = dir.path() / "vqxc.cfg";
    CClientConfig config;
    ASSERT_EQ(config.Load(file.c_str(), false), 0);
    ASSERT_TRUE(config.SetAdminPassword("abcdefgh"));
    ASSERT_EQ(config.Save(false), 0);
    ASSERT_NE(vqx_test::read_file(file).find("admin "), std::string::npos);

    // Ticking the box disables both edits at once; OK switches the password off.
    bool ticked_before = true, edits_off = false;
    vqxw::dialog_script script{
        vqxw::dialog_script::run()
            .look([&](vqxw::dialog &d) {
                ticked_before = d.Control<QCheckBox>(CDialogPasswordSet::IDC_NO_PASSWORD)->isChecked();
            })
            .check(CDialogPasswordSet::IDC_NO_PASSWORD, true)
            .look([&](vqxw::dialog &d) {
                edits_off = !d.Control<QLineEdit>(CDialogPasswordSet::IDC_NEW)->isEnabled() &&
                            !d.Control<QLineEdit>(CDialogPasswordSet::IDC_REPEAT)->isEnabled();
            })
            .press(vqxw::IDOK),
        // Opened again: the box is ticked and the edits are off from the start.
        vqxw::dialog_script::run()
            .look([&](vqxw::dialog &d) {
                ticked_before = d.Control<QCheckBox>(CDialogPasswordSet::IDC_NO_PASSWORD)->isChecked() &&
                                !d.Control<QLineEdit>(CDialogPasswordSet::IDC_NEW)->isEnabled();
            })
            .press(vqxw::IDCANCEL)};
    {
        CDialogPasswordSet dialog(&config);
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    }
    EXPECT_FALSE(ticked_before);
    EXPECT_TRUE(edits_off);
    EXPECT_FALSE(config.IsAdminPasswordActive());
    const std::string text = vqx_test::read_file(file);
    EXPECT_NE(text.find("password_enable 0"), std::string::npos) << text;
    EXPECT_EQ(text.find("admin"), std::string::npos) << text;
    {
        CDialogPasswordSet dialog(&config);
        EXPECT_EQ(dialog.DoModal(), vqxw::IDCANCEL);
    }
    EXPECT_TRUE(ticked_before);
}

TEST(PasswordPrompts, GiveWhatWasTypedAfterOkOnly)
{
    struct prompt_case {
        const char *name;
        bool admin;
        const char *typed;
        bool ok;
    };
    const prompt_case cases[] = {
        {"administrator, OK", true, "Tajne-haslo1", true},
        {"administrator, cancelled", true, "Tajne-haslo1", false},
        {"service password, OK", false, "1234", true},
        {"service password, empty", false, "", true},
        {"service password, cancelled", false, "1234", false},
    };
    for (const prompt_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDialogPasswordPrompt> dialog;
        if (c.admin)
            dialog = std::make_unique<CDialogPasswordAdmin>();
        else
            dialog = std::make_unique<CDialogPassword>();
        bool hidden = false;
        vqxw::dialog_script script{
            vqxw::dialog_script::run()
                .look([&](vqxw::dialog &d) {
                    hidden = d.Control<QLineEdit>(CDialogPasswordPrompt::IDC_PASSWORD)->echoMode() ==
                             QLineEdit::Password;
                })
                .fill(CDialogPasswordPrompt::IDC_PASSWORD, QString::fromUtf8(c.typed))
                .press(c.ok ? vqxw::IDOK : vqxw::IDCANCEL)};
        EXPECT_EQ(dialog->DoModal(), c.ok ? vqxw::IDOK : vqxw::IDCANCEL);
        EXPECT_TRUE(hidden);
        EXPECT_EQ(dialog->TemplateId(), c.admin ? 677u : 432u);
        EXPECT_EQ(dialog->windowTitle(),
                  QString::fromUtf8(c.admin ? "Hasło administratora VQX" : "Podaj hasło"));
        EXPECT_EQ(dialog->Password(), c.ok ? QString::fromUtf8(c.typed) : QString());
        EXPECT_TRUE(dialog->Control<QLineEdit>(CDialogPasswordPrompt::IDC_PASSWORD)->text().isEmpty());
        dialog->ClearPassword();
        EXPECT_TRUE(dialog->Password().isEmpty());
    }
}
