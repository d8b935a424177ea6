/*
 * Keeps the list of standing warnings and turns its entries into Polish texts or into records of a
 * reply. An entry is identified by category, kind, id and sub id, so raising the same condition
 * again updates its state instead of adding a second entry. The list works between start and stop;
 * adding, removing and serializing outside that span return an error. Changes to entries move a
 * counter, which a client sends back so that an unchanged list need not be sent again. Text
 * building holds the list's mutex while it asks the configuration, the device manager or the
 * calibration manager for the names in the detail line.
 */
#include "base/warnings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "base/config.h"
#include "base/status.h"
#include "common/cfg.h"

namespace {

// Longest alarm name shown in a detail line; longer ones are shown by number.
constexpr size_t alarm_name_max = 128;

// Turns a failure of the system mutex into the module's status code, so callers can return the
// result as it is.
int lock(vqxs_warnings_t *list) {
    int rc = sys_mutex_lock(&list->mutex);
    if (rc != 0) return vqxs_error_mutex_lock(rc);
    return 0;
}

int unlock(vqxs_warnings_t *list) {
    int rc = sys_mutex_unlock(&list->mutex);
    if (rc != 0) return vqxs_error_mutex_unlock(rc);
    return 0;
}

int not_started(void) {
    return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "warnings list not started");
}

// The category must be equal, while 0 in kind, id or sub_id stands for any value. For example,
// category 4, kind 0, id 5, sub_id 0 matches each device entry with id 5, whatever its kind.
// Because 0 is also the real kind VQXS_WARNING_NEW_MESSAGES, asking for that kind matches all
// kinds of its category.
bool matches(const vqxs_warning_t *w, int16_t category, int16_t kind, uint32_t id,
             uint32_t sub_id) {
    return w->category == category && (kind == 0 || w->kind == kind) && (id == 0 || w->id == id) &&
           (sub_id == 0 || w->sub_id == sub_id);
}

// A detail line: a label, then names separated by ", ", cut to VQXS_WARNING_DETAIL_MAX bytes.
struct detail {
    std::string line;
    // Counts the names added; done() uses it to tell a bare label from a line with content.
    size_t names = 0;

    explicit detail(const char *label) : line(label) { line += ' '; }
    void add(const char *name) {
        // The count is tested before it is raised, so the first name follows the label's space
        // directly: "Alarm(y): A", then "Alarm(y): A, B".
        if (names++) line += ", ";
        line += name ? name : "";
    }
    // The line cut to its limit without splitting a character; empty without names.
    std::string done() const {
        if (!names) return std::string();
        std::string s = line;
        if (s.size() > VQXS_WARNING_DETAIL_MAX) {
            size_t n = VQXS_WARNING_DETAIL_MAX;
            // s[n] is the first byte to be dropped. If it is a UTF-8 continuation byte (10xxxxxx),
            // the cut lies inside a character, so n moves back to that character's lead byte. With
            // a two-byte character at 254 and 255, n goes from 255 to 254 and the whole character
            // is left out.
            while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
                n--;
            s.resize(n);
        }
        return s;
    }
};

// Callback for the device manager; ctx must be the detail that was passed along with it.
void add_name(void *ctx, const char *name) {
    static_cast<detail *>(ctx)->add(name);
}

void add_certificate(void *ctx, const char *name, unsigned long number) {
    char buf[300];
    // Gives for example "ABC nr: 12"; snprintf keeps the result within buf whatever the length of
    // the name.
    snprintf(buf, sizeof buf, "%s %s %lu", name ? name : "", "nr:", number);
    static_cast<detail *>(ctx)->add(buf);
}

