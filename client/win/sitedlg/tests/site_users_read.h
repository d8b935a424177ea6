// The logged-in users' dialog as the tests read it: the login of each row, each row with its
// second column filled.
#pragma once

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

#include "controls/report_ctrl.h"
#include "ui/dialog.h"

// Appends the logins the dialog lists to users (call under ASSERT_NO_FATAL_FAILURE).
inline void site_users_read(vqxw::dialog &d, std::vector<std::string> &users)
{
    auto *list = d.Control<CReportCtrl>(QStringLiteral("id2685"));
    ASSERT_NE(list, nullptr);
    for (int item = 0; item < list->GetItemCount(); item++) {
        users.push_back(list->GetItemText(item, 0));
        EXPECT_FALSE(list->GetItemText(item, 1).empty());
    }
}
