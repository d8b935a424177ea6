/*
 * Edits one note type as two lists over a local copy of the server's configuration, config_.
 * RefreshAvailable rereads that copy and lists the items that are not yet chosen and match the
 * filter; adding, removing, filtering, creating and deleting finish by calling it instead of
 * patching the list themselves. The chosen list exists only in the dialog until OnOK builds a
 * small tree from it and sends its text form through note_def_server. Pointers into config_ hold
 * only until the next RefreshAvailable, which clears the tree.
 */
#include "sitedlg/note_def_dialog.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <cstdlib>

#include "sitedlg/note_item_dialog.h"
#include "sitedlg/sitedlg_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_note_def_dialog.h"

namespace {

// The characters a note type name cannot hold (they would break the notes' table names).
constexpr char16_t kNoteNameRefused[] = u":;/\\`'\"|";

QString NoteItemTypeText(int type)
{
    switch (type) {
    case 1:
        return vqxw::load_string(vqxw::IDS_NOTE_ITEM_TYPE_TEXT);
    case 2:
        return vqxw::load_string(vqxw::IDS_NOTE_ITEM_TYPE_NUMBER);
    // Another type shows an empty cell, but the row still stores its number, so OnOK sends that
    // number and not 0.
    default:
        return QString();
    }
}

// A missing key reads as an empty text, because the default passed on is "".
QString CfgText(const cfg_node_t *tree, const cfg_node_t *node, const char *key)
{
    return QString::fromUtf8(cfg_get_string(tree, node, key, ""));
}

// The tree's text form ("" when memory ran out, which the send then refuses).
std::string CfgTextForm(const cfg_node_t *tree)
{
    char *text = nullptr;
    if (cfg_to_text(tree, &text) != 0 || text == nullptr)
        return std::string();
    // The copy lets the buffer from cfg_to_text be freed here, and lets callers destroy the tree
    // before they send the text.
    std::string out(text);
    free(text);
    return out;
}

} // namespace

// The server is kept by reference and must outlive the dialog.
CDialogSiteNoteEdit::CDialogSiteNoteEdit(note_def_server &server, uint32_t note_id, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogSiteNoteEdit), server_(server), note_id_(note_id)
{
    // config_ is a plain tree: it needs this cfg_init before RefreshAvailable first clears it, and
    // the destructor's cfg_destroy at the end.
    cfg_init(&config_);
    form_->setupUi(this);
    ConnectButtons();
    connect(form_->id3662, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(form_->id3663, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(form_->id3664, &QPushButton::clicked, this, [this] { OnUp(); });
    connect(form_->id3665, &QPushButton::clicked, this, [this] { OnDown(); });
    connect(form_->id3479, &QPushButton::clicked, this, [this] { OnNewItem(); });
    connect(form_->id3480, &QPushButton::clicked, this, [this] { OnDeleteItem(); });
    for (QTreeWidget *list : {form_->id3666, form_->id3667})
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
    connect(form_->id3666, &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(form_->id3667, &QTreeWidget::itemDoubleClicked, this, [this] { OnRemove(); });
    connect(form_->id3020, &QLineEdit::textChanged, this, [this](const QString &t) { OnFilterChange(t); });
}

CDialogSiteNoteEdit::~CDialogSiteNoteEdit()
{
    cfg_destroy(&config_);
}

void CDialogSiteNoteEdit::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id1861, m_name);
}

// Reads back what AddRow stored: the name and the place sit in column 0 under two roles, the type
// in column 1. A change of this layout must be made in both functions and in OnOK, which writes
// the place itself.
CDialogSiteNoteEdit::row_t CDialogSiteNoteEdit::Row(const QTreeWidgetItem *item)
{
    return row_t{item->data(0, Qt::UserRole).toString(), item->data(1, Qt::UserRole).toInt(),
                 item->data(0, Qt::UserRole + 1).toInt()};
}

// Constructing the item with the list as parent appends it and makes the list its owner. The
// values are stored beside the shown texts because the type's text cannot be turned back into its
// number.
QTreeWidgetItem *CDialogSiteNoteEdit::AddRow(QTreeWidget *list, const row_t &row)
{
    auto *item = new QTreeWidgetItem(list, QStringList{row.name, NoteItemTypeText(row.type)});
    item->setData(0, Qt::UserRole, row.name);
    item->setData(1, Qt::UserRole, row.type);
    item->setData(0, Qt::UserRole + 1, row.place);
    return item;
}

// Answers false when the configuration cannot be read; the available list is then empty, while the
// chosen rows stay. The old rows are deleted, so item pointers taken from this list before the
// call must not be used after it.
bool CDialogSiteNoteEdit::RefreshAvailable()
{
    form_->id3666->clear();
    cfg_clear(&config_);
    if (!server_.ReadConfig(&config_))
        return false;
    QTreeWidget *chosen = form_->id3667;
    cfg_iter_t iter;
    cfg_children_begin(&config_, "note_record_def", &iter);
    while (auto *def = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter))) {
        const char *name = cfg_get_value(&config_, def, "name");
        if (name == nullptr)
            continue;
        const QString text = QString::fromUtf8(name);
        // An item is taken when a chosen row has exactly its name, so a name appears in one list
        // or the other, not in both.
        bool taken = false;
        for (int i = 0; i < chosen->topLevelItemCount() && !taken; ++i)
            taken = Row(chosen->topLevelItem(i)).name == text;
        // filter_ is already upper-case, so raising the name makes the match ignore case: "wei" is
        // kept as "WEI" and finds "Net weight".
        if (taken || (!filter_.isEmpty() && !text.toUpper().contains(filter_)))
            continue;
        AddRow(form_->id3666, row_t{text, cfg_get_int(&config_, def, "type", 0), -1});
    }
    UpdateButtons();
    return true;
}

