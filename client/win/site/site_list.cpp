/*
 * Keeps the loaded sites in step with the site sections of the client configuration and drives
 * their connections, local service and menus. LoadSites works on a copy of the configuration: it
 * updates loaded sites by path, deletes each section it has matched, then adds and connects what
 * is left. SaveSites goes the other way and builds the sections anew from the sites. The list owns
 * its sites; the raw pointers it hands out stay valid only until RemoveSite. Each site reaches the
 * application through one shared host object, which reads the list's current application host at
 * every call.
 */
#include "site/site_list.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "common/convert.h"
#include "common/log.h"
#include "controls/client_config.h"
#include "controls/client_settings.h"
#include "controls/controls_string_ids.h"
#include "controls/error_box.h"
#include "site/site.h"
#include "site/site_string_ids.h"
#include "ui/message_box.h"
#include "ui/strings.h"

namespace {

const char site_list_log[] = "sitelist";
const char site_list_in_process[] = "local_internal:";
const char site_list_service[] = "local:";

// A section without a connect value is read by site_list_int as the key's default, so this
// equality makes such a site load as a manual one, a mode SaveSites writes back.
static_assert(client_cfg::kSiteConnect.def == SITE_CONNECT_MANUAL);

// A value of a site's section, or the key's default when missing.
std::string site_list_value(const cfg_node_t *tree, const cfg_node_t *node, const vqxw::text_setting &k)
{
    const char *v = cfg_get_value(tree, node, k.key);
    return v != nullptr ? v : k.def;
}

int site_list_int(const cfg_node_t *tree, const cfg_node_t *node, const vqxw::int_setting &k)
{
    return cfg_get_int(tree, node, k.key, k.def);
}

// Null when the section has no path. Callers test for that before comparing, and such a section is
// never turned into a site.
const char *site_list_path(const cfg_node_t *tree, const cfg_node_t *node)
{
    return cfg_get_value(tree, node, client_cfg::kSitePath.key);
}

// Deletes every site section whose path matches; the login and password of the last one
// deleted are kept.
void site_list_delete_sections(cfg_node_t *tree, const std::function<bool(const char *)> &match,
                               std::string *login, std::string *password)
{
    // Each pass deletes at most one section and then collects the sections again, so a node
    // pointer gathered before a deletion is not used after it. The loop ends with the first pass
    // that finds no match.
    for (bool again = true; again;) {
        again = false;
        for (cfg_node_t *node : SiteListSections(tree)) {
            const char *path = site_list_path(tree, node);
            if (path == nullptr || !match(path))
                continue;
            // Copied into the strings before the node is deleted, because the value is read from
            // that node. Without a stored value the key's default is taken.
            if (login != nullptr)
                *login = site_list_value(tree, node, client_cfg::kSiteLogin);
            if (password != nullptr)
                *password = site_list_value(tree, node, client_cfg::kSitePassword);
            cfg_node_delete(tree, node);
            again = true;
            break;
        }
    }
}

// Replaces the sections of one local path by a single section of the other. With no section to
// replace, one is still added, so an empty tree given to ConvertInternalToLocal ends up with a
// "local:" site. If the target path is already there, nothing is added and the login and password
// collected from the deleted sections are dropped.
bool site_list_convert(cfg_node_t *tree, const char *from, bool from_exact, const char *to)
{
    std::string login, password;
    site_list_delete_sections(
        tree,
        [&](const char *p) { return from_exact ? strcmp(p, from) == 0 : strcasecmp(p, from) == 0; },
        &login, &password);
    for (cfg_node_t *node : SiteListSections(tree)) {
        const char *path = site_list_path(tree, node);
        if (path != nullptr && strcmp(path, to) == 0)
            return true;
    }
    cfg_node_t *site = cfg_add_node(tree, nullptr, client_cfg::kSitePath.section);
    if (site == nullptr)
        return false;
    // Named by the time, lowered until free: a server added in the same second keeps its own.
    cfg_node_t *node = cfg_add_node_unique(tree, site);
    // The new local site is set to connect at start, whatever mode the deleted sections had.
    if (node == nullptr || cfg_set_string(tree, node, client_cfg::kSitePath.key, to) != 0 ||
        cfg_set_int(tree, node, client_cfg::kSiteConnect.key, SITE_CONNECT_AT_START) != 0)
        return false;
    // The login travels only together with a password: from a section with login "ann" and an
    // empty password neither value is written.
    if (!password.empty() &&
        (cfg_set_string(tree, node, client_cfg::kSiteLogin.key, login.c_str()) != 0 ||
         cfg_set_string(tree, node, client_cfg::kSitePassword.key, password.c_str()) != 0))
        return false;
    return true;
}

// The text form of a tree's "site" section (empty when there is none).
std::string site_list_section_text(const cfg_node_t *tree)
{
    // The section is first copied into a tree of its own, so that the text holds nothing but the
    // sites and differences elsewhere in the configuration do not count in SaveSites' comparison.
    cfg_node_t part;
    cfg_init(&part);
    std::string out;
    if (cfg_find_node(tree, nullptr, client_cfg::kSitePath.section) != nullptr &&
        cfg_copy_subtree(tree, &part, client_cfg::kSitePath.section, client_cfg::kSitePath.section) == 0) {
        char *text = nullptr;
        if (cfg_to_text(&part, &text) == 0 && text != nullptr) {
            out = text;
            // The caller owns the text from cfg_to_text, and it is released here after being
            // copied into the string.
            free(text);
        }
    }
    cfg_destroy(&part);
    return out;
}

} // namespace

