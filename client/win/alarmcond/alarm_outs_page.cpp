/*
 * Lists the outputs under "alarm/out" and runs the dialogs that add, edit, copy and delete them.
 * Each row carries its section number as user data; the operations turn that number back into a
 * path, and Add, Edit and Copy all end in Open. Open picks the dialog through the kind table, runs
 * it on the configuration copy, then gives ids to outputs without one and refills the list. Refill
 * rebuilds every row from the tree, so rows hold no state of their own and the selection is lost
 * each time.
 */
#include "alarmcond/alarm_outs_page.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>

#include "alarmcond/alarm_out_device_dialogs.h"
#include "alarmcond/alarm_out_dialog.h"
#include "alarmcond/alarm_out_kinds.h"
#include "alarmcond/alarmcond_string_ids.h"
#include "common/cfg.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/resources.h"
#include "ui/strings.h"
#include "ui_alarm_out_selection.h"
#include "ui_alarm_outs_page.h"

namespace {

constexpr const char *alarmouts_parent = "alarm/out";

// The list's image: the program's bitmap, or a drawn square in a hue of its own.
QIcon alarmouts_icon(int image)
{
    const auto bitmaps = AlarmOutImageBitmaps();
    if (image < 0 || static_cast<size_t>(image) >= bitmaps.size())
        return QIcon();
    // A bitmap that cannot be loaded is replaced by a drawn one. Steps of 53 degrees keep the hues
    // of neighbouring images well apart: image 1 gets 53, image 7 gets 371 % 360 = 11.
    QPixmap pixmap = vqxw::load_bitmap(bitmaps[static_cast<size_t>(image)]);
    if (pixmap.isNull()) {
        pixmap = QPixmap(16, 16);
        // A new pixmap has undefined content, so the corners outside the rounded square must be
        // cleared first.
        pixmap.fill(Qt::transparent);
        // The painter lives only in this block: it has to finish before the pixmap is copied into
        // the icon.
        QPainter p(&pixmap);
        const QColor hue = QColor::fromHsv((image * 53) % 360, 160, 210);
        p.setPen(hue.darker(200));
        p.setBrush(hue);
        p.drawRoundedRect(1, 2, 13, 11, 2, 2);
    }
    return QIcon(pixmap);
}

unsigned long alarmouts_number(const char *name)
{
    char *end = nullptr;
    const unsigned long n = std::strtoul(name, &end, 10);
    // The whole name must be a decimal number: "12" gives 12, while "12x" and an empty name give
    // 0, the value for which OnSelectionChanged keeps the buttons off.
    return end != name && *end == '\0' ? n : 0;
}

} // namespace

// ---- Kind choice ------------------------------------------------------------------------------

CDialogConfigAlarmOutSelection::CDialogConfigAlarmOutSelection(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogConfigAlarmOutSelection)
{
    form_->setupUi(this);
    ConnectButtons();
    for (const alarm_out_kind_t &k : AlarmOutKinds()) {
        // The buttons are found by name, so the form needs one called "kind<index>" for each row
        // of the kind table, here and again in OnOK.
        auto *b = Control<QRadioButton>(QStringLiteral("kind%1").arg(k.index));
        b->setText(QString::fromUtf8(k.choice));
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // Changing the choice toggles two buttons, the old one off and the new one on; only
            // the latter counts.
            if (!on)
                return;
            form_->id1->setEnabled(true);
            form_->id1->setFocus();
        });
    }
}

CDialogConfigAlarmOutSelection::~CDialogConfigAlarmOutSelection() = default;

void CDialogConfigAlarmOutSelection::OnInitDialog()
{
    m_kind = -1;
    // OK stays disabled until a kind is chosen; the toggled handler of the constructor enables it.
    form_->id1->setEnabled(false);
    vqxw::dialog::OnInitDialog();
}

void CDialogConfigAlarmOutSelection::OnOK()
{
    m_kind = -1;
    for (const alarm_out_kind_t &k : AlarmOutKinds())
        if (Control<QRadioButton>(QStringLiteral("kind%1").arg(k.index))->isChecked())
            m_kind = k.index;
    // Without a checked button the dialog simply stays open, so IDOK always comes with a valid
    // kind.
    if (m_kind < 0)
        return;
    EndDialog(vqxw::IDOK);
}

