// The CARGO-LOGGER class over records of the shared codec on an offline site and a cache the
// database layer writes in the test: the terminals' names, contact ages, remarks and images, the
// command table with the recent shipments' groups, the shipments' query (the cargo-name filter
// matched as a value), the captions, the removal's question and request, and the worker
// refreshing while the user-interface thread selects terminals and takes tables.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/list.h"
#include "controls/client_config.h"
#include "controls/format.h"
#include "loggers/loggers_string_ids.h"
#include "device/tests/device_test_support.h"
#include "loggers/cargo_logger_device.h"
#include "records/receiver_record.h"
#include "ui/message_box.h"
#include "logdata/tests/logdata_test_files.h"
#include "info_pack_records.h"
#include "vqx_test.h"

namespace {

constexpr uint32_t kCargoNow = 1790000000;

// A terminal's 248-byte unit.
struct cargot_unit {
    uint8_t u[VQXC_CARGO_UNIT_SIZE] = {};
    explicit cargot_unit(uint32_t serial, const char *name = "")
    {
        put32(VQXC_CARGO_U_SERIAL, serial);
        std::strncpy(reinterpret_cast<char *>(u + VQXC_CARGO_U_NAME), name, 69);
        u[VQXC_CARGO_U_FIRMWARE] = 1;
        u[VQXC_CARGO_U_FIRMWARE + 1] = 3;
        u[VQXC_CARGO_U_FIRMWARE + 2] = 16;
        u[VQXC_CARGO_U_CONTACT_VALID] = 1;
        put32(VQXC_CARGO_U_LAST_CONTACT, kCargoNow - 30);
    }
    void put32(int at, uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            u[at + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    cargo_terminal_t terminal() const { return CargoTerminalOf(u); }
};

void cargot_publish(vqxc::device *device, const std::vector<cargot_unit> &units,
                    uint32_t revision, int32_t state = 0)
{
    vqxc_receiver_data_t data{};
    list_init(&data.units, true);
    for (const cargot_unit &c : units) {
        auto *copy = static_cast<uint8_t *>(std::malloc(VQXC_CARGO_UNIT_SIZE));
        std::memcpy(copy, c.u, VQXC_CARGO_UNIT_SIZE);
        list_append(&data.units, copy);
    }
    data.list_revision = revision;
    data.revision2 = 1;
    data.pack_revision = revision;
    data.now = kCargoNow;
    device_test::record(device, data, state);
    vqxc_receiver_data_free(&data);
}

using cargot_device = device_test::wire_scripted<CDeviceCargoLogger>;

std::vector<int> cargot_commands(const CDeviceCargoLogger &device)
{
    std::vector<int> out;
    for (const site_command_row_t *r = device.GetCommandTable();
         r->command != SITE_COMMAND_TABLE_END; ++r)
        out.push_back(r->command);
    return out;
}

// A cache file with the device's shipments: pack i (1-based) from now - i hours, its cargo
// name, sensor serial and start time as entries.
struct cargot_cache {
    vqx_test::temp_dir dir{"cargo-"};
    vqxdb_t db{};
    explicit cargot_cache(const std::vector<std::string> &cargo_names,
                          const char *table = "Zaklad/PCARGO-LOGGER")
    {
        const std::string file = (dir.path() / "cache.fdb").string();
        EXPECT_TRUE(logdata_test::make_file(file, {{1700000000, 1}}, {}, {}));
        EXPECT_TRUE(logdata_test::open_file(&db, file));
        std::vector<std::vector<uint8_t>> packs, entries;
        for (size_t i = 0; i < cargo_names.size(); ++i) {
            const int32_t id = static_cast<int32_t>(i + 1);
            const int32_t from = static_cast<int32_t>(kCargoNow - 3600 * (i + 1));
            packs.push_back(clientwin_test::info_pack_record(id, 1, from, from + 1800));
            entries.push_back(clientwin_test::info_pack_entry_record(
                from, id, "cargo_name", cargo_names[i].c_str()));
            entries.push_back(clientwin_test::info_pack_entry_record(
                from + 1, id, "dev_sn1", (" " + std::to_string(700 + id) + " ").c_str()));
            entries.push_back(clientwin_test::info_pack_entry_record(
                from + 2, id, "time_from", std::to_string(from).c_str()));
        }
        EXPECT_TRUE(logdata_test::append(&db, VQXDB_TYPE_INFO_PACK, table, nullptr, packs));
        EXPECT_TRUE(logdata_test::append(&db, VQXDB_TYPE_PACK, table, nullptr, entries));
    }
    ~cargot_cache()
    {
        db.update_pending = 0;
        EXPECT_EQ(vqxdb_close(&db), 0);
    }
};

void cargot_use(CDeviceCargoLogger &device, cargot_cache &cache)
{
    device.clock = [] { return int64_t(kCargoNow); };
    device.cache_source = [&cache] { return &cache.db; };
}

std::vector<uint32_t> cargot_ids(const std::vector<cargo_shipment_t> &shipments)
{
    std::vector<uint32_t> out;
    for (const cargo_shipment_t &s : shipments)
        out.push_back(s.id);
    return out;
}

} // namespace

// Names, ages at the boundaries, remarks (the unsupported one alone), images.
TEST(CargoLoggerDevice, TerminalTexts)
{
    device_test::offline_site<> s({{1, "CARGO-LOGGER"}});
    cargot_device device(s.library[1], &s.site);
    cargot_publish(s.library[1], {cargot_unit(11, "Auto 1"), cargot_unit(12)}, 1);
    EXPECT_EQ(device.GetTerminalName(nullptr, 11).toStdString(), "Auto 1");
    EXPECT_EQ(device.GetTerminalName(nullptr, 12).toStdString(), "CARGO-LOGGER nr 12");
    EXPECT_EQ(device.GetTerminalName(nullptr, 13).toStdString(), "???");
    QString param;
    device.GetAlarmParamText(11, param);
    EXPECT_EQ(param.toStdString(), "Auto 1");

    const struct {
        int64_t before_now;
        const char *age;
    } ages[] = {{59, "<1 min"}, {60, "1 min"},   {7199, "2 h"}, {7198, "119 min"},
                {172799, "2 d"}, {172798, "47 h"}, {-100, "<1 min"}};
    for (const auto &c : ages) {
        cargot_unit u(11);
        u.put32(VQXC_CARGO_U_LAST_CONTACT, static_cast<uint32_t>(kCargoNow - c.before_now));
        EXPECT_EQ(CargoContactAge(kCargoNow, u.terminal()).toStdString(), c.age) << c.before_now;
    }
    cargot_unit never(11);
    never.put32(VQXC_CARGO_U_LAST_CONTACT, 0);
    EXPECT_TRUE(CargoContactAge(kCargoNow, never.terminal()).isEmpty());

    // The decimal comma for the remarks below, the client's own choice back at the end (the
    // suites after this one format with it).
    struct separator_back {
        char saved = GetClientConfig()->m_decSeparatorOption;
        ~separator_back() { GetClientConfig()->SetDecimalSeparator(saved); }
    } separator;
    GetClientConfig()->SetDecimalSeparator(',');
    const struct {
        const char *what;
        std::function<void(cargot_unit &)> change;
        const char *remarks;
        bool error;
    } remarks[] = {
        {"in order", [](cargot_unit &) {}, "", false},
        {"unsupported, other flags too",
         [](cargot_unit &u) {
             u.u[VQXC_CARGO_U_UNSUPPORTED] = 1;
             u.u[VQXC_CARGO_U_CLOCK_NOT_SET] = 1;
         },
         "Nieobsługiwana wersja oprogramowania urządzenia. Należy sprawdzić nowszą wersję "
         "programu VQX",
         true},
        {"reading, no total", [](cargot_unit &u) { u.u[VQXC_CARGO_U_READING] = 1; },
         "Trwa odczyt raportów.", false},
        {"reading 2000 of 3000",
         [](cargot_unit &u) {
             u.u[VQXC_CARGO_U_READING] = 1;
             u.put32(VQXC_CARGO_U_REMAINING, 1000);
             u.put32(VQXC_CARGO_U_TOTAL, 3000);
         },
         "Trwa odczyt raportów (66,6%).", false},
        {"memory error and clock",
         [](cargot_unit &u) {
             u.u[VQXC_CARGO_U_ERROR] = 1;
             u.u[VQXC_CARGO_U_CLOCK_NOT_SET] = 1;
         },
         "Błąd odczytu pamięci.\r\nNależy ustawić zegar w systemie Android.", true},
        {"server data error", [](cargot_unit &u) { u.u[VQXC_CARGO_U_ERROR] = 2; },
         "Błąd ustawienia danych serwera.", true},
        {"software 1.3.15", [](cargot_unit &u) { u.u[VQXC_CARGO_U_FIRMWARE + 2] = 15; },
         "Należy zaktualizować oprogramowanie Cargo-Logger.", true},
    };
    for (const auto &c : remarks) {
        cargot_unit u(11);
        c.change(u);
        const cargo_terminal_t t = u.terminal();
        QString text;
        bool error = !c.error;
        const int n = device.GetTerminalRemarks(&t, &text, &error);
        EXPECT_EQ(text.toStdString(), c.remarks) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(n, text.isEmpty() ? 0 : static_cast<int>(text.count(QStringLiteral("\r\n")) + 1))
            << c.what;
        EXPECT_EQ(device.GetTerminalImage(&t), c.error ? 1 : 0) << c.what;
    }
    // The software's age and the unsupported flag count only while the device works.
    cargot_publish(s.library[1], {cargot_unit(11)}, 1, 3);
    cargot_unit old(11);
    old.u[VQXC_CARGO_U_FIRMWARE + 2] = 15;
    old.u[VQXC_CARGO_U_UNSUPPORTED] = 1;
    const cargo_terminal_t t = old.terminal();
    EXPECT_FALSE(device.NeedsSoftwareUpdate(&t));
    EXPECT_FALSE(device.IsTerminalUnsupported(&t));
    EXPECT_EQ(device.GetTerminalImage(nullptr), 1);
}

// The table without shipments; with twelve, each group lists the first ten in the query's
// order and the selected shipment becomes the first one; a new list revision builds it again.
TEST(CargoLoggerDevice, CommandTableWithShipments)
{
    device_test::offline_site<> s({{1, "CARGO-LOGGER"}});
    cargot_device device(s.library[1], &s.site);
    cargot_publish(s.library[1], {cargot_unit(21, "Auto")}, 1);
    {
        cargot_cache empty({});
        cargot_use(device, empty);
        EXPECT_EQ(cargot_commands(device), (std::vector<int>{7801, 7802, 4, 6, 7, 0, 7804}));
        EXPECT_EQ(device.GetSelectedTerminal(), 21u);
        EXPECT_EQ(device.GetSelectedShipment(), 0u);
        device.cache_source = {};
    }
    std::vector<std::string> names;
    for (int i = 1; i <= 12; ++i)
        names.push_back("Towar " + std::to_string(i));
    cargot_cache cache(names);
    cargot_use(device, cache);
    cargot_publish(s.library[1], {cargot_unit(21, "Auto")}, 2);
    std::shared_ptr<const CDeviceCargoLogger::command_table_t> table = device.SharedCommandTable();
    ASSERT_EQ(table->size(), 5u + 1u + 2u * 11u + 2u + 1u);
    const auto &rows = *table;
    EXPECT_EQ(rows[5].command, 0);
    EXPECT_EQ(rows[6].command, CARGO_CMD_OPEN_SHIPMENT);
    EXPECT_EQ(rows[6].variant, -1);
    EXPECT_EQ(rows[6].caption_id, static_cast<int>(vqxw::IDS_CARGO_POPUP_SHIPMENTS));
    EXPECT_EQ(rows[17].command, CARGO_CMD_SHIPMENT_PDF);
    EXPECT_EQ(rows[17].variant, -1);
    const std::vector<uint32_t> packs = cargot_ids(
        device.OpenInfoPacks(kCargoNow - CARGO_WINDOW_BEFORE, kCargoNow + CARGO_WINDOW_AFTER, ""));
    ASSERT_EQ(packs.size(), 12u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(rows[7 + i].variant, i + 1);
        EXPECT_EQ(rows[7 + i].caption_id, SITE_CAPTION_DEVICE);
        EXPECT_EQ(static_cast<uint32_t>(rows[7 + i].argument), packs[i]);
        EXPECT_EQ(rows[18 + i].argument, rows[7 + i].argument);
    }
    EXPECT_EQ(rows[28].command, 0);
    EXPECT_EQ(rows[29].command, CARGO_CMD_DELETE);
    EXPECT_EQ(device.GetSelectedShipment(), packs[0]);
    // An entry's caption: the start, the cargo and the serial trimmed.
    std::string start;
    FormatDateTimeNoSeconds(start, kCargoNow - 3600);
    EXPECT_EQ(device.GetCommandCaption(CARGO_CMD_OPEN_SHIPMENT, 1).toStdString(),
              start + " Przesyłka: Towar 1, Numer seryjny: 701");
    EXPECT_EQ(device.FormatShipmentCaption(99).toStdString(), "");
}

// The cargo-name filter is a value of the query: a quote or a percent sign matches itself only,
// letters in any case; outside the seven-day window nothing.
TEST(CargoLoggerDevice, ShipmentFilterMatchesLiterally)
{
    device_test::offline_site<> s({{1, "CARGO-LOGGER"}});
    cargot_device device(s.library[1], &s.site);
    cargot_publish(s.library[1], {cargot_unit(21)}, 1);
    cargot_cache cache({"O'Brien", "100% bawełna", "Banany", "x' OR '1'='1"});
    cargot_use(device, cache);
    const int32_t from = kCargoNow - CARGO_WINDOW_BEFORE, to = kCargoNow + CARGO_WINDOW_AFTER;
    const struct {
        const char *filter;
        std::vector<uint32_t> ids;
    } cases[] = {
        {"", {1, 2, 3, 4}},   {"'", {1, 4}},       {"%", {2}},
        {"BANANY", {3}},      {"o'b", {1}},        {"' OR '1'='1", {4}},
        {"%bawe", {}},        {"_", {}},
    };
    for (const auto &c : cases) {
        std::vector<uint32_t> ids = cargot_ids(device.OpenInfoPacks(from, to, c.filter));
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, c.ids) << c.filter;
    }
    // The window: packs of more than seven days ago are not in it.
    EXPECT_TRUE(device.OpenInfoPacks(kCargoNow - 20 * 86400, kCargoNow - 10 * 86400, "").empty());
}

// The removal asks with the terminal's name; No sends nothing, and neither does Yes while the
// site cannot grant the exclusive access (a site without a server).
TEST(CargoLoggerDevice, RemovalOfTheSelectedTerminal)
{
    device_test::offline_site<> s({{1, "CARGO-LOGGER"}});
    cargot_device device(s.library[1], &s.site);
    cargot_publish(s.library[1], {cargot_unit(0x01020304, "Naczepa")}, 1);
    EXPECT_EQ(device.ExecuteCommand(CARGO_CMD_DELETE, 0, 0), 0); // none selected
    EXPECT_TRUE(device.sent.empty());
    device.SelectTerminal(0x01020304, false);
    for (int answer : {vqxw::IDNO, vqxw::IDYES}) {
        vqxw::message_box_script boxes({answer, vqxw::IDOK});
        EXPECT_EQ(device.ExecuteCommand(CARGO_CMD_DELETE, 0, 0), 0);
        ASSERT_FALSE(boxes.boxes().empty());
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(),
                  "Na pewno usunąć z listry urządzenie: Naczepa?");
        EXPECT_TRUE(device.sent.empty());
    }
}

