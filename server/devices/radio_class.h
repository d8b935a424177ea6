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
// temporary database file (log_image.h), the answer of both classes' memory-read functions.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "db/vqxdb.h"

#include "base/status.h"
#include "devices/device.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/log_image.h"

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
