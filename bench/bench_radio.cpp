// Radio base station, ours beside libmodbus in the same run (run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 so the pair
// interleaves): one READ_ALL of a direct node (function 68, RTU at 115200 baud on a socat
// pseudo-terminal pair) from the base-station emulator on the other end,
// - through the radio core: the frame, the Modbus driver on a "serial:" channel, the bus lock of
//   the radio channel and every answer check;
// - as the same request PDU through libmodbus's modbus_send_raw_request, the answer read from
//   libmodbus's descriptor (modbus_receive_confirmation cannot frame a function-68 answer; see
//   bench_radio_receive).
// Each side opens its own line and emulator; the emulator ends a function-68 request when the
// line has been silent for 20 ms on both sides alike.
#include "bench_comm.h"
#include "common/comm/comm.h"
#include "modbus/modbus.h"
#include "pty_pair.h"
#include "radio/radio_core.h"
#include "radio_base_emu.h"

#include <benchmark/benchmark.h>
// libmodbus by its own folder: "modbus/modbus.h" above is the driver's header.
#include <modbus.h>

#include <poll.h>
#include <unistd.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int k_radio_baud = 115200;
constexpr uint16_t k_radio_node = 0x0042;

// A pty pair with the emulator (one direct node with a READ_ALL payload) on its second end.
struct bench_radio_line {
    vqx_test::pty_pair pair;
    radio_base_emu::base base;
    std::unique_ptr<radio_base_emu::server> server;
    bool ok = false;

    bench_radio_line() {
        if (!pair.ok()) return;
        radio_base_emu::node &n = base.nodes[k_radio_node];
        n.read_all.assign(36, 0);
        n.read_all[0] = 1; // a temperature node
        n.read_all[1] = 3; // firmware 0.03
        n.read_all[4] = 250;
        server = std::make_unique<radio_base_emu::server>(base);
        ok = server->start_rtu(pair.second(), k_radio_baud, 'E') == 0;
    }
};

void bench_radio_library() {
    static std::once_flag once;
    std::call_once(once, [] {
        bench_comm::library_once();
        comm_device_register_transport(&comm_transport_serial);
    });
}

void BM_RadioReadAll_Core(benchmark::State &state) {
    bench_radio_library();
    bench_radio_line line;
    if (!line.ok) {
        state.SkipWithError("pty pair or emulator failed");
        return;
    }
    const std::string path = "serial:" + line.pair.first() + ":" + std::to_string(k_radio_baud);
    comm_device_t ch;
    comm_device_init(&ch);
    radio_ctx_t ctx{};
    const dev_driver_open_t open{&ch, path.c_str(), nullptr};
    if (radio_core_init(&ctx, RADIO_FAMILY_ZT516) != 0 ||
        comm_device_create(&ch, path.c_str()) != 0 || radio_core_open(&ctx, &open) != 0 ||
        comm_device_open(&ch, path.c_str(), 0) != 0) {
        state.SkipWithError("radio core open failed");
    } else {
        radio_node_t *n = radio_node_get(&ctx, k_radio_node);
        n->online = true;
        n->attempts = RADIO_ATTEMPTS_OK;
        for (auto _ : state) {
            radio_answer_t a{};
            if (radio_node_command(&ctx, k_radio_node, RADIO_CMD_READ_ALL, nullptr, 0, false,
                                   &a) != 0) {
                state.SkipWithError("READ_ALL failed");
                break;
            }
            benchmark::DoNotOptimize(a.payload_length);
        }
    }
    radio_core_fini(&ctx);
    comm_device_destroy(&ch);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RadioReadAll_Core)->UseRealTime();

// The READ_ALL request as the radio core frames it: unit 0, function 68, the answer wait, the
// frame's length and the frame (the CRC is libmodbus's).
std::vector<uint8_t> bench_radio_request() {
    radio_addr_t a{};
    a.node = k_radio_node;
    a.own = 0x0519;
    a.direct = true;
    uint8_t frame[RADIO_FRAME_MAX];
    const size_t n = radio_frame_encode(&a, frame, sizeof frame,
                                        radio_command_kind(RADIO_CMD_READ_ALL, RADIO_FAMILY_ZT516),
                                        nullptr, 0, false, false);
    std::vector<uint8_t> req{RADIO_UNIT, RADIO_FN_TRANSACT,
                             static_cast<uint8_t>(radio_wake_wait_ms(0) / 100),
                             static_cast<uint8_t>(n)};
    req.insert(req.end(), frame, frame + n);
    return req;
}

// The whole answer ADU: unit, function, 47 data bytes, CRC.
constexpr size_t k_radio_adu = 2 + 47 + 2;

// libmodbus 3.1.6's modbus_receive_confirmation reads a function it does not know as one byte
// after the function code and the CRC, so it reports a function-68 answer as "Invalid CRC"
// after 5 bytes. The answer is read here from libmodbus's descriptor instead: `length` bytes,
// within 2 s (poll), checked by libmodbus's own rule of unit and function.
bool bench_radio_receive(int fd, uint8_t *out, size_t length) {
    size_t got = 0;
    for (int i = 0; i < 200 && got < length; ++i) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = read(fd, out + got, length - got);
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return got == length && out[0] == RADIO_UNIT && out[1] == RADIO_FN_TRANSACT;
}

void BM_RadioReadAll_Libmodbus(benchmark::State &state) {
    bench_radio_line line;
    if (!line.ok) {
        state.SkipWithError("pty pair or emulator failed");
        return;
    }
    modbus_t *ctx = modbus_new_rtu(line.pair.first().c_str(), k_radio_baud, 'E', 8, 1);
    if (ctx == nullptr || modbus_connect(ctx) != 0) {
        state.SkipWithError("libmodbus connect failed");
    } else {
        modbus_set_response_timeout(ctx, 2, 0);
        const std::vector<uint8_t> req = bench_radio_request();
        uint8_t answer[MODBUS_RTU_MAX_ADU_LENGTH];
        for (auto _ : state) {
            if (modbus_send_raw_request(ctx, req.data(), static_cast<int>(req.size())) < 0 ||
                !bench_radio_receive(modbus_get_socket(ctx), answer, k_radio_adu)) {
                state.SkipWithError("raw READ_ALL failed");
                break;
            }
            benchmark::DoNotOptimize(answer[2]);
        }
        modbus_close(ctx);
    }
    if (ctx != nullptr) modbus_free(ctx);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RadioReadAll_Libmodbus)->UseRealTime();

} // namespace
