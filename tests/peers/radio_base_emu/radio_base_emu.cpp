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
constexpr int k_short_source_at = 4;
constexpr uint8_t k_answer_control = 0x21;
// Long form (bit 7 of the control byte): first relay, control, hop budget, node, source twice,
// kind byte; the answer carries the node at 9..10.
constexpr int k_long_kind_at = 11;
constexpr int k_long_node_at = 5;
constexpr int k_long_hops_at = 4;
constexpr int k_long_source_at = 7;
constexpr uint8_t k_answer_control_long = 0xA1;
constexpr int k_long_extra = 5;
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
// exception 3. With a shared radio channel the exchange is timed from here to the answer.
bool server::transact(const uint8_t *data, int length, std::vector<uint8_t> *answer) {
    if (b_.shared == nullptr) return exchange(data, length, answer);
    const auto begin = b_.shared->enter();
    const bool done = exchange(data, length, answer);
    b_.shared->leave(b_.station, begin);
    return done;
}

// The route of a long-form request: from its first relay, which the base station reaches
// directly, along the relays' SET_NEXT links to the node; the hop budget is 2 per relay.
bool server::routed(const uint8_t *frame, uint16_t to) const {
    uint16_t at = le16(frame + 1);
    auto it = b_.nodes.find(at);
    if (it == b_.nodes.end() || it->second.parent != 0) return false;
    size_t relays = 0;
    while (at != to) {
        if (++relays > b_.nodes.size()) return false; // the links go round in a loop
        at = it->second.next;
        it = b_.nodes.find(at);
        if (it == b_.nodes.end()) return false;
    }
    return frame[k_long_hops_at] == 2 * relays;
}