// The worker refreshes while the user-interface thread selects terminals and takes tables; a
// table taken stays whole after the device is gone.
TEST(CargoLoggerDevice, WorkerRefreshesBesideTheUserInterface)
{
    device_test::offline_site<> s({{1, "CARGO-LOGGER"}});
    cargot_cache cache({"A", "B", "C"});
    std::shared_ptr<const CDeviceCargoLogger::command_table_t> kept;
    {
        auto device = std::make_unique<CDeviceCargoLogger>(s.library[1], &s.site);
        cargot_use(*device, cache);
        cargot_publish(s.library[1], {cargot_unit(31), cargot_unit(32)}, 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int i = 0; i < 200 && std::chrono::steady_clock::now() < deadline; ++i) {
            device->SelectTerminal(i % 2 == 0 ? 31 : 32, true);
            kept = device->SharedCommandTable();
            EXPECT_GE(kept->size(), 8u);
            QCoreApplication::processEvents();
        }
        // At least one pass of the worker, its table taken on this thread.
        for (int i = 0; i < 100000 && device->WorkerPasses() == 0 &&
                        std::chrono::steady_clock::now() < deadline;
             ++i) {
            device->ScheduleRefresh();
            QCoreApplication::processEvents();
            std::this_thread::yield();
        }
        EXPECT_GT(device->WorkerPasses(), 0u);
        QCoreApplication::processEvents();
        kept = device->SharedCommandTable();
    }
    QCoreApplication::processEvents();
    ASSERT_EQ(kept->size(), 5u + 1u + 2u * 4u + 2u + 1u);
    EXPECT_EQ(kept->back().command, SITE_COMMAND_TABLE_END);
}

