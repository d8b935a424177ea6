// The wizard frame: a dialog on the dialog base with the buttons "< Cofnij" (id 12323),
// "Dalej >" (12324), "Zakończ" (12325) and "Anuluj" (2) and its own stack of pages (not
// QWizard, so that the pages' rules hold exactly). Each page is a dialog too (a form of its own
// when it has one, controls by id) made on its first display and placed in the wizard's
// placeholder; pages decide through virtual operations whether they may be left, which page
// comes next or before (0 the neighbour in the list, -1 stay, another value the page with that
// id), and whether the wizard may be cancelled or finished. DoModal shows the first page and
// runs the wizard with the runner in use (a dialog_script presses its buttons by id); it ends
// with kFinishResult after Finish and 0 (QDialog::Rejected) after Cancel. Enter and Escape
// inside a page are the wizard's.
//
// The pages are the caller's (they must outlive the wizard): when the wizard goes they leave its
// widgets. User-interface thread only.
#pragma once

#include <QWidget>
#include <vector>

#include "ui/dialog.h"

class QKeyEvent;
class QPushButton;
class CNewWizDialog;

class CNewWizPage : public vqxw::dialog {
    Q_OBJECT
  public:
    explicit CNewWizPage(int id, QWidget *parent = nullptr);

    virtual bool OnCreatePage() { return true; }
    virtual void OnDestroyPage() {}
    virtual bool OnKillActive() { return true; }
    virtual void OnSetActive() {}
    virtual bool OnQueryCancel() { return true; }
    virtual int OnWizardBack() { return 0; }
    virtual int OnWizardNext() { return 0; }
    virtual bool OnWizardFinish() { return true; }

    int Id() const { return id_; }
    bool IsCreated() const { return created_; }
    bool IsActive() const { return active_; }
    CNewWizDialog *Wizard() const { return wizard_; }

    // Enter and Escape do not end a page.
    void accept() override {}
    void reject() override {}

  protected:
    void keyPressEvent(QKeyEvent *event) override;

  private:
    friend class CNewWizDialog;
    CNewWizDialog *wizard_ = nullptr;
    bool created_ = false;
    bool active_ = false;
    int id_;
};

class CNewWizDialog : public vqxw::dialog {
    Q_OBJECT
  public:
    static constexpr int kFinishResult = 12325;
    static constexpr unsigned IDC_BACK = 12323, IDC_NEXT = 12324, IDC_FINISH = 12325;

    // template_id: the wizard's form id (its name in scripts).
    explicit CNewWizDialog(QWidget *parent = nullptr, unsigned template_id = 0);
    ~CNewWizDialog() override;

    // The page is the caller's; the wizard shows it in the placeholder.
    void AddPage(CNewWizPage *page, int id);
    void SetPlaceholder(QWidget *placeholder) { placeholder_ = placeholder; }
    QWidget *Placeholder() const { return placeholder_; }

    void EnableBack(bool on);
    void EnableNext(bool on);
    void EnableCancel(bool on);
    void EnableFinish(bool on);

    CNewWizPage *GetActivePage() const;
    CNewWizPage *GetFirstPage() const { return pages_.empty() ? nullptr : pages_.front(); }
    CNewWizPage *GetLastPage() const { return pages_.empty() ? nullptr : pages_.back(); }
    CNewWizPage *FindPage(int id) const;
    bool ActivatePage(CNewWizPage *page);

    // Shows the first page (what opening the dialog does).
    void ShowFirstPage();
    void OnWizardBack();
    void OnWizardNext();
    void OnWizardFinish();
    void OnCancel() override;

    QPushButton *BackButton() const { return back_; }
    QPushButton *NextButton() const { return next_; }
    QPushButton *FinishButton() const { return finish_; }
    QPushButton *CancelButton() const { return cancel_; }

  protected:
    // The page before the current one by a wizard's own back history (the pages it passed on
    // Next): its last entry, taken off; none (-1, with Back disabled) once it is empty.
    int PopBackHistory(std::vector<int> &history);
    // The run begins on the first page.
    void OnInitDialog() override;
    // Enter presses none of the wizard's buttons.
    void OnOK() override {}
    void showEvent(QShowEvent *event) override;

  private:
    void DestroyPages();

    std::vector<CNewWizPage *> pages_;
    QWidget *placeholder_ = nullptr;
    QPushButton *back_, *next_, *finish_, *cancel_;
    bool finish_enabled_ = false;
    bool shown_ = false;
};
