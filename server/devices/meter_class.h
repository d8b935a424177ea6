// The skeleton the small instrument classes share (CO2A, MA500, PCC50, PLANET_ICA102; the
// camera and the inverter add their own steps around it): each class is one row below, the
// query function of a class hands its row and the query to meter_class_query.
//
// The skeleton answers MATCH (the exact type keyword), DESCRIPTOR (the row's driver, records
// and counts), CONFIG (the row's open parameter hook, then the driver opened once), STOP (0),
// POLL (the read request into a result of the row's size, copied into the private record's
// head under the device lock, communication time unless the row says not, status 0 with the
// current data, then the row's logged value when a server-side log is due), VARS (the row's
// variables, valid while the device status is 0) and COMMAND (the row's command table);
// other codes are 0x30000025.
//
// Logged values and variables hold the value as a signed 32-bit number in the 5-byte cell.
// Locks: the device lock guards the private record; the configuration lock is taken before it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/driver_object.h"
#include "devices/device.h"
#include "records/device_records.h"
#include "records/meter_records.h"

#define VQXS_METER_DATA_VERSION VQXS_METER_RECORD_VERSION

// One published (and maybe logged) value of a class.
typedef struct meter_var_t {
    const char *name;        // "<device>/<name>"; the table "<db_name>/<name>"
    const char *description; // NULL: the name serves
    const char *info;        // the info string of variable and table
    uint16_t kind; // the variable's group number (VQXS_VAR_GROUP_*)
    int slot;      // variable slot, or -1 for none
    // The value out of the private record.
    int32_t (*value)(const void *record);
} meter_var_t;

typedef struct meter_class_t {
    const char *keyword;
    const dev_driver_t *driver;
    uint32_t private_size; // at least result_size: the result lies at the record's head
    uint32_t data_size;    // the current-data record's size
    vqxc_record_codec_t serializer;
    uint32_t input_count;
    uint32_t var_slots;
    uint32_t default_poll_ms; // poll interval when the device's poll_period is 0
    uint32_t read_code;       // the poll's driver request
    uint32_t result_size;     // bytes of its result (second parameter)
    bool stamp_comm_time;
    // The logged value (NULL: no logging) and the variables (count may be 0).
    const meter_var_t *logged;
    const meter_var_t *vars;
    size_t var_count;
    // Reads the class's keys and opens the driver (NULL: the driver opened without parameter).
    int (*config)(vqxs_device_t *device, vqxs_device_config_t *config);
    // The client commands (NULL: none; MA500's empty table is a table with the end row only).
    const vqxs_device_command_entry_t *commands;
} meter_class_t;

int meter_class_query(const meter_class_t *cls, vqxs_device_t *device, int32_t code,
                           void *arg);

// The steps of the poll for the classes that add their own around them.
// Sends the row's read request into result; a failure is the device's communication error.
int meter_class_read(const meter_class_t *cls, vqxs_device_t *device,
                          vqxs_device_poll_t *poll, void *result);
// Writes var's value of the record as one log record with the due time, then flushes.
int meter_class_log(vqxs_device_t *device, const meter_var_t *var, int32_t value,
                         int64_t due);

// Publishes var with the value (a signed 32-bit number in the cell), valid or not.
int meter_class_publish(vqxs_device_t *device, vqxs_vars_t *vars, const meter_var_t *var,
                        int32_t value, bool valid);

int co2a_device_query(vqxs_device_t *device, int32_t code, void *arg);
int ma500_device_query(vqxs_device_t *device, int32_t code, void *arg);
int pcc50_device_query(vqxs_device_t *device, int32_t code, void *arg);
int planet_ica102_device_query(vqxs_device_t *device, int32_t code, void *arg);

// ---- the frequency inverter (ODE2) ----

// The limit variable is read, and "V" registered for writing, through the device services
// (vqxs_device_read_var, vqxs_device_var_writable): without the engine's reader the limit
// variable counts as unusable, without its modify operation "V" is not registered.

// Sends the setpoint request->param1 (ode2_speed_t, frequency lowered to the device's limit when
// the limit applies) to the inverter device with request 1 when the limit applied or when
// unconditional; a failure is the device's communication error. The inverter's current data
// and settings stay the class's; the calibration stand drives its inverter through this.
int ode2_set_speed(vqxs_device_t *device, vqxs_device_request_t *request, bool unconditional);

int ode2_device_query(vqxs_device_t *device, int32_t code, void *arg);

// ---- the network camera (CAMERA) ----

// Stores one image every "image_period" minutes (0 counts as 1) from the first poll after a
// configuration load on: a poll that finds the next image time reached takes one image and
// moves the time on by one period (missed periods are caught up one per poll). The images go
// into the site's camera directory and each is recorded in the data cache under the camera's
// "name" with its "ref".
int camera_device_query(vqxs_device_t *device, int32_t code, void *arg);
