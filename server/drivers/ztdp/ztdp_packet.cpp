// The ztdp packet: builders and readers.
#include "ztdp/ztdp_packet.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int k_bad_argument = 87;
constexpr int k_protocol = 0x20000002;
// An item that cannot fit any packet: 1200 bytes less the header, its option header and the
// terminator leave 1198 for the item's value and its own two bytes.
constexpr uint32_t k_item_max = 1198;

void ztdp_put_length(uint8_t *buffer, uint32_t length) {
    buffer[2] = uint8_t(length >> 8);
    buffer[3] = uint8_t(length);
}

// The built packet's length when it is usable for an addition: at least the empty packet and
// inside the capacity; 0 otherwise.
uint32_t ztdp_built_length(const uint8_t *buffer, uint32_t capacity) {
    if (buffer == nullptr || capacity < ZTDP_PACKET_MIN) return 0;
    uint32_t length = ztdp_packet_length(buffer);
    if (length < ZTDP_PACKET_MIN || length > capacity) return 0;
    return length;
}

enum class ztdp_walk { found, end, malformed };

// Walks the option list of bytes [4, length): stops at the first option with the tag (tag 0:
// none matches). On found, *at is the option's tag offset; on end, the terminator's offset.
ztdp_walk ztdp_walk_options(const uint8_t *packet, uint32_t length, uint8_t tag, uint32_t *at) {
    uint32_t pos = 4;
    while (pos < length) {
        if (packet[pos] == 0) {
            *at = pos;
            return ztdp_walk::end;
        }
        if (length - pos < 2) return ztdp_walk::malformed;
        uint32_t value_length = packet[pos + 1];
        if (value_length > length - pos - 2) return ztdp_walk::malformed;
        if (tag != 0 && packet[pos] == tag) {
            *at = pos;
            return ztdp_walk::found;
        }
        pos += 2 + value_length;
    }
    return ztdp_walk::malformed;
}

// Searches an item list; malformed when an item runs past the list before the id is met.
ztdp_walk ztdp_walk_items(const uint8_t *items, uint32_t length, uint8_t id,
                          const uint8_t **value, uint32_t *value_length) {
    uint32_t pos = 0;
    while (pos < length) {
        if (length - pos < 2) return ztdp_walk::malformed;
        uint32_t item_length = items[pos + 1];
        if (item_length > length - pos - 2) return ztdp_walk::malformed;
        if (items[pos] == id) {
            if (value != nullptr) *value = items + pos + 2;
            if (value_length != nullptr) *value_length = item_length;
            return ztdp_walk::found;
        }
        pos += 2 + item_length;
    }
    return ztdp_walk::end;
}

} // namespace

int ztdp_packet_init(uint8_t *buffer, uint32_t capacity, uint32_t mode, uint8_t type) {
    if (buffer == nullptr || capacity < ZTDP_PACKET_MIN || mode > ZTDP_MODE_NEGATIVE)
        return k_bad_argument;
    buffer[0] = uint8_t(mode * 64 + ZTDP_PROTOCOL_VERSION);
    buffer[1] = type;
    ztdp_put_length(buffer, ZTDP_PACKET_MIN);
    buffer[4] = 0;
    return 0;
}

int ztdp_add_option(uint8_t *buffer, uint32_t capacity, uint8_t tag, const void *value,
                    uint32_t length) {
    uint32_t total = ztdp_built_length(buffer, capacity);
    if (total == 0 || tag == 0 || length > 255 || (length != 0 && value == nullptr))
        return k_bad_argument;
    // Options come first: the terminator must still be the packet's last byte.
    uint32_t end = 0;
    if (ztdp_walk_options(buffer, total, 0, &end) != ztdp_walk::end || end != total - 1)
        return k_bad_argument;
    if (capacity - total < length + 2 || total + length + 2 > 0xFFFF) return k_bad_argument;
    buffer[end] = tag;
    buffer[end + 1] = uint8_t(length);
    if (length != 0) memcpy(buffer + end + 2, value, length);
    buffer[end + 2 + length] = 0;
    ztdp_put_length(buffer, total + length + 2);
    return 0;
}

