// The K480 family's device classes and data views against a vqxdnt child with K480 devices on
// "demo:" paths: the class of each type code, the command table and its enabling, the data
// view showing the simulator's reading, the settings routines' round trips through the engine
// and the logged-data openers' variable lists.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMdiArea>

#include <cstring>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "common/units.h"
#include "controls/child_frame.h"
#include "controls/client_config.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/k480_device.h"
#include "device/k480_texts.h"
#include "device/view_k480_data.h"
#include "k480/k480_frame.h"
#include "records/k480_record.h"
#include "site/site.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "picture_support.h"

namespace {

// What the engine suites of the family share: the site of the suite's child with the
// factory's classes, the test's templates in docs_, the views' frames in area_; the family's
// registration, dialogs and openers taken back after each test.
template <class Suite>
class k480_engine_base : public device_engine_suite<Suite, void, device_engine_doc_ids> {
    using base = device_engine_suite<Suite, void, device_engine_doc_ids>;

protected:
    explicit k480_engine_base(const char *home) : base(home)
    {
        area_.resize(800, 600);
        this->ids_.docs = &docs_;
        SiteDocumentsSetSites([] { return g_sites; });
    }
    ~k480_engine_base() override
    {
        docs_.close_all_documents(false);
        g_sites.clear();
        SiteDocumentsSetSites(nullptr);
        this->release();
        DeviceUnregisterK480();
        device_comm_settings_dialog.clear();
        device_log_settings_dialog.clear();
        device_log_data_opener.clear();
        k480_zt652_settings_dialog.clear();
        k480_zt633_settings_dialog.clear();
        k480_setup_dialog.clear();
    }
    // A template of the test's registry for the view class (no factory).
    void add_template(const char *view_class, device_view_maker_t make = {})
    {
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QString::fromLatin1(view_class);
        if (make)
            DeviceViewSetTemplate(tpl, std::move(make), [this] { return &area_; });
        docs_.add(std::move(tpl));
    }
    CSite *connect()
    {
        CSite *site = base::connect();
        g_sites = {site};
        return site;
    }
    // The device of that number once the poll has read its state as working (null: none).
    CDeviceK480 *working(int number)
    {
        return base::template working<CDeviceK480>(number);
    }
    // The device's reading once the simulator has given one.
    static bool reading_of(CDeviceGeneric *device, k480_data_t *out)
    {
        return vqx_test::wait_until([&] {
            device->Lock();
            vqxc::device *d = device->LibraryDevice();
            const bool ok = d->record() != nullptr && d->record_size() >= sizeof *out;
            if (ok)
                std::memcpy(out, d->record(), sizeof *out);
            device->Unlock();
            return ok && out->kind >= K480_KIND_FIRST;
        });
    }

    static inline std::vector<CSite *> g_sites;
    QMdiArea area_;
    vqxw::doc_template_registry docs_;
};

class K480Engine : public k480_engine_base<K480Engine> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT652"},   {"device/1", "name", "Czujnik"},
                  {"device/1", "id", "1"},         {"device/1", "path", "demo:k480"},
                  {"device/2", "type", "ZT633"},   {"device/2", "name", "Termometr"},
                  {"device/2", "id", "2"},         {"device/2", "path", "demo:k481"},
                  {"device/3", "type", "K480"},    {"device/3", "name", "Czujnik K480"},
                  {"device/3", "id", "3"},
                  {"device/3", "path", "serial:/dev/vqx-no-such-port-3"},
                  {"device/4", "type", "ZT654"},   {"device/4", "name", "Termometry"},
                  {"device/4", "id", "4"},         {"device/4", "path", "demo:k483"},
                  {"device/4", "enable_av", "0"},
                  {"device/5", "type", "ZT661"},   {"device/5", "name", "Barometr"},
                  {"device/5", "id", "5"},         {"device/5", "path", "demo:k484"},
                  {"device/6", "type", "ZT686"},   {"device/6", "name", "Wiatr"},
                  {"device/6", "id", "6"},         {"device/6", "path", "demo:k485"},
                  {"device/7", "type", "ZT652A"},  {"device/7", "name", "Czujnik A"},
                  {"device/7", "id", "7"},         {"device/7", "path", "demo:k486"},
                  // A device that never communicates: a serial port that does not exist.
                  {"device/8", "type", "ZT652"},   {"device/8", "name", "Czujnik bez portu"},
                  {"device/8", "id", "8"},
                  {"device/8", "path", "serial:/dev/vqx-no-such-port"}};
        return o;
    }

