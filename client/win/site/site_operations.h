// What the site's operations (site_operations.cpp: archive copies, camera files, report
// sheets, the save-folder test, comments, alarms, the server's warnings) take from other parts:
// the dialogs they show, registered by the parts that build them (tests register scripted
// ones), and how a saved file is opened. While a dialog is missing its operation does nothing
// and answers false.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/commands.h"
#include "client/site_tables.h"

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

struct site_operation_dialogs_t {
    // The archive files of the server: entries the user did not tick get marker 0. true: OK.
    std::function<bool(QWidget *parent, CSite &site, std::vector<vqxc_archive_file_t> &files)>
        archive_copy;
    std::function<bool(QWidget *parent, CSite &site, site_comment_form_t &form)> add_comment;
    std::function<bool(QWidget *parent, CSite &site, site_comment_form_t &form)> modify_comment;
};
void SiteSetOperationDialogs(site_operation_dialogs_t dialogs);
// A copy of the registered dialogs (any thread).
site_operation_dialogs_t SiteOperationDialogs();

// How a file the user saved is opened (the shell's viewer of its kind through
// QDesktopServices). Tests give their own; null: the shell.
using site_file_opener_t = std::function<bool(const QString &path)>;
void SiteSetFileOpener(site_file_opener_t opener);
// False when it could not be opened: no program of the system opens files of its kind.
bool SiteOpenFile(const QString &path);
// A file just saved, opened; when that fails a message box says it was saved and where, and
// that nothing opens it. False then.
bool SiteOpenSavedFile(QWidget *parent, const QString &path);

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
