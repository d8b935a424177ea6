/*
 * Runs the report settings dialog: it fills the controls from the caller's members, keeps them
 * consistent while the user works, and hands the result back on OK. The series picker holds the
 * chosen columns, the range pickers hold the shown start and end, and the profile chooser, which
 * exists only when there is a configuration, links both to stored profiles. Opening the picker
 * must come first, because the data's earliest and latest times are read during it and the range
 * presets are worked out from them. User changes to the series or the range preset also clear the
 * profile selection, while loading a profile sets the same controls without clearing it. The
 * caller's members are written in OnOK alone, after the cache has been filled.
 */
#include "logdata/log_report_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <ctime>

#include "common/sys/time.h"
#include "controls/client_config.h"
#include "controls/format.h"
#include "logdata/log_pickers.h"
#include "logdata/log_profile_dialog.h"
#include "logdata/log_series_picker.h"
#include "logdata/log_tables.h"
#include "logdata/log_time_range.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_report_dialog.h"

vqxw::slot<void(QWidget *, unsigned)> logdata_dialog_help{"logdata_dialog_help"};

namespace {

// The catalogue's error while the dialog opens, as the document's box shows it.
constexpr int report_default_move = 5;
// These two defaults are shown in the number fields when the stored option is zero or negative.
constexpr int report_default_equal = 30;

bool report_begins(const std::string &text, const std::string &prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool report_ends(const std::string &text, const std::string &suffix)
{
    // The size test must come first: with a longer suffix the unsigned subtraction would wrap and
    // compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

CDialogLogDataReport::CDialogLogDataReport(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataReport)
{
    form_->setupUi(this);
    // The order is start date, start time, end date, end time, which differs from the order of the
    // control ids.
    pickers_ = {form_->id1050, form_->id1053, form_->id1052, form_->id1054};
    picker_ = std::make_unique<CLogSeriesPicker>(form_->id1043, form_->id1044, form_->id1045, form_->id1046,
                                                 form_->id1047, form_->id1048);
    ConnectButtons();
    // These days lie at the two ends of what a signed 32-bit count of seconds since 1970 can
    // express; OnOK narrows the range to int32_t for the cache requests.
    for (QDateTimeEdit *e : {form_->id1050, form_->id1052}) e->setDateRange(QDate(1901, 12, 14), QDate(2038, 1, 19));
    connect(form_->id1045, &QPushButton::clicked, this, [this] { OnAddSeries(); });
    connect(form_->id1046, &QPushButton::clicked, this, [this] { OnRemoveSeries(); });
    connect(form_->id1047, &QPushButton::clicked, this, [this] { picker_->MoveUp(); });
    connect(form_->id1048, &QPushButton::clicked, this, [this] { picker_->MoveDown(); });
    connect(form_->id1043, &QTreeWidget::itemDoubleClicked, this, [this] { OnAddSeries(); });
    connect(form_->id1044, &QTreeWidget::itemDoubleClicked, this, [this] { OnRemoveSeries(); });
    connect(form_->id1043, &QTreeWidget::itemSelectionChanged, this, [this] { picker_->UpdateButtons(); });
    connect(form_->id1044, &QTreeWidget::itemSelectionChanged, this, [this] { picker_->UpdateButtons(); });
    connect(form_->id3020, &QLineEdit::textChanged, this, [this](const QString &t) { OnFilterChange(t); });
    connect(form_->id1079, &QComboBox::activated, this, [this] { LoadProfile(); });
    connect(form_->id1080, &QPushButton::clicked, this, [this] { SaveProfile(); });
    connect(form_->id1081, &QPushButton::clicked, this, [this] { OnDeleteProfile(); });
    // The signal activated comes only from the user's choice, so setCurrentIndex in
    // ApplyTimeRangePreset does not come back here and clear the profile selection.
    connect(form_->id1051, &QComboBox::activated, this, [this](int index) { OnTimeRangeChanged(index); });
    // Unlike activated, toggled also fires when code changes a box, so SetAlignControls and
    // UpdateRowsByVariables run these handlers too.
    connect(form_->id2778, &QCheckBox::toggled, this, [this] { OnAllowTimeChange(); });
    connect(form_->id2781, &QCheckBox::toggled, this, [this] { OnNewTimeDivision(); });
    connect(form_->id2780, &QCheckBox::toggled, this, [this] { OnFillEmptyCells(); });
    connect(form_->id2784, &QCheckBox::toggled, this, [this] { UpdateRowsByVariables(); });
    connect(form_->id9, &QPushButton::clicked, this, [this] { logdata_dialog_help(this, IDD); });
}

CDialogLogDataReport::~CDialogLogDataReport() = default;

int64_t CDialogLogDataReport::Now() const
{
    return m_clock != nullptr ? m_clock() : static_cast<int64_t>(sys_time_now());
}

// Passed to the picker's Open as a callback; a false result means there is no usable span in
// earliest_ and latest_.
bool CDialogLogDataReport::ReadDataSpan()
{
    // The earliest and latest data times of the history and text tables.
    return LogDataTimeSpan(*m_tables, &earliest_, &latest_);
}

void CDialogLogDataReport::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id1051->clear();
    for (int p = 0; p < kTimeRangePresetCount; ++p) form_->id1051->addItem(TimeRangePresetText(p));
    if (m_configuration) {
        form_->id1->setText(vqxw::load_string(vqxw::IDS_LOG_SETTINGS_OK));
        form_->id2->setText(vqxw::load_string(vqxw::IDS_LOG_SETTINGS_CANCEL));
    }
    form_->id9->setEnabled(logdata_dialog_help.available());
    // When the tables cannot be opened the dialog ends as Cancel, and the steps below, which need
    // the data span, are skipped.
    if (!picker_->Open(m_tables, [this] { return ReadDataSpan(); })) {
        EndDialog(vqxw::IDCANCEL);
        return;
    }
    // -1 stands for a bound not remembered. This can only be resolved now, after Open, because
    // earliest_ and latest_ are still 0 before it.
    start_ = m_start == -1 ? earliest_ : m_start;
    end_ = m_end == -1 ? latest_ : m_end;
    form_->id1055->setText(LogTimeText(earliest_));
    form_->id1056->setText(LogTimeText(latest_));
    // A preset outside the list, such as the default -1, is replaced by one worked out from the
    // range, the data span and the clock.
    preset_ = m_preset >= 0 && m_preset < kTimeRangePresetCount
                  ? m_preset
                  : TimeRangeStartPreset(start_, end_, earliest_, latest_, Now());
    ApplyTimeRangePreset();

    CClientConfig *config = m_config != nullptr ? m_config : GetClientConfig();
    if (config != nullptr) {
        profiles_ = std::make_unique<CLogProfileChooser>(log_profile_kind::report, form_->id1079, form_->id1081, config);
        if (m_clock != nullptr) {
            // The pointer is copied so that the lambda captures the clock alone and not the
            // dialog; it only converts the result to time_t.
            int64_t (*clock)() = m_clock;
            profiles_->clock = [clock] { return static_cast<std::time_t>(clock()); };
        }
    } else {
        // Without a configuration profiles_ stays null, which is why the other methods test it
        // before use.
        for (QWidget *w : {static_cast<QWidget *>(form_->id1079), static_cast<QWidget *>(form_->id1080),
                           static_cast<QWidget *>(form_->id1081)})
            w->setEnabled(false);
    }

    // The series named by the caller are selected before those of m_selection, and the available
    // list is filled only after both.
    SelectInitialNames();
    if (m_selection != nullptr)
        for (const SeriesChoice &c : *m_selection) picker_->SelectSeries(c.name, c.type, -1);
    FillAvailable();
    if (profiles_) profiles_->Fill(m_site_name, m_profile);
    SetAlignControls(m_align);
}

// An entry ending in "/" takes every available row below it except those ending in "/EVENT": "a/"
// takes "a/x" but not "a/EVENT". Any other entry takes the row of that exact name and the rows
// that continue it with "_res": "a/x" takes "a/x" and "a/x_res1", but not "a/xy".
void CDialogLogDataReport::SelectInitialNames()
{
    for (const std::string &entry : m_initial_names) {
        const bool prefix = report_ends(entry, "/");
        for (const SeriesChoice &row : picker_->Available()) {
            const bool take = prefix ? report_begins(row.name, entry) && !report_ends(row.name, "/EVENT")
                                     : row.name == entry || report_begins(row.name, entry + "_res");
            if (take) picker_->SelectSeries(row.name, row.type, -1);
        }
    }
}

void CDialogLogDataReport::FillAvailable()
{
    const int rc = picker_->FillAvailableList();
    // Results 0 and -1 show no box; any other code is reported by the tables object.
    if (rc != 0 && rc != -1) m_tables->ShowDatabaseError(rc);
    picker_->UpdateButtons();
}

void CDialogLogDataReport::SetAlignControls(const report_align_t &align)
{
    form_->id2778->setChecked(align.enable != 0);
    form_->id2781->setChecked(align.equal_enable != 0);
    form_->id2780->setChecked(align.fill_enable != 0);
    form_->id2783->setChecked(align.fill_average != 0);
    // Set after the three boxes that decide whether this one is allowed. If it were set earlier, a
    // handler running on the old state of those boxes could clear it again.
    form_->id2784->setChecked(align.vertically != 0);
    // A stored move of 12 shows "12", while 0 shows the default "5".
    form_->id2779->setText(QString::number(align.move > 0 ? align.move : report_default_move));
    form_->id2782->setText(QString::number(align.equal > 0 ? align.equal : report_default_equal));
    // A box that already had the wanted state sends no toggled signal, so the enabling is worked
    // out here once more for all of them.
    OnAllowTimeChange();
    OnFillEmptyCells();
    UpdateRowsByVariables();
}

void CDialogLogDataReport::OnAllowTimeChange()
{
    form_->id2779->setEnabled(form_->id2778->isChecked());
    OnNewTimeDivision();
    // OnNewTimeDivision updates the rows option only while the first box is checked; this call
    // covers the case when it has just been unchecked.
    UpdateRowsByVariables();
}

void CDialogLogDataReport::OnNewTimeDivision()
{
    const report_align_enabling_t e =
        ReportAlignEnabling(form_->id2778->isChecked(), form_->id2781->isChecked(), form_->id2780->isChecked());
    form_->id2781->setEnabled(e.equal_enable);
    form_->id2782->setEnabled(e.equal);
    if (form_->id2778->isChecked()) UpdateRowsByVariables();
}

void CDialogLogDataReport::OnFillEmptyCells()
{
    form_->id2783->setEnabled(form_->id2780->isChecked());
    UpdateRowsByVariables();
}

// Keeps the rule that the rows option is never left checked while it is not allowed. The check is
// removed and not just greyed, because ReadAlignOptions reads the box whether it is enabled or
// not. Removing it fires toggled and enters this method once more, where the box is already clear
// and nothing further changes.
void CDialogLogDataReport::UpdateRowsByVariables()
{
    const report_align_enabling_t e =
        ReportAlignEnabling(form_->id2778->isChecked(), form_->id2781->isChecked(), form_->id2780->isChecked());
    if (!e.vertically) form_->id2784->setChecked(false);
    form_->id2784->setEnabled(e.vertically);
}

void CDialogLogDataReport::ShowError(unsigned message)
{
    vqxw::message_box(this, vqxw::load_string(message), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

// Passes the number fields on as raw text and leaves the parsing and the limits to
// ReportCheckAlign, whose result is 0 or the id of the message to show. On false the callers stop
// and the dialog stays open.
bool CDialogLogDataReport::ReadAlignOptions(report_align_t *out)
{
    report_align_form_t f;
    f.enable = form_->id2778->isChecked();
    f.move = form_->id2779->text();
    f.equal_enable = form_->id2781->isChecked();
    f.equal = form_->id2782->text();
    f.fill_enable = form_->id2780->isChecked();
    f.fill_average = form_->id2783->isChecked();
    f.vertically = form_->id2784->isChecked();
    const unsigned refused = ReportCheckAlign(f, out);
    if (refused != 0) ShowError(refused);
    return refused == 0;
}

void CDialogLogDataReport::ApplyTimeRangePreset()
{
    // The range goes to the pickers only: the remembered start and end stay.
    const time_range_t r = TimeRangePresetRange(preset_, earliest_, latest_, start_, end_, Now());
    form_->id1051->setCurrentIndex(preset_);
    SetPicked(false, r.start);
    SetPicked(true, r.end);
    pickers_.Enable(preset_);
}

void CDialogLogDataReport::OnTimeRangeChanged(int index)
{
    // A negative index means no entry, and preset_ must stay a valid index of the list.
    if (index < 0) return;
    preset_ = index;
    ApplyTimeRangePreset();
    // The shown range no longer comes from the selected profile.
    ClearProfileSelection();
}

void CDialogLogDataReport::ClearProfileSelection()
{
    if (profiles_) profiles_->ClearProfileSelection();
}

void CDialogLogDataReport::OnFilterChange(const QString &text)
{
    // The list is refilled only when SetFilter asks for it, and not before the caller has set the
    // tables.
    if (picker_->SetFilter(text) && m_tables != nullptr) FillAvailable();
}

void CDialogLogDataReport::OnAddSeries()
{
    picker_->AddHighlighted();
    ClearProfileSelection();
    FillAvailable();
}

void CDialogLogDataReport::OnRemoveSeries()
{
    picker_->RemoveHighlighted();
    ClearProfileSelection();
    FillAvailable();
}

// Puts the selected profile on the screen. The profile is read before anything is removed, so a
// failed read leaves the current settings alone. It calls ApplyTimeRangePreset directly, since
// OnTimeRangeChanged would clear the selection that was just loaded.
void CDialogLogDataReport::LoadProfile()
{
    if (!profiles_) return;
    log_profile_t profile;
    if (!profiles_->LoadSelected(&profile)) return;
    picker_->RemoveAllSelected();
    const report_profile_t s = ReadReportProfile(profile);
    preset_ = s.preset;
    // A profile without a stored start or end keeps the one remembered so far.
    if (s.has_from) start_ = s.from;
    if (s.has_to) end_ = s.to;
    ApplyTimeRangePreset();
    FillAvailable();
    for (const SeriesChoice &c : s.series) picker_->SelectSeries(c.name, c.type, c.pos);
    SetAlignControls(s.align);
    FillAvailable();
}

// Called back by the chooser during a save, once the name is known. The range is taken from the
// pickers and not from start_ and end_, so the profile holds the instants on screen even when a
// preset produced them.
log_profile_t CDialogLogDataReport::ProfileContent()
{
    report_profile_t s;
    s.preset = preset_;
    s.from = Picked(false);
    s.to = Picked(true);
    s.series = picker_->Chosen();
    ReadAlignOptions(&s.align); // checked before the save began
    return ReportProfileValues(s);
}

void CDialogLogDataReport::SaveProfile()
{
    if (!profiles_) return;
    // A negative instant is refused here, while OnOK raises it to 0. This and the options are
    // checked before the name dialog opens, so the user is not asked for a name in vain.
    if (Picked(false) < 0 || Picked(true) < 0) {
        ShowError(vqxw::IDS_LOG_REPORT_RANGE_ERROR);
        return;
    }
    report_align_t align;
    if (!ReadAlignOptions(&align)) return;
    profiles_->Save(this, [this] { return ProfileContent(); });
}

void CDialogLogDataReport::OnDeleteProfile()
{
    // False also covers the case where nothing was deleted; the settings on screen then stay.
    if (!profiles_ || !profiles_->Delete(this)) return;
    picker_->RemoveAllSelected();
    // The preset goes back to the default for the data span, while start_, end_ and the
    // arrangement options keep their values.
    preset_ = DefaultTimeRangePresetAt(earliest_, latest_, Now());
    ApplyTimeRangePreset();
    FillAvailable();
}

// Checks first, then fills the cache, then writes the results. An empty choice or a refused option
// returns with the dialog still open.
void CDialogLogDataReport::OnOK()
{
    const std::vector<SeriesChoice> chosen = picker_->Chosen();
    if (chosen.empty()) {
        ShowError(vqxw::IDS_LOG_VARS_NONE_CHOSEN);
        return;
    }
    report_align_t align;
    if (!ReadAlignOptions(&align)) return;
    // An instant before 1970 becomes 0: -3600 is requested and handed back as 0. This also keeps
    // m_start and m_end from returning as -1, which would mean not remembered.
    const int64_t start = std::max<int64_t>(Picked(false), 0);
    const int64_t end = std::max<int64_t>(Picked(true), 0);
    // The range of every series into the cache in one run; the caller's members change only
    // once the cache holds it.
    std::vector<log_cache_request_t> requests;
    for (const SeriesChoice &c : chosen)
        requests.push_back({c.type, c.name, static_cast<int32_t>(start), static_cast<int32_t>(end)});
    // A failed or cancelled fill ends the dialog before any of the caller's members is assigned.
    if (!m_tables->FillCacheRequests(requests, this)) {
        OnCancel();
        return;
    }
    if (m_selection != nullptr) *m_selection = chosen;
    m_preset = preset_;
    m_start = start;
    m_end = end;
    m_align = align;
    // The name comes back empty when the settings were changed after loading, as the selection is
    // cleared then. Without a configuration m_profile keeps what the caller put in.
    if (profiles_) m_profile = profiles_->ResultName();
    EndDialog(vqxw::IDOK);
}

#include "moc_log_report_dialog.cpp"
