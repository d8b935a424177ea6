// The site's files: CSiteFiles, the site's part for the files of its server that the client
// copies (archive files, camera pictures) and the server's save-folder test (CSite::Files());
// and what the site's operations share without a site: the checks of the file names a server
// gives, files put in place whole, how a saved file is opened, and the readers of the answers
// the operations show (the save-folder test, the list answers, the texts, actions and help
// topics of the server's warnings).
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
#include <vector>

#include "client/commands.h"
#include "client/site_tables.h"
#include "ui/slot.h"

class CSite;
class QWidget;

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

// How a file the user saved is opened (the shell's viewer of its kind through
// QDesktopServices). Tests give their own; null: the shell.
using site_file_opener_t = std::function<bool(const QString &path)>;
void SiteSetFileOpener(site_file_opener_t opener);
// False when it could not be opened: no program of the system opens files of its kind.
bool SiteOpenFile(const QString &path);
// A file just saved, opened; when that fails a message box says it was saved and where, and
// that nothing opens it. False then.
bool SiteOpenSavedFile(QWidget *parent, const QString &path);

// The dialog of the server's archive files: entries the user did not tick get marker 0; true: OK.
extern vqxw::slot<bool(QWidget *parent, CSite &site, std::vector<vqxc_archive_file_t> &files)>
    site_archive_copy_dialog;

class CSiteFiles {
  public:
    explicit CSiteFiles(CSite &site) : site_(site) {}
    CSiteFiles(const CSiteFiles &) = delete;
    CSiteFiles &operator=(const CSiteFiles &) = delete;

    // Each long operation runs behind a wait dialog and shows its failure (the site's error box
    // or its message) before it answers false.
    // The archive files of the server copied into the client's data folder: the list, the
    // dialog's choice, then CopyArchiveFiles. True also when there was nothing to copy or the
    // dialog was cancelled; false when the dialog is not registered.
    bool ArchiveFileTransfer();
    // The entries with a non-zero marker, in order: a name that is not one plain file name is
    // refused (nothing written), an existing file is replaced only after Yes, each copy goes
    // into a new file beside the old one that replaces it only when complete; the first failure
    // stops with false, the copies made before it stay.
    bool CopyArchiveFiles(const std::vector<vqxc_archive_file_t> &files);
    // One file of the server's camera folder (folder 1) into the site's camera folder, without
    // dialogs and messages: only for a connected remote site; name may hold subfolders, each
    // component a plain name inside that folder. The file is replaced only when complete.
    bool DownloadServerFile(uint8_t folder, const char *name);
    // The client's folder of this site's camera pictures (the camera folder, and below it the
    // site's name as a folder name for a remote site).
    std::string GetCameraFolder();
    // The client's user-screen folder (the local screens' root); "" without local paths.
    std::string GetUserScreensFolder();
    // The server's test of its additional save folder, its steps shown; false when it failed
    // or answered more than 8 steps (nothing shown then).
    bool TestSaveFolder();

  private:
    CSite &site_;
};