protected:
    K480Engine() : k480_engine_base("k480-home-")
    {
        for (const char *view : {"CViewZT652Data", "CViewZT652AData", "CViewK480Data",
                                 "CViewZT654Data", "CViewZT633Data"})
            add_template(view);
        DeviceRegisterK480(docs_, [this] { return &area_; });
    }
};

} // namespace

// Each type code gets its member's class; the table, its enabling by state, template and
// dialog; command 1 opens the ZT652 data view that shows the simulator's reading.
TEST_F(K480Engine, ClassesEnablingAndDataView)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    EXPECT_NE(dynamic_cast<CDeviceZT652 *>(FindDevice(*site, 1, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT633 *>(FindDevice(*site, 2, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT652A *>(FindDevice(*site, 7, false)), nullptr);
    auto *zt654 = dynamic_cast<CDeviceZT654 *>(FindDevice(*site, 4, false));
    ASSERT_NE(zt654, nullptr);
    EXPECT_EQ(zt654->GetEnableAv(), 0);
    auto *plain = dynamic_cast<CDeviceK480 *>(FindDevice(*site, 3, false));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->Member().type, 3);

    CDeviceK480 *zt652 = working(1);
    ASSERT_NE(zt652, nullptr);
    auto *lost = dynamic_cast<CDeviceK480 *>(FindDevice(*site, 8, false));
    ASSERT_NE(lost, nullptr);
    ASSERT_TRUE(vqx_test::wait_until([&] {
        const int32_t code = lost->GetState().code;
        return code != DEVICE_STATE_OK && code != VQXC_DEVICE_STATE_NONE;
    }));

    // The table: data, separator, settings, separator, logged data and the comment.
    std::vector<int> commands;
    for (const site_command_row_t *r = zt652->GetCommandTable(); r->command != SITE_COMMAND_TABLE_END;
         ++r)
        commands.push_back(r->command);
    EXPECT_EQ(commands, (std::vector<int>{1, 0, 100, 101, 0, 4, 5, 6, 7}));

    // Settings need a working device and their dialog; the data view its template's factory.
    const struct {
        CDeviceK480 *device;
        bool dialogs;
        bool data, logging, setup;
    } cases[] = {
        {zt652, false, true, false, false},
        {zt652, true, true, true, true},
        {lost, true, true, false, false},
        {plain, false, false, false, false}, // CViewK480Data has no factory in this build
    };
    for (const auto &c : cases) {
        if (c.dialogs) {
            k480_zt652_settings_dialog.set([](QWidget *, k480_zt652_settings_form_t &) { return false; });
            k480_setup_dialog.set([](QWidget *, k480_setup_form_t &) { return false; });
        } else {
            k480_zt652_settings_dialog.clear();
            k480_setup_dialog.clear();
        }
        EXPECT_EQ(c.device->IsCommandEnabled(DEVICE_CMD_DATA, 0), c.data) << c.device->GetDeviceName();
        EXPECT_EQ(c.device->IsCommandEnabled(K480_CMD_LOGGING, 0), c.logging)
            << c.device->GetDeviceName() << c.dialogs;
        EXPECT_EQ(c.device->IsCommandEnabled(K480_CMD_SETUP, 0), c.setup)
            << c.device->GetDeviceName() << c.dialogs;
        EXPECT_TRUE(c.device->IsCommandEnabled(DEVICE_CMD_DATABASE, 0));
    }

    // Command 1: the data view of the reading; a second time activates it.
    k480_data_t reading{};
    ASSERT_TRUE(reading_of(zt652, &reading));
    EXPECT_EQ(reading.kind, 6u);
    EXPECT_EQ(zt652->ExecuteCommand(DEVICE_CMD_DATA, 0, 0), 0);
    EXPECT_EQ(zt652->ExecuteCommand(DEVICE_CMD_DATA, 0, 0), 0);
    ASSERT_EQ(docs_.document_count(), 1u);
    vqxw::document *doc = docs_.find_template(QStringLiteral("CViewZT652Data"))->documents().front();
    ASSERT_FALSE(doc->views().empty());
    auto *view = dynamic_cast<CViewZT652Data *>(doc->views().front());
    ASSERT_NE(view, nullptr);
    vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    for (int id = 1640; id <= 1645; ++id) {
        const std::string text = view->Cell(id)->State().Text();
        EXPECT_FALSE(text.empty()) << id;
        EXPECT_EQ(text.find('?'), std::string::npos) << id << ": " << text;
        EXPECT_FALSE(view->Cell(id)->State().Disabled()) << id;
    }
    EXPECT_EQ(view->Cell(1640)->State().Text(), std::to_string(reading.serial) + " ");
    EXPECT_EQ(view->UnitLabel(2306)->text(), QStringLiteral("°C"));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Czujnik"));
}

// The readings of every simulated model of the suite give texts without "?", with the
// sensor's model and serial.
TEST_F(K480Engine, SimulatedReadingsHaveTexts)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    for (int number : {1, 2, 4, 5, 6, 7}) {
        CDeviceK480 *device = working(number);
        ASSERT_NE(device, nullptr) << number;
        k480_data_t reading{};
        ASSERT_TRUE(reading_of(device, &reading)) << number;
        QString text, model, serial;
        int error = -1;
        EXPECT_TRUE(FormatK480Reading(&reading, text, &error, site)) << number;
        EXPECT_FALSE(text.isEmpty()) << number;
        EXPECT_FALSE(text.contains(QLatin1Char('?'))) << number << ": " << text.toStdString();
        GetK480IdentityText(&reading, model, serial);
        EXPECT_TRUE(model.startsWith(QStringLiteral("ZT-"))) << model.toStdString();
        EXPECT_EQ(serial, QString::number(reading.serial));
    }
}

// Commands 100 and 101 through the engine: what the dialog was given, what it wrote, and a
// second read showing it; Cancel writes nothing.
TEST_F(K480Engine, SettingsRoundTrips)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceK480 *zt652 = working(1);
    ASSERT_NE(zt652, nullptr);
    vqxw::message_box_script boxes;

    // The ZT652 and the ZT652A: functions 1002/1003.
    const struct {
        int number;
        const char *name;
    } zt652s[] = {{1, "Czujnik"}, {7, "Czujnik A"}};
    for (const auto &z : zt652s) {
        CDeviceK480 *device = working(z.number);
        ASSERT_NE(device, nullptr) << z.name;
        std::vector<k480_zt652_settings_form_t> seen;
        k480_zt652_settings_dialog.set([&](QWidget *, k480_zt652_settings_form_t &form) {
            seen.push_back(form);
            form.log_period = 30;
            form.dew_point = 5; // any nonzero flag is written as 1
            form.mixing_ratio = 0;
            form.enthalpy = 1;
            return true;
        });
        EXPECT_EQ(device->ExecuteCommand(K480_CMD_LOGGING, 0, 0), 1) << device_test::boxes(boxes);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].title, QString::fromUtf8(z.name));
        zt652_settings_t logging{};
        ASSERT_EQ(device->Request<zt652_logging_read_function>(
                      false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, logging),
                  1)
            << device_test::boxes(boxes);
        EXPECT_EQ(logging.log.log_period, 30u);
        EXPECT_EQ(logging.dew_point, 1);
        EXPECT_EQ(logging.mixing_ratio, 0);
        EXPECT_EQ(logging.enthalpy, 1);
        // The second pass shows the first one's values; Cancel writes nothing.
        k480_zt652_settings_dialog.set([&](QWidget *, k480_zt652_settings_form_t &form) {
            seen.push_back(form);
            form.log_period = 50;
            return false;
        });
        EXPECT_EQ(device->ExecuteCommand(K480_CMD_LOGGING, 0, 0), 0);
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[1].log_period, 30u);
        EXPECT_EQ(seen[1].dew_point, 1);
        logging = {};
        ASSERT_EQ(device->Request<zt652_logging_read_function>(
                      false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, logging),
                  1);
        EXPECT_EQ(logging.log.log_period, 30u);
    }

    // A member with the generic logging settings (functions 102/103).
    CDeviceK480 *zt661 = working(5);
    ASSERT_NE(zt661, nullptr);
    std::vector<device_log_settings_form_t> generic_seen;
    device_log_settings_dialog.set([&](QWidget *, device_log_settings_form_t &form) {
        generic_seen.push_back(form);
        form.log_run = 1;
        form.log_period = 45;
        return true;
    });
    EXPECT_TRUE(zt661->IsCommandEnabled(K480_CMD_LOGGING, 0));
    EXPECT_EQ(zt661->ExecuteCommand(K480_CMD_LOGGING, 0, 0), 1) << device_test::boxes(boxes);
    ASSERT_EQ(generic_seen.size(), 1u);
    vqxs_device_log_settings_t zt661_log{};
    ASSERT_EQ(zt661->Request<vqxs_device_log_read_function>(
                  false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, zt661_log),
              1);
    EXPECT_TRUE(zt661_log.log_run);
    EXPECT_EQ(zt661_log.log_period, 45u);

    // Command 101: the set-up.
    std::vector<k480_setup_form_t> setups;
    k480_setup_dialog.set([&](QWidget *, k480_setup_form_t &form) {
        setups.push_back(form);
        form.char_timeout = form.char_timeout + 7;
        return true;
    });
    EXPECT_EQ(zt652->ExecuteCommand(K480_CMD_SETUP, 0, 0), 1) << device_test::boxes(boxes);
    ASSERT_EQ(setups.size(), 1u);
    k480_setup_t setup{};
    ASSERT_EQ(zt652->Request<k480_setup_read_function>(false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS,
                                                       setup),
              1);
    EXPECT_EQ(setup.char_timeout, setups[0].char_timeout + 7);
    EXPECT_EQ(setup.packet_timeout, setups[0].packet_timeout);

    // The ZT633's logging settings: the generic record, its second field always 1.
    CDeviceK480 *zt633 = working(2);
    ASSERT_NE(zt633, nullptr);
    std::vector<k480_zt633_settings_form_t> zt633_seen;
    k480_zt633_settings_dialog.set([&](QWidget *, k480_zt633_settings_form_t &form) {
        zt633_seen.push_back(form);
        form.log_run = 1;
        return true;
    });
    EXPECT_EQ(zt633->ExecuteCommand(K480_CMD_LOGGING, 0, 0), 1) << device_test::boxes(boxes);
    ASSERT_EQ(zt633_seen.size(), 1u);
    vqxs_device_log_settings_t generic{};
    ASSERT_EQ(zt633->Request<vqxs_device_log_read_function>(
                  false, vqxw::IDS_DEVICE_REQ_READ_SETTINGS, generic),
              1);
    EXPECT_TRUE(generic.log_run);
    EXPECT_EQ(generic.log_period, 1u);
    EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
}

