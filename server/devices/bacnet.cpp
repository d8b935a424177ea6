// The BACnet device class.
#include "devices/bacnet.h"

#include <arpa/inet.h>
#include <net/if.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bacnet/bacnet_driver.h"
#include "base/config.h"
#include "base/status.h"
#include "base/vqxs.h"
#include "common/byteorder.h"
#include "common/cfg.h"
#include "common/log.h"
#include "common/sys/error.h"
#include "common/sys/time.h"
#include "db/vqxdb.h"
#include "devices/device_class.h"
#include "devices/device_manager.h"
#include "devices/device_services.h"
#include "devices/device_status.h"
#include "devices/time_source.h"
#include "devices/value_map.h"

namespace {

// Both float markers are bit patterns, not numbers to convert: bacdev_cell puts the chosen word
// into the cell as it stands. Variables and logs use different markers, so the caller has to pass
// the one that belongs to its output.
constexpr uint32_t bacdev_invalid_float_var = 0x4D000000u; // shown as "no value"
constexpr uint32_t bacdev_invalid_float_log = 0x49742410u; // 1000001.0: the logs' marker
constexpr int bacdev_e_bad_request = 87;
constexpr int bacdev_e_not_bacnet = 67;

// Object types that take writes of their present value.
constexpr uint8_t bacdev_analog_value = 2;
constexpr uint8_t bacdev_binary_value = 5;

sys_debug_category_t g_bacdev_debug;
// The comma expression runs the registration while static objects are being initialised and then
// yields true for the constant. Nothing reads the constant, hence maybe_unused; it is the
// initialiser that matters, since the trace in bacdev_apply_results uses the category's number.
[[maybe_unused]] const bool g_bacdev_debug_registered =
    (sys_debug_trace_register(&g_bacdev_debug, "bacnet"), true);

// The per-device state the private record points to. objects and values are parallel: the
// same order, one value per object.
struct bacdev_state {
    // The order is fixed once the configuration is read, and it is the order in which the poll
    // asks for values. bacdev_apply_results depends on that, because its search through the
    // objects only moves forward. Position i here and in values must stay the same object.
    std::vector<bacdev_object_t> objects;
    std::vector<vqxc_bacnet_value_t> values;
    // Counts changes of names, descriptions and units, not of present values; bacdev_apply_results
    // raises it and bacdev_publish copies it into the record.
    uint32_t changes = 0;           // the text change counter of the current-data record
    vqxc_bacnet_data_t published{}; // the list the device's current-data record points into
    // Read and set by the poll alone, without the device lock. It limits how often the batches of
    // a long poll publish in between.
    uint32_t last_publication = 0;  // monotonic s
    std::string path;
};

// The private record (zeroed by the framework): plain data only.
struct bacdev_private_t {
    // Held by pointer because a zeroed block of memory is no constructed vector or string. It is
    // null until bacdev_config has finished building the state and null again after bacdev_stop.
    bacdev_state *state;
};

// Null for a device without a private record, and for one that is not configured yet or is already
// stopped. Callers have to test the result before they use it.
bacdev_state *bacdev(vqxs_device_t *device) {
    auto *p = static_cast<bacdev_private_t *>(device->private_data);
    return p != nullptr ? p->state : nullptr;
}

using bacdev_lock = valmap_lock;

// Gives monotonic seconds for text_time, read_time and the publication gap. Tick 0 is answered as
// 1, so that a time stored in the first second is not taken for an unset field.
uint32_t bacdev_now_s() {
    uint32_t now = uint32_t(sys_tick_sec());
    return now == 0 ? 1 : now; // 0 means "never"
}

bool bacdev_writable_type(uint8_t type) {
    return type == bacdev_analog_value || type == bacdev_binary_value;
}

// Copies a text of the device into a field, cut to the field without splitting a UTF-8
// sequence.
void bacdev_copy_text(const char *in, char *out, size_t size) {
    size_t n = std::strlen(in);
    if (n >= size) {
        // The size must be at least 1, as one byte is kept for the NUL. With size 5 and "abcé"
        // (five bytes, the é taking the last two), n starts at 4, where a continuation byte
        // stands, and steps back to 3; "abc" is stored instead of half a character.
        n = size - 1;
        while (n > 0 && (uint8_t(in[n]) & 0xC0u) == 0x80u) --n; // in[n] continues a sequence
    }
    std::memcpy(out, in, n);
    out[n] = '\0';
}

// Gives "instance:type", so instance 12 of type 2 is called "12:2". bacdev_clean_name turns ':'
// into '_', so a name sent by the device cannot collide with one of these.
void bacdev_default_name(const bacdev_object_t &o, char *out, size_t size) {
    std::snprintf(out, size, "%u:%u", unsigned(o.instance), unsigned(o.type));
}

// ---- configuration ----

int bacdev_int(const cfg_node_t *tree, const char *section, const std::string &key, int def) {
    return cfg_get_int_at(tree, section, key.c_str(), def);
}

// Reads the keys that end in the object's number, such as "id3" and "type3" for n = 3. The
// description, unit and text_time stay zero from the initialisation, and the zero text_time makes
// the first poll ask for the texts.
bacdev_object_t bacdev_read_object(const cfg_node_t *tree, const char *section, uint32_t n) {
    auto k = [n](const char *base) { return std::string(base) + std::to_string(n); };
    bacdev_object_t o{};
    // The number in the section is kept because sorting moves the object to another position.
    // bacdev_cmd_logging needs it to address the object's settings in the configuration.
    o.index = uint16_t(n);
    o.instance = uint32_t(bacdev_int(tree, section, k("id"), 0));
    o.type = uint8_t(bacdev_int(tree, section, k("type"), 0));
    bacdev_default_name(o, o.name, sizeof o.name);
    o.scale = bacdev_int(tree, section, k("scale_enable"), 0) != 0 ? 1 : 0;
    // A missing factor reads as 0. bacdev_write treats that as a line without an inverse when
    // scaling is enabled.
    o.scale_a = valmap_config_double(tree, section, k("scale_a"), 0.0);
    o.scale_b = valmap_config_double(tree, section, k("scale_b"), 0.0);
    valmap_config_filter(tree, section, n, &o.filter, &o.weight);
    o.range = bacdev_int(tree, section, k("range"), 0) != 0 ? 1 : 0;
    o.range_from = float(valmap_config_double(tree, section, k("range_from"), 0.0));
    o.range_to = float(valmap_config_double(tree, section, k("range_to"), 0.0));
    // Only analog-value and binary-value objects can be written at all.
    o.read_only = bacdev_int(tree, section, k("bacnet_read_only"), 1) != 0 ||
                          !bacdev_writable_type(o.type)
                      ? 1
                      : 0;
    o.log = bacdev_int(tree, section, k("log_enable"), 0) != 0 ? 1 : 0;
    // The clamped number goes into the "f6.%d" part of the descriptor built by bacdev_info, so it
    // stays between 0 and 10 whatever the section says.
    o.decimals = uint8_t(std::clamp(bacdev_int(tree, section, k("double_dec_pos"), 3), 0, 10));
    o.id_group = uint16_t(bacdev_int(tree, section, k("id_group"), 0));
    return o;
}

// The object list while the configuration is read: each object goes before the first one whose
// type and instance are both not less than its own, else at the end. Kept in blocks that know
// their greatest type and instance, so that a block without such an object is passed over
// whole: objects listed in order (the usual case) cost a walk over the blocks, not the list.
class bacdev_order {
  public:
    void insert(const bacdev_object_t &o) {
        for (block &b : blocks_) {
            // Passing over is right because an item with both numbers large enough would raise
            // both maxima at least that far. The reverse does not hold: the maxima may come from
            // two different items, so the items still have to be searched.
            if (b.max_type < o.type || b.max_instance < o.instance) continue;
            for (size_t i = 0; i < b.items.size(); ++i) {
                const bacdev_object_t &e = b.items[i];
                // Both numbers must be large enough, which gives no full sort. With (type 0,
                // instance 5) and (type 2, instance 1) in the list, (type 1, instance 3) finds no
                // item to stand before and goes to the end.
                if (e.type >= o.type && e.instance >= o.instance) {
                    // The block's maxima need no update here, since the new object's type and
                    // instance are not greater than those of the item it is put before.
                    b.items.insert(b.items.begin() + std::ptrdiff_t(i), o);
                    // The block's index is worked out from its address. The split inserts into
                    // blocks_ and so invalidates b and the loop's iterators, which is why the
                    // function returns at once afterwards.
                    if (b.items.size() > 2 * block_size) split(&b - blocks_.data());
                    return;
                }
            }
        }
        // The last block is filled up to 256 items before a new one is begun. Insertions in the
        // middle can take a block further, up to 512 items, before it is split.
        if (blocks_.empty() || blocks_.back().items.size() >= block_size) blocks_.emplace_back();
        block &last = blocks_.back();
        last.items.push_back(o);
        last.max_type = std::max(last.max_type, o.type);
        last.max_instance = std::max(last.max_instance, o.instance);
    }
    // Joins the blocks in their order and leaves the object empty.
    std::vector<bacdev_object_t> take() {
        std::vector<bacdev_object_t> out;
        for (block &b : blocks_)
            out.insert(out.end(), b.items.begin(), b.items.end());
        blocks_.clear();
        return out;
    }

