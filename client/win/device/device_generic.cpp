// The device base class: state texts, generic commands, alarm table, shared routines.
#include "device/device_generic.h"
#include "device/device_host.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "client/last_error.h"
#include "common/log.h"
#include "common/pbuf.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "logdata/log_document.h"
#include "controls/folder_dialog.h"
#include "records/device_settings.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_list.h"
#include "controls/error_box.h"
#include "ui/command.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "device/device_string_ids.h"
#include "ui/strings.h"

namespace {

// Supplies the behaviour device classes inherit when they override nothing, and the routines they
// share. State, name and number come from the client library's device, which may be null, as may
// the site; methods then fall back to neutral answers. Commands reach the windows through the
// site's menu or through slots filled elsewhere. Logged data takes one path: ReadLogMemoryImage
// fetches an image or decides for the site's cached data, and OpenLogData writes the image to a
// private temporary file and passes it to the opener. Alarm parameter names are kept in a cache
// under param_lock_.
const char kDeviceLog[] = "device";

struct device_state_text_t {
    int32_t code;
    unsigned text;
};

// Codes 12 and 18 have no row, so DeviceStateText shows them by number. DEVICE_STATE_OK is handled
// before the table is searched.
const device_state_text_t kStateTexts[] = {
    {1, vqxw::IDS_DEVICE_STATE_BAD_PATH},        {2, vqxw::IDS_DEVICE_STATE_NOT_CONNECTED},
    {3, vqxw::IDS_DEVICE_STATE_NO_PORT},         {4, vqxw::IDS_DEVICE_STATE_PORT_BUSY},
    {5, vqxw::IDS_DEVICE_STATE_OPENING},         {6, vqxw::IDS_DEVICE_STATE_RETRYING},
    {7, vqxw::IDS_DEVICE_STATE_STARTING},        {8, vqxw::IDS_DEVICE_STATE_NO_LINK},
    {9, vqxw::IDS_DEVICE_STATE_TRANSMISSION},    {10, vqxw::IDS_DEVICE_STATE_PORT_ACCESS},
    {11, vqxw::IDS_DEVICE_STATE_FAILURE},        {13, vqxw::IDS_DEVICE_STATE_GATEWAY},
    {14, vqxw::IDS_DEVICE_STATE_BROKEN},         {15, vqxw::IDS_DEVICE_STATE_WRONG_TYPE},
    {16, vqxw::IDS_DEVICE_STATE_EXCEPTION},      {17, vqxw::IDS_DEVICE_STATE_OUT_OF_RANGE},
    {19, vqxw::IDS_DEVICE_STATE_CLIENT_VERSION}, {20, vqxw::IDS_DEVICE_STATE_UNAUTHORISED},
    {21, vqxw::IDS_DEVICE_STATE_UNKNOWN},
};

// Guards the three choosers and the last folder. It is held only to copy or store them, never
// while a chooser or dialog runs.
std::mutex g_hooks_lock;
device_file_chooser_t g_file_chooser;
device_file_chooser_in_t g_file_chooser_in;
device_save_chooser_in_t g_save_chooser_in;
QString g_last_open_folder; // the folder of the last file DeviceChooseFileIn gave

// The generic commands whose windows are other folders' slots.
const struct {
    int command;
    // Holds the slot's address, not its content, so a window set later is seen without touching
    // the table.
    const vqxw::slot<int(CDeviceGeneric &, int)> *window;
} device_command_windows[] = {
    {DEVICE_CMD_ADD_COMMENT, &device_add_comment_window},
    {DEVICE_CMD_CAMERA, &device_camera_window},
    {DEVICE_CMD_WATERING, &device_watering_window},
};

const vqxw::slot<int(CDeviceGeneric &, int)> *device_command_window(int command)
{
    // Null for commands outside the table. IsCommandEnabled and ExecuteCommand dereference the
    // result unchecked, so each command they route here needs a row.
    for (const auto &row : device_command_windows)
        if (row.command == command)
            return row.window;
    return nullptr;
}

// 255 ("as the server decides") shown as the dialog's last choice, and back.
int device_choice_from(int8_t value, int shown)
{
    // The field is signed, so 255 arrives as -1 and the cast is needed for the comparison. With
    // shown = 2, a stored -1 becomes choice 2, while 0 and 1 pass unchanged.
    return static_cast<uint8_t>(value) == 255 ? shown : value;
}
int8_t device_choice_to(int value, int shown)
{
    // The reverse of device_choice_from: with shown = 3, choice 3 is stored as -1 and choice 1 as
    // 1.
    return value == shown ? static_cast<int8_t>(-1) : static_cast<int8_t>(value);
}

// Types whose communication settings have no second page.
bool device_comm_single_page(int type)
{
    // Both ends of a range are included. Type 12 lies in {6, 12} and has a single page; type 13
    // falls between two ranges and keeps its second page.
    static const std::pair<int, int> kRanges[] = {
        {3, 3},     {6, 12},    {14, 36},   {76, 78},   {81, 81},   {83, 83},   {86, 86},
        {90, 94},   {96, 99},   {101, 102}, {109, 109}, {111, 111}, {116, 116}, {118, 119},
    };
    for (const auto &[low, high] : kRanges)
        if (type >= low && type <= high)
            return true;
    return false;
}

} // namespace

vqxw::slot<bool(QWidget *, device_comm_settings_form_t &)> device_comm_settings_dialog{
    "device_comm_settings_dialog"};
vqxw::slot<bool(QWidget *, device_log_settings_form_t &)> device_log_settings_dialog{
    "device_log_settings_dialog"};
vqxw::slot<int(CDeviceGeneric &, int)> device_add_comment_window{"device_add_comment_window"};
vqxw::slot<int(CDeviceGeneric &, int)> device_camera_window{"device_camera_window"};
vqxw::slot<int(CDeviceGeneric &, int)> device_watering_window{"device_watering_window"};
vqxw::slot<bool(CDeviceGeneric &, const device_log_open_t &)> device_log_data_opener{
    "device_log_data_opener"};

