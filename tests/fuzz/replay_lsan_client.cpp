// Leak-checker settings of the fuzz programs on the client's windows: as the client's test
// programs (client/win/tests/support_lsan.cpp), plus the font configuration the platform loads
// once for the first widget and keeps for the process.
#include "common/sys/leak_check.h"

extern "C" const char *__lsan_default_suppressions() {
    return VQX_LSAN_ENGINE_SUPPRESSIONS "leak:libglib-2.0.so\nleak:libfontconfig.so\n";
}

extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
