// Variable links and variable display names.
//
// A window names a site variable either by its full name ("<site>/<variable>") or by a record
// of a site's variables table. CVarLink stays bound to one full name and resolves it lazily to a
// connected site of the site list and a record of that site's variables table; it reads the
// value (in the user's preferred unit), formats it and writes it back through the site's
// variable write. The display-name functions turn a variable into the text a user sees: the
// server's alias, the site prefix (only when more than one site is configured) and the alias
// map of well-known variable names, whose texts come from the string table.
//
// Records of the client variables table are the client library's vqxc::var_entry; of its wire
// fields this module reads the kind (the entry's status byte), the change counter (the entry's
// time field, which carries the server's counter) and the owning device (def32).
//
// Threads: the user-interface thread only. The site's poll thread rewrites the records under
// the table's recursive lock: every read of a record happens between LockVariables and
// UnlockVariables (the display-name functions lock by themselves).
#pragma once

#include <cstdint>
#include <string>

#include "db/infostr.h"

class CSite;
class CSiteList;
struct vqxc_vars_t;
namespace vqxc {
struct var_entry;
}

// Kinds of variable records.
enum : uint8_t {
    VAR_KIND_DEVICE = 0,
    VAR_KIND_USER = 1,
    VAR_KIND_ALARM = 3,
    VAR_KIND_SERVER = 5,
};

// The site list the display names count and walk (the application's unless a test sets one).
void VarNamesSetSiteList(CSiteList *list);
CSiteList *VarNamesSiteList();

// Locks and unlocks a site's variables table; a failure shows the error box (0x20000000).
bool LockSiteVariables(vqxc_vars_t *vars);
bool UnlockSiteVariables(vqxc_vars_t *vars);

// The display text of a name through the alias map: the key's text, or for a name whose last
// part after "/" is a key the name with that part replaced; otherwise the name itself.
std::string ResolveVariableAlias(const std::string &name);
// The number of rows of the built-in alias table.
size_t VarAliasTableSize();

void GetVarDisplayName(CSite *site, const char *name, std::string &out, bool use_alias,
                       bool with_site);
void GetFullVarDisplayName(const char *full_name, std::string &out, bool use_alias,
                           bool with_site);
void GetVarRecordDisplayName(const vqxc::var_entry *var, std::string &out, bool with_site);
// Without the origin prefix ("<device>/", "user/", "alarm/", "server/" by the kind) and, for a
// device variable, without its group.
void GetVarRecordShortName(const vqxc::var_entry *var, std::string &out, CSite *site);
// Without the origin prefix only.
void GetVarRecordLocalName(const vqxc::var_entry *var, std::string &out, CSite *site);
// The group's name, or null when there is no group or its name is empty.
const char *GetVarGroupName(const vqxc::var_entry *var);
bool IsVarKind1Or2(const vqxc::var_entry *var);
bool IsVarKind1OrFlagged(const vqxc::var_entry *var);

class CVarLink {
  public:
    CVarLink() = default;
    CVarLink(const CVarLink &) = delete;
    CVarLink &operator=(const CVarLink &) = delete;

    // Binds the link to a full name: splits it at the first '/', computes the display names
    // and resolves the site and the variable.
    void SetName(CSiteList *sites, const char *full_name);
    // with_site false: the variable name; true: the display name with the site prefix.
    std::string GetDisplayName(bool with_site);
    const std::string &GetDisplayNameWithAlias() const { return display_alias_; }
    const std::string &GetVarName() const { return var_name_; }
    const std::string &GetSiteName() const { return site_name_; }

    CSite *GetSite() const { return site_; }
    // Bound, and its site connected (nothing is resolved).
    bool IsAvailable() const;
    // Bound, connected, and the server has sent the value this link last wrote (or a newer).
    // Like every reader below, it resolves the link again (the record is looked up by name).
    bool IsUpToDate();
    uint32_t GetChangeCount();
    // The unit shown (the preferred unit's name when a conversion applies); null when unbound.
    const char *GetUnit();
    // The info's own unit; null when unbound.
    const char *GetRawUnit();
    bool GetValue(double *value, int *decimals);
    // The type letter and the decimals of the variable's format (ParseFormatCode); false when
    // the link resolves to no variable or the format has no type.
    bool GetFormatCode(char *type, int *decimals);
    // The value text (converted to the preferred unit when asked, with its unit when asked)
    // into a buffer of FORMAT_BUFFER_SIZE bytes; false, buffer untouched, when there is none.
    bool FormatValue(bool converted, bool with_unit, char *buffer);
    bool GetValueText(bool converted, bool with_unit, std::string &out);
    // Writes the stored value (5 bytes), held within the info's limits; true once the server
    // took it. IsUpToDate is false until the server reports the new change counter.
    bool SetValue(const uint8_t *value, bool flag);

    bool LockVariables();
    void UnlockVariables();

  private:
    void ResolveSite();
    void ResolveVariable();
    bool SiteConnected() const;

    CSiteList *sites_ = nullptr;
    std::string var_name_;
    std::string display_;       // with site, without alias
    std::string display_alias_; // with site, with alias
    std::string site_name_;
    CSite *site_ = nullptr;
    int64_t revision_ = -1;      // variables-table revision of the last look-up
    uint32_t expected_count_ = 0; // change counter expected after this link's last write
    const vqxc::var_entry *var_ = nullptr;
    vqxdb_info_t info_{};
    std::string unit_; // GetUnit's text
};
