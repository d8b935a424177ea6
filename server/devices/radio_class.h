// The status-check round both radio logger classes (ZT516, ZT529) run from their poll.
//
// State has `loggers` (a vector of loggers with `address`, `answered` and `missing`),
// `next_check` and `check_period_s` (monotonic seconds), all under the device lock. The round
// does nothing before next_check (while the device communicates); else it checks a copy of every
// logger without the lock (check(logger, &error): false when it did not answer), and when none
// answered it is the device's communication error. Otherwise the loggers are stored (unless a
// reconfiguration changed them meanwhile), the next check is set, publish(before, now) makes the
// record and each logger whose answering changed raises or clears its event (raise(address,
// missing)). *read: some logger answered.
//
// radio_class_memory_image: a logger's memory read by one driver request into the image of a
// temporary database file (log_image.h), the answer of both classes' memory-read functions; the
// dialogs' functions both models share (signal table, channel change, broadcast search) by the
// model's driver request codes.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "base/status.h"
#include "common/byteorder.h"
#include "db/vqxdb.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/log_image.h"
#include "radio/zt516.h"
#include "records/radio_logger_records.h"

template <class State, class Check, class Publish, class Raise>
int radio_class_round(vqxs_device_t *device, State *st, uint32_t now, bool *read, Check check,
                      Publish publish, Raise raise) {
    decltype(st->loggers) work;
    {
        vqxs_device_guard lock(device);
        if (st->next_check != 0 && now < st->next_check && device->status == VQXS_DEVICE_STATUS_OK)
            return 0;
        work = st->loggers;
    }
    const decltype(st->loggers) before = work;
    int error = 0;
    int answered = 0;
    for (auto &l : work)
        if (check(&l, &error)) ++answered;
    if (error == VQXS_E_LOCKED) return error;
    if (!work.empty() && answered == 0) {
        // The base station or every logger is out of reach: the device's communication.
        vqxs_device_guard lock(device);
        st->next_check = 0;
        return vqxs_device_comm_error(device, error);
    }
    std::vector<std::pair<uint16_t, bool>> events;
    {
        vqxs_device_guard lock(device);
        if (st->loggers.size() == work.size()) {
            for (auto &l : work)
                if (l.missing != !l.answered) {
                    l.missing = !l.answered;
                    events.emplace_back(l.address, l.missing);
                }
            st->loggers = work;
        }
        st->next_check = now + st->check_period_s;
    }
    vqxs_device_set_comm_time(device, 0, false);
    const int rc = publish(before, now);
    for (const auto &[address, missing] : events)
        raise(address, missing);
    *read = answered != 0;
    return rc;
}

// The driver's request `code` (in: its request record) gives the logger's records in a Log
// (`count`, `items`); rows(item, file) writes one record's rows into the image file. The answer
// is the image's bytes, none when the logger holds no records; the driver's records go back
// with request `free_code` also on failure, and the file and its folder are removed.
template <class Log, class Rows>
int radio_class_memory_image(vqxs_device_t *device, vqxs_device_request_t *request, uint32_t code,
                             void *in, uint32_t free_code, const char *prefix, Rows rows,
                             std::vector<uint8_t> *bytes) {
    Log log{};
    int rc = vqxs_device_call_code(device, request, code, in, &log);
    bytes->clear();
    if (rc == 0 && log.count != 0) {
        struct job_t {
            const Log *log;
            Rows *rows;
        } job{&log, &rows};
        rc = log_image_make_with(
            device, prefix,
            [](vqxs_device_t *, vqxdb_t *file, void *user, uint32_t *) {
                auto *j = static_cast<job_t *>(user);
                for (uint32_t i = 0; i < j->log->count; ++i) {
                    const int r = (*j->rows)(j->log->items[i], file);
                    if (r != 0) return r;
                }
                return 0;
            },
            &job, bytes);
    }
    if (log.items != nullptr) vqxs_device_call_code(device, request, free_code, nullptr, &log);
    return rc;
}

// The signal table of a logger, or of the interface alone (the logger's address is then not
// used).
inline int radio_class_signal(vqxs_device_t *device, vqxs_device_request_t *request, uint32_t code,
                       const vqxc_radio_signal_request_t &in, vqxc_radio_signal_table_t &out) {
    zt516_noise_request_t r{in.address, in.interface_only != 0};
    radio_noise_scan_t scan{};
    const int rc = vqxs_device_call_code(device, request, code, &r, &scan);
    if (rc != 0) return rc;
    uint8_t *b = out.bytes;
    std::memset(b, 0, sizeof out.bytes);
    b[0] = scan.channel;
    for (int c = 0; c < 16; ++c) {
        vqx::put_le16(b + 2 + 2 * c, uint16_t(scan.node[c]));
        vqx::put_le16(b + 34 + 2 * c, uint16_t(scan.base[c]));
    }
    return 0;
}

// A channel change: the channel and the logger's channel 0..15, the logger one of the list
// unless the interface itself moves.
inline bool radio_class_channel_change(const vqxc_radio_channel_request_t &in, bool listed,
                                zt516_channel_change_t *out) {
    if (in.channel > 15 || in.logger_channel > 15 || (in.interface_itself == 0 && !listed))
        return false;
    *out = zt516_channel_change_t{in.channel, in.address, in.interface_itself != 0,
                                  in.logger_elsewhere != 0, in.logger_channel};
    return true;
}

// The next logger answering the broadcast search.
inline int radio_class_search(vqxs_device_t *device, vqxs_device_request_t *request, uint32_t code,
                       vqxc_radio_search_reply_t &out) {
    zt516_found_t f{};
    const int rc = vqxs_device_call_code(device, request, code, nullptr, &f);
    vqx::put_le16(out.bytes, f.node);
    vqx::put_le16(out.bytes + 2, uint16_t(f.node_signal));
    vqx::put_le16(out.bytes + 4, uint16_t(f.base_signal));
    return rc;
}