// Up and down follow the selection alone; whether the rows can still move is decided in OnUp and
// OnDown.
void CDialogSiteNoteEdit::UpdateButtons()
{
    const bool available = !form_->id3666->selectedItems().isEmpty();
    const bool chosen = !form_->id3667->selectedItems().isEmpty();
    form_->id3662->setEnabled(available);
    form_->id3663->setEnabled(chosen);
    form_->id3664->setEnabled(chosen);
    form_->id3665->setEnabled(chosen);
}

void CDialogSiteNoteEdit::OnInitDialog()
{
    for (QPushButton *button : {form_->id3662, form_->id3663, form_->id3664, form_->id3665})
        button->setEnabled(false);
    for (QTreeWidget *list : {form_->id3666, form_->id3667}) {
        list->setHeaderLabels({vqxw::load_string(vqxw::IDS_LOG_VARS_COLUMN),
                               vqxw::load_string(vqxw::IDS_NOTE_DEF_COLUMN_TYPE)});
        list->setColumnWidth(0, 200);
        // The second column gets what the first leaves, less 20 pixels: a 500 pixel viewport gives
        // 280, and one under 220 gives 0 instead of a negative width.
        list->setColumnWidth(1, std::max(0, list->viewport()->width() - 220));
    }
    // Both must be empty before RefreshAvailable: a leftover chosen row or filter would hide items
    // that the loop below has to find in the available list.
    form_->id3667->clear();
    filter_.clear();
    if (!RefreshAvailable()) {
        EndDialog(vqxw::IDCANCEL);
        return;
    }
    const cfg_node_t *note = nullptr;
    cfg_iter_t iter;
    cfg_children_begin(&config_, "note", &iter);
    // The loop has no break, but the null test keeps the first entry with this id.
    while (auto *n = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter)))
        if (note == nullptr && cfg_get_uint(&config_, n, "id", 0) == note_id_)
            note = n;
    m_name.clear();
    if (note != nullptr) {
        m_name = CfgText(&config_, note, "name");
        const cfg_node_t *records = cfg_find_node(&config_, note, "note_record");
        // Rebuilds the saved order by looking for position 0, then 1 and so on, whatever order the
        // records are stored in. The first position without a named record ends it: with 0, 1 and
        // 3 stored, two items are loaded. OnOK numbers the rows without gaps to suit this.
        for (int place = 0;; ++place) {
            const cfg_node_t *record = nullptr;
            cfg_node_children_begin(&config_, records, &iter);
            while (auto *r = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter)))
                if (record == nullptr && cfg_get_int(&config_, r, "pos", -1) == place &&
                    cfg_get_value(&config_, r, "name") != nullptr)
                    record = r;
            if (record == nullptr)
                break;
            const QString name = CfgText(&config_, record, "name");
            QTreeWidget *available = form_->id3666;
            for (int i = 0; i < available->topLevelItemCount(); ++i) {
                if (Row(available->topLevelItem(i)).name != name)
                    continue;
                // The row itself is moved: takeTopLevelItem gives up ownership and addTopLevelItem
                // passes it to the chosen list. A record whose item is no longer defined finds no
                // row and is left out.
                QTreeWidgetItem *item = available->takeTopLevelItem(i);
                form_->id3667->addTopLevelItem(item);
                break;
            }
        }
    }
    vqxw::dialog::OnInitDialog();
}

// Copies the selected rows to the end of the chosen list in the order they are listed, not the
// order they were clicked. The originals go when RefreshAvailable finds their names taken.
void CDialogSiteNoteEdit::OnAdd()
{
    QTreeWidget *available = form_->id3666;
    for (int i = 0; i < available->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = available->topLevelItem(i);
        if (!item->isSelected())
            continue;
        row_t row = Row(item);
        row.place = -1;
        AddRow(form_->id3667, row);
    }
    RefreshAvailable();
}

