// CSiteProgressLogData: the wait dialog's operations on the logged data: the cache's counts and
// downloads, record writes and deletions. A handle on the dialog (CSiteProgress::LogData()): each
// runs one operation of the client library on the dialog's site behind the dialog.
#pragma once

#include <QStringList>

#include <cstdint>
#include <string>
#include <vector>

#include "client/commands.h"
#include "client/site_data.h"
#include "common/cfg.h"
#include "common/log_reader.h"

class CSiteProgress;

class CSiteProgressLogData {
  public:
    explicit CSiteProgressLogData(CSiteProgress &progress) : progress_(progress) {}

    int AddRecords(uint32_t type, const char *table, bool append, bool remove, uint32_t record_size,
                   const std::vector<const void *> &records);
    int AddRecord(uint32_t type, const char *table, bool append, bool remove, uint32_t record_size,
                  const void *record);
    int GetCacheSize(const std::vector<vqx_cache_table_request_t> &tables,
                     std::vector<uint32_t> *counts);
    int DeleteData(int32_t from, int32_t to, const std::vector<vqxc_table_ref_t> &tables);
    int GetCacheData(int32_t type, const char *table, int32_t from, int32_t to,
                     uint32_t record_size, vqxc_cache_result_t *out);
    // The cache update in batches (counts: the ranges' record counts, null: one batch).
    int GetCacheData(const std::vector<vqxc_cache_range_t> &ranges,
                     const std::vector<uint32_t> *counts);

  private:
    CSiteProgress &progress_;
};
