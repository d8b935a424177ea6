/*
 * Two device classes for tests: one answers polls from a per-device script, the other makes a real
 * exchange on its line. device_test_classes_register makes both known to the registry, and
 * device_test_set_script loads results for a device name. Each poll adds the device's name to one
 * shared list, so the list shows the order across both classes. A poll result becomes the device's
 * status through device_test_status_of. Scripts and records are global and last until
 * device_test_reset, so a test that skips it sees the previous test's entries.
 */
#include "support_test_class.h"

#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include "common/comm/comm.h"
#include "devices/device_status.h"
#include "devices/registry.h"

namespace vqx_test {

namespace {

// Keyed by device name, not by device object: two devices of the same name draw from one queue of
// results.
struct test_class_state {
    std::deque<int> results;
    uint32_t interval_ms = 1000;
    uint8_t poll_after_call = 0;
};

// Guards the script map and both record lists, which polling threads and the test's own thread may
// use at once.
std::mutex g_test_class_mutex;
std::map<std::string, test_class_state> g_test_class_scripts;
std::vector<std::string> g_test_class_polls;
std::vector<std::string> g_test_class_comm_stops;

int test_class_match(void *arg, const char *keyword) {
    auto *match = static_cast<vqxs_device_match_t *>(arg);
    return match != nullptr && match->type != nullptr && strcmp(match->type, keyword) == 0;
}

int test_class_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return test_class_match(arg, "GROUP_TEST");
    case VQXS_QUERY_DESCRIPTOR:
        return 0;
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        int result = 0;
        {
            std::lock_guard<std::mutex> hold(g_test_class_mutex);
            g_test_class_polls.emplace_back(device->name);
            // A device without a script gets an entry with the defaults here: result 0, next poll
            // after 1000 ms.
            test_class_state &state = g_test_class_scripts[device->name];
            // Each poll uses up one result, and an empty queue means 0. With results {5, 0} the
            // first poll returns 5 and all later ones 0.
            if (!state.results.empty()) {
                result = state.results.front();
                state.results.pop_front();
            }
            poll->interval_ms = state.interval_ms;
            poll->poll_after_call = state.poll_after_call;
        }
        // Called after the lock is released, so the mutex is never held while device code runs.
        vqxs_device_set_status(device, device_test_status_of(result), nullptr);
        return result;
    }
    case VQXS_QUERY_COMM_STOP: {
        std::lock_guard<std::mutex> hold(g_test_class_mutex);
        g_test_class_comm_stops.emplace_back(device->name);
        return 0;
    }
    default:
        return 0x30000025;
    }
}

// ---- the serial class ----

struct test_serial_context {
    comm_device_t *comm;
};

int test_serial_open(void *ctx, const dev_driver_open_t *open) {
    static_cast<test_serial_context *>(ctx)->comm = open->comm;
    return 0;
}

// One exchange: "PING\n" out, "PONG\n" back within 500 ms.
int test_serial_call(void *ctx, dev_driver_request_t *) {
    comm_device_t *comm = static_cast<test_serial_context *>(ctx)->comm;
    if (comm == nullptr) return 0x20000002;
    comm_device_flush(comm);
    uint32_t length = 5;
    int r = comm_device_write(comm, &length, "PING\n", 500);
    if (r != 0) return r;
    char answer[16] = {};
    uint32_t got = 0;
    // Bounded: at most sizeof answer - 1 reads, each with its own time-out.
    while (got < sizeof answer - 1) {
        // One byte per read, so nothing after the newline is consumed. "PONG\n" takes five reads,
        // and the zeroed array leaves answer[5] as the terminator.
        uint32_t n = 1;
        r = comm_device_read(comm, &n, answer + got, 500);
        if (r != 0) return r;
        // A read that succeeds with no byte counts as a failure; otherwise the loop would not
        // advance.
        if (n == 0) return 1460;
        if (answer[got++] == '\n') break;
    }
    // The match is exact: "PONG\r\n", or 15 bytes without a newline, gives 13.
    return strcmp(answer, "PONG\n") == 0 ? 0 : 13;
}

const dev_driver_t k_test_serial_driver = {
    .name = "",
    .context_size = sizeof(test_serial_context),
    .open = test_serial_open,
    .call = test_serial_call,
};

int test_serial_query(vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH:
        return test_class_match(arg, "GROUP_TEST_SERIAL");
    case VQXS_QUERY_DESCRIPTOR:
        static_cast<vqxs_device_class_info_t *>(arg)->driver = &k_test_serial_driver;
        return 0;
    case VQXS_QUERY_POLL: {
        auto *poll = static_cast<vqxs_device_poll_t *>(arg);
        // Works on a copy, so the poll's own request keeps its code.
        vqxs_device_request_t request = poll->request;
        request.code = 1;
        // The exchange can wait on the line, so it runs before the mutex is taken. The poll is
        // recorded afterwards, also when the exchange failed.
        int result = vqxs_device_call(device, &request);
        {
            std::lock_guard<std::mutex> hold(g_test_class_mutex);
            g_test_class_polls.emplace_back(device->name);
        }
        vqxs_device_set_status(device, device_test_status_of(result), nullptr);
        poll->interval_ms = 1000;
        return result;
    }
    default:
        return 0x30000025;
    }
}

const vqxs_device_class_t k_test_class_row = {"GROUP_TEST", test_class_query};
const vqxs_device_class_t k_test_serial_row = {"GROUP_TEST_SERIAL", test_serial_query};

} // namespace

void device_test_classes_register() {
    vqxs_device_class_register_test(&k_test_class_row);
    vqxs_device_class_register_test(&k_test_serial_row);
}

void device_test_set_script(const std::string &name, const device_test_script &script) {
    std::lock_guard<std::mutex> hold(g_test_class_mutex);
    test_class_state &state = g_test_class_scripts[name];
    // Replaces results not yet used instead of adding to them; recorded polls stay.
    state.results.assign(script.results.begin(), script.results.end());
    state.interval_ms = script.interval_ms;
    state.poll_after_call = script.poll_after_call;
}

// The classes stay registered, and a device polled after this starts again from the default
// script.
void device_test_reset() {
    std::lock_guard<std::mutex> hold(g_test_class_mutex);
    g_test_class_scripts.clear();
    g_test_class_polls.clear();
    g_test_class_comm_stops.clear();
}

std::vector<std::string> device_test_polls() {
    std::lock_guard<std::mutex> hold(g_test_class_mutex);
    return g_test_class_polls;
}

std::vector<std::string> device_test_comm_stops() {
    std::lock_guard<std::mutex> hold(g_test_class_mutex);
    return g_test_class_comm_stops;
}

// Codes not listed, such as 13 and 1460 from the serial exchange, become VQXS_DEVICE_STATUS_OTHER.
uint32_t device_test_status_of(int result) {
    switch (result) {
    case 0:
        return VQXS_DEVICE_STATUS_OK;
    case 0x3000000e:
        return VQXS_DEVICE_STATUS_ACCESS_DENIED;
    case 0x30000012:
        return VQXS_DEVICE_STATUS_TIMEOUT;
    case 0x30000013:
        return VQXS_DEVICE_STATUS_DATA_ERROR;
    case 0x30000014:
        return VQXS_DEVICE_STATUS_FAILURE;
    case 0x30000015:
        return VQXS_DEVICE_STATUS_ESTABLISHING;
    case 0x3000001b:
        return VQXS_DEVICE_STATUS_IO_ERROR;
    default:
        return VQXS_DEVICE_STATUS_OTHER;
    }
}

} // namespace vqx_test
