// The report templates of a site: the list of the server's templates (CDialogSiteSheet, dialog
// 3166 "Raporty PDF"), the dialog of one template (CDialogSheet, 3201) that stores it and makes
// its PDF, and the property sheet embedded in it (CDialogSiteSheetConfig, "Tworzenie raportu")
// with its pages "Dokument PDF", "Czas", "Nazwy", "Zmienne", "Wykresy" and "Logo". The pages
// read and write the template tree (report_sheet_model.h) that the opener owns.
//
// The site is reached through report_sheet_server (the site layer gives one over its site,
// tests a fake), so this folder stays below the site. The logged-data viewer opens
// CDialogSheet in viewer mode on a template it built: no "Czas" page, no "Zapisz szablon", and
// closing never asks to save (Escape still asks when something changed).
//
// The sheet's pages are tabs of one widget; leaving a page runs its store step, and a refusal
// keeps it shown. The dialogs and each page have their form (report_sheet_<name>.ui: list,
// dialog, info, time, names, vars, graphs, logo), the classes their behaviour. Everything runs
// on the user-interface thread.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "logdata/report_sheet_model.h"
#include "ui/dialog.h"

class CLogDataTables;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace Ui {
class CDialogSiteSheetInfo;
class CDialogSiteSheetNames;
class CDialogSiteSheetLogo;
class CDialogSiteSheetTime;
class CDialogSiteSheetVars;
class CDialogSiteSheetGraphs;
class CDialogSheet;
class CDialogSiteSheet;
} // namespace Ui

// What the template dialogs need of their site. The operations answer 0 or the failure's code
// (the calling thread's last error then set, which ShowError shows).
class report_sheet_server {
public:
    virtual ~report_sheet_server() = default;
    // A copy of the cached server configuration into out (an initialised tree), read first
    // when none is cached; false when it cannot be read.
    virtual bool ReadConfig(cfg_node_t *out) = 0;
    // The cached configuration is read again next time (before a change is sent).
    virtual void ClearConfigRevision() = 0;
    // The logged user may see every variable of the template of that id.
    virtual bool CheckSheetRights(uint32_t id) = 0;
    // The devices, in the site's order, that have recent data the user may read.
    struct device_t {
        uint32_t id = 0;
        QString name;
    };
    virtual std::vector<device_t> RecentDevices() = 0;
    // Commands 55 (the template of an id, parsed into tree), 52, 53 and 54.
    virtual int GetSheet(uint32_t id, cfg_node_t *tree) = 0;
    virtual int SetSheet(const char *text) = 0;
    virtual int DeleteSheet(uint32_t id) = 0;
    virtual int ListImages(std::vector<std::string> *out) = 0;
    // The PDF the server renders of the template text (command 51) written to path; a failure
    // leaves no file behind.
    enum report_result_t { REPORT_WRITTEN = 0, REPORT_NO_FILE, REPORT_FAILED, REPORT_NOT_CLOSED };
    virtual report_result_t MakeReport(const char *sheet, const QString &path) = 0;
    // The save-file question (empty: cancelled) and the made file opened for the user.
    virtual QString ChooseSaveFile(QWidget *parent, const QString &proposed) = 0;
    virtual void OpenFile(QWidget *parent, const QString &path) = 0;
    // A variable's display name of its full name.
    virtual QString DisplayName(const std::string &full_name) = 0;
    // The site's cache tables: the variable choice and the data's earliest and latest time
    // (null: neither).
    virtual CLogDataTables *Tables() = 0;
    virtual void ShowError() = 0;
    virtual void ShowHelp(QWidget *parent, unsigned topic) = 0;
    // The clock (tests set their own).
    virtual int64_t Now() { return static_cast<int64_t>(time(nullptr)); }
};

class CDialogSiteSheetConfig;

// A page of the sheet: made once, told when it is shown, asked to store when it is left.
class CSheetPage : public QWidget {
    Q_OBJECT
public:
    CSheetPage(CDialogSiteSheetConfig &sheet, unsigned template_id, const QString &caption);
    unsigned TemplateId() const { return template_id_; }
    QString Caption() const { return caption_; }

    // False ends the sheet (its dialog with IDCANCEL).
    virtual bool OnInitDialog() { return true; }
    virtual void OnSetActive() {}
    // The page's checks; on success its values are in the tree. False keeps the page shown.
    virtual bool OnKillActive() { return true; }
    // The values shown become the ones changes are told from (after the template was stored).
    virtual void Remember() {}

protected:
    report_sheet_server &Server() const;
    cfg_node_t *Tree() const;
    cfg_node_t *Node() const;
    void SetModified();
    CDialogSiteSheetConfig &sheet_;

private:
    unsigned template_id_;
    QString caption_;
};

