// dev_zt145_driver: the ZT145 LED board on the network, through the shared library of its LED
// controller (loaded at init, unloaded at close). A text is shown by building a screen with one
// program and one text area and sending it; a value request that fails on a board reached by
// the previous show is tried once more (see display.h).
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/file.h"
#include "common/sys/time.h"
#include "display/display.h"

namespace {

sys_debug_category_t g_zt145_debug;
// Registration runs as a side effect of initialising this constant; g_zt145_debug.number is what
// zt145_show later passes to the trace macro.
[[maybe_unused]] const int g_zt145_category = sys_debug_trace_register(&g_zt145_debug, "zt145");

constexpr int zt145_repeat_window_s = 10;
constexpr uint32_t zt145_retry_wait_ms = 500;
const char zt145_font[] = "Arial";

// Guards g_zt145_library, which zt145_set_library writes and zt145_init reads, possibly from
// different threads.
std::mutex g_zt145_name_lock;
std::string g_zt145_library = ZT145_LIBRARY_DEFAULT;

// The controller library's functions, in the order they are looked up.
const char *const zt145_names[] = {
    "Huidu_AddScreen",  "Huidu_InitDll",      "Huidu_AddProgram",   "Huidu_SetFontFormat",
    "Huidu_AddLedTextParameters", "Huidu_AddShapeText", "Huidu_ClearScreen", "Huidu_DeleteScreen",
    "Huidu_SendMessage", "Huidu_FreeDLLResource", "Huidu_SetLuminance", "Huidu_GetLastError",
};
constexpr int zt145_count = sizeof zt145_names / sizeof zt145_names[0];

// The members must stand in the same order as zt145_names: zt145_init copies the looked-up
// addresses over this struct as one block. The assertion below checks the number of pointers only,
// so swapping two entries in one list would compile and call the wrong function.
struct zt145_api {
    int (*AddScreen)(int, int, int, int, int, int, int, int, int, int, int, int, int, int, int);
    int (*InitDll)(int, int, const char *, int);
    int (*AddProgram)(int, int, int, int, int, int, int, int, int, int, int, int, int);
    int (*SetFontFormat)(const char *, int, int, int, int, int, int, int, int, int);
    int (*AddLedTextParameters)(int, int, int, int, int, int, int, int, int, int, int, int);
    int (*AddShapeText)(int, int, int, int, int, const char *, int, int);
    int (*ClearScreen)(int);
    int (*DeleteScreen)(int);
    int (*SendMessage)(int);
    int (*FreeDLLResource)(void);
    int (*SetLuminance)(int, int, int, int, int, int, int, int, int, int, int, int);
    int (*GetLastError)(void);
};
static_assert(sizeof(zt145_api) == zt145_count * sizeof(void *), "one pointer per name");

// Per-board state. The api pointers are usable only while loaded is true, and screen is -1
// whenever no controller screen is held.
struct zt145_ctx_t : display_ctx_t {
    sys_dll_t library{};
    zt145_api api{};
    bool loaded = false;
    char address[260] = {};
    uint8_t luminance = 1;
    int screen = -1; // left from an earlier attempt
    // True only while the latest show succeeded; it is what entitles a value to a second attempt.
    bool reached = false;
    // Set by a luminance change so that the next value is sent even if it repeats the last one.
    bool force = false;
};

zt145_ctx_t *zt145_context(void *ctx) { return static_cast<zt145_ctx_t *>(ctx); }

// Clamps to 1..49: 0 becomes 1, 30 stays 30 and 200 becomes 49.
uint8_t zt145_limit(uint8_t l) { return l == 0 ? 1 : (l > 49 ? 49 : l); }

// One attempt; 0 when the board took the text, 1 when only the final error check failed, -1
// for any other failed step.
int zt145_attempt(zt145_ctx_t *c, const std::string &text) {
    const zt145_api &h = c->api;
    // A failed attempt returns with its screen still held, so it is deleted here before a new one
    // takes over the handle.
    if (c->screen != -1) {
        h.DeleteScreen(c->screen);
        c->screen = -1;
    }
    c->screen = h.AddScreen(1, 31, 1, 8, 4, 0, 0, 128, 16, 2, 1, 0, 1, 0, 50);
    if (c->screen == -1) return -1;
    // The length handed to InitDll includes the terminating zero.
    const int length = int(strlen(c->address)) + 1;
    if (h.InitDll(c->screen, 2, c->address, length) != 0) return -1;
    const int l = c->luminance;
    h.SetLuminance(c->screen, 0, l, 1, l, 2, 1, l, 2, 1, l, 2);
    if (h.InitDll(c->screen, 2, c->address, length) != 0) return -1;
    const int program = h.AddProgram(c->screen, 1, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0, 0);
    if (program == -1) return -1;
    // The library's calls do not share one failure value: here and in the two calls below 0 means
    // failure, for InitDll anything but 0 does, and AddScreen and AddProgram fail with -1.
    if (h.SetFontFormat(zt145_font, int(sizeof zt145_font - 1), 16, 0, 0, 0, 0, 0, 0, 0) == 0) return -1;
    const int area = h.AddLedTextParameters(c->screen, program, 1, 0, 0, 128, 16, 202, 20, 201, 20, 0);
    // The order matters: the message is sent only once the text has been added, since a 0 from
    // AddShapeText skips SendMessage.
    if (h.AddShapeText(c->screen, program, area, 0, 0, text.c_str(), int(text.size()) + 1, 0) == 0 ||
        h.SendMessage(c->screen) == 0)
        return -1;
    const int e = h.GetLastError();
    // Error values 1 and 10060 both count as success. Any other gives 1 and keeps the screen,
    // which the next attempt or the end of zt145_show deletes.
    if (e != 1 && e != 10060) return 1;
    h.DeleteScreen(c->screen);
    c->screen = -1;
    return 0;
}

// Converts the text once, then makes one or two attempts. Whatever step failed, the caller gets
// SYS_ERROR_TIMEOUT; the attempt's own result appears only in the trace.
int zt145_show(zt145_ctx_t *c, const std::string &utf8, bool value) {
    if (!c->loaded) return SYS_E_INTERNAL;
    // The address stays empty until zt145_open has accepted a path.
    if (c->address[0] == '\0') return SYS_ERROR_BAD_NET_NAME;
    const std::string text = display_ascii(utf8);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int r = zt145_attempt(c, text);
        SYS_LOG_TRACE(g_zt145_debug.number, "zt145", "show: attempt #%d: %d", attempt + 1, r);
        if (r == 0) {
            c->reached = true;
            return 0;
        }
        // One more attempt only for a value on a board that the previous show reached.
        if (!(c->reached && value && attempt == 0)) break;
        // Only a failed final check waits before the repeat; after -1 the second attempt follows
        // at once.
        if (r == 1) sys_sleep(zt145_retry_wait_ms);
    }
    if (c->screen != -1) {
        c->api.DeleteScreen(c->screen);
        c->screen = -1;
    }
    // The next value gets a single attempt, so a board that stays silent does not cost two
    // attempts each time.
    c->reached = false;
    return SYS_ERROR_TIMEOUT;
}

