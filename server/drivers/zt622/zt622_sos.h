// The ZT622's crash record ("SOS", 256 bytes, numbers big-endian) and its text report.
//
// Pure functions of bytes: no locks, no I/O.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#define ZT622_SOS_SIZE 256
#define ZT622_SOS_MARKER 0x533C5321u

// True when the marker and the checksum (the sum of the 62 words at bytes 8..255) hold.
bool zt622_sos_valid(const uint8_t *record);
// The report file's name (without folder): "ZT-622-<device>-SOS-<crash time>.log".
std::string zt622_sos_file_name(const uint8_t *record);
// The report's text.
std::string zt622_sos_report(const uint8_t *record);
