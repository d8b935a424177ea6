/*
 * Keeps the client's settings in a configuration tree with cached copies in members, and moves
 * them between members, tree and file. Load checks and parses the text, converts older revisions
 * in the tree and then fills the members; Save goes the other way, from the members into the tree
 * and from there to disk. The setters for separators, map and password change members only, so
 * their values reach the file with a later Save, while the tool-bar functions work on the tree
 * directly. SetAppPaths has to come before a Load that names no path.
 */
#include "controls/client_config.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/log.h"
#include "common/password.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "ui/password_hash.h"

namespace {

const char client_config_log_name[] = "client config";

// A function-local static is built on first use, so the path can be set or read whatever order the
// program's static objects start in.
std::string &client_config_app_path() {
    static std::string path;
    return path;
}

std::string &client_config_data_dir() {
    static std::string dir;
    return dir;
}

// The user locale's separators: the decimal point of the numeric locale, and as list
// separator ';' where the decimal separator is ',', else ','.
char client_config_system_separator(bool list) {
    locale_t loc = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    // A separate locale object is used, so the process-wide locale stays as it is. If it cannot be
    // made, the answers are '.' and ','.
    if (loc == static_cast<locale_t>(0)) return list ? ',' : '.';
    const char *radix = nl_langinfo_l(RADIXCHAR, loc);
    char decimal = radix ? radix[0] : 0;
    freelocale(loc);
    if (!list) return decimal;
    // One sign for both uses would make lists ambiguous: 1,5 and 2,5 are joined as 1,5;2,5,
    // whereas 1.5 and 2.5 become 1.5,2.5.
    return decimal == ',' ? ';' : ',';
}

CClientConfig::LocaleSeparatorFn client_config_locale_fn = client_config_system_separator;

// Reads the whole file of path: 0, or the mapped system error.
int client_config_read_file(const std::string &path, std::string *content) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return sys_errno_to_code(errno);
    // Cleared only once the file is open: a failed open leaves the caller's string unchanged,
    // while a failed read leaves the part read so far.
    content->clear();
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal can interrupt the read before data arrives; that is no error, so the read
            // is repeated.
            if (errno == EINTR) continue;
            // errno is taken before close, which may overwrite it.
            int rc = sys_errno_to_code(errno);
            close(fd);
            return rc;
        }
        if (n == 0) break;
        content->append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return 0;
}

// Whether the text reads as the configuration's lines: no control character but tab and the
// line ends, and the key and value of every line closed where they are quoted (the reader's
// token rules: a quote opens or closes, a backslash takes the next character along, an
// unquoted blank or '#' ends the token).
bool client_config_plain_text(const std::string &text) {
    for (char ch : text) {
        // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative, count
        // as below 0x20 and make UTF-8 text look damaged.
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f) return false;
    }
    size_t i = 0;
    const size_t n = text.size();
    auto line_end = [&](size_t at) { return at >= n || text[at] == '\r' || text[at] == '\n'; };
    // Reads one token from i; false when a quote it opened is still open at the line's end.
    auto token = [&]() {
        while (!line_end(i) && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        bool quoted = false;
        while (!line_end(i)) {
            const char c = text[i];
            // The ending character is not consumed. In a#b the first token stops at '#' and the
            // second stops there at once, so a missing value is not an error. A line that is only
            // a remark passes in the same way.
            if (!quoted && (c == ' ' || c == '\t' || c == '#')) return true;
            if (c == '"') {
                ++i;
                if (quoted) return true;
                quoted = true;
                continue;
            }
            // A backslash steps over two characters, so in "a\"b" the inner quote does not close
            // the token. At the line's end it steps over one, which keeps the scan from running
            // into the next line.
            i += c == '\\' && !line_end(i + 1) ? 2 : 1;
        }
        return !quoted;
    };
    while (i < n) {
        if (line_end(i)) {
            ++i;
            continue;
        }
        // Looked up before token() moves i. A line starting with '/' has one token to check, any
        // other line has a key and a value. For the line: name "Main hall, the first token passes
        // and the second returns false, as its quote is still open at the end.
        size_t start = i;
        while (start < n && (text[start] == ' ' || text[start] == '\t'))
            ++start;
        const bool section = start < n && text[start] == '/';
        if (!token()) return false;
        if (!section && !token()) return false;
        while (!line_end(i))
            ++i;
    }
    return true;
}

