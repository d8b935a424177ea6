/*
 * Runs the entry dialog on top of the planning functions of col_water_plan.h, which hold the
 * rules. The two lists mirror available_ and chosen_ row by row, so each handler changes the
 * vectors and then fills the lists from them again. OnInitDialog moves the passed items to the
 * chosen side, sets the fields for the mode and loads the recent waterings that UpdateButtons uses
 * to suggest an ending. OnOK collects the form, has it checked, builds the entries and sends them
 * through the host; a refusal at any of these steps leaves the dialog open with its contents. The
 * public fields must be set before DoModal.
 */
#include "climate/col_water_dialog.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>

#include <ctime>

#include "climate/climate_string_ids.h"
#include "controls/format.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_col_water_dialog.h"

// m_clock is still empty here, so m_start begins as the system's time; an opener that changes
// entries overwrites it before the dialog runs.
CDialogColWaterAddSet::CDialogColWaterAddSet(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogColWaterAddSet)
{
    form_->setupUi(this);
    ConnectButtons();
    m_start = Now();
    for (QTreeWidget *list : {form_->id3839, form_->id3840}) {
        list->setHeaderLabels({vqxw::load_string(vqxw::IDS_LOG_VARS_COLUMN)});
        list->setSelectionMode(QAbstractItemView::ExtendedSelection);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setRootIsDecorated(false);
        connect(list, &QTreeWidget::itemSelectionChanged, this,
                &CDialogColWaterAddSet::UpdateButtons);
    }
    connect(form_->id3839, &QTreeWidget::itemDoubleClicked, this, &CDialogColWaterAddSet::OnRight);
    connect(form_->id3840, &QTreeWidget::itemDoubleClicked, this, &CDialogColWaterAddSet::OnLeft);
    connect(form_->id1702, &QPushButton::clicked, this, &CDialogColWaterAddSet::OnRight);
    connect(form_->id1769, &QPushButton::clicked, this, &CDialogColWaterAddSet::OnLeft);
    connect(form_->id3841, &QPushButton::clicked, this, &CDialogColWaterAddSet::OnUp);
    connect(form_->id3842, &QPushButton::clicked, this, &CDialogColWaterAddSet::OnDown);
    // The signal clicked comes from the user, not from setChecked, so code that checks one of
    // these buttons has to call OnEnding itself.
    connect(form_->id3829, &QRadioButton::clicked, this, &CDialogColWaterAddSet::OnEnding);
    connect(form_->id3830, &QRadioButton::clicked, this, &CDialogColWaterAddSet::OnEnding);
    connect(form_->id3020, &QLineEdit::textChanged, this, &CDialogColWaterAddSet::OnFilter);
}

CDialogColWaterAddSet::~CDialogColWaterAddSet() = default;

int64_t CDialogColWaterAddSet::Now() const
{
    return m_clock ? m_clock() : int64_t(std::time(nullptr));
}

std::vector<col_water_controller> CDialogColWaterAddSet::Controllers() const
{
    return m_host != nullptr ? m_host->Controllers() : std::vector<col_water_controller>{};
}