QString DeviceLogImageDir()
{
    const QByteArray dir =
        (QDir::tempPath() + QStringLiteral("/vqxcwin-%1").arg(static_cast<unsigned>(getuid()))).toLocal8Bit();
    // A folder left by an earlier run is fine here; whether it can be used is decided by the
    // checks that follow. On failure errno keeps the reason for the caller.
    if (mkdir(dir.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    // Ours alone: a folder (not a link) of this user that nobody else may enter.
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it and report on its target. The
    // mask 077 covers the group and other bits, so mode 0750 is refused and 0700 passes.
    if (lstat(dir.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077) != 0) {
        // Set by hand, because lstat may have succeeded and left no error number, and callers
        // report errno to the user.
        errno = EACCES;
        return QString();
    }
    return QString::fromLocal8Bit(dir);
}

QString DeviceWriteLogImage(const void *image, size_t size)
{
    const QString dir = DeviceLogImageDir();
    if (dir.isEmpty())
        return QString();
    sys_timestamp_t now{};
    sys_time_get(&now);
    // Names start at the current second and count up, so two images in the same second get, for
    // example, n and n + 1. The search gives up after 1000 taken names.
    for (unsigned long n = now.sec, tries = 0; tries < 1000; ++n, ++tries) {
        const QByteArray path = (dir + QStringLiteral("/vqx.%1.fdb").arg(n)).toLocal8Bit();
        // O_EXCL makes the call fail on an existing name instead of opening that file, which is
        // what lets the loop move on to the next number.
        const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return QString();
        }
        const auto *bytes = static_cast<const char *>(image);
        size_t done = 0;
        // write may take fewer bytes than offered, so the loop continues from where it stopped; an
        // interrupted call is simply repeated.
        while (done < size) {
            const ssize_t w = write(fd, bytes + done, size - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            done += static_cast<size_t>(w);
        }
        // Read before close and unlink, which may overwrite the error number of a failed write.
        // EIO fills in when a short write left none.
        const int saved = errno;
        if (close(fd) != 0 || done != size) {
            // A partial file is removed, so a non-empty result names a complete image. The caller
            // then owns that file and has to delete it if nothing takes it over.
            unlink(path.constData());
            errno = done != size ? (saved != 0 ? saved : EIO) : errno;
            return QString();
        }
        return QString::fromLocal8Bit(path);
    }
    errno = EEXIST;
    return QString();
}

void DeviceSetFileChooser(device_file_chooser_t chooser)
{
    std::lock_guard<std::mutex> hold(g_hooks_lock);
    // An empty chooser brings back the standard Qt dialog.
    g_file_chooser = std::move(chooser);
}

namespace {

QString device_choose_file(QWidget *parent, const QString &title, const QString &filter)
{
    device_file_chooser_t chooser;
    {
        // The chooser is copied and run outside the lock: it may keep the user waiting, and a
        // setter called meanwhile would block on this mutex.
        std::lock_guard<std::mutex> hold(g_hooks_lock);
        chooser = g_file_chooser;
    }
    if (chooser)
        return chooser(parent, title, filter);
    return QFileDialog::getOpenFileName(parent, title, QString(), filter);
}

} // namespace

QString DeviceChooseFile(QWidget *parent, const QString &title, const QString &filter)
{
    return device_choose_file(parent, title, filter);
}

void DeviceSetFileChooserIn(device_file_chooser_in_t chooser)
{
    std::lock_guard<std::mutex> hold(g_hooks_lock);
    g_file_chooser_in = std::move(chooser);
}

QString DeviceChooseFileIn(QWidget *parent, const QString &title, const QString &filter,
                           const QString &folder)
{
    device_file_chooser_in_t chooser_in;
    device_file_chooser_t chooser;
    QString start = folder;
    {
        std::lock_guard<std::mutex> hold(g_hooks_lock);
        chooser_in = g_file_chooser_in;
        chooser = g_file_chooser;
        // An explicit folder wins; the remembered one only fills the gap.
        if (start.isEmpty()) start = g_last_open_folder;
    }
    QString path;
    // An installed chooser gets the caller's folder as given, empty or not. The remembered folder
    // is used for the Qt dialog alone.
    if (chooser_in)
        path = chooser_in(parent, title, filter, folder);
    else if (chooser)
        path = chooser(parent, title, filter);
    else
        path = QFileDialog::getOpenFileName(parent, title, start, filter);
    // A cancelled choice leaves the remembered folder as it was. A path from an installed chooser
    // is remembered too.
    if (!path.isEmpty()) {
        std::lock_guard<std::mutex> hold(g_hooks_lock);
        g_last_open_folder = QFileInfo(path).absolutePath();
    }
    return path;
}

void DeviceSetSaveFileChooserIn(device_save_chooser_in_t chooser)
{
    std::lock_guard<std::mutex> hold(g_hooks_lock);
    g_save_chooser_in = std::move(chooser);
}

QString DeviceChooseSaveFileIn(QWidget *parent, const QString &title, const QString &filter,
                               const QString &suffix, const QString &proposed,
                               const QString &folder)
{
    device_save_chooser_in_t chooser;
    {
        std::lock_guard<std::mutex> hold(g_hooks_lock);
        chooser = g_save_chooser_in;
    }
    // Three sources in order: the chooser set here, the site's own save chooser, then the Qt
    // dialog. The site's chooser receives neither the title nor the folder.
    if (chooser) return chooser(parent, title, filter, suffix, proposed, folder);
    if (SiteSaveFileChooserSet()) return SiteChooseSaveFile(parent, filter, suffix, proposed);
    const QString start =
        folder.isEmpty() ? SiteSaveFileStart(proposed) : folder + QLatin1Char('/') + proposed;
    QString path = QFileDialog::getSaveFileName(parent, title, start, filter);
    // Adds the suffix only when the name has none: with suffix "csv", "report" becomes
    // "report.csv" and "report.txt" stays. A cancelled dialog stays empty and gets no suffix.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    return path;
}

QString DeviceStateText(const CDeviceState &state)
{
    // Flags are read only while the device works, and a configuration error hides a malfunction
    // when both are set. For other codes the flags have no effect on the text.
    if (state.code == DEVICE_STATE_OK) {
        if ((state.flags & DEVICE_FLAG_CONFIG_ERROR) != 0)
            return vqxw::load_string(vqxw::IDS_DEVICE_STATE_CONFIG_ERROR);
        if ((state.flags & DEVICE_FLAG_MALFUNCTION) != 0)
            return vqxw::load_string(vqxw::IDS_DEVICE_STATE_MALFUNCTION);
        return vqxw::load_string(vqxw::IDS_DEVICE_STATE_OK);
    }
    for (const auto &row : kStateTexts)
        if (row.code == state.code)
            return vqxw::load_string(row.text);
    return vqxw::format_string(vqxw::IDS_DEVICE_STATE_OTHER, static_cast<unsigned>(state.code));
}

// --- construction ------------------------------------------------------------------------

CDeviceGeneric::CDeviceGeneric(vqxc::device *device, CSite *site)
    : device_(device), site_(site), index_(1)
{
    // The index is the place after the devices already listed: 5 when the menu holds 4, and 1
    // without a menu. The factory shifts it further for objects made in one batch.
    if (site_ != nullptr && site_->Menu() != nullptr) {
        std::lock_guard<std::recursive_mutex> hold(site_->Menu()->MenuLock());
        index_ = static_cast<int>(site_->Menu()->Devices().size()) + 1;
    }
}

CDeviceGeneric::~CDeviceGeneric() = default;

// --- identity ----------------------------------------------------------------------------

void CDeviceGeneric::GetFunctionText(int, QString &) const {}
// Empties the caller's text, whereas the base GetFunctionText leaves it as it was.
void CDeviceGeneric::GetAlarmParamText(int, QString &text) const { text.clear(); }

int CDeviceGeneric::GetType() const
{
    return device_ != nullptr ? static_cast<int>(device_->type_code()) : 0;
}

const char *CDeviceGeneric::GetModel() const
{
    return device_ != nullptr ? device_->model_name().c_str() : "";
}

// Gives an empty string rather than null, which lets callers such as FindDeviceByName compare
// without a check.
const char *CDeviceGeneric::GetDeviceName() const
{
    return device_ != nullptr ? device_->name().c_str() : "";
}

int CDeviceGeneric::GetId() const { return device_ != nullptr ? device_->id() : 0; }

// Does nothing without a library device, so callers can pair it with Unlock unconditionally. Each
// Lock needs its Unlock on every way out, as no guard object does it.
void CDeviceGeneric::Lock()
{
    if (device_ != nullptr)
        device_->lock();
}

void CDeviceGeneric::Unlock()
{
    if (device_ != nullptr)
        device_->unlock();
}

CDeviceState CDeviceGeneric::GetState() const
{
    // Without a library device the caller gets CDeviceState's default values.
    CDeviceState state;
    if (device_ != nullptr)
        device_->get_state(&state.code, &state.flags);
    return state;
}

bool CDeviceGeneric::GetErrorText(int, QString &) const { return false; }

QString CDeviceGeneric::GetCommandCaption(int, int) const { return QStringLiteral("?"); }

CSiteProgressSite *CDeviceGeneric::GetSite() { return site_; }

QString CDeviceGeneric::GetDisplayName() const
{
    const QString name = GetName();
    CSiteList *list = SiteListApp();
    // The site's name is put in front only when the program has at least two sites: "Dryer" with
    // one site, "North - Dryer" with two.
    if (site_ == nullptr || list == nullptr || list->Sites().size() < 2)
        return name;
    return QStringLiteral("%1 - %2").arg(site_->GetDisplayName(), name);
}

// --- commands ----------------------------------------------------------------------------

bool CDeviceGeneric::IsCommandEnabled(int command, int) const
{
    switch (command) {
    case DEVICE_CMD_INFO:
        return false;
    case DEVICE_CMD_READ_LOG:
        // Asks for the state at this moment; the link may still drop before the command runs, so
        // the reading itself checks again.
        return GetState().code == DEVICE_STATE_OK;
    // Each of these three commands has a row in device_command_windows, so the look-up cannot give
    // null here. A case added to this group needs a row as well.
    case DEVICE_CMD_ADD_COMMENT:
    case DEVICE_CMD_CAMERA:
    case DEVICE_CMD_WATERING:
        // Their windows belong to other folders: enabled once those set their slots.
        return device_command_window(command)->available();
    case DEVICE_CMD_ADD_NOTE:
        return site_ != nullptr && site_->Menu() != nullptr;
    default:
        // Other commands up to 16 are on by default. Higher codes are off here, so a class with
        // commands of its own has to override this, as CDeviceCommon does for 101 to 110.
        return command == DEVICE_CMD_DATA || (command >= DEVICE_CMD_DATABASE && command <= 16);
    }
}

int CDeviceGeneric::ExecuteCommand(int command, int, int argument)
{
    // Returns 1 for a command dealt with and 0 for one it does not know; the slot commands return
    // what their window function gives.
    switch (command) {
    case DEVICE_CMD_ADD_COMMENT:
    case DEVICE_CMD_CAMERA:
    case DEVICE_CMD_WATERING:
        return (*device_command_window(command))(*this, argument);
    case DEVICE_CMD_END_CYCLE:
        // The result is not looked at: the command counts as done even when the request fails.
        Request<vqxs_device_db_copy_function>(false, vqxw::IDS_DEVICE_REQ_DB_COPY);
        return 1;
    case DEVICE_CMD_OTHER:
        if (site_ == nullptr)
            return 0;
        ShowCommandMenu(QCursor::pos(), true);
        return 1;
    case DEVICE_CMD_ADD_NOTE:
        if (site_ != nullptr && site_->Menu() != nullptr)
            site_->Menu()->OpenNote(GetId());
        return 1;
    default:
        return 0;
    }
}

void CDeviceGeneric::ShowCommandMenu(const QPoint &global, bool other_only)
{
    if (site_ == nullptr)
        return;
    CMenuXL menu(QApplication::activeWindow());
    BuildMenu(*site_, &menu, other_only);
    // Enabled states are set by hand before the menu is shown, by asking the site the same
    // question as for its other command controls.
    for (QAction *a : menu.actions()) {
        const unsigned id = vqxw::action_command(a);
        if (id == 0)
            continue;
        vqxw::command_ui ui(id);
        // If the site handles the command but sets no state, value_or(false) greys it. If the site
        // does not handle it, the action stays as it was built.
        if (site_->OnUpdateCommand(static_cast<int>(id), ui))
            a->setEnabled(ui.enabled().value_or(false));
    }
    // exec blocks until the menu closes. The chosen command goes through the site, not directly to
    // ExecuteCommand; 0 means there is nothing to run.
    const unsigned id = vqxw::action_command(menu.exec(global));
    if (id != 0)
        site_->OnCommand(static_cast<int>(id));
}

void CDeviceGeneric::BuildMenu(CSite &site, QMenu *menu, bool other_only)
{
    if (site.Menu() != nullptr)
        site.Menu()->BuildDeviceMenu(this, menu, other_only);
}

bool CDeviceGeneric::CheckCommunication()
{
    // Meant as a gate before requests to the device: false has already been explained to the user,
    // so callers just return without a second message.
    if (GetState().code == DEVICE_STATE_OK)
        return true;
    vqxw::message_box(nullptr,
                      vqxw::format_string(vqxw::IDS_DEVICE_NO_COMMUNICATION, GetName()),
                      QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
    return false;
}

// --- alarms ------------------------------------------------------------------------------

const device_alarm_entry_t *CDeviceGeneric::GetAlarmDescriptor(int index, int, void *) const
{
    const device_alarm_entry_t *table = GetAlarmTable();
    if (table == nullptr || index < 0)
        return nullptr;
    // The table's length is known only by its end marker, so each entry before the index is tested
    // first. With three entries and the marker, index 2 gives the last entry, index 3 is caught by
    // the final test and index 5 stops in the loop.
    for (int i = 0; i < index; ++i)
        if (table[i].id == DEVICE_ALARM_END)
            return nullptr;
    return table[index].id == DEVICE_ALARM_END ? nullptr : &table[index];
}

bool CDeviceGeneric::FindAlarmParam(const char *, int *) { return false; }
bool CDeviceGeneric::ParseAlarmParam(const char *, int *) { return false; }
bool CDeviceGeneric::GetAlarmParamList(std::vector<device_alarm_param_t> *) { return false; }
bool CDeviceGeneric::MapAlarmParam(int, int, int *) { return false; }

bool DeviceDataIsRecent(int64_t newest, int64_t now)
{
    // The limit itself still counts as recent, and so does a time ahead of now. Zero or less means
    // there is no data at all.
    return newest > 0 && newest >= now - DEVICE_RECENT_DATA_SECONDS;
}

int CDeviceGeneric::GetNewestDataTime()
{
    if (site_ == nullptr)
        return 0;
    // The closing slash keeps "Dryer1" from also matching the tables of "Dryer10".
    const std::string prefix = site_->name() + "/" + GetDeviceName() + "/";
    return site_->LogData().GetNewestTableTime(VQXDB_TYPE_DATA, prefix);
}

bool CDeviceGeneric::HasRecentData()
{
    if (device_ == nullptr || site_ == nullptr)
        return false;
    // Rights are tested before the tables are searched, so a device the user may not access
    // reports no recent data.
    if (!site_->Config().CheckDeviceRights(static_cast<uint32_t>(GetId()), 0, 0)) return false;
    return DeviceDataIsRecent(GetNewestDataTime(), sys_time_now());
}

bool CDeviceGeneric::CachedAlarmParam(const char *name, int *param)
{
    std::lock_guard<std::mutex> hold(param_lock_);
    // On a miss *param is left alone, so callers can go on to another source with the same
    // pointer.
    auto it = param_names_.find(name);
    if (it == param_names_.end())
        return false;
    *param = it->second;
    return true;
}

bool CDeviceGeneric::FindAlarmParamCached(const char *name, int *param)
{
    if (name == nullptr || param == nullptr)
        return false;
    // The cache comes first, then the class's own FindAlarmParam. A failed search is not
    // remembered, so the next call for that name asks again.
    if (CachedAlarmParam(name, param))
        return true;
    if (!FindAlarmParam(name, param))
        return false;
    {
        std::lock_guard<std::mutex> hold(param_lock_);
        param_names_[name] = *param;
    }
    // Runs after param_lock_ is released, because it takes the same non-recursive mutex for each
    // name it stores. One successful search thus also fills in the device's other names.
    RefreshAlarmParamCache();
    return true;
}

bool DeviceIsWifiLoggerSystem(int type) { return type == 90 || type == 97; }

std::string DeviceLoggerPath(const std::string &site, const std::string &name)
{
    std::string path = site + "/" + name;
    size_t at = 0;
    // Keeps the first three parts. Site "S" with name "net/logger7/temp" gives
    // "S/net/logger7/temp"; the third slash is at position 13, so the result is "S/net/logger7". A
    // path with fewer than three slashes is returned whole.
    for (int i = 0; i < 3; ++i) {
        at = path.find('/', at);
        if (at == std::string::npos)
            return path;
        if (i == 2)
            break;
        ++at;
    }
    path.resize(at);
    return path;
}

namespace {

// The serial-number record: valid from, valid to (u32 each), device type text (32), serial
// number text (32).
constexpr size_t kSerialRecordSize = 72;
// The text follows 4 + 4 + 32 = 40 bytes and ends at 40 + 32 = 72, the record size, so these
// constants change together.
constexpr size_t kSerialTextAt = 40;
constexpr size_t kSerialTextSize = 32;
constexpr size_t kSerialEntryName = VQXDB_NAME_MAX;

} // namespace

bool DeviceSerialNumberValue(const uint8_t *lock, int *number)
{
    const char *text = reinterpret_cast<const char *>(lock + kSerialTextAt);
    // strnlen is used because a text filling all 32 bytes has no terminator; the copy then gives
    // strtol one.
    const std::string digits(text, strnlen(text, kSerialTextSize));
    if (digits.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    const long value = std::strtol(digits.c_str(), &end, 10);
    // The number must reach to the end of the text and fit 32 bits: "0012" gives 12, while "12A"
    // and "99999999999" are refused. *number is written only on success.
    if (end == digits.c_str() || *end != '\0' || errno != 0 || value < INT32_MIN ||
        value > INT32_MAX)
        return false;
    *number = static_cast<int>(value);
    return true;
}

bool DeviceSerialListNumber(const vqxc_cache_result_t &list, const std::string &path, int *number)
{
    const size_t size = kSerialEntryName + kSerialRecordSize;
    // An entry is a name field followed directly by one serial-number record. Another record size
    // means a different layout, so nothing is read from it.
    if (list.record_size != size)
        return false;
    // The bound asks for a whole entry, so leftover bytes at the end are never read.
    for (size_t i = 0; (i + 1) * size <= list.records.size(); ++i) {
        const uint8_t *entry = list.records.data() + i * size;
        const char *name = reinterpret_cast<const char *>(entry);
        // The first entry with this path decides: if its serial text is not a number, the search
        // ends with false instead of trying later entries.
        if (std::string(name, strnlen(name, kSerialEntryName)) == path)
            return DeviceSerialNumberValue(entry + kSerialEntryName, number);
    }
    return false;
}

bool DeviceNewestSerialNumber(const vqxc_cache_result_t &locks, int *number)
{
    if (locks.record_size != kSerialRecordSize)
        return false;
    const uint8_t *newest = nullptr;
    uint32_t newest_from = 0;
    for (size_t i = 0; (i + 1) * kSerialRecordSize <= locks.records.size(); ++i) {
        const uint8_t *lock = locks.records.data() + i * kSerialRecordSize;
        uint32_t from = 0;
        // Copied out rather than read through a cast pointer, since records in a byte buffer need
        // not be aligned.
        std::memcpy(&from, lock, sizeof from);
        // With equal start times the later record wins: starts of 100, 300 and 300 choose the
        // third.
        if (newest == nullptr || from >= newest_from) {
            newest = lock;
            newest_from = from;
        }
    }
    return newest != nullptr && DeviceSerialNumberValue(newest, number);
}

void CDeviceGeneric::CacheAlarmParamName(const std::string &name,
                                         const vqxc_cache_result_t &serials)
{
    int param = 0;
    // The class's own parsing comes first; the serial list is consulted only for types 90 and 97.
    // A name neither can resolve is left out of the cache, and an entry already there stays.
    if (!ParseAlarmParam(name.c_str(), &param) &&
        !(DeviceIsWifiLoggerSystem(GetType()) && site_ != nullptr &&
          DeviceSerialListNumber(serials, DeviceLoggerPath(site_->name(), name), &param)))
        return;
    std::lock_guard<std::mutex> hold(param_lock_);
    param_names_[name] = param;
}

bool CDeviceGeneric::FindLoggerAlarmParam(const char *name, int *param)
{
    if (name == nullptr || param == nullptr)
        return false;
    if (CachedAlarmParam(name, param))
        return true;
    if (site_ == nullptr)
        return false;
    const std::string path = DeviceLoggerPath(site_->name(), name);
    const auto now = static_cast<int32_t>(sys_time_now());
    vqxc_cache_result_t locks;
    // Asks for records from 365 days back (31536000 s) to one day ahead (86400 s). An error, or no
    // usable number in the newest record, gives false and stores nothing.
    if (site_->LogData().GetCacheTableData(VQXDB_TYPE_SN_LOCK, path.c_str(), now - 31536000,
                                           now + 86400, kSerialRecordSize, &locks) != 0 ||
        !DeviceNewestSerialNumber(locks, param))
        return false;
    std::lock_guard<std::mutex> hold(param_lock_);
    param_names_[name] = *param;
    return true;
}

void CDeviceGeneric::RefreshAlarmParamCache()
{
    if (!HasAlarmParams() || site_ == nullptr)
        return;
    const std::string device = GetDeviceName();
    const std::string prefix_of_tables = site_->name() + "/" + device + "/";
    // The serial-number list of the device's tables (command 67); none when it cannot be read.
    vqxc_cache_result_t serials;
    // An empty list has no matching record size, so the serial look-up finds nothing, yet names
    // that ParseAlarmParam understands are still cached.
    if (site_->LogData().GetDeviceSerialList(prefix_of_tables.c_str(), &serials) != 0)
        serials = vqxc_cache_result_t{};
    for (const std::string &table :
         site_->LogData().GetTableNames(VQXDB_TYPE_DATA, prefix_of_tables)) {
        // Drops the site part: "S/dev/temp" is cached as "dev/temp", the same form that the
        // variables below have.
        const size_t slash = table.find('/');
        if (slash != std::string::npos)
            CacheAlarmParamName(table.substr(slash + 1), serials);
    }
    vqxc_vars_t *vars = site_->GetVariables();
    if (vars == nullptr)
        return;
    const std::string prefix = device + "/";
    std::vector<std::string> names;
    {
        // Names are copied under the variables' mutex and handled after it is released, so that
        // mutex is never held while param_lock_ is taken or a class's parser runs.
        sys::mutex_guard hold(&vars->mutex);
        for (const auto &entry : vars->vars)
            if (entry.first.compare(0, prefix.size(), prefix) == 0)
                names.push_back(entry.first);
    }
    for (const std::string &name : names)
        CacheAlarmParamName(name, serials);
}

QString CDeviceGeneric::GetAlarmEntryText(const device_alarm_entry_t *entry)
{
    if (entry == nullptr)
        return QStringLiteral("?");
    // The entry's own text wins over its caption. strnlen keeps the read inside the array when the
    // text fills it without a terminator.
    if (entry->text[0] != '\0')
        return QString::fromUtf8(entry->text, static_cast<int>(strnlen(entry->text, sizeof(entry->text))));
    const unsigned caption = static_cast<unsigned>(entry->caption);
    // A negative argument marks a caption used as it stands; otherwise the number is put into the
    // caption, zero included.
    if (entry->argument < 0)
        return vqxw::load_string(caption);
    return vqxw::format_string(caption, entry->argument);
}

// --- settings ----------------------------------------------------------------------------

bool CDeviceGeneric::EditCommSettings()
{
    // Checked before the request, so the device is not asked for settings that no dialog could
    // show.
    if (!device_comm_settings_dialog.available())
        return false;
    const vqxs_device_comm_ask_t ask{1};
    vqxs_device_comm_settings_t settings{};
    if (Request<vqxs_device_comm_read_function>(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, ask,
                                                settings) != 1)
        return false;
    device_comm_settings_form_t form;
    form.title = GetDisplayName();
    // The second argument is the position of the "as the server decides" choice, 2 here and 3 for
    // the clock. The writing side below must use the same numbers, or that choice would be saved
    // as a plain value.
    form.auto_log_read = device_choice_from(settings.auto_log_read, 2);
    form.auto_log_archive = device_choice_from(settings.auto_log_archive, 2);
    form.auto_sync_clock = device_choice_from(settings.auto_sync_clock, 3);
    form.poll_period = settings.poll_period;
    form.second_page = !device_comm_single_page(GetType());
    form.second_page_field_cleared = GetType() == 60 || GetType() == 120;
    if (!device_comm_settings_dialog(nullptr, form))
        return false;
    // Only the edited fields are replaced in the structure that was read, so the rest goes back to
    // the server unchanged. A cancelled dialog never gets here.
    settings.auto_log_read = device_choice_to(form.auto_log_read, 2);
    settings.auto_log_archive = device_choice_to(form.auto_log_archive, 2);
    settings.auto_sync_clock = device_choice_to(form.auto_sync_clock, 3);
    settings.poll_period = form.poll_period;
    return Request<vqxs_device_comm_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                    settings) == 1;
}

bool CDeviceGeneric::EditLoggingSettings()
{
    // The dialog is tested first, so a missing dialog ends quietly, without the no-communication
    // message.
    if (!device_log_settings_dialog.available() || !CheckCommunication())
        return false;
    vqxs_device_log_settings_t settings{};
    if (Request<vqxs_device_log_read_function>(true, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                                               settings) != 1)
        return false;
    device_log_settings_form_t form;
    form.title = GetDisplayName();
    form.log_run = settings.log_run ? 1 : 0;
    form.log_period = settings.log_period;
    if (!device_log_settings_dialog(nullptr, form))
        return false;
    settings.log_run = form.log_run != 0;
    settings.log_period = form.log_period;
    return Request<vqxs_device_log_write_function>(true, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                                   settings) == 1;
}

site_command_row_t DeviceCommandRow(int command, unsigned caption, int icon, int tool_bar,
                                    int panel, int is_default, int variant)
{
    // Fields not set here, the predicate among them, keep the row type's defaults.
    site_command_row_t r;
    r.command = command;
    r.caption_id = static_cast<int>(caption);
    r.icon = icon;
    r.on_tool_bar = tool_bar;
    r.in_panel = panel;
    r.is_default = is_default;
    r.variant = variant;
    return r;
}

site_command_row_t DeviceSeparatorRow(int tool_bar, int panel)
{
    site_command_row_t r;
    r.command = 0;
    r.on_tool_bar = tool_bar;
    r.in_panel = panel;
    return r;
}

// --- windows, firmware, clock ------------------------------------------------------------

int CDeviceGeneric::OpenView(int command, vqxw::doc_template *tpl, int force_new)
{
    // Returns 0 whether or not a window was opened, so the result says nothing about success.
    if (site_ != nullptr && site_->Menu() != nullptr && tpl != nullptr)
        site_->Menu()->OpenDeviceWindow(this, command, tpl, force_new != 0);
    return 0;
}

bool CDeviceGeneric::ReadFirmwareFile(QByteArray *bytes)
{
    const QString path = device_choose_file(
        nullptr, vqxw::load_string(vqxw::IDS_DEVICE_FIRMWARE_CHOOSE),
        QStringLiteral("Plik firmware (*.fw);;Wszystkie pliki (*.*)"));
    // Cancelling ends without a message; the failures below each show one. Callers therefore add
    // none of their own.
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_FILE_OPEN_READ), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    // The request's length is 32 bits: a larger file cannot be sent.
    const qint64 size = file.size();
    // The limit also leaves room for the four length bytes UploadFirmwareSized puts in front:
    // 0x7FFFFFF0 + 4 still fits a signed 32-bit length.
    if (size >= 0 && size <= 0x7FFFFFF0) {
        bytes->resize(static_cast<qsizetype>(size));
        // Anything short of the full size counts as a failure, so a partly read file is never
        // sent.
        if (file.read(bytes->data(), size) == size)
            return true;
    }
    vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_FILE_READ), QString(),
                      vqxw::MB_OK | vqxw::MB_ICONERROR);
    return false;
}

