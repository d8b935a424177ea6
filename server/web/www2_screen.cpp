// The web user screens (see www2_screen.h).
#include "www2_screen.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/status.h"
#include "core/site.h"
#include "core/users.h"
#include "core/vars.h"
#include "db/infostr.h"
#include "web/www2.h"
#include "web/www2_internal.h"
#include "www2_device.h"
#include "www2_pages.h"

namespace {

// Turns sub-folders of the www directory into screens and expands the tags in a screen's HTML at
// each request. Loading fills the linked list at www->user_screens; a page request only reads it,
// picks the screen by folder name and runs three passes over its body: conditions, then values,
// then charts. Each pass reads one text and writes the next through out_buf, and reaches variables
// and charts only through the callbacks of the operations record. A tag without its end is copied
// as it stands and the pass still succeeds, while a condition without VAR or ENDIF, a value tag
// without VAR or an overflow ends the page with an error code.
const char kIf[] = "{{$$IF";
const char kElse[] = "{{$$ELSE$$}}";
const char kEndif[] = "{{$$ENDIF$$}}";
const char kValue[] = "{{$$V";
const char kGraph[] = "{{$$G";
const char kTagEnd[] = "$$}}";
constexpr size_t kTagEndLen = sizeof kTagEnd - 1;

// Appends to a buffer of fixed capacity, keeping its length; an overflow is reported as the
// bounded append reports it.
struct out_buf {
    // Both pointers are borrowed; the buffer must outlive this object. Between calls out[len] is
    // the closing NUL, so the text is a valid C string after each successful put.
    vqxs_www2_t *www;
    char *out;
    size_t capacity;
    size_t len = 0;
    out_buf(vqxs_www2_t *w, char *o, size_t c) : www(w), out(o), capacity(c) {
        if (capacity > 0) out[0] = '\0';
    }
    int put(const char *src, size_t n) {
        if (n == 0) return 0;
        // One byte stays reserved for the NUL: with capacity 8 and len 3, four more bytes fit (7 <
        // 8) and five do not. On overflow len stays as it was, so the caller must stop at the
        // non-zero result.
        if (capacity == 0 || len + n >= capacity)
            return vqxs_www2_strncat(www, out, src, n, capacity);
        std::memcpy(out + len, src, n);
        len += n;
        out[len] = '\0';
        return 0;
    }
    int put(const std::string &s) { return put(s.data(), s.size()); }
};

// The parameter of a tag's text; "" when missing, empty or refused.
std::string tag_param(vqxs_www2_t *www, const char *params, const char *name, int index = 0) {
    char value[VQXS_WWW2_PARAM_SIZE];
    // The index picks among parameters of the same name, which is how a chart tag lists several
    // VARs.
    if (vqxs_www2_get_param(www, name, params, value, sizeof value, index, ';') != 0) return "";
    return value;
}

// A switch of the value tag: missing or empty is on, a number other than 0 on, 0 off.
bool tag_switch(vqxs_www2_t *www, const char *params, const char *name) {
    const std::string v = tag_param(www, params, name);
    // Text that is no number reads as 0 and so switches off: UNIT=no hides the unit, UNIT= keeps
    // it.
    return v.empty() || std::atoi(v.c_str()) != 0;
}

// For faults that end the whole page: the message buffer gets the text to show, and the non-zero
// code makes the pass, and then the page, stop.
int tag_error(vqxs_www2_t *www, const char *what) {
    vqxs_www2_set_message(www, "VQX user www screen error: %s", what);
    vqxs_log(5, "www: %s", what);
    return VQXS_E_ABORTED;
}

int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

int param_int(vqxs_www2_t *www, const char *params, const char *name, int fallback) {
    const std::string v = tag_param(www, params, name);
    // The fallback covers only a missing or empty parameter. Text that is no number gives 0, which
    // the caller's clamp then lifts: X=abc becomes a width of 300, not 700.
    return v.empty() ? fallback : std::atoi(v.c_str());
}

} // namespace

// ---- Loading ------------------------------------------------------------------------------------

