// The air-flow transmitters' device classes: over a scripted device (records made by the shared
// codecs, requests caught before they leave) the service-flag order of function 4, the air-flow
// switch and the service and calibration routines' read, dialog and write; against a vqxdnt
// child the ZT702 and ZT704 on "demo:" paths (command tables with and without the
// "compensation" key, the compensation settings and pressure written and read again) and the
// ZT702SER and ZT704SER on the air-flow emulator (service record read, written, read again).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/device_factory.h"
#include "device/device_generic.h"
#include "device/flow_device.h"
#include "records/device_records.h"
#include "records/flow_records.h"
#include "records/k480_record.h"
#include "site/site.h"
#include "site/site_menu.h"
#include "ui/doc_template.h"
#include "ui/message_box.h"
#include "flow_emu.h"
#include "pty_pair.h"
#include "device_engine_fixture.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"

namespace {

// A request as it left: the function and the request record's bytes by its codec.
struct flow_sent_t {
    int function;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> flow_encode(vqxc_record_codec_t codec, void *record, int32_t version)
{
    std::vector<uint8_t> out;
    if (codec == nullptr || record == nullptr)
        return out;
    pbuf_t pb;
    pbuf_init(&pb);
    if (codec(&pb, PBUF_MODE_ENCODE, record, version, nullptr) == 0)
        out.assign(pb.data, pb.data + pb.length);
    pbuf_free(&pb);
    return out;
}

// A model class whose requests are caught: each is kept, and answer (when set) fills the reply.
template <class Base> class flow_catcher : public Base {
public:
    using Base::Base;
    bool RunRequest(CDeviceRequest *request) override
    {
        sent.push_back({request->function,
                        flow_encode(request->request_codec, request->request, 1)});
        if (answer)
            answer(request);
        return ok;
    }
    std::vector<int> functions() const
    {
        std::vector<int> out;
        for (const flow_sent_t &s : sent)
            out.push_back(s.function);
        return out;
    }
    std::vector<flow_sent_t> sent;
    std::function<void(CDeviceRequest *)> answer;
    bool ok = true;
};

// A client library device of the model, working, with its current-data record.
template <class R> void flow_put_record(vqxc::device &device, R record)
{
    const vqxc_device_model_t *row = vqxc_device_model_find(device.model_name().c_str());
    ASSERT_NE(row, nullptr);
    uint32_t size = 4;
    ASSERT_EQ(row->codec(nullptr, PBUF_MODE_SIZE, &record, row->version, &size), 0);
    pbuf_t pb;
    pbuf_init(&pb);
    pbuf_put_u32(&pb, size);
    ASSERT_EQ(row->codec(&pb, PBUF_MODE_ENCODE, &record, row->version, nullptr), 0);
    pbuf_rewind(&pb);
    EXPECT_EQ(device.update(row->version, 0, 0, &pb), 0);
    pbuf_free(&pb);
}

void flow_clear_dialogs()
{
    zt702_compensation_dialog.clear();
    zt704_compensation_dialog.clear();
    flow_set_value_dialog.clear();
    zt702ser_service_dialog.clear();
    zt704ser_service_dialog.clear();
    zt702ser_calibration_dialog.clear();
    zt704ser_calibration_dialog.clear();
}

} // namespace

namespace {

// The emulated lines of the service variants, made before the engine child starts.
struct flow_lines {
    flow_lines()
    {
        zt702.with_device([](flow_emu::emu_flow &d) {
            d.kind = flow_emu::model::zt702;
            d.protocol = 21;
        });
        zt704.with_device([](flow_emu::emu_flow &d) {
            d.kind = flow_emu::model::zt704;
            d.protocol = 21;
        });
        ok = pty702.ok() && pty704.ok() && zt702.start_tty(pty702.first()) &&
             zt704.start_tty(pty704.first());
    }
    ~flow_lines()
    {
        zt702.stop();
        zt704.stop();
    }
    vqx_test::pty_pair pty702, pty704;
    flow_emu::emu_server zt702, zt704;
    bool ok = false;
};

// The view class a ZT702/ZT704 opens with command 1.
class zt702_view_probe : public CDeviceZT702 {
public:
    using CDeviceZT702::CDeviceZT702;
    QString View() const
    {
        const vqxw::doc_template *tpl = ViewTemplate(nullptr);
        return tpl != nullptr ? tpl->view_class : QString();
    }
};

class FlowEngine : public device_engine_suite<FlowEngine, flow_lines, device_engine_doc_ids> {
public:
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "ZT702"},        {"device/1", "name", "Anemometr"},
                  {"device/1", "id", "1"},              {"device/1", "path", "demo:k480"},
                  {"device/1", "compensation", "1"},
                  {"device/2", "type", "ZT704"},        {"device/2", "name", "Anemometr 2"},
                  {"device/2", "id", "2"},              {"device/2", "path", "demo:k481"},
                  {"device/2", "compensation", "1"},    {"device/2", "settings_done", "1"},
                  {"device/3", "type", "ZT702"},        {"device/3", "name", "Anemometr 3"},
                  {"device/3", "id", "3"},              {"device/3", "path", "demo:k482"},
                  {"device/4", "type", "ZT702SER"},     {"device/4", "name", "Przetwornik"},
                  {"device/4", "id", "4"},
                  {"device/4", "path", "serial:" + peers_->pty702.second()},
                  {"device/5", "type", "ZT704SER"},     {"device/5", "name", "Przetwornik 2"},
                  {"device/5", "id", "5"},
                  {"device/5", "path", "serial:" + peers_->pty704.second()}};
        return o;
    }

