// The calibration station's tab pages against a vqxdnt child: the station (CAL_AERO, manual
// flow mode) with its ZT702SER transmitter on the air-flow emulator over a pty. The two-point
// and multi-point points added through the pages' buttons, computed and written into the
// transmitter; the reference measurement's point added and saved (read back by Python's csv
// after iconv), its add button disabled while the transmitter holds its flow; the correction
// table pasted and written.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "controls/client_config.h"
#include "device/cal_aero_device.h"
#include "device/device_factory.h"
#include "device/device_generic.h"
#include "modules/cal_aero_pages.h"
#include "ui/message_box.h"
#include "device_engine_fixture.h"
#include "flow_emu.h"
#include "pty_pair.h"
#include "vqx_test.h"

namespace {

// Two ZT702 transmitters: one with the extended calibration form and the table (protocol 21),
// one of the old type (19).
struct flow_line {
    // The model and protocol are set on both emulators before either serves its pty, so the first
    // query that arrives already meets the chosen type.
    flow_line()
    {
        emu.with_device([](flow_emu::emu_flow &d) {
            d.kind = flow_emu::model::zt702;
            d.protocol = 21;
        });
        old_emu.with_device([](flow_emu::emu_flow &d) {
            d.kind = flow_emu::model::zt702;
            d.protocol = 19;
        });
        // Short-circuit order matters: an emulator is started only on a pty that opened. The
        // result is kept in a flag because an ASSERT cannot stand in a constructor; SetUpStation
        // checks it before anything else.
        ok = pty.ok() && emu.start_tty(pty.first()) && old_pty.ok() &&
             old_emu.start_tty(old_pty.first());
    }
    ~flow_line()
    {
        // Both emulators stop in the destructor's body, while both ptys still exist; the members
        // themselves are destroyed only afterwards.
        emu.stop();
        old_emu.stop();
    }
    // The ptys are declared before the emulators, so they are built first and destroyed last.
    vqx_test::pty_pair pty, old_pty;
    flow_emu::emu_server emu, old_emu;
    bool ok = false;
};

class CalAeroPagesEngine
    : public device_engine_suite<CalAeroPagesEngine, flow_line, device_engine_doc_ids> {
public:
    // Static, so it can read only the shared peers_, which must exist by now because the serial
    // paths name the ptys' second ends. A station finds its transmitter by name: cal_aero_cal_dev
    // of device/1 equals the name of device/2, which leads over pty to emu (protocol 21), while
    // device/3 leads through device/4 to old_emu (protocol 19).
    static vqxc_test::server_options options()
    {
        vqxc_test::server_options o;
        o.rows = {{"site", "name", "Zaklad"},
                  {"device/1", "type", "CAL_AERO"},
                  {"device/1", "name", "Stanowisko"},
                  {"device/1", "id", "1"},
                  {"device/1", "path", "demo:cal_aero"},
                  {"device/1", "cal_aero_cal_dev", "Przetwornik"},
                  {"device/1", "cal_aero_flow4_default", "500"},
                  {"device/2", "type", "ZT702SER"},
                  {"device/2", "name", "Przetwornik"},
                  {"device/2", "id", "2"},
                  {"device/2", "path", "serial:" + peers_->pty.second()},
                  {"device/3", "type", "CAL_AERO"},
                  {"device/3", "name", "Stanowisko 2"},
                  {"device/3", "id", "3"},
                  {"device/3", "path", "demo:cal_aero"},
                  {"device/3", "cal_aero_cal_dev", "Przetwornik 2"},
                  {"device/3", "cal_aero_flow4_default", "500"},
                  {"device/4", "type", "ZT702SER"},
                  {"device/4", "name", "Przetwornik 2"},
                  {"device/4", "id", "4"},
                  {"device/4", "path", "serial:" + peers_->old_pty.second()}};
        return o;
    }

protected:
    CalAeroPagesEngine() : device_engine_suite("calaero-pages-") { DeviceRegisterModules(); }
    ~CalAeroPagesEngine() override
    {
        // release() comes before the modules are unregistered. The value dialog and the file
        // chooser are process-wide hooks holding lambdas of the finished test, some with
        // references to its locals, so they are emptied before another test can call them.
        release();
        DeviceUnregisterModules();
        cal_aero_value_dialog.clear();
        DeviceSetSaveFileChooserIn({});
    }
    // The station's record now (under the device lock).
    cal_aero_data_t Record()
    {
        // The copy is value-initialized: while the device has no record, or one shorter than the
        // structure, the caller gets zeros. The waits in this fixture then see their conditions
        // unmet and go on polling.
        auto r = std::make_unique<cal_aero_data_t>();
        vqxc::device *d = station_->LibraryDevice();
        d->lock();
        if (d->record() != nullptr && d->record_size() >= sizeof(cal_aero_data_t))
            std::memcpy(static_cast<void *>(r.get()), d->record(), sizeof *r);
        d->unlock();
        return *r;
    }
    // Waits until the record satisfies ready, then refreshes the page from it.
    bool Refreshed(CCalAeroTabPage &page, const std::function<bool(const cal_aero_data_t &)> &ready)
    {
        // The record is read afresh for each try and once more for the page, so the page may get a
        // newer record than the one that satisfied ready. The page is refreshed even after a
        // timeout; the caller learns of that only from the result. A predicate that returns true
        // just fills the page.
        const bool ok = vqx_test::wait_until([&] { return ready(Record()); });
        page.UpdateData(true, Record(), 0);
        return ok;
    }
    // The manual speed the value dialog gives.
    void ManualSpeed(int32_t value)
    {
        // The value is in hundredths of m/s, so 1500 appears as 15.00 in the list. The answer must
        // be set before the click that opens the dialog, and it stays in force until another call
        // replaces it.
        cal_aero_value_dialog.set([value](QWidget *, cal_aero_value_form_t &form) {
            form.value = value;
            return true;
        });
    }
    // Clicks a button once the page enables it, and waits for the station's watch.
    void Click(CCalAeroTabPage &page, int id)
    {
        auto *button = page.findChild<QPushButton *>(QStringLiteral("id%1").arg(id));
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
        // No event loop runs inside a test body, so the wait pumps the Qt queue itself; otherwise
        // timers and queued calls started by the click would never run and Watching() could stay
        // true until the timeout.
        ASSERT_TRUE(vqx_test::wait_until([&] {
            QCoreApplication::processEvents();
            return !station_->Watching();
        }));
    }
    // The station in the manual flow mode at 5.00 m/s, its transmitter in mode (as the tab of
    // that mode sets it: 1 and 4 measure the flow, 2 and 3 the raw reading).
    void SetUpStation(int mode, int number = 1)
    {
        // The order is fixed: emulators, connection, the station object, a complete reading of its
        // transmitter, and only then the two mode requests.
        ASSERT_TRUE(peers_->ok);
        ASSERT_NE(connect(), nullptr);
        station_ = working<CDeviceCalAero>(number, [](CDeviceCalAero &) { return true; });
        ASSERT_NE(station_, nullptr);
        ASSERT_TRUE(vqx_test::wait_until([&] {
            const cal_aero_data_t r = Record();
            return r.tx_error == 0 && r.tx.complete != 0;
        })) << this->server_->output();
        ASSERT_TRUE(station_->SetCalibrationMode(mode));
        ASSERT_TRUE(station_->SetFlowMode(4));
        // The requests are only sent above; here the record has to show them carried out. Flow
        // mode 4 keeps its speed in reference[3], index mode minus one. The reading awaited
        // depends on the transmitter's mode, air_flow_valid for 1 and 4 and voltage_valid for 2
        // and 3, since the pages keep their add buttons disabled without it.
        ASSERT_TRUE(vqx_test::wait_until([&] {
            const cal_aero_data_t r = Record();
            return r.flow_mode == 4 && r.reference[3] != 0 && r.tx.mode == uint32_t(mode) &&
                   (mode == 1 || mode == 4 ? r.tx.air_flow_valid : r.tx.voltage_valid) != 0;
        }));
    }
    // Null until SetUpStation has run; Record and Click dereference it, so every test calls
    // SetUpStation first.
    CDeviceCalAero *station_ = nullptr;
};

} // namespace