// Names of the alarm actions marked invalid by the alarm check, read under the configuration
// mutex.
void invalid_alarms(vqxs::config *config, detail &d) {
    cfg_node_t *tree = vqxs_config_lock(config);
    try {
        cfg_iter_t it;
        if (cfg_children_begin(tree, "alarm/action", &it)) {
            while (auto *action = static_cast<cfg_node_t *>(cfg_iter_next_item(&it))) {
                // A missing "valid" reads as 0, so an action without a recorded check result is
                // listed as invalid too.
                if (cfg_get_int(tree, action, "valid", 0) == 1) continue;
                const char *name = cfg_get_value(tree, action, "alarm_name");
                if (name && *name && strlen(name) <= alarm_name_max) {
                    d.add(name);
                } else {
                    char buf[32];
                    // The node's own name is read as a decimal number, so node "12" appears as
                    // "Alarm12"; a name that doesn't start with a number gives "Alarm0".
                    snprintf(buf, sizeof buf, "Alarm%lu", strtoul(action->name, nullptr, 10));
                    d.add(buf);
                }
            }
        }
    } catch (...) {
        // Building the line allocates memory and may throw. The configuration has to be released
        // before the exception travels on, or its mutex would stay locked.
        vqxs_config_unlock_paths(config);
        throw;
    }
    vqxs_config_unlock(config);
}

// Builds the second part of a text, or returns an empty string when the kind has no detail line,
// its source object is missing or no name was found. Called with the list's mutex held, so the
// configuration mutex is taken inside it; code that already holds the configuration mutex must not
// wait for the list.
std::string detail_line(vqxs_warnings_t *list, const vqxs_warning_t *w) {
    if (w->category == VQXS_WARNING_CAT_DEVICES &&
        (w->kind == VQXS_WARNING_DEVICE_NO_COMM || w->kind == VQXS_WARNING_DEVICE_FIRMWARE ||
         w->kind == VQXS_WARNING_DEVICE_CONFIG || w->kind == VQXS_WARNING_DEVICE_STATUS)) {
        detail d("Urządzenie(a):");
        // The provider is a weak symbol: its address is null when no definition is linked in, so
        // it has to be tested before the call. The detail then has no names and done() returns an
        // empty string.
        if (list->devices && vqxs_device_manager_warning_devices)
            vqxs_device_manager_warning_devices(list->devices, w->kind, add_name, &d);
        return d.done();
    }
    if (w->category == VQXS_WARNING_CAT_CALIBRATION &&
        (w->kind == VQXS_WARNING_CERT_EXPIRING || w->kind == VQXS_WARNING_CERT_MISSING)) {
        // Same scheme as for devices, but the callback also receives a number for each
        // certificate.
        detail d("Świadectwa(o):");
        if (list->calibration && vqxs_calibration_manager_warning_certificates)
            vqxs_calibration_manager_warning_certificates(list->calibration, w->kind,
                                                          add_certificate, &d);
        return d.done();
    }
    if (w->category == VQXS_WARNING_CAT_ALARMS && w->kind == VQXS_WARNING_ALARM_CONFIG &&
        list->config) {
        detail d("Alarm(y):");
        invalid_alarms(list->config, d);
        return d.done();
    }
    return std::string();
}

} // namespace

// Creates no mutex: it just puts the fields in a known state. With started at 0, a stop does
// nothing, and start doesn't take leftover memory for a running list.
void vqxs_warnings_init(vqxs_warnings_t *list) {
    sys_mutex_clear(&list->mutex);
    list_zero(&list->entries);
    list->count = 0;
    list->changes = 0;
    list->config = nullptr;
    list->calibration = nullptr;
    list->devices = nullptr;
    list->started = 0;
}

int vqxs_warnings_start(vqxs_warnings_t *list, vqxs::config *config,
                        vqxs::calibration_manager *calibration, vqxs::device_manager *devices) {
    // Starting a running list first stops it, which frees its entries and its mutex; creating a
    // new mutex over a live one would lose the old one. Sequence numbers and the change counter
    // begin at 0 again.
    if (list->started) vqxs_warnings_stop(list);
    int rc = sys_mutex_init(&list->mutex);
    if (rc != 0) return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_SYSTEM, rc, "cannot create mutex");
    list_init(&list->entries, true);
    list->count = 0;
    list->changes = 0;
    list->config = config;
    list->calibration = calibration;
    list->devices = devices;
    // Set last, so a failed mutex creation leaves the list marked as not started.
    list->started = 1;
    return 0;
}

// May be called repeatedly, as a stopped list returns at once. No other thread may be using the
// list at this point, because the mutex that would hold it off is destroyed as well.
int vqxs_warnings_stop(vqxs_warnings_t *list) {
    if (!list->started) return 0;
    list_destroy(&list->entries);
    sys_mutex_destroy(&list->mutex);
    list->started = 0;
    return 0;
}

