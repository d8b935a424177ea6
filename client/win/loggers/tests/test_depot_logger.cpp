// The DEPOT-LOGGER class and its data view over records of the shared codec on an offline
// site: input names, the alarm table of the enabled inputs (remembered pairs listed once and
// dropped when their input is back), the contact and remark texts, the state image, the data
// tables, and the view's lines, values, alarm colours and remarks.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>

#include <cstring>
#include <string>
#include <vector>

#include "controls/client_config.h"
#include "common/convert.h"
#include "controls/format.h"
#include "controls/value_cell.h"
#include "device/device_document.h"
#include "device/device_factory.h"
#include "device/tests/device_test_support.h"
#include "loggers/depot_logger_device.h"
#include "loggers/view_depot_logger_data.h"
#include "records/depot_logger_record.h"
#include "site/site_documents.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message.h"

namespace {

// A record of a communicating logger (serial 5001) with the inputs given (kind per input,
// switched on), its server time and last contact 100 s before it.
struct depott_record {
    vqxc_depot_data_t r{};
    depott_record()
    {
        put32(VQXC_DEPOT_SERIAL, 5001);
        r.block[VQXC_DEPOT_LINK_STATE] = DEPOT_LINK_COMMUNICATING;
        put32(VQXC_DEPOT_NOW, 1790000000);
        put32(VQXC_DEPOT_LAST_CONTACT, 1790000000 - 100);
        put16(VQXC_DEPOT_REPORT + VQXC_DEPOT_R_INTERVAL, 300);
        put32(VQXC_DEPOT_ALARM_REVISION, 1);
        put32(VQXC_DEPOT_CONFIG_REVISION, 1);
    }
    depott_record &input(int i, uint8_t kind, bool on = true)
    {
        r.block[VQXC_DEPOT_KIND + i] = kind;
        r.block[VQXC_DEPOT_ENABLED + i] = on ? 1 : 0;
        return *this;
    }
    depott_record &value(int i, int16_t v)
    {
        put16(VQXC_DEPOT_REPORT + VQXC_DEPOT_R_VALUE + 2 * i, static_cast<uint16_t>(v));
        return *this;
    }
    depott_record &flag(int report_offset, int i)
    {
        r.block[VQXC_DEPOT_REPORT + report_offset + i] = 1;
        return *this;
    }
    depott_record &sensor_name(int s, const char *name)
    {
        std::strcpy(reinterpret_cast<char *>(r.block + VQXC_DEPOT_SENSOR_NAMES + 64 * s), name);
        r.block[VQXC_DEPOT_NAMES_READ] = 1;
        return *this;
    }
    void put32(int at, uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            r.block[at + k] = static_cast<uint8_t>(v >> (8 * k));
    }
    void put16(int at, uint16_t v)
    {
        r.block[at] = static_cast<uint8_t>(v);
        r.block[at + 1] = static_cast<uint8_t>(v >> 8);
    }
};

std::vector<std::string> depott_alarms(const CDeviceDepotLogger &device)
{
    std::vector<std::string> out;
    for (const device_alarm_entry_t *e = device.GetAlarmTable(); e->id != DEVICE_ALARM_END; ++e)
        out.push_back(std::to_string(e->id) + "/" + std::to_string(e->param) + ":" +
                      (e->caption != 0 ? CDeviceGeneric::GetAlarmEntryText(e).toStdString()
                                       : std::string(e->text)));
    return out;
}

} // namespace