  private:
    static constexpr size_t block_size = 256;
    struct block {
        std::vector<bacdev_object_t> items;
        uint8_t max_type = 0;
        uint32_t max_instance = 0;
        // Needed after a split, as the item that set a maximum may now be in the other half. A
        // maximum left too high would cost a useless search; one too low would make insert pass
        // over a block that holds the right place.
        void measure() {
            max_type = 0;
            max_instance = 0;
            for (const bacdev_object_t &e : items) {
                max_type = std::max(max_type, e.type);
                max_instance = std::max(max_instance, e.instance);
            }
        }
    };
    // Runs when a block reaches 513 items: the first 256 stay and the other 257 move into a new
    // block directly behind it, which keeps the order of the whole list. All work through the
    // reference items is done before the last line, because the insertion into blocks_ may move
    // the blocks.
    void split(std::ptrdiff_t at) {
        block second;
        std::vector<bacdev_object_t> &items = blocks_[size_t(at)].items;
        second.items.assign(items.begin() + std::ptrdiff_t(block_size), items.end());
        items.resize(block_size);
        blocks_[size_t(at)].measure();
        second.measure();
        blocks_.insert(blocks_.begin() + at + 1, std::move(second));
    }
    std::vector<block> blocks_;
};

// Builds the state apart from the device and attaches it only when it is complete, so a failure
// before that leaves the private record without a state. The device is opened last, with the state
// and the local port already set. If that opening fails, the state stays attached and bacdev_stop
// is what frees it.
int bacdev_config(vqxs_device_t *device, vqxs_device_config_t *config) {
    auto *p = static_cast<bacdev_private_t *>(device->private_data);
    device->data_version = VQXC_BACNET_RECORD_VERSION;
    const cfg_node_t *tree = config->tree;
    const char *section = config->section;
    uint32_t count = 0;
    int rc = vqxs_device_config_count(tree, cfg_find_node(tree, nullptr, section),
                                      "bacnet_record_count", VQXS_DEVICE_RECORD_COUNT_MAX, &count);
    if (rc != 0) return rc;
    auto *st = new (std::nothrow) bacdev_state;
    if (st == nullptr) return vqxs_error_no_memory();
    try {
        st->path = config->path != nullptr ? config->path : "";
        std::set<std::pair<uint8_t, uint32_t>> seen; // type and instance of every object taken
        bacdev_order order;
        for (uint32_t n = 0; n < count; ++n) {
            bacdev_object_t o = bacdev_read_object(tree, section, n);
            // The first object of a type and instance wins. Results and writes find their object
            // by these two numbers, so a second one would never be reached. The skipped object
            // still uses up its number n, and the objects after it keep theirs.
            if (!seen.insert({o.type, o.instance}).second) {
                vqxs_log(4, "BACNET (%s): object %u of type %u repeats an earlier one: ignored",
                         device->name, unsigned(o.instance), unsigned(o.type));
                continue;
            }
            order.insert(o);
        }
        st->objects = order.take();
        // Values start as zero: not valid and with read_time 0, so the first reading is taken
        // without the filter.
        st->values.assign(st->objects.size(), {});
        for (size_t i = 0; i < st->objects.size(); ++i) {
            st->values[i].instance = st->objects[i].instance;
            st->values[i].type = st->objects[i].type;
        }
    } catch (const std::bad_alloc &) {
        delete st;
        return vqxs_error_no_memory();
    }
    {
        bacdev_lock lock(device);
        p->state = st;
    }
    // The local port of the process's BACnet/IP socket, when the section names one.
    const int port = bacdev_int(tree, section, "bacnet_port", -1);
    // A missing key gives -1 and passes silently. Another number outside 0 to 65535, such as
    // 70000, is reported and left unused, and the device is opened all the same.
    if (port >= 0 && port <= 0xFFFF)
        bacnet_set_local_port(uint16_t(port));
    else if (port != -1)
        vqxs_log(SYS_LOG_WARNING, "BACNET (%s): bacnet_port %d is no UDP port: not used",
                 device->name, port);
    return vqxs_device_open(device, st->path.c_str());
}

void bacdev_stop(vqxs_device_t *device) {
    auto *p = static_cast<bacdev_private_t *>(device->private_data);
    // A second call, or a call for a device whose configuration failed early, ends here without
    // doing anything.
    if (p == nullptr || p->state == nullptr) return;
    bacdev_state *st;
    {
        bacdev_lock lock(device);
        st = p->state;
        // The current-data record points into the published list: both go with the device.
        void *record = vqxs::device::from_view(device)->data_record();
        // The record is cleared before the list it points into is freed, both under the one lock,
        // so that whoever takes the lock next finds an empty record and not freed values.
        if (record != nullptr) std::memset(record, 0, vqxs::device::from_view(device)->data_size());
        vqxc_bacnet_data_free(&st->published);
        p->state = nullptr;
    }
    // The state has been detached under the lock, so bacdev() answers null from then on and the
    // deletion itself can be done without holding it.
    delete st;
}

// ---- publication ----

// Publishes the status and, with status 0, a current-data record of the present values.
int bacdev_publish(vqxs_device_t *device, bacdev_state *st, uint32_t status) {
    // Copies the values into a list of its own under the lock, hands it over with the status, and
    // only then frees the list of the previous publication. The device's record points into that
    // older list until vqxs_device_set_status has replaced it, so the order must stay.
    vqxc_bacnet_data_t record{};
    list_init(&record.values, true);
    {
        bacdev_lock lock(device);
        for (const vqxc_bacnet_value_t &v : st->values) {
            // The item is filled only after it has been appended. On failure the item is not in
            // the list yet, so it is freed by itself and the earlier ones go with the record.
            auto *item = static_cast<vqxc_bacnet_value_t *>(std::malloc(sizeof v));
            if (item == nullptr || list_append(&record.values, item) == nullptr) {
                std::free(item);
                vqxc_bacnet_data_free(&record);
                return vqxs_error_no_memory();
            }
            *item = v;
        }
        // A period of 0 in the record says that logging is not running, even when the device has a
        // period set.
        record.log_period = device->log_run ? device->log_period : 0;
        record.change_counter = st->changes;
    }
    int rc = vqxs_device_set_status(device, status, &record);
    {
        bacdev_lock lock(device);
        // With status OK the new list becomes the published one and is kept until the next
        // publication or the stop. With another status the fresh copy is dropped and the earlier
        // list stays in place.
        if (status == VQXS_DEVICE_STATUS_OK) {
            vqxc_bacnet_data_free(&st->published);
            st->published = record;
        } else {
            vqxc_bacnet_data_free(&record);
        }
    }
    return rc;
}

// ---- variables and log records ----

bool bacdev_has_value(const vqxc_bacnet_value_t &v) {
    // Depends on the numeric kinds being numbered without a gap from BOOLEAN to REAL. Objects with
    // another kind get neither a variable nor a log record.
    return v.kind >= VQXC_BACNET_KIND_BOOLEAN && v.kind <= VQXC_BACNET_KIND_REAL;
}

// The value cell of an object's variable or log record (invalid_float: the marker of an
// invalid float).
void bacdev_cell(const vqxc_bacnet_value_t &v, uint32_t invalid_float, uint8_t cell[5]) {
    // Clears all five bytes, as a boolean sets one and the other kinds set four; the rest would
    // otherwise be left undefined. An invalid signed value becomes the bytes ff ff ff 7f, low byte
    // first.
    std::memset(cell, 0, 5);
    switch (v.kind) {
    case VQXC_BACNET_KIND_BOOLEAN: cell[0] = v.valid ? uint8_t(v.raw) : 255; break;
    case VQXC_BACNET_KIND_UNSIGNED: vqx::put_le32(cell, v.valid ? v.raw : 0xffffffffu); break;
    case VQXC_BACNET_KIND_SIGNED: vqx::put_le32(cell, v.valid ? v.raw : 0x7fffffffu); break;
    default: {
        float f = float(v.value);
        uint32_t word;
        // Copies the bits of the float into a word, which a pointer cast could not do within the
        // aliasing rules.
        std::memcpy(&word, &f, 4);
        vqx::put_le32(cell, v.valid ? word : invalid_float);
        break;
    }
    }
}

// The invalid markers written here in hex have to agree with bacdev_cell: ff is its 255 for a
// boolean, ffffffff and 7fffffff are its integer markers, and 49742410 is the marker of the logs.
// Whoever changes one must change the other. With two decimals the real form begins with "f6.2".
std::string bacdev_info(const bacdev_object_t &o, uint8_t kind) {
    char info[200];
    switch (kind) {
    case VQXC_BACNET_KIND_BOOLEAN:
        std::snprintf(info, sizeof info, "b1|%s|8|%d|4|00|fe|ff|7", o.unit, int(o.unit_type));
        break;
    case VQXC_BACNET_KIND_UNSIGNED:
        std::snprintf(info, sizeof info, "u5|%s|88888|%d|4|00000000|fffffffe|ffffffff|ffffffff|7",
                      o.unit, int(o.unit_type));
        break;
    case VQXC_BACNET_KIND_SIGNED:
        std::snprintf(info, sizeof info, "s5|%s|88888|%d|4|80000000|7ffffffe|7fffffff|7fffffff|7",
                      o.unit, int(o.unit_type));
        break;
    default:
        std::snprintf(info, sizeof info,
                      "f6.%d|%s|888888.8|%d|4|C9742400|49742400|49742410|49742410|7",
                      int(o.decimals), o.unit, int(o.unit_type));
        break;
    }
    return info;
}

// Copies the objects and values under one lock, so that each value is paired with the texts of the
// same moment, and adds the variables after releasing it. A device without a state publishes no
// variables, which is no error.
int bacdev_vars(vqxs_device_t *device, vqxs_vars_t *vars) {
    bacdev_state *st = bacdev(device);
    if (st == nullptr) return 0;
    std::vector<vqxc_bacnet_value_t> values;
    std::vector<bacdev_object_t> objects;
    bool ok;
    {
        bacdev_lock lock(device);
        values = st->values;
        objects = st->objects;
        ok = device->status == VQXS_DEVICE_STATUS_OK;
    }
    for (size_t i = 0; i < objects.size(); ++i) {
        const bacdev_object_t &o = objects[i];
        if (!bacdev_has_value(values[i])) continue;
        uint8_t cell[5];
        bacdev_cell(values[i], bacdev_invalid_float_var, cell);
        // A variable is valid only if the device's status is OK and the object's own last result
        // was valid.
        int rc = vqxs_device_add_var(device, vars, nullptr, ok && values[i].valid, cell, o.name,
                                     o.description[0] != '\0' ? o.description : o.name,
                                     VQXS_DEVICE_VAR_GROUP_DEFAULT, VQXS_DEVICE_VAR_POSITION_NONE,
                                     0, bacdev_info(o, values[i].kind).c_str());
        if (rc != 0) return rc;
        if (!o.read_only) {
            // The object's bytes are the context that bacdev_write_value copies back into a
            // bacdev_object_t. The type therefore has to remain plain data, without members that
            // own memory.
            rc = vqxs_device_var_writable(device, vars, o.name, &o, sizeof o);
            if (rc != 0) return rc;
        }
    }
    return 0;
}

// A snapshot of objects and values, so that the writer can work on the database without holding
// the device lock.
struct bacdev_log_job {
    std::vector<std::pair<bacdev_object_t, vqxc_bacnet_value_t>> rows;
    uint32_t time;
};

int bacdev_log_writer(vqxs_device_t *device, vqxdb_t *db, void *user, uint32_t *time) {
    auto *job = static_cast<bacdev_log_job *>(user);
    // The first failing write ends the job. The rows before it are already written by then, and
    // the time is handed back only after all of them succeeded.
    for (const auto &[o, v] : job->rows) {
        uint8_t record[VQXDB_DATA_RECORD_SIZE];
        // The time takes the first four bytes and the value cell the five after them, so the
        // record must have room for nine.
        vqx::put_le32(record, job->time);
        bacdev_cell(v, bacdev_invalid_float_log, record + 4);
        // The name had '/' replaced when it was read, so it adds no further level to the table's
        // path. When the device renames an object, its records go to the table of the new name
        // from then on.
        std::string table = std::string(device->db_name) + "/" + o.name;
        int rc = vqxs_device_data_write(db, table.c_str(), bacdev_info(o, v.kind).c_str(), record);
        if (rc != 0) return rc;
    }
    *time = job->time;
    return 0;
}

// ---- poll ----

int bacdev_request(vqxs_device_t *device, vqxs_device_poll_t *poll,
                   const dev_driver_request_t &made) {
    // Works on a copy, because setting the driver request would otherwise alter the poll's own
    // request, which the later batches start from.
    vqxs_device_request_t request = poll->request;
    vqxs_device_request_set(&request, made);
    return vqxs_device_call(device, &request);
}

// One batch: driver request 3, its results applied whatever the request answered, and an
// intermediate publication at most every 5 s. Answers the request's result.
int bacdev_send_batch(vqxs_device_t *device, vqxs_device_poll_t *poll, bacdev_state *st,
                      bacnet_request_item_t *items, size_t n) {
    list_t request, results;
    // The request list does not own its items, which are elements of the caller's vector. The
    // result list does own what the driver puts into it.
    list_init(&request, false);
    list_init(&results, true);
    int rc = 0;
    for (size_t i = 0; i < n && rc == 0; ++i)
        if (list_append(&request, &items[i]) == nullptr) rc = vqxs_error_no_memory();
    // Skipped if the request list could not be completed. The steps below then run on an empty
    // result list and change no value.
    if (rc == 0) rc = bacdev_request(device, poll, dev_request_make<bacnet_read_request>(&request, &results));
    {
        bacdev_lock lock(device);
        // Applied after an error as well, so the objects that were answered before the exchange
        // failed keep their new readings until bacdev_poll decides about the whole poll.
        bacdev_apply_results(st->objects.data(), st->values.data(), st->objects.size(), &results,
                             bacdev_now_s(), &st->changes);
    }
    bacnet_value_list_clear(&results);
    list_destroy(&results);
    list_destroy(&request);
    const uint32_t now = bacdev_now_s();
    // A closing group (VQXS_E_LOCKED) is no communication error.
    if (rc != VQXS_E_LOCKED && now - st->last_publication >= BACDEV_PUBLISH_GAP_S) {
        // The time is set for a reported error too, so failing batches report no more often than
        // good ones publish. The unsigned difference stays right when the seconds counter wraps.
        st->last_publication = now;
        if (rc != 0)
            vqxs_device_comm_error(device, rc);
        else
            bacdev_publish(device, st, VQXS_DEVICE_STATUS_OK);
    }
    return rc;
}

// Sends the items made per_object at a time for the objects in batches; answers the error of
// the last failed batch (0 when none failed).
int bacdev_send_all(vqxs_device_t *device, vqxs_device_poll_t *poll, bacdev_state *st,
                    std::vector<bacnet_request_item_t> &items, size_t per_object, size_t above) {
    int error = 0;
    size_t at = 0;
    // The sizes count request items and not objects, and they add up to the whole vector. The
    // position therefore moves by the size alone, and an empty vector sends nothing.
    for (size_t size : bacdev_batch_sizes(items.size() / per_object, per_object, above)) {
        int rc = bacdev_send_batch(device, poll, st, items.data() + at, size);
        // A failure does not stop the loop; the later batches are still sent, so one bad batch
        // does not keep the remaining objects from being read.
        if (rc != 0) error = rc;
        at += size;
    }
    return error;
}

void bacdev_log(vqxs_device_t *device, bacdev_state *st, uint32_t started) {
    int64_t due = vqxs_device_log_due(device);
    // A negative answer means that no log record is due now.
    if (due < 0) return;
    bacdev_log_job job;
    // Gives all rows of this poll the same time, rounded to the period where bacdev_log_time
    // allows it.
    job.time = bacdev_log_time(uint32_t(due), device->log_period, started, vqxs_time_now());
    char when[32];
    time_t t = time_t(job.time);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &tm);
    vqxs_log(SYS_LOG_DEBUG, "BACNET (%s): logging data at %s", device->name, when);
    {
        // Takes a copy of the objects with logging enabled. An invalid value is taken too, and
        // bacdev_cell then writes its marker, so the gap can be seen in the log.
        bacdev_lock lock(device);
        for (size_t i = 0; i < st->objects.size(); ++i)
            if (st->objects[i].log && bacdev_has_value(st->values[i]))
                job.rows.emplace_back(st->objects[i], st->values[i]);
    }
    if (job.rows.empty()) return;
    uint32_t t32 = job.time;
    vqxs_device_write_log_data(device, bacdev_log_writer, &job, &t32, true, nullptr);
}

