/*
 * Merges the logged data of a chosen time range from a folder's database files into one new file.
 * OnInitDialog and OnChoice turn a combo box choice into two moments through dbopen_apply_choice
 * and show them in the pickers; OnOK reads the pickers back, lists the files and calls Merge.
 * Merge makes the output, opens it as the destination and hands a dbopen_merge_t to DBOpenMerge,
 * on the wait dialog's worker or through a runner set beforehand. That struct is all the two sides
 * share: the worker fills its failed and cancelled members, and the dialog reads them after the
 * run. m_done and m_output carry the outcome to the caller.
 */
#include "shell/many_files.h"

#include <QComboBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>

#include <unistd.h>

#include "common/sys/file.h"
#include "common/sys/time.h"
#include "controls/error_box.h"
#include "controls/folder_dialog.h"
#include "db/copy.h"
#include "device/device_generic.h"
#include "shell/backup.h"
#include "logdata/logdata_string_ids.h"
#include "shell/shell_string_ids.h"
#include "site/progress_dialog.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_many_files.h"

namespace {

constexpr int64_t kDay = 86400;

// month counts from 0, as in struct tm, so December is 11. The value -1 in tm_isdst lets mktime
// find out whether summer time applies on that day; a fixed 0 would shift summer dates by an hour.
int64_t dbopen_local(int year, int month, int day) {
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month;
    t.tm_mday = day;
    t.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&t));
}

int64_t dbopen_not_negative(int64_t t) { return t < 0 ? 0 : t; }

// The database range is 32-bit while the pickers give 64-bit seconds. Moments before 1970 become 0
// and moments after January 2038 become INT32_MAX, instead of wrapping round.
int32_t dbopen_seconds(int64_t t) {
    return static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT32_MAX));
}

// Multiply, then divide rounded to the nearest, at most 99.
int dbopen_share(int64_t a, int64_t n) {
    // n must be above 0; DBOpenMerge passes the file count plus one. With three files n is 4, so
    // the marks are 25, 50, 75 and, capped from 100, 99.
    return static_cast<int>(std::min<int64_t>((100 * a + n / 2) / n, 99));
}

// Returns a reference to the one stored runner, so DBOpenSetMergeRunner can assign through it. An
// empty function means that Merge uses the wait dialog.
dbopen_merge_runner_t &dbopen_merge_runner() {
    static dbopen_merge_runner_t runner;
    return runner;
}

} // namespace

QString DBOpenNewOutput() {
    const QString dir = DeviceLogImageDir();
    if (dir.isEmpty()) return QString();
    // mkdtemp overwrites the six X characters in this buffer, so the folder's real name is read
    // back from it afterwards.
    QByteArray folder = (dir + QStringLiteral("/merge.XXXXXX")).toLocal8Bit();
    if (mkdtemp(folder.data()) == nullptr) return QString();
    sys_timestamp_t now{};
    sys_time_get(&now);
    return QString::fromLocal8Bit(folder) +
           QStringLiteral("/vqx.%1.fdb").arg(static_cast<unsigned long>(now.sec));
}

// The file goes first because rmdir removes only an empty folder. An empty path, as
// DBOpenNewOutput gives on failure, is ignored.
void DBOpenRemoveOutput(const QString &path) {
    if (path.isEmpty()) return;
    const QByteArray file = path.toLocal8Bit();
    sys_file_delete(file.constData());
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash > 0) rmdir(path.left(slash).toLocal8Bit().constData());
}

void DBOpenSetMergeRunner(dbopen_merge_runner_t runner) {
    dbopen_merge_runner() = std::move(runner);
}

int64_t dbopen_fixed_start() { return dbopen_local(2004, 0, 1); }