// Searches the list for the exact identity; unlike in removal, 0 is an ordinary value here. Adding
// the same warning twice with state 2 gives one entry and one change. Adding it again with state 1
// makes a second change and keeps the entry in its place.
int vqxs_warnings_add(vqxs_warnings_t *list, uint8_t state, int16_t category, int16_t kind,
                      uint32_t id, uint32_t sub_id) {
    if (!list->started) return not_started();
    int rc = lock(list);
    if (rc != 0) return rc;
    list_node_t *node = list_first(&list->entries);
    while (node) {
        // list_next returns the item at node and moves node on to the following one.
        auto *w = static_cast<vqxs_warning_t *>(list_next(&list->entries, &node));
        if (w->category == category && w->kind == kind && w->id == id && w->sub_id == sub_id) {
            if (w->state != state) {
                w->state = state;
                list->changes++;
            }
            return unlock(list);
        }
    }
    auto *w = static_cast<vqxs_warning_t *>(malloc(sizeof(vqxs_warning_t)));
    // Until the append succeeds the block belongs to this function, so it is freed here on
    // failure; free accepts the null pointer of a failed malloc. The fields are filled in after
    // the append, which other threads can't observe while the mutex is held.
    if (!w || !list_append(&list->entries, w)) {
        free(w);
        unlock(list);
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_NO_MEMORY, "cannot create warning message");
    }
    *w = vqxs_warning_t{category, kind, id, sub_id, state, list->count};
    // Removal doesn't lower the count, so sequence numbers are not reused: after creating 0, 1 and
    // 2 and removing 1, the next entry gets 3.
    list->count++;
    list->changes++;
    return unlock(list);
}

int vqxs_warnings_remove(vqxs_warnings_t *list, int16_t category, int16_t kind, uint32_t id,
                         uint32_t sub_id) {
    if (!list->started) return not_started();
    int rc = lock(list);
    if (rc != 0) return rc;
    list_node_t *node = list_first(&list->entries);
    while (node) {
        // list_next moves node past the entry, so the entry's own node is kept here for removal.
        // The walk can then go on from node after current is gone.
        list_node_t *current = node;
        auto *w = static_cast<vqxs_warning_t *>(list_next(&list->entries, &node));
        if (matches(w, category, kind, id, sub_id)) {
            // The list owns the entry, so there is no free here; pointers to it that were handed
            // out earlier become invalid.
            list_remove_node(&list->entries, current);
            list->changes++;
        }
    }
    return unlock(list);
}

// Lets a caller hold the list over a whole iteration. vqxs_warning_get_text locks again inside it,
// which works because the mutex is recursive; each lock needs its own unlock.
int vqxs_warnings_lock(vqxs_warnings_t *list) {
    return lock(list);
}

int vqxs_warnings_unlock(vqxs_warnings_t *list) {
    return unlock(list);
}

// Takes no lock itself: the caller must hold the list's lock from here until it is done with the
// last returned entry.
const vqxs_warning_t *vqxs_warnings_first(const vqxs_warnings_t *list, list_node_t **iter) {
    *iter = list_first(&list->entries);
    return vqxs_warnings_next(list, iter);
}

const vqxs_warning_t *vqxs_warnings_next(const vqxs_warnings_t *list, list_node_t **iter) {
    // A null iterator means the end was reached or the list was empty from the start.
    if (!*iter) return nullptr;
    return static_cast<const vqxs_warning_t *>(list_next(&list->entries, iter));
}

uint32_t vqxs_warnings_change_counter(vqxs_warnings_t *list) {
    if (lock(list) != 0) return list->changes;
    uint32_t n = list->changes;
    unlock(list);
    return n;
}

