// What the web server's own sources share: the router's helpers and the session functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Connections (www2_conn.cpp).
// Sets civetweb's callbacks of the connection handling: connections counted per address (TLS
// ones from their handshake's start, plain ones on the plain port), worker threads in the C
// locale.
void vqxs_www2_conn_callbacks(struct mg_callbacks *callbacks);
// The plain port the server listens on (0 when it stops).
void vqxs_www2_conn_plain_port(uint16_t port);
// Switches the calling thread to the C locale (civetweb writes HTTP dates in the thread's).
void vqxs_www2_c_locale(void);
// The answer of one request: what the router writes between begin and end is held and sent at
// the end with its Content-Length (added when the head has none), so the connection stays for
// the next request; without any answer, or after a request with a body, the connection ends.
void vqxs_www2_answer_begin(struct mg_connection *conn);
void vqxs_www2_answer_end(struct mg_connection *conn);
// The room of the held answer when nothing is held yet (an answer built there needs no copy;
// the worker keeps its capacity), else NULL.
std::string *vqxs_www2_answer_room(struct mg_connection *conn);
// Sends what is held and lets civetweb write the rest of the answer itself (static files).
void vqxs_www2_answer_flush(struct mg_connection *conn);
// Write a part of the answer (held while the request is routed, else written at once); as
// mg_write and mg_printf: the bytes taken, or below 1 on failure.
int vqxs_www2_write(struct mg_connection *conn, const void *data, size_t length);
int vqxs_www2_printf(struct mg_connection *conn, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));
// A wrong login's wait for its delay: take before the password is checked (false: too many
// refusals of that address, or in all, wait already; the login is refused unchecked), release
// after the answer's delay.
bool vqxs_www2_refusal_wait_take(const char *peer);
void vqxs_www2_refusal_wait_release(const char *peer);

// The folder of the loaded user screen named page, or NULL when none of that name is loaded.
const char *vqxs_www2_user_screen_dir(vqxs_www2_t *www, const char *page);