uint64_t server::now_ms() const {
    if (b_.clock_ms) return b_.clock_ms();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void server::run_down_modes() {
    constexpr uint64_t k_hold_ms[4] = {0, 120000, 60000, 30000};
    const uint64_t now = now_ms();
    for (auto &[address, n] : b_.nodes) {
        (void)address;
        if (n.wake_mode != 0 && now - n.mode_time_ms >= k_hold_ms[n.wake_mode & 3])
            n.wake_mode = 0;
    }
}

uint32_t server::answer_time(uint16_t address) const {
    constexpr uint32_t k_wake_ms[4] = {3000, 2500, 2000, 700};
    auto it = b_.nodes.find(address);
    if (it == b_.nodes.end()) return 0;
    uint32_t t = it->second.delay_ms;
    if (!b_.wake_times) return t;
    // Along the relays up to the base station, bounded by the number of nodes.
    for (size_t hops = 0; it != b_.nodes.end() && hops <= b_.nodes.size(); ++hops) {
        t += k_wake_ms[it->second.wake_mode & 3];
        if (it->second.parent == 0) break;
        it = b_.nodes.find(it->second.parent);
    }
    return t;
}

bool server::exchange(const uint8_t *data, int length, std::vector<uint8_t> *answer) {
    if (length < 2) return false;
    const uint8_t *frame = data + 2;
    const int frame_length = std::min<int>(data[1], length - 2);
    if (frame_length < 1 || frame[0] >= frame_length) return false;
    const bool relayed = (frame[3] & 0x80) != 0;
    const int kind_at = relayed ? k_long_kind_at : k_short_kind_at;
    if (frame[0] < kind_at + 1) return false;
    std::vector<uint8_t> check(frame, frame + frame[0]);
    if (sum8(check) != frame[frame[0]]) return false;
    const uint16_t to = le16(frame + (relayed ? k_long_node_at : 1));
    const uint8_t kind = frame[kind_at] & 0x0F;
    const uint8_t *payload = frame + kind_at + 1;
    const int payload_length = frame[0] - kind_at - 1;
    const uint8_t sub = payload_length > 0 ? payload[0] : 0;
    ++b_.kinds[kind];
    b_.senders[kind] = le16(frame + (relayed ? k_long_source_at : k_short_source_at));
    b_.last_wait_ms = data[0] * 100u;
    run_down_modes();

    auto it = b_.nodes.end();
    if (to != 0) {
        it = b_.nodes.find(to);
    } else if (!relayed) {
        it = std::find_if(b_.nodes.begin(), b_.nodes.end(),
                          [](const auto &n) { return !n.second.silent && n.second.parent == 0; });
    }
    // A node out of the base station's reach (behind relays, yet addressed directly, or along a
    // route the relays do not know) hears nothing, and so does one told to drop the request;
    // one slower than the wait is given up on.
    bool heard = it != b_.nodes.end();
    if (heard) heard = relayed ? routed(frame, to) : it->second.parent == 0;
    if (heard && it->second.channel >= 0 && it->second.channel != b_.channel) heard = false;
    if (heard && it->second.drop > 0) {
        --it->second.drop;
        heard = false;
    }
    if (heard && answer_time(it->first) > b_.last_wait_ms) heard = false;
    if (!heard) {
        // No node answered within the wait: the base station says so with exception 3.
        slave_.handler_exception(3);
        return false;
    }
    node &n = it->second;
    if ((frame[3] & 0x30) == 0x10) {
        // The stay-awake mark: the node, and the relays on its way, stay in mode 3.
        auto at = it;
        for (size_t hops = 0; at != b_.nodes.end() && hops <= b_.nodes.size(); ++hops) {
            at->second.wake_mode = 3;
            at->second.mode_time_ms = now_ms();
            if (at->second.parent == 0) break;
            at = b_.nodes.find(at->second.parent);
        }
    }

    std::vector<uint8_t> f;
    const uint8_t own_low = static_cast<uint8_t>(b_.own), own_high = static_cast<uint8_t>(b_.own >> 8);
    const uint8_t node_low = static_cast<uint8_t>(it->first);
    const uint8_t node_high = static_cast<uint8_t>(it->first >> 8);
    if (relayed) {
        // Long form: to the base station, hop budget, final destination, source twice.
        f = {0,        own_low,  own_high,  k_answer_control_long, frame[k_long_hops_at],
             own_low,  own_high, node_low,  node_high,             node_low,
             node_high};
    } else {
        f = {0, own_low, own_high, k_answer_control, node_low, node_high};
    }
    const size_t kind_byte = f.size();
    f.push_back(static_cast<uint8_t>((n.wake_mode << 6) | kind));
    int total = answer_length(kind, sub);
    if (kind == 7 || (kind == 5 && !b_.long_range)) {
        // READ_ALL (and the long-range broadcast READ_ALL): the node's payload as scripted.
        f.insert(f.end(), n.read_all.begin(), n.read_all.end());
        if (kind == 7) total = 0;
        constexpr size_t k_flags_at = 19 - 1; // payload byte 19 without the kind byte
        if (kind == 7 && n.read_all.size() > k_flags_at) {
            uint8_t &flags = f[kind_byte + 1 + k_flags_at];
            flags = static_cast<uint8_t>((flags & ~2u) | (n.logging ? 2u : 0u));
        }
    } else if (kind == 0) {
        f.insert(f.end(), {n.sensor_kind, n.firmware, node_low, node_high, n.flags, 0, n.signal});
    } else if (kind == 4 && sub == 3 && payload_length >= 4) {
        const uint16_t page = le16(payload + 1);
        const uint8_t part = payload[3] & 3;
        if (page >= k_pages) return false;
        f.insert(f.end(), {3});
        const auto &p = n.pages[page];
        f.insert(f.end(), p.begin() + 32 * part, p.begin() + 32 * (part + 1));
    } else if (kind == 4 && sub == 4 && !n.logger_status.empty()) {
        f.insert(f.end(), n.logger_status.begin(), n.logger_status.end());
    } else if (kind == 4 && sub == 2 && payload_length >= 3) {
        // Block read: start and length echoed, then the block; addresses past 255 read 0.
        f.insert(f.end(), payload, payload + 3);
        for (int i = 0; i < payload[2]; ++i)
            f.push_back(payload[1] + i < 256 ? n.block[payload[1] + i] : 0);
        total = 16 + payload[2];
    } else if (kind == 4 && sub == 0 && payload_length >= 2) {
        // GET_NOISE: the channel asked for, the node's noise there and a second byte.
        f.insert(f.end(), {0, payload[1], n.noise[payload[1] & 15], 0});
    } else {
        if (kind == 2 && sub == 3 && payload_length >= 2) n.silent = payload[1] != 0;
        if (kind == 2 && sub == 2 && payload_length >= 2 && payload[1] <= 15)
            n.channel = payload[1]; // SET_CANAL
        if (kind == 2 && sub == 7 && payload_length >= 2) n.power = payload[1];
        if (kind == 2 && sub == 5 && payload_length >= 2 && payload[1] <= 1)
            n.logging = payload[1] == 0; // START_LOGGER 0, STOP_LOGGER 1
        if (kind == 2 && sub == 6 && payload_length >= 3 && payload_length >= 3 + payload[2]) {
            // Block write: [6, start, length, bytes]; the block ends at address 255.
            for (int i = 0; i < payload[2] && payload[1] + i < 256; ++i)
                n.block[payload[1] + i] = payload[3 + i];
            ++n.block_writes;
        }
        if (kind == 2 && sub == 0 && payload_length >= 3) {
            // SET_NEXT: the node relays from now on to the node named.
            n.next = le16(payload + 1);
            ++b_.set_next[it->first];
        }
        if (kind == 2 && sub == 1 && payload_length >= 2) {
            // A new wake mode, reported in the answer's kind byte.
            n.wake_mode = static_cast<uint8_t>(payload[1] >> 6);
            n.mode_time_ms = now_ms();
            f[kind_byte] = static_cast<uint8_t>((n.wake_mode << 6) | kind);
        }
        f.insert(f.end(), payload, payload + std::min(payload_length, 2));
    }
    // A long-form answer is 5 bytes longer than the short one.
    if (total > 0 && relayed) total += k_long_extra;
    // Pad to the command's length: the frame is that length less the lead and signal bytes.
    while (total > 0 && static_cast<int>(f.size()) + 1 + k_lead + 1 < total)
        f.push_back(0);
    f[0] = static_cast<uint8_t>(f.size());
    f.push_back(sum8(f));
    if (n.corrupt > 0) {
        --n.corrupt;
        ++f.back(); // a wrong checksum
    }
    answer->assign({0, 0});
    answer->insert(answer->end(), f.begin(), f.end());
    answer->push_back(b_.signal);
    return true;
}

} // namespace radio_base_emu