bool CDeviceGeneric::UploadFirmwareSized(int function)
{
    QByteArray file;
    // The link is checked first, sparing the user the choice of a file that could not be sent.
    if (!CheckCommunication() || !ReadFirmwareFile(&file))
        return false;
    QByteArray request(4, '\0');
    const auto length = static_cast<uint32_t>(file.size());
    // The length goes first, highest byte first, and does not count its own four bytes: 70000 is
    // 0x00011170 and is sent as 00 01 11 70.
    request[0] = static_cast<char>(length >> 24);
    request[1] = static_cast<char>(length >> 16);
    request[2] = static_cast<char>(length >> 8);
    request[3] = static_cast<char>(length);
    request += file;
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_FIRMWARE, function, request, nullptr) == 1;
}

bool CDeviceGeneric::UploadFirmware()
{
    QByteArray file;
    if (!CheckCommunication() || !ReadFirmwareFile(&file))
        return false;
    // Sends the file's bytes alone under a fixed function, without the length that
    // UploadFirmwareSized adds.
    return RequestBytes(true, vqxw::IDS_DEVICE_REQ_FIRMWARE, DEVICE_FN_FIRMWARE, file, nullptr) ==
           1;
}

int CDeviceGeneric::GetFirstDataWord()
{
    if (device_ == nullptr)
        return 0;
    Lock();
    int32_t word = 0;
    // The size is tested and the word copied under the device's lock, so both belong to the same
    // record. A result of 0 can also mean that there is no record or one shorter than four bytes.
    if (device_->record() != nullptr && device_->record_size() >= sizeof(word))
        std::memcpy(&word, device_->record(), sizeof(word));
    Unlock();
    return word;
}

