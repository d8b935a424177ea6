// The text displays' shared skeleton.
#include "devices/display_class.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/config.h"
#include "base/status.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/infostr.h"
#include "devices/device_class.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/meter_class.h"
#include "display/display.h"
#include "records/meter_records.h"

namespace {

// Seconds the first item stays before its own time has been worked out; also the fixed or least
// time for several models in display_step_seconds.
constexpr uint32_t display_first_step_s = 12;
constexpr uint32_t display_message_step_s = 30;
// Used when the device has no poll period of its own. Polls come more often than steps, so many of
// them send nothing to the display.
constexpr uint32_t display_poll_ms = 1000;

// A list entry with its label already looked up, so that a poll needs neither the configuration
// tree nor its lock.
struct display_item_t {
    display_entry_t entry;
    std::string label;
};

// The class's state, owned by the private record from configuration to stop.
struct display_state_t {
    std::vector<display_item_t> items;
    // Index of the item to show next. It moves on only after a successful send, so a failed item
    // is tried again.
    size_t next_item = 0;
    std::vector<display_message_t> messages;
    // May lie past the end after an increment or a removal; display_poll brings it back to 0
    // before using it.
    size_t next_message = 0;
    uint64_t last_step = 0; // monotonic seconds; 0: show at once
    // How long the item now shown stays; worked out anew after each item sent.
    uint32_t step_s = display_first_step_s;
    // Stays true until one poll has gone through without an error, so the MML16R's initial clear
    // is repeated after a failure.
    bool first_poll = true;
    uint16_t period = 0;    // ZT145: seconds a variable stays
    uint8_t brightness = 0; // ZT145
};

struct display_private_t {
    int16_t value; // the current data: the list's revision (rows that count it), else 0
    // Null after a stop or a failed allocation. The pointer is exchanged under the device lock,
    // and poll, message and read check it for null.
    display_state_t *state;
};

display_private_t *display_private(vqxs_device_t *device) {
    return static_cast<display_private_t *>(device->private_data);
}

// Holds the device lock for a scope. The scopes in this file end before a request is sent, the
// device is opened or its status is set; vqxs_device_set_status takes the same lock itself.
class display_lock {
  public:
    explicit display_lock(vqxs_device_t *device) : device_(device) { vqxs_device_lock(device_); }
    ~display_lock() { vqxs_device_unlock(device_); }
    display_lock(const display_lock &) = delete;
    display_lock &operator=(const display_lock &) = delete;

