// The receivers of transport units (VQA, VOYAGE-LOGGER-B) over records coded by the shared
// codec on an offline site: the alarm tables (absent units remembered once and dropped when
// back, the VOYAGE-LOGGER-B's ids without collisions), the command tables with the reports'
// popups, the unit texts at their boundaries, the unit's removal request, and the report worker
// running beside the user-interface thread.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/list.h"
#include "device/device_generic.h"
#include "device/device_string_ids.h"
#include "device/tests/device_test_support.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/receiver_device.h"
#include "records/receiver_record.h"
#include "receiver_test_support.h"
#include "ui/message_box.h"
#include "ui/strings.h"


namespace {

using receiver_test::kRcvtNow;
using receiver_test::rcvt_publish;
using receiver_test::rcvt_unit;

// A device whose reports come from the test (the site cache stands behind the real one).
template <class Base> struct rcvt_device : device_test::scripted<Base, device_test::script_mode::wire> {
    using device_test::scripted<Base, device_test::script_mode::wire>::scripted;
    // The worker reads the reports through this class: it stops before this part goes.
    ~rcvt_device() override { this->StopWorker(); }
    std::vector<receiver_report_t> ReadUnitReports(uint32_t serial) override
    {
        reads.fetch_add(1);
        std::vector<receiver_report_t> out;
        for (uint32_t i = 0; i < report_count.load(); ++i)
            out.push_back({serial * 100 + i, QString()});
        return out;
    }
    std::atomic<uint32_t> report_count{0};
    std::atomic<int> reads{0};
};

std::string rcvt_entry(const device_alarm_entry_t &e)
{
    return std::to_string(e.id) + "/" + std::to_string(e.param) + ":" +
           (e.caption != 0 ? CDeviceGeneric::GetAlarmEntryText(&e).toStdString()
                           : std::string(e.text));
}

std::vector<std::string> rcvt_alarms(const CDeviceReceiver &device)
{
    std::vector<std::string> out;
    for (const device_alarm_entry_t *e = device.GetAlarmTable(); e->id != DEVICE_ALARM_END; ++e)
        out.push_back(rcvt_entry(*e));
    return out;
}

std::vector<int> rcvt_commands(const std::vector<site_command_row_t> &rows)
{
    std::vector<int> out;
    for (const site_command_row_t &r : rows) {
        if (r.command == SITE_COMMAND_TABLE_END)
            break;
        out.push_back(r.command);
    }
    return out;
}

} // namespace

// Per unit: missing, and a low and high threshold per enabled channel with a kind; a unit
// asked about that is not listed is remembered once and has its row from the next build of a
// new list, until it is back.
TEST(ReceiverDevice, VqaAlarmTableWithAbsentUnits)
{
    device_test::offline_site<> s({{1, "VQA"}});
    rcvt_device<CDeviceVQA> device(s.library[1], &s.site);
    rcvt_unit a(receiver_model_vqa, 501, "", {1, 1, 3});
    a.b[a.L().enabled + 2] = 0; // the humidity channel switched off
    rcvt_unit b(receiver_model_vqa, 502, "Auto", {10});
    rcvt_publish(s.library[1], {a, b}, 1);
    EXPECT_EQ(rcvt_alarms(device),
              (std::vector<std::string>{
                  "1/501:VOYAGE-LOGGER nr 501: brak urządzenia",
                  "2/501:VOYAGE-LOGGER nr 501: Temperatura 1 - próg dolny",
                  "10/501:VOYAGE-LOGGER nr 501: Temperatura 1 - próg górny",
                  "3/501:VOYAGE-LOGGER nr 501: Temperatura 2 - próg dolny",
                  "11/501:VOYAGE-LOGGER nr 501: Temperatura 2 - próg górny",
                  "1/502:Auto: brak urządzenia",
                  "2/502:Auto: Drzwi - próg dolny",
                  "10/502:Auto: Drzwi - próg górny",
              }));
    int id = 11;
    const device_alarm_entry_t *found = device.GetAlarmDescriptor(0, 501, &id);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(rcvt_entry(*found), "11/501:VOYAGE-LOGGER nr 501: Temperatura 2 - próg górny");
    id = 3;
    for (int i = 0; i < 3; ++i)
        device.GetAlarmDescriptor(0, 777, &id);
    EXPECT_EQ(device.AbsentUnits(), (std::vector<std::pair<uint16_t, int32_t>>{{3, 777}}));
    EXPECT_EQ(rcvt_alarms(device).size(), 8u);
    rcvt_publish(s.library[1], {a, b}, 2);
    std::vector<std::string> table = rcvt_alarms(device);
    ASSERT_EQ(table.size(), 9u);
    EXPECT_EQ(table.back(), "3/777:Nr 777: brak urządzenia");
    // Back in the list: the pair goes at the next build.
    rcvt_unit back(receiver_model_vqa, 777, "Wraca", {1});
    rcvt_publish(s.library[1], {a, b, back}, 3);
    EXPECT_EQ(rcvt_alarms(device).size(), 11u);
    EXPECT_TRUE(device.AbsentUnits().empty());
}