// Deleting an item also takes it out of its list. It shows up among the available ones again only
// if the server still defines it and the filter lets it through.
void CDialogSiteNoteEdit::OnRemove()
{
    QTreeWidget *chosen = form_->id3667;
    for (QTreeWidgetItem *item : chosen->selectedItems())
        delete item;
    RefreshAvailable();
}

// Moves each selected row up by one, going from the top so that a block keeps its order: with B
// and C selected, A B C becomes B A C and then B C A. If the first row is selected, nothing moves.
void CDialogSiteNoteEdit::OnUp()
{
    QTreeWidget *chosen = form_->id3667;
    QTreeWidgetItem *first_moved = nullptr;
    for (int i = 0; i < chosen->topLevelItemCount(); ++i) {
        if (!chosen->topLevelItem(i)->isSelected())
            continue;
        if (i == 0)
            break;
        QTreeWidgetItem *item = chosen->takeTopLevelItem(i);
        chosen->insertTopLevelItem(i - 1, item);
        // Taking a row out of the list drops its selection; setting it again lets the user press
        // the button repeatedly.
        item->setSelected(true);
        if (first_moved == nullptr)
            first_moved = item;
    }
    if (first_moved != nullptr)
        chosen->scrollToItem(first_moved);
    UpdateButtons();
}

// The mirror of OnUp: it goes from the bottom, so a row moved down is not met again, and does
// nothing when the last row is selected.
void CDialogSiteNoteEdit::OnDown()
{
    QTreeWidget *chosen = form_->id3667;
    const int count = chosen->topLevelItemCount();
    if (count == 0 || chosen->topLevelItem(count - 1)->isSelected())
        return;
    QTreeWidgetItem *top_moved = nullptr;
    for (int i = count - 2; i >= 0; --i) {
        if (!chosen->topLevelItem(i)->isSelected())
            continue;
        QTreeWidgetItem *item = chosen->takeTopLevelItem(i);
        chosen->insertTopLevelItem(i + 1, item);
        item->setSelected(true);
        // Overwritten on each move, so it ends as the uppermost moved row, the one to scroll to.
        top_moved = item;
    }
    if (top_moved != nullptr)
        chosen->scrollToItem(top_moved);
    UpdateButtons();
}

// Compares the normalised text, so a change of case or outer spaces does not cause another read of
// the server's configuration.
void CDialogSiteNoteEdit::OnFilterChange(const QString &text)
{
    const QString filter = text.trimmed().toUpper();
    if (filter == filter_)
        return;
    filter_ = filter;
    RefreshAvailable();
}

void CDialogSiteNoteEdit::OnNewItem()
{
    // The inner dialog checks names against config_ through this pointer, so the tree must not be
    // refreshed while it runs.
    CDialogNotesRecordAdd add(&config_, this);
    if (add.DoModal() != vqxw::IDOK)
        return;
    cfg_node_t tree;
    cfg_init(&tree);
    cfg_node_t *def = cfg_add_node_unique(&tree, cfg_add_node(&tree, nullptr, "note_record_def"));
    cfg_set_string(&tree, def, "name", add.Name().toUtf8().constData());
    cfg_set_int(&tree, def, "type", add.Type());
    const std::string text = CfgTextForm(&tree);
    cfg_destroy(&tree);
    if (server_.SetNoteRecordDef(text.c_str()) != 0)
        server_.ShowError();
    // Either way the list shows the items as the server now has them.
    RefreshAvailable();
}

// The result points into config_ and is valid until the next refresh.
const cfg_node_t *CDialogSiteNoteEdit::OtherNote(const std::function<bool(const cfg_node_t *)> &fits) const
{
    cfg_iter_t iter;
    cfg_children_begin(&config_, "note", &iter);
    while (auto *note = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter)))
        if (cfg_get_uint(&config_, note, "id", 0) != note_id_ && fits(note))
            return note;
    return nullptr;
}