// The ends fall into two kinds: those taken from opened stay the same however long the dialog is
// open, while those taken from now move with each new selection. Only the moments marked true may
// be edited in the pickers.
dbopen_range_t dbopen_apply_choice(int index, int64_t now, int64_t opened, int64_t last_start,
                                   int64_t last_end) {
    dbopen_range_t r;
    switch (index) {
    case DBOPEN_RANGE_ALL:
        r.start = dbopen_fixed_start();
        r.end = opened;
        break;
    case DBOPEN_RANGE_FROM_TO:
        r = {last_start, last_end, true, true};
        break;
    case DBOPEN_RANGE_UNTIL:
        r = {dbopen_fixed_start(), last_end, false, true};
        break;
    case DBOPEN_RANGE_SINCE:
        r = {last_start, opened, true, false};
        break;
    case DBOPEN_RANGE_4_WEEKS:
        // This is 28 times 86400 seconds of elapsed time, so across a summer time change the start
        // shows another local hour than the end.
        r.start = now - 28 * kDay;
        r.end = now;
        break;
    // Last month, and also the fallback for an unknown index. The range runs from the first of the
    // previous month to the first of the current one: at any time in March 2024 it gives 1
    // February to 1 March. In January the previous month is 11 of the year before.
    default: {
        const time_t t = static_cast<time_t>(now);
        struct tm local;
        localtime_r(&t, &local);
        const int year = local.tm_year + 1900;
        r.end = dbopen_local(year, local.tm_mon, 1);
        r.start = local.tm_mon == 0 ? dbopen_local(year - 1, 11, 1)
                                    : dbopen_local(year, local.tm_mon - 1, 1);
        break;
    }
    }
    return r;
}

std::vector<std::string> dbopen_list_files(const std::string &folder, int32_t start,
                                           bool *any_file) {
    // any_file is set before the filter runs, so that OnOK can tell a folder without files from
    // one whose files are all too old.
    std::vector<std::string> files = ArchiveDataFiles(folder);
    *any_file = !files.empty();
    if (start <= 0) return files;
    files.erase(std::remove_if(files.begin(), files.end(),
                               [start](const std::string &path) {
                                   // kDay is 64-bit, so the sums cannot wrap in 32 bits. With
                                   // start at 1000000 a file is dropped only if both times are
                                   // below 913600; one written at exactly 913600 stays.
                                   uint32_t created = 0, written = 0;
                                   return sys_file_ctime(path.c_str(), &created) == 0 &&
                                          sys_file_mtime(path.c_str(), &written) == 0 &&
                                          created + kDay < start && written + kDay < start;
                               }),
                files.end());
    return files;
}

// Runs on the worker, so it touches no widget and collects the failures in m for the dialog to
// show later. The destination is opened and closed by the caller; each source file is opened and
// closed within its own pass.
int DBOpenMerge(void *data, const vqxs_host_sink_t *sink) {
    auto &m = *static_cast<dbopen_merge_t *>(data);
    worker_percent progress(sink);
    const int64_t n = static_cast<int64_t>(m.files.size());
    for (int64_t i = 0; i < n && !progress.cancelled(); ++i) {
        const std::string &path = m.files[static_cast<size_t>(i)];
        // p and q bound this file's part of the bar. A single file gets 50 to 99.
        const int p = dbopen_share(i + 1, n + 1);
        const int q = dbopen_share(i + 2, n + 1);
        if (!progress.report(p)) break;
        vqxdb_t file;
        vqxdb_init(&file);
        vqxdb_open_options_t options;
        vqxdb_open_options_init(&options);
        const std::string location = "fdb:" + path;
        if (vqxdb_open(&file, location.c_str(), 0, &options, VQXDB_OPEN_KEEP_PERIODS) != 0) {
            vqxdb_close(&file);
            m.failed.push_back(path);
            continue;
        }
        // Opening, comparing and copying take a third each, and the copy also takes the rounding
        // remainder: from 50 to 99 a third is 16, so the steps begin at 50, 66 and 82.
        const int third = (q - p) / 3;
        if (!progress.report(p + third)) {
            vqxdb_close(&file);
            break;
        }
        const vqxdb_copy_progress_t compare{&worker_percent::callback, &progress, p + third,
                                            p + 2 * third};
        uint8_t same = 0;
        int rc = vqxdb_compare(m.destination, &file, m.start, m.end, &same, &compare);
        // The copy is skipped when the comparison answers 1. A comparison that failed skips it
        // too, and its rc then puts the file on the failed list.
        if (rc == 0 && same != 1) {
            const vqxdb_copy_progress_t copy{&worker_percent::callback, &progress, p + 2 * third,
                                             q};
            rc = vqxdb_copy(m.destination, &file, nullptr, m.start, m.end, false, &copy);
        }
        vqxdb_close(&file);
        // Checked before the failure test, so a file interrupted by the user is not listed as
        // failed.
        if (rc == VQXDB_E_CANCELLED || progress.cancelled()) break;
        if (rc != 0) m.failed.push_back(path);
    }
    m.cancelled = progress.cancelled();
    return m.cancelled ? PROGRESS_ANSWER_CANCEL : 0;
}

