// The engine's web server, vqxs_www2_t: one object per engine that carries civetweb and
// everything the engine adds to it: the request router, the HTTPS and login redirects, static
// files, the browsers' sessions, and the shared page machinery (the page buffer, the pool of
// work buffers with their bounded copy and append, the message buffer, the request-parameter
// reader and the conversion of answers to Windows-1250). The pages (www2_pages.*) and the
// JSON/XML data interface (www2_data.*) are reached from the router.
//
// Texts are UTF-8 inside, as everywhere in the engine; an answer is converted to the
// Windows-1250 code page once, when it is written (vqxs_www2_write_text). Query and form values
// read here come back as UTF-8 (see vqxs_www2_get_param).
//
// Ownership: the server core's members table makes the object (init), creates it at every
// engine start and destroys it at every close or restart. Buffers, sessions and user screens
// exist only between create and destroy.
//
// Locks: the object's lock (re-entrant) is held by every request from start to end and by the
// maintenance thread while it ends old sessions, so the buffers, the sessions and the message
// buffer need no lock of their own. Password checks run before the lock is taken. The lock is
// taken before any lock of the site (users, variables, alarms).
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/sys/sync.h"

struct mg_connection;
struct mg_context;
struct mg_request_info;
namespace vqxs {
class main;
} // namespace vqxs

// Sizes of the object's buffers (bytes, with the terminator).
#define VQXS_WWW2_PAGE_SIZE 1048576u
#define VQXS_WWW2_MESSAGE_SIZE 1024u
#define VQXS_WWW2_WORK_SIZE 1048576u
#define VQXS_WWW2_WORK_COUNT 4
#define VQXS_WWW2_PATH_SIZE 261
#define VQXS_WWW2_USER_SIZE 256
// A parameter value longer than this (before decoding) is not read.
#define VQXS_WWW2_PARAM_SIZE 128

// Name of the certificate file (certificate and private key, PEM) in the www directory.
#define VQXS_WWW2_CERT_FILE "vqx_www.pem"
// Most sessions without a login (while no web account exists) kept at once; a new one ends the
// oldest.
#define VQXS_WWW2_OPEN_SESSIONS 200
// Measurement-cache table of the web access records, its type and record size.
#define VQXS_WWW2_ACCESS_TABLE "Dostęp WWW"
#define VQXS_WWW2_ACCESS_TABLE_TYPE 11
#define VQXS_WWW2_ACCESS_RECORD_SIZE 103

// Forms of the conversion of an answer to Windows-1250: what a character without a
// Windows-1250 form becomes.
enum {
    VQXS_WWW2_TEXT_HTML = 0, // "&#<code point>;"
    VQXS_WWW2_TEXT_XML = 1,  // "&#<code point>;"
    VQXS_WWW2_TEXT_JSON = 2, // "\uXXXX" (two escapes, a surrogate pair, above U+FFFF)
};

// One logged-in browser. Lives in the object's list, in order of login.
typedef struct vqxs_www2_session_t {
    char id[33];             // 32 lower-case hex digits of 16 random bytes
    char user[33];           // login name; empty for a session without login (no web users)
    int32_t expiry;          // monotonic second after which the session is void
    uint8_t rights;          // the user's rights bits at login
    char address[48];        // client address of the login request
    int32_t last_navigation; // monotonic second of the last change of page or query, 0 none
    char last_path[1024];    // path of the last page shown
    char last_query[256];    // query of the last page shown
    uint8_t activity_rule;   // 1: ends after 300 s without a change of page
    struct vqxs_www2_session_t *next;
} vqxs_www2_session_t;

// A loaded user screen (the user-screen pages own its contents).
struct vqxs_www2_user_screen_t;