bool CDeviceGeneric::ConfirmSetClock(bool auto_sync, uint32_t *now, sys_timestamp_t *now_ms)
{
    const unsigned question =
        auto_sync ? vqxw::IDS_DEVICE_CLOCK_AUTO_SYNC : vqxw::IDS_DEVICE_CLOCK_ASK;
    if (vqxw::message_box(nullptr, vqxw::format_string(question, GetName()), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    // The time is taken after the answer, so the wait at the question does not make it stale.
    // Either output may be null, and both stay untouched when the user declines.
    sys_timestamp_t time{};
    sys_time_get(&time);
    if (now != nullptr)
        *now = time.sec;
    if (now_ms != nullptr)
        *now_ms = time;
    return true;
}

// --- logged data -------------------------------------------------------------------------

bool CDeviceGeneric::OpenLogData(int size, const void *image, int kind, const char *const *series,
                                 int option)
{
    // The size selects the source: 0 is an empty memory and only shows a note, -1 means the site's
    // own data without an image, and a positive size is an image to be written out.
    if (size == 0) {
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_LOG_EMPTY), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return true;
    }
    device_log_open_t open;
    open.kind = kind;
    open.option = option;
    if (size != -1) {
        open.image_path = size > 0 && image != nullptr
                              ? DeviceWriteLogImage(image, static_cast<size_t>(size))
                              : QString();
        if (open.image_path.isEmpty()) {
            // DeviceWriteLogImage leaves its reason in errno; EINVAL is the fallback when there is
            // none.
            ShowErrorMessageText(static_cast<uint32_t>(errno != 0 ? errno : EINVAL), QString());
            return false;
        }
        open.title = vqxw::format_string(vqxw::IDS_DEVICE_LOG_IMAGE_TITLE, GetName());
    }
    if (series != nullptr) {
        // The list has no count and ends with a null pointer.
        for (const char *const *s = series; *s != nullptr; ++s)
            open.series.emplace_back(*s);
    } else {
        const QString site = site_ != nullptr ? site_->GetName() : QString();
        // Without a list the whole device is meant: the series is the prefix "site/device/",
        // closing slash included.
        open.series.push_back(QStringLiteral("%1/%2/").arg(site, GetName()).toStdString());
    }
    // An opener that answers true takes over the image file. The method itself returns true either
    // way, so false means only that the image could not be written.
    const bool opened = device_log_data_opener(*this, open);
    // An image no document took is not left behind.
    if (!opened && !open.image_path.isEmpty())
        QFile::remove(open.image_path);
    return true;
}

namespace {

// The logged-data document that tpl opens at path; null when there is no template, when it
// refuses, or when what it opened is not a logged-data document of the wanted class (closed
// again).
template <class Document>
Document *open_log_document(vqxw::doc_template_registry &docs, vqxw::doc_template *tpl,
                            const QString &path)
{
    if (tpl == nullptr)
        return nullptr;
    vqxw::document *doc = docs.open_document(tpl, path);
    // Gives null both when nothing opened and when the class is wrong; the next test tells them
    // apart, so only a document that really opened is closed.
    auto *log = dynamic_cast<Document *>(doc);
    if (doc != nullptr && log == nullptr) {
        sys_log_print(nullptr, SYS_LOG_ERROR, kDeviceLog, "the %s window opened no logged-data document",
                      tpl->view_class.toUtf8().constData());
        docs.close_document(doc);
    }
    return log;
}

// The template of the logged-data browser on a data file.
vqxw::doc_template *log_file_template(vqxw::doc_template_registry &docs)
{
    // Both classes must match, as the document class alone would not tell the browser from another
    // view on the same kind of document.
    for (const auto &tpl : docs.templates()) {
        if (tpl->document_class == QLatin1String(CDocLogDataFDB::kClassName) &&
            tpl->view_class == QLatin1String("CViewLogData"))
            return tpl.get();
    }
    return nullptr;
}

} // namespace

bool CDeviceGeneric::OpenInfoPackData(int size, const void *image, int kind, const char *table,
                                      uint32_t pack)
{
    if (kind == DEVICE_INFO_PACK_MAP) {
        // Tested before an image is written, so a missing map leaves no temporary file behind.
        if (!DeviceMapAvailable(site_, DeviceDataDir())) {
            vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_MAP_NOT_INSTALLED),
                              QString(), vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
            return false;
        }
    } else if (kind != DEVICE_INFO_PACK_LIST) {
        return false;
    }
    if (size == 0) {
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_LOG_EMPTY), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return true;
    }
    vqxw::doc_template_registry *docs =
        site_ != nullptr && site_->Menu() != nullptr ? site_->Menu()->Documents() : nullptr;
    const std::string name = table != nullptr ? table : "";
    CDocLogData *doc = nullptr;
    // As in OpenLogData, -1 stands for the site's own data; anything else needs an image file.
    const bool from_image = size != -1;
    if (from_image) {
        const QString path = size > 0 && image != nullptr
                                 ? DeviceWriteLogImage(image, static_cast<size_t>(size))
                                 : QString();
        if (path.isEmpty()) {
            ShowErrorMessageText(static_cast<uint32_t>(errno != 0 ? errno : EINVAL), QString());
            return false;
        }
        CDocLogDataFDB *file = docs != nullptr
                                   ? open_log_document<CDocLogDataFDB>(*docs, log_file_template(*docs), path)
                                   : nullptr;
        if (file == nullptr) {
            QFile::remove(path); // nothing took the image
            return true;
        }
        file->SetTemporary(true);
        file->set_title(vqxw::format_string(vqxw::IDS_DEVICE_LOG_IMAGE_TITLE, GetName()));
        // An image is opened by its file path, which names no site, so the site is set here. The
        // other branch passes the site's id in the path instead.
        file->SetSite(site_);
        doc = file;
    } else if (site_ != nullptr) {
        // A document already showing this table and pack is reused; a new one is opened only when
        // none is found.
        doc = kind == DEVICE_INFO_PACK_MAP
                  ? site_->LogData().FindMapDocument(name.c_str(), pack)
                  : site_->LogData().FindInfoPackDocument(name.c_str(), pack);
        if (doc == nullptr && docs != nullptr) {
            const QString view_class = QLatin1String(
                kind == DEVICE_INFO_PACK_MAP ? "CViewLogDataMap" : "CViewLogDataInfoPack");
            doc = open_log_document<CDocLogData>(*docs, docs->find_template(view_class),
                                                 QStringLiteral("%1:").arg(site_->GetId()));
        }
    }
    if (doc == nullptr)
        return true;
    if (kind == DEVICE_INFO_PACK_LIST) {
        // The list's result is not examined; only the map below has a failure path.
        doc->OpenInfoPackList(name, pack);
    } else if (!doc->OpenInfoPackMap(name, pack) && from_image) {
        // Only a document made from an image is closed again. One on the site's own data stays
        // open without a message, as it may have been open before this call. docs cannot be null
        // here, since an image document comes from it.
        docs->close_document(doc);
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_ROUTE_MAP_FAILED), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
    }
    return true;
}