std::unique_ptr<CDialogConfigAlarmOut> MakeAlarmOutDialog(int kind, QWidget *parent)
{
    const auto kinds = AlarmOutKinds();
    // Also catches the -1 that Open passes for an output whose type is not in the table.
    if (kind < 0 || static_cast<size_t>(kind) >= kinds.size())
        return nullptr;
    const alarm_out_kind_t &k = kinds[static_cast<size_t>(kind)];
    switch (k.dialog) {
    case CDialogConfigAlarmOutEmail::IDD:
        return std::make_unique<CDialogConfigAlarmOutEmail>(parent);
    case CDialogConfigAlarmOutPhone::IDD:
        return std::make_unique<CDialogConfigAlarmOutPhone>(parent);
    case CDialogConfigAlarmOutSound::IDD:
        return std::make_unique<CDialogConfigAlarmOutSound>(parent);
    case CDialogConfigAlarmOutExec::IDD:
        return std::make_unique<CDialogConfigAlarmOutExec>(parent);
    case CDialogConfigAlarmOutGSM::IDD: {
        auto d = std::make_unique<CDialogConfigAlarmOutGSM>(parent);
        // This form serves several kinds, so the row's model and type must be set before the
        // dialog runs. For kind 13 the devices offered are "ZT424" and the type is "ZT424SMS".
        d->SetDeviceModel(k.model);
        d->SetOutputType(k.type);
        return d;
    }
    case CDialogConfigAlarmOutZT424::IDD: {
        auto d = std::make_unique<CDialogConfigAlarmOutZT424>(parent);
        d->SetDeviceModel(k.model);
        d->SetOutputType(k.type);
        return d;
    }
    case CDialogConfigAlarmOutZT416::IDD:
        return std::make_unique<CDialogConfigAlarmOutZT416>(parent);
    case CDialogConfigAlarmOutZT681::IDD:
        return std::make_unique<CDialogConfigAlarmOutZT681>(parent);
    case CDialogConfigAlarmOutZT420::IDD:
        return std::make_unique<CDialogConfigAlarmOutZT420>(parent);
    case CDialogConfigAlarmOutZT432::IDD:
        return std::make_unique<CDialogConfigAlarmOutZT432>(parent);
    case CDialogConfigAlarmOutZT821::IDD:
        return std::make_unique<CDialogConfigAlarmOutZT821>(parent);
    case CDialogConfigAlarmOutASC105::IDD:
        return std::make_unique<CDialogConfigAlarmOutASC105>(parent);
    case CDialogConfigAlarmOutDWK::IDD:
        return std::make_unique<CDialogConfigAlarmOutDWK>(parent);
    default:
        return nullptr;
    }
}

// ---- The page ---------------------------------------------------------------------------------

CDialogConfigAlarmOuts::CDialogConfigAlarmOuts(QWidget *parent)
    : vqxw::property_page(IDD, parent), form_(new Ui::CDialogConfigAlarmOuts)
{
    form_->setupUi(this);
    QTreeWidget *list = form_->id1700;
    list->setColumnCount(2);
    list->setHeaderLabels({vqxw::load_string(vqxw::IDS_ALARMOUT_COLUMN_NAME),
                           vqxw::load_string(vqxw::IDS_ALARMOUT_COLUMN_INFO)});
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setIconSize(QSize(16, 16));
    list->sortByColumn(0, Qt::AscendingOrder);
    list->installEventFilter(this);
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { OnSelectionChanged(); });
    connect(list, &QTreeWidget::itemDoubleClicked, this, [this] { Edit(); });
    connect(form_->id2009, &QPushButton::clicked, this, [this] { Add(); });
    connect(form_->id2010, &QPushButton::clicked, this, [this] { Edit(); });
    connect(form_->id2011, &QPushButton::clicked, this, [this] { Delete(); });
    connect(form_->id2012, &QPushButton::clicked, this, [this] { Copy(); });
    connect(form_->id3020, &QLineEdit::textChanged, this, [this](const QString &t) { OnFilterChanged(t); });
}

CDialogConfigAlarmOuts::~CDialogConfigAlarmOuts() = default;

void CDialogConfigAlarmOuts::OnInitDialog()
{
    QTreeWidget *list = form_->id1700;
    const int width = list->viewport()->width();
    list->setColumnWidth(0, width / 3);
    // The info column takes what the name column and a vertical scroll bar leave, but at least 20
    // pixels. With a viewport of 300 and a bar of 17 the columns get 100 and 178.
    list->setColumnWidth(1, std::max(20, width - width / 3 - list->verticalScrollBar()->sizeHint().width() - 5));
    vqxw::property_page::OnInitDialog();
    Refill();
}