protected:
    FlowEngine() : device_engine_suite("flow-home-")
    {
        ids_.docs = &docs_;
        for (const char *view : {"CViewZT702Data", "CViewZT702CompensationData", "CViewZT704Data",
                                 "CViewZT704CompensationData", "CViewZT702SerData",
                                 "CViewZT704SerData"}) {
            vqxw::doc_template tpl;
            tpl.resource_id = 225;
            tpl.document_class = QStringLiteral("CDocDevice");
            tpl.view_class = QString::fromLatin1(view);
            docs_.add(std::move(tpl));
        }
        DeviceRegisterFlow();
    }
    ~FlowEngine() override
    {
        release();
        DeviceUnregisterFlow();
        flow_clear_dialogs();
    }
    CSite *connect()
    {
        EXPECT_TRUE(peers_->ok);
        return device_engine_suite::connect();
    }
    // The compensation trailer of a K480-bus transmitter's reading (false: none yet).
    static bool trailer_of(CDeviceGeneric *device, k480_trailer_t *out)
    {
        device->Lock();
        vqxc::device *d = device->LibraryDevice();
        bool ok = false;
        if (d->record() != nullptr && d->record_size() >= sizeof(k480_data_t)) {
            const auto *r = static_cast<const k480_data_t *>(d->record());
            if (r->kind == 15 || r->kind == 28) {
                *out = r->kind == 15 ? r->k15.trailer : r->k28.trailer;
                ok = true;
            }
        }
        device->Unlock();
        return ok;
    }

    vqxw::doc_template_registry docs_;
};

std::vector<int> commands_of(const CDeviceGeneric &device)
{
    std::vector<int> out;
    for (const site_command_row_t *r = device.GetCommandTable(); r->command != SITE_COMMAND_TABLE_END; ++r)
        out.push_back(r->command);
    return out;
}

} // namespace

namespace {

// Scripted devices of the models beside the engine's site: their records are the test's, their
// requests are caught before they leave.
class FlowScripted : public FlowEngine {
protected:
    vqxc::device zt702ser_{nullptr, nullptr, nullptr, "x", 13, "Przetwornik", "ZT702SER"};
    vqxc::device zt704ser_{nullptr, nullptr, nullptr, "y", 14, "Przetwornik 2", "ZT704SER"};
};

} // namespace

