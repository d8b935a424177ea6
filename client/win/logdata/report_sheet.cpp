// The report templates' list, dialog, sheet and pages (report_sheet.h).
#include "logdata/report_sheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "logdata/log_pickers.h"
#include "logdata/log_tables.h"
#include "logdata/log_time_range.h"
#include "logdata/log_vars_dialog.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_report_sheet_dialog.h"
#include "ui_report_sheet_graphs.h"
#include "ui_report_sheet_info.h"
#include "ui_report_sheet_list.h"
#include "ui_report_sheet_logo.h"
#include "ui_report_sheet_names.h"
#include "ui_report_sheet_time.h"
#include "ui_report_sheet_vars.h"

namespace {

// Returns the text of a string id through the client's string loader; the captions, messages and
// row labels below come through here, while the tab names are literals in the page constructors.
QString SheetString(unsigned id)
{
    return vqxw::load_string(id);
}

// A missing key reads as an empty string. The tree holds UTF-8 and the controls hold QString, so
// this and SheetSetText are the pair that converts; use both or neither, or non-ASCII names break.
QString SheetValue(const cfg_node_t *tree, const cfg_node_t *node, const char *key)
{
    return QString::fromUtf8(cfg_get_string(tree, node, key, ""));
}

void SheetSetText(cfg_node_t *tree, cfg_node_t *node, const char *key, const QString &text)
{
    cfg_set_string(tree, node, key, text.toUtf8().constData());
}

// A list of the form as the report lists are: whole rows, one at a time.
QTreeWidget *SheetReportList(QTreeWidget *list)
{
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// A group row of a summary (its text alone) and a name/value row under it.
QTreeWidgetItem *SheetGroup(QTreeWidget *list, QTreeWidgetItem *parent, const QString &text)
{
    // The item's constructor inserts it under the parent, or at the top level when parent is null,
    // and the tree widget then owns it. Nobody deletes rows by hand; clear() does it.
    auto *row = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(list);
    row->setText(0, text);
    QFont f = row->font(0);
    f.setBold(true);
    row->setFont(0, f);
    // Expanding works only on an item that already belongs to a tree, which the constructor above
    // has ensured.
    row->setExpanded(true);
    return row;
}

QTreeWidgetItem *SheetItem(QTreeWidget *list, QTreeWidgetItem *parent, const QString &name, const QString &value = {})
{
    auto *row = parent != nullptr ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(list);
    row->setText(0, name);
    row->setText(1, value);
    return row;
}

// Positions count from 0 and captions from 1: position 0 puts "1" in place of the %d in the
// string, position 2 puts "3".
QString SheetGraphCaption(int pos)
{
    return SheetString(vqxw::IDS_SHEET_GRAPH_N).replace(QStringLiteral("%d"), QString::number(pos + 1));
}

// The earliest and latest record time of all tables of the site's cache (0 when unknown).
void SheetDataSpan(CLogDataTables *tables, int64_t *earliest, int64_t *latest)
{
    *earliest = *latest = 0;
    if (tables == nullptr) return;
    // The tables are read under their lock for the rest of the function. When the lock is not
    // obtained both results stay 0, the same answer as for no tables.
    CLogDataTablesLock lock(*tables);
    if (!lock.locked()) return;
    std::vector<log_table_item_t> items;
    if (tables->Tables(&items) != 0) return;
    std::vector<int32_t> types;
    bool any = false;
    for (const log_table_item_t &t : items) {
        // TypeSpan answers for a whole type, so each type is asked once, however many tables share
        // it.
        if (std::find(types.begin(), types.end(), t.type) != types.end()) continue;
        types.push_back(t.type);
        log_table_span_t span;
        // A type whose span cannot be read, or with a negative end, is left out instead of
        // spoiling the result.
        if (tables->TypeSpan(t.type, &span) != 0 || span.first < 0 || span.last < 0) continue;
        // The first valid span is taken as it is, because the starting 0 would otherwise win as
        // the earliest time. Spans 100 to 200 and 50 to 150 give 50 and 200.
        if (!any || span.first < *earliest) *earliest = span.first;
        if (!any || span.last > *latest) *latest = span.last;
        any = true;
    }
}

} // namespace

// ---- Pages ---------------------------------------------------------------------------------

CSheetPage::CSheetPage(CDialogSiteSheetConfig &sheet, unsigned template_id, const QString &caption)
    : QWidget(nullptr), sheet_(sheet), template_id_(template_id), caption_(caption)
{
    setObjectName(vqxw::dialog::ControlName(template_id));
}

// A page keeps no template data of its own beyond the values it has shown: server, tree, node and
// the modified flag are all the sheet's. The pages therefore work on one shared tree and see each
// other's stored changes.
report_sheet_server &CSheetPage::Server() const { return sheet_.Server(); }
cfg_node_t *CSheetPage::Tree() const { return sheet_.Tree(); }
cfg_node_t *CSheetPage::Node() const { return sheet_.GetSheetNode(); }
void CSheetPage::SetModified() { sheet_.SetModified(true); }

CDialogSiteSheetInfo::CDialogSiteSheetInfo(CDialogSiteSheetConfig &sheet)
    : CSheetPage(sheet, IDD, QStringLiteral("Dokument PDF")), form_(new Ui::CDialogSiteSheetInfo)
{
    form_->setupUi(this);
    name_ = form_->id3661;
    summary_ = SheetReportList(form_->id1700);
    summary_->setColumnWidth(0, 250);
    // textChanged also fires when the code sets the text, so the comparison with the loaded name
    // decides. Loading the name marks nothing, typing another one does.
    connect(name_, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != shown_name_) SetModified();
    });
}

CDialogSiteSheetInfo::~CDialogSiteSheetInfo() = default;

QString CDialogSiteSheetInfo::TypedName() const { return name_->text(); }

