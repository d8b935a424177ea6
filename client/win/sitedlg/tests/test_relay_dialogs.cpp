// The relay and archive dialogs: the relay's list cut into rows, the archive sizes, the address
// typed, and the archive files the user leaves unticked coming back with size 0.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>

#include <cstring>
#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "report_cell_check.h"
#include "sitedlg/relay_dialogs.h"
#include "sitedlg/relay_list.h"
#include "ui/dialog.h"

namespace {

// Builds one archive record with the given size for the archive tests below. The braces zero the
// whole record first, and the name copy depends on that.
vqxc_archive_file_t relaytest_file(const char *name, uint32_t size)
{
    vqxc_archive_file_t file{};
    file.size = size;
    // strncpy adds no NUL when the source fills the limit. Copying at most one byte less than the
    // array leaves its last byte at the zero set above, so a name that is too long is cut but
    // still ends.
    std::strncpy(file.name, name, sizeof file.name - 1);
    return file;
}

} // namespace

TEST(RelayList, CutsLinesIntoCellsWithinTheText)
{
    // One case: the text as the relay sends it and the rows expected from it. The text is a
    // std::string because one case carries a NUL in its middle.
    struct relay_case {
        const char *name;
        std::string text;
        std::vector<relay_list_row_t> rows;
    };
    // A row is name, address, version, system and computer, where the address is fields two to
    // four joined again by their colons. In "a:x:y:z:1:S:C:extra:more" that gives a, x:y:z, 1, S,
    // C, and the last two fields are dropped. Six colons alone make seven empty fields, so the
    // address cell is "::". The NUL case passes its length, 14 + 1 + 14 = 29, since a plain
    // literal would stop at the NUL and never hold the second line.
    const relay_case cases[] = {
        {"empty", "", {}},
        {"one full line", "kotlownia:inet:tcp:10.0.0.5:7.2:Linux:KOT1\n",
         {{"kotlownia", "inet:tcp:10.0.0.5", "7.2", "Linux", "KOT1"}}},
        {"two lines, the last without its line feed",
         "a:x:y:z:1:S:C\nb:p:q:r:2:T:D",
         {{"a", "x:y:z", "1", "S", "C"}, {"b", "p:q:r", "2", "T", "D"}}},
        {"fields after the computer are not shown", "a:x:y:z:1:S:C:extra:more\n", {{"a", "x:y:z", "1", "S", "C"}}},
        {"empty fields stay empty", "::::::\n", {{"", "::", "", "", ""}}},
        {"name only", "samotny\n", {{"samotny", "", "", "", ""}}},
        {"address cut short", "a:x:y\n", {{"a", "x:y", "", "", ""}}},
        {"address whole, nothing after", "a:x:y:z\n", {{"a", "x:y:z", "", "", ""}}},
        {"version only", "a:x:y:z:9\n", {{"a", "x:y:z", "9", "", ""}}},
        {"empty lines give no row", "\n\na:x:y:z:1:S:C\n\n", {{"a", "x:y:z", "1", "S", "C"}}},
        {"the text ends at its NUL", std::string("a:x:y:z:1:S:C\n\0b:p:q:r:2:T:D\n", 29),
         {{"a", "x:y:z", "1", "S", "C"}}},
    };
    for (const relay_case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RelayListRows(c.text), c.rows);
    }
}

TEST(RelayList, ArchiveSizesTurnUnitAtEachPowerOf1024)
{
    // The unit is chosen from the exact size and the number rounded afterwards: 1048575 is still
    // below 1048576, so it stays in KB and 1023.999 prints as 1024.0. MB is the largest unit here,
    // so the top 32-bit value gives 4096.0 MB.
    const std::pair<uint32_t, const char *> cases[] = {
        {0, "0"},           {1023, "1023"},           {1024, "1.0 KB"},          {1536, "1.5 KB"},
        {1048575, "1024.0 KB"}, {1048576, "1.0 MB"}, {1572864, "1.5 MB"},       {4294967295u, "4096.0 MB"},
    };
    for (const auto &[size, text] : cases)
        EXPECT_EQ(ArchiveFileSizeText(size), text) << size;
}

