// The ZT516 and long-range networks' dialogs set into their commands and the ZT516 data view
// (zt516_dialog_support.h).
#include "loggers/view_zt516_data.h"
#include "loggers/zt516_channel_dialogs.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_dialog_support.h"
#include "loggers/zt516_ext_data_dialog.h"
#include "loggers/zt516_info_dialogs.h"
#include "loggers/zt516_power_dialogs.h"
#include "loggers/zt516_simulator_dialogs.h"
#include "loggers/zt516_voltage_dialog.h"
#include "loggers/zt516lr_device.h"

void LoggersRegisterZT516Dialogs()
{
    zt516_dialogs_t dialogs = Zt516Dialogs();
    dialogs.interface_info = [](CDeviceZT516 &d) { return Zt516RunInterfaceInfo(Zt516RadioTarget(d)); };
    dialogs.clock_counter = [](CDeviceZT516 &d) { return Zt516RunClockCounter(Zt516RadioTarget(d)); };
    dialogs.interface_channel = [](CDeviceZT516 &d) {
        return Zt516RunInterfaceChannel(Zt516RadioTarget(d));
    };
    dialogs.noise = [](CDeviceZT516 &d) { return Zt516RunNoise(Zt516RadioTarget(d)); };
    dialogs.power = [](CDeviceZT516 &d) { return Zt516RunLoggerPower(d); };
    dialogs.interface_power = [](CDeviceZT516 &d) { return Zt516RunInterfacePower(d); };
    dialogs.voltage = [](CDeviceZT516 &d) { return Zt516RunVoltageSettings(d); };
    dialogs.simulator = [](CDeviceZT516 &d) { return Zt516RunSimulator(Zt516RadioTarget(d)); };
    Zt516SetDialogs(std::move(dialogs));
    zt516_ext_data_window.set(Zt516OpenExtDataWindow);

    // The same dialogs of the long-range network, on its selected logger and its list refresh.
    const auto target = [](CDeviceZT516LR &d) {
        return Zt516LongRangeTarget(
            d, [&d] { return d.GetSelectedAddress(); }, [&d] { return d.RefreshLoggerList(); });
    };
    zt516lr_dialogs_t lr = Zt516LRDialogs();
    lr.interface_info = [target](CDeviceZT516LR &d) { return Zt516RunInterfaceInfo(target(d)); };
    lr.clock_counter = [target](CDeviceZT516LR &d) { return Zt516RunClockCounter(target(d)); };
    lr.interface_channel = [target](CDeviceZT516LR &d) { return Zt516RunInterfaceChannel(target(d)); };
    lr.noise = [target](CDeviceZT516LR &d) { return Zt516RunNoise(target(d)); };
    lr.simulator = [target](CDeviceZT516LR &d) { return Zt516RunSimulator(target(d)); };
    Zt516LRSetDialogs(std::move(lr));
}
