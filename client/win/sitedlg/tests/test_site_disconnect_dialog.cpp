// The disconnection notice: its text and abort button for each state of the site's notice, a
// fresh snapshot on every refresh, and the abort handed to the caller.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "sitedlg/site_disconnect_dialog.h"
#include "ui/dialog.h"

// Checks the disconnection notice in two ways: the static text function alone, over a table of
// notice states, and then a live dialog driven by a script. In the live run the dialog pulls each
// snapshot through one callback and hands the abort to another, and both work on the same local
// notice. That shared variable is how an abort gets back to the screen: the callback changes it,
// and the dialog shows the change with its next snapshot.
TEST(SiteDisconnectDialog, TextAndAbortFollowTheNotice)
{
    struct notice_case {
        const char *name;
        site_disconnect_snapshot_t notice;
        bool abort;
        const char *text;
    };
    const notice_case cases[] = {
        {"not connected", {false, 1, 30, false, "anna", ""}, false,
         "Uwaga! Rozłączanie z serwerem Zakład trwa lub zostało wykonane."},
        {"countdown for this client", {true, 1, 42, false, "anna", ""}, true,
         "Uwaga! Za 42 sekund nastąpi rozłączenie z serwerem Zakład."},
        {"countdown for the others", {true, 1, 7, true, "jan", ""}, true,
         "Uwaga! Za 7 sekund nastąpi rozłączenie innych użytkowników z serwerem Zakład."},
        {"aborted", {true, 2, 0, false, "anna", "piotr"}, false,
         "Rozłączanie serwera Zakład zostało przerwane przez użytkownika piotr."},
        {"no notice", {true, 0, 0, false, "", ""}, false,
         "Uwaga! Rozłączanie z serwerem Zakład trwa lub zostało wykonane."},
    };
    for (const notice_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a NoticeText that leaves the flag
        // untouched fails the case.
        bool abort = !c.abort;
        EXPECT_EQ(CDialogSiteDisconnect::NoticeText(c.notice, QStringLiteral("Zakład"), &abort),
                  QString::fromUtf8(c.text));
        EXPECT_EQ(abort, c.abort);
    }
}

TEST(SiteDisconnectDialog, EachRefreshTakesAFreshSnapshotAndAbortCallsTheCaller)
{
    CDialogSiteDisconnect dialog;
    dialog.m_name = QStringLiteral("Zakład");
    site_disconnect_snapshot_t notice{true, 1, 30, false, QStringLiteral("anna"), QString()};
    int snapshots = 0;
    int aborts = 0;
    dialog.m_snapshot = [&] {
        ++snapshots;
        return notice;
    };
    dialog.m_abort = [&] {
        ++aborts;
        // Only the shared notice changes here. The last look can find the aborted text and a
        // disabled button only if the dialog takes a snapshot after it has called m_abort.
        notice.state = 2;
        notice.releaser = QStringLiteral("ja");
    };
    QStringList texts;
    QList<bool> enabled;
    const auto look = [&](vqxw::dialog &d) {
        texts << d.Control<QLabel>(CDialogSiteDisconnect::IDC_TEXT)->text();
        enabled << d.Control<QPushButton>(CDialogSiteDisconnect::IDC_ABORT)->isEnabled();
        // The holder stays the same in all three looks, also once the notice names a releaser.
        EXPECT_EQ(d.Control<QLineEdit>(CDialogSiteDisconnect::IDC_HOLDER)->text(), QStringLiteral("anna"));
    };
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look(look)
                                   .look([&](vqxw::dialog &) {
                                       notice.seconds = 29; // the poll thread's next value
                                       dialog.Refresh();
                                   })
                                   .look(look)
                                   .press(CDialogSiteDisconnect::IDC_ABORT)
                                   .look(look)
                                   .press(vqxw::IDOK)};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Uwaga! Za 30 sekund nastąpi rozłączenie z serwerem Zakład."),
                                  QStringLiteral("Uwaga! Za 29 sekund nastąpi rozłączenie z serwerem Zakład."),
                                  QStringLiteral("Rozłączanie serwera Zakład zostało przerwane przez użytkownika ja.")}));
    EXPECT_EQ(enabled, (QList<bool>{true, true, false}));
    EXPECT_EQ(aborts, 1);
    // One snapshot on opening (30 seconds), one from Refresh() (29) and one after the abort.
    // Reading the controls must not take another.
    EXPECT_EQ(snapshots, 3);
}