// Names per kind group within the input's sensor: the short, the long one with the sensor, a
// named sensor, a kind outside the table.
TEST(DepotLoggerDevice, InputNames)
{
    depott_record d;
    d.input(0, 1).input(1, 3).input(2, 1).input(6, 4).input(7, 5).input(8, 10).input(9, 42);
    d.input(12, 2);
    struct name_case {
        int input;
        bool with_logger, short_form, lower;
        const char *name;
    };
    const name_case cases[] = {
        {0, false, true, false, "T1"},
        {1, false, true, false, "RH"},
        {2, false, true, false, "T2"},
        {0, true, false, false, "Rejestrator 0 - temperatura1"},
        {1, true, false, false, "Rejestrator 0 - wilgotność"},
        {0, false, false, false, "Temperatura1"},
        {0, false, false, true, "temperatura1"},
        {7, false, true, false, "P2"},          // pressures 4 and 5 count together
        {8, false, false, false, "Drzwi"},      // one door input: no ordinal
        {9, false, false, false, "wejście10"},  // an unknown kind: the input's number
        {12, true, true, false, "Rejestrator 2 - t"}, // a sensor's only temperature
    };
    for (const name_case &c : cases)
        EXPECT_EQ(DepotInputName(d.r, c.input, c.with_logger, c.short_form, c.lower).toStdString(),
                  c.name)
            << c.input;
    d.sensor_name(1, "Chłodnia  ");
    EXPECT_EQ(DepotInputName(d.r, 6, true, false, false).toStdString(), "Chłodnia - ciśnienie1");
}

// Two rows per enabled input, however many there are (input 89 gives 90 and 180); an alarm asked
// about that the table does not hold is listed once and dropped when its input is back.
TEST(DepotLoggerDevice, AlarmTableOfEnabledInputs)
{
    device_test::offline_site<> s({{1, "DEPOT-LOGGER"}});
    CDeviceDepotLogger device(s.library[1], &s.site);
    depott_record d;
    d.input(0, 1).input(1, 3, false).input(89, 8);
    device_test::record(s.library[1], d.r);
    EXPECT_EQ(depott_alarms(device),
              (std::vector<std::string>{
                  "1/5001:Rejestrator 0 - temperatura: próg dolny",
                  "91/5001:Rejestrator 0 - temperatura: próg górny",
                  "90/5001:Rejestrator 14 - prędkość wiatru: próg dolny",
                  "180/5001:Rejestrator 14 - prędkość wiatru: próg górny",
              }));
    int id = 91;
    ASSERT_NE(device.GetAlarmDescriptor(0, 5001, &id), nullptr);
    EXPECT_EQ(device.GetAlarmDescriptor(0, 5001, &id)->id, 91);
    // Input 1 is off: its alarm is remembered once, however often it is asked for.
    id = 2;
    for (int i = 0; i < 3; ++i)
        device.GetAlarmDescriptor(0, 5001, &id);
    id = 7;
    device.GetAlarmDescriptor(0, 77, &id);
    EXPECT_EQ(device.RememberedAlarms(),
              (std::vector<std::pair<uint16_t, int32_t>>{{2, 5001}, {7, 77}}));
    std::vector<std::string> table = depott_alarms(device);
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[4], "2/5001:Nr 5001: brak urządzenia");
    EXPECT_EQ(table[5], "7/77:Nr 77: brak urządzenia");
    // Input 1 back: its own rows, the pair dropped.
    d.input(1, 3);
    d.put32(VQXC_DEPOT_ALARM_REVISION, 2);
    device_test::record(s.library[1], d.r);
    table = depott_alarms(device);
    EXPECT_EQ(table.size(), 7u);
    EXPECT_EQ(table[2], "2/5001:Rejestrator 0 - wilgotność: próg dolny");
    EXPECT_EQ(device.RememberedAlarms(), (std::vector<std::pair<uint16_t, int32_t>>{{7, 77}}));
}

// The age since the previous contact and the time to the next one at the interval's boundaries.
TEST(DepotLoggerDevice, ContactText)
{
    struct contact_case {
        int64_t age_before_now; // the last contact this far before the server's time
        uint16_t interval;
        const char *text;
    };
    const contact_case cases[] = {
        {289, 300, "poprzednie 4 min, następne <20 s"},
        {304, 300, "poprzednie 5 min, następne ?"},  // r = -5
        {303, 300, "poprzednie 5 min, następne <10 s"}, // r = -4
        {59, 300, "poprzednie <1 min, następne 4 min"},
        {60, 7300, "poprzednie 1 min, następne 2 h"},
        {7199, 300, "poprzednie 2 h, następne ?"},
        {-50, 300, "poprzednie <1 min, następne 4 min"}, // a contact in the future
    };
    for (const contact_case &c : cases) {
        depott_record d;
        d.put16(VQXC_DEPOT_REPORT + VQXC_DEPOT_R_INTERVAL, c.interval);
        d.put32(VQXC_DEPOT_LAST_CONTACT, static_cast<uint32_t>(1790000000 - c.age_before_now));
        EXPECT_EQ(DepotContactText(&d.r).toStdString(), c.text) << c.age_before_now;
    }
    depott_record never;
    never.put32(VQXC_DEPOT_LAST_CONTACT, 0);
    EXPECT_TRUE(DepotContactText(&never.r).isEmpty());
    EXPECT_TRUE(DepotContactText(nullptr).isEmpty());
}