// Runs the same typing twice, once closed with OK and once with Cancel, on a new dialog each time
// so that no address is left from the first pass.
TEST(RelayDialogs, AddressComesBackAsTypedAfterOkOnly)
{
    for (const bool ok : {true, false}) {
        SCOPED_TRACE(ok);
        CDialogProxyAdd dialog;
        // Starts as a non-empty text, so the isEmpty check below passes only if the look step
        // really ran and read an empty edit.
        QString shown = QStringLiteral("x");
        // The script must exist before DoModal, which blocks while the steps are played. The look
        // comes before the fill, so it reads the edit as the dialog opened it.
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &d) {
                                           shown = d.Control<QLineEdit>(CDialogProxyAdd::IDC_ADDRESS)->text();
                                       })
                                       .fill(CDialogProxyAdd::IDC_ADDRESS, QStringLiteral(" relay.example:2900 "))
                                       .press(ok ? vqxw::IDOK : vqxw::IDCANCEL)};
        EXPECT_EQ(dialog.DoModal(), ok ? vqxw::IDOK : vqxw::IDCANCEL);
        EXPECT_TRUE(shown.isEmpty());
        // The blanks at both ends must survive OK, as the address is handed back untrimmed. After
        // Cancel the typed text must not have reached the member.
        EXPECT_EQ(dialog.m_address, ok ? QStringLiteral(" relay.example:2900 ") : QString());
    }
}

TEST(RelayDialogs, ServerListShowsTheRelaysRowsUnderItsColumns)
{
    // The second line, "b:p", stops inside the address and must still give a full row with blank
    // cells. The empty text checks a list without rows.
    for (const std::string &text : {std::string("a:x:y:z:1:S:C\nb:p\n"), std::string()}) {
        SCOPED_TRACE(text);
        CDialogProxySiteList dialog(text);
        std::vector<std::vector<std::string>> rows;
        std::vector<std::string> titles;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &) {
                                           const CReportCtrl &list = *dialog.List();
                                           // Titles are read by position on the screen and then
                                           // mapped to the column, so the check covers the order
                                           // the user sees.
                                           for (int c = 0; c < list.GetActiveColumnCount(); c++)
                                               titles.push_back(list.GetColumnTitle(list.GetColumnFromPosition(c)));
                                           for (int item = 0; item < list.GetItemCount(); item++) {
                                               rows.emplace_back();
                                               for (int c = 0; c < 5; c++)
                                                   rows.back().push_back(list.GetItemText(item, c));
                                           }
                                       })
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        // Compared in both passes: the columns must be there even when the relay sent nothing.
        EXPECT_EQ(titles, (std::vector<std::string>{"Serwer", "Adres", "Wersja vqx", "System", "Komputer"}));
        if (text.empty())
            EXPECT_TRUE(rows.empty());
        else
            EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"a", "x:y:z", "1", "S", "C"},
                                                                    {"b", "p", "", "", ""}}));
    }
}

