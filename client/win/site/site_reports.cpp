// The site's reports and notes (site_reports.h): the PDF of a report sheet, the comments of the
// logged data and their records, the report templates.
#include "site/site_reports.h"

#include <cstring>
#include <ctime>

#include "client/last_error.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "site/site_files.h"
#include "site/site_host.h"
#include "ui/message_box.h"
#include "ui/string_ids.h"
#include "ui/strings.h"

namespace {

const char kReportsLog[] = "site";

// After a comment changed, the cache is looked at this often, this far apart, until it shows
// the change.
constexpr int kCommentSettleChecks = 6;
// Together with the number of checks this sets the longest wait: 6 pauses of 500 ms, about 3
// seconds on the calling thread.
constexpr uint32_t kCommentSettlePauseMs = 500;

} // namespace

// Until a dialog is set here, get() gives nothing to call and AddComment returns false without any
// message.
vqxw::slot<bool(QWidget *, CSite &, site_comment_form_t &)> site_add_comment_dialog{
    "site_add_comment_dialog"};
vqxw::slot<bool(QWidget *, CSite &, site_comment_form_t &)> site_modify_comment_dialog{
    "site_modify_comment_dialog"};
vqxw::slot<bool(QWidget *, CSite &)> site_report_templates_dialog{"site_report_templates_dialog"};

// The record starts out all zero, so the copied text needs no terminator of its own: at most 254
// of the 255 text bytes are filled and the rest stay zero.
site_comment_record_t SiteCommentRecord(uint32_t time, const QString &text)
{
    site_comment_record_t r;
    // The time is stored in the machine's own byte order; SiteCommentTime reads it back the same
    // way, so the two must change together.
    memcpy(r.bytes, &time, sizeof time);
    const QByteArray utf8 = text.toUtf8();
    size_t length = std::min<size_t>(static_cast<size_t>(utf8.size()), SITE_COMMENT_TEXT_SIZE - 1);
    // Never half a character: back to the start of the one that does not fit.
    const auto continuation = [&](size_t at) {
        return (static_cast<uint8_t>(utf8[static_cast<qsizetype>(at)]) & 0xC0) == 0x80;
    };
    // The loop tests the first byte that was left out, which exists only when the text was cut.
    // Example: 253 ASCII letters and one two-byte character make 255 bytes, so length starts at
    // 254. Byte 254 continues a character, byte 253 starts it, and the loop stops with 253 bytes
    // to copy.
    if (length < static_cast<size_t>(utf8.size()))
        while (length > 0 && continuation(length))
            --length;
    memcpy(r.bytes + 4, utf8.constData(), length);
    return r;
}

uint32_t SiteCommentTime(const site_comment_record_t &record)
{
    uint32_t time = 0;
    memcpy(&time, record.bytes, sizeof time);
    return time;
}

QString SiteCommentText(const site_comment_record_t &record)
{
    const char *text = reinterpret_cast<const char *>(record.bytes + 4);
    // The bounded length keeps the read inside the record even when a stored text fills all 255
    // bytes without a terminating zero.
    return QString::fromUtf8(text, static_cast<qsizetype>(strnlen(text, SITE_COMMENT_TEXT_SIZE)));
}

void CSiteReports::MakeSheetReport(uint32_t sheet)
{
    QWidget *parent = site_.main_window();
    cfg_node_t tree;
    cfg_init(&tree);
    int rc;
    {
        // The inner block ends the progress object before an error box or the file dialog can
        // open.
        CSiteProgress progress(&site_, parent);
        rc = progress.Reports().GetSheetReport(sheet, &tree);
    }
    char *text = nullptr;
    // A failed conversion is given a client error code here, so that it leaves through the same rc
    // check as a failed read.
    if (rc == 0 && cfg_to_text(&tree, &text) != 0)
        rc = vqxc_error(VQXC_E_SYSTEM, SYS_ERROR_NOT_ENOUGH_MEMORY, "report sheet");
    // The tree is released on success and failure alike, and only after the conversion has read
    // it.
    cfg_destroy(&tree);
    if (rc != 0) {
        free(text);
        site_.ShowError(QString());
        return;
    }
    const std::string definition = text != nullptr ? text : "";
    free(text);

    const time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    // The file is asked for only after the sheet was read, so a sheet that cannot be read never
    // brings up the file dialog. An empty path ends the report without a message.
    const QString path = SiteChooseSaveFile(parent, QStringLiteral("PDF file (*.pdf)"),
                                            QStringLiteral("pdf"), SiteReportFileName(local));
    if (path.isEmpty()) return;
    int code = 0;
    // The report goes straight into the descriptor that the file helper hands to the callback; the
    // progress object lives just for that transfer.
    const site_file_write_t written = SiteWriteFileWhole(
        path.toStdString(),
        [&](int fd) {
            CSiteProgress progress(&site_, parent);
            return progress.Reports().GetReport(definition.c_str(), fd);
        },
        &code);
    // Only a complete file is opened. The write failure shows the site's last error, while the two
    // file problems have fixed texts of their own.
    switch (written) {
    case SITE_FILE_WRITTEN:
        SiteOpenSavedFile(parent, path);
        break;
    case SITE_FILE_NO_TEMP:
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_DEVICE_FILE_OPEN_WRITE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        break;
    case SITE_FILE_WRITE_FAILED:
        site_.ShowError(QString());
        break;
    case SITE_FILE_NOT_REPLACED:
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_DEVICE_FILE_CLOSE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        break;
    }
}

