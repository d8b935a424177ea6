/*
 * Turns the cached server configuration into a sorted list of screens and loads a screen's content
 * when it is asked for. A rebuild gives entries that hold name, version and users; GetScreen fills
 * one through LoadScreen, which reads the local folder and, on a version mismatch, goes to the
 * server through DownloadFile. Fetching and storing run through the functions in transfer_, so
 * SetSite or SetTransfer has to come before a remote screen can be fetched. Names taken from the
 * configuration or from a screen file are checked before they become part of a path.
 */
#include "screens/screen_list.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <utility>

#include "client/client_log.h"
#include "client/site.h"
#include "common/convert.h"
#include "common/log.h"
#include "common/sys/file.h"
#include "controls/config_tree.h"
#include "controls/controls_string_ids.h"
#include "controls/error_box.h"
#include "screens/screen_file.h"
#include "screens/screens_string_ids.h"
#include "site/progress_dialog.h"
#include "site/progress_files.h"
#include "site/progress_screens.h"
#include "site/site.h"
#include "site/site_config.h"
#include "site/site_files.h"
#include "ui/message_box.h"
#include "ui/strings.h"

const char kScreenConfigFileName[] = "screen.cfg";

namespace {

constexpr const char *kScreenListLog = "screens";
constexpr const char *kScreenListSection = "collective_screen";
// The folder-creation message is one of the application's texts (its row is the shell's).
constexpr unsigned kScreenListMkdirFailed = 356;
// The folder of the screens of a server of this client (the server's own number).
constexpr const char *kScreenListLocalFolder = "1";

// The remote path of one file of a screen: the screen's name, a backslash, the file's name.
std::string scl_remote(const std::string &screen, const std::string &file)
{
    return screen + "\\" + file;
}

} // namespace

// --- names and folders ---------------------------------------------------------------------

bool ScreenNameUsable(const std::string &name)
{
    // The zero byte is looked for first because the plain-name check takes a C string and would
    // see only the part before it. The test for an empty name also has to stand here, since
    // front() and back() below need at least one character.
    if (name.empty() || name.find('\0') != std::string::npos || !sys_file_name_plain(name.c_str()))
        return false;
    if (name.find_first_of(":\"|?*<>") != std::string::npos)
        return false;
    // "main hall" passes, " hall" and "hall " do not.
    return name.front() != ' ' && name.back() != ' ';
}

// Looser than ScreenNameUsable: neither the extra characters nor blanks at the ends are tested
// here. DownloadFile applies it to "screen.cfg" as well.
bool ScreenPictureNameUsable(const std::string &name)
{
    return !name.empty() && name.find('\0') == std::string::npos && sys_file_name_plain(name.c_str());
}

// An empty result means refused, and callers must test it before they append anything. With
// "/data/screens" and "hall", a local server gives "/data/screens/1/hall". The "site-" prefix
// keeps remote folders apart from that one, even for a remote site named "1".
std::string CollectiveScreenPath(const std::string &user_screens, bool local_server, const std::string &site_name,
                                 const std::string &name)
{
    if (user_screens.empty() || !ScreenNameUsable(name))
        return std::string();
    if (local_server)
        return user_screens + "/" + kScreenListLocalFolder + "/" + name;
    char safe[256];
    vqxc_safe_name(site_name.c_str(), safe, sizeof safe);
    return user_screens + "/site-" + safe + "/" + name;
}

std::string GetCollectiveScreenPath(CSite *site, const std::string &name)
{
    if (site == nullptr)
        return std::string();
    return CollectiveScreenPath(site->Files().GetUserScreensFolder(), site->kind() < VQXC_SITE_REMOTE, site->name(),
                                name);
}

std::unique_ptr<CCollectiveScreen> CreateCollectiveScreen()
{
    return std::make_unique<CCollectiveScreen>();
}

// With users "3" and "7", id "7" is allowed and "5" is not; the comparison is exact. An empty
// login is let through before id is looked at, so the caller may pass an empty id with it.
bool ScreenUserAllowed(const std::vector<std::string> &users, bool empty_login, const std::string &id)
{
    if (empty_login || users.empty())
        return true;
    return std::find(users.begin(), users.end(), id) != users.end();
}

