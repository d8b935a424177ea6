// A logger's stored series as the image of a database file, the answer of the logger models'
// memory-read functions (DEPOT-LOGGER function 2, ZT514 function 4): each series is copied
// from the data cache (its buffer flushed first) into a database file made in a folder of its
// own (mode 0700, a unique name in the data directory), the file's bytes are read and the file
// and its folder removed. The copy goes through the device's log-data writer to a path, so the
// file is made as every other log file of the engine.
//
// Runs on the caller's thread (a device function); holds the data cache's lock only while it
// reads one series.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/device.h"
#include "devices/device_services.h"

// One series to copy: its table name in the data cache and its info text (unit, decimals);
// other tables than measurements (a report's info packs) name their table type.
struct log_image_series_t {
    std::string name;
    const char *info = nullptr;
    int type = 2; // VQXDB_TYPE_DATA
};

// Makes the image; the folder's name starts with `prefix` ("depot" makes "depot_image_XXXXXX").
// *rows: the records copied (0: nothing stored; the bytes are then those of the empty file,
// or none when no file was made).
// 0, or the data-file error (logged with the device's name).
int log_image_make(vqxs_device_t *device, const char *prefix,
                   const std::vector<log_image_series_t> &series, std::vector<uint8_t> *bytes,
                   uint32_t *rows);

// The same image made by any writer (vqxs_device_write_log_data's, on the new file): the
// folder, the file's bytes (none when the writer made no file) and their removal, also when the
// writer failed.
int log_image_make_with(vqxs_device_t *device, const char *prefix,
                        vqxs_device_log_writer_t writer, void *user, std::vector<uint8_t> *bytes);