CDialogDBOpen::CDialogDBOpen(QWidget *parent)
    : vqxw::dialog(IDD, parent), form_(new Ui::CDialogDBOpen) {
    form_->setupUi(this);
    ConnectButtons();
    // The order must follow the DBOPEN_RANGE_ values, because the combo box index goes unchanged
    // to dbopen_apply_choice.
    const unsigned texts[DBOPEN_RANGE_COUNT] = {
        vqxw::IDS_DBOPEN_RANGE_ALL,     vqxw::IDS_DBOPEN_RANGE_FROM_TO,
        vqxw::IDS_DBOPEN_RANGE_UNTIL,   vqxw::IDS_DBOPEN_RANGE_SINCE,
        vqxw::IDS_DBOPEN_RANGE_4_WEEKS, vqxw::IDS_DBOPEN_RANGE_LAST_MONTH};
    for (unsigned id : texts)
        form_->id2773->addItem(vqxw::load_string(id));
    // Connected after the items are added, since the first item added to an empty combo box
    // already changes its index. loading_ mutes the handler while OnInitDialog sets the index
    // itself.
    connect(form_->id2773, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!loading_) OnChoice(index);
    });
    connect(form_->id1698, &QPushButton::clicked, this, [this] { OnBrowse(); });
    // The date and the time picker of a moment always hold one value.
    auto pair = [this](QDateTimeEdit *a, QDateTimeEdit *b) {
        // The comparison ends the echo: a sets b, b's own signal then finds a equal and stops.
        connect(a, &QDateTimeEdit::dateTimeChanged, this, [b](const QDateTime &v) {
            if (b->dateTime() != v) b->setDateTime(v);
        });
        connect(b, &QDateTimeEdit::dateTimeChanged, this, [a](const QDateTime &v) {
            if (a->dateTime() != v) a->setDateTime(v);
        });
    };
    pair(form_->id2769, form_->id2770);
    pair(form_->id2771, form_->id2772);
}

CDialogDBOpen::~CDialogDBOpen() = default;

// Reading one picker of each pair is enough, as both hold the full date and time.
dbopen_range_t CDialogDBOpen::Range() const {
    dbopen_range_t r;
    r.start = form_->id2769->dateTime().toSecsSinceEpoch();
    r.end = form_->id2771->dateTime().toSecsSinceEpoch();
    r.start_enabled = form_->id2769->isEnabled();
    r.end_enabled = form_->id2771->isEnabled();
    return r;
}

void CDialogDBOpen::DoDataExchange(vqxw::data_exchange &dx) { dx.text(form_->id2774, m_folder); }

void CDialogDBOpen::OnInitDialog() {
    opened_ = static_cast<int64_t>(sys_time_now());
    choice_ = DBOPEN_RANGE_LAST_MONTH;
    // setCurrentIndex signals only a real change, so the signal is muted and OnChoice is called
    // directly. It thus runs exactly once, whatever index the combo box had.
    loading_ = true;
    form_->id2773->setCurrentIndex(choice_);
    loading_ = false;
    OnChoice(choice_);
    vqxw::dialog::OnInitDialog();
}

// The editable pickers are read before anything is overwritten. The new moments then become the
// last ones, so after last month gave 1 February to 1 March, the from-to choice starts with those
// same two dates.
void CDialogDBOpen::OnChoice(int index) {
    if (index < 0 || index >= DBOPEN_RANGE_COUNT) return;
    // A choice that lets the user change a moment starts from what the pickers hold now.
    if (form_->id2769->isEnabled()) last_start_ = form_->id2769->dateTime().toSecsSinceEpoch();
    if (form_->id2771->isEnabled()) last_end_ = form_->id2771->dateTime().toSecsSinceEpoch();
    choice_ = index;
    const dbopen_range_t r = dbopen_apply_choice(index, static_cast<int64_t>(sys_time_now()),
                                                 opened_, last_start_, last_end_);
    start_ = r.start;
    end_ = r.end;
    last_start_ = dbopen_not_negative(r.start);
    last_end_ = dbopen_not_negative(r.end);
    for (QDateTimeEdit *e : {form_->id2769, form_->id2770})
        e->setEnabled(r.start_enabled);
    for (QDateTimeEdit *e : {form_->id2771, form_->id2772})
        e->setEnabled(r.end_enabled);
    ShowMoments();
}