class CDialogSiteSheetInfo : public CSheetPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3168;
    static constexpr unsigned IDC_NAME = 3661;
    static constexpr unsigned IDC_SUMMARY = 1700;
    explicit CDialogSiteSheetInfo(CDialogSiteSheetConfig &sheet);
    ~CDialogSiteSheetInfo() override;
    bool OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    void Remember() override;
    // The name as typed (untrimmed).
    QString TypedName() const;
    // Rebuilds the summary from the tree.
    void BuildSummary();

private:
    std::unique_ptr<Ui::CDialogSiteSheetInfo> form_;
    QLineEdit *name_;
    QTreeWidget *summary_;
    QString shown_name_;
};

class CDialogSiteSheetNames : public CSheetPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3171;
    static constexpr unsigned IDC_TITLE = 3669;
    static constexpr unsigned IDC_HEADER = 2756;
    static constexpr unsigned IDC_FOOTER = 2758;
    explicit CDialogSiteSheetNames(CDialogSiteSheetConfig &sheet);
    ~CDialogSiteSheetNames() override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
    void Remember() override;

private:
    std::unique_ptr<Ui::CDialogSiteSheetNames> form_;
    QPlainTextEdit *edits_[3];
    QString shown_[3];
};

class CDialogSiteSheetLogo : public CSheetPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3178;
    static constexpr unsigned IDC_ENABLE = 3676;
    static constexpr unsigned IDC_FILE = 3678;
    static constexpr unsigned IDC_REFRESH = 2341;
    explicit CDialogSiteSheetLogo(CDialogSiteSheetConfig &sheet);
    ~CDialogSiteSheetLogo() override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
    void Remember() override;
    void OnRefresh();

private:
    std::unique_ptr<Ui::CDialogSiteSheetLogo> form_;
    QCheckBox *enable_;
    QComboBox *file_;
    bool shown_enable_ = false;
    QString shown_file_;
};

class CDialogSiteSheetTime : public CSheetPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3170;
    static constexpr unsigned IDC_SPAN = 1051;
    static constexpr unsigned IDC_FROM_DATE = 1050;
    static constexpr unsigned IDC_FROM_TIME = 1053;
    static constexpr unsigned IDC_TO_DATE = 1052;
    static constexpr unsigned IDC_TO_TIME = 1054;
    explicit CDialogSiteSheetTime(CDialogSiteSheetConfig &sheet);
    ~CDialogSiteSheetTime() override;
    bool OnInitDialog() override;
    bool OnKillActive() override;
    void Remember() override;
    // Enables the pickers of the kind and shows its range.
    void ApplySpan();
    int64_t Picked(bool to) const;

private:
    std::unique_ptr<Ui::CDialogSiteSheetTime> form_;
    void SetPicked(bool to, int64_t t);
    void OnPicker(bool to, bool date);
    QComboBox *span_;
    QDateTimeEdit *pickers_[4]; // from date, from time, to date, to time
    int kind_ = kSheetSpanDefault;
    int64_t from_ = 0, to_ = 0;
    int64_t earliest_ = 0, latest_ = 0;
    int shown_kind_ = 0;
    int64_t shown_from_ = 0, shown_to_ = 0;
    bool setting_ = false;
};

class CDialogSiteSheetVars : public CSheetPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3167;
    static constexpr unsigned IDC_LIST = 2399;
    static constexpr unsigned IDC_EDIT = 1703;
    static constexpr unsigned IDC_STATISTICS = 3675;
    static constexpr unsigned IDC_DB = 2638;
    explicit CDialogSiteSheetVars(CDialogSiteSheetConfig &sheet);
    ~CDialogSiteSheetVars() override;
    bool OnInitDialog() override;
    void OnSetActive() override;
    bool OnKillActive() override;
    void OnEdit();
    void ShowList();

private:
    std::unique_ptr<Ui::CDialogSiteSheetVars> form_;
    QTreeWidget *list_;
    QCheckBox *statistics_;
    QCheckBox *db_;
};

class CDialogSiteSheetGraphs : public CSheetPage {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3172;
    static constexpr unsigned IDC_LIST = 3672;
    // Named apart from the variables page's "Edytuj" (1703) so that both can be found.
    static constexpr unsigned IDC_ADD = 1702;
    static constexpr unsigned IDC_EDIT = 1703;
    static constexpr unsigned IDC_DELETE = 1769;
    explicit CDialogSiteSheetGraphs(CDialogSiteSheetConfig &sheet);
    ~CDialogSiteSheetGraphs() override;
    bool OnInitDialog() override;
    void OnSetActive() override;
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void ShowList();
    QTreeWidget *List() const { return list_; }
    QPushButton *Button(unsigned id) const;

private:
    std::unique_ptr<Ui::CDialogSiteSheetGraphs> form_;
    void UpdateButtons();
    int SelectedPos() const;
    QTreeWidget *list_;
    QPushButton *add_, *edit_, *delete_;
};

