// Stand-ins for the handlers of the web server that other modules bring: the HTML pages. Each
// answers as the web server answers a request it has nothing for: an empty page. A module that
// brings a handler removes its stand-in from this file.
#include <civetweb.h>
#include <cstring>

#include "web/www2.h"

namespace {

int pending_write(struct mg_connection *conn, const char *text)
{
    size_t n = strlen(text);
    return vqxs_www2_write_text(conn, text, n, VQXS_WWW2_TEXT_HTML);
}

} // namespace

// Page renderer: the frame's head over an empty page.
int vqxs_www2_page_renderer(vqxs_www2_t *, struct mg_connection *conn,
                            const struct mg_request_info *)
{
    return pending_write(conn, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1250\r\n"
                           "X-Frame-Options: deny\r\n\r\n<!DOCTYPE html><html></html>");
}

// Login page: the form's fields and its token, without the frame.
int vqxs_www2_page_login(vqxs_www2_t *www, struct mg_connection *conn,
                         const struct mg_request_info *, int)
{
    char token[32];
    vqxs_www2_token(www, token, sizeof token);
    int rc = pending_write(conn, "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=windows-1250\r\n"
                             "X-Frame-Options: deny\r\n\r\n<!DOCTYPE html><html><body>"
                             "<form method='post' action='/authorize'>"
                             "<input name='data1'><input type='password' name='data2'>"
                             "<input type='hidden' name='token' value='");
    if (rc == 0) rc = pending_write(conn, token);
    if (rc == 0) rc = pending_write(conn, "'></form></body></html>");
    return rc;
}
