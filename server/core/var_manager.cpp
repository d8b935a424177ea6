// The variable manager (see var_manager.h).
#include "core/var_manager.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/status.h"
#include "base/watchdog.h"
#include "common/byteorder.h"
#include "common/formula.h"
#include "common/list.h"
#include "common/log.h"
#include "common/numtext.h"
#include "common/sys/time.h"
#include "core/services.h"
#include "db/buffered.h"
#include "db/infostr.h"
#include "db/tablelist.h"
#include "db/vqxdb.h"
#include "web/odbc_export.h"

namespace {

sys_debug_category_t vqxs_debug_var;

// Registering is the point of this definition; the returned value is not used. It stands below
// vqxs_debug_var because objects of one file are initialised in the order they are written, and
// the registration works on that object.
[[maybe_unused]] const int g_var_category = sys_debug_trace_register(&vqxs_debug_var, "var");

#define VAR_TRACE(...) SYS_LOG_TRACE(vqxs_debug_var.number, "var", __VA_ARGS__)

// Formulas are worked on in texts of this size.
constexpr size_t kFormulaSize = 512;
// A history expansion is reused for this many seconds.
constexpr uint64_t kExpansionSec = 60;
// Within this many seconds of the engine's (or the export's) start nothing invalid is logged.
constexpr uint32_t kStartGraceSec = 10;
// Alignment ladder of log periods.
constexpr uint32_t kLadder[] = {10,   20,   30,   60,    120,   180,   300,   600,   1200,
                                1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800};

// ---- the hooks with their defaults ---------------------------------------------------------

uint32_t var_now(const vqxs_var_manager_t *m) {
    // A set hook takes the place of the engine service, and a NULL manager is accepted, so
    // vqxs_var can be called without one. var_uptime, var_site_name and var_db keep the same rule.
    if (m != nullptr && m->hooks.time_now != nullptr) return m->hooks.time_now(m->hooks.ctx);
    return sys_time_now();
}

uint32_t var_uptime(const vqxs_var_manager_t *m) {
    if (m != nullptr && m->hooks.uptime != nullptr) return m->hooks.uptime(m->hooks.ctx);
    return vqxs_get_uptime();
}

// The name comes from the hook, then from the table, then from the engine. A hook that returns
// NULL gives an empty name and does not fall through to the other two. The name is the part before
// the slash in the history table names, so reading and writing both take it from here.
std::string var_site_name(const vqxs_var_manager_t *m, const vqxs_vars_t *t) {
    if (m != nullptr && m->hooks.site_name != nullptr) {
        const char *s = m->hooks.site_name(m->hooks.ctx);
        return s != nullptr ? s : "";
    }
    if (!t->site_name.empty()) return t->site_name;
    return vqxs_get_site_name();
}

vqxdb_t *var_db(const vqxs_var_manager_t *m) {
    if (m != nullptr && m->hooks.db != nullptr) return m->hooks.db(m->hooks.ctx);
    return vqxs_get_db();
}

// Device, alarm and server variables are left out whatever their period. The non-zero period
// checked here is also what keeps the modulo by the period in vqxs_var_manager_log_pass from
// dividing by zero.
bool var_is_logged(const vqxs_var_t *v) {
    return (v->kind == VQXS_VAR_KIND_USER || v->kind == VQXS_VAR_KIND_COMPUTED) &&
           v->log_period != 0;
}

// The key has to come out the same when times are loaded and when they are stored, so both sides
// build it here from the name and the kind. A text too long for the buffer is cut.
std::string var_log_key(const vqxs_var_t *v) {
    char key[VQXDB_NAME_MAX + 64];
    std::snprintf(key, sizeof key, VQXS_VAR_LOG_KEY, v->name.c_str(), unsigned(v->kind));
    return key;
}

// ---- computed variables --------------------------------------------------------------------

bool var_is_ident(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Empty text counts as no number. var_expand relies on this before std::stoul, which throws on
// text without digits.
bool var_all_digits(const std::string &s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The value as a number text with '.' as the separator: integer types with the decimals of
// their format, exactly; floats with the format's decimals (3 without any).
std::string var_number_text(const vqxs_var_t *v) {
    char buf[64];
    const std::string &info = v->info;
    // Only the third and fourth characters count: an info text beginning "f4.2" gives 2 decimals,
    // so 21.5 becomes "21.50". -1 stands for no decimals given and lets the two branches below
    // choose their own default.
    int decimals = info.size() >= 4 && info[2] == '.' && info[3] >= '0' && info[3] <= '9'
                       ? info[3] - '0'
                       : -1;
    // The formula's own number form ('.'), whatever the thread's language.
    if (!info.empty() && info[0] == 'f') {
        numtext_fixed(buf, sizeof buf, vqxs_var_get_double(v), decimals < 0 ? 3 : decimals);
        return buf;
    }
    numtext_fixed(buf, sizeof buf, vqxs_var_get_double(v), decimals < 0 ? 0 : decimals);
    return buf;
}

// Minimum, maximum and average of the valid records of the table name in [from, to].
bool var_history(vqxdb_t *db, const std::string &name, int32_t from, int32_t to, double *min,
                 double *max, double *avg) {
    if (db == nullptr || db->ops == nullptr) return false;
    vqxdb_table_t *table = vqxdb_table_find(db, VQXDB_TYPE_DATA, name.c_str());
    if (table == nullptr || table->info == nullptr) return false;
    vqxdb_info_t info;
    if (vqxdb_info_parse(&info, table->info) != 0) return false;
    list_t records;
    list_init(&records, true);
    int rc = vqxdb_table_read(db, table, from, to, &records, nullptr);
    double sum = 0;
    uint32_t count = 0;
    if (rc == 0) {
        // list_next moves node forward before the record is looked at, so the continue statements
        // below cannot stall the loop. Each record starts with its 4-byte time and the value cell
        // follows.
        list_node_t *node = list_first(&records);
        while (node != nullptr) {
            auto *rec = static_cast<const uint8_t *>(list_next(&records, &node));
            const uint8_t *cell = rec + 4;
            if (!vqxdb_value_is_valid(cell, &info)) continue;
            double d;
            if (!vqxdb_value_to_double(cell, &info, &d, false)) continue;
            // The first usable record seeds both limits, so the values the caller passed in do not
            // take part. The average is a plain mean over records and takes no account of the time
            // between them.
            if (count == 0 || d < *min) *min = d;
            if (count == 0 || d > *max) *max = d;
            sum += d;
            count++;
        }
    }
    list_destroy(&records);
    if (rc != 0 || count == 0) return false;
    *avg = sum / count;
    return true;
}

// Replaces the history functions of the text by their values over logged data. A call that
// cannot be computed stays as it is (its evaluation then fails).
std::string var_expand(vqxs_vars_t *t, vqxs_var_manager_t *m, const vqxs_var_t *v,
                       std::string text) {
    // Every history function name contains a capital H, so most formulas can leave here without a
    // look at the database.
    if (text.find("H") == std::string::npos) return text;
    vqxdb_t *db = nullptr;
    std::string site;
    uint32_t now = 0;
    bool ready = false;
    for (const char *fname : {"HAV", "HMIN", "HMAX"}) {
        const std::string open = std::string(fname) + "(";
        size_t pos = 0;
        while ((pos = text.find(open, pos)) != std::string::npos) {
            size_t arg = pos + open.size();
            size_t close = text.find(')', arg);
            // With no closing bracket from here on, no later call of this function can be complete
            // either, so the search for this name ends.
            if (close == std::string::npos) break;
            size_t semi = text.find(';', arg);
            if (semi == std::string::npos || semi > close) {
                pos = close + 1;
                continue;
            }
            size_t a = arg;
            while (a < semi && text[a] == ' ')
                a++;
            std::string symbol = text.substr(a, std::min<size_t>(semi - a, 127));
            while (!symbol.empty() && symbol.back() == ' ')
                symbol.pop_back();
            size_t b = semi + 1;
            while (b < close && text[b] == ' ')
                b++;
            std::string minutes = text.substr(b, close - b);
            // The loop has no break, so the last entry wins if a symbol is listed twice.
            const vqxs_var_symbol_t *pair = nullptr;
            for (const auto &s : v->formula_symbols)
                if (s.symbol == symbol) pair = &s;
            // At most nine digits are taken, which keeps std::stoul within range. 999999999
            // minutes are 59999999940 seconds, more than 32 bits hold, so the start time below is
            // worked out in 64 bits and then held at 0 or above.
            if (pair == nullptr || !var_all_digits(minutes) || minutes.size() > 9) {
                pos = close + 1;
                continue;
            }
            // Database, site name and time are fetched once, at the first call that needs them, so
            // all history calls of one formula end at the same moment.
            if (!ready) {
                db = var_db(m);
                site = var_site_name(m, t);
                now = var_now(m);
                ready = true;
            }
            double lo = 0, hi = 0, avg = 0;
            int64_t from = int64_t(now) - int64_t(std::stoul(minutes)) * 60;
            if (!var_history(db, site + "/" + pair->name, int32_t(std::max<int64_t>(from, 0)),
                             int32_t(now), &lo, &hi, &avg)) {
                pos = close + 1;
                continue;
            }
            double value = fname[1] == 'A' ? avg : fname[2] == 'I' ? lo : hi;
            char number[64];
            numtext_fixed(number, sizeof number, value, 5);
            // The brackets keep a negative result in one piece: "5-HMIN(T;60)" with a minimum of
            // -2 becomes "5-(-2.00000)".
            const std::string buf = std::string("(") + number + ")";
            text.replace(pos, close + 1 - pos, buf);
            pos += buf.size();
        }
    }
    return text;
}

// Replaces every occurrence of symbol that stands alone (no letter, digit or '_' joined to it on
// either side) by "(value)"; one that would not fit into the formula text is left.
void var_replace_symbol(std::string &text, const std::string &symbol, const std::string &value) {
    // An empty symbol has no first character to test, and find would report it at the same
    // position again and again.
    if (symbol.empty()) return;
    const std::string repl = "(" + value + ")";
    bool first_ident = var_is_ident(symbol.front()), last_ident = var_is_ident(symbol.back());
    size_t pos = 0;
    while ((pos = text.find(symbol, pos)) != std::string::npos) {
        size_t end = pos + symbol.size();
        // A neighbour matters only if the symbol itself starts with a letter, digit or underscore.
        // With symbol "T1" and value 21.5, "T1+T10" becomes "(21.5)+T10": the 0 after the second
        // T1 shows that it belongs to a longer name.
        bool before_ok = pos == 0 || !first_ident || !var_is_ident(text[pos - 1]);
        // A digit behind the symbol rules it out even when the symbol ends in another sign, so "#"
        // is not replaced inside "#1".
        bool after_ok = end >= text.size() || (text[end] < '0' || text[end] > '9');
        if (last_ident && end < text.size() && var_is_ident(text[end])) after_ok = false;
        if (!before_ok || !after_ok ||
            text.size() - symbol.size() + repl.size() > kFormulaSize - 1) {
            pos = end;
            continue;
        }
        text.replace(pos, symbol.size(), repl);
        // The search goes on behind the inserted value, so the same symbol is not looked for in
        // its own replacement.
        pos += repl.size();
    }
}

// A variable that is already invalid is left alone, so a formula that keeps failing does not set
// the same state again every second.
void var_invalidate(vqxs_vars_t *t, vqxs_var_t *v) {
    if (v->valid) vqxs_var_set_value(t, v, nullptr, nullptr, false);
}

// Works out one computed variable: history calls first, then the symbols, then the arithmetic. Any
// failure on the way leaves the variable invalid. It looks up and changes entries of the table, so
// the caller holds the variables lock, as vqxs_var_refresh does.
void var_compute(vqxs_vars_t *t, vqxs_var_manager_t *m, vqxs_var_t *v, uint64_t tick) {
    std::string text = v->formula.substr(0, kFormulaSize - 1);
    // Only the history part is reused; current values are put in afresh on each pass. A text
    // expanded at tick 100 serves up to tick 159 and is made again at 160. Ticks are monotonic
    // seconds, so setting the clock has no effect here. A changed formula shows at once only if
    // formula_expanded is cleared with it.
    if (v->formula_expanded && tick - v->formula_expansion_time < kExpansionSec) {
        text = v->formula_expansion;
    } else {
        // This must come before the symbols are replaced, because "HAV(T;60)" needs the symbol T
        // and not its value. The text is kept even if a history call could not be computed, so
        // that call is tried again only after the reuse time.
        text = var_expand(t, m, v, std::move(text));
        v->formula_expansion = text;
        v->formula_expansion_time = uint32_t(tick);
        v->formula_expanded = true;
    }
    // Every listed symbol needs a valid variable, also one that occurred only inside a history
    // call and is already gone from the text.
    for (const auto &pair : v->formula_symbols) {
        vqxs_var_t *s = vqxs_var_find(t, pair.name.c_str());
        if (s == nullptr || !s->valid) {
            VAR_TRACE("vqxs_var: error fuction parse: %s", text.c_str());
            var_invalidate(t, v);
            return;
        }
        var_replace_symbol(text, pair.symbol, var_number_text(s));
    }
    double result = 0;
    if (formula_evaluate(text.c_str(), &result) != 0) {
        vqxs_log(SYS_LOG_WARNING, "vqxs_var: error fuction: %s", v->formula.c_str());
        VAR_TRACE("vqxs_var: error fuction parse: %s", text.c_str());
        var_invalidate(t, v);
        return;
    }
    // A scratch variable with the same info turns the result into a cell of the right format. The
    // real variable is touched only once that has worked, and then through vqxs_var_set_value.
    vqxs_var_t next;
    next.info = v->info;
    if (vqxs_var_set_double(&next, result) != 0) {
        var_invalidate(t, v);
        return;
    }
    vqxs_var_set_value(t, v, nullptr, next.value, true);
}

// ---- the thread ----------------------------------------------------------------------------

void var_alive(vqxs_var_manager_t *m) {
    if (m->hooks.alive != nullptr) {
        m->hooks.alive(m->hooks.ctx);
        return;
    }
    if (vqxs::watchdog *wd = vqxs_get_watchdog()) vqxs_watchdog_update_thread(wd, 0);
}

int var_manager_thread(void *arg) {
    auto *m = static_cast<vqxs_var_manager_t *>(arg);
    sys_thread_set_name("vqxs_var_manager_thread");
    VAR_TRACE("enter");
    vqxs_set_thread_language();
    // With an alive hook the thread stays out of the watchdog altogether; var_alive makes the same
    // choice on each pass.
    vqxs::watchdog *wd = m->hooks.alive == nullptr ? vqxs_get_watchdog() : nullptr;
    if (wd != nullptr) {
        int rc = vqxs_watchdog_add_thread(wd, "Manager zmiennych");
        if (rc != 0) return rc;
    }
    int result = 0;
    for (;;) {
        // Wait for the next monotonic second (at once when a pass took longer than one).
        uint64_t ms = sys_tick_ms();
        // If the last pass ran in second 5 and the tick is now 5300 ms, the wait is 700 ms. If the
        // tick has already reached 6100 ms, the wait is 0, yet the semaphore is still looked at,
        // so a stop request is seen even when passes overrun. The starting value of last_second
        // makes the first pass run at once.
        uint32_t wait = ms / 1000 != m->last_second ? 0 : uint32_t(1000 - ms % 1000);
        int signalled = 0;
        int rc = sys_semaphore_wait_with_timeout(&m->stop, wait, &signalled);
        if (rc != 0) {
            result = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                        "vqxs_var_manager_thread: wait failed");
            break;
        }
        if (signalled) {
            // This is the thread's result after an ordinary stop request; vqxs_var_manager_stop
            // reads the exit code but does not pass it on.
            result = VQXS_E_LOCKED;
            break;
        }
        // The result is not looked at: a failed pass does not end the thread, and the next second
        // tries again.
        vqxs_var_manager_step(m);
        var_alive(m);
    }
    // Reached from each way out of the loop, also after a failed wait, so the next start can carry
    // on from these times.
    vqxs_var_manager_store_log_times(m);
    if (wd != nullptr) vqxs_watchdog_remove_thread(wd);
    VAR_TRACE("exit");
    return result;
}

} // namespace

// ---- life ----------------------------------------------------------------------------------

void vqxs_var_manager_init(vqxs_var_manager_t *m) {
    // Only puts the members into a known state; the mutex and the semaphore are created in
    // vqxs_var_manager_start. The hooks are cleared too, so they have to be set after this call.
    sys_mutex_clear(&m->mutex);
    sys_thread_init(&m->thread);
    sys_semaphore_init(&m->stop);
    m->vars = nullptr;
    m->hooks = vqxs_var_manager_hooks_t{};
    m->last_second = UINT64_MAX;
    m->start_second = 0;
    m->started = false;
}

void vqxs_var_manager_set_hooks(vqxs_var_manager_t *m, const vqxs_var_manager_hooks_t *hooks) {
    // The structure is copied, so the caller's own may go away, but what ctx points to must last
    // as long as the hooks are in use. The thread reads the hooks without a lock, so they are set
    // before the start.
    m->hooks = hooks != nullptr ? *hooks : vqxs_var_manager_hooks_t{};
}

int vqxs_var_manager_start(vqxs_var_manager_t *m, vqxs_vars_t *vars) {
    m->vars = vars;
    m->last_second = UINT64_MAX;
    m->start_second = sys_tick_sec();
    int rc = sys_mutex_init(&m->mutex);
    if (rc == 0) rc = sys_semaphore_create(&m->stop, 0, nullptr);
    if (rc != 0) rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "var manager start");
    // The times must be in place before the thread exists, or its first pass would find variables
    // due that were logged shortly before the restart.
    if (rc == 0) rc = vqxs_var_manager_load_log_times(m);
    if (rc == 0) {
        rc = sys_thread_create(&m->thread, var_manager_thread, m, 1);
        if (rc != 0)
            rc = vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc,
                                    "cannot start vqxs_var_manager_thread");
    }
    // Set even after a failure, because vqxs_var_manager_stop does nothing without it and is what
    // cleans up a start that got only part of the way.
    m->started = true;
    if (rc != 0) vqxs_var_manager_stop(m);
    return rc;
}