bool CDialogColWaterAddSet::Refuse(unsigned message)
{
    vqxw::message_box(this, vqxw::load_string(message), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    return false;
}

// Row i of the list shows available_[i], and the other methods rely on that pairing. Signals are
// held while the list is cleared and filled, so a handler that needs the buttons brought up to
// date calls UpdateButtons afterwards.
void CDialogColWaterAddSet::FillAvailable()
{
    available_ = ColWaterAvailable(Controllers(), chosen_, filter_);
    const QSignalBlocker hold(form_->id3839);
    form_->id3839->clear();
    for (const water_section_item &item : available_)
        form_->id3839->addTopLevelItem(new QTreeWidgetItem({ColWaterItemText(item)}));
}

// selected runs parallel to chosen_; where it is shorter the rows stay unselected, so an empty
// vector clears the selection.
void CDialogColWaterAddSet::ShowChosen(const std::vector<bool> &selected)
{
    const QSignalBlocker hold(form_->id3840);
    form_->id3840->clear();
    for (size_t i = 0; i < chosen_.size(); ++i) {
        auto *row = new QTreeWidgetItem({ColWaterItemText(chosen_[i])});
        form_->id3840->addTopLevelItem(row);
        row->setSelected(i < selected.size() && selected[i]);
    }
}

std::vector<bool> CDialogColWaterAddSet::ChosenSelection() const
{
    std::vector<bool> out(chosen_.size(), false);
    for (size_t i = 0; i < chosen_.size(); ++i)
        if (QTreeWidgetItem *row = form_->id3840->topLevelItem(int(i)))
            out[i] = row->isSelected();
    return out;
}

void CDialogColWaterAddSet::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id1876->setVisible(m_change);
    for (QWidget *w : std::initializer_list<QWidget *>{form_->id1702, form_->id1769, form_->id3841,
                                                       form_->id3842})
        w->setEnabled(false);
    // ColWaterChoose moves only what available_ contains, so the list is filled before the passed
    // items are chosen. The second fill then drops what has become chosen.
    FillAvailable();
    for (const water_section_item &item : m_items)
        ColWaterChoose(available_, chosen_, item);
    FillAvailable();
    ShowChosen({});
    const QChar separator = QLatin1Char(FormatDecimalSeparator());
    if (m_change) {
        // In change mode everything except the ending is locked: the lists, the move buttons, the
        // filter, the start and the repetition.
        for (QWidget *w : std::initializer_list<QWidget *>{
                 form_->id3743, form_->id3839, form_->id3840, form_->id1702, form_->id1769,
                 form_->id3020, form_->id3831, form_->id3832, form_->id3023, form_->id3024})
            w->setEnabled(false);
        // Kind 0 is a duration, shown as a whole number; kind 1 is an amount in hundredths, so
        // 1250 appears as 12 and 50 around the separator.
        if (m_end_kind == 0) {
            form_->id3830->setChecked(true);
            form_->id3022->setText(QString::number(m_amount));
        } else if (m_end_kind == 1) {
            form_->id3829->setChecked(true);
            form_->id3021->setText(ColWaterAmountText(m_amount, separator));
        }
        OnEnding();
        const QDateTime start = QDateTime::fromSecsSinceEpoch(m_start);
        form_->id3743->setTime(start.time());
        const bool today = start.date().day() == QDateTime::fromSecsSinceEpoch(Now()).date().day();
        (today ? form_->id3831 : form_->id3832)->setChecked(true);
    } else {
        form_->id3021->setEnabled(false);
        form_->id3022->setEnabled(false);
        // Proposes the next full minute: 125 seconds give 125 / 60 * 60 + 60 = 180, and an exact
        // 120 also gives 180.
        form_->id3743->setTime(QDateTime::fromSecsSinceEpoch(Now() / 60 * 60 + 60).time());
        form_->id3831->setChecked(true);
    }
    // Reads the waterings from seven days back to one day ahead. If the read fails, last_ stays
    // empty and the dialog works without suggestions.
    last_.clear();
    std::vector<std::vector<uint8_t>> rows;
    const int64_t now = Now();
    if (m_host != nullptr &&
        m_host->ReadDoneRows(int32_t(now - 604800), int32_t(now + 86400), &rows) == 0)
        last_ = ColWaterLastWaterings(rows);
}