// Returns string literals, which the caller must not free. An unknown kind gets the general text
// of its category if there is one, otherwise the general server text at the end. The first "\n" in
// a text separates the problem from the advice.
const char *vqxs_warning_base_text(int16_t category, int16_t kind) {
    switch (category) {
    case VQXS_WARNING_CAT_ALARMS:
        switch (kind) {
        case VQXS_WARNING_ALARM_CONFIG:
            return "Błąd konfiguracji alarmów.\nNależy sprawdzić ustawienia alarmów zawierających "
                   "błąd konfiguracji (ikona ostrzeżenia przy nazwie alarmu). Część zdarzeń "
                   "alarmowych może nie działać poprawnie.";
        case VQXS_WARNING_ALARM_NO_REGISTRATION:
            return "Brak konfiguracji alarmów rejestracji.";
        case VQXS_WARNING_ALARM_NO_GLOBAL:
            return "Brak konfiguracji alarmu globalnego.";
        case VQXS_WARNING_ALARM_NO_DEVICES:
            return "Brak konfiguracji alarmów dla urządzeń.";
        default:
            return "Błąd konfiguracji alarmów\nNależy sprawdzić ustawienia alarmów zawierających "
                   "błąd konfiguracji (ikona ostrzeżenia przy nazwie alarmu). Część zdarzeń "
                   "alarmowych może nie działać poprawnie.";
        }
    case VQXS_WARNING_CAT_MESSAGES:
        // This category has no general text of its own, so other kinds leave the switch and get
        // the last return.
        if (kind == VQXS_WARNING_NEW_MESSAGES) return "Sprawdź komunikaty błędów.";
        break;
    case VQXS_WARNING_CAT_DEVICES:
        switch (kind) {
        case VQXS_WARNING_DEVICE_NO_COMM:
            return "Brak komunikacji z urządzeniami.";
        case VQXS_WARNING_DEVICE_FIRMWARE:
            return "Błąd firmware w jednym z urządzeń.\nNależy wgrać nowy program do urządzenia "
                   "za pomocą programu VQX. Nowy firmware mógł być skopiowany przez instalator, "
                   "jest także dostępny na " VQXS_WARNING_FIRMWARE_SITE ".";
        case VQXS_WARNING_DEVICE_NONE:
            return "Nie dodano obsługi żadnego urządzenia.";
        case VQXS_WARNING_DEVICE_CONFIG:
            return "Jedno z urządzeń jest nieprawidłowo skonfigurowane.\nNależy sprawdzić "
                   "konfigurację urządzenia.";
        case VQXS_WARNING_DEVICE_STATUS:
            return "Jedno z urządzeń ma nieprawidłowy status.\nNależy sprawdzić status "
                   "urządzenia.";
        default:
            return "Błąd urządzeń.\nNależy sprawdzić, czy wszystkie urządzenia działają "
                   "prawidłowo.";
        }
    case VQXS_WARNING_CAT_CALIBRATION:
        switch (kind) {
        case VQXS_WARNING_CERT_EXPIRING:
            return "Jedno ze świadectw wzorcowania niedługo utraci ważność.\nNależy ponownie "
                   "wykonać wymagane wzorcowanie. Dodatkowe informacje są dostępne w menu "
                   "'Serwer->Wzorcowania'.";
        case VQXS_WARNING_CERT_MISSING:
            return "Brak informacji o świadectwie wzorcowania dla jednego z urządzeń. Dodatkowe "
                   "informacje są dostępne w menu 'Serwer->Wzorcowania'.";
        default:
            return "Błąd w świadectwach wzorcowania. Dodatkowe informacje są dostępne w menu "
                   "'Serwer->Wzorcowania'.";
        }
    case VQXS_WARNING_CAT_WATCHDOG:
        // The kind is an action code here, and one text serves for all of them.
        return "Zaplanowana operacja na serwerze trwa zbyt długo.";
    case VQXS_WARNING_CAT_SERVER:
        switch (kind) {
        case VQXS_WARNING_WEB_TLS:
            return "Serwer WWW nie został uruchomiony: włączono HTTPS, a obsługa TLS jest "
                   "niedostępna.\nNależy zainstalować bibliotekę OpenSSL albo wyłączyć HTTPS "
                   "w ustawieniach serwera WWW.";
        case VQXS_WARNING_NO_USER_ACCOUNT:
            return "Brak konfiguracji konta zwykłego użytkownika (nie administratora).\n"
                   "Dodatkowe informacje są dostępne w menu 'Serwer->Konfiguracja "
                   "podstawowa->Użytkownicy'.";
        case VQXS_WARNING_DEBUG_LOG:
            return "W pliku log włączono rejestrowanie informacji uruchomieniowych i "
                   "diagnostycznych.\nPo zapisaniu oczekiwanych danych należy przywrócić mniej "
                   "szczegółowy poziom rejestrowanych zdarzeń.\nDodatkowe informacje są "
                   "dostępne w menu 'Serwer->Konfiguracja zaawansowana->Log'.";
        default:
            return "Błąd konfiguracji serwera VQX.";
        }
    default:
        break;
    }
    return "Wykryto błąd w działaniu serwera VQX.";
}

