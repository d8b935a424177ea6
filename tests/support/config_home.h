// A configuration store of its own in a scratch folder, without an engine, for the tests of the
// engine's lower layers (site, device framework, alarms): every path of the store is a folder
// there, the configuration file "vqxs.cfg" beside them; the data directory exists. Header only:
// the test support library itself stays free of the engine.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/config.h"
#include "vqx_test.h"

namespace vqx_test {

class config_home {
  public:
    explicit config_home(const char *prefix = "vqx_cfg_home_") : dir_(prefix) {
        for (int i = 0; i < VQXS_PATH_COUNT; ++i) {
            texts_[i] = (dir_.path() / ("d" + std::to_string(i))).string();
            if (i != VQXS_PATH_CONFIG) std::filesystem::create_directories(texts_[i]);
            ptrs_[i] = texts_[i].c_str();
        }
        texts_[VQXS_PATH_CONFIG] = (dir_.path() / "vqxs.cfg").string();
        ptrs_[VQXS_PATH_CONFIG] = texts_[VQXS_PATH_CONFIG].c_str();
        vqxs_config_create_t args{};
        args.paths = ptrs_;
        cfg_ = std::make_unique<vqxs::config>(args);
        data_ = cfg_->settings.dir_data;
        archive_ = cfg_->settings.dir_archive;
        std::filesystem::create_directories(data_);
    }
    config_home(const config_home &) = delete;
    config_home &operator=(const config_home &) = delete;

    vqxs::config *cfg() { return cfg_.get(); }
    std::filesystem::path root() const { return dir_.path(); }
    std::filesystem::path data(const std::string &name) const { return data_ / name; }
    std::string data_dir() const { return data_.string(); }
    std::string archive_dir() const { return archive_.string(); }

  private:
    temp_dir dir_;
    std::string texts_[VQXS_PATH_COUNT];
    const char *ptrs_[VQXS_PATH_COUNT];
    std::unique_ptr<vqxs::config> cfg_;
    std::filesystem::path data_;
    std::filesystem::path archive_;
};

} // namespace vqx_test
