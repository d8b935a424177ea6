// The about box (bold title, version line, the installation's links opened through the
// desktop) and the language dialog (the preset radio, the choice after OK only).
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <string>
#include <vector>

#include "shell/about_dialog.h"
#include "shell/app.h"
#include "shell/app_commands.h"
#include "shell/language_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

// Each row runs the box once under a dialog_script: the look callback copies what the labels show
// into locals and clicks the links while the box is up, the press of OK ends DoModal, and the
// checks run afterwards on the copies.
TEST(AboutDialog, ShowsTheVersionAndOpensTheInstallationsLinks)
{
    struct about_case {
        const char *name;
        app_version_t version;
        const char *web;
        const char *mail;
        const char *version_line;
        std::vector<std::string> opened; // after a click on each link shown
    };
    // A build number or beta number of 0 is left out of the version line: {3, 11, 7, 2} reads
    // "Wersja 3.11.7 beta 2", while {4, 0, 0, 1} reads "Wersja 4.0 beta 1".
    const about_case cases[] = {
        {"major and minor only", {3, 11, 0, 0, 2022}, "https://www.example.com", "pomoc@example.com",
         "Wersja 3.11", {"https://www.example.com", "mailto:pomoc@example.com"}},
        {"build and beta", {3, 11, 7, 2, 2022}, "https://www.example.com/vqx", "", "Wersja 3.11.7 beta 2",
         {"https://www.example.com/vqx"}},
        {"no addresses installed", {4, 0, 0, 1, 2022}, "", "", "Wersja 4.0 beta 1", {}},
    };
    // AppDesktop() gives the hooks the whole program shares. They are copied here and put back
    // after the loop, because the open_url set below refers to a vector that ends with each pass.
    app_desktop_t saved = AppDesktop();
    for (const about_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> opened;
        // Records the address in place of opening a browser or mail program, and answers true as a
        // successful opening would.
        AppDesktop().open_url = [&opened](const QUrl &url) {
            opened.push_back(url.toString().toStdString());
            return true;
        };
        CDialogAbout dialog;
        dialog.SetVersion(c.version);
        dialog.SetAddresses(QString::fromUtf8(c.web), QString::fromUtf8(c.mail));
        QString title, version, web, mail;
        bool bold = false, logo = false;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           auto *t = d.Control<QLabel>(CDialogAbout::IDC_TITLE);
                                           title = t->text();
                                           bold = t->font().bold();
                                           version = d.Control<QLabel>(CDialogAbout::IDC_VERSION)->text();
                                           web = d.Control<QLabel>(CDialogAbout::IDC_WEB)->text();
                                           mail = d.Control<QLabel>(CDialogAbout::IDC_MAIL)->text();
                                           logo = !d.Control<QLabel>(CDialogAbout::IDC_LOGO)->pixmap().isNull();
                                           // A click on a link hands its target to the desktop.
                                           for (unsigned id : {CDialogAbout::IDC_WEB, CDialogAbout::IDC_MAIL}) {
                                               auto *link = d.Control<QLabel>(id);
                                               const QString text = link->text();
                                               // The target starts 6 characters after the match,
                                               // the length of href and its equals sign and quote,
                                               // and runs to the next quote. With the match at 3
                                               // and the closing quote at 17, the text taken starts
                                               // at 9 and is 17 - 3 - 6 = 8 characters long.
                                               const qsizetype at = text.indexOf(QLatin1String("href=\""));
                                               // A label without an address holds no href and gets
                                               // no click, so the last row expects an empty list.
                                               if (at >= 0)
                                                   emit link->linkActivated(
                                                       text.mid(at + 6, text.indexOf(QLatin1Char('"'), at + 6) - at - 6));
                                           }
                                       })
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(dialog.TemplateId(), 100u);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("O programie"));
        EXPECT_EQ(title, QStringLiteral("Panel sterujący VQX 2022"));
        EXPECT_TRUE(bold);
        EXPECT_TRUE(logo);
        EXPECT_EQ(version, QString::fromUtf8(c.version_line));
        // Compares emptiness both ways: an address that is given must fill its label, and one that
        // is not must leave it empty.
        EXPECT_EQ(web.isEmpty(), *c.web == '\0');
        EXPECT_EQ(mail.isEmpty(), *c.mail == '\0');
        if (*c.mail != '\0') {
            EXPECT_TRUE(mail.contains(QString::fromUtf8(c.mail)));
        }
        // The order counts too: the loop above clicks the web link before the mail link.
        EXPECT_EQ(opened, c.opened);
        EXPECT_FALSE(dialog.Control<QLabel>(CDialogAbout::IDC_NOTICE)->text().isEmpty());
    }
    AppDesktop() = saved;
}