// Also suggests an ending: the first selected available row with a known last watering fills in
// that watering's kind and amount. In change mode it returns at once, which keeps the move buttons
// disabled.
void CDialogColWaterAddSet::UpdateButtons()
{
    if (m_change)
        return;
    const bool available = !form_->id3839->selectedItems().isEmpty();
    const bool chosen = !form_->id3840->selectedItems().isEmpty();
    form_->id1702->setEnabled(available);
    for (QWidget *w : std::initializer_list<QWidget *>{form_->id1769, form_->id3841, form_->id3842})
        w->setEnabled(chosen);
    // An ending already checked, by the user or by an earlier suggestion, is not replaced when the
    // selection changes.
    if (form_->id3829->isChecked() || form_->id3830->isChecked())
        return;
    for (size_t i = 0; i < available_.size(); ++i) {
        QTreeWidgetItem *row = form_->id3839->topLevelItem(int(i));
        if (row == nullptr || !row->isSelected())
            continue;
        auto it = last_.find(ColWaterKey(available_[i].name, unsigned(available_[i].section)));
        if (it == last_.end())
            continue;
        if (it->second.kind == 1) {
            form_->id3829->setChecked(true);
            form_->id3021->setText(
                ColWaterAmountText(it->second.amount, QLatin1Char(FormatDecimalSeparator())));
        } else if (it->second.kind == 0) {
            form_->id3830->setChecked(true);
            form_->id3022->setText(QString::number(it->second.amount));
        }
        OnEnding();
        break;
    }
}

void CDialogColWaterAddSet::OnEnding()
{
    form_->id3021->setEnabled(form_->id3829->isChecked());
    form_->id3022->setEnabled(form_->id3830->isChecked());
}

// ColWaterAvailable compares with upper-case texts, so the filter must be upper case as well.
// Typing that changes only spaces at the ends or letter case returns early and leaves the list's
// selection alone.
void CDialogColWaterAddSet::OnFilter(const QString &text)
{
    const QString filter = text.trimmed().toUpper();
    if (filter == filter_)
        return;
    filter_ = filter;
    FillAvailable();
    UpdateButtons();
}

// Moves the selected rows one at a time, in list order. If a whole controller and one of its
// sections are both selected, the controller moves first, ColWaterChoose then refuses the section,
// and only the controller ends up chosen.
void CDialogColWaterAddSet::OnRight()
{
    // Each move changes the list: the scan starts again after it.
    for (bool moved = true; moved;) {
        moved = false;
        for (size_t i = 0; i < available_.size(); ++i) {
            QTreeWidgetItem *row = form_->id3839->topLevelItem(int(i));
            if (row == nullptr || !row->isSelected())
                continue;
            // A copy, because ColWaterChoose erases from available_ and a reference into it would
            // dangle.
            const water_section_item item = available_[i];
            // The row is removed from the list in step with the vector, so that index i still
            // means the same item in both during the next scan.
            delete form_->id3839->takeTopLevelItem(int(i));
            // A refused row leaves the list until it is filled again.
            if (!ColWaterChoose(available_, chosen_, item))
                available_.erase(available_.begin() + std::ptrdiff_t(i));
            moved = true;
            break;
        }
    }
    FillAvailable();
    ShowChosen({});
    UpdateButtons();
}

// Sections need no explicit return to the other side: FillAvailable offers them again once they
// are no longer chosen, including the sections of a removed whole controller.
void CDialogColWaterAddSet::OnLeft()
{
    const std::vector<bool> selected = ChosenSelection();
    std::vector<water_section_item> kept;
    for (size_t i = 0; i < chosen_.size(); ++i)
        if (!selected[i])
            kept.push_back(chosen_[i]);
    chosen_ = std::move(kept);
    FillAvailable();
    ShowChosen({});
    UpdateButtons();
}

// Moves the selected rows up by one as a block, and does nothing if the first row is selected.
// With A B C D and B, C selected, B passes A and then C passes A, giving B C A D. The flags travel
// with the items, so the selection survives the refill.
void CDialogColWaterAddSet::OnUp()
{
    std::vector<bool> selected = ChosenSelection();
    if (chosen_.size() < 2 || selected[0])
        return;
    for (size_t i = 1; i < chosen_.size(); ++i)
        if (selected[i]) {
            std::swap(chosen_[i], chosen_[i - 1]);
            // Elements of vector<bool> are proxies that std::swap does not accept as temporaries,
            // hence the class's own swap.
            std::vector<bool>::swap(selected[i], selected[i - 1]);
        }
    ShowChosen(selected);
    UpdateButtons();
}

