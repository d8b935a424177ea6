// The ZT622 controller emulator.
#include "zt622_emu.h"

#include <cstring>

#include "zt622/zt622_blocks.h"

namespace vqx_test {

namespace {

// Plays the controller's side of its Modbus functions from byte blocks, two images, a log and a
// few records kept in memory. The constructor sizes the blocks for the level and hands handle() to
// the slave, which calls it for a request; the put, set and script methods prepare what it will
// answer, and the getters return copies of what it recorded. One mutex guards this state on both
// sides. The level also decides the request layouts and the width of length prefixes. The order of
// this table is the order in which function 100 joins the blocks.
constexpr uint8_t k_bits[] = {ZT622_BLOCK_STATUS,    ZT622_BLOCK_EXT_STATUS, ZT622_BLOCK_CONTROLLER,
                              ZT622_BLOCK_SENSORS,   ZT622_BLOCK_IO_CONFIG,  ZT622_BLOCK_INPUTS,
                              ZT622_BLOCK_SENSORS_2};
constexpr uint32_t k_image_size = 2048;

// Stores a big-endian word only if both bytes fit, so a block that is short or empty at the
// emulated level ignores the write instead of growing.
void be16(std::vector<uint8_t> &v, size_t at, uint16_t x) {
    if (at + 2 > v.size()) return;
    v[at] = uint8_t(x >> 8);
    v[at + 1] = uint8_t(x);
}

} // namespace

// Blocks start as zeros in the size their level gives them; tests then fill in fields with put8,
// put16 and put32.
zt622_emu::zt622_emu(uint32_t level, bool long_identity, uint8_t unit)
    : modbus_slave_peer(unit), level_(level), long_identity_(long_identity) {
    for (uint8_t bit : k_bits) {
        uint32_t size = zt622_block_size(bit, level);
        if (bit == ZT622_BLOCK_IO_CONFIG && level >= 5) size = zt622_block_size(bit, level);
        blocks_[bit] = std::vector<uint8_t>(size, 0);
    }
    images_[1].assign(k_image_size, 0);
    images_[2].assign(k_image_size, 0);
    watering_ = std::vector<uint8_t>(level >= 33 ? 21 : 19, 0);
    // The first word counts the bytes after itself: 19 for the 21-byte record from level 33 on, 17
    // for the 19-byte one below.
    be16(watering_, 0, uint16_t(watering_.size() - 2));
    slave_.set_device_id("TOVRAN", "ZT-622", "3.6.1");
    slave_.set_function_handler([this](uint8_t f, const uint8_t *d, int n, std::vector<uint8_t> *a) {
        return handle(f, d, n, a);
    });
}

void zt622_emu::put8(uint8_t bit, uint32_t offset, uint8_t value) {
    std::lock_guard<std::mutex> hold(m_);
    auto &b = blocks_[bit];
    if (offset < b.size()) b[offset] = value;
}

void zt622_emu::put16(uint8_t bit, uint32_t offset, uint16_t value) {
    std::lock_guard<std::mutex> hold(m_);
    be16(blocks_[bit], offset, value);
}

// The halves are checked separately: at offset 81 of an 83-byte block the high word is stored and
// the low word is dropped.
void zt622_emu::put32(uint8_t bit, uint32_t offset, uint32_t value) {
    std::lock_guard<std::mutex> hold(m_);
    be16(blocks_[bit], offset, uint16_t(value >> 16));
    be16(blocks_[bit], offset + 2, uint16_t(value));
}

std::vector<std::pair<uint16_t, uint16_t>> zt622_emu::register_writes() {
    std::lock_guard<std::mutex> hold(m_);
    return writes_;
}

std::vector<uint8_t> zt622_emu::block(uint8_t bit) {
    std::lock_guard<std::mutex> hold(m_);
    return blocks_[bit];
}

// The four values land at bytes 16, 17, 19 and 21 of a module's record in the identity object, the
// second record when io is true. Only the long identity shows them.
void zt622_emu::set_module(bool io, uint8_t b0, uint8_t b1, uint8_t b3, uint8_t b5) {
    std::lock_guard<std::mutex> hold(m_);
    uint8_t *m = modules_[io ? 1 : 0];
    m[0] = b0;
    m[1] = b1;
    m[2] = b3;
    m[3] = b5;
}

void zt622_emu::set_vendor(const std::string &vendor, const std::string &product) {
    slave_.set_device_id(vendor, product, "3.6.1");
}

uint8_t zt622_emu::image_byte(int block, uint32_t offset) {
    std::lock_guard<std::mutex> hold(m_);
    return offset < k_image_size && (block == 1 || block == 2) ? images_[block][offset] : 0;
}

void zt622_emu::set_image_byte(int block, uint32_t offset, uint8_t value) {
    std::lock_guard<std::mutex> hold(m_);
    if (offset < k_image_size && (block == 1 || block == 2)) images_[block][offset] = value;
}

// The bytes are answered by function 110 as given; the length word at the front is not recomputed,
// so the caller supplies it.
void zt622_emu::set_watering(std::vector<uint8_t> wire) {
    std::lock_guard<std::mutex> hold(m_);
    watering_ = std::move(wire);
}

std::vector<uint8_t> zt622_emu::watering_written() {
    std::lock_guard<std::mutex> hold(m_);
    return watering_written_;
}

// Function 103 searches by this key, not by the time inside the body, so the two should agree. A
// second record with the same time replaces the first.
void zt622_emu::add_log(uint32_t time, std::vector<uint8_t> body) {
    std::lock_guard<std::mutex> hold(m_);
    log_[time] = std::move(body);
}

void zt622_emu::log_stuck(bool on) {
    std::lock_guard<std::mutex> hold(m_);
    log_stuck_ = on;
}

std::vector<uint8_t> zt622_emu::tagged(uint32_t time,
                                       const std::vector<std::pair<uint8_t, int>> &values) {
    std::vector<uint8_t> b = {0, 0, uint8_t(time >> 24), uint8_t(time >> 16), uint8_t(time >> 8),
                              uint8_t(time), 0, 0};
    for (const auto &[tag, v] : values) {
        b.push_back(tag);
        // Tag 0 and tags 28 to 42 carry one byte, the others a big-endian word in two's
        // complement: tag 5 with -2 gives 5, 0xFF, 0xFE.
        if (tag == 0 || (tag >= 28 && tag <= 42)) {
            b.push_back(uint8_t(v));
        } else {
            b.push_back(uint8_t(uint16_t(v) >> 8));
            b.push_back(uint8_t(v));
        }
    }
    return b;
}

void zt622_emu::set_sos(std::vector<uint8_t> record) {
    std::lock_guard<std::mutex> hold(m_);
    sos_ = std::move(record);
    auto &ctl = blocks_[ZT622_BLOCK_CONTROLLER];
    // The flag in the controller block follows the record, set while there is one and cleared by
    // an empty one, so a client polling the block sees when to fetch it.
    if (!ctl.empty()) ctl[0] = uint8_t(sos_.empty() ? ctl[0] & ~ZT622_CTL_SOS : ctl[0] | ZT622_CTL_SOS);
}

std::vector<uint8_t> zt622_emu::sos() {
    std::lock_guard<std::mutex> hold(m_);
    return sos_;
}

int zt622_emu::sos_clears() {
    std::lock_guard<std::mutex> hold(m_);
    return sos_clears_;
}

// Each firmware status request takes one pair from the front. A first value of 0x100 or more is
// sent as an exception instead: 0x106 gives exception 6.
void zt622_emu::script_status(std::vector<std::pair<int, int>> answers) {
    std::lock_guard<std::mutex> hold(m_);
    status_ = std::move(answers);
}

std::vector<std::vector<uint8_t>> zt622_emu::firmware_frames() {
    std::lock_guard<std::mutex> hold(m_);
    return firmware_;
}

// Counts answers, not requests: only a non-empty answer of functions 100 to 112 uses one up, while
// exceptions and empty answers leave the count alone.
void zt622_emu::corrupt(int count) {
    std::lock_guard<std::mutex> hold(m_);
    corrupt_ = count;
}

// Holds functions 0x2B and 100 to 112, noted before their lengths are checked, so refused requests
// appear too. Register writes and firmware frames have lists of their own.
std::vector<zt622_emu::request> zt622_emu::requests() {
    std::lock_guard<std::mutex> hold(m_);
    return requests_;
}

void zt622_emu::clear_requests() {
    std::lock_guard<std::mutex> hold(m_);
    requests_.clear();
}

int zt622_emu::log_clears() {
    std::lock_guard<std::mutex> hold(m_);
    return log_clears_;
}

// The length takes one byte up to level 16 and two above: 300 bytes at level 20 start with 1, 44.
// An empty body still sends its zero length.
void zt622_emu::prefixed(std::vector<uint8_t> *answer, const std::vector<uint8_t> &body) const {
    if (level_ <= 16) {
        answer->push_back(uint8_t(body.size()));
    } else {
        answer->push_back(uint8_t(body.size() >> 8));
        answer->push_back(uint8_t(body.size()));
    }
    answer->insert(answer->end(), body.begin(), body.end());
}

// The short form is 31 bytes with the level last; the long form is 36 bytes followed by two module
// records of 22, 80 in all. Takes no lock itself, as handle() calls it with the mutex held.
std::vector<uint8_t> zt622_emu::identity_object() const {
    std::vector<uint8_t> o(long_identity_ ? 80 : 31, 0);
    const uint8_t head[14] = {0, 0, 0x12, 0x34, 0, 0, 0x56, 0x78, 'A', 'B', 'C', 'D', 'E', 'F'};
    std::memcpy(o.data(), head, sizeof head);
    // Version records: A 1.2.3, B 3.6.1 (the firmware word), dates of 2024-05-06.
    const uint8_t va[8] = {1, 2, 3, 0, 0x07, 0xE8, 5, 6};
    const uint8_t vb[8] = {3, 6, 1, 0, 0x07, 0xE8, 5, 6};
    std::memcpy(o.data() + 14, va, 8);
    std::memcpy(o.data() + 22, vb, 8);
    if (!long_identity_) {
        o[30] = uint8_t(level_);
        return o;
    }
    // Main component b0..b5 at 30..35, the level in b5.
    const uint8_t main_tail[6] = {1, 34, 1, uint8_t(level_), uint8_t(level_), uint8_t(level_)};
    std::memcpy(o.data() + 30, main_tail, 6);
    for (int m = 0; m < 2; ++m) {
        uint8_t *c = o.data() + 36 + 22 * m;
        std::memcpy(c, va, 8);
        std::memcpy(c + 8, vb, 8);
        c[16] = modules_[m][0];
        c[17] = modules_[m][1];
        c[19] = modules_[m][2];
        c[21] = modules_[m][3];
    }
    return o;
}

// True means the answer is complete, even if empty. False leaves the request to the slave, or
// follows handler_exception() when it is refused. The mutex is held throughout and is not
// recursive, so nothing called from here may use the locking public methods.
bool zt622_emu::handle(uint8_t function, const uint8_t *data, int length,
                       std::vector<uint8_t> *answer) {
    std::lock_guard<std::mutex> hold(m_);
    if (function == 16 && length >= 5) {
        // Register writes go to the slave's map; they are kept in order, and the floor valve
        // (11) and the watering pump (12) show in the second status flags as the controller
        // reports them.
        const int address = (data[0] << 8) | data[1];
        const int count = (data[2] << 8) | data[3];
        // Values start at byte 5, and the second condition stops at the data received: with 9
        // bytes, two values are taken whatever the count says.
        for (int i = 0; i < count && 5 + 2 * i + 1 < length; ++i) {
            const uint16_t value = uint16_t((data[5 + 2 * i] << 8) | data[6 + 2 * i]);
            writes_.emplace_back(uint16_t(address + i), value);
            const uint16_t bit = address + i == 11 ? 0x0400 : address + i == 12 ? 0x2000 : 0;
            std::vector<uint8_t> &status = blocks_[ZT622_BLOCK_STATUS];
            // The flags are bytes 81 and 82, so a status block of a level too short to hold them
            // is left alone.
            if (bit != 0 && status.size() >= 83) {
                uint16_t flags = uint16_t((status[81] << 8) | status[82]);
                flags = value != 0 ? uint16_t(flags | bit) : uint16_t(flags & ~bit);
                be16(status, 81, flags);
            }
        }
        return false;
    }
    if (function == 0x2B) {
        requests_.push_back({function, std::vector<uint8_t>(data, data + length)});
        // Only object 128 is the controller's own; the slave answers the basic identification.
        if (length < 3 || data[0] != 0x0E || data[1] != 0x04 || data[2] != 128) return false;
        const std::vector<uint8_t> o = identity_object();
        answer->insert(answer->end(), {0x0E, 0x04, 0x01, 0x00, 0x00, 0x01, 128});
        answer->push_back(uint8_t(o.size()));
        answer->insert(answer->end(), o.begin(), o.end());
        return true;
    }
    if (function == 65) {
        // Skips the frame's length prefix, as wide as the one prefixed() writes. Its value is not
        // compared with the bytes that came.
        const int head = level_ <= 16 ? 1 : 2;
        if (length <= head) {
            slave_.handler_exception(3);
            return false;
        }
        firmware_.emplace_back(data + head, data + length);
        const uint8_t sub = data[head];
        // Only these two subcommands answer with a status pair; the others are recorded and
        // acknowledged with no data. Once the script runs out, the answer stays 255, 100.
        if (sub == 6 || sub == 9) {
            std::pair<int, int> next{255, 100};
            if (!status_.empty()) {
                next = status_.front();
                status_.erase(status_.begin());
            }
            if (next.first >= 0x100) {
                slave_.handler_exception(uint8_t(next.first - 0x100));
                return false;
            }
            answer->push_back(uint8_t(next.first));
            answer->push_back(uint8_t(next.second));
        }
        return true;
    }
    if (function < 100 || function > 112) return false;
    requests_.push_back({function, std::vector<uint8_t>(data, data + length)});
    switch (function) {
    case 100: {
        if (length != 1) {
            slave_.handler_exception(3);
            return false;
        }
        std::vector<uint8_t> body;
        // Blocks follow the table's order, whatever bits are asked for, and carry no marks between
        // them, so the client has to split them by the sizes for its level.
        for (uint8_t bit : k_bits)
            if (data[0] & bit) body.insert(body.end(), blocks_[bit].begin(), blocks_[bit].end());
        prefixed(answer, body);
        break;
    }
    case 101:
    case 102: {
        const bool old = level_ <= 16;
        if (length < (old ? 4 : 5)) {
            slave_.handler_exception(3);
            return false;
        }
        // Up to level 16 the request is block, one-byte count, offset; above, it is two-byte
        // count, offset, block. The data of a write follows at byte 4 or 5.
        const int block = old ? data[0] : data[4];
        const uint32_t count = old ? data[1] : uint32_t(data[0] << 8 | data[1]);
        const uint32_t offset = old ? uint32_t(data[2] << 8 | data[3]) : uint32_t(data[2] << 8 | data[3]);
        // Checked before the images are indexed: 16 bytes at offset 2040 would end at 2056, past
        // 2048, and get exception 2.
        if ((block != 1 && block != 2) || offset + count > k_image_size) {
            slave_.handler_exception(2);
            return false;
        }
        const int head = old ? 4 : 5;
        if (function == 101) {
            answer->insert(answer->end(), images_[block].begin() + offset,
                           images_[block].begin() + offset + count);
        } else {
            // The data must match the announced count exactly, or the image stays unchanged.
            if (uint32_t(length - head) != count) {
                slave_.handler_exception(3);
                return false;
            }
            std::memcpy(images_[block].data() + offset, data + head, count);
        }
        break;
    }
    case 103: {
        if (length != (level_ >= 22 ? 5 : 4)) {
            slave_.handler_exception(3);
            return false;
        }
        const uint32_t index = uint32_t(data[0]) << 24 | uint32_t(data[1]) << 16 |
                               uint32_t(data[2]) << 8 | data[3];
        // Finds the first record at or after the index: with records at 100 and 200, index 101
        // gives the one at 200 and 201 gives an empty body, the end of the log. When stuck, the
        // oldest record comes back for every index, so a client never gets further.
        auto it = log_stuck_ ? log_.begin() : log_.lower_bound(index);
        prefixed(answer, it == log_.end() ? std::vector<uint8_t>{} : it->second);
        break;
    }
    case 104:
        ++log_clears_;
        log_.clear();
        break;
    case 105:
        prefixed(answer, blocks_[ZT622_BLOCK_IO_CONFIG]);
        break;
    case 106:
        if (length != 4) {
            slave_.handler_exception(3);
            return false;
        }
        // A first byte of 1 reads the record without a length prefix, empty if there is none.
        // Other values clear the record and its flag together, counted even when nothing was set.
        if (data[0] == 1) {
            answer->insert(answer->end(), sos_.begin(), sos_.end());
        } else {
            ++sos_clears_;
            sos_.clear();
            auto &ctl = blocks_[ZT622_BLOCK_CONTROLLER];
            if (!ctl.empty()) ctl[0] = uint8_t(ctl[0] & ~ZT622_CTL_SOS);
        }
        break;
    case 107:
    case 112:
        break;
    case 108: {
        const uint8_t v[20] = {0, 7, 8, 9, 2, 0, 1, 0, 0x07, 0xE8, 1, 2, 2, 0, 2, 0, 0x07, 0xE8, 3, 4};
        answer->insert(answer->end(), v, v + 20);
        break;
    }
    case 109: {
        auto &ctl = blocks_[ZT622_BLOCK_CONTROLLER];
        if (ctl.size() >= 19) {
            // Zeroed first so that a shorter write leaves no tail of the previous one; more than
            // 16 bytes are cut off.
            std::memset(ctl.data() + 3, 0, 16);
            std::memcpy(ctl.data() + 3, data, length < 16 ? size_t(length) : 16u);
        }
        break;
    }
    case 110:
        answer->insert(answer->end(), watering_.begin(), watering_.end());
        break;
    case 111:
        // Kept apart from the record function 110 answers, so reading back still gives what
        // set_watering() supplied. The result bytes exist only from level 33 on.
        watering_written_.assign(data, data + length);
        if (level_ >= 33) answer->insert(answer->end(), {0, 1, watering_result});
        break;
    default:
        slave_.handler_exception(1);
        return false;
    }
    // Drops the last byte but leaves any length prefix as it was, so a prefix of 5 is followed by
    // 4 bytes and the client can notice the mismatch.
    if (corrupt_ > 0 && !answer->empty()) {
        --corrupt_;
        answer->pop_back();
    }
    return true;
}

} // namespace vqx_test
