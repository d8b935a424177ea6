/*
 * Lets the user choose the series, time range and profile of a map, and checks the choice before
 * it goes back to the caller. The choice is held twice, as rows of picker_ and as entries of
 * m_series, and the handlers that add, remove, load or delete change both. Times go from the
 * pickers into from_ and to_ through ReadTimeControls and back through ApplyTimeSpan, so a handler
 * that keeps the picked times reads first. Opening starts with the catalogue, since the defaults
 * need the data's start and end. OnOK fits m_series to the rows and their order and writes the
 * results.
 */
#include "logdata/log_map_dialog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/sys/time.h"
#include "controls/client_config.h"
#include "logdata/log_pickers.h"
#include "logdata/log_profile_dialog.h"
#include "logdata/log_report_settings.h"
#include "logdata/log_series_picker.h"
#include "logdata/log_tables.h"
#include "logdata/log_time_range.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_map_dialog.h"

namespace {

// The catalogue's error while the dialog opens, as the document's box shows it.
// The table types a map offers: histories, alarm periods, texts.
constexpr int32_t mapdlg_history = 2;
constexpr int32_t mapdlg_periods = 15;
constexpr int32_t mapdlg_texts = 17;

bool mapdlg_begins(const std::string &text, const std::string &prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool mapdlg_ends(const std::string &text, const std::string &suffix)
{
    // The size test has to come first: with a text shorter than the suffix the subtraction would
    // wrap and compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string mapdlg_unsigned(int64_t v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(static_cast<uint32_t>(v)));
    return text;
}

} // namespace

CDialogLogDataMap::CDialogLogDataMap(QWidget *parent) : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataMap)
{
    form_->setupUi(this);
    pickers_ = {form_->id3628, form_->id3629, form_->id3630, form_->id3631};
    picker_ = std::make_unique<CLogSeriesPicker>(form_->id3640, form_->id3641, form_->id3642, form_->id3643,
                                                 form_->id3644, form_->id3645);
    picker_->types = {mapdlg_history, mapdlg_periods, mapdlg_texts};
    picker_->match_type = true;
    ConnectButtons();
    for (QDateTimeEdit *e : {form_->id3628, form_->id3630}) e->setDateRange(QDate(1970, 1, 1), QDate(2038, 1, 19));
    connect(form_->id3642, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(form_->id3643, &QPushButton::clicked, this, [this] { OnRemove(); });
    // Up and down change the rows and not m_series; OnOK brings m_series into the row order at the
    // end. Adding and removing go through OnAdd and OnRemove because they have to change both.
    connect(form_->id3644, &QPushButton::clicked, this, [this] { picker_->MoveUp(); });
    connect(form_->id3645, &QPushButton::clicked, this, [this] { picker_->MoveDown(); });
    connect(form_->id3640, &QTreeWidget::itemDoubleClicked, this, [this] { OnAdd(); });
    connect(form_->id3641, &QTreeWidget::itemDoubleClicked, this, [this] { OnRemove(); });
    connect(form_->id3640, &QTreeWidget::itemSelectionChanged, this, [this] { picker_->UpdateButtons(); });
    connect(form_->id3641, &QTreeWidget::itemSelectionChanged, this, [this] { picker_->UpdateButtons(); });
    connect(form_->id3020, &QLineEdit::textChanged, this, [this](const QString &t) { OnFilterChange(t); });
    connect(form_->id3649, &QComboBox::activated, this, [this] { LoadProfile(); });
    connect(form_->id3650, &QPushButton::clicked, this, [this] { SaveProfile(); });
    connect(form_->id3651, &QPushButton::clicked, this, [this] { OnDeleteProfile(); });
    connect(form_->id3652, &QComboBox::activated, this, [this](int index) { OnSpanChanged(index); });
}

// Defined here because unique_ptr members point to types that the header only declares, and
// deleting them needs the full types.
CDialogLogDataMap::~CDialogLogDataMap() = default;

int64_t CDialogLogDataMap::Now() const
{
    return m_clock != nullptr ? m_clock() : static_cast<int64_t>(sys_time_now());
}

bool CDialogLogDataMap::ReadDataRange()
{
    // The start is the oldest history sample unless a text is older; the end the newer of the
    // newest history sample and the newest text.
    int64_t start = data_start_, end = data_end_;
    const bool read = LogDataTimeSpan(*m_tables, &start, &end);
    data_start_ = static_cast<int32_t>(start);
    data_end_ = static_cast<int32_t>(end);
    return read;
}

void CDialogLogDataMap::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id3652->clear();
    for (int kind = 0; kind < kTimeRangePresetCount; ++kind) form_->id3652->addItem(TimeRangePresetText(kind));
    if (m_from_pane) {
        form_->id1->setText(vqxw::load_string(vqxw::IDS_LOG_SETTINGS_OK));
        form_->id2->setText(vqxw::load_string(vqxw::IDS_LOG_SETTINGS_CANCEL));
    }
    // Open gets ReadDataRange as a callback, which sets data_start_ and data_end_. The defaults
    // below rest on them, so nothing that uses the data's range may move above this call.
    if (!picker_->Open(m_tables, [this] { return ReadDataRange(); })) {
        EndDialog(vqxw::IDCANCEL);
        return;
    }
    from_ = m_from == -1 ? data_start_ : m_from;
    to_ = m_to == -1 ? data_end_ : m_to;
    // A valid span from the caller wins; otherwise the whole data gets kDefaultSpan and another
    // range gets 1. With data of 1000 to 9000, m_from 2000 and m_to -1 give 2000 to 9000 and span
    // 1.
    span_ = m_span >= 0 && m_span < kTimeRangePresetCount ? m_span
            : from_ == data_start_ && to_ == data_end_    ? kDefaultSpan
                                                          : 1;
    ApplyTimeSpan();

    CClientConfig *config = m_config != nullptr ? m_config : GetClientConfig();
    if (config != nullptr) {
        profiles_ = std::make_unique<CLogProfileChooser>(log_profile_kind::map, form_->id3649, form_->id3651, config);
        if (m_clock != nullptr) {
            int64_t (*clock)() = m_clock;
            profiles_->clock = [clock] { return static_cast<std::time_t>(clock()); };
        }
    } else {
        // Without a configuration profiles_ stays null, which is why the profile methods test it.
        for (QWidget *w : {static_cast<QWidget *>(form_->id3649), static_cast<QWidget *>(form_->id3650),
                           static_cast<QWidget *>(form_->id3651)})
            w->setEnabled(false);
    }

    // Preselect extends m_series and SelectSeriesRows then asks for a row for each entry, so the
    // caller's own series and the preselected ones take the same way. The other order would leave
    // the preselected ones without rows.
    Preselect();
    SelectSeriesRows();
    FillAvailable();
    if (profiles_) profiles_->Fill(m_site_name, m_profile);
}