std::string zt145_value_text(const display_value_t *v) {
    // No value to show gives three asterisks and 19 blanks, without the reminder.
    if (v == nullptr || v->shown[0] == '\0') return "***" + std::string(19, ' ');
    // Counted in board characters: one byte each once in ASCII.
    const std::string one = display_ascii(display_field(v->label, sizeof v->label) + "=" +
                                          display_field(v->value, sizeof v->value) +
                                          display_field(v->unit, sizeof v->unit)) +
                            std::string(10, ' ');
    // Whole copies are added until the text is longer than 200. For example, "T=5C" with its
    // blanks is 14 characters: 14 copies make 196, so a 15th is added for 210, and the reminder
    // with its blanks brings the total to 251.
    std::string text;
    // Bounded: each round adds at least the ten blanks.
    while (text.size() <= 200) text += one;
    return text + "SPRAWDZ KOMUNIKACJE Z VQX" + std::string(16, ' ');
}

int zt145_init(void *ctx) {
    zt145_ctx_t *c = zt145_context(ctx);
    if (c == nullptr) return SYS_E_INTERNAL;
    c->mode = DISPLAY_MODE_NONE;
    std::string name;
    {
        // The name is copied under the lock so that loading the library happens outside it.
        std::lock_guard<std::mutex> lock(g_zt145_name_lock);
        name = g_zt145_library;
    }
    sys_dll_init(&c->library);
    int r = sys_dll_open(&c->library, name.c_str());
    if (r != 0) {
        sys_log_print(NULL, SYS_LOG_ERROR, "zt145", "unable to open zt145.dll library (%s)", name.c_str());
        return r;
    }
    void *fns[zt145_count] = {};
    // Stops at the first name that is not found, leaving its error in r.
    for (int i = 0; i < zt145_count && r == 0; ++i) r = sys_dll_symbol(&c->library, zt145_names[i], &fns[i]);
    if (r != 0) {
        sys_log_print(NULL, SYS_LOG_ERROR, "zt145", "unable to find requested functions in zt145.dll library");
        sys_dll_close(&c->library);
        return r;
    }
    static_assert(sizeof fns == sizeof c->api, "the table and the names agree");
    memcpy(&c->api, fns, sizeof fns);
    // Set last, after the pointers are in place. If init fails earlier, loaded stays false, so
    // zt145_show refuses to run and zt145_close has nothing to release.
    c->loaded = true;
    return 0;
}