int vqxs_var_manager_stop(vqxs_var_manager_t *m) {
    if (!m->started) return 0;
    VAR_TRACE("enter");
    int rc = 0;
    if (sys_thread_is_joinable(&m->thread)) {
        // The post ends the thread's wait at once. The semaphore and the mutex may go only after
        // the join, since the thread uses the manager until it returns, and the variables table
        // must last that long too.
        rc = sys_semaphore_post(&m->stop);
        int exit_code = 0;
        int jrc = sys_thread_join(&m->thread, &exit_code);
        if (rc == 0) rc = jrc;
    }
    sys_thread_close(&m->thread);
    sys_semaphore_destroy(&m->stop);
    VAR_TRACE("ok");
    sys_mutex_destroy(&m->mutex);
    m->started = false;
    return rc;
}

// ---- log times -----------------------------------------------------------------------------

int vqxs_var_manager_load_log_times(vqxs_var_manager_t *m) {
    vqxs_vars_t *t = m->vars;
    vqxdb_t *db = var_db(m);
    int rc = vqxs_var_lock(t);
    if (rc != 0) return rc;
    for (auto &[name, v] : t->vars) {
        if (!var_is_logged(v.get()) || db == nullptr || db->ops == nullptr) continue;
        int32_t time = 0;
        if (vqxdb_name_time_get(db, VQXS_VAR_LOG_TABLE, var_log_key(v.get()).c_str(), &time,
                                false) == 0 &&
            time > 0)
            v->last_log_time = uint32_t(time);
    }
    // A period of the ladder starts at multiples of its step (12:07:13 every 600 s: 12:00:00).
    uint32_t previous = 0;
    // Each period takes the first step that is not below it. A period of 45 s falls under step 60,
    // so 12:07:13 becomes 12:07:00. Periods above the last step keep their time as loaded.
    for (uint32_t step : kLadder) {
        for (auto &[name, v] : t->vars)
            if (var_is_logged(v.get()) && v->log_period > previous && v->log_period <= step)
                v->last_log_time -= v->last_log_time % step;
        previous = step;
    }
    return vqxs_var_unlock(t);
}