// The variables chosen with the logged-data viewer's picker over the site's tables: the list
// in, the chosen ones out (positions 0..n-1); false when cancelled or there is no choice.
bool SheetChooseVariables(report_sheet_server &server, QWidget *parent, std::vector<sheet_var_t> &vars);

class CDialogSiteSheetConfig : public QWidget {
    Q_OBJECT
public:
    CDialogSiteSheetConfig(report_sheet_server &server, cfg_node_t *tree, bool viewer_mode, QWidget *parent);

    // Makes every page (OnInitDialog) and shows the first; false when a page refused.
    bool Create();
    // The store step of every page in order; false at the first refusal (that page shown).
    bool CollectPages();
    bool SaveTemplate();
    // True when the sheet may close (the save question when modified, unless in viewer mode).
    bool QuerySave();
    // The Escape rule: the save question when modified, in viewer mode too; true: close.
    bool QueryEscape();
    void SetModified(bool modified);
    bool IsModified() const { return modified_; }
    bool EverModified() const { return ever_modified_; }
    cfg_node_t *GetSheetNode() const { return SheetNode(tree_); }
    cfg_node_t *Tree() const { return tree_; }
    report_sheet_server &Server() const { return server_; }
    bool ViewerMode() const { return viewer_mode_; }
    CDialogSiteSheetInfo *InfoPage() const { return info_; }
    // The pages in their order (no time page in viewer mode).
    const std::vector<CSheetPage *> &Pages() const { return pages_; }
    int ActivePage() const { return active_; }
    bool SetActivePage(int index);

private:
    void OnTabChanged(int index);
    // The save question (3980) with page 0 shown: 1 close, 0 stay.
    bool AskSave();
    report_sheet_server &server_;
    cfg_node_t *tree_;
    bool viewer_mode_;
    bool modified_ = false;
    bool ever_modified_ = false;
    QTabWidget *tabs_;
    std::vector<CSheetPage *> pages_;
    CDialogSiteSheetInfo *info_ = nullptr;
    int active_ = -1;
    bool switching_ = false;
};

class CDialogSheet : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3201;
    static constexpr unsigned IDC_MAKE_PDF = 3728;
    static constexpr unsigned IDC_SAVE = 1875;

    CDialogSheet(report_sheet_server &server, cfg_node_t *tree, bool viewer_mode, QWidget *parent = nullptr);
    ~CDialogSheet() override;
    bool EverModified() const { return sheet_ != nullptr && sheet_->EverModified(); }
    CDialogSiteSheetConfig *Sheet() const { return sheet_; }
    void OnMakePdf();
    void OnSave();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    std::unique_ptr<Ui::CDialogSheet> form_;
    report_sheet_server &server_;
    cfg_node_t *tree_;
    bool viewer_mode_;
    CDialogSiteSheetConfig *sheet_ = nullptr;
};

class CDialogSiteSheet : public vqxw::dialog {
    Q_OBJECT
public:
    static constexpr unsigned IDD = 3166;
    static constexpr unsigned IDC_LIST = 1700;
    static constexpr unsigned IDC_MAKE = 3660;
    static constexpr unsigned IDC_DELETE = 2434;
    static constexpr unsigned IDC_NEW = 2435;
    static constexpr unsigned IDC_HELP = 2789;
    static constexpr unsigned kHelpTopic = 0x20000 + IDD;

    explicit CDialogSiteSheet(report_sheet_server &server, QWidget *parent = nullptr);
    ~CDialogSiteSheet() override;
    // Set when a template was stored, changed or deleted.
    bool m_changed = false;

    void FillList();
    void OpenTemplate(uint32_t id);
    void OnDelete();
    QTreeWidget *List() const { return list_; }

protected:
    void OnInitDialog() override;
    void OnDestroy() override;

private:
    std::unique_ptr<Ui::CDialogSiteSheet> form_;
    void UpdateButtons();
    uint32_t SelectedId(bool *found) const;
    report_sheet_server &server_;
    QTreeWidget *list_;
};

// The list dialog run over a server: true when the templates changed.
bool SheetRunTemplates(report_sheet_server &server, QWidget *parent);
