// What the device folder's tests against an engine child share (over site_engine_fixture.h):
// the site menu's host that makes the devices of the registered factories, the message boxes'
// texts for a failure message, a test's client log in a file, the files of a folder read for a
// search, and the fixture of a suite whose devices are peers served from the test program
// (made before the child, whose configuration names them, and deleted after it) with the site
// of each test connected as "adm".
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QMdiArea>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "common/log.h"
#include "device/device_factory.h"
#include "device/device_document.h"
#include "device/device_generic.h"
#include "device/view_device_data.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "device_test_support.h"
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

// A test's client log in a file of its own folder (named by prefix), the default log while it
// lives (taken back on every way out).
class device_engine_log {
public:
    explicit device_engine_log(const char *prefix)
        : dir_(prefix), path_((dir_.path() / "client.log").string())
    {
        sys_log_init(&log_);
        open_ = sys_log_open(&log_, path_.c_str(), nullptr) == 0;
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
    // The log closed, what it holds.
    std::string Text()
    {
        Close();
        std::ifstream in(path_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    vqx_test::temp_dir dir_;
    std::string path_;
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

// The logged-data opener of the tests: each open and the bytes of its image file (removed
// after reading with remove_images); answers *accept (true without it).
inline void device_engine_record_opens(std::vector<device_log_open_t> *opened,
                                       std::vector<std::string> *contents,
                                       const bool *accept = nullptr, bool remove_images = true)
{
    device_log_data_opener.set([=](CDeviceGeneric &, const device_log_open_t &open) {
        opened->push_back(open);
        std::string bytes;
        if (!open.image_path.isEmpty()) {
            std::ifstream in(open.image_path.toStdString(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            if (remove_images)
                QFile::remove(open.image_path);
        }
        contents->push_back(bytes);
        return accept == nullptr || *accept;
    });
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

// A data view of the tests: shows nothing of its own.
class device_engine_plain_view : public CViewDeviceData {
public:
    explicit device_engine_plain_view(CDocDevice &doc) : CViewDeviceData(doc, 225) {}
};

// The windows of a test's site: the document registry its site menu's host hands out, the MDI
// area its views open in, and the sites the documents see (Show). Close() (before the site is
// released) closes the documents and forgets the sites.
class device_engine_windows {
public:
    explicit device_engine_windows(engine_site_documents<> &ids)
    {
        area_.resize(800, 600);
        ids.docs = &docs_;
        SiteDocumentsSetSites([] { return sites_; });
    }
    ~device_engine_windows() { Close(); }
    device_engine_windows(const device_engine_windows &) = delete;
    device_engine_windows &operator=(const device_engine_windows &) = delete;
    void Show(CSite *site) { sites_ = {site}; }
    void Close()
    {
        if (closed_)
            return;
        closed_ = true;
        docs_.close_all_documents(false);
        sites_.clear();
        SiteDocumentsSetSites(nullptr);
    }
    // A template of the view class (its resource) with the factories of a plain view.
    vqxw::doc_template *AddView(const char *view_class, int resource = 225)
    {
        vqxw::doc_template tpl;
        tpl.resource_id = resource;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QString::fromLatin1(view_class);
        DeviceViewSetTemplate(
            tpl,
            [](CDocDevice &doc) -> CViewDeviceData * { return new device_engine_plain_view(doc); },
            [this] { return &area_; });
        return docs_.add(std::move(tpl));
    }

private:
    static inline std::vector<CSite *> sites_;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
    bool closed_ = false;
};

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
