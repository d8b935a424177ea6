/*
 * Edits the settings of a chart: its series and their colours, value axes, time range,
 * descriptions and stored profiles. A chosen series exists both as a row of the selected list and
 * as an entry of m_series, and SelectSeries and DeselectSeries move the row and update the entry
 * together. The display order is kept in the rows until OnOK applies it to m_series. The dialog
 * works on copies, which LogDataGraphSettingsDialog hands back after IDOK;
 * LogDataGraphApplySettings then puts them into the chart.
 */
#include "logdata/log_graph_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/sys/time.h"
#include "common/units.h"
#include "controls/client_config.h"
#include "controls/client_settings.h"
#include "controls/format.h"
#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/log_db_tables.h"
#include "logdata/log_document.h"
#include "logdata/log_graph_axis_dialog.h"
#include "logdata/log_graph_desc_dialog.h"
#include "logdata/log_pickers.h"
#include "logdata/log_profile_dialog.h"
#include "logdata/log_tables.h"
#include "logdata/log_time_range.h"
#include "logdata/log_vars_dialog.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_graph_dialog.h"

namespace {

// A row's data on column 0 is the record of its series; MakeRow writes it and RowChoice reads it
// back. The axis list is a separate tree, so its role can share the first number.
constexpr int gdlg_name_role = Qt::UserRole;
constexpr int gdlg_type_role = Qt::UserRole + 1;
constexpr int gdlg_colour_role = Qt::UserRole + 2;
constexpr int gdlg_pos_role = Qt::UserRole + 3;
constexpr int gdlg_var_role = Qt::UserRole + 4;
constexpr int gdlg_axis_role = Qt::UserRole;
constexpr int gdlg_preset_count = kTimeRangePresetFromNow + 1; // presets 0-14

int32_t gdlg_quantity(const char *info)
{
    // A null info text is parsed as an empty one.
    vqxdb_info_t parsed{};
    vqxdb_info_parse(&parsed, info != nullptr ? info : "");
    return parsed.quantity;
}

// FillAvailableList offers neither tables nor site variables with these quantities.
bool gdlg_position_quantity(int32_t q) { return q == 41 || q == 42 || q == 43; }

// Red is in the low byte: 0x0000FF gives (255, 0, 0). The top byte is ignored.
QColor gdlg_qcolor(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The top byte stays zero, so a colour made here cannot equal 0xFFFFFFFF, the mark for "no colour
// yet".
uint32_t gdlg_colorref(const QColor &c)
{
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

QString gdlg_fixed(int32_t value, int decimals)
{
    std::string out;
    FormatFixedDecimal(out, value, decimals);
    return QString::fromStdString(out);
}

double gdlg_pow10(int n)
{
    // Zero or negative n gives 1.
    double v = 1;
    for (int i = 0; i < n; ++i) v *= 10;
    return v;
}

// A value of the display scale (decimals places, display unit) in the view scale of the axis
// (its stored unit and decimals); 0 when the units have no conversion.
int32_t gdlg_to_view(const CGraphAxis &axis, int32_t shown)
{
    double value = 0;
    // The division turns the integer into the real value: 125 with one decimal in use is converted
    // as 12.5.
    if (!unit_convert(shown / gdlg_pow10(axis.decimals_in_use), axis.display_unit, axis.base_unit,
                      static_cast<int8_t>(axis.decimals_in_use), &value, nullptr))
        return 0;
    // The view range is in the axis' own decimals, the scale the chart converts it back from
    // (ConvertAxisRange), whatever decimals the conversion would show.
    const double scaled = value * gdlg_pow10(axis.decimals);
    // The cast below truncates, so 0.1 is added away from zero first: a product of 1249.9999
    // becomes 1250 and -1249.9999 becomes -1250, while 2.5 still gives 2.
    const double rounded = scaled >= 0 ? scaled + 0.1 : scaled - 0.1;
    // Clamped before the cast, because converting a double outside the int32_t range is undefined
    // in C++.
    if (rounded >= 2147483647.0) return INT32_MAX;
    if (rounded <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

} // namespace

CDialogLogDataGraph::CDialogLogDataGraph(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataGraph)
{
    form_->setupUi(this);
    // Must follow setupUi, which creates the edits.
    pickers_ = {form_->id1050, form_->id1053, form_->id1052, form_->id1054};
    ConnectButtons();
    // The days a signed 32-bit Unix time can reach: it starts late on 13 December 1901, so the
    // first whole day is the 14th, and it ends on 19 January 2038.
    for (QDateTimeEdit *e : {form_->id1050, form_->id1052}) e->setDateRange(QDate(1901, 12, 14), QDate(2038, 1, 19));
    connect(form_->id1045, &QPushButton::clicked, this, [this] { OnAddSeries(); });
    connect(form_->id1046, &QPushButton::clicked, this, [this] { OnRemoveSeries(); });
    connect(form_->id1047, &QPushButton::clicked, this, [this] { OnMoveUp(); });
    connect(form_->id1048, &QPushButton::clicked, this, [this] { OnMoveDown(); });
    connect(form_->id1082, &QPushButton::clicked, this, [this] { OnChangeSeriesColour(); });
    connect(form_->id1084, &QPushButton::clicked, this, [this] { OnChangeAxisRange(); });
    connect(form_->id1085, &QPushButton::clicked, this, [this] { OnEditDescriptions(); });
    connect(form_->id1080, &QPushButton::clicked, this, [this] { SaveProfile(); });
    connect(form_->id1081, &QPushButton::clicked, this, [this] { OnDeleteProfile(); });
    // The activated signal reports a choice by the user, not setCurrentIndex, so filling the box
    // or applying a preset from code does not come back into these handlers.
    connect(form_->id1079, &QComboBox::activated, this, [this] { LoadProfile(); });
    connect(form_->id1051, &QComboBox::activated, this, [this](int index) { OnTimeRangeChanged(index); });
    // A switch between two radio buttons emits toggled for both; the handler reads the state of
    // the buttons afresh, so the second call changes nothing.
    for (QRadioButton *r : {form_->id1426, form_->id1427, form_->id1429})
        connect(r, &QRadioButton::toggled, this, [this] { OnAxisModeChanged(); });
    // Unlike activated, toggled also fires when a data exchange changes the box, so the handler
    // can run without a click.
    connect(form_->id2762, &QCheckBox::toggled, this, [this] { OnShowCurrentVariables(); });
    connect(form_->id3020, &QLineEdit::textChanged, this, [this](const QString &t) { OnFilterChange(t); });
    connect(form_->id1043, &QTreeWidget::itemDoubleClicked, this, [this] { OnAddSeries(); });
    connect(form_->id1044, &QTreeWidget::itemDoubleClicked, this, [this] { OnRemoveSeries(); });
    connect(form_->id1083, &QTreeWidget::itemDoubleClicked, this, [this] { OnChangeAxisRange(); });
    for (QTreeWidget *list : {form_->id1043, form_->id1044, form_->id1083})
        connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
}

CDialogLogDataGraph::~CDialogLogDataGraph() = default;

// ---- rows ----

QTreeWidgetItem *CDialogLogDataGraph::MakeRow(const GraphSeriesChoice &c)
{
    // The row belongs to no tree yet; the caller must add it to one or delete it.
    auto *row = new QTreeWidgetItem;
    QString display = QString::fromStdString(c.name);
    if (m_tables != nullptr) display = m_tables->DisplayName(c.name);
    row->setText(0, display);
    row->setIcon(0, style()->standardIcon(c.is_var != 0 ? QStyle::SP_ComputerIcon : QStyle::SP_FileIcon));
    // The raw name is kept beside the display name, because lookups in the database and in
    // m_series go by the raw one.
    row->setData(0, gdlg_name_role, QString::fromStdString(c.name));
    row->setData(0, gdlg_type_role, c.type);
    row->setData(0, gdlg_colour_role, c.colour);
    row->setData(0, gdlg_pos_role, c.pos);
    row->setData(0, gdlg_var_role, c.is_var);
    return row;
}

// The inverse of MakeRow. It returns a copy, which stays valid after the row has been moved or
// deleted.
GraphSeriesChoice CDialogLogDataGraph::RowChoice(const QTreeWidgetItem *row)
{
    GraphSeriesChoice c;
    c.name = row->data(0, gdlg_name_role).toString().toStdString();
    c.type = row->data(0, gdlg_type_role).toInt();
    c.colour = row->data(0, gdlg_colour_role).toUInt();
    c.pos = row->data(0, gdlg_pos_role).toInt();
    c.is_var = row->data(0, gdlg_var_role).toInt();
    return c;
}

void CDialogLogDataGraph::PaintRowColour(QTreeWidgetItem *row)
{
    row->setText(1, QString());
    // The colour is shown as the background of the empty second column.
    row->setBackground(1, gdlg_qcolor(row->data(0, gdlg_colour_role).toUInt()));
}

std::vector<GraphSeriesChoice> CDialogLogDataGraph::AvailableRows() const
{
    std::vector<GraphSeriesChoice> out;
    for (int i = 0; i < form_->id1043->topLevelItemCount(); ++i) out.push_back(RowChoice(form_->id1043->topLevelItem(i)));
    return out;
}

std::vector<GraphSeriesChoice> CDialogLogDataGraph::SelectedRows() const
{
    std::vector<GraphSeriesChoice> out;
    for (int i = 0; i < form_->id1044->topLevelItemCount(); ++i) out.push_back(RowChoice(form_->id1044->topLevelItem(i)));
    return out;
}

// ---- settings around ----

uint32_t CDialogLogDataGraph::Background() const
{
    // A negative m_background means none was given; then the configured colour counts, and 0
    // without a configuration.
    if (m_background >= 0) return static_cast<uint32_t>(m_background);
    const CClientConfig *cfg = GetClientConfig();
    return cfg != nullptr ? static_cast<uint32_t>(cfg->Get(client_cfg::kGraphBkColor)) : 0;
}

int64_t CDialogLogDataGraph::Now() const
{
    // A set m_clock replaces the system time for presets that depend on the present moment.
    return m_clock ? m_clock() : static_cast<int64_t>(sys_time_now());
}

// Proposes a colour for a series about to be added. It hands the picker the colours of the
// selected rows and m_series as well, since the series added by AddInitialNames are in m_series
// before they have rows. A comment series goes through PickCommentColour, which receives the same
// picker.
uint32_t CDialogLogDataGraph::PickColour(const std::string &name, int32_t type, int32_t is_var)
{
    const auto pick = [this] {
        std::vector<uint32_t> taken;
        for (const GraphSeriesChoice &c : SelectedRows()) taken.push_back(c.colour);
        return PickSeriesColour(false, taken, &m_series, Background(), m_random);
    };
    if (IsCommentSeries(name, type, is_var)) return CGraphModel::PickCommentColour(name, m_series, pick);
    return pick();
}

// ---- opening ----

void CDialogLogDataGraph::DoDataExchange(vqxw::data_exchange &dx)
{
    dx.text(form_->id2756, m_header);
    dx.text(form_->id2758, m_footer);
    dx.check(form_->id2763, m_showSeconds);
    dx.check(form_->id2762, showVariables_);
    if (dx.saving()) {
        // The mode is 0 when neither the fixed length (1) nor the fixed step (2) is checked; on
        // loading, an unknown value likewise falls back to the button of mode 0.
        m_axisMode = form_->id1427->isChecked() ? 1 : form_->id1429->isChecked() ? 2 : 0;
    } else {
        (m_axisMode == 1 ? form_->id1427 : m_axisMode == 2 ? form_->id1429 : form_->id1426)->setChecked(true);
    }
    dx.text(form_->id1428, m_axisLength, INT32_MIN, INT32_MAX);
    dx.text(form_->id1430, m_axisStep, INT32_MIN, INT32_MAX);
}

void CDialogLogDataGraph::OnInitDialog()
{
    // 1. The presets, the buttons, the lists.
    form_->id1051->clear();
    // Items are added in preset order, so the index in the box is the preset number;
    // OnTimeRangeChanged and ProfileSettings depend on that.
    for (int p = 0; p < gdlg_preset_count; ++p) form_->id1051->addItem(TimeRangePresetText(p));
    if (m_configMode) {
        form_->id1->setText(vqxw::load_string(vqxw::IDS_LOG_SETTINGS_OK));
        form_->id2->setText(vqxw::load_string(vqxw::IDS_LOG_SETTINGS_CANCEL));
    }
    for (QPushButton *b : {form_->id1045, form_->id1046, form_->id1047, form_->id1048, form_->id1082, form_->id1084})
        b->setEnabled(false);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    QTreeWidget *available = form_->id1043;
    available->setColumnCount(1);
    available->setHeaderLabels({vqxw::load_string(vqxw::IDS_LOG_VARS_COLUMN)});
    // The width may not be laid out yet, so the larger of the actual and minimum width is used,
    // and the column gets at least 100 pixels.
    available->setColumnWidth(0, std::max(std::max(available->width(), available->minimumWidth()) - bar, 100));
    QTreeWidget *selected = form_->id1044;
    selected->setColumnCount(2);
    selected->setHeaderLabels({vqxw::load_string(vqxw::IDS_LOG_VARS_COLUMN), vqxw::load_string(vqxw::IDS_LOG_GRAPH_COLOUR)});
    const int colour_width = QFontMetrics(selected->font()).horizontalAdvance(QStringLiteral(" XXXXX "));
    // "Kolor" as wide as " XXXXX ", "Zmienna" the rest.
    selected->header()->setStretchLastSection(false);
    selected->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    selected->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    selected->setColumnWidth(1, colour_width);
    (void)bar;
    QTreeWidget *axes = form_->id1083;
    axes->setColumnCount(4);
    axes->setHeaderLabels({vqxw::load_string(vqxw::IDS_LOG_GRAPH_AXIS), vqxw::load_string(vqxw::IDS_LOG_GRAPH_UNIT),
                           vqxw::load_string(vqxw::IDS_LOG_GRAPH_AXIS_MIN), vqxw::load_string(vqxw::IDS_LOG_GRAPH_AXIS_MAX)});
    // "Oś", "Jednostka" and "Min" a quarter each, "Max" the rest.
    const int quarter = std::max(axes->width(), axes->minimumWidth()) / 4;
    for (int c = 0; c < 3; ++c) axes->setColumnWidth(c, quarter);
    for (QTreeWidget *list : {available, selected}) list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    axes->setSelectionMode(QAbstractItemView::SingleSelection);
    for (QTreeWidget *list : {available, selected, axes}) {
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setRootIsDecorated(false);
    }

    // 2. The current variables are offered when the chart has one.
    showVariables_ = m_series.HasVariableSeries();
    // A source set by the caller stays. The default captures the site pointer itself, not the
    // dialog.
    if (!m_siteVariables) {
        CSite *site = m_site;
        m_siteVariables = [site] { return LogDataSiteVariables(site); };
    }

    // 3. The available list and the data times, under the lock.
    if (m_tables == nullptr || m_database == nullptr) {
        EndDialog(vqxw::IDCANCEL);
        return;
    }
    {
        // Held across the table list and both time queries, so they see one state of the database.
        // FillAvailableList takes the same kind of lock again inside, so it must allow nesting in
        // one thread.
        CLogDataTablesLock lock(*m_tables);
        if (!lock.locked()) {
            EndDialog(vqxw::IDCANCEL);
            return;
        }
        // No row is selected at this point, so nothing is left out as already taken.
        if (!FillAvailableList()) {
            m_tables->ShowDatabaseError(VQXDB_E_ARGUMENT);
            EndDialog(vqxw::IDCANCEL);
            return;
        }
        int32_t earliest = 0, latest = 0;
        int rc = GetEarliestDataTime(m_database, m_earliestBound, &earliest);
        // Asked after the first query succeeded, so the message below shows the code of the query
        // that failed first.
        if (rc == 0) rc = GetLatestDataTime(m_database, m_latestBound, &latest);
        if (rc != 0) {
            m_tables->ShowDatabaseError(rc);
            EndDialog(vqxw::IDCANCEL);
            return;
        }
        // The members are set after both queries succeeded.
        earliest_ = earliest;
        latest_ = latest;
    }

    // 4. The range.
    if (m_start == -1) m_start = earliest_;
    // -1 stands for a limit that was not given. Both limits must be settled before the start
    // preset is worked out from them and before the preset is applied.
    if (m_end == -1) m_end = latest_;
    form_->id3606->setText(vqxw::format_string(vqxw::IDS_LOG_GRAPH_RANGE, LogTimeText(earliest_), LogTimeText(latest_)));
    if (m_preset < 0 || m_preset >= gdlg_preset_count)
        m_preset = TimeRangeStartPreset(m_start, m_end, earliest_, latest_, Now());
    // ApplyTimeRangePreset resets the axis mode for presets 0 to 3. That is meant for a choice by
    // the user, so the mode the caller passed in is kept and put back.
    const int mode = m_axisMode;
    ApplyTimeRangePreset();
    m_axisMode = mode;

    // 5. The profiles.
    profiles_ = std::make_unique<CLogProfileChooser>(log_profile_kind::graph, form_->id1079, form_->id1081,
                                                     m_config != nullptr ? m_config : GetClientConfig());
    // Selecting the stored profile name does not load the profile: the settings passed in by the
    // caller stay in force.
    profiles_->Fill(m_site != nullptr ? LogDataSiteOwnName(m_site).toStdString() : std::string(), m_profileName);

    // 6. The initial names, 7. the rows of the series list.
    AddInitialNames();
    // Gives rows to the series already in m_series, both those from the caller and those
    // AddInitialNames has just added. They are matched by name, type and variable flag and passed
    // with add false, as they would otherwise be added twice. AvailableRows returns a copy, so
    // taking a row out of the tree does not disturb the loop.
    for (const CGraphSeries *s : m_series.Series()) {
        const std::string name = s->name;
        const int32_t type = s->table_type, var = s->variable;
        for (const GraphSeriesChoice &c : AvailableRows())
            if (c.name == name && c.type == type && c.is_var == var) {
                SelectSeries(name, type, var, s->order, s->owner_data, false);
                break;
            }
    }

    // 8. The fonts.
    GraphDefaultTitleFont(m_headerFont, font(), true);
    GraphDefaultTitleFont(m_footerFont, font(), false);

    // 9. The axes, the controls.
    RefreshAxisList();
    vqxw::dialog::OnInitDialog();
    EnableAxisEdits();
    UpdateButtons();
}

// Adds the series for the names a chart is opened with to m_series; OnInitDialog makes the rows
// afterwards. Value series come in the first pass and comment series in the second, so
// PickCommentColour sees the value series already in m_series.
void CDialogLogDataGraph::AddInitialNames()
{
    if (m_initialNames.empty()) return;
    const std::vector<GraphSeriesChoice> rows = AvailableRows();
    for (int pass = 0; pass < 2; ++pass) {
        const bool comments = pass == 1;
        const auto add = [&](const std::string &name, int32_t type) {
            if (IsCommentSeries(name, type, 0) != comments) return;
            m_series.AddSeries(m_site, m_database, name.c_str(), type, false, -1, PickColour(name, type, 0));
        };
        for (const std::string &entry : m_initialNames) {
            // A trailing slash makes the entry a prefix: "a/" takes "a/b" and "a/c/d" but leaves
            // out names that end in "/EVENT".
            if (!entry.empty() && entry.back() == '/') {
                for (const GraphSeriesChoice &r : rows)
                    if (r.is_var == 0 && r.name.compare(0, entry.size(), entry) == 0 &&
                        !(r.name.size() >= 6 && r.name.compare(r.name.size() - 6, 6, "/EVENT") == 0))
                        add(r.name, r.type);
                continue;
            }
            // For an entry "temp" the tables whose names begin with "temp_res" are added first,
            // then the table of type 2 named exactly "temp".
            const std::string older = entry + "_res";
            for (const GraphSeriesChoice &r : rows)
                if (r.is_var == 0 && r.name.compare(0, older.size(), older) == 0) add(r.name, r.type);
            for (const GraphSeriesChoice &r : rows)
                if (r.is_var == 0 && r.type == 2 && r.name == entry) add(r.name, r.type);
        }
    }
}

// ---- the lists ----

bool CDialogLogDataGraph::FillAvailableList()
{
    QTreeWidget *available = form_->id1043;
    // Painting is suspended during the rebuild and resumed on the failure path too.
    available->setUpdatesEnabled(false);
    available->clear();
    // Series in the selected list are not offered again. The variable flag is part of the
    // comparison, so a variable and a table of the same name are separate series.
    const std::vector<GraphSeriesChoice> selected = SelectedRows();
    const auto taken = [&](const std::string &name, int32_t type, int32_t var) {
        for (const GraphSeriesChoice &s : selected)
            if (s.name == name && s.type == type && s.is_var == var) return true;
        return false;
    };
    // The filter works on the display name, so the row is built first. A rejected row has no tree
    // to own it and must be deleted here.
    const auto offer = [&](const GraphSeriesChoice &c) {
        QTreeWidgetItem *row = MakeRow(c);
        if (SeriesPickerPasses(filter_, row->text(0)))
            available->addTopLevelItem(row);
        else
            delete row;
    };
    bool ok = true;
    {
        // The lock covers the reading of the tables and is released before the site variables are
        // asked for.
        CLogDataTablesLock lock(*m_tables);
        std::vector<log_table_item_t> tables;
        if (!lock.locked() || m_tables->Tables(&tables) != 0) {
            // On failure the list stays empty, and the variables are skipped as well. OnInitDialog
            // closes the dialog on that result; the later rebuilds ignore it.
            ok = false;
        } else {
            for (const log_table_item_t &t : tables) {
                if (t.type != VQXDB_TYPE_DATA && t.type != 15 && t.type != VQXDB_TYPE_TEXT) continue;
                if (!m_tables->CanRead(t.name)) continue;
                // The quantity is looked up for data tables; the other two accepted types are
                // offered whatever their info says.
                if (t.type == VQXDB_TYPE_DATA) {
                    const vqxdb_table_t *table = vqxdb_table_find(m_database, t.type, t.name.c_str());
                    if (table != nullptr && gdlg_position_quantity(gdlg_quantity(table->info))) continue;
                }
                if (taken(t.name, t.type, 0)) continue;
                // No colour and no position yet: SelectSeries replaces both when the row is
                // chosen.
                offer({t.name, t.type, 0xFFFFFFFFu, -1, 0});
            }
        }
    }
    if (ok && showVariables_ && m_siteVariables) {
        for (const log_site_variable_t &v : m_siteVariables()) {
            if (v.kind == 3 || v.kind == 4 || v.kind == 5) continue;
            const int32_t q = gdlg_quantity(v.info.c_str());
            if (q == 36 || gdlg_position_quantity(q)) continue;
            if (taken(v.name, 2, 1)) continue;
            // A variable is offered with type 2 and flag 1, and that pair identifies it in
            // m_series later.
            offer({v.name, 2, 0xFFFFFFFFu, -1, 1});
        }
    }
    available->setUpdatesEnabled(true);
    return ok;
}

bool CDialogLogDataGraph::IsCommentSeries(const std::string &name, int32_t type, int32_t is_var)
{
    // Tells whether a table holds comments: it is of the text type or its quantity is 1. A
    // variable is not one, and a missing table or a failed lock gives false, so the series is then
    // coloured like a value series.
    if (is_var != 0 || m_database == nullptr) return false;
    CLogDataLock lock(m_database);
    if (!lock.Lock()) return false;
    const vqxdb_table_t *t = vqxdb_table_find(m_database, type, name.c_str());
    return t != nullptr && (t->type == VQXDB_TYPE_TEXT || gdlg_quantity(t->info) == 1);
}

// Moves a row from the available to the selected list. A colour of 0xFFFFFFFF asks for one to be
// picked; add is false when m_series already holds the series. Without a matching row nothing
// happens, so a stored profile may name a table that is gone.
void CDialogLogDataGraph::SelectSeries(const std::string &name, int32_t type, int32_t is_var, int32_t pos,
                                       uint32_t colour, bool add)
{
    QTreeWidget *available = form_->id1043;
    for (int i = 0; i < available->topLevelItemCount(); ++i) {
        const GraphSeriesChoice c = RowChoice(available->topLevelItem(i));
        if (c.name != name || c.type != type || c.is_var != is_var) continue;
        const bool chosen = colour != 0xFFFFFFFFu;
        if (!chosen) colour = PickColour(name, type, is_var);
        // Taking the row out hands its ownership to this code and shifts the rows after it, which
        // is why the function returns after one match.
        QTreeWidgetItem *row = available->takeTopLevelItem(i);
        row->setData(0, gdlg_colour_role, colour);
        row->setData(0, gdlg_pos_role, pos);
        row->setSelected(false);
        PaintRowColour(row);
        form_->id1044->addTopLevelItem(row);
        if (add) m_series.AddSeries(m_site, m_database, name.c_str(), type, is_var != 0, pos, colour);
        // A new series can bring a new axis.
        RefreshAxisList();
        UpdateButtons();
        // Reached with this value when the picker found no colour; the user is then asked. It
        // comes last because ChooseSeriesColour needs both the row and the entry in m_series.
        if (colour == 0xFFFFFFFFu) ChooseSeriesColour(name, type, is_var);
        return;
    }
}

// Puts a series back into the available list and removes it from m_series. With remove false the
// original row stays and a clone is inserted instead; RemoveAllSelected uses that and clears the
// list at the end.
void CDialogLogDataGraph::DeselectSeries(const std::string &name, int32_t type, int32_t is_var, bool remove)
{
    QTreeWidget *selected = form_->id1044;
    for (int i = 0; i < selected->topLevelItemCount(); ++i) {
        const GraphSeriesChoice c = RowChoice(selected->topLevelItem(i));
        if (c.name != name || c.type != type || c.is_var != is_var) continue;
        QTreeWidgetItem *row = remove ? selected->takeTopLevelItem(i) : selected->topLevelItem(i)->clone();
        row->setSelected(false);
        row->setText(1, QString());
        // Undoes PaintRowColour, since the available list shows no colours.
        row->setBackground(1, QBrush());
        // Before the first row that sorts after it; names under "alarm/" after all others.
        QTreeWidget *available = form_->id1043;
        const QString text = row->text(0);
        // Judged by the raw name, not the translated text. With rows "a", "c" and "alarm/x", a new
        // "b" stops at "c"; a new "z" passes "c" and stops at the alarm row.
        const bool alarm = QString::fromStdString(name).startsWith(QStringLiteral("alarm/"));
        int at = 0;
        while (at < available->topLevelItemCount()) {
            const QTreeWidgetItem *other = available->topLevelItem(at);
            const bool other_alarm = other->data(0, gdlg_name_role).toString().startsWith(QStringLiteral("alarm/"));
            if (!alarm && other_alarm) break;
            // Rows of the other group are not compared by text, so an alarm row walks past the
            // ordinary ones. Equal texts keep the new row after the old.
            if (alarm == other_alarm && QString::compare(other->text(0), text, Qt::CaseInsensitive) > 0) break;
            ++at;
        }
        available->insertTopLevelItem(at, row);
        m_series.RemoveSeries(name.c_str(), type, is_var != 0);
        // Removing the last series of an axis can make the axis disappear, and its row must go
        // before its stored address is used again.
        RefreshAxisList();
        UpdateButtons();
        return;
    }
}

void CDialogLogDataGraph::RemoveAllSelected()
{
    // Iterates over a copy of the choices; the rows themselves are deleted in one go afterwards.
    for (const GraphSeriesChoice &c : SelectedRows()) DeselectSeries(c.name, c.type, c.is_var, false);
    form_->id1044->clear();
}

void CDialogLogDataGraph::OnAddSeries()
{
    QTreeWidget *available = form_->id1043;
    available->setUpdatesEnabled(false);
    // A move shifts the rows, so the search for a selected row starts again from the top after
    // each one.
    for (;;) {
        QTreeWidgetItem *first = nullptr;
        for (int i = 0; i < available->topLevelItemCount() && first == nullptr; ++i)
            if (available->topLevelItem(i)->isSelected()) first = available->topLevelItem(i);
        if (first == nullptr) break;
        const GraphSeriesChoice c = RowChoice(first);
        const int before = available->topLevelItemCount();
        SelectSeries(c.name, c.type, c.is_var, -1, 0xFFFFFFFFu, true);
        // If the row did not move, it is deselected; otherwise the loop would find it again and
        // not end.
        if (available->topLevelItemCount() == before) first->setSelected(false);
    }
    available->setUpdatesEnabled(true);
    // After a change by hand the settings no longer match the chosen profile.
    ClearProfileSelection();
    // The rebuild restores the regular order and applies the filter to the rows that remain.
    FillAvailableList();
    UpdateButtons();
}

void CDialogLogDataGraph::OnRemoveSeries()
{
    QTreeWidget *selected = form_->id1044;
    for (;;) {
        QTreeWidgetItem *first = nullptr;
        for (int i = 0; i < selected->topLevelItemCount() && first == nullptr; ++i)
            if (selected->topLevelItem(i)->isSelected()) first = selected->topLevelItem(i);
        if (first == nullptr) break;
        const GraphSeriesChoice c = RowChoice(first);
        // Takes the selected row out of the list, so the search runs out of selected rows.
        DeselectSeries(c.name, c.type, c.is_var, true);
    }
    ClearProfileSelection();
    // DeselectSeries inserts a row whatever the filter says; rebuilding hides those that do not
    // pass.
    FillAvailableList();
    UpdateButtons();
}

void CDialogLogDataGraph::OnMoveUp()
{
    // Changes the order of the rows alone; m_series follows in OnOK.
    SeriesPickerMove(form_->id1044, true);
    UpdateButtons();
}

void CDialogLogDataGraph::OnMoveDown()
{
    SeriesPickerMove(form_->id1044, false);
    UpdateButtons();
}

void CDialogLogDataGraph::UpdateButtons()
{
    const int from = static_cast<int>(form_->id1043->selectedItems().size());
    const int to = static_cast<int>(form_->id1044->selectedItems().size());
    const int axes = static_cast<int>(form_->id1083->selectedItems().size());
    form_->id1045->setEnabled(from > 0);
    form_->id1046->setEnabled(to > 0);
    form_->id1047->setEnabled(to > 0);
    form_->id1048->setEnabled(to > 0);
    // The colour and the axis range are edited one at a time, while adding, removing and moving
    // work on several rows.
    form_->id1082->setEnabled(to == 1);
    form_->id1084->setEnabled(axes == 1);
}

void CDialogLogDataGraph::OnShowCurrentVariables()
{
    showVariables_ = form_->id2762->isChecked();
    // The toggled signal can come from a data exchange, so the tables are checked before the list
    // is rebuilt.
    if (m_tables != nullptr) FillAvailableList();
    UpdateButtons();
}

void CDialogLogDataGraph::OnFilterChange(const QString &text)
{
    // Normalised before the comparison: adding a space after "temp" gives "TEMP" again, and the
    // list is not rebuilt.
    const QString filter = text.toUpper().trimmed();
    if (filter == filter_) return;
    filter_ = filter;
    if (m_tables != nullptr) FillAvailableList();
    UpdateButtons();
}

// ---- colours and axes ----

void CDialogLogDataGraph::OnChangeSeriesColour()
{
    // Takes the first selected row and returns; the button is enabled for exactly one.
    for (QTreeWidgetItem *row : form_->id1044->selectedItems()) {
        const GraphSeriesChoice c = RowChoice(row);
        ChooseSeriesColour(c.name, c.type, c.is_var);
        return;
    }
}

void CDialogLogDataGraph::ChooseSeriesColour(const std::string &name, int32_t type, int32_t is_var)
{
    QTreeWidget *selected = form_->id1044;
    for (int i = 0; i < selected->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = selected->topLevelItem(i);
        const GraphSeriesChoice c = RowChoice(row);
        if (c.name != name || c.type != type || c.is_var != is_var) continue;
        // Starts from the colour in m_series. An accepted colour is written both there and into
        // the row, because the chart is drawn from the one and profiles are saved from the other.
        // Cancelling changes neither.
        QColorDialog box(gdlg_qcolor(m_series.GetSeriesOwnerData(name.c_str(), type, is_var != 0)), this);
        if (vqxw::run_modal(box) != QDialog::Accepted) return;
        const uint32_t colour = gdlg_colorref(box.currentColor());
        m_series.SetSeriesOwnerData(name.c_str(), type, is_var != 0, colour);
        row->setData(0, gdlg_colour_role, colour);
        PaintRowColour(row);
        selected->viewport()->update();
        return;
    }
}

// Brings the axis list in line with m_series without rebuilding it, so rows that remain keep their
// selection. A row knows its axis by address.
void CDialogLogDataGraph::RefreshAxisList()
{
    QTreeWidget *list = form_->id1083;
    const std::vector<CGraphAxis *> &axes = m_series.Axes();
    // Backwards, because taking a row out shifts those after it. The stored address is compared
    // and not followed here, as the axis behind it may already be deleted.
    for (int i = list->topLevelItemCount() - 1; i >= 0; --i) {
        const auto *axis = reinterpret_cast<CGraphAxis *>(list->topLevelItem(i)->data(0, gdlg_axis_role).value<quintptr>());
        if (std::find(axes.begin(), axes.end(), axis) == axes.end()) delete list->takeTopLevelItem(i);
    }
    for (CGraphAxis *axis : axes) {
        QTreeWidgetItem *row = nullptr;
        for (int i = 0; i < list->topLevelItemCount() && row == nullptr; ++i)
            if (list->topLevelItem(i)->data(0, gdlg_axis_role).value<quintptr>() == reinterpret_cast<quintptr>(axis))
                row = list->topLevelItem(i);
        if (row == nullptr) {
            row = new QTreeWidgetItem;
            row->setData(0, gdlg_axis_role, QVariant::fromValue(reinterpret_cast<quintptr>(axis)));
            row->setText(0, QString::fromStdString(axis->quantity_name));
            row->setText(1, QString::fromStdString(axis->unit_name));
            list->addTopLevelItem(row);
        }
        // The shown range in the user's unit and decimals, from the stored one.
        CGraphModel::ConvertAxisRange(axis);
        // For a manual range the stored integer is shown with its decimals in use: 125 with one
        // decimal stands for 12.5.
        if (axis->auto_range != 0) {
            row->setText(2, QStringLiteral("auto"));
            row->setText(3, QStringLiteral("auto"));
        } else {
            row->setText(2, gdlg_fixed(axis->shown_min, axis->decimals_in_use));
            row->setText(3, gdlg_fixed(axis->shown_max, axis->decimals_in_use));
        }
    }
}

void CDialogLogDataGraph::OnChangeAxisRange()
{
    const QList<QTreeWidgetItem *> rows = form_->id1083->selectedItems();
    // A double click leads here as well, without passing the enabled state of the button.
    if (rows.size() != 1) return;
    auto *axis = reinterpret_cast<CGraphAxis *>(rows.front()->data(0, gdlg_axis_role).value<quintptr>());
    const std::vector<CGraphAxis *> &axes = m_series.Axes();
    // The address is looked up among the current axes before it is followed.
    if (std::find(axes.begin(), axes.end(), axis) == axes.end()) return;
    CDialogLogDataGraphAxisRange box(this);
    box.m_axisName = QString::fromStdString(axis->quantity_name);
    box.m_unit = QString::fromStdString(axis->unit_name);
    box.m_auto = axis->auto_range != 0;
    box.m_min = axis->shown_min;
    box.m_max = axis->shown_max;
    box.m_decimals = axis->decimals_in_use;
    if (box.DoModal() != vqxw::IDOK) return;
    // The dialog works in the shown scale, while the chart keeps the view range. Both are set,
    // because RefreshAxisList recomputes the shown limits from the view limits and would otherwise
    // bring the old ones back.
    axis->auto_range = box.m_auto ? 1 : 0;
    axis->shown_min = box.m_min;
    axis->shown_max = box.m_max;
    axis->view_min = gdlg_to_view(*axis, box.m_min);
    axis->view_max = gdlg_to_view(*axis, box.m_max);
    RefreshAxisList();
}

void CDialogLogDataGraph::OnEditDescriptions()
{
    // Fetches what was typed first; otherwise the description dialog would start from old texts,
    // and the final UpdateData(false) would overwrite the edits with old members.
    UpdateData(true);
    CDialogLogDataGraphDesc box(this);
    box.m_header = m_header;
    box.m_footer = m_footer;
    box.m_headerPrintOnly = m_headerPrintOnly;
    box.m_footerPrintOnly = m_footerPrintOnly;
    box.m_headerFont = m_headerFont;
    box.m_footerFont = m_footerFont;
    if (box.DoModal() != vqxw::IDOK) return;
    m_header = box.m_header;
    m_footer = box.m_footer;
    m_headerPrintOnly = box.m_headerPrintOnly;
    m_footerPrintOnly = box.m_footerPrintOnly;
    m_headerFont = box.m_headerFont;
    m_footerFont = box.m_footerFont;
    UpdateData(false);
}

// ---- time range ----

void CDialogLogDataGraph::ApplyTimeRangePreset()
{
    // Computes the range of m_preset and shows it in the pickers; m_start and m_end go in as the
    // given range and are not changed. Since the data exchange below writes the members over the
    // controls, a caller that wants to keep typed values must call UpdateData(true) before.
    const time_range_t r = TimeRangePresetRange(m_preset, earliest_, latest_, m_start, m_end, Now());
    // Presets 0 to 3 go back to axis mode 0.
    if (m_preset >= 0 && m_preset <= 3) m_axisMode = 0;
    form_->id1051->setCurrentIndex(m_preset);
    SetPicked(false, r.start);
    SetPicked(true, r.end);
    pickers_.Enable(m_preset);
    UpdateData(false);
    EnableAxisEdits();
}

void CDialogLogDataGraph::OnTimeRangeChanged(int index)
{
    if (index < 0) return;
    // Saves the typed values before ApplyTimeRangePreset reloads the controls.
    UpdateData(true);
    m_preset = index;
    ApplyTimeRangePreset();
    ClearProfileSelection();
}

void CDialogLogDataGraph::OnAxisModeChanged()
{
    m_axisMode = form_->id1427->isChecked() ? 1 : form_->id1429->isChecked() ? 2 : 0;
    EnableAxisEdits();
}

void CDialogLogDataGraph::EnableAxisEdits()
{
    // The length belongs to mode 1 and the step to mode 2; in mode 0 both edits are off.
    form_->id1428->setEnabled(m_axisMode == 1);
    form_->id1430->setEnabled(m_axisMode == 2);
}

// ---- profiles ----

void CDialogLogDataGraph::ClearProfileSelection()
{
    // The chooser does not exist until OnInitDialog has reached the profiles.
    if (profiles_) profiles_->ClearProfileSelection();
}

// Collects the settings for a stored profile. The range and the series are read from the controls,
// the texts and flags from the members, so UpdateData(true) must have run before, as it does in
// SaveProfile.
graph_profile_settings_t CDialogLogDataGraph::ProfileSettings()
{
    graph_profile_settings_t s;
    // A box without a selection gives -1, stored as preset 0.
    s.preset = static_cast<uint32_t>(std::max(form_->id1051->currentIndex(), 0));
    // The time is stored unsigned; SaveProfile has refused negative values by then.
    s.start = static_cast<uint32_t>(Picked(false));
    s.end = static_cast<uint32_t>(Picked(true));
    s.show_seconds = m_showSeconds ? 1 : 0;
    s.header = {m_header.toStdString(), m_headerPrintOnly ? 1 : 0, m_headerFont};
    s.footer = {m_footer.toStdString(), m_footerPrintOnly ? 1 : 0, m_footerFont};
    for (const GraphSeriesChoice &c : SelectedRows()) s.series.push_back({c.name, c.type, c.is_var, c.colour, c.pos});
    // The axes are stored by quantity name and in the view scale, so the limits do not depend on
    // the unit the user has chosen for display.
    for (const CGraphAxis *a : m_series.Axes())
        s.axes.push_back({a->quantity_name, static_cast<uint32_t>(a->auto_range), a->view_min, a->view_max});
    return s;
}

void CDialogLogDataGraph::SaveProfile()
{
    if (!profiles_) return;
    UpdateData(true);
    if (Picked(false) < 0 || Picked(true) < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_REPORT_RANGE_ERROR), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    // The settings are gathered when the chooser calls back, not before.
    profiles_->Save(this, [this] { return GraphProfileWrite(std::string(), ProfileSettings()); });
}

void CDialogLogDataGraph::OnDeleteProfile()
{
    // Without a deletion the dialog stays as it is.
    if (!profiles_ || !profiles_->Delete(this)) return;
    // The series and the time range start again: no selection, the data's default preset.
    RemoveAllSelected();
    m_preset = DefaultTimeRangePresetAt(earliest_, latest_, Now());
    ApplyTimeRangePreset();
    FillAvailableList();
    UpdateButtons();
}

// Replaces the dialog's settings with those of the chosen profile. The order matters: the range
// before the preset, the series before the axes, the rebuild of the available list at the end.
void CDialogLogDataGraph::LoadProfile()
{
    if (!profiles_) return;
    log_profile_t profile;
    if (!profiles_->LoadSelected(&profile)) return;
    // The axis length and step are not part of a profile; saving the controls first keeps what the
    // user typed there when the members are loaded back.
    UpdateData(true);
    graph_profile_settings_t s;
    // The current fonts go in first, so a font the reader does not set keeps its present value.
    s.header.font = m_headerFont;
    s.footer.font = m_footerFont;
    GraphProfileRead(profile, &s);
    // The selection is replaced by the profile's series: the rows selected before come back
    // into the available list (kept there until the rebuild at the end, whatever the filter).
    RemoveAllSelected();
    // A number outside the known presets becomes preset 1; the cast makes values above INT32_MAX
    // negative, so they fail the same test.
    m_preset = static_cast<int>(s.preset) >= 0 && static_cast<int>(s.preset) < gdlg_preset_count ? static_cast<int>(s.preset) : 1;
    // Set before the preset is applied, because the range computation receives them.
    m_start = s.start;
    m_end = s.end;
    ApplyTimeRangePreset();
    m_showSeconds = s.show_seconds != 0;
    m_header = QString::fromStdString(s.header.text);
    m_footer = QString::fromStdString(s.footer.text);
    m_headerPrintOnly = s.header.print_only != 0;
    m_footerPrintOnly = s.footer.print_only != 0;
    m_headerFont = s.header.font;
    m_footerFont = s.footer.font;
    // The series go first, since the axes searched below belong to m_series and come with its
    // series.
    for (const graph_profile_series_t &r : s.series)
        SelectSeries(r.name, r.type, r.is_var, r.pos, r.color, true);
    // A stored axis is matched by quantity name; one without a counterpart among the present
    // series is skipped.
    for (const graph_profile_axis_t &a : s.axes) {
        for (CGraphAxis *axis : m_series.Axes()) {
            if (axis->quantity_name != a.name) continue;
            axis->auto_range = static_cast<int32_t>(a.automatic);
            axis->view_min = a.min;
            axis->view_max = a.max;
            // The stored range is shown in the user's unit, as the chart shows it.
            CGraphModel::ConvertAxisRange(axis);
            break;
        }
    }
    UpdateData(false);
    EnableAxisEdits();
    // SelectSeries has already refreshed the list, but with the ranges from before the profile's
    // limits were set.
    RefreshAxisList();
    FillAvailableList();
    UpdateButtons();
}

// ---- closing ----

void CDialogLogDataGraph::OnOK()
{
    if (form_->id1044->topLevelItemCount() == 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_VARS_NONE_CHOSEN), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    // A negative value means a picker has no usable time; nothing has been stored yet, and the
    // dialog stays open.
    const int64_t start = Picked(false), end = Picked(true);
    if (start < 0 || end < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_HISTOGRAM_SHOW_DATE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    m_start = start;
    m_end = end;
    const std::vector<GraphSeriesChoice> rows = SelectedRows();
    if (m_site != nullptr) {
        std::vector<log_cache_request_t> requests;
        // Variables have no table to fetch, so they are left out; a chart of variables alone skips
        // the cache update altogether.
        for (const GraphSeriesChoice &c : rows)
            if (c.is_var == 0)
                requests.push_back({c.type, c.name, static_cast<int32_t>(m_start), static_cast<int32_t>(m_end)});
        // A result of 0 keeps the dialog open with its choices intact.
        if (!requests.empty() && LogDataUpdateCache(m_site, requests, true, true, this, true) == 0) return;
    }
    // Carries the order of the rows over to m_series. Going upwards from index 0 places a series
    // after those already settled.
    for (size_t i = 0; i < rows.size(); ++i)
        m_series.MoveSeries(rows[i].name.c_str(), rows[i].type, rows[i].is_var != 0, static_cast<int32_t>(i));
    for (CGraphSeries *s : m_series.Series()) {
        if (s->variable != 0) continue;
        // The state starts as the end of the range and is lowered when the table ends earlier:
        // with an end of 2000 and a newest record at 1500 it becomes 1500. An empty table (0), a
        // failed lock or a read error leaves the end.
        s->state = static_cast<int32_t>(m_end);
        // Taken anew for each series, so the database is released between tables.
        CLogDataLock lock(m_database);
        if (!lock.Lock()) continue;
        vqxdb_table_t *t = vqxdb_table_find(m_database, s->table_type, s->name.c_str());
        if (t == nullptr) continue;
        int32_t newest = 0;
        if (const int rc = vqxdb_table_get_time_max(m_database, t, &newest); rc != 0) {
            m_tables->ShowDatabaseError(rc);
            continue;
        }
        if (newest > 0 && newest < m_end) s->state = newest;
    }
    // A rejected value keeps the dialog open; the changes made above stay in the dialog's own copy
    // of the series.
    if (!UpdateData(true)) return;
    if (profiles_) m_profileName = profiles_->ResultName();
    EndDialog(vqxw::IDOK);
}

void CDialogLogDataGraph::OnDestroy()
{
    form_->id1043->clear();
    form_->id1044->clear();
}

// ---- the callers ----

bool LogDataGraphSettingsDialog(QWidget *parent, CSite *site, vqxdb_t *database, bool config_mode,
                                log_graph_settings_t &settings, CGraphSeriesList &series)
{
    // Runs the settings dialog on copies of the caller's settings and series. The dialog keeps a
    // pointer to this object, which is declared before it and so outlives it.
    CLogDataTablesOfDb tables(database);
    tables.can_read = [site](const std::string &name) {
        return LogDataTableVisible(site, VQXDB_TYPE_DATA, name.c_str());
    };
    tables.display_name = [site](const std::string &name) { return LogDataDisplayName(site, name.c_str()); };
    tables.show_error = [database](int code) { CDocLogData::ShowDatabaseError(database, code, QString()); };
    CDialogLogDataGraph box(parent);
    box.m_site = site;
    box.m_database = database;
    box.m_tables = &tables;
    box.m_series.CopyFrom(series);
    box.m_initialNames = settings.initial_names;
    box.m_preset = settings.preset;
    box.m_start = settings.start;
    box.m_end = settings.end;
    box.m_earliestBound = settings.earliest_bound;
    box.m_latestBound = settings.latest_bound;
    box.m_axisMode = settings.axis_mode;
    box.m_axisStep = settings.axis_step;
    box.m_axisLength = settings.axis_length;
    box.m_header = QString::fromStdString(settings.header.text);
    box.m_footer = QString::fromStdString(settings.footer.text);
    box.m_headerPrintOnly = settings.header.print_only != 0;
    box.m_footerPrintOnly = settings.footer.print_only != 0;
    box.m_headerFont = settings.header.font;
    box.m_footerFont = settings.footer.font;
    box.m_showSeconds = settings.show_seconds != 0;
    box.m_configMode = config_mode;
    box.m_profileName = QString::fromStdString(settings.profile_name);
    // Cancelling leaves both settings and series untouched. The two bounds and the initial names
    // are input alone and are not written back.
    if (box.DoModal() != vqxw::IDOK) return false;
    series.CopyFrom(box.m_series);
    settings.preset = box.m_preset;
    settings.start = box.m_start;
    settings.end = box.m_end;
    settings.axis_mode = box.m_axisMode;
    settings.axis_step = box.m_axisStep;
    settings.axis_length = box.m_axisLength;
    settings.header = {box.m_header.toStdString(), box.m_headerPrintOnly ? 1 : 0, box.m_headerFont};
    settings.footer = {box.m_footer.toStdString(), box.m_footerPrintOnly ? 1 : 0, box.m_footerFont};
    settings.show_seconds = box.m_showSeconds ? 1 : 0;
    settings.profile_name = box.m_profileName.toStdString();
    return true;
}

// Edits the settings of an existing chart. The dialog gets the chart's present state, and the
// chart is touched after the user accepted.
bool LogDataGraphConfigure(QWidget *parent, CGraphModel &chart)
{
    log_graph_settings_t s;
    // The chart's time modes are the presets' numbers.
    s.preset = chart.m_timeMode >= 0 && chart.m_timeMode < gdlg_preset_count ? chart.m_timeMode : 1;
    s.start = chart.m_dataStart;
    s.end = chart.m_dataEnd;
    s.earliest_bound = chart.m_lowerBound;
    s.latest_bound = chart.m_upperBound;
    s.axis_mode = chart.m_windowKind;
    // The chart keeps seconds and the dialog minutes: 7200 becomes 120. A value of 0 leaves the
    // default of the settings.
    if (chart.m_fixedStep > 0) s.axis_step = chart.m_fixedStep / 60;
    if (chart.m_fixedSpan > 0) s.axis_length = chart.m_fixedSpan / 60;
    s.header = chart.m_header;
    s.footer = chart.m_footer;
    s.show_seconds = chart.m_relativeTime;
    CGraphSeriesList series;
    series.CopyFrom(chart.m_series);
    if (!LogDataGraphSettingsDialog(parent, chart.m_site, chart.m_database, true, s, series)) return false;
    // The worker threads are stopped before the series they may be using are replaced; Reload then
    // starts from the new settings.
    chart.StopLoadThread();
    chart.StopLiveThread();
    LogDataGraphApplySettings(chart, s, series);
    chart.Reload();
    chart.Invalidate();
    return true;
}

void LogDataGraphApplySettings(CGraphModel &chart, const log_graph_settings_t &s, const CGraphSeriesList &series)
{
    // Keeps drawing out while the fields change, so it cannot see new series with an old range.
    std::lock_guard<std::recursive_mutex> guard(chart.m_drawLock);
    chart.m_series.CopyFrom(series);
    chart.m_dataStart = static_cast<int32_t>(s.start);
    chart.m_dataEnd = static_cast<int32_t>(s.end);
    chart.m_timeMode = s.preset;
    chart.m_windowKind = s.axis_mode;
    // The value that does not belong to the mode is cleared. Mode 1 with 120 minutes gives a span
    // of 7200 seconds and a step of 0; mode 0 clears both.
    chart.m_fixedSpan = s.axis_mode == 1 ? s.axis_length * 60 : 0;
    chart.m_fixedStep = s.axis_mode == 2 ? s.axis_step * 60 : 0;
    chart.m_header = s.header;
    chart.m_footer = s.footer;
    chart.m_relativeTime = s.show_seconds;
}

bool LogDataGraphOpenSettings(QWidget *parent, CSite *site, vqxdb_t *database,
                              const std::vector<std::string> &names, CGraphModel &chart)
{
    // Starts from default settings and an empty series list, so the names decide the initial
    // choice. The chart is changed after OK, and loading its data is left to the caller.
    log_graph_settings_t s;
    s.initial_names = names;
    CGraphSeriesList series;
    if (!LogDataGraphSettingsDialog(parent, site, database, false, s, series)) return false;
    LogDataGraphApplySettings(chart, s, series);
    return true;
}

#include "moc_log_graph_dialog.cpp"