std::vector<std::string> vqxs_warnings_remark_texts(vqxs_warnings_t *list) {
    std::vector<std::string> out;
    if (vqxs_warnings_lock(list) != 0) return out;
    // One pass per state puts errors before warnings while keeping list order within each. Entries
    // A to D with states 2, 3, 1 and 3 come out as B, D, A; states 1 and 4 are left out.
    for (uint8_t state : {uint8_t(3), uint8_t(2)}) {
        list_node_t *it = nullptr;
        for (const vqxs_warning_t *e = vqxs_warnings_first(list, &it); e != nullptr;
             e = vqxs_warnings_next(list, &it)) {
            if (e->state != state) continue;
            char text[512];
            // A text that doesn't fit in the 512 bytes arrives shortened but complete in its last
            // character. An entry whose text fails is skipped and the others are still returned.
            if (vqxs_warning_get_text(list, e, text, sizeof text) == 0) out.push_back(text);
        }
    }
    vqxs_warnings_unlock(list);
    return out;
}

// The entry must stay valid during the call, so a caller that got it by iteration should still
// hold the list's lock.
int vqxs_warning_get_text(vqxs_warnings_t *list, const vqxs_warning_t *entry, char *buffer,
                          size_t size) {
    if (!buffer || size == 0 || !entry) return SYS_ERROR_INVALID_PARAMETER;
    // Done before anything can fail, so the buffer holds an empty string after a lock failure or
    // an exception.
    buffer[0] = 0;
    int rc = lock(list);
    if (rc != 0) return rc;
    std::string text;
    try {
        text = vqxs_warning_base_text(entry->category, entry->kind);
        std::string d = detail_line(list, entry);
        if (!d.empty()) text += "\n" + d;
    } catch (...) {
        unlock(list);
        return vqxs_exception_to_status();
    }
    // The text is a local copy from here on, so the rest needs no lock. A failed unlock is still
    // returned at the end, with the buffer filled.
    rc = unlock(list);

    // Adds the full stop that a detail line lacks, as in "Alarm(y): A, B.", without doubling the
    // one that ends a base text.
    if (!text.empty() && text.back() == ',')
        text.back() = '.';
    else if (text.empty() || text.back() != '.')
        text += '.';

    size_t n = text.size();
    if (n > size - 1) {
        // Leaves one byte for the terminator: with size 8 at most 7 bytes of text are copied. The
        // loop then steps back to a character boundary as detail::done() does.
        n = size - 1;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            n--;
    }
    memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return rc;
}

int vqxs_warnings_serialize(vqxs_warnings_t *list, pbuf_t *reply, uint32_t client_counter) {
    if (!list->started) return not_started();
    int rc = lock(list);
    if (rc != 0) return rc;
    auto check = [&](int r) {
        // Releases the mutex before throwing, so a failed write doesn't leave the list locked for
        // other threads.
        if (r != 0) {
            unlock(list);
            throw std::system_error(r, sys::error_category(), "vqxs_warnings_serialize");
        }
    };
    check(pbuf_put_u32(reply, list->changes));
    // The counter is written in either case. Equal counters mean the client is up to date and
    // nothing follows; otherwise the whole list is sent, not just the differences.
    if (client_counter != list->changes) {
        // The number of entries goes first so the reader knows how many records to expect. The
        // order of the fields below is the format and must match the reader's.
        check(pbuf_put_u32(reply, list_count(&list->entries)));
        list_node_t *node = list_first(&list->entries);
        while (node) {
            auto *w = static_cast<const vqxs_warning_t *>(list_next(&list->entries, &node));
            check(pbuf_put_u32(reply, w->sequence));
            check(pbuf_put_i16(reply, w->category));
            check(pbuf_put_i16(reply, w->kind));
            check(pbuf_put_u32(reply, w->id));
            check(pbuf_put_u32(reply, w->sub_id));
            check(pbuf_put_u8(reply, w->state));
        }
    }
    return unlock(list);
}
