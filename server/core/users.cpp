#include "core/users.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/cfg.h"
#include "common/convert.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/time.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"

namespace {

sys_debug_category_t g_users_debug;
[[maybe_unused]] const int g_users_category = sys_debug_trace_register(&g_users_debug, "user");

#define USER_TRACE(...) SYS_LOG_TRACE(g_users_debug.number, "user", __VA_ARGS__)

// Wrong passwords in a row that lock an account while "password_lock" is on.
constexpr int kLockAfter = 3;

// ---- Delays after wrong passwords --------------------------------------------------------

// Per login: the wrong passwords in a row and the tick until which the refusals already given
// are held back. Refusals that arrive together queue behind each other.
struct users_delay_entry {
    uint32_t failures = 0;
    uint64_t until_ms = 0;
};
constexpr uint32_t kDelayFirstMs = 500;
constexpr uint32_t kDelayStepMaxMs = 8000;
constexpr uint32_t kDelayMaxMs = 15000;
// An entry not touched for this long starts again from the first delay.
constexpr uint64_t kDelayForgetMs = 3600 * 1000;
constexpr size_t kDelayEntriesMax = 4096;
constexpr size_t kDelayKeyMax = 128;

std::mutex g_delay_mutex;
std::unordered_map<std::string, users_delay_entry> g_delays;

uint32_t users_delay_failure(const std::string &login) {
    std::lock_guard<std::mutex> g(g_delay_mutex);
    uint64_t now = sys_tick_ms();
    if (g_delays.size() >= kDelayEntriesMax && g_delays.find(login) == g_delays.end()) {
        for (auto it = g_delays.begin(); it != g_delays.end();)
            it = it->second.until_ms + kDelayForgetMs < now ? g_delays.erase(it) : std::next(it);
        if (g_delays.size() >= kDelayEntriesMax) g_delays.erase(g_delays.begin());
    }
    users_delay_entry &e = g_delays[login];
    if (e.until_ms + kDelayForgetMs < now) e = users_delay_entry{};
    e.failures++;
    uint32_t shift = std::min<uint32_t>(e.failures - 1, 16);
    uint64_t step =
        std::min<uint64_t>(static_cast<uint64_t>(kDelayFirstMs) << shift, kDelayStepMaxMs);
    e.until_ms = std::max(e.until_ms, now) + step;
    if (e.until_ms > now + kDelayMaxMs) e.until_ms = now + kDelayMaxMs;
    return static_cast<uint32_t>(e.until_ms - now);
}

void users_delay_success(const std::string &login) {
    std::lock_guard<std::mutex> g(g_delay_mutex);
    g_delays.erase(login);
}

// ---- Helpers -----------------------------------------------------------------------------

// The digest text a check compares: made from clear text, or the given text cut to 32.
std::string users_digest_of(const char *password, bool hash) {
    if (password == nullptr) password = "";
    if (hash) {
        char d[VQXS_PASSWORD_DIGEST_SIZE];
        vqxs_user_password_digest(password, d);
        return d;
    }
    return std::string(password, strnlen(password, VQXS_PASSWORD_DIGEST_SIZE - 1));
}

// Runs fn with the main tree under the configuration mutex; the unlock writes the file when
// fn changed the tree.
template <typename Fn> auto users_with_config(vqxs::config *cfg, Fn fn) {
    cfg_node_t *tree = vqxs_config_lock(cfg);
    try {
        if constexpr (std::is_void_v<decltype(fn(tree))>) {
            fn(tree);
            vqxs_config_unlock(cfg);
        } else {
            auto r = fn(tree);
            vqxs_config_unlock(cfg);
            return r;
        }
    } catch (...) {
        vqxs_config_unlock(cfg);
        throw;
    }
}

// Each "user" section in the tree's order, with its name.
template <typename Fn> void users_each_section(const cfg_node_t *tree, Fn fn) {
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "user", &it)) return;
    while (void *item = cfg_iter_next_item(&it)) {
        auto *node = static_cast<cfg_node_t *>(item);
        const char *name = cfg_node_name(tree, node);
        if (!fn(node, name != nullptr ? name : "")) return;
    }
}

