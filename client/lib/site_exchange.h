// The site's full data exchange: the site data record and tables (site_data.h, site_tables.h)
// and one vqxc::device per device of the server's configuration, whose records the site data
// updates. A site uses it with set_exchange(std::make_unique<vqxc::table_exchange>(...)).
//
// Ownership: the exchange owns the record, the tables and the devices; the site outlives it.
// Locks: those of the record, the tables and the devices (their own headers).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "client/device.h"
#include "client/site.h"
#include "client/site_data.h"
#include "client/site_tables.h"

namespace vqxc {

class table_exchange : public site_exchange {
  public:
    // user_name: the local user (a remote site's cache file lies below it; empty: "User").
    explicit table_exchange(const char *user_name = nullptr);
    ~table_exchange() override;
    table_exchange(const table_exchange &) = delete;
    table_exchange &operator=(const table_exchange &) = delete;

    int cache_open(site &s) override;
    void cache_close(site &s) override;
    int get_data(site &s, const vqxs_host_sink_t *host) override;
    int get_variables(site &s, const vqxs_host_sink_t *host, bool force) override;
    int get_cache_index(site &s, const vqxs_host_sink_t *host, bool force) override;
    int cache_recreate_if_asked(site &s) override;
    bool full_data() const override { return data_.status >= 0x80; }
    bool cache_announced() const override {
        return data_.new_cache_data != 0 && data_.cache_transfer == 0;
    }
    bool lease_taken() const override { return data_.lease.state == 1; }
    void clear(site &s) override;
    void reset(site &s) override;

    vqxc_site_data_t &data() { return data_; }
    vqxc_site_tables_t &tables() { return tables_; }
    // The device objects by number (made at the first site data after a start).
    std::map<uint16_t, std::unique_ptr<device>> &device_map() { return devices_; }

  private:
    int make_devices(site &s);
    static int update_device(void *user, uint32_t number, uint32_t version, uint32_t state,
                             uint32_t flags, pbuf_t *reply);

    vqxc_site_data_t data_{};
    vqxc_site_tables_t tables_{};
    bool ready_ = false;
    std::string user_name_;
    std::map<uint16_t, std::unique_ptr<device>> devices_;
};

} // namespace vqxc