// The graph, report and browser of a member's variables; the plain K480 opens the browser.
TEST_F(K480Engine, LoggedDataOpeners)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    std::vector<device_log_open_t> opened;
    device_log_data_opener.set([&](CDeviceGeneric &, const device_log_open_t &open) {
        opened.push_back(open);
        return true;
    });
    auto *zt652 = dynamic_cast<CDeviceK480 *>(FindDevice(*site, 1, false));
    auto *plain = dynamic_cast<CDeviceK480 *>(FindDevice(*site, 3, false));
    ASSERT_NE(zt652, nullptr);
    ASSERT_NE(plain, nullptr);
    const std::vector<std::string> paths = {
        "Zaklad/Czujnik/RH",           "Zaklad/Czujnik/T",
        "Zaklad/Czujnik/komentarz",    "Zaklad/Czujnik/RH/komentarz",
        "Zaklad/Czujnik/T/komentarz",  "Zaklad/Czujnik/komentarz/komentarz"};
    const struct {
        CDeviceK480 *device;
        int command, kind;
        bool with_paths;
    } cases[] = {
        {zt652, DEVICE_CMD_GRAPH_24H, 1, true},
        {zt652, DEVICE_CMD_REPORT_24H, 2, true},
        {zt652, DEVICE_CMD_DATABASE, 0, true},
        {plain, DEVICE_CMD_GRAPH_24H, 0, false},
        {plain, DEVICE_CMD_REPORT_24H, 0, false},
    };
    for (const auto &c : cases) {
        opened.clear();
        EXPECT_EQ(c.device->ExecuteCommand(c.command, 0, 0), 1) << c.command;
        ASSERT_EQ(opened.size(), 1u) << c.command;
        EXPECT_EQ(opened[0].kind, c.kind) << c.command;
        EXPECT_EQ(opened[0].option, 7);
        EXPECT_TRUE(opened[0].image_path.isEmpty());
        if (c.with_paths)
            EXPECT_EQ(opened[0].series, paths) << c.command;
        else
            EXPECT_EQ(opened[0].series, (std::vector<std::string>{"Zaklad/Czujnik K480/"}))
                << c.command;
    }
}

