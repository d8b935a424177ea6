// vqxdnt: runs the engine as the service "vqxd" or in a console, and installs, removes,
// starts and stops that service.
#include "base/vqxs.h"
#include "host.h"

// For builds with the leak checker: the engine's main database runs on the embedded Firebird
// engine, which stays loaded until the process ends and keeps what it and its ICU copy
// allocated. The checker asks the program itself for its suppressions.
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libicuuc.so\nleak:libicui18n.so\nleak:libEngine12.so\nleak:libfbclient.so\n";
}

int main(int argc, char **argv) {
    static const vqxdnt_engine_t engine = {vqxs_open, vqxs_close, vqxs_get_error};
    return vqxdnt_main(argc, argv, &engine);
}
