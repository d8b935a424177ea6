// A compact sensor-bus reading of a ZTDM9 module turned into the K480 reading it stands for.
#pragma once

#include "k480/k480_frame.h"
#include "ztdp/ztdm9_status.h"

// Fills out (cleared first): the kind, the serial number, the values in the reading's order
// and the status bits as its flags (flag i is bit i of the status bytes, first byte lowest).
// 0, or 13 for a kind the compact form does not carry.
int ztdm9_sensor_to_k480(const ztdm9_sensor_t *sensor, k480_data_t *out);