// The nodes are collected into a vector first, so the caller's loop does not depend on a live tree
// iterator. They still belong to the tree: after deleting one, its pointer must not be used again.
// Without a site section the result is empty.
std::vector<cfg_node_t *> SiteListSections(cfg_node_t *tree)
{
    std::vector<cfg_node_t *> out;
    cfg_iter_t it;
    if (!cfg_children_begin(tree, client_cfg::kSitePath.section, &it))
        return out;
    while (void *item = cfg_iter_next_item(&it))
        out.push_back(static_cast<cfg_node_t *>(item));
    return out;
}

// The sites' host: the list's own operations, the application's for the rest.
class CSiteList::host : public CSiteHost {
public:
    explicit host(CSiteList *list) : list_(list) {}
    // Looked up at each call, so a changed application host takes effect for sites that already
    // exist. MainWindow and Warnings come through here from the poll thread too, hence app_host_
    // must stay the same while sites live. When it is null, calls answer with null, false or empty
    // values, or do nothing.
    CSiteHost *app() const { return list_->app_host_; }
    QWidget *MainWindow() override { return app() ? app()->MainWindow() : nullptr; }
    CAppWarning *Warnings() override { return app() ? app()->Warnings() : nullptr; }
    void RefreshAll() override
    {
        if (app())
            app()->RefreshAll();
    }
    void UpdateWarningLevel(bool force) override
    {
        if (app())
            app()->UpdateWarningLevel(force);
    }
    QList<QWidget *> AllViews() override { return app() ? app()->AllViews() : QList<QWidget *>(); }
    bool IsRotating() override { return app() && app()->IsRotating(); }
    bool IsHostRunning() override { return app() && app()->IsHostRunning(); }
    bool StartLocalService() override { return app() && app()->StartLocalService(); }
    void CheckControlsFolder() override
    {
        if (app())
            app()->CheckControlsFolder();
    }
    std::vector<std::string> LocalPaths() override
    {
        return app() ? app()->LocalPaths() : std::vector<std::string>();
    }
    std::string ProgramDir() override { return app() ? app()->ProgramDir() : std::string(); }
    bool ClientLogEnabled() override { return app() && app()->ClientLogEnabled(); }
    bool SaveSites() override { return list_->SaveSites(); }
    void ShowHelp(unsigned long context) override
    {
        if (app())
            app()->ShowHelp(context);
    }
    void ShowStatusText(const QString &text) override
    {
        if (app())
            app()->ShowStatusText(text);
    }
    // Changes and saves the configuration only; the loaded sites stay as they are until LoadSites
    // runs.
    bool ConvertInternalToLocal() override
    {
        CClientConfig *cfg = list_->config();
        return cfg != nullptr && list_->ConvertInternalToLocal(cfg->Tree()) && cfg->Save(false) == 0;
    }
    void LoadSites() override { list_->LoadSites(nullptr, true); }
    bool AskLogin(const QString &text, site_login_t *answer) override
    {
        return app() && app()->AskLogin(text, answer);
    }

private:
    CSiteList *list_;
};

