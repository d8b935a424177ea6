// The ODBC backend's records: measurements (one or many per statement), current data with its
// cache, JSON documents, external orders; the codecs of the type 19 and 32 records, the reading
// of an order row and the masking of connection texts.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/byteorder.h"
#include "common/list.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/odbc/odbc_internal.h"

namespace {

// A multi-row insert is finished after this many rows, or when its text reaches kOdbcListText.
constexpr int kOdbcListRows = 200;
constexpr size_t kOdbcListText = 7993;
// A current-data row is rewritten unchanged after this many seconds; its existence is asked of
// the database at most once in kOdbcExistSec.
constexpr uint32_t kOdbcCurrentSec = 60;
constexpr uint32_t kOdbcExistSec = 600;

vqxdb_odbc_state_t *rec_state(vqxdb_t *db) {
    return vqxdb_odbc_ctx(db)->s;
}

void rec_text(char *dst, size_t size, const uint8_t *src, size_t width) {
    size_t n = strnlen(reinterpret_cast<const char *>(src), width);
    if (n >= size) n = size - 1;
    std::memcpy(dst, src, n);
    dst[n] = 0;
}

void rec_put_text(uint8_t *dst, size_t width, const char *src) {
    std::memset(dst, 0, width);
    size_t n = strnlen(src, width - 1);
    std::memcpy(dst, src, n);
}

// The prefixed name of a table the caller names: an identifier, else refused.
bool rec_table(const vqxdb_odbc_state_t *s, const char *name, std::string *out) {
    if (!vqxdb_odbc_name_ok(name, VQXDB_NAME_MAX, false)) {
        sys_log_print(nullptr, SYS_LOG_ERROR, vqxdb_odbc_tag, "table name refused: %s",
                      name != nullptr ? name : "<null>");
        return false;
    }
    *out = vqxdb_odbc_table(s, name);
    return true;
}

std::string rec_tv(const vqxdb_odbc_state_t *s, const vqxdb_table_t *table) {
    return s->prefix + "tv" + std::to_string(table->id);
}

bool rec_number(const std::optional<std::string> &col, uint32_t *out) {
    *out = 0;
    if (!col || col->empty()) return false;
    const char *p = col->c_str();
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(p, &end, 10);
    if (end == p || errno != 0) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// "YYYY-MM-DD hh:mm:ss" with an optional fraction, as UTC; 0 when unreadable.
int32_t rec_utc(const char *text) {
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    int n = std::sscanf(text, "%4u-%2u-%2u %2u:%2u:%2u", &y, &mo, &d, &h, &mi, &se);
    if (n < 3 || y < 1970 || y > 2106 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 ||
        mi > 59 || se > 60)
        return 0;
    struct tm tm {};
    tm.tm_year = static_cast<int>(y) - 1900;
    tm.tm_mon = static_cast<int>(mo) - 1;
    tm.tm_mday = static_cast<int>(d);
    tm.tm_hour = static_cast<int>(h);
    tm.tm_min = static_cast<int>(mi);
    tm.tm_sec = static_cast<int>(se);
    time_t t = timegm(&tm);
    if (t < 0 || t > INT32_MAX) return 0;
    return static_cast<int32_t>(t);
}

bool rec_bool(const char *text) {
    if (text == nullptr) return false;
    while (*text == ' ')
        text++;
    if (strcasecmp(text, "t") == 0 || strcasecmp(text, "true") == 0 || strcasecmp(text, "y") == 0 ||
        strcasecmp(text, "yes") == 0)
        return true;
    char *end = nullptr;
    long v = std::strtol(text, &end, 10);
    return end != text && v != 0;
}

// The SQL literal of a measurement's time and value; false (logged) when it has none.
bool rec_row(const vqxdb_odbc_state_t *s, const vqxdb_info_t *info, const uint8_t *record,
             std::string *time, std::string *value) {
    auto t = static_cast<int32_t>(vqx::get_le32(record));
    if (!vqxdb_odbc_time_literal(s, t, time)) return false;
    if (!vqxdb_odbc_value_literal(s, info, record + 4, value)) {
        sys_log_print(nullptr, SYS_LOG_NOTICE, vqxdb_odbc_tag, "Invalid data value");
        return false;
    }
    return true;
}

} // namespace

// ---- codecs ----

void vqxdb_current_data_decode(const uint8_t in[VQXDB_CURRENT_DATA_SIZE],
                               vqxdb_current_data_t *out) {
    std::memset(out, 0, sizeof *out);
    out->t = static_cast<int32_t>(vqx::get_le32(in));
    std::memcpy(out->v, in + 4, 5);
    rec_text(out->name, sizeof out->name, in + 9, 80);
    rec_text(out->info, sizeof out->info, in + 89, 81);
    out->valid = in[170];
    out->exist_time = vqx::get_le32(in + 171);
}

void vqxdb_current_data_encode(const vqxdb_current_data_t *in,
                               uint8_t out[VQXDB_CURRENT_DATA_SIZE]) {
    std::memset(out, 0, VQXDB_CURRENT_DATA_SIZE);
    vqx::put_le32(out, static_cast<uint32_t>(in->t));
    std::memcpy(out + 4, in->v, 5);
    rec_put_text(out + 9, 80, in->name);
    rec_put_text(out + 89, 81, in->info);
    out[170] = in->valid;
    vqx::put_le32(out + 171, in->exist_time);
}

void vqxdb_external_order_decode(const uint8_t in[VQXDB_EXTERNAL_ORDER_SIZE],
                                 vqxdb_external_order_t *out) {
    std::memset(out, 0, sizeof *out);
    out->id = vqx::get_le32(in);
    out->t = static_cast<int32_t>(vqx::get_le32(in + 4));
    rec_text(out->command, sizeof out->command, in + 8, 33);
    out->param1 = vqx::get_le32(in + 41);
    out->param2 = vqx::get_le32(in + 45);
    rec_text(out->param_str1, sizeof out->param_str1, in + 49, 257);
    rec_text(out->param_str2, sizeof out->param_str2, in + 306, 257);
    rec_text(out->username, sizeof out->username, in + 563, 33);
    out->done = in[596] ? 1 : 0;
}

void vqxdb_external_order_encode(const vqxdb_external_order_t *in,
                                 uint8_t out[VQXDB_EXTERNAL_ORDER_SIZE]) {
    std::memset(out, 0, VQXDB_EXTERNAL_ORDER_SIZE);
    vqx::put_le32(out, in->id);
    vqx::put_le32(out + 4, static_cast<uint32_t>(in->t));
    rec_put_text(out + 8, 33, in->command);
    vqx::put_le32(out + 41, in->param1);
    vqx::put_le32(out + 45, in->param2);
    rec_put_text(out + 49, 257, in->param_str1);
    rec_put_text(out + 306, 257, in->param_str2);
    rec_put_text(out + 563, 33, in->username);
    out[596] = in->done ? 1 : 0;
}

int vqxdb_odbc_order_from_row(const char *const *columns, size_t count,
                              vqxdb_external_order_t *out) {
    std::memset(out, 0, sizeof *out);
    if (columns == nullptr || count != 9) return VQXDB_E_ARGUMENT;
    auto number = [&](size_t i) -> uint32_t {
        std::optional<std::string> col;
        if (columns[i] != nullptr) col = columns[i];
        uint32_t v = 0;
        rec_number(col, &v);
        return v;
    };
    auto text = [&](size_t i, char *dst, size_t size) {
        std::snprintf(dst, size, "%s", columns[i] != nullptr ? columns[i] : "");
    };
    out->id = number(0);
    out->t = columns[1] != nullptr ? rec_utc(columns[1]) : 0;
    text(2, out->command, sizeof out->command);
    out->param1 = number(3);
    out->param2 = number(4);
    text(5, out->param_str1, sizeof out->param_str1);
    text(6, out->param_str2, sizeof out->param_str2);
    text(7, out->username, sizeof out->username);
    out->done = rec_bool(columns[8]) ? 1 : 0;
    return 0;
}

std::string vqxdb_odbc_mask_connection(const char *text) {
    std::string out;
    if (text == nullptr) return out;
    std::string in = text;
    size_t at = 0;
    while (at < in.size()) {
        // One attribute: key '=' value, the value braced or up to the next ';'.
        size_t eq = in.find('=', at);
        size_t semi = in.find(';', at);
        if (eq == std::string::npos || (semi != std::string::npos && semi < eq)) {
            size_t end = semi == std::string::npos ? in.size() : semi + 1;
            out.append(in, at, end - at);
            at = end;
            continue;
        }
        std::string key = in.substr(at, eq - at);
        size_t k0 = key.find_first_not_of(' ');
        size_t k1 = key.find_last_not_of(' ');
        std::string bare = k0 == std::string::npos ? "" : key.substr(k0, k1 - k0 + 1);
        bool secret =
            strcasecmp(bare.c_str(), "PWD") == 0 || strcasecmp(bare.c_str(), "PASSWORD") == 0;
        size_t v = eq + 1;
        while (v < in.size() && in[v] == ' ')
            v++;
        size_t end;
        if (v < in.size() && in[v] == '{') {
            // A braced value ends at a '}' that is not doubled.
            end = v + 1;
            while (end < in.size()) {
                if (in[end] == '}') {
                    if (end + 1 < in.size() && in[end + 1] == '}') {
                        end += 2;
                        continue;
                    }
                    end++;
                    break;
                }
                end++;
            }
            size_t s2 = in.find(';', end);
            end = s2 == std::string::npos ? in.size() : s2;
        } else {
            end = semi == std::string::npos ? in.size() : semi;
        }
        out.append(in, at, eq + 1 - at);
        if (secret)
            out += "***";
        else
            out.append(in, eq + 1, end - eq - 1);
        if (end < in.size()) {
            out += ';';
            end++;
        }
        at = end;
    }
    return out;
}

// ---- writers ----

int vqxdb_odbc_append_data(vqxdb_t *db, vqxdb_table_t *table, const uint8_t *record) {
    sys_log_debug(nullptr, vqxdb_odbc_tag, "append tv: %s", table->name);
    vqxdb_odbc_state_t *s = rec_state(db);
    auto t = static_cast<int32_t>(vqx::get_le32(record));
    std::string time, value;
    if (!vqxdb_odbc_time_literal(s, t, &time)) return SYS_ERROR_INVALID_PARAMETER;
    vqxdb_info_t info;
    vqxdb_info_parse(&info, table->info);
    if (!rec_row(s, &info, record, &time, &value)) return 0;
    return vqxdb_odbc_exec(
        db, "INSERT INTO " + rec_tv(s, table) + " (t,v) VALUES (" + time + "," + value + ");", true,
        VQXDB_ODBC_MASK_INSERT, nullptr);
}

int vqxdb_odbc_append_data_list(vqxdb_t *db, vqxdb_table_t *table, list_t *records) {
    sys_log_print(nullptr, SYS_LOG_DEBUG, vqxdb_odbc_tag, "append tv: %s", table->name);
    vqxdb_odbc_state_t *s = rec_state(db);
    vqxdb_info_t info;
    vqxdb_info_parse(&info, table->info);
    const std::string head = "INSERT INTO " + rec_tv(s, table) + " (t,v) VALUES ";
    const char *tail = s->cloud_mode ? " ON CONFLICT (t) DO NOTHING;" : ";";
    std::string sql;
    std::vector<std::string> tuples; // the rows of the statement being built
    int rows = 0;
    auto flush = [&]() -> int {
        if (rows == 0) return 0;
        sql += tail;
        bool failed = false;
        int rc = vqxdb_odbc_exec(db, sql, true, VQXDB_ODBC_MASK_INSERT, &failed);
        // A time already stored fails the whole statement; its other rows go again one by
        // one, so that only the stored time is skipped.
        for (size_t i = 0; rc == 0 && failed && i < tuples.size(); i++) {
            if (db->stop) return VQXDB_E_CLOSED;
            rc = vqxdb_odbc_exec(db, head + tuples[i] + tail, true, VQXDB_ODBC_MASK_INSERT, nullptr);
        }
        sql.clear();
        tuples.clear();
        rows = 0;
        return rc;
    };
    list_node_t *node = list_first(records);
    while (node != nullptr) {
        if (db->stop) return VQXDB_E_CLOSED;
        auto record = static_cast<const uint8_t *>(list_next(records, &node));
        std::string time, value;
        if (record == nullptr || !rec_row(s, &info, record, &time, &value)) continue;
        sql += rows == 0 ? head : std::string(",");
        tuples.push_back("(" + time + "," + value + ")");
        sql += tuples.back();
        rows++;
        if (rows >= kOdbcListRows || sql.size() >= kOdbcListText) {
            int rc = flush();
            if (rc != 0) return rc;
        }
    }
    return flush();
}

int vqxdb_odbc_append_current(vqxdb_t *db, vqxdb_table_t *table, const uint8_t *record) {
    vqxdb_odbc_state_t *s = rec_state(db);
    vqxdb_current_data_t r;
    vqxdb_current_data_decode(record, &r);
    sys_log_debug(nullptr, vqxdb_odbc_tag, "append current: %s", r.name);
    uint32_t now = sys_time_now();
    auto cached = s->current.find(r.name);
    if (cached != s->current.end()) {
        const vqxdb_current_data_t &c = cached->second;
        auto ct = static_cast<uint32_t>(c.t);
        if (c.valid == r.valid && std::memcmp(c.v, r.v, 5) == 0 && ct <= now &&
            now <= ct + kOdbcCurrentSec)
            return 0;
    }
    std::string time;
    if (!vqxdb_odbc_time_literal(s, r.t, &time)) return SYS_ERROR_INVALID_PARAMETER;
    vqxdb_info_t info;
    vqxdb_info_parse(&info, r.info);
    // A time value in full date form, whatever the info's display says.
    info.flags &= ~VQXDB_INFO_FLAG_TIME_ONLY;
    char value[256];
    vqxdb_value_format(r.v, &info, value, sizeof value, s->separator, 0, 0);
    vqxdb_odbc_info_cols_t cols;
    vqxdb_odbc_info_columns(s, &info, &cols);
    std::string table_name;
    if (!rec_table(s, table->name, &table_name)) return VQXDB_E_ARGUMENT;
    std::string name = vqxdb_odbc_quote(r.name);

    bool exists = cached != s->current.end() && now - cached->second.exist_time <= kOdbcExistSec &&
                  cached->second.exist_time <= now;
    if (!exists) {
        int64_t n = 0;
        int rc = vqxdb_odbc_count(
            db, "SELECT COUNT(*) FROM " + table_name + " WHERE name='" + name + "';",
            VQXDB_ODBC_MASK_NONE, &n, nullptr);
        if (rc != 0) return rc;
        exists = n > 0;
        if (cached != s->current.end()) cached->second.exist_time = now;
    }
    std::string info_q = vqxdb_odbc_quote(r.info), format = vqxdb_odbc_quote(cols.format.c_str()),
                mode = vqxdb_odbc_quote(cols.mode.c_str()),
                quantity = vqxdb_odbc_quote(cols.quantity.c_str()),
                unit = vqxdb_odbc_quote(cols.unit.c_str()),
                min = vqxdb_odbc_quote(cols.min.c_str()), max = vqxdb_odbc_quote(cols.max.c_str()),
                v = vqxdb_odbc_quote(value);
    std::string sql;
    if (exists)
        sql = "UPDATE " + table_name + " SET info='" + info_q + "',format='" + format +
              "',mode_col='" + mode + "',quantity='" + quantity + "',unit='" + unit +
              "',min_col='" + min + "',max_col='" + max + "',t=" + time + ",v='" + v +
              "',valid=" + std::to_string(r.valid) + " WHERE name='" + name + "';";
    else
        sql = "INSERT INTO " + table_name +
              " (name,info,format,mode_col,quantity,unit,min_col,max_col,t,v,valid) VALUES ('" +
              name + "','" + info_q + "','" + format + "','" + mode + "','" + quantity + "','" +
              unit + "','" + min + "','" + max + "'," + time + ",'" + v + "'," +
              std::to_string(r.valid) + ");";
    int rc = vqxdb_odbc_exec(db, sql, true, VQXDB_ODBC_MASK_NONE, nullptr);
    if (rc != 0) return rc;
    if (cached != s->current.end()) {
        uint32_t kept = cached->second.exist_time;
        cached->second = r;
        cached->second.exist_time = kept;
    } else {
        r.exist_time = now;
        s->current.emplace(r.name, r);
    }
    return 0;
}

int vqxdb_odbc_append_json(vqxdb_t *db, vqxdb_table_t *table, const vqxdb_json_data_t *rec) {
    sys_log_debug(nullptr, vqxdb_odbc_tag, "append json: %d", rec->type);
    vqxdb_odbc_state_t *s = rec_state(db);
    std::string table_name;
    if (!rec_table(s, table->name, &table_name)) return VQXDB_E_ARGUMENT;
    int64_t n = 0;
    int rc = vqxdb_odbc_count(
        db, "SELECT COUNT(*) FROM " + table_name + " WHERE type=" + std::to_string(rec->type) + ";",
        VQXDB_ODBC_MASK_NONE, &n, nullptr);
    if (rc != 0) return rc;
    std::string unused;
    if (!vqxdb_odbc_time_literal(s, rec->t, &unused)) return SYS_ERROR_INVALID_PARAMETER;
    std::string data = vqxdb_odbc_quote(rec->data);
    std::string type = std::to_string(rec->type);
    std::string sql;
    sql.reserve(data.size() + 512);
    if (n > 0)
        sql = "UPDATE " + table_name + " SET data='" + data + "',type=" + type +
              ",t=CURRENT_TIMESTAMP WHERE type=" + type + ";";
    else
        sql = "INSERT INTO " + table_name + " (data,type,t) VALUES ('" + data + "','" + type +
              "', CURRENT_TIMESTAMP);";
    return vqxdb_odbc_exec(db, sql, true, VQXDB_ODBC_MASK_NONE, nullptr);
}

int vqxdb_odbc_read_orders(vqxdb_t *db, vqxdb_table_t *table, list_t *out) {
    vqxdb_odbc_state_t *s = rec_state(db);
    std::string table_name;
    if (!rec_table(s, table->name, &table_name)) return VQXDB_E_ARGUMENT;
    std::vector<vqxdb_odbc_row_t> rows;
    bool failed = false;
    int rc = vqxdb_odbc_query(db,
                              "SELECT id,t,command,param1,param2,param_str1,param_str2,username,"
                              "done FROM " +
                                  table_name + ";",
                              VQXDB_ODBC_MASK_PROBE, &rows, &failed);
    if (rc != 0 || failed) return rc;
    for (const vqxdb_odbc_row_t &row : rows) {
        const char *cols[9] = {};
        for (size_t i = 0; i < 9 && i < row.size(); i++)
            cols[i] = row[i] ? row[i]->c_str() : nullptr;
        vqxdb_external_order_t order;
        vqxdb_odbc_order_from_row(cols, 9, &order);
        auto item = static_cast<uint8_t *>(std::malloc(VQXDB_EXTERNAL_ORDER_SIZE));
        if (item == nullptr) return SYS_ERROR_NOT_ENOUGH_MEMORY;
        vqxdb_external_order_encode(&order, item);
        if (list_append(out, item) == nullptr) {
            std::free(item);
            return SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
    }
    return 0;
}

int vqxdb_odbc_update_order(vqxdb_t *db, const char *table_name, const uint8_t *record) {
    vqxdb_odbc_state_t *s = rec_state(db);
    vqxdb_external_order_t o;
    vqxdb_external_order_decode(record, &o);
    sys_log_debug(nullptr, vqxdb_odbc_tag, "update external order: %s", o.command);
    std::string table;
    if (!rec_table(s, table_name, &table)) return VQXDB_E_ARGUMENT;
    std::string time = "NULL";
    if (o.t >= 1 && !vqxdb_odbc_time_literal(s, o.t, &time)) return SYS_ERROR_INVALID_PARAMETER;
    std::string sql =
        "UPDATE " + table + " SET t=" + time + ",command='" + vqxdb_odbc_quote(o.command) +
        "',param1=" + std::to_string(o.param1) + ",param2=" + std::to_string(o.param2) +
        ",param_str1='" + vqxdb_odbc_quote(o.param_str1) + "',param_str2='" +
        vqxdb_odbc_quote(o.param_str2) + "',username='" + vqxdb_odbc_quote(o.username) +
        "',done=" + (o.done ? "TRUE" : "FALSE") + " WHERE id=" + std::to_string(o.id) + ";";
    return vqxdb_odbc_exec(db, sql, true, VQXDB_ODBC_MASK_NONE, nullptr);
}

int vqxdb_odbc_delete_order(vqxdb_t *db, const char *table_name, const uint8_t *record) {
    vqxdb_odbc_state_t *s = rec_state(db);
    std::string table;
    if (!rec_table(s, table_name, &table)) return VQXDB_E_ARGUMENT;
    return vqxdb_odbc_exec(
        db, "DELETE FROM " + table + " WHERE id='" + std::to_string(vqx::get_le32(record)) + "';",
        true, VQXDB_ODBC_MASK_NONE, nullptr);
}

int vqxdb_odbc_delete_json(vqxdb_t *db, const char *table_name, const vqxdb_json_data_t *rec) {
    vqxdb_odbc_state_t *s = rec_state(db);
    std::string table;
    if (!rec_table(s, table_name, &table)) return VQXDB_E_ARGUMENT;
    // 255 removes every document except the type 2 one.
    std::string sql = rec->type == 255
                          ? "DELETE FROM " + table + " WHERE type<>'2';"
                          : "DELETE FROM " + table + " WHERE type='" +
                                std::to_string(static_cast<uint32_t>(rec->type)) + "';";
    return vqxdb_odbc_exec(db, sql, true, VQXDB_ODBC_MASK_NONE, nullptr);
}