// ---- the shipments view ----

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>

#include "controls/report_ctrl.h"
#include "device/device_document.h"
#include "loggers/view_cargo_shipments.h"
#include "site/site_documents.h"
#include "ui/doc_template.h"
#include "ui/message.h"

namespace {

struct cargov_bench {
    cargov_bench()
    {
        LoggersRegisterCargo();
        site.site.SetId(7);
        site.site.Menu()->CreateDevices();
        sites = {&site.site};
        SiteDocumentsSetSites([] { return sites; });
        area.resize(1100, 500);
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewCargoLoggerData");
        template_ = docs.add(std::move(tpl));
        LoggersRegisterCargoViews(docs, [this] { return &area; });
    }
    ~cargov_bench()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
    }
    CDeviceCargoLogger *device()
    {
        return dynamic_cast<CDeviceCargoLogger *>(FindDevice(site.site, 1, false));
    }
    CViewCargoLoggerData *open(cargot_cache &cache)
    {
        CDeviceCargoLogger *d = device();
        if (d == nullptr)
            return nullptr;
        cargot_use(*d, cache);
        vqxw::document *doc = docs.open_document(template_, QStringLiteral("7:1"));
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        auto *view = dynamic_cast<CViewCargoLoggerData *>(doc->views().front());
        if (view != nullptr)
            view->clock = [] { return int64_t(kCargoNow); };
        return view;
    }
    void show(CViewCargoLoggerData *view, uint32_t pack_revision)
    {
        cargot_publish(site.library[1], {cargot_unit(41, "Auto")}, pack_revision);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }
    device_test::offline_site<> site{{{1, "CARGO-LOGGER"}}};
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    vqxw::doc_template *template_ = nullptr;
};

