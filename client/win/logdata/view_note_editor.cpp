// The note editor (view_note_editor.h).
#include "logdata/view_note_editor.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>

#include "controls/controls_string_ids.h"
#include "logdata/logdata_host.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_view_note_editor.h"

namespace {

// The grid's columns.
constexpr int kNameColumn = 0;
constexpr int kValueColumn = 1;

// The value cells: a combo box of earlier values for a text field, a line edit otherwise; what
// the editor commits is the grid's item change.
class noted_value_delegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Returning nullptr refuses the edit, so a cell of the name column never opens an editor. The
    // cell's own type role decides the rest: type 1 gets the combo box, any other type falls
    // through to Qt's default editor.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (index.column() != kValueColumn) return nullptr;
        const int type = index.data(CViewNoteEditor::kTypeRole).toInt();
        if (type == 1) {
            auto *combo = new QComboBox(parent);
            // setEditable(true) has to come before lineEdit() is used below, since a combo box
            // that is not editable has no line edit and returns null there.
            combo->setEditable(true);
            // With NoInsert, pressing Enter on a new text leaves the drop-down list as it was; the
            // text reaches the model through setModelData alone.
            combo->setInsertPolicy(QComboBox::NoInsert);
            combo->addItems(index.data(CViewNoteEditor::kOptionsRole).toStringList());
            combo->lineEdit()->setMaxLength(kNoteTextValueMax);
            return combo;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // On an editable combo box setCurrentText puts the text in the edit line even when no
            // list entry matches, so a value missing from the options still shows.
            combo->setCurrentText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // This write makes the model emit itemChanged, which brings the committed text to
            // CViewNoteEditor::OnGridItemChanged for cutting or number formatting.
            model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

QDateTime noted_local(uint32_t t)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t));
}

uint32_t noted_now()
{
    return static_cast<uint32_t>(time(nullptr));
}

std::string noted_utf8(const QString &s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// An owned copy of the site's configuration, freed on every path.
struct noted_config {
    cfg_node_t tree;
    bool valid = false;
    // The tree is initialised before anything can fail, because the destructor destroys it even
    // when ReadConfig returned false. Copying is deleted since two copies would destroy the same
    // tree.
    noted_config() { cfg_init(&tree); }
    ~noted_config() { cfg_destroy(&tree); }
    noted_config(const noted_config &) = delete;
    noted_config &operator=(const noted_config &) = delete;
};

} // namespace

// ---- records and texts ----

// The records go through the notes' own codec (log_notes.h); the editor keeps its unsigned
// times and its field names.
void NoteEditorPackNote(const note_editor_note_t &note, uint8_t out[kNoteRecordSize])
{
    vqxdb_note_t n;
    n.id = note.id;
    n.name = note.name;
    // The codec's times are signed 32-bit. A time above INT32_MAX turns negative here and
    // NoteEditorUnpackNote casts it back to the same unsigned value, so the round trip loses
    // nothing: 0x80000000 becomes INT32_MIN and returns as 0x80000000.
    n.t = static_cast<int32_t>(note.t);
    n.time_from = static_cast<int32_t>(note.time_from);
    n.time_to = static_cast<int32_t>(note.time_to);
    n.device = note.device;
    const std::vector<uint8_t> bytes = NoteToBytes(n);
    // The copy takes exactly kNoteRecordSize bytes, so NoteToBytes must yield at least that many
    // and the caller's buffer must hold them.
    std::memcpy(out, bytes.data(), kNoteRecordSize);
}

// The caller must pass at least kNoteRecordSize readable bytes; the pointer carries no length to
// check against.
note_editor_note_t NoteEditorUnpackNote(const uint8_t *record)
{
    vqxdb_note_t n;
    NoteFromBytes(std::span<const uint8_t>(record, kNoteRecordSize), &n);
    note_editor_note_t out;
    out.id = n.id;
    out.name = n.name;
    out.t = static_cast<uint32_t>(n.t);
    out.time_from = static_cast<uint32_t>(n.time_from);
    out.time_to = static_cast<uint32_t>(n.time_to);
    out.device = n.device;
    return out;
}

void NoteEditorPackField(const note_editor_field_t &field, uint8_t out[kNoteFieldRecordSize])
{
    const std::vector<uint8_t> bytes = NoteEntityToBytes({field.note_id, field.key, field.value});
    std::memcpy(out, bytes.data(), kNoteFieldRecordSize);
}

