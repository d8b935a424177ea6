// What the loggers folder's suites against an engine child share (over device_engine_fixture.h):
// the configuration of the site with its devices, an emulator run to its end, and the fixture
// whose site menu hands out the test's document registry, with the test's MDI area and the
// connected site shown to the documents; and the same fixture on the engine loaded into the
// test program ("local_internal:") with the same configuration.
#pragma once

#include <gtest/gtest.h>

#include <QMdiArea>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client/inprocess.h"
#include "common/cfg.h"

#include "device/device_document.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "device/tests/device_engine_fixture.h"
#include "peers.h"
#include "site_engine_fixture.h"
#include "test_paths.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

// A device of the configuration: its type, name and path, and its further settings (key,
// value).
struct logger_engine_device {
    std::string type;
    std::string name;
    std::string path;
    std::vector<std::pair<std::string, std::string>> settings = {};
};

// The site "Zaklad" with the devices in their order (sections device/1 on, ids from 5 on).
inline vqxc_test::server_options logger_engine_options(const std::vector<logger_engine_device> &devices)
{
    vqxc_test::server_options o;
    o.rows = {{"site", "name", "Zaklad"}};
    int index = 1;
    for (const logger_engine_device &d : devices) {
        const std::string section = "device/" + std::to_string(index);
        o.rows.push_back({section, "type", d.type});
        o.rows.push_back({section, "name", d.name});
        o.rows.push_back({section, "id", std::to_string(index + 4)});
        for (const auto &[key, value] : d.settings)
            o.rows.push_back({section, key, value});
        o.rows.push_back({section, "path", d.path});
        ++index;
    }
    return o;
}

// An emulator run until it says it is done: its output.
inline std::string logger_engine_run(const std::vector<std::string> &argv)
{
    vqx_test::child_process emulator(argv, true);
    EXPECT_TRUE(emulator.ok());
    EXPECT_TRUE(emulator.wait_for_output("done\n", 60000)) << emulator.output();
    return emulator.output();
}

// A device_engine_suite whose site menu hands out docs_ (the templates of the view classes
// added, before the suite registers its views), the views' frames in area_ (of that size), the
// connected site the one the documents see; the documents closed when the test ends.
template <class Suite, class Peers>
class logger_engine_suite : public device_engine_suite<Suite, Peers, device_engine_doc_ids> {
    using base = device_engine_suite<Suite, Peers, device_engine_doc_ids>;

protected:
    logger_engine_suite(const char *prefix, int width, int height,
                        std::initializer_list<const char *> view_classes)
        : base(prefix)
    {
        area_.resize(width, height);
        this->ids_.docs = &docs_;
        SiteDocumentsSetSites([] { return g_sites; });
        for (const char *view : view_classes) {
            vqxw::doc_template tpl;
            tpl.resource_id = 225;
            tpl.document_class = QStringLiteral("CDocDevice");
            tpl.view_class = QString::fromLatin1(view);
            docs_.add(std::move(tpl));
        }
    }
    ~logger_engine_suite() override
    {
        docs_.close_all_documents(false);
        g_sites.clear();
        SiteDocumentsSetSites(nullptr);
        this->release();
    }
    CSite *connect()
    {
        CSite *site = base::connect();
        g_sites = {site};
        return site;
    }
    // The first view of the class's first document, told its data changed (null: none open).
    template <class View> View *opened(const char *view_class)
    {
        vqxw::doc_template *tpl = docs_.find_template(QString::fromLatin1(view_class));
        if (tpl == nullptr || tpl->documents().empty())
            return nullptr;
        auto *view = dynamic_cast<View *>(tpl->documents()[0]->views().front());
        if (view != nullptr)
            vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        return view;
    }

    static inline std::vector<CSite *> g_sites;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
};

