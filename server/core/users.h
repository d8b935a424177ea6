// Users and rights: the accounts of the "user" sections of the main configuration, the rights
// letters and the rights bits they give, the login check with its account lock and its delay
// after wrong passwords, password expiry and change, the data passwords of the main database,
// and the user list the site keeps for the per-device rights and the visibility of variables
// and alarms.
//
// Passwords: clients send the MD5 digest of a password as 32 lowercase hexadecimal digits (the
// wire never changes). The configuration keeps, in "password", a salted slow hash of that digest
// text, "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" (PBKDF2-HMAC-SHA256). An older entry
// holding the digest itself is still accepted and replaced by the salted form at its next good
// login. Every comparison runs in constant time.
//
// The default administrator (rights 255) exists while no account of the asked kind is
// configured, and only for the in-process host and for connections from a loopback address;
// any other peer is refused with VQXS_LOGIN_REFUSED_REMOTE_DEFAULT until an account exists.
//
// Every wrong password (administrators included) makes the login wait: the refusal carries a
// delay that grows with the wrong passwords given in a row for that login, which the caller
// waits out (sys_sleep) before it answers. With "site"/"password_lock" above 0 an account
// without the administer bit is also locked ("rights" "n") at its third wrong password in a row.
//
// Ownership: the user list (vqxs_users_t) is the site's: made by vqxs_users_load when the site
// is created, ended by vqxs_users_free with it. The list owns its records.
//
// Locks: the configuration functions take the configuration mutex (inside the server lock). The
// user list's mutex serializes the cache insertions of the visibility rules and the digest
// replacement of a password change against the readers of the list; it is taken after the
// configuration mutex, never before it. The site callbacks of the visibility rules are called
// with the list's mutex released. The delay bookkeeping has a mutex of its own, taken alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

#include "common/password.h"

namespace vqxs {
class config;
}

// Kinds of per-device rights entries.
#define VQXS_DEV_RIGHT_DEVICE 0 // the whole device
#define VQXS_DEV_RIGHT_INPUT 1  // one input of the device
#define VQXS_DEV_RIGHT_SHOWN 2  // the device is shown at all (added for every device with entries)

// The default administrator's rights byte.
#define VQXS_RIGHTS_DEFAULT_ADMIN 255

// Text form of a password digest: 32 hexadecimal digits and the terminator.
#define VQXS_PASSWORD_DIGEST_SIZE 33
// Longest stored password text ("password" key, data password record field).
#define VQXS_PASSWORD_STORED_MAX 255
// Iterations of the salted hash made by this engine.
#define VQXS_PASSWORD_HASH_ITERATIONS PASSWORD_HASH_ITERATIONS

// Why a login check refused (VQXS_LOGIN_GRANTED when it did not).
enum {
    VQXS_LOGIN_GRANTED = 0,
    VQXS_LOGIN_REFUSED_PASSWORD = 1,       // wrong password or no such account
    VQXS_LOGIN_REFUSED_LOCKED = 2,         // the account's rights give nothing (locked)
    VQXS_LOGIN_REFUSED_REMOTE_DEFAULT = 3, // no account yet, and the peer is not this computer
    VQXS_LOGIN_REFUSED_ERROR = 4,          // the configuration could not be read or written
};

// What a login check tells its caller besides the rights.
struct vqxs_login_outcome_t {
    int reason;        // VQXS_LOGIN_*
    uint32_t delay_ms; // how long the caller holds back the refusal; 0 when granted
};

// Data password record (table "data_password", type 16 of the main database).
#define VQXS_DATA_PASSWORD_TABLE "data_password"
#define VQXS_DATA_PASSWORD_TYPE 16
#define VQXS_DATA_PASSWORD_FIELD 256
#define VQXS_DATA_PASSWORD_SIZE 512

// Result codes of vqxs_user_data_password_verify.
enum {
    VQXS_DATA_PASSWORD_MATCHED = 1,
    VQXS_DATA_PASSWORD_NOT_MATCHED = 2,
    VQXS_DATA_PASSWORD_EMPTY = 3,
    VQXS_DATA_PASSWORD_BLANK_EDGE = 4,
    VQXS_DATA_PASSWORD_BAD_LENGTH = 5,
};

