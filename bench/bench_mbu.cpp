// The configurable Modbus device class beside libmodbus in the same run (run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 so the pairs
// interleave): one poll of 1,000 holding registers (unsigned 16-bit, addresses 0..999) from the
// libmodbus slave on loopback Modbus TCP. The class reads them in its blocks of at most 125
// registers (eight requests) through the Modbus driver and the path's access queue, converts,
// stores and publishes every value; libmodbus's own client reads the same eight blocks. The
// ratio is the cost of the class, the driver and the channel layer per poll.
#include "bench_comm.h"
#include "common/cfg.h"
#include "common/comm/comm.h"
#include "common/comm/inet.h"
#include "common/fifo.h"
#include "devices/device.h"
#include "devices/modbus_universal.h"
#include "modbus/modbus.h"
#include "modbus_slave.h"

#include <benchmark/benchmark.h>
// libmodbus by its own folder: "modbus/modbus.h" above is the driver's header.
#include <modbus.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>

namespace {

constexpr int k_mbu_registers = 1000;

vqx_test::modbus_slave &bench_mbu_slave() {
    static vqx_test::modbus_slave slave(1);
    static std::once_flag once;
    std::call_once(once, [] {
        for (int a = 0; a < k_mbu_registers; a++) slave.set_holding(a, uint16_t(a * 7));
        slave.start_tcp();
    });
    return slave;
}

void bench_mbu_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        bench_comm::library_once();
        (void)inet_path_kind("tcp/", nullptr); // links the module in, so its row is present
        comm_device_register_transport(&comm_transport_inet);
    });
}

// A MODBUS_UNIVERSAL device on the slave, wired as a comm group wires it: its channel, the
// path's access queue and the group's access request.
class bench_mbu_device {
  public:
    bench_mbu_device() {
        bench_mbu_library();
        path_ = "inet:tcp/127.0.0.1/" + std::to_string(bench_mbu_slave().port());
        cfg_init(&tree_);
        comm_device_init(&comm_);
        if (access_queue_init(&queue_) != 0 || access_request_init(&node_) != 0) return;
        set("modbus_address", "1");
        set("modbus_record_count", std::to_string(k_mbu_registers));
        for (int n = 0; n < k_mbu_registers; ++n) {
            const std::string s = std::to_string(n);
            set("modbus_name" + s, "R" + s);
            set("modbus_reg" + s, s);
            set("modbus_read_code" + s, "1");
            set("modbus_type" + s, "3");
        }
        if (comm_device_create(&comm_, path_.c_str()) != 0) return;
        device_ = std::make_unique<vqxs::device>(modbus_universal_device_query, 1, nullptr,
                                                 nullptr, nullptr, "Bench", "MODBUS_UNIVERSAL");
        vqxs_device_attach_t attach{};
        attach.comm = &comm_;
        attach.queue = &queue_;
        attach.node = &node_;
        device_->attach(&attach);
        vqxs_device_config_t config{"MODBUS_UNIVERSAL", &tree_, "device/1", &comm_,
                                    path_.c_str()};
        if (device_->query(VQXS_QUERY_CONFIG, &config) != 0) return;
        if (comm_device_open(&comm_, path_.c_str(), 0) != 0) return;
        uint32_t timeout = 2000;
        vqxs_device_request_t request{};
        vqxs_device_request_init(&request, device_.get(), 0, nullptr, nullptr);
        vqxs_device_request_set(&request, dev_request_make<modbus_set_timeout_request>(&timeout));
        ok_ = vqxs_device_call(device_.get(), &request) == 0;
    }
    ~bench_mbu_device() {
        if (device_ != nullptr) {
            device_->query(VQXS_QUERY_STOP, nullptr);
            device_->close_driver();
        }
        device_.reset();
        comm_device_destroy(&comm_);
        cfg_destroy(&tree_);
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
    }
    bool ok() const { return ok_; }
    // One poll as the group's thread asks it.
    int poll() {
        vqxs_device_poll_t p{};
        p.queue = &queue_;
        p.node = &node_;
        p.comm = &comm_;
        vqxs_device_request_init(&p.request, device_.get(), 0, nullptr, nullptr);
        return device_->query(VQXS_QUERY_POLL, &p);
    }

  private:
    void set(const std::string &key, const std::string &value) {
        cfg_set_string_at(&tree_, "device/1", key.c_str(), value.c_str());
    }
    std::string path_;
    cfg_node_t tree_;
    comm_device_t comm_;
    access_queue_t queue_{};
    access_request_t node_{};
    std::unique_ptr<vqxs::device> device_;
    bool ok_ = false;
};

void BM_MbuPoll1000_Class(benchmark::State &state) {
    bench_mbu_device device;
    if (!device.ok()) {
        state.SkipWithError("device set-up failed");
        return;
    }
    for (auto _ : state) {
        if (device.poll() != 0) {
            state.SkipWithError("poll failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * k_mbu_registers);
}
BENCHMARK(BM_MbuPoll1000_Class)->UseRealTime();

// libmodbus's client: the same blocks of 125 registers as the class's plan.
void BM_MbuPoll1000_Libmodbus(benchmark::State &state) {
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", bench_mbu_slave().port());
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        state.SkipWithError("libmodbus connect failed");
    } else {
        modbus_set_slave(ctx, 1);
        modbus_set_response_timeout(ctx, 2, 0);
        uint16_t regs[MBU_MAX_BLOCK_REGISTERS];
        for (auto _ : state) {
            for (int start = 0; start < k_mbu_registers; start += MBU_MAX_BLOCK_REGISTERS) {
                const int count = std::min(MBU_MAX_BLOCK_REGISTERS, k_mbu_registers - start);
                if (modbus_read_registers(ctx, start, count, regs) != count) {
                    state.SkipWithError("read failed");
                    break;
                }
                benchmark::DoNotOptimize(regs[count - 1]);
            }
        }
        modbus_close(ctx);
    }
    if (ctx != nullptr) modbus_free(ctx);
    state.SetItemsProcessed(state.iterations() * k_mbu_registers);
}
BENCHMARK(BM_MbuPoll1000_Libmodbus)->UseRealTime();

} // namespace
