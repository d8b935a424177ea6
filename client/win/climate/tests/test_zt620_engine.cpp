// The ZT620 controllers' device objects against a vqxdnt child whose bus is the controllers'
// emulator on a pty pair (the demo bus: a ZT620A at address 1, a ZT620C at 2, a ZT620D at 3, a
// ZT620E at 4; beside them ZT620As of protocols 3 and 2, one without a program, one running
// another model's program, one of ROM 5.1 for the program upload, and an address nobody
// answers): the commands each offers by its state, program and protocol; the settings read,
// edited in the real sheets by scripted pages, written and read back from the controller; the
// clock, the logging memory, its erasing, the end of a cycle and the factory settings with their
// questions answered; a program file uploaded, its steps shown by the wait dialog.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTimer>

#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "climate/climate_page.h"
#include "climate/climate_sheets.h"
#include "climate/zt620_device.h"
#include "climate/zt620_fields.h"
#include "climate/zt620c_sheets.h"
#include "climate/zt620e_sheets.h"
#include "common/pbuf.h"
#include "controls/value_edit.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "site/progress_dialog.h"
#include "site/site.h"
#include "ui/dialog.h"
#include "ui/message_box.h"
#include "ui/property_sheet.h"
#include "ui/strings.h"
#include "device_engine_fixture.h"
#include "pty_pair.h"
#include "site_engine_fixture.h"
#include "vqx_test.h"
#include "vqxc_server_child.h"
#include "zt620_emu.h"
#include "zt620_emu_demo.h"
#include "climate_device_test_support.h"
#include "zt620_engine_support.h"