bool CDialogConfigAlarmOuts::OnSetActive()
{
    // The list is read again at every activation, so that it shows changes made to the
    // configuration copy while another page was active.
    Refill();
    return true;
}

void CDialogConfigAlarmOuts::Refill()
{
    // The buttons are switched off by hand because the blocker below keeps the list from reporting
    // that its selection has gone.
    form_->id2010->setEnabled(false);
    form_->id2012->setEnabled(false);
    form_->id2011->setEnabled(false);
    QTreeWidget *list = form_->id1700;
    const QSignalBlocker block(list);
    list->clear();
    if (m_config == nullptr)
        return;
    const cfg_node_t *tree = m_config->Tree();
    cfg_iter_t it;
    if (!cfg_children_begin(tree, alarmouts_parent, &it))
        return;
    while (const char *child = cfg_iter_next(&it)) {
        const std::string path = std::string(alarmouts_parent) + "/" + child;
        const char *type = cfg_get_value_at(tree, path.c_str(), "type");
        const char *name = cfg_get_value_at(tree, path.c_str(), "name");
        // Outputs without a type or name, or of an unknown type, get no row. They stay in the
        // tree, and AssignIds still counts their ids.
        if (type == nullptr || name == nullptr)
            continue;
        const alarm_out_kind_t *kind = FindAlarmOutKind(type);
        if (kind == nullptr)
            continue;
        const QString info = QString::fromUtf8(AlarmOutInfoText(type, cfg_get_value_at(tree, path.c_str(), "default_recipient"),
                                                                cfg_get_value_at(tree, path.c_str(), "default_action")));
        const QString text = QString::fromUtf8(name);
        // m_filter is already in upper case, so both columns are raised to match: "biu" finds
        // "Biuro" in either the name or the info text. An empty filter lets everything through.
        if (!m_filter.isEmpty() && !text.toUpper().contains(m_filter) && !info.toUpper().contains(m_filter))
            continue;
        auto *row = new QTreeWidgetItem(list);
        row->setText(0, text);
        row->setIcon(0, alarmouts_icon(kind->image));
        row->setText(1, info);
        row->setData(0, Qt::UserRole, QVariant::fromValue<qulonglong>(alarmouts_number(child)));
    }
    list->sortItems(0, Qt::AscendingOrder);
}

long long CDialogConfigAlarmOuts::SelectedNumber() const
{
    const auto rows = form_->id1700->selectedItems();
    if (rows.isEmpty())
        return -1;
    return static_cast<long long>(rows.front()->data(0, Qt::UserRole).toULongLong());
}

bool CDialogConfigAlarmOuts::SelectNumber(unsigned number)
{
    QTreeWidget *list = form_->id1700;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = list->topLevelItem(i);
        // Only rows in the list are searched, so an output hidden by the filter is not found and
        // the result is false.
        if (row->data(0, Qt::UserRole).toULongLong() == number) {
            // The list's signals are not blocked here, so the selection change also enables the
            // buttons.
            list->setCurrentItem(row);
            row->setSelected(true);
            return true;
        }
    }
    return false;
}

void CDialogConfigAlarmOuts::OnSelectionChanged()
{
    const long long n = SelectedNumber();
    form_->id2011->setEnabled(n > 0);
    form_->id2010->setEnabled(n > 0);
    form_->id2012->setEnabled(n > 0);
}

void CDialogConfigAlarmOuts::OnFilterChanged(const QString &text)
{
    const QString filter = text.toUpper().trimmed();
    // Typing blanks around the text or changing its case leaves the filter the same; returning
    // here spares the user the loss of the selection.
    if (filter == m_filter)
        return;
    m_filter = filter;
    Refill();
}

void CDialogConfigAlarmOuts::Add()
{
    CDialogConfigAlarmOutSelection choice(this);
    if (choice.DoModal() != vqxw::IDOK || choice.Kind() < 0)
        return;
    // The empty path marks a new output; its dialog makes the section itself at OK.
    Open(choice.Kind(), std::string(), false);
}

void CDialogConfigAlarmOuts::Edit()
{
    const long long n = SelectedNumber();
    if (n < 0)
        return;
    // The kind is given as -1 because Open takes it from the section's "type".
    Open(-1, std::string(alarmouts_parent) + "/" + std::to_string(n), false);
}

void CDialogConfigAlarmOuts::Copy()
{
    const long long n = SelectedNumber();
    if (n < 0)
        return;
    Open(-1, std::string(alarmouts_parent) + "/" + std::to_string(n), true);
}