namespace {

// A plain pointer without ownership: whoever registers a list has to replace or clear it before
// that list is destroyed.
CSiteList *site_list_app = nullptr;

} // namespace

void SiteListSetApp(CSiteList *list) { site_list_app = list; }

CSiteList *SiteListApp() { return site_list_app; }

CSiteList::CSiteList() : host_(std::make_unique<host>(this)) {}

// Connected sites are disconnected first, and the parts forget each site while the object still
// exists, since Forget takes a reference to it.
CSiteList::~CSiteList()
{
    for (auto &s : sites_) {
        if (s->IsConnected(true))
            s->Disconnect(false);
        if (parts_ != nullptr)
            parts_->Forget(*s);
    }
}

// A configuration set on the list takes precedence over the client's global one. The result can be
// null, which the callers check.
CClientConfig *CSiteList::config() const
{
    return config_ != nullptr ? config_ : GetClientConfig();
}

bool CSiteList::Init() { return LoadSites(nullptr, true); }

// Without a given tree the client configuration is read, and loaded sites missing from it are
// kept. A given tree is the complete new list: loaded sites missing from it are disconnected and
// removed, the local service is started or stopped to match, and the result is saved. With
// stop_on_failure the first site that cannot be added ends the load, leaving the sites added
// before it in the list.
bool CSiteList::LoadSites(const cfg_node_t *given, bool stop_on_failure)
{
    CClientConfig *cfg = config();
    if (cfg == nullptr)
        return false;
    // A second round happens only after the user agreed to switch to the service; it starts over
    // from a fresh copy of the changed configuration.
    for (int round = 0; round < 2; ++round) {
        cfg_node_t work;
        cfg_init(&work);
        // Destroys the copy on every way out of the round, including the early returns and the
        // continue below.
        std::unique_ptr<cfg_node_t, void (*)(cfg_node_t *)> guard(&work, cfg_destroy);
        const int rc = cfg_copy(&work, given != nullptr ? given : cfg->Tree());
        if (rc != 0) {
            sys_log_print(nullptr, SYS_LOG_ERROR, site_list_log,
                          "the site configuration cannot be copied (%d)", rc);
            ShowErrorMessage(static_cast<uint32_t>(rc), vqxw::IDS_SITE_LIST_INIT_FAILED);
            return false;
        }
        bool converted = false;
        // Mode 1 turns the service sections into an in-process one, in the working copy only. The
        // converted flag makes the load end in SaveSites, which also deletes the mode value, so
        // the conversion is not repeated at the next load.
        if (cfg_get_int_at(&work, client_cfg::kLocalMode.section, client_cfg::kLocalMode.key, client_cfg::kLocalMode.def) == 1) {
            if (!ConvertLocalToInternal(&work))
                return false;
            converted = true;
        }

        // The service runs: the in-process site (or none) gives way to it.
        bool has_in_process = false, has_any = false, has_service = false;
        // These flags must be gathered now, because the reconciling below deletes the matched
        // sections from the copy.
        for (cfg_node_t *node : SiteListSections(&work)) {
            const char *path = site_list_path(&work, node);
            if (path == nullptr)
                continue;
            has_any = true;
            has_in_process = has_in_process || strcmp(path, site_list_in_process) == 0;
            has_service = has_service || strcmp(path, site_list_service) == 0;
        }
        // Asked in the first round only, so the user sees the question at most once per load. If
        // it is cancelled, loading goes on with the sections as they are.
        if (round == 0 && given == nullptr && (has_in_process || !has_any) && app_host_ != nullptr &&
            app_host_->IsHostRunning()) {
            const int answer = vqxw::message_box(
                app_host_->MainWindow(), vqxw::load_string(vqxw::IDS_SITE_HOST_RUNNING), QString(),
                vqxw::MB_OKCANCEL | vqxw::MB_ICONWARNING);
            if (answer == vqxw::IDOK) {
                // This changes the configuration's own tree, not the working copy, which is why
                // the round has to be restarted to see the new section.
                if (!ConvertInternalToLocal(cfg->Tree()))
                    return false;
                cfg->Save(false);
                continue; // load again from the start
            }
        }

        // Reconcile the sites already loaded.
        bool had_service = false;
        for (auto &s : sites_) {
            s->SetRemoveMark(false);
            bool found = false;
            for (cfg_node_t *node : SiteListSections(&work)) {
                const char *path = site_list_path(&work, node);
                // A loaded site is recognised by its exact path alone. It takes over login,
                // password and connect mode from the section, while a changed name or alias is not
                // passed on.
                if (path == nullptr || s->path() != path)
                    continue;
                s->SetConfigured(site_list_value(&work, node, client_cfg::kSiteLogin),
                                 site_list_value(&work, node, client_cfg::kSitePassword),
                                 site_list_int(&work, node, client_cfg::kSiteConnect));
                found = true;
                // A used section is removed so that the adding step sees only new ones. Breaking
                // out at once matters, as the vector being walked still holds the deleted node.
                cfg_node_delete(&work, node);
                break;
            }
            if (!found && given != nullptr)
                s->SetRemoveMark(true);
            had_service = had_service || strcasecmp(s->path().c_str(), site_list_service) == 0;
        }
        // Runs from the back because RemoveSite erases from sites_: removing index 1 of three
        // moves the old index 2 down, and that one has already been checked.
        for (size_t i = sites_.size(); i-- > 0;)
            if (sites_[i]->GetRemoveMark()) {
                sites_[i]->Disconnect(false);
                RemoveSite(sites_[i].get());
            }

        if (given != nullptr) {
            // Compares the service site as loaded before with the given list. Failing to stop or
            // start the service does not end the load; the user can retry until answering no.
            if (had_service && !has_service) {
                stop_service_asking();
            } else if (!had_service && has_service && app_host_ != nullptr) {
                while (!app_host_->StartLocalService() &&
                       vqxw::message_box(app_host_->MainWindow(),
                                         vqxw::load_string(vqxw::IDS_SITE_LIST_RETRY_ADD_SERVICE),
                                         QString(), vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) ==
                           vqxw::IDYES) {
                }
            }
        }

        // Add the remaining sections.
        bool local_added = FindLocal(true) != nullptr;
        for (cfg_node_t *node : SiteListSections(&work)) {
            const char *path = site_list_path(&work, node);
            if (path == nullptr)
                continue;
            if (local_added &&
                (strcasecmp(path, site_list_in_process) == 0 || strcmp(path, site_list_service) == 0))
                continue;
            const std::string name = site_list_value(&work, node, client_cfg::kSiteName);
            const std::string alias = site_list_value(&work, node, client_cfg::kSiteAlias);
            const std::string login = site_list_value(&work, node, client_cfg::kSiteLogin);
            const std::string password = site_list_value(&work, node, client_cfg::kSitePassword);
            const int connect = site_list_int(&work, node, client_cfg::kSiteConnect);
            const bool empty_login = site_list_int(&work, node, client_cfg::kSiteEmptyLogin) != 0;
            CSite *site = nullptr;
            if (!AddSite(name.empty() ? nullptr : name.c_str(), alias.empty() ? nullptr : alias.c_str(),
                         path, login.c_str(), password.c_str(), connect, empty_login, &site)) {
                sys_log_print(nullptr, SYS_LOG_WARNING, site_list_log, "a site cannot be added");
                if (stop_on_failure)
                    return false;
                continue;
            }
            // Two tests are needed, since "local:" is no prefix of "local_internal:": the sixth
            // character is a colon in one and an underscore in the other. The lengths 6 and 15
            // cover the whole of each prefix.
            if (strncmp(path, "local:", 6) == 0 || strncmp(path, site_list_in_process, 15) == 0)
                local_added = true;
            // This mode connects right after adding, before the later sections are added.
            // SaveSites leaves such sites out.
            if (connect == SITE_CONNECT_AT_LOAD)
                site->Connect(true);
        }

        // Connect the local sites and those configured to connect at start.
        for (CSite *s : Sites())
            if (!s->IsConnected() && (s->IsInProcess() || s->path() == site_list_service ||
                                      s->GetConnectMode() == SITE_CONNECT_AT_START))
                s->Connect(true);

        // A plain load of an unconverted configuration writes nothing back.
        if (given != nullptr || converted)
            return SaveSites();
        return true;
    }
    return true;
}