// One user of the list. The cached password is the stored form of the configuration.
struct vqxs_user_t {
    std::string id;
    std::string login;
    std::string password;
    bool restricted = false;
    bool hide_general_alarms = false;
    bool disconnect_inactive = true;
    // (device, input, kind), ordered by device, then input, then kind.
    std::set<std::tuple<int32_t, int32_t, int32_t>> device_rights;
    // Answers of the variable rule, by variable name.
    std::map<std::string, bool> var_cache;
    uint8_t rights = 0;
};

// The user list, ordered by login (byte-wise).
struct vqxs_users_t {
    std::mutex mutex;
    std::map<std::string, vqxs_user_t> users;
};

// What the visibility rules ask of the site (variables table, device manager). Any entry may be
// NULL: the question then has no answer (a device that does not answer).
struct vqxs_users_site_t {
    void *ctx;
    // The kind of a variable of the variables table (0 device, 1 user, 2 computed, 3 alarm,
    // 5 server), or -1 when the table has no such variable.
    int (*var_kind)(void *ctx, const char *name);
    // The number of the device with this name; 0 when none.
    int (*device_number)(void *ctx, const char *device_name, int32_t *device);
    // The input number of a variable name of the device (device query 14); 0 when found.
    int (*input_of_name)(void *ctx, int32_t device, const char *name, int32_t *input);
    // The input number of a channel pair of the device (device query 15); 0 when found.
    int (*input_of_channel)(void *ctx, int32_t device, int32_t channel, int32_t sub_channel,
                            int32_t *input);
    // Calls each once per variable name of the device with this name (data-cache tables under
    // the site's name and variables of the table, both "<device>/...").
    void (*device_var_names)(void *ctx, const char *device_name,
                             void (*each)(void *each_ctx, const char *name), void *each_ctx);
};

// An alarm record as the alarm rule sees it. Source kinds: 0 device event, 1 variable, 2 logger
// memory, 3 database, 4 general event, 5 periodical report.
struct vqxs_users_alarm_t {
    int source_kind;
    int32_t device; // device event: its device; general event: a device it names, else 0
    int32_t channel;
    int32_t sub_channel;
    const char *var_name; // kinds 1 to 5 other than 4
};

// ---- Rights --------------------------------------------------------------------------------

// The rights byte of a "rights" text (its first character; NULL or empty: locked), but for a
// web account ("e") whose second character is "w", "s" or "a": the web and operate bits, an
// account that also sets values through the web interface. login only names the account in the
// warning about an unknown letter.
uint8_t vqxs_user_rights_from_text(const char *rights, const char *login);
// True when rights hold every bit of right (VQXS_RIGHT_*).
bool vqxs_user_has_right(uint8_t rights, uint8_t right);

// ---- Passwords -----------------------------------------------------------------------------

// The MD5 digest text of a password.
void vqxs_user_password_digest(const char *password, char out[VQXS_PASSWORD_DIGEST_SIZE]);
// The salted stored form of a digest text (fresh salt); 0 or a status.
int vqxs_user_password_hash(const char *digest, std::string *stored);
// Whether a digest text matches a stored password: the salted form, or a plain one compared
// exactly (an empty stored text is no password and matches only the empty digest).
// *upgrade (may be NULL) tells that a plain, non-empty stored text matched.
bool vqxs_user_password_matches(const char *stored, const char *digest, bool *upgrade);

// ---- Login check (configuration) -----------------------------------------------------------

// The rights of login with password; 0 refuses (outcome, may be NULL, tells why and how long the
// caller holds back the answer). hash: password is clear text, its digest is made here;
// otherwise it is the digest text (at most 32 characters are used). web: only web accounts take
// part, otherwise only the others. peer: NULL for the in-process host, else the connection's
// peer address text (the default administrator needs a loopback address).
uint8_t vqxs_user_get_rights(vqxs::config *cfg, const char *login, const char *password, bool hash,
                             bool web, const char *peer, vqxs_login_outcome_t *outcome);
// A text for the refusal reason, for the log and the client.
const char *vqxs_user_login_refusal_text(int reason);
// True for an IPv4 loopback (127.0.0.0/8), "::1" or an IPv4-mapped loopback address text.
bool vqxs_user_peer_is_loopback(const char *peer);
// Forgets the wrong passwords counted for the delays (engine open, tests).
void vqxs_user_delays_reset(void);