// Reads the texts that have grown old first, then the present values, and then logs and publishes.
// It takes the device lock only for short copies and never over an exchange. Names come before
// values so that the log tables and variables of this poll already carry the fresh names.
int bacdev_poll(vqxs_device_t *device, vqxs_device_poll_t *poll, bool *) {
    bacdev_state *st = bacdev(device);
    if (st == nullptr) return VQXS_E_INTERNAL;
    // Two clocks are used on purpose: started is wall time and goes into the log time, while now
    // is monotonic and measures the age of the texts, which a change of the system time must not
    // disturb.
    const uint32_t started = vqxs_time_now();
    const uint32_t now = bacdev_now_s();
    int error = 0;
    try {
        // Names, units and descriptions of the objects not refreshed within the hour.
        std::vector<bacnet_request_item_t> items;
        {
            // Each object adds three items in a row, which is why the call below passes 3: the
            // batches then do not cut an object's texts apart.
            bacdev_lock lock(device);
            for (const bacdev_object_t &o : st->objects)
                if (o.text_time == 0 || now - o.text_time > BACDEV_TEXT_REFRESH_S)
                    for (uint8_t property : {uint8_t(BACNET_PROP_OBJECT_NAME),
                                             uint8_t(BACNET_PROP_UNITS),
                                             uint8_t(BACNET_PROP_DESCRIPTION)})
                        items.push_back({o.instance, o.type, property});
        }
        error = bacdev_send_all(device, poll, st, items, 3, BACDEV_TEXT_BATCH_ABOVE);
        // A failed text batch leaves the present values for the next poll.
        if (error == 0) {
            // No lock is needed to read the instance and type, as they do not change after the
            // configuration.
            items.clear();
            for (const bacdev_object_t &o : st->objects)
                items.push_back({o.instance, o.type, uint8_t(BACNET_PROP_PRESENT_VALUE)});
            error = bacdev_send_all(device, poll, st, items, 1, BACDEV_VALUE_BATCH_ABOVE);
        }
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }

    if (error != 0) {
        // A closing group returns before the values are touched, so they keep their validity and
        // no communication error is counted.
        if (error == VQXS_E_LOCKED) return error; // the group closes
        // No reading of this poll stands for the device: no value is valid, none is logged.
        {
            bacdev_lock lock(device);
            // Clearing valid also restarts the filter, because bacdev_apply_present_value mixes a
            // new reading only with a valid earlier one.
            for (vqxc_bacnet_value_t &v : st->values) v.valid = 0;
        }
        return vqxs_device_comm_error(device, error);
    }
    bacdev_log(device, st, started);
    vqxs_device_set_comm_time(device, int32_t(vqxs_time_now()), false);
    // Set for the publication below, so that the next poll's batches count their gap from here.
    st->last_publication = bacdev_now_s();
    // A device without a poll period is polled once a second.
    poll->interval_ms = device->poll_period != 0 ? device->poll_period : 1000;
    return bacdev_publish(device, st, VQXS_DEVICE_STATUS_OK);
}

