// Modbus TCP reads of 10 holding registers from the libmodbus slave on loopback: through the
// Modbus driver on an "inet:" channel, beside libmodbus's own client doing the same in the
// same run. The ratio of the two rates is the cost of the driver and the channel layer.
#include "common/comm/comm.h"
#include "common/comm/inet.h"
#include "modbus/modbus.h"
#include "modbus_slave.h"

#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <mutex>
#include <string>

namespace {

constexpr int k_registers = 10;

vqx_test::modbus_slave &bench_modbus_slave() {
    static vqx_test::modbus_slave slave(1);
    static std::once_flag once;
    std::call_once(once, [] {
        for (int a = 0; a < k_registers; a++) slave.set_holding(a, uint16_t(a * 11));
        slave.start_tcp();
    });
    return slave;
}

void bench_modbus_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        comm_device_library_init();
        (void)inet_path_kind("tcp/", nullptr); // links the module in, so its row is present
        comm_device_register_transport(&comm_transport_inet);
    });
}

void BM_ModbusTcpRead10_Driver(benchmark::State &state) {
    bench_modbus_library();
    const std::string path = "inet:tcp/127.0.0.1/" + std::to_string(bench_modbus_slave().port());
    comm_device_t ch;
    comm_device_init(&ch);
    void *ctx = nullptr;
    dev_driver_open_t open{&ch, path.c_str(), modbus_open_param(1)};
    if (comm_device_create(&ch, path.c_str()) != 0 ||
        driver_object_create(&ctx, &modbus_driver) != 0 || modbus_open(ctx, &open) != 0 ||
        comm_device_open(&ch, path.c_str(), 0) != 0) {
        state.SkipWithError("driver open failed");
    } else {
        modbus_range_t range{0, k_registers};
        modbus_block_t block{};
        dev_driver_request_t r{MODBUS_READ_HOLDING_REGISTERS, &range, &block, nullptr, nullptr,
                               nullptr};
        for (auto _ : state) {
            if (modbus_call(ctx, &r) != 0) {
                state.SkipWithError("read failed");
                break;
            }
            benchmark::DoNotOptimize(block.values[9]);
        }
    }
    driver_object_destroy(&ctx, &modbus_driver);
    comm_device_destroy(&ch);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModbusTcpRead10_Driver)->UseRealTime();

void BM_ModbusTcpRead10_Libmodbus(benchmark::State &state) {
    modbus_t *ctx = modbus_new_tcp("127.0.0.1", bench_modbus_slave().port());
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        state.SkipWithError("libmodbus connect failed");
    } else {
        modbus_set_slave(ctx, 1);
        uint16_t regs[k_registers];
        for (auto _ : state) {
            if (modbus_read_registers(ctx, 0, k_registers, regs) != k_registers) {
                state.SkipWithError("read failed");
                break;
            }
            benchmark::DoNotOptimize(regs[9]);
        }
        modbus_close(ctx);
    }
    if (ctx != nullptr) modbus_free(ctx);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ModbusTcpRead10_Libmodbus)->UseRealTime();

} // namespace
