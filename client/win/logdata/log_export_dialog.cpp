// The dialogs of saving, the SWAT export, deleting and a data file's password
// (log_export_dialog.h).
#include "logdata/log_export_dialog.h"

#include "logdata/log_pickers.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <climits>

#include "common/sys/time.h"
#include "controls/format.h"
#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "logdata/log_data_read.h"
#include "logdata/log_document.h"
#include "logdata/log_time_range.h"
#include "logdata/logdata_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_log_export_dialog.h"
#include "ui_log_password_dialog.h"
#include "ui_log_remove_dialog.h"
#include "ui_log_swat_dialog.h"

namespace {

// The table type for which CDialogLogDataRemove::OnInitDialog reads a newest time of INT_MAX as
// "up to now".
constexpr int32_t expdlg_event_type = 25;

// The pickers of an end: the date picker's date and the time picker's time.
struct expdlg_pair {
    QDateTimeEdit *date;
    QDateTimeEdit *time;
};

// Finds the pickers by control id, not through a form class, so it serves the forms of the export,
// SWAT and remove dialogs alike. All of them must use the same four ids, and setupUi must have run
// first.
expdlg_pair expdlg_pickers(const vqxw::dialog &d, bool end)
{
    return end ? expdlg_pair{d.Control<QDateTimeEdit>(1052u), d.Control<QDateTimeEdit>(1054u)}
               : expdlg_pair{d.Control<QDateTimeEdit>(1050u), d.Control<QDateTimeEdit>(1053u)};
}

void expdlg_setup_pickers(vqxw::dialog &d)
{
    // These are the whole days that a signed 32-bit time can reach. Some days still hold instants
    // the dialogs cannot return: those before 1970 are negative, and 19 January 2038 passes
    // INT32_MAX at 03:14:08 UTC. That is why each OnOK of a range checks the picked values again.
    for (unsigned id : {1050u, 1052u})
        if (auto *e = d.Control<QDateTimeEdit>(id)) e->setDateRange(QDate(1901, 12, 14), QDate(2038, 1, 19));
    // The two pickers of one end hold the same instant: a change in either shows in the other.
    for (bool end : {false, true}) {
        const expdlg_pair p = expdlg_pickers(d, end);
        // The pair is captured by value because p ends with the loop pass. The test for a
        // difference stops the echo: setting the partner fires its own signal, whose handler then
        // finds both equal.
        QObject::connect(p.date, &QDateTimeEdit::dateTimeChanged, &d, [p](const QDateTime &v) {
            if (p.time->dateTime() != v) p.time->setDateTime(v);
        });
        QObject::connect(p.time, &QDateTimeEdit::dateTimeChanged, &d, [p](const QDateTime &v) {
            if (p.date->dateTime() != v) p.date->setDateTime(v);
        });
    }
}

// Only blocks the user's input: a disabled picker can still be set by SetPicked and is still read
// by Picked, so a closed end keeps taking part in the result.
void expdlg_enable(const vqxw::dialog &d, bool from, bool to)
{
    const expdlg_pair f = expdlg_pickers(d, false), t = expdlg_pickers(d, true);
    f.date->setEnabled(from);
    f.time->setEnabled(from);
    t.date->setEnabled(to);
    t.time->setEnabled(to);
}

void expdlg_box(QWidget *parent, unsigned id)
{
    vqxw::message_box(parent, vqxw::load_string(id), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
}

bool expdlg_ask(QWidget *parent, const QString &text)
{
    return vqxw::message_box(parent, text, QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) ==
           vqxw::IDYES;
}

} // namespace

// Several quantities can share a kind, so one combo may offer tables of different quantities: 19
// to 22 all give 4. The result 0 keeps a table out of every combo.
int SwatKindOfQuantity(int quantity)
{
    switch (quantity) {
    case 6: return 1;
    case 5: return 2;
    case 8: case 48: case 49: return 3;
    case 19: case 20: case 21: case 22: return 4;
    case 4: return 5;
    default: return 0;
    }
}

// ---- the time range of saving ----

CDialogLogDataExport::CDialogLogDataExport(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataExport)
{
    form_->setupUi(this);
    ConnectButtons();
    ConnectRange();
}

// Leaves form_ null: the derived constructor sets up its own form, then calls ConnectButtons and
// ConnectRange itself. Methods of this class therefore have to reach controls by id, never through
// form_.
CDialogLogDataExport::CDialogLogDataExport(unsigned idd, QWidget *parent) : vqxw::dialog(idd, parent) {}

// Defined here because unique_ptr needs the complete Ui class to delete it, and the header only
// declares it.
CDialogLogDataExport::~CDialogLogDataExport() = default;

void CDialogLogDataExport::ConnectRange()
{
    expdlg_setup_pickers(*this);
    // The activated signal comes from a user's choice only, so the setCurrentIndex in ApplyPreset
    // does not lead back into OnPresetChanged.
    connect(Control<QComboBox>(IDC_PRESET), &QComboBox::activated, this,
            [this](int index) { OnPresetChanged(index); });
}

int64_t CDialogLogDataExport::Now() const
{
    return m_clock != nullptr ? m_clock() : static_cast<int64_t>(sys_time_now());
}

void CDialogLogDataExport::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    auto *combo = Control<QComboBox>(IDC_PRESET);
    combo->clear();
    for (int p = 0; p < kTimeRangePresetCount; ++p) combo->addItem(TimeRangePresetText(p));
    // A negative value means the caller left that end unset; the range then starts as the whole
    // span of the data. This has to precede ApplyPreset, which computes from m_from and m_to.
    if (m_from < 0) m_from = m_dataBegin;
    if (m_to < 0) m_to = m_dataEnd;
    if (m_preset < 0 || m_preset >= kTimeRangePresetCount)
        m_preset = DefaultTimeRangePresetAt(m_dataBegin, m_dataEnd, Now());
    ApplyPreset();
}

