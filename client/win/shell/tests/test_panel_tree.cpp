// The navigation panel: its image and caption rules over the shared records, and its tree of
// two sites (one connected to an engine child with devices on "demo:" paths, one never
// connected), the double click, the context menus and user screens changing without a rebuild.
#include <gtest/gtest.h>

#include <QDockWidget>
#include <QMenu>
#include <QWindow>
#include <QTreeWidget>

#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/device_generic.h"
#include "records/depot_logger_record.h"
#include "records/device_types.h"
#pragma push_macro("slots")
#undef slots
#include "records/zt432_record.h"
#include "records/zt620a_record.h"
#include "records/zt622_record.h"
#include "records/zt624_record.h"
#include "records/zt684_record.h"
#include "records/ztdm9_record.h"
#pragma pop_macro("slots")
#include "controls/app_warning.h"
#include "shell/panel_tree.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/command.h"
#include "ui/command_ids.h"
#include "main_frame_fakes.h"
#include "picture_support.h"
#include "shell/main_frame.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// --- the rules -----------------------------------------------------------------------------

struct record_case {
    const char *model;
    std::vector<uint8_t> record; // the decoded record's bytes
    int image;
};

template <class R> std::vector<uint8_t> record_bytes(const R &r)
{
    std::vector<uint8_t> out(sizeof(R));
    std::memcpy(out.data(), &r, sizeof(R));
    return out;
}

TEST(PanelRules, DeviceImageFromTheRecordsNamedFields)
{
    const CDeviceState ok{DEVICE_STATE_OK, 0};
    std::vector<record_case> cases;
    {
        vqxs_ztdm9_data_t r{};
        cases.push_back({"ZT424", record_bytes(r), 5});
        ztdm9_rec_put_u32(&r, ZTDM9_R_PROGRAM, 1);
        cases.push_back({"ZT424", record_bytes(r), 6});
        cases.push_back({"ZT438", record_bytes(r), 6});
    }
    {
        zt432_data_t r{};
        cases.push_back({"ZT432", record_bytes(r), 5});
        r.head.fw_state = 2;
        cases.push_back({"ZT432", record_bytes(r), 6});
        zt434_data_t q{};
        q.head.fw_state = 1;
        cases.push_back({"ZT434", record_bytes(q), 6});
    }
    {
        zt684_device_data_t r{};
        cases.push_back({"ZT684", record_bytes(r), 6}); // the station did not answer rightly
        r.station_ok = 1;
        cases.push_back({"ZT684", record_bytes(r), 5});
    }
    {
        zt620a_data_t r{};
        cases.push_back({"ZT620A", record_bytes(r), 5});
        r.ident.app_state = 1;
        cases.push_back({"ZT620A", record_bytes(r), 6});
    }
    {
        zt622_current_t r{};
        cases.push_back({"ZT622", record_bytes(r), 5});
        r.identity.support = 2;
        cases.push_back({"ZT622", record_bytes(r), 6});
    }
    {
        std::vector<uint8_t> r(VQXS_ZT624_RECORD_SIZE, 0);
        cases.push_back({"ZT624", r, 5});
        r[ZT624_IDENTITY_SIZE - 1] = 1;
        cases.push_back({"ZT624", r, 6});
    }
    {
        vqxc_depot_data_t r{};
        r.block[VQXC_DEPOT_LINK_STATE] = 2;
        cases.push_back({"DEPOT-LOGGER", record_bytes(r), 5});
        r.block[VQXC_DEPOT_LINK_STATE] = 3;
        cases.push_back({"DEPOT-LOGGER", record_bytes(r), 6});
    }
    // Never filled, and a record shorter than the model's: no field, image 5.
    cases.push_back({"ZT620B", std::vector<uint8_t>(448, 0xFF), 5});
    cases.push_back({"ZT432", std::vector<uint8_t>(21, 0xFF), 5});
    cases.push_back({"ZT424", {}, 5});
    // A model that reports no warning in its record.
    cases.push_back({"ZT652", std::vector<uint8_t>(64, 0xFF), 5});
    for (const record_case &c : cases) {
        const int type = static_cast<int>(vqx_device_type_find(c.model));
        ASSERT_NE(type, 0) << c.model;
        EXPECT_EQ(PanelDeviceImage(type, ok, c.record.empty() ? nullptr : c.record.data(),
                                   static_cast<uint32_t>(c.record.size())),
                  c.image)
            << c.model << " " << c.record.size();
    }

    // The state decides before the record; the site's pseudo device has no image.
    vqxs_ztdm9_data_t warn{};
    ztdm9_rec_put_u32(&warn, ZTDM9_R_PROGRAM, 1);
    const int zt424 = static_cast<int>(vqx_device_type_find("ZT424"));
    EXPECT_EQ(PanelDeviceImage(zt424, CDeviceState{3, 0}, &warn, sizeof warn), 4);
    EXPECT_EQ(PanelDeviceImage(zt424, CDeviceState{0, DEVICE_FLAG_CONFIG_ERROR}, nullptr, 0), 6);
    EXPECT_EQ(PanelDeviceImage(zt424, CDeviceState{0, DEVICE_FLAG_MALFUNCTION}, nullptr, 0), 6);
    EXPECT_EQ(PanelDeviceImage(9990, ok, nullptr, 0), 0);
}