std::vector<std::string> cargov_column(const CReportCtrl *list, int column)
{
    std::vector<std::string> out;
    for (int i = 0; i < list->GetItemCount(); ++i)
        out.push_back(list->GetItemText(i, column));
    std::sort(out.begin(), out.end());
    return out;
}

// A shipment's entries in the cache: its variable with n comments in its period.
void cargov_add_shipment(cargot_cache &cache, int32_t id, const char *name, int32_t from,
                         int32_t to, const char *variable, int comments)
{
    const char *table = "Zaklad/PCARGO-LOGGER";
    EXPECT_TRUE(logdata_test::append(&cache.db, VQXDB_TYPE_INFO_PACK, table, nullptr,
                                     {clientwin_test::info_pack_record(id, 1, from, to)}));
    std::vector<std::vector<uint8_t>> entries;
    if (name != nullptr)
        entries.push_back(clientwin_test::info_pack_entry_record(from, id, "cargo_name", name));
    entries.push_back(clientwin_test::info_pack_entry_record(from, id, "time_from",
                                                             std::to_string(from).c_str()));
    entries.push_back(
        clientwin_test::info_pack_entry_record(from, id, "time_to", std::to_string(to).c_str()));
    entries.push_back(clientwin_test::info_pack_entry_record(from, id, "interval", "5"));
    entries.push_back(clientwin_test::info_pack_entry_record(from, id, "input_var1", variable));
    EXPECT_TRUE(logdata_test::append(&cache.db, VQXDB_TYPE_PACK, table, nullptr, entries));
    std::vector<std::vector<uint8_t>> texts;
    for (int i = 0; i < comments; ++i)
        texts.push_back(logdata_test::text_record(from + 60 * (i + 1),
                                                  ("uwaga " + std::to_string(i + 1)).c_str()));
    if (!texts.empty()) {
        EXPECT_TRUE(logdata_test::append(&cache.db, VQXDB_TYPE_TEXT, variable, nullptr, texts));
    }
}

} // namespace