TEST(RelayDialogs, ArchiveFilesLeftUntickedComeBackWithSizeZero)
{
    struct archive_case {
        const char *name;
        std::vector<bool> ticks; // ticked by the user, per row
        unsigned button;
        std::vector<uint32_t> sizes; // the records' sizes afterwards
    };
    // With OK, a ticked row keeps its size and an unticked one gets 0, so ticks on the first and
    // third rows turn 1023, 1024, 1048576 into 1023, 0, 1048576. Cancel leaves the sizes alone,
    // even though two of the three rows are unticked.
    const archive_case cases[] = {
        {"nothing ticked", {false, false, false}, vqxw::IDOK, {0, 0, 0}},
        {"some ticked", {true, false, true}, vqxw::IDOK, {1023, 0, 1048576}},
        {"all ticked", {true, true, true}, vqxw::IDOK, {1023, 1024, 1048576}},
        {"cancel keeps the records", {true, false, false}, vqxw::IDCANCEL, {1023, 1024, 1048576}},
    };
    for (const archive_case &c : cases) {
        SCOPED_TRACE(c.name);
        // The records are made anew for each case because OK writes the zeros into this very
        // vector, which is read again after DoModal.
        std::vector<vqxc_archive_file_t> files = {relaytest_file("vqxs-2026-01.fdb", 1023),
                                                  relaytest_file("vqxs-2026-02.fdb", 1024),
                                                  relaytest_file("vqxs-2026-03.fdb", 1048576)};
        CDialogSiteArchiveCopy dialog(files);
        std::vector<std::vector<std::string>> shown;
        std::vector<int> checks;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &) {
                                           CReportCtrl &list = *dialog.List();
                                           EXPECT_EQ(list.objectName(), QStringLiteral("id1700"));
                                           for (int item = 0; item < list.GetItemCount(); item++) {
                                               shown.push_back({list.GetItemText(item, 0), list.GetItemText(item, 1)});
                                               // Each box is read before its own tick is set, so
                                               // the three zeros expected below are the state in
                                               // which the dialog opened.
                                               checks.push_back(clientwin_test::report_cell_check(list, item, 2));
                                               if (c.ticks[static_cast<size_t>(item)])
                                                   list.SetItemCheck(item, CDialogSiteArchiveCopy::kCopyColumn, 1);
                                           }
                                       })
                                       .press(c.button)};
        EXPECT_EQ(dialog.DoModal(), static_cast<int>(c.button));
        EXPECT_EQ(shown, (std::vector<std::vector<std::string>>{{"vqxs-2026-01.fdb", "1023"},
                                                                 {"vqxs-2026-02.fdb", "1.0 KB"},
                                                                 {"vqxs-2026-03.fdb", "1.0 MB"}}));
        EXPECT_EQ(checks, (std::vector<int>{0, 0, 0}));
        std::vector<uint32_t> sizes;
        for (const vqxc_archive_file_t &f : files) sizes.push_back(f.size);
        EXPECT_EQ(sizes, c.sizes);
    }
}

// Ticks through real mouse events instead of SetItemCheck, so the list's own hit testing and
// toggling are covered as well.
TEST(RelayDialogs, ArchiveBoxTurnsOverWhereTheUserClicksIt)
{
    std::vector<vqxc_archive_file_t> files = {relaytest_file("a.fdb", 10), relaytest_file("b.fdb", 20)};
    CDialogSiteArchiveCopy dialog(files);
    std::vector<int> after;
    vqxw::dialog_script script{vqxw::dialog_script::run()
                                   .look([&](vqxw::dialog &) {
                                       CReportCtrl &list = *dialog.List();
                                       // Fixes the list's size before the click points are taken
                                       // from its cell rectangles.
                                       list.resize(500, 200);
                                       const auto click = [&](int item, int part) {
                                           const QPoint at =
                                               list.GetSubItemRect(item, CDialogSiteArchiveCopy::kCopyColumn, part).center();
                                           // A click is a press and a release at the same point.
                                           // The held buttons are the left one during the press
                                           // and none at the release, as Qt reports them for a
                                           // real mouse.
                                           for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                                               QMouseEvent event(type, at, list.viewport()->mapToGlobal(at), Qt::LeftButton,
                                                                 type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                                 Qt::NoModifier);
                                               // sendEvent returns only after the event is handled,
                                               // so the second click on a row finds the state the
                                               // first one left, and the event may live on the
                                               // stack.
                                               QApplication::sendEvent(list.viewport(), &event);
                                           }
                                       };
                                       click(1, 2); // on the box: ticked
                                       click(0, 2);
                                       click(0, 2); // twice: unticked again
                                       for (int item = 0; item < list.GetItemCount(); item++)
                                           after.push_back(clientwin_test::report_cell_check(list, item, CDialogSiteArchiveCopy::kCopyColumn));
                                   })
                                   .press(vqxw::IDOK)};
    EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
    // Row 0 was clicked twice and row 1 once, which gives 0 and 1. After OK the first record's
    // size therefore drops from 10 to 0 and the second keeps its 20.
    EXPECT_EQ(after, (std::vector<int>{0, 1}));
    EXPECT_EQ(files[0].size, 0u);
    EXPECT_EQ(files[1].size, 20u);
}