int ztdp_append_option(uint8_t *buffer, uint32_t capacity, uint8_t tag, const void *data,
                       uint32_t length) {
    uint32_t total = ztdp_built_length(buffer, capacity);
    if (total == 0 || tag == 0) return k_bad_argument;
    uint32_t at = 0;
    ztdp_walk walk = ztdp_walk_options(buffer, total, tag, &at);
    if (walk == ztdp_walk::malformed) return k_bad_argument;
    if (walk == ztdp_walk::end) return ztdp_add_option(buffer, capacity, tag, data, length);
    uint32_t old_length = buffer[at + 1];
    if (length == 0 || data == nullptr || old_length + length > 255 ||
        length > capacity - total || total + length > 0xFFFF)
        return k_bad_argument;
    uint32_t value_end = at + 2 + old_length;
    memmove(buffer + value_end + length, buffer + value_end, total - value_end);
    memcpy(buffer + value_end, data, length);
    buffer[at + 1] = uint8_t(old_length + length);
    ztdp_put_length(buffer, total + length);
    return 0;
}

int ztdp_add_item(uint8_t *buffer, uint32_t capacity, uint8_t option_tag, uint8_t sub_tag,
                  const void *value, uint32_t length) {
    if (length > k_item_max) return k_protocol;
    // The item's own length byte holds at most 255; such an item cannot fit one option anyway.
    if (length > 253 || (length != 0 && value == nullptr)) return k_bad_argument;
    uint8_t item[255];
    item[0] = sub_tag;
    item[1] = uint8_t(length);
    if (length != 0) memcpy(item + 2, value, length);
    return ztdp_append_option(buffer, capacity, option_tag, item, length + 2);
}

int ztdp_add_data(uint8_t *buffer, uint32_t capacity, const void *data, uint32_t length) {
    uint32_t total = ztdp_built_length(buffer, capacity);
    if (total == 0 || (length != 0 && data == nullptr)) return k_bad_argument;
    if (length > capacity - total || total + length > 0xFFFF) return k_bad_argument;
    if (length != 0) memcpy(buffer + total, data, length);
    ztdp_put_length(buffer, total + length);
    return 0;
}

int ztdp_add_checksum(uint8_t *buffer, uint32_t capacity) {
    uint32_t total = ztdp_built_length(buffer, capacity);
    if (total == 0 || total >= capacity || total + 1 > 0xFFFF) return k_bad_argument;
    // The length field counts the check byte before the sum is taken.
    ztdp_put_length(buffer, total + 1);
    uint8_t sum = 0;
    for (uint32_t i = 0; i < total; ++i) sum = uint8_t(sum + buffer[i]);
    buffer[total] = uint8_t(-sum);
    return 0;
}

bool ztdp_find_option(const uint8_t *packet, uint32_t length, uint8_t tag, const uint8_t **value,
                      uint32_t *value_length) {
    if (packet == nullptr || tag == 0) return false;
    uint32_t at = 0;
    if (ztdp_walk_options(packet, length, tag, &at) != ztdp_walk::found) return false;
    if (value != nullptr) *value = packet + at + 2;
    if (value_length != nullptr) *value_length = packet[at + 1];
    return true;
}

bool ztdp_verify_checksum(const uint8_t *packet, uint32_t length) {
    const uint8_t *check = nullptr;
    uint32_t check_length = 0;
    if (!ztdp_find_option(packet, length, ZTDP_OPT_CHECK, &check, &check_length)) return true;
    if (check_length < 2) return false;
    if (check[0] != 0) return true; // a kind this side does not compute
    if (check[1] != 1) return false;
    uint8_t sum = 0;
    for (uint32_t i = 0; i < length; ++i) sum = uint8_t(sum + packet[i]);
    return sum == 0;
}