// An entry ending in a slash takes each available table under that prefix except names ending in
// /EVENT: bus/ takes bus/speed but not bus/EVENT. Another entry takes the available tables that
// begin with the entry plus _res, then the entry itself as a history, without checking that it is
// available; OnOK drops it if it got no row.
void CDialogLogDataMap::Preselect()
{
    for (const std::string &entry : m_preselection) {
        const std::vector<SeriesChoice> available = picker_->Available();
        if (mapdlg_ends(entry, "/")) {
            for (const SeriesChoice &row : available)
                if (mapdlg_begins(row.name, entry) && !mapdlg_ends(row.name, "/EVENT"))
                    m_series.AddSeries(m_site, m_database, row.name.c_str(), row.type, -1);
            continue;
        }
        for (const SeriesChoice &row : available)
            if (mapdlg_begins(row.name, entry + "_res"))
                m_series.AddSeries(m_site, m_database, row.name.c_str(), row.type, -1);
        m_series.AddSeries(m_site, m_database, entry.c_str(), mapdlg_history, -1);
    }
}

void CDialogLogDataMap::SelectSeriesRows()
{
    // The dialog's series in their list order become the chosen rows.
    for (const CMapSeries *s : m_series.Series()) picker_->SelectSeries(s->name, s->table_type, s->order);
}

void CDialogLogDataMap::FillAvailable()
{
    const int rc = picker_->FillAvailableList();
    if (rc != 0 && rc != -1) m_tables->ShowDatabaseError(rc);
    picker_->UpdateButtons();
}