// The VOYAGE-LOGGER-B's ids come from the shared table: channel 8 and above do not collide
// (low 2 + c, high 62 + c); names carry the probe.
TEST(ReceiverDevice, VgbAlarmIdsAndProbeNames)
{
    device_test::offline_site<> s({{1, "VOYAGE-LOGGER-B"}});
    rcvt_device<CDeviceVGB> device(s.library[1], &s.site);
    std::vector<uint8_t> kinds(60, 0);
    kinds[0] = 1;
    kinds[9] = 3;
    kinds[59] = 1;
    rcvt_unit u(receiver_model_vgb, 9001, "Naczepa", kinds);
    u.b[u.L().texts_valid] = 1;
    std::snprintf(reinterpret_cast<char *>(u.b.data() + u.L().names), 64, "  Chłodnia ");
    rcvt_publish(s.library[1], {u}, 1);
    EXPECT_EQ(rcvt_alarms(device),
              (std::vector<std::string>{
                  "1/9001:Naczepa: brak urządzenia",
                  "2/9001:Naczepa: Chłodnia - temperatura 1 - próg dolny",
                  "62/9001:Naczepa: Chłodnia - temperatura 1 - próg górny",
                  "11/9001:Naczepa: Rejestrator 5 - wilgotność - próg dolny",
                  "71/9001:Naczepa: Rejestrator 5 - wilgotność - próg górny",
                  "61/9001:Naczepa: Rejestrator 30 - temperatura 2 - próg dolny",
                  "121/9001:Naczepa: Rejestrator 30 - temperatura 2 - próg górny",
              }));
}

// The static rows, the reports' popups with at most ten items each (full build only), the
// removal at the end; the VOYAGE-LOGGER-B's own rows.
TEST(ReceiverDevice, CommandTables)
{
    struct row_case {
        const char *model;
        uint32_t reports;
        bool full;
        std::vector<int> commands;
    };
    const std::vector<int> vqa_static{6901, 6902, 4, 5, 6, 11, 7};
    const std::vector<int> vgb_static{7501, 7502, 7506, 4, 5, 6, 11, 7};
    auto with = [](std::vector<int> head, std::vector<int> tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    std::vector<int> popups{0, 6904};
    for (int i = 0; i < 10; ++i)
        popups.push_back(12);
    popups.push_back(6905);
    for (int i = 0; i < 10; ++i)
        popups.push_back(13);
    const row_case cases[] = {
        {"VQA", 0, true, with(vqa_static, {0, 6903})},
        {"VQA", 12, false, with(vqa_static, {0, 6903})},
        {"VQA", 12, true, with(with(vqa_static, popups), {0, 6903})},
        {"VOYAGE-LOGGER-B", 2, true,
         with(vgb_static, {0, 7504, 12, 12, 7505, 13, 13, 0, 7503})},
    };
    for (const row_case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + std::to_string(c.reports));
        device_test::offline_site<> s({{1, c.model}});
        const bool vqa = std::strcmp(c.model, "VQA") == 0;
        const receiver_model_t &m = vqa ? receiver_model_vqa : receiver_model_vgb;
        std::unique_ptr<CDeviceReceiver> d;
        if (vqa) {
            auto *x = new rcvt_device<CDeviceVQA>(s.library[1], &s.site);
            x->report_count = c.reports;
            d.reset(x);
        } else {
            auto *x = new rcvt_device<CDeviceVGB>(s.library[1], &s.site);
            x->report_count = c.reports;
            d.reset(x);
        }
        rcvt_publish(s.library[1], {rcvt_unit(m, 44, "", {1})}, 1);
        d->BuildCommandTable(c.full, true);
        auto table = d->CommandTable();
        EXPECT_EQ(rcvt_commands(*table), c.commands);
        EXPECT_LE(table->size(), m.table_capacity);
        EXPECT_EQ(d->GetSelectedUnit(), 44u); // the first visible unit
        if (c.full && c.reports > 0) {
            const auto report = std::find_if(table->begin(), table->end(), [](const auto &r) {
                return r.command == RECEIVER_CMD_REPORT_PDF;
            });
            ASSERT_NE(report, table->end());
            EXPECT_EQ(report->argument, 4400);
            EXPECT_EQ(report->variant, 1);
        }
        EXPECT_TRUE(d->IsCommandEnabled(m.cmd_delete, 0));
    }
}

