// vqxdnt: runs the engine as the service "vqxd" or in a console, and installs, removes,
// starts and stops that service.
#include "base/vqxs.h"
#include "host.h"
#include "common/sys/leak_check.h"

// For builds with the leak checker: the checker asks the program itself for its suppressions
// (common/sys/leak_check.h).
extern "C" const char *__lsan_default_suppressions() {
    return VQX_LSAN_ENGINE_SUPPRESSIONS;
}

// Thread-local storage is not walked (common/sys/leak_check.h says why: the walk faults in
// the table the database engine leaves behind when the program ends).
extern "C" const char *__lsan_default_options() {
    return "use_tls=0";
}

int main(int argc, char **argv) {
    static const vqxdnt_engine_t engine = {vqxs_open, vqxs_close, vqxs_get_error};
    return vqxdnt_main(argc, argv, &engine);
}