// The seven-day window, the cargo-name filter with a quote and a percent sign matching
// themselves, "?" for a shipment without a name, the comments with 22 and 23 entries and the
// selection falling back to the first row.
TEST(CargoShipmentsView, SeededCache)
{
    cargov_bench bench;
    cargot_cache cache({"O'Brien", "100% bawełna", "Banany"});
    const int32_t h = 3600;
    cargov_add_shipment(cache, 10, nullptr, kCargoNow - 10 * h, kCargoNow - 9 * h, "Zaklad/k22", 22);
    cargov_add_shipment(cache, 11, "Kiwi", kCargoNow - 12 * h, kCargoNow - 11 * h, "Zaklad/k23", 23);
    cargov_add_shipment(cache, 12, "Stare", kCargoNow - 8 * 24 * h, kCargoNow - 8 * 24 * h + h,
                        "Zaklad/old", 0);
    CViewCargoLoggerData *view = bench.open(cache);
    ASSERT_NE(view, nullptr);
    bench.show(view, 1);
    CReportCtrl *list = view->List();
    EXPECT_EQ(cargov_column(list, 0),
              (std::vector<std::string>{"100% bawełna", "?", "Banany", "Kiwi", "O'Brien"}));
    // Comments: 22 all shown, no mark; 23 the first 22 and the mark.
    for (int i = 0; i < list->GetItemCount(); ++i) {
        const std::string comments = list->GetItemText(i, 5);
        const intptr_t id = list->GetItemData(i);
        if (id != 10 && id != 11)
            continue;
        const QString text = QString::fromStdString(comments);
        EXPECT_EQ(text.count(QStringLiteral("   \r\n")), 21) << id;
        EXPECT_TRUE(text.contains(QStringLiteral(": uwaga 22"))) << id;
        EXPECT_FALSE(text.contains(QStringLiteral("uwaga 23"))) << id;
        EXPECT_EQ(text.endsWith(QStringLiteral(" ...")), id == 11) << id;
    }
    // The device's selected shipment is a row's; the status line names it.
    CDeviceCargoLogger *device = bench.device();
    ASSERT_NE(device->GetSelectedShipment(), 0u);
    EXPECT_TRUE(view->StatusLine()->text().startsWith(QStringLiteral("Wybrana przesyłka: ")));

    const struct {
        const char *typed;
        std::vector<std::string> names;
    } filters[] = {
        {"'", {"O'Brien"}},
        {"%", {"100% bawełna"}},
        {" an", {"Banany"}},
        {"_", {}},
        {"", {"100% bawełna", "?", "Banany", "Kiwi", "O'Brien"}},
    };
    for (const auto &f : filters) {
        view->FilterEdit()->setText(QString::fromUtf8(f.typed));
        view->OnFilterTimer();
        EXPECT_EQ(cargov_column(list, 0), f.names) << f.typed;
    }
    // The selected shipment leaves the list: the first row becomes the device's selection.
    view->FilterEdit()->setText(QStringLiteral("kiwi"));
    device->SetSelectedShipment(1);
    view->OnFilterTimer();
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(device->GetSelectedShipment(), 11u);
    EXPECT_EQ(view->StatusLine()->text().toStdString(), "Wybrana przesyłka: Kiwi");
}

