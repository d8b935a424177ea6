/*
 * Runs a site's exchange with its server: it owns one data record and one set of tables, and hands
 * them to the functions that work over the site's channel. A data exchange first builds the device
 * objects from the site's configuration and gathers their request flags; updates reach a device
 * through a static callback that finds it by number. After clear() or reset() the next data
 * exchange builds the devices anew.
 */
#include "client/site_exchange.h"

#include <new>
#include <system_error>

#include "common/sys/error.h"
#include "client/last_error.h"

namespace vqxc {

table_exchange::table_exchange(const char *user_name) : user_name_(user_name ? user_name : "") {
    if (vqxc_site_data_create(&data_) != 0) throw std::bad_alloc();
    if (vqxc_site_tables_create(&tables_) != 0) {
        // A constructor that throws gets no destructor call, so the record made above is released
        // by hand.
        vqxc_site_data_destroy(&data_);
        throw std::bad_alloc();
    }
    ready_ = true;
    data_.device_update = &table_exchange::update_device;
    // The record keeps a plain pointer to this object, which stays valid because the class can be
    // neither copied nor moved.
    data_.device_user = this;
}

table_exchange::~table_exchange() {
    devices_.clear();
    if (ready_) {
        vqxc_site_tables_destroy(&tables_);
        vqxc_site_data_destroy(&data_);
    }
}

int table_exchange::update_device(void *user, uint32_t number, uint32_t version, uint32_t state,
                                  uint32_t flags, pbuf_t *reply) {
    auto *self = static_cast<table_exchange *>(user);
    // The map has 16-bit keys. Without the range test, number 0x10001 would be cut to 1 and update
    // device 1 instead of being refused as unknown.
    auto it = number <= 0xffff ? self->devices_.find(static_cast<uint16_t>(number))
                               : self->devices_.end();
    if (it == self->devices_.end())
        return vqxc_error(VQXC_E_INVALID_DATA, 0, "site data: unknown device %u", number);
    return it->second->update(static_cast<int32_t>(version), static_cast<int32_t>(state),
                              static_cast<int32_t>(flags), reply);
}

int table_exchange::make_devices(site &s) {
    // Existing devices are kept. A site without configured devices also succeeds, and the next
    // call looks again.
    if (!devices_.empty() || s.devices().empty()) return 0;
    data_.devices.clear();
    try {
        for (const auto &[number, e] : s.devices()) {
            devices_[number] = std::make_unique<device>(&s, s.channel(), s.server_config(),
                                                        e.key.c_str(), e.id, e.name.c_str(),
                                                        e.type.c_str());
            vqxc_site_device_t d;
            d.number = number;
            data_.devices.push_back(d);
        }
    } catch (const std::bad_alloc &) {
        // Both lists are emptied together, so a later call finds devices_ empty and starts over
        // instead of running with part of the devices.
        devices_.clear();
        data_.devices.clear();
        return vqxc_error(VQXC_E_MEMORY, SYS_ERROR_NOT_ENOUGH_MEMORY, "list too long");
    } catch (const std::system_error &e) {
        devices_.clear();
        data_.devices.clear();
        return vqxc_error(VQXC_E_SYSTEM, e.code().value(), "cannot make a device lock");
    }
    return 0;
}

int table_exchange::cache_open(site &s) {
    data_.local_kind = s.kind() != VQXC_SITE_REMOTE;
    data_.site_name = s.name();
    data_.cache_dir = s.cache_dir();
    data_.user_name = user_name_;
    vqxc_site_cache_path(&data_);
    if (data_.cache_path.empty()) return 0;
    return vqxc_site_open_cache(&data_);
}

void table_exchange::cache_close(site &) {
    if (vqxc_site_cache_is_open(&data_)) vqxc_site_close_cache(&data_);
}

int table_exchange::get_data(site &s, const vqxs_host_sink_t *host) {
    int rc = make_devices(s);
    if (rc != 0) return rc;
    // Each device tells the server what data its open windows want.
    for (vqxc_site_device_t &d : data_.devices) {
        auto it = devices_.find(d.number);
        d.request_flags = it != devices_.end() ? it->second->request_flags() : 0;
    }
    rc = vqxc_site_get_data(&data_, &tables_, s.channel(), host);
    if (rc == 0) s.set_config_revision(data_.config_revision);
    return rc;
}

int table_exchange::get_variables(site &s, const vqxs_host_sink_t *host, bool force) {
    if (force) {
        if (vqxc_vars_lock(&tables_.vars) != 0) return VQXC_E_SYSTEM;
        // With 0 as the held revision, an answer carrying any other revision is read with its full
        // lists, not just the values.
        tables_.vars.revision = 0;
        vqxc_vars_unlock(&tables_.vars);
    }
    return vqxc_site_get_variables(&tables_, s.channel(), host, s.alias().c_str());
}

int table_exchange::get_cache_index(site &s, const vqxs_host_sink_t *host, bool force) {
    // Set before the open test, so the wish is kept even while the cache is closed; reset() drops
    // it.
    if (force) data_.forced_index = 1;
    if (!vqxc_site_cache_is_open(&data_)) return 0;
    return vqxc_site_get_cache_index(&data_, s.channel(), host);
}

int table_exchange::cache_recreate_if_asked(site &) {
    if (!vqxc_site_cache_is_open(&data_) || !data_.cache.broken) return 0;
    return vqxc_site_recreate_cache(&data_);
}

void table_exchange::clear(site &) {
    vqxc_site_tables_clear(&tables_);
    devices_.clear();
    data_.devices.clear();
    data_.status = 0;
    data_.lease = vqxc_lease_t{};
}

void table_exchange::reset(site &s) {
    clear(s);
    data_.config_revision = 0;
    data_.server_time = 0;
    data_.start_mark = 0;
    data_.cache_change = -1;
    data_.forced_index = 0;
}

} // namespace vqxc
