// The alarm manager's pending notices: every notice the manager hands an output is written to
// "pnotice.dat" of the data directory, beside the alarm state files, before it is queued, and
// removed once the output settled it (delivered, failed for good, or given up: see the pool's
// settled hook). Open sends what is left, in the order it was queued, so a notice that was not
// delivered when the engine stopped or was killed is delivered after the restart; a notice
// the output still waits to retry at a stop stays too.
//
// The delivery rule. A notice goes to its peer once:
// - a notice whose delivery the peer confirmed (the SMTP server took the message, the modem
//   answered the SMS) is removed from the file, synced and renamed, on the output's worker
//   before the worker does anything else, so nothing sends it again, here or after a restart;
// - a notice of several messages (an SMS output's numbers) keeps in its record which of them
//   went, each written as soon as the device confirmed it: after a restart only the others go;
// - the one message under way when the engine dies may go once more after the restart: the
//   engine cannot tell a peer that never took it from one whose confirmation had not been read
//   and written down yet (the short time from the peer's answer to the file's rename). Only a
//   message the engine had started and not seen confirmed can come twice, and only once more.
//
// File: the cache data file form (server/base/cache_file.h): the version (u16, high byte
// first), then one record of VQXS_ALARM_PENDING_RECORD_SIZE per notice: its id (u32), the
// output (u16), then the notice field by field (little-endian, texts in fixed zero-filled
// fields, as vqxs_alarm_pending_encode writes them). A record that does not decode is dropped
// with a log line; a file of another size or version is deleted by the reader.
//
// Without a data directory (tests) the notices are kept in memory only.
//
// Locks: the store's own mutex, held while the file is written (a delivered notice's removal
// is on disk before the worker goes on); the configuration mutex is taken inside it for the
// data directory. Nothing else.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "alarms/alarm_out.h"

namespace vqxs {
class config;
}

#define VQXS_ALARM_PENDING_FILE "pnotice.dat"
#define VQXS_ALARM_PENDING_VERSION 1u
#define VQXS_ALARM_PENDING_RECORD_SIZE                                                           \
    (4u + 2u + 40u + VQXS_ALARM_NOTICE_NAME_SIZE + VQXS_ALARM_NOTICE_USER_SIZE +                 \
     VQXS_ALARM_NOTICE_TEXT_SIZE + VQXS_ALARM_NOTICE_EVENT_SIZE + 4u +                           \
     VQXS_ALARM_NOTICE_KEYS_MAX * (VQXS_ALARM_NOTICE_KEY_SIZE + VQXS_ALARM_NOTICE_VALUE_SIZE))

// One pending notice: the output it goes to and the notice (its pending_id is the id).
struct vqxs_alarm_pending_entry_t {
    uint32_t id;
    uint16_t output;
    vqxs_alarm_notice_t notice;
};

struct vqxs_alarm_pending_t {
    std::mutex mutex;
    vqxs::config *config = nullptr; // the data directory; NULL: memory only
    std::map<uint32_t, vqxs_alarm_pending_entry_t> entries; // by id: the order queued
    uint32_t next_id = 1;
};

void vqxs_alarm_pending_encode(const vqxs_alarm_pending_entry_t *entry,
                               uint8_t out[VQXS_ALARM_PENDING_RECORD_SIZE]);
// 0, or 13 for an id of 0 or a notice kind outside 1 to 4. Texts are cut at their field.
int vqxs_alarm_pending_decode(const uint8_t in[VQXS_ALARM_PENDING_RECORD_SIZE],
                              vqxs_alarm_pending_entry_t *entry);

// Reads the file of cfg's data directory into the store (what it held before is dropped).
// 0, or the reader's failure (the store is then empty).
int vqxs_alarm_pending_load(vqxs_alarm_pending_t *store, vqxs::config *cfg);
// Gives each entry the next id (also into its notice's pending_id), keeps them and writes the
// file once. 0, or the write's failure (reported; the entries are kept in memory all the same,
// so that the notices still go).
int vqxs_alarm_pending_add(vqxs_alarm_pending_t *store,
                           const std::vector<vqxs_alarm_pending_entry_t *> &entries);
// Forgets the entry of that id and writes the file (nothing for an unknown id).
void vqxs_alarm_pending_remove(vqxs_alarm_pending_t *store, uint32_t id);
// Notes message index of the entry as delivered (its notice's delivered_mask) and writes the
// file.
void vqxs_alarm_pending_mark(vqxs_alarm_pending_t *store, uint32_t id, uint32_t index);
// Copies of the entries in the order they were queued.
std::vector<vqxs_alarm_pending_entry_t> vqxs_alarm_pending_list(vqxs_alarm_pending_t *store);