void vqxs_www2_user_screens_free(vqxs_www2_t *www) {
    vqxs_www2_user_screen_t *s = www->user_screens;
    // The list is detached before its nodes go, so www never points at a deleted screen. Pointers
    // obtained from vqxs_www2_user_screen_dir end here too.
    www->user_screens = nullptr;
    while (s != nullptr) {
        // The link has to be read before the node that holds it is deleted.
        vqxs_www2_user_screen_t *next = s->next;
        delete s;
        s = next;
    }
}

// Keeps what lies between the body tags and drops the head and anything after the closing tag.
// Only the all-lower and all-upper spellings followed by a blank or ">" are found; with any other,
// such as "<Body>", the whole file becomes the body.
void vqxs_www2_user_screen_body(vqxs_www2_t *, const char *text, size_t length,
                                vqxs_www2_user_screen_t *screen) {
    const std::string t(text, length);
    size_t open = std::string::npos;
    for (const char *tag : {"<body ", "<BODY ", "<body>", "<BODY>"}) {
        open = t.find(tag);
        if (open != std::string::npos) break;
    }
    if (open == std::string::npos) {
        screen->body = t;
        return;
    }
    size_t close = std::string::npos;
    for (const char *tag : {"</body ", "</BODY ", "</body>", "</BODY>"}) {
        close = t.find(tag);
        if (close != std::string::npos) break;
    }
    // A closing tag before the opening one closes nothing.
    if (close == std::string::npos || close < open) {
        // The error text takes the place of the body, so the screen stays in the list and its page
        // shows what is wrong.
        screen->body = "VQX error: <b>&lt;/body&gt; is missing</b>";
        vqxs_log(3, "www: user error");
        return;
    }
    // The body element becomes a div element that keeps the body's attributes.
    screen->body = "<div " + t.substr(open + 5, close - open - 5) + "</div>";
}

// Problems the screen's author can mend (no file, too large, not to be opened) still add a screen
// whose body is the error text; a failed stat, a non-regular file or a short read adds none. The
// new node belongs to this function until it is linked at the end, so each earlier return deletes
// it.
int vqxs_www2_user_screen_file(vqxs_www2_t *www, const char *file, const char *name) {
    auto *s = new (std::nothrow) vqxs_www2_user_screen_t{};
    if (s == nullptr) return VQXS_E_NO_MEMORY;
    s->name = name;
    const std::string path = file;
    const size_t slash = path.rfind('/');
    s->dir = slash != std::string::npos ? path.substr(0, slash) : ".";
    // Zeroed so that a mode of 0 below tells that stat failed and filled in nothing.
    struct stat st {};
    // A missing file is shown as the open error below; any other failure leaves the screen out.
    const bool missing = stat(file, &st) != 0 && errno == ENOENT;
    if (!missing && (st.st_mode == 0 || !S_ISREG(st.st_mode))) {
        const int e = errno;
        delete s;
        return vqxs_error_set_auto(VQXS_E_DATA_FILE, e, "unable to get size of www file %s",
                                   file);
    }
    FILE *f = nullptr;
    // The largest file accepted has 65535 bytes, the number the message names.
    if (!missing && st.st_size >= VQXS_WWW2_SCREEN_FILE_MAX) {
        s->body = vqxs_www2_format("VQX error: file size is too large (large than %d bytes)",
                                   VQXS_WWW2_SCREEN_FILE_MAX - 1);
        vqxs_log(4, "www: user screen file too large");
    } else if ((f = std::fopen(file, "rb")) == nullptr) {
        // Saved at once, because the string work that follows may change errno.
        const int e = errno;
        // The page names the file as the screen's author placed it, never the server's folders.
        std::string shown = path;
        // With www_dir "/srv/www", the file "/srv/www/pump/index.html" is shown as
        // "pump/index.html". The test for the slash keeps "/srv/www2/..." from passing as a path
        // inside it. A file elsewhere keeps just its last folder and file name.
        const size_t root = std::strlen(www->www_dir);
        if (root > 0 && shown.compare(0, root, www->www_dir) == 0 && shown.size() > root &&
            shown[root] == '/')
            shown.erase(0, root + 1);
        else if (slash != std::string::npos)
            shown.erase(0, path.rfind('/', slash - 1) + 1);
        s->body = "VQX error: unable to open file " + vqxs_www2_html_escape(shown);
        vqxs_log(4, e == ENOENT ? "www: file not found: %s" : "www: unable to open file: %s", file);
    } else {
        std::string text(static_cast<size_t>(st.st_size), '\0');
        const size_t got = std::fread(text.data(), 1, text.size(), f);
        std::fclose(f);
        // Fewer bytes than stat announced, for example when the file shrank in between, drop the
        // screen rather than show half of it. An empty file passes with 0 of 0 bytes.
        if (got != text.size()) {
            delete s;
            return vqxs_error_set_auto(VQXS_E_DATA_FILE, 0, "unable to read www file %s", file);
        }
        // The text ends at its first NUL, as a C string would.
        text.resize(strnlen(text.c_str(), text.size()));
        vqxs_www2_user_screen_body(www, text.data(), text.size(), s);
    }
    // Appending at the tail keeps the list in the order of the calls, which the loader makes in
    // sorted order.
    vqxs_www2_user_screen_t **tail = &www->user_screens;
    while (*tail != nullptr) tail = &(*tail)->next;
    *tail = s;
    return 0;
}

