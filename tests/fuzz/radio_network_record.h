// The common part of the targets over the radio networks' device classes (the ZT516 network's
// and the long-range one's): the input cut into length-prefixed records fed to the library
// device, the record's loggers and the alarm table's length.
//
// Input: one or more records (a 16-bit little-endian length, then the record's bytes at the
// model's format); a length past the end is cut to what is left.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "client/device.h"
#include "common/list.h"
#include "common/pbuf.h"
#include "fuzz.h"

// Feeds up to four records to library at version, calling body(at) after each, with at the
// offset just past the record (the bytes from there on are the body's to use).
template <class Body>
void radio_network_records(const uint8_t *data, size_t size, vqxc::device &library,
                           int32_t version, Body &&body)
{
    size_t at = 0;
    for (int round = 0; round < 4 && at + 2 <= size; ++round) {
        const size_t length = std::min<size_t>(size - at - 2, data[at] | size_t(data[at + 1]) << 8);
        at += 2;
        pbuf_t pb;
        pbuf_init(&pb);
        FUZZ_CHECK(pbuf_put_u32(&pb, uint32_t(length + 4)) == 0);
        if (length > 0) FUZZ_CHECK(pbuf_put_bytes(&pb, data + at, uint32_t(length)) == 0);
        at += length;
        pbuf_rewind(&pb);
        (void)library.update(version, 0, 0, &pb);
        pbuf_free(&pb);
        body(at);
    }
}

// The raw bytes of each logger of a record's list (Logger: the list's item type).
template <class Logger>
std::vector<const uint8_t *> radio_network_loggers(const list_t *loggers)
{
    std::vector<const uint8_t *> out;
    for (list_node_t *n = list_first(loggers); n != nullptr; n = list_node_next(loggers, n))
        out.push_back(static_cast<const Logger *>(list_node_data(loggers, n))->bytes);
    return out;
}

// The rows of an alarm table before its end row.
inline size_t radio_network_alarm_entries(const device_alarm_entry_t *table)
{
    size_t n = 0;
    while (table[n].id != DEVICE_ALARM_END) ++n;
    return n;
}
