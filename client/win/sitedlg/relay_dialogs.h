// The relay and archive dialogs, which only show what their callers fetched and hand a choice
// back:
// - CDialogProxyAdd: one relay address typed by the user (edit 2167), given back as typed after
//   IDOK; its caller adds it to its relay list unless the list holds that text already.
// - CDialogProxySiteList: the servers registered at a relay, from the relay's list text
//   (sitedlg/relay_list.h), in a list in the place of the frame 2685.
// - CDialogSiteArchiveCopy: a server's archive files with a box per file (list 1700); OK sets
//   the size of every file left unticked to 0, and the caller copies the others.
#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

#include "client/commands.h"
#include "ui/dialog.h"

class CReportCtrl;

namespace Ui {
class CDialogProxyAdd;
class CDialogProxySiteList;
class CDialogSiteArchiveCopy;
} // namespace Ui

class CDialogProxyAdd : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 429;
    static constexpr unsigned IDC_ADDRESS = 2167;

    explicit CDialogProxyAdd(QWidget *parent = nullptr);
    ~CDialogProxyAdd() override;

    QString m_address;

protected:
    void DoDataExchange(vqxw::data_exchange &dx) override;

private:
    std::unique_ptr<Ui::CDialogProxyAdd> form_;
};

class CDialogProxySiteList : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 461;
    static constexpr unsigned IDC_FRAME = 2685;

    // text: the relay's list (read up to its first NUL).
    CDialogProxySiteList(std::string text, QWidget *parent = nullptr);
    ~CDialogProxySiteList() override;

    CReportCtrl *List() const { return m_list; }

protected:
    void OnInitDialog() override;

private:
    std::unique_ptr<Ui::CDialogProxySiteList> form_;
    std::string m_text;
    CReportCtrl *m_list = nullptr;
};

class CDialogSiteArchiveCopy : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 433;
    static constexpr unsigned IDC_LIST = 1700;
    static constexpr unsigned IDC_FRAME = 2685;
    static constexpr int kCopyColumn = 2;

    // files: the caller's records, which OK changes.
    CDialogSiteArchiveCopy(std::vector<vqxc_archive_file_t> &files, QWidget *parent = nullptr);
    ~CDialogSiteArchiveCopy() override;

    CReportCtrl *List() const { return m_list; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    bool Ticked(int item) const;

    std::unique_ptr<Ui::CDialogSiteArchiveCopy> form_;
    std::vector<vqxc_archive_file_t> &m_files;
    CReportCtrl *m_list = nullptr;
};