// Runs on station 3, the one with the protocol 19 transmitter, which is why the result is read
// from old_emu. Each Click is followed by Refreshed, because the next Click looks at button states
// that only UpdateData brings up to date.
TEST_F(CalAeroPagesEngine, TwoPointWritten)
{
    // A fatal failure inside the helper returns only from the helper; this wrapper is what ends
    // the test too.
    ASSERT_NO_FATAL_FAILURE(SetUpStation(2, 3));
    vqxw::message_box_script boxes;
    CDialogCalAeroCal cal(nullptr, station_);
    ASSERT_TRUE(Refreshed(cal, [](const cal_aero_data_t &) { return true; }));
    Click(cal, 3112);
    ASSERT_TRUE(Refreshed(cal, [](const cal_aero_data_t &r) { return r.zero_ref.valid != 0; }));
    ManualSpeed(1500);
    Click(cal, 3113);
    ASSERT_TRUE(Refreshed(cal, [](const cal_aero_data_t &r) { return r.flow_ref.valid != 0; }));
    auto *list = cal.findChild<QTreeWidget *>(QStringLiteral("id1700"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("4.321"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("15.00"));
    Click(cal, 3111);
    // The streamed text is evaluated only when the check fails, that is when there is at least one
    // box, so front() never meets an empty list.
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    float f1 = 0;
    peers_->old_emu.with_device([&](flow_emu::emu_flow &d) { f1 = d.factor.f1; });
    // The emulator's raw reading is 4.321, so the factor expected is (4.321 * 0.96) squared:
    // 4.14816 squared, about 17.207.
    EXPECT_NEAR(f1, std::pow(4.321 * 0.96, 2), 1e-3);
}

TEST_F(CalAeroPagesEngine, MultiPointWritten)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStation(3));
    vqxw::message_box_script boxes;
    float f1 = 0;

    // The multi-point calibration: the zero point and two more at other speeds, fitted with
    // the U0 correction and written.
    CDialogCalAeroCalMatrix matrix(nullptr, station_);
    ASSERT_TRUE(Refreshed(matrix, [](const cal_aero_data_t &) { return true; }));
    Click(matrix, 3286);
    // The entry count in the record shows that a point has really arrived; the page is refreshed
    // only then, so the next button is judged against the new list.
    ASSERT_TRUE(Refreshed(matrix, [](const cal_aero_data_t &r) { return r.entries.count == 1; }));
    ManualSpeed(800);
    Click(matrix, 1703);
    ASSERT_TRUE(Refreshed(matrix, [](const cal_aero_data_t &r) { return r.entries.count == 2; }));
    ManualSpeed(2500);
    Click(matrix, 1703);
    ASSERT_TRUE(Refreshed(matrix, [](const cal_aero_data_t &r) { return r.entries.count == 3; }));
    auto *list = matrix.findChild<QTreeWidget *>(QStringLiteral("id1700"));
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("0.00"));
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("8.00"));
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("25.00"));
    // The box has to be checked before the write button is clicked, since its state is sent with
    // the write request.
    matrix.findChild<QAbstractButton *>(QStringLiteral("id3307"))->setChecked(true);
    Click(matrix, 3111);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    // Starts at -1 so that the check for a value near 0 cannot pass on the initial value.
    float f4 = -1;
    peers_->emu.with_device([&](flow_emu::emu_flow &d) {
        f1 = d.factor.f1;
        f4 = d.factor.f4;
    });
    EXPECT_NEAR(f1, std::pow(4.321 * 0.96, 2), 1e-3);
    EXPECT_NEAR(f4, 0.0, 1e-3); // one raw reading for every speed
}