// ---- under Xvfb ----

#include <QApplication>
#include <QPalette>

#include "controls/child_frame.h"
#include "picture_support.h"

namespace {
class CargoShipmentsPicture : public ::testing::Test {};
}

// The shipments view over the seeded cache: the selected shipment's row in the selection
// colour, the others not; the comments take the rest of the width; the status line names it.
TEST_F(CargoShipmentsPicture, SelectedShipment)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    cargov_bench bench;
    bench.area.setGeometry(0, 0, 1150, 460);
    bench.area.show();
    cargot_cache cache({"Banany", "Kiwi", "Jabłka"});
    cargov_add_shipment(cache, 10, "Pomarańcze", kCargoNow - 20 * 3600, kCargoNow - 19 * 3600,
                        "Zaklad/t1", 3);
    CViewCargoLoggerData *view = bench.open(cache);
    ASSERT_NE(view, nullptr);
    view->Frame()->setGeometry(5, 5, 1120, 420);
    bench.device()->SetSelectedShipment(2);
    bench.show(view, 1);
    CReportCtrl *list = view->List();
    list->setFocus();
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible() && list->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("cargo_shipments.png");
    ASSERT_FALSE(shot.isNull());
    // The selection is drawn in the list's selection colour (with or without the focus): the
    // chosen row's cell is not white, the others' are.
    const auto white = [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 255, 255), 4); };
    const auto selected = [&](QColor c) { return !white(c); };
    const auto cell = [&](int item) {
        QRect r = list->GetSubItemRect(item, 3, 0); // the end time: empty for these shipments
        r.translate(list->viewport()->mapToGlobal(QPoint(0, 0)));
        return r.adjusted(3, 2, -3, -2);
    };
    int chosen = -1, other = -1;
    for (int i = 0; i < list->GetItemCount(); ++i) {
        if (list->GetItemData(i) == 2)
            chosen = i;
        if (list->GetItemData(i) == 1)
            other = i;
    }
    ASSERT_GE(chosen, 0);
    ASSERT_GE(other, 0);
    const QRect r = cell(chosen);
    ASSERT_GT(r.width() * r.height(), 50);
    EXPECT_GT(vqxc_test::picture_count(shot, r, selected), r.width() * r.height() / 2);
    EXPECT_EQ(vqxc_test::picture_count(shot, cell(other), selected), 0);
    EXPECT_EQ(view->StatusLine()->text().toStdString(), "Wybrana przesyłka: Kiwi");
    EXPECT_GT(list->GetColumnWidth(5), 400);
}