// ---- writes ----

// Whether a number may be sent as a value of the kind (never a wrapped value written to a
// device).
bool bacdev_fits(uint8_t kind, double v) {
    // The limits are open and lie one beyond the range because bacdev_write cuts the fraction off
    // afterwards: 255.9 is sent as 255 and -0.5 as 0. A cast from beyond these limits would be
    // undefined in C++. For the REAL kind the check keeps a finite double from becoming infinity
    // as a float.
    if (!std::isfinite(v)) return false;
    switch (kind) {
    case VQXC_BACNET_KIND_BOOLEAN: return v > -1.0 && v < 256.0;
    case VQXC_BACNET_KIND_UNSIGNED: return v > -1.0 && v < 4294967296.0;
    case VQXC_BACNET_KIND_SIGNED: return v > -2147483649.0 && v < 2147483648.0;
    case VQXC_BACNET_KIND_REAL: return std::fabs(v) <= double(FLT_MAX);
    case VQXC_BACNET_KIND_DOUBLE: return true;
    default: return false;
    }
}

int bacdev_refuse(vqxs_device_t *device, const char *why, uint32_t instance, uint8_t type) {
    return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_VQXC_DATA, bacdev_e_bad_request,
                              "BACNET (%s): object %u of type %u: %s", device->name,
                              unsigned(instance), unsigned(type), why);
}