TEST_F(CalAeroPagesEngine, ReferencePointSavedAndHoldDisablesAdding)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStation(1));
    vqxw::message_box_script boxes;
    CDialogCalAeroWz wizard(nullptr, station_);
    ASSERT_TRUE(Refreshed(wizard, [](const cal_aero_data_t &) { return true; }));
    ManualSpeed(1200);
    Click(wizard, 1702);
    ASSERT_TRUE(Refreshed(wizard, [](const cal_aero_data_t &r) { return r.points.count == 1; }));
    EXPECT_TRUE(boxes.boxes().empty());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("wzorcowanie.csv"));
    QString proposed;
    // The chooser keeps references to proposed and target, both locals of this test; the fixture's
    // destructor empties the hook before another test runs.
    DeviceSetSaveFileChooserIn([&](QWidget *, const QString &, const QString &, const QString &,
                                   const QString &name, const QString &) {
        proposed = name;
        return target;
    });
    CClientConfig *cfg = GetClientConfig();
    // The client's options outlive the test, so the separators are restored right after the save.
    // The result of SaveCsv is held in a variable and asserted only afterwards, because an ASSERT
    // placed earlier would leave the options changed.
    const char saved_list = cfg->m_listSeparatorOption, saved_dec = cfg->m_decSeparatorOption;
    cfg->SetListSeparator(';');
    cfg->SetDecimalSeparator(',');
    const bool saved = wizard.SaveCsv();
    cfg->SetListSeparator(saved_list);
    cfg->SetDecimalSeparator(saved_dec);
    ASSERT_TRUE(saved);
    EXPECT_TRUE(proposed.startsWith(QStringLiteral("ZT-702AB_nr"))) << proposed.toStdString();
    QProcess python;
    // With -c the path arrives as sys.argv[1]. A failing iconv raises because of check=True, and
    // so does the assert on CR LF, so either one shows as a nonzero exit code. The fields are then
    // joined with commas and the rows with bars for a single comparison.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,subprocess,sys\n"
                                 "t=subprocess.run(['iconv','-f','CP1250','-t','UTF-8',"
                                 "sys.argv[1]],check=True,capture_output=True).stdout.decode()\n"
                                 "assert '\\r\\n' in t\n"
                                 "print('|'.join(','.join(r) for r in "
                                 "csv.reader(t.splitlines(),delimiter=';')))\n"),
                  target});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    // The station's point: 12.00 m/s against the transmitter's 12.34.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              QStringLiteral("Lp,Vw,Vm,deltaV,UV|1,12.00,12.34,0.34,0.00"));

    // The transmitter holds its flow: the speed cell empty and "Dodaj punkt" disabled.
    auto *add = wizard.findChild<QPushButton *>(QStringLiteral("id1702"));
    // Shown enabled first, so that the disabled state below can be put down to the hold alone.
    EXPECT_TRUE(add->isEnabled());
    peers_->emu.with_device([](flow_emu::emu_flow &d) { d.status_word = 0x8000; });
    EXPECT_TRUE(Refreshed(wizard, [](const cal_aero_data_t &r) {
        return r.tx.status[5] != 0 && r.tx.status[4] == 0;
    }));
    EXPECT_FALSE(add->isEnabled());
    // The emulator is shared by the suite's tests, so its status word is put back. The checks
    // since it was set are EXPECTs, which let this line run even when one of them fails.
    peers_->emu.with_device([](flow_emu::emu_flow &d) { d.status_word = 0; });
}