void vqxs_www2_user_screens_load(vqxs_www2_t *www) {
    // Emptying the list first lets a second load replace the screens instead of doubling them;
    // when the directory cannot be opened, the list stays empty.
    vqxs_www2_user_screens_free(www);
    DIR *d = opendir(www->www_dir);
    if (d == nullptr) {
        vqxs_log(4, "www: user screen directory error");
        return;
    }
    // The web server's own folders are no screens when they lie in the www folder: the images
    // folder of the pages' icons and its "temp" of the charts.
    std::vector<std::pair<dev_t, ino_t>> own;
    if (www->images_dir[0] != '\0') {
        for (const std::string &dir :
             {std::string(www->images_dir), std::string(www->images_dir) + "/temp"}) {
            struct stat st;
            // Folders are remembered by device and inode, not by path, so another spelling or a
            // symbolic link to the same folder is recognised as well.
            if (stat(dir.c_str(), &st) == 0) own.emplace_back(st.st_dev, st.st_ino);
        }
    }
    std::vector<std::string> names;
    while (struct dirent *e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        const std::string dir = std::string(www->www_dir) + "/" + e->d_name;
        struct stat st;
        // stat follows symbolic links, so a link to a folder counts as a screen. Plain files in
        // the www directory are skipped.
        if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (std::find(own.begin(), own.end(), std::make_pair(st.st_dev, st.st_ino)) != own.end())
            continue;
        // The name is copied because the next readdir may overwrite the entry.
        names.push_back(e->d_name);
    }
    closedir(d);
    // The menu lists the screens in name order, whatever order the directory keeps.
    std::sort(names.begin(), names.end(), vqxs_var_name_less());
    for (const auto &n : names)
        vqxs_www2_user_screen_file(
            www, (std::string(www->www_dir) + "/" + n + "/index.html").c_str(), n.c_str());
}

std::vector<std::string> vqxs_www2_user_screen_names(vqxs_www2_t *www) {
    std::vector<std::string> out;
    for (const vqxs_www2_user_screen_t *s = www->user_screens; s != nullptr; s = s->next)
        out.push_back(s->name);
    return out;
}

// The match is exact, including case. The static file handler refuses the request on a null
// answer, and the pointer returned is valid only until the list is freed or loaded again.
const char *vqxs_www2_user_screen_dir(vqxs_www2_t *www, const char *page) {
    for (const vqxs_www2_user_screen_t *s = www->user_screens; s != nullptr; s = s->next)
        if (s->name == page) return s->dir.c_str();
    return nullptr;
}

// ---- Tags ---------------------------------------------------------------------------------------

