// CSiteConfig: the client's working copy of one server's configuration tree ("vqxs.cfg"), and
// the shared vocabulary of the server configuration windows on top of its keys: the rules for
// names, numeric ids and new section names, the look-ups of devices, alarms, outputs, users and
// variables, the cascading deletes, the tunnel-path rename, the user checks (login, rights,
// password age), the user-variable records (CUserVarDef) and the folder check of an imported
// configuration. Nothing here talks to the server: the site object fills the tree, calls
// LoadCachedValues, hands it to a sheet or wizard and sends it back whole.
//
// Comparisons of names, logins, types and keys are byte-wise and case-sensitive; a section that
// lacks the compared key never matches. Every delete that walks a list restarts its walk from
// the first entry after each removal.
//
// This file and its .cpp use no Qt: the boxes go through SiteConfigShowErrorBox and
// SiteConfigAskYesNo (defined by the windows' side, srvcfg/site_config_boxes.cpp, and replaced
// by the fuzz target) and the over-long value warning of controls/config_tree.h; the folder
// choice and the texts a default alarm name takes from the site come through the hooks below,
// which the folders above fill at registration.
//
// One tree, one thread (the user-interface thread); no locks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/cfg.h"
#include "controls/config_tree.h"

class CSite;

// ---- Boxes and hooks ----------------------------------------------------------------------

// The error box (error icon, OK) with the text of string_id.
void SiteConfigShowErrorBox(unsigned string_id);
// The question of string_id (warning icon, Yes and No): true only for Yes.
bool SiteConfigAskYesNo(unsigned string_id);
// The text of string_id (UTF-8) from the client's string table.
std::string SiteConfigLoadString(unsigned string_id);

// The folder choice of the folder check: the dialog titled by title_id, with the missing
// folder as the old one and proposed in its field. true and *chosen on OK, false on Cancel.
using site_config_folder_chooser_t =
    std::function<bool(unsigned title_id, const std::string &missing, const std::string &proposed,
                       std::string *chosen)>;
// Registration (start-up, user-interface thread); an empty chooser removes it. Without one
// the folder check cannot mend a missing folder and fails.
void SiteConfigSetFolderChooser(site_config_folder_chooser_t chooser);

// What a default alarm name takes from the site: the text of a device alarm (the condition of
// the alarm section, by the site's device alarm tables) and the plain display name of a
// variable; site is the one MakeAlarmName was given (may be null). Filled by the alarm
// conditions' registration; while one is missing, a device alarm's text is "?" and a
// variable's display name is its name.
struct site_config_alarm_texts_t {
    std::function<std::string(CSite *site, const cfg_node_t *tree, const cfg_node_t *alarm)>
        device_alarm_text;
    std::function<std::string(CSite *site, const char *var_name)> var_display_name;
};
void SiteConfigSetAlarmTexts(site_config_alarm_texts_t texts);

// ---- Records ------------------------------------------------------------------------------

// The definition of a user (computed) variable, user_var/<n> with its function variables in
// user_var<n>/<i>. Types: 1 user variable, 2 function, 3 alarm, 4 timer; a loaded section
// without "type" gives 255. A new definition is of type 0 and not logged (log 0).
class CUserVarDef {
  public:
    CUserVarDef() = default;
    int GetType() const { return m_type; }

    int m_type = 0;
    std::string m_name;
    std::string m_function; // only for type 2
    std::vector<std::string> m_functionVars;
    std::string m_info;
    int m_log = 0; // the logging interval; 0: not logged
};

// The tile server of the map views, as cached by LoadCachedValues (valid 1 once loaded).
struct CMapSettings {
    int enabled = 0;
    std::string address;
    uint16_t port = 0;
    int valid = 0;
};

// One alarm of ListAlarmsOfType: its section and its "alarm_name" (nullptr when it has none).
struct CAlarmListItem {
    cfg_node_t *node = nullptr;
    const char *name = nullptr;
};

