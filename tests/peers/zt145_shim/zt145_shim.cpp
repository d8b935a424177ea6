// A stand-in for the ZT145 LED controller's library: every call is appended to a log as
// "Name(arguments)" (texts quoted), and the results are those of a board that takes the text,
// unless the test scripts another result for a function by name. The test reaches the log and
// the script through the extra functions zt145_shim_* of the same loaded library.
#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>

namespace {

// The log, the script and the handle counter are plain globals without a lock, so calls have to
// come from one thread at a time.
std::string g_log;
std::map<std::string, int> g_results;
int g_next_handle = 1;

// Text beyond 1023 characters is cut by vsnprintf, but the newline is added afterwards, so the
// next call still begins a line of its own. The attribute has the compiler check the arguments
// against the format.
void shim_log(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void shim_log(const char *fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    g_log += text;
    g_log += '\n';
}

// The key is the name as the log shows it, without the Huidu_ prefix: a script for "AddScreen"
// takes effect, one for "Huidu_AddScreen" changes nothing.
int shim_result(const char *name, int fallback) {
    auto it = g_results.find(name);
    return it == g_results.end() ? fallback : it->second;
}

} // namespace

extern "C" {

// The pointer leads into g_log itself and holds only until the next logged call or reset; a caller
// that needs the text longer has to copy it.
const char *zt145_shim_log(void) { return g_log.c_str(); }
// Handles start at 1 again as well, so the numbers a test expects do not depend on what ran before
// it.
void zt145_shim_reset(void) {
    g_log.clear();
    g_results.clear();
    g_next_handle = 1;
}
void zt145_shim_script(const char *name, int result) { g_results[name] = result; }

int Huidu_AddScreen(int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k, int l,
                    int m, int n, int o) {
    shim_log("AddScreen(%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d)", a, b, c, d, e, f, g, h, i, j, k, l, m,
             n, o);
    // Unscripted calls give 1, 2, 3 and so on until the reset, so several screens can be told
    // apart in the log.
    return shim_result("AddScreen", g_next_handle++);
}
int Huidu_InitDll(int screen, int mode, const char *address, int length) {
    shim_log("InitDll(%d,%d,\"%s\",%d)", screen, mode, address, length);
    return shim_result("InitDll", 0);
}
int Huidu_AddProgram(int screen, int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k,
                     int l) {
    shim_log("AddProgram(%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d)", screen, a, b, c, d, e, f, g, h, i, j, k, l);
    return shim_result("AddProgram", 100);
}
int Huidu_SetFontFormat(const char *font, int length, int size, int a, int b, int c, int d, int e, int f, int g) {
    shim_log("SetFontFormat(\"%s\",%d,%d,%d,%d,%d,%d,%d,%d,%d)", font, length, size, a, b, c, d, e, f, g);
    return shim_result("SetFontFormat", 1);
}
int Huidu_AddLedTextParameters(int screen, int program, int a, int b, int c, int d, int e, int f, int g, int h,
                               int i, int j) {
    shim_log("AddLedTextParameters(%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d)", screen, program, a, b, c, d, e, f, g,
             h, i, j);
    return shim_result("AddLedTextParameters", 200);
}
int Huidu_AddShapeText(int screen, int program, int area, int a, int b, const char *text, int length, int c) {
    // The text is logged up to its terminating zero; length is only written down as passed and
    // does not cut it.
    shim_log("AddShapeText(%d,%d,%d,%d,%d,\"%s\",%d,%d)", screen, program, area, a, b, text, length, c);
    return shim_result("AddShapeText", 1);
}
int Huidu_ClearScreen(int screen) {
    shim_log("ClearScreen(%d)", screen);
    return shim_result("ClearScreen", 1);
}
int Huidu_DeleteScreen(int screen) {
    shim_log("DeleteScreen(%d)", screen);
    return shim_result("DeleteScreen", 1);
}
int Huidu_SendMessage(int screen) {
    shim_log("SendMessage(%d)", screen);
    return shim_result("SendMessage", 1);
}
int Huidu_FreeDLLResource(void) {
    shim_log("FreeDLLResource()");
    return 0;
}
int Huidu_SetLuminance(int screen, int a, int b, int c, int d, int e, int f, int g, int h, int i, int j, int k) {
    shim_log("SetLuminance(%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d,%d)", screen, a, b, c, d, e, f, g, h, i, j, k);
    return shim_result("SetLuminance", 1);
}
#ifndef ZT145_SHIM_PARTIAL
// With ZT145_SHIM_PARTIAL defined this symbol is absent, so a lookup by name fails as with a
// library that lacks the function.
int Huidu_GetLastError(void) {
    shim_log("GetLastError()");
    return shim_result("GetLastError", 1);
}
#endif

} // extern "C"