note_editor_field_t NoteEditorUnpackField(const uint8_t *record)
{
    vqxdb_note_entity_t e;
    NoteEntityFromBytes(std::span<const uint8_t>(record, kNoteFieldRecordSize), &e);
    return {e.note_id, e.key_col, e.data_col};
}

// Gives a number one stored spelling. "1,50" becomes "1.50", is read as 1.5, printed as "1.500000"
// and stripped to "1.5". An empty or blank text stays empty and does not turn into 0.
QString NoteEditorNormalizeNumber(const QString &text)
{
    QString s = text;
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    s = s.trimmed();
    if (s.isEmpty()) return s;
    // The C numeric locale: "." whatever the user's locale says.
    const QByteArray bytes = s.toLatin1();
    char *end = nullptr;
    double value = std::strtod(bytes.constData(), &end);
    // strtod leaves end at the start when it finds no number, so "abc" becomes 0 and is stored as
    // "0". Text after a leading number is dropped: "12abc" gives "12".
    if (end == bytes.constData()) value = 0.0;
    // "%f" writes a double in full, and the largest has 309 digits before the point, so 512 bytes
    // hold any value with its sign and six decimals.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    std::string out = buffer;
    // strtod and printf follow LC_NUMERIC; the stored text has a "." in any locale.
    std::replace(out.begin(), out.end(), ',', '.');
    while (!out.empty() && out.back() == '0') out.pop_back();
    // The zeros are stripped first and the point after them, and the point ends the stripping:
    // "100.000000" goes to "100." and then "100", never to "1".
    if (!out.empty() && out.back() == '.') out.pop_back();
    return QString::fromStdString(out);
}

QString NoteEditorCutText(const QString &text)
{
    // Lengths count UTF-16 units, not characters. The limit must be above zero, because back()
    // below needs a cut text that is not empty.
    if (text.size() <= kNoteTextValueMax) return text;
    QString cut = text.left(kNoteTextValueMax);
    // Never half of a surrogate pair.
    if (cut.back().isHighSurrogate()) cut.chop(1);
    // A character whose two units straddle the limit is dropped whole, which leaves
    // kNoteTextValueMax - 1 units.
    return cut;
}

// Makes up to 64 draws and skips 0 and the ids already taken. 0 means "no note" throughout the
// editor, so it can double as the failure result, which SendNote must check.
uint32_t NoteEditorDrawId(const std::function<uint32_t()> &draw, const std::set<uint32_t> &taken)
{
    for (int i = 0; i < 64; ++i) {
        const uint32_t id = draw();
        if (id != 0 && taken.count(id) == 0) return id;
    }
    return 0;
}

// ---- the view ----