int vqxs_www2_user_screen_tag(vqxs_www2_t *www, const char *opening, const char *position,
                              char *out, size_t size) {
    if (size > 0) out[0] = '\0';
    // The parameter text starts directly behind the opening, so it keeps the leading blank: "{{$$V
    // VAR=t$$}}" yields " VAR=t" and a length of 6. Callers add that length to the tag's fixed
    // parts to find where the text goes on.
    const char *start = position + std::strlen(opening);
    const char *end = std::strstr(start, kTagEnd);
    if (end == nullptr) {
        vqxs_www2_set_message(www, "VQX user www screen error: $$}} is missing");
        vqxs_log(5, "www: $$}} is missing");
        return -1;
    }
    const size_t n = static_cast<size_t>(end - start);
    // The second test leaves room for the NUL in out. With the 256-byte buffers of the passes, 255
    // characters are the longest text accepted.
    if (n >= VQXS_WWW2_SCREEN_TAG_MAX || n >= size) {
        vqxs_www2_set_message(www, "VQX user www screen error: %s parameter is too long", opening);
        vqxs_log(5, "www: %s parameter is too long", opening);
        return -1;
    }
    std::memcpy(out, start, n);
    out[n] = '\0';
    return static_cast<int>(n);
}

// Resolves one block per round, the last IF in the text first. No other IF follows that one, so
// the nearest ENDIF behind it is its own, and nested blocks are settled from the inside out. Each
// round removes one IF, which ends the loop.
int vqxs_www2_user_screen_if(vqxs_www2_t *www, const vqxs_www2_screen_ops_t *ops, const char *in,
                             char *out, size_t capacity) {
    // A working copy is needed because each round clears out and builds the new text there.
    std::string w = in;
    for (;;) {
        const size_t at = w.rfind(kIf);
        out_buf o(www, out, capacity);
        if (at == std::string::npos) return o.put(w);
        char params[VQXS_WWW2_SCREEN_TAG_MAX];
        const int n = vqxs_www2_user_screen_tag(www, kIf, w.c_str() + at, params, sizeof params);
        if (n < 0) return o.put(w); // the rest stays as it is
        const std::string var = tag_param(www, params, "VAR");
        if (var.empty()) return tag_error(www, "{{$$IF VAR parameter is missing");
        // First character of the true text. In "a{{$$IF VAR=x$$}}b{{$$ELSE$$}}c{{$$ENDIF$$}}d" at
        // is 1 and n is 6, so behind = 1 + 6 + 6 + 4 = 17, the "b". The result is "abd" or "acd".
        const size_t behind = at + (sizeof kIf - 1) + static_cast<size_t>(n) + kTagEndLen;
        const size_t endif = w.find(kEndif, behind);
        if (endif == std::string::npos) return tag_error(www, "{{$$ENDIF$$}} is missing");
        size_t els = w.find(kElse, behind);
        // An ELSE behind this ENDIF belongs to a later part of the text; without one of its own, a
        // false block leaves nothing.
        if (els != std::string::npos && els > endif) els = std::string::npos;
        const bool holds = ops->condition(ops->ctx, var.c_str());
        int rc = o.put(w.data(), at);
        if (rc == 0 && holds)
            rc = o.put(w.data() + behind, (els != std::string::npos ? els : endif) - behind);
        else if (rc == 0 && els != std::string::npos)
            rc = o.put(w.data() + els + sizeof kElse - 1, endif - els - (sizeof kElse - 1));
        if (rc == 0) {
            const size_t after = endif + sizeof kEndif - 1;
            rc = o.put(w.data() + after, w.size() - after);
        }
        if (rc != 0) return rc;
        w.assign(out, o.len);
    }
}

// Works in one sweep from left to right and continues behind each tag, so this pass does not
// search inserted values for value tags. Unlike in the condition pass, in and out must be
// different buffers, since out is cleared before in is read.
int vqxs_www2_user_screen_values(vqxs_www2_t *www, const vqxs_www2_screen_ops_t *ops,
                                 const char *in, char *out, size_t capacity) {
    out_buf o(www, out, capacity);
    const char *p = in;
    for (;;) {
        const char *tag = std::strstr(p, kValue);
        if (tag == nullptr) return o.put(p, std::strlen(p));
        char params[VQXS_WWW2_SCREEN_TAG_MAX];
        const int n = vqxs_www2_user_screen_tag(www, kValue, tag, params, sizeof params);
        if (n < 0) return o.put(p, std::strlen(p));
        const std::string var = tag_param(www, params, "VAR");
        if (var.empty()) {
            vqxs_www2_set_message(www, "VQX user www screen error: $$V VAR parameter is missing");
            vqxs_log(5, "www: {{$$V VAR parameter is missing");
            return VQXS_E_ABORTED;
        }
        const bool unit = tag_switch(www, params, "UNIT");
        const bool value = tag_switch(www, params, "VALUE");
        int rc = o.put(p, static_cast<size_t>(tag - p));
        if (rc == 0) rc = o.put(ops->value(ops->ctx, var.c_str(), value, unit));
        if (rc != 0) return rc;
        // For "{{$$V VAR=t;UNIT=0$$}}" the step is 5 + 13 + 4 = 22 characters, the whole tag.
        p = tag + (sizeof kValue - 1) + n + kTagEndLen;
    }
}

