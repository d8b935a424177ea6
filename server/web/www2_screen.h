// The web user screens: HTML files that users place in the www directory, one folder per
// screen with an "index.html", shown inside the page frame at "/user_screen.html?page=<name>".
// The body of each file is loaded once when the web server is created; three kinds of tags in
// it are evaluated at every request:
//   {{$$IF VAR=name$$}} ... {{$$ELSE$$}} ... {{$$ENDIF$$}}  the first text when the variable's
//                                                          value is above 0, else the second
//   {{$$V VAR=name;UNIT=0|1;VALUE=0|1$$}}                   the value and/or unit
//   {{$$G VAR=table;VAR=...;TIME=0..5;X=;Y=;COLOR_R=;...$$}} a chart image of stored tables
// Parameters are read with the request-parameter reader (separator ';').
//
// Rights: the tags see only the variables and stored tables that the session's user may see
// (the stored-table rule): any other variable reads "-", counts as false and adds no series.
// The screen's own HTML is shown as written (placing it is the administrator's job).
//
// The passes work in the web server's work buffers (capacity bytes each) and report errors in
// its message buffer; the engine's values and charts come through the operations record, so
// the passes run without an engine too.
//
// Locks: everything here runs under the web server lock; the engine operations take the
// variables lock and the data cache's lock for each lookup.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct vqxs_www2_t;
namespace vqxs {
class site;
} // namespace vqxs

// Files of this size or larger are not read.
#define VQXS_WWW2_SCREEN_FILE_MAX 65536
// A tag's parameter text is shorter than this.
#define VQXS_WWW2_SCREEN_TAG_MAX 256

// A loaded screen (the web server's list, in name order).
struct vqxs_www2_user_screen_t {
    std::string name; // the folder's name, the value of "page" that selects it
    std::string dir;  // the folder (files the screen names relatively come from there)
    std::string body; // the body turned into a div, the whole file, or an error text
    vqxs_www2_user_screen_t *next;
};

// What the tags read of the engine.
typedef struct vqxs_www2_screen_ops_t {
    void *ctx;
    // Whether the variable exists, may be seen, has a valid value and that value is above 0.
    bool (*condition)(void *ctx, const char *name);
    // The variable's text as the value tag shows it ("-" for an unknown or hidden one).
    std::string (*value)(void *ctx, const char *name, bool value, bool unit);
    // The address of a chart of the stored tables (names without the site) over the span
    // ending now; "" when none of them exists or may be seen.
    std::string (*chart)(void *ctx, const std::vector<std::string> &tables, int64_t span,
                         int width, int height, uint32_t background);
} vqxs_www2_screen_ops_t;

// (Re)builds the list from the www directory: every sub-folder is one screen, but for the images
// folder and its "temp" when they lie there. A screen whose file cannot be opened names it
// from the www directory on ("<screen>/index.html"), never by the server's path.
void vqxs_www2_user_screens_load(vqxs_www2_t *www);
void vqxs_www2_user_screens_free(vqxs_www2_t *www);
// Loads one screen from file and appends it. 0, or 0x30000008 (size or read failed: not
// added).
int vqxs_www2_user_screen_file(vqxs_www2_t *www, const char *file, const char *name);
// The body of length bytes of file text into screen->body.
void vqxs_www2_user_screen_body(vqxs_www2_t *www, const char *text, size_t length,
                                vqxs_www2_user_screen_t *screen);
// The names of the loaded screens in list order.
std::vector<std::string> vqxs_www2_user_screen_names(vqxs_www2_t *www);

// The parameter text of the tag that opens at position (opening: "{{$$IF", "{{$$V" or "{{$$G")
// into out (size bytes). Its length, or -1 when no "$$}}" follows or the text is
// VQXS_WWW2_SCREEN_TAG_MAX characters or longer (the message buffer says which).
int vqxs_www2_user_screen_tag(vqxs_www2_t *www, const char *opening, const char *position,
                              char *out, size_t size);
// The three passes from in into out (capacity bytes): conditional blocks, values, charts. 0, or
// 0x30000018 (a missing VAR or ENDIF) or the copy's overflow error, with the message buffer set.
int vqxs_www2_user_screen_if(vqxs_www2_t *www, const vqxs_www2_screen_ops_t *ops, const char *in,
                             char *out, size_t capacity);
int vqxs_www2_user_screen_values(vqxs_www2_t *www, const vqxs_www2_screen_ops_t *ops,
                                 const char *in, char *out, size_t capacity);
int vqxs_www2_user_screen(vqxs_www2_t *www, const vqxs_www2_screen_ops_t *ops, const char *in,
                          char *out, size_t capacity);

// The content of "/user_screen.html" for the query: the three passes over the screen's body
// with the engine's values, for the user. On a pass's error *error receives it, the message
// buffer holds the text to show instead of the page, and "" is answered.
std::string vqxs_www2_page_user_screen(vqxs_www2_t *www, vqxs::site *site, const std::string &user,
                                       const std::string &query, const std::string &prefix,
                                       int *error);
