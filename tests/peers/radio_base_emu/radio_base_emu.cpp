// Radio base-station emulator: the Modbus side of the base station and its scripted nodes.
#include "radio_base_emu.h"

#include <algorithm>

namespace radio_base_emu {

namespace {

constexpr uint8_t k_fn_read_holding = 3;
constexpr uint8_t k_fn_read_input = 4;
constexpr uint8_t k_fn_write_register = 6;
constexpr uint8_t k_fn_read_config = 66;
constexpr uint8_t k_fn_write_config = 67;
constexpr uint8_t k_fn_transact = 68;
constexpr uint8_t k_fn_reset = 70;
constexpr int k_config_size = 130;
constexpr uint16_t k_noise_register = 50;

// Radio frames: byte 0 the number of bytes before the checksum (an 8-bit sum of them), the
// addresses little-endian. A short request: destination, control byte (bit 7 clear), sender,
// kind byte, payload. An answer: the base station's address, control 0x21, the node, kind byte
// with the node's wake mode in bits 6..7, payload.
constexpr int k_short_kind_at = 6;
constexpr uint8_t k_answer_control = 0x21;
constexpr int k_lead = 2; // answer bytes before the node's frame

uint16_t le16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint8_t sum8(const std::vector<uint8_t> &f) {
    uint32_t s = 0;
    for (uint8_t b : f)
        s += b;
    return static_cast<uint8_t>(s);
}

// Function-68 answer data lengths of the commands of a direct node, by command kind and the
// request's sub-command byte: 2 lead bytes, the frame (7 header bytes with the kind byte, the
// payload, the checksum) and the signal byte.
int answer_length(uint8_t kind, uint8_t sub) {
    switch (kind) {
    case 0: // node status
        return 18;
    case 4:
        switch (sub) {
        case 0: return 16; // noise at the node
        case 1: return 21; // clock
        case 3: return 52; // a quarter page of the logger memory
        case 4: return 33; // logger status
        default: return 0; // block reads: their own length
        }
    case 2:
        switch (sub) {
        case 0: return 16; // next hop
        case 4: return 18; // set clock
        case 6: return 16; // block write
        case 8: return 20; // simulator values
        default: return 15;
        }
    case 5: // READ_ALL of the short-range nodes
        return 47;
    default:
        return 0;
    }
}

} // namespace

server::server(base &b) : b_(b), slave_(0) {
    slave_.set_device_id("TOVRAN", "DO-519", "1.0");
    slave_.set_function_handler(
        [this](uint8_t function, const uint8_t *data, int length, std::vector<uint8_t> *answer) {
            return handle(function, data, length, answer);
        });
}

server::~server() { slave_.stop(); }

bool server::handle(uint8_t function, const uint8_t *data, int length,
                    std::vector<uint8_t> *answer) {
    std::lock_guard<std::mutex> g(b_.m);
    switch (function) {
    case k_fn_read_config: {
        std::vector<uint8_t> cfg(k_config_size, 0);
        cfg[0] = 0x01;
        cfg[1] = 0x80;
        cfg[2] = b_.channel;
        cfg[3] = static_cast<uint8_t>(b_.own);
        cfg[4] = static_cast<uint8_t>(b_.own >> 8);
        cfg[6] = b_.long_range ? 0 : b_.power;
        answer->assign(cfg.begin(), cfg.end());
        return true;
    }
    case k_fn_write_config:
        if (length < k_config_size || data[2] > 15) return false;
        b_.channel = data[2];
        b_.own = le16(data + 3);
        if (!b_.long_range) b_.power = data[6];
        answer->assign({0x01, 0x80});
        return true;
    case k_fn_reset:
        ++b_.resets;
        answer->assign({0x01});
        return true;
    case k_fn_read_holding:
    case k_fn_read_input: {
        if (length < 4) return false;
        const uint16_t at = static_cast<uint16_t>((data[0] << 8) | data[1]);
        const uint16_t n = static_cast<uint16_t>((data[2] << 8) | data[3]);
        answer->assign({static_cast<uint8_t>(2 * n)});
        for (uint16_t i = 0; i < n; ++i) {
            const uint16_t r = static_cast<uint16_t>(at + i);
            uint16_t v = 0;
            if (function == k_fn_read_input) {
                if (r != k_noise_register) return false;
                v = b_.noise[b_.channel & 15];
            } else if (r == 0) {
                v = b_.channel;
            } else if (r == 1) {
                v = b_.power;
            } else {
                return false;
            }
            answer->push_back(static_cast<uint8_t>(v >> 8));
            answer->push_back(static_cast<uint8_t>(v));
        }
        return true;
    }
    case k_fn_write_register: {
        if (length < 4) return false;
        const uint16_t at = static_cast<uint16_t>((data[0] << 8) | data[1]);
        const uint16_t v = static_cast<uint16_t>((data[2] << 8) | data[3]);
        if (at == 0 && v <= 15) {
            b_.channel = static_cast<uint8_t>(v);
        } else if (at == 1) {
            b_.power = static_cast<uint8_t>(v);
        } else {
            return false;
        }
        answer->assign(data, data + 4);
        return true;
    }
    case k_fn_transact:
        return transact(data, length, answer);
    default:
        return false;
    }
}

// Function 68: the answer wait, the frame's length, the frame. The addressed node (or, for
// address 0, the first node not silenced) answers; else the base station answers with
// exception 3.
bool server::transact(const uint8_t *data, int length, std::vector<uint8_t> *answer) {
    if (length < 2) return false;
    const uint8_t *frame = data + 2;
    const int frame_length = std::min<int>(data[1], length - 2);
    if (frame_length < k_short_kind_at + 2 || frame[0] >= frame_length) return false;
    if ((frame[3] & 0x80) != 0) return false; // relayed nodes are not emulated
    std::vector<uint8_t> check(frame, frame + frame[0]);
    if (sum8(check) != frame[frame[0]]) return false;
    const uint16_t to = le16(frame + 1);
    const uint8_t kind = frame[k_short_kind_at] & 0x0F;
    const uint8_t *payload = frame + k_short_kind_at + 1;
    const int payload_length = frame[0] - k_short_kind_at - 1;
    const uint8_t sub = payload_length > 0 ? payload[0] : 0;
    ++b_.kinds[kind];

    auto it = b_.nodes.end();
    if (to != 0) {
        it = b_.nodes.find(to);
    } else {
        it = std::find_if(b_.nodes.begin(), b_.nodes.end(),
                          [](const auto &n) { return !n.second.silent; });
    }
    if (it == b_.nodes.end()) {
        // No node answered within the wait: the base station says so with exception 3.
        slave_.handler_exception(3);
        return false;
    }
    node &n = it->second;

    std::vector<uint8_t> f{0,
                           static_cast<uint8_t>(b_.own),
                           static_cast<uint8_t>(b_.own >> 8),
                           k_answer_control,
                           static_cast<uint8_t>(it->first),
                           static_cast<uint8_t>(it->first >> 8),
                           static_cast<uint8_t>((n.wake_mode << 6) | kind)};
    int total = answer_length(kind, sub);
    if (kind == 7 || (kind == 5 && !b_.long_range)) {
        // READ_ALL (and the long-range broadcast READ_ALL): the node's payload as scripted.
        f.insert(f.end(), n.read_all.begin(), n.read_all.end());
        if (kind == 7) total = 0;
    } else if (kind == 0) {
        f.insert(f.end(), {n.sensor_kind, n.firmware, static_cast<uint8_t>(it->first),
                           static_cast<uint8_t>(it->first >> 8), n.flags, 0, n.signal});
    } else if (kind == 4 && sub == 3 && payload_length >= 4) {
        const uint16_t page = le16(payload + 1);
        const uint8_t part = payload[3] & 3;
        if (page >= k_pages) return false;
        f.insert(f.end(), {3});
        const auto &p = n.pages[page];
        f.insert(f.end(), p.begin() + 32 * part, p.begin() + 32 * (part + 1));
    } else if (kind == 4 && sub == 2 && payload_length >= 3) {
        // Block read: start and length echoed, then the block (zeros).
        f.insert(f.end(), payload, payload + 3);
        f.insert(f.end(), payload[2], 0);
        total = 16 + payload[2];
    } else {
        if (kind == 2 && sub == 3 && payload_length >= 2) n.silent = payload[1] != 0;
        if (kind == 2 && sub == 1 && payload_length >= 2) {
            // A new wake mode, reported in the answer's kind byte.
            n.wake_mode = static_cast<uint8_t>(payload[1] >> 6);
            f[k_short_kind_at] = static_cast<uint8_t>((n.wake_mode << 6) | kind);
        }
        f.insert(f.end(), payload, payload + std::min(payload_length, 2));
    }
    // Pad to the command's length: the frame is that length less the lead and signal bytes.
    while (total > 0 && static_cast<int>(f.size()) + 1 + k_lead + 1 < total)
        f.push_back(0);
    f[0] = static_cast<uint8_t>(f.size());
    f.push_back(sum8(f));
    answer->assign({0, 0});
    answer->insert(answer->end(), f.begin(), f.end());
    answer->push_back(b_.signal);
    return true;
}

} // namespace radio_base_emu