// Writes an object's present value. command: the request of a client's command (its queue and
// access request), or NULL; lines: the user-event record's text list, or NULL.
int bacdev_write(vqxs_device_t *device, const vqxc_bacnet_value_t &item,
                 const vqxs_device_request_t *command, vqxdb_text_list_t *lines) {
    // Looks up the configured object, refuses read-only ones, undoes the scaling, checks the range
    // and only then sends. The object is copied under the lock, so the lock is not held during the
    // exchange.
    bacdev_state *st = bacdev(device);
    if (st == nullptr) return VQXS_E_INTERNAL;
    bacdev_object_t o{};
    bool found = false;
    {
        bacdev_lock lock(device);
        for (const bacdev_object_t &e : st->objects)
            if (e.instance == item.instance && e.type == item.type) {
                o = e;
                found = true;
                break;
            }
    }
    if (!found) return bacdev_refuse(device, "not configured", item.instance, item.type);
    // Objects of the other types are read-only whatever their setting says (the
    // configuration makes them so): refused as read-only, never as an unknown command.
    if (o.read_only || !bacdev_writable_type(o.type))
        return vqxs_error_set(SYS_LOG_WARNING, VQXS_E_ACCESS_DENIED,
                              "BACNET (%s): object <%s> is read-only", device->name, o.name);
    // Real kinds carry their number in value and integer kinds in raw. A signed value is kept in
    // raw as its two's complement bits and has to be turned back first.
    const bool is_real = item.kind == VQXC_BACNET_KIND_DOUBLE || item.kind == VQXC_BACNET_KIND_REAL;
    double number = is_real ? item.value
                    : item.kind == VQXC_BACNET_KIND_SIGNED ? double(int32_t(item.raw))
                                                           : double(item.raw);
    if (!std::isfinite(number))
        return bacdev_refuse(device, "the value is not a number", o.instance, o.type);
    // The inverse of the line used when reading. With a = 2 and b = 10 the device's 10 is shown as
    // 30, and writing 30 sends (30 - 10) / 2 = 10.
    if (o.scale) {
        if (o.scale_a == 0) return 0; // no inverse: nothing to write
        number = (number - o.scale_b) / o.scale_a;
    }
    // Checked after the scaling is undone, because that can carry a number that fitted before out
    // of the range.
    if (!bacdev_fits(item.kind, number))
        return bacdev_refuse(device, "the value does not fit the object's value", o.instance,
                             o.type);
    bacnet_value_t w{};
    w.instance = o.instance;
    w.type = o.type;
    w.property = BACNET_PROP_PRESENT_VALUE;
    w.kind = item.kind;
    w.real = number;
    // For integer kinds the fraction is dropped, not rounded: 12.7 becomes 12. A signed number
    // goes through int32_t first, so -3 is sent as 0xFFFFFFFD.
    w.integer = item.kind == VQXC_BACNET_KIND_SIGNED ? uint32_t(int32_t(number)) : uint32_t(number);
    w.valid = 1;
    valmap_request request(device, command);
    int rc = request.call(dev_request_make<bacnet_write_request>(&w));
    // Written only after the driver has accepted the write. The number shown is the one sent to
    // the device, after the scaling was undone, and may differ from the one the client gave.
    if (rc == 0 && lines != nullptr)
        vqxdb_text_list_printf(lines, "Zapis wartości '%s': %g", o.name,
                               is_real ? w.real
                               : item.kind == VQXC_BACNET_KIND_SIGNED ? double(int32_t(w.integer))
                                                                      : double(w.integer));
    return rc;
}

int bacdev_write_value(vqxs_device_t *device, const vqxs_device_write_value_t *arg) {
    bacdev_state *st = bacdev(device);
    if (st == nullptr || arg == nullptr || arg->value == nullptr || arg->context == nullptr)
        return VQXS_E_INTERNAL;
    // Only the identity and the name are used from this copy. bacdev_write looks the object up
    // again, so scaling and the read-only setting come from the current state and not from the
    // moment the variable was published.
    bacdev_object_t o;
    std::memcpy(&o, arg->context, sizeof o);
    vqxc_bacnet_value_t item{};
    item.instance = o.instance;
    item.type = o.type;
    {
        // The cell does not say how its bytes are to be read, so the kind of the last reading
        // decides. No break is needed, as a type and instance occur once.
        bacdev_lock lock(device);
        for (const vqxc_bacnet_value_t &v : st->values)
            if (v.instance == o.instance && v.type == o.type) item.kind = v.kind;
    }
    const auto *cell = static_cast<const uint8_t *>(arg->value);
    // Reads the layout that bacdev_cell writes. All four bytes are fetched even for a boolean, so
    // the caller's cell must hold at least that many.
    const uint32_t word = vqx::get_le32(cell);
    switch (item.kind) {
    case VQXC_BACNET_KIND_BOOLEAN: item.raw = cell[0]; break;
    case VQXC_BACNET_KIND_UNSIGNED:
    case VQXC_BACNET_KIND_SIGNED: item.raw = word; break;
    case VQXC_BACNET_KIND_DOUBLE:
    case VQXC_BACNET_KIND_REAL: {
        float f;
        std::memcpy(&f, &word, sizeof f);
        item.value = double(f);
        break;
    }
    // Reached when the object's last known kind is none of the five above, as the bytes cannot
    // then be turned into a number.
    default:
        return vqxs_error_set_sys(SYS_LOG_WARNING, VQXS_E_INTERNAL, bacdev_e_bad_request,
                                  "BACNET (%s): object <%s> has no value to write to",
                                  device->name, o.name);
    }
    return bacdev_write(device, item, nullptr, nullptr);
}

int bacdev_cmd_write(vqxs_device_t *device, const vqxc_bacnet_value_t &item,
                     vqxs_device_request_t *request) {
    auto *event = static_cast<vqxs_device_user_event_t *>(request->param5);
    // Without a user event there is no text list, and bacdev_write then leaves out the line
    // describing the change.
    return bacdev_write(device, item, request, event != nullptr ? &event->list : nullptr);
}

// Device function 1002's record: its item list made empty and freed with the record.
struct bacdev_logging_record : vqxc_bacnet_logging_t {
    bacdev_logging_record() : vqxc_bacnet_logging_t{} { list_init(&items, true); }
    ~bacdev_logging_record() { vqxc_bacnet_logging_free(this); }
    // Copying is forbidden because two records would share the same items and both destructors
    // would free them.
    bacdev_logging_record(const bacdev_logging_record &) = delete;
    bacdev_logging_record &operator=(const bacdev_logging_record &) = delete;
};