namespace {

// A view of a document without a device, its reading handed to Show.
template <class View> struct k480_view_bench {
    CDocDevice doc;
    View view{doc};
};

k480_data_t k480_reading(uint32_t kind, uint16_t serial)
{
    k480_data_t r;
    std::memset(&r, 0, sizeof r);
    r.kind = kind;
    r.serial = serial;
    return r;
}

class K480Views : public ::testing::Test {
protected:
    void SetUp() override
    {
        CClientConfig *cfg = GetClientConfig();
        saved_temp_ = cfg->m_tempUnit;
        saved_dist_ = cfg->m_distUnit;
        saved_sep_ = cfg->m_decSeparatorOption;
        cfg->SetDecimalSeparator('.');
        cfg->m_tempUnit = unit_celsius;
        cfg->m_distUnit = 0;
    }
    void TearDown() override
    {
        CClientConfig *cfg = GetClientConfig();
        cfg->m_tempUnit = saved_temp_;
        cfg->m_distUnit = saved_dist_;
        cfg->SetDecimalSeparator(saved_sep_);
    }
    int32_t saved_temp_ = 0, saved_dist_ = 0;
    char saved_sep_ = 0;
};

std::string cell_text(CViewK480Reading &view, int id) { return view.Cell(id)->State().Text(); }

} // namespace