// Remarks: unsupported firmware alone; no communication (with its time when known), the
// errors, the clock, the alarms and measurement errors of enabled inputs, the download; the
// state image follows.
TEST(DepotLoggerDevice, RemarksAndStateImage)
{
    device_test::offline_site<> s({{1, "DEPOT-LOGGER"}});
    CDeviceDepotLogger device(s.library[1], &s.site);
    depott_record d;
    d.input(0, 1).input(1, 10).input(2, 3, false);
    device_test::record(s.library[1], d.r);
    QString text;
    EXPECT_EQ(device.GetDepotRemarks(&d.r, &text, false), 0);
    EXPECT_EQ(device.GetStateImage(&d.r), 1);

    depott_record unsupported = d;
    unsupported.r.block[VQXC_DEPOT_LINK_STATE] = DEPOT_LINK_UNSUPPORTED;
    unsupported.r.block[VQXC_DEPOT_CLOCK_NOT_SET] = 1;
    EXPECT_EQ(device.GetDepotRemarks(&unsupported.r, &text, false), 1);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Nieobsługiwana wersja oprogramowania\r\n")));
    EXPECT_EQ(device.GetStateImage(&unsupported.r), 2);

    depott_record silent = d;
    silent.r.block[VQXC_DEPOT_LINK_STATE] = 0;
    silent.put32(VQXC_DEPOT_LAST_CONTACT, 0);
    EXPECT_EQ(device.GetDepotRemarks(&silent.r, &text, false), 1);
    EXPECT_EQ(text.toStdString(), "Brak komunikacji.");
    EXPECT_EQ(device.GetStateImage(&silent.r), 0);

    depott_record busy = d;
    busy.r.block[VQXC_DEPOT_ERROR] = 3;
    busy.r.block[VQXC_DEPOT_CLOCK_NOT_SET] = 1;
    busy.flag(VQXC_DEPOT_R_ALARM_LOW, 1).flag(VQXC_DEPOT_R_ALARM_HIGH, 0);
    busy.flag(VQXC_DEPOT_R_MEASURE_ERROR, 0).flag(VQXC_DEPOT_R_ALARM_LOW, 2); // input 2 is off
    busy.r.block[VQXC_DEPOT_READING] = 1;
    EXPECT_EQ(device.GetDepotRemarks(&busy.r, &text, false), 6);
    EXPECT_EQ(text.toStdString(), "Błąd odczytu nazw.\r\n"
                                  "Należy ustawić zegar w systemie Android.\r\n"
                                  "Rejestrator 0 - temperatura:\r\n- alarm górny.\r\n"
                                  "Rejestrator 0 - drzwi:\r\n- alarm.\r\n"
                                  "Rejestrator 0 - temperatura:\r\n- błąd lub brak pomiaru\r\n"
                                  "Trwa odczyt danych.");
    device.GetDepotRemarks(&busy.r, &text, true);
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "Błąd odczytu nazw. Należy ustawić zegar w systemie Android. Rejestrator 0 - "
        "temperatura: alarm górny.")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("pomiaru\r\nTrwa odczyt danych.")));
    EXPECT_EQ(device.GetStateImage(&busy.r), 2);

    // A device that is not working: no communication for every record.
    device_test::record(s.library[1], d.r, 3);
    EXPECT_EQ(device.GetStateImage(&d.r), 0);
}

