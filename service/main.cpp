// vqxdnt: runs the engine as the service "vqxd" or in a console, and installs, removes,
// starts and stops that service.
#include "core/vqxs.h"
#include "host.h"

int main(int argc, char **argv) {
    static const vqxdnt_engine_t engine = {vqxs_open, vqxs_close, vqxs_get_error};
    return vqxdnt_main(argc, argv, &engine);
}