// Deletes one item per press, even when several rows are selected.
void CDialogSiteNoteEdit::OnDeleteItem()
{
    const QList<QTreeWidgetItem *> selected = form_->id3666->selectedItems();
    if (selected.isEmpty())
        return;
    // The first selected row in the list's order.
    const QTreeWidgetItem *first = nullptr;
    for (int i = 0; i < form_->id3666->topLevelItemCount() && first == nullptr; ++i)
        if (form_->id3666->topLevelItem(i)->isSelected())
            first = form_->id3666->topLevelItem(i);
    // The name is copied out of the row, since it is still needed after the message boxes.
    const QByteArray name = Row(first).name.toUtf8();
    const cfg_node_t *user = OtherNote([&](const cfg_node_t *note) {
        cfg_iter_t iter;
        cfg_node_children_begin(&config_, cfg_find_node(&config_, note, "note_record"), &iter);
        while (auto *r = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter))) {
            const char *have = cfg_get_value(&config_, r, "name");
            if (have != nullptr && name == have)
                return true;
        }
        return false;
    });
    if (user != nullptr) {
        vqxw::message_box(this, vqxw::format_string(vqxw::IDS_NOTE_ITEM_IN_USE, CfgText(&config_, user, "name")),
                          QString(), vqxw::MB_OK | vqxw::MB_ICONWARNING);
        return;
    }
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_NOTE_ITEM_DELETE_ASK), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    if (server_.DeleteNoteRecordDef(name.constData()) != 0)
        server_.ShowError();
    RefreshAvailable();
}

// Returns void, so a handler can report and leave with a single "return Refuse(...)"; the dialog
// stays open with the focus on the field to correct.
void CDialogSiteNoteEdit::Refuse(QWidget *focus, const QString &text)
{
    vqxw::message_box(this, text, QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    focus->setFocus();
}

void CDialogSiteNoteEdit::OnOK()
{
    if (!UpdateData(true))
        return;
    const QString name = m_name.trimmed();
    if (name.isEmpty())
        return Refuse(form_->id1861, vqxw::load_string(vqxw::IDS_NOTE_DEF_NAME_EMPTY));
    // The range includes the array's terminating zero, which the test for 0 skips.
    for (char16_t c : kNoteNameRefused)
        if (c != 0 && name.contains(QChar(c)))
            return Refuse(form_->id1861, vqxw::load_string(vqxw::IDS_NOTE_DEF_NAME_CHARACTERS));
    // The notes' table "<site>/<name>" must fit its field, so a long site name shortens the
    // longest note name (counted in bytes then).
    const int table_room = kNoteTableNameMax - static_cast<int>(server_.SiteName().toUtf8().size()) - 1;
    const QByteArray bytes = name.toUtf8();
    // toUcs4 counts code points, so a character stored as a surrogate pair counts once.
    if (name.toUcs4().size() > kNoteNameMax)
        return Refuse(form_->id1861, vqxw::format_string(vqxw::IDS_NOTE_DEF_NAME_TOO_LONG, kNoteNameMax));
    // With a site name of 10 bytes the room is 80 - 10 - 1 = 69 bytes. Letters that take two bytes
    // in UTF-8 use it up twice as fast, so a name within the character limit can still be refused
    // here. A site name of 80 bytes or more leaves no room, and the message then says 0.
    if (bytes.size() > table_room)
        return Refuse(form_->id1861,
                      vqxw::format_string(vqxw::IDS_NOTE_DEF_NAME_TOO_LONG, std::max(0, table_room)));
    // Compares exact bytes and passes over this note's own entry, so saving under an unchanged
    // name is allowed.
    if (OtherNote([&](const cfg_node_t *note) {
            const char *have = cfg_get_value(&config_, note, "name");
            return have != nullptr && bytes == have;
        }) != nullptr)
        return Refuse(form_->id1861, vqxw::load_string(vqxw::IDS_NOTE_DEF_NAME_TAKEN));
    QTreeWidget *chosen = form_->id3667;
    if (chosen->topLevelItemCount() == 0)
        return Refuse(chosen, vqxw::load_string(vqxw::IDS_LOG_VARS_NONE_CHOSEN));

    cfg_node_t tree;
    cfg_init(&tree);
    cfg_node_t *note = cfg_add_node_unique(&tree, cfg_add_node(&tree, nullptr, "note"));
    cfg_set_uint(&tree, note, "id", note_id_);
    cfg_set_string(&tree, note, "name", bytes.constData());
    cfg_node_t *records = cfg_add_node(&tree, note, "note_record");
    for (int i = 0; i < chosen->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = chosen->topLevelItem(i);
        const row_t row = Row(item);
        // The row's place is updated together with the "pos" sent, both counted from 0 in the
        // list's order.
        item->setData(0, Qt::UserRole + 1, i);
        cfg_node_t *record = cfg_add_node_unique(&tree, records);
        cfg_set_string(&tree, record, "name", row.name.toUtf8().constData());
        cfg_set_int(&tree, record, "type", row.type);
        cfg_set_int(&tree, record, "pos", i);
    }
    const std::string text = CfgTextForm(&tree);
    cfg_destroy(&tree);
    // On failure the dialog stays open with the name and rows intact, so OK can be pressed again.
    if (server_.SetNote(text.c_str()) != 0) {
        server_.ShowError();
        return;
    }
    m_name = name;
    EndDialog(vqxw::IDOK);
}

#include "moc_note_def_dialog.cpp"