// Sweeps like the value pass and needs separate buffers too. A tag without VAR is no error here:
// it reaches the chart callback with an empty list.
int vqxs_www2_user_screen(vqxs_www2_t *www, const vqxs_www2_screen_ops_t *ops, const char *in,
                          char *out, size_t capacity) {
    out_buf o(www, out, capacity);
    const char *p = in;
    for (;;) {
        const char *tag = std::strstr(p, kGraph);
        if (tag == nullptr) return o.put(p, std::strlen(p));
        char params[VQXS_WWW2_SCREEN_TAG_MAX];
        const int n = vqxs_www2_user_screen_tag(www, kGraph, tag, params, sizeof params);
        if (n < 0) return o.put(p, std::strlen(p));
        int rc = o.put(p, static_cast<size_t>(tag - p));
        if (rc != 0) return rc;
        // Used when TIME is missing or empty. TIME=3 and numbers without a case give the same
        // span, while text that is no number reads as 0 and gives 3600.
        int64_t span = 86400;
        const std::string time = tag_param(www, params, "TIME");
        if (!time.empty()) {
            switch (std::atoi(time.c_str())) {
            case 0: span = 3600; break;
            case 1: span = 21600; break;
            case 2: span = 43200; break;
            case 4: span = 604800; break;
            case 5: span = 2592000; break;
            default: span = 86400;
            }
        }
        const int width = clamp(param_int(www, params, "X", 700), 300, 1000);
        const int height = clamp(param_int(www, params, "Y", 700), 100, 1000);
        // Packed as 0xRRGGBB: 255, 128 and 0 give 0xFF8000. Clamping each part first keeps it from
        // spilling into its neighbour's bits.
        const uint32_t background =
            static_cast<uint32_t>(clamp(param_int(www, params, "COLOR_R", 255), 0, 255)) << 16 |
            static_cast<uint32_t>(clamp(param_int(www, params, "COLOR_G", 255), 0, 255)) << 8 |
            static_cast<uint32_t>(clamp(param_int(www, params, "COLOR_B", 255), 0, 255));
        std::vector<std::string> tables;
        for (int i = 0; i < VQXS_WWW2_SCREEN_TAG_MAX; i++) {
            const std::string v = tag_param(www, params, "VAR", i);
            // The first missing or empty VAR ends the list: "VAR=a;VAR=;VAR=b" charts only a. A
            // name longer than 63 characters is passed over and the search goes on.
            if (v.empty()) break;
            if (v.size() <= 63) tables.push_back(v);
        }
        // An empty address inserts nothing, so the tag simply vanishes from the page.
        const std::string image = ops->chart(ops->ctx, tables, span, width, height, background);
        if (!image.empty())
            rc = o.put("<img src='" + vqxs_www2_html_escape(image) + "' alt='Wykres'>\r\n");
        if (rc != 0) return rc;
        p = tag + (sizeof kGraph - 1) + n + kTagEndLen;
    }
}

// ---- The page -----------------------------------------------------------------------------------

