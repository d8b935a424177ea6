// The ZT516 network's dialogs set into its commands and its data view (zt516_dialog_support.h).
#include "loggers/view_zt516_data.h"
#include "loggers/zt516_channel_dialogs.h"
#include "loggers/zt516_device.h"
#include "loggers/zt516_dialog_support.h"
#include "loggers/zt516_ext_data_dialog.h"
#include "loggers/zt516_info_dialogs.h"
#include "loggers/zt516_power_dialogs.h"
#include "loggers/zt516_simulator_dialogs.h"
#include "loggers/zt516_voltage_dialog.h"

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
}
