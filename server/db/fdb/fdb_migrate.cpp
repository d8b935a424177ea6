// The schema update chain of the Firebird backend and its numbered steps.
#include "db/fdb/fdb_migrate.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/convert.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/sync.h"
#include "common/sys/time.h"
#include "db/fdb/fdb_checksum.h"
#include "db/fdb/fdb_internal.h"
#include "db/record.h"

using namespace vqx::fdb;

namespace {

using migrate_entry_key = std::pair<uint8_t, std::string>;

// The entries in catalogue order (type, then name), taken before a walk that may reload them.
std::vector<migrate_entry_key> walk_keys(vqxdb_fdb_t *c) {
    std::vector<migrate_entry_key> keys;
    for (auto &kv : c->entries->map)
        keys.push_back(kv.first);
    return keys;
}

vqxdb_fdb_table_entry_t *entry_at(vqxdb_fdb_t *c, const migrate_entry_key &k) {
    auto it = c->entries->map.find(k);
    return it == c->entries->map.end() ? nullptr : &it->second;
}

// Types whose catalogue rows carry no time range nor record count worth recounting.
bool uncounted_type(int type) {
    return vqxdb_type_is_key(type);
}

uint32_t id_of(const vqxdb_fdb_table_entry_t *e) {
    return static_cast<uint32_t>(e->id);
}

int start(vqxdb_fdb_t *c, txn &t) {
    ISC_STATUS_ARRAY st;
    int rc = t.start(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

int commit(vqxdb_fdb_t *c, txn &t) {
    ISC_STATUS_ARRAY st;
    int rc = t.commit(st);
    return rc != 0 ? vqxdb_fdb_fail(c, st, rc) : 0;
}

// A statement whose refusal is accepted: an object that exists already (-607) leaves the
// handle as it was; another refusal is reported (and marks the handle broken) but the step
// goes on.
void exec_tolerated(vqxdb_fdb_t *c, isc_tr_handle *tr, const std::string &sql) {
    ISC_STATUS_ARRAY st;
    int rc = vqxdb_fdb_query(c, sql.c_str(), tr, st, -607);
    if (rc != 0 && rc != VQXDB_FDB_E_REFUSED) vqxdb_fdb_report_error(c, st);
}

// The update state becomes the share of the walk done; the progress callback may stop the step.
int progress(vqxdb_fdb_t *c, size_t k, size_t n) {
    if (n < 1) n = 1;
    c->db->update_state = static_cast<uint8_t>(100 * k / n);
    return vqxdb_report_progress(c->db, 2001, 1, &c->db->update_state);
}

// An entry body's answer that passes its entry over: no progress is reported for it.
constexpr int kPassOver = -1;

// How a step walks the catalogue.
enum walk_flags : unsigned {
    kProgress = 1,     // the share done is reported after each entry worked on
    kNoReload = 2,     // the catalogue is walked as the handle holds it
    kTraceOutcome = 4, // "<step> done" once committed, "<step> error" when an entry or the
                       // commit fails
};

// Runs body(e) on the entries of keys that are still in the catalogue, in order. body answers
// 0, kPassOver or a failure, which ends the walk; so does a stop from the progress callback.
template <typename Body>
int walk_entries(vqxdb_fdb_t *c, const std::vector<migrate_entry_key> &keys, bool with_progress,
                 Body &&body) {
    size_t k = 0;
    for (const migrate_entry_key &key : keys) {
        k++;
        vqxdb_fdb_table_entry_t *e = entry_at(c, key);
        if (!e) continue;
        int rc = body(e);
        if (rc == kPassOver) continue;
        if (rc != 0) return rc;
        if (with_progress && (rc = progress(c, k, keys.size())) != 0) return rc;
    }
    return 0;
}

// One numbered step: holds the backend's lock for its whole run and traces its name (a step
// without a name is not traced).
class step {
  public:
    step(vqxdb_fdb_t *c, const char *name) : c_(c), lock_(&c->lock), name_(name) {
        if (name_) SYS_LOG_TRACE(0, kTag, "%s", name_);
    }

    // "<step> done", "<step> error".
    void trace(const char *outcome) const { SYS_LOG_TRACE(0, kTag, "%s %s", name_, outcome); }

    // Walks the table entries in one transaction of its own: the catalogue is reloaded first
    // (unless kNoReload), body(e, tr) runs on every entry, and the transaction is committed
    // at the end; any failure leaves it rolled back.
    template <typename Body> int walk(unsigned flags, Body &&body) const {
        int rc;
        if (!(flags & kNoReload) && (rc = reload_and_sync(c_, nullptr)) != 0) return rc;
        const bool outcome = (flags & kTraceOutcome) != 0;
        std::vector<migrate_entry_key> keys = walk_keys(c_);
        txn t(c_, nullptr);
        if ((rc = start(c_, t)) != 0) return rc;
        rc = walk_entries(c_, keys, (flags & kProgress) != 0, [&](vqxdb_fdb_table_entry_t *e) {
            int r = body(e, t.tr);
            if (r != 0 && r != kPassOver && outcome) trace("error");
            return r;
        });
        if (rc != 0) return rc;
        if ((rc = commit(c_, t)) != 0) {
            if (outcome) trace("error");
            return rc;
        }
        if (outcome) trace("done");
        return 0;
    }

  private:
    vqxdb_fdb_t *c_;
    sys::mutex_guard lock_; // the open holds the backend's lock as well (recursive)
    const char *name_;
};

// The format field of an info string: the type letter and the digits, e.g. "x3.1".
std::string format_field(const std::string &info) {
    return info.substr(0, info.find('|'));
}

char info_letter(const vqxdb_fdb_table_entry_t *e) {
    std::string f = format_field(e->info);
    return f.empty() ? 0 : f[0];
}

std::string text_at(const uint8_t *r, size_t off, size_t width) {
    const char *p = reinterpret_cast<const char *>(r + off);
    return std::string(p, strnlen(p, width - 1));
}

int32_t offset_at(int64_t t) {
    return conv_utc_offset_at(static_cast<uint32_t>(t < 0 ? 0 : t));
}

// The first whole hour after t at which the offset changes, within a year; kept inside the
// range of the 32-bit times of the file.
int64_t next_change(int64_t t) {
    if (t < 0) t = 0;
    if (t >= INT32_MAX) return INT32_MAX;
    int64_t n = conv_next_dst_change(static_cast<uint32_t>(t));
    return n > INT32_MAX ? INT32_MAX : n;
}

// Trims a UTF-8 text to at most max bytes without splitting a character.
std::string cut(const std::string &s, size_t max) {
    if (s.size() <= max) return s;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        n--;
    return s.substr(0, n);
}

// --- Step 15: the kind of an alarm event written in its description -----------------------

// Texts are matched in UTF-8 and, for files written by systems that stored Windows-1250, in
// that code page as well.
struct phrase {
    std::string utf8, cp1250;
};

phrase make_phrase(const char *utf8) {
    char buf[64];
    string_utf8_to_cp1250(utf8, buf, sizeof buf);
    return phrase{utf8, buf};
}

// Length of the phrase that text equals (exact) or begins with (prefix), 0 when none.
size_t match(const std::string &text, const std::vector<phrase> &list, bool prefix) {
    for (const phrase &p : list)
        for (const std::string *s : {&p.utf8, &p.cp1250}) {
            if (s->empty()) continue;
            if (prefix ? text.compare(0, s->size(), *s) == 0 : text == *s) return s->size();
        }
    return 0;
}

std::vector<phrase> phrases(std::initializer_list<const char *> texts) {
    std::vector<phrase> out;
    for (const char *t : texts)
        out.push_back(make_phrase(t));
    return out;
}

} // namespace

void vqxdb_fdb_alarm_event_convert(const std::string &table_name, const std::string &description,
                                   uint8_t *status, std::string *source,
                                   std::string *new_description) {
    *new_description = description;
    size_t lf = description.find('\n');
    if (lf == std::string::npos) return;
    std::string first = description.substr(0, lf);
    std::string line = description.substr(lf + 1);

    static const std::vector<phrase> off_alarm =
        phrases({"wylaczenie alarmu", "wyłączenie alarmu"});
    static const std::vector<phrase> on_alarm = phrases({"wlaczenie alarmu", "włączenie alarmu"});
    static const std::vector<phrase> off_comm = phrases({"wznowienie komunikacji"});
    static const std::vector<phrase> on_comm = phrases({"zanik komunikacji"});
    static const std::vector<phrase> off_detail =
        phrases({"wylaczenie alarmu, ", "wyłączenie alarmu, ",
                 "wylaczenie alarmu: ", "wyłączenie alarmu: "});
    static const std::vector<phrase> on_detail = phrases(
        {"wlaczenie alarmu, ", "włączenie alarmu, ", "wlaczenie alarmu: ", "włączenie alarmu: "});
    static const std::vector<phrase> deferral = phrases({"odroczenie:"});
    static const std::vector<phrase> device_end =
        phrases({"wylaczenie alarmu", "wyłączenie alarmu", "wznowienie komunikacji",
                 "zakonczenie zdarzenia", "koniec alarmu"});
    static const std::vector<phrase> device_start =
        phrases({"wlaczenie alarmu", "włączenie alarmu", "zanik komunikacji",
                 "wystapienie zdarzenia", "alarm", "początek alarmu", "poczatek alarmu"});

    auto set = [&](uint8_t s, const std::string &src, const std::string &desc) {
        *status = s;
        *source = cut(src, 127);
        *new_description = cut(desc, 255);
    };
    bool is_global = table_name == "Alarm globalny" || table_name == "Alarm zapisu do bazy danych";
    bool is_threshold =
        table_name == "Progi dla zmiennych" || table_name == "Przekroczenia w historii";
    if (is_global || is_threshold) {
        if (match(line, off_alarm, false) || (is_global && match(line, off_comm, false))) {
            set(2, first, std::string());
        } else if (match(line, on_alarm, false) || (is_global && match(line, on_comm, false))) {
            set(1, first, std::string());
        } else if (is_threshold) {
            size_t n;
            if ((n = match(line, off_detail, true)) != 0)
                set(2, first, line.substr(n));
            else if ((n = match(line, on_detail, true)) != 0)
                set(1, first, line.substr(n));
            else if (match(line, deferral, true))
                set(5, first, line);
        }
        return;
    }
    if (table_name == "Zdarzenia w urzadzeniu") {
        if (match(line, device_end, true))
            set(2, first, line);
        else if (match(line, device_start, true))
            set(1, first, line);
        else
            *status = 0;
        return;
    }
    if (match(line, off_alarm, false) || match(line, off_comm, false))
        set(2, *source, first);
    else if (match(line, on_alarm, false) || match(line, on_comm, false))
        set(1, *source, first);
    else
        *status = 0;
}

int vqxdb_fdb_update_version1(vqxdb_fdb_t *c) {
    step s(c, "update_version1");
    int rc = exec_own(c, "ALTER TABLE tables ADD update_id INTEGER;", -607);
    if (rc != 0 && rc != VQXDB_FDB_E_REFUSED) return rc;
    return exec_own(c, "UPDATE tables SET update_id=1;");
}

int vqxdb_fdb_update_version2(vqxdb_fdb_t *c) {
    step s(c, "update_version2");
    int rc = exec_own(
        c, "ALTER TABLE tables ADD t_min TIMESTAMP, ADD t_max TIMESTAMP, ADD rec_count INTEGER;",
        -607);
    if (rc != 0 && rc != VQXDB_FDB_E_REFUSED) return rc;
    return s.walk(kNoReload, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        return uncounted_type(e->type) ? 0 : table_update_info(c, e, tr);
    });
}

// Times were stored as local time before: every record is moved back by the offset of local
// time that held when it was written, slice by slice between the changes of that offset.
int vqxdb_fdb_update_version3(vqxdb_fdb_t *c) {
    step s(c, "update_version3");
    return s.walk(0, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        if (uncounted_type(e->type)) return 0;
        int64_t lo = e->t_min < 0 ? 0 : e->t_min, hi = e->t_max;
        int rc;
        if ((rc = exec(c, tr,
                       sqlf(VQXDB_FDB_SQL_MAX,
                            "UPDATE tables SET t_min=t_min-(%d.0/86400.0), "
                            "t_max=t_max-(%d.0/86400.0) WHERE id=%u;",
                            offset_at(e->t_min), offset_at(e->t_max), id_of(e)))) != 0)
            return rc;
        // Each shift runs from the oldest record up, so that the key on t never meets two
        // equal times on the way.
        int64_t b = next_change(lo);
        std::string bt = time_text(static_cast<int32_t>(b));
        if (bt.empty()) return SYS_ERROR_INVALID_PARAMETER;
        if ((rc = exec(c, tr,
                       sqlf(VQXDB_FDB_SQL_MAX,
                            "UPDATE table%u SET t=t-(%d.0/86400.0) WHERE t<'%s' ORDER BY t;",
                            id_of(e), offset_at(b - 86400), bt.c_str()))) != 0)
            return rc;
        while (hi >= b && b < INT32_MAX) {
            int64_t p = b;
            b = next_change(p + 86400);
            std::string pt = time_text(static_cast<int32_t>(p));
            bt = time_text(static_cast<int32_t>(b));
            if (pt.empty() || bt.empty()) return SYS_ERROR_INVALID_PARAMETER;
            if ((rc = exec(c, tr,
                           sqlf(VQXDB_FDB_SQL_MAX,
                                "UPDATE table%u SET t=t-(%d.0/86400.0) WHERE t>='%s' AND "
                                "t<'%s' ORDER BY t;",
                                id_of(e), offset_at(b - 86400), pt.c_str(), bt.c_str()))) != 0)
                return rc;
        }
        return 0;
    });
}

