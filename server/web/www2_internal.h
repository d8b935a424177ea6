// What the web server's own sources share: the router's helpers and the session functions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "web/www2.h"

struct mg_connection;
struct mg_request_info;

// The stack every request is routed on (bytes): the size of a thread's default stack.
#define VQXS_WWW2_REQUEST_STACK (8u << 20)
// Runs fn(arg) on the calling thread's request stack (mapped at its first use, kept until the
// thread ends; anything fn throws ends there). false when fn did not run: no memory for the
// stack, or called from a function already running on it.
bool vqxs_www2_run_on_request_stack(void (*fn)(void *), void *arg);

// Sets the object the civetweb callbacks reach.
void vqxs_www2_set_current(vqxs_www2_t *www);

// The monotonic second the sessions count in.
int32_t vqxs_www2_mono_now(void);

// Writes an ASCII answer (head and body) as it is.
void vqxs_www2_send_plain(struct mg_connection *conn, const char *text);
// The redirect to the login page ("/login.html?show_users=1" with show_users 1,
// "/login.html?status=1" with VQXS_WWW2_LOGIN_REFUSED: the page then says the login was
// refused), keeping the wanted address in the "original_url" cookie when it is a local path.
#define VQXS_WWW2_LOGIN_REFUSED 2
void vqxs_www2_redirect_login(vqxs_www2_t *www, struct mg_connection *conn,
                              const struct mg_request_info *request, int show_users);

// Sessions and logins (www2_session.cpp). Each takes the object's lock where it touches the
// sessions; password checks run outside it.
int vqxs_www2_check_session(vqxs_www2_t *www, struct mg_connection *conn,
                            const struct mg_request_info *request);
// Form login at "/authorize" (report: failures are answered with the login redirect). 1 when
// a session was made and the answer sent.
int vqxs_www2_login(vqxs_www2_t *www, struct mg_connection *conn,
                    const struct mg_request_info *request, int report);
// Without web users: a session without user name, answered like a login. 1 when made.
int vqxs_www2_login_open(vqxs_www2_t *www, struct mg_connection *conn,
                         const struct mg_request_info *request);
void vqxs_www2_logout(vqxs_www2_t *www, struct mg_connection *conn);
// 1 when the request carries Basic credentials of a user with the web right; user (size
// VQXS_WWW2_USER_SIZE) receives the name. Runs without the object's lock.
int vqxs_www2_basic_auth(vqxs_www2_t *www, struct mg_connection *conn, char *user);
void vqxs_www2_set_user_data(vqxs_www2_t *www, struct mg_connection *conn,
                             const struct mg_request_info *request);
void vqxs_www2_purge_sessions(vqxs_www2_t *www);
// Ends every session (server stop), each recorded.
void vqxs_www2_end_sessions(vqxs_www2_t *www);

// The folder of the loaded user screen named page, or NULL when none of that name is loaded.
const char *vqxs_www2_user_screen_dir(vqxs_www2_t *www, const char *page);
