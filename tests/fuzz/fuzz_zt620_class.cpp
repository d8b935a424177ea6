// The ZT620 controller classes with what comes from outside: a controller line whose bytes are
// the input's (identification, state, log answers through the model's driver into the class's
// poll and log writer), and a client command of the model's table with the input's parameter
// bytes (its total length and record, the firmware image, the averages' count, the
// self-tuning records, a log range) and the caller's rights.
//
// Input: byte 0 the model (ZT620A, ZT620C, ZT620D, ZT620E by byte % 4), byte 1 the command
// (an index into the codes of the tables, or none), byte 2 the caller's rights, bytes 3-4 the
// parameter bytes' count (little-endian, cut to what is left), the parameter bytes, then what
// the line delivers, in order, to two polls and the command.
//
// Checked: nothing crashes, reads out of bounds or leaks; the poll and the command answer
// codes; the device's record keeps its size.
#include <cstdint>
#include <memory>
#include <string>

#include "common/comm/comm.h"
#include "common/fifo.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/zt62x_controller.h"
#include "device_command.h"
#include "fuzz.h"
#include "fuzz_channel.h"

namespace {

const comm_transport_t fuzz_zt620_class_transport = {
    .prefix = "fuzzzt620c:",
    .read_ex = fuzz::channel_read,
    .write_ex = fuzz::channel_write,
    .flush = fuzz::channel_flush,
    .control = fuzz::channel_control,
};

struct fuzz_zt620_world {
    comm_device_t line;
    access_queue_t queue{};
    access_request_t node{};
    std::unique_ptr<vqxs::device> devices[4];
};

fuzz_zt620_world &fuzz_zt620_world_get() {
    static fuzz_zt620_world *world = [] {
        auto *w = new fuzz_zt620_world;
        fuzz::open_channel(&w->line, &fuzz_zt620_class_transport, "fuzzzt620c:x", true);
        FUZZ_CHECK(access_queue_init(&w->queue) == 0);
        FUZZ_CHECK(access_request_init(&w->node) == 0);
        // The log writer runs on a data cache; the measurements go nowhere.
        vqxdb_global_init();
        vqxdb_open(vqxs_db_main(), "fake:", 0, nullptr, 0);
        vqxs_device_set_data_writer([](vqxdb_t *, const char *, const char *, const void *) { return 0; });
        const struct {
            vqxs_device_query_t query;
            const char *type;
        } models[4] = {{zt620a_device_query, "ZT620A"},
                       {zt620c_device_query, "ZT620C"},
                       {zt620d_device_query, "ZT620D"},
                       {zt620e_device_query, "ZT620E"}};
        for (int i = 0; i < 4; ++i) {
            auto d = std::make_unique<vqxs::device>(models[i].query, uint32_t(i + 1), nullptr,
                                                    nullptr, nullptr, models[i].type, models[i].type);
            vqxs_device_attach_t attach{};
            attach.comm = &w->line;
            attach.queue = &w->queue;
            attach.node = &w->node;
            d->attach(&attach);
            cfg_node_t tree;
            cfg_init(&tree);
            cfg_set_int_at(&tree, "device/1", "address", i + 1);
            vqxs_device_config_t config{models[i].type, &tree, "device/1", &w->line, "fuzzzt620c:x"};
            FUZZ_CHECK(d->query(VQXS_QUERY_CONFIG, &config) == 0);
            cfg_destroy(&tree);
            d->auto_log_read = 1;
            d->auto_sync_clock = 1;
            static_cast<zt620_comm_t *>(d->driver_ctx)->attempts = 1;
            w->devices[i] = std::move(d);
        }
        return w;
    }();
    return *world;
}

const int32_t k_fuzz_zt620_codes[] = {5, 6, 7, 8, 9, 10, 11, 12, 14, 1000, 1001, 1002, 13};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_zt620_world &w = fuzz_zt620_world_get();
    fuzz::reader in(data, size);
    vqxs::device &d = *w.devices[in.u8() % 4];
    const uint8_t choice = in.u8();
    const uint8_t rights = in.u8();
    size_t count = size_t(in.u8()) | size_t(in.u8()) << 8;
    if (count > in.left()) count = in.left();
    std::string parameters(reinterpret_cast<const char *>(in.data()), count);
    fuzz::reader line(in.data() + count, in.left() - count);
    fuzz::channel_in.at = line.data();
    fuzz::channel_in.left = line.left();

    const uint32_t data_size = d.data_size();
    for (int i = 0; i < 2; ++i) {
        vqxs_device_poll_t poll{};
        poll.queue = &w.queue;
        poll.node = &w.node;
        poll.comm = &w.line;
        vqxs_device_request_init(&poll.request, &d, 0, nullptr, nullptr);
        d.query(VQXS_QUERY_POLL, &poll);
    }
    const size_t codes = sizeof k_fuzz_zt620_codes / sizeof k_fuzz_zt620_codes[0];
    if (choice < codes) {
        fuzz::device_command c(k_fuzz_zt620_codes[choice], rights, parameters);
        c.command.queue = &w.queue;
        c.command.node = &w.node;
        d.query(VQXS_QUERY_COMMAND, &c.command);
    }
    FUZZ_CHECK(d.data_size() == data_size);
    return 0;
}