int vqxdb_fdb_update_version4(vqxdb_fdb_t *c) {
    step s(c, "update_version4");
    return s.walk(0, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        if (e->type != VQXDB_TYPE_DATA || info_letter(e) != 'x') return 0;
        if (format_field(e->info).find('.') != std::string::npos) return 0;
        return exec(c, tr,
                    sqlf(VQXDB_FDB_SQL_MAX, "ALTER TABLE table%u ALTER v TYPE INTEGER;", id_of(e)));
    });
}

int vqxdb_fdb_update_version5(vqxdb_fdb_t *c) {
    step s(c, "update_version5");
    return s.walk(0, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        int type = e->type;
        if (type != VQXDB_TYPE_ALARM && type != VQXDB_TYPE_SMS && type != VQXDB_TYPE_EMAIL &&
            type != VQXDB_TYPE_LOGIN && type != VQXDB_TYPE_SMS_IN)
            return 0;
        std::string name;
        int rc =
            select_rows(c, tr,
                        sqlf(VQXDB_FDB_SQL_MAX,
                             "SELECT rdb$constraint_name FROM rdb$relation_constraints WHERE "
                             "rdb$constraint_type='PRIMARY KEY' AND rdb$relation_name='TABLE%u';",
                             id_of(e)),
                        {{VQXDB_FDB_VARYING, 128}}, [&](vqxdb_fdb_sqlda_t &d) {
                            char buf[129];
                            vqxdb_fdb_sqlda_get(&d, 0, buf, sizeof buf);
                            name = buf;
                            name = name.substr(0, name.find(' '));
                            return 0;
                        });
        if (rc != 0) return rc;
        if (name.empty()) return 0;
        // The name comes from the file; it goes into the statement as an identifier.
        if (!vqxdb_fdb_identifier_ok(name.c_str())) {
            sys_log_print(NULL, SYS_LOG_ERROR, kTag,
                          "update_version5: bad constraint name on table%u", id_of(e));
            return VQXDB_FDB_E_REFUSED;
        }
        return exec(c, tr,
                    sqlf(VQXDB_FDB_SQL_MAX, "ALTER TABLE table%u DROP CONSTRAINT %s;", id_of(e),
                         name.c_str()));
    });
}