// Names, values, thresholds, contact times and the firmware limits at their boundaries.
TEST(ReceiverDevice, UnitTexts)
{
    rcvt_unit u(receiver_model_vqa, 7, "", {1, 2, 3, 10, 11, 0});
    u.value(0, 215);
    u.value(3, int16_t(uint16_t(64801)));
    const receiver_unit v = u.view();
    struct name_case {
        int channel;
        bool short_form, lower;
        const char *text;
    } names[] = {
        {0, false, false, "Temperatura 1"}, {1, true, false, "T2"},  {1, false, true, "temperatura 2"},
        {2, false, true, "wilgotność"},     {3, true, false, "D"},   {4, false, true, "LAT"},
        {5, false, false, "wejście 6"},     {5, true, false, "wejście6"},
    };
    for (const name_case &c : names)
        EXPECT_EQ(ReceiverChannelName(v, c.channel, c.short_form, c.lower).toStdString(), c.text)
            << c.channel;
    EXPECT_EQ(ReceiverChannelValue(v, 3).toStdString(), "> 18h");
    u.value(3, int16_t(uint16_t(64800)));
    EXPECT_EQ(ReceiverChannelValue(u.view(), 3).toStdString(), "64800");
    EXPECT_EQ(ReceiverChannelValue(v, 10).toStdString(), "?");
    u.flag(u.L().below, 1);
    EXPECT_EQ(ReceiverChannelValue(u.view(), 1).toStdString(), "Lo");
    u.flag(u.L().flag_c, 1);
    EXPECT_EQ(ReceiverChannelValue(u.view(), 1).toStdString(), "---");
    u.u16(u.L().low + 6, 900);
    EXPECT_EQ(ReceiverChannelThresholds(u.view(), 3), (std::pair<QString, QString>{"900 s", ""}));
    EXPECT_EQ(ReceiverUnitName(v).toStdString(), "VOYAGE-LOGGER nr 7");

    // Contact: age = now - contact + 1, next = interval (600) - age.
    struct contact_case {
        int64_t ago;
        const char *text;
    } contacts[] = {
        {59, "poprz.<1 min, nast.9 min"},  {60, "poprz.1 min, nast.8 min"},
        {600, "poprz.10 min, nast.<10 s"}, {603, "poprz.10 min, nast.<10 s"},
        {604, "poprz.10 min, nast.?"},     {7198, "poprz.119 min, nast.?"},
        {7199, "poprz.2 h, nast.?"},       {172800, "poprz.2 d, nast.?"},
        {-100, "poprz.<1 min, nast.9 min"},
    };
    for (const contact_case &c : contacts) {
        rcvt_unit x(receiver_model_vqa, 7, "", {1});
        x.u32(x.L().last_activity, uint32_t(int64_t(kRcvtNow) - c.ago));
        EXPECT_EQ(ReceiverContactTimes(kRcvtNow, x.view()).toStdString(), c.text) << c.ago;
    }

    struct fw_case {
        const receiver_model_t *m;
        uint32_t firmware;
        bool update;
    } fws[] = {{&receiver_model_vqa, 10315, true}, {&receiver_model_vqa, 10316, false},
               {&receiver_model_vgb, 10202, true}, {&receiver_model_vgb, 10203, false}};
    for (const fw_case &c : fws) {
        rcvt_unit x(*c.m, 9, "", {1});
        x.firmware(c.firmware);
        EXPECT_EQ(ReceiverNeedsUpdate(x.view(), true), c.update) << c.firmware;
        bool alarm = true, warning = false;
        QString text;
        EXPECT_EQ(ReceiverUnitRemarks(x.view(), true, &text, &alarm, &warning), c.update ? 1 : 0);
        EXPECT_EQ(warning, c.update);
        EXPECT_FALSE(alarm);
        EXPECT_EQ(ReceiverUnitImage(x.view(), true), c.update ? 2 : 1);
    }
}

