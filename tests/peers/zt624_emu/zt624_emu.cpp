// The ZT624 and ZT626 controller emulator.
#include "zt624_emu.h"

#include <cstring>

#include "zt624/zt624_records.h"

namespace vqx_test {

namespace {

void be16(std::vector<uint8_t> &v, size_t at, uint16_t x) {
    if (at + 2 > v.size()) return;
    v[at] = uint8_t(x >> 8);
    v[at + 1] = uint8_t(x);
}

uint32_t get_be32(const uint8_t *p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

} // namespace

zt624_emu::zt624_emu(int model, uint8_t level, uint8_t compatible, uint8_t unit)
    : modbus_slave_peer(unit), model_(model), level_(level), compatible_(compatible) {
    if (model_ == 626) {
        blocks_[1].assign(ZT626_BLOCK1_SIZE, 0);
        blocks_[2].assign(ZT626_BLOCK2_SIZE, 0);
        blocks_[8].assign(ZT626_BLOCK8_SIZE, 0);
        blocks_[0x104].assign(ZT626_SETUP_BLOCK, 0);
        blocks_[0x105].assign(ZT626_SETTINGS_BLOCK, 0);
    } else {
        blocks_[1].assign(ZT624_BLOCK1_SIZE, 0);
        blocks_[2].assign(1, 0);
        blocks_[4].assign(ZT624_BLOCK4_SIZE, 0);
        blocks_[8].assign(ZT624_BLOCK8_SIZE, 0);
        blocks_[0x10].assign(ZT624_BLOCK16_SIZE, 0);
        blocks_[0x102].assign(ZT624_SETUP_BLOCK, 0);
        blocks_[0x103].assign(ZT624_SETTINGS_BLOCK, 0);
    }
    slave_.set_device_id("TOVRAN", model_ == 626 ? "ZT-626" : "ZT-624", "2.1.0");
    slave_.set_function_handler([this](uint8_t f, const uint8_t *d, int n, std::vector<uint8_t> *a) {
        return handle(f, d, n, a);
    });
}

void zt624_emu::put8(int block, uint32_t offset, uint8_t value) {
    std::lock_guard<std::mutex> hold(m_);
    auto &b = blocks_[block];
    if (offset < b.size()) b[offset] = value;
}

void zt624_emu::put16(int block, uint32_t offset, uint16_t value) {
    std::lock_guard<std::mutex> hold(m_);
    be16(blocks_[block], offset, value);
}

void zt624_emu::put32(int block, uint32_t offset, uint32_t value) {
    std::lock_guard<std::mutex> hold(m_);
    be16(blocks_[block], offset, uint16_t(value >> 16));
    be16(blocks_[block], offset + 2, uint16_t(value));
}

std::vector<uint8_t> zt624_emu::block(int block) {
    std::lock_guard<std::mutex> hold(m_);
    return blocks_[block];
}

void zt624_emu::set_vendor(const std::string &vendor, const std::string &product) {
    slave_.set_device_id(vendor, product, "2.1.0");
}

void zt624_emu::add_log(uint32_t time, std::vector<uint8_t> data) {
    std::lock_guard<std::mutex> hold(m_);
    data.resize(ZT626_LOG_DATA, 0);
    data[0] = uint8_t(time >> 24);
    data[1] = uint8_t(time >> 16);
    data[2] = uint8_t(time >> 8);
    data[3] = uint8_t(time);
    log_[time] = std::move(data);
}

uint32_t zt624_emu::clock() {
    std::lock_guard<std::mutex> hold(m_);
    return clock_;
}

void zt624_emu::corrupt(int count) {
    std::lock_guard<std::mutex> hold(m_);
    corrupt_ = count;
}

void zt624_emu::set_status(uint8_t status) {
    std::lock_guard<std::mutex> hold(m_);
    status_ = status;
}

std::vector<zt624_emu::request> zt624_emu::requests() {
    std::lock_guard<std::mutex> hold(m_);
    return requests_;
}

void zt624_emu::clear_requests() {
    std::lock_guard<std::mutex> hold(m_);
    requests_.clear();
}

int zt624_emu::log_clears() {
    std::lock_guard<std::mutex> hold(m_);
    return log_clears_;
}

std::vector<uint8_t> zt624_emu::identity_object() const {
    const size_t n = model_ == 626 ? ZT626_OBJECT_SIZE : ZT624_OBJECT_SIZE;
    std::vector<uint8_t> o(n);
    for (size_t i = 0; i < n; ++i) o[i] = uint8_t(0x10 + i);
    if (model_ == 626) {
        o[38] = level_;
        o[39] = compatible_;
    } else {
        o[30] = level_;
    }
    return o;
}

bool zt624_emu::refuse() {
    slave_.handler_exception(3);
    return false;
}

bool zt624_emu::handle(uint8_t function, const uint8_t *data, int length,
                       std::vector<uint8_t> *answer) {
    std::lock_guard<std::mutex> hold(m_);
    if (function == 0x2B) {
        // Only object 128 is the controller's own; the slave answers the basic identification.
        if (length < 3 || data[0] != 0x0E || data[1] != 0x04 || data[2] != 128) return false;
        requests_.push_back({function, std::vector<uint8_t>(data, data + length)});
        const std::vector<uint8_t> o = identity_object();
        answer->insert(answer->end(), {0x0E, 0x04, 0x01, 0x00, 0x00, 0x01, 128});
        answer->push_back(uint8_t(o.size()));
        answer->insert(answer->end(), o.begin(), o.end());
        return true;
    }
    if (function != 65 && (function < 100 || function > 105)) return false;
    requests_.push_back({function, std::vector<uint8_t>(data, data + length)});
    const bool ok = model_ == 626 ? handle_626(function, data, length, answer)
                                  : handle_624(function, data, length, answer);
    if (!ok) return false;
    if (corrupt_ > 0 && !answer->empty()) {
        --corrupt_;
        answer->pop_back();
    }
    return true;
}

bool zt624_emu::handle_624(uint8_t function, const uint8_t *data, int length,
                           std::vector<uint8_t> *a) {
    switch (function) {
    case 65:
        return length >= 2 ? true : refuse();
    case 100: {
        if (length != 1) return refuse();
        std::vector<uint8_t> body;
        for (int bit : {1, 2, 4, 8})
            if (data[0] & bit) body.insert(body.end(), blocks_[bit].begin(), blocks_[bit].end());
        a->push_back(uint8_t(body.size()));
        a->insert(a->end(), body.begin(), body.end());
        return true;
    }
    case 101:
    case 102: {
        if (length < 4 || (data[0] != 2 && data[0] != 3)) return refuse();
        auto &b = blocks_[0x100 + data[0]];
        if (data[1] != b.size()) return refuse();
        if (function == 101) {
            a->insert(a->end(), b.begin(), b.end());
        } else {
            if (size_t(length - 4) != b.size()) return refuse();
            std::memcpy(b.data(), data + 4, b.size());
        }
        return true;
    }
    case 104:
        ++log_clears_;
        return true;
    case 105:
        a->push_back(uint8_t(blocks_[0x10].size()));
        a->insert(a->end(), blocks_[0x10].begin(), blocks_[0x10].end());
        return true;
    default:
        slave_.handler_exception(1);
        return false;
    }
}

bool zt624_emu::handle_626(uint8_t function, const uint8_t *data, int length,
                           std::vector<uint8_t> *a) {
    if (function == 65) return length >= 2 ? true : refuse();
    if (function == 105) {
        ++log_clears_;
        log_.clear();
        return true;
    }
    // Every other request is a sub-frame: its length byte counts what follows it.
    if (length < 2 || data[0] + 1 != length) return refuse();
    const uint8_t level = data[1];
    auto reply = [&](const std::vector<uint8_t> &body) {
        a->push_back(uint8_t(body.size() + 1));
        a->push_back(level);
        a->insert(a->end(), body.begin(), body.end());
    };
    switch (function) {
    case 100: {
        if (length != 3 || (data[2] != 1 && data[2] != 2 && data[2] != 8)) return refuse();
        reply(blocks_[data[2]]);
        return true;
    }
    case 101:
    case 102: {
        if (length < 7 || (data[2] != 4 && data[2] != 5)) return refuse();
        auto &b = blocks_[0x100 + data[2]];
        const uint32_t n = uint32_t(data[3]) << 8 | data[4];
        const uint32_t at = uint32_t(data[5]) << 8 | data[6];
        if (at + n > b.size()) return refuse();
        std::vector<uint8_t> body = {status_, data[3], data[4], data[5], data[6]};
        if (function == 101) {
            body.insert(body.end(), b.begin() + at, b.begin() + at + n);
        } else {
            if (length != int(11 + n)) return refuse();
            std::memcpy(b.data() + at, data + 11, n);
        }
        reply(body);
        return true;
    }
    case 103:
        if (length != 10) return refuse();
        clock_ = get_be32(data + 2);
        std::memcpy(blocks_[2].data(), data + 2, 4); // the state's clock
        reply(std::vector<uint8_t>(19, 0));
        return true;
    case 104: {
        if (length != 6) return refuse();
        const uint32_t index = get_be32(data + 2);
        auto it = log_.lower_bound(index);
        std::vector<uint8_t> none(ZT626_LOG_DATA, 0);
        std::memset(none.data(), 0xFF, 4);
        reply(it == log_.end() ? none : it->second);
        return true;
    }
    default:
        slave_.handler_exception(1);
        return false;
    }
}

} // namespace vqx_test