// Works out the range of m_preset from the current ends, the data's span and the clock, then shows
// it. The computation fills local copies, so when it answers a code other than 0 the previous
// m_from and m_to stay and are shown again.
void CDialogLogDataExport::ApplyPreset()
{
    int32_t from = m_from, to = m_to;
    if (ComputeTimeRangePresetAt(m_preset, m_from, m_to, m_dataBegin, m_dataEnd, Now(), &from, &to) == 0) {
        // "od ... do końca" ends at the data's end, not now.
        if (m_preset == 3) to = m_dataEnd;
        m_from = from;
        m_to = to;
    }
    Control<QComboBox>(IDC_PRESET)->setCurrentIndex(m_preset);
    SetPicked(false, m_from);
    SetPicked(true, m_to);
    // Preset 1 opens both ends to editing, 2 only the end and 3 only the start; with the others
    // both are fixed.
    expdlg_enable(*this, m_preset == 1 || m_preset == 3, m_preset == 1 || m_preset == 2);
}

void CDialogLogDataExport::OnPresetChanged(int index)
{
    if (index < 0) return;
    // Edits in the pickers reach the members only here and in OnOK. They are read before the
    // preset changes, so that the new one starts from the dates on screen.
    m_from = static_cast<int32_t>(Picked(false));
    m_to = static_cast<int32_t>(Picked(true));
    m_preset = index;
    ApplyPreset();
}

// Returns 64 bits so that OnOK can recognise an instant past INT32_MAX before narrowing it.
int64_t CDialogLogDataExport::Picked(bool end) const
{
    const expdlg_pair p = expdlg_pickers(*this, end);
    return LogPickerRead(p.date, p.time);
}

void CDialogLogDataExport::SetPicked(bool end, int64_t t)
{
    const expdlg_pair p = expdlg_pickers(*this, end);
    LogPickerWrite(p.date, p.time, t);
}

void CDialogLogDataExport::OnOK()
{
    const int64_t from = Picked(false), to = Picked(true);
    // Noon UTC on 19 January 2038 is 2147515200, above INT32_MAX (2147483647), and is refused. The
    // dialog then stays open with m_from and m_to unchanged.
    if (from < 0 || to < 0 || from > INT32_MAX || to > INT32_MAX) {
        expdlg_box(this, vqxw::IDS_LOGDATA_EXPORT_RANGE_ERROR);
        return;
    }
    m_from = static_cast<int32_t>(from);
    m_to = static_cast<int32_t>(to);
    EndDialog(vqxw::IDOK);
}

// ---- the SWAT export ----

CDialogLogDataExportSWAT::CDialogLogDataExportSWAT(QWidget *parent)
    : CDialogLogDataExport(IDD, parent), form_(new Ui::CDialogLogDataExportSWAT)
{
    form_->setupUi(this);
    ConnectButtons();
    ConnectRange();
}

CDialogLogDataExportSWAT::~CDialogLogDataExportSWAT() = default;

// Null for a kind outside 1 to 5. The control ids do not rise with the kinds: 4 is 3219 and 5 is
// 3217.
QComboBox *CDialogLogDataExportSWAT::Combo(int kind) const
{
    return kind >= 1 && kind <= 5 ? Control<QComboBox>(kCombos[kind - 1]) : nullptr;
}