// The ZT412D's distance in the reading's unit and decimals, or the user's distance unit.
TEST_F(K480Views, ZT412DDistance)
{
    const struct {
        uint8_t decimals, mm;
        int preferred;
        const char *value, *unit;
    } cases[] = {
        {0, 1, 0, " 2468 ", "mm"},
        {1, 1, 0, " 246.8 ", "mm"},
        {0, 0, 0, " 2468 ", "m"},
        {0, 1, unit_cm, " 246.8 ", "cm"},
    };
    k480_view_bench<CViewZT412DData> bench;
    for (const auto &c : cases) {
        GetClientConfig()->m_distUnit = c.preferred;
        k480_data_t r = k480_reading(2, 77);
        r.k2.a = c.decimals, r.k2.d = c.mm, r.k2.value = 2468;
        bench.view.Show(&r);
        EXPECT_EQ(cell_text(bench.view, 2257), "77 ");
        EXPECT_EQ(cell_text(bench.view, 2256), c.value) << int(c.decimals) << int(c.mm);
        EXPECT_EQ(cell_text(bench.view, 2255), c.unit) << int(c.decimals) << int(c.mm);
    }
}

// A calibration error colours only the serial cell, a measurement error only its value cell;
// invalid data disable every cell and keep their texts.
TEST_F(K480Views, AlarmsAndInvalidData)
{
    k480_view_bench<CViewZT414K480Data> zt414;
    k480_view_bench<CViewZT418K480Data> zt418;
    k480_data_t t = k480_reading(3, 5);
    t.k3.temperature = 2153;
    zt414.view.Show(&t);
    EXPECT_EQ(cell_text(zt414.view, 3012), " 21.53 ");
    EXPECT_EQ(cell_text(zt414.view, 3014), "°C");
    GetClientConfig()->m_tempUnit = unit_fahrenheit;
    zt414.view.Show(&t);
    EXPECT_EQ(cell_text(zt414.view, 3012), " 70.75 ");
    EXPECT_EQ(cell_text(zt414.view, 3014), "°F");
    GetClientConfig()->m_tempUnit = unit_celsius;

    const struct {
        uint8_t cal, err1, err2;
    } flags[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (const auto &f : flags) {
        t.k3.b = f.cal, t.k3.a = f.err1;
        zt414.view.Show(&t);
        EXPECT_EQ(zt414.view.Cell(3013)->State().Alarm(), f.cal != 0);
        EXPECT_EQ(zt414.view.Cell(3012)->State().Alarm(), f.err1 != 0);
        EXPECT_FALSE(zt414.view.Cell(3014)->State().Alarm());

        k480_data_t two = k480_reading(4, 6);
        two.k4.temperature1 = 2000, two.k4.temperature2 = -125;
        two.k4.c = f.cal, two.k4.a = f.err1, two.k4.b = f.err2;
        zt418.view.Show(&two);
        EXPECT_EQ(cell_text(zt418.view, 3017), " 20.00 ");
        EXPECT_EQ(cell_text(zt418.view, 3015), " -1.25 ");
        EXPECT_EQ(zt418.view.Cell(3019)->State().Alarm(), f.cal != 0);
        EXPECT_EQ(zt418.view.Cell(3017)->State().Alarm(), f.err1 != 0);
        EXPECT_EQ(zt418.view.Cell(3015)->State().Alarm(), f.err2 != 0);
    }

    zt418.view.Show(nullptr);
    for (int id : {3015, 3016, 3017, 3018, 3019})
        EXPECT_TRUE(zt418.view.Cell(id)->State().Disabled()) << id;
    EXPECT_EQ(cell_text(zt418.view, 3017), " 20.00 ");
    EXPECT_EQ(cell_text(zt418.view, 3016), "°C");
}

// The ZT652's derived values, "---- " while the humidity or the temperature fails.
TEST_F(K480Views, ZT652DerivedValues)
{
    k480_view_bench<CViewZT652Data> zt652;
    k480_view_bench<CViewZT652AData> zt652a;
    k480_data_t r = k480_reading(6, 12);
    r.k6.value1 = 500, r.k6.value2 = 200;
    k480_data_t a = k480_reading(24, 13);
    a.k24.value1 = 500, a.k24.value2 = 2004;
    zt652.view.Show(&r);
    zt652a.view.Show(&a);
    EXPECT_EQ(cell_text(zt652.view, 1641), " 50.0 ");
    EXPECT_EQ(cell_text(zt652.view, 1642), " 20.0 ");
    EXPECT_EQ(cell_text(zt652a.view, 1642), " 20.04 ");
    // The same tenths give the same derived values.
    for (int id : {1643, 1644, 1645}) {
        EXPECT_EQ(cell_text(zt652.view, id), cell_text(zt652a.view, id)) << id;
        EXPECT_NE(cell_text(zt652.view, id).find('.'), std::string::npos) << id;
    }
    EXPECT_EQ(cell_text(zt652.view, 1643), " 9.3 ");
    const struct {
        uint8_t temperature_error, humidity_error;
    } errors[] = {{1, 0}, {0, 1}};
    for (const auto &e : errors) {
        r.k6.b = e.temperature_error, r.k6.c = e.humidity_error;
        zt652.view.Show(&r);
        for (int id : {1643, 1644, 1645})
            EXPECT_EQ(cell_text(zt652.view, id), "---- ") << id;
        EXPECT_EQ(zt652.view.Cell(1642)->State().Alarm(), e.temperature_error != 0);
        EXPECT_EQ(zt652.view.Cell(1641)->State().Alarm(), e.humidity_error != 0);
        EXPECT_FALSE(zt652.view.Cell(1640)->State().Alarm());
    }
}

// The registration: the family's views get their factories on the templates given (the
// application's in the program), the factory rows their constructors, and both are taken back.
TEST(K480Registration, OnTheTemplatesGiven)
{
    vqxw::doc_template_registry templates;
    vqxw::doc_template tpl;
    tpl.resource_id = 225;
    tpl.document_class = QStringLiteral("CDocDevice");
    tpl.view_class = QStringLiteral("CViewZT418K480Data");
    vqxw::doc_template *added = templates.add(std::move(tpl));
    EXPECT_FALSE(added->make_view);
    DeviceRegisterK480(templates);
    EXPECT_TRUE(added->make_document && added->make_view && added->make_frame);
    for (const k480_member_t *m = K480Members(); m->type != 0; ++m) {
        // The factory row of the code names the member whose view the table gives.
        const std::string device_class = DeviceFactoryRow(m->type).class_name;
        ASSERT_EQ(device_class.rfind("CDevice", 0), 0u);
        EXPECT_EQ("CView" + device_class.substr(7) + "Data", m->view_class) << m->type;
    }
    DeviceUnregisterK480();
}

class K480Picture : public K480Engine {};

// Under Xvfb: the ZT652 data view of the demo device with its readings, and the view of a
// device that never communicates beside it; the value cells of the first are drawn yellow on
// black (the serial number in the default colours), those of the second blank.
TEST_F(K480Picture, ZT652ViewWithDemoReadings)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    CDeviceK480 *zt652 = working(1);
    ASSERT_NE(zt652, nullptr);
    k480_data_t reading{};
    ASSERT_TRUE(reading_of(zt652, &reading));
    auto *lost = dynamic_cast<CDeviceK480 *>(FindDevice(*site, 8, false));
    ASSERT_NE(lost, nullptr);

    area_.setGeometry(0, 0, 900, 500);
    area_.show();
    zt652->ExecuteCommand(DEVICE_CMD_DATA, 0, 0);
    lost->ExecuteCommand(DEVICE_CMD_DATA, 0, 0);
    vqxw::doc_template *tpl = docs_.find_template(QStringLiteral("CViewZT652Data"));
    ASSERT_EQ(tpl->documents().size(), 2u);
    auto *ok_view = dynamic_cast<CViewZT652Data *>(tpl->documents()[0]->views().front());
    auto *lost_view = dynamic_cast<CViewZT652Data *>(tpl->documents()[1]->views().front());
    ASSERT_NE(ok_view, nullptr);
    ASSERT_NE(lost_view, nullptr);
    ok_view->Frame()->setGeometry(10, 10, 420, 300);
    lost_view->Frame()->setGeometry(450, 10, 420, 300);
    vqxw::send_message(ok_view, vqxw::WM_DATA_CHANGED);
    vqxw::send_message(lost_view, vqxw::WM_DATA_CHANGED);
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return ok_view->isVisible() && lost_view->isVisible(); }));

    const QImage shot = vqxc_test::picture_grab_screen("k480_zt652_view.png");
    ASSERT_FALSE(shot.isNull());
    const auto cell_rect = [](CStaticTextDisplay *cell) {
        return QRect(cell->mapToGlobal(QPoint(0, 0)), cell->size());
    };
    const auto yellow = [](QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 80; };
    const auto dark = [](QColor c) { return c.red() < 80 && c.green() < 80 && c.blue() < 80; };
    for (int id = 1640; id <= 1645; ++id) {
        // The serial number in the default colours, the values yellow on black.
        if (id == 1640)
            EXPECT_GT(vqxc_test::picture_count(shot, cell_rect(ok_view->Cell(id)), dark), 10);
        else
            EXPECT_GT(vqxc_test::picture_count(shot, cell_rect(ok_view->Cell(id)), yellow), 10)
                << id;
        EXPECT_EQ(vqxc_test::picture_count(shot, cell_rect(lost_view->Cell(id)), yellow), 0) << id;
        EXPECT_EQ(vqxc_test::picture_count(shot, cell_rect(lost_view->Cell(id)), dark), 0) << id;
    }
    EXPECT_EQ(ok_view->Frame()->StatusLineText(), QStringLiteral("Połączenie: OK"));
    EXPECT_TRUE(lost_view->Frame()->StatusLineError());
}

