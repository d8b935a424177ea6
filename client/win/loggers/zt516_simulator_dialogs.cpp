// The value simulator dialogs (zt516_simulator_dialogs.h).
#include "loggers/zt516_simulator_dialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QtEndian>

#include <cstring>

#include "device/device_generic.h"
#include "loggers/loggers_string_ids.h"
#include "loggers/zt516_device.h"
#include "records/radio_logger_records.h"
#include "ui/message_box.h"
#include "ui/strings.h"
#include "ui_zt516_simulator_dialog.h"

// Takes a logger's list entry as starting values, lets the user change them in a dialog and sends
// the outcome to the device as one request. Zt516RunSimulator drives the path: it copies the
// entry, has Zt516SimulationFromEntry decode it, runs the dialog of the model, packs the choice
// with Zt516SimulatorBlock and writes it. Both models share one dialog implementation working on
// its own sim_, which OnOK replaces once no field is refused. Values stay integers in record
// units; text appears just in the dialog's edits.
zt516_simulation_t Zt516SimulationFromEntry(zt516_radio_model model, const uint8_t *l)
{
    zt516_simulation_t s;
    if (model == zt516_radio_model::zt516) {
        s.temperature = qFromLittleEndian<int16_t>(l + ZT516_L_T);
        s.voltage = qFromLittleEndian<uint16_t>(l + ZT516_L_RAW_IN);
        s.humidity = qFromLittleEndian<uint16_t>(l + ZT516_L_RH);
        // Settings byte 21 is 12 + 9, the on flag that the voltage scaling dialog edits, so a
        // logger with scaling on starts in voltage mode.
        s.voltage_mode = l[ZT516_L_SETTINGS + 21] != 0;
        // A nonzero probe byte hides the humidity even when the entry's humidity flag is set; the
        // dialog then disables that edit and the block carries 0.
        s.has_humidity = l[ZT516_L_HAS_RH] != 0 && l[ZT516_L_PROBE] == 0;
    } else {
        s.temperature = qFromLittleEndian<int16_t>(l + ZT529_L_TEMPERATURE);
        s.humidity = qFromLittleEndian<uint16_t>(l + ZT529_L_HUMIDITY);
        s.has_humidity = l[ZT529_L_HAS_HUMIDITY] != 0 && l[ZT529_L_PROBE] == 0;
    }
    // The entry gives no send flag and no time, so both keep their defaults: the dialog opens with
    // the box cleared and 0 seconds, and a time must be typed before sending is accepted.
    return s;
}

// The block starts as zeros, so an order that is not sent needs no branch of its own: just the
// address is filled in. For 21.5 °C during 60 s a ZT516 block holds 215 in bytes 2-3, 60 in bytes
// 8-9 and the address in bytes 10-11, all little-endian.
std::vector<uint8_t> Zt516SimulatorBlock(zt516_radio_model model, const zt516_simulation_t &s,
                                         uint16_t address)
{
    if (model == zt516_radio_model::zt516) {
        std::vector<uint8_t> b(VQXC_ZT516_SIMULATOR_SIZE, 0);
        if (s.send) {
            b[0] = s.voltage_mode ? 1 : 0;
            // One quantity goes out per order: the one outside the mode is written as 0 even if s
            // still holds a value for it.
            qToLittleEndian<int16_t>(s.voltage_mode ? 0 : s.temperature, b.data() + 2);
            qToLittleEndian<uint16_t>(s.voltage_mode ? s.voltage : 0, b.data() + 4);
            qToLittleEndian<uint16_t>(s.has_humidity ? s.humidity : 0, b.data() + 6);
            qToLittleEndian<uint16_t>(s.seconds, b.data() + 8);
        }
        qToLittleEndian<uint16_t>(address, b.data() + 10);
        return b;
    }
    // The long-range block has no mode and no voltage, so its fields sit at other offsets:
    // temperature 0, humidity 2, seconds 4, address 6.
    std::vector<uint8_t> b(VQXC_ZT529_SIMULATOR_SIZE, 0);
    if (s.send) {
        qToLittleEndian<int16_t>(s.temperature, b.data());
        qToLittleEndian<uint16_t>(s.has_humidity ? s.humidity : 0, b.data() + 2);
        qToLittleEndian<uint16_t>(s.seconds, b.data() + 4);
    }
    qToLittleEndian<uint16_t>(address, b.data() + 6);
    return b;
}