// Function 4's six flags travel in the order third, fifth, second, first, fourth, sixth; the
// air-flow switch sets only flow-on, when the record's flow-on flag is clear and its valid flag
// set.
TEST_F(FlowScripted, ServiceFlagOrderAndAirFlowSwitch)
{
    flow_put_record(zt702ser_, zt702ser_data_t{});
    CSite *site = connect();
    flow_catcher<CDeviceZT702Ser> device(&zt702ser_, site);
    struct order_case {
        uint8_t zt702ser_status_t::*field;
        size_t position;
    };
    const order_case order[] = {
        {&zt702ser_status_t::power_error, 3},       {&zt702ser_status_t::calibration_error, 2},
        {&zt702ser_status_t::flow_error, 0},        {&zt702ser_status_t::temperature_error, 4},
        {&zt702ser_status_t::flow_active, 1},       {&zt702ser_status_t::valid, 5},
    };
    for (const order_case &c : order) {
        device.sent.clear();
        zt702ser_status_t settings{};
        settings.*c.field = 1;
        ASSERT_EQ(device.Request<flow_service_settings_function>(true, 1111, settings), 1);
        ASSERT_EQ(device.sent.size(), 1u);
        std::vector<uint8_t> expected(6, 0);
        expected[c.position] = 1;
        EXPECT_EQ(device.sent[0].function, 4);
        EXPECT_EQ(device.sent[0].bytes, expected) << c.position;
    }

    struct switch_case {
        uint8_t flow_on, valid, sent_on;
    };
    const switch_case switches[] = {{0, 1, 1}, {1, 1, 0}, {0, 0, 0}, {1, 0, 0}};
    for (const switch_case &c : switches) {
        zt702ser_data_t data{};
        data.block.status[4] = c.flow_on;
        data.block.status[5] = c.valid;
        data.block.status[0] = 1; // the other flags of the record are not sent
        flow_put_record(zt702ser_, data);
        device.sent.clear();
        EXPECT_TRUE(device.ExecuteCommand(ZT702SER_CMD_AIR_FLOW, 0, 0));
        ASSERT_EQ(device.sent.size(), 1u);
        EXPECT_EQ(device.sent[0].bytes, (std::vector<uint8_t>{0, c.sent_on, 0, 0, 0, 0}))
            << int(c.flow_on) << int(c.valid);
    }
}