// The rights of a section, with the warnings of the login check.
uint8_t users_section_rights(const cfg_node_t *tree, const cfg_node_t *node, const char *name) {
    const char *rights = cfg_get_value(tree, node, "rights");
    USER_TRACE("rights for user '%s': '%s'", name, rights != nullptr ? rights : "");
    if (rights == nullptr) {
        vqxs_log(SYS_LOG_WARNING, "conf: missing rights for /user/%s, assuming locked account",
                 name);
        return 0;
    }
    const char *login = cfg_get_value(tree, node, "login");
    return vqxs_user_rights_from_text(rights, login != nullptr ? login : name);
}

std::string users_now_text() {
    char t[32];
    snprintf(t, sizeof t, "%lu", static_cast<unsigned long>(sys_time_now()));
    return t;
}

vqxs_user_t *users_find(vqxs_users_t *users, const char *login) {
    if (users == nullptr || login == nullptr || login[0] == '\0') return nullptr;
    auto it = users->users.find(login);
    return it == users->users.end() ? nullptr : &it->second;
}

} // namespace

// ---- Rights ------------------------------------------------------------------------------

uint8_t vqxs_user_rights_from_text(const char *rights, const char *login) {
    if (rights == nullptr || rights[0] == '\0') return 0;
    switch (rights[0]) {
    case 'n':
        return 0;
    case 'r':
        return VQXS_RIGHT_READ;
    case 'w':
        return VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE;
    case 's':
        return VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE;
    case 'a':
        return VQXS_RIGHT_READ | VQXS_RIGHT_OPERATE | VQXS_RIGHT_CONFIGURE | VQXS_RIGHT_ADMIN;
    case 'e':
        // A web account whose text goes on with an operating letter ("ew") also sets values
        // through the web interface; the letters after it count for nothing else, and a web
        // account never logs in to the client protocol.
        if (rights[1] == 'w' || rights[1] == 's' || rights[1] == 'a')
            return VQXS_RIGHT_WEB | VQXS_RIGHT_OPERATE;
        return VQXS_RIGHT_WEB;
    default:
        vqxs_log(SYS_LOG_WARNING, "config data: unknown right '%c' for user '%s'", rights[0],
                 login != nullptr ? login : "");
        return 0;
    }
}

bool vqxs_user_has_right(uint8_t rights, uint8_t right) {
    return right != 0 && (rights & right) == right;
}

bool vqxs_user_may_set_variables(uint8_t rights) {
    return vqxs_user_has_right(rights, VQXS_RIGHT_OPERATE);
}

// ---- Passwords ---------------------------------------------------------------------------

void vqxs_user_password_digest(const char *password, char out[VQXS_PASSWORD_DIGEST_SIZE]) {
    if (password == nullptr) password = "";
    md5_context_t ctx;
    uint8_t d[md5_digest_size];
    md5_init(&ctx);
    md5_update(&ctx, password, strlen(password));
    md5_final(&ctx, d);
    std::string h = password_hex(d, sizeof d);
    memcpy(out, h.c_str(), VQXS_PASSWORD_DIGEST_SIZE);
}

int vqxs_user_password_hash(const char *digest, std::string *stored) {
    if (!password_hash_make(digest, VQXS_PASSWORD_HASH_ITERATIONS, stored))
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "cannot hash password");
    return 0;
}

bool vqxs_user_password_matches(const char *stored, const char *digest, bool *upgrade) {
    return password_hash_matches(stored, digest, upgrade);
}

// ---- Login check -------------------------------------------------------------------------