// The functions keep the bare site and parent pointers, so both must outlive the returned
// structure. Without a site all of them stay empty, which is why the list tests a function before
// calling it.
screen_list_transfer_t ScreenListSiteTransfer(CSite *site, QWidget *parent)
{
    screen_list_transfer_t t;
    if (site == nullptr)
        return t;
    t.read_file = [site, parent](uint8_t kind, const std::string &remote, int fd) {
        // Each call makes its own progress object, which lives until the operation has answered.
        CSiteProgress progress(site, parent);
        return progress.Files().ReadFile(remote.c_str(), kind, fd);
    };
    t.store = [site, parent](const std::string &name, const std::vector<std::string> &users, cfg_node_t *tree) {
        QStringList ids;
        for (const std::string &u : users)
            ids << QString::fromStdString(u);
        CSiteProgress progress(site, parent);
        return progress.Screens().UploadFiles(name.c_str(), ids, tree);
    };
    t.remove = [site, parent](const std::string &name) {
        CSiteProgress progress(site, parent);
        return progress.Screens().SetScreenName(name.c_str());
    };
    t.send_file = [site, parent](uint8_t kind, const std::string &remote, const std::string &local) {
        CSiteProgress progress(site, parent);
        return progress.Screens().RunScreenCommand(remote.c_str(), kind, local.c_str());
    };
    t.delete_file = [site, parent](uint8_t kind, const std::string &remote) {
        CSiteProgress progress(site, parent);
        return progress.Screens().ScreenCommand(remote.c_str(), kind);
    };
    t.show_error = [site] { site->ShowError(QString()); };
    return t;
}

// --- the list ------------------------------------------------------------------------------

CCollectiveScreenList::CCollectiveScreenList() = default;
CCollectiveScreenList::~CCollectiveScreenList() = default;

// Replaces the whole transfer, so a SetTransfer meant to last has to be called after this.
void CCollectiveScreenList::SetSite(CSite *site)
{
    site_ = site;
    transfer_ = ScreenListSiteTransfer(site, nullptr);
}

// A function set from outside takes the place of the default path altogether. The result may be
// empty, and LoadScreen, DownloadFile and DeleteScreen each stop or skip their work then.
std::string CCollectiveScreenList::folder_of(const std::string &name) const
{
    if (folder_)
        return folder_(name);
    return GetCollectiveScreenPath(site_, name);
}

// Without a site and without a function set the answer is false, so DownloadFile then depends on
// transfer_.read_file.
bool CCollectiveScreenList::local_server() const
{
    if (local_)
        return local_();
    return site_ != nullptr && site_->kind() < VQXC_SITE_REMOTE;
}

void CCollectiveScreenList::show_error() const
{
    if (transfer_.show_error)
        transfer_.show_error();
}

// The caller holds mutex_. The pointer is good only until the mutex is released, because a rebuild
// destroys the screens; GetScreen therefore searches again after its transfer. Of two entries with
// the same name the first is found.
CCollectiveScreen *CCollectiveScreenList::find_locked(const std::string &name)
{
    for (auto &s : screens_)
        if (s->name == name)
            return s.get();
    return nullptr;
}

// The caller holds mutex_. Loaded content is dropped with the old entries, so the next GetScreen
// reads the local file again. A null configuration or one without the section leaves an empty
// list, and that still counts as a change.
void CCollectiveScreenList::rebuild_locked(const cfg_node_t *config)
{
    screens_.clear();
    cfg_iter_t it;
    if (config != nullptr && cfg_children_begin(config, kScreenListSection, &it)) {
        while (void *item = cfg_iter_next_item(&it)) {
            const cfg_node_t *node = static_cast<const cfg_node_t *>(item);
            const char *name = cfg_get_value(config, node, "name");
            if (name == nullptr)
                continue;
            // A name that cannot be a folder could never be fetched.
            if (!ScreenNameUsable(name)) {
                sys_log_print(nullptr, SYS_LOG_WARNING, kScreenListLog, "screen name refused: %s",
                              QString::fromUtf8(name).toLatin1().constData());
                continue;
            }
            auto screen = CreateCollectiveScreen();
            screen->name = name;
            screen->loaded = false;
            screen->version = cfg_get_int(config, node, "version", 0);
            cfg_iter_t users;
            if (const cfg_node_t *list = cfg_find_node(config, node, "user");
                list != nullptr && cfg_node_children_begin(config, list, &users)) {
                while (void *u = cfg_iter_next_item(&users)) {
                    const char *id = cfg_get_value(config, static_cast<const cfg_node_t *>(u), "id");
                    // The null test must come first, as the search compares id with strings. A
                    // repeated id is dropped, so "3", "7", "3" gives two users.
                    if (id != nullptr &&
                        std::find(screen->users.begin(), screen->users.end(), id) == screen->users.end())
                        screen->users.emplace_back(id);
                }
            }
            screens_.push_back(std::move(screen));
        }
    }
    // The sort is stable, so names that compare equal keep the order of the configuration.
    std::stable_sort(screens_.begin(), screens_.end(), [](const auto &a, const auto &b) {
        return string_compare_natural(a->name.c_str(), b->name.c_str(), nullptr) < 0;
    });
    count_ = static_cast<int>(screens_.size());
    ++change_counter_;
}

