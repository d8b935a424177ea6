// The ZT647 panel driver (the twin panels' implementation is panel.h).
#pragma once

#include "ahex/panel.h"
#include "common/driver_object.h"

extern const dev_driver_t dev_zt647_driver;
// The model row of the twin implementation (answer kinds, request table).
extern const panel_model_t zt647_model;