void CDialogLogDataMap::ShowError(unsigned message)
{
    vqxw::message_box(this, vqxw::load_string(message), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

// Writes the range of span_ to the pickers but leaves from_ and to_ as they are, so these can
// differ from the shown times until ReadTimeControls runs.
void CDialogLogDataMap::ApplyTimeSpan()
{
    const time_range_t r = TimeRangePresetRange(span_, data_start_, data_end_, from_, to_, Now());
    form_->id3652->setCurrentIndex(span_);
    SetPicked(false, r.start);
    SetPicked(true, r.end);
    pickers_.Enable(span_);
}

void CDialogLogDataMap::ReadTimeControls()
{
    from_ = LogPickerRead32(form_->id3628, form_->id3629);
    to_ = LogPickerRead32(form_->id3630, form_->id3631);
}

void CDialogLogDataMap::OnSpanChanged(int index)
{
    if (index < 0) return;
    span_ = index;
    // Reading comes before applying, or the ends the user picked would be overwritten from the
    // older from_ and to_.
    ReadTimeControls();
    ApplyTimeSpan();
    ClearProfileSelection();
}

void CDialogLogDataMap::ClearProfileSelection()
{
    if (profiles_) profiles_->ClearProfileSelection();
}

void CDialogLogDataMap::OnFilterChange(const QString &text)
{
    if (picker_->SetFilter(text) && m_tables != nullptr) FillAvailable();
}

void CDialogLogDataMap::OnAdd()
{
    std::vector<SeriesChoice> added;
    // The choices are copied out before AddHighlighted moves the rows, because the selection
    // cannot be relied on to name them afterwards.
    for (QTreeWidgetItem *row : form_->id3640->selectedItems()) added.push_back(SeriesPickerRowChoice(row));
    picker_->AddHighlighted();
    for (const SeriesChoice &c : added) m_series.AddSeries(m_site, m_database, c.name.c_str(), c.type, -1);
    ClearProfileSelection();
    FillAvailable();
}

void CDialogLogDataMap::OnRemove()
{
    std::vector<SeriesChoice> removed;
    for (QTreeWidgetItem *row : form_->id3641->selectedItems()) removed.push_back(SeriesPickerRowChoice(row));
    picker_->RemoveHighlighted();
    for (const SeriesChoice &c : removed) m_series.RemoveSeries(c.name.c_str(), c.type);
    ClearProfileSelection();
    FillAvailable();
}

void CDialogLogDataMap::LoadProfile()
{
    if (!profiles_) return;
    log_profile_t profile;
    if (!profiles_->LoadSelected(&profile)) return;
    picker_->RemoveAllSelected();
    m_series.RemoveAll();
    // A map profile keeps the span kind, the range and the series as a report profile does.
    const report_profile_t stored = ReadReportProfile(profile);
    span_ = stored.preset;
    // A bound missing from the profile keeps the value from before.
    if (stored.has_from) from_ = static_cast<int32_t>(stored.from);
    if (stored.has_to) to_ = static_cast<int32_t>(stored.to);
    ApplyTimeSpan();
    // The list is refilled after the removal and before the profile's series are picked. A series
    // enters m_series only when SelectSeries accepted it, so one that the picker refuses leaves no
    // entry without a row.
    FillAvailable();
    for (const SeriesChoice &c : stored.series)
        if (picker_->SelectSeries(c.name, c.type, c.pos))
            m_series.AddSeries(m_site, m_database, c.name.c_str(), c.type, -1);
    FillAvailable();
}

// Takes the times from from_ and to_, not from the pickers, so ReadTimeControls must have run
// first, as it does in SaveProfile. The series come from the picker's rows, since m_series does
// not follow moves up and down.
log_profile_t CDialogLogDataMap::ProfileContent() const
{
    log_profile_t p;
    p.values.emplace_back("timespan", std::to_string(static_cast<unsigned>(span_)));
    p.values.emplace_back("from", mapdlg_unsigned(from_));
    p.values.emplace_back("to", mapdlg_unsigned(to_));
    for (const SeriesChoice &c : picker_->Chosen())
        p.series.push_back({{"var", c.name}, {"type", std::to_string(c.type)}, {"pos", std::to_string(c.pos)}});
    return p;
}

void CDialogLogDataMap::SaveProfile()
{
    if (!profiles_) return;
    ReadTimeControls();
    if (Picked(false) < 0 || Picked(true) < 0) {
        ShowError(vqxw::IDS_LOG_MAP_SAVE_RANGE_ERROR);
        return;
    }
    profiles_->Save(this, [this] { return ProfileContent(); });
}

void CDialogLogDataMap::OnDeleteProfile()
{
    // If nothing was deleted the dialog is left as it was; otherwise it starts again with no
    // series and the default span.
    if (!profiles_ || !profiles_->Delete(this)) return;
    picker_->RemoveAllSelected();
    m_series.RemoveAll();
    span_ = kDefaultSpan;
    ApplyTimeSpan();
    FillAvailable();
}

bool CDialogLogDataMap::RouteChosen() const
{
    int latitudes = 0, longitudes = 0;
    for (const CMapSeries *s : m_series.Series()) {
        latitudes += s->IsLatitude() ? 1 : 0;
        longitudes += s->IsLongitude() ? 1 : 0;
    }
    return latitudes == 1 && longitudes == 1;
}

// The checks and the cache update come before the first change to m_series, so when one of them
// fails the dialog stays open with the choice intact.
void CDialogLogDataMap::OnOK()
{
    const std::vector<SeriesChoice> chosen = picker_->Chosen();
    if (chosen.empty()) {
        ShowError(vqxw::IDS_LOG_VARS_NONE_CHOSEN);
        return;
    }
    const int64_t from = Picked(false);
    const int64_t to = Picked(true);
    if (from < 0 || to < 0) {
        ShowError(vqxw::IDS_LOG_MAP_RANGE_ERROR);
        return;
    }
    if (!RouteChosen()) {
        ShowError(vqxw::IDS_LOG_MAP_ROUTE_REQUIRED);
        return;
    }
    // Caps the time instead of wrapping it: 2147483648 becomes 2147483647, where a bare cast would
    // give a negative time.
    const int32_t from32 = static_cast<int32_t>(std::min<int64_t>(from, INT32_MAX));
    const int32_t to32 = static_cast<int32_t>(std::min<int64_t>(to, INT32_MAX));
    std::vector<log_cache_request_t> requests;
    for (const SeriesChoice &c : chosen) requests.push_back({c.type, c.name, from32, to32});
    if (!m_tables->FillCacheRequests(requests, this)) return;
    // Only the rows make the map: a series the user was not offered (a preselected table the
    // user may not read) goes.
    std::vector<SeriesChoice> unlisted;
    // The series to drop are gathered first and removed in a second loop, so the list is not
    // changed while it is walked.
    for (const CMapSeries *s : m_series.Series()) {
        const SeriesChoice c{s->name, s->table_type, -1};
        if (std::none_of(chosen.begin(), chosen.end(),
                         [&c](const SeriesChoice &r) { return r.name == c.name && r.type == c.type; }))
            unlisted.push_back(c);
    }
    for (const SeriesChoice &c : unlisted) m_series.RemoveSeries(c.name.c_str(), c.type);
    // Going up from position 0 settles one place per step: with rows lon, lat and m_series lat,
    // lon, the first step gives lon, lat and the second leaves lat at 1.
    for (size_t j = 0; j < chosen.size(); ++j)
        m_series.MoveSeries(chosen[j].name.c_str(), chosen[j].type, static_cast<int>(j));
    {
        // The newest time of a series is the end of the range, or its table's newest sample
        // when that comes first.
        CLogDataTablesLock lock(*m_tables);
        for (CMapSeries *s : m_series.Series()) {
            // Set before the table is read, so the end of the range stands when the lock was not
            // obtained or the read fails.
            s->newest_time = static_cast<uint32_t>(to32);
            if (!lock.locked()) continue;
            log_table_span_t span;
            if (const int rc = m_tables->TableSpan(s->table_type, s->name, &span); rc != 0) {
                m_tables->ShowDatabaseError(rc);
                continue;
            }
            // With a range ending at 9000, a last sample at 5000 gives 5000 and one at 12000 gives
            // 9000; a last time of 0 also leaves 9000.
            if (span.last > 0 && span.last < to32) s->newest_time = static_cast<uint32_t>(span.last);
        }
    }
    // These three are written only here, so a cancelled dialog leaves them as the caller set them,
    // while m_series has already changed with each add or remove.
    m_span = span_;
    m_from = from32;
    m_to = to32;
    if (profiles_) m_profile = profiles_->ResultName();
    EndDialog(vqxw::IDOK);
}

#include "moc_log_map_dialog.cpp"