bool vqxs_user_peer_is_loopback(const char *peer) {
    if (peer == nullptr) return false;
    std::string p = peer;
    // The channels write addresses bare; the bracketed form costs nothing to accept.
    if (p.size() > 2 && p.front() == '[' && p.back() == ']') p = p.substr(1, p.size() - 2);
    in_addr a4{};
    if (inet_pton(AF_INET, p.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
    in6_addr a6{};
    if (inet_pton(AF_INET6, p.c_str(), &a6) != 1) return false;
    if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
    return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
}

const char *vqxs_user_login_refusal_text(int reason) {
    switch (reason) {
    case VQXS_LOGIN_GRANTED:
        return "login granted";
    case VQXS_LOGIN_REFUSED_PASSWORD:
        return "wrong user name or password";
    case VQXS_LOGIN_REFUSED_LOCKED:
        return "the account is locked";
    case VQXS_LOGIN_REFUSED_REMOTE_DEFAULT:
        return "no user account is configured: the default administrator may log in only from "
               "this computer";
    default:
        return "the user accounts cannot be read";
    }
}

void vqxs_user_delays_reset(void) {
    std::lock_guard<std::mutex> g(g_delay_mutex);
    g_delays.clear();
}

uint8_t vqxs_user_get_rights(vqxs::config *cfg, const char *login, const char *password, bool hash,
                             bool web, const char *peer, vqxs_login_outcome_t *outcome) {
    vqxs_login_outcome_t local{};
    if (outcome == nullptr) outcome = &local;
    *outcome = vqxs_login_outcome_t{VQXS_LOGIN_REFUSED_PASSWORD, 0};
    if (login == nullptr) login = "";
    if (password == nullptr) password = "";
    USER_TRACE("login '%s'", login);
    if (cfg == nullptr) {
        outcome->reason = VQXS_LOGIN_REFUSED_ERROR;
        return 0;
    }
    const std::string digest = users_digest_of(password, hash);
    // A login of any length may arrive before a connection has logged in: the bookkeeping of
    // delays keeps the first characters only.
    const std::string key(login, strnlen(login, kDelayKeyMax));

    int considered = 0;
    bool found = false;
    bool matched = false;
    uint8_t rights = 0;
    try {
        users_with_config(cfg, [&](cfg_node_t *tree) {
            int lock = cfg_get_int_at(tree, "site", "password_lock", 0);
            users_each_section(tree, [&](cfg_node_t *node, const char *name) {
                uint8_t r = users_section_rights(tree, node, name);
                if (((r & VQXS_RIGHT_WEB) != 0) != web) return true;
                const char *l = cfg_get_value(tree, node, "login");
                if (l == nullptr) {
                    vqxs_log(SYS_LOG_WARNING, "conf: missing login for /user/%s", name);
                    return true;
                }
                considered++;
                if (strcmp(l, login) != 0) return true;
                found = true;
                const char *stored = cfg_get_value(tree, node, "password");
                if (stored == nullptr) {
                    vqxs_log(SYS_LOG_WARNING,
                             "conf: missing password for /user/%s, assuming no password", name);
                    stored = "";
                }
                bool upgrade = false;
                if (vqxs_user_password_matches(stored, digest.c_str(), &upgrade)) {
                    matched = true;
                    rights = r;
                    if (cfg_get_int(tree, node, "invalid_password", 0) != 0)
                        cfg_set_int(tree, node, "invalid_password", 0);
                    std::string salted;
                    if (upgrade && vqxs_user_password_hash(digest.c_str(), &salted) == 0) {
                        cfg_set_string(tree, node, "password", salted.c_str());
                        vqxs_log(SYS_LOG_NOTICE, "password of user '%s' stored in salted form",
                                 login);
                    }
                    return false;
                }
                USER_TRACE("invalid password for user '%s'", login);
                if (lock > 0 && r != 0 && (r & VQXS_RIGHT_ADMIN) == 0) {
                    int n = cfg_get_int(tree, node, "invalid_password", 0) + 1;
                    cfg_set_int(tree, node, "invalid_password", n);
                    if (n >= kLockAfter) {
                        cfg_set_string(tree, node, "rights", "n");
                        vqxs_log(SYS_LOG_WARNING,
                                 "vqxs_user_get_rights(): invalid password for user %s, account "
                                 "has been disabled",
                                 login);
                    }
                }
                return false;
            });
        });
    } catch (...) {
        vqxs_exception_to_status();
        outcome->reason = VQXS_LOGIN_REFUSED_ERROR;
        return 0;
    }

    if (matched) {
        users_delay_success(key);
        if (rights == 0) {
            outcome->reason = VQXS_LOGIN_REFUSED_LOCKED;
            return 0;
        }
        outcome->reason = VQXS_LOGIN_GRANTED;
        return rights;
    }
    if (considered == 0 && login[0] == '\0' && password[0] == '\0') {
        if (peer != nullptr && !vqxs_user_peer_is_loopback(peer)) {
            vqxs_log(SYS_LOG_WARNING, "login from %s refused: %s", peer,
                     vqxs_user_login_refusal_text(VQXS_LOGIN_REFUSED_REMOTE_DEFAULT));
            outcome->reason = VQXS_LOGIN_REFUSED_REMOTE_DEFAULT;
            return 0;
        }
        USER_TRACE("default admin logged in");
        outcome->reason = VQXS_LOGIN_GRANTED;
        return VQXS_RIGHTS_DEFAULT_ADMIN;
    }
    if (!found) USER_TRACE("user '%s' not found", login);
    outcome->delay_ms = users_delay_failure(key);
    return 0;
}

bool vqxs_user_password_expired(vqxs::config *cfg, const char *login) {
    if (cfg == nullptr || login == nullptr) return true;
    try {
        return users_with_config(cfg, [&](cfg_node_t *tree) {
            int period = cfg_get_int_at(tree, "site", "change_password_period", 0);
            if (period < 1) return false;
            bool expired = true;
            users_each_section(tree, [&](cfg_node_t *node, const char *) {
                const char *l = cfg_get_value(tree, node, "login");
                if (l == nullptr || strcmp(l, login) != 0) return true;
                const char *created = cfg_get_value(tree, node, "created");
                if (created == nullptr || created[0] == '\0') return false;
                int64_t c = strtoll(created, nullptr, 10);
                int64_t now = sys_time_now();
                expired = c + static_cast<int64_t>(period) * 86400 < now || c > now + 86400;
                return false;
            });
            return expired;
        });
    } catch (...) {
        vqxs_exception_to_status();
        return true;
    }
}

int vqxs_user_set_password(vqxs_users_t *users, vqxs::config *cfg, const char *login,
                           const char *password, bool hash) {
    if (cfg == nullptr || login == nullptr || login[0] == '\0')
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_SYSTEM, "set password: no login");
    std::string stored;
    int rc = vqxs_user_password_hash(users_digest_of(password, hash).c_str(), &stored);
    if (rc != 0) return rc;
    try {
        users_with_config(cfg, [&](cfg_node_t *tree) {
            std::string now = users_now_text();
            // What the changed sections held, put back when the file cannot be written: the
            // login check reads the tree, so the new password must not stay in force there.
            struct earlier {
                cfg_node_t *node;
                const char *key;
                bool present;
                std::string text;
            };
            std::vector<earlier> undo;
            auto set = [&](cfg_node_t *node, const char *key, const std::string &text) {
                const char *was = cfg_get_value(tree, node, key);
                undo.push_back({node, key, was != nullptr, was != nullptr ? was : ""});
                if (cfg_set_string(tree, node, key, text.c_str()) != 0)
                    throw vqxs::error(vqxs_error_no_memory());
            };
            try {
                users_each_section(tree, [&](cfg_node_t *node, const char *name) {
                    const char *l = cfg_get_value(tree, node, "login");
                    if (l == nullptr) {
                        vqxs_log(SYS_LOG_WARNING, "conf: missing login for /user/%s", name);
                        return true;
                    }
                    if (strcmp(l, login) != 0) return true;
                    set(node, "password", stored);
                    set(node, "created", now);
                    return true;
                });
                vqxs_config_save_if_modified(cfg);
            } catch (...) {
                for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
                    if (it->present)
                        cfg_set_string(tree, it->node, it->key, it->text.c_str());
                    else
                        cfg_delete_value(tree, it->node, it->key);
                }
                throw;
            }
        });
    } catch (...) {
        return vqxs_exception_to_status();
    }
    vqxs_user_data_password_store(cfg, login);
    if (users != nullptr) {
        std::lock_guard<std::mutex> g(users->mutex);
        if (vqxs_user_t *u = users_find(users, login)) u->password = stored;
    }
    return 0;
}