// A variable binding of modified_var/<n>: "modified_name" and "buddy".
using CModifiedVarPair = std::pair<std::string, std::string>;

// The order of ListAlarmsOfType: an entry without a name before any with one, two without
// names equal, names byte by byte as unsigned characters. Negative, 0 or positive.
int CompareAlarmNames(const CAlarmListItem &a, const CAlarmListItem &b);

// The tunnel parent of a path beginning "device:": the text after it up to the first '/' or
// ':' (the whole rest when neither follows); *rest (may be null) gets everything from that
// separator on. false, and nothing set, for any other path.
bool SiteConfigTunnelParent(const char *path, std::string *parent, std::string *rest);

// ---- The configuration ---------------------------------------------------------------------

// "alarm_name" of the alarm of "alarm/action" whose section name is id, in a server
// configuration's tree (null: none).
const char *SiteConfigAlarmName(const cfg_node_t *tree, unsigned id);

class CSiteConfig : public CConfigTree {
  public:
    // Rights bits of CheckUserLogin.
    static constexpr int kRightRead = 1;
    static constexpr int kRightWrite = 2;
    static constexpr int kRightService = 4;
    static constexpr int kRightAdminister = 8;
    static constexpr int kRightEventsOnly = 16;
    static constexpr int kRightsDefaultAdministrator = 255;

    // The cached values at their defaults, valid flag 0.
    CSiteConfig();
    ~CSiteConfig();

    // ---- Names, ids, new sections

    // true when name may be an alarm's name: given, shorter than 64 characters, no other alarm
    // (alarm, the section being edited, excluded; may be null) has it, no ':' ';' '`' '\''
    // '"' '|' in it. Else false; with show, the error box of the first failing rule (1313,
    // 481, 2712, 2713).
    bool CheckAlarmName(const char *name, const cfg_node_t *alarm, bool show) const;
    // true when name may be a device's or an alarm output's name (one name space): given, no
    // other device (1314) and no other output (1547) has it, none of ':' ';' '/' '\' '`' '\''
    // '"' '|' (1549). path is the section path of the entry being edited ("device/<n>",
    // "alarm/out/<n>", with or without a leading '/'; null or empty for none). The box only
    // with show.
    bool CheckDeviceOrOutputName(const char *name, const char *path, bool show) const;
    // A unique default name for the alarm section from its type and condition ("device",
    // "var", "db", "general"), cleaned and numbered " 2", " 3"... until the alarm name check
    // accepts it (the alarm excluded). false and an empty *out when the type is another or
    // its condition does not load, or after 1000 refused attempts. site goes to the texts'
    // hooks (site_config_alarm_texts_t).
    bool MakeAlarmName(CSite *site, const cfg_node_t *alarm, std::string *out) const;
    // The highest nonzero "id" of the devices, compared unsigned, plus 1; 1 when none.
    unsigned NextDeviceId() const;
    // "<parent>/<n>" for a new section: <n> the current time in seconds plus k for k = 0, 1...,
    // the clock read at each attempt, the first that no child of parent has. Nothing is made.
    std::string MakeUniqueSectionPath(const char *parent) const;

    // ---- Devices (device/<n>)