// Checks all items first, then collects the settings, stores them in the configuration and changes
// the running state last. An unknown object or a failed store therefore leaves the objects' log
// settings as they were.
int bacdev_cmd_logging(vqxs_device_t *device, const bacdev_logging_record &record,
                       vqxs_device_request_t *request) {
    const vqxc_bacnet_logging_t *in = &record;
    bacdev_state *st = bacdev(device);
    if (st == nullptr) return VQXS_E_INTERNAL;
    // Every item names a configured object, or nothing is stored.
    list_node_t *node = list_first(&in->items);
    while (node != nullptr) {
        auto *item = static_cast<vqxc_bacnet_log_item_t *>(list_next(&in->items, &node));
        bool known = std::any_of(st->objects.begin(), st->objects.end(),
                                 [item](const bacdev_object_t &o) {
                                     return o.instance == item->instance && o.type == item->type;
                                 });
        if (!known) return bacdev_refuse(device, "not configured", item->instance, item->type);
    }
    std::vector<std::pair<uint32_t, uint8_t>> keys;
    try {
        node = list_first(&in->items);
        while (node != nullptr) {
            auto *item = static_cast<vqxc_bacnet_log_item_t *>(list_next(&in->items, &node));
            // Translates the type and instance into the object's number in the section. The enable
            // value becomes 0 or 1 whatever the client sent.
            for (const bacdev_object_t &o : st->objects)
                if (o.instance == item->instance && o.type == item->type)
                    keys.emplace_back(o.index, item->enable ? 1 : 0);
        }
    } catch (const std::bad_alloc &) {
        return vqxs_error_no_memory();
    }
    int rc = valmap_store_logging(device, request, in->log_period, keys);
    if (rc != 0) return rc;
    bacdev_lock lock(device);
    // Follows the order of the client's list, so if an object is listed twice, its later item
    // decides the running setting.
    for (const auto &[index, enable] : keys)
        for (bacdev_object_t &o : st->objects)
            if (o.index == index) o.log = enable;
    return 0;
}

// The object list's record: its list made empty and freed with the record.
struct bacdev_objects_record : vqxc_bacnet_objects_t {
    bacdev_objects_record() : vqxc_bacnet_objects_t{} { list_init(&objects, true); }
    ~bacdev_objects_record() { vqxc_bacnet_objects_free(this); }
    bacdev_objects_record(const bacdev_objects_record &) = delete;
    bacdev_objects_record &operator=(const bacdev_objects_record &) = delete;
};

// Hands out the configured objects with their current texts. On a failed allocation only the item
// that was not appended is freed here; the others belong to the record and go with its destructor.
int bacdev_cmd_objects(vqxs_device_t *device, bacdev_objects_record &record) {
    vqxc_bacnet_objects_t *out = &record;
    bacdev_state *st = bacdev(device);
    if (st == nullptr) return VQXS_E_INTERNAL;
    bacdev_lock lock(device);
    for (const bacdev_object_t &o : st->objects) {
        auto *info = static_cast<vqxc_bacnet_object_info_t *>(std::calloc(1, sizeof(vqxc_bacnet_object_info_t)));
        if (info == nullptr || list_append(&out->objects, info) == nullptr) {
            std::free(info);
            return vqxs_error_no_memory();
        }
        info->instance = o.instance;
        info->type = o.type;
        // The whole field is copied, not just the text, so the object's fields must be at least as
        // long as those of the record. The same holds for the two lines below.
        std::memcpy(info->name, o.name, sizeof info->name);
        std::memcpy(info->description, o.description, sizeof info->description);
        std::memcpy(info->unit, o.unit, sizeof info->unit);
    }
    return 0;
}

// Each function entry ties a code and the needed right to the handler, with the serializers of the
// records it takes and gives. The entry with code -1 closes the table.
const vqxs_device_command_entry_t bacdev_commands[] = {
    vqxs_device_function<vqxs_record<vqxc_bacnet_value_t, vqxc_bacnet_value_serialize>,
                         vqxs_no_record, bacdev_cmd_write>(VQXC_BACNET_FUNC_WRITE,
                                                           VQXS_RIGHT_OPERATE, "Zapis rejestru"),
    vqxs_device_function<vqxs_record<bacdev_logging_record, vqxc_bacnet_logging_serialize>,
                         vqxs_no_record, bacdev_cmd_logging>(
        VQXC_BACNET_FUNC_LOGGING, VQXS_RIGHT_OPERATE, "Zapis ustawień rejestracji"),
    vqxs_device_function<vqxs_no_record,
                         vqxs_record<bacdev_objects_record, vqxc_bacnet_objects_serialize>,
                         bacdev_cmd_objects>(VQXC_BACNET_FUNC_OBJECTS, VQXS_RIGHT_READ,
                                             "Odczyt listy zmiennych", 1),
    {-1, 0, nullptr, nullptr, nullptr, nullptr, 0},
};

int bacdev_comm_stop(vqxs_device_t *device) {
    // Straight to the driver, past the path's queue: the abort is to end an exchange that a
    // poll is running now (the driver only marks its context; it takes none of its locks).
    if (device->driver == nullptr || device->driver_ctx == nullptr || !device->driver_opened)
        return 0;
    dev_driver_request_t request = dev_request_make<bacnet_abort_request>();
    // Uses the driver context directly, so this can run while a poll is waiting for its answer on
    // the same context. With no open driver there is nothing to abort, and the function has
    // already answered 0.
    int rc = device->driver->call(device->driver_ctx, &request);
    return rc != 0 ? vqxs_device_comm_error(device, rc) : 0;
}

// ---- results ----

void bacdev_apply_present_value(const bacdev_object_t &o, vqxc_bacnet_value_t &v,
                                const bacnet_value_t &r, uint32_t now) {
    double value;
    uint32_t raw;
    switch (r.kind) {
    case VQXC_BACNET_KIND_BOOLEAN:
    case VQXC_BACNET_KIND_UNSIGNED:
        value = double(r.integer);
        raw = r.integer;
        break;
    case VQXC_BACNET_KIND_SIGNED:
        // The driver gives a signed value as its 32 bits: 0xFFFFFFFD becomes -3.0, while the bits
        // themselves are kept in raw.
        value = double(int32_t(r.integer));
        raw = r.integer;
        break;
    case VQXC_BACNET_KIND_DOUBLE:
    case VQXC_BACNET_KIND_REAL:
        // The integer form saturates; the value keeps its double.
        value = r.real;
        raw = uint32_t(valmap_saturate_i32(r.real));
        break;
    default:
        value = r.real;
        raw = r.integer;
        break;
    }
    if (o.scale) value = o.scale_a * value + o.scale_b;
    // The filter needs a valid earlier reading that is not too old; otherwise the new value is
    // taken as it is. With weight 0.25, an earlier 20 and a new 28 the result is 0.75 x 20 + 0.25
    // x 28 = 22. It works on scaled values, so the scaling has to come first.
    if (o.filter && v.valid && v.read_time != 0 && now - v.read_time < BACDEV_FILTER_GAP_S) {
        value = (1.0 - o.weight) * v.filter + o.weight * value;
        raw = uint32_t(valmap_saturate_i32(std::round(value))); // half away from zero
    }
    // Set after the filter test, which needs the validity of the previous reading. An invalid
    // result is stored as well, and the reading after it then starts the filter anew.
    v.valid = r.valid;
    v.value = value;
    v.kind = r.kind;
    v.raw = raw;
    // Kept also while the filter is off or was passed over, so the next reading has a value to be
    // mixed with.
    v.filter = value;
    v.read_time = now;
}