bool ztdp_check_packet(const uint8_t *packet, uint32_t length, const uint8_t **payload,
                       uint32_t *payload_length) {
    if (packet == nullptr || length < ZTDP_PACKET_MIN || length > ZTDP_PACKET_MAX) return false;
    if ((packet[0] & 0x0F) != ZTDP_PROTOCOL_VERSION) return false;
    if (ztdp_packet_length(packet) != length) return false;
    uint32_t pos = 4;
    const uint8_t *check = nullptr;
    uint32_t check_length = 0;
    bool terminated = false;
    while (pos < length) {
        if (packet[pos] == 0) {
            ++pos;
            terminated = true;
            break;
        }
        if (length - pos < 2) return false;
        uint32_t value_length = packet[pos + 1];
        if (value_length > length - pos - 2) return false;
        if (packet[pos] == ZTDP_OPT_CHECK) {
            check = packet + pos + 2;
            check_length = value_length;
        }
        pos += 2 + value_length;
    }
    if (!terminated) return false;
    uint32_t size = length - pos;
    if (check != nullptr) {
        if (!ztdp_verify_checksum(packet, length)) return false;
        if (check_length < 2 || check[1] > size) return false;
        size -= check[1];
    }
    if (payload != nullptr) *payload = size != 0 ? packet + pos : nullptr;
    if (payload_length != nullptr) *payload_length = size;
    return true;
}

bool ztdp_find_item(const uint8_t *items, uint32_t length, uint8_t id, const uint8_t **value,
                    uint32_t *value_length) {
    if (items == nullptr && length != 0) return false;
    return ztdp_walk_items(items, length, id, value, value_length) == ztdp_walk::found;
}

bool ztdp_find_id(const uint8_t *packet, uint32_t length, int peer, uint8_t id,
                  const uint8_t **value, uint32_t *value_length) {
    if (packet == nullptr || length < 4) return false;
    const uint8_t value_tag = peer ? ZTDP_OPT_PEER_VALUE : ZTDP_OPT_VALUE;
    const uint8_t list_tag = peer ? ZTDP_OPT_PEER_ITEMS : ZTDP_OPT_ITEMS;
    uint32_t pos = 4;
    while (pos < length) {
        uint8_t tag = packet[pos];
        if (tag == 0) {
            if (packet[1] != ZTDP_TYPE_PRESENCE) return false;
            ++pos;
            return ztdp_walk_items(packet + pos, length - pos, id, value, value_length) ==
                   ztdp_walk::found;
        }
        if (length - pos < 2) return false;
        uint32_t option_length = packet[pos + 1];
        if (option_length > length - pos - 2) return false;
        const uint8_t *option = packet + pos + 2;
        if (tag == value_tag) {
            if (option_length == 0) return false;
            if (option[0] == id) {
                if (value != nullptr) *value = option + 1;
                if (value_length != nullptr) *value_length = option_length - 1;
                return true;
            }
        } else if (tag == list_tag) {
            switch (ztdp_walk_items(option, option_length, id, value, value_length)) {
            case ztdp_walk::found:
                return true;
            case ztdp_walk::malformed:
                return false;
            case ztdp_walk::end:
                break;
            }
        }
        pos += 2 + option_length;
    }
    return false;
}

bool ztdp_get_uint(const uint8_t *bytes, uint32_t width, uint32_t *value) {
    if (bytes == nullptr || value == nullptr) return false;
    switch (width) {
    case 1:
        *value = bytes[0];
        return true;
    case 2:
        *value = (uint32_t(bytes[0]) << 8) | bytes[1];
        return true;
    case 4:
        *value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) |
                 (uint32_t(bytes[2]) << 8) | bytes[3];
        return true;
    default:
        return false;
    }
}

bool ztdp_version_valid(const ztdp_version_t *record) {
    return record != nullptr && record->year >= 1970 && record->year <= 2099 &&
           record->month >= 1 && record->month <= 12 && record->day >= 1 && record->day <= 31;
}

bool ztdp_version_parse(ztdp_version_t *out, const uint8_t *bytes) {
    if (out == nullptr || bytes == nullptr) return false;
    out->major = bytes[0];
    out->minor = bytes[1];
    out->patch = bytes[2];
    out->build = bytes[3];
    out->year = uint16_t((bytes[4] << 8) | bytes[5]);
    out->month = bytes[6];
    out->day = bytes[7];
    return ztdp_version_valid(out);
}

bool ztdp_version_from_item(ztdp_version_t *out, const uint8_t *value, uint32_t length) {
    if (length != ZTDP_VERSION_SIZE) return false;
    return ztdp_version_parse(out, value);
}