// Does not record a revision: on a list that has a site and has never been built by Update, the
// next Update rebuilds it from the site's configuration.
void CCollectiveScreenList::LoadFromConfig(const cfg_node_t *config)
{
    std::lock_guard<std::mutex> hold(mutex_);
    rebuild_locked(config);
}

void CCollectiveScreenList::Update()
{
    if (site_ == nullptr)
        return;
    // Read before the configuration is visited. Should the configuration change in between, the
    // list is built from the newer one but marked with the older revision, so the next Update
    // merely rebuilds once more instead of missing a change.
    const uint32_t revision = site_->Config().CachedRevision();
    {
        // Held for the comparison only. Keeping it while WithServerConfig takes the configuration
        // lock would reverse the lock order, and the callback locks this same non-recursive mutex
        // again.
        std::lock_guard<std::mutex> hold(mutex_);
        if (built_ && revision == built_revision_)
            return;
    }
    // The configuration lock first, then the list's (the order of the site's reload).
    site_->Config().WithServerConfig([&](const cfg_node_t *config) {
        std::lock_guard<std::mutex> hold(mutex_);
        rebuild_locked(config);
        built_ = true;
        built_revision_ = revision;
    });
}

void CCollectiveScreenList::GetNames(std::vector<std::string> &names)
{
    // Has to run before the mutex is taken, since Update locks it itself.
    Update();
    names.clear();
    std::lock_guard<std::mutex> hold(mutex_);
    for (const auto &s : screens_)
        names.push_back(s->name);
}

// A name that is not in the list is refused even with an empty login. Without a site the login
// counts as empty, so any listed screen is allowed.
bool CCollectiveScreenList::IsScreenAllowed(const std::string &name)
{
    Update();
    // The site's values first: they are read under its configuration lock.
    const bool empty_login = site_ == nullptr || site_->GetLoggedLogin().isEmpty();
    const std::string id = empty_login ? std::string() : site_->GetLoggedUserId().toStdString();
    std::lock_guard<std::mutex> hold(mutex_);
    const CCollectiveScreen *s = find_locked(name);
    if (s == nullptr)
        return false;
    return ScreenUserAllowed(s->users, empty_login, id);
}

// An unknown name gives false without a message; a failed load, or three rounds overtaken by
// rebuilds, ends in the message box. The box is shown after the guards have gone out of scope, so
// the list is not locked while it is open.
bool CCollectiveScreenList::GetScreen(const std::string &name, CCollectiveScreen &out)
{
    Update();
    // A list rebuilt during the transfer is looked at again: bounded, since each round needs a
    // new rebuild meanwhile.
    for (int round = 0; round < 3; ++round) {
        CCollectiveScreen work;
        int counter;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            CCollectiveScreen *s = find_locked(name);
            if (s == nullptr)
                return false;
            if (s->loaded) {
                out.CopyFrom(*s);
                return true;
            }
            // The transfer works on this private copy, since the entry itself may be destroyed by
            // a rebuild once the mutex is free. The counter taken with it tells later whether that
            // happened.
            work.CopyFrom(*s);
            counter = change_counter_;
        }
        const bool loaded = LoadScreen(work);
        if (!loaded)
            break;
        std::lock_guard<std::mutex> hold(mutex_);
        CCollectiveScreen *s = find_locked(name);
        if (s == nullptr)
            return false;
        // Rebuilt meanwhile with another version than the one fetched: fetched again.
        if (change_counter_ != counter && s->version != work.version)
            continue;
        // The list's users come from the server configuration and are what IsScreenAllowed checks,
        // so they are put back over those of the fetched copy.
        const std::vector<std::string> users = s->users;
        s->CopyFrom(work);
        s->users = users;
        s->loaded = true;
        out.CopyFrom(*s);
        return true;
    }
    vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_SCREEN_LOAD_FAILED), QString(), vqxw::MB_OK);
    return false;
}