// The windows of a loggers suite's site: the document registry its site menu's host hands out
// (the templates of the view classes added), the views' frames in area_, the connected site the
// one the documents see; the documents closed by close().
class logger_engine_documents {
public:
    logger_engine_documents(device_engine_doc_ids &ids, int width, int height,
                            std::initializer_list<const char *> view_classes)
    {
        area_.resize(width, height);
        ids.docs = &docs_;
        SiteDocumentsSetSites([] { return g_sites; });
        for (const char *view : view_classes) {
            vqxw::doc_template tpl;
            tpl.resource_id = 225;
            tpl.document_class = QStringLiteral("CDocDevice");
            tpl.view_class = QString::fromLatin1(view);
            docs_.add(std::move(tpl));
        }
    }
    ~logger_engine_documents() { close(); }
    logger_engine_documents(const logger_engine_documents &) = delete;
    logger_engine_documents &operator=(const logger_engine_documents &) = delete;
    void show(CSite *site) { g_sites = {site}; }
    void close()
    {
        docs_.close_all_documents(false);
        g_sites.clear();
        SiteDocumentsSetSites(nullptr);
    }
    // The first view of the class's first document, told its data changed (null: none open).
    template <class View> View *opened(const char *view_class)
    {
        vqxw::doc_template *tpl = docs_.find_template(QString::fromLatin1(view_class));
        if (tpl == nullptr || tpl->documents().empty())
            return nullptr;
        auto *view = dynamic_cast<View *>(tpl->documents()[0]->views().front());
        if (view != nullptr)
            vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
        return view;
    }

    static inline std::vector<CSite *> g_sites;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
};

// A loggers suite on the engine loaded into this process ("local_internal:"): Suite::options()
// (the rows of logger_engine_options, naming the peers' ports through peers_) written as the
// site's server configuration with an administrator "adm" (password "haslo") and no listening
// port; the Peers made before each test and deleted after the engine stopped. connect() starts
// the engine in this process and logs in; the site is released and the engine unloaded when
// the test ends.
template <class Suite, class Peers>
class logger_engine_in_process : public ::testing::Test {
protected:
    logger_engine_in_process(const char *prefix, int width, int height,
                             std::initializer_list<const char *> view_classes)
        : host_(prefix), windows_(ids_, width, height, view_classes)
    {
        engine_site_use_window(host_);
    }
    void SetUp() override
    {
        peers_ = std::make_unique<Peers>();
        vqxc_engine_library_set(
            (std::filesystem::path(vqx_test::program_dir()) / VQXC_TEST_ENGINE).string().c_str());
        cfg_node_t tree;
        cfg_init(&tree);
        const std::string digest = vqxc_test::password_digest("haslo");
        const std::vector<std::array<std::string, 3>> admin = {
            {"user/1", "login", "adm"}, {"user/1", "rights", "a"},           {"user/1", "name", "adm"},
            {"user/1", "id", "1"},      {"user/1", "password", digest},     {"access", "local_port", "0"}};
        for (const auto &rows : {Suite::options(peers_.get()).rows, admin})
            for (const auto &r : rows)
                cfg_set_string_at(&tree, r[0].c_str(), r[1].c_str(), r[2].c_str());
        ASSERT_EQ(cfg_save(&tree, host_.paths[VQXS_PATH_CONFIG].c_str()), 0);
        cfg_destroy(&tree);
    }
    void TearDown() override
    {
        windows_.close();
        engine_site_release(site_, parts_);
        vqxc_engine_library_set(nullptr);
        peers_.reset();
    }
    CSite *connect()
    {
        site_ = std::make_unique<CSite>();
        site_->SetHost(&host_);
        site_->SetParts(&parts_);
        site_->SetId(1);
        const std::string digest = vqxc_test::password_digest("haslo");
        EXPECT_TRUE(site_->Init("Zaklad", "Hala", VQXC_LOCAL_INTERNAL, "adm", digest.c_str(),
                                SITE_CONNECT_MANUAL, false));
        vqxw::message_box_script boxes;
        EXPECT_TRUE(site_->Connect(false));
        for (const auto &b : boxes.boxes())
            ADD_FAILURE() << b.text.toStdString();
        windows_.show(site_.get());
        return site_.get();
    }
    template <class T> T *working(int number, const std::function<bool(T &)> &ready = {})
    {
        return device_engine_working<T>(*site_, number, ready);
    }

    std::unique_ptr<Peers> peers_;
    engine_site_host host_;
    device_engine_doc_ids ids_;
    CSiteMenuParts parts_{ids_};
    logger_engine_documents windows_;
    std::unique_ptr<CSite> site_;
};
