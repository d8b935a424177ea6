// Cache data files: one array of fixed-size records that a module keeps in the data
// directory across restarts (the alarm state files, the report and data caches of device
// models). The file is the version (u16, high byte first) followed by N raw records, N >= 0,
// so its size is 2 + N x record size; every owner's record size is above 2.
//
// The owner chooses the name, the record size and the version, and writes the file itself
// (the version first, then its records; atomically, through a temporary file). This module
// reads a file back, deleting one of the wrong size or version so that its owner starts
// afresh.
//
// Locks: the configuration mutex (for the data directory), only while the path is made.
#pragma once

#include <cstdint>
#include <cstdio>

namespace vqxs {
class config;
}

// Size of the version field at the start of a cache data file.
#define VQXS_CACHE_FILE_HEADER 2u

// Reads the cache data file `name` of the data directory. *size holds the record size on
// entry and the data size (bytes after the version) on return; *buffer receives the records
// (malloc'ed, the caller frees it), or NULL when the result is empty.
// 0: read, or empty (no file, a file of the wrong version, deleted, or no records).
// 0x30000008: a file that cannot be opened, sized, read or closed, or one whose size does not
// fit the record size (that file is deleted). 0x30000004 when memory runs out. 0x30000002 for
// a record size of 2 or less, or a name that is empty or not a plain file name.
int vqxs_cache_file_read(vqxs::config *cfg, const char *name, void **buffer, uint32_t *size,
                         uint16_t version);

// Writes the version as two bytes, high byte first; true when both were written.
bool vqxs_cache_file_write_version(FILE *file, uint16_t version);