const std::string &client_config_effective_path(const std::string &own) {
    return own.empty() ? client_config_app_path() : own;
}

} // namespace

// ---- Life and paths ------------------------------------------------------------------------

CClientConfig::CClientConfig() = default;
CClientConfig::~CClientConfig() = default;

void CClientConfig::SetAppPaths(const std::string &configPath, const std::string &dataDir) {
    client_config_app_path() = configPath;
    client_config_data_dir() = dataDir;
}

const std::string &CClientConfig::AppConfigPath() {
    return client_config_app_path();
}

const std::string &CClientConfig::Path() const {
    return client_config_effective_path(m_path);
}

void CClientConfig::SetLocaleSeparatorSource(LocaleSeparatorFn fn) {
    // A new source takes effect at the next call of a separator setter with option 0; separators
    // already worked out stay as they are. Null brings the system's source back.
    client_config_locale_fn = fn ? fn : client_config_system_separator;
}

// ---- Load ----------------------------------------------------------------------------------

int CClientConfig::SetAsideDamaged(const std::string &path) {
    char aside[4200];
    int rc = sys_file_set_aside(path.c_str(), aside, sizeof aside);
    if (rc == 0)
        sys_log_print(nullptr, SYS_LOG_ERROR, client_config_log_name,
                      "configuration file %s is damaged; kept as %s", path.c_str(), aside);
    else
        sys_log_with_error(
            nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, rc, client_config_log_name,
            "configuration file %s is damaged and could not be set aside", path.c_str());
    // Load does not use this result: a damaged file that could not be moved is still reported to
    // the user as damaged.
    return rc;
}

int CClientConfig::Load(const char *path, bool convert) {
    std::string file = path && *path ? std::string(path) : client_config_app_path();
    // Remembered even when the load fails below, so Path() and Save refer to the file that was
    // asked for last.
    m_path = file;

    std::string content;
    struct stat st {};
    const bool folder = !file.empty() && stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    // An empty path gets the code of a missing file and therefore loads as an empty configuration
    // further down. A folder is tested beforehand because it can be opened read-only and would
    // fail only at the read.
    int rc = file.empty() ? SYS_ERROR_PATH_NOT_FOUND
             : folder     ? SYS_ERROR_INVALID_NAME
                          : client_config_read_file(file, &content);
    if (folder) {
        // Not a file at all: said so, and left where it is.
        sys_log_print(nullptr, SYS_LOG_ERROR, client_config_log_name,
                      "configuration file %s is a folder", file.c_str());
        const std::string shown = file + " (folder)";
        ConfigShowErrorBox(static_cast<unsigned>(rc), vqxw::IDS_CONFIG_READ_ERROR, shown.c_str());
        return rc;
    }
    if (rc == 0) {
        // A configuration is text: a NUL byte or another control character (random bytes), a
        // quoted token its line does not close (a file cut short), or a token the parser
        // refuses means the file is damaged.
        if (content.find('\0') != std::string::npos || !client_config_plain_text(content)) {
            rc = SYS_ERROR_FILE_INVALID;
        } else if (cfg_parse_text(&m_tree, content.c_str()) != 0) {
            rc = SYS_ERROR_FILE_INVALID;
        }
        if (rc != 0) {
            // The parser may have added entries before it refused the text; they are dropped, so
            // no half-read settings stay in the tree.
            cfg_clear(&m_tree);
            SetAsideDamaged(file);
        }
    } else if (rc == SYS_ERROR_FILE_NOT_FOUND || rc == SYS_ERROR_PATH_NOT_FOUND) {
        // No file is not an error: the load goes on with an empty tree and returns 0.
        cfg_clear(&m_tree);
        rc = 0;
    } else {
        sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, rc,
                           client_config_log_name, "unable to read configuration file %s",
                           file.c_str());
    }
    if (rc != 0) {
        ConfigShowErrorBox(static_cast<unsigned>(rc), vqxw::IDS_CONFIG_READ_ERROR, file.c_str());
        // Returning here leaves the cached options, profiles, password and map settings as they
        // were before the call.
        return rc;
    }
    // Parsing does not count as a change. The mark is reset before Convert, so that what the
    // conversion alters still counts as one.
    m_tree.modified = 0;

    int revision = Get(client_cfg::kRevision);
    bool converted = false;
    if (convert && revision != kRevision) {
        // Convert edits the tree, so it has to run before the Read calls fill the members from it.
        Convert(revision);
        converted = true;
    }
    ReadOptions();
    ReadProfiles();
    ReadPassword();
    ReadMap();
    // A failed write does not fail the load: Save shows its own message, and the settings are
    // already in the members.
    if (converted) Save(false);
    return 0;
}