// The recorded data's tables per named sensor, the sensor's name made safe; else the device's.
TEST(DepotLoggerDevice, DataTables)
{
    device_test::offline_site<> s({{1, "DEPOT-LOGGER"}});
    CDeviceDepotLogger device(s.library[1], &s.site);
    depott_record d;
    d.input(0, 1);
    device_test::record(s.library[1], d.r);
    EXPECT_EQ(device.DataTables(), (std::vector<std::string>{"Zaklad/PDEPOT-LOGGER/"}));
    d.sensor_name(0, "Hala/1").sensor_name(3, "Mroźnia");
    device_test::record(s.library[1], d.r);
    EXPECT_EQ(device.DataTables(), (std::vector<std::string>{"Zaklad/PDEPOT-LOGGER/Hala_1/",
                                                             "Zaklad/PDEPOT-LOGGER/Mroźnia/"}));
    EXPECT_EQ(device.GetDepotName(nullptr).toStdString(), "DEPOT-LOGGER nr 5001");
    // The static table: the two views, the logged data.
    std::vector<int> commands;
    for (const site_command_row_t *r = device.GetCommandTable();
         r->command != SITE_COMMAND_TABLE_END; ++r)
        commands.push_back(r->command);
    EXPECT_EQ(commands, (std::vector<int>{7201, 7202, 0, 4, 5, 6, 7}));
}

namespace {

struct depott_bench {
    depott_bench()
    {
        LoggersRegisterDepot();
        site.site.SetId(7);
        site.site.Menu()->CreateDevices();
        sites = {&site.site};
        SiteDocumentsSetSites([] { return sites; });
        area.resize(800, 600);
        vqxw::doc_template tpl;
        tpl.resource_id = 225;
        tpl.document_class = QStringLiteral("CDocDevice");
        tpl.view_class = QStringLiteral("CViewDepotLoggerData");
        template_ = docs.add(std::move(tpl));
        LoggersRegisterDepotViews(docs, [this] { return &area; });
        saved_separator = GetClientConfig()->m_decSeparatorOption;
        GetClientConfig()->SetDecimalSeparator(',');
        format_set_decimal_separator(',');
    }
    ~depott_bench()
    {
        docs.close_all_documents(false);
        sites.clear();
        SiteDocumentsSetSites(nullptr);
        GetClientConfig()->SetDecimalSeparator(saved_separator);
        format_set_decimal_separator('.');
    }
    CViewDepotLoggerData *open()
    {
        vqxw::document *doc = docs.open_document(template_, QStringLiteral("7:1"));
        if (doc == nullptr || doc->views().empty())
            return nullptr;
        return dynamic_cast<CViewDepotLoggerData *>(doc->views().front());
    }
    void show(CViewDepotLoggerData *view, const depott_record &d)
    {
        device_test::record(site.library[1], d.r);
        vqxw::send_message(view, vqxw::WM_DATA_CHANGED);
    }
    device_test::offline_site<> site{{{1, "DEPOT-LOGGER"}}};
    static inline std::vector<CSite *> sites;
    QMdiArea area;
    vqxw::doc_template_registry docs;
    vqxw::doc_template *template_ = nullptr;
    char saved_separator = 0;
};

} // namespace