// Remarks and the state image: unsupported firmware alone, no link with the last data's time,
// alarms per channel (a door says "alarm." and has no high alarm), the report reading.
TEST(ReceiverDevice, UnitRemarks)
{
    rcvt_unit u(receiver_model_vqa, 7, "", {1, 10});
    u.flag(u.L().flag_a, 0);
    u.flag(u.L().flag_b, 0);
    u.flag(u.L().flag_a, 1);
    u.flag(u.L().flag_b, 1);
    u.b[u.L().reading] = 1;
    u.u32(u.L().progress_total, 8);
    u.u32(u.L().progress, 3);
    QString text;
    bool alarm = false, warning = false;
    EXPECT_EQ(ReceiverUnitRemarks(u.view(), true, &text, &alarm, &warning), 4);
    EXPECT_EQ(text.toStdString(), "Trwa odczyt raportów (62.5%).\r\n"
                                  "Temperatura - alarm dolny.\r\n"
                                  "Temperatura - alarm górny.\r\n"
                                  "Drzwi - alarm.");
    EXPECT_TRUE(alarm);
    EXPECT_EQ(ReceiverUnitImage(u.view(), true), 2);
    EXPECT_EQ(ReceiverUnitImage(u.view(), false), 0);

    rcvt_unit off(receiver_model_vqa, 8, "", {});
    off.link(3);
    EXPECT_EQ(ReceiverUnitRemarks(off.view(), true, &text, &alarm, &warning), 1);
    EXPECT_EQ(text, vqxw::load_string(vqxw::IDS_ZT512_PROBLEM_UNSUPPORTED));
    EXPECT_TRUE(warning);

    rcvt_unit silent(receiver_model_vgb, 9, "", {});
    silent.link(0);
    EXPECT_EQ(ReceiverUnitRemarks(silent.view(), true, &text, &alarm, &warning), 2);
    EXPECT_TRUE(text.startsWith("Brak komunikacji ("));
    EXPECT_TRUE(text.endsWith(").\r\nBrak komunikacji z czujnikami."));
}

// The removal asks first (No: nothing sent); its request is function 6 with the serial (u32).
TEST(ReceiverDevice, DeleteUnitRequest)
{
    device_test::offline_site<> s({{1, "VQA"}});
    rcvt_device<CDeviceVQA> device(s.library[1], &s.site);
    rcvt_publish(s.library[1], {rcvt_unit(receiver_model_vqa, 0x01020304, "Bus", {1})}, 1);
    device.SelectUnit(0x01020304, false);
    {
        vqxw::message_box_script boxes({vqxw::IDNO});
        EXPECT_EQ(device.ExecuteCommand(VQA_CMD_DELETE, 0, 0), 0);
        EXPECT_TRUE(device.sent.empty());
        ASSERT_EQ(boxes.boxes().size(), 1u);
        EXPECT_EQ(boxes.boxes()[0].text.toStdString(), "Na pewno usunąć z listry urządzenie: Bus?");
    }
    // The request itself (on Yes it follows the site's exclusive access, which an offline
    // site refuses).
    EXPECT_TRUE(device.SendUnitRequest(RECEIVER_FN_DELETE_UNIT, vqxw::IDS_DEVICE_REQ_WRITE_SETTINGS,
                                       0x01020304));
    const device_test::call *c = device.last(RECEIVER_FN_DELETE_UNIT);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->wire, std::string("\x08\x00\x00\x00\x04\x03\x02\x01", 8));
}

// The worker refreshes the selected unit's reports and builds the full table while the
// user-interface thread selects units and builds the tables; a caller keeps the table it got
// after the device is gone (the receiver of either family).
template <class Device>
void rcvt_worker_beside_ui(const char *model_name, const receiver_model_t &model, int first_command)
{
    device_test::offline_site<> s({{1, model_name}});
    std::vector<rcvt_unit> units;
    for (uint32_t i = 1; i <= 5; ++i)
        units.emplace_back(model, i, "", std::vector<uint8_t>{1, 3});
    rcvt_publish(s.library[1], units, 1);
    std::shared_ptr<const std::vector<site_command_row_t>> kept;
    {
        auto device = std::make_unique<rcvt_device<Device>>(s.library[1], &s.site);
        device->report_count = 3;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (int round = 0; round < 200; ++round) {
            device->SelectUnit(uint32_t(round % 5) + 1, true);
            EXPECT_NE(device->GetAlarmTable(), nullptr);
            const site_command_row_t *rows = device->GetCommandTable();
            int n = 0;
            while (rows[n].command != SITE_COMMAND_TABLE_END && n < 40)
                ++n;
            EXPECT_LT(n, 40);
            device->OnDataChanged();
            if (round % 50 == 0)
                rcvt_publish(s.library[1], units, uint32_t(round + 2));
        }
        // The worker answered a selection: its full build with the reports.
        device->SelectUnit(77, true);
        device->SelectUnit(2, true);
        while (device->WorkerBuilds() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        EXPECT_GT(device->WorkerBuilds(), 0u);
        EXPECT_GT(device->reads.load(), 0);
        kept = device->CommandTable();
    }
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->front().command, first_command);
    EXPECT_EQ(kept->back().command, SITE_COMMAND_TABLE_END);
}

TEST(ReceiverDevice, WorkerBesideTheUserInterface)
{
    rcvt_worker_beside_ui<CDeviceVQA>("VQA", receiver_model_vqa, VQA_CMD_DATA);
}

TEST(ReceiverDevice, VgbWorkerBesideTheUserInterface)
{
    rcvt_worker_beside_ui<CDeviceVGB>("VOYAGE-LOGGER-B", receiver_model_vgb, VGB_CMD_DATA);
}
