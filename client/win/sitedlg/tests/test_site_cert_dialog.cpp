// The certificate dialog in its two modes, and its opening from the server information dialog
// only while the site has a certificate.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "sitedlg/site_cert_dialog.h"
#include "sitedlg/site_info_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

namespace {

// Each text differs from the others, so a value shown in the wrong label fails the test. The
// content has a CR LF line end on purpose, to check how the dialog shows it.
site_cert_texts_t certdlg_texts()
{
    return {QStringLiteral("ok"), QStringLiteral("SHA1 AB:CD"), QStringLiteral("SHA256 01:EF"),
            QStringLiteral("CN=ca"), QStringLiteral("CN=serwer"),
            QStringLiteral("Certificate:\r\n    Data:")};
}

} // namespace

// Opens the dialog once per case, reads its controls while it is open and compares them after
// DoModal has returned.
TEST(SiteCertDialog, ModesGiveTheirButtonsAndResults)
{
    struct mode_case {
        const char *name;
        int mode;
        unsigned press;
        int result;
        const char *ok_text;
        bool cancel_shown;
    };
    // Viewing offers a single button, OK. The question renames that button and shows a second one
    // for refusing, and the result tells which was pressed.
    const mode_case cases[] = {
        {"view", CDialogSiteCert::kView, vqxw::IDOK, vqxw::IDOK, "OK", false},
        {"question accepted", CDialogSiteCert::kQuestion, vqxw::IDOK, vqxw::IDOK, "Zaakceptuj", true},
        {"question refused", CDialogSiteCert::kQuestion, vqxw::IDCANCEL, vqxw::IDCANCEL, "Zaakceptuj",
         true},
    };
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogSiteCert dialog;
        dialog.m_mode = c.mode;
        dialog.m_cert = certdlg_texts();
        QString ok_text, cancel_text, status, sha1, sha256, issuer, subject, content;
        bool cancel_shown = false, fixed = false;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            ok_text = d.Control<QPushButton>(vqxw::IDOK)->text();
            cancel_text = d.Control<QPushButton>(vqxw::IDCANCEL)->text();
            // isHidden asks only whether this button itself was hidden, while isVisible would also
            // depend on its parents being on the screen. The hidden button still exists in view
            // mode, so its text can be read there too.
            cancel_shown = !d.Control<QPushButton>(vqxw::IDCANCEL)->isHidden();
            status = d.Control<QLabel>(CDialogSiteCert::IDC_STATUS)->text();
            sha1 = d.Control<QLabel>(CDialogSiteCert::IDC_FINGERPRINT)->text();
            // This label is looked up by a name, unlike its neighbours, which are found by number.
            sha256 = d.Control<QLabel>(QString::fromLatin1(CDialogSiteCert::kSha256))->text();
            issuer = d.Control<QLabel>(CDialogSiteCert::IDC_ISSUER)->text();
            subject = d.Control<QLabel>(CDialogSiteCert::IDC_SUBJECT)->text();
            auto *edit = d.Control<QPlainTextEdit>(CDialogSiteCert::IDC_CONTENT);
            content = edit->toPlainText();
            // The family is the one asked for in the font, so the check holds on a machine where
            // Courier New is not installed.
            fixed = edit->isReadOnly() && edit->font().family() == QStringLiteral("Courier New");
        }).press(c.press);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), c.result);
        // Stops here unless exactly one dialog was recorded, because the next line reads the first
        // entry.
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        EXPECT_EQ(ok_text, QString::fromUtf8(c.ok_text));
        EXPECT_EQ(cancel_shown, c.cancel_shown);
        if (c.cancel_shown) {
            EXPECT_EQ(cancel_text, QStringLiteral("Odrzuć"));
        }
        EXPECT_EQ(status, QStringLiteral("ok"));
        EXPECT_EQ(sha1, QStringLiteral("SHA1 AB:CD"));
        EXPECT_EQ(sha256, QStringLiteral("SHA256 01:EF"));
        EXPECT_EQ(issuer, QStringLiteral("CN=ca"));
        EXPECT_EQ(subject, QStringLiteral("CN=serwer"));
        // The CR of the source text must be gone, with the line break itself kept.
        EXPECT_EQ(content, QStringLiteral("Certificate:\n    Data:"));
        EXPECT_TRUE(fixed);
    }
}

TEST(SiteCertDialog, InformationOpensItOnlyWithACertificate)
{
    for (const bool has : {true, false}) {
        SCOPED_TRACE(has);
        CDialogSiteInfo info;
        info.m_has_certificate = has;
        info.m_certificate = has ? QStringLiteral("ok") : QStringLiteral("-");
        info.m_cert = certdlg_texts();
        // Starts as the opposite of the expected value, so the comparison below fails if the look
        // step never ran.
        bool enabled = !has;
        QString shown_subject;
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
                enabled = d.Control<QPushButton>(CDialogSiteInfo::IDC_SHOW_CERTIFICATE)->isEnabled();
            })
            .press(CDialogSiteInfo::IDC_SHOW_CERTIFICATE)
            .press(vqxw::IDOK);
        // Without a certificate this run finds no dialog to play in, and shown_subject stays
        // empty.
        vqxw::dialog_script::run cert;
        cert.look([&](vqxw::dialog &d) {
            shown_subject = d.Control<QLabel>(CDialogSiteCert::IDC_SUBJECT)->text();
        }).press(vqxw::IDOK);
        // The runs stand in the order the dialogs open, information first. The records in
        // dialogs() stand in the order they end, which is why the certificate dialog is at index 0
        // below.
        vqxw::dialog_script script{user, cert};
        EXPECT_EQ(info.DoModal(), vqxw::IDOK);
        EXPECT_EQ(enabled, has);
        if (has) {
            ASSERT_EQ(script.dialogs().size(), 2u);
            // The certificate dialog ends first, inside the information dialog's run.
            EXPECT_EQ(script.dialogs()[0].template_id, CDialogSiteCert::IDD);
            EXPECT_EQ(script.dialogs()[1].template_id, CDialogSiteInfo::IDD);
            EXPECT_EQ(shown_subject, QStringLiteral("CN=serwer"));
        } else {
            ASSERT_EQ(script.dialogs().size(), 1u);
            EXPECT_EQ(script.dialogs()[0].refused, 1); // the disabled button did nothing
        }
    }
}