// Follows one table through paste, write and read back. Text values are stored as hundredths, with
// a comma accepted as the decimal sign: "70,5" becomes 7050 in the transmitter and 70.50 in the
// list.
TEST_F(CalAeroPagesEngine, CorrectionTablePastedAndWritten)
{
    ASSERT_NO_FATAL_FAILURE(SetUpStation(4));
    // SetUpStation waits for the flow reading but not for the table, which the page needs before
    // it can take the transmitter's number of rows.
    ASSERT_TRUE(vqx_test::wait_until([&] { return Record().tx.cal_table.valid != 0; }));
    vqxw::message_box_script boxes;
    CDialogCalAeroCalTable table(nullptr, station_);
    ASSERT_TRUE(Refreshed(table, [](const cal_aero_data_t &) { return true; }));
    ASSERT_EQ(table.Rows(), 4);
    QGuiApplication::clipboard()->setText(QStringLiteral("10 20\n30 40\n50 60\n70,5 80"));
    Click(table, 3406);
    EXPECT_TRUE(boxes.boxes().empty());
    Click(table, 3111);
    EXPECT_TRUE(boxes.boxes().empty()) << boxes.boxes().front().text.toStdString();
    // A clean answer makes the page let go of the edited table; without that the later refresh
    // would go on showing the pasted copy instead of the transmitter's.
    EXPECT_FALSE(table.Held());
    uint16_t x0 = 0, x3 = 0, y3 = 0;
    peers_->emu.with_device([&](flow_emu::emu_flow &d) {
        x0 = d.table.x[0];
        x3 = d.table.x[3];
        y3 = d.table.y[3];
    });
    EXPECT_EQ(x0, 1000);
    EXPECT_EQ(x3, 7050);
    EXPECT_EQ(y3, 8000);
    // The next refresh shows the table the transmitter now holds.
    EXPECT_TRUE(Refreshed(table, [](const cal_aero_data_t &r) { return r.tx.cal_table.x[3] == 7050; }));
    auto *list = table.findChild<QTreeWidget *>(QStringLiteral("id1700"));
    EXPECT_EQ(list->topLevelItem(3)->text(1), QStringLiteral("70.50"));
    // This label is visible while the edited table differs from the device's, as TableTab shows,
    // so hidden here means that the two agree.
    EXPECT_TRUE(table.findChild<QWidget *>(QStringLiteral("id1876"))->isHidden());
}