bool CSiteReports::AddComment(uint32_t device, QString *target, int32_t time)
{
    const auto dialog = site_add_comment_dialog.get();
    if (!dialog) return false;
    QWidget *parent = site_.main_window();
    site_comment_form_t form;
    form.device = device;
    if (target != nullptr) form.target = *target;
    form.time = time;
    if (!dialog(parent, site_, form)) return false;
    // A form time of 0 is replaced after the dialog closed, so the comment carries the moment of
    // its confirmation and not that of the dialog's opening.
    const uint32_t when =
        form.time != 0 ? static_cast<uint32_t>(form.time) : static_cast<uint32_t>(sys_time_now());
    const site_comment_record_t record = SiteCommentRecord(when, form.text);
    // For a site "Plant" and a target "Notes" the record goes to the table "Plant/Notes".
    const QString table = site_.GetName() + QLatin1Char('/') + form.target;
    const QByteArray name = table.toUtf8();
    if (site_.WriteLogRecord(name.constData(), true, false, record) != 0) {
        site_.ShowError(QString());
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_COMMENT_WRITE_ERROR), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    // The caller's string changes only on success, and from a target below the site to the full
    // table name.
    if (target != nullptr) *target = table;
    return true;
}

// Works as a delete followed by a write, in that order, with the full old record kept at hand for
// the way back. The delete option stops after the first half.
bool CSiteReports::ModifyComment(const QString &table, const site_comment_record_t &record)
{
    const auto dialog = site_modify_comment_dialog.get();
    if (!dialog) return false;
    QWidget *parent = site_.main_window();
    site_comment_form_t form;
    const QString prefix = site_.GetName() + QLatin1Char('/');
    form.target = table.startsWith(prefix) ? table.mid(prefix.size()) : table;
    form.text = SiteCommentText(record);
    if (!dialog(parent, site_, form)) return false;
    const QByteArray name = table.toUtf8();
    // The cache's change counter of the table before the change (none: not in the cache).
    const auto counter = [&](bool *found) {
        int32_t update = 0;
        *found = false;
        site_.LogData().ForEachCatalogueTable(SITE_COMMENT_TABLE_TYPE, name.toStdString(),
                                              [&](const vqxdb_table_t &t) {
                                                  // The exact compare accepts only the table of this
                                                  // very name, whatever else the walk visits.
                                                  if (std::strcmp(t.name, name.constData()) == 0) {
                                                      *found = true;
                                                      update = t.update_id;
                                                  }
                                              });
        return update;
    };
    bool known = false;
    // This must be read before the first write: a counter taken later could already include the
    // change, and the wait below would then run to its end.
    const int32_t noted = counter(&known);

    if (site_.WriteLogRecord(name.constData(), false, true, record) != 0) {
        site_.ShowError(QString());
        vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_COMMENT_DELETE_ERROR), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    if (!form.remove) {
        // Only the text is new; the time comes out of the old record, so the comment keeps its
        // place in time.
        const site_comment_record_t changed = SiteCommentRecord(SiteCommentTime(record), form.text);
        if (site_.WriteLogRecord(name.constData(), true, false, changed) != 0) {
            site_.ShowError(QString());
            // The old comment back, so the failure loses nothing.
            if (site_.WriteLogRecord(name.constData(), true, false, record) != 0) {
                sys_log_print(nullptr, SYS_LOG_ERROR, kReportsLog,
                              "comment of %s could not be written back", site_.name().c_str());
                site_.ShowError(QString());
            }
            vqxw::message_box(parent, vqxw::load_string(vqxw::IDS_SITE_COMMENT_WRITE_ERROR),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
            return false;
        }
    }
    // A table that the cache did not hold has no counter to compare, so there is nothing to wait
    // for. Otherwise the wait ends when the counter differs or the table is gone. Running out of
    // checks is no failure: the server has already accepted the change, and the result is still
    // true.
    if (known) {
        for (int i = 0; i < kCommentSettleChecks; ++i) {
            bool still = false;
            const int32_t now = counter(&still);
            if (!still || now != noted) break;
            sys_sleep(kCommentSettlePauseMs);
        }
    }
    return true;
}

bool CSiteReports::EditReportTemplates()
{
    const auto dialog = site_report_templates_dialog.get();
    if (!dialog) return false;
    // The refresh needs both a reported change and a host. The return value below says only that
    // the dialog was run, not that templates changed.
    if (dialog(site_.main_window(), site_) && site_.host_ != nullptr) site_.host_->RefreshAll();
    return true;
}

// The site's write of a log record (tests give their own).
int CSite::WriteLogRecord(const char *table, bool append, bool remove,
                          const site_comment_record_t &record)
{
    CSiteProgress progress(this, main_window());
    // The full 259 bytes are sent whatever the length of the text, zero padding included.
    return progress.LogData().AddRecord(SITE_COMMENT_TABLE_TYPE, table, append, remove,
                              SITE_COMMENT_RECORD_SIZE, record.bytes);
}