CDialogZT516Simulator::CDialogZT516Simulator(const zt516_simulation_t &start, uint16_t address,
                                             const QString &device_name, QWidget *parent)
    : CDialogZT516Simulator(IDD, zt516_radio_model::zt516, start, address, device_name, parent)
{
}

CDialogZT516Simulator::CDialogZT516Simulator(unsigned idd, zt516_radio_model model,
                                             const zt516_simulation_t &start, uint16_t address,
                                             const QString &device_name, QWidget *parent)
    : vqxw::dialog(idd, parent), form_(new Ui::CDialogZT516Simulator), model_(model), sim_(start),
      address_(address), device_name_(device_name)
{
    // Only a ZT516 logger has the voltage mode.
    if (model_ != zt516_radio_model::zt516)
        sim_.voltage_mode = false;
    form_->setupUi(this);
    // The form's own title is kept here because OnInitDialog replaces the window title with one
    // built from it.
    caption_ = windowTitle();
    ConnectButtons();
    connect(form_->id2403, &QCheckBox::toggled, this, [this] { OnSendCheck(); });
}

CDialogZT516Simulator::~CDialogZT516Simulator() = default;

void CDialogZT516Simulator::OnInitDialog()
{
    setWindowTitle(Zt516AddressTitle(model_, device_name_, address_, caption_));
    // Voltage and temperature share edit 3520. The form's texts fit a temperature, so the label
    // and unit are replaced in voltage mode alone.
    if (sim_.voltage_mode) {
        form_->id3520->setText(Zt516Hundredths(sim_.voltage));
        form_->id3621->setText(vqxw::load_string(vqxw::IDS_ZT516_SIM_VOLTAGE_LABEL));
        form_->id3622->setText(vqxw::load_string(vqxw::IDS_ZT516_SIM_VOLTAGE_UNIT));
    } else {
        form_->id3520->setText(Zt516Tenths(sim_.temperature));
    }
    if (sim_.has_humidity)
        form_->id3521->setText(Zt516Tenths(sim_.humidity));
    else
        form_->id3521->clear();
    form_->id3522->setText(QString::number(sim_.seconds) + QLatin1Char(' '));
    form_->id2403->setChecked(sim_.send);
    // Called directly because toggled fires only on a change: setChecked(false) on a box that is
    // already clear emits nothing, and the edits would keep the form's enabled state.
    OnSendCheck();
    vqxw::dialog::OnInitDialog();
}

void CDialogZT516Simulator::OnSendCheck()
{
    const bool send = form_->id2403->isChecked();
    form_->id3520->setEnabled(send);
    form_->id3522->setEnabled(send);
    form_->id3521->setEnabled(send && sim_.has_humidity);
}