CViewNoteEditor::CViewNoteEditor(std::shared_ptr<note_editor_site> site, uint32_t note_id,
                                 const QString &table, int device_id, QWidget *parent)
    : vqxw::window<QWidget>(parent), site_(std::move(site)), form_(new Ui::CViewNoteEditor),
      table_(table), note_id_(note_id), device_id_(device_id)
{
    form_->setupUi(this);
    setObjectName(QLatin1String(kViewClass));
    // The random device is a function-level static, so it is created at the first draw and shared
    // by the editors that use this default source.
    draw_ = [] {
        static std::random_device device;
        return static_cast<uint32_t>(device());
    };
    for (QDateTimeEdit *e : {form_->id3745, form_->id3743, form_->id3744, form_->id3746})
        e->setDateTime(QDateTime::currentDateTime());

    // The grid in place of the frame 2685.
    form_->id2685->hide();
    model_ = new QStandardItemModel(0, 2, this);
    model_->setHorizontalHeaderLabels({vqxw::load_string(vqxw::IDS_NOTED_COL_NAME),
                                       vqxw::load_string(vqxw::IDS_NOTED_COL_VALUE)});
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("id%1").arg(IDC_GRID));
    grid_->setModel(model_);
    // A view does not take ownership of its item delegate; the grid as parent is what frees it.
    grid_->setItemDelegate(new noted_value_delegate(grid_));
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    grid_->verticalHeader()->hide();
    grid_->setGeometry(form_->id2685->geometry());
    grid_->setColumnWidth(kNameColumn, 240);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->show();
    // The model also emits itemChanged for changes made by code. The editor's own writes to value
    // cells set normalising_ around them, and new ones should do the same.
    connect(model_, &QStandardItemModel::itemChanged, this, &CViewNoteEditor::OnGridItemChanged);

    // activated fires for a choice by the user, not for setCurrentIndex. FillTypeCombo can
    // therefore select an entry without OnTypeChoice dropping the opened note.
    connect(form_->id1865, &QComboBox::activated, this, [this](int) { OnTypeChoice(); });
    // Id 0 stands for no existing type, while the neighbouring button passes the chosen type's id
    // and does nothing when none is chosen.
    connect(form_->id2436, &QPushButton::clicked, this, [this] { EditType(0); });
    connect(form_->id3752, &QPushButton::clicked, this, [this] {
        if (type_id_ != 0) EditType(type_id_);
    });
    connect(form_->id3753, &QPushButton::clicked, this, &CViewNoteEditor::OnDeleteType);
    connect(form_->id2435, &QPushButton::clicked, this, &CViewNoteEditor::OnClearData);
    connect(form_->id1875, &QPushButton::clicked, this, &CViewNoteEditor::OnSaveNew);
    connect(form_->id1877, &QPushButton::clicked, this, &CViewNoteEditor::OnSaveOver);
    connect(form_->id1876, &QPushButton::clicked, this, [this] {
        // The frame of the view (an MDI child) closes, asking the view first.
        for (QWidget *w = parentWidget(); w != nullptr; w = w->parentWidget())
            if (w->inherits("QMdiSubWindow")) {
                // The close is queued so that it runs after this click handler has returned, not
                // while the button inside the frame is still on the call stack.
                QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection);
                return;
            }
    });
    // The pickers of a pair show one time.
    auto pair = [this](QDateTimeEdit *a, QDateTimeEdit *b) {
        // Each side writes only when the other differs, which stops the two handlers from
        // answering each other without end.
        connect(a, &QDateTimeEdit::dateTimeChanged, b, [b](const QDateTime &t) {
            if (b->dateTime() != t) b->setDateTime(t);
        });
        connect(b, &QDateTimeEdit::dateTimeChanged, a, [a](const QDateTime &t) {
            if (a->dateTime() != t) a->setDateTime(t);
        });
    };
    // The first pair is the start of the note's time and the second its end. SaveNote and SendNote
    // read the start from different pickers and rely on the pair agreeing.
    pair(form_->id3745, form_->id3743);
    pair(form_->id3744, form_->id3746);
    // A press anywhere but on the grid ends the grid's edit first (the value kept).
    qApp->installEventFilter(this);
    Layout();
}

CViewNoteEditor::~CViewNoteEditor()
{
    // The filter sits on the application and so sees events of every widget on this thread; it is
    // taken off before the view's members go away.
    qApp->removeEventFilter(this);
    LogDataSetCurrentView(nullptr, this);
}

bool CViewNoteEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && grid_ != nullptr &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        // The application also delivers a press to objects that are not widgets, such as the
        // native window, and for those the cast gives null.
        auto *w = qobject_cast<QWidget *>(watched);
        // isAncestorOf stops at a window boundary, so a press in the combo box's drop-down list, a
        // popup window, counts as outside this view and does not end the edit. The press itself is
        // still passed on to its target.
        QWidget *focus = QApplication::focusWidget();
        // An open editor holds the focus inside the grid; moving the focus commits its value.
        if (w != nullptr && focus != nullptr && focus != grid_ && grid_->isAncestorOf(focus) &&
            !grid_->isAncestorOf(w) && w != grid_ && isAncestorOf(w))
            grid_->setFocus(Qt::OtherFocusReason);
    }
    return vqxw::window<QWidget>::eventFilter(watched, event);
}

// The order matters. LoadNote selects a device among the entries FillDeviceCombo added, and
// BuildGrid fills in stored values only if LoadNote has found the note.
void CViewNoteEditor::OnInitialUpdate()
{
    FillTypeCombo();
    FillDeviceCombo();
    LoadNote();
    BuildGrid();
    if (IsNoteLoaded()) form_->id3616->setText(QString::fromStdString(loaded_.name));
    w_ = form_->id1876->sizeHint().width();
    h_ = form_->id1876->sizeHint().height();
    // The button width is at least 90 pixels and the margin a tenth of it, so 90 gives a margin of
    // 9. Layout uses these sizes only once initialised_ is set, hence they are computed first.
    w_ = std::max(w_, 90);
    m_ = w_ / 10;
    initialised_ = true;
    setWindowTitle(vqxw::load_string(vqxw::IDS_NOTED_TITLE));
    // The frame's saved placement (the application's, when the editor sits in a frame).
    const logdata_pane_host_t host = LogDataPaneHost();
    if (host.restore_placement && parentWidget() != nullptr) host.restore_placement(this);
    Layout();
    LogDataSetCurrentView(this);
    grid_->setFocus(Qt::OtherFocusReason);
    UpdateSaveOver();
}

