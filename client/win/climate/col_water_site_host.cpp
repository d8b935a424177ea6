// The watering dialog's host over a site of the program (col_water_dialog.h): the ZT622
// controllers of the site's device objects with their section bytes read under each device's
// lock, the site's watering schedule copied under its lock, table 30 through the site's cached
// data and command 68 in the site's progress dialog.
#include <QWidget>

#include <cstring>

#include "client/device.h"
#include "client/site_exchange.h"
#include "client/site_tables.h"
#include "climate/col_water_dialog.h"
#include "climate/col_water_schedule.h"
#include "common/list.h"
#include "common/sys/sync.h"
#include "logdata/log_data_read.h"
#include "logdata/logdata_host.h"
#include "records/zt622_layout.h"
#include "site/progress_dialog.h"
#include "site/site.h"

namespace {

class col_water_site_host : public CColWaterHost {
public:
    explicit col_water_site_host(CSite &site) : site_(site) {}

    // Lists the devices of every type, but reads section bytes only for the watering controller
    // type; for others the sections keep their initial values. Without a table exchange the list
    // is empty.
    std::vector<col_water_controller> Controllers() override
    {
        std::vector<col_water_controller> out;
        auto *exchange = dynamic_cast<vqxc::table_exchange *>(&site_.exchange());
        if (exchange == nullptr)
            return out;
        for (auto &[number, device] : exchange->device_map()) {
            if (!device)
                continue;
            col_water_controller c;
            c.name = QString::fromStdString(device->name());
            c.device_id = device->id();
            c.type = int(device->type_code());
            if (c.type == kColWaterControllerType) {
                device->lock();
                const auto *record = static_cast<const uint8_t *>(device->record());
                // A missing or too short record is not read, which keeps the offsets below inside
                // the buffer; the controller is still listed.
                if (record != nullptr && device->record_size() >= ZT622_D_SIZE)
                    for (int s = 0; s < kColWaterSections; ++s)
                        c.sections[s] = record[ZT622_D_WATER_SECTIONS + 16 * s];
                device->unlock();
            }
            out.push_back(c);
        }
        return out;
    }

    // The running watering comes first, then the planned ones in their stored order, so one
    // running and two planned give three entries.
    std::vector<vqx_water_plan_entry_t> Schedule() override
    {
        std::vector<vqx_water_plan_entry_t> out;
        auto *exchange = dynamic_cast<vqxc::table_exchange *>(&site_.exchange());
        if (exchange == nullptr)
            return out;
        vqxc_col_water_t &water = exchange->tables().water;
        // The guard holds the lock until the function returns, so the running entry and the plan
        // are copied as one consistent set.
        sys::mutex_guard hold(&water.mutex);
        if (water.current_count != 0)
            out.push_back(water.running);
        out.insert(out.end(), water.planned.begin(), water.planned.end());
        return out;
    }

    int ReadDoneRows(int32_t from, int32_t to, std::vector<std::vector<uint8_t>> *rows) override
    {
        return ColWaterReadDoneRecords(site_, from, to, rows);
    }

    int Send(QWidget *parent, uint8_t operation,
             const std::vector<vqx_water_plan_entry_t> &entries) override
    {
        // The progress object lives for this one command, and its result is handed back unchanged.
        CSiteProgress progress(&site_, parent);
        return progress.ColWaterCommand(operation, entries);
    }

private:
    CSite &site_;
};

} // namespace

// Shared by the dialog's host and the schedule view's source. Rows are appended, so a caller
// wanting only this range passes an empty vector; on an error nothing is added.
int ColWaterReadDoneRecords(CSite &site, int32_t from, int32_t to,
                            std::vector<std::vector<uint8_t>> *rows)
{
    list_t records, days;
    list_init(&records, true);
    list_init(&days, true);
    const int rc = ReadTableData(&site, LogDataSiteCache(&site), kColWaterDoneTable,
                                 kColWaterDoneTableName, from, to, &records, &days);
    if (rc == 0)
        for (list_node_t *n = list_first(&records); n != nullptr; n = list_node_next(&records, n)) {
            // The table's records are of its type's size.
            const auto *row = static_cast<const uint8_t *>(list_node_data(&records, n));
            // The bytes are copied, since the list's nodes do not outlast list_destroy below.
            rows->emplace_back(row, row + kColWaterDoneRecord);
        }
    // Reached after success and failure alike, so both lists are released either way.
    list_destroy(&records);
    list_destroy(&days);
    return rc;
}

// Each call makes a new host owned by the caller; it refers to the site, which must outlive it.
std::unique_ptr<CColWaterHost> ColWaterSiteHost(CSite &site)
{
    return std::make_unique<col_water_site_host>(site);
}