typedef struct vqxs_www2_t {
    vqxs::main *server;            // the owning server object
    sys_mutex_t lock;              // re-entrant; guards the whole object
    vqxs_www2_session_t *sessions; // logged-in browsers, in order of login
    struct mg_context *context;    // the running civetweb server, NULL when not started
    struct vqxs_www2_user_screen_t *user_screens;
    char images_dir[VQXS_WWW2_PATH_SIZE];   // "dir_images": static files and charts' "temp"
    char www_dir[VQXS_WWW2_PATH_SIZE];      // "dir_www": user screens and the certificate
    char image_prefix[VQXS_WWW2_PATH_SIZE]; // last path component of images_dir
    double mkt_activation_energy;           // "mkt"/"activation_energy"
    double mkt_gas_constant;                // "mkt"/"gas_constant"
    char *page;                             // VQXS_WWW2_PAGE_SIZE: the answer being assembled
    char *message;                          // VQXS_WWW2_MESSAGE_SIZE: last error for the browser
    char *work[VQXS_WWW2_WORK_COUNT];       // VQXS_WWW2_WORK_SIZE each
    uint8_t work_used[VQXS_WWW2_WORK_COUNT];
    uint8_t ssl;                          // HTTPS configured (and TLS available)
    uint8_t login_required;               // some user holds VQXS_RIGHT_WEB
    uint16_t ssl_port;                    // HTTPS port (the bound one once started)
    uint16_t port;                        // plain HTTP port (the bound one once started)
    uint8_t message_mode;                 // 1 while a page is made, 0 for the data interface
    char basic_user[VQXS_WWW2_USER_SIZE]; // Basic-auth user of the current data request
    uint8_t token_key[32];                // key of the login tokens, drawn at every create
    sys_thread_t thread;                  // maintenance thread
    sys_semaphore_t stop;                 // posted to end the maintenance thread
    uint8_t tls_started;                  // civetweb's TLS started by create (ended by destroy)
    char host_names[1024]; // names a request's "Host" may give besides this machine's addresses,
                           // lower-case, each between blanks (" a b ")
} vqxs_www2_t;

// ---- Life cycle (the server core's members table) -------------------------------------------

// Empties the object: no buffers, no sessions, ssl off, login required, ports 80 and 8082.
void vqxs_www2_init(vqxs_www2_t *www);
// Reads section "www2" and, when enabled, starts civetweb and the maintenance thread. 0, or an
// engine error code (out of memory, thread failure). A civetweb that does not start is logged
// and leaves the engine without web server (0).
int vqxs_www2_create(vqxs_www2_t *www, vqxs::main *server);
// Stops civetweb and the thread, ends every session and frees everything; back to init.
int vqxs_www2_destroy(vqxs_www2_t *www);
// Deletes stale chart images from the images directory's "temp" folder (site thread).
int vqxs_www2_clean_temp(vqxs_www2_t *www);
// The engine's one web server object, for the civetweb callbacks (NULL while none is created).
vqxs_www2_t *vqxs_www2_get(void);
// Its storage, which the server core's members table creates and destroys.
vqxs_www2_t *vqxs_www2_object(void);

// ---- Page machinery ---------------------------------------------------------------------------

// The first free work buffer (marked in use, emptied), or NULL when all are in use (the message
// buffer then holds the reason).
char *vqxs_www2_get_buffer_temp(vqxs_www2_t *www);
// Marks one of the work buffers free again; any other pointer (NULL too) is ignored.
void vqxs_www2_release_buffer(vqxs_www2_t *www, char *buffer);
// Copies or appends length bytes of src (all of src when length is 0) into dst of capacity
// bytes. 0 when it fits (terminated); otherwise dst is emptied, the message buffer gets the
// overflow text of the message mode and 0x30000002 is returned.
int vqxs_www2_strncpy(vqxs_www2_t *www, char *dst, const char *src, size_t length, size_t capacity);
int vqxs_www2_strncat(vqxs_www2_t *www, char *dst, const char *src, size_t length, size_t capacity);
// Sets the message buffer (printf form, cut to its size).
void vqxs_www2_set_message(vqxs_www2_t *www, const char *fmt, ...)
    __attribute__((format(printf, 2, 3)));

// Reads parameter name of a query, Referer text or template tag: the index-th (0 first)
// "name=" or "name =" that starts the text, follows the separator ('&' when 0), a "?" or white
// space. The value ends at the separator, loses its surrounding white space, has its "%XX"
// escapes (digits and upper-case A-F) decoded once, left to right, and is read as UTF-8 when it
// is valid UTF-8, else as Windows-1250. A value of VQXS_WWW2_PARAM_SIZE bytes or more is refused
// with the overflow error. 0 (out empty when not found or empty) or the copy error.
int vqxs_www2_get_param(vqxs_www2_t *www, const char *name, const char *text, char *out,
                        size_t out_size, int index, char separator);