// Returns true only when the stop_service hook reports success. A launch error of 2 ends the
// attempts without a question; after other failures the user decides whether to try again. The
// running state is asked anew for each attempt.
bool CSiteList::stop_service_asking()
{
    if (!stop_service)
        return false;
    for (;;) {
        int launch_error = 0;
        const bool running = app_host_ != nullptr && app_host_->IsHostRunning();
        if (stop_service(running, &launch_error))
            return true;
        if (launch_error == 2)
            return false;
        if (vqxw::message_box(app_host_ != nullptr ? app_host_->MainWindow() : nullptr,
                              vqxw::load_string(vqxw::IDS_SITE_LIST_RETRY_REMOVE_SERVICE), QString(),
                              vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
            return false;
    }
}

bool CSiteList::SaveSites()
{
    CClientConfig *cfg = config();
    if (cfg == nullptr)
        return false;
    // The sections as they will be, built apart so that an unchanged list leaves the file
    // untouched.
    cfg_node_t fresh;
    cfg_init(&fresh);
    std::unique_ptr<cfg_node_t, void (*)(cfg_node_t *)> guard(&fresh, cfg_destroy);
    int k = 0;
    for (const auto &s : sites_) {
        const int connect = s->GetConnectMode();
        // Only manual and connect-at-start sites are stored. Skipped ones use up no number: of
        // three sites with the second skipped, the others become sections 1 and 2.
        if (connect != SITE_CONNECT_MANUAL && connect != SITE_CONNECT_AT_START)
            continue;
        const std::string section = std::string(client_cfg::kSitePath.section) + "/" + std::to_string(++k);
        std::vector<std::pair<const char *, std::string>> values;
        // The alias is stored only with a name, so the display name of an unnamed site is not
        // written.
        if (!s->name().empty()) {
            values.emplace_back(client_cfg::kSiteName.key, s->name());
            values.emplace_back(client_cfg::kSiteAlias.key, s->GetDisplayName().toStdString());
        }
        values.emplace_back(client_cfg::kSitePath.key, s->path());
        values.emplace_back(client_cfg::kSiteConnect.key, std::to_string(connect));
        if (!s->GetLogin().empty())
            values.emplace_back(client_cfg::kSiteLogin.key, s->GetLogin());
        if (!s->GetStoredPasswordDigest().empty())
            values.emplace_back(client_cfg::kSitePassword.key, s->GetStoredPasswordDigest());
        values.emplace_back(client_cfg::kSiteEmptyLogin.key, s->GetEmptyLogin() ? "1" : "0");
        for (const auto &[key, value] : values) {
            // A value exactly as long as the limit is refused too. Nothing has been changed in the
            // configuration at this point, since only the separate tree has been filled.
            if (value.size() >= kConfigTextLimit) {
                ConfigShowWarningBox(vqxw::IDS_CONFIG_VALUE_TOO_LONG, value.c_str());
                return false;
            }
            if (cfg_set_string_at(&fresh, section.c_str(), key, value.c_str()) != 0)
                return false;
        }
    }

    cfg_node_t *tree = cfg->Tree();
    const bool has_mode = cfg_get_value_at(tree, client_cfg::kLocalMode.section, client_cfg::kLocalMode.key) != nullptr;
    // A leftover local mode value forces the rewrite even when the sections are equal, because
    // left in place it could convert the service site again at the next load.
    if (has_mode || site_list_section_text(tree) != site_list_section_text(&fresh)) {
        cfg_delete_value_at(tree, client_cfg::kLocalMode.section, client_cfg::kLocalMode.key);
        cfg_delete_section(tree, client_cfg::kSitePath.section);
        // With no site to store, the section simply stays deleted.
        if (k > 0 && cfg_copy_subtree(&fresh, tree, client_cfg::kSitePath.section, client_cfg::kSitePath.section) != 0)
            return false;
    }
    return cfg->Save(false) == 0;
}

// A site with the same name and path is not added twice: the existing one is returned with
// success, and its login, password and connect mode are left untouched. A null name equals an
// empty one here. On failure the out pointer is not written.
bool CSiteList::AddSite(const char *name, const char *alias, const char *path, const char *login,
                        const char *password, int connect, bool empty_login, CSite **out)
{
    const std::string want_path = path != nullptr ? path : "";
    for (auto &s : sites_) {
        const bool same_name = name == nullptr ? s->name().empty() : s->name() == name;
        if (same_name && s->path() == want_path) {
            if (out != nullptr)
                *out = s.get();
            return true;
        }
    }
    auto site = std::make_unique<CSite>();
    // Host, parts and number are set before Init, so they are already in place while the site
    // initialises. The number is used up even if Init fails: when 5 fails, the next site gets 6.
    site->SetHost(host_.get());
    site->SetParts(parts_);
    site->SetId(next_number_++);
    if (!site->Init(name, alias, path, login, password, connect, empty_login)) {
        sys_log_print(nullptr, SYS_LOG_WARNING, site_list_log, "the site %s cannot be initialised",
                      want_path.c_str());
        return false;
    }
    CSite *raw = site.get();
    // The in-process site goes to the front and so comes first in Sites, in the searches and in
    // the saved sections. The raw pointer was taken before the move, which empties the unique_ptr.
    if (raw->IsInProcess())
        sites_.insert(sites_.begin(), std::move(site));
    else
        sites_.push_back(std::move(site));
    if (out != nullptr)
        *out = raw;
    return true;
}

// Does not disconnect by itself; the callers here do that first. A pointer that is not in the list
// is ignored. Afterwards the site is destroyed, and the caller's pointer must not be used.
void CSiteList::RemoveSite(CSite *site)
{
    auto it = std::find_if(sites_.begin(), sites_.end(),
                           [site](const std::unique_ptr<CSite> &s) { return s.get() == site; });
    if (it == sites_.end())
        return;
    (*it)->Release();
    if (parts_ != nullptr)
        parts_->Forget(**it);
    sites_.erase(it);
}

void CSiteList::DisconnectAll()
{
    // Takes the last site each time, so the in-process site at the front goes last. The loop ends
    // because RemoveSite erases the site whether or not it had to be disconnected.
    while (!sites_.empty()) {
        CSite *s = sites_.back().get();
        if (s->IsConnected(true) || s->IsLinkUp())
            s->Disconnect(false);
        RemoveSite(s);
    }
}

// Removes the local sites from the list without saving the configuration. The service is asked to
// stop if a service site was among them, or if it runs without one.
void CSiteList::DropLocalSites()
{
    bool had_service = false;
    for (size_t i = sites_.size(); i-- > 0;) {
        CSite *s = sites_[i].get();
        const bool service = strcasecmp(s->path().c_str(), site_list_service) == 0;
        if (!s->IsInProcess() && !service)
            continue;
        had_service = had_service || service;
        s->Disconnect(false);
        RemoveSite(s);
    }
    if (had_service || (app_host_ != nullptr && app_host_->IsHostRunning()))
        stop_service_asking();
}

// The service path is matched without regard to case, so "LOCAL:" is converted too, whereas
// ConvertInternalToLocal wants the exact in-process path.
bool CSiteList::ConvertLocalToInternal(cfg_node_t *tree)
{
    return site_list_convert(tree, site_list_service, false, site_list_in_process);
}

bool CSiteList::ConvertInternalToLocal(cfg_node_t *tree)
{
    return site_list_convert(tree, site_list_in_process, true, site_list_service);
}

// Edits only the given tree; the loaded sites and the service are not touched, and the deleted
// logins are not kept.
void CSiteList::RemoveLocalSites(cfg_node_t *tree)
{
    site_list_delete_sections(
        tree,
        [](const char *p) {
            return strcasecmp(p, site_list_service) == 0 || strcmp(p, site_list_in_process) == 0;
        },
        nullptr, nullptr);
}

// Compares with the stored name, not the display name, and with regard to case. Names may repeat
// with different paths, and then the first in list order is returned; an empty name finds the
// first unnamed site.
CSite *CSiteList::FindByName(const QString &name) const
{
    const std::string want = name.toStdString();
    for (const auto &s : sites_)
        if (s->name() == want)
            return s.get();
    return nullptr;
}

CSite *CSiteList::FindLocal(bool also_service) const
{
    for (const auto &s : sites_)
        if (s->IsInProcess() ||
            (also_service && strcasecmp(s->path().c_str(), site_list_service) == 0))
            return s.get();
    return nullptr;
}

bool CSiteList::HasInProcessSite() const
{
    return std::any_of(sites_.begin(), sites_.end(), [](const auto &s) { return s->IsInProcess(); });
}

bool CSiteList::HasServiceSite() const
{
    return std::any_of(sites_.begin(), sites_.end(), [](const auto &s) {
        return strcasecmp(s->path().c_str(), site_list_service) == 0;
    });
}

bool CSiteList::IsInUse() const
{
    for (const auto &s : sites_)
        if (!s->IsConnected() || !s->devices().empty())
            return true;
    return false;
}

// Hands out the lowest free id: with offsets 0 to 2 in use the next is offset 3, but after offset
// 1 is released that one comes first. Returns 0 when all are taken.
int CSiteList::AllocateCommandId()
{
    for (int i = 0; i < SITE_LIST_COMMAND_COUNT; ++i)
        if (!used_ids_.test(static_cast<size_t>(i))) {
            used_ids_.set(static_cast<size_t>(i));
            return SITE_LIST_FIRST_COMMAND + i;
        }
    return 0;
}

void CSiteList::ReleaseCommandId(int id)
{
    const int i = id - SITE_LIST_FIRST_COMMAND;
    // Ids outside the list's range are ignored, so they cannot reach the bitset, whose reset
    // throws for a bad position.
    if (i >= 0 && i < SITE_LIST_COMMAND_COUNT)
        used_ids_.reset(static_cast<size_t>(i));
}

// A separate vector of pointers, so loops over it do not walk sites_ itself while sites connect or
// handle commands. The list keeps ownership.
std::vector<CSite *> CSiteList::Sites() const
{
    std::vector<CSite *> out;
    for (const auto &s : sites_)
        out.push_back(s.get());
    return out;
}

bool CSiteList::OnCommand(int id)
{
    if (!site_command)
        return false;
    // Sites are asked in list order and the first that handles the command ends the search.
    for (CSite *s : Sites())
        if (site_command(*s, id))
            return true;
    return false;
}

bool CSiteList::UpdateCommand(vqxw::command_ui &ui)
{
    if (!site_update_command)
        return false;
    for (CSite *s : Sites())
        if (site_update_command(*s, ui))
            return true;
    return false;
}

void CSiteList::OnUpdateCommand(int id, QAction *action)
{
    vqxw::command_ui ui(static_cast<unsigned>(id));
    // The action is changed only if some site recognised the command; otherwise it keeps its
    // state.
    if (UpdateCommand(ui))
        ui.apply(action);
}

void CSiteList::build_profile_menu(QMenu *menu)
{
    // Only actions whose data lies in the profile range are replaced, so other entries of the menu
    // survive. actions() returns a list by value, which makes removing during the loop possible,
    // and removeAction does not delete the action.
    for (QAction *a : menu->actions()) {
        const int id = a->data().toInt();
        if (id >= SITE_LIST_PROFILE_SEPARATOR && id <= SITE_LIST_PROFILE_LAST) {
            menu->removeAction(a);
            delete a;
        }
    }
    CClientConfig *cfg = config();
    if (cfg == nullptr || cfg->m_profiles.empty())
        return;
    std::vector<std::string> names;
    for (const auto &p : cfg->m_profiles)
        if (p != nullptr)
            names.push_back(p->m_name);
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return string_compare_natural(a.c_str(), b.c_str(), nullptr) < 0;
    });
    // Cut after sorting, so the names dropped are the last in order rather than the last in the
    // configuration.
    if (names.size() > SITE_LIST_PROFILE_ITEMS)
        names.resize(SITE_LIST_PROFILE_ITEMS);
    menu->addSeparator()->setData(SITE_LIST_PROFILE_SEPARATOR);
    // Item ids follow the separator's: three profiles get the separator's id plus 1, 2 and 3. The
    // ids depend on the sorted order, so they can shift whenever the menu is rebuilt.
    int id = SITE_LIST_PROFILE_SEPARATOR + 1;
    for (const std::string &name : names) {
        // The name is the item's text as it stands: no mnemonics.
        QString text = QString::fromStdString(name);
        text.replace(QLatin1Char('&'), QLatin1String("&&"));
        menu->addAction(text)->setData(id++);
    }
}

