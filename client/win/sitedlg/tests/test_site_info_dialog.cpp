// The server information dialog: the counter texts at their unit borders and carries, the
// connection line, and what the dialog shows connected, in-process and not connected.
#include <gtest/gtest.h>

#include <QLabel>
#include <atomic>

#include "sitedlg/site_info_dialog.h"
#include "ui/dialog.h"
#include "ui/message_box.h"

// Checks the server information dialog from its number formatting up to its live labels. The
// counter text is tested as a plain function; the other tests run the dialog under a script that
// reads the labels while it is open. The dialog gets its data through pointers to atomic counters
// and a clock callback, so a test controls the time and can change the numbers under an open
// dialog. Setting the connection time, the counters, the clock and the separator comes before
// DoModal.
TEST(SiteInfoDialog, CounterTextsAtUnitBordersAndCarries)
{
    struct counter_case {
        uint32_t n;
        const char *text;
    };
    // A larger unit starts only above its border, so 1024 is still in bytes. The fraction is
    // rounded to the nearest step: 1076 is 1024 + 52, and 52 * 10 / 1024 = 0.51 gives one tenth,
    // while 51 gives 0.498 and none. A fraction that rounds up to a whole unit must raise the
    // integer part, or 2047 would read "1,10 kB".
    const counter_case cases[] = {
        {0, "0 B"},
        {1024, "1024 B"},
        {1025, "1,0 kB (1025 B)"},
        {1075, "1,0 kB (1075 B)"},          // 51/1024 of a KiB: under half a tenth
        {1076, "1,1 kB (1076 B)"},          // 52/1024: over it
        {2047, "2,0 kB (2047 B)"},          // tenths round to 10: carried
        {1048576, "1024,0 kB (1048576 B)"}, // exactly 1 MiB stays in kB
        {1048577, "1,00 MB (1048577 B)"},
        {1048576 + 5242, "1,00 MB (1053818 B)"}, // just under half a hundredth
        {1048576 + 5243, "1,01 MB (1053819 B)"},
        {2097151, "2,00 MB (2097151 B)"}, // hundredths round to 100: carried
        {4294967295u, "4096,00 MB (4294967295 B)"},
    };
    for (const counter_case &c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(CDialogSiteInfo::CounterText(c.n, QChar(u',')), QString::fromUtf8(c.text));
    }
    EXPECT_EQ(CDialogSiteInfo::CounterText(1025, QChar(u'.')), QStringLiteral("1.0 kB (1025 B)"));
}