// Builds the "site/type" form that table_ holds. FindNoteType joins the same parts as UTF-8 bytes,
// so the two must change together. Both names go through one arg call, so a "%2" inside the site's
// name is left alone.
QString CViewNoteEditor::QualifiedName(const QString &type_name) const
{
    return QStringLiteral("%1/%2").arg(site_->SiteName(), type_name);
}

// Sets type_id_ only when an entry matches table_ and leaves it alone otherwise, which is why
// RefillTypes clears it first.
void CViewNoteEditor::FillTypeCombo()
{
    QComboBox *list = form_->id1865;
    list->clear();
    noted_config config;
    if (!site_->ReadConfig(&config.tree)) return;
    struct entry {
        QString name;
        uint32_t id;
    };
    std::vector<entry> types;
    cfg_iter_t it;
    cfg_children_begin(&config.tree, "note", &it);
    while (auto *n = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        const uint32_t id = cfg_get_uint(&config.tree, n, "id", 0);
        const char *name = cfg_get_value(&config.tree, n, "name");
        // A type without a name cannot be listed, and one with id 0 could not be told from "no
        // type chosen".
        if (id == 0 || name == nullptr) continue;
        types.push_back({QString::fromUtf8(name), id});
    }
    // A sorted list.
    std::stable_sort(types.begin(), types.end(), [](const entry &a, const entry &b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    list->setCurrentIndex(-1);
    for (const entry &e : types) {
        list->addItem(e.name, e.id);
        if (QualifiedName(e.name) == table_) {
            list->setCurrentIndex(list->count() - 1);
            type_id_ = e.id;
        }
    }
    // Qt makes the first item added to an empty combo box current by itself. That selection is
    // undone here unless it really is the type of table_.
    if (list->currentIndex() >= 0 && QualifiedName(list->currentText()) != table_) list->setCurrentIndex(-1);
    if (table_.isEmpty()) list->setCurrentIndex(-1);
}

void CViewNoteEditor::FillDeviceCombo()
{
    QComboBox *list = form_->id2804;
    list->clear();
    // Index 0 is the empty "no device" entry; SendNote and HasNoteChanges take any index above 0
    // as a real device, so it has to stay first.
    list->addItem(QString(), 0);
    std::vector<note_editor_site::device_t> devices = site_->Devices();
    std::stable_sort(devices.begin(), devices.end(), [](const auto &a, const auto &b) {
        return QString::compare(a.name, b.name, Qt::CaseInsensitive) < 0;
    });
    list->setCurrentIndex(0);
    for (const auto &d : devices) {
        list->addItem(d.name, d.id);
        if (d.id == device_id_) list->setCurrentIndex(list->count() - 1);
    }
}

void CViewNoteEditor::ShowDamaged()
{
    vqxw::message_box(this, vqxw::load_string(vqxw::IDS_GRAPH_INTEGRITY), QString(), vqxw::MB_ICONERROR);
}

void CViewNoteEditor::SetPickers(uint32_t from, uint32_t to)
{
    form_->id3745->setDateTime(noted_local(from));
    form_->id3743->setDateTime(noted_local(from));
    form_->id3744->setDateTime(noted_local(to));
    form_->id3746->setDateTime(noted_local(to));
}

uint32_t CViewNoteEditor::PickerTime(QDateTimeEdit *edit) const
{
    const qint64 t = edit->dateTime().toSecsSinceEpoch();
    // A moment before 1970 gives 0; a plain cast would turn -1 into 4294967295.
    return t < 0 ? 0u : static_cast<uint32_t>(t);
}

// Reads the note given by table_ and note_id_ into loaded_ and sets the device and the pickers
// from it. With no id or table it reads nothing, empties loaded_ and sets both ends of the time to
// now, which is how callers start a new note.
void CViewNoteEditor::LoadNote()
{
    loaded_ = note_editor_note_t{};
    bool damaged = false;
    if (!table_.isEmpty() && note_id_ != 0) {
        const std::string table = noted_utf8(table_);
        // A note opened by its id alone (no time yet) is looked for over the whole table.
        const int32_t from = note_time_ != 0 ? static_cast<int32_t>(note_time_) : 0;
        // With a known time the range is that single second, from and to being equal.
        const int32_t to = note_time_ != 0 ? static_cast<int32_t>(note_time_) : INT32_MAX;
        for (int read = 0; read < 7; ++read) {
            // Up to seven reads with half a second between them, so a note that does not turn up
            // blocks the calling thread for at least 3 seconds. A hit ends the loop at once.
            if (read > 0) QThread::msleep(500);
            std::vector<note_editor_note_t> notes;
            if (site_->ReadNotes(table, from, to, &notes, &damaged) == 0) {
                const auto it = std::find_if(notes.begin(), notes.end(),
                                             [this](const note_editor_note_t &n) { return n.id == note_id_; });
                if (it != notes.end() && it->t != 0) {
                    loaded_ = *it;
                    break;
                }
            }
        }
        form_->id2804->setCurrentIndex(0);
        if (IsNoteLoaded()) {
            note_time_ = loaded_.t;
            const QString device = QString::fromStdString(loaded_.device);
            for (const auto &d : site_->Devices()) {
                if (d.name != device) continue;
                // The note stores the device's name while the combo box is keyed by id, so the
                // name is looked up first. If several devices share it, the first in Devices()
                // decides; if none has it, the empty entry stays selected.
                const int index = form_->id2804->findData(d.id);
                if (index >= 0) form_->id2804->setCurrentIndex(index);
                break;
            }
        }
    }
    if (IsNoteLoaded()) {
        SetPickers(loaded_.time_from, loaded_.time_to);
    } else {
        const uint32_t now = noted_now();
        SetPickers(now, now);
    }
    // Reported after the loop, so seven reads lead to one message at most.
    if (damaged) ShowDamaged();
}

int CViewNoteEditor::AddRow(const QString &name, int type, const QString &value, const QStringList &options)
{
    auto *name_item = new QStandardItem(name);
    name_item->setEditable(false);
    auto *value_item = new QStandardItem(value);
    // The type travels with the value cell: the delegate picks the editor by it and
    // OnGridItemChanged the clean-up.
    value_item->setData(type, kTypeRole);
    if (!options.isEmpty()) value_item->setData(options, kOptionsRole);
    normalising_ = true;
    model_->appendRow({name_item, value_item});
    normalising_ = false;
    return model_->rowCount() - 1;
}

// The result is a node of the caller's tree and may be used only while that tree lives. BuildGrid
// keeps its noted_config for the whole function for this reason. Returns null when no type
// matches.
const cfg_node_t *CViewNoteEditor::FindNoteType(const cfg_node_t *config) const
{
    const QByteArray wanted = table_.toUtf8();
    const QByteArray site = site_->SiteName().toUtf8();
    cfg_iter_t it;
    cfg_children_begin(config, "note", &it);
    while (auto *n = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
        const char *name = cfg_get_value(config, n, "name");
        if (name == nullptr) continue;
        if (site + '/' + QByteArray(name) == wanted) return n;
    }
    return nullptr;
}

void CViewNoteEditor::BuildGrid()
{
    // The rows go before the early return, so a cleared table_ or an unreadable configuration
    // leaves an empty grid.
    model_->removeRows(0, model_->rowCount());
    noted_config config;
    if (table_.isEmpty() || !site_->ReadConfig(&config.tree)) return;
    bool damaged = false;
    if (const cfg_node_t *type = FindNoteType(&config.tree)) {
        const std::string table = noted_utf8(table_);
        const cfg_node_t *records = cfg_find_node(&config.tree, type, "note_record");
        // Rows follow the fields' "pos" numbers from 0 upwards, whatever their order in the tree,
        // and end at the first number not found: with 0, 1 and 3 the grid gets two rows.
        for (int pos = 0; records != nullptr; ++pos) {
            const cfg_node_t *field = nullptr;
            cfg_iter_t it;
            cfg_node_children_begin(&config.tree, records, &it);
            while (auto *r = static_cast<const cfg_node_t *>(cfg_iter_next_item(&it))) {
                // A field without a "pos" counts as 0. One without a name is passed over, and of
                // two with the same number the first wins.
                if (cfg_get_int(&config.tree, r, "pos", 0) == pos && cfg_get_value(&config.tree, r, "name") != nullptr) {
                    field = r;
                    break;
                }
            }
            if (field == nullptr) break;
            const char *name = cfg_get_value(&config.tree, field, "name");
            const int kind = cfg_get_int(&config.tree, field, "type", 0);
            QStringList options;
            if (kind == 1) {
                std::vector<note_editor_field_t> stored;
                bool bad = false;
                // Only text fields get a list of earlier values. Empty and repeated ones are left
                // out, the rest keep the order in which they were read.
                if (site_->ReadFields(table, 0, name, &stored, &bad) == 0) {
                    for (const auto &f : stored) {
                        const QString v = QString::fromStdString(f.value);
                        if (!v.isEmpty() && !options.contains(v)) options.push_back(v);
                    }
                }
                damaged = damaged || bad;
            }
            AddRow(QString::fromUtf8(name), kind, QString(), options);
        }
    }
    if (damaged) ShowDamaged();
    // The rows must exist by now, since LoadValues matches stored values to them by name.
    LoadValues();
    Layout();
    grid_->viewport()->update();
}

void CViewNoteEditor::LoadValues()
{
    if (!IsNoteLoaded()) return;
    std::vector<note_editor_field_t> stored;
    bool damaged = false;
    if (site_->ReadFields(noted_utf8(table_), note_id_, std::string(), &stored, &damaged) == 0) {
        for (const auto &f : stored) {
            const QString key = QString::fromStdString(f.key);
            const QString value = QString::fromStdString(f.value);
            int row = -1;
            for (int r = 0; r < model_->rowCount() && row < 0; ++r)
                if (model_->item(r, kNameColumn)->text() == key) row = r;
            if (row < 0) {
                // A stored field that the type no longer names gets a row of its own. Type 0
                // leaves its text unformatted, and SaveNote sends it along with the other rows.
                AddRow(key, 0, value, {});
            } else {
                normalising_ = true;
                // The flag keeps OnGridItemChanged out, so a stored value is shown exactly as it
                // was read.
                model_->item(row, kValueColumn)->setText(value);
                normalising_ = false;
            }
        }
    }
    if (damaged) ShowDamaged();
}

// Choosing a type always starts a new note. The ids are zeroed before LoadNote so that it takes
// its "no note" path, and BuildGrid then adds the new type's rows without values.
void CViewNoteEditor::OnTypeChoice()
{
    note_id_ = 0;
    note_time_ = 0;
    type_id_ = 0;
    LoadNote();
    table_ = QualifiedName(form_->id1865->currentText().trimmed());
    if (form_->id1865->currentIndex() >= 0) type_id_ = form_->id1865->currentData().toUInt();
    else table_.clear();
    BuildGrid();
    UpdateSaveOver();
}

// Detaches from the opened note but keeps the chosen type and its rows; only the name, the times
// and the values are reset.
void CViewNoteEditor::OnClearData()
{
    note_id_ = 0;
    note_time_ = 0;
    LoadNote();
    form_->id3616->clear();
    normalising_ = true;
    for (int r = 0; r < model_->rowCount(); ++r) model_->item(r, kValueColumn)->setText(QString());
    normalising_ = false;
    UpdateSaveOver();
}

// With table_ empty, FillTypeCombo selects nothing and BuildGrid leaves the grid empty, so the
// user has to choose a type again.
void CViewNoteEditor::RefillTypes()
{
    table_.clear();
    type_id_ = 0;
    FillTypeCombo();
    BuildGrid();
}

void CViewNoteEditor::EditType(uint32_t id)
{
    if (!site_->EditNoteType(this, id)) return;
    RefillTypes();
}

void CViewNoteEditor::OnDeleteType()
{
    if (type_id_ == 0) return;
    if (vqxw::message_box(this, vqxw::load_string(vqxw::IDS_NOTED_DELETE_TYPE_ASK), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    site_->ClearServerConfigRevision();
    if (site_->DeleteNoteType(this, type_id_) != 0) site_->ShowError(this);
    // Runs after a failed delete too, so the list again follows the configuration as it reads now.
    RefillTypes();
}

void CViewNoteEditor::OnSaveNew()
{
    // Id 0 makes SendNote draw a new one, so the save becomes a separate note. OnSaveOver differs
    // only in keeping the current id.
    note_id_ = 0;
    note_time_ = 0;
    SaveNote();
    UpdateSaveOver();
}

void CViewNoteEditor::OnSaveOver()
{
    SaveNote();
    UpdateSaveOver();
}

// The note goes first and its fields last, because the fields carry note_id_, which SendNote may
// only just have drawn. LoadNote in between refreshes loaded_, which HasNoteChanges compares with.
bool CViewNoteEditor::SaveNote()
{
    auto warn = [this](const QString &text) {
        vqxw::message_box(this, text, QString(), vqxw::MB_ICONWARNING);
        return false;
    };
    if (type_id_ == 0 || table_.isEmpty()) return warn(vqxw::load_string(vqxw::IDS_NOTED_NO_TYPE));
    if (AreValuesEmpty()) return warn(vqxw::load_string(vqxw::IDS_NOTED_NO_VALUE));
    // Equal times pass, so a note may cover a single moment.
    if (PickerTime(form_->id3743) > PickerTime(form_->id3746))
        return warn(vqxw::load_string(vqxw::IDS_NOTED_FROM_AFTER_TO));
    // Trimmed before sending, because HasNoteChanges compares the trimmed text with the stored
    // name.
    form_->id3616->setText(form_->id3616->text().trimmed());
    if (!SendNote()) return false;
    LoadNote();
    std::vector<note_editor_field_t> fields;
    // Every row is sent, including those with an empty value.
    for (int r = 0; r < model_->rowCount(); ++r)
        fields.push_back({note_id_, noted_utf8(model_->item(r, kNameColumn)->text()),
                          noted_utf8(model_->item(r, kValueColumn)->text())});
    return SendFields(fields);
}

bool CViewNoteEditor::SendNote()
{
    const std::string table = noted_utf8(table_);
    uint32_t id = note_id_;
    if (id == 0) {
        // The ids the table's notes have in the cache.
        std::set<uint32_t> taken;
        std::vector<note_editor_note_t> notes;
        bool damaged = false;
        if (site_->ReadNotes(table, 0, INT32_MAX, &notes, &damaged) == 0)
            for (const auto &n : notes) taken.insert(n.id);
        id = NoteEditorDrawId(draw_, taken);
        if (id == 0) {
            vqxw::message_box(this, vqxw::load_string(vqxw::IDS_NOTED_SAVE_FAILED), QString(), vqxw::MB_ICONERROR);
            return false;
        }
    }
    note_editor_note_t note;
    note.id = id;
    note.name = noted_utf8(form_->id3616->text());
    note.device = form_->id2804->currentIndex() > 0 ? noted_utf8(form_->id2804->currentText()) : std::string();
    // This is the time of saving, not the time the note is about, so it changes with each save.
    note.t = noted_now();
    note.time_from = PickerTime(form_->id3745);
    note.time_to = PickerTime(form_->id3746);
    note_id_ = id;
    // Id and time are remembered together, so the LoadNote that follows in SaveNote searches only
    // the second this note was stamped with.
    note_time_ = note.t;
    if (site_->AddNote(this, table, note) != 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_NOTED_SAVE_FAILED), QString(), vqxw::MB_ICONERROR);
        return false;
    }
    return true;
}

bool CViewNoteEditor::SendFields(const std::vector<note_editor_field_t> &fields)
{
    if (site_->AddFields(this, noted_utf8(table_), fields) != 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_NOTED_SAVE_FAILED), QString(), vqxw::MB_ICONERROR);
        return false;
    }
    return true;
}