// Sets one picker of each pair; the connections made in the constructor carry the value to the
// other.
void CDialogDBOpen::ShowMoments() {
    form_->id2769->setDateTime(QDateTime::fromSecsSinceEpoch(start_));
    form_->id2771->setDateTime(QDateTime::fromSecsSinceEpoch(end_));
}

void CDialogDBOpen::OnBrowse() {
    CPathDialog dialog(vqxw::load_string(vqxw::IDS_DBOPEN_CHOOSE_FOLDER),
                       vqxw::load_string(vqxw::IDS_LOGDATA_CURRENT_FOLDER), form_->id2774->text(),
                       this);
    // Only the edit field changes here. m_folder follows when OnOK calls UpdateData.
    if (dialog.DoModal() == 1) form_->id2774->setText(dialog.GetPathName());
}

void CDialogDBOpen::OnOK() {
    m_done = 0;
    if (!UpdateData(true)) return;
    const int32_t start = dbopen_seconds(form_->id2769->dateTime().toSecsSinceEpoch());
    const int32_t end = dbopen_seconds(form_->id2771->dateTime().toSecsSinceEpoch());
    bool any_file = false;
    const std::vector<std::string> files = dbopen_list_files(m_folder.toStdString(), start, &any_file);
    if (files.empty()) {
        vqxw::message_box(this,
                          vqxw::load_string(any_file ? vqxw::IDS_DBOPEN_NO_DATA_IN_RANGE
                                                     : vqxw::IDS_DBOPEN_NO_FILES),
                          QString(), vqxw::MB_ICONWARNING);
        return;
    }
    if (Merge(files, start, end)) {
        // A successful run also ends with IDCANCEL, so callers have to look at m_done.
        m_done = 1;
        EndDialog(vqxw::IDCANCEL);
    }
}

// Returns true only when the run ended with 0 and was not cancelled; m_output is set only then.
// The other exits delete the output and leave the dialog open for another try.
bool CDialogDBOpen::Merge(const std::vector<std::string> &files, int32_t start, int32_t end) {
    const QString output = DBOpenNewOutput();
    if (output.isEmpty()) {
        ShowErrorMessage(static_cast<uint32_t>(errno != 0 ? errno : EIO), 0);
        return false;
    }
    const std::string path = output.toStdString();
    vqxdb_t destination;
    vqxdb_init(&destination);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    options.checksum_default = 1;
    const std::string location = "fdb:" + path;
    int rc = vqxdb_open(&destination, location.c_str(), 0, &options, 0);
    if (rc != 0) {
        vqxdb_close(&destination);
        DBOpenRemoveOutput(output);
        ShowErrorMessage(static_cast<uint32_t>(rc), 0);
        return false;
    }
    // merge and destination live on this stack and the worker holds pointers to them, so the run
    // must be over when the runner or Execute returns.
    dbopen_merge_t merge;
    merge.destination = &destination;
    merge.files = files;
    merge.start = start;
    merge.end = end;
    int run = -1;
    if (dbopen_merge_runner()) {
        run = dbopen_merge_runner()(this, merge);
    } else {
        CDialogProgress progress(this);
        progress.SetStatusTextId(vqxw::IDS_LOGDATA_COPYING);
        run = progress.Execute(&DBOpenMerge, &merge, 0, true);
    }
    // Closed on every outcome of the run, before the file is either deleted or named to the
    // caller.
    rc = vqxdb_close(&destination);
    if (rc != 0) ShowErrorMessage(static_cast<uint32_t>(rc), 0);
    if (run != 0 || merge.cancelled) {
        DBOpenRemoveOutput(output);
        return false;
    }
    if (!merge.failed.empty()) {
        QStringList names;
        for (const std::string &f : merge.failed)
            names << QString::fromStdString(f);
        vqxw::message_box(this,
                          vqxw::format_text(vqxw::load_string(vqxw::IDS_DBOPEN_FILES_SKIPPED),
                                            names.join(QLatin1Char('\n'))),
                          QString(), vqxw::MB_ICONWARNING);
    }
    m_output = output;
    return true;
}

#include "moc_many_files.cpp"
