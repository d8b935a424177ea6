// The frames a VIV2UDO proxy server sends to the engine (function 104: announcement answers,
// open states, serial bytes, modem information, keep-alives, collision reports), served by a
// proxy channel that is created but not connected, with two registered modems.
//
// Input: whole frames one after another, each cut by its own header. Checked: every frame is
// served without reading outside it; a modem's proxy index is 0xFFFF or one byte; collision
// counts stay 0 or 2 to 4.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/comm/comm.h"
#include "core/viv2udo_proxy.h"
#include "fuzz.h"
#include "viv2udo/viv2udo_modem.h"

namespace {

bool viv2udo_proxy_fuzz_ready = false;

void viv2udo_proxy_fuzz_start() {
    if (viv2udo_proxy_fuzz_ready) return;
    comm_device_library_init();
    comm_device_register_transport(&vqxs_transport_viv2udo_proxy);
    viv2udo_proxy_fuzz_ready = true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    viv2udo_proxy_fuzz_start();
    comm_device_t channel;
    comm_device_init(&channel);
    if (comm_device_create(&channel, "gprs_viv2udo_proxy:tcp/127.0.0.1/1") != 0) return 0;
    viv2udo_modem_t modems[2];
    std::memcpy(modems[0].identity, "GW1", 3);
    std::memcpy(modems[1].identity, "GW2", 3);
    for (auto &m : modems) comm_device_control(&channel, 4, sizeof m, &m);
    size_t at = 0;
    for (int frames = 0; frames < 64 && size - at >= VIV2UDO_HEADER_SIZE; ++frames) {
        uint32_t rest = viv2udo_frame_rest(data + at);
        if (rest == 0 || size - at - VIV2UDO_HEADER_SIZE < rest) break;
        std::vector<uint8_t> frame(data + at, data + at + VIV2UDO_HEADER_SIZE + rest);
        at += frame.size();
        vqxs_viv2udo_proxy_serve(&channel, frame.data(), frame.size());
        for (auto &m : modems) {
            FUZZ_CHECK(m.proxy_index == 0xFFFF || m.proxy_index <= 0xFF);
            FUZZ_CHECK(m.collision[8] == 0 || (m.collision[8] >= 2 && m.collision[8] <= 4));
            FUZZ_CHECK(m.collision[9] == 0 || (m.collision[9] >= 2 && m.collision[9] <= 4));
            FUZZ_CHECK(m.proxy_info[64] == 0);
        }
    }
    for (auto &m : modems) comm_device_control(&channel, 5, 16, m.identity);
    comm_device_destroy(&channel);
    return 0;
}
