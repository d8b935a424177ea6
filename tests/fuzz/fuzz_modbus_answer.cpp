// Answers to the Modbus master: RTU frames read byte by byte, MBAP frames over TCP and UDP,
// through the requests that check what they receive (registers, typed values, coils, device
// identification, file records, raw transactions of every answer shape).
//
// Input: byte 0 the mode (0 RTU, 1 RTU with large frames, 2 TCP, 3 UDP, 4 RTU over a network),
// byte 1 the request, byte 2 a parameter of the request (count, shape, object id), byte 3 the
// attempts (1..4); the rest is what the channel delivers, in order, across the attempts.
#include <cstdint>
#include <cstring>

#include "common/comm/comm.h"
#include "common/sys/time.h"
#include "fuzz.h"
#include "fuzz_channel.h"
#include "modbus/modbus.h"

namespace {

const comm_transport_t fuzz_modbus_transport = {
    .prefix = "fuzzmb:",
    .read_ex = fuzz::channel_read,
    .write_ex = fuzz::channel_write,
    .flush = fuzz::channel_flush,
    .control = fuzz::channel_control,
};

comm_device_t *fuzz_modbus_channel() {
    static comm_device_t dev;
    static comm_device_t *const open =
        fuzz::open_channel(&dev, &fuzz_modbus_transport, "fuzzmb:x", true);
    return open;
}

template <class K, class... A> int fuzz_modbus_call(void *ctx, A... records) {
    return dev_request_run<K>(modbus_driver, ctx, records...);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    comm_device_t *dev = fuzz_modbus_channel();
    fuzz::reader in(data, size);
    const uint8_t mode = in.u8() % 5;
    const uint8_t request = in.u8();
    const uint8_t param = in.u8();
    uint32_t attempts = in.u8() % 4 + 1;
    fuzz::channel_in.at = in.data();
    fuzz::channel_in.left = in.left();

    modbus_ctx_t ctx{};
    static const char *const paths[] = {"serial:x", "serial:x", "tcp:x", "udp:x", "serial:x"};
    dev_driver_open_t o{dev, paths[mode], modbus_open_param(1)};
    FUZZ_CHECK(modbus_open(&ctx, &o) == 0);
    uint8_t on = 1;
    if (mode == 1) fuzz_modbus_call<modbus_set_large_frames_request>(&ctx, &on);
    if (mode == 4) fuzz_modbus_call<modbus_set_rtu_over_network_request>(&ctx);
    fuzz_modbus_call<modbus_set_attempts_request>(&ctx, &attempts);

    int r = 0;
    switch (request % 8) {
    case 0: {
        modbus_range_t range{0, uint16_t(param % MODBUS_READ_REGISTERS_MAX + 1)};
        modbus_block_t block{};
        r = fuzz_modbus_call<modbus_read_holding_registers_request>(&ctx, &range, &block);
        if (r == 0) FUZZ_CHECK(block.count == range.count);
        break;
    }
    case 1: {
        modbus_value_t v{0, uint32_t(param % 5), uint32_t(param % 7 + 1), {}}, out{};
        r = fuzz_modbus_call<modbus_read_input_value_request>(&ctx, &v, &out);
        break;
    }
    case 2: {
        modbus_range_t range{0, uint16_t(param * 4 + 1)};
        modbus_coils_t coils{};
        r = fuzz_modbus_call<modbus_read_coils_request>(&ctx, &range, &coils);
        if (r == 0) FUZZ_CHECK(coils.count <= MODBUS_READ_COILS_MAX);
        break;
    }
    case 3: {
        modbus_device_id_t id{};
        r = fuzz_modbus_call<modbus_read_device_id_request>(&ctx, &id);
        if (r == 0)
            FUZZ_CHECK(strlen(id.vendor) < sizeof id.vendor && strlen(id.product) < sizeof id.product &&
                       strlen(id.revision) < sizeof id.revision);
        break;
    }
    case 4: {
        modbus_device_id_object_t obj{};
        r = fuzz_modbus_call<modbus_read_device_id_object_request>(&ctx, &param, &obj);
        break;
    }
    case 5: {
        modbus_file_record_t file{1, 2, uint16_t(param % MODBUS_FILE_RECORD_MAX + 1), {}};
        r = fuzz_modbus_call<modbus_read_file_record_request>(&ctx, &file, &file);
        break;
    }
    case 6: {
        modbus_value_t v{0, 0, MODBUS_TYPE_U32, {}};
        v.value.u32 = 0x12345678;
        r = fuzz_modbus_call<modbus_write_value_request>(&ctx, &v);
        break;
    }
    default: {
        static const uint32_t shapes[] = {MODBUS_ANS_COUNT8, MODBUS_ANS_UNTIL_SILENCE,
                                          MODBUS_ANS_COUNT16, MODBUS_ANS_LEN_AT_2, 0, 4};
        static uint8_t answer[MODBUS_DATA_MAX];
        uint32_t length = shapes[param % 6];
        const uint8_t req[2] = {1, 2};
        modbus_raw_t raw{0x41, req, sizeof req, answer, &length, MODBUS_EXPECT_ANY, 0, 0};
        r = fuzz_modbus_call<modbus_transact_request>(&ctx, &raw);
        if (r == 0) FUZZ_CHECK(length <= MODBUS_DATA_MAX);
        break;
    }
    }
    FUZZ_CHECK(r == 0 || r == SYS_ERROR_INVALID_DATA || r == SYS_ERROR_TIMEOUT ||
               r == MODBUS_E_EXCEPTION || r == SYS_ERROR_INVALID_PARAMETER);
    return 0;
}