  private:
    vqxs_device_t *device_;
};

// Accepts "var1" and "var12", refuses "var" and "variable": only the fourth character is tested
// for a digit. A key with an empty value is no list entry.
bool display_var_key(const char *key, const char *value) {
    return key != nullptr && std::strncmp(key, "var", 3) == 0 && std::strlen(key) >= 4 &&
           key[3] >= '0' && key[3] <= '9' && value != nullptr && value[0] != '\0';
}

// The alias of a variable from the server's definitions ("var" children with "name" and
// "alias"), else the name.
std::string display_label(const cfg_node_t *tree, const std::string &name) {
    cfg_iter_t it;
    if (cfg_children_begin(tree, "var", &it)) {
        while (const char *child = cfg_iter_next(&it)) {
            std::string path = std::string("var/") + child;
            const char *n = cfg_get_value_at(tree, path.c_str(), "name");
            // The first definition with this name decides: if its alias is empty the search ends
            // and the name itself is the label.
            if (n == nullptr || name != n) continue;
            const char *alias = cfg_get_value_at(tree, path.c_str(), "alias");
            if (alias != nullptr && alias[0] != '\0') return alias;
            break;
        }
    }
    return name;
}

// The list from the section's numbered "var" keys (the caller holds the configuration lock).
std::vector<display_item_t> display_load(const display_row_t &row, const cfg_node_t *tree,
                                         const char *section) {
    std::vector<display_item_t> items;
    cfg_iter_t it;
    if (!cfg_values_begin(tree, section, &it)) return items;
    // Items keep the section's order and are not sorted by number; gaps do no harm, so "var1" and
    // "var3" make a list of two.
    while (const char *value = cfg_iter_next(&it)) {
        const char *key = cfg_iter_key(&it);
        if (!display_var_key(key, value)) continue;
        display_item_t item;
        item.entry.name = value;
        for (int i = 0; i < row.option_count; ++i) {
            // The key's tail links an option to its variable: for "var12" the tail is "12", and
            // each option key is read with "12" appended. A missing option takes the row's
            // default.
            std::string option = std::string(row.option_keys[i]) + (key + 3);
            item.entry.options[i] = uint32_t(
                cfg_get_int_at(tree, section, option.c_str(), int(row.option_defaults[i])));
        }
        item.label = display_label(tree, item.entry.name);
        items.push_back(std::move(item));
    }
    return items;
}

// Builds the whole list before touching the state, so running out of memory leaves the shown list
// as it was. The state must already exist, and the tree must not change during the call.
int display_reload(const display_row_t &row, vqxs_device_t *device, const cfg_node_t *tree,
                   const char *section) {
    std::vector<display_item_t> items;
    try {
        items = display_load(row, tree, section);
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    int period = cfg_get_int_at(tree, section, ZT145_PERIOD_KEY, ZT145_PERIOD_DEFAULT);
    int brightness = cfg_get_int_at(tree, section, ZT145_BRIGHTNESS_KEY, ZT145_BRIGHTNESS_DEFAULT);
    // A value out of range is replaced by the default, not moved to the nearest limit. This also
    // makes the narrowing casts below fit.
    if (period < ZT145_PERIOD_MIN || period > ZT145_PERIOD_MAX) period = ZT145_PERIOD_DEFAULT;
    if (brightness < ZT145_BRIGHTNESS_MIN || brightness > ZT145_BRIGHTNESS_MAX)
        brightness = ZT145_BRIGHTNESS_DEFAULT;
    display_private_t *p = display_private(device);
    display_lock lock(device);
    // The old items end up in the local vector, which is declared before the lock and so is freed
    // after the lock is released.
    p->state->items.swap(items);
    p->state->next_item = 0;
    p->state->period = uint16_t(period);
    p->state->brightness = uint8_t(brightness);
    return 0;
}

// Starts from a new state, fills it from the section and only then opens the device, because the
// ZT145 needs the loaded brightness as an open parameter.
int display_config(const display_row_t &row, vqxs_device_t *device, vqxs_device_config_t *config) {
    display_private_t *p = display_private(device);
    device->data_version = 1;
    {
        display_lock lock(device);
        // A repeated configuration drops the pending messages and the position in the list along
        // with the old state. If the allocation fails the pointer is null, and display_poll
        // answers that it is not supported.
        delete p->state;
        p->state = new (std::nothrow) display_state_t;
        if (p->state == nullptr) return vqxs_error_no_memory();
    }
    int rc = display_reload(row, device, config->tree, config->section);
    if (rc != 0) return rc;
    if (row.model == DISPLAY_DWK) {
        dwk_param_t param{uint32_t(cfg_get_int_at(config->tree, config->section, "dev_type", 0))};
        return vqxs_device_open(device, &param);
    }
    if (row.model == DISPLAY_ZT145) {
        zt145_param_t param{};
        std::snprintf(param.path, sizeof param.path, "%s",
                      config->path != nullptr ? config->path : "");
        {
            // Takes the brightness that display_reload has checked, not the raw configuration
            // value.
            display_lock lock(device);
            param.luminance = p->state->brightness;
        }
        return vqxs_device_open(device, &param);
    }
    return vqxs_device_open(device, nullptr);
}

// ---- the shown item ----

// The bytes of a UTF-8 sequence that starts with c (1 for a byte that starts none).
size_t display_sequence(unsigned char c) {
    // A continuation byte (0x80 to 0xBF) also counts as 1, so a walk over malformed text still
    // moves forward.
    return c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
}

// The text into a field of size bytes, cut before a character that does not fit whole.
void display_copy(char *out, size_t size, const std::string &text) {
    size_t n = 0;
    while (n < text.size()) {
        const size_t len = display_sequence(static_cast<unsigned char>(text[n]));
        // The extra 1 keeps room for the terminator. In a field of 4 bytes "ab°" becomes "ab": 2 +
        // 2 + 1 is 5, too much. A sequence broken off at the end of the text is dropped too. The
        // size must be at least 1.
        if (n + len > text.size() || n + len + 1 > size) break;
        n += len;
    }
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Label, unit and value text of an item from the variable's present state.
void display_texts(const display_row_t &row, const display_item_t &item, std::string *unit,
                   std::string *value) {
    *unit = "";
    *value = "-";
    vqxs_device_var_reading_t reading;
    // Each early return keeps what was set so far: a variable that cannot be read shows "-"
    // without a unit, while one with a known unit but an invalid value shows "-" with it.
    if (vqxs_device_read_var(item.entry.name.c_str(), &reading) != 0 || reading.valid == 0) return;
    vqxdb_info_t info;
    if (vqxdb_info_parse(&info, reading.info) != 0) return;
    *unit = display_unit(row.model, info.unit);
    if (!vqxdb_value_is_valid(reading.value, &info)) return;
    char text[31] = {};
    if (vqxdb_value_format(reading.value, &info, text, sizeof text, '.', 0, 0) >= 0 &&
        text[0] != '\0')
        *value = text;
}

// Fills the record that the model's driver request takes and sends it. The call blocks on the
// device, so it is made without the device lock.
int display_show_item(const display_row_t &row, vqxs_device_t *device, vqxs_device_poll_t *poll,
                      const display_item_t &item, const std::string &unit,
                      const std::string &value) {
    vqxs_device_request_t request = poll->request;
    // Declared outside the switch so that the record a request was made from still exists at the
    // call after it.
    dwk_value_t dwk{};
    asc105_value_t asc{};
    display_value_t plain{};
    switch (row.model) {
    case DISPLAY_DWK:
        display_copy(dwk.shown, sizeof dwk.shown, item.entry.name);
        dwk.font = uint8_t(item.entry.options[0]);
        dwk.effect = uint8_t(item.entry.options[1]);
        display_copy(dwk.label, sizeof dwk.label, item.label);
        display_copy(dwk.unit, sizeof dwk.unit, unit);
        display_copy(dwk.value, sizeof dwk.value, value);
        vqxs_device_request_set(&request, dev_request_make<dwk_value_request>(&dwk));
        break;
    case DISPLAY_ASC105:
        display_copy(asc.shown, sizeof asc.shown, item.entry.name);
        for (int i = 0; i < 3; ++i)
            asc.attributes[i] = item.entry.options[i];
        display_copy(asc.label, sizeof asc.label, item.label);
        display_copy(asc.unit, sizeof asc.unit, unit);
        display_copy(asc.value, sizeof asc.value, value);
        vqxs_device_request_set(&request, dev_request_make<asc105_value_request>(&asc));
        break;
    case DISPLAY_MML16R:
    case DISPLAY_ZT140:
    case DISPLAY_ZT145:
        display_copy(plain.shown, sizeof plain.shown, item.entry.name);
        display_copy(plain.label, sizeof plain.label, item.label);
        display_copy(plain.unit, sizeof plain.unit, unit);
        display_copy(plain.value, sizeof plain.value, value);
        vqxs_device_request_set(&request, dev_request_make<display_value_request>(&plain));
        break;
    }
    return vqxs_device_call(device, &request);
}

// A locked device is not counted as a communication error: the code goes back as it is and the
// device's error handling is left out.
int display_fail(vqxs_device_t *device, int rc) {
    return rc == VQXS_E_LOCKED ? rc : vqxs_device_comm_error(device, rc);
}

// Chooses a message or an item under the lock, copies it, sends it unlocked, then locks again to
// move on. Any failed send returns before the position moves and before the status is set to OK.
int display_poll(const display_row_t &row, vqxs_device_t *device, vqxs_device_poll_t *poll) {
    display_private_t *p = display_private(device);
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : display_poll_ms;
    if (p->state == nullptr) return VQXS_E_NOT_SUPPORTED;
    const uint64_t now = sys_tick_sec();
    // A DWK whose status is not OK gets something sent at every poll instead of waiting out the
    // step, so its return is noticed early.
    const bool retry = row.model == DISPLAY_DWK && device->status != VQXS_DEVICE_STATUS_OK;

    bool first;
    {
        display_lock lock(device);
        first = p->state->first_poll;
    }
    if (row.model == DISPLAY_MML16R && first) {
        vqxs_device_request_t request = poll->request;
        vqxs_device_request_set(&request, dev_request_make<display_clear_request>());
        int rc = vqxs_device_call(device, &request);
        if (rc != 0) return display_fail(device, rc);
    }

    display_message_t message{};
    bool show_message = false, show_item = false;
    display_item_t item;
    size_t index = 0;
    {
        display_lock lock(device);
        display_state_t &s = *p->state;
        // While any message waits, no variable is shown: when the 30 seconds are not over, this
        // branch sends nothing and the item branch is not reached.
        if (row.messages && !s.messages.empty()) {
            if (retry || now - s.last_step >= display_message_step_s) {
                // Set before the send, so a failed one is retried only after a full step, unless
                // `retry` applies.
                s.last_step = now;
                if (s.next_message >= s.messages.size()) s.next_message = 0;
                message = s.messages[s.next_message];
                show_message = true;
            }
        } else if (retry || now - s.last_step >= s.step_s) {
            s.last_step = now;
            if (s.next_item >= s.items.size()) s.next_item = 0;
            index = s.next_item;
            // With an empty list the item keeps its empty name and is still sent, which blanks the
            // texts instead of leaving the last variable standing.
            if (index < s.items.size()) item = s.items[index];
            show_item = true;
        }
    }

    if (show_message) {
        vqxs_device_request_t request = poll->request;
        display_alarm_t alarm{};
        alarm.marker = message.active;
        std::memcpy(alarm.text, message.text, sizeof alarm.text);
        alarm.id = message.id;
        vqxs_device_request_set(&request, dev_request_make<display_alarm_request>(&alarm));
        int rc = vqxs_device_call(device, &request);
        if (rc != 0) return display_fail(device, rc);
        display_lock lock(device);
        // Counted only after the send succeeded. The list may have changed meanwhile, so the index
        // is checked at the next use and not here.
        ++p->state->next_message;
    } else if (show_item) {
        std::string unit, value;
        // Without a name there is nothing to read; unit and value stay empty, where display_texts
        // would put "-".
        if (!item.entry.name.empty()) display_texts(row, item, &unit, &value);
        int rc = display_show_item(row, device, poll, item, unit, value);
        if (rc != 0) return display_fail(device, rc);
        // An empty DWK list would otherwise get the time of a text of no characters, with the
        // default constants 10 / 4, or 2 seconds.
        uint32_t step = item.entry.name.empty() && row.model == DISPLAY_DWK
                            ? display_first_step_s
                            : display_step_seconds(row.model, item.entry.options,
                                                   display_chars(item.label), display_chars(unit),
                                                   display_chars(value));
        display_lock lock(device);
        display_state_t &s = *p->state;
        // Read under this lock because display_reload may have changed the period during the send.
        if (row.model == DISPLAY_ZT145) step = s.period;
        // Uses the present size, as the list may have been replaced during the send: after index 4
        // of 5 comes 0, and if only 2 items are left (4 + 1) % 2 gives 1, still in range.
        s.next_item = s.items.empty() ? 0 : (index + 1) % s.items.size();
        s.step_s = step;
    }
    {
        display_lock lock(device);
        p->state->first_poll = false;
    }
    vqxs_device_set_comm_time(device, 0, false);
    int16_t record;
    {
        display_lock lock(device);
        // Copied under the lock because display_write_list changes it; the lock is released before
        // vqxs_device_set_status, which takes it again.
        record = p->value;
    }
    return vqxs_device_set_status(device, VQXS_DEVICE_STATUS_OK, &record);
}

// Query 5, code 1003: a message of the alarm outputs.
int display_message(vqxs_device_t *device, const display_message_t *in) {
    if (in == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "display message without record");
    display_private_t *p = display_private(device);
    display_lock lock(device);
    // After a stop the message is accepted and dropped, so the sender sees no error.
    if (p->state == nullptr) return 0;
    display_state_t &s = *p->state;
    for (size_t i = 0; i < s.messages.size(); ++i) {
        display_message_t &m = s.messages[i];
        if (m.id != in->id) continue;
        if (!in->active) {
            s.messages.erase(s.messages.begin() + long(i));
        } else if (!(m.active == in->active &&
                     std::strncmp(m.text, in->text, sizeof m.text) == 0)) {
            m = *in;
        }
        return 0;
    }
    if (!in->active) return 0;
    try {
        s.messages.push_back(*in);
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    s.messages.back().text[sizeof s.messages.back().text - 1] = '\0';
    // The first message interrupts the variable being shown at the next poll; later ones wait for
    // their turn in the 30-second rotation.
    if (s.messages.size() == 1) s.last_step = 0;
    return 0;
}

// ---- commands ----

// Every value of a configuration section, in the section's order; false when memory runs out.
bool display_section_values(const cfg_node_t *tree, const char *section,
                            std::vector<std::pair<std::string, std::string>> *out) {
    // Copies keys and values, so the caller can change the section afterwards without disturbing
    // an iteration. A section that cannot be iterated gives an empty list and true.
    try {
        cfg_iter_t it;
        if (!cfg_values_begin(tree, section, &it)) return true;
        while (const char *value = cfg_iter_next(&it)) {
            const char *key = cfg_iter_key(&it);
            if (key != nullptr) out->emplace_back(key, value);
        }
    } catch (const std::bad_alloc &) {
        return false;
    }
    return true;
}

// The section made to hold exactly the values taken before (what came since is deleted).
void display_section_restore(cfg_node_t *tree, const char *section,
                             const std::vector<std::pair<std::string, std::string>> &before) {
    std::vector<std::pair<std::string, std::string>> now;
    // If this list cannot be taken for lack of memory, nothing is deleted, but the old values are
    // still written back over the present ones.
    if (display_section_values(tree, section, &now))
        for (const auto &[key, value] : now)
            cfg_delete_value_at(tree, section, key.c_str());
    for (const auto &[key, value] : before)
        if (cfg_set_string_at(tree, section, key.c_str(), value.c_str()) != 0)
            vqxs_log(SYS_LOG_ERROR, "display section %s: cannot put back <%s>", section,
                     key.c_str());
}

// Replaces the list in the configuration, the running state and the file together. The order is
// check, keep a copy, delete, write, reload, save; a failure from the writing on puts the copy
// back. Only after success are the revision and the display touched.
int display_write_list(vqxs_device_t *device, vqxs_device_request_t *request) {
    const auto *in = static_cast<const display_list_t *>(request->param1);
    const display_row_t &row = *in->row;
    // Every name and option is checked before the first key is deleted, so a refused list
    // leaves the configuration as it was.
    for (const display_entry_t &e : in->entries) {
        bool control = false;
        for (unsigned char c : e.name)
            if (c < 0x20) control = true;
        bool options_ok = true;
        // Options are stored as int, so a larger value would come back negative.
        for (int i = 0; i < row.option_count; ++i)
            if (e.options[i] > uint32_t(INT_MAX)) options_ok = false;
        // An empty name would be skipped by display_var_key on loading, and a name of
        // DISPLAY_NAME_MAX bytes leaves no room for the terminator in the decoder's buffer.
        if (e.name.empty() || e.name.size() >= DISPLAY_NAME_MAX || control || !options_ok)
            return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA,
                                      SYS_ERROR_INVALID_PARAMETER, "%s (%s): invalid variable list",
                                      row.keyword, device->name);
    }
    const bool zt145 = row.model == DISPLAY_ZT145;
    if (zt145 && (in->period < ZT145_PERIOD_MIN || in->period > ZT145_PERIOD_MAX ||
                  in->brightness < ZT145_BRIGHTNESS_MIN || in->brightness > ZT145_BRIGHTNESS_MAX))
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, SYS_ERROR_INVALID_PARAMETER,
                                  "%s (%s): change period %u s or brightness %u out of range",
                                  row.keyword, device->name, unsigned(in->period),
                                  unsigned(in->brightness));
    if (device->config == nullptr)
        return vqxs_error_set(SYS_LOG_ERROR, VQXS_E_INTERNAL, "%s (%s): no configuration",
                              row.keyword, device->name);
    cfg_node_t *tree = vqxs_config_lock(device->config);
    // The section as it stands, to be put back whole when the new list cannot be written to the
    // end: a list half written would be shown and saved as the device's list.
    std::vector<std::pair<std::string, std::string>> before;
    // The configuration lock is released by hand, so every way out between here and the unlock
    // below has to release it.
    if (!display_section_values(tree, device->section, &before)) {
        vqxs_config_unlock(device->config);
        return vqxs_error_no_memory();
    }
    // Walks the copy, not the section being changed. Without the deletion, going from five
    // variables to three would leave "var4" and "var5" in the list.
    for (const auto &[key, value] : before)
        if (std::strncmp(key.c_str(), "var", 3) == 0)
            cfg_delete_value_at(tree, device->section, key.c_str());
    int rc = 0;
    if (zt145) rc = cfg_set_int_at(tree, device->section, ZT145_PERIOD_KEY, in->period);
    if (zt145 && rc == 0)
        rc = cfg_set_int_at(tree, device->section, ZT145_BRIGHTNESS_KEY, in->brightness);
    for (size_t n = 0; n < in->entries.size() && rc == 0; ++n) {
        const display_entry_t &e = in->entries[n];
        // Keys count from 1: the first entry becomes "var1", and its options get the same number.
        // The first error ends both loops.
        std::string number = std::to_string(n + 1);
        rc = cfg_set_string_at(tree, device->section, ("var" + number).c_str(), e.name.c_str());
        for (int i = 0; i < row.option_count && rc == 0; ++i)
            rc = cfg_set_int_at(tree, device->section, (row.option_keys[i] + number).c_str(),
                                int(e.options[i]));
    }
    // The running list is read back from the tree just written, which also looks up the labels
    // again.
    int reload = rc == 0 ? display_reload(row, device, tree, device->section) : 0;
    // The list is the device's only once it is in the file too: a save that fails puts the
    // section back as well (the file still holds the old list).
    int saved = 0;
    if (rc == 0 && reload == 0) {
        try {
            // An exception is turned into a status so that the restore and the unlock below are
            // still reached.
            vqxs_config_save_if_modified(device->config);
        } catch (...) {
            saved = vqxs_exception_to_status();
        }
    }
    // The second reload returns the running state to the old list. Its result is dropped because
    // the first failure is the one to report.
    if (rc != 0 || reload != 0 || saved != 0) {
        display_section_restore(tree, device->section, before);
        (void)display_reload(row, device, tree, device->section);
    }
    vqxs_config_unlock(device->config);
    if (rc != 0)
        return vqxs_error_set_sys(SYS_LOG_ERROR, VQXS_E_CONFIG_INVALID, rc,
                                  "%s (%s): cannot write the variable list", row.keyword,
                                  device->name);
    if (reload != 0) return reload;
    if (saved != 0) return saved;
    display_private_t *p = display_private(device);
    {
        display_lock lock(device);
        // Adds in unsigned arithmetic so that the counter wraps without signed overflow: 32767
        // goes to -32768, and -1 to 0. The next successful poll passes the new value on as the
        // device's data.
        if (row.revision) p->value = int16_t(uint16_t(p->value) + 1u);
        // Shows the new list at the next poll, unless messages are up: then the current one keeps
        // its full time.
        if (p->state != nullptr && (!row.messages || p->state->messages.empty()))
            p->state->last_step = 0;
    }
    if (!zt145) return 0;
    // The board takes the new brightness at once.
    vqxs_device_request_t call = *request;
    uint8_t brightness = in->brightness;
    call.param3 = call.param4 = nullptr;
    return vqxs_device_call_on<zt145_luminance_request>(device, call, &brightness);
}

// Answers from the running state, not from the configuration. After a stop it gives an empty list
// and success.
int display_read_list(vqxs_device_t *device, vqxs_device_request_t *request) {
    auto *out = static_cast<display_list_t *>(request->param2);
    display_private_t *p = display_private(device);
    display_lock lock(device);
    out->entries.clear();
    if (p->state == nullptr) return 0;
    out->period = p->state->period;
    out->brightness = p->state->brightness;
    try {
        for (const display_item_t &item : p->state->items)
            out->entries.push_back(item.entry);
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    return 0;
}

// Writing decodes its list from the request into param1, reading encodes param2 into the answer;
// the same serializer serves both. The row with -1 ends the table.
const vqxs_device_command_entry_t display_commands[] = {
    {DISPLAY_FUNC_WRITE_LIST, 2, display_list_serialize, nullptr, display_write_list,
     "Aktualizacja listy zmiennych", 0},
    {DISPLAY_FUNC_READ_LIST, 1, nullptr, display_list_serialize, display_read_list,
     "Odczyt listy zmiennych", 1},
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

} // namespace

// The single entry point for all the text displays; `row` carries what differs between models, and
// `code` decides what `arg` points to.
int display_class_query(const display_row_t &row, vqxs_device_t *device, int32_t code, void *arg) {
    switch (code) {
    case VQXS_QUERY_MATCH: {
        auto *match = static_cast<vqxs_device_match_t *>(arg);
        return match != nullptr && match->type != nullptr &&
               std::strcmp(match->type, row.keyword) == 0;
    }
    case VQXS_QUERY_DESCRIPTOR: {
        auto *info = static_cast<vqxs_device_class_info_t *>(arg);
        info->driver = row.driver;
        info->private_size = sizeof(display_private_t);
        // Must match the int16_t that display_poll hands to vqxs_device_set_status, which copies
        // this many bytes.
        info->data_size = sizeof(int16_t);
        info->data_serializer = vqxs_display_data_serialize;
        return 0;
    }
    case VQXS_QUERY_CONFIG:
        return display_config(row, device, static_cast<vqxs_device_config_t *>(arg));
    case VQXS_QUERY_STOP: {
        display_private_t *p = display_private(device);
        display_state_t *state;
        {
            // The state is detached under the lock and freed outside it, so a later poll or
            // message finds null instead of a freed state.
            display_lock lock(device);
            state = p->state;
            p->state = nullptr;
        }
        delete state;
        return 0;
    }
    case VQXS_QUERY_CALL: {
        auto *request = static_cast<vqxs_device_request_t *>(arg);
        if (!row.messages || request == nullptr || request->code != DISPLAY_CALL_MESSAGE)
            return VQXS_E_NOT_SUPPORTED;
        if (request->param1 == nullptr)
            return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, "%s (%s): message missing",
                                  row.keyword, device->name);
        return display_message(device, static_cast<const display_message_t *>(request->param1));
    }
    case VQXS_QUERY_POLL:
        return display_poll(row, device, static_cast<vqxs_device_poll_t *>(arg));
    case VQXS_QUERY_COMMAND: {
        display_list_t in, out;
        // Set before the command runs: the serializer chooses its layout by the model, and
        // display_write_list takes its row from the list.
        in.model = out.model = row.model;
        in.row = out.row = &row;
        return vqxs_device_command(device, static_cast<vqxs_device_command_t *>(arg),
                                   display_commands, &in, &out);
    }
    case VQXS_QUERY_COMM_STOP: {
        vqxs_device_request_t request;
        // A row without a notice of its own (0) sends the common one.
        vqxs_device_request_init(&request, device, row.notice != 0 ? row.notice : DISPLAY_NOTICE,
                                 nullptr, nullptr);
        int rc = vqxs_device_call(device, &request);
        return rc == 0 ? 0 : display_fail(device, rc);
    }
    default:
        return VQXS_E_NOT_SUPPORTED;
    }
}

// Steps from lead byte to lead byte: "5°C" is 4 bytes but counts 3. A sequence cut off at the end
// still counts as one.
size_t display_chars(const std::string &text) {
    size_t chars = 0;
    for (size_t pos = 0; pos < text.size(); pos += display_sequence(static_cast<unsigned char>(text[pos])))
        ++chars;
    return chars;
}

std::string display_unit(display_model_t model, const char *unit) {
    std::string in = unit != nullptr ? unit : "";
    static const char degree[] = "\xC2\xB0"; // "°" in UTF-8
    std::string out;
    size_t pos = 0;
    // The ASC105's own degree character is its driver's to write: the sign stays as it is.
    if (in.compare(0, 2, degree) == 0 && model != DISPLAY_ASC105) {
        out = model == DISPLAY_DWK ? "'" : " ";
        pos = 2;
    }
    // Characters, not bytes: a UTF-8 sequence counts once.
    size_t chars = out.empty() ? 0 : 1;
    // The replacement counts towards the 7 characters, so at most 6 more follow it. An incomplete
    // sequence at the end is left out.
    while (pos < in.size() && chars < 7) {
        const size_t len = display_sequence(static_cast<unsigned char>(in[pos]));
        if (pos + len > in.size()) break;
        out.append(in, pos, len);
        pos += len;
        ++chars;
    }
    return out;
}

// Estimates how long an item must stay from its length in characters, so that longer texts get
// more time. The fraction is cut off.
uint32_t display_step_seconds(display_model_t model, const uint32_t options[3], size_t label,
                              size_t unit, size_t value) {
    switch (model) {
    case DISPLAY_MML16R:
    case DISPLAY_ZT140:
    case DISPLAY_ZT145: // its own change period, set by the poll
        return display_first_step_s;
    case DISPLAY_DWK: {
        // The first option picks the divisor and the allowance added to the characters. With
        // option 1 and 16 characters the time is (16 + 14) / 5, or 6 seconds; with the default
        // pair (16 + 10) / 4 also gives 6.
        double d = 4, e = 10;
        switch (options[0]) {
        case 1:
            d = 5, e = 14;
            break;
        case 2:
            d = 3.6, e = 12;
            break;
        case 3:
        case 4:
            d = 3.5, e = 11;
            break;
        case 5:
            d = 3.5, e = 10;
            break;
        case 6:
            d = 3.6, e = 10;
            break;
        default:
            break;
        }
        double c = double(label + unit + value);
        return uint32_t((c + e) / d);
    }
    case DISPLAY_ASC105: {
        double c = double(unit + label + value + 1);
        uint32_t font = options[2], speed = options[0];
        // The characters covered per second, from the third option; the first option then scales
        // it. A value of 195, or one not listed, leaves it unchanged.
        double d = font == 161 || font == 163 ? 3.7 : font == 164 ? 4.6 : font == 165 ? 2.5 : 7;
        switch (speed) {
        case 192:
            d *= 5;
            break;
        case 193:
            d *= 3;
            break;
        case 194:
            d *= 1.5;
            break;
        case 196:
            d /= 1.5;
            break;
        case 197:
            d /= 3;
            break;
        case 198:
            d /= 5;
            break;
        case 199:
            d /= 7;
            break;
        default:
            break;
        }
        // Up to twice `d` characters fit in the base time of 12 seconds. With d = 7, 28 characters
        // give (28 - 14) / 7 + 12, or 14 seconds; with option 199 d falls to 1 and the same text
        // gets 38.
        if (c > 2 * d) return uint32_t((c - 2 * d) / d + 12);
        return 12;
    }
    }
    return display_first_step_s;
}

// One function for sizing, encoding and decoding, so the layouts stay alike: period and brightness
// for the ZT145 only, a 16-bit count, then each name with its options.
int display_list_serialize(pbuf_t *pb, int mode, void *record, int32_t, uint32_t *size) {
    auto *list = static_cast<display_list_t *>(record);
    if (list == nullptr) return SYS_ERROR_INVALID_PARAMETER;
    // Two options per entry for the DWK, three for the ASC105 and none for the rest. The DWK's
    // travel as single bytes, the ASC105's as 32-bit values, in both directions.
    const int option_count = list->model == DISPLAY_DWK ? 2 : list->model == DISPLAY_ASC105 ? 3 : 0;
    const bool zt145 = list->model == DISPLAY_ZT145;
    if (mode != PBUF_MODE_DECODE) {
        // The count field has 16 bits; a longer list would be announced with a wrong count.
        if (list->entries.size() > 0xFFFF) return SYS_ERROR_INVALID_PARAMETER;
        uint16_t count = uint16_t(list->entries.size());
        int rc = 0;
        if (zt145) rc = pbuf_field_u16(pb, mode, &list->period, size);
        if (zt145 && rc == 0) rc = pbuf_field_u8b(pb, mode, &list->brightness, size);
        if (rc == 0) rc = pbuf_field_u16(pb, mode, &count, size);
        for (display_entry_t &e : list->entries) {
            if (rc == 0) rc = pbuf_field_string(pb, mode, e.name.data(), nullptr, size);
            for (int i = 0; i < option_count && rc == 0; ++i) {
                if (list->model == DISPLAY_DWK) {
                    uint8_t b = uint8_t(e.options[i]);
                    rc = pbuf_field_u8b(pb, mode, &b, size);
                } else {
                    rc = pbuf_field_u32(pb, mode, &e.options[i], size);
                }
            }
        }
        return rc;
    }
    uint16_t count = 0, period = 0;
    uint8_t brightness = 0;
    int rc = 0;
    if (zt145) rc = pbuf_field_u16(pb, mode, &period, size);
    if (zt145 && rc == 0) rc = pbuf_field_u8b(pb, mode, &brightness, size);
    if (rc == 0) rc = pbuf_field_u16(pb, mode, &count, size);
    if (rc != 0) return rc;
    // Decoding goes into locals and reaches the list only at the end, so a broken or short message
    // leaves the caller's list untouched.
    std::vector<display_entry_t> entries;
    try {
        for (uint16_t n = 0; n < count; ++n) {
            char name[DISPLAY_NAME_MAX] = {};
            // Tells the string decoder how large the name buffer is; it is set anew for each entry
            // because it is passed by address.
            uint32_t cap = sizeof name;
            rc = pbuf_field_string(pb, mode, name, &cap, size);
            if (rc != 0) return rc;
            display_entry_t e;
            e.name = name;
            for (int i = 0; i < option_count; ++i) {
                if (list->model == DISPLAY_DWK) {
                    uint8_t b = 0;
                    rc = pbuf_field_u8b(pb, mode, &b, size);
                    e.options[i] = b;
                } else {
                    rc = pbuf_field_u32(pb, mode, &e.options[i], size);
                }
                if (rc != 0) return rc;
            }
            entries.push_back(std::move(e));
        }
    } catch (const std::bad_alloc &) {
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    list->entries.swap(entries);
    // For models other than the ZT145 these were not read, so period and brightness become 0.
    list->period = period;
    list->brightness = brightness;
    return 0;
}