    cfg_node_t *FindDevice(const char *name);
    const cfg_node_t *FindDevice(const char *name) const;
    // "path" (respectively "type") of the first device with that name that has one; nullptr
    // when none.
    const char *GetDevicePath(const char *name) const;
    const char *GetDeviceTypeByName(const char *name) const;
    // "name" (respectively "type") of the first device whose "id" (default 0) is id and that
    // has one; nullptr when none.
    const char *GetDeviceName(unsigned id) const;
    const char *GetDeviceType(unsigned id) const;
    // "name" of the first device of that model key that has one; nullptr when none.
    const char *FindDeviceNameByType(const char *type) const;
    // Device sections that have a "name".
    int CountDevices() const;
    int CountDevicesOfType(const char *type) const;
    // The keys beginning "address" of the "ZT516" (respectively "ZT529") device of that name;
    // 0 when there is none.
    int CountZT516Sensors(const char *receiver) const;
    int CountZT529Sensors(const char *receiver) const;
    // Some device's path is tunnelled through the device of that name.
    bool HasTunnelledDevices(const char *name) const;
    // Some "ZT652" device has exactly the path device:<name>/ZT652.
    bool HasTunnelledZT652(const char *name) const;
    // false for 0; else some alarm output has "device_id" id.
    bool IsDeviceUsedByAlarmOutput(unsigned id) const;
    // Deletes the first device of that name with the cascade: question 2985 when an alarm
    // output uses it (anything but Yes: nothing deleted), its device alarms, the outputs bound
    // to it with their references in the alarms, every device tunnelled through it (each
    // asking its own question; a ring or a device tunnelled through itself is deleted once),
    // then its section. false when there is no such device or the question stopped the
    // delete of that device.
    bool DeleteDevice(const char *name);
    // Every path tunnelled through old_name becomes "device:" + new_name + its rest. false at
    // the first refusal: a new path of 512 characters or more (warning box 4728 with it) or a
    // write the tree refuses; the paths rewritten before it stay.
    bool RenameTunnelPaths(const char *old_name, const char *new_name);

    // ---- Alarms (alarm/action/<n>), outputs (alarm/out/<n>), groups

    // "alarm_name" of the alarm whose section number is id; nullptr when none or unnamed.
    const char *GetAlarmName(unsigned id) const;
    // "name" (respectively "type") of the first output whose "id" (default 0) is id.
    const char *GetAlarmOutputName(unsigned id) const;
    const char *GetAlarmOutputType(unsigned id) const;
    // Some alarm's out_cfg/<m> has "cfg_id" id.
    bool IsAlarmOutputUsed(unsigned id) const;
    // The alarms of that type ("general", "device", "var", "db", "log"...) in CompareAlarmNames
    // order into out (replaced); the count. The entries point into the tree: valid until it
    // changes.
    int ListAlarmsOfType(const char *type, std::vector<CAlarmListItem> &out);
    static void FreeAlarmList(std::vector<CAlarmListItem> &list);
    // Deletes every alarm whose condition loads as a device condition of that device id.
    void DeleteDeviceAlarms(unsigned id);
    // Deletes every alarm's out_cfg/<m> whose "cfg_id" is id.
    void RemoveOutputFromAlarms(unsigned id);
    // For every output whose "id" is nonzero and id: RemoveOutputFromAlarms, then its section.
    void DeleteAlarmOutput(unsigned id);
    // Deletes every group/<m> of every alarm whose "group_id" (default 0) is id; an alarm's
    // "group" section left without children (or had none) goes too.
    void RemoveAlarmGroup(unsigned id);
    // Error box 1249 (an alarm names an output that does not exist).
    static void ShowConfigError();

    // ---- Users (user/<n>)

    // The login check: digest is MakePasswordHash of the typed password (empty for an empty
    // password), compared with the stored "password" (salted or an older plain digest). The
    // user of that login: false when the password does not match or it has no "rights"; else
    // *rights from the first character of "rights" ('a' 15, 's' 7, 'w' 3, 'r' 1, 'e' 16, any
    // other 0). No such login: true and 0. The empty login and password with no user section
    // at all give 255 only when local_stopped_service is set (the local file of a stopped local
    // service: its default administrator is this computer's); otherwise 0.
    bool CheckUserLogin(const char *login, const char *digest, int *rights,
                        bool local_stopped_service) const;
    // Among users with "rights": with events_only, those whose rights are exactly "e";
    // without, the others.
    int CountUsers(bool events_only) const;
    // Deletes every user lacking "login", "name", "password" or "rights"; the number of the
    // remaining ones whose rights do not begin with 'a'.
    int RemoveIncompleteUsers();
    // "id", "name", "password" of the first user with that login; nullptr when none.
    const char *GetUserId(const char *login) const;
    const char *GetUserName(const char *login) const;
    const char *GetUserPassword(const char *login) const;
    int GetUserIgnoreActivityInterval(const char *login) const;
    int GetUserIgnoreAlarmGeneral(const char *login) const;
    // "site"/"change_password_period" days (0 or less: never). The user of that login (none:
    // false): no "created": true; else true when created + period days is before now, or
    // created is more than a day after now.
    bool IsPasswordExpired(const char *login) const;