TEST(PanelRules, SiteAndReportImagesAndCaptions)
{
    struct {
        int mode;
        bool connected;
        int image;
    } sites[] = {{0, true, 9}, {0, false, 10}, {1, true, 13}, {1, false, 14},
                 {2, true, 15}, {2, false, 16}, {3, true, 0}};
    for (const auto &c : sites)
        EXPECT_EQ(PanelSiteImage(c.mode, c.connected), c.image) << c.mode << c.connected;

    EXPECT_EQ(PanelReportImage(false, 0), 1);
    EXPECT_EQ(PanelReportImage(true, APP_WARNING_WARNING), 25);
    EXPECT_EQ(PanelReportImage(true, APP_WARNING_ERROR), 24);
    EXPECT_EQ(PanelReportImage(true, APP_WARNING_FINE), 26);
    EXPECT_EQ(PanelReportImage(true, APP_WARNING_NOTICE), 26);

    struct {
        int count;
        const char *caption;
    } captions[] = {{0, "Raport"},
                    {1, "Raport: 1 problem"},
                    {2, "Raport: 2 problemy"},
                    {4, "Raport: 4 problemy"},
                    {5, "Raport: 5 problemów"},
                    {12, "Raport: 12 problemów"}};
    for (const auto &c : captions)
        EXPECT_EQ(PanelReportCaption(c.count).toStdString(), c.caption);
    EXPECT_EQ(PanelImages().size(), static_cast<size_t>(PANEL_IMAGE_COUNT));
}

// --- the tree ------------------------------------------------------------------------------

// A device class of the tests: a default command, a group of two variants, a command kept out
// of the panel; the commands it ran.
std::vector<std::pair<int, int>> g_ran;

class panel_test_device : public CDeviceGeneric {
public:
    using CDeviceGeneric::CDeviceGeneric;
    const site_command_row_t *GetCommandTable() const override
    {
        static const site_command_row_t rows[] = {
            {101, SITE_CAPTION_DEVICE, 0, 0, 1, nullptr, 0, 1, 0},
            {0, 0, 0, 0, 1, nullptr, 0, 0, 0},
            {102, SITE_CAPTION_DEVICE, 0, 0, 1, nullptr, -1, 0, 0},
            {102, SITE_CAPTION_DEVICE, 0, 0, 1, nullptr, 1, 0, 1},
            {102, SITE_CAPTION_DEVICE, 0, 0, 1, nullptr, 2, 0, 2},
            {103, SITE_CAPTION_DEVICE, 0, 0, 0, nullptr, 0, 0, 0},
            {SITE_COMMAND_TABLE_END},
        };
        return rows;
    }
    QString GetCommandCaption(int command, int argument) const override
    {
        switch (command) {
        case 101:
            return QStringLiteral("Dane");
        case 102:
            return argument == 0 ? QStringLiteral("Wykresy") : QStringLiteral("Wykres %1").arg(argument);
        default:
            return QStringLiteral("Ukryta");
        }
    }
    bool IsCommandEnabled(int, int) const override { return true; }
    int ExecuteCommand(int command, int variant, int) override
    {
        g_ran.emplace_back(command, variant);
        return 1;
    }
};

class panel_menu_host : public engine_site_ids {
public:
    // The screen menu's screens (the site's edit and delete entries).
    std::vector<QString> ScreenNames(CSite &) override { return {QStringLiteral("Linia 1")}; }
    std::vector<std::unique_ptr<CSiteMenuDevice>> MakeDevices(CSite &site) override
    {
        return DeviceFactoryMakeDevices(site);
    }
};