TEST(AboutDialog, AnAddressCannotAddMarkupToItsLink)
{
    CDialogAbout dialog;
    // The quote would end the href attribute and the b tag would turn into formatting if the
    // address went into the label's rich text unchanged.
    dialog.SetAddresses(QStringLiteral("https://x.example/\"><b>y</b>"), QStringLiteral("a<b>@x"));
    QString web, mail;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &d) {
                                       web = d.Control<QLabel>(CDialogAbout::IDC_WEB)->text();
                                       mail = d.Control<QLabel>(CDialogAbout::IDC_MAIL)->text();
                                   })
                                   .press(vqxw::IDOK)};
    dialog.DoModal();
    EXPECT_FALSE(web.contains(QLatin1String("<b>"))) << web.toStdString();
    EXPECT_FALSE(mail.contains(QLatin1String("<b>"))) << mail.toStdString();
}

TEST(LanguageDialog, PresetsTheStoredLanguageAndGivesTheChoiceAfterOk)
{
    struct language_case {
        const char *name;
        int preset;
        int tick;   // -1: nothing ticked
        bool ok;
        int index;  // after the run
    };
    // A cancelled run keeps the preset: preset 2 with 1 ticked still gives 2. An index outside 0
    // to 3 falls back to 0, both in the radio shown and in the result after OK.
    const language_case cases[] = {
        {"Russian stored", 2, -1, true, 2},
        {"nothing stored", 0, -1, true, 0},
        {"Chinese chosen", 0, 3, true, 3},
        {"English chosen, then cancelled", 2, 1, false, 2},
        {"an index out of range opens at Polish", 7, -1, true, 0},
    };
    for (const language_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogLanguage dialog;
        dialog.SetIndex(c.preset);
        // Stays -1 when no radio is ticked, so that an empty group cannot pass for index 0.
        int checked = -1;
        vqxw::dialog_script::run user;
        // The look is queued before the tick, so it sees the preset and not the user's choice: in
        // the "Chinese chosen" row it finds 0 although the run ends with 3.
        user.look([&](vqxw::dialog &d) {
            for (int i = 0; i < 4; ++i)
                if (d.Control<QRadioButton>(CDialogLanguage::kRadios[i])->isChecked())
                    checked = i;
        });
        if (c.tick >= 0)
            user.check(CDialogLanguage::kRadios[c.tick], true);
        user.press(c.ok ? vqxw::IDOK : vqxw::IDCANCEL);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), c.ok ? vqxw::IDOK : vqxw::IDCANCEL);
        EXPECT_EQ(checked, c.preset >= 0 && c.preset <= 3 ? c.preset : 0);
        EXPECT_EQ(dialog.Index(), c.index);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("VQX"));
    }
    // Each radio has its text and a flag of its own.
    const char *texts[] = {"Polski", "Angielski", "Rosyjski", "Chiński"};
    // This dialog is never run; its radios and their texts are there once it is constructed.
    CDialogLanguage dialog;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dialog.Control<QRadioButton>(CDialogLanguage::kRadios[i])->text(), QString::fromUtf8(texts[i]));
        const QImage flag = CDialogLanguage::Flag(i).toImage();
        ASSERT_FALSE(flag.isNull());
        // Compares each flag with those before it, which covers every pair of the four once. The
        // null check comes first because two null images would only show up here as equal ones.
        for (int j = 0; j < i; ++j)
            EXPECT_NE(flag, CDialogLanguage::Flag(j).toImage()) << i << " " << j;
    }
}
