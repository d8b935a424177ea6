// The BACnet device class (type keyword "BACNET"): the configured objects of any BACnet/IP
// device as variables, without model-specific code, through the BACnet driver
// (drivers/bacnet/bacnet_driver.h) on a "bacnet:<instance>[/<interface>]" path.
//
// Configuration ("device" section): bacnet_record_count and per object n the keys id<n>
// (instance), type<n> (BACnet object type: 0 analog-input, 1 analog-output, 2 analog-value,
// 3 binary-input, 4 binary-output, 5 binary-value, others pass through), scale_enable<n>,
// scale_a<n>, scale_b<n>, filter_enable<n>, filter_value<n>, range<n>, range_from<n>,
// range_to<n>, bacnet_read_only<n> (default 1; only analog-value and binary-value objects can
// be written at all), log_enable<n>, double_dec_pos<n> (decimals, at most 10), id_group<n>. An
// object whose instance and type repeat an earlier one is ignored. bacnet_port: the local UDP
// port of the process's one BACnet/IP socket (47808 when no device names one, 0 any free
// port), taken when the socket opens: the first device to open it decides.
//
// Each poll reads the present values (21 to a ReadPropertyMultiple request); once an hour per
// object it reads its name, units and description first (12 to a request). A poll with a
// failed request makes every value invalid and logs nothing; a value is a valid variable only
// while its own reading and the device's communication are. Each object is the
// variable "<device>/<object name>"; analog-value and binary-value objects that are not
// read-only take writes (query 10, device function 1001); function 1002 sets logging and 1003
// answers the object list. Names from the device become variable and series names: quote,
// slash, colon and control characters become '_', and they are cut to 63 bytes.
//
// Command 17's BACnet lists: vqxs_bacnet_parse_path (the devices that answer through an
// interface) and vqxs_bacnet_list_objects (the objects of a device, through its configured
// device's access queue when there is one).
//
// Locks: the device lock guards the current values, the objects' texts and log flags and the
// published record; the configuration lock is taken before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/driver_object.h"
#include "common/list.h"
#include "devices/device.h"
#include "records/bacnet_record.h"

#define BACDEV_TEXT_REFRESH_S 3600u // names, units and descriptions are read again after this
#define BACDEV_FILTER_GAP_S 15u     // a reading older than this is not smoothed into
#define BACDEV_PUBLISH_GAP_S 5u     // intermediate publications during a poll
#define BACDEV_LOG_ROUND_S 30u      // a poll longer than this logs at the due time itself
#define BACDEV_TEXT_BATCH_ABOVE 10u // a batch of texts is sent once it holds more (12 a batch)
#define BACDEV_VALUE_BATCH_ABOVE 20u // a batch of present values is sent once it holds more (21)

namespace vqxs {
class device_manager;
}

// The object record (one per configured object); it is also the write context of the object's
// variable, copied into the variables table, so it is plain data.
typedef struct bacdev_object_t {
    uint32_t instance;
    uint8_t type;
    char name[VQXC_BACNET_NAME]; // "<instance>:<type>" until the device names it
    char description[VQXC_BACNET_DESCRIPTION];
    char unit[VQXC_BACNET_UNIT];
    uint8_t unit_type; // the system's unit code of the info string
    uint8_t decimals;
    uint8_t scale;
    double scale_a, scale_b;
    uint8_t read_only;
    uint8_t range;
    float range_from, range_to;
    uint8_t log;
    uint16_t id_group;
    uint16_t index; // n of the configuration keys
    uint8_t filter;
    double weight;      // weight of a new reading in the smoothing
    uint32_t text_time; // monotonic s of the last text refresh, 0 = never
} bacdev_object_t;

// The class query function (registry row "BACNET").
int bacnet_device_query(vqxs_device_t *device, int32_t code, void *arg);

// The unit text (UTF-8) and unit type of a BACnet engineering-units value; false for units
// the table does not know (text and type are then left as they are).
bool bacdev_units(uint32_t units, const char **text, uint8_t *type);

// A name from the device as a variable and series name: '"', '/', ':' and control characters
// become '_', cut to at most size - 1 bytes without splitting a UTF-8 sequence.
void bacdev_clean_name(const char *in, char *out, size_t size);

// The time of a due log: with a poll shorter than 30 s, the due time rounded down to a
// multiple of the log period when that falls inside the poll (not before its start, not after
// now); otherwise the due time.
uint32_t bacdev_log_time(uint32_t due, uint32_t period, uint32_t started, uint32_t now);

// Batch sizes of requests made per_object at a time for `objects` objects: a batch is sent
// once it holds more than `above` requests after an object; the rest after the last object.
std::vector<size_t> bacdev_batch_sizes(size_t objects, size_t per_object, size_t above);

// Applies the driver's results (bacnet_value_t items) to the objects and their current values
// (two arrays of `count` in the same order) at monotonic time now, in result order: each
// result's object is searched from the previous match onwards, and a result without one ends
// the application. Answers the results applied; *changes grows with each changed text or unit.
size_t bacdev_apply_results(bacdev_object_t *objects, vqxc_bacnet_value_t *values, size_t count,
                            const list_t *results, uint32_t now, uint32_t *changes);

// The lines of the object list of command 17: "<instance>\t<type>\t<name>\t<description>\t
// <unit>\n" per bacnet_object_t item, tabs, carriage returns and line feeds inside the texts
// replaced by blanks. *text is malloc'ed (NULL for no objects); 8 when memory runs out.
int bacdev_list_lines(const list_t *objects, uint32_t *count, char **text);

// Whether a client's interface text may go into a "bacnet:" path: empty (the default
// interface), the name of an existing network interface or a dotted IPv4 address.
bool bacdev_interface_valid(const char *text);

// Command 17 kind 5: the instances of the BACnet devices that answer through the interface,
// one a line. 87 for an interface text refused above; the driver's error otherwise.
int vqxs_bacnet_parse_path(const char *interface_text, uint32_t *count, char **text);
// Command 17 kind 6: the objects of the device at path (the lines above). 67 when the path
// is no "bacnet:" path, 87 when its interface is refused. A configured BACNET device of
// exactly that path is asked through its access queue; else a driver context of its own.
// manager may be NULL (no site running).
int vqxs_bacnet_list_objects(vqxs::device_manager *manager, dev_progress_callback_t progress,
                             void *progress_user, const char *path, uint32_t *count, char **text);