namespace {

// Bus addresses (the device numbers are the same).
enum : unsigned {
    kA = 1,
    kC = 2,
    kD = 3,
    kE = 4,
    kAProtocol3 = 6,
    kAProtocol2 = 7,
    kANoProgram = 8,
    kAOtherProgram = 9,
    kANobody = 10,
    kAFlash = 11, // ROM 5.1: takes the images of ROM key 0x51
};

// The demo bus and the ZT620As of the other protocols, programs and ROM beside it.
struct zte_bus : zt620_engine_bus {
    zte_bus()
        : zt620_engine_bus([](zt620_emu::emu_server &bus) {
              bus.add(kAProtocol3, 'A').layout = 3;
              bus.add(kAProtocol2, 'A').layout = 2;
              bus.add(kANoProgram, 'A').application = 0;
              bus.add(kAOtherProgram, 'A').app_letter = 'C';
              zt620_emu::emu_controller &flash = bus.add(kAFlash, 'A');
              flash.rom_major = 5;
              flash.rom_minor = 1;
          })
    {
    }
};

// What a device object made of the state it was last polled in (the silent one is checked after
// the others on its bus were polled).
enum class zte_state { running, no_program, silent };

bool zte_reached(CDeviceZT620 &d, zte_state state, uint8_t protocol)
{
    zt62x_ident_t ident{};
    switch (state) {
    case zte_state::running:
        return d.GetState().code == DEVICE_STATE_OK && d.IsProgramRunning() && d.CopyIdent(&ident) &&
               ident.layout == protocol;
    case zte_state::no_program:
        return d.GetState().code == DEVICE_STATE_OK && d.CopyIdent(&ident) && ident.app_state != 0;
    case zte_state::silent:
        return d.GetState().code != DEVICE_STATE_OK;
    }
    return false;
}

// The records as the client codes them (the comparison of two records).
template <class Record> std::string zte_bytes(CDeviceCodec codec, const Record &record)
{
    Record copy = record;
    pbuf_t pb;
    pbuf_init(&pb);
    EXPECT_EQ(codec(&pb, PBUF_MODE_ENCODE, &copy, 1, nullptr), 0);
    std::string out(reinterpret_cast<const char *>(pb.data), pb.length);
    pbuf_free(&pb);
    return out;
}

std::string zte_hex(const std::string &bytes) { return zt620_emu::hex(bytes); }

// A script step that types a scaled value into a value edit of one page of the sheet shown.
vqxw::dialog_script::run &zte_type(vqxw::dialog_script::run &user, int page, unsigned control,
                                   int32_t scaled)
{
    return user.look([page, control, scaled](vqxw::dialog &d) {
        auto &sheet = dynamic_cast<vqxw::property_sheet &>(d);
        ASSERT_TRUE(sheet.SetActivePage(page)) << page;
        auto *p = dynamic_cast<CClimatePage *>(sheet.GetPage(page));
        ASSERT_NE(p, nullptr) << page;
        CZT620ValueEdit *e = p->Edit(control);
        ASSERT_NE(e, nullptr) << control;
        e->setText(QString::fromStdString(e->FormatValue(scaled)));
    });
}

class Zt620Engine : public zt620_engine_suite<Zt620Engine, zte_bus> {
    using base = zt620_engine_suite<Zt620Engine, zte_bus>;

public:
    static vqxc_test::server_options options()
    {
        return zt620_engine_options(peers_->pair.second(),
                                    {
                                        {kA, "ZT620A", "Hala A"},
                                        {kC, "ZT620C", "Tunel C"},
                                        {kD, "ZT620D", "Nawilzanie D"},
                                        {kE, "ZT620E", "Komora E"},
                                        {kAProtocol3, "ZT620A", "Hala protokol 3"},
                                        {kAProtocol2, "ZT620A", "Hala protokol 2"},
                                        {kANoProgram, "ZT620A", "Hala bez programu"},
                                        {kAOtherProgram, "ZT620A", "Hala obcy program"},
                                        {kANobody, "ZT620A", "Hala bez odpowiedzi"},
                                        {kAFlash, "ZT620A", "Hala programowana"},
                                    });
    }

protected:
    Zt620Engine() : base("zt620eng-home-")
    {
        // The tuning view is another folder's: a plain view of its class stands in.
        windows_.AddView("CViewZT620ATuning");
        zt620_password_prompt.set([this](QString &typed) {
            typed = typed_code_;
            return prompt_ok_;
        });
    }
    ~Zt620Engine() override
    {
        windows_.Close();
        release();
        zt620_password_prompt.clear();
    }
    template <class T = CDeviceZT620> T *device(unsigned number)
    {
        return dynamic_cast<T *>(FindDevice(*site_, static_cast<int>(number), false));
    }
    // The device once the poll has identified a running program of that protocol.
    template <class T = CDeviceZT620> T *running(unsigned number, uint8_t protocol = 0)
    {
        T *d = device<T>(number);
        if (d == nullptr || !vqx_test::wait_until([&] {
                zt62x_ident_t ident{};
                return d->GetState().code == DEVICE_STATE_OK && d->IsProgramRunning() &&
                       d->CopyIdent(&ident) && (protocol == 0 || ident.layout == protocol);
            }))
            return nullptr;
        return d;
    }

