// CCollectiveScreenList: a site's user screens as its server configuration announces them
// ("collective_screen": name, version, allowed users), each with a local copy of its files
// ("screen.cfg" and the background picture) in a folder of the client's data directory; how a
// screen is fetched when that copy is missing or of another version, and how screens are stored
// on and deleted from the server.
//
// Local folders: "<user screens>/1/<screen>" for a site whose server runs in this client or as
// the local service (the server's own screen folder: nothing is copied), and
// "<user screens>/site-<site's safe name>/<screen>" for a remote site, so that the screens of
// two servers never share a folder. A screen name becomes one path component only when it is
// a plain file name without the nine characters screen names refuse (ScreenNameUsable).
//
// One list per site, kept here (the site layer lies below this one): ScreenListOf(site) makes
// it on first use and ForgetScreenList drops it when the site goes. The list follows the
// site's cached server configuration: Update rebuilds it whenever that configuration's
// revision differs from the one it was built from (each public operation does so first).
//
// Locks: the list's mutex guards the vector and the screens in it. Rebuilding takes the site's
// configuration lock and then the mutex (the order of the site's reload). No transfer runs with
// the mutex held: GetScreen copies what the transfer needs, releases the mutex for the modal
// wait dialog, then takes it again and finds the screen by name once more (loading it again
// when the list was rebuilt meanwhile).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/cfg.h"
#include "screens/screen_model.h"

class CSite;
class QWidget;

// File kinds of the server's screen folder: the background picture and "screen.cfg".
constexpr uint8_t kScreenFileKindPicture = 2;
constexpr uint8_t kScreenFileKindConfig = 3;
// The name of a screen's file.
extern const char kScreenConfigFileName[];

// The server operations of the list, each answering 0 or the client library's error code
// (shown afterwards through show_error). read_file: command 20 into the open file fd;
// store: command 69; remove: command 70; send_file: command 71 of a local file; delete_file:
// command 72. The site's (ScreenListSiteTransfer) run them behind its wait dialog.
struct screen_list_transfer_t {
    std::function<int(uint8_t kind, const std::string &remote, int fd)> read_file;
    std::function<int(const std::string &name, const std::vector<std::string> &users, cfg_node_t *tree)> store;
    std::function<int(const std::string &name)> remove;
    std::function<int(uint8_t kind, const std::string &remote, const std::string &local)> send_file;
    std::function<int(uint8_t kind, const std::string &remote)> delete_file;
    std::function<void()> show_error;
};
screen_list_transfer_t ScreenListSiteTransfer(CSite *site, QWidget *parent);

// Whether name may name a screen folder: a plain file name (no "/", "\", "..", leading dot,
// control characters) without any of : " | ? * < > and not blank at either end.
bool ScreenNameUsable(const std::string &name);
// Whether the "bitmap" of a screen file names a file inside the screen's folder.
bool ScreenPictureNameUsable(const std::string &name);

// The local folder of a screen of the site; "" without a site, without a data folder or for a
// name that is not usable.
std::string GetCollectiveScreenPath(CSite *site, const std::string &name);
// The same from its parts: the client's user-screen folder, whether the server is this
// client's own (in process or the local service), the site's name.
std::string CollectiveScreenPath(const std::string &user_screens, bool local_server, const std::string &site_name,
                                 const std::string &name);
// A new screen with its defaults.
std::unique_ptr<CCollectiveScreen> CreateCollectiveScreen();

// Whether a user may open a screen of that user list: with an empty login always; else with an
// empty list always, otherwise only when id is in it.
bool ScreenUserAllowed(const std::vector<std::string> &users, bool empty_login, const std::string &id);

class CCollectiveScreenList {
  public:
    CCollectiveScreenList();
    ~CCollectiveScreenList();
    CCollectiveScreenList(const CCollectiveScreenList &) = delete;
    CCollectiveScreenList &operator=(const CCollectiveScreenList &) = delete;

    // The owning site (null: none, the list is only rebuilt by LoadFromConfig); the transfer
    // defaults to the site's.
    void SetSite(CSite *site);
    CSite *GetSite() const { return site_; }
    void SetTransfer(screen_list_transfer_t transfer) { transfer_ = std::move(transfer); }
    // The local folder of a screen; by default GetCollectiveScreenPath of the site.
    void SetFolderFunction(std::function<std::string(const std::string &name)> folder) { folder_ = std::move(folder); }
    // Whether the site's server is this client's own (no download copies anything); by
    // default from the site's kind.
    void SetLocalServerFunction(std::function<bool()> local) { local_ = std::move(local); }

    // Rebuilds from the server configuration (the children of "collective_screen" with a name;
    // their version and users, each user once), sorted in natural order of the names; counts
    // the change.
    void LoadFromConfig(const cfg_node_t *config);
    // Rebuilds from the site's cached configuration when its revision is not the one built from.
    void Update();

    void GetNames(std::vector<std::string> &names);
    int GetCount() const { return count_; }
    int GetChangeCounter() const { return change_counter_; }
    // Whether the site's logged user may open the screen.
    bool IsScreenAllowed(const std::string &name);
    // The screen copied into out, loaded first when needed (message 4879 when it cannot be).
    bool GetScreen(const std::string &name, CCollectiveScreen &out);
    // Reads the screen's local file; fetches "screen.cfg" and the picture when the file is
    // missing, unreadable or of another version than the server's (the screen's version).
    // A file of the server's version but an older revision is upgraded and sent again.
    bool LoadScreen(CCollectiveScreen &screen);
    // Copies one file of the screen (kind 2 or 3) from the server into its local folder,
    // through a temporary file beside it renamed on success.
    bool DownloadFile(const CCollectiveScreen &screen, uint8_t kind);
    // Sends a new screen (command 69); on success the list takes it over. False (the screen
    // handed back in *screen) when it could not be written or sent.
    bool SaveScreen(std::unique_ptr<CCollectiveScreen> &screen);
    // Removes the screen from the list and deletes its local folder.
    void DeleteScreen(const std::string &name);

  private:
    CCollectiveScreen *find_locked(const std::string &name);
    std::string folder_of(const std::string &name) const;
    bool local_server() const;
    void show_error() const;
    void rebuild_locked(const cfg_node_t *config);

    CSite *site_ = nullptr;
    screen_list_transfer_t transfer_;
    std::function<std::string(const std::string &)> folder_;
    std::function<bool()> local_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<CCollectiveScreen>> screens_;
    int count_ = 0;
    int change_counter_ = 0;
    bool built_ = false;
    uint32_t built_revision_ = 0;
};

// The list of a site, made on first use; ForgetScreenList drops it (the site is going).
CCollectiveScreenList &ScreenListOf(CSite &site);
void ForgetScreenList(CSite &site);