// The application's side as the tests script it.
class panel_test_host : public CPanelHost {
public:
    std::vector<CSite *> Sites() override { return sites; }
    CAppWarning *Warnings() override { return &warnings; }
    std::vector<panel_profile_t> Profiles() override { return profiles; }
    std::vector<QString> ScreenNames(CSite &site) override { return screens[&site]; }
    uint32_t ScreenRevision(CSite &site) override { return revisions[&site]; }
    bool RunCommand(int id) override
    {
        for (CSite *site : sites)
            if (site->OnCommand(id))
                return true;
        return false;
    }
    void TrackPopup(QMenu &menu, const QPoint &) override
    {
        std::string text;
        for (QAction *a : menu.actions())
            text += a->isSeparator() ? std::string("-|")
                                     : a->text().toStdString() + ":" +
                                           std::to_string(vqxw::action_command(a)) + "|";
        popups.push_back(text);
    }
    bool OnSystemReport() override { return log("report"); }
    bool ApplyProfile(const QString &name) override { return log("profile " + name.toStdString()); }
    bool OpenLogData(CSite &) override { return log("log-data"); }
    bool OpenActiveAlarms(CSite &) override { return log("alarms"); }
    bool OpenVariableList(CSite &, const QString &caption) override
    {
        return log("variables " + caption.toStdString());
    }
    bool EditReportTemplates(CSite &) override { return log("templates"); }
    bool MakeSheetReport(CSite &, int number) override { return log("sheet " + std::to_string(number)); }
    bool OpenScreen(CSite &, const QString &name) override { return log("screen " + name.toStdString()); }

    bool log(const std::string &what)
    {
        ran.push_back(what);
        return true;
    }

    std::vector<CSite *> sites;
    CAppWarning warnings;
    std::vector<panel_profile_t> profiles;
    std::map<CSite *, std::vector<QString>> screens;
    std::map<CSite *, uint32_t> revisions;
    std::vector<std::string> ran;
    std::vector<std::string> popups;
};

// The engine child's devices (the first logging every 2 s with log), its report sheets.
vqxc_test::server_options panel_engine_options(bool log)
{
    vqxc_test::server_options o;
    o.rows = {{"device/1", "type", "ZT652"},  {"device/1", "name", "Czujnik 10"},
              {"device/1", "id", "5"},        {"device/1", "path", "demo:k480"},
              {"device/2", "type", "ZT661"},  {"device/2", "name", "Czujnik 2"},
              {"device/2", "id", "6"},        {"device/2", "path", "demo:k481"},
              {"sheet/1", "id", "65537"},     {"sheet/1", "name", "Zmiana A"},
              {"sheet/2", "id", "65536"},     {"sheet/2", "name", "Ukryty"},
              {"sheet/3", "name", "Bez numeru"}};
    if (log)
        o.rows.push_back({"device/1", "log_run", "1"}), o.rows.push_back({"device/1", "log_period", "2"});
    return o;
}