// Measurement tables of the former text letter become text tables.
int vqxdb_fdb_update_version6(vqxdb_fdb_t *c) {
    step s(c, "update_version6");
    return s.walk(0, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        if (e->type != VQXDB_TYPE_DATA || info_letter(e) != 't') return 0;
        uint32_t n = id_of(e);
        int rc;
        if ((rc = exec(
                 c, tr,
                 sqlf(VQXDB_FDB_SQL_MAX, "ALTER TABLE table%u ALTER COLUMN v TO text;", n))) != 0 ||
            (rc = exec(c, tr,
                       sqlf(VQXDB_FDB_SQL_MAX, "ALTER TABLE table%u ALTER text TYPE VARCHAR(%d);",
                            n, 255))) != 0 ||
            (rc = exec(c, tr,
                       sqlf(VQXDB_FDB_SQL_MAX, "UPDATE tables SET type=%d WHERE id=%u;",
                            VQXDB_TYPE_TEXT, n))) != 0)
            return rc;
        return 0;
    });
}

// Device types of calibration certificates gain the hyphen: "ZT405" becomes "ZT-405".
int vqxdb_fdb_update_version7(vqxdb_fdb_t *c) {
    step s(c, "update_version7");
    int rc = reload_and_sync(c, nullptr);
    if (rc != 0) return rc;
    vqxdb_fdb_table_entry_t *e = entry_find(c, "calibration", VQXDB_TYPE_CALIBRATION);
    if (!e) return 0;
    list_t records;
    list_init(&records, true);
    txn t(c, nullptr);
    rc = start(c, t);
    if (rc == 0) rc = read_records(c, e, 0, INT32_MAX, &records, t.tr);
    for (list_node_t *n = list_first(&records); n && rc == 0; n = list_node_next(&records, n)) {
        const uint8_t *r = static_cast<const uint8_t *>(list_node_data(&records, n));
        std::string type = text_at(r, 4, 32);
        if (type.size() < 3 || type.compare(0, 2, "ZT") != 0 || type[2] < '0' || type[2] > '9')
            continue;
        std::string renamed = "ZT-" + type.substr(2);
        rc = exec(c, t.tr,
                  sqlf(VQXDB_FDB_SQL_MAX, "UPDATE table%u SET type_str='%s' WHERE type_str='%s';",
                       id_of(e), quoted(renamed.c_str()).c_str(), quoted(type.c_str()).c_str()));
    }
    list_destroy(&records);
    return rc != 0 ? rc : commit(c, t);
}

