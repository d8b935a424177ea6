// CViewSystemReport: the "Raport działania systemu" window (form 813). It lists every warning of
// the client and of every site the warning helper knows (sitedlg/warning_helper.h) with its
// level, place and title, shows the description and the solution of the selected one, and runs
// its fix ("Napraw") and help ("Pomoc") through the helper. A summary line on top says whether
// problems exist; the check box hides the warnings of level 1.
//
// The list is rebuilt when the helper's revision or the check box changed since the last
// rebuild (and once after opening); the selected warning stays selected across a rebuild by
// what it is (site, category, kind, id and sub id; for the client's own warnings category, kind
// and site), not by its row. Each row keeps the reference of its warning, which the texts and
// the buttons look up again, so a warning that went meanwhile gives empty texts and disabled
// buttons.
//
// The document is the site folder's CDocSystemReport, which holds nothing; the view needs only
// the helper, which the application gives (SystemReportSetHelper).
//
// Threads: the user-interface thread. The application warnings are copied under their lock and
// each site's table under its own, one at a time; the texts are made from the copies, so no lock
// is held while a text asks the site.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "sitedlg/warning_helper.h"
#include "ui/message.h"

class CReportCtrl;
class QCheckBox;
class QLabel;
class QPushButton;
namespace Ui {
class CViewSystemReport;
}
namespace vqxw {
class document;
class image_list;
}

class CViewSystemReport : public vqxw::window<QWidget> {
    Q_OBJECT
public:
    static constexpr const char *kViewClass = "CViewSystemReport";
    static constexpr unsigned IDD = 813;
    enum : unsigned {
        IDC_LIST = 1700,
        IDC_SUMMARY = 1876,
        IDC_FRAME = 2685,
        IDC_ERRORS_ONLY = 3248,
        IDC_DESCRIPTION = 2921,
        IDC_SOLUTION = 2922,
        IDC_FIX = 2784,
        IDC_HELP = 2789,
    };
    // The message that runs the fix of a row once the list's notification has returned.
    static constexpr unsigned WM_FIX_WARNING = 1040;
    // The list's pictures by level.
    enum { IMAGE_ERROR = 0, IMAGE_WARNING = 1, IMAGE_ADVICE = 2, IMAGE_OK = 3 };
    // The summary line's colours (Windows RGB values; -1 the button text colour).
    static constexpr int64_t kSummaryRed = 0x0000FF;
    static constexpr int64_t kSummaryPlain = -1;
    static constexpr int kMinWidth = 340;
    static constexpr int kMinHeight = 290;

    CViewSystemReport(vqxw::document &doc, CWarningHelper *helper, QWidget *parent = nullptr);
    ~CViewSystemReport() override;

    // The title, the list in place of its frame, the level texts, then the first rebuild.
    void OnInitialUpdate();
    bool NeedsRefresh();
    // Rebuilds the rows when NeedsRefresh says so.
    void OnUpdate();
    void UpdateTexts();
    void UpdateButtons();
    void OnFix();
    void OnFixMessage(int item);
    void OnHelp();
    // The check box: checked hides the level-1 warnings.
    void SetErrorsOnly(bool checked);

    intptr_t on_message(unsigned msg, uintptr_t wparam, intptr_t lparam) override;

    CReportCtrl &List() const { return *list_; }
    QLabel *Summary() const;
    QLabel *Description() const;
    QLabel *Solution() const;
    QCheckBox *ErrorsOnly() const;
    QPushButton *Button(unsigned id) const;
    // The worst level among the listed rows (the summary's level).
    int SummaryLevel() const { return summary_level_; }
    bool IsInitialised() const { return initialised_; }
    int RebuildCount() const { return rebuilds_; }
    // The warning of a list item (null for an item without one).
    const WarningRef *RefOf(int item) const;
    // The first selected item, -1 when none is.
    int SelectedItem() const;

    static int LevelImage(int level);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // A row's warning: its reference and what identifies it across rebuilds, as it was when
    // the row was made (a new copy of a table may give the same warning another sequence).
    struct row_ref_t {
        WarningRef ref;
        uint16_t category = 0;
        uint16_t kind = 0;
        uint32_t id = 0;
        uint32_t sub_id = 0;
    };
    struct row_t {
        row_ref_t key;
        int level = 1;
        QString place;
        QString text;
        bool select = false;
    };
    void Rebuild();
    std::vector<row_t> CollectRows();
    void SetSummary(int level);
    void Layout();

    vqxw::document &doc_;
    CWarningHelper *helper_;
    std::unique_ptr<Ui::CViewSystemReport> form_;
    CReportCtrl *list_ = nullptr;
    std::unique_ptr<vqxw::image_list> images_;
    // The reference of each item, by the item's index (its item data).
    std::vector<row_ref_t> refs_;
    QString level_texts_[4];
    bool initialised_ = false;
    bool show_all_ = true;
    bool applied_show_all_ = true;
    int revision_ = 0;
    bool force_ = true;
    int summary_level_ = 1;
    int rebuilds_ = 0;
};

// The warning helper the views show (the application's); null before it is set.
void SystemReportSetHelper(std::function<CWarningHelper *()> helper);
CWarningHelper *SystemReportHelper();
