// The wizard frame: a dialog with the buttons "< Cofnij", "Dalej >", "Zakończ" and "Anuluj" and
// its own stack of pages (not QWizard, so that the pages' rules hold exactly). Each page is made
// on its first display and placed in the wizard's placeholder; pages decide through virtual
// operations whether they may be left, which page comes next or before (0 the neighbour in the
// list, -1 stay, another value the page with that id), and whether the wizard may be cancelled
// or finished. The wizard ends with kFinishResult after Finish and Rejected after Cancel.
//
// The pages are the caller's (they must outlive the wizard): when the wizard goes they leave its
// widgets. User-interface thread only.
#pragma once

#include <QDialog>
#include <QWidget>
#include <vector>

class QPushButton;
class CNewWizDialog;

class CNewWizPage : public QWidget {
    Q_OBJECT
  public:
    explicit CNewWizPage(int id, QWidget *parent = nullptr) : QWidget(parent), id_(id) {}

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

  private:
    friend class CNewWizDialog;
    CNewWizDialog *wizard_ = nullptr;
    bool created_ = false;
    bool active_ = false;
    int id_;
};

class CNewWizDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kFinishResult = 12325;

    explicit CNewWizDialog(QWidget *parent = nullptr);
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
    void OnCancel();

    QPushButton *BackButton() const { return back_; }
    QPushButton *NextButton() const { return next_; }
    QPushButton *FinishButton() const { return finish_; }
    QPushButton *CancelButton() const { return cancel_; }

    void reject() override { OnCancel(); }

  protected:
    void showEvent(QShowEvent *event) override;

  private:
    void DestroyPages();

    std::vector<CNewWizPage *> pages_;
    QWidget *placeholder_ = nullptr;
    QPushButton *back_, *next_, *finish_, *cancel_;
    bool finish_enabled_ = false;
    bool shown_ = false;
};