int vqxs_var_manager_store_log_times(vqxs_var_manager_t *m) {
    vqxs_vars_t *t = m->vars;
    // The table is missing if the manager was never started; there is nothing to store then.
    if (t == nullptr) return 0;
    vqxdb_t *db = var_db(m);
    if (db == nullptr || db->ops == nullptr) return 0;
    int rc = vqxs_var_lock(t);
    if (rc != 0) return rc;
    int result = 0;
    for (auto &[name, v] : t->vars) {
        if (!var_is_logged(v.get())) continue;
        int wrc = vqxdb_name_time_set(db, VQXS_VAR_LOG_TABLE, var_log_key(v.get()).c_str(),
                                      int32_t(v->last_log_time));
        // The first error is kept for the caller, and the remaining variables are still stored.
        if (wrc != 0 && result == 0) result = wrc;
    }
    int urc = vqxs_var_unlock(t);
    return result != 0 ? result : urc;
}

// ---- the passes ----------------------------------------------------------------------------

int vqxs_var_manager_step(vqxs_var_manager_t *m) {
    uint64_t second = sys_tick_sec();
    if (second == m->last_second) return 0;
    // Noted before the work, so a refresh that fails is not repeated within the same second. A
    // failed refresh also skips the log pass.
    m->last_second = second;
    int rc = vqxs_var_refresh(m);
    if (rc == 0) vqxs_var_manager_log_pass(m);
    return rc;
}

