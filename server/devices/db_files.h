// The write test of the archive backup directory for the client protocol (command 50); the
// copy of the data cache for command 41 is in db_recovery.h.
//
// Locks: the test reads the configuration's directories under its paths lock and touches only
// its own test files.
#pragma once

#include <cstddef>
#include <cstdint>

#include "db/vqxdb.h"

namespace vqxs {
class config;
}

// The result block of the archive backup directory test: eight texts of 128 bytes, eight
// entry codes, the number of entries; 1033 bytes in all.
#define VQXS_DB_BACKUP_TEST_TEXT 128
#define VQXS_DB_BACKUP_TEST_ENTRIES 8
#define VQXS_DB_BACKUP_TEST_SIZE                                                                   \
    (VQXS_DB_BACKUP_TEST_ENTRIES * VQXS_DB_BACKUP_TEST_TEXT + VQXS_DB_BACKUP_TEST_ENTRIES + 1)
static_assert(VQXS_DB_BACKUP_TEST_SIZE == 1033, "backup test block is 1033 bytes");
// Byte offsets of the codes and of the count.
#define VQXS_DB_BACKUP_TEST_CODES 1024
#define VQXS_DB_BACKUP_TEST_COUNT 1032

// Entry codes of the test.
enum {
    VQXS_DB_BACKUP_TEST_OK = 1,             // every step passed
    VQXS_DB_BACKUP_TEST_NOT_SET = 2,        // no archive backup directory configured
    VQXS_DB_BACKUP_TEST_IS_DIR = 3,         // the directory exists
    VQXS_DB_BACKUP_TEST_NOT_DIR = 4,        // it is not a directory (text: the system's)
    VQXS_DB_BACKUP_TEST_CREATE = 5,         // the test file cannot be made in the archive directory
    VQXS_DB_BACKUP_TEST_COPY = 6,           // it cannot be copied into the backup directory
    VQXS_DB_BACKUP_TEST_DELETE_ARCHIVE = 7, // it cannot be deleted from the archive directory
    VQXS_DB_BACKUP_TEST_DELETE_BACKUP = 8,  // its copy cannot be deleted from the backup directory
};

#define VQXS_DB_BACKUP_TEST_FILE "test_file.dat"

// Told the percentage of each step (0, 20, 40, 60, 80, 90).
typedef void (*vqxs_db_test_progress_fn)(void *user, uint8_t percent);

// Runs the test and fills result (1033 bytes). Always answers 0: the block is the answer.
// progress may be NULL.
int vqxs_db_archive_backup_test(vqxs::config *config, uint8_t *result,
                                vqxs_db_test_progress_fn progress, void *user);