bool CDialogSiteSheetInfo::OnInitDialog()
{
    // The answer false makes the sheet's Create fail, and CDialogSheet then closes at once. The
    // other pages accept a missing node, so this page is the one that guards against a tree
    // without a template.
    if (Node() == nullptr) return false;
    // The reference must be set before setText, whose signal compares against it; in the other
    // order opening a named template would already mark it modified.
    shown_name_ = SheetValue(Tree(), Node(), "name");
    name_->setText(shown_name_);
    BuildSummary();
    return true;
}

// Rebuilt on each return to the page, since the other pages may have changed the tree meanwhile.
void CDialogSiteSheetInfo::OnSetActive() { BuildSummary(); }

// Builds the summary from the tree, not from the other pages' controls. It is current because a
// page being left stores its values in OnKillActive before this page's OnSetActive runs.
void CDialogSiteSheetInfo::BuildSummary()
{
    summary_->clear();
    const cfg_node_t *tree = Tree();
    const cfg_node_t *node = Node();
    if (node == nullptr) return;
    const int span = cfg_get_int(tree, node, "time_span", kSheetSpanDefault);
    const uint32_t from = static_cast<uint32_t>(cfg_get_int(tree, node, "time_from", 0));
    // A template without an end time shows the server's present time as its end.
    const uint32_t to = static_cast<uint32_t>(cfg_get_int(tree, node, "time_to", static_cast<int>(Server().Now())));
    SheetItem(summary_, nullptr, SheetString(vqxw::IDS_SHEET_RANGE) + QLatin1Char(':'), SheetRangeText(span, from, to));

    // The logo counts as shown only when it is enabled and a file is named. The enable key
    // defaults to 1, so a template with neither key still reads "no".
    const bool logo = cfg_get_int(tree, node, "logo_enable", 1) != 0 && *cfg_get_string(tree, node, "logo_file_name", "") != 0;
    QTreeWidgetItem *group = SheetGroup(summary_, nullptr, SheetString(vqxw::IDS_SHEET_LOGO_GROUP));
    SheetItem(summary_, group, SheetString(vqxw::IDS_SHEET_LOGO_SHOWN) + QLatin1Char(':'),
              SheetString(logo ? vqxw::IDS_LOG_YES : vqxw::IDS_LOG_NO));

    group = SheetGroup(summary_, nullptr, SheetString(vqxw::IDS_SHEET_DB_VARS));
    const std::vector<sheet_var_t> vars = SheetVars(tree, node);
    for (const sheet_var_t &v : vars)
        SheetItem(summary_, group, Server().DisplayName(v.name));
    if (vars.empty()) SheetItem(summary_, group, SheetString(vqxw::IDS_SHEET_NO_VARS));

    group = SheetGroup(summary_, nullptr, SheetString(vqxw::IDS_SHEET_GRAPHS));
    const std::vector<sheet_graph_t> graphs = SheetGraphs(tree, node);
    for (const sheet_graph_t &g : graphs) {
        QTreeWidgetItem *sub = SheetGroup(summary_, group, SheetGraphCaption(g.pos));
        for (const sheet_var_t &v : g.vars)
            SheetItem(summary_, sub, Server().DisplayName(v.name));
    }
    if (graphs.empty()) SheetItem(summary_, group, SheetString(vqxw::IDS_SHEET_NO_GRAPHS));
    summary_->expandAll();
}

