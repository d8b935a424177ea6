/*
 * Turns alarm events and alarm periods into fixed-size byte records and appends them to the
 * database. Each write function encodes into a buffer on its own stack and returns at once on the
 * encoder's error, so a half-built record does not reach a table. Events go into the table of
 * their source kind or of the tests, periods under the name of their variable. The encoders keep
 * no state and can be called alone when a record is to be written later.
 */
#include "alarms/alarm_db.h"

#include <cstdio>
#include <cstring>

#include "alarms/alarm_manager.h"
#include "base/status.h"
#include "common/byteorder.h"
#include "db/buffered.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"

namespace {

const char *const aldb_tables[VQXS_ALARM_SOURCE_COUNT] = {
    "Zdarzenia w urzadzeniu",      // device
    "Progi dla zmiennych",         // variable
    "Przekroczenia w historii",    // logger memory
    "Alarm zapisu do bazy danych", // database
    "Alarm globalny",              // general
    nullptr,                       // reports write no events
};

// Copies text into a zero-filled field of size bytes, cut so that it ends on a whole UTF-8
// character and keeps its terminating NUL.
void aldb_text(uint8_t *field, size_t size, const char *text) {
    // The fill comes before the null test, so a null text gives an empty field and a short text
    // has only zeros behind it.
    memset(field, 0, size);
    if (text == nullptr) return;
    size_t n = strnlen(text, size - 1);
    // text[n] is the first byte left out; if it continues a character, n steps back to that
    // character's lead byte. With size 33 and a two-byte character at bytes 31 and 32, n goes from
    // 32 to 31 and bytes 0 to 30 are copied.
    if (n == size - 1 && text[n] != '\0') {
        // Do not leave a character cut in two.
        while (n > 0 && (static_cast<uint8_t>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    memcpy(field, text, n);
}

} // namespace

const char *vqxs_alarm_db_table(int kind) {
    return kind >= 0 && kind < VQXS_ALARM_SOURCE_COUNT ? aldb_tables[kind] : nullptr;
}

int vqxs_alarm_db_event_encode(const vqxs_alarm_db_event_t *e,
                               uint8_t out[VQXS_ALARM_DB_EVENT_SIZE]) {
    if (e == nullptr || e->name == nullptr || (!e->test && vqxs_alarm_db_table(e->kind) == nullptr))
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "alarm event: no table or name");
    memset(out, 0, VQXS_ALARM_DB_EVENT_SIZE);
    vqx::put_le32(out, static_cast<uint32_t>(e->time));
    out[4] = e->status;
    // The offsets are running sums of the field sizes: 5 + 128 = 133, + 128 = 261, + 700 = 961, +
    // 33 = 994, + 17 = 1011, and the last four bytes end at 1015. A changed field size moves every
    // offset after it.
    aldb_text(out + 5, VQXS_ALARM_DB_NAME_FIELD, e->name);
    aldb_text(out + 133, VQXS_ALARM_DB_SOURCE_FIELD, e->source);
    aldb_text(out + 261, VQXS_ALARM_DB_DESCRIPTION_FIELD, e->description);
    aldb_text(out + 961, VQXS_ALARM_DB_USER_FIELD, e->user);
    char id[VQXS_ALARM_DB_ID_FIELD];
    snprintf(id, sizeof id, "%u", e->action_id);
    aldb_text(out + 994, VQXS_ALARM_DB_ID_FIELD, id);
    vqx::put_le32(out + 1011, e->active_number);
    return 0;
}

int vqxs_alarm_db_period_encode(const vqxs_alarm_db_period_t *p,
                                uint8_t out[VQXS_ALARM_DB_PERIOD_SIZE]) {
    if (p == nullptr || p->var_name == nullptr || p->var_name[0] == '\0')
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "alarm period: no variable");
    memset(out, 0, VQXS_ALARM_DB_PERIOD_SIZE);
    vqx::put_le32(out, static_cast<uint32_t>(p->start));
    vqx::put_le32(out + 4, static_cast<uint32_t>(p->end));
    out[8] = p->open;
    out[9] = p->condition;
    memcpy(out + 10, p->value, sizeof p->value);
    aldb_text(out + 15, VQXS_ALARM_DB_PERIOD_NAME_FIELD, p->var_name);
    return 0;
}

int vqxs_alarm_db_event_write(vqxdb_t *db, const vqxs_alarm_db_event_t *e) {
    uint8_t rec[VQXS_ALARM_DB_EVENT_SIZE];
    int rc = vqxs_alarm_db_event_encode(e, rec);
    if (rc != 0) return rc;
    // The encoder has already refused a kind without a table, so table is not null here.
    const char *table = e->test ? VQXS_ALARM_DB_TEST_TABLE : vqxs_alarm_db_table(e->kind);
    rc = vqxs_db_write(db, VQXDB_TYPE_ALARM, table, static_cast<int>(sizeof rec), rec, true, false);
    if (rc != 0)
        vqxs_log(SYS_LOG_ERROR, "alarm %u <%s>: event %u not written to <%s>: 0x%x", e->action_id,
                 e->name, e->status, table, static_cast<unsigned>(rc));
    return rc;
}

int vqxs_alarm_db_period_write(vqxdb_t *db, const vqxs_alarm_db_period_t *p, const char *info) {
    uint8_t rec[VQXS_ALARM_DB_PERIOD_SIZE];
    int rc = vqxs_alarm_db_period_encode(p, rec);
    if (rc != 0) return rc;
    // The append below gets the database directly, so the main database is put in for null here,
    // and having none is an error.
    if (db == nullptr) db = vqxs_db_main();
    if (db == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "alarm period of <%s>: no database",
                              p->var_name);
    rc = vqxdb_alarm_period_append(db, p->var_name, info, rec, true);
    if (rc != 0)
        vqxs_log(SYS_LOG_ERROR, "alarm period of <%s> not written: 0x%x", p->var_name,
                 static_cast<unsigned>(rc));
    return rc;
}