void CDialogConfigAlarmOuts::Open(int kind, const std::string &source, bool copy)
{
    if (m_config == nullptr)
        return;
    std::string path = source;
    if (copy) {
        // The copy's section is one that no output has, even within the copied output's
        // creation second, so that a cancelled copy never takes the original with it.
        path = m_config->MakeUniqueSectionPath(alarmouts_parent);
        // The copy is made before the dialog opens, which then edits it like any existing output.
        // A failed copy may have left part of the section behind, so it is removed.
        if (cfg_copy_subtree(m_config->Tree(), m_config->Tree(), source.c_str(), path.c_str()) != 0) {
            cfg_delete_section(m_config->Tree(), path.c_str());
            return;
        }
    }
    if (!path.empty()) {
        const char *type = cfg_get_value_at(m_config->Tree(), path.c_str(), "type");
        if (type == nullptr) {
            if (copy)
                cfg_delete_section(m_config->Tree(), path.c_str());
            return;
        }
        const alarm_out_kind_t *k = FindAlarmOutKind(type);
        // For an existing section the stored type decides and the kind passed in is ignored. An
        // unknown type gives -1, hence no dialog, and a copy of it is dropped below.
        kind = k != nullptr ? k->index : -1;
    }
    bool kept = false;
    if (std::unique_ptr<CDialogConfigAlarmOut> d = MakeAlarmOutDialog(kind, this)) {
        d->SetSectionPath(path);
        d->SetConfig(m_config);
        d->SetSite(m_site);
        kept = d->DoModal() == vqxw::IDOK;
    }
    // A copy survives only if its dialog ended with OK. It then loses the "id" taken over from the
    // original, since two outputs must not share one; AssignIds finds it without an id and gives
    // it a new one.
    if (copy && !kept)
        cfg_delete_section(m_config->Tree(), path.c_str());
    else if (copy)
        cfg_delete_value_at(m_config->Tree(), path.c_str(), "id");
    if (kept)
        SetModified(true);
    AssignIds();
    Refill();
}

void CDialogConfigAlarmOuts::AssignIds()
{
    cfg_node_t *tree = m_config->Tree();
    int max_id = 0;
    std::vector<std::string> children;
    cfg_iter_t it;
    if (!cfg_children_begin(tree, alarmouts_parent, &it))
        return;
    while (const char *child = cfg_iter_next(&it)) {
        // The paths are gathered first: the highest id must be known before any is given out, and
        // the tree is not written to while it is being iterated.
        children.push_back(std::string(alarmouts_parent) + "/" + child);
        max_id = std::max(max_id, cfg_get_int_at(tree, children.back().c_str(), "id", 0));
    }
    for (const std::string &path : children)
        if (cfg_get_int_at(tree, path.c_str(), "id", 0) == 0)
            m_config->SetInt(path.c_str(), "id", ++max_id);
}

void CDialogConfigAlarmOuts::Delete()
{
    const long long n = SelectedNumber();
    // The Delete key gets here even while the button is disabled, so the selection is checked
    // again.
    if (n <= 0)
        return;
    const std::string path = std::string(alarmouts_parent) + "/" + std::to_string(n);
    const char *name = cfg_get_value_at(m_config->Tree(), path.c_str(), "name");
    const unsigned id = static_cast<unsigned>(cfg_get_int_at(m_config->Tree(), path.c_str(), "id", 0));
    const QString shown = QString::fromUtf8(name != nullptr ? name : "");
    // The question differs when the output is in use, so the user learns of it before agreeing.
    const unsigned question = m_config->IsAlarmOutputUsed(id) ? vqxw::IDS_ALARMOUT_DELETE_USED : vqxw::IDS_ALARMOUT_DELETE;
    if (vqxw::message_box(this, vqxw::format_string(question, shown), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    // Removal goes by the output's "id", not by the section number that the row carries.
    m_config->DeleteAlarmOutput(id);
    SetModified(true);
    Refill();
}

bool CDialogConfigAlarmOuts::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == form_->id1700 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Insert) {
            Add();
            // Returning true keeps the key from the list's own handling. The filter sits on the
            // list alone, so Delete pressed in the filter edit still edits text.
            return true;
        }
        if (key == Qt::Key_Delete) {
            Delete();
            return true;
        }
    }
    return vqxw::property_page::eventFilter(watched, event);
}

#include "moc_alarm_outs_page.cpp"
