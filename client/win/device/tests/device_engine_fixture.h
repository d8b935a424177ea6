// What the device folder's tests against an engine child share (over site_engine_fixture.h):
// the site menu's host that makes the devices of the registered factories, the message boxes'
// texts for a failure message, a test's client log in a file, the files of a folder read for a
// search, and the fixture of a suite whose devices are peers served from the test program
// (made before the child, whose configuration names them, and deleted after it) with the site
// of each test connected as "adm".
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "common/log.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/message_box.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

// The site menu's host of the tests: Base's ids (and documents), the devices made by the
// registered factories.
template <class Base = engine_site_ids>
class device_engine_ids : public Base {
public:
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override
    {
        return DeviceFactoryMakeDevices(site);
    }
};

// The same with the document registry of the site's windows (docs, set by the test).
using device_engine_doc_ids = device_engine_ids<engine_site_documents<>>;

// The application's side of the site with the per-site client log on (in ProgramDir).
class device_engine_logged_host : public engine_site_host {
public:
    using engine_site_host::engine_site_host;
    bool ClientLogEnabled() override { return true; }
};

// The texts of the message boxes shown, each ended by "|".
inline std::string device_engine_boxes(const vqxw::message_box_script &script)
{
    std::string out;
    for (const auto &b : script.boxes())
        out += b.text.toStdString() + "|";
    return out;
}

// A test's client log in a file, the default log while it lives (taken back on every way out).
class device_engine_log {
public:
    explicit device_engine_log(const std::string &path)
    {
        sys_log_init(&log_);
        open_ = sys_log_open(&log_, path.c_str(), nullptr) == 0;
        if (open_) {
            sys_log_set_level(&log_, SYS_LOG_DEBUG);
            sys_log_set_default_first(&log_);
        }
    }
    ~device_engine_log() { Close(); }
    device_engine_log(const device_engine_log &) = delete;
    device_engine_log &operator=(const device_engine_log &) = delete;
    bool Open() const { return open_; }
    void Close()
    {
        if (!open_)
            return;
        sys_log_set_default_first(nullptr);
        sys_log_close(&log_);
        open_ = false;
    }

private:
    sys_log_t log_;
    bool open_ = false;
};

// Every file below dir, read whole (name, then contents), for a search; count is increased by
// the number of files.
inline std::string device_engine_files_text(const std::filesystem::path &dir, size_t *count)
{
    std::string out;
    std::error_code ec;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
        if (!entry.is_regular_file())
            continue;
        ++*count;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        out += entry.path().string() + "\n" + text.str() + "\n";
    }
    return out;
}

// The device of that number and class once the poll has read its state as working and ready
// (when given) says so; null when there is none or it does not come to that.
template <class T>
T *device_engine_working(CSite &site, int number, const std::function<bool(T &)> &ready = {})
{
    auto *device = dynamic_cast<T *>(FindDevice(site, number, false));
    if (device == nullptr || !vqx_test::wait_until([&] {
            return device->GetState().code == DEVICE_STATE_OK && (!ready || ready(*device));
        }))
        return nullptr;
    return device;
}

// A suite against one engine child (vqxc_test::engine_suite) whose devices may be Peers served
// from the test program: the peers are made before the child starts (Suite::options() may name
// their ports and lines through peers_) and deleted after it stops. Each test has the
// application's side of a site (host_, its home folder named by prefix), the site menu's host
// (ids_) and parts, and site_, the site connect() makes; the site is released when the test
// ends, or earlier by release() (a test's fixture that unregisters its classes does that first).
template <class Suite, class Peers = void, class Ids = device_engine_ids<>,
          class Host = engine_site_host>
class device_engine_suite : public vqxc_test::engine_suite<Suite> {
    using base = vqxc_test::engine_suite<Suite>;

public:
    static void SetUpTestSuite()
    {
        if constexpr (!std::is_void_v<Peers>)
            peers_ = new Peers;
        base::SetUpTestSuite();
    }
    static void TearDownTestSuite()
    {
        base::TearDownTestSuite();
        if constexpr (!std::is_void_v<Peers>) {
            delete peers_;
            peers_ = nullptr;
        }
    }

protected:
    explicit device_engine_suite(const char *prefix) : host_(prefix)
    {
        engine_site_use_window(host_);
    }
    ~device_engine_suite() override { release(); }
    void release() { engine_site_release(site_, parts_); }
    CSite *connect()
    {
        site_ = engine_site_connect(*base::server_, host_, parts_, "adm");
        return site_.get();
    }
    template <class T> T *working(int number, const std::function<bool(T &)> &ready = {})
    {
        return device_engine_working<T>(*site_, number, ready);
    }

    static inline Peers *peers_ = nullptr;
    Host host_;
    Ids ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
};