// ---- Conversion ----------------------------------------------------------------------------

int CClientConfig::Convert(int revision) {
    // The steps build on each other: revision 0 goes through both, revision 1 needs the second
    // only, and any other number changes nothing and gives 1.
    if (revision == 0) {
        int rc = ConvertToRev1();
        return rc == 1 ? ConvertToRev2() : rc;
    }
    if (revision == 1) return ConvertToRev2();
    return 1;
}

int CClientConfig::ConvertToRev1() {
    const std::string &data = client_config_data_dir();
    if (data.empty()) return 1;
    std::string folder = data + "/controls";
    DIR *dir = opendir(folder.c_str());
    if (!dir) return 1;
    // Names are collected first and the files touched after closedir, because renaming during a
    // directory scan can make readdir return the renamed entries as well.
    std::vector<std::string> names;
    while (struct dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        // Only plain files without an extension; "." and ".." have dots anyway.
        if (name.empty() || name.find('.') != std::string::npos) continue;
        struct stat st;
        std::string full = folder + "/" + name;
        // lstat does not follow links, so a symbolic link is passed over even when it leads to a
        // plain file.
        if (lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.push_back(name);
    }
    closedir(dir);
    static const char temp_suffix[] = "_temp";
    const size_t suffix_len = sizeof temp_suffix - 1;
    for (const std::string &name : names) {
        std::string full = folder + "/" + name;
        // For example dial_temp is deleted, while dial is renamed to dial.ztc. The dot in the new
        // name makes a later run pass it over.
        if (name.size() >= suffix_len &&
            name.compare(name.size() - suffix_len, suffix_len, temp_suffix) == 0) {
            sys_file_delete(full.c_str());
        } else {
            sys_file_rename_noreplace(full.c_str(), (full + ".ztc").c_str());
        }
    }
    return 1;
}

int CClientConfig::ConvertToRev2() {
    cfg_node_t *site = cfg_find_node(&m_tree, nullptr, client_cfg::kSitePassword.section);
    if (!site) return 1;
    // The nodes are gathered first, so the iteration is over before any of them gets a new value.
    std::vector<cfg_node_t *> sites;
    cfg_iter_t it;
    cfg_node_children_begin(&m_tree, site, &it);
    while (void *item = cfg_iter_next_item(&it))
        sites.push_back(static_cast<cfg_node_t *>(item));
    for (cfg_node_t *node : sites) {
        const char *password = cfg_get_value(&m_tree, node, client_cfg::kSitePassword.key);
        // A site without a password stays without one; hashing the empty text would store a digest
        // for it.
        if (!password || !*password) continue;
        // This must happen once per password: a second pass would take the digest for a password
        // and hash it again. The revision number, which Save brings up to date, prevents that.
        std::string digest = MakePasswordHash(password);
        if (cfg_set_string(&m_tree, node, client_cfg::kSitePassword.key, digest.c_str()) != 0) return 0;
    }
    return 1;
}

// ---- Reading the cached values -------------------------------------------------------------

namespace {

// The options CClientConfig keeps in members, in the order Save writes them (the order in
// which a new file lists them). A separator option goes through its setter.
struct client_config_option {
    const vqxw::int_setting &key;
    int32_t CClientConfig::*member; // null: a separator option
    enum { plain, read_only, decimal_separator, list_separator } kind;
};

// One row gives an option both its reading and its writing. A read_only row is loaded by
// ReadOptions but passed over by WriteOptions, so Save does not touch its entry in the tree.
const client_config_option client_config_options[] = {
    {client_cfg::kClientLog, &CClientConfig::m_clientLog, client_config_option::plain},
    {client_cfg::kZt681Opt2, &CClientConfig::m_zt681Opt2, client_config_option::plain},
    {client_cfg::kSystemReportShow, &CClientConfig::m_systemReportShow, client_config_option::plain},
    {client_cfg::kDecSeparator, nullptr, client_config_option::decimal_separator},
    {client_cfg::kListSeparator, nullptr, client_config_option::list_separator},
    {client_cfg::kDateFormat, &CClientConfig::m_dateFormat, client_config_option::plain},
    {client_cfg::kTimeFormat, &CClientConfig::m_timeFormat, client_config_option::plain},
    {client_cfg::kProfileViewInterval, &CClientConfig::m_profileViewInterval, client_config_option::plain},
    {client_cfg::kProfileViewStart, &CClientConfig::m_profileViewStart, client_config_option::plain},
    {client_cfg::kShowModeStart, &CClientConfig::m_showModeStart, client_config_option::plain},
    {client_cfg::kShowSignature, &CClientConfig::m_showSignature, client_config_option::plain},
    {client_cfg::kShowVersion, &CClientConfig::m_showVersion, client_config_option::plain},
    {client_cfg::kAutoRangeMargin, &CClientConfig::m_autoRangeMargin, client_config_option::plain},
    {client_cfg::kGraphBkColor, &CClientConfig::m_graphBkColor, client_config_option::plain},
    {client_cfg::kGraphFgColor, &CClientConfig::m_graphFgColor, client_config_option::plain},
    {client_cfg::kGraphLegend, &CClientConfig::m_graphLegend, client_config_option::plain},
    {client_cfg::kGraphMinMax, &CClientConfig::m_graphMinMax, client_config_option::plain},
    {client_cfg::kGraphGridX, &CClientConfig::m_graphGridX, client_config_option::plain},
    {client_cfg::kGraphGridY, &CClientConfig::m_graphGridY, client_config_option::plain},
    {client_cfg::kDrawPointInterval, &CClientConfig::m_drawPointInterval, client_config_option::plain},
    {client_cfg::kGraphLineWidth, &CClientConfig::m_graphLineWidth, client_config_option::plain},
    {client_cfg::kTempUnit, &CClientConfig::m_tempUnit, client_config_option::plain},
    {client_cfg::kPressUnit, &CClientConfig::m_pressUnit, client_config_option::plain},
    {client_cfg::kDistUnit, &CClientConfig::m_distUnit, client_config_option::plain},
    {client_cfg::kRadUnit, &CClientConfig::m_radUnit, client_config_option::plain},
    {client_cfg::kSpeedUnit, &CClientConfig::m_speedUnit, client_config_option::plain},
    {client_cfg::kOrfe, &CClientConfig::m_orfe, client_config_option::read_only},
};

} // namespace

void CClientConfig::ReadOptions() {
    for (const client_config_option &o : client_config_options) {
        const int32_t v = Get(o.key);
        switch (o.kind) {
        case client_config_option::decimal_separator:
            // Goes through the setter because two members depend on the value: the option as
            // stored and the sign in use, which for option 0 comes from the locale.
            SetDecimalSeparator(static_cast<char>(v));
            break;
        case client_config_option::list_separator:
            SetListSeparator(static_cast<char>(v));
            break;
        default:
            this->*o.member = v;
            break;
        }
    }
}

void CClientConfig::ReadProfiles() {
    m_profiles.clear();
    m_defaultProfile = Get(client_cfg::kDefaultProfile);
    cfg_node_t *view = cfg_find_node(&m_tree, nullptr, "profiles/view");
    if (!view) return;
    cfg_iter_t it;
    cfg_node_children_begin(&m_tree, view, &it);
    while (void *item = cfg_iter_next_item(&it)) {
        auto profile = std::make_unique<CProfileView>();
        // A profile that cannot be read is left out, and the others keep their order: with the
        // second of three unreadable, the list holds the first and the third.
        if (ProfileViewRead(&m_tree, static_cast<cfg_node_t *>(item), profile.get()))
            m_profiles.push_back(std::move(profile));
    }
}

void CClientConfig::ReadPassword() {
    m_passwordEnable = Get(client_cfg::kPasswordEnable);
    if (m_passwordEnable != 0) {
        m_adminDigest = Get(client_cfg::kAdminDigest);
    } else {
        // With the password switched off, a digest still in the file is not taken over. This
        // matches WritePassword, which deletes the entry in that case.
        m_adminDigest.clear();
    }
}

void CClientConfig::ReadMap() {
    ClientMapSettings map;
    map.enabled = Get(client_cfg::kMapServerEnable);
    map.address = Get(client_cfg::kMapServerAddress);
    map.port = static_cast<uint16_t>(Get(client_cfg::kMapServerPort));
    map.valid = Get(client_cfg::kMapValid);
    // The values are gathered in a local copy and handed over in one step, so a reader going
    // through GetMapSettings gets the old set or the new one, never a mixture.
    SetMapSettings(map);
}

// ---- Save ----------------------------------------------------------------------------------

int CClientConfig::WritePassword() {
    int rc = Set(client_cfg::kPasswordEnable, m_passwordEnable);
    if (rc != 0) return rc;
    if (m_passwordEnable == 0) {
        Delete(client_cfg::kAdminDigest);
        return 0;
    }
    return Set(client_cfg::kAdminDigest, m_adminDigest.c_str(), true);
}

void CClientConfig::WriteOptions() {
    for (const client_config_option &o : client_config_options) {
        switch (o.kind) {
        case client_config_option::read_only:
            break;
        case client_config_option::decimal_separator:
            // The option is stored, not the sign in use, so a 0 stays 0 and follows the locale
            // again at the next load. The cast keeps a byte such as 0xA0 as 160; where char is
            // signed it would be written as -96.
            Set(o.key, static_cast<unsigned char>(m_decSeparatorOption));
            break;
        case client_config_option::list_separator:
            Set(o.key, static_cast<unsigned char>(m_listSeparatorOption));
            break;
        case client_config_option::plain:
            Set(o.key, this->*o.member);
            break;
        }
    }
}

int CClientConfig::WriteProfiles() {
    // The new profiles are written whole into a scratch tree first: every value is checked
    // there, so a refused one (its warning box and 87) leaves the section in this tree, and so
    // the profiles of the file, as they were.
    CConfigTree scratch;
    if (!m_defaultProfile.empty()) {
        int rc = scratch.Set(client_cfg::kDefaultProfile, m_defaultProfile.c_str(), true);
        if (rc != 0) return rc;
    }
    for (size_t k = 0; k < m_profiles.size(); k++) {
        // Numbers follow the list order from 1, so the first profile goes under profiles/view/1,
        // whatever number it was loaded from.
        int rc =
            ProfileViewWrite(scratch, "profiles/view/" + std::to_string(k + 1), *m_profiles[k]);
        if (rc != 0) return rc;
    }
    // The old section goes only now that every value has been accepted. Without this step,
    // profiles 4 and 5 would stay in the tree after the list had shrunk from five to three.
    cfg_delete_section(&m_tree, "profiles/view");
    if (m_defaultProfile.empty()) {
        Delete(client_cfg::kDefaultProfile);
    } else {
        int rc = Set(client_cfg::kDefaultProfile, m_defaultProfile.c_str(), true);
        if (rc != 0) return rc;
    }
    return scratch.CopyTo(*this, "profiles/view", "profiles/view");
}

int CClientConfig::WriteMap() {
    ClientMapSettings map = GetMapSettings();
    // Settings not marked valid are not written; map entries already in the tree are neither
    // changed nor deleted.
    if (map.valid == 0) return 0;
    Set(client_cfg::kMapServerEnable, map.enabled);
    int rc = Set(client_cfg::kMapServerAddress, map.address.c_str(), true);
    if (rc != 0) return rc;
    Set(client_cfg::kMapServerPort, map.port);
    return 0;
}

int CClientConfig::Save(bool force) {
    // The members go into the tree first. A step that fails ends the save before the file is
    // touched, though earlier steps may have changed the tree by then.
    int rc = WritePassword();
    if (rc != 0) return rc;
    WriteOptions();
    rc = WriteProfiles();
    if (rc != 0) return rc;
    rc = WriteMap();
    if (rc != 0) return rc;
    Set(client_cfg::kRevision, kRevision);
    // Tested after the members have been set in the tree, so a change made only to a member is
    // noticed too. With force the file is written even when nothing has changed.
    if (!cfg_is_modified(&m_tree) && !force) return 0;

    const std::string &file = Path();
    if (file.empty()) {
        rc = SYS_ERROR_PATH_NOT_FOUND;
    } else {
        size_t slash = file.rfind('/');
        // A slash at position 0 means the root folder, and no slash the current one; neither has
        // to be made. The result is not tested here: if the folder is missing, the write below
        // fails and is reported.
        if (slash != std::string::npos && slash > 0)
            sys_mkdir_recursive(file.substr(0, slash).c_str());
        char *text = nullptr;
        rc = cfg_to_text(&m_tree, &text);
        if (rc == 0) {
            // Mode 0600 keeps the file to its owner, as it holds password digests. The text comes
            // from cfg_to_text and has to be freed here whether or not the write succeeds.
            rc = sys_file_write_atomic(file.c_str(), text, strlen(text), 0600);
            free(text);
        }
    }
    if (rc != 0) {
        sys_log_with_error(nullptr, SYS_LOG_ERROR, SYS_ERROR_KIND_SYSTEM, rc,
                           client_config_log_name, "unable to save configuration file %s",
                           file.c_str());
        ConfigShowErrorBox(static_cast<unsigned>(rc), vqxw::IDS_CONFIG_WRITE_ERROR, file.c_str());
        return rc;
    }
    // Cleared only after a successful write, so after a failed save the next one tries again even
    // without a further change.
    m_tree.modified = 0;
    return 0;
}

// ---- Separators and units ------------------------------------------------------------------

void CClientConfig::SetDecimalSeparator(char option) {
    m_decSeparatorOption = option;
    // Option ';' would be used as it is. Option 0 asks the locale source now, and the answer is
    // kept until the next call, so a later change of locale is not followed.
    m_decSeparator = option != 0 ? option : client_config_locale_fn(false);
}

void CClientConfig::SetListSeparator(char option) {
    m_listSeparatorOption = option;
    m_listSeparator = option != 0 ? option : client_config_locale_fn(true);
}

int CClientConfig::GetUnit(int kind, int def) const {
    // Kinds 2 and 6 have fixed answers with no setting behind them. def serves only kinds outside
    // 0 to 6; for kind 3, say, it is ignored.
    switch (kind) {
    case 0:
        return m_tempUnit;
    case 1:
        return m_pressUnit;
    case 2:
        return 4;
    case 3:
        return m_distUnit;
    case 4:
        return m_radUnit;
    case 5:
        return m_speedUnit;
    case 6:
        return 0;
    default:
        return def;
    }
}

// ---- Sites and map -------------------------------------------------------------------------

bool CClientConfig::HasLocalSite(bool matchLocal, bool matchInProcess) const {
    cfg_iter_t it;
    if (!cfg_children_begin(&m_tree, client_cfg::kSitePath.section, &it)) return false;
    while (void *item = cfg_iter_next_item(&it)) {
        const char *path = cfg_get_value(&m_tree, static_cast<cfg_node_t *>(item), client_cfg::kSitePath.key);
        if (!path) continue;
        // The path must match exactly. Each flag admits one of the two forms, so with both false
        // the result is false whatever sites there are.
        if (matchLocal && strcmp(path, "local:") == 0) return true;
        if (matchInProcess && strcmp(path, "local_internal:") == 0) return true;
    }
    return false;
}

void CClientConfig::TakeServerMapSettings(bool inProcess, const ClientMapSettings &server) {
    if (server.valid == 0) return;
    // The present settings are kept only when all three conditions hold: the server is not
    // in-process, a local site is configured, and the present settings are valid. If one fails,
    // the server's settings replace them and go into the file with the next Save.
    if (!inProcess && HasLocalSite(true, true) && GetMapSettings().valid != 0) return;
    SetMapSettings(server);
}

ClientMapSettings CClientConfig::GetMapSettings() const {
    // The result is a copy made under the lock; a reference would be read after the lock had been
    // released.
    std::lock_guard<std::mutex> hold(m_mapLock);
    return m_map;
}

void CClientConfig::SetMapSettings(const ClientMapSettings &settings) {
    std::lock_guard<std::mutex> hold(m_mapLock);
    m_map = settings;
}

// ---- Administrator password ----------------------------------------------------------------

std::string CClientConfig::HashPassword(const std::string &text) {
    return MakePasswordHash(text);
}

bool CClientConfig::IsAdminPasswordActive() const {
    // Both are needed: with the flag set but no digest, VerifyAdminPassword refuses every text, so
    // no password could be the right one.
    return m_passwordEnable != 0 && !m_adminDigest.empty();
}

bool CClientConfig::VerifyAdminPassword(const std::string &text) {
    if (m_adminDigest.empty()) return false;
    const std::string digest = HashPassword(text);
    bool plain = false;
    if (!password_hash_matches(m_adminDigest.c_str(), digest.c_str(), &plain)) return false;
    // An entry of an older client holds the digest itself: the right password replaces it
    // with the salted form (written by the next save).
    std::string stored;
    // If the salted form cannot be made, the old entry stays and the answer is still true, because
    // the password was right. A wrong password has returned earlier and changes nothing.
    if (plain && password_hash_make(digest.c_str(), PASSWORD_HASH_ITERATIONS, &stored))
        m_adminDigest = stored;
    return true;
}

bool CClientConfig::SetAdminPassword(const std::string &text) {
    std::string stored;
    // The members change only once the new entry is ready, so a failure leaves the old password
    // and the old flag in force.
    if (!password_hash_make(HashPassword(text).c_str(), PASSWORD_HASH_ITERATIONS, &stored))
        return false;
    m_adminDigest = stored;
    m_passwordEnable = 1;
    return true;
}

void CClientConfig::EnableAdminPassword(int enable) {
    m_passwordEnable = enable;
    // Switching off forgets the digest. Switching on again with this call alone does not make the
    // password active; SetAdminPassword has to supply a new digest.
    if (enable == 0) m_adminDigest.clear();
}

// ---- Tool-bar customisation ----------------------------------------------------------------

namespace {

// The first child of section whose "id" is id; a child without "id" never matches.
cfg_node_t *client_config_customize_find(const cfg_node_t *tree, const char *section, int id) {
    cfg_iter_t it;
    if (!cfg_children_begin(tree, section, &it)) return nullptr;
    while (void *item = cfg_iter_next_item(&it)) {
        auto *node = static_cast<cfg_node_t *>(item);
        const char *v = cfg_get_value(tree, node, client_cfg::kCustomizeId.key);
        if (v && ConfigTextToInt(v) == id) return node;
    }
    return nullptr;
}

} // namespace

const char *CClientConfig::GetCustomizeSection(int kind) {
    // Only kind 0 has a section. For other kinds GetCustomizeEnable answers with the caller's
    // default and SetCustomizeEnable does nothing.
    return kind == 0 ? client_cfg::kCustomizeId.section : nullptr;
}

bool CClientConfig::GetCustomizeEnable(int kind, int id, bool def) const {
    const char *section = GetCustomizeSection(kind);
    if (!section) return def;
    const cfg_node_t *node = client_config_customize_find(&m_tree, section, id);
    if (!node) return def;
    const char *v = cfg_get_value(&m_tree, node, client_cfg::kCustomizeEnable.key);
    // def covers an unknown kind, an id without an entry and an entry without this value. A stored
    // 0 is not such a case: it gives false even when def is true.
    return v ? ConfigTextToInt(v) != 0 : def;
}

void CClientConfig::SetCustomizeEnable(int kind, int id, bool enable) {
    const char *section = GetCustomizeSection(kind);
    if (!section) return;
    if (cfg_node_t *node = client_config_customize_find(&m_tree, section, id)) {
        cfg_set_int(&m_tree, node, client_cfg::kCustomizeEnable.key, enable ? 1 : 0);
        return;
    }
    // A new child under the smallest free number from 1 upward.
    cfg_node_t *parent = cfg_find_node(&m_tree, nullptr, section);
    unsigned n = 1;
    // With children 1, 2 and 4 the loop ends at 3, so gaps are filled. If the section does not
    // exist yet, it ends at 1 at once.
    while (parent && cfg_find_node(&m_tree, parent, std::to_string(n).c_str()))
        n++;
    const std::string child = std::string(section) + "/" + std::to_string(n);
    // The id goes in along with the flag: without it client_config_customize_find would not match
    // this child, and the next call would add another one.
    SetInt(child.c_str(), client_cfg::kCustomizeId.key, id);
    SetInt(child.c_str(), client_cfg::kCustomizeEnable.key, enable ? 1 : 0);
}

CClientConfig *GetClientConfig() {
    // Made at the first call and never deleted, so it stays usable for code that runs while the
    // program is ending.
    static CClientConfig *config = new CClientConfig;
    return config;
}