// Key/data tables lose repeated and blank-padded pairs.
int vqxdb_fdb_update_version8(vqxdb_fdb_t *c) {
    step s(c, "update_version8");
    return s.walk(0, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        if (e->type != VQXDB_TYPE_KEY_DATA_MULTI) return 0;
        std::vector<std::vector<uint8_t>> pairs;
        int rc = select_rows(
            c, tr,
            sqlf(VQXDB_FDB_SQL_MAX, "SELECT DISTINCT TRIM(key_col), TRIM(data_col) FROM table%u;",
                 id_of(e)),
            {{VQXDB_FDB_VARYING, 256}, {VQXDB_FDB_VARYING, 256}}, [&](vqxdb_fdb_sqlda_t &d) {
                std::vector<uint8_t> r(512, 0);
                vqxdb_fdb_sqlda_get(&d, 0, r.data(), 256);
                vqxdb_fdb_sqlda_get(&d, 1, r.data() + 256, 256);
                pairs.push_back(std::move(r));
                return 0;
            });
        if (rc != 0) return rc;
        if ((rc = exec(c, tr, sqlf(VQXDB_FDB_SQL_MAX, "DELETE FROM table%u;", id_of(e)))) != 0)
            return rc;
        for (const std::vector<uint8_t> &r : pairs)
            if ((rc = append_data(c, e, r.data(), tr, nullptr, false)) != 0) return rc;
        return 0;
    });
}