// Accepts only paths that begin with "inet:" and keeps the rest as the address: "inet:board1" has
// n = 11, so the 6 characters "board1" are copied. Nothing is sent here; the board is first
// contacted by a show.
int zt145_open(void *ctx, const dev_driver_open_t *open) {
    zt145_ctx_t *c = zt145_context(ctx);
    if (c == nullptr || open == nullptr || open->param == nullptr) return SYS_E_INTERNAL;
    const auto *p = static_cast<const zt145_param_t *>(open->param);
    const size_t n = strnlen(p->path, sizeof p->path);
    if (n < 5 || strncmp(p->path, "inet:", 5) != 0) return SYS_ERROR_BAD_NET_NAME;
    snprintf(c->address, sizeof c->address, "%.*s", int(n - 5), p->path + 5);
    c->luminance = zt145_limit(p->luminance);
    c->closed = 0;
    return 0;
}

// Serves as both close and fini, so it may run twice; clearing loaded makes the second call do
// nothing. The screen and the library's resources are released first because those functions live
// in the library being unloaded.
int zt145_close(void *ctx) {
    zt145_ctx_t *c = zt145_context(ctx);
    if (c == nullptr || !c->loaded) return 0;
    if (c->screen != -1) c->api.DeleteScreen(c->screen);
    c->screen = -1;
    c->api.FreeDLLResource();
    sys_dll_close(&c->library);
    c->loaded = false;
    return 0;
}

int zt145_value(zt145_ctx_t *c, const display_value_t *v) {
    // A suppressed repeat returns 0 just like a sent value, but leaves the send time and the
    // remembered value untouched.
    if (!c->force && display_value_suppressed(c, v, sizeof *v, zt145_repeat_window_s)) return 0;
    const int r = zt145_show(c, zt145_value_text(v), true);
    if (r == 0) {
        // Cleared only after success, so a failed send still forces the next one.
        c->force = false;
        c->last_send = sys_tick_sec();
        c->sent_once = true;
        display_remember(c, DISPLAY_MODE_VALUE, v, v != nullptr ? sizeof *v : 0);
    }
    return r;
}

// Notices are never suppressed and get one attempt, because false is passed for the value flag.
int zt145_notice(zt145_ctx_t *c) {
    const int r = zt145_show(c, "Brak komunikacji z VQX", false);
    if (r == 0) display_remember(c, DISPLAY_MODE_NOTICE, nullptr, 0);
    return r;
}

// Sends nothing itself: the level reaches the board with the next text, when zt145_attempt calls
// SetLuminance.
int zt145_luminance(zt145_ctx_t *c, const uint8_t &luminance) {
    c->luminance = luminance;
    c->force = true;
    return 0;
}

using zt145_rows = dev_requests<zt145_ctx_t>;
constexpr dev_request_row_t zt145_request_rows[] = {
    zt145_rows::row<display_value_request, zt145_value>(),
    zt145_rows::row<zt140_notice_request, zt145_notice>(),
    zt145_rows::row<zt145_luminance_request, zt145_luminance>(),
};
constexpr dev_request_table_t zt145_requests = dev_request_table("zt145", zt145_request_rows);

int zt145_call(void *ctx, dev_driver_request_t *request) {
    if (ctx == nullptr || request == nullptr) return SYS_E_INTERNAL;
    return dev_request_call(&zt145_requests, zt145_context(ctx), request);
}

} // namespace

void zt145_set_library(const char *file_name) {
    std::lock_guard<std::mutex> lock(g_zt145_name_lock);
    // A null or empty name restores the default. The change affects later calls of zt145_init; a
    // library already loaded stays in use.
    g_zt145_library = file_name != nullptr && file_name[0] != '\0' ? file_name : ZT145_LIBRARY_DEFAULT;
}

const dev_driver_t dev_zt145_driver = {
    VQX_CONTEXT(zt145_ctx_t),
    .init = zt145_init,
    .fini = zt145_close,
    .open = zt145_open,
    .close = zt145_close,
    .call = zt145_call,
};