void CViewNoteEditor::OnGridItemChanged(QStandardItem *item)
{
    // Skips changes made by the code itself and changes to the name column, which leaves the
    // user's edits of values.
    if (normalising_ || item == nullptr || item->column() != kValueColumn) return;
    const int type = item->data(kTypeRole).toInt();
    QString value = item->text();
    if (type == 1) value = NoteEditorCutText(value);
    else if (type == 2) value = NoteEditorNormalizeNumber(value);
    else return;
    // An unchanged text needs no write. Otherwise setText emits itemChanged again, and the flag
    // stops that second call at the top.
    if (value == item->text()) return;
    normalising_ = true;
    item->setText(value);
    normalising_ = false;
}

// A note that could not be read counts as changed. Otherwise the form is compared in stored form:
// names as UTF-8, times in whole seconds, "no device" as an empty name.
bool CViewNoteEditor::HasNoteChanges()
{
    if (!IsNoteLoaded()) return true;
    const QString device = form_->id2804->currentIndex() > 0 ? form_->id2804->currentText() : QString();
    return noted_utf8(form_->id3616->text().trimmed()) != loaded_.name ||
           PickerTime(form_->id3745) != loaded_.time_from || PickerTime(form_->id3746) != loaded_.time_to ||
           noted_utf8(device) != loaded_.device;
}

