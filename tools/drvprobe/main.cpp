// drvprobe: one request of one driver on a channel path (see drvprobe.h).
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <cstdlib>
#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/error.h"
#include "drvprobe.h"
#include "tool_common.h"

namespace {

int drvprobe_usage() {
    fprintf(stderr, "usage: drvprobe <driver> <address> <word...>\n" TOOL_ADDRESS_HELP
                    "  examples: drvprobe k480 demo:k480 read\n"
                    "            drvprobe modbus 192.168.1.20:502 read-input 0 2\n"
                    "            drvprobe modbus inet:tcp/192.168.1.20/502 unit=1 read-input 0 2\n");
    for (const drvprobe_row_t *const *row = drvprobe_rows; *row != nullptr; row++)
        fprintf(stderr, "%s:\n%s", (*row)->name, (*row)->usage);
    return 2;
}

int drvprobe_fail(const char *what, const char *path, int code) {
    char shown[512];
    comm_path_for_log(path, shown, sizeof shown);
    fprintf(stderr, "drvprobe: %s <%s>: %s\n", what, shown, tool_code_text(code).c_str());
    // The exit status carries the low byte of the code; a code whose low byte is 0 gives 1.
    return (code & 0xFF) != 0 ? (code & 0xFF) : 1;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) return drvprobe_usage();
    const drvprobe_row_t *row = nullptr;
    for (const drvprobe_row_t *const *r = drvprobe_rows; *r != nullptr; r++)
        if (strcmp((*r)->name, argv[1]) == 0) row = *r;
    if (row == nullptr) {
        fprintf(stderr, "drvprobe: unknown driver \"%s\"\n", argv[1]);
        return drvprobe_usage();
    }
    std::string channel_path, error;
    if (!tool_channel_path(argv[2], &channel_path, &error)) {
        fprintf(stderr, "drvprobe: %s\n", error.c_str());
        return drvprobe_usage();
    }
    const char *path = channel_path.c_str();
    drvprobe_request_t request;
    request.path = path;
    if (row->parse(argc - 3, argv + 3, &request, &error) != 0) {
        fprintf(stderr, "drvprobe: %s\n", error.c_str());
        return drvprobe_usage();
    }
    if (!request.notice.empty()) fprintf(stderr, "drvprobe: %s\n", request.notice.c_str());
    int rc = comm_device_library_init();
    if (rc == 0) rc = comm_register_standard_transports();
    if (rc != 0) return drvprobe_fail("channel library", path, rc);

    comm_device_t dev;
    comm_device_init(&dev);
    rc = comm_device_create(&dev, path);
    if (rc != 0) return drvprobe_fail("channel create", path, rc);
    void *context = nullptr;
    rc = driver_object_create(&context, row->driver);
    int status = 0;
    if (rc != 0) {
        status = drvprobe_fail("driver create", path, rc);
    } else {
        // The driver opens before the channel, as a device's does, so that the open handlers
        // it installs (the path rules of a protocol) take part in the channel's open.
        dev_driver_open_t open{&dev, request.open_path != nullptr ? request.open_path : path,
                               request.open_param};
        rc = row->driver->open != nullptr ? row->driver->open(context, &open) : 0;
        if (rc != 0 && rc != SYS_ERROR_NOT_SUPPORTED) {
            status = drvprobe_fail("driver open", path, rc);
        } else if ((rc = comm_device_open(&dev, path, 0)) != 0) {
            status = drvprobe_fail("channel open", path, rc);
        } else {
            rc = row->prepare != nullptr ? row->prepare(context, &request) : 0;
            if (rc == 0) {
                dev_driver_request_t call = drvprobe_call_record(request);
                rc = row->driver->call != nullptr ? row->driver->call(context, &call)
                                                  : SYS_ERROR_INVALID_PARAMETER;
            }
            if (rc == 0)
                row->print(&request, stdout);
            else
                status = drvprobe_fail("request", path, rc);
            if (row->driver->close != nullptr) row->driver->close(context);
        }
    }
    driver_object_destroy(&context, row->driver);
    comm_device_destroy(&dev);
    comm_device_library_cleanup();
    return status;
}