int vqxs_user_change_password(vqxs_users_t *users, vqxs::config *cfg, const char *caller,
                              uint8_t caller_rights, const char *login, const char *old_digest,
                              const char *new_digest) {
    if (caller == nullptr) caller = "";
    if (login == nullptr || login[0] == '\0')
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_ACCESS_DENIED, "change password: no login");
    if (strcmp(caller, login) != 0) {
        if (!vqxs_user_has_right(caller_rights, VQXS_RIGHT_ADMIN))
            return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_ACCESS_DENIED,
                                  "set password of user '%s' refused: '%s' is no administrator",
                                  login, caller);
    } else {
        vqxs_login_outcome_t out{};
        // The proof goes through the login check: wrong old passwords count and wait like
        // wrong logins.
        uint8_t r = vqxs_user_get_rights(cfg, login, old_digest != nullptr ? old_digest : "", false,
                                         false, nullptr, &out);
        if (r == 0 || r == VQXS_RIGHTS_DEFAULT_ADMIN) {
            if (out.delay_ms != 0) sys_sleep(out.delay_ms);
            return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_ACCESS_DENIED,
                                  "set password of user '%s' refused: wrong old password", login);
        }
    }
    return vqxs_user_set_password(users, cfg, login, new_digest, false);
}

// ---- Data passwords ----------------------------------------------------------------------

