#include "common/sys/leak_check.h"

// Leak-checker settings of the desktop client's test programs (common/sys/leak_check.h says why
// each library is suppressed and why thread-local storage is not walked). Without that walk the
// blocks that GLib (under Qt) keeps only through thread-local pointers look lost as well.
extern "C" const char *__lsan_default_suppressions() {
    return VQX_LSAN_ENGINE_SUPPRESSIONS "leak:libglib-2.0.so\n";
}

extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