namespace {

// A step that adds columns to the tables of some types in one transaction and fills them for
// the existing rows in a second one: add(n) and fill(n) are the statements for table n. A run
// stopped between the two commits leaves the columns in place and the step's number in the
// file, so columns that exist already (-607) are accepted when the step runs again.
template <typename Pick, typename Add, typename Fill>
int add_columns(const step &s, vqxdb_fdb_t *c, Pick pick, Add add, Fill fill) {
    int rc = s.walk(0, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        if (!pick(e->type)) return 0;
        int r = exec(c, tr, add(id_of(e)), -607);
        return r == VQXDB_FDB_E_REFUSED ? 0 : r;
    });
    if (rc != 0) return rc;
    return s.walk(kNoReload, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        return pick(e->type) ? exec(c, tr, fill(id_of(e))) : 0;
    });
}

} // namespace

int vqxdb_fdb_update_version10(vqxdb_fdb_t *c) {
    step s(c, "update_version10");
    return add_columns(
        s, c, [](int type) { return type == VQXDB_TYPE_SMS || type == VQXDB_TYPE_EMAIL; },
        [](uint32_t n) {
            return sqlf(VQXDB_FDB_SQL_MAX,
                        "ALTER TABLE table%u ADD t_sent TIMESTAMP, ADD device_id INTEGER;", n);
        },
        [](uint32_t n) {
            return sqlf(VQXDB_FDB_SQL_MAX,
                        "UPDATE table%u SET t_sent='1970-01-01 00:00:00', device_id=0;", n);
        });
}

namespace {

int count_slice(vqxdb_fdb_t *c, const vqxdb_fdb_table_entry_t *e, int32_t from, int32_t to,
                int64_t *count) {
    std::string a = time_text(from), b = time_text(to);
    if (a.empty() || b.empty()) return SYS_ERROR_INVALID_PARAMETER;
    int32_t n = 0;
    int rc = select_rows(c, nullptr,
                         sqlf(VQXDB_FDB_SQL_MAX,
                              "SELECT COUNT(*) FROM table%u WHERE t>='%s' AND t<='%s';", id_of(e),
                              a.c_str(), b.c_str()),
                         {{VQXDB_FDB_LONG, 0}}, [&](vqxdb_fdb_sqlda_t &d) {
                             vqxdb_fdb_sqlda_get(&d, 0, &n, 4);
                             return 0;
                         });
    *count = n;
    return rc;
}

// Reads one slice and writes it back through the current writer; the delete and the write-back
// share one transaction, so a failed write-back leaves the slice as it was.
void rewrite_slice(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, int32_t from, int32_t to) {
    list_t records;
    list_init(&records, true);
    txn t(c, nullptr);
    int rc = start(c, t);
    if (rc == 0) rc = read_records(c, e, from, to, &records, t.tr);
    if (rc == 0) rc = table_delete_records(c, e, from, to, false, t.tr);
    if (rc == 0 && list_count(&records) > 0) {
        uint32_t n = 0;
        bool recount = false;
        rc = append_list_prepared(c, e, &records, t.tr, &n, &recount);
    }
    if (rc == 0) rc = commit(c, t);
    if (rc != 0)
        sys_log_print(NULL, SYS_LOG_WARNING, kTag,
                      "update_version11: slice %d-%d of %s kept as it was (0x%08x)", from, to,
                      e->name.c_str(), static_cast<unsigned>(rc));
    list_destroy(&records);
}

} // namespace

