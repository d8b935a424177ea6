// vqxw::property_sheet and vqxw::property_page: a modal sheet of pages, as tabs or, in wizard
// mode, one page at a time with "< Cofnij", "Dalej >" and "Zakończ".
//
// A page is a dialog on the dialog base (its form <name>.ui, its data exchange, controls by id)
// shown inside the sheet. The sheet holds a list of rows: a page object the opener made (it
// fills its fields before the run) or a way to make one. A page is made on its first show:
// its object from its row when it has none yet, then its OnInitDialog (the controls loaded);
// the sheet's scripts find the controls of the pages made so far.
//
// The rules:
// - Leaving a page asks its OnKillActive (by default its checks, UpdateData(true)); false
//   keeps the sheet on it. The page shown is told by OnSetActive; false sends the sheet back
//   to the page it came from.
// - "Zastosuj" (id 12321, shown when the opener asks for it) is enabled while a made page is
//   marked modified (SetModified); it applies as OK does without ending the run, and the
//   pages' marks are cleared.
// - OK leaves the page shown, then checks every other made page in their order, then applies
//   every made page (OnApply) in their order: the first refusal shows its page and keeps the
//   sheet open; when all passed the sheet ends with IDOK. Cancel asks the made pages'
//   OnQueryCancel (any false keeps it open) and ends with IDCANCEL.
// - The caption is "display name - title" (the title alone without a display name).
// - The opener chooses the start page (SetStartPage; an index outside: the first).
// - Wizard mode (SetWizardMode before the run): Next leaves the page (OnKillActive), asks its
//   OnWizardNext (0 the following page of the list, -1 stay, another value the page of that
//   id), applies it (OnApply) and shows the target; Back leaves the page and asks
//   OnWizardBack (0 the previous page) but applies nothing; Finish leaves the page, asks its
//   OnWizardFinish, applies it and ends with IDOK. A page may rebuild the list behind itself
//   (RemovePagesAfterActive, then AddPage) before it answers OnWizardNext. The buttons follow
//   the place in the list (Back from the second page on, Next before the last, Finish on the
//   last) unless the page shown sets them (SetWizardButtons in its OnSetActive).
//
// Pages belong to the sheet (they go with it). Everything here runs on the user-interface
// thread.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "ui/dialog.h"

namespace Ui {
class property_sheet_frame;
}

class QKeyEvent;
class QPushButton;
class QTabWidget;
class QStackedWidget;

namespace vqxw {

class property_sheet;

// The button ids of a sheet beside IDOK and IDCANCEL.
constexpr unsigned ID_APPLY_NOW = 12321;
constexpr unsigned ID_WIZBACK = 12323;
constexpr unsigned ID_WIZNEXT = 12324;
constexpr unsigned ID_WIZFINISH = 12325;

class property_page : public dialog {
    Q_OBJECT
public:
    // template_id: the page's form id (the id by which a wizard page is named).
    explicit property_page(unsigned template_id, QWidget *parent = nullptr);
    ~property_page() override;

    property_sheet *Sheet() const { return sheet_; }
    // Whether the page has been made (OnInitDialog run) in its sheet.
    bool IsMade() const { return made_; }

    // Marks the page changed since its last apply: the sheet's "Zastosuj" follows the marks.
    void SetModified(bool changed = true);
    bool IsModified() const { return modified_; }

    // Enter and Escape inside a page are the sheet's.
    void accept() override;
    void reject() override;

protected:
    friend class property_sheet;
    void keyPressEvent(QKeyEvent *event) override;
    // The page shown; false sends the sheet back.
    virtual bool OnSetActive() { return true; }
    // The page is left (another page, OK, Apply, Next, Back, Finish): its checks by default.
    virtual bool OnKillActive() { return UpdateData(true); }
    // The page's values taken (OK, Apply, forward in a wizard, Finish); false refuses. By
    // default the modified mark is cleared.
    virtual bool OnApply();
    virtual bool OnQueryCancel() { return true; }
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    virtual bool OnWizardFinish() { return true; }

private:
    property_sheet *sheet_ = nullptr;
    bool made_ = false;
    bool modified_ = false;
};

class property_sheet : public dialog {
    Q_OBJECT
public:
    // What makes a page on its first show.
    using page_maker = std::function<property_page *()>;

    property_sheet(unsigned template_id, const QString &title, QWidget *parent = nullptr);
    ~property_sheet() override;

    // A page the opener made: in the sheet at once (its controls found from now on), made on
    // its first show. Its tab shows its windowTitle (its form's). The sheet takes it.
    int AddPage(property_page *page);
    // A page made on its first show by make, with the id and caption it will have.
    int AddPage(unsigned template_id, const QString &caption, page_maker make);
    // Wizard mode: the rows after the page shown go (their pages with them).
    void RemovePagesAfterActive() { RemovePagesAfter(active_); }
    // The rows after that index go (their pages with them); a page still being made (its
    // OnInitDialog) rebuilds the list behind itself so.
    void RemovePagesAfter(int index);

    int GetPageCount() const { return static_cast<int>(rows_.size()); }
    // The page object of a row (null while a made-on-show row has not been shown).
    property_page *GetPage(int index) const;
    int FindPage(unsigned template_id) const;
    // Makes the page of that row now (its object and its OnInitDialog), as its first show does.
    property_page *MakePage(int index);

    void SetTitle(const QString &title);
    void SetDisplayName(const QString &name);
    void SetStartPage(int index) { start_page_ = index; }
    void SetWizardMode(bool on = true);
    bool IsWizard() const { return wizard_; }
    // Shows "Zastosuj" (a sheet has none unless asked).
    void SetApplyButton(bool shown);

    int GetActiveIndex() const { return active_; }
    property_page *GetActivePage() const { return GetPage(active_); }
    // Shows that page: false when the page shown refused to be left (or that one to be shown).
    bool SetActivePage(int index);
    void SetWizardButtons(bool back, bool next, bool finish);

    // Whether any made page is marked modified (the state of "Zastosuj").
    bool AnyModified() const;

    QPushButton *Button(unsigned id) const { return Control<QPushButton>(id); }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // "Zastosuj": every made page checked and applied, the sheet kept open.
    virtual void OnApplyNow();
    void OnWizardBack();
    void OnWizardNext();
    void OnWizardFinish();
    // Checks and applies every made page (OK, Apply): false when one refused, its page shown.
    bool ApplyAll();
    // The rows in the order ApplyAll checks their pages: the page shown first, then the others
    // in tab order, unless a sheet has an order of its own.
    virtual std::vector<int> LeaveOrder() const;

private:
    friend class property_page;
    struct row {
        unsigned id;
        QString caption;
        page_maker make;
        property_page *page;
        QWidget *holder;
    };
    void PlacePage(row &r, property_page *page);
    QWidget *AddHolder(const QString &caption);
    void OnTabChanged(int index);
    // Leaves the page shown (unless left says it was) and shows index: false when either
    // refused.
    bool Switch(int index, bool left = false);
    void ShowIndex(int index);
    void DefaultWizardButtons();
    // The row a wizard page's answer to Back (step -1) or Next (step 1) names, -1 for none.
    int WizardTarget(int answer, int step) const;
    void UpdateCaption();
    void UpdateApply();

    std::unique_ptr<Ui::property_sheet_frame> frame_;
    std::vector<row> rows_;
    QString title_;
    QString display_name_;
    int start_page_ = 0;
    int active_ = -1;
    bool wizard_ = false;
    bool apply_shown_ = false;
    bool switching_ = false;
};

} // namespace vqxw
