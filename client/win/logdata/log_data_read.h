// Reading the logged data of a document's database: the scope lock of the handle, the table
// reads and the reads of info packs and their entries (directly on the handle, or through the
// site for a cache the site serves), the oldest and newest data times, and the table tests. The time-range presets are log_time_range.h's.
//
// The readers never show a box: they answer 0 or a code (LOGDATA_E_INPUT for a missing handle,
// site or table input, LOGDATA_E_CACHE for a failed cache update or lock, else the database's
// own). CLogDataLock shows the database error box when the lock or the unlock fails.
//
// Threads: the user-interface thread and the load workers; every walk of the table list and
// every table read runs under the handle's lock (CLogDataLock or vqxdb_lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/list.h"
#include "logdata/log_time_range.h"

class CSite;
struct vqxdb_t;
struct vqxdb_table_t;

constexpr int LOGDATA_E_INPUT = 0x30000006;
constexpr int LOGDATA_E_CACHE = 0x30000017;
constexpr int LOGDATA_E_COPY = 0x30000018;

// Fields of an info pack record (id, pack type, start, end) and of an entry (time, pack id, key
// of 64 bytes, value of 256 bytes) as the pack readers hand them out.
constexpr size_t kLogPackFrom = 6;
constexpr size_t kLogPackTo = 10;
constexpr size_t kLogPackEntryKey = 8;
constexpr size_t kLogPackEntryKeySize = 64;
constexpr size_t kLogPackEntryValue = 72;
constexpr size_t kLogPackEntryValueSize = 256;

inline int32_t LogRecordGet32(const uint8_t *record, size_t at)
{
    int32_t v;
    std::memcpy(&v, record + at, sizeof v);
    return v;
}

// A text field of a record, which need not be terminated.
inline std::string LogRecordText(const uint8_t *record, size_t at, size_t size)
{
    const char *p = reinterpret_cast<const char *>(record + at);
    return std::string(p, strnlen(p, size));
}

// A list of malloc'ed records, freed at the end of its scope.
struct log_record_list {
    list_t list;
    log_record_list() { list_init(&list, true); }
    ~log_record_list() { list_destroy(&list); }
    log_record_list(const log_record_list &) = delete;
    log_record_list &operator=(const log_record_list &) = delete;
};

// The handle's lock for a scope: Lock takes it once (without force), Unlock and the destructor
// give it back. A failure shows the database error box and answers 0.
class CLogDataLock {
public:
    explicit CLogDataLock(vqxdb_t *database) : database_(database) {}
    ~CLogDataLock() { Unlock(); }
    CLogDataLock(const CLogDataLock &) = delete;
    CLogDataLock &operator=(const CLogDataLock &) = delete;
    int Lock();
    int Unlock();
    bool IsLocked() const { return locked_; }

private:
    vqxdb_t *database_;
    bool locked_ = false;
};

// Whether the handle's reads go to the server: the local-mode cache ("fake:") holds no data.
bool LogDataServedBySite(const vqxdb_t *database);

// The records of [from, to] of table, ascending, appended to records; damaged days to days.
int ReadLogDataTable(CSite *site, vqxdb_t *database, vqxdb_table_t *table, int32_t from,
                     int32_t to, list_t *records, list_t *days);
// The table of that type and name: the cache first brought up to date for the range (with a
// site), then read under the lock. A missing table is an empty answer.
int ReadTableData(CSite *site, vqxdb_t *database, int32_t type, const char *name, int32_t from,
                  int32_t to, list_t *records, list_t *days);

// The info packs (type 23 records, as the database layer keeps them) of the pack table table:
// of one id (0: any), of [from, to] (a bound of 0: open), passing every filter (a list of
// vqxdb_info_pack_filter_t records; null or empty: none), appended to out; *limited, when
// given, tells that more packs matched than were answered. A cache the site serves asks the
// server (command 48; without a site LOGDATA_E_INPUT), any other handle answers itself.
int ReadInfoPacks(CSite *site, vqxdb_t *database, vqxdb_table_t *table, uint32_t id, int32_t from,
                  int32_t to, list_t *filters, list_t *out, uint8_t *limited);
// The entries (type 24 records) of one pack of the entity table table, of one key only when
// key is not null or empty, ascending by time, appended to out; the days whose checksum did not
// match to days (may be null) as ReadLogDataTable gives them. Served by the site: the server's
// query (command 47; without a site LOGDATA_E_INPUT).
int ReadInfoPackEntity(CSite *site, vqxdb_t *database, vqxdb_table_t *table, uint32_t pack_id,
                       const char *key, list_t *out, list_t *days);

// The newest time of the types 2, 15 and 17 (an open alarm period stands for now); a nonzero
// at_least later than it replaces it. Without the lock (the caller holds it or needs none).
int GetLatestDataTime(vqxdb_t *database, int32_t at_least, int32_t *out);
// The oldest time of the types 2, 15 and 17 under the lock; a nonzero at_most earlier than it
// (or a result that is not positive) replaces it.
int GetEarliestDataTime(vqxdb_t *database, int32_t at_most, int32_t *out);
// The same over the types 2 and 17 only, without locking.
int GetLastSampleTime(vqxdb_t *database, int32_t *out);
int GetFirstSampleTime(vqxdb_t *database, int32_t *out);

bool HasTextTable(vqxdb_t *database, const char *name);
// A history table of that name whose info string gives the quantity (negative: any).
bool IsHistoryTableOfQuantity(vqxdb_t *database, const char *name, int quantity);