int vqxs_user_data_password_encode(const char *login, const char *stored,
                                   uint8_t out[VQXS_DATA_PASSWORD_SIZE]) {
    memset(out, 0, VQXS_DATA_PASSWORD_SIZE);
    if (login == nullptr || stored == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    size_t ln = strlen(login), sn = strlen(stored);
    if (ln >= VQXS_DATA_PASSWORD_FIELD || sn >= VQXS_DATA_PASSWORD_FIELD)
        return SYS_ERROR_INVALID_PARAMETER;
    memcpy(out, login, ln);
    memcpy(out + VQXS_DATA_PASSWORD_FIELD, stored, sn);
    return 0;
}

int vqxs_user_data_password_decode(const uint8_t in[VQXS_DATA_PASSWORD_SIZE], std::string *login,
                                   std::string *stored) {
    const char *a = reinterpret_cast<const char *>(in);
    const char *b = a + VQXS_DATA_PASSWORD_FIELD;
    size_t an = strnlen(a, VQXS_DATA_PASSWORD_FIELD), bn = strnlen(b, VQXS_DATA_PASSWORD_FIELD);
    if (an == VQXS_DATA_PASSWORD_FIELD || bn == VQXS_DATA_PASSWORD_FIELD)
        return SYS_ERROR_INVALID_PARAMETER;
    login->assign(a, an);
    stored->assign(b, bn);
    return 0;
}

int vqxs_user_data_password_store(vqxs::config *cfg, const char *login) {
    if (cfg == nullptr || login == nullptr || login[0] == '\0') return 0;
    std::string stored;
    try {
        users_with_config(cfg, [&](cfg_node_t *tree) {
            users_each_section(tree, [&](cfg_node_t *node, const char *) {
                const char *l = cfg_get_value(tree, node, "login");
                const char *p = cfg_get_value(tree, node, "password");
                if (l == nullptr || strcmp(l, login) != 0 || p == nullptr || p[0] == '\0')
                    return true;
                stored = p;
                return false;
            });
        });
    } catch (...) {
        vqxs_exception_to_status();
        return 0;
    }
    if (stored.empty()) return 0;
    uint8_t rec[VQXS_DATA_PASSWORD_SIZE];
    if (vqxs_user_data_password_encode(login, stored.c_str(), rec) != 0) {
        vqxs_log(SYS_LOG_WARNING, "data password of user '%s' not stored: too long", login);
        return 0;
    }
    // The answer stays 0 whatever the append answers: the password change itself is done.
    vqxs_db_write(nullptr, VQXS_DATA_PASSWORD_TYPE, VQXS_DATA_PASSWORD_TABLE, sizeof rec, rec, true,
                  true);
    return 0;
}

int vqxs_user_data_password_check(vqxs_users_t *users, const char *login, const char *password,
                                  bool hash, bool *matched) {
    (void)users;
    if (matched == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    *matched = false;
    if (login == nullptr) login = "";
    const std::string digest = users_digest_of(password, hash);
    vqxdb_t *db = vqxs_db_main();
    if (db == nullptr || db->ops == nullptr) return 0;
    if (vqxdb_lock(db, false) != 0) return vqxs_error_set(SYS_LOG_INFO, VQXS_E_BUSY, "db busy");
    std::vector<std::string> forms;
    int rc = 0;
    if (vqxdb_table_t *t =
            vqxdb_table_find(db, VQXS_DATA_PASSWORD_TYPE, VQXS_DATA_PASSWORD_TABLE)) {
        list_t out;
        list_init(&out, true);
        rc = vqxdb_table_read(db, t, INT32_MIN, INT32_MAX, &out, nullptr);
        for (list_node_t *n = list_first(&out); rc == 0 && n != nullptr;
             n = list_node_next(&out, n)) {
            std::string l, s;
            if (vqxs_user_data_password_decode(
                    static_cast<const uint8_t *>(list_node_data(&out, n)), &l, &s) != 0)
                continue;
            // Every open stores the same record again: each distinct form is checked once.
            if (l == login && std::find(forms.begin(), forms.end(), s) == forms.end())
                forms.push_back(s);
        }
        list_destroy(&out);
    }
    vqxdb_unlock(db);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot read %s",
                                  VQXS_DATA_PASSWORD_TABLE);
    for (const std::string &s : forms) {
        if (vqxs_user_password_matches(s.c_str(), digest.c_str(), nullptr)) {
            *matched = true;
            break;
        }
    }
    return 0;
}

int vqxs_user_data_password_verify(vqxs_users_t *users, const char *login, const char *password,
                                   int *result) {
    if (result == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    if (password == nullptr || password[0] == '\0') {
        *result = VQXS_DATA_PASSWORD_EMPTY;
        return 0;
    }
    size_t n = strlen(password);
    if (password[0] == ' ' || password[n - 1] == ' ') {
        *result = VQXS_DATA_PASSWORD_BLANK_EDGE;
        return 0;
    }
    if (n < 8 || n > 20) {
        *result = VQXS_DATA_PASSWORD_BAD_LENGTH;
        return 0;
    }
    bool matched = false;
    int rc = vqxs_user_data_password_check(users, login, password, true, &matched);
    if (rc != 0) return rc;
    *result = matched ? VQXS_DATA_PASSWORD_MATCHED : VQXS_DATA_PASSWORD_NOT_MATCHED;
    return 0;
}

// ---- User list ---------------------------------------------------------------------------

int vqxs_users_load_tree(vqxs_users_t *users, const cfg_node_t *tree) {
    if (users == nullptr || tree == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> g(users->mutex);
    users->users.clear();
    try {
        users_each_section(tree, [&](cfg_node_t *node, const char *name) {
            const char *id = cfg_get_value(tree, node, "id");
            if (id == nullptr) {
                vqxs_log(SYS_LOG_WARNING, "conf: missing id for /user/%s", name);
                return true;
            }
            const char *login = cfg_get_value(tree, node, "login");
            if (login == nullptr) {
                vqxs_log(SYS_LOG_WARNING, "conf: missing login for /user/%s", name);
                return true;
            }
            const char *password = cfg_get_value(tree, node, "password");
            if (password == nullptr) {
                vqxs_log(SYS_LOG_WARNING,
                         "conf: missing password for /user/%s, assuming no password", name);
                password = "";
            }
            uint8_t rights = users_section_rights(tree, node, name);
            if (users->users.count(login) != 0) return true;
            vqxs_user_t u;
            u.id = id;
            u.login = login;
            u.password = password;
            u.hide_general_alarms = cfg_get_int(tree, node, "ignore_alarm_general", 0) > 0;
            u.disconnect_inactive = !(cfg_get_int(tree, node, "ignore_activity_interval", 0) > 0);
            u.rights = rights;
            users->users.emplace(u.login, std::move(u));
            return true;
        });
    } catch (const std::bad_alloc &) {
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, "cannot create user");
    }

    cfg_iter_t it;
    std::vector<const cfg_node_t *> entries;
    if (cfg_children_begin(tree, "dev_rights", &it)) {
        while (void *item = cfg_iter_next_item(&it))
            entries.push_back(static_cast<const cfg_node_t *>(item));
    }
    for (auto &[login, u] : users->users) {
        u.restricted = false;
        u.device_rights.clear();
        u.var_cache.clear();
        for (const cfg_node_t *e : entries) {
            const char *owner = cfg_get_value(tree, e, "user");
            if (owner == nullptr || u.id != owner) continue;
            int device = cfg_get_int(tree, e, "device", 0);
            if (device <= 0) continue;
            int input = cfg_get_int(tree, e, "input", 0);
            int type = cfg_get_int(tree, e, "type", 0);
            u.device_rights.emplace(device, input, type);
            u.device_rights.emplace(device, 0, VQXS_DEV_RIGHT_SHOWN);
            u.restricted = true;
        }
    }
    return 0;
}

int vqxs_users_load(vqxs_users_t *users, vqxs::config *cfg) {
    if (users == nullptr || cfg == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    try {
        return users_with_config(
            cfg, [&](cfg_node_t *tree) { return vqxs_users_load_tree(users, tree); });
    } catch (...) {
        return vqxs_exception_to_status();
    }
}

void vqxs_users_free(vqxs_users_t *users) {
    if (users == nullptr) return;
    std::lock_guard<std::mutex> g(users->mutex);
    users->users.clear();
}

bool vqxs_users_password_check(vqxs_users_t *users, const char *login, const char *password) {
    if (users == nullptr || login == nullptr || login[0] == '\0' || password == nullptr ||
        password[0] == '\0')
        return false;
    std::string stored;
    {
        std::lock_guard<std::mutex> g(users->mutex);
        vqxs_user_t *u = users_find(users, login);
        if (u == nullptr) return false;
        stored = u->password;
    }
    return vqxs_user_password_matches(stored.c_str(), users_digest_of(password, true).c_str(),
                                      nullptr);
}

bool vqxs_users_disconnect_inactive(vqxs_users_t *users, const char *login) {
    if (users == nullptr) return false;
    std::lock_guard<std::mutex> g(users->mutex);
    vqxs_user_t *u = users_find(users, login);
    return u != nullptr && u->disconnect_inactive;
}

bool vqxs_users_web_account_exists(vqxs_users_t *users) {
    if (users == nullptr) return false;
    std::lock_guard<std::mutex> g(users->mutex);
    for (const auto &[login, u] : users->users)
        if ((u.rights & VQXS_RIGHT_WEB) != 0) return true;
    return false;
}

// ---- Visibility --------------------------------------------------------------------------

namespace {

// The state of a login for the rules: 1 allowed without looking further (empty login or
// unrestricted user), 0 refused (no account), -1 restricted.
int users_rule_start(vqxs_users_t *users, const char *login) {
    if (login == nullptr || login[0] == '\0') return 1;
    vqxs_user_t *u = users_find(users, login);
    if (u == nullptr) return 0;
    return u->restricted ? -1 : 1;
}

bool users_device_allowed_locked(vqxs_users_t *users, const char *login, int32_t device,
                                 int32_t input, int32_t kind) {
    int start = users_rule_start(users, login);
    if (start >= 0) return start == 1;
    const vqxs_user_t *u = users_find(users, login);
    if (u->device_rights.empty()) return false;
    return u->device_rights.count({device, input, kind}) != 0;
}

} // namespace

bool vqxs_users_device_allowed(vqxs_users_t *users, const char *login, int32_t device,
                               int32_t input, int32_t kind) {
    if (users == nullptr) return false;
    std::lock_guard<std::mutex> g(users->mutex);
    return users_device_allowed_locked(users, login, device, input, kind);
}

bool vqxs_users_input_allowed(vqxs_users_t *users, const vqxs_users_site_t *site, const char *login,
                              int32_t device, int32_t channel, int32_t sub_channel) {
    if (vqxs_users_device_allowed(users, login, device, 0, VQXS_DEV_RIGHT_DEVICE)) return true;
    if (site == nullptr || site->input_of_channel == nullptr) return false;
    int32_t input = 0;
    if (site->input_of_channel(site->ctx, device, channel, sub_channel, &input) != 0) return false;
    return vqxs_users_device_allowed(users, login, device, input, VQXS_DEV_RIGHT_INPUT);
}

bool vqxs_users_var_allowed(vqxs_users_t *users, const vqxs_users_site_t *site, const char *login,
                            const char *name) {
    if (users == nullptr) return false;
    if (login == nullptr || login[0] == '\0' || name == nullptr || name[0] == '\0') return true;
    {
        std::lock_guard<std::mutex> g(users->mutex);
        int start = users_rule_start(users, login);
        if (start >= 0) return start == 1;
        const vqxs_user_t *u = users_find(users, login);
        auto hit = u->var_cache.find(name);
        if (hit != u->var_cache.end()) return hit->second;
    }
    auto remember = [&](const std::string &var, bool allowed) {
        std::lock_guard<std::mutex> g(users->mutex);
        // The list may have been emptied meanwhile (site going away): then nothing is kept.
        if (vqxs_user_t *u = users_find(users, login)) u->var_cache[var] = allowed;
    };
    if (site != nullptr && site->var_kind != nullptr) {
        int kind = site->var_kind(site->ctx, name);
        if (kind == 1 || kind == 5) {
            remember(name, true);
            return true;
        }
    }
    std::string cut(name, strnlen(name, 80));
    size_t slash = cut.find('/');
    if (slash == std::string::npos) return true;
    std::string device_name = cut.substr(0, slash);
    int32_t device = 0;
    if (site == nullptr || site->device_number == nullptr ||
        site->device_number(site->ctx, device_name.c_str(), &device) != 0 || device == 0)
        return false;
    if (vqxs_users_device_allowed(users, login, device, 0, VQXS_DEV_RIGHT_DEVICE)) {
        remember(name, true);
        return true;
    }
    if (site->input_of_name == nullptr) return false;
    int32_t input = 0;
    if (site->input_of_name(site->ctx, device, name, &input) != 0) return false;
    bool allowed = vqxs_users_device_allowed(users, login, device, input, VQXS_DEV_RIGHT_INPUT);
    remember(name, allowed);
    // The device's other variables are answered at once, so that a list of them (command 10)
    // asks the device once per variable only the first time.
    if (site->device_var_names != nullptr) {
        struct each_ctx_t {
            vqxs_users_t *users;
            const vqxs_users_site_t *site;
            const char *login;
            int32_t device;
            std::vector<std::pair<std::string, bool>> answers;
        } each{users, site, login, device, {}};
        site->device_var_names(
            site->ctx, device_name.c_str(),
            [](void *p, const char *var) {
                auto *e = static_cast<each_ctx_t *>(p);
                int32_t in = 0;
                if (var == nullptr ||
                    e->site->input_of_name(e->site->ctx, e->device, var, &in) != 0)
                    return;
                e->answers.emplace_back(var,
                                        vqxs_users_device_allowed(e->users, e->login, e->device, in,
                                                                  VQXS_DEV_RIGHT_INPUT));
            },
            &each);
        for (const auto &[var, ok] : each.answers)
            remember(var, ok);
    }
    return allowed;
}

bool vqxs_user_table_visible(vqxs_users_t *users, const vqxs_users_site_t *site, const char *login,
                             const char *name) {
    if (login == nullptr || login[0] == '\0' || name == nullptr || name[0] == '\0') return true;
    return vqxs_users_var_allowed(users, site, login, name);
}

bool vqxs_users_alarm_allowed(vqxs_users_t *users, const vqxs_users_site_t *site, const char *login,
                              const vqxs_users_alarm_t *alarm) {
    if (users == nullptr || alarm == nullptr) return false;
    switch (alarm->source_kind) {
    case 0:
        return vqxs_users_input_allowed(users, site, login, alarm->device, alarm->channel,
                                        alarm->sub_channel);
    case 4: {
        if (login != nullptr && login[0] != '\0') {
            std::lock_guard<std::mutex> g(users->mutex);
            const vqxs_user_t *u = users_find(users, login);
            if (u == nullptr || u->hide_general_alarms) return false;
        }
        if (alarm->device == 0) return true;
        return vqxs_users_device_allowed(users, login, alarm->device, 0, VQXS_DEV_RIGHT_SHOWN);
    }
    case 1:
    case 2:
    case 3:
    case 5:
        return vqxs_users_var_allowed(users, site, login, alarm->var_name);
    default:
        return true;
    }
}