int vqxs_var_refresh(vqxs_var_manager_t *m) {
    // This hook replaces the whole refresh, with its locking, the formulas, the clock and the DDE
    // notice.
    if (m->hooks.refresh != nullptr) return m->hooks.refresh(m->hooks.ctx, m->vars);
    vqxs_vars_t *t = m->vars;
    int rc = vqxs_var_lock(t);
    if (rc != 0) return rc;
    // Device variables start each pass as invalid and become valid again only if they are
    // published now. A device that has gone silent thus does not leave old values behind that look
    // current.
    for (vqxs_var_t *v : t->device_vars)
        v->valid = false;
    if (m->hooks.publish != nullptr) rc = m->hooks.publish(m->hooks.ctx, t);
    // The formulas run after the device values are in, so they work on this second's data. The
    // clock variable is set after them, so a formula that reads it gets the value of the pass
    // before. An error in one step does not stop the others; the first one is returned.
    int vrc = vqxs_var(t, m);
    if (rc == 0) rc = vrc;
    int crc = vqxs_var_set_clock(t, var_now(m));
    if (rc == 0) rc = crc;
    int urc = vqxs_var_unlock(t);
    if (rc == 0) rc = urc;
    // Called with the lock released, so that whatever it sets off can read the table.
    if (m->hooks.dde_advise != nullptr) m->hooks.dde_advise(m->hooks.ctx);
    return rc;
}

