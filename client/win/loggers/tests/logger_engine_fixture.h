// What the loggers folder's suites against an engine child share (over device_engine_fixture.h):
// the configuration of the site with its devices, an emulator run to its end, and the fixture
// whose site menu hands out the test's document registry, with the test's MDI area and the
// connected site shown to the documents.
#pragma once

#include <gtest/gtest.h>

#include <QMdiArea>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "device/device_document.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "device/tests/device_engine_fixture.h"
#include "peers.h"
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