// Percent-decodes length bytes of src by the parameter reader's rule (once, left to right,
// upper-case hex digits only) and reads the result with vqxs_www2_read_text into out.
size_t vqxs_www2_decode_value(const char *src, size_t length, char *out, size_t out_size);

// Reads length bytes of outside text as UTF-8 when they are valid UTF-8, else as Windows-1250,
// into out as UTF-8 (terminated; stops at a NUL; a character that does not fit is left out).
// Returns the length stored.
size_t vqxs_www2_read_text(const char *src, size_t length, char *out, size_t out_size);

// Receives converted bytes; 0, or a code that ends the conversion with it.
typedef int (*vqxs_www2_sink_t)(void *ctx, const char *bytes, size_t length);
// Converts length bytes of UTF-8 text to Windows-1250 in pieces handed to sink: characters
// without a Windows-1250 form in the given form (VQXS_WWW2_TEXT_*), invalid UTF-8 bytes as '?'.
// 0, the sink's code, or 0x30000003 when the conversion is not available.
int vqxs_www2_convert(const char *text, size_t length, int form, vqxs_www2_sink_t sink, void *ctx);
// Whether the conversion is available (the system's converter knows Windows-1250).
bool vqxs_www2_convert_ready(void);
// Room vqxs_www2_convert_to needs per byte of text (the longest form of a character, "&#2047;"
// of two bytes, is 3.5 bytes a byte).
#define VQXS_WWW2_CONVERT_ROOM 4
// The bytes vqxs_www2_convert gives of length bytes of text, written at out (room for
// VQXS_WWW2_CONVERT_ROOM bytes per byte of text); answers the end of what was written. Converting
// pieces one after the other gives the whole text's bytes when no piece ends inside a character.
// Only when vqxs_www2_convert_ready.
char *vqxs_www2_convert_to(const char *text, size_t length, int form, char *out);
// A text escaped for a JSON string (json_escape_to) and converted (vqxs_www2_convert_to) in one
// pass, at out (room for 6 bytes per byte of text); *escaped receives the length of the escaped
// UTF-8 text. Answers the end of what was written. Only when vqxs_www2_convert_ready.
char *vqxs_www2_json_converted(const char *text, size_t length, char *out, size_t *escaped);
// Writes length bytes of UTF-8 text to the connection in Windows-1250, characters without a
// Windows-1250 form in the given form (VQXS_WWW2_TEXT_*); invalid UTF-8 bytes become '?'.
// 0, or 0x3000001b when the connection refuses the bytes.
int vqxs_www2_write_text(struct mg_connection *conn, const char *text, size_t length, int form);

// ---- Sessions (for the pages) ----------------------------------------------------------------

// The session named by the request's "session" cookie, or NULL (old sessions are ended first).
vqxs_www2_session_t *vqxs_www2_get_session(vqxs_www2_t *www, struct mg_connection *conn);
// Records a page shown to a session (activity): paths with ".html" or exactly "/".
void vqxs_www2_note_navigation(const struct mg_request_info *request, vqxs_www2_session_t *session);
// Whether the request's session may see the list of logged-in users and their addresses: it
// has a user name and the administer right.
bool vqxs_www2_may_list_sessions(vqxs_www2_t *www, struct mg_connection *conn);
// The login token the login form carries, bound to the browser's login cookie (binding):
// "%llu" of the issue time, "-" and 16 hex digits of its MAC, at most 31 characters. out_size
// of 32 is enough.
void vqxs_www2_token(vqxs_www2_t *www, const char *binding, char *out, size_t out_size);

// ---- Handlers the router calls (pages and data interface) ------------------------------------

// Answers one request under "/json/" or "/xml/" (after the credentials were checked). 0 or the
// operation's error (the answer is written either way).
int vqxs_www2_api(vqxs_www2_t *www, struct mg_connection *conn,
                  const struct mg_request_info *request);
// Renders and writes one HTML page (any path with ".html" or without "."). 0 or the error of the
// failed step (the message buffer's text is written in place of the page).
int vqxs_www2_page_renderer(vqxs_www2_t *www, struct mg_connection *conn,
                            const struct mg_request_info *request);
// Writes the login page; list_sessions: the page may show the logged-in users (the page asks
// vqxs_www2_may_list_sessions as well).
int vqxs_www2_page_login(vqxs_www2_t *www, struct mg_connection *conn,
                         const struct mg_request_info *request, int list_sessions);