QByteArray DeviceFramedRecordBytes(CDeviceCodec codec, void *copy)
{
    pbuf_t pb;
    pbuf_init(&pb);
    // Starts at 4 to count the length word itself, which matches what DeviceLogImageFromReply
    // expects of a reply.
    uint32_t total = 4;
    QByteArray out;
    // The codec runs twice, first to measure and then to write behind the length. If any step
    // fails the rest is skipped and the result stays empty.
    if (codec(nullptr, PBUF_MODE_SIZE, copy, 1, &total) == 0 && pbuf_put_u32(&pb, total) == 0 &&
        codec(&pb, PBUF_MODE_ENCODE, copy, 1, nullptr) == 0)
        out = QByteArray(reinterpret_cast<const char *>(pb.data),
                         static_cast<qsizetype>(pb.length));
    // The bytes were copied into the result, so the buffer can be freed on success and failure
    // alike.
    pbuf_free(&pb);
    return out;
}

bool DeviceLogImageFromReply(const QByteArray &reply, QByteArray *image)
{
    image->clear();
    // No bytes at all is a valid reply and means an empty memory; one to three bytes cannot hold
    // the length and are refused.
    if (reply.isEmpty())
        return true;
    uint32_t total = 0;
    if (reply.size() < 4)
        return false;
    std::memcpy(&total, reply.constData(), sizeof total);
    total = qFromLittleEndian(total);
    // The length counts its own four bytes: a reply of 10 bytes must begin with 10 and carries an
    // image of 6. On a mismatch the image stays empty.
    if (total != static_cast<uint64_t>(reply.size()))
        return false;
    *image = reply.mid(4);
    return true;
}