template <class Suite> class panel_engine : public vqxc_test::engine_suite<Suite> {
protected:
    using vqxc_test::engine_suite<Suite>::server_;
    panel_engine()
    {
        engine_site_use_window(host_);
        g_ran.clear();
        DeviceFactoryRegister(static_cast<int>(vqx_device_type_of("ZT661")),
                              [](vqxc::device *d, CSite *s) -> CDeviceGeneric * {
                                  return new panel_test_device(d, s);
                              });
    }
    ~panel_engine() override
    {
        panel_.reset();
        engine_site_release(site_, parts_);
        if (offline_)
            parts_.Forget(*offline_);
        offline_.reset();
        DeviceFactoryRegister(static_cast<int>(vqx_device_type_of("ZT661")), nullptr);
    }
    void build()
    {
        site_ = engine_site_connect(*server_, host_, parts_, "adm");
        ASSERT_TRUE(site_->IsConnected());
        // The devices' states read by the poll, so that their images are the data's.
        ASSERT_TRUE(vqx_test::wait_until([&] {
            std::lock_guard<std::recursive_mutex> hold(site_->Menu()->MenuLock());
            for (const auto &item : site_->Menu()->Devices())
                if (auto *d = dynamic_cast<CDeviceGeneric *>(item->device.get());
                    d != nullptr && d->GetState().code != DEVICE_STATE_OK)
                    return false;
            return true;
        }));
        // What the connect opened (the two devices' default views) is not the panel's.
        g_ran.clear();
        offline_ = std::make_unique<CSite>();
        offline_->SetHost(&host_);
        offline_->SetParts(&parts_);
        offline_->SetId(2);
        ASSERT_TRUE(offline_->Init("Biuro", nullptr, server_->tcp_path().c_str(), nullptr, nullptr,
                                   SITE_CONNECT_MANUAL, false));
        panel_host_.sites = {site_.get(), offline_.get()};
        panel_host_.profiles = {{QStringLiteral("Poranny"), false}, {QStringLiteral("Nocny"), true}};
        panel_ = std::make_unique<CPanelTree>(panel_host_);
        panel_->Rebuild();
    }
    QTreeWidget *tree() { return panel_->Tree(); }
    // "caption/kind/image" of an item, with its children in brackets.
    std::string shape(QTreeWidgetItem *item, bool children = true)
    {
        const panel_item_t *rec = panel_->Record(item);
        std::string out = item->text(0).toStdString() + "/" + std::to_string(rec->kind) + "/" +
                          std::to_string(rec->image);
        if (children && item->childCount() > 0) {
            out += "[";
            for (int i = 0; i < item->childCount(); ++i)
                out += (i ? "," : "") + shape(item->child(i));
            out += "]";
        }
        return out;
    }
    QTreeWidgetItem *find(const QString &caption)
    {
        const auto found = tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    void double_click(QTreeWidgetItem *item)
    {
        tree()->setCurrentItem(item);
        panel_->RunSelected();
    }

    engine_site_host host_{"panel-home-"};
    panel_menu_host ids_;
    CSiteMenuParts parts_{ids_};
    std::unique_ptr<CSite> site_;
    std::unique_ptr<CSite> offline_;
    panel_test_host panel_host_;
    std::unique_ptr<CPanelTree> panel_;
};

class PanelEngine : public panel_engine<PanelEngine> {
public:
    static vqxc_test::server_options options() { return panel_engine_options(false); }
};

// The tree of the two sites: the connected one with its groups, sheets, devices and their
// commands; the other with its item only; the profiles with the default one marked.
TEST_F(PanelEngine, TwoSitesWithTheirItemsAndImages)
{
    build();
    ASSERT_EQ(tree()->topLevelItemCount(), 4);
    EXPECT_EQ(shape(tree()->topLevelItem(0)), "Raport/12/1");
    // The sites in caption order: "Biuro" before the connected one.
    const QString online = site_->GetCaption(false);
    const QString offline = offline_->GetCaption(false);
    ASSERT_LT(offline, online);
    EXPECT_EQ(shape(tree()->topLevelItem(1)), offline.toStdString() + "/0/10");
    QTreeWidgetItem *site = tree()->topLevelItem(2);
    EXPECT_TRUE(site->isExpanded());
    // Devices in natural name order, each with its panel commands: the group header with its
    // variants under it, the command kept out of the panel and the separator left out; the
    // plain model's device has no panel commands.
    EXPECT_EQ(shape(site),
              online.toStdString() +
                  "/0/9[Baza danych/6/17,Aktywne alarmy/9/22,Zmienne/4/8[Wszystkie zmienne/13/12],"
                  "Raporty PDF/14/28[Konfiguracja/15/27,Zmiana A/16/28],"
                  "Czujnik 2/1/5[Dane/2/-1,Wykresy/2/-1[Wykres 1/2/-1,Wykres 2/2/-1]],"
                  "Czujnik 10/1/5,Ekrany użytkownika/8/11]");
    EXPECT_EQ(panel_->Record(find(QStringLiteral("Zmiana A")))->number, 65537);
    EXPECT_EQ(shape(tree()->topLevelItem(3)), "Widoki/11/23[Poranny/10/23,Nocny (widok domyślny)/10/23]");
    EXPECT_TRUE(tree()->topLevelItem(3)->isExpanded());

    // The selected profile's name (without the default mark), cut to the buffer.
    tree()->setCurrentItem(tree()->topLevelItem(3)->child(1));
    EXPECT_EQ(panel_->GetSelectedProfile().toStdString(), "Nocny");
    char name[4];
    ASSERT_TRUE(panel_->GetSelectedProfileName(name, sizeof name));
    EXPECT_STREQ(name, "Noc");
    tree()->setCurrentItem(site);
    EXPECT_FALSE(panel_->GetSelectedProfileName(name, sizeof name));
    EXPECT_TRUE(panel_->GetSelectedProfile().isEmpty());
}

// The report item follows the warnings: 1, 2-4 and 5 problems (levels 2 and 3) with the worst
// level's image; only a new revision is read.
TEST_F(PanelEngine, ReportCaptionFollowsTheWarnings)
{
    build();
    CAppWarning &w = panel_host_.warnings;
    QTreeWidgetItem *report = tree()->topLevelItem(0);
    w.Set(nullptr, APP_WARNING_ERROR, APP_WARNING_SETUP, 1, "a", false);
    panel_->RefreshImages();
    EXPECT_EQ(shape(report), "Raport: 1 problem/12/24");
    w.Set(nullptr, APP_WARNING_WARNING, APP_WARNING_SETUP, 2, "b", false);
    w.Set(nullptr, APP_WARNING_NOTICE, APP_WARNING_SETUP, 3, "c", false);
    panel_->RefreshImages();
    EXPECT_EQ(shape(report), "Raport: 2 problemy/12/24");
    for (const char *t : {"d", "e", "f"})
        w.Set(nullptr, APP_WARNING_WARNING, APP_WARNING_VERSION, 1, t, false);
    panel_->RefreshImages();
    EXPECT_EQ(shape(report), "Raport: 5 problemów/12/24");
    w.Remove(nullptr, 0, 0);
    panel_->RefreshImages();
    EXPECT_EQ(shape(report), "Raport/12/1");
    w.Set(nullptr, APP_WARNING_NOTICE, APP_WARNING_SETUP, 3, "c", false);
    panel_->RefreshImages();
    EXPECT_EQ(shape(report), "Raport/12/26");
}

// A double click runs the item: the device's default command, a variant, nothing for a group
// header or a group; the site's windows and the profile through the application.
TEST_F(PanelEngine, DoubleClickRunsTheItem)
{
    build();
    double_click(find(QStringLiteral("Czujnik 2")));
    double_click(find(QStringLiteral("Wykresy")));
    double_click(find(QStringLiteral("Wykres 2")));
    double_click(find(QStringLiteral("Zmienne")));
    EXPECT_EQ(g_ran, (std::vector<std::pair<int, int>>{{101, 0}, {102, 2}}));
    for (const char *caption : {"Raport", "Baza danych", "Aktywne alarmy", "Wszystkie zmienne",
                                "Konfiguracja", "Zmiana A", "Nocny (widok domyślny)"})
        double_click(find(QString::fromUtf8(caption)));
    EXPECT_EQ(panel_host_.ran,
              (std::vector<std::string>{"report", "log-data", "alarms", "variables Wszystkie zmienne",
                                        "templates", "sheet 65537", "profile Nocny"}));
}

// The context menus: the site's own records, the device's commands, the screens', the
// profile menus 474 and 475; none for a group.
TEST_F(PanelEngine, ContextMenus)
{
    build();
    panel_host_.screens[site_.get()] = {QStringLiteral("Linia 1")};
    panel_host_.revisions[site_.get()] = 1;
    panel_->RefreshImages();
    for (const char *caption : {"Czujnik 2", "Linia 1", "Ekrany użytkownika", "Poranny", "Widoki", "Zmienne"})
        panel_->ShowContextMenu(find(QString::fromUtf8(caption)), QPoint());
    panel_->ShowContextMenu(tree()->topLevelItem(2), QPoint());
    const std::vector<std::string> &menus = panel_host_.popups;
    ASSERT_EQ(menus.size(), 6u);
    // The device's popup lists its registered commands in order (ids of the site list).
    EXPECT_NE(menus[0].find("Dane:4"), std::string::npos) << menus[0];
    EXPECT_NE(menus[0].find("Ukryta:4"), std::string::npos) << menus[0];
    // The screen item's menu has the screen's own entries and the add entry; the group's only
    // the add entry.
    EXPECT_NE(menus[1].find("Usuń"), std::string::npos) << menus[1];
    EXPECT_EQ(menus[2].find("Usuń"), std::string::npos) << menus[2];
    EXPECT_EQ(menus[3], "Dodaj nowy schemat widoku:32971|Zmień nazwę:32997|Zastąp istniejący widok:32977|"
                        "Usuń:32972|Ustaw jako widok domyślny:32992|Usuń opcję 'widok domyślny':32994|"
                        "Cykliczne przełączanie widoków:32942|");
    EXPECT_EQ(menus[4], "Dodaj nowy schemat widoku:32973|Zastąp istniejący widok:32979|"
                        "Cykliczne przełączanie widoków:32981|");
    // The site's menu: its records (disconnect among them while connected).
    EXPECT_NE(menus[5].find("Informacje:4"), std::string::npos) << menus[5];
    EXPECT_EQ(tree()->currentItem(), tree()->topLevelItem(2));
}

// User screens come and go at a new revision of the site's list, without a rebuild: the other
// items stay the same objects; the same revision reads nothing.
TEST_F(PanelEngine, UserScreensWithoutRebuild)
{
    build();
    QTreeWidgetItem *group = find(QStringLiteral("Ekrany użytkownika"));
    QTreeWidgetItem *device = find(QStringLiteral("Czujnik 10"));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->childCount(), 0);
    panel_host_.screens[site_.get()] = {QStringLiteral("Magazyn"), QStringLiteral("Linia 2"),
                                        QStringLiteral("Linia 10")};
    panel_->RefreshImages();
    EXPECT_EQ(group->childCount(), 0) << "the revision the group was filled at: nothing read";
    panel_host_.revisions[site_.get()] = 3;
    panel_->RefreshImages();
    EXPECT_TRUE(group->isExpanded());
    EXPECT_EQ(shape(group), "Ekrany użytkownika/8/11[Magazyn/7/12,Linia 2/7/12,Linia 10/7/12]");

    // The first fill stands in the list's order. A renamed screen at the next revision: the
    // old item goes, the new one goes before the first screen not smaller than it.
    QTreeWidgetItem *kept = panel_->ScreenItem(site_.get(), QStringLiteral("Magazyn"));
    panel_host_.screens[site_.get()] = {QStringLiteral("Linia 2"), QStringLiteral("Magazyn"),
                                        QStringLiteral("Linia 3")};
    panel_->RefreshImages();
    EXPECT_EQ(group->childCount(), 3) << "the same revision reads nothing";
    panel_host_.revisions[site_.get()] = 7;
    panel_->RefreshImages();
    EXPECT_EQ(shape(group), "Ekrany użytkownika/8/11[Linia 3/7/12,Magazyn/7/12,Linia 2/7/12]");
    EXPECT_EQ(panel_->ScreenItem(site_.get(), QStringLiteral("Magazyn")), kept);
    EXPECT_EQ(panel_->ScreenItem(site_.get(), QStringLiteral("Linia 10")), nullptr);
    EXPECT_EQ(find(QStringLiteral("Czujnik 10")), device);
    panel_->ShowContextMenu(panel_->ScreenItem(site_.get(), QStringLiteral("Linia 3")), QPoint());
    double_click(panel_->ScreenItem(site_.get(), QStringLiteral("Linia 3")));
    EXPECT_EQ(panel_host_.ran.back(), "screen Linia 3");
}