namespace {

// Reads the local file into screen when its version is the server's (version): true then. A
// file of an older revision is upgraded on reading and, through upload, sent again.
bool scl_read_current(const std::string &path, CCollectiveScreen &screen, int version,
                      const screen_upload_fn &upload)
{
    // Two passes: the first reads without an upload function, so a file of the wrong version is
    // turned down before anything could be sent. Only a file that has the right version and was
    // upgraded is read again with upload.
    bool upgraded = false;
    if (!CCollectiveScreen::LoadConfig(path.c_str(), screen, screen_upload_fn(), &upgraded) ||
        screen.version != version)
        return false;
    if (upgraded && upload)
        return CCollectiveScreen::LoadConfig(path.c_str(), screen, upload, nullptr) && screen.version == version;
    return true;
}

} // namespace

bool CCollectiveScreenList::LoadScreen(CCollectiveScreen &screen)
{
    const std::string folder = folder_of(screen.name);
    if (folder.empty())
        return false;
    const std::string path = folder + "/" + kScreenConfigFileName;
    // Kept aside because reading a file into screen can change screen.version, and both reads must
    // compare with the version the server announced.
    const int version = screen.version;
    screen_upload_fn upload;
    if (transfer_.store)
        upload = [this](const std::string &name, const std::vector<std::string> &users, cfg_node_t *tree) {
            if (transfer_.store(name, users, tree) == 0)
                return true;
            show_error();
            return false;
        };
    const std::vector<std::string> users = screen.users;
    bool current = scl_read_current(path, screen, version, upload);
    if (!current) {
        // Missing, unreadable or another version: the server's copy, never the local one sent.
        screen.Reset(false);
        screen.users = users;
        if (!DownloadFile(screen, kScreenFileKindConfig))
            return false;
        // The file's own version stays: a newer store meanwhile is noticed by GetScreen.
        (void)scl_read_current(path, screen, version, upload);
    }
    // The name comes out of the file and would be appended to the local folder and the remote
    // path. A refused one is cleared, so the screen still loads, without its picture.
    if (!screen.picture_file.empty() && !ScreenPictureNameUsable(screen.picture_file)) {
        sys_log_print(nullptr, SYS_LOG_WARNING, kScreenListLog, "screen %s: picture name refused",
                      QString::fromStdString(screen.name).toLatin1().constData());
        screen.picture_file.clear();
    }
    // The picture is fetched only along with a new "screen.cfg". If the local file has version 5
    // and the server announces 5, neither is transferred; if the server announces 6, both are.
    if (!current && !screen.picture_file.empty() && !DownloadFile(screen, kScreenFileKindPicture))
        return false;
    screen.loaded = true;
    return true;
}

