// The texts every message about a site uses: the readable form of a connection path, the
// site's caption built from it, and the text of the site's error box made from the client
// library's last error. None of them needs a connection, and the address text needs no site:
// the site object answers its GetAddressText, GetCaption and ShowError with these.
#pragma once

#include <QString>

// The readable form of a connection path ("inet:tcp/host/5000" -> "host port 5000").
QString GetAddressText(const char *path);

// What the caption and the error box need to know of a site.
struct site_text_info_t {
    QString display_name;  // the site's display name (may be empty)
    const char *path;      // its connection path (NULL reads as empty)
    bool connected;        // connected, logged in and every post-connect step done
    bool versions_differ;  // client and server versions differ
};

// The caption of a site for menus, the panel and dialogs; with_address adds the address in
// angle brackets.
QString site_caption(const site_text_info_t &site, bool with_address);

// The error box's text for the recorded error {code, system_code, text}, with an optional
// extra line; an empty text when nothing is recorded (code and system code 0). site may be
// NULL (a box without a site: no heading, no version warning, the login's path as given).
QString site_error_text(const site_text_info_t *site, int code, int system_code,
                        const char *text, const char *extra);

// The error box of a site: the calling thread's last error of the client library, shown
// with the error icon and an OK button; nothing when no error is recorded.
void site_show_error(const site_text_info_t *site, const char *extra);
