// Stand-ins for the handlers of the web server that other modules bring: the HTML pages and the
// JSON/XML data interface. Each answers as the web server answers a request it has nothing
// for: the data interface's empty JSON object, and an empty page. A module that brings a
// handler removes its stand-in from this file.
#include <civetweb.h>
#include <cstring>

#include "web/www2.h"
#include "web/www2_internal.h"

namespace {

int pending_write(struct mg_connection *conn, const char *text) {
    size_t n = strlen(text);
    return vqxs_www2_write_text(conn, text, n, VQXS_WWW2_TEXT_HTML);
}

} // namespace

// Data interface: any path under "/json/" or "/xml/" it does not know is answered "{}".
int vqxs_www2_api(vqxs_www2_t *, struct mg_connection *conn, const struct mg_request_info *) {
    return pending_write(conn, "HTTP/1.1 200 OK\r\nCache: no-cache\r\nContent-Type: "
                               "application/x-javascript\r\n\r\n{}");
}

// Page renderer: the frame's head over an empty page; the page counts as the session's
// navigation.
int vqxs_www2_page_renderer(vqxs_www2_t *www, struct mg_connection *conn,
                            const struct mg_request_info *request) {
    vqxs_www2_note_navigation(request, vqxs_www2_get_session(www, conn));
    return pending_write(conn,
                         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1250\r\n"
                         "X-Frame-Options: deny\r\n\r\n<!DOCTYPE html><html></html>");
}

// Login page: the form's fields and its token, without the frame.
int vqxs_www2_page_login(vqxs_www2_t *www, struct mg_connection *conn,
                         const struct mg_request_info *, int) {
    char token[32];
    vqxs_www2_token(www, token, sizeof token);
    int rc =
        pending_write(conn, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1250\r\n"
                            "X-Frame-Options: deny\r\n\r\n<!DOCTYPE html><html><body>"
                            "<form method='post' action='/authorize'>"
                            "<input name='data1'><input type='password' name='data2'>"
                            "<input type='hidden' name='token' value='");
    if (rc == 0) rc = pending_write(conn, token);
    if (rc == 0) rc = pending_write(conn, "'></form></body></html>");
    return rc;
}

// User screens: none is loaded, so a Referer's "page" names no folder.
const char *vqxs_www2_user_screen_dir(vqxs_www2_t *, const char *) {
    return nullptr;
}