// Enabling by state and dialog; the service routine reads function 2, shows the record and
// writes it back with 3 only on OK; the calibration routine reads 5 and answers the dialog's
// end, given the ZT702SER's protocol version.
TEST_F(FlowScripted, ServiceAndCalibrationRoutines)
{
    zt702ser_data_t data{};
    data.protocol = 21;
    flow_put_record(zt702ser_, data);
    flow_put_record(zt704ser_, data);
    CSite *site = connect();
    flow_catcher<CDeviceZT702Ser> zt702(&zt702ser_, site);
    flow_catcher<CDeviceZT704Ser> zt704(&zt704ser_, site);

    // Without the dialogs only the air-flow switch is enabled; the SER tables' numbers.
    EXPECT_FALSE(zt702.IsCommandEnabled(ZT702SER_CMD_SERVICE, 0));
    EXPECT_FALSE(zt704.IsCommandEnabled(ZT704SER_CMD_CALIBRATION, 0));
    EXPECT_TRUE(zt704.IsCommandEnabled(ZT704SER_CMD_AIR_FLOW, 0));
    EXPECT_FALSE(zt702.EditService());
    EXPECT_TRUE(zt702.sent.empty());
    std::vector<int> table;
    for (const site_command_row_t *r = zt704.GetCommandTable(); r->command != SITE_COMMAND_TABLE_END; ++r)
        table.push_back(r->command);
    EXPECT_EQ(table, (std::vector<int>{7402, 0, 7403, 7404, 7405}));
    EXPECT_EQ(zt702.GetCommandTable()[0].is_default, 1);

    zt702.answer = [](CDeviceRequest *r) {
        if (r->function == 2) {
            auto *s = static_cast<zt702ser_service_t *>(r->reply);
            s->serial_number = 0x1234;
            s->a_R1 = 1.5f;
        } else if (r->function == 5) {
            static_cast<zt702ser_memory_t *>(r->reply)->serial_number = 0x4321;
        }
    };
    zt704.answer = [](CDeviceRequest *r) {
        if (r->function == 2)
            static_cast<zt704ser_service_t *>(r->reply)->serial_number = 0x5678;
        else if (r->function == 5)
            static_cast<zt704ser_memory_t *>(r->reply)->Vm[11] = 77;
    };
    for (const bool ok : {true, false}) {
        zt702.sent.clear();
        zt704.sent.clear();
        zt702ser_service_dialog.set([&](QWidget *, zt702ser_service_form_t &form) {
            EXPECT_EQ(form.record.serial_number, 0x1234);
            EXPECT_EQ(form.title, zt702.GetDisplayName());
            form.record.a_R1 = 2.25f;
            return ok;
        });
        zt704ser_service_dialog.set([&](QWidget *, zt704ser_service_form_t &form) {
            EXPECT_EQ(form.record.serial_number, 0x5678);
            form.record.serial_number = 0x9999;
            return ok;
        });
        zt702ser_calibration_dialog.set([&](QWidget *, zt702ser_calibration_form_t &form) {
            EXPECT_EQ(form.record.serial_number, 0x4321);
            EXPECT_EQ(form.value, 21);
            EXPECT_EQ(form.device, &zt702);
            return ok;
        });
        zt704ser_calibration_dialog.set([&](QWidget *, zt704ser_calibration_form_t &form) {
            EXPECT_EQ(form.record.Vm[11], 77);
            return ok;
        });
        EXPECT_TRUE(zt702.IsCommandEnabled(ZT702SER_CMD_SERVICE, 0));
        EXPECT_EQ(zt702.ExecuteCommand(ZT702SER_CMD_SERVICE, 0, 0), ok ? 1 : 0);
        EXPECT_EQ(zt702.ExecuteCommand(ZT702SER_CMD_CALIBRATION, 0, 0), ok ? 1 : 0);
        EXPECT_EQ(zt704.ExecuteCommand(ZT704SER_CMD_SERVICE, 0, 0), ok ? 1 : 0);
        EXPECT_EQ(zt704.ExecuteCommand(ZT704SER_CMD_CALIBRATION, 0, 0), ok ? 1 : 0);
        EXPECT_EQ(zt702.functions(), ok ? (std::vector<int>{2, 3, 5}) : (std::vector<int>{2, 5}));
        EXPECT_EQ(zt704.functions(), ok ? (std::vector<int>{2, 3, 5}) : (std::vector<int>{2, 5}));
        if (ok && zt702.sent.size() == 3 && zt704.sent.size() == 3) {
            // The written record is the edited one, by the shared codec.
            zt702ser_service_t back{};
            pbuf_t pb;
            pbuf_init(&pb);
            pbuf_assign(&pb, zt702.sent[1].bytes.data(), uint32_t(zt702.sent[1].bytes.size()));
            pbuf_rewind(&pb);
            ASSERT_EQ(vqxs_zt702ser_service_serialize(&pb, PBUF_MODE_DECODE, &back, 1, nullptr), 0);
            pbuf_free(&pb);
            ASSERT_EQ(zt702.sent.size(), 3u);
            EXPECT_EQ(back.serial_number, 0x1234);
            EXPECT_FLOAT_EQ(back.a_R1, 2.25f);
            EXPECT_EQ(zt702.sent[1].bytes.size(), 112u);
            EXPECT_EQ(zt704.sent[1].bytes.size(), 144u);
        }
    }

    // A device that has lost communication: the device commands are disabled and refused with
    // the communication message.
    pbuf_t none;
    pbuf_init(&none);
    zt702ser_.update(1, 5, 0, &none);
    pbuf_free(&none);
    EXPECT_FALSE(zt702.IsCommandEnabled(ZT702SER_CMD_AIR_FLOW, 0));
    EXPECT_FALSE(zt702.IsCommandEnabled(ZT702SER_CMD_SERVICE, 0));
    zt702.sent.clear();
    vqxw::message_box_script boxes({vqxw::IDOK});
    EXPECT_FALSE(zt702.SetAirFlow());
    EXPECT_TRUE(zt702.sent.empty());
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// The classes of the four type codes; the ZT702/ZT704 tables with and without the
// "compensation" key, the compensation command's enabling and the view command 1 opens.
TEST_F(FlowEngine, ClassesTablesAndViews)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *zt702 = working<CDeviceZT702>(1);
    auto *zt704 = working<CDeviceZT704>(2);
    auto *plain = working<CDeviceZT702>(3);
    ASSERT_NE(zt702, nullptr);
    ASSERT_NE(zt704, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(dynamic_cast<CDeviceZT704 *>(plain), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT702Ser *>(FindDevice(*site, 4, false)), nullptr);
    EXPECT_NE(dynamic_cast<CDeviceZT704Ser *>(FindDevice(*site, 5, false)), nullptr);

    const std::vector<int> k480 = {1, 0, 100, 101, 0, 4, 5, 6, 7};
    std::vector<int> with702 = k480, with704 = k480;
    with702.insert(with702.end(), {0, 102});
    with704.insert(with704.end(), {0, 103});
    EXPECT_EQ(commands_of(*zt702), with702);
    EXPECT_EQ(commands_of(*zt704), with704);
    EXPECT_EQ(commands_of(*plain), k480);
    EXPECT_EQ(zt702->GetCompensation(), 1);
    EXPECT_EQ(zt702->GetSettingsDone(), 0);
    EXPECT_EQ(zt704->GetSettingsDone(), 1);
    EXPECT_EQ(plain->GetCompensation(), 0);
    const site_command_row_t &extra = zt702->GetCommandTable()[with702.size() - 1];
    EXPECT_EQ(extra.caption_id, 3135);
    EXPECT_EQ(extra.icon, 314);
    EXPECT_EQ(extra.on_tool_bar, 1);
    EXPECT_EQ(zt702->GetVariableNames(0)[1], std::string("V"));

    EXPECT_FALSE(zt702->IsCommandEnabled(ZT702_CMD_COMPENSATION, 0));
    zt702_compensation_dialog.set([](QWidget *, flow_compensation_form_t &) { return false; });
    EXPECT_TRUE(zt702->IsCommandEnabled(ZT702_CMD_COMPENSATION, 0));
    EXPECT_FALSE(zt704->IsCommandEnabled(ZT704_CMD_COMPENSATION, 0));
    // The views' templates have no factories here: command 1 stays disabled.
    EXPECT_FALSE(zt702->IsCommandEnabled(DEVICE_CMD_DATA, 0));

    struct view_case {
        int number;
        const char *view;
    };
    for (const view_case &c : {view_case{1, "CViewZT702CompensationData"},
                               view_case{3, "CViewZT702Data"}}) {
        CDeviceGeneric *d = FindDevice(*site, c.number, false);
        zt702_view_probe probe(d->LibraryDevice(), site);
        EXPECT_EQ(probe.View().toStdString(), c.view);
    }
}

// The compensation settings: the node's values in the dialog, written with 1005 (1007) and
// read again from the server's configuration; Cancel writes nothing. The fixed pressure
// (1004) reaches the reading's trailer, and the pressure flag follows the settings.
TEST_F(FlowEngine, CompensationRoundTrip)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *zt702 = working<CDeviceZT702>(1);
    auto *zt704 = working<CDeviceZT704>(2);
    ASSERT_NE(zt702, nullptr);
    ASSERT_NE(zt704, nullptr);

    // Before the settings: the pressure from the variable (the node's default), as the flag says.
    k480_trailer_t t{};
    EXPECT_TRUE(vqx_test::wait_until([&] { return trailer_of(zt702, &t) && t.state == 1; }));
    EXPECT_EQ(t.byte2, 1);
    EXPECT_EQ(zt702->GetPressureFlag(), 1);

    std::vector<flow_compensation_form_t> seen;
    bool answer = true;
    const auto edit = [&](int32_t use, int32_t calibration, int32_t pressure) {
        return [&, use, calibration, pressure](QWidget *, flow_compensation_form_t &form) {
            seen.push_back(form);
            form.use_variable = use;
            form.calibration_pressure = calibration;
            form.default_pressure = pressure;
            form.variable = QStringLiteral("Cisnienie");
            return answer;
        };
    };
    zt702_compensation_dialog.set(edit(0, 10000, 9900));
    zt704_compensation_dialog.set(edit(0, 0, 9700));
    EXPECT_TRUE(zt702->EditCompensation());
    EXPECT_TRUE(zt704->EditCompensation());
    EXPECT_EQ(zt702->GetSettingsDone(), 1);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].calibration_pressure, 10132);
    EXPECT_EQ(seen[0].default_pressure, 10132);
    EXPECT_EQ(seen[0].use_variable, 1);
    EXPECT_TRUE(seen[0].variable.isEmpty());
    EXPECT_EQ(seen[0].title, zt702->GetDisplayName());

    // The second read shows what was written; Cancel sends nothing (the values stay).
    seen.clear();
    answer = false;
    zt702_compensation_dialog.set(edit(1, 1, 1));
    zt704_compensation_dialog.set(edit(1, 1, 1));
    EXPECT_FALSE(zt702->EditCompensation());
    EXPECT_FALSE(zt704->EditCompensation());
    answer = true;
    zt702_compensation_dialog.set(edit(0, 10000, 9900));
    EXPECT_TRUE(zt702->EditCompensation());
    ASSERT_EQ(seen.size(), 3u);
    for (size_t i : {size_t(0), size_t(2)}) {
        EXPECT_EQ(seen[i].calibration_pressure, 10000);
        EXPECT_EQ(seen[i].default_pressure, 9900);
        EXPECT_EQ(seen[i].use_variable, 0);
        EXPECT_EQ(seen[i].variable, QStringLiteral("Cisnienie"));
    }
    EXPECT_EQ(seen[1].default_pressure, 9700);
    EXPECT_EQ(seen[1].use_variable, 0);

    // The reading carries the settings: the pressure not from the variable, the fixed one.
    EXPECT_TRUE(vqx_test::wait_until(
        [&] { return trailer_of(zt702, &t) && t.state == 1 && t.word2 == 9900; }));
    EXPECT_EQ(zt702->GetPressureFlag(), 0);
    EXPECT_EQ(t.word1, 10000u);

    // The fixed pressure: from the reading's, in 700.0-1100.0 hPa with one decimal.
    std::vector<flow_set_value_form_t> values;
    flow_set_value_dialog.set([&](QWidget *, flow_set_value_form_t &form) {
        values.push_back(form);
        form.value = 9800;
        return true;
    });
    EXPECT_TRUE(zt702->SetCompensationPressure());
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0].value, 9900);
    EXPECT_EQ(values[0].minimum, 7000);
    EXPECT_EQ(values[0].maximum, 11000);
    EXPECT_EQ(values[0].decimals, 1);
    EXPECT_TRUE(vqx_test::wait_until([&] { return trailer_of(zt702, &t) && t.word2 == 9800; }));
    EXPECT_TRUE(zt704->SetCompensationPressure());
    EXPECT_TRUE(vqx_test::wait_until([&] { return trailer_of(zt704, &t) && t.word2 == 9800; }));

    // A pressure the engine refuses shows the site's error box and answers false.
    flow_set_value_dialog.set([](QWidget *, flow_set_value_form_t &form) {
        form.value = 20000;
        return true;
    });
    vqxw::message_box_script boxes({vqxw::IDOK});
    EXPECT_FALSE(zt702->SetCompensationPressure());
    EXPECT_EQ(boxes.boxes().size(), 1u);
}

