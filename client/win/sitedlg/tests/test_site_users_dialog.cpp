// The logged-in users: the columns and one row per user in the caller's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/format.h"
#include "controls/report_ctrl.h"
#include "sitedlg/site_users_dialog.h"
#include "ui/dialog.h"

// Runs the user list once with two users and once with none, reading the column titles and rows
// while the dialog is open and comparing them after it has closed. The titles are expected in both
// runs, the rows only when there are users.
TEST(SiteUsersDialog, ShowsEachUserInTheCallersOrder)
{
    // The names are not in alphabetical order, so a list that sorted its rows by name would fail.
    const std::vector<site_user_entry_t> users = {
        {QStringLiteral("zofia"), QStringLiteral("10.0.0.7"), 1700000000},
        {QStringLiteral("adam"), QStringLiteral("relay"), 1700003600},
    };
    for (const bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        const std::vector<site_user_entry_t> none;
        CDialogSiteUserList dialog(empty ? none : users);
        std::vector<std::string> titles;
        std::vector<std::vector<std::string>> rows;
        vqxw::dialog_script script{vqxw::dialog_script::run()
                                       .look([&](vqxw::dialog &) {
                                           const CReportCtrl &list = *dialog.List();
                                           // Titles are read by position on screen, each position
                                           // being translated to its column first, so the order of
                                           // the columns is checked too.
                                           for (int c = 0; c < list.GetActiveColumnCount(); c++)
                                               titles.push_back(list.GetColumnTitle(list.GetColumnFromPosition(c)));
                                           for (int item = 0; item < list.GetItemCount(); item++)
                                               rows.push_back({list.GetItemText(item, 0), list.GetItemText(item, 1),
                                                               list.GetItemText(item, 2)});
                                       })
                                       .press(vqxw::IDOK)};
        EXPECT_EQ(dialog.DoModal(), vqxw::IDOK);
        EXPECT_EQ(titles, (std::vector<std::string>{"Użytkownik", "Czas logowania          ", "Skąd"}));
        std::string first, second;
        // The expected times come from the formatter itself, so the test does not depend on the
        // date format or time zone of the machine.
        FormatDateTime(first, 1700000000);
        FormatDateTime(second, 1700003600);
        if (empty)
            EXPECT_TRUE(rows.empty());
        else
            EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"zofia", first, "10.0.0.7"},
                                                                    {"adam", second, "relay"}}));
    }
}