// Without a connection or after a failed read there is nothing to compare with, and the answer is
// "no changes".
bool CViewNoteEditor::HasFieldChanges()
{
    if (!site_->IsConnected()) return false;
    std::vector<note_editor_field_t> stored;
    bool damaged = false;
    if (site_->ReadFields(noted_utf8(table_), note_id_, std::string(), &stored, &damaged) != 0) return false;
    for (const auto &f : stored) {
        const QString key = QString::fromStdString(f.key);
        for (int r = 0; r < model_->rowCount(); ++r)
            if (model_->item(r, kNameColumn)->text() == key &&
                noted_utf8(model_->item(r, kValueColumn)->text()) != f.value)
                return true;
    }
    return false;
}

// Blanks alone count as empty. A grid without rows does too, so SaveNote refuses a type that has
// no fields.
bool CViewNoteEditor::AreValuesEmpty() const
{
    for (int r = 0; r < model_->rowCount(); ++r)
        if (!model_->item(r, kValueColumn)->text().trimmed().isEmpty()) return false;
    return true;
}

bool CViewNoteEditor::HasUnsavedChanges()
{
    // The note is checked first because that needs no read; the stored fields are fetched only if
    // it is unchanged. Without an id, any filled value counts as unsaved.
    if (note_id_ != 0) return HasNoteChanges() || HasFieldChanges();
    return !AreValuesEmpty();
}