int vqxs_var(vqxs_vars_t *t, vqxs_var_manager_t *m) {
    uint64_t tick = sys_tick_sec();
    // The variables are worked out in list order. A formula that uses another computed variable
    // sees this pass's value if that one comes earlier in the list, and the previous pass's value
    // if it comes later. A failed formula shows as an invalid variable and not in the return
    // value.
    for (vqxs_var_t *v : t->computed_vars)
        if (!v->formula.empty()) var_compute(t, m, v, tick);
    return 0;
}

int vqxs_var_set_clock(vqxs_vars_t *t, uint32_t now) {
    // The time fills the first four bytes, low byte first, and the rest stay zero. A time of 0
    // marks the clock as invalid.
    uint8_t cell[VQXS_VAR_VALUE_SIZE] = {};
    vqx::put_le32(cell, now);
    return vqxs_var_set(t, nullptr, 0, VQXS_VAR_CLOCK_NAME, "Czas serwera", 0, VQXS_VAR_CLOCK_INFO,
                        cell, now > 0, VQXS_VAR_KIND_SERVER);
}

int vqxs_var_manager_log_pass(vqxs_var_manager_t *m) {
    vqxs_vars_t *t = m->vars;
    const std::string site = var_site_name(m, t);
    vqxdb_t *db = var_db(m);
    // Read once, so all records of a pass carry the same time.
    uint32_t now = var_now(m);
    bool logged = false;

    int rc = vqxs_var_lock(t);
    if (rc != 0) return rc;
    for (auto &[name, vp] : t->vars) {
        vqxs_var_t *v = vp.get();
        if (!var_is_logged(v)) continue;
        uint32_t period = v->log_period;
        // Without this a clock set back by a day would stop the logging for a day, until it had
        // caught up with the old time. The next record now follows one period later.
        if (now < v->last_log_time) {
            v->last_log_time = now; // the clock went back
            continue;
        }
        // The sum is made in 64 bits, since a late time plus a long period could wrap in 32 bits
        // and look due.
        if (uint64_t(now) < uint64_t(v->last_log_time) + period) continue;
        uint8_t record[VQXDB_DATA_RECORD_SIZE] = {};
        vqx::put_le32(record, now);
        if (v->valid) {
            std::memcpy(record + 4, v->value, VQXS_VAR_VALUE_SIZE);
        } else {
            // last_log_time is not moved here, so the variable stays due and is logged as soon as
            // it turns valid or the grace time has passed.
            if (var_uptime(m) < kStartGraceSec) continue;
            vqxdb_info_t info;
            vqxdb_info_parse(&info, v->info.c_str());
            // A missing value is logged as a record holding the format's invalid pattern, so the
            // history shows the gap.
            std::memcpy(record + 4, info.invalid, VQXS_VAR_VALUE_SIZE);
        }
        const std::string table = site + "/" + v->name;
        if (m->hooks.data_write != nullptr)
            m->hooks.data_write(m->hooks.ctx, db, table.c_str(), v->info.c_str(), record);
        else
            vqxs_data_write(db, table.c_str(), v->info.c_str(), record);
        // Rounding down keeps records on whole multiples of the period: one written at 12:07:13
        // with 600 s counts as 12:00:00, and the next is due at 12:10:00, not at 12:17:13.
        v->last_log_time = now - now % period;
        logged = true;
    }

    // The ODBC export's current data.
    const vqxs_var_odbc_export_t *odbc =
        m->hooks.odbc != nullptr ? m->hooks.odbc : vqxs_odbc_var_export();
    uint32_t interval = 0;
    bool current = false;
    if (odbc != nullptr && odbc->current_data_ready != nullptr &&
        odbc->current_data_ready(odbc->ctx, &interval) && interval > 0) {
        bool grace = odbc->open_time != nullptr && now < odbc->open_time(odbc->ctx) + kStartGraceSec;
        // All kinds of variables are considered here, not just the logged ones, and the variables
        // lock is still held. The interval is known to be above 0, which the modulo below needs.
        for (auto &[name, vp] : t->vars) {
            vqxs_var_t *v = vp.get();
            const std::string full = site + "/" + v->name;
            if (odbc->exports != nullptr && !odbc->exports(odbc->ctx, full.c_str())) continue;
            if (now < v->last_current_data_time) {
                v->last_current_data_time = now;
                continue;
            }
            if (uint64_t(now) < uint64_t(v->last_current_data_time) + interval) continue;
            vqxdb_info_t info;
            vqxdb_info_parse(&info, v->info.c_str());
            bool own = v->valid && vqxdb_value_is_valid(v->value, &info);
            // A variable without a usable value is sent as invalid, but not during the grace time.
            // Its time moves on below even when nothing was sent, so unlike in the log above it
            // waits for the next interval.
            if (own || !grace) {
                // Layout: time at 0, value at 4, full name at 9, info at 89, valid flag at 170.
                // The buffer starts as zeros and the copies stop after 79 and 80 characters, so
                // bytes 88 and 169 remain as terminators.
                uint8_t rec[VQXS_VAR_CURRENT_DATA_SIZE] = {};
                vqx::put_le32(rec, now);
                std::memcpy(rec + 4, own ? v->value : info.invalid, VQXS_VAR_VALUE_SIZE);
                std::strncpy(reinterpret_cast<char *>(rec + 9), full.c_str(), 79);
                std::strncpy(reinterpret_cast<char *>(rec + 89), v->info.c_str(), 80);
                rec[170] = own ? 1 : 0;
                // One failed append ends this round. The variables not reached keep their old time
                // and are still due on the next pass.
                if (odbc->append(odbc->ctx, rec) != 0) {
                    if (odbc->set_failed != nullptr) odbc->set_failed(odbc->ctx);
                    break;
                }
                current = true;
            }
            v->last_current_data_time = now - now % interval;
        }
    }
    rc = vqxs_var_unlock(t);

    // Flushing waits until the lock is released, so slow output does not hold up other users of
    // the table. current can be true only if odbc is set, so the pointer needs no further check.
    if (current && odbc->flush != nullptr && odbc->flush(odbc->ctx) != 0 &&
        odbc->set_failed != nullptr)
        odbc->set_failed(odbc->ctx);
    if (logged) {
        const std::string prefix = site + "/user";
        if (m->hooks.db_flush != nullptr)
            m->hooks.db_flush(m->hooks.ctx, db, prefix.c_str(), true);
        else
            vqxs_db_flush(db, prefix.c_str(), true);
    }
    return rc;
}