// After a disconnect the site shows its item only, with the disconnected image.
TEST_F(PanelEngine, DisconnectedSiteShowsOnlyItsItem)
{
    build();
    site_->Disconnect(false);
    panel_->RefreshImages();
    EXPECT_EQ(panel_->Record(tree()->topLevelItem(2))->image, 10);
    panel_->Rebuild();
    EXPECT_EQ(tree()->topLevelItem(2)->childCount(), 0);
}

// The main window of the picture test: the real panel docked in a frame on a scripted host.
class panel_frame_host : public mainfrm_fakes::mainfrm_fake_host {
public:
    panel_frame_host(const std::string &folder, CPanelHost &panel_host)
        : mainfrm_fake_host(folder), panel_host_(panel_host)
    {
    }
    CPanel *CreatePanel(QWidget *parent) override
    {
        tree = new CPanelTree(panel_host_, parent);
        return tree;
    }
    CPanelTree *tree = nullptr;

private:
    CPanelHost &panel_host_;
};

class PanelPicture : public PanelEngine {};

class PanelLogging : public panel_engine<PanelLogging> {
public:
    static vqxc_test::server_options options() { return panel_engine_options(true); }
};

// A device with data of the last 48 hours has its report item under the PDF reports (the
// device's number); double-clicked it asks for the device's report.
TEST_F(PanelLogging, DeviceWithRecentDataHasItsReport)
{
    build();
    CDeviceGeneric *sensor = FindDevice(*site_, 5, false);
    ASSERT_NE(sensor, nullptr);
    // The logged tables reach the site's cache catalogue with the server's index (read again at
    // the latest 29 s after a read that came too early).
    ASSERT_TRUE(vqx_test::wait_until([&] { return sensor->HasRecentData(); }, std::chrono::seconds(60)))
        << server_->output();
    panel_->Rebuild();
    QTreeWidgetItem *pdf = find(QStringLiteral("Raporty PDF"));
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(shape(pdf), "Raporty PDF/14/28[Konfiguracja/15/27,Urządzenie: Czujnik 10/16/28,Zmiana A/16/28]");
    QTreeWidgetItem *report = find(QString::fromUtf8("Urządzenie: Czujnik 10"));
    EXPECT_EQ(panel_->Record(report)->number, 5);
    double_click(report);
    EXPECT_EQ(panel_host_.ran.back(), "sheet 5");
}