// Small-integer measurement tables are rewritten by the current writer, slice by slice.
int vqxdb_fdb_update_version11(vqxdb_fdb_t *c) {
    step s(c, "update_version11");
    int rc = reload_and_sync(c, nullptr);
    if (rc != 0) return rc;
    // Every slice is written in a transaction of its own.
    return walk_entries(c, walk_keys(c), true, [&](vqxdb_fdb_table_entry_t *e) {
        if (e->type != VQXDB_TYPE_DATA) return kPassOver;
        char letter = info_letter(e);
        if (letter != 'b' && letter != 'c' && letter != 'w' && letter != 'x') return kPassOver;
        if (!descriptor_of(c, e)) return kPassOver;
        int64_t records = e->rec_count;
        int64_t s, cend, end;
        if (e->t_max <= 0 || records < 1000000) {
            s = 0;
            cend = end = INT32_MAX - 1;
        } else {
            s = e->t_min;
            cend = end = e->t_max;
        }
        while (s <= end && s <= cend) {
            if (records > 8000000) {
                int64_t n = 0;
                if (count_slice(c, e, static_cast<int32_t>(s), static_cast<int32_t>(cend), &n) != 0)
                    n = 1;
                while (n > 8000000) {
                    cend = s + (cend - s) / 4 + 1;
                    if (count_slice(c, e, static_cast<int32_t>(s), static_cast<int32_t>(cend),
                                    &n) != 0)
                        n = 1;
                }
            }
            rewrite_slice(c, e, static_cast<int32_t>(s), static_cast<int32_t>(cend));
            s = cend + 1;
            cend = INT32_MAX - 1;
        }
        // The write-back counted every record again: take the counters from the table itself.
        return table_update_info(c, e, nullptr);
    });
}

int vqxdb_fdb_update_version12(vqxdb_fdb_t *c) {
    step s(c, "update_version12");
    return s.walk(kProgress, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        return untimed_type(e->type) ? 0 : table_update_info(c, e, tr);
    });
}

int vqxdb_fdb_update_version13(vqxdb_fdb_t *c) {
    step s(c, "update_version13");
    return s.walk(kProgress | kTraceOutcome, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        uint32_t n = id_of(e);
        switch (e->type) {
        case VQXDB_TYPE_ALARM:
        case VQXDB_TYPE_SMS:
        case VQXDB_TYPE_EMAIL:
        case VQXDB_TYPE_USER_EVENT:
        case VQXDB_TYPE_SITE_EVENT:
        case VQXDB_TYPE_TEXT:
        case VQXDB_TYPE_CALIBRATION:
        case VQXDB_TYPE_SMS_IN:
        case VQXDB_TYPE_PACK:
            return exec(c, tr,
                        sqlf(VQXDB_FDB_SQL_MAX, "CREATE INDEX ix_table_t%u ON table%u (t);", n, n));
        case VQXDB_TYPE_SN_LOCK:
            return exec(c, tr,
                        sqlf(VQXDB_FDB_SQL_MAX,
                             "CREATE INDEX ix_table_start_end%u ON table%u (time_start, time_end);",
                             n, n));
        default:
            return 0;
        }
    });
}

int vqxdb_fdb_update_version14(vqxdb_fdb_t *c) {
    step s(c, "update_version14");
    int rc = reload_and_sync(c, nullptr);
    if (rc == 0) rc = vqxdb_fdb_checksum_table_ensure(c);
    if (rc != 0) {
        s.trace("error");
        return rc;
    }
    if (!c->db->checksums) {
        s.trace("done");
        return 0;
    }
    return s.walk(kProgress | kTraceOutcome, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        if (e->t_min <= 0 && e->t_max <= 0 && e->rec_count == 0) return 0;
        return vqxdb_fdb_checksum_range_store(c, e->name.c_str(), e->type, e->t_min, e->t_max, tr,
                                              nullptr);
    });
}