// Whether the password of login must be changed ("site"/"change_password_period").
bool vqxs_user_password_expired(vqxs::config *cfg, const char *login);

// Sets the password of every "user" section with this login and its "created" time, stores the
// data password record, then replaces the cached password in the list (users may be NULL).
// hash: password is clear text. 0 or a status.
int vqxs_user_set_password(vqxs_users_t *users, vqxs::config *cfg, const char *login,
                           const char *password, bool hash);
// The password change a client asks for: its own password, proven by the old one (digest
// texts), or with the administer bit another user's. Refusals answer 0x3000000e (access
// denied) with a log line; otherwise as vqxs_user_set_password without hashing.
int vqxs_user_change_password(vqxs_users_t *users, vqxs::config *cfg, const char *caller,
                              uint8_t caller_rights, const char *login, const char *old_digest,
                              const char *new_digest);
// Whether a connection with these rights may set variables (the operate bit).
bool vqxs_user_may_set_variables(uint8_t rights);

// ---- Data passwords ------------------------------------------------------------------------

// Encodes and decodes one data password record (login, stored password), each field NUL-
// terminated and zero-filled. Decoding fails (87) when a field has no terminator.
int vqxs_user_data_password_encode(const char *login, const char *stored,
                                   uint8_t out[VQXS_DATA_PASSWORD_SIZE]);
int vqxs_user_data_password_decode(const uint8_t in[VQXS_DATA_PASSWORD_SIZE], std::string *login,
                                   std::string *stored);
// Appends the data password record of login (its current stored password) to the main database.
int vqxs_user_data_password_store(vqxs::config *cfg, const char *login);
// *matched: one record of login in the main database holds this password (hash: clear text).
int vqxs_user_data_password_check(vqxs_users_t *users, const char *login, const char *password,
                                  bool hash, bool *matched);
// The web interface's check of a clear password; *result receives VQXS_DATA_PASSWORD_*.
int vqxs_user_data_password_verify(vqxs_users_t *users, const char *login, const char *password,
                                   int *result);

// ---- User list -----------------------------------------------------------------------------

// Builds the list from the configuration (under its mutex). 0 or a status.
int vqxs_users_load(vqxs_users_t *users, vqxs::config *cfg);
// The same from a tree whose lock the caller holds.
int vqxs_users_load_tree(vqxs_users_t *users, const struct cfg_node_t *tree);
void vqxs_users_free(vqxs_users_t *users);

// A clear password against the cached one; false for an empty login or password or a login
// without an account.
bool vqxs_users_password_check(vqxs_users_t *users, const char *login, const char *password);
// The disconnect-when-inactive flag of a login; false for an empty login or one without account.
bool vqxs_users_disconnect_inactive(vqxs_users_t *users, const char *login);
// Whether any web account exists.
bool vqxs_users_web_account_exists(vqxs_users_t *users);

// ---- Visibility ----------------------------------------------------------------------------

// The device rule: (device, input, kind) for login.
bool vqxs_users_device_allowed(vqxs_users_t *users, const char *login, int32_t device,
                               int32_t input, int32_t kind);
// The input rule: a channel pair of a device.
bool vqxs_users_input_allowed(vqxs_users_t *users, const vqxs_users_site_t *site, const char *login,
                              int32_t device, int32_t channel, int32_t sub_channel);
// The variable rule: a variable by name (command 10 filters the variables it sends with it).
bool vqxs_users_var_allowed(vqxs_users_t *users, const vqxs_users_site_t *site, const char *login,
                            const char *name);
// The stored-table rule: a table or variable name without the site prefix ("<device>/<name>" for
// a device's tables). True for an empty login or name and for users without restriction; for a
// restricted user the device of the name decides as for a variable, so the tables of a device
// that no longer exists stay closed to restricted users. The data interface filters with it.
bool vqxs_user_table_visible(vqxs_users_t *users, const vqxs_users_site_t *site, const char *login,
                             const char *name);
// The alarm rule: an alarm record.
bool vqxs_users_alarm_allowed(vqxs_users_t *users, const vqxs_users_site_t *site, const char *login,
                              const vqxs_users_alarm_t *alarm);
