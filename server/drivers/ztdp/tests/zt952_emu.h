// A ZT952 meter emulated in the test process: a "usb:" transport row whose writes are the
// driver's ztdp requests and whose reads give the meter's answers. No USB device can be
// emulated on a build machine, so this row stands where the USB transport would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/comm/comm.h"
#include "ztdp/zt952.h"
#include "ztdp/ztdp_packet.h"

namespace zt952_emu {

using namespace vqx;

using bytes = std::vector<uint8_t>;

struct meter {
    std::mutex m;
    std::condition_variable cv;
    std::deque<bytes> answers;
    bool closed = false;
    // Identity and state.
    std::string maker = "TOVRAN";
    std::string type = "ZT-952";
    uint32_t serial = 0x00952001;
    uint32_t item6 = 17;
    int32_t level = 3;
    int32_t lowest = 1;
    uint8_t firmware[2] = {1, 2};
    bytes status;         // D, without the 4 leading bytes; sized for the level
    bytes cfg = bytes(76); // C as the meter keeps it
    uint8_t test[6] = {1, 0, 1, 0, 0, 1};
    // What the driver sent.
    std::vector<uint8_t> types;        // every request's packet type
    std::vector<bytes> fw_chunks;      // payloads of packet 6
    bytes image;                       // the image as written
    bytes last_set_cfg;                // payload of the last packet 131
    uint8_t firmware_after[2] = {1, 4}; // what a load installs (seen at the next information)
    int drop = 0;                       // requests left unanswered (a meter restarting)

    void reset_status() {
        status.assign(115, 0);
        put_be16(status.data() + 34, 12);
        put_be16(status.data() + 36, 25);
        put_be16(status.data() + 38, 40);
    }
    meter() { reset_status(); }

    static void item(bytes &b, uint8_t id, const void *v, size_t n) {
        b.push_back(id);
        b.push_back(uint8_t(n));
        const auto *p = static_cast<const uint8_t *>(v);
        b.insert(b.end(), p, p + n);
    }
    static void item32(bytes &b, uint8_t id, uint32_t v) {
        uint8_t w[4];
        put_be32(w, v);
        item(b, id, w, 4);
    }
    bytes info() const {
        bytes b;
        item(b, ZTDP_ID_MANUFACTURER, maker.data(), maker.size());
        item(b, ZTDP_ID_TYPE, type.data(), type.size());
        item32(b, ZTDP_ID_SERIAL, serial);
        item32(b, 6, item6);
        item32(b, 18, 7);
        const char model[16] = "PM meter";
        item(b, 1, model, 16);
        const uint8_t version[8] = {2, 0, 0, 0, 0x07, 0xE9, 3, 14};
        item(b, ZTDP_ID_VERSION, version, 8);
        const uint8_t fw[8] = {firmware[0], firmware[1], 0, 0, 0x07, 0xEA, 6, 1};
        item(b, ZTDP_ID_FIRMWARE, fw, 8);
        item32(b, ZTDP_ID_FEATURE_LEVEL, uint32_t(level));
        item32(b, ZTDP_ID_FEATURE_LOWEST, uint32_t(lowest));
        item32(b, 35, 0x35);
        return b;
    }
    uint32_t use_level() const { return level > 3 ? 3 : level < 0 ? 0 : uint32_t(level); }

    static bytes answer(const uint8_t *request, uint32_t length, uint8_t type, const bytes &p) {
        uint8_t buffer[ZTDP_PACKET_MAX];
        ztdp_packet_init(buffer, sizeof buffer, ZTDP_MODE_ANSWER, type);
        const uint8_t *seq = nullptr;
        uint32_t seq_length = 0;
        if (ztdp_find_option(request, length, ZTDP_OPT_SEQUENCE, &seq, &seq_length))
            ztdp_add_option(buffer, sizeof buffer, ZTDP_OPT_SEQUENCE, seq, seq_length);
        if (!p.empty()) ztdp_add_data(buffer, sizeof buffer, p.data(), uint32_t(p.size()));
        return bytes(buffer, buffer + ztdp_packet_length(buffer));
    }