namespace {

// Every event of an alarm event table is read, converted and written back through the list
// writer, in the step's transaction. The days keep their checksums as a list append keeps them:
// verified before the rewrite, stored after it, a day that did not verify marked invalid.
int rewrite_alarm_events(vqxdb_fdb_t *c, vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
    const vqxdb_type_row_t *row = vqxdb_type_row(VQXDB_TYPE_ALARM);
    const vqxdb_field_t *status = vqxdb_type_field(row, "status");
    const vqxdb_field_t *source = vqxdb_type_field(row, "source");
    const vqxdb_field_t *description = vqxdb_type_field(row, "description");
    list_t records;
    list_init(&records, true);
    vqxdb_fdb_checksum_span_t span;
    int rc = read_records(c, e, 0, INT32_MAX, &records, tr);
    if (rc == 0 && list_count(&records) == 0) rc = kPassOver;
    for (list_node_t *n = list_first(&records); rc == 0 && n; n = list_node_next(&records, n)) {
        uint8_t *r = static_cast<uint8_t *>(list_node_data(&records, n));
        uint8_t st = static_cast<uint8_t>(vqxdb_field_get(status, r));
        std::string src = text_at(r, source->offset, source->width), desc;
        vqxdb_fdb_alarm_event_convert(e->name, text_at(r, description->offset, description->width),
                                      &st, &src, &desc);
        vqxdb_field_put(status, r, st);
        vqxdb_field_put_text(source, r, src.c_str());
        vqxdb_field_put_text(description, r, desc.c_str());
    }
    if (rc == 0) rc = vqxdb_fdb_checksum_list_begin(c, e, &records, tr, nullptr, &span);
    if (rc == 0) rc = table_delete_records(c, e, 0, INT32_MAX, false, tr);
    uint32_t written = 0;
    bool recount = false;
    if (rc == 0) rc = append_list(c, e, &records, tr, &written, &recount);
    if (rc == 0) rc = vqxdb_fdb_checksum_list_end(c, e, tr, &span);
    if (rc == 0) rc = table_update_info(c, e, tr);
    list_destroy(&records);
    return rc;
}

} // namespace

// Alarm event tables get the columns status, name, source, username and id; the kind of
// event, written into the description before, moves into status and source.
int vqxdb_fdb_update_version15(vqxdb_fdb_t *c) {
    step s(c, "update_version15");
    int rc = s.walk(0, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        if (e->type == VQXDB_TYPE_ALARM)
            exec_tolerated(c, tr,
                           sqlf(VQXDB_FDB_SQL_MAX,
                                "ALTER TABLE table%u ADD status SMALLINT, ADD name VARCHAR(128), "
                                "ADD source VARCHAR(128), ADD username VARCHAR(33), ADD id "
                                "VARCHAR(16), DROP type, DROP duration;",
                                id_of(e)));
        return 0;
    });
    if (rc != 0) return rc;
    return s.walk(kProgress | kNoReload, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        return e->type == VQXDB_TYPE_ALARM ? rewrite_alarm_events(c, e, tr) : kPassOver;
    });
}

int vqxdb_fdb_update_version16(vqxdb_fdb_t *c) {
    step s(c, nullptr);
    return s.walk(kProgress, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        uint32_t n = id_of(e);
        std::vector<std::string> sql;
        if (e->type == VQXDB_TYPE_LOGIN)
            sql.push_back(
                sqlf(VQXDB_FDB_SQL_MAX, "CREATE INDEX ix_table_t%u ON table%u (t);", n, n));
        else if (e->type == VQXDB_TYPE_USER_EVENT)
            sql.push_back(sqlf(VQXDB_FDB_SQL_MAX,
                               "CREATE INDEX ix_table_t_subject%u ON table%u (t, subject);", n, n));
        else if (e->type == VQXDB_TYPE_KEY_DATA_MULTI) {
            sql.push_back(sqlf(VQXDB_FDB_SQL_MAX,
                               "CREATE INDEX ix_table_key_col_data_col%u ON table%u (key_col, "
                               "data_col);",
                               n, n));
            sql.push_back(sqlf(VQXDB_FDB_SQL_MAX,
                               "CREATE INDEX ix_table_key_col%u ON table%u (key_col);", n, n));
        }
        for (const std::string &q : sql) {
            int rc = exec(c, tr, q, -607);
            if (rc != 0 && rc != VQXDB_FDB_E_REFUSED) return rc;
        }
        return 0;
    });
}

