// The variables table's side of the device services: the operations through which device
// classes create and update their variables (devices/device_services.h), installed by the site
// while its table exists. Every operation expects the caller to hold the table lock (device
// classes publish their variables from the variables thread, which holds it).
#pragma once

#include "devices/device_services.h"

// The operations over vqxs_var_set, vqxs_var_set_value and vqxs_var_set_device_input.
const vqxs_device_var_ops_t *vqxs_device_var_ops_engine(void);

// The reader of device classes (vqxs_device_set_var_reader): ctx is the variables table; the
// table lock is taken here unless the caller holds it (locked).
int vqxs_device_var_read_engine(void *ctx, const char *name, bool locked,
                                vqxs_device_var_reading_t *out);
