/*
 * Lets the user choose a time range by preset or by hand and brings its records into the cache.
 * Opening reads the data's span under the database lock, settles the start, end and preset, and
 * shows them. A change of preset first stores what the pickers show, then computes the new range
 * and writes it back to them. OK takes the range from the pickers and fills the cache before it
 * closes. The tables pointer, type and table name have to be set before the dialog opens.
 */
#include "logdata/log_time_range_dialog.h"

#include "logdata/log_pickers.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLabel>

#include <vector>

#include "common/sys/time.h"
#include "controls/format.h"
#include "logdata/log_tables.h"
#include "logdata/log_time_range.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_time_range_dialog.h"

namespace {

constexpr int32_t timedlg_event_type = 25;
constexpr int64_t timedlg_open_end = 2147483647;

} // namespace

CDialogLogDataTimeRange::CDialogLogDataTimeRange(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataTimeRange)
{
    form_->setupUi(this);
    ConnectButtons();
    // These dates enclose the range of signed 32-bit seconds since 1970, which ends on 19 January
    // 2038.
    for (QDateTimeEdit *e : {form_->id1050, form_->id1052}) e->setDateRange(QDate(1901, 12, 14), QDate(2038, 1, 19));
    // The activated signal comes only from a choice by the user, so the setCurrentIndex in
    // ApplyTimeRangePreset does not call back into OnTimeRangeChanged.
    connect(form_->id1051, &QComboBox::activated, this, [this](int index) { OnTimeRangeChanged(index); });
}

CDialogLogDataTimeRange::~CDialogLogDataTimeRange() = default;

int64_t CDialogLogDataTimeRange::Now() const
{
    // A clock set in m_clock replaces the system time, which makes the presets repeatable.
    return m_clock != nullptr ? m_clock() : static_cast<int64_t>(sys_time_now());
}

// Must run under the tables' lock. Only a database error shows a box; an empty table or a missing
// type and name just answers false, and earliest_ and latest_ change only on success.
bool CDialogLogDataTimeRange::FindRange()
{
    log_table_span_t span;
    int rc = 0;
    if (m_type == timedlg_event_type) {
        rc = m_tables->TypeSpan(m_type, &span);
        // An end of 2147483647 is replaced by the current time, so the dialog does not offer a
        // range running to 2038.
        if (rc == 0 && span.last == timedlg_open_end) span.last = Now();
    } else if (!m_table.empty()) {
        rc = m_tables->TableSpan(m_type, m_table, &span);
        if (rc == 0 && span.count == 0) return false;
    } else if (m_type > 0) {
        rc = m_tables->TypeSpan(m_type, &span);
    } else {
        return false;
    }
    if (rc != 0) {
        m_tables->ShowDatabaseError(rc);
        return false;
    }
    earliest_ = span.first;
    latest_ = span.last;
    return true;
}

void CDialogLogDataTimeRange::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    form_->id1051->clear();
    // Items are added in preset order, so a list index is the preset number and is used as such
    // below.
    for (int p = 0; p < kTimeRangePresetCount; ++p) form_->id1051->addItem(TimeRangePresetText(p));
    if (m_tables == nullptr) {
        EndDialog(vqxw::IDCANCEL);
        return;
    }
    CLogDataTablesLock lock(*m_tables);
    if (!lock.locked() || !FindRange()) {
        EndDialog(vqxw::IDCANCEL);
        return;
    }
    form_->id1055->setText(LogTimeText(earliest_));
    form_->id1056->setText(LogTimeText(latest_));
    // A start or end of -1 means none was given. This must precede the preset choice, which
    // compares both with the data's span: two missing ends then open with the data's default
    // preset.
    if (m_start == -1) m_start = earliest_;
    if (m_end == -1) m_end = latest_;
    if (m_preset < 0 || m_preset >= kTimeRangePresetCount)
        m_preset = TimeRangeStartPreset(m_start, m_end, earliest_, latest_, Now());
    ApplyTimeRangePreset();
}

void CDialogLogDataTimeRange::ApplyTimeRangePreset()
{
    const time_range_t r = TimeRangePresetRange(m_preset, earliest_, latest_, m_start, m_end, Now());
    // The range shown becomes the remembered one, which preset 1 shows next.
    m_start = r.start;
    m_end = r.end;
    form_->id1051->setCurrentIndex(m_preset);
    ShowRange();
    const bool from = TimeRangePresetEditsStart(m_preset);
    const bool to = TimeRangePresetEditsEnd(m_preset);
    form_->id1050->setEnabled(from);
    form_->id1053->setEnabled(from);
    form_->id1052->setEnabled(to);
    form_->id1054->setEnabled(to);
}

void CDialogLogDataTimeRange::ShowRange()
{
    SetPicked(false, m_start);
    SetPicked(true, m_end);
}

int64_t CDialogLogDataTimeRange::Picked(bool end) const
{
    return end ? LogPickerRead(form_->id1052, form_->id1054) : LogPickerRead(form_->id1050, form_->id1053);
}

void CDialogLogDataTimeRange::SetPicked(bool end, int64_t t)
{
    if (end)
        LogPickerWrite(form_->id1052, form_->id1054, t);
    else
        LogPickerWrite(form_->id1050, form_->id1053, t);
}

void CDialogLogDataTimeRange::OnTimeRangeChanged(int index)
{
    if (index < 0) return;
    // What the user set in the pickers is remembered for "od ... do ...".
    m_start = Picked(false);
    m_end = Picked(true);
    // Set after the pickers were read and before the range is computed. Going from the seven-day
    // preset to preset 1 thus keeps those seven days as the editable range.
    m_preset = index;
    ApplyTimeRangePreset();
}

void CDialogLogDataTimeRange::OnOK()
{
    const int64_t start = Picked(false);
    const int64_t end = Picked(true);
    // A negative time from either picker keeps the dialog open, with m_start and m_end unchanged.
    if (start < 0 || end < 0) {
        vqxw::message_box(this, vqxw::load_string(vqxw::IDS_LOG_RANGE_ERROR), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return;
    }
    m_start = start;
    m_end = end;
    std::vector<std::string> names;
    if (m_type == timedlg_event_type) {
        // The lock is released at the end of this block, before FillCache runs.
        CLogDataTablesLock lock(*m_tables);
        std::vector<log_table_item_t> tables;
        if (lock.locked() && m_tables->Tables(&tables) == 0)
            for (const log_table_item_t &t : tables)
                if (t.type == timedlg_event_type) names.push_back(t.name);
    } else if (!m_table.empty()) {
        names.push_back(m_table);
    }
    // With a type but no table name there are no names, and OK closes without a fill. A cancelled
    // or failed fill ends the dialog as cancelled, so the caller does not go on to read records
    // that were not fetched.
    if (!names.empty() && !m_tables->FillCache(m_type, names, m_start, m_end, this)) {
        OnCancel();
        return;
    }
    EndDialog(vqxw::IDOK);
}

#include "moc_log_time_range_dialog.cpp"