void CDialogColWaterAddSet::OnDown()
{
    std::vector<bool> selected = ChosenSelection();
    if (chosen_.size() < 2 || selected.back())
        return;
    // Goes from the last but one row to the first, so a block keeps its order: A B C D with B, C
    // selected becomes A D B C.
    for (size_t i = chosen_.size() - 1; i-- > 0;)
        if (selected[i]) {
            std::swap(chosen_[i], chosen_[i + 1]);
            std::vector<bool>::swap(selected[i], selected[i + 1]);
        }
    ShowChosen(selected);
    UpdateButtons();
}

void CDialogColWaterAddSet::OnOK()
{
    const int64_t now = Now();
    col_water_form form;
    form.chosen = !chosen_.empty();
    if (m_change) {
        // The start passed in is used as it is, not rebuilt from the time field, which carries no
        // date.
        form.start = m_start;
    } else {
        const int64_t day = form_->id3832->isChecked() ? now + 86400 : now;
        const QDateTime start(QDateTime::fromSecsSinceEpoch(day).date(), form_->id3743->time());
        form.start = start.toSecsSinceEpoch();
    }
    form.by_duration = form_->id3830->isChecked();
    form.by_amount = form_->id3829->isChecked();
    form.duration = form_->id3022->text();
    form.amount = form_->id3021->text();
    form.count = form_->id3023->text();
    form.period = form_->id3024->text();
    col_water_ending ending;
    if (const unsigned refused = ColWaterCheck(form, now, &ending)) {
        Refuse(refused);
        return;
    }
    // New entries continue after those already scheduled for the same start. Changed entries keep
    // their own sequence numbers, so the schedule is not asked for.
    const int first =
        m_change || m_host == nullptr ? 0 : ColWaterNextSequence(m_host->Schedule(), form.start);
    // Read again at OK and only once, so all repetitions are built from the same section data.
    std::vector<col_water_controller> site = Controllers();
    auto find = [&site](int id, col_water_controller *out) {
        for (const col_water_controller &c : site)
            if (c.device_id == id)
                return *out = c, true;
        return false;
    };
    std::vector<vqx_water_plan_entry_t> entries;
    if (const unsigned refused =
            ColWaterBuild(chosen_, find, form.start, ending, m_change, first, &entries)) {
        Refuse(refused);
        return;
    }
    const uint8_t operation = m_change ? VQX_WATER_CHANGE : VQX_WATER_ADD;
    // A missing host counts as a failed write. The dialog stays open, so the operator can press OK
    // again without entering anything anew.
    if (m_host == nullptr || m_host->Send(this, operation, entries) != 0) {
        Refuse(vqxw::IDS_COL_WATER_WRITE_FAILED);
        return;
    }
    EndDialog(vqxw::IDOK);
}

// The fields are set before DoModal because OnInitDialog reads them. Without change the items,
// start, ending kind and amount are ignored. The dialog keeps only a pointer to host, which has to
// live until the call returns.
int RunColWaterAddSet(QWidget *parent, CColWaterHost &host, bool change,
                      const std::vector<water_section_item> &items, int64_t start,
                      uint8_t end_kind, uint16_t amount)
{
    CDialogColWaterAddSet dialog(parent);
    dialog.m_host = &host;
    dialog.m_change = change;
    if (change) {
        dialog.m_items = items;
        dialog.m_start = start;
        dialog.m_end_kind = end_kind;
        dialog.m_amount = amount;
    }
    return dialog.DoModal();
}

#include "moc_col_water_dialog.cpp"