// Sensors 0 and 2 shown (the second line right under the first), sensor 1 hidden; the values
// of the enabled inputs with a value format, "-" for a measurement error, the alarm colours;
// "brak" without remarks.
TEST(DepotLoggerView, LinesValuesAndRemarks)
{
    depott_bench bench;
    CViewDepotLoggerData *view = bench.open();
    ASSERT_NE(view, nullptr);
    depott_record d;
    d.input(0, 1).value(0, -52).input(1, 3).value(1, 655).input(2, 6).value(2, 100);
    d.input(7, 1, false);
    d.input(12, 1).value(12, 200).input(13, 1).value(13, 210).input(14, 8);
    d.flag(VQXC_DEPOT_R_MEASURE_ERROR, 14).flag(VQXC_DEPOT_R_ALARM_HIGH, 13);
    d.sensor_name(0, "Magazyn A").sensor_name(2, "Magazyn C");
    d.put32(VQXC_DEPOT_CONFIG_REVISION, 2);
    bench.show(view, d);
    EXPECT_EQ(view->NameEdit()->text().toStdString(), "DEPOT-LOGGER nr 5001");
    EXPECT_EQ(view->ContactEdit()->text().toStdString(), "poprzednie 1 min, następne 3 min");
    EXPECT_EQ(view->RemarksEdit()->toPlainText().toStdString(),
              "Magazyn C - temperatura2:\n- alarm górny.\n"
              "Magazyn C - prędkość wiatru:\n- błąd lub brak pomiaru");
    EXPECT_FALSE(view->LabelCell(0)->isHidden());
    EXPECT_TRUE(view->LabelCell(1)->isHidden());
    EXPECT_FALSE(view->ValueCell(2)->isHidden());
    EXPECT_EQ(view->LabelCell(2)->geometry().top() - view->LabelCell(0)->geometry().bottom() - 1,
              8);
    EXPECT_EQ(view->LabelCell(0)->State().Text(), "Magazyn A");
    EXPECT_EQ(view->ValueCell(0)->State().Text(), "T: -5,2 °C  RH: 65,5 %");
    EXPECT_EQ(view->ValueCell(2)->State().Text(), "T1: 20,0 °C  T2: 21,0 °C  SPEED: -");
    EXPECT_FALSE(view->ValueCell(0)->State().Alarm());
    EXPECT_TRUE(view->ValueCell(2)->State().Alarm());

    depott_record calm;
    calm.input(0, 1).value(0, 100);
    bench.show(view, calm);
    EXPECT_EQ(view->RemarksEdit()->toPlainText().toStdString(), "brak");
    EXPECT_TRUE(view->LabelCell(2)->isHidden());
}

// ---- under Xvfb ----

#include <QApplication>

#include "controls/child_frame.h"
#include "picture_support.h"

namespace {
class DepotDataPicture : public ::testing::Test {};
}

// The data view with two sensors' lines, the second in alarm: its value cell in the alarm
// colours, the first's not; the hidden sensor leaves no gap.
TEST_F(DepotDataPicture, LinesWithAnAlarm)
{
    if (!vqxc_test::picture_in_process())
        GTEST_SKIP() << vqxc_test::picture_skip_reason;
    vqxc_test::picture_fixed_look();
    depott_bench bench;
    bench.area.setGeometry(0, 0, 760, 560);
    bench.area.show();
    CViewDepotLoggerData *view = bench.open();
    ASSERT_NE(view, nullptr);
    view->Frame()->setGeometry(5, 5, 720, 520);
    depott_record d;
    d.input(0, 1).value(0, 45).input(1, 3).value(1, 612);
    d.input(12, 1).value(12, 83).flag(VQXC_DEPOT_R_ALARM_HIGH, 12).input(13, 10);
    d.sensor_name(0, "Chłodnia A").sensor_name(2, "Chłodnia C");
    d.put32(VQXC_DEPOT_CONFIG_REVISION, 3);
    bench.show(view, d);
    ASSERT_TRUE(vqxc_test::picture_serve([&] { return view->isVisible(); }));
    const QImage shot = vqxc_test::picture_grab_screen("depot_logger_data.png");
    ASSERT_FALSE(shot.isNull());
    const auto on_screen = [](QWidget *w) {
        QRect r = w->rect();
        r.translate(w->mapToGlobal(QPoint(0, 0)));
        return r.adjusted(2, 2, -2, -2);
    };
    const auto red = [](QColor c) { return vqxc_test::picture_near(c, QColor(255, 0, 0), 10); };
    const QRect alarm = on_screen(view->ValueCell(2));
    ASSERT_GT(alarm.width() * alarm.height(), 50);
    EXPECT_GT(vqxc_test::picture_count(shot, alarm, red), alarm.width() * alarm.height() / 3);
    EXPECT_EQ(vqxc_test::picture_count(shot, on_screen(view->ValueCell(0)), red), 0);
    EXPECT_TRUE(view->LabelCell(1)->isHidden());
}