TEST(SiteInfoDialog, ShowsTheConnectionAndCountersOfEachState)
{
    std::atomic<uint32_t> sent{1025};
    std::atomic<uint32_t> received{2097151};
    struct state_case {
        const char *name;
        int64_t start;   // -1: not connected
        bool in_process;
        const char *connection;
        const char *sent;
        const char *received;
    };
    const int64_t now = 1700000000;
    // The "each unit" start lies 183845 seconds back, which splits into 2 d 3 h 4 m 5 s. A start
    // 30 seconds in the future must read as zero, not as a negative time.
    const state_case cases[] = {
        {"not connected", -1, false, "brak połączenia", "", ""},
        {"just connected", now, false, "OK, czas połączenia: 0 d 0 h 0 m 0 s", "1,0 kB (1025 B)",
         "2,00 MB (2097151 B)"},
        {"one day", now - 86400, false, "OK, czas połączenia: 1 d 0 h 0 m 0 s", "1,0 kB (1025 B)",
         "2,00 MB (2097151 B)"},
        {"each unit", now - (2 * 86400 + 3 * 3600 + 4 * 60 + 5), true,
         "OK, czas połączenia: 2 d 3 h 4 m 5 s", "-", "-"},
        {"clock set back", now + 30, false, "OK, czas połączenia: 0 d 0 h 0 m 0 s",
         "1,0 kB (1025 B)", "2,00 MB (2097151 B)"},
    };
    for (const state_case &c : cases) {
        SCOPED_TRACE(c.name);
        CDialogSiteInfo dialog;
        dialog.m_address = QStringLiteral("serwer lokalny");
        dialog.m_name = QStringLiteral("Kotłownia");
        dialog.m_not_connected = QStringLiteral("brak połączenia");
        dialog.m_certificate = QStringLiteral("-");
        dialog.m_connection_time = c.start;
        dialog.m_in_process = c.in_process;
        // Without a connection the counter pointers and the user stay unset, and their labels are
        // expected to be empty. The in-process case does set the pointers, yet expects "-" for
        // both counters.
        if (c.start != -1) {
            dialog.m_user = QStringLiteral("adm");
            dialog.m_rights = QStringLiteral("administrator");
            dialog.m_sent = &sent;
            dialog.m_received = &received;
        }
        dialog.m_now = [&] { return now; };
        dialog.m_separator = QChar(u',');
        // Filled by the look while the dialog is open and compared after it has closed. The
        // indexes follow the order of ids below.
        QString shown[6];
        vqxw::dialog_script::run user;
        user.look([&](vqxw::dialog &d) {
            const unsigned ids[] = {CDialogSiteInfo::IDC_CONNECTION, CDialogSiteInfo::IDC_SENT,
                                    CDialogSiteInfo::IDC_RECEIVED,   CDialogSiteInfo::IDC_NAME,
                                    CDialogSiteInfo::IDC_USER,       CDialogSiteInfo::IDC_CERTIFICATE};
            for (int i = 0; i < 6; ++i)
                shown[i] = d.Control<QLabel>(ids[i])->text();
        }).press(vqxw::IDOK);
        vqxw::dialog_script script{user};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        // Must stop the test on failure, as the next line reads the first entry.
        ASSERT_EQ(script.dialogs().size(), 1u);
        EXPECT_TRUE(script.dialogs()[0].missing.isEmpty());
        EXPECT_EQ(shown[0], QString::fromUtf8(c.connection));
        EXPECT_EQ(shown[1], QString::fromUtf8(c.sent));
        EXPECT_EQ(shown[2], QString::fromUtf8(c.received));
        EXPECT_EQ(shown[3], QStringLiteral("Kotłownia"));
        EXPECT_EQ(shown[4], c.start == -1 ? QString() : QStringLiteral("adm"));
        EXPECT_EQ(shown[5], QStringLiteral("-"));
    }
}

TEST(SiteInfoDialog, EachRefreshReadsTheCountersAndClockAgain)
{
    std::atomic<uint32_t> sent{10};
    std::atomic<uint32_t> received{20};
    int64_t now = 1000;
    CDialogSiteInfo dialog;
    dialog.m_connection_time = 1000;
    dialog.m_sent = &sent;
    dialog.m_received = &received;
    dialog.m_now = [&] { return now; };
    dialog.m_separator = QChar(u',');
    QString before, after, line;
    vqxw::dialog_script::run user;
    user.look([&](vqxw::dialog &d) {
        before = d.Control<QLabel>(CDialogSiteInfo::IDC_SENT)->text();
        // The dialog holds a pointer to this counter and asks the callback for the time, so
        // neither change needs to be handed over. It shows only after Refresh().
        sent = 3000;
        now = 1061;
        // The look receives the base class, and Refresh() is reached through the derived one. The
        // cast holds because the only dialog run here is a CDialogSiteInfo.
        static_cast<CDialogSiteInfo &>(d).Refresh(); // one tick of the timer
        after = d.Control<QLabel>(CDialogSiteInfo::IDC_SENT)->text();
        line = d.Control<QLabel>(CDialogSiteInfo::IDC_CONNECTION)->text();
    }).press(vqxw::IDOK);
    vqxw::dialog_script script{user};
    dialog.DoModal();
    EXPECT_EQ(before, QStringLiteral("10 B"));
    // 3000 is 2 * 1024 + 952, and 952 * 10 / 1024 = 9.3 rounds to nine tenths. The clock moved 61
    // seconds, hence 1 m 1 s below.
    EXPECT_EQ(after, QStringLiteral("2,9 kB (3000 B)"));
    EXPECT_EQ(line, QStringLiteral("OK, czas połączenia: 0 d 0 h 1 m 1 s"));
}