void CDialogLogDataExportSWAT::OnInitDialog()
{
    // Row i of Combo(k) stands for tables_[k - 1][i], so the two are emptied together and later
    // filled together. Without a database both stay empty and every kind counts as skipped.
    for (int k = 1; k <= 5; ++k) {
        Combo(k)->clear();
        tables_[k - 1].clear();
    }
    if (m_database != nullptr) {
        // A refused lock does not stop the walk.
        const bool locked = vqxdb_lock(m_database, false) == 0;
        vqxdb_iter_t it;
        for (vqxdb_table_t *t = vqxdb_table_first(m_database, &it); t != nullptr;
             t = vqxdb_table_next(m_database, &it)) {
            if (t->type != VQXDB_TYPE_DATA) continue;
            vqxdb_info_t info;
            // Without a readable info text the quantity is unknown, so the table is left out.
            if (vqxdb_info_parse(&info, t->info) != 0) continue;
            const int kind = SwatKindOfQuantity(info.quantity);
            if (kind == 0) continue;
            // The stored name is kept beside the display name, because OnOK has to return the name
            // that finds the table in the database.
            tables_[kind - 1].emplace_back(t->name);
            Combo(kind)->addItem(LogDataDisplayName(m_site, t->name));
        }
        if (locked) vqxdb_unlock(m_database);
    }
    // Preselects the first table of each kind; -1 marks a kind with nothing to offer, which OnOK
    // asks about.
    for (int k = 1; k <= 5; ++k) Combo(k)->setCurrentIndex(tables_[k - 1].empty() ? -1 : 0);
    CDialogLogDataExport::OnInitDialog();
}

void CDialogLogDataExportSWAT::OnOK()
{
    bool all = true;
    for (int k = 1; k <= 5; ++k) all = all && Combo(k)->currentIndex() >= 0;
    // Answering No returns to the dialog, so that the missing kinds can still be chosen.
    if (!all && !expdlg_ask(this, vqxw::load_string(vqxw::IDS_LOGDATA_SWAT_NOT_ALL))) return;
    const int64_t from = Picked(false), to = Picked(true);
    if (from < 0 || to < 0 || from > INT32_MAX || to > INT32_MAX) {
        expdlg_box(this, vqxw::IDS_LOGDATA_EXPORT_RANGE_ERROR);
        return;
    }
    // Runs only after the range has passed, so a refused range leaves m_names as it was. A kind
    // without a choice gets an empty name.
    for (int k = 1; k <= 5; ++k) {
        const int index = Combo(k)->currentIndex();
        const auto &names = tables_[k - 1];
        m_names[k - 1] = index >= 0 && static_cast<size_t>(index) < names.size()
                             ? names[static_cast<size_t>(index)]
                             : std::string();
    }
    m_from = static_cast<int32_t>(from);
    m_to = static_cast<int32_t>(to);
    EndDialog(vqxw::IDOK);
}

// ---- deleting ----

CDialogLogDataRemove::CDialogLogDataRemove(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataRemove)
{
    form_->setupUi(this);
    ConnectButtons();
    expdlg_setup_pickers(*this);
    connect(form_->id1051, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        m_preset = index;
        ApplyPreset();
    });
}

CDialogLogDataRemove::~CDialogLogDataRemove() = default;

void CDialogLogDataRemove::OnInitDialog()
{
    vqxw::dialog::OnInitDialog();
    const int64_t now = m_clock != nullptr ? m_clock() : static_cast<int64_t>(sys_time_now());
    QString text;
    oldest_ = 0;
    newest_ = 0;
    bool any = false;
    if (m_database != nullptr) {
        // Unlike in the SWAT dialog, a refused lock skips the walk: the list stays empty and both
        // ends stay 0.
        CLogDataLock lock(m_database);
        if (lock.Lock()) {
            for (const log_table_ref_t &r : m_tables) {
                vqxdb_table_t *t = vqxdb_table_find(m_database, r.type, r.name.c_str());
                // A table that is not found, or whose oldest or newest time cannot be read, adds
                // neither its name nor its times.
                if (t == nullptr) continue;
                int32_t first = -1, last = -1;
                if (vqxdb_table_get_time_min(m_database, t, &first) != 0 ||
                    vqxdb_table_get_time_max(m_database, t, &last) != 0)
                    continue;
                // A table still written up to now.
                if (last == 1 || (r.type == expdlg_event_type && last == INT_MAX))
                    last = static_cast<int32_t>(now);
                // Until a time is known the first one is taken as it is; otherwise the starting 0
                // of oldest_ would beat every real time. Tables of 100 to 500 and 50 to 300 give
                // 50 and 500. A negative time is ignored, and the flag is raised only after both
                // ends were compared.
                if (first >= 0 && (!any || first < oldest_)) oldest_ = first;
                if (last >= 0 && (!any || last > newest_)) newest_ = last;
                any = any || first >= 0 || last >= 0;
                text += LogDataDisplayName(m_site, r.name.c_str()) + QStringLiteral("\r\n");
            }
        }
    }
    form_->id3507->setPlainText(text);
    form_->id1051->clear();
    // The order of the items is the meaning of m_preset here: 0 all, 1 until, 2 since. These are
    // not the export dialog's numbers, where 3 is the one that opens only the start.
    for (unsigned id : {vqxw::IDS_LOG_RANGE_ALL, vqxw::IDS_LOG_RANGE_UNTIL, vqxw::IDS_LOG_RANGE_SINCE})
        form_->id1051->addItem(vqxw::load_string(id));
    m_preset = 0;
    m_from = oldest_;
    m_to = newest_;
    SetPicked(false, m_from);
    SetPicked(true, m_to);
    ApplyPreset();
}