    // The settings road of a command over a record read with function 8 (seeded first when
    // seed is given: written and read again): the sheet edited by the script and closed with
    // OK, the record read back from the controller equal to the one before but for what
    // expect changes (the edit and the sheet's normalisations).
    template <class Record>
    void RoundTrip(unsigned number, int command, CDeviceCodec codec,
                   const std::function<void(vqxw::dialog_script::run &)> &edit,
                   const std::function<void(Record &)> &seed,
                   const std::function<void(Record &)> &expect)
    {
        CDeviceZT620 *d = running(number);
        ASSERT_NE(d, nullptr);
        vqxw::message_box_script boxes;
        Record before;
        std::memset(&before, 0, sizeof before);
        ASSERT_TRUE(d->ReadSettingsRecord(ZT620_FN_SETTINGS_READ, codec, &before))
            << device_test::boxes(boxes);
        if (seed) {
            seed(before);
            ASSERT_TRUE(d->WriteSettingsRecord(ZT620_FN_SETTINGS_WRITE, codec, before));
            std::memset(&before, 0, sizeof before);
            ASSERT_TRUE(d->ReadSettingsRecord(ZT620_FN_SETTINGS_READ, codec, &before));
        }
        const int writes = peers_->count(number, kWriteCommand);
        vqxw::dialog_script::run user;
        edit(user);
        user.press(vqxw::IDOK);
        {
            vqxw::dialog_script script{user};
            EXPECT_EQ(d->ExecuteCommand(command, 0, 0), 1) << device_test::boxes(boxes);
            EXPECT_EQ(script.left(), 0u);
        }
        EXPECT_EQ(peers_->count(number, kWriteCommand), writes + 1);
        Record after;
        std::memset(&after, 0, sizeof after);
        ASSERT_TRUE(d->ReadSettingsRecord(ZT620_FN_SETTINGS_READ, codec, &after));
        Record expected = before;
        expect(expected);
        EXPECT_EQ(zte_hex(zte_bytes(codec, after)), zte_hex(zte_bytes(codec, expected)));
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    // The settings write of the A, C and D on the bus.
    static constexpr int kWriteCommand = 69;

    QString typed_code_ = QString::fromLatin1(ZT620_FACTORY_CODE);
    bool prompt_ok_ = true;
};

} // namespace

// The enabling matrix: for each controller as the engine polled it (its state, whether its
// program runs, its protocol byte), the commands offered and those refused.
TEST_F(Zt620Engine, CommandsFollowStateProgramAndProtocol)
{
    const std::vector<int> a_commands = {
        DEVICE_CMD_INFO,    DEVICE_CMD_READ_LOG,  ZT620A_CMD_SETTINGS, ZT620A_CMD_ADVANCED,
        ZT620A_CMD_SETUP,   ZT620A_CMD_CLOCK,     ZT620A_CMD_FACTORY,  ZT620A_CMD_ERASE,
        ZT620A_CMD_FIRMWARE, ZT620A_CMD_TUNING,   ZT620A_CMD_SAVE_FILE, ZT620A_CMD_LOAD_FILE};
    struct matrix_row {
        const char *what;
        unsigned number;
        zte_state state;
        uint8_t protocol;
        std::vector<int> enabled, disabled;
    };
    const matrix_row rows[] = {
        {"A, protocol 8", kA, zte_state::running, 8, a_commands, {}},
        {"A, protocol 3", kAProtocol3, zte_state::running, 3, a_commands, {}},
        {"A, protocol 2", kAProtocol2, zte_state::running, 2,
         {DEVICE_CMD_INFO, DEVICE_CMD_READ_LOG, ZT620A_CMD_SETTINGS, ZT620A_CMD_ADVANCED,
          ZT620A_CMD_SETUP, ZT620A_CMD_CLOCK, ZT620A_CMD_ERASE, ZT620A_CMD_FIRMWARE},
         {ZT620A_CMD_FACTORY, ZT620A_CMD_TUNING, ZT620A_CMD_SAVE_FILE, ZT620A_CMD_LOAD_FILE}},
        {"A without a program", kANoProgram, zte_state::no_program, 0,
         {DEVICE_CMD_INFO, ZT620A_CMD_FIRMWARE},
         {DEVICE_CMD_READ_LOG, ZT620A_CMD_SETTINGS, ZT620A_CMD_ADVANCED, ZT620A_CMD_SETUP,
          ZT620A_CMD_CLOCK, ZT620A_CMD_FACTORY, ZT620A_CMD_ERASE, ZT620A_CMD_TUNING,
          ZT620A_CMD_SAVE_FILE, ZT620A_CMD_LOAD_FILE}},
        {"A running another model's program", kAOtherProgram, zte_state::no_program, 0,
         {DEVICE_CMD_INFO, ZT620A_CMD_FIRMWARE},
         {DEVICE_CMD_READ_LOG, ZT620A_CMD_SETTINGS, ZT620A_CMD_ADVANCED, ZT620A_CMD_SETUP,
          ZT620A_CMD_CLOCK, ZT620A_CMD_FACTORY, ZT620A_CMD_ERASE, ZT620A_CMD_TUNING,
          ZT620A_CMD_SAVE_FILE, ZT620A_CMD_LOAD_FILE}},
        {"A that does not answer", kANobody, zte_state::silent, 0, {}, a_commands},
        {"C (no information command)", kC, zte_state::running, 1,
         {DEVICE_CMD_READ_LOG, ZT620C_CMD_SETTINGS, ZT620C_CMD_SETUP, ZT620C_CMD_CLOCK,
          ZT620C_CMD_ERASE, ZT620C_CMD_FIRMWARE},
         {DEVICE_CMD_INFO}},
        {"D", kD, zte_state::running, 1,
         {DEVICE_CMD_INFO, DEVICE_CMD_READ_LOG, ZT620D_CMD_SETTINGS, ZT620D_CMD_CLOCK,
          ZT620D_CMD_FACTORY, ZT620D_CMD_ERASE, ZT620D_CMD_FIRMWARE},
         {}},
        {"E", kE, zte_state::running, 6,
         {ZT620E_CMD_SETTINGS, ZT620E_CMD_PID, ZT620E_CMD_CLOCK, ZT620E_CMD_ERASE,
          ZT620E_CMD_FIRMWARE, ZT620E_CMD_SAVE_FILE, ZT620E_CMD_LOAD_FILE},
         {}},
    };
    for (const matrix_row &row : rows) {
        SCOPED_TRACE(row.what);
        CDeviceZT620 *d = device(row.number);
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(vqx_test::wait_until([&] { return zte_reached(*d, row.state, row.protocol); }))
            << "state " << d->GetState().code;
        for (int command : row.enabled)
            EXPECT_TRUE(d->IsCommandEnabled(command, 0)) << command;
        for (int command : row.disabled)
            EXPECT_FALSE(d->IsCommandEnabled(command, 0)) << command;
    }
}

// Settings read with function 8, edited in each variant's own sheet by a scripted page, written
// with function 9 and read back from the controller: the record read back is the one read before
// but for the edited field and what the sheet normalises (the A's advanced sheet always sets
// bit 7 of control_mode and keeps its other bits; the D's sheet rebuilds control_mode from its
// one radio pair). The ZT620E's record comes from the poll and is written with function 8: the
// controller holds the record the poll gave but for the edit and the sheet's rebuilt bit sets.
TEST_F(Zt620Engine, SettingsReadEditedWrittenAndReadBack)
{
    using run = vqxw::dialog_script::run;
    {
        SCOPED_TRACE("A settings");
        RoundTrip<zt620a_settings_t>(
            kA, ZT620A_CMD_SETTINGS, vqxs_zt620a_settings_serialize,
            [](run &u) { zte_type(u, 3, 1048, 612); },
            [](zt620a_settings_t &r) { r.hw_f = 0x00A5F00Fu; },
            [](zt620a_settings_t &r) { r.blk3_b[0] = 612; });
    }
    {
        SCOPED_TRACE("A advanced");
        RoundTrip<zt620a_settings_t>(
            kA, ZT620A_CMD_ADVANCED, vqxs_zt620a_settings_serialize, [](run &) {},
            [](zt620a_settings_t &r) { r.hw_f = 0x00A5F00Fu; },
            [](zt620a_settings_t &r) { r.hw_f |= 1u << 7; });
    }
    {
        SCOPED_TRACE("C settings");
        RoundTrip<zt620c_settings_t>(
            kC, ZT620C_CMD_SETTINGS, vqxs_zt620c_settings_serialize,
            [](run &u) { zte_type(u, CDialogZT620CSettings::PAGE_RANGE, 1068, 90); }, {},
            [](zt620c_settings_t &r) { r.f16 = 90; });
    }
    {
        SCOPED_TRACE("D settings");
        RoundTrip<zt620d_settings_t>(
            kD, ZT620D_CMD_SETTINGS, vqxs_zt620d_settings_serialize,
            [](run &u) { zte_type(u, 0, 1050, 800); },
            [](zt620d_settings_t &r) { r.f1 = 0x05; }, // automatic, and a bit no page owns
            [](zt620d_settings_t &r) {
                r.f1 = 0x01;
                r.f44 = 800;
            });
    }
    {
        SCOPED_TRACE("E settings");
        auto *e = running<CDeviceZT620E>(kE);
        ASSERT_NE(e, nullptr);
        zt620e_settings_t before;
        ASSERT_TRUE(e->GetSettings(&before));
        const int writes = peers_->count(kE, 67);
        run user;
        zte_type(user, CDialogZT620ESettings::PAGE_GENERAL, 1048, 555);
        user.press(vqxw::IDOK);
        vqxw::message_box_script boxes;
        {
            vqxw::dialog_script script{user};
            EXPECT_EQ(e->ExecuteCommand(ZT620E_CMD_SETTINGS, 0, 0), 1) << device_test::boxes(boxes);
        }
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
        ASSERT_EQ(peers_->count(kE, 67), writes + 1);
        zt620e_settings_t expected = before;
        expected.values1_10[0] = 555;
        expected.bytes1_6[1] &= 0x1F; // control_mode: bits 5-7 are written as 0
        expected.flags &= 0x3F;       // circuits: bits 6-7 are written as 0
        expected.bytes1_6[2] = expected.bytes1_6[2] != 0 ? 1 : 0; // rh_predicted
        for (int n = 0; n < 5; ++n)
            expected.groups[4 * n] &= static_cast<uint8_t>(~0x40u); // the group functions lose bit 6
        EXPECT_EQ(zte_hex(peers_->block(kE, "settings")), zte_hex(zt620_e_wire(expected)));
    }
}

// The operations that ask first, with their questions answered: No sends nothing to the
// controller, Yes sends the one request (the clock, the erasing, the factory settings after the
// access code); a wrong code is refused before any question. The typed code never reaches the
// client's log.
TEST_F(Zt620Engine, OperationsAskFirstAndNoSendsNothing)
{
    device_engine_log log("zt620eng-log-");
    ASSERT_TRUE(log.Open());
    struct operation_row {
        const char *what;
        unsigned number;
        int command;
        const char *typed; // the factory settings' access code, or null
        std::vector<int> answers;
        int bus_command; // what reaches the controller on Yes
        bool sent;
        size_t boxes;
    };
    const operation_row rows[] = {
        {"A clock, No", kA, ZT620A_CMD_CLOCK, nullptr, {vqxw::IDNO}, 71, false, 1},
        {"A clock, Yes", kA, ZT620A_CMD_CLOCK, nullptr, {vqxw::IDYES}, 71, true, 1},
        {"A erase, No", kA, ZT620A_CMD_ERASE, nullptr, {vqxw::IDNO}, 75, false, 1},
        {"A erase, Yes", kA, ZT620A_CMD_ERASE, nullptr, {vqxw::IDYES}, 75, true, 1},
        {"D erase, Yes", kD, ZT620D_CMD_ERASE, nullptr, {vqxw::IDYES}, 75, true, 1},
        {"A factory, wrong code", kA, ZT620A_CMD_FACTORY, "8205", {}, 81, false, 1},
        {"A factory, No", kA, ZT620A_CMD_FACTORY, ZT620_FACTORY_CODE, {vqxw::IDNO}, 81, false, 1},
        {"A factory, Yes", kA, ZT620A_CMD_FACTORY, ZT620_FACTORY_CODE, {vqxw::IDYES}, 81, true, 1},
    };
    for (const operation_row &row : rows) {
        SCOPED_TRACE(row.what);
        CDeviceZT620 *d = running(row.number);
        ASSERT_NE(d, nullptr);
        if (row.typed != nullptr)
            typed_code_ = QString::fromLatin1(row.typed);
        const int before = peers_->count(row.number, row.bus_command);
        vqxw::message_box_script boxes(std::initializer_list<int>{});
        for (int a : row.answers)
            boxes.push(a);
        EXPECT_EQ(d->ExecuteCommand(row.command, 0, 0), row.sent ? 1 : 0);
        EXPECT_EQ(peers_->count(row.number, row.bus_command), before + (row.sent ? 1 : 0));
        EXPECT_EQ(boxes.boxes().size(), row.boxes) << device_test::boxes(boxes);
    }
    // The end of a cycle and the logging memory: No ends nothing; the memory the engine reads
    // itself is in step with the controller, so nothing is asked of it.
    CDeviceZT620 *a = running(kA);
    ASSERT_NE(a, nullptr);
    {
        vqxw::message_box_script boxes{vqxw::IDNO};
        EXPECT_EQ(a->ExecuteCommand(DEVICE_CMD_END_CYCLE, 0, 0), 0);
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    {
        vqxw::message_box_script boxes{vqxw::IDYES};
        EXPECT_EQ(a->ExecuteCommand(DEVICE_CMD_END_CYCLE, 0, 0), 1) << device_test::boxes(boxes);
        EXPECT_EQ(boxes.boxes().size(), 1u);
    }
    {
        vqxw::message_box_script boxes;
        EXPECT_EQ(a->ExecuteCommand(DEVICE_CMD_READ_LOG, 0, 0), 1);
        EXPECT_TRUE(boxes.boxes().empty()) << device_test::boxes(boxes);
    }
    const std::string text = log.Text();
    EXPECT_EQ(text.find(ZT620_FACTORY_CODE), std::string::npos);
    EXPECT_EQ(text.find("8205"), std::string::npos);
}

// A program file made by a separate writer of the image layout, uploaded to the emulated
// controller through the engine: the controller receives the image, and the upload's steps
// (7620-7634) appear in the wait dialog's status line as the user-interface thread handles them.
TEST_F(Zt620Engine, ProgramUploadShowsItsStepsInTheDialog)
{
    vqx_test::temp_dir dir("zt620eng-ovl-");
    ASSERT_TRUE(climate_device_test::write_reference_files("ovl", dir.path()));
    const QString path = QString::fromStdString((dir.path() / "rom51.ovl").string());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray image = file.readAll();
    file.close();
    ASSERT_EQ(image.size(), ZT62X_FIRMWARE_SIZE);

    CDeviceZT620 *d = running(kAFlash);
    ASSERT_NE(d, nullptr);
    DeviceSetFileChooser([&](QWidget *, const QString &, const QString &) { return path; });
    // What the wait dialog shows, looked at from the user-interface thread while it runs.
    std::vector<std::string> shown;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *dialog = dynamic_cast<CDialogProgress *>(QApplication::activeModalWidget());
        if (dialog == nullptr)
            return;
        const std::string text = dialog->StatusLine().toStdString();
        if (shown.empty() || shown.back() != text)
            shown.push_back(text);
    });
    watch.start();
    vqxw::message_box_script boxes{vqxw::IDYES};
    EXPECT_EQ(d->ExecuteCommand(ZT620A_CMD_FIRMWARE, 0, 0), 1) << device_test::boxes(boxes);
    watch.stop();
    DeviceSetFileChooser(nullptr);
    ASSERT_EQ(boxes.boxes().size(), 1u) << device_test::boxes(boxes);
    EXPECT_TRUE(boxes.boxes()[0].text.startsWith(QStringLiteral("Program do zaladowania: wersja 2.15")));
    std::string all;
    for (const std::string &t : shown)
        all += t + "|";
    // The restart (7634) is the upload's last step; the programming's own steps may pass
    // between two looks.
    EXPECT_NE(all.find("Restart regulatora ..."), std::string::npos) << all;
    std::string flashed;
    std::vector<std::string> answers;
    peers_->bus.with_bus([&](std::map<unsigned, zt620_emu::emu_controller> &b) {
        flashed = b[kAFlash].flash_image;
        answers = b[kAFlash].flash_log;
    });
    EXPECT_TRUE(flashed == image.toStdString()) << flashed.size();
    ASSERT_FALSE(answers.empty());
    EXPECT_EQ(answers.back().substr(0, 1), "u") << answers.back();
}
