#include "common/sys/leak_check.h"

// Leak-checker settings of the client library's test programs (common/sys/leak_check.h says why
// each library is suppressed and why thread-local storage is not walked).
extern "C" const char *__lsan_default_suppressions() {
    return VQX_LSAN_ENGINE_SUPPRESSIONS;
}

extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
