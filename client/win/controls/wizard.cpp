/*
 * Runs a stack of dialog pages inside one placeholder widget and drives it with four buttons. Back
 * and Next ask the active page where to go, resolve the answer to a target and hand it to
 * ActivatePage, which makes the page on its first display, asks the old one to leave and marks the
 * new one active. The active_ flags of the pages are the record of the current page, so
 * GetActivePage is a search. A page that refuses ends the step and the wizard stays open. Pages
 * belong to the caller, so the destructor detaches them.
 */
#include "controls/wizard.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "ui/message_box.h"

CNewWizPage::CNewWizPage(int id, QWidget *parent) : vqxw::dialog(static_cast<unsigned>(id), parent), id_(id) {
    // A child of its wizard once shown, not a window of its own.
    setModal(false);
    setWindowFlags(Qt::Widget);
}

// QWidget's handler ignores the key, so it travels up to the parent; QDialog's own handler would
// act on Enter and Escape here.
void CNewWizPage::keyPressEvent(QKeyEvent *event) {
    // Enter and Escape go on to the wizard.
    QWidget::keyPressEvent(event);
}

CNewWizDialog::CNewWizDialog(QWidget *parent, unsigned template_id) : vqxw::dialog(template_id, parent) {
    auto *layout = new QVBoxLayout(this);
    placeholder_ = new QWidget(this);
    layout->addWidget(placeholder_, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    back_ = new QPushButton(QStringLiteral("< Cofnij"), this);
    next_ = new QPushButton(QStringLiteral("Dalej >"), this);
    finish_ = new QPushButton(QStringLiteral("Zakończ"), this);
    cancel_ = new QPushButton(QStringLiteral("Anuluj"), this);
    back_->setObjectName(ControlName(IDC_BACK));
    next_->setObjectName(ControlName(IDC_NEXT));
    finish_->setObjectName(ControlName(IDC_FINISH));
    cancel_->setObjectName(ControlName(vqxw::IDCANCEL));
    for (QPushButton *b : {back_, next_, finish_, cancel_}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press one of them.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(back_, &QPushButton::clicked, this, &CNewWizDialog::OnWizardBack);
    connect(next_, &QPushButton::clicked, this, &CNewWizDialog::OnWizardNext);
    connect(finish_, &QPushButton::clicked, this, &CNewWizDialog::OnWizardFinish);
    connect(cancel_, &QPushButton::clicked, this, &CNewWizDialog::OnCancel);
}

CNewWizDialog::~CNewWizDialog() { DestroyPages(); }

void CNewWizDialog::AddPage(CNewWizPage *page, int id) {
    page->id_ = id;
    pages_.push_back(page);
}

void CNewWizDialog::EnableBack(bool on) { back_->setEnabled(on); }

int CNewWizDialog::PopBackHistory(std::vector<int> &history)
{
    // Back is turned off by the call that finds the history empty, not by the one that takes its
    // last entry: {3, 5} gives 5, then 3, then -1 with Back disabled.
    if (history.empty()) {
        EnableBack(false);
        return -1;
    }
    const int page = history.back();
    history.pop_back();
    return page;
}
void CNewWizDialog::EnableNext(bool on) { next_->setEnabled(on); }
void CNewWizDialog::EnableCancel(bool on) { cancel_->setEnabled(on); }

void CNewWizDialog::EnableFinish(bool on) {
    finish_->setEnabled(on);
    // Kept apart from the button's state: OnWizardNext disables the button directly for a while
    // and reads this flag afterwards.
    finish_enabled_ = on;
}

CNewWizPage *CNewWizDialog::GetActivePage() const {
    for (CNewWizPage *p : pages_)
        if (p->active_) return p;
    return nullptr;
}

CNewWizPage *CNewWizDialog::FindPage(int id) const {
    for (CNewWizPage *p : pages_)
        if (p->id_ == id) return p;
    return nullptr;
}

bool CNewWizDialog::ActivatePage(CNewWizPage *page) {
    if (page == nullptr) return false;
    // The new page is made before the active one is asked to leave, so a refusal below leaves it
    // created but not shown.
    if (!page->created_) {
        if (placeholder_ == nullptr) return false;
        page->setParent(placeholder_);
        page->created_ = true;
        page->wizard_ = this;
        if (!page->OnCreatePage()) return false;
    }
    if (CNewWizPage *active = GetActivePage()) {
        if (!active->OnKillActive()) return false;
        active->hide();
        active->active_ = false;
    }
    // Tested again because a page made earlier skips the check above, and SetPlaceholder can
    // change the pointer between calls.
    if (placeholder_ == nullptr) return false;
    if (page->parentWidget() != placeholder_) page->setParent(placeholder_);
    page->move(0, 0);
    page->setEnabled(true);
    // setParent hides a widget, so the page must be shown explicitly.
    page->show();
    page->update();
    // During OnSetActive GetActivePage finds no page: the old flag is already cleared and this
    // page's is set only afterwards.
    page->OnSetActive();
    page->active_ = true;
    return true;
}

void CNewWizDialog::ShowFirstPage() {
    if (CNewWizPage *active = GetActivePage()) {
        if (!active->OnKillActive()) return;
        active->hide();
        active->active_ = false;
    }
    // The buttons are set before the page is activated, so its OnSetActive can still change them.
    // One page gives Finish without Next, two or more give Next without Finish. With no pages
    // ActivatePage gets null and just returns false.
    EnableBack(false);
    EnableFinish(pages_.size() < 2);
    EnableNext(pages_.size() > 1);
    ActivatePage(GetFirstPage());
}

void CNewWizDialog::OnInitDialog() {
    vqxw::dialog::OnInitDialog();
    shown_ = true;
    ShowFirstPage();
}

void CNewWizDialog::showEvent(QShowEvent *event) {
    // Serves a wizard that is shown without OnInitDialog; after OnInitDialog the flag keeps the
    // first page from being started twice.
    if (!shown_) {
        shown_ = true;
        ShowFirstPage();
    }
    vqxw::dialog::showEvent(event);
}

void CNewWizDialog::OnWizardBack() {
    CNewWizPage *active = GetActivePage();
    if (active == nullptr) return;
    const int answer = active->OnWizardBack();
    if (answer == -1) return;
    CNewWizPage *target = nullptr;
    if (answer != 0) {
        target = FindPage(answer);
    } else {
        // Starts at 1 because the first page has no neighbour before it; for that page target
        // stays null and nothing changes.
        for (size_t i = 1; i < pages_.size(); i++)
            if (pages_[i] == active) target = pages_[i - 1];
    }
    if (target == nullptr || !ActivatePage(target)) return;
    if (target == GetFirstPage()) {
        EnableBack(false);
        EnableFinish(false);
    }
    EnableNext(true);
}

void CNewWizDialog::OnWizardNext() {
    CNewWizPage *active = GetActivePage();
    if (active == nullptr) return;
    const bool was[4] = {next_->isEnabled(), back_->isEnabled(), finish_->isEnabled(),
                         cancel_->isEnabled()};
    auto restore = [&] {
        next_->setEnabled(was[0]);
        back_->setEnabled(was[1]);
        finish_->setEnabled(was[2]);
        cancel_->setEnabled(was[3]);
    };
    // All four buttons are off while the page works, so a click cannot start a second step if the
    // page runs an event loop.
    for (QPushButton *b : {next_, back_, finish_, cancel_}) b->setEnabled(false);
    const int answer = active->OnWizardNext();
    CNewWizPage *target = nullptr;
    if (answer != -1) {
        if (answer != 0) {
            target = FindPage(answer);
        } else {
            for (size_t i = 0; i + 1 < pages_.size(); i++)
                if (pages_[i] == active) target = pages_[i + 1];
        }
    }
    // Puts the buttons back as they were before the page was asked, which also undoes what the
    // page did to them meanwhile; finish_enabled_ is not part of this.
    restore();
    if (target == nullptr || !ActivatePage(target)) return;
    // This runs after OnSetActive and so overrides the button states set there. A page that has
    // enabled Finish early is treated like the last one.
    if (target == GetLastPage() || finish_enabled_) {
        EnableBack(false);
        EnableNext(false);
        EnableFinish(true);
    } else {
        EnableBack(true);
    }
}

void CNewWizDialog::OnWizardFinish() {
    CNewWizPage *active = GetActivePage();
    if (active != nullptr && !active->OnKillActive()) return;
    // Pages not yet created are skipped. The first false keeps the wizard open, although the pages
    // before it have already had their call.
    for (CNewWizPage *p : pages_)
        if (p->created_ && !p->OnWizardFinish()) return;
    EndDialog(kFinishResult);
}

void CNewWizDialog::OnCancel() {
    for (CNewWizPage *p : pages_)
        if (p->created_ && !p->OnQueryCancel()) return;
    EndDialog(QDialog::Rejected);
}

void CNewWizDialog::DestroyPages() {
    for (CNewWizPage *p : pages_) {
        if (!p->created_) continue;
        // The pages are the caller's: they leave the wizard's widgets before it goes.
        p->hide();
        // Detaching comes before the question below, so even a page that answers false is no
        // longer a child that Qt would delete with the placeholder.
        p->setParent(nullptr);
        if (!p->OnKillActive()) continue;
        p->OnDestroyPage();
        p->created_ = false;
        p->active_ = false;
    }
}

#include "moc_wizard.cpp"
