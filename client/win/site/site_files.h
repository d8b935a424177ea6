// What the site's operations share without a site: the checks of the file names a server
// gives, files put in place whole, and the readers of the answers the operations show (the
// save-folder test, the list answers, the texts, actions and help topics of the server's
// warnings).
//
// Names from a server are never trusted: a name is one plain component (or, where the
// operation allows subfolders, components each plain), and the joined path, links resolved,
// stays inside the local folder.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "client/commands.h"
#include "client/site_tables.h"

// name joined to folder into *out: false when name is empty, when one of its components
// (split at '/'; only one allowed without subfolders) is not a plain name
// (sys_file_name_plain), or when the result, existing links resolved, would leave folder.
bool SiteJoinInside(const std::string &folder, const std::string &name, bool subfolders,
                    std::string *out);

// A site name as one folder name: every character that a plain name may not hold ("/", "\",
// control characters, DEL) and a leading dot become "_", so does the first dot of every "..";
// empty gives "_".
std::string SiteFolderName(const std::string &site_name);

// Writes path whole or not at all: write fills a new file beside path (same folder, a hidden
// unique name, created with 0666 less the umask, given the permissions of a file it replaces);
// only when write answered 0 and the bytes are on disk is it renamed over path. On any failure
// the new file is removed and path is left as it was. The result says which step failed, *code
// its code.
enum site_file_write_t {
    SITE_FILE_WRITTEN = 0,
    SITE_FILE_NO_TEMP,      // no file could be made beside path
    SITE_FILE_WRITE_FAILED, // write failed (its answer in *code)
    SITE_FILE_NOT_REPLACED, // the bytes could not be synced or put in place
};
site_file_write_t SiteWriteFileWhole(const std::string &path,
                                     const std::function<int(int fd)> &write, int *code);

// The name a report is offered under: "VQX_<yymmddHHMMSS>.pdf" of the local time.
QString SiteReportFileName(const struct tm &local);

// The text of a save-folder test answer (command 50: eight 128-byte detail texts, eight step
// codes, the number of steps): the steps' texts in order, "\r\n\r\n" between them, each
// followed by ": " and its detail when that is not empty. False when the answer counts more
// than 8 steps.
bool SiteSaveFolderText(const uint8_t answer[VQXC_TEST_FOLDER_SIZE], QString *text);
// The text of one step code (empty for a code not known).
QString SiteSaveFolderStepText(uint8_t code);

// The lines of a list answer (command 17): each line ended by "\n", in order, up to the first
// empty one; text after the last "\n" is not taken.
QStringList SiteSplitListAnswer(const char *text, size_t length);

// Category 6 of the server's warnings: a time-consuming operation runs on the server.
constexpr uint16_t SITE_WARNING_LONG_OPERATION = 6;
// The text of such a warning: "Proszę czekać:", a blank and the operation's text by the kind.
// Kinds 20 and 24 name the device of the sub id: device_name answers its name (false: no such
// device; the text is then "dev<number>"), function_text the text of the device's function for
// the warning's id (empty: none).
struct site_warning_devices_t {
    std::function<bool(uint32_t device, QString *name)> device_name;
    std::function<QString(uint32_t device, uint32_t function)> function_text;
};
QString SiteLongOperationText(const vqxc::warning_entry &warning,
                              const site_warning_devices_t &devices);

// What a warning's action opens (none: the warning has no action), with the sheet's page.
enum site_warning_action_kind_t {
    SITE_WARNING_ACTION_NONE = 0,
    SITE_WARNING_ACTION_ALARMS,       // the alarm configuration sheet
    SITE_WARNING_ACTION_MESSAGES,     // the server's messages
    SITE_WARNING_ACTION_BASIC,        // the basic configuration sheet
    SITE_WARNING_ACTION_ADVANCED,     // the advanced configuration sheet
    SITE_WARNING_ACTION_CALIBRATIONS, // the calibration certificates
};
struct site_warning_action_t {
    site_warning_action_kind_t kind = SITE_WARNING_ACTION_NONE;
    int page = 0;
};
// entry null: no action.
site_warning_action_t SiteWarningAction(const vqxc::warning_entry *warning);
// The help context of a warning (0x20000 plus the resource id of its topic).
unsigned SiteWarningHelpContext(const vqxc::warning_entry *warning);