    // One request in, its answer queued.
    void handle(const uint8_t *packet, uint32_t length) {
        const uint8_t *payload = nullptr;
        uint32_t n = 0;
        if (!ztdp_check_packet(packet, length, &payload, &n)) return;
        if (ztdp_packet_mode(packet) != ZTDP_MODE_REQUEST) return;
        const uint8_t t = ztdp_packet_type(packet);
        bytes in(payload, payload + n);
        bytes out;
        std::lock_guard<std::mutex> lock(m);
        if (drop > 0) {
            drop--;
            return;
        }
        types.push_back(t);
        const uint32_t l = use_level() == 0 ? 0 : use_level() < 3 ? 52 : 76;
        switch (t) {
        case ZTDP_TYPE_INFO: out = info(); break;
        case ZT952_PT_GET_STATUS: {
            const uint32_t sizes[4] = {0, 40, 90, 115};
            out.assign(4, 0);
            out.insert(out.end(), status.begin(), status.begin() + sizes[use_level()]);
            break;
        }
        case ZT952_PT_GET_CFG:
            out.assign(4, 0);
            out.insert(out.end(), cfg.begin(), cfg.begin() + l);
            break;
        case ZT952_PT_SET_CFG:
            last_set_cfg = in;
            if (in.size() >= 8 + l) std::copy(in.begin() + 8, in.begin() + 8 + l, cfg.begin());
            out.assign(8, 0);
            break;
        case ZT952_PT_GET_TEST: out.assign(test, test + 6); break;
        case ZT952_PT_SET_TEST:
            if (in.size() == 6) std::copy(in.begin(), in.end(), test);
            break;
        case ZT952_PT_LOAD_FW:
            fw_chunks.push_back(in);
            if (in.size() >= 12) {
                const uint32_t offset = get_be32(in.data()), count = get_be32(in.data() + 4);
                if (count == 0 && offset == 0) {
                    firmware[0] = firmware_after[0];
                    firmware[1] = firmware_after[1];
                } else {
                    if (image.size() < offset + count) image.resize(offset + count);
                    std::copy(in.begin() + 12, in.end(), image.begin() + offset);
                }
            }
            break;
        default: return;
        }
        answers.push_back(answer(packet, length, t, out));
        cv.notify_all();
    }
};

inline meter *g_meter = nullptr;

inline int row_open(void *, const char *) {
    std::lock_guard<std::mutex> lock(g_meter->m);
    g_meter->closed = false;
    return 0;
}
inline int row_close(void *) {
    std::lock_guard<std::mutex> lock(g_meter->m);
    g_meter->closed = true;
    g_meter->cv.notify_all();
    return 0;
}
// One bulk transfer: one answer, or 1460 after a short bounded wait (the receive thread reads
// again), or the closing code once the channel is closed.
inline int row_read(void *, uint32_t *length, void *buf, uint32_t, comm_param *) {
    std::unique_lock<std::mutex> lock(g_meter->m);
    g_meter->cv.wait_for(lock, std::chrono::milliseconds(20),
                         [] { return g_meter->closed || !g_meter->answers.empty(); });
    if (g_meter->closed) {
        *length = 0;
        return SYS_E_CLOSING;
    }
    if (g_meter->answers.empty()) {
        *length = 0;
        return 1460;
    }
    bytes a = std::move(g_meter->answers.front());
    g_meter->answers.pop_front();
    if (a.size() > *length) a.resize(*length);
    memcpy(buf, a.data(), a.size());
    *length = uint32_t(a.size());
    return 0;
}
inline int row_write(void *, uint32_t *length, const void *buf, uint32_t, comm_param *) {
    if (*length != 0) g_meter->handle(static_cast<const uint8_t *>(buf), *length);
    return 0;
}

inline const comm_transport_t usb_row = {
    .prefix = "usb:",
    .open = row_open,
    .close = row_close,
    .read_ex = row_read,
    .write_ex = row_write,
};

} // namespace zt952_emu