// The service variants on the air-flow emulator: the service record read, written with an
// edited model letter and read again; the calibration memory read; the air-flow switch
// taken by the transmitter.
TEST_F(FlowEngine, ServiceRoundTrip)
{
    CSite *site = connect();
    ASSERT_TRUE(site->IsConnected());
    auto *zt702 = working<CDeviceZT702Ser>(4);
    auto *zt704 = working<CDeviceZT704Ser>(5);
    ASSERT_NE(zt702, nullptr);
    ASSERT_NE(zt704, nullptr);

    // The model letter of the version bytes: read, written, read again.
    std::vector<char> letters702, letters704;
    zt702ser_service_dialog.set([&](QWidget *, zt702ser_service_form_t &form) {
        letters702.push_back(char(form.record.version[0]));
        form.record.version[0] = 'C';
        return true;
    });
    zt704ser_service_dialog.set([&](QWidget *, zt704ser_service_form_t &form) {
        letters704.push_back(char(form.record.version[0]));
        form.record.version[0] = 'D';
        return true;
    });
    EXPECT_TRUE(zt702->EditService());
    EXPECT_TRUE(zt704->EditService());
    EXPECT_TRUE(zt702->EditService());
    EXPECT_TRUE(zt704->EditService());
    EXPECT_EQ(letters702, (std::vector<char>{'A', 'C'}));
    EXPECT_EQ(letters704, (std::vector<char>{'A', 'D'}));
    peers_->zt702.with_device([](flow_emu::emu_flow &d) { EXPECT_EQ(d.model_letter, 'C'); });

    uint16_t protocol = 0;
    zt702ser_calibration_dialog.set([&](QWidget *, zt702ser_calibration_form_t &form) {
        protocol = form.value;
        return true;
    });
    EXPECT_TRUE(zt702->ShowCalibration());
    EXPECT_EQ(protocol, 21);
    EXPECT_TRUE(zt704->SetAirFlow());
}