namespace {

// Every member the demo simulator has, one device each ("demo:" paths); the plain K480, the
// ZT952 and the ZT318 have no simulator and stand on ports that do not exist.
bool k480_simulated(int type) { return type != 3 && type != 36 && type != 118; }

class K480EveryMember : public k480_engine_base<K480EveryMember> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        int n = 0;
        for (const k480_member_t *m = K480Members(); m->type != 0; ++m) {
            const std::string node = "device/" + std::to_string(++n);
            const std::string path = k480_simulated(m->type)
                                         ? "demo:m" + std::to_string(n)
                                         : "serial:/dev/vqx-no-such-port-m" + std::to_string(n);
            o.rows.push_back({node, "type", DeviceFactoryRow(m->type).model});
            o.rows.push_back({node, "name", std::string("Czujnik ") + std::to_string(m->type)});
            o.rows.push_back({node, "id", std::to_string(n)});
            o.rows.push_back({node, "path", path});
        }
        return o;
    }

protected:
    K480EveryMember() : k480_engine_base("k480-members-")
    {
        // Every member's template, with a view of the tests as its factory.
        for (const k480_member_t *m = K480Members(); m->type != 0; ++m)
            add_template(m->view_class, [](CDocDevice &doc) -> CViewDeviceData * {
                return new CViewDeviceData(doc, 225);
            });
        vqxw::doc_template_registry none;
        DeviceRegisterK480(none);
    }
};

} // namespace