// A text result: the text, or "" for none.
const char *bacdev_result_text(const bacnet_value_t &r) {
    return r.kind == VQXC_BACNET_KIND_TEXT && r.text != nullptr ? r.text : "";
}

// Gives bacdev_stop the signature with a result that the class table expects.
int bacdev_stop_query(vqxs_device_t *device) {
    bacdev_stop(device);
    return 0;
}

const vqxs_device_class_ops_t bacdev_class = {
    .keyword = "BACNET",
    .driver = &dev_bacnet_driver,
    .private_size = sizeof(bacdev_private_t),
    .data_size = sizeof(vqxc_bacnet_data_t),
    .data_serializer = vqxc_bacnet_data_serialize,
    .configure = bacdev_config,
    .poll = bacdev_poll,
    .publish = bacdev_vars,
    .write_value = bacdev_write_value,
    .stop = bacdev_stop_query,
    .comm_stop = bacdev_comm_stop,
    .functions = bacdev_commands,
};

} // namespace

// Translates a unit number of the protocol into a text and the unit type used in the variable
// descriptors: 62 gives "°C" and 6. The texts are literals, so the pointer stays valid. For an
// unknown number the outputs are left untouched, so the caller must test the answer.
bool bacdev_units(uint32_t units, const char **text, uint8_t *type) {
    static const struct {
        uint32_t units;
        const char *text;
        uint8_t type;
    } table[] = {
        {4, "ohm", 15},  {5, "V", 24},     {29, "%", 5},  {53, "Pa", 17},
        {54, "kPa", 18}, {62, "°C", 6}, {95, "", 0},   {133, "hPa", 7},
    };
    for (const auto &row : table)
        if (row.units == units) {
            *text = row.text;
            *type = row.type;
            return true;
        }
    return false;
}

// The name becomes part of a log table's path and the key of a variable, so the characters with a
// meaning there are replaced: "AHU/1:T" becomes "AHU_1_T". One byte replaces one byte, so the
// length from the cut stays, and bytes of UTF-8 sequences are kept. A size of 0 leaves the output
// untouched.
void bacdev_clean_name(const char *in, char *out, size_t size) {
    if (size == 0) return;
    bacdev_copy_text(in != nullptr ? in : "", out, size);
    for (char *c = out; *c != '\0'; ++c)
        if (*c == '"' || *c == '/' || *c == ':' || uint8_t(*c) < 0x20 || *c == 0x7F) *c = '_';
}

// Moves the log time back to a multiple of the period if that moment lies within the poll. With
// due 1203, period 60, started 1199 and now 1204 the answer is 1200, provided 5 s is below the
// limit; with started 1201 it stays 1203. If the clock was set back during the poll, the unsigned
// difference becomes huge and the due time is used.
uint32_t bacdev_log_time(uint32_t due, uint32_t period, uint32_t started, uint32_t now) {
    if (period == 0 || now - started >= BACDEV_LOG_ROUND_S) return due;
    const uint32_t rounded = due - due % period;
    return rounded >= started && rounded <= now ? rounded : due;
}

// Closes a batch once it holds more than above items, and only after a whole object, so a batch
// exceeds the limit by at most per_object. Ten objects with 3 items and a limit of 10 give 12, 12
// and 6. No objects give no batches.
std::vector<size_t> bacdev_batch_sizes(size_t objects, size_t per_object, size_t above) {
    std::vector<size_t> sizes;
    size_t held = 0;
    for (size_t i = 0; i < objects; ++i) {
        held += per_object;
        if (held > above) {
            sizes.push_back(held);
            held = 0;
        }
    }
    if (held > 0) sizes.push_back(held);
    return sizes;
}

// Matches results to objects in one forward walk, so the results must come in the order of the
// objects; several results for one object may follow each other. A result for an earlier object is
// not found and ends the work. The caller holds the device lock. The answer counts the matched
// results, including those whose content was ignored.
size_t bacdev_apply_results(bacdev_object_t *objects, vqxc_bacnet_value_t *values, size_t count,
                            const list_t *results, uint32_t now, uint32_t *changes) {
    size_t applied = 0;
    size_t at = 0;
    for (list_node_t *n = list_first(results); n != nullptr; n = list_node_next(results, n)) {
        const auto *r = static_cast<const bacnet_value_t *>(list_node_data(results, n));
        if (r == nullptr) break;
        // Starts at the last match and not behind it, since the name, unit and description of one
        // object come one after the other.
        size_t i = at;
        while (i < count && !(objects[i].instance == r->instance && objects[i].type == r->type))
            ++i;
        if (i >= count) break; // not configured: the rest of the batch is not applied
        at = i;
        bacdev_object_t &o = objects[i];
        switch (r->property) {
        case BACNET_PROP_PRESENT_VALUE: bacdev_apply_present_value(o, values[i], *r, now); break;
        case BACNET_PROP_OBJECT_NAME: {
            // An invalid answer keeps the old name and leaves text_time alone. If none of the
            // object's three texts is answered properly, the next poll asks for them again.
            if (!r->valid || r->kind != VQXC_BACNET_KIND_TEXT) break;
            char name[VQXC_BACNET_NAME];
            // An object whose name is empty in the device gets its number form back, so that the
            // variable and the log table still have a name.
            if (bacdev_result_text(*r)[0] == '\0')
                bacdev_default_name(o, name, sizeof name);
            else
                bacdev_clean_name(bacdev_result_text(*r), name, sizeof name);
            o.text_time = now;
            // The change counter rises only for a real difference; the hourly refresh with the
            // same text leaves it as it is.
            if (std::strcmp(name, o.name) != 0) {
                std::memcpy(o.name, name, sizeof name);
                ++*changes;
            }
            break;
        }
        case BACNET_PROP_DESCRIPTION: {
            if (!r->valid || r->kind != VQXC_BACNET_KIND_TEXT) break;
            char description[VQXC_BACNET_DESCRIPTION];
            // Only cut to the field, not cleaned like the name, because the description is not
            // used in a table's path.
            bacdev_copy_text(bacdev_result_text(*r), description, sizeof description);
            o.text_time = now;
            if (std::strcmp(description, o.description) != 0) {
                std::memcpy(o.description, description, sizeof description);
                ++*changes;
            }
            break;
        }
        case BACNET_PROP_UNITS: {
            if (!r->valid ||
                (r->kind != VQXC_BACNET_KIND_UNSIGNED && r->kind != VQXC_BACNET_KIND_SIGNED))
                break;
            // Set before the unit is looked up, so that a unit missing from the table counts as
            // answered and is not asked for again at each poll. The unit text then stays as it
            // was.
            o.text_time = now;
            const char *text = nullptr;
            uint8_t type = 0;
            if (!bacdev_units(r->integer, &text, &type)) {
                SYS_LOG_TRACE(g_bacdev_debug.number, "bacnet", "bacnet undefined unit: <%d>",
                              int(r->integer));
                break;
            }
            // Both the text and the type are compared, as a change of either alters the variable's
            // descriptor.
            if (std::strcmp(text, o.unit) != 0 || type != o.unit_type) {
                bacdev_copy_text(text, o.unit, sizeof o.unit);
                o.unit_type = type;
                ++*changes;
            }
            break;
        }
        default: break;
        }
        ++applied;
    }
    return applied;
}

