// The receiver device classes of the mobile-app loggers: VQA (type 96, loggers typed
// "VQX-ANDROID") and VOYAGE-LOGGER-B (type 102, loggers typed "VGB"). One configured device
// stands for every logger (unit) that reports to its "udps:" or "proxy:" path, served by the
// receiver driver of its model (ztdp/vqa.h); one class code with a row per model.
//
// Each poll asks the driver for the units (request 1), takes the reports read (request 3) and
// stores each as an info pack (type 23) with its entries (type 24) in the unit's table
// "<site>/<device>/<serial>", its samples in the series "<site>/<device>/<serial>/<series>"
// (the input kind's short name, "T", "RH", ...; "LAT" and "LON" for the positions). Once the
// data cache is flushed the units, their class blocks holding the reading positions of the
// stored reports, are saved into the class's cache data file "vqa_<device id>.dat" /
// "vgb_<device id>.dat" (through a temporary file), and only then are the reports
// acknowledged (request 4). At configuration the saved units go back to the driver (request 5)
// and the logs the class knows incomplete with them (request 8), so that a restart neither
// forgets a unit nor stores a report twice.
//
// The current-data record is the receiver record (records/receiver_record.h) with one unit
// record per logger: the driver's, with the class's link state and last contact (Unix seconds)
// filled in. Events of a unit (its serial the parameter, ids from the shared table of
// records/receiver_record.h): 1 missing (no report within three of its intervals), low and
// high alarm per channel from the logger's alarm flags.
//
// Locks: the device lock guards the published record, whose units are the class's own unit
// records (the driver's request 1 merges into them): they are written under it (request 1
// takes it as its list's guard, around the clients' locks, and writes the last contact and link
// state with each record it renews in the same hold) and read without it on the poll thread,
// the one that writes them; function 2 reads them under it. Driver requests run on the poll
// thread without it. Once the snapshot was made whole the units' bytes are its own: a poll
// patches only the fields before the units, and makes the snapshot anew (the units' bytes
// moving into it) when the list's members changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/device.h"
#include "devices/device_class.h"
#include "devices/receiver_class.h"
#include "ztdp/vqa.h"

int vqa_device_query(vqxs_device_t *device, int32_t code, void *arg);
int vgb_device_query(vqxs_device_t *device, int32_t code, void *arg);

// A model of the class.
typedef struct vqadev_row_t {
    const char *keyword;      // the type keyword
    const vqa_model_t *model; // the driver's model row
    const dev_driver_t *driver;
    const char *cache_prefix; // "vqa": "vqa_<device id>.dat"
    vqxs_record_serializer_t data_serializer; // the model row's record codec
} vqadev_row_t;
extern const vqadev_row_t vqadev_vqa;
extern const vqadev_row_t vqadev_vgb;
// The device class rows of the models, made from their rows above (vqa.cpp).
extern const vqxs_device_class_ops_t vqa_device_class;
extern const vqxs_device_class_ops_t vgb_device_class;

// Device functions: 2 the unit's stored data as a database image, 6 the unit leaves the
// device's list (until it reports again). Both take the unit's serial (u32).
#define VQA_DEV_READ_MEMORY 2
#define VQA_DEV_REMOVE 6

// The class's part of a unit's class block, after the driver's reading positions: the link
// state (2 communicating, 3 firmware of a level the model does not serve), the name (zero),
// then the Unix time of the last contact (u32) and the logs known incomplete (a count, then
// {log id u32, record count u16} each).
#define VQA_DEV_PENDING_MAX 16
uint32_t vqa_device_block_contact(const vqa_model_t *model);
uint32_t vqa_device_block_pending(const vqa_model_t *model);

// The link state of a unit record whose last contact was `age` seconds ago (contact 0: never).
uint8_t vqa_device_link_state(const vqa_model_t *model, const uint8_t *unit, bool contact,
                              uint32_t age);
// What of a unit record the link state follows from besides the contact: a feature level out
// of the served range, and the interval the unit stores at (s, a default for none); the link
// state from them.
void vqa_device_link_inputs(const vqa_model_t *model, const uint8_t *unit, bool *level_off,
                            uint32_t *interval);
uint8_t vqa_device_link_of(bool level_off, uint32_t interval, bool contact, uint32_t age);
// The events on of a unit (index: the event id) by its record and link state.
std::vector<uint8_t> vqa_device_alarms(const char *keyword, const vqa_model_t *model,
                                       const uint8_t *unit, uint8_t link);
// A unit's table and the stem of its series: "<site>/<device>/<serial>" (the device's database
// name first), the unit part made safe as every name a device supplies (vqxc_radio_series_name),
// so that the client finds the unit's data by the same path.
std::string vqa_device_unit_path(const char *db_name, uint32_t serial);
// The series of a report's sample: "T", "RH2", ... by its input among the log's kinds, "LAT" and
// "LON" for the positions.
std::string vqa_device_series(const vqa_model_t *model, const vqa_config_t &config,
                              uint8_t input);
// The entries of a report's info pack.
std::vector<receiver_pack_entry_t> vqa_device_pack(uint32_t serial, const vqa_report_t &report,
                                                   const char *device_name);
// The logs of the class block known incomplete, and the block updated by a stored report (a
// closed log with fewer samples of an input than its record count is incomplete).
std::vector<vqa_pending_t> vqa_device_pending(const vqa_model_t *model, const uint8_t *block);
void vqa_device_note_report(const vqa_model_t *model, uint8_t *block, const vqa_report_t &report);