// Works on a copy of sim_. A refusal shows its message, puts the focus on the edit and returns
// without EndDialog, so the dialog stays open and Simulation() still gives the old values.
void CDialogZT516Simulator::OnOK()
{
    const auto refuse = [this](QLineEdit *edit, unsigned message) {
        vqxw::message_box(this, vqxw::load_string(message), QString(), vqxw::MB_OK | vqxw::MB_ICONERROR);
        edit->setFocus();
    };
    zt516_simulation_t s = sim_;
    s.send = form_->id2403->isChecked();
    // With the box cleared the edits are not read, so a bad text left in a disabled edit cannot
    // hold up the order that ends a simulation.
    if (!s.send) {
        s.temperature = 0;
        s.voltage = 0;
        s.humidity = 0;
        s.seconds = 0;
        sim_ = s;
        EndDialog(vqxw::IDOK);
        return;
    }
    int64_t value = 0;
    if (s.voltage_mode) {
        // Read in hundredths: 5 V becomes 500, and 0 to 1000 covers the 0-10 V input. The range
        // also makes the cast to 16 bits lossless.
        if (!Zt516ReadScaled(form_->id3520->text(), 100, &value) || value < 0 || value > 1000) {
            refuse(form_->id3520, vqxw::IDS_ZT516_SIM_BAD_VOLTAGE);
            return;
        }
        s.voltage = static_cast<uint16_t>(value);
        s.temperature = 0;
    } else {
        // Read in tenths: 21.5 °C becomes 215, and the limits are -40 °C and 85 °C.
        if (!Zt516ReadScaled(form_->id3520->text(), 10, &value) || value < -400 || value > 850) {
            refuse(form_->id3520, vqxw::IDS_ZT516_SIM_BAD_TEMPERATURE);
            return;
        }
        s.temperature = static_cast<int16_t>(value);
        s.voltage = 0;
    }
    if (s.has_humidity) {
        // Tenths of a percent, so 1000 is 100 %.
        if (!Zt516ReadScaled(form_->id3521->text(), 10, &value) || value < 0 || value > 1000) {
            refuse(form_->id3521, vqxw::IDS_ZT516_SIM_BAD_HUMIDITY);
            return;
        }
        s.humidity = static_cast<uint16_t>(value);
    } else {
        s.humidity = 0;
    }
    // The time is a 16-bit field: a count it cannot hold is refused, not cut.
    bool number = false;
    // toUInt fails on empty or negative text, and the trim drops the space that OnInitDialog puts
    // after the number. Zero is refused too, so an accepted time is 1 to 65535.
    const unsigned seconds = form_->id3522->text().trimmed().toUInt(&number);
    if (!number || seconds == 0 || seconds > 65535) {
        refuse(form_->id3522, vqxw::IDS_ZT516_SIM_BAD_SECONDS);
        return;
    }
    s.seconds = static_cast<uint16_t>(seconds);
    sim_ = s;
    EndDialog(vqxw::IDOK);
}

int Zt516RunSimulator(const zt516_radio_target &target)
{
    CDeviceGeneric *device = target.device;
    if (device == nullptr || !device->CheckCommunication())
        return 0;
    const uint16_t address = target.SelectedAddress();
    // A copy of the entry, so later changes of the logger list do not touch the values the dialog
    // starts from.
    const std::vector<uint8_t> entry = target.SelectedEntry();
    const bool zt516 = target.model == zt516_radio_model::zt516;
    const size_t size = zt516 ? VQXC_ZT516_LOGGER_SIZE : VQXC_ZT529_LOGGER_SIZE;
    // Zt516SimulationFromEntry reads at fixed offsets from a bare pointer and cannot check the
    // length, so an empty entry or one of another size has to stop here.
    if (entry.size() != size)
        return 0;
    const zt516_simulation_t start = Zt516SimulationFromEntry(target.model, entry.data());
    const QString name = target.DeviceName();
    zt516_simulation_t chosen;
    if (zt516) {
        CDialogZT516Simulator dialog(start, address, name);
        if (dialog.DoModal() != vqxw::IDOK)
            return 0;
        // Copied out because Simulation() refers to a member of the dialog, which is destroyed at
        // the end of this block.
        chosen = dialog.Simulation();
    } else {
        CDialogZT516LRSimulator dialog(start, address, name);
        if (dialog.DoModal() != vqxw::IDOK)
            return 0;
        chosen = dialog.Simulation();
    }
    const std::vector<uint8_t> block = Zt516SimulatorBlock(target.model, chosen, address);
    if (zt516) {
        vqxc_zt516_simulator_t request{};
        // The copy length comes from the record, not from the block, so the size constant used in
        // Zt516SimulatorBlock must match the record's bytes. The same holds for the long-range
        // request below.
        std::memcpy(request.bytes, block.data(), sizeof request.bytes);
        return device->RequestRecords(false, vqxw::IDS_ZT516_REQ_SIMULATOR,
                                      DeviceRequestIn<vqxc_zt516_simulator_t>(
                                          ZT516_FN_SIMULATOR, vqxc_zt516_simulator_serialize),
                                      &request, sizeof request, nullptr, 0) == 1
                   ? 1
                   : 0;
    }
    vqxc_zt529_simulator_t request{};
    std::memcpy(request.bytes, block.data(), sizeof request.bytes);
    return device->RequestRecords(false, vqxw::IDS_ZT516_REQ_SIMULATOR,
                                  DeviceRequestIn<vqxc_zt529_simulator_t>(
                                      ZT529_FN_SIMULATOR, vqxc_zt529_simulator_serialize),
                                  &request, sizeof request, nullptr, 0) == 1
               ? 1
               : 0;
}

#include "moc_zt516_simulator_dialogs.cpp"
