// Data files of the logged-data tests, written by the database layer itself: history tables
// of a temperature and a latitude, the temperature's alarm periods and a text table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"

namespace logdata_test {

// Tenths of °C, limits -200.0 and 550.0, 32767 marks an invalid reading.
inline constexpr const char *kTempInfo = "x3.1|°C|888.8|6|4|f830|157c|7fff|7fff|7";
inline constexpr const char *kTemp2Info = "x4.2|°C|888.88|6|4|b1e0|d6d8|7fff|7fff|7";
inline constexpr const char *kLatInfo = "x3.1|deg|888.8|42|4|f830|157c|7fff|7fff|7";
inline constexpr int16_t kInvalid = 0x7fff;
// The first sample time of the files.
inline constexpr int32_t kT0 = 1700000000;

struct sample {
    int32_t t;
    int16_t v;
};
// An alarm period: status 1 while it is open (its end then the time it reached so far), 2 ended.
struct period {
    int32_t start;
    int32_t end;
    uint8_t status = 2;
};

inline std::vector<uint8_t> history_record(int32_t t, int16_t v)
{
    std::vector<uint8_t> r(9, 0);
    std::memcpy(r.data(), &t, 4);
    std::memcpy(r.data() + 4, &v, 2);
    return r;
}

inline std::vector<uint8_t> period_record(int32_t start, int32_t end, uint8_t status = 2)
{
    std::vector<uint8_t> r(95, 0);
    std::memcpy(r.data(), &start, 4);
    std::memcpy(r.data() + 4, &end, 4);
    r[8] = status;
    r[9] = 4;
    const int16_t v = 300;
    std::memcpy(r.data() + 10, &v, 2);
    std::strcpy(reinterpret_cast<char *>(r.data()) + 15, "temp");
    return r;
}

inline std::vector<uint8_t> text_record(int32_t t, const char *text)
{
    std::vector<uint8_t> r(259, 0);
    std::memcpy(r.data(), &t, 4);
    std::strncpy(reinterpret_cast<char *>(r.data()) + 4, text, 254);
    return r;
}

inline bool open_file(vqxdb_t *db, const std::string &file)
{
    vqxdb_global_init();
    vqxdb_init(db);
    vqxdb_open_options_t options;
    vqxdb_open_options_init(&options);
    options.checksum_default = 1;
    return vqxdb_open(db, ("fdb:" + file).c_str(), 0, &options, VQXDB_OPEN_KEEP_PERIODS) == 0;
}

inline bool append(vqxdb_t *db, int type, const char *name, const char *info,
                   const std::vector<std::vector<uint8_t>> &records)
{
    vqxdb_table_t *t = nullptr;
    if (vqxdb_lock(db, true) != 0) return false;
    bool ok = vqxdb_table_open(db, &t, type, name, info) == 0;
    for (const auto &r : records) ok = ok && vqxdb_table_append(db, t, r.data()) == 0;
    vqxdb_unlock(db);
    return ok;
}

// A file of the temperature "temp" (samples), the latitude "lat", the periods of "temp" and
// the comments "temp".
inline bool make_file(const std::string &file, const std::vector<sample> &samples,
                      const std::vector<period> &periods, const std::vector<sample> &texts)
{
    vqxdb_t db;
    if (!open_file(&db, file)) return false;
    std::vector<std::vector<uint8_t>> h, l, p, x;
    for (const sample &s : samples) h.push_back(history_record(s.t, s.v));
    for (const sample &s : samples) l.push_back(history_record(s.t, 521));
    for (const period &q : periods) p.push_back(period_record(q.start, q.end, q.status));
    for (const sample &s : texts) x.push_back(text_record(s.t, "komentarz"));
    bool ok = append(&db, VQXDB_TYPE_DATA, "temp", kTempInfo, h);
    ok = ok && (l.empty() || append(&db, VQXDB_TYPE_DATA, "lat", kLatInfo, l));
    ok = ok && (p.empty() || append(&db, VQXDB_TYPE_ALARM_PERIOD, "temp", kTempInfo, p));
    ok = ok && (x.empty() || append(&db, VQXDB_TYPE_TEXT, "temp", nullptr, x));
    return vqxdb_close(&db) == 0 && ok;
}

} // namespace logdata_test
