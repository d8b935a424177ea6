// CDialogSiteUserList: the users logged in to the server, as the caller read them (command 13),
// in the caller's order: the user, the login time and where from, in a list in the place of
// the frame 2685. The caller shows "Brak zdalnie zalogowanych użytkowników" instead of the
// dialog when nobody is logged in.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/dialog.h"

class CReportCtrl;

namespace Ui {
class CDialogSiteUserList;
}

struct site_user_entry_t {
    QString user;
    QString from;        // the client's address
    int32_t login_time = 0; // seconds since 1970
};

class CDialogSiteUserList : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 430;
    static constexpr unsigned IDC_FRAME = 2685;

    explicit CDialogSiteUserList(const std::vector<site_user_entry_t> &users, QWidget *parent = nullptr);
    ~CDialogSiteUserList() override;

    CReportCtrl *List() const { return m_list; }

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogSiteUserList> form_;
    const std::vector<site_user_entry_t> &m_users;
    CReportCtrl *m_list = nullptr;
};