bool CViewNoteEditor::QueryClose()
{
    if (!HasUnsavedChanges()) return true;
    // Only Yes lets the view close; No and Cancel both keep it open. Nothing is saved here in
    // either case.
    return vqxw::message_box(this, vqxw::load_string(vqxw::IDS_NOTED_UNSAVED_ASK), QString(),
                             vqxw::MB_YESNOCANCEL | vqxw::MB_ICONQUESTION) == vqxw::IDYES;
}

intptr_t CViewNoteEditor::on_message(unsigned msg, uintptr_t wparam, intptr_t lparam)
{
    // The message's result is the reverse of QueryClose: 0 lets the close go on and 1 refuses it.
    if (msg == vqxw::WM_QUERY_CLOSE_VIEW) return QueryClose() ? 0 : 1;
    return vqxw::window<QWidget>::on_message(msg, wparam, lparam);
}

void CViewNoteEditor::UpdateSaveOver()
{
    form_->id1877->setEnabled(note_id_ != 0);
}

void CViewNoteEditor::resizeEvent(QResizeEvent *event)
{
    vqxw::window<QWidget>::resizeEvent(event);
    Layout();
}

void CViewNoteEditor::Layout()
{
    const QRect c = rect();
    form_->top_area->setGeometry(0, 0, c.width(), form_->top_area->sizeHint().height());
    // Until OnInitialUpdate has set the button sizes, only the grid's position is adjusted.
    if (!initialised_) {
        grid_->move(form_->id2685->x(), form_->top_area->height() + 4);
        return;
    }
    const int gtop = form_->top_area->height() + 4;
    const int gleft = m_;
    grid_->setGeometry(gleft, gtop, std::max(0, c.width() - 2 * gleft),
                       std::max(0, c.bottom() + 1 - 2 * m_ - h_ - c.top() - gtop));
    const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    grid_->setColumnWidth(kNameColumn, 240);
    grid_->setColumnWidth(kValueColumn, std::max(40, grid_->width() - scroll - 260));
    const int y = c.bottom() + 1 - h_ - m_ - c.top();
    form_->id2435->setGeometry(m_, y, static_cast<int>(1.5 * w_), h_);
    // QRect::right() and bottom() are one pixel inside the edge, hence the + 1. In a view 800 wide
    // with w_ 90 and m_ 9, right is 791 and the buttons start at 701, 512 and 323.
    int right = c.right() + 1 - m_;
    // Below the width that holds all four buttons the row stops shrinking and runs past the edge
    // instead of overlapping. With w_ 90 and m_ 9 that limit is 630 and right stays 621, which
    // puts id1875 at 153, one margin after id2435 ends at 144.
    if (c.width() < 5 * m_ + static_cast<int>(6.5 * w_)) right = 4 * m_ + static_cast<int>(6.5 * w_);
    form_->id1876->setGeometry(right - w_, y, w_, h_);
    int x = right - w_ - m_ - 2 * w_;
    form_->id1877->setGeometry(x, y, 2 * w_, h_);
    x -= m_ + 2 * w_;
    form_->id1875->setGeometry(x, y, 2 * w_, h_);
}

#include "moc_view_note_editor.cpp"