int vqxdb_fdb_update_version17(vqxdb_fdb_t *c) {
    step s(c, "update_version17");
    return s.walk(0, [&](vqxdb_fdb_table_entry_t *e, isc_tr_handle *tr) {
        if (e->type == VQXDB_TYPE_ALARM)
            exec_tolerated(c, tr,
                           sqlf(VQXDB_FDB_SQL_MAX,
                                "ALTER TABLE table%u ALTER description TYPE VARCHAR(700);",
                                id_of(e)));
        return 0;
    });
}

int vqxdb_fdb_update_version18(vqxdb_fdb_t *c) {
    step s(c, "update_version18");
    return add_columns(
        s, c, [](int type) { return type == VQXDB_TYPE_ALARM; },
        [](uint32_t n) {
            return sqlf(VQXDB_FDB_SQL_MAX, "ALTER TABLE table%u ADD alarm_active_id INTEGER;", n);
        },
        [](uint32_t n) {
            return sqlf(VQXDB_FDB_SQL_MAX, "UPDATE table%u SET alarm_active_id=0;", n);
        });
}

// The per-day checksum setting is stored from the open's options; the handle keeps its flag
// until the next open reads the stored value.
int vqxdb_fdb_update_version19(vqxdb_fdb_t *c, const vqxdb_open_options_t *options) {
    step s(c, "update_version19");
    if (c->db->keep_periods) return 0;
    int rc = reload_and_sync(c, nullptr);
    if (rc != 0) return rc;
    bool on = options && options->checksum_default;
    return info_set(c, VQXDB_INFO_TABLE, "checksum_enable", on ? "1" : "0");
}

namespace {

int run_step(vqxdb_fdb_t *c, int n, const vqxdb_open_options_t *options) {
    switch (n) {
    case 1:
        return vqxdb_fdb_update_version1(c);
    case 2:
        return vqxdb_fdb_update_version2(c);
    case 3:
        return vqxdb_fdb_update_version3(c);
    case 4:
        return vqxdb_fdb_update_version4(c);
    case 5:
        return vqxdb_fdb_update_version5(c);
    case 6:
        return vqxdb_fdb_update_version6(c);
    case 7:
        return vqxdb_fdb_update_version7(c);
    case 8:
        return vqxdb_fdb_update_version8(c);
    case 10:
        return vqxdb_fdb_update_version10(c);
    case 11:
        return vqxdb_fdb_update_version11(c);
    case 12:
        return vqxdb_fdb_update_version12(c);
    case 13:
        return vqxdb_fdb_update_version13(c);
    case 14:
        return vqxdb_fdb_update_version14(c);
    case 15:
        return vqxdb_fdb_update_version15(c);
    case 16:
        return vqxdb_fdb_update_version16(c);
    case 17:
        return vqxdb_fdb_update_version17(c);
    case 18:
        return vqxdb_fdb_update_version18(c);
    case 19:
        return vqxdb_fdb_update_version19(c, options);
    default:
        return 0;
    }
}

} // namespace

int vqxdb_fdb_update_version(vqxdb_fdb_t *c, const vqxdb_open_options_t *options) {
    vqxdb_t *db = c->db;
    int from = c->version;
    if (from == VQXDB_FDB_VERSION) return 0;
    if (vqxdb_fdb_cache_mode(c)) {
        vqxdb_fdb_mark_broken(c);
        return VQXDB_FDB_E_BROKEN;
    }
    sys::mutex_guard lock(&c->lock);
    db->update_pending = 1;
    db->update_state = 0;
    int rc = 0;
    if (from >= 1 && from < VQXDB_FDB_VERSION) {
        sys_log_print(NULL, SYS_LOG_NOTICE, kTag, "updating %s from version %d to %d", c->path,
                      from, VQXDB_FDB_VERSION);
        for (int n = from; n < VQXDB_FDB_VERSION; n++) {
            // Written first: a step that fails or is stopped leaves its own number in the file.
            version_set(c, n);
            c->version = n;
            if ((rc = run_step(c, n, options)) != 0) {
                sys_log_with_error(NULL, SYS_LOG_ERROR, 0, rc, kTag,
                                   "update_version%d failed, %s stays at version %d", n, c->path,
                                   n);
                break;
            }
        }
    }
    if (rc == 0 && (rc = version_set(c, VQXDB_FDB_VERSION)) == 0) db->update_state = 255;
    db->update_pending = 0;
    return rc;
}