// Each member's type code gets the class of its factory row, and command 1 opens a document
// of the member's own data-view template; the simulated members give readings whose texts
// have no "?".
TEST_F(K480EveryMember, ClassAndDataView)
{
    ASSERT_TRUE(connect()->IsConnected());
    int n = 0;
    for (const k480_member_t *m = K480Members(); m->type != 0; ++m) {
        auto *device = dynamic_cast<CDeviceK480 *>(FindDevice(*site_, ++n, false));
        ASSERT_NE(device, nullptr) << m->type;
        const std::string device_class = DeviceFactoryRow(m->type).class_name;
        // The mangled name ends with the class's own (and an "E" after a namespace).
        const std::string mangled = typeid(*device).name();
        EXPECT_TRUE(mangled.ends_with(device_class) || mangled.ends_with(device_class + "E"))
            << device_class << " " << mangled;
        EXPECT_EQ(&device->Member(), m);
        vqxw::doc_template *tpl = docs_.find_template(QString::fromLatin1(m->view_class));
        ASSERT_NE(tpl, nullptr);
        EXPECT_TRUE(device->IsCommandEnabled(DEVICE_CMD_DATA, 0)) << m->type;
        device->ExecuteCommand(DEVICE_CMD_DATA, 0, 0);
        ASSERT_EQ(tpl->documents().size(), 1u) << m->view_class;
        EXPECT_EQ(tpl->documents().front()->path_name(), QStringLiteral("1:%1").arg(n));
        if (!k480_simulated(m->type))
            continue;
        ASSERT_TRUE(vqx_test::wait_until([&] { return device->GetState().code == DEVICE_STATE_OK; }))
            << m->type;
        k480_data_t reading{};
        ASSERT_TRUE(vqx_test::wait_until([&] {
            device->Lock();
            vqxc::device *d = device->LibraryDevice();
            const bool ok = d->record() != nullptr && d->record_size() >= sizeof reading;
            if (ok)
                std::memcpy(&reading, d->record(), sizeof reading);
            device->Unlock();
            return ok && reading.kind >= K480_KIND_FIRST;
        })) << m->type;
        QString text;
        EXPECT_TRUE(FormatK480Reading(&reading, text, nullptr, site_.get()));
        EXPECT_FALSE(text.contains(QLatin1Char('?'))) << m->type << ": " << text.toStdString();
    }
}