    // ---- Variables (var/<n> aliases, modified_var/<n> bindings, user_var/<n>)

    bool BeginVarAliases(cfg_iter_t *iter) const;
    // The next var/<n>: its "name" and "alias" (nullptr when missing); false at the end.
    bool NextVarAlias(cfg_iter_t *iter, const char **name, const char **alias) const;
    // Sets the alias of the variable's var/<n>, made by MakeUniqueSectionPath when missing.
    // false when a write is refused.
    bool SetVarAlias(const char *name, const char *alias);
    void DeleteVarAlias(const char *name);
    // A binding of pair.first: true with nothing written when one exists; else a new
    // modified_var/<n>; false when a write is refused.
    bool AddModifiedVar(const CModifiedVarPair &pair);
    // pair.second = the buddy of pair.first's binding; false when none or it has no buddy.
    bool GetModifiedVarBuddy(CModifiedVarPair &pair) const;
    void DeleteModifiedVar(const char *name);
    bool BeginUserVars(cfg_iter_t *iter) const;
    // The next user variable's "name" (unnamed sections skipped); nullptr at the end.
    const char *NextUserVarName(cfg_iter_t *iter) const;
    // Adds the definition (null: false; its name exists: true, nothing written) as a new
    // user_var/<key> and, for a function, user_var<key>/<i>. A text of 512 characters or more:
    // warning box 4728 and false, what was written before it stays.
    bool AddUserVar(const CUserVarDef *def);
    // Fills def from the user variable named def->m_name (none: def unchanged), stopping at the
    // first missing step (type 255, "info", "function").
    void LoadUserVar(CUserVarDef *def) const;
    // The user variable's function sections user_var<n>/<i>, then user_var/<n>.
    void DeleteUserVar(const char *name);

    // ---- Other

    // Reads the cached values from the tree and sets the valid flag.
    void LoadCachedValues();
    double GetActivationEnergy() const { return m_activationEnergy; }
    double GetGasConstant() const { return m_gasConstant; }
    void GetMapSettings(CMapSettings *out) const;
    bool IsCalibrationEnabled() const;
    int SetCalibrationEnabled(int enable);
    // "version"/"revision" is the one the client takes.
    bool IsCurrentRevision() const;
    // The folder check of an imported configuration: a log file ("log"/"out", not beginning
    // '@') or archive folder ("archive"/"dir") in a folder that does not exist makes the folder
    // chooser propose <client_data_folder>/log (respectively /data); OK writes the chosen
    // folder. true when the configuration may be used unchanged or was mended; false on
    // Cancel, without a chooser or when a write is refused.
    bool CheckDirectories(const std::string &client_data_folder);

    // ---- Report (site_config_report.h)

    // Appends the readable report of the whole configuration to *text (Windows-1250, CR LF);
    // site gives the variable names and the texts of devices and alarms (may be null).
    void BuildReport(CSite *site, std::string *text);
    // The settings line of an alarm output section (UTF-8) into *text (emptied first); false,
    // and no line to print, for the kinds that have none.
    static bool DescribeAlarmOutput(const cfg_node_t *tree, const cfg_node_t *output,
                                    std::string *text);

  private:
    double m_gasConstant;
    double m_activationEnergy;
    CMapSettings m_map;
};
