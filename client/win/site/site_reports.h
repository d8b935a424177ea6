// CSiteReports: the site's part for its reports and notes — the PDF of a report sheet, the
// comments of the logged data (added, changed, deleted) and the report templates; with the
// comment dialogs' form and the comment record. Owned by the site (CSite::Reports()).
#pragma once

#include <QString>

#include <cstdint>

#include "ui/slot.h"

class CSite;
class QWidget;

// The comment dialogs' form. Adding: the device number, the target given by the caller (or
// empty) and the preset time go in; the chosen target (the table name below the site), the
// chosen time (0: now) and the text come out. Changing: the table name shown (without the
// site's name) and the stored text go in; the new text and the delete option come out.
struct site_comment_form_t {
    uint32_t device = 0;
    QString target;
    int32_t time = 0;
    QString text;
    bool remove = false;
};

// A comment record (table type 17): time (uint32, seconds since 1970) and the text, at most
// 254 bytes (cut before an incomplete UTF-8 character) and zero-terminated; 259 bytes.
constexpr uint32_t SITE_COMMENT_TABLE_TYPE = 17;
constexpr uint32_t SITE_COMMENT_TEXT_SIZE = 255;
constexpr uint32_t SITE_COMMENT_RECORD_SIZE = 4 + SITE_COMMENT_TEXT_SIZE;
struct site_comment_record_t {
    uint8_t bytes[SITE_COMMENT_RECORD_SIZE] = {};
};
site_comment_record_t SiteCommentRecord(uint32_t time, const QString &text);
uint32_t SiteCommentTime(const site_comment_record_t &record);
QString SiteCommentText(const site_comment_record_t &record);

// The comment dialogs (OK: true), and the report templates' dialog (true when the templates
// changed).
extern vqxw::slot<bool(QWidget *parent, CSite &site, site_comment_form_t &form)>
    site_add_comment_dialog;
extern vqxw::slot<bool(QWidget *parent, CSite &site, site_comment_form_t &form)>
    site_modify_comment_dialog;
extern vqxw::slot<bool(QWidget *parent, CSite &site)> site_report_templates_dialog;

class CSiteReports {
  public:
    explicit CSiteReports(CSite &site) : site_(site) {}
    CSiteReports(const CSiteReports &) = delete;
    CSiteReports &operator=(const CSiteReports &) = delete;

    // The PDF of a report sheet saved where the user chooses (an existing file is replaced only
    // by a complete report) and opened.
    void MakeSheetReport(uint32_t sheet);
    // A comment of the logged data: the dialog, then the record written (command 44) into the
    // table "<site>/<target>"; *target, when given, preselects the target and receives the
    // full table name. False when cancelled, failed (message 3746) or not registered.
    bool AddComment(uint32_t device, QString *target, int32_t time);
    // Changes or deletes a stored comment of a table: the old record is deleted, the new one
    // (the old time, the new text) written; when the new one cannot be written the old one is
    // written back before message 3746, so no comment is lost.
    bool ModifyComment(const QString &table, const site_comment_record_t &record);
    // The report templates' dialog (false while it is not registered), the application's
    // windows refreshed when the templates changed.
    bool EditReportTemplates();

  private:
    CSite &site_;
};