// Each page's OnKillActive checks its controls and stores them in the tree. The answer false means
// the values were refused: the sheet then stays on, or goes to, this page, and saving or making
// the PDF stops. Here the name must pass SheetNameValid after its outer spaces are cut.
bool CDialogSiteSheetInfo::OnKillActive()
{
    if (Node() == nullptr) return true;
    const QString name = name_->text().trimmed();
    if (!SheetNameValid(name)) {
        vqxw::message_box(this, SheetString(vqxw::IDS_SHEET_NAME_INVALID), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        name_->setFocus();
        return false;
    }
    // The trimmed name goes back into the edit so that TypedName, which proposes the PDF's file
    // name, agrees with the stored one.
    name_->setText(name);
    SheetSetText(Tree(), Node(), "name", name);
    return true;
}

CDialogSiteSheetNames::CDialogSiteSheetNames(CDialogSiteSheetConfig &sheet)
    : CSheetPage(sheet, IDD, QStringLiteral("Nazwy")), form_(new Ui::CDialogSiteSheetNames)
{
    form_->setupUi(this);
    edits_[0] = form_->id3669;
    edits_[1] = form_->id2756;
    edits_[2] = form_->id2758;
    for (int i = 0; i < 3; ++i) {
        // The index i is captured by value, so each edit compares itself with its own shown text
        // after the loop has ended.
        connect(edits_[i], &QPlainTextEdit::textChanged, this, [this, i] {
            if (edits_[i]->toPlainText() != shown_[i]) SetModified();
        });
    }
}

namespace {
// The order is shared by edits_, shown_ and the too_long messages in OnKillActive; a change here
// must be made in all of them.
const char *const kSheetNameKeys[3] = {"title", "header_notes", "footer_notes"};
}

CDialogSiteSheetNames::~CDialogSiteSheetNames() = default;

// Called by SaveTemplate after a successful store: what the controls hold becomes the state that
// later edits are compared with.
void CDialogSiteSheetInfo::Remember() { shown_name_ = name_->text(); }

void CDialogSiteSheetNames::Remember()
{
    for (int i = 0; i < 3; ++i) shown_[i] = edits_[i]->toPlainText();
}

void CDialogSiteSheetLogo::Remember()
{
    shown_enable_ = enable_->isChecked();
    shown_file_ = file_->currentText();
}

void CDialogSiteSheetTime::Remember()
{
    // The reference times are read back from the pickers, the same source OnKillActive compares,
    // so both sides have the pickers' precision.
    shown_kind_ = kind_;
    shown_from_ = Picked(false);
    shown_to_ = Picked(true);
}

bool CDialogSiteSheetNames::OnInitDialog()
{
    if (Node() == nullptr) return true;
    for (int i = 0; i < 3; ++i) {
        shown_[i] = SheetValue(Tree(), Node(), kSheetNameKeys[i]);
        // Loading must not reach the textChanged handler: the edit may give the text back in a
        // slightly different form, such as other line ends, and that would count as a user's
        // change.
        const QSignalBlocker quiet(edits_[i]);
        edits_[i]->setPlainText(shown_[i]);
    }
    return true;
}

// Checks and stores the three texts one after another. When a later one is too long, the earlier
// ones are already in the tree; that does no harm, as the page stays open and stores them again
// next time.
bool CDialogSiteSheetNames::OnKillActive()
{
    if (Node() == nullptr) return true;
    const unsigned too_long[3] = {vqxw::IDS_SHEET_TITLE_LONG, vqxw::IDS_SHEET_HEADER_LONG, vqxw::IDS_SHEET_FOOTER_LONG};
    bool changed = false;
    for (int i = 0; i < 3; ++i) {
        const QString text = edits_[i]->toPlainText();
        // The limit itself is refused, so the longest accepted text has kSheetTextMax - 1
        // characters, counted in QString's UTF-16 units.
        if (text.size() >= kSheetTextMax) {
            vqxw::message_box(this, SheetString(too_long[i]), QString(), vqxw::MB_OK);
            edits_[i]->setFocus();
            return false;
        }
        SheetSetText(Tree(), Node(), kSheetNameKeys[i], text);
        changed = changed || text != shown_[i];
    }
    if (changed) SetModified();
    return true;
}

CDialogSiteSheetLogo::CDialogSiteSheetLogo(CDialogSiteSheetConfig &sheet)
    : CSheetPage(sheet, IDD, QStringLiteral("Logo")), form_(new Ui::CDialogSiteSheetLogo)
{
    form_->setupUi(this);
    enable_ = form_->id3676;
    file_ = form_->id3678;
    // clicked comes from the user alone; setChecked in OnInitDialog does not emit it, so loading
    // leaves the template unmodified.
    connect(enable_, &QCheckBox::clicked, this, [this] { SetModified(); });
    connect(form_->id2341, &QPushButton::clicked, this, [this] { OnRefresh(); });
}

CDialogSiteSheetLogo::~CDialogSiteSheetLogo() = default;

// Offers just the stored file name at first. The server is not asked for its images until the user
// presses the refresh button.
bool CDialogSiteSheetLogo::OnInitDialog()
{
    if (Node() == nullptr) return true;
    shown_file_ = SheetValue(Tree(), Node(), "logo_file_name");
    file_->clear();
    if (!shown_file_.isEmpty()) {
        file_->addItem(shown_file_);
        file_->setCurrentIndex(0);
    }
    // Without a file the box starts unticked even if the tree says enabled, which matches the
    // summary. The adjusted state is also the reference, so this alone does not count as a change.
    shown_enable_ = cfg_get_int(Tree(), Node(), "logo_enable", 1) != 0 && !shown_file_.isEmpty();
    enable_->setChecked(shown_enable_);
    return true;
}

// Replaces the list with the server's sorted images while keeping the present choice. If the
// images cannot be read, the error is shown and the remembered name is still put back, so a failed
// refresh does not lose it.
void CDialogSiteSheetLogo::OnRefresh()
{
    const QString remembered = file_->currentText();
    file_->clear();
    std::vector<std::string> names;
    if (Server().ListImages(&names) != 0) Server().ShowError();
    QStringList sorted;
    for (const std::string &n : names)
        sorted << QString::fromUtf8(n.c_str());
    sorted.sort();
    file_->addItems(sorted);
    const int found = sorted.indexOf(remembered);
    if (found >= 0) {
        file_->setCurrentIndex(found);
    } else if (!remembered.isEmpty()) {
        // The chosen file is no longer among the server's images, but it stays selectable. With
        // "a.png" remembered and "b.png", "c.png" received, the list becomes b, c, a with the last
        // one current.
        file_->addItem(remembered);
        file_->setCurrentIndex(file_->count() - 1);
    } else {
        // Filling an empty combo box makes Qt select its first item, so the selection is cleared;
        // otherwise a refresh would choose a logo the user did not pick.
        file_->setCurrentIndex(-1);
    }
}

bool CDialogSiteSheetLogo::OnKillActive()
{
    if (Node() == nullptr) return true;
    const bool enabled = enable_->isChecked();
    const QString file = file_->currentText();
    // A typed name counts only when it is one of the list's entries.
    const bool listed = file_->findText(file, Qt::MatchExactly) >= 0 && !file.isEmpty();
    // The file is demanded only with the logo enabled. With the box unticked any name, even an
    // empty one, is stored as it stands.
    if (enabled && !listed) {
        vqxw::message_box(this, SheetString(vqxw::IDS_SHEET_NO_LOGO_FILE), QString(), vqxw::MB_OK);
        return false;
    }
    cfg_set_int(Tree(), Node(), "logo_enable", enabled ? 1 : 0);
    SheetSetText(Tree(), Node(), "logo_file_name", file);
    // No signal of the file box is connected, so a newly chosen file is noticed here, by
    // comparison with the shown one.
    if (enabled != shown_enable_ || file != shown_file_) SetModified();
    return true;
}

CDialogSiteSheetTime::CDialogSiteSheetTime(CDialogSiteSheetConfig &sheet)
    : CSheetPage(sheet, IDD, QStringLiteral("Czas")), form_(new Ui::CDialogSiteSheetTime)
{
    form_->setupUi(this);
    form_->layout->setRowStretch(3, 1);
    // Slots 0 and 1 are the start's date and time, 2 and 3 the end's. Picked, SetPicked and the
    // signal loop below rely on this order, which is not the order of the form's ids.
    pickers_[0] = form_->id1050;
    pickers_[1] = form_->id1053;
    pickers_[2] = form_->id1052;
    pickers_[3] = form_->id1054;
    span_ = form_->id1051;
    for (int i = 0; i < 4; ++i)
        connect(pickers_[i], &QDateTimeEdit::dateTimeChanged, this, [this, i] { OnPicker(i >= 2, i % 2 == 0); });
    // activated reports the user's choice, not setCurrentIndex, so selecting the stored span in
    // OnInitDialog neither runs this nor marks the template.
    connect(span_, &QComboBox::activated, this, [this](int index) {
        kind_ = index;
        ApplySpan();
        SetModified();
    });
}

CDialogSiteSheetTime::~CDialogSiteSheetTime() = default;

// Joins the pair's two pickers into one time in seconds since 1970.
int64_t CDialogSiteSheetTime::Picked(bool to) const
{
    return LogPickerRead(pickers_[to ? 2 : 0], pickers_[to ? 3 : 1]);
}

// Both pickers of a pair receive the full instant, though one shows the date and the other the
// time of day. setting_ is raised because setDateTime emits its signal at once: without it
// OnPicker would call back into here and mark the template modified.
void CDialogSiteSheetTime::SetPicked(bool to, int64_t t)
{
    setting_ = true;
    for (int i = to ? 2 : 0, k = 0; k < 2; ++k)
        pickers_[i + k]->setDateTime(QDateTime::fromSecsSinceEpoch(t));
    setting_ = false;
}

void CDialogSiteSheetTime::OnPicker(bool to, bool)
{
    if (setting_) return;
    // The instant is the date picker's date and the time picker's time of day; both pickers of
    // the pair then show it.
    const int64_t instant = Picked(to);
    SetPicked(to, instant);
    (to ? to_ : from_) = instant;
    SetModified();
}

bool CDialogSiteSheetTime::OnInitDialog()
{
    if (Node() == nullptr) return true;
    // The data span must be known before from_ and to_ are worked out, as -1 below stands for its
    // ends.
    SheetDataSpan(Server().Tables(), &earliest_, &latest_);
    kind_ = cfg_get_int(Tree(), Node(), "time_span", kSheetSpanDefault);
    const int from = cfg_get_int(Tree(), Node(), "time_from", 0);
    const int to = cfg_get_int(Tree(), Node(), "time_to", 0);
    // -1 means the earliest record, or the latest for the end. Any other value is taken as
    // unsigned 32-bit first, so a stored negative number becomes a late time and not one before
    // 1970.
    from_ = from == -1 ? earliest_ : static_cast<int64_t>(static_cast<uint32_t>(from));
    to_ = to == -1 ? latest_ : static_cast<int64_t>(static_cast<uint32_t>(to));
    span_->clear();
    for (int i = 0; i < kTimeRangePresetCount; ++i)
        span_->addItem(TimeRangePresetText(i));
    // A span number outside the presets falls back to the first one, as it is used as an index
    // into the combo box.
    if (kind_ < 0 || kind_ >= kTimeRangePresetCount) kind_ = 0;
    span_->setCurrentIndex(kind_);
    ApplySpan();
    // The reference is what the pickers show after ApplySpan, not what the tree held. A preset
    // counted from the present time gives another range at each opening, and that must not look
    // like an edit.
    shown_kind_ = kind_;
    shown_from_ = Picked(false);
    shown_to_ = Picked(true);
    return true;
}

// Puts the range of the chosen preset into the pickers and enables just the ends that this preset
// lets the user edit. from_ and to_ are not touched, so the computed range does not overwrite the
// times loaded or picked by hand.
void CDialogSiteSheetTime::ApplySpan()
{
    const time_range_t r = TimeRangePresetRange(kind_, earliest_, latest_, from_, to_, Server().Now());
    const bool from_on = TimeRangePresetEditsStart(kind_), to_on = TimeRangePresetEditsEnd(kind_);
    pickers_[0]->setEnabled(from_on);
    pickers_[1]->setEnabled(from_on);
    pickers_[2]->setEnabled(to_on);
    pickers_[3]->setEnabled(to_on);
    SetPicked(false, r.start);
    SetPicked(true, r.end);
}

bool CDialogSiteSheetTime::OnKillActive()
{
    if (Node() == nullptr) return true;
    const int64_t from = Picked(false), to = Picked(true);
    // The tree stores the times as int, so the last one accepted is 2147483647; the check must
    // come before the casts below.
    if (from < 0 || to < 0 || from > INT32_MAX || to > INT32_MAX) {
        vqxw::message_box(this, SheetString(vqxw::IDS_SHEET_RANGE_ERROR), QString(), vqxw::MB_OK);
        return false;
    }
    // Kind and both times are stored together, for a preset too: the times are then the range the
    // pickers showed at that moment.
    cfg_set_int(Tree(), Node(), "time_span", kind_);
    cfg_set_int(Tree(), Node(), "time_from", static_cast<int>(from));
    cfg_set_int(Tree(), Node(), "time_to", static_cast<int>(to));
    if (kind_ != shown_kind_ || from != shown_from_ || to != shown_to_) SetModified();
    return true;
}

// Lets the user change vars in the variables dialog, working on a copy. vars is replaced only
// after OK; with no tables, or after cancel, the answer is false and vars is as it was.
bool SheetChooseVariables(report_sheet_server &server, QWidget *parent, std::vector<sheet_var_t> &vars)
{
    CLogDataTables *tables = server.Tables();
    if (tables == nullptr) return false;
    std::vector<SeriesChoice> selection;
    for (const sheet_var_t &v : vars)
        selection.push_back({v.name, v.type, v.pos});
    CDialogLogDataVars dialog(parent);
    dialog.m_tables = tables;
    dialog.m_selection = &selection;
    if (dialog.DoModal() != vqxw::IDOK) return false;
    vars.clear();
    // A choice with a negative position gets its index in the selection: positions 0, 1, -1 come
    // back as 0, 1, 2.
    for (size_t i = 0; i < selection.size(); ++i)
        vars.push_back({selection[i].name, selection[i].type, selection[i].pos >= 0 ? selection[i].pos : static_cast<int>(i)});
    return true;
}

CDialogSiteSheetVars::CDialogSiteSheetVars(CDialogSiteSheetConfig &sheet)
    : CSheetPage(sheet, IDD, QStringLiteral("Zmienne")), form_(new Ui::CDialogSiteSheetVars)
{
    form_->setupUi(this);
    list_ = SheetReportList(form_->id2399);
    list_->setHeaderLabels({SheetString(vqxw::IDS_SHEET_VAR_COLUMN)});
    statistics_ = form_->id3675;
    db_ = form_->id2638;
    connect(form_->id1703, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
}

CDialogSiteSheetVars::~CDialogSiteSheetVars() = default;

bool CDialogSiteSheetVars::OnInitDialog()
{
    ShowList();
    return true;
}

// Reads the list and both boxes from the tree again, so what the boxes show must have been stored
// before the page is left; OnKillActive does that.
void CDialogSiteSheetVars::OnSetActive() { ShowList(); }

void CDialogSiteSheetVars::ShowList()
{
    list_->clear();
    if (Node() == nullptr) return;
    for (const sheet_var_t &v : SheetVars(Tree(), Node()))
        SheetItem(list_, nullptr, Server().DisplayName(v.name));
    // Missing keys mean statistics on and the other box off, which is a combination OnKillActive
    // accepts.
    statistics_->setChecked(cfg_get_int(Tree(), Node(), "var_statistics", 1) != 0);
    db_->setChecked(cfg_get_int(Tree(), Node(), "var_db", 0) != 0);
}

void CDialogSiteSheetVars::OnEdit()
{
    if (Node() == nullptr) return;
    std::vector<sheet_var_t> vars = SheetVars(Tree(), Node());
    // On cancel nothing has been written yet, so both the tree and the modified flag stay
    // untouched.
    if (!SheetChooseVariables(Server(), this, vars)) return;
    SetModified();
    // The boxes as ticked now survive the rebuild of the list.
    cfg_set_int(Tree(), Node(), "var_statistics", statistics_->isChecked() ? 1 : 0);
    cfg_set_int(Tree(), Node(), "var_db", db_->isChecked() ? 1 : 0);
    SheetSetVars(Tree(), Node(), vars);
    ShowList();
}

bool CDialogSiteSheetVars::OnKillActive()
{
    if (Node() == nullptr) return true;
    // A template with variables needs at least one of the two boxes; with an empty list both may
    // be off.
    if (list_->topLevelItemCount() > 0 && !statistics_->isChecked() && !db_->isChecked()) {
        vqxw::message_box(this, SheetString(vqxw::IDS_SHEET_VARS_OPTION), QString(), vqxw::MB_OK);
        return false;
    }
    cfg_set_int(Tree(), Node(), "var_statistics", statistics_->isChecked() ? 1 : 0);
    cfg_set_int(Tree(), Node(), "var_db", db_->isChecked() ? 1 : 0);
    return true;
}

CDialogSiteSheetGraphs::CDialogSiteSheetGraphs(CDialogSiteSheetConfig &sheet)
    : CSheetPage(sheet, IDD, QStringLiteral("Wykresy")), form_(new Ui::CDialogSiteSheetGraphs)
{
    form_->setupUi(this);
    list_ = SheetReportList(form_->id3672);
    list_->setRootIsDecorated(true);
    list_->setColumnWidth(0, 250);
    // Named apart from the variables page's buttons: "graph" and the id.
    add_ = form_->graphid1702;
    edit_ = form_->graphid1703;
    delete_ = form_->graphid1769;
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(delete_, &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OnEdit(); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

CDialogSiteSheetGraphs::~CDialogSiteSheetGraphs() = default;

QPushButton *CDialogSiteSheetGraphs::Button(unsigned id) const
{
    // An id that is none of the three buttons answers null.
    return id == IDC_ADD ? add_ : id == IDC_EDIT ? edit_ : id == IDC_DELETE ? delete_ : nullptr;
}

bool CDialogSiteSheetGraphs::OnInitDialog()
{
    // Runs before the first ShowList, so the captions and the positions kept in the rows are read
    // after the renumbering.
    if (Node() != nullptr) SheetRenumberGraphs(Tree(), Node());
    ShowList();
    return true;
}

void CDialogSiteSheetGraphs::OnSetActive() { ShowList(); }

void CDialogSiteSheetGraphs::ShowList()
{
    list_->clear();
    QTreeWidgetItem *top = SheetGroup(list_, nullptr, SheetString(vqxw::IDS_SHEET_GRAPHS_GROUP));
    // Each row carries the position of its graph, and the group row carries -1, so that selecting
    // it enables neither edit nor delete.
    top->setData(0, Qt::UserRole, -1);
    if (Node() != nullptr)
        for (const sheet_graph_t &g : SheetGraphs(Tree(), Node())) {
            QTreeWidgetItem *graph = SheetGroup(list_, top, SheetGraphCaption(g.pos));
            graph->setData(0, Qt::UserRole, g.pos);
            // A variable's row carries its graph's position too: selecting or double-clicking it
            // acts on the whole graph.
            for (const sheet_var_t &v : g.vars)
                SheetItem(list_, graph, Server().DisplayName(v.name))->setData(0, Qt::UserRole, g.pos);
        }
    list_->expandAll();
    // Called directly, since clearing and refilling the list leaves no row selected and the
    // buttons must follow.
    UpdateButtons();
}

// -1 stands both for no selection and for the group row; callers treat the two alike.
int CDialogSiteSheetGraphs::SelectedPos() const
{
    const QList<QTreeWidgetItem *> rows = list_->selectedItems();
    if (rows.isEmpty()) return -1;
    return rows.front()->data(0, Qt::UserRole).toInt();
}

void CDialogSiteSheetGraphs::UpdateButtons()
{
    const bool on = SelectedPos() >= 0;
    edit_->setEnabled(on);
    delete_->setEnabled(on);
}

// A new graph goes the same way as an edited one, with -1 in place of an existing position. The
// list is then rebuilt from the tree.
void CDialogSiteSheetGraphs::OnAdd()
{
    if (Node() == nullptr) return;
    std::vector<sheet_var_t> vars;
    if (!SheetChooseVariables(Server(), this, vars)) return;
    SetModified();
    SheetReplaceGraph(Tree(), Node(), -1, vars);
    ShowList();
}

void CDialogSiteSheetGraphs::OnEdit()
{
    // The position is taken before the dialog opens, and it names the graph to be replaced
    // afterwards.
    const int pos = SelectedPos();
    if (Node() == nullptr || pos < 0) return;
    std::vector<sheet_var_t> vars;
    for (const sheet_graph_t &g : SheetGraphs(Tree(), Node()))
        if (g.pos == pos) vars = g.vars;
    if (!SheetChooseVariables(Server(), this, vars)) return;
    SetModified();
    SheetReplaceGraph(Tree(), Node(), pos, vars);
    ShowList();
}

void CDialogSiteSheetGraphs::OnDelete()
{
    const int pos = SelectedPos();
    if (Node() == nullptr || pos < 0) return;
    // Marks the template only when SheetDeleteGraph reports a deletion.
    if (SheetDeleteGraph(Tree(), Node(), pos)) SetModified();
    ShowList();
}

// ---- The sheet -----------------------------------------------------------------------------

CDialogSiteSheetConfig::CDialogSiteSheetConfig(report_sheet_server &server, cfg_node_t *tree, bool viewer_mode,
                                               QWidget *parent)
    : QWidget(parent), server_(server), tree_(tree), viewer_mode_(viewer_mode)
{
    // The tree and the server are borrowed: both must outlive the sheet, and whoever made the tree
    // destroys it. The pages are created without a parent and belong to the tab widget once addTab
    // has taken them.
    setWindowTitle(SheetString(vqxw::IDS_SHEET_CAPTION));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tabs_ = new QTabWidget;
    layout->addWidget(tabs_);
    info_ = new CDialogSiteSheetInfo(*this);
    pages_.push_back(info_);
    // The viewer has no time page, so the later pages move down by one: the names page is at 1
    // there and at 2 otherwise. Only index 0, the info page, is the same in both.
    if (!viewer_mode_) pages_.push_back(new CDialogSiteSheetTime(*this));
    pages_.push_back(new CDialogSiteSheetNames(*this));
    pages_.push_back(new CDialogSiteSheetVars(*this));
    pages_.push_back(new CDialogSiteSheetGraphs(*this));
    pages_.push_back(new CDialogSiteSheetLogo(*this));
    // Tabs are added in the order of pages_, because OnTabChanged and CollectPages use one index
    // for both.
    for (CSheetPage *page : pages_)
        tabs_->addTab(page, page->Caption());
    // Connected after the tabs are in: adding the first one already emits currentChanged, and
    // OnTabChanged would then run before the pages are loaded.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

bool CDialogSiteSheetConfig::Create()
{
    // All pages are loaded, not just the visible one. CollectPages stores every page, and one
    // never opened would otherwise write its empty controls over the template.
    for (CSheetPage *page : pages_)
        if (!page->OnInitDialog()) return false;
    switching_ = true;
    tabs_->setCurrentIndex(0);
    switching_ = false;
    active_ = 0;
    pages_[0]->OnSetActive();
    return true;
}

// Qt has already switched when this runs. The page being left may refuse, and the tab is then put
// back: going from 2 to 3 with page 2 refusing ends at tab 2 with active_ still 2. switching_
// keeps that step back from being handled as another change.
void CDialogSiteSheetConfig::OnTabChanged(int index)
{
    if (switching_ || index == active_) return;
    if (active_ >= 0 && !pages_[static_cast<size_t>(active_)]->OnKillActive()) {
        switching_ = true;
        tabs_->setCurrentIndex(active_);
        switching_ = false;
        return;
    }
    active_ = index;
    if (index >= 0) pages_[static_cast<size_t>(index)]->OnSetActive();
}

bool CDialogSiteSheetConfig::SetActivePage(int index)
{
    if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
    // OnTabChanged runs inside this call, so active_ already shows whether the page being left
    // agreed to the change.
    tabs_->setCurrentIndex(index);
    return active_ == index;
}

void CDialogSiteSheetConfig::SetModified(bool modified)
{
    modified_ = modified;
    // Stays set after a save clears modified_, so that the template list can still learn that
    // something was edited.
    if (modified) ever_modified_ = true;
}

// Stores every page in the tree, in tab order, and stops at the first refusal. The refusing page
// is brought to the front without asking the page shown until then. Pages before it have already
// stored their values.
bool CDialogSiteSheetConfig::CollectPages()
{
    for (size_t i = 0; i < pages_.size(); ++i)
        if (!pages_[i]->OnKillActive()) {
            if (static_cast<int>(i) != active_) {
                switching_ = true;
                tabs_->setCurrentIndex(static_cast<int>(i));
                switching_ = false;
                active_ = static_cast<int>(i);
            }
            return false;
        }
    return true;
}

bool CDialogSiteSheetConfig::SaveTemplate()
{
    if (!CollectPages()) return false;
    cfg_node_t *node = GetSheetNode();
    if (node == nullptr) return false;
    cfg_node_t config;
    cfg_init(&config);
    // If the configuration cannot be read, the name counts as used: its uniqueness cannot be
    // checked, so nothing is stored.
    const bool read = server_.ReadConfig(&config);
    const uint32_t id = SheetId(tree_, node);
    const bool used = !read || SheetNameUsed(&config, id, SheetValue(tree_, node, "name"));
    cfg_destroy(&config);
    if (used) {
        vqxw::message_box(this, SheetString(vqxw::IDS_SHEET_NAME_USED), QString(), vqxw::MB_OK);
        return false;
    }
    // A template not stored yet, or a device's, becomes a new stored one: the engine chooses its
    // id under its configuration lock.
    if (id == kSheetNewId || id < kSheetDeviceLast) cfg_set_uint(tree_, node, "id", kSheetNewId);
    server_.ClearConfigRevision();
    const std::string text = SheetText(tree_);
    // An empty text is treated like a refused store: the error is shown, the template stays
    // modified and the caller learns of the failure.
    if (text.empty() || server_.SetSheet(text.c_str()) != 0) {
        server_.ShowError();
        return false;
    }
    modified_ = false;
    // The stored values are the pages' new reference: a later store step that finds them
    // unchanged marks nothing.
    for (CSheetPage *page : pages_) page->Remember();
    // The id the engine gave a new template, found by its name (unique among the server's
    // templates), so that the next save replaces it instead of storing another copy.
    if (SheetId(tree_, node) == kSheetNewId) {
        // config was destroyed after the name check, so it is set up afresh for this second read,
        // which sees the configuration after the store. If the read fails the new id stays, and
        // the save still counts as done.
        cfg_init(&config);
        if (server_.ReadConfig(&config)) {
            const QByteArray name = SheetValue(tree_, node, "name").toUtf8();
            cfg_iter_t iter;
            cfg_children_begin(&config, "sheet", &iter);
            while (auto *s = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter)))
                if (name == cfg_get_string(&config, s, "name", "")) {
                    cfg_set_uint(tree_, node, "id", cfg_get_uint(&config, s, "id", kSheetNewId));
                    break;
                }
        }
        cfg_destroy(&config);
    }
    return true;
}

// Answers whether the dialog may close: no for cancel, yes for "no", and the result of the save
// for "yes", so a failed save keeps the dialog open. The first page is requested before the
// question, but a page that refuses to be left stays in front.
bool CDialogSiteSheetConfig::AskSave()
{
    SetActivePage(0);
    const int answer = vqxw::message_box(this, SheetString(vqxw::IDS_SHEET_SAVE_ASK), QString(),
                                         vqxw::MB_YESNOCANCEL | vqxw::MB_ICONQUESTION);
    if (answer == vqxw::IDCANCEL) return false;
    if (answer == vqxw::IDNO) return true;
    return SaveTemplate();
}

bool CDialogSiteSheetConfig::QuerySave()
{
    // The viewer has no save button, so its OK closes without a question.
    if (!modified_ || viewer_mode_) return true;
    return AskSave();
}

bool CDialogSiteSheetConfig::QueryEscape()
{
    if (!modified_) return true;
    return AskSave();
}

// ---- The template dialog -------------------------------------------------------------------

CDialogSheet::CDialogSheet(report_sheet_server &server, cfg_node_t *tree, bool viewer_mode, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogSheet), server_(server), tree_(tree), viewer_mode_(viewer_mode)
{
    form_->setupUi(this);
    sheet_ = new CDialogSiteSheetConfig(server_, tree_, viewer_mode_, form_->sheet_frame);
    form_->sheet_layout->addWidget(sheet_);
    ConnectButtons();
    connect(form_->id3728, &QPushButton::clicked, this, [this] { OnMakePdf(); });
    connect(form_->id1875, &QPushButton::clicked, this, [this] { OnSave(); });
}

CDialogSheet::~CDialogSheet() = default;

void CDialogSheet::OnInitDialog()
{
    if (auto *save = Control<QPushButton>(IDC_SAVE)) save->setVisible(!viewer_mode_);
    // Create fails for a tree without a template node; the dialog then ends as cancelled.
    if (!sheet_->Create()) EndDialog(vqxw::IDCANCEL);
}

void CDialogSheet::OnSave() { sheet_->SaveTemplate(); }

void CDialogSheet::OnMakePdf()
{
    // The controls are stored first, since the report is made from the tree's text. The PDF
    // therefore shows the edits even when the template itself has not been saved.
    if (!sheet_->CollectPages()) return;
    const time_t now = static_cast<time_t>(server_.Now());
    // The server's time, as local time, goes into the proposed file name together with the name
    // typed on the first page.
    struct tm local {};
    localtime_r(&now, &local);
    const QString proposed = SheetPdfFileName(sheet_->InfoPage()->TypedName(), local);
    const QString path = server_.ChooseSaveFile(this, proposed);
    // An empty path means that no file was chosen.
    if (path.isEmpty()) return;
    server_.ClearConfigRevision();
    const std::string text = SheetText(tree_);
    switch (server_.MakeReport(text.c_str(), path)) {
    case report_sheet_server::REPORT_WRITTEN:
        server_.OpenFile(this, path);
        break;
    case report_sheet_server::REPORT_NO_FILE:
        vqxw::message_box(this, SheetString(vqxw::IDS_DEVICE_FILE_OPEN_WRITE), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        break;
    case report_sheet_server::REPORT_FAILED:
        server_.ShowError();
        break;
    case report_sheet_server::REPORT_NOT_CLOSED:
        vqxw::message_box(this, SheetString(vqxw::IDS_DEVICE_FILE_CLOSE), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        break;
    }
}

void CDialogSheet::OnOK()
{
    if (sheet_->QuerySave()) EndDialog(vqxw::IDOK);
}

void CDialogSheet::OnCancel()
{
    if (sheet_->QueryEscape()) EndDialog(vqxw::IDCANCEL);
}

// ---- The template list ---------------------------------------------------------------------

CDialogSiteSheet::CDialogSiteSheet(report_sheet_server &server, QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogSiteSheet), server_(server)
{
    form_->setupUi(this);
    list_ = SheetReportList(form_->id1700);
    list_->setHeaderLabels({SheetString(vqxw::IDS_SHEET_COLUMN_NAME), SheetString(vqxw::IDS_SHEET_COLUMN_DESCRIPTION)});
    list_->setColumnWidth(0, 300);
    // The buttons keep their texts' width.
    for (QPushButton *b : {form_->id3660, form_->id2434, form_->id2435, form_->id2789, form_->id1})
        b->setMinimumWidth(b->sizeHint().width());
    ConnectButtons();
    connect(Control<QPushButton>(IDC_MAKE), &QPushButton::clicked, this, [this] {
        bool found = false;
        const uint32_t id = SelectedId(&found);
        if (found) OpenTemplate(id);
    });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
        bool found = false;
        const uint32_t id = SelectedId(&found);
        if (found) OpenTemplate(id);
    });
    connect(Control<QPushButton>(IDC_NEW), &QPushButton::clicked, this, [this] { OpenTemplate(kSheetNewId); });
    connect(Control<QPushButton>(IDC_DELETE), &QPushButton::clicked, this, [this] { OnDelete(); });
    connect(Control<QPushButton>(IDC_HELP), &QPushButton::clicked, this, [this] { server_.ShowHelp(this, kHelpTopic); });
    connect(list_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

CDialogSiteSheet::~CDialogSiteSheet() = default;

void CDialogSiteSheet::OnInitDialog() { FillList(); }

void CDialogSiteSheet::OnDestroy() { list_->clear(); }

// Without a selection the answer is 0, so callers must look at found and not at the id.
uint32_t CDialogSiteSheet::SelectedId(bool *found) const
{
    const QList<QTreeWidgetItem *> rows = list_->selectedItems();
    *found = !rows.isEmpty();
    return rows.isEmpty() ? 0 : rows.front()->data(0, Qt::UserRole).toUInt();
}

void CDialogSiteSheet::UpdateButtons()
{
    bool found = false;
    const uint32_t id = SelectedId(&found);
    Control<QPushButton>(IDC_MAKE)->setEnabled(found);
    // Ids up to 0xFFFE (65534) can be opened but not deleted; 65535 is the first that can.
    // OnDelete makes the same test again.
    Control<QPushButton>(IDC_DELETE)->setEnabled(found && id > 0xFFFE);
}

// Fills the list from two sources: the stored templates of the server's configuration, then one
// automatic row for each recent device. When the configuration cannot be read, the list stays
// empty, devices included.
void CDialogSiteSheet::FillList()
{
    list_->clear();
    cfg_node_t config;
    cfg_init(&config);
    if (server_.ReadConfig(&config)) {
        cfg_iter_t iter;
        cfg_children_begin(&config, "sheet", &iter);
        while (auto *s = static_cast<const cfg_node_t *>(cfg_iter_next_item(&iter))) {
            const uint32_t id = cfg_get_uint(&config, s, "id", kSheetNewId);
            // Leaves out templates without an id of their own, ids in the device range, whose rows
            // come from the loop below, and those the user has no right to.
            if (id == kSheetNewId || id <= kSheetDeviceLast || !server_.CheckSheetRights(id)) continue;
            auto *row = SheetItem(list_, nullptr, SheetValue(&config, s, "name"));
            row->setData(0, Qt::UserRole, id);
        }
        for (const report_sheet_server::device_t &d : server_.RecentDevices()) {
            // A device's id serves as its template id, so one above the device range would be
            // confused with a stored template.
            if (d.id > kSheetDeviceLast) continue;
            const QString name = QStringLiteral("%1: %2").arg(SheetString(vqxw::IDS_SHEET_DEVICE), d.name);
            auto *row = SheetItem(list_, nullptr, name, SheetString(vqxw::IDS_SHEET_AUTOMATIC));
            row->setData(0, Qt::UserRole, d.id);
        }
    }
    cfg_destroy(&config);
    UpdateButtons();
}

// Used for a new template as well, with kSheetNewId: GetSheet fills the tree in both cases. The
// tree lives on this stack frame and the dialog only points to it, so the dialog's block must end
// before cfg_destroy.
void CDialogSiteSheet::OpenTemplate(uint32_t id)
{
    cfg_node_t tree;
    cfg_init(&tree);
    if (server_.GetSheet(id, &tree) != 0) {
        server_.ShowError();
        FillList();
    }
    if (SheetNode(&tree) == nullptr) {
        vqxw::message_box(this, SheetString(vqxw::IDS_SHEET_NOT_FOUND), QString(), vqxw::MB_OK);
    } else {
        CDialogSheet sheet(server_, &tree, false, this);
        sheet.DoModal();
        // Set by any edit made in the dialog, even one that was not saved in the end.
        if (sheet.EverModified()) m_changed = true;
    }
    cfg_destroy(&tree);
    FillList();
}

void CDialogSiteSheet::OnDelete()
{
    bool found = false;
    const uint32_t id = SelectedId(&found);
    if (!found || id <= 0xFFFE) return;
    if (vqxw::message_box(this, SheetString(vqxw::IDS_SHEET_DELETE_ASK), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return;
    server_.ClearConfigRevision();
    if (server_.DeleteSheet(id) != 0)
        server_.ShowError();
    else
        m_changed = true;
    // The list is read again after a failure too, so it shows what the server really holds.
    FillList();
}

// Runs the template list as a modal dialog and answers whether a template was edited or deleted,
// which tells the caller that its own view of the templates may be out of date.
bool SheetRunTemplates(report_sheet_server &server, QWidget *parent)
{
    CDialogSiteSheet dialog(server, parent);
    dialog.DoModal();
    return dialog.m_changed;
}
