// What drvprobe's ZT622, ZT624 and ZT626 rows share (probe_zt62x.cpp): the leading "unit=N"
// open word, the gas words and the firmware words; each row is its own probe_<driver>.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drvprobe.h"
#include "zt620/zt620a.h" // the family's gas record
#include "ztmod/firmware.h"

// The optional "unit=N" first word (0..255, 1 without it) and the request word after it:
// *next is the index of the request's first argument. 0, or 87 with *error set.
int probe_zt62x_lead(int count, char **words, int64_t *unit, std::string *verb, int *next,
                     std::string *error);

// The six gas words from words[i]: internal and external valve (0..255), then internal CO2 and
// O2, external CO2 and O2 (-32768..32767). False with *error set for a malformed word.
bool probe_zt62x_gas(char **words, int i, vqxs_zt62x_gas_set_t *gas, std::string *error);

// The firmware words FILE KEYS from words[i]: the image read into `image`, the keys directory
// into `keys`, and `firmware` pointing at both. False with *error set when the file cannot be
// read.
bool probe_zt62x_firmware(char **words, int i, std::vector<uint8_t> *image, std::string *keys,
                          ztmod_firmware_t *firmware, std::string *error);
