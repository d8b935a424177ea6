// What drvprobe's air-flow rows share (probe_flow.cpp): the words of calibration factor fields
// and table points, the printing of a poll and of a factor, and the requests of the ZT702SER and
// ZT704SER rows; each row is its own probe_<driver>.cpp.
#pragma once

#include <cstdio>
#include <string>

#include "drvprobe.h"
#include "flow/flow.h"

// NAME=VALUE of a calibration factor field (a, letter, year, month, f1-f4, b) into f.
bool probe_flow_apply_factor(const std::string &word, flow_cal_factor_t *f, std::string *error);
// xI=N or yI=N (I 0-11) into the table.
bool probe_flow_apply_point(const std::string &word, flow_cal_table_t *t, std::string *error);
void probe_flow_print_factor(const flow_cal_factor_t &f, FILE *out);
void probe_flow_print_data(const flow_data_t &d, bool transmitter, FILE *out);
void probe_flow_print_status(const flow_write_status_t &s, FILE *out);

// The transmitter rows.
extern const char k_probe_flow_tx_usage[];
int probe_flow_tx_parse(const dev_driver_t *driver, int count, char **words,
                        drvprobe_request_t *request, std::string *error);
int probe_flow_tx_prepare(void *context, drvprobe_request_t *request);
void probe_flow_tx_print(const drvprobe_request_t *request, FILE *out);