bool CDeviceGeneric::TakeLogImage(int function, const QByteArray &reply, QByteArray *image)
{
    if (DeviceLogImageFromReply(reply, image))
        return true;
    sys_log_print(nullptr, SYS_LOG_ERROR, kDeviceLog,
                  "device function %d: a reply of %lld bytes that its length does not match",
                  function, static_cast<long long>(reply.size()));
    // Recorded before the site is asked to show an error, because ShowError is given no text of
    // its own.
    vqxc_error(VQXC_E_INVALID_DATA, SYS_ERROR_INVALID_DATA, "logging memory reply");
    if (site_ != nullptr)
        site_->ShowError(QString());
    return false;
}

bool CDeviceGeneric::ReadLogMemoryImage(const device_log_memory_t &memory, int *size,
                                        QByteArray *image)
{
    *size = -1;
    image->clear();
    // Returns true with size -1, which OpenLogData takes as the site's own data, so an offline
    // device opens its cached data without an error message.
    if (GetState().code != DEVICE_STATE_OK)
        return true; // the site's cached data instead
    if (!CheckCommunication() || device_ == nullptr || !memory.mode)
        return false;
    // The callback reads the library's record, so it runs under the device's lock. The lock is
    // released before a question or request can keep the user waiting.
    Lock();
    const device_log_reader_t reader =
        memory.mode(static_cast<const uint8_t *>(device_->record()), device_->record_size());
    Unlock();
    if (reader == DEVICE_LOG_READ_BY_SERVER) {
        // The hook is optional; when it declines, nothing is opened. Otherwise size is still -1
        // and the site's data is shown.
        if (memory.when_server_reads && !memory.when_server_reads(*this))
            return false;
        return true;
    }
    const unsigned question =
        memory.question != 0 ? memory.question : vqxw::IDS_DEVICE_LOG_AUTO_READ_RUNNING;
    if (reader == DEVICE_LOG_READ_ASK &&
        vqxw::message_box(nullptr, vqxw::format_string(question, GetName()), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    QByteArray raw;
    if (RequestBytes(memory.show_cancel, vqxw::IDS_DEVICE_REQ_READ_LOG, memory.function,
                     memory.request, &raw) != 1)
        return false;
    QByteArray reply;
    // Moves the bytes to reply and leaves raw empty to receive the image. They must be separate,
    // because the image is cleared before the reply is read.
    reply.swap(raw);
    if (!TakeLogImage(memory.function, reply, &raw))
        return false;
    // With empty_ends the note is shown here and the caller stops. Without it, size 0 is passed on
    // and OpenLogData shows the same note.
    if (raw.isEmpty() && memory.empty_ends) {
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_LOG_EMPTY), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONINFORMATION);
        return false;
    }
    *size = static_cast<int>(raw.size());
    *image = std::move(raw);
    return true;
}

int CDeviceGeneric::OpenDataFromMemory(int kind, int variant, const device_log_memory_t &memory)
{
    // Variant -1 counts as handled without reading or opening anything.
    if (variant == -1)
        return 1;
    int size = -1;
    QByteArray image;
    if (!ReadLogMemoryImage(memory, &size, &image))
        return 0;
    // The image must outlive this call only, as OpenLogData writes it to a file before opening. A
    // size of 0 or -1 passes a null image.
    OpenLogData(size, size > 0 ? image.constData() : nullptr, kind, nullptr, 7);
    return 1;
}

int CDeviceGeneric::OpenData(int kind, int variant, int)
{
    if (variant == -1)
        return 1;
    // Size -1 goes straight to the site's own data, so the device is not contacted and no image
    // file is written.
    OpenLogData(-1, nullptr, kind, nullptr, 7);
    return 1;
}
