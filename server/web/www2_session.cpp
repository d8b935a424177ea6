// Web logins and sessions: the form login with its token, the sessions named by a random id in
// a cookie, their expiry and inactivity ends, logout, Basic authorization of the data
// interface, the password change of the user page and the web access records.
//
// A session lives 125 s after the last request that named it and, under the activity rule,
// 300 s after its last change of page. Passwords typed into a form or sent with Basic
// credentials are digested over their Windows-1250 bytes, as the desktop client digests them.
#include <civetweb.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <string>

#include "base/status.h"
#include "base/vqxs.h"
#include "common/convert.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "core/server.h"
#include "core/site.h"
#include "core/users.h"
#include "db/record.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/time_source.h"
#include "web/www2.h"
#include "web/www2_check.h"
#include "web/www2_internal.h"
#include "web/www2_token.h"

namespace {

// Seconds a session stays without a request, and without a change of page.
const int32_t k_session_life = 125;
const int32_t k_inactivity = 300;
// Bytes of a form body read.
const size_t k_form_size = 512;
// Form fields are read up to this size (31 characters).
const size_t k_field_size = 32;

vqxs_users_t *users_of(vqxs_www2_t *www) {
    vqxs::site *site = www->server != nullptr ? www->server->site() : nullptr;
    return site != nullptr ? site->users() : nullptr;
}

vqxs::config *config_of(vqxs_www2_t *www) {
    return www->server != nullptr ? www->server->cfg() : nullptr;
}

// One web access record: flag 0 login, 1 session end.
void record_access(const char *user, const char *address, int flag) {
    uint8_t rec[VQXS_WWW2_ACCESS_RECORD_SIZE];
    if (vqxdb_record_encode(VQXDB_TYPE_LOGIN, rec, sizeof rec,
                            {{"t", static_cast<int64_t>(sys_time_now())},
                             {"status", static_cast<int64_t>(flag)},
                             {"username", user},
                             {"from_str", address}}) != 0)
        return;
    if (vqxs_db_main() == nullptr) return;
    // Buffered, and flushed by the cache's maintenance thread: the database engine needs more
    // stack than civetweb's worker threads have.
    if (vqxs_db_write(nullptr, VQXS_WWW2_ACCESS_TABLE_TYPE, VQXS_WWW2_ACCESS_TABLE,
                      VQXS_WWW2_ACCESS_RECORD_SIZE, rec, true, false) == 0)
        vqxs_db_flush_request(nullptr, VQXS_WWW2_ACCESS_TABLE);
}

// Removes a session from the list, records its end and frees it.
void end_session(vqxs_www2_t *www, vqxs_www2_session_t *s) {
    for (vqxs_www2_session_t **p = &www->sessions; *p != nullptr; p = &(*p)->next) {
        if (*p == s) {
            *p = s->next;
            break;
        }
    }
    record_access(s->user, s->address, 1);
    free(s);
}

// Finds the session of an id text, comparing every session's id in constant time.
vqxs_www2_session_t *find_session(vqxs_www2_t *www, const char *id) {
    if (id == nullptr || strlen(id) != 32) return nullptr;
    vqxs_www2_session_t *found = nullptr;
    for (vqxs_www2_session_t *s = www->sessions; s != nullptr; s = s->next)
        if (CRYPTO_memcmp(s->id, id, 32) == 0 && found == nullptr) found = s;
    return found;
}

vqxs_www2_session_t *request_session(vqxs_www2_t *www, struct mg_connection *conn) {
    vqxs_www2_purge_sessions(www);
    const char *cookie = mg_get_header(conn, "Cookie");
    if (cookie == nullptr) return nullptr;
    char id[40];
    if (mg_get_cookie(cookie, "session", id, sizeof id) != 32) return nullptr;
    return find_session(www, id);
}

// A new session (purges first): random id, expiry, activity rule. NULL when memory or the
// random source fails.
vqxs_www2_session_t *session_new(vqxs_www2_t *www, const char *user, uint8_t rights,
                                 const char *address) {
    vqxs_www2_purge_sessions(www);
    if (user[0] == '\0') {
        // Sessions without a login cost nothing to make: past the cap the oldest ends.
        int count = 0;
        for (vqxs_www2_session_t *s = www->sessions; s != nullptr; s = s->next)
            if (s->user[0] == '\0') ++count;
        for (vqxs_www2_session_t *s = www->sessions;
             s != nullptr && count >= VQXS_WWW2_OPEN_SESSIONS;) {
            vqxs_www2_session_t *next = s->next;
            if (s->user[0] == '\0') {
                end_session(www, s);
                --count;
            }
            s = next;
        }
    }
    auto *s = static_cast<vqxs_www2_session_t *>(calloc(1, sizeof(vqxs_www2_session_t)));
    if (s == nullptr) return nullptr;
    unsigned char raw[16];
    if (RAND_bytes(raw, sizeof raw) != 1) {
        free(s);
        return nullptr;
    }
    for (int i = 0; i < 16; ++i)
        snprintf(s->id + 2 * i, 3, "%02x", raw[i]);
    sys_strlcpy(s->user, user, sizeof s->user);
    s->rights = rights;
    sys_strlcpy(s->address, address != nullptr ? address : "", sizeof s->address);
    s->expiry = vqxs_www2_mono_now() + k_session_life;
    vqxs_users_t *users = users_of(www);
    // On unless the account has "ignore_activity_interval" > 0; always on without a user name.
    s->activity_rule =
        user[0] == '\0' || users == nullptr || vqxs_users_disconnect_inactive(users, user) ? 1 : 0;
    vqxs_www2_session_t **p = &www->sessions;
    while (*p != nullptr)
        p = &(*p)->next;
    *p = s;
    return s;
}

// Reads the form body (up to k_form_size bytes).
std::string read_form(struct mg_connection *conn) {
    std::string body(k_form_size, '\0');
    size_t got = 0;
    // Bounded: every round reads at least one byte or ends.
    while (got < k_form_size) {
        int n = mg_read(conn, &body[got], k_form_size - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    body.resize(got);
    return body;
}

// A form field as UTF-8 (a value that is not valid UTF-8 is read as Windows-1250), "" when
// missing or too long.
std::string form_field(const std::string &body, const char *name) {
    char raw[k_field_size];
    if (mg_get_var(body.data(), body.size(), name, raw, sizeof raw) < 0) return std::string();
    char utf8[k_field_size * 3];
    vqxs_www2_read_text(raw, strlen(raw), utf8, sizeof utf8);
    return std::string(utf8);
}

// The Windows-1250 bytes of a UTF-8 password, as the desktop client digests them.
std::string password_bytes(const std::string &utf8) {
    char out[k_field_size * 3];
    string_utf8_to_cp1250(utf8.c_str(), out, sizeof out);
    return std::string(out);
}

// The rights of a web user with this password (0: refused); waits out the users module's
// delay after a refusal. While too many refusals of the address, or in all, wait already, the
// login is refused at once and its password is not checked: the waits hold a few workers only,
// and guesses sent side by side gain nothing. Runs without the object's lock.
uint8_t web_rights(vqxs_www2_t *www, const std::string &user, const std::string &password,
                   const char *peer) {
    vqxs::config *cfg = config_of(www);
    if (cfg == nullptr || user.empty()) return 0;
    if (!vqxs_www2_refusal_wait_take(peer)) return 0;
    vqxs_login_outcome_t outcome{};
    std::string bytes = password_bytes(password);
    uint8_t rights =
        vqxs_user_get_rights(cfg, user.c_str(), bytes.c_str(), true, true, peer, &outcome);
    if ((rights & VQXS_RIGHT_WEB) == 0) {
        if (outcome.delay_ms > 0) sys_sleep(outcome.delay_ms);
        rights = 0;
    }
    vqxs_www2_refusal_wait_release(peer);
    return rights;
}

// The answer of a successful login: the session and user cookies and the way on.
void answer_login(vqxs_www2_session_t *s, struct mg_connection *conn,
                  const struct mg_request_info *request) {
    char target[256] = "/";
    const char *cookie = mg_get_header(conn, "Cookie");
    char wanted[256];
    if (cookie != nullptr && mg_get_cookie(cookie, "original_url", wanted, sizeof wanted) > 0 &&
        vqxs_www2_local_url(wanted))
        sys_strlcpy(target, wanted, sizeof target);
    char user[33 * 3 + 1];
    vqxs_www2_cookie_encode(s->user, user, sizeof user);
    vqxs_www2_printf(conn,
                     "HTTP/1.1 302 Found\r\nSet-Cookie: session=%s; max-age=3600; %sHttpOnly; "
                     "SameSite=Strict\r\nSet-Cookie: user=%s; %sHttpOnly; SameSite=Strict\r\n"
                     "Set-Cookie: original_url=/; max-age=0\r\nLocation: %s\r\n\r\n",
                     s->id, request->is_ssl ? "Secure; " : "", user, request->is_ssl ? "Secure; " : "",
                     target);
}

} // namespace

void vqxs_www2_purge_sessions(vqxs_www2_t *www) {
    int32_t now = vqxs_www2_mono_now();
    vqxs_www2_session_t *s = www->sessions;
    while (s != nullptr) {
        vqxs_www2_session_t *next = s->next;
        bool expired = s->expiry != 0 && (s->expiry < now || s->expiry > now + k_session_life);
        bool idle = s->activity_rule != 0 && s->last_navigation != 0 &&
                    (s->last_navigation + k_inactivity < now || s->last_navigation > now);
        if (expired || idle) end_session(www, s);
        s = next;
    }
}

void vqxs_www2_end_sessions(vqxs_www2_t *www) {
    while (www->sessions != nullptr)
        end_session(www, www->sessions);
}

vqxs_www2_session_t *vqxs_www2_get_session(vqxs_www2_t *www, struct mg_connection *conn) {
    sys_mutex_lock(&www->lock);
    vqxs_www2_session_t *s = request_session(www, conn);
    sys_mutex_unlock(&www->lock);
    return s;
}

int vqxs_www2_check_session(vqxs_www2_t *www, struct mg_connection *conn,
                            const struct mg_request_info *request) {
    const char *path = request->local_uri_raw != nullptr ? request->local_uri_raw : "";
    if (strncmp(path, "/login.html", 11) == 0 || strcmp(path, "/authorize") == 0) return 1;
    sys_mutex_lock(&www->lock);
    vqxs_www2_session_t *s = request_session(www, conn);
    if (s != nullptr) s->expiry = vqxs_www2_mono_now() + k_session_life;
    sys_mutex_unlock(&www->lock);
    return s != nullptr ? 1 : 0;
}

void vqxs_www2_note_navigation(const struct mg_request_info *request,
                               vqxs_www2_session_t *session) {
    if (request == nullptr || session == nullptr) return;
    const char *path = request->local_uri_raw != nullptr ? request->local_uri_raw : "";
    if (strstr(path, ".html") == nullptr && strcmp(path, "/") != 0) return;
    char query[256];
    sys_strlcpy(query, request->query_string != nullptr ? request->query_string : "", sizeof query);
    if (strncmp(session->last_path, path, sizeof session->last_path - 1) == 0 &&
        strcmp(session->last_query, query) == 0)
        return;
    sys_strlcpy(session->last_path, path, sizeof session->last_path);
    sys_strlcpy(session->last_query, query, sizeof session->last_query);
    session->last_navigation = vqxs_www2_mono_now();
}

bool vqxs_www2_may_list_sessions(vqxs_www2_t *www, struct mg_connection *conn) {
    sys_mutex_lock(&www->lock);
    vqxs_www2_session_t *s = request_session(www, conn);
    bool ok = s != nullptr && s->user[0] != '\0' && (s->rights & VQXS_RIGHT_ADMIN) != 0;
    sys_mutex_unlock(&www->lock);
    return ok;
}

int vqxs_www2_login(vqxs_www2_t *www, struct mg_connection *conn,
                    const struct mg_request_info *request, int report) {
    std::string body = read_form(conn);
    std::string user = form_field(body, "data1");
    std::string password = form_field(body, "data2");
    char token[k_field_size];
    if (mg_get_var(body.data(), body.size(), "token", token, sizeof token) < 0) token[0] = '\0';
    size_t lead = user.find_first_not_of(" \t\r\n");
    user = lead == std::string::npos ? std::string() : user.substr(lead);

    // The token holds only with the login cookie of the browser that fetched the form.
    char binding[33] = "";
    const char *cookie = mg_get_header(conn, "Cookie");
    if (cookie == nullptr ||
        mg_get_cookie(cookie, VQXS_WWW2_LOGIN_COOKIE, binding, sizeof binding) != 32)
        binding[0] = '\0';

    // A refused form (token, password or web right) comes back with one text for every cause.
    int choice = VQXS_WWW2_LOGIN_REFUSED;
    uint8_t rights = 0;
    bool ok = vqxs_www2_token_check(www->token_key, token, binding,
                                    static_cast<int64_t>(vqxs_time_now()));
    if (ok) {
        rights = web_rights(www, user, password, request->remote_addr);
        ok = rights != 0;
    }
    vqxs_www2_session_t *s = nullptr;
    std::string address;
    if (ok) {
        sys_mutex_lock(&www->lock);
        s = session_new(www, user.c_str(), rights, request->remote_addr);
        if (s != nullptr) {
            answer_login(s, conn, request);
            address = s->address;
        }
        sys_mutex_unlock(&www->lock);
        if (s == nullptr) choice = 1;
    }
    if (s == nullptr) {
        if (report) {
            sys_mutex_lock(&www->lock);
            vqxs_www2_redirect_login(www, conn, request, choice);
            sys_mutex_unlock(&www->lock);
        }
        return 0;
    }
    record_access(user.c_str(), address.c_str(), 0);
    return 1;
}

int vqxs_www2_login_open(vqxs_www2_t *www, struct mg_connection *conn,
                         const struct mg_request_info *request) {
    // No web users: a session without user name that reads as an unrestricted user reads.
    sys_mutex_lock(&www->lock);
    vqxs_www2_session_t *s = session_new(www, "", VQXS_RIGHT_READ, request->remote_addr);
    if (s != nullptr) answer_login(s, conn, request);
    sys_mutex_unlock(&www->lock);
    if (s == nullptr) return 0;
    record_access("", request->remote_addr, 0);
    return 1;
}

void vqxs_www2_logout(vqxs_www2_t *www, struct mg_connection *conn) {
    sys_mutex_lock(&www->lock);
    vqxs_www2_session_t *s = request_session(www, conn);
    if (s != nullptr) end_session(www, s);
    sys_mutex_unlock(&www->lock);
}

int vqxs_www2_basic_auth(vqxs_www2_t *www, struct mg_connection *conn, char *user) {
    user[0] = '\0';
    std::string name;
    std::string password;
    if (!vqxs_www2_basic_decode(mg_get_header(conn, "Authorization"), &name, &password)) return 0;
    // Credentials are read as UTF-8 when they are, else as Windows-1250.
    char name8[VQXS_WWW2_USER_SIZE * 3];
    char pass8[VQXS_WWW2_USER_SIZE * 3];
    vqxs_www2_read_text(name.data(), name.size(), name8, sizeof name8);
    vqxs_www2_read_text(password.data(), password.size(), pass8, sizeof pass8);
    const mg_request_info *ri = mg_get_request_info(conn);
    if (web_rights(www, name8, pass8, ri != nullptr ? ri->remote_addr : nullptr) == 0) return 0;
    sys_strlcpy(user, name8, VQXS_WWW2_USER_SIZE);
    return 1;
}

void vqxs_www2_set_user_data(vqxs_www2_t *www, struct mg_connection *conn,
                             const struct mg_request_info *) {
    int status = 12;
    char login[33] = "";
    sys_mutex_lock(&www->lock);
    vqxs_www2_session_t *s = request_session(www, conn);
    if (s != nullptr) sys_strlcpy(login, s->user, sizeof login);
    sys_mutex_unlock(&www->lock);

    vqxs_users_t *users = users_of(www);
    vqxs::config *cfg = config_of(www);
    if (login[0] != '\0' && users != nullptr && cfg != nullptr) {
        std::string body = read_form(conn);
        std::string old_pw = password_bytes(form_field(body, "data_old"));
        std::string new_pw = password_bytes(form_field(body, "data_new"));
        std::string new2_pw = password_bytes(form_field(body, "data_new2"));
        int judged = 0;
        if (old_pw == new2_pw) {
            status = 7;
        } else if (new_pw != new2_pw) {
            status = 6;
        } else if (!vqxs_users_password_check(users, login, old_pw.c_str())) {
            status = 4;
        } else if (vqxs_user_data_password_verify(users, login, new_pw.c_str(), &judged) != 0) {
            status = 12;
        } else {
            switch (judged) {
            case VQXS_DATA_PASSWORD_EMPTY:
                status = 9;
                break;
            case VQXS_DATA_PASSWORD_BLANK_EDGE:
                status = 10;
                break;
            case VQXS_DATA_PASSWORD_BAD_LENGTH:
                status = 11;
                break;
            case VQXS_DATA_PASSWORD_MATCHED:
                status = 8;
                break;
            case VQXS_DATA_PASSWORD_NOT_MATCHED:
                status =
                    vqxs_user_set_password(users, cfg, login, new_pw.c_str(), true) == 0 ? 2 : 3;
                break;
            default:
                status = 12;
                break;
            }
        }
    }
    vqxs_www2_printf(conn, "HTTP/1.1 302 Found\r\nLocation: /user.html?status=%d\r\n\r\n", status);
}