// Resets only the ends that the preset closes. The open end keeps the date on screen, so switching
// between presets does not lose it until "all" is chosen. An unknown number becomes 0.
void CDialogLogDataRemove::ApplyPreset()
{
    switch (m_preset) {
    case 1:
        SetPicked(false, oldest_);
        break;
    case 2:
        SetPicked(true, newest_);
        break;
    default:
        m_preset = 0;
        SetPicked(false, oldest_);
        SetPicked(true, newest_);
        break;
    }
    form_->id1051->setCurrentIndex(m_preset);
    expdlg_enable(*this, m_preset == 2, m_preset == 1);
}

int64_t CDialogLogDataRemove::Picked(bool end) const
{
    const expdlg_pair p = expdlg_pickers(*this, end);
    return LogPickerRead(p.date, p.time);
}

void CDialogLogDataRemove::SetPicked(bool end, int64_t t)
{
    const expdlg_pair p = expdlg_pickers(*this, end);
    LogPickerWrite(p.date, p.time, t);
}

void CDialogLogDataRemove::OnOK()
{
    const int64_t picked_from = Picked(false), picked_to = Picked(true);
    if (picked_from < 0 || picked_to < 0 || picked_from > INT32_MAX || picked_to > INT32_MAX) {
        expdlg_box(this, vqxw::IDS_LOGDATA_REMOVE_RANGE_ERROR);
        return;
    }
    int32_t from = static_cast<int32_t>(picked_from), to = static_cast<int32_t>(picked_to);
    QString question;
    switch (m_preset) {
    case 1:
        // The closed end goes out as 0, not as the oldest time on screen. An end picked at exactly
        // 0 (1 January 1970, 00:00 UTC) would leave both ends open, so the question then speaks of
        // deleting everything.
        from = 0;
        question = to == 0 ? vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_ALL_ASK)
                           : vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_UNTIL_ASK),
                                               LogTimeText(to));
        break;
    case 2:
        to = 0;
        question = from <= 0 ? vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_ALL_ASK)
                             : vqxw::format_text(vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_SINCE_ASK),
                                                 LogTimeText(from));
        break;
    default:
        // Both ends are open, so the dates shown do not limit the deletion, even for records newer
        // than the newest one displayed.
        from = to = 0;
        question = vqxw::load_string(vqxw::IDS_LOGDATA_DELETE_ALL_ASK);
        break;
    }
    // The result is stored only after Yes; any other answer leaves the members unchanged and the
    // dialog open.
    if (!expdlg_ask(this, question)) return;
    m_from = from;
    m_to = to;
    EndDialog(vqxw::IDOK);
}

// ---- a data file's password ----

CDialogLogDataPassword::CDialogLogDataPassword(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogLogDataPassword)
{
    form_->setupUi(this);
    ConnectButtons();
}

// Overwrites whatever is still in the member, however the dialog was left.
CDialogLogDataPassword::~CDialogLogDataPassword()
{
    LogDataClearSecret(m_password);
}

void CDialogLogDataPassword::OnOK()
{
    m_password = form_->id1780->text().toStdString();
    EndDialog(vqxw::IDOK);
}

void CDialogLogDataPassword::OnDestroy()
{
    form_->id1780->clear();
}

// On Cancel the caller's string is not touched. After OK the caller holds its own copy and has to
// clear it; the dialog's copy is overwritten here. The path is not used.
bool LogDataAskPassword(QWidget *parent, const QString &, std::string *password)
{
    CDialogLogDataPassword dialog(parent);
    if (dialog.DoModal() != vqxw::IDOK) return false;
    *password = dialog.m_password;
    LogDataClearSecret(dialog.m_password);
    return true;
}

#include "moc_log_export_dialog.cpp"
