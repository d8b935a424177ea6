// The drivers drvprobe knows: one row each, defined in the driver's probe_<driver>.cpp.
#include "drvprobe.h"

extern const drvprobe_row_t drvprobe_row_modbus;
extern const drvprobe_row_t drvprobe_row_k480;
extern const drvprobe_row_t drvprobe_row_zt424;
extern const drvprobe_row_t drvprobe_row_zt438;
extern const drvprobe_row_t drvprobe_row_gsm;
extern const drvprobe_row_t drvprobe_row_i7188e;
extern const drvprobe_row_t drvprobe_row_dov2idi;

const drvprobe_row_t *const drvprobe_rows[] = {
    &drvprobe_row_modbus,
    &drvprobe_row_k480,
    &drvprobe_row_zt424,
    &drvprobe_row_zt438,
    &drvprobe_row_gsm,
    &drvprobe_row_i7188e,
    &drvprobe_row_dov2idi,
    nullptr,
};