// Under Xvfb: the main window with the panel docked at its left, the two sites and the
// connected one's devices, grabbed into "panel_picture.png"; the site images at chosen pixels
// (the connected site's green disc, the other's grey one).
TEST_F(PanelPicture, MainWindowWithThePanelDocked)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    build();
    vqx_test::temp_dir dir{"vqx-panel-picture-"};
    panel_frame_host frame_host(dir.path().string(), panel_host_);
    auto main = mainfrm_fakes::mainfrm_open_frame(&frame_host, {});
    ASSERT_NE(main, nullptr);
    ASSERT_NE(frame_host.tree, nullptr);
    main->setGeometry(0, 0, 900, 640);
    main->show();
    frame_host.tree->Rebuild();
    ASSERT_TRUE(vqxc_test::picture_serve([&] {
        return main->windowHandle() != nullptr && main->windowHandle()->isExposed() &&
               frame_host.tree->isVisible();
    }));
    QTreeWidget *tree = frame_host.tree->Tree();
    // Docked at the left of the frame.
    const QRect dock(frame_host.tree->mapTo(main.get(), QPoint(0, 0)), frame_host.tree->size());
    EXPECT_LT(dock.left(), 20);
    EXPECT_LT(dock.right(), main->width() / 2);
    const QImage shot = vqxc_test::picture_grab_screen("panel_picture.png");
    ASSERT_FALSE(shot.isNull());

    // The row of an item on the screen, and how many of its pixels are near a colour.
    auto row = [&](QTreeWidgetItem *item) {
        const QRect r = tree->visualItemRect(item);
        return QRect(tree->viewport()->mapToGlobal(r.topLeft()), r.size());
    };
    auto count = [&](const QRect &r, QColor colour) {
        return vqxc_test::picture_count(shot, r, [&](QColor c) { return vqxc_test::picture_near(c, colour, 12); });
    };
    const QColor green(0, 170, 0), grey(160, 160, 160), device(0, 150, 200);
    QTreeWidgetItem *offline = tree->topLevelItem(1);
    QTreeWidgetItem *online = tree->topLevelItem(2);
    EXPECT_EQ(frame_host.tree->Record(online)->image, PANEL_IMAGE_SITE_CONNECTED);
    EXPECT_EQ(frame_host.tree->Record(offline)->image, PANEL_IMAGE_SITE_DISCONNECTED);
    // An item's image: the start of its row (after the branch mark), before its text.
    auto image = [&](QTreeWidgetItem *item) {
        const QRect r = row(item);
        return QRect(r.left(), r.top(), tree->iconSize().width() + 4, r.height());
    };
    EXPECT_GT(count(image(online), green), 40) << "the connected site's disc";
    EXPECT_EQ(count(image(online), grey), 0);
    EXPECT_GT(count(image(offline), grey), 40) << "the disconnected site's disc";
    EXPECT_EQ(count(image(offline), green), 0);
    // Both devices of the connected site are listed, each with the device image.
    for (const char *name : {"Czujnik 2", "Czujnik 10"}) {
        const auto found = tree->findItems(QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << name;
        EXPECT_GT(count(row(found.front()), device), 40) << name;
    }
}

} // namespace