// On a local server this succeeds at once, as the folder is the server's own. Otherwise each
// failure below either shows its own message or returns false silently when a precondition is not
// met: no read function, no folder, an unknown kind or an unusable file name.
bool CCollectiveScreenList::DownloadFile(const CCollectiveScreen &screen, uint8_t kind)
{
    if (local_server())
        return true;
    if (!transfer_.read_file)
        return false;
    const std::string folder = folder_of(screen.name);
    if (folder.empty())
        return false;
    std::string file;
    if (kind == kScreenFileKindPicture)
        file = screen.picture_file;
    else if (kind == kScreenFileKindConfig)
        file = kScreenConfigFileName;
    else
        return false;
    if (!ScreenPictureNameUsable(file))
        return false;
    // The folder must exist before the write, because the temporary file is made beside the final
    // one.
    const int made = sys_mkdir_recursive(folder.c_str());
    if (made != 0) {
        ShowErrorMessage(static_cast<uint32_t>(made), kScreenListMkdirFailed, QString::fromStdString(folder));
        return false;
    }
    const std::string remote = scl_remote(screen.name, file);
    int code = 0;
    // The callback gets the descriptor of the temporary file and answers with the transfer's code.
    // Failures to open or replace the file are local and have their own texts, while a failed
    // write goes through show_error for the client library's error.
    switch (SiteWriteFileWhole(
        folder + "/" + file, [&](int fd) { return transfer_.read_file(kind, remote, fd); }, &code)) {
    case SITE_FILE_WRITTEN:
        return true;
    case SITE_FILE_NO_TEMP:
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_FILE_OPEN_WRITE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    case SITE_FILE_WRITE_FAILED:
        show_error();
        return false;
    case SITE_FILE_NOT_REPLACED:
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_DEVICE_FILE_CLOSE), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    return false;
}

// The screen is written to a tree, sent, and only then moved into the list, so after a failure the
// caller still owns it and can try again. On success the caller's pointer is null. No lock is held
// during the transfer.
bool CCollectiveScreenList::SaveScreen(std::unique_ptr<CCollectiveScreen> &screen)
{
    if (!screen)
        return false;
    CConfigTree tree;
    if (!CCollectiveScreen::SaveConfig(*screen, tree)) {
        vqxw::message_box(nullptr, vqxw::load_string(vqxw::IDS_SCREEN_SAVE_FAILED), QString(), vqxw::MB_OK);
        return false;
    }
    if (!transfer_.store || transfer_.store(screen->name, screen->users, tree.Tree()) != 0) {
        show_error();
        return false;
    }
    std::lock_guard<std::mutex> hold(mutex_);
    // Appended at the end; the natural order is established again by the next rebuild.
    screens_.push_back(std::move(screen));
    count_ = static_cast<int>(screens_.size());
    return true;
}

// Works on the list and the local copy alone and calls no transfer function, so the delete on the
// server is a separate step. A name not in the list returns before any folder is touched.
void CCollectiveScreenList::DeleteScreen(const std::string &name)
{
    {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = std::find_if(screens_.begin(), screens_.end(), [&](const auto &s) { return s->name == name; });
        if (it == screens_.end())
            return;
        screens_.erase(it);
        count_ = static_cast<int>(screens_.size());
    }
    // A server of this client keeps the screen in this very folder: its delete (command 70)
    // removes it there.
    if (local_server())
        return;
    const std::string folder = folder_of(name);
    // The test for an empty path guards a recursive delete, and the disk work runs with the mutex
    // already released.
    if (!folder.empty() && sys_is_directory(folder.c_str()))
        (void)sys_delete_tree(folder.c_str());
}

// --- one list per site ---------------------------------------------------------------------

namespace {

std::mutex &scl_sites_lock()
{
    static std::mutex lock;
    return lock;
}

// Callers hold scl_sites_lock for as long as they use the map.
std::map<CSite *, std::unique_ptr<CCollectiveScreenList>> &scl_sites()
{
    static std::map<CSite *, std::unique_ptr<CCollectiveScreenList>> lists;
    return lists;
}

} // namespace

// The reference outlives the lock because the map stores pointers: adding other sites does not
// move the list. It is valid until ForgetScreenList is called for this site.
CCollectiveScreenList &ScreenListOf(CSite &site)
{
    std::lock_guard<std::mutex> hold(scl_sites_lock());
    auto &slot = scl_sites()[&site];
    if (!slot) {
        slot = std::make_unique<CCollectiveScreenList>();
        slot->SetSite(&site);
    }
    return *slot;
}

// The map is keyed by address, so this must run before the site is freed; a later site at the same
// address would otherwise be given the old list.
void ForgetScreenList(CSite &site)
{
    // Declared outside the locked block so that the list is destroyed after the lock is released.
    std::unique_ptr<CCollectiveScreenList> gone;
    {
        std::lock_guard<std::mutex> hold(scl_sites_lock());
        auto it = scl_sites().find(&site);
        if (it == scl_sites().end())
            return;
        gone = std::move(it->second);
        scl_sites().erase(it);
    }
}