namespace {

// The sites in case-insensitive order of their display names.
std::vector<CSite *> site_list_by_title(std::vector<CSite *> sites)
{
    // Works on its own copy, so the list order is unchanged. The stable sort leaves sites with
    // equal display names in list order.
    std::stable_sort(sites.begin(), sites.end(), [](CSite *a, CSite *b) {
        return a->GetDisplayName().compare(b->GetDisplayName(), Qt::CaseInsensitive) < 0;
    });
    return sites;
}

} // namespace

// Each menu may be null and is then skipped. With one site its entries go straight into the menu;
// with two or more, each site gets a submenu under its display name.
void CSiteList::BuildMenus(QMenu *site_menu, QMenu *devices_menu, QMenu *profile_menu)
{
    if (profile_menu != nullptr)
        build_profile_menu(profile_menu);
    const std::vector<CSite *> sites = Sites();
    if (devices_menu != nullptr) {
        devices_menu->clear();
        // A single site must be connected and have devices to enable the menu. With two or more
        // sites the menu is enabled regardless, and only the submenus of unconnected sites are
        // disabled.
        const bool one_with_devices = sites.size() == 1 && sites.front()->IsConnected() &&
                                      site_has_devices && site_has_devices(*sites.front());
        if ((sites.size() >= 2 || one_with_devices) && fill_devices_menu) {
            devices_menu->setEnabled(true);
            if (sites.size() == 1) {
                fill_devices_menu(*sites.front(), devices_menu);
            } else {
                for (CSite *s : site_list_by_title(sites)) {
                    QMenu *sub = devices_menu->addMenu(s->GetDisplayName());
                    fill_devices_menu(*s, sub);
                    sub->setEnabled(s->IsConnected());
                }
            }
        } else {
            devices_menu->setTitle(vqxw::load_string(vqxw::IDS_SITE_LIST_DEVICES));
            devices_menu->setEnabled(false);
        }
    }
    if (site_menu != nullptr) {
        site_menu->clear();
        site_menu->setEnabled(!sites.empty());
        if (sites.empty() || !fill_site_menu)
            return;
        if (sites.size() == 1) {
            fill_site_menu(*sites.front(), site_menu);
            return;
        }
        for (CSite *s : site_list_by_title(sites))
            fill_site_menu(*s, site_menu->addMenu(s->GetDisplayName()));
    }
}