// Makes one line an object with five fields parted by tabs. Tabs and line ends inside the texts
// become blanks, since they would otherwise break a line into wrong fields. With no objects the
// answer is 0 and the text stays null, so the caller must allow for that. The text is allocated by
// strdup and is the caller's to free.
int bacdev_list_lines(const list_t *objects, uint32_t *count, char **text) {
    *count = 0;
    *text = nullptr;
    std::string lines;
    try {
        auto clean = [](const char *s) {
            std::string out = s != nullptr ? s : "";
            for (char &c : out)
                if (c == '\t' || c == '\r' || c == '\n') c = ' ';
            return out;
        };
        for (list_node_t *n = list_first(objects); n != nullptr; n = list_node_next(objects, n)) {
            const auto *o = static_cast<const bacnet_object_t *>(list_node_data(objects, n));
            if (o == nullptr) continue;
            lines += std::to_string(o->instance) + "\t" + std::to_string(o->type) + "\t" +
                     clean(o->name) + "\t" + clean(o->description) + "\t" + clean(o->unit) + "\n";
            ++*count;
        }
    } catch (const std::bad_alloc &) {
        *count = 0;
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    if (lines.empty()) return 0;
    *text = strdup(lines.c_str());
    if (*text == nullptr) {
        *count = 0;
        return SYS_ERROR_NOT_ENOUGH_MEMORY;
    }
    return 0;
}

// Accepts an empty text, a numeric IPv4 address or the name of an interface present on this
// machine. Null is refused here, which lets the callers join the text into a path without a test
// of their own.
bool bacdev_interface_valid(const char *text) {
    if (text == nullptr) return false;
    if (text[0] == '\0') return true; // the default interface
    in_addr address{};
    if (inet_pton(AF_INET, text, &address) == 1) return true;
    // A slash is refused because the interface is the last part of the path and would be cut at
    // the wrong place by bacdev_path_interface.
    for (const char *c = text; *c != '\0'; ++c)
        if (uint8_t(*c) <= 0x20 || *c == 0x7F || *c == '/') return false;
    // The length is checked first, since an interface name with its NUL has to fit IF_NAMESIZE.
    return std::strlen(text) < IF_NAMESIZE && if_nametoindex(text) != 0;
}

namespace {

// A driver context of its own for the lists, closed and destroyed at the end.
class bacdev_context {
  public:
    // Closes before destroying, and closes only what was opened: a context that was created but
    // failed to open is just destroyed. Callers can therefore return at any point.
    ~bacdev_context() {
        if (opened_) dev_bacnet_driver.close(ctx_);
        if (ctx_ != nullptr) driver_object_destroy(&ctx_, &dev_bacnet_driver);
    }
    int open(const char *path) {
        int rc = driver_object_create(&ctx_, &dev_bacnet_driver);
        if (rc != 0) return rc;
        dev_driver_open_t o{nullptr, "", path};
        rc = dev_bacnet_driver.open(ctx_, &o);
        opened_ = rc == 0;
        return rc;
    }
    // A request of kind K whose answer record is *answer.
    template <class K>
    int call(list_t *answer, dev_progress_callback_t progress, void *user) {
        dev_driver_request_t r = dev_request_make<K>(answer);
        r.callback = progress;
        r.user = user;
        return dev_bacnet_driver.call(ctx_, &r);
    }

  private:
    void *ctx_ = nullptr;
    bool opened_ = false;
};

// The interface part of a "bacnet:" path (after its last '/'), or "" without one.
std::string bacdev_path_interface(const std::string &path) {
    // Without a slash the answer is "", which bacdev_interface_valid takes as the default
    // interface.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(slash + 1);
}

} // namespace

// Looks for devices through one interface and gives one line for each found. Count and text are
// cleared at the start and agree at the end: on an error the count is 0 and the text null. Finding
// nothing is a success with a null text.
int vqxs_bacnet_parse_path(const char *interface_text, uint32_t *count, char **text) {
    *count = 0;
    *text = nullptr;
    if (!bacdev_interface_valid(interface_text)) {
        vqxs_log(SYS_LOG_WARNING, "BACnet device list: no such interface");
        return bacdev_e_bad_request;
    }
    const std::string path = std::string("bacnet:0/") + interface_text;
    bacdev_context context;
    int rc = context.open(path.c_str());
    if (rc != 0) return rc;
    list_t found;
    list_init(&found, true);
    rc = context.call<bacnet_discover_request>(&found, nullptr, nullptr);
    if (rc == 0) {
        std::string lines;
        try {
            for (list_node_t *n = list_first(&found); n != nullptr; n = list_node_next(&found, n)) {
                // The list owns the strings and is destroyed below, so the text handed out has to
                // be a copy.
                lines.append(static_cast<const char *>(list_node_data(&found, n))).append("\n");
                ++*count;
            }
            if (!lines.empty()) {
                *text = strdup(lines.c_str());
                if (*text == nullptr) rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
            }
        } catch (const std::bad_alloc &) {
            rc = SYS_ERROR_NOT_ENOUGH_MEMORY;
        }
        if (rc != 0) *count = 0;
    }
    list_destroy(&found);
    return rc;
}

// Lists the objects of the device at a path. If a configured device already uses that path, the
// request goes through it; otherwise a driver context is opened just for this call.
int vqxs_bacnet_list_objects(vqxs::device_manager *manager, dev_progress_callback_t progress,
                             void *progress_user, const char *path, uint32_t *count, char **text) {
    *count = 0;
    *text = nullptr;
    if (path == nullptr || std::strncmp(path, "bacnet:", 7) != 0) return bacdev_e_not_bacnet;
    const std::string whole(path);
    const std::string interface_text = bacdev_path_interface(whole.substr(7));
    // Covers the whole path, while the interface check sees only its last part.
    bool clean = std::none_of(whole.begin(), whole.end(),
                              [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; });
    if (!clean || !bacdev_interface_valid(interface_text.c_str())) {
        vqxs_log(SYS_LOG_WARNING, "BACnet object list: no such interface");
        return bacdev_e_bad_request;
    }
    list_t objects;
    list_init(&objects, true);
    // Stays -1 while no configured device has this path, which is the sign for opening a separate
    // context below.
    int rc = -1;
    if (manager != nullptr)
        for (vqxs_device_t *d : manager->devices()) {
            if (d == nullptr || d->type == nullptr || std::strcmp(d->type, "BACNET") != 0) continue;
            bool same;
            {
                // The lock protects the state pointer and is held just for the comparison, not
                // during the scan, which may take long. The paths must be equal to the last
                // character.
                bacdev_lock lock(d);
                bacdev_state *st = bacdev(d);
                same = st != nullptr && st->path == whole;
            }
            if (!same) continue;
            // Through the device: the request waits its turn in the path's access queue.
            valmap_request request(d, nullptr);
            request.request.callback = progress;
            request.request.user = progress_user;
            rc = request.call(dev_request_make<bacnet_scan_request>(&objects));
            // The first device with the path is enough. Its result stands, be it an error or not.
            break;
        }
    if (rc == -1) {
        bacdev_context context;
        rc = context.open(path);
        if (rc == 0) rc = context.call<bacnet_scan_request>(&objects, progress, progress_user);
    }
    if (rc == 0) rc = bacdev_list_lines(&objects, count, text);
    // The contents of the items are released before the list itself, and on the error paths too,
    // since a failed scan may have added objects already.
    bacnet_object_list_clear(&objects);
    list_destroy(&objects);
    return rc;
}

int bacnet_device_query(vqxs_device_t *device, int32_t code, void *arg) {
    return vqxs_device_class_query(&bacdev_class, device, code, arg);
}