namespace {

// What the engine callbacks get back as their ctx. It lives on the stack of the page function for
// the three passes, and its pointers are borrowed.
struct engine_ctx {
    vqxs_www2_t *www;
    vqxs::site *site;
    std::string user, prefix;
    vqxs_users_site_t ops;
    bool visible(const char *name) {
        return vqxs_user_table_visible(site->users(), &ops, user.c_str(), name);
    }
};

// Each doubt counts as false: a hidden or unknown variable, a failed lock, a missing format, an
// invalid value or one that does not convert. Zero and negative values are false too.
bool engine_condition(void *ctx, const char *name) {
    auto *c = static_cast<engine_ctx *>(ctx);
    if (!c->visible(name)) return false;
    vqxs_vars_t *vars = c->site->vars();
    if (vqxs_var_lock(vars) != 0) return false;
    bool holds = false;
    vqxs_var_t *v = vqxs_var_find(vars, name);
    vqxdb_info_t info{};
    double d;
    // The order matters: v is tested before it is used, info is parsed before the value is judged
    // by it, and d is read only after a successful conversion has set it.
    if (v != nullptr && v->valid && !v->info.empty() &&
        vqxdb_info_parse(&info, v->info.c_str()) == 0 && info.format[0] != '\0' &&
        vqxdb_value_is_valid(v->value, &info) && vqxdb_value_to_double(v->value, &info, &d, false))
        holds = d > 0;
    vqxs_var_unlock(vars);
    return holds;
}

std::string engine_value(void *ctx, const char *name, bool value, bool unit) {
    auto *c = static_cast<engine_ctx *>(ctx);
    if (!c->visible(name)) return "-";
    vqxs_vars_t *vars = c->site->vars();
    if (vqxs_var_lock(vars) != 0) return "-";
    // Text is built and escaped inside the lock, because it reads through the pointer that
    // vqxs_var_find returned.
    const std::string text =
        vqxs_www2_html_escape(vqxs_www2_var_value_text(vqxs_var_find(vars, name), value, unit));
    vqxs_var_unlock(vars);
    return text;
}

std::string engine_chart(void *ctx, const std::vector<std::string> &tables, int64_t span,
                         int width, int height, uint32_t background) {
    auto *c = static_cast<engine_ctx *>(ctx);
    std::vector<std::string> full;
    for (const auto &t : tables)
        if (c->visible(t.c_str())) full.push_back(c->site->name() + "/" + t);
    if (full.empty()) return "";
    return vqxs_www2_chart_image(c->www, c->site, full, span, width, height, background, c->prefix);
}

} // namespace

std::string vqxs_www2_page_user_screen(vqxs_www2_t *www, vqxs::site *site, const std::string &user,
                                       const std::string &query, const std::string &prefix,
                                       int *error) {
    *error = 0;
    std::string page = vqxs_www2_query_param(www, query, "page", 128);
    const vqxs_www2_user_screen_t *screen = nullptr;
    if (!page.empty())
        for (const vqxs_www2_user_screen_t *s = www->user_screens; s != nullptr; s = s->next)
            if (s->name == page) screen = s;
    // An unknown screen also answers "", but with *error at 0, which lets the caller tell it from
    // a failed pass.
    if (screen == nullptr || site == nullptr) return "";
    engine_ctx c{www, site, user, prefix, {}};
    // Fills the users' operations that visible() hands on, so it must come before the first pass.
    vqxs_site_users_ops(site, &c.ops);
    const vqxs_www2_screen_ops_t ops{&c, engine_condition, engine_value, engine_chart};
    char *a = vqxs_www2_get_buffer_temp(www);
    char *b = a != nullptr ? vqxs_www2_get_buffer_temp(www) : nullptr;
    int rc = b == nullptr ? VQXS_E_INTERNAL : 0;
    // Conditions go first, so tags in a dropped branch are never evaluated: they draw no chart and
    // raise no error. The two buffers alternate, body to a, a to b, b to a, and the finished text
    // ends up in a.
    if (rc == 0) rc = vqxs_www2_user_screen_if(www, &ops, screen->body.c_str(), a, VQXS_WWW2_WORK_SIZE);
    if (rc == 0) rc = vqxs_www2_user_screen_values(www, &ops, a, b, VQXS_WWW2_WORK_SIZE);
    if (rc == 0) rc = vqxs_www2_user_screen(www, &ops, b, a, VQXS_WWW2_WORK_SIZE);
    // Copied before the buffers are released; after an error the half-built text is dropped.
    std::string out = rc == 0 ? std::string(a) : std::string();
    vqxs_www2_release_buffer(www, b);
    vqxs_www2_release_buffer(www, a);
    *error = rc;
    return out;
}
