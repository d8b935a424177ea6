// One device of a class in a scratch site, for the benchmarks of a class's poll: the class's own
// path through the device framework, its data cache and its cache files, without an engine.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "base/config.h"
#include "common/cfg.h"
#include "common/fifo.h"
#include "core/services.h"
#include "db/vqxdb.h"
#include "devices/db_cache.h"
#include "devices/device.h"
#include "devices/device_services.h"

namespace vqx_bench {

// The engine's parts a device class writes through: a configuration store in a scratch folder,
// the main database there, the engine's measurement write path, and one device of the class
// (its query, number, type keyword and name; site "Bench").
class device_bench_site {
  public:
    device_bench_site(vqxs_device_query_t query, uint32_t id, const char *type, const char *name) {
        // In the caller's TMPDIR (a memory file system measures the path, not the disk).
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                              "/vqx_bench_device_XXXXXX";
        dir_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
        for (int i = 0; i < VQXS_PATH_COUNT; ++i) {
            texts_[i] = dir_ + "/d" + std::to_string(i);
            if (i != VQXS_PATH_CONFIG) std::filesystem::create_directories(texts_[i]);
            ptrs_[i] = texts_[i].c_str();
        }
        texts_[VQXS_PATH_CONFIG] = dir_ + "/vqxs.cfg";
        ptrs_[VQXS_PATH_CONFIG] = texts_[VQXS_PATH_CONFIG].c_str();
        vqxs_config_create_t args{};
        args.paths = ptrs_;
        cfg_ = std::make_unique<vqxs::config>(args);
        std::filesystem::create_directories(cfg_->settings.dir_data);
        ok_ = vqxdb_global_init() == 0;
        vqxs_db_reset(vqxs_db_main());
        vqxs_db_cache_init(vqxs_db_cache_main());
        const std::string location =
            std::string("fdb:") + cfg_->settings.dir_data + "/cache_fdb.dat";
        ok_ = ok_ && vqxdb_open(vqxs_db_main(), location.c_str(), 0, nullptr, 0) == 0;
        vqxs_device_set_data_writer(vqxs_data_write);
        access_queue_init(&queue_);
        access_request_init(&node_);
        {
            vqxs::config_hold hold(cfg_.get());
            cfg_node_t *tree = hold.tree();
            cfg_set_string_at(tree, "site", "name", "Bench");
            cfg_set_string_at(tree, "device/1", "name", name);
            cfg_node_t *node = cfg_find_node(tree, nullptr, "device/1");
            device_ = std::make_unique<vqxs::device>(query, id, cfg_.get(), tree, node, name,
                                                     type);
            vqxs_device_attach_t attach{};
            attach.queue = &queue_;
            attach.node = &node_;
            attach.config = cfg_.get();
            device_->attach(&attach);
            vqxs_device_config_t config{type, tree, "device/1", nullptr, ""};
            ok_ = ok_ && device_->query(VQXS_QUERY_CONFIG, &config) == 0;
        }
    }
    ~device_bench_site() {
        if (device_ != nullptr) {
            device_->query(VQXS_QUERY_STOP, nullptr);
            device_->close_driver();
        }
        device_.reset();
        vqxs_device_set_data_writer(nullptr);
        vqxs_db_reset(vqxs_db_main());
        access_request_destroy(&node_);
        access_queue_destroy(&queue_);
        cfg_.reset();
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    device_bench_site(const device_bench_site &) = delete;
    device_bench_site &operator=(const device_bench_site &) = delete;

    bool ok() const { return ok_; }
    vqxs::device *device() { return device_.get(); }
    // One poll of the class as a group thread asks it.
    int poll() {
        vqxs_device_poll_t p{};
        p.queue = &queue_;
        p.node = &node_;
        vqxs_device_request_init(&p.request, device_.get(), 0, nullptr, nullptr);
        return device_->query(VQXS_QUERY_POLL, &p);
    }

  private:
    std::string dir_;
    std::string texts_[VQXS_PATH_COUNT];
    const char *ptrs_[VQXS_PATH_COUNT];
    std::unique_ptr<vqxs::config> cfg_;
    access_queue_t queue_{};
    access_request_t node_{};
    std::unique_ptr<vqxs::device> device_;
    bool ok_ = false;
};

} // namespace vqx_bench
