#include "ui/property_sheet.h"

#include <QKeyEvent>
#include <algorithm>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "ui/message_box.h"
#include "ui_property_sheet.h"

namespace vqxw {

// ---- Page -----------------------------------------------------------------------------------

property_page::property_page(unsigned template_id, QWidget *parent) : dialog(template_id, parent)
{
    // A child of its sheet, not a window of its own.
    setModal(false);
    setWindowFlags(Qt::Widget);
}

property_page::~property_page() = default;

void property_page::SetModified(bool changed)
{
    modified_ = changed;
    if (sheet_ != nullptr)
        sheet_->UpdateApply();
}

bool property_page::OnApply()
{
    SetModified(false);
    return true;
}

void property_page::accept()
{
    if (sheet_ != nullptr)
        sheet_->accept();
}

void property_page::reject()
{
    if (sheet_ != nullptr)
        sheet_->reject();
}

void property_page::keyPressEvent(QKeyEvent *event)
{
    // Enter and Escape go on to the sheet, whose buttons they press.
    QWidget::keyPressEvent(event);
}

// ---- Sheet ----------------------------------------------------------------------------------

property_sheet::property_sheet(unsigned template_id, const QString &title, QWidget *parent)
    : dialog(template_id, parent), frame_(new Ui::property_sheet_frame), title_(title)
{
    frame_->setupUi(this);
    ConnectButtons();
    connect(frame_->id12321, &QPushButton::clicked, this, [this] { OnApplyNow(); });
    connect(frame_->id12323, &QPushButton::clicked, this, [this] { OnWizardBack(); });
    connect(frame_->id12324, &QPushButton::clicked, this, [this] { OnWizardNext(); });
    connect(frame_->id12325, &QPushButton::clicked, this, [this] { OnWizardFinish(); });
    connect(frame_->pages, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
    SetWizardMode(false);
    UpdateCaption();
}

property_sheet::~property_sheet() = default;

QWidget *property_sheet::AddHolder(const QString &caption)
{
    // The page's place: a plain widget that the page fills once it is made.
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    switching_ = true;
    if (wizard_)
        frame_->steps->addWidget(holder);
    else
        frame_->pages->addTab(holder, caption);
    switching_ = false;
    return holder;
}

void property_sheet::PlacePage(row &r, property_page *page)
{
    r.page = page;
    page->sheet_ = this;
    r.holder->layout()->addWidget(page);
    page->QWidget::setVisible(true); // a child: none of a window's showing
}

int property_sheet::AddPage(property_page *page)
{
    rows_.push_back(row{page->TemplateId(), page->windowTitle(), {}, nullptr, nullptr});
    row &r = rows_.back();
    r.holder = AddHolder(r.caption);
    PlacePage(r, page);
    return GetPageCount() - 1;
}

int property_sheet::AddPage(unsigned template_id, const QString &caption, page_maker make)
{
    rows_.push_back(row{template_id, caption, std::move(make), nullptr, nullptr});
    rows_.back().holder = AddHolder(caption);
    return GetPageCount() - 1;
}

void property_sheet::RemovePagesAfter(int index)
{
    // The page shown never goes.
    const int keep = std::max(index, active_) + 1;
    while (GetPageCount() > keep) {
        QWidget *holder = rows_.back().holder;
        rows_.pop_back();
        switching_ = true;
        if (wizard_)
            frame_->steps->removeWidget(holder);
        else
            frame_->pages->removeTab(GetPageCount());
        switching_ = false;
        delete holder;
    }
}

property_page *property_sheet::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? rows_[static_cast<size_t>(index)].page : nullptr;
}

int property_sheet::FindPage(unsigned template_id) const
{
    for (int i = 0; i < GetPageCount(); i++)
        if (rows_[static_cast<size_t>(i)].id == template_id)
            return i;
    return -1;
}

property_page *property_sheet::MakePage(int index)
{
    if (index < 0 || index >= GetPageCount())
        return nullptr;
    row &r = rows_[static_cast<size_t>(index)];
    if (r.page == nullptr) {
        property_page *page = r.make ? r.make() : nullptr;
        if (page == nullptr)
            return nullptr;
        PlacePage(r, page);
    }
    // The page's OnInitDialog may add rows behind it (the row list grows): r is not read after.
    property_page *page = r.page;
    if (!page->made_) {
        page->made_ = true;
        page->OnInitDialog();
    }
    return page;
}

void property_sheet::SetTitle(const QString &title)
{
    title_ = title;
    UpdateCaption();
}

void property_sheet::SetDisplayName(const QString &name)
{
    display_name_ = name;
    UpdateCaption();
}

void property_sheet::UpdateCaption()
{
    setWindowTitle(display_name_.isEmpty() ? title_ : display_name_ + QStringLiteral(" - ") + title_);
}

void property_sheet::SetWizardMode(bool on)
{
    if (on != wizard_) {
        // The made places move to the other frame, in their order.
        wizard_ = on;
        switching_ = true;
        for (row &r : rows_) {
            if (on) {
                frame_->pages->removeTab(frame_->pages->indexOf(r.holder));
                frame_->steps->addWidget(r.holder);
            } else {
                frame_->steps->removeWidget(r.holder);
                frame_->pages->addTab(r.holder, r.caption);
            }
        }
        switching_ = false;
    }
    frame_->pages->setVisible(!on);
    frame_->steps->setVisible(on);
    for (QPushButton *b : {frame_->id12323, frame_->id12324, frame_->id12325})
        b->setVisible(on);
    frame_->id1->setVisible(!on);
    frame_->id1->setDefault(!on);
    frame_->id12324->setDefault(on);
    frame_->id12321->setVisible(!on && apply_shown_);
}

void property_sheet::SetApplyButton(bool shown)
{
    apply_shown_ = shown;
    frame_->id12321->setVisible(!wizard_ && shown);
    UpdateApply();
}

bool property_sheet::AnyModified() const
{
    for (const row &r : rows_)
        if (r.page != nullptr && r.page->made_ && r.page->modified_)
            return true;
    return false;
}

void property_sheet::UpdateApply()
{
    frame_->id12321->setEnabled(AnyModified());
}

void property_sheet::SetWizardButtons(bool back, bool next, bool finish)
{
    frame_->id12323->setEnabled(back);
    frame_->id12324->setEnabled(next);
    frame_->id12325->setEnabled(finish);
}

void property_sheet::DefaultWizardButtons()
{
    SetWizardButtons(active_ > 0, active_ + 1 < GetPageCount(), active_ + 1 == GetPageCount());
}

void property_sheet::ShowIndex(int index)
{
    switching_ = true;
    if (wizard_)
        frame_->steps->setCurrentWidget(rows_[static_cast<size_t>(index)].holder);
    else
        frame_->pages->setCurrentWidget(rows_[static_cast<size_t>(index)].holder);
    switching_ = false;
}

bool property_sheet::Switch(int index, bool left)
{
    if (index < 0 || index >= GetPageCount())
        return false;
    if (index == active_)
        return true;
    const int from = active_;
    property_page *old = GetPage(from);
    if (!left && old != nullptr && old->made_ && !old->OnKillActive()) {
        ShowIndex(from); // the tab chosen goes back
        return false;
    }
    property_page *page = MakePage(index);
    if (page == nullptr) {
        if (from >= 0)
            ShowIndex(from);
        return false;
    }
    ShowIndex(index);
    active_ = index;
    if (wizard_)
        DefaultWizardButtons();
    if (!page->OnSetActive() && from >= 0) {
        // The page would not be shown: back where the sheet came from.
        ShowIndex(from);
        active_ = from;
        if (wizard_)
            DefaultWizardButtons();
        old->OnSetActive();
        return false;
    }
    return true;
}

bool property_sheet::SetActivePage(int index)
{
    if (active_ < 0) {
        // Before the run: where it starts.
        SetStartPage(index);
        return index >= 0 && index < GetPageCount();
    }
    return Switch(index) && active_ == index;
}

void property_sheet::OnTabChanged(int index)
{
    if (switching_ || active_ < 0 || index == active_)
        return;
    Switch(index);
}

void property_sheet::OnInitDialog()
{
    UpdateCaption();
    UpdateApply();
    if (rows_.empty())
        return;
    const int start = start_page_ >= 0 && start_page_ < GetPageCount() ? start_page_ : 0;
    active_ = -1;
    Switch(start);
}

std::vector<int> property_sheet::LeaveOrder() const
{
    std::vector<int> order;
    if (active_ >= 0)
        order.push_back(active_);
    for (int i = 0; i < GetPageCount(); i++)
        if (i != active_)
            order.push_back(i);
    return order;
}

bool property_sheet::ApplyAll()
{
    // Each page checked in the sheet's order; then each applies.
    const std::vector<int> order = LeaveOrder();
    auto refused = [this](int i) {
        if (i != active_) {
            ShowIndex(i);
            active_ = i;
            GetPage(i)->OnSetActive();
        }
        UpdateApply();
        return false;
    };
    for (int i : order) {
        property_page *page = GetPage(i);
        if (page != nullptr && page->made_ && !page->OnKillActive())
            return refused(i);
    }
    for (int i = 0; i < GetPageCount(); i++) {
        property_page *page = GetPage(i);
        if (page != nullptr && page->made_ && !page->OnApply())
            return refused(i);
    }
    UpdateApply();
    return true;
}

void property_sheet::OnOK()
{
    if (wizard_) {
        // Enter in a wizard: the button of the way on.
        if (frame_->id12325->isEnabled())
            OnWizardFinish();
        else if (frame_->id12324->isEnabled())
            OnWizardNext();
        return;
    }
    if (ApplyAll())
        EndDialog(IDOK);
}

void property_sheet::OnApplyNow()
{
    if (!wizard_)
        ApplyAll();
}

void property_sheet::OnCancel()
{
    for (const row &r : rows_)
        if (r.page != nullptr && r.page->made_ && !r.page->OnQueryCancel())
            return;
    EndDialog(IDCANCEL);
}

int property_sheet::WizardTarget(int answer, int step) const
{
    // -1 stays; 0 the neighbour that way; another value the page of that id (none: stay).
    if (answer == -1)
        return -1;
    const int target = answer == 0 ? active_ + step : FindPage(static_cast<unsigned>(answer));
    return target >= 0 && target < GetPageCount() && target != active_ ? target : -1;
}

void property_sheet::OnWizardNext()
{
    property_page *page = GetActivePage();
    if (!wizard_ || page == nullptr || !page->OnKillActive())
        return;
    // The list may have been rebuilt behind the page: the target is found after the answer.
    const int target = WizardTarget(page->OnWizardNext(), 1);
    if (target < 0 || !page->OnApply())
        return;
    Switch(target, true);
}

void property_sheet::OnWizardBack()
{
    property_page *page = GetActivePage();
    if (!wizard_ || page == nullptr || !page->OnKillActive())
        return;
    const int target = WizardTarget(page->OnWizardBack(), -1);
    if (target >= 0)
        Switch(target, true);
}

void property_sheet::OnWizardFinish()
{
    property_page *page = GetActivePage();
    if (!wizard_ || page == nullptr || !page->OnKillActive() || !page->OnWizardFinish() || !page->OnApply())
        return;
    EndDialog(IDOK);
}

} // namespace vqxw

#include "moc_property_sheet.cpp"
