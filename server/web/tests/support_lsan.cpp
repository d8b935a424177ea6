#include "common/sys/leak_check.h"

// Leak-checker settings of the web test program (common/sys/leak_check.h says why each library
// is suppressed). The PostgreSQL ODBC driver keeps a few blocks of each connection to the end.
extern "C" const char *__lsan_default_suppressions() {
    return VQX_LSAN_ENGINE_SUPPRESSIONS "leak:psqlodbcw.so\n";
}

extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}
