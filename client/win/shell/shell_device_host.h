// The application's answers to the device framework (device/device_host.h): the main frame's
// MDI area and scale, the application's current view and its data folder, and to the
// logged-data windows (logdata/logdata_host.h): the same MDI area, the record of a view profile
// being applied and the current view. ShellSetDeviceHost sets them; the application runs it at
// start-up before its document templates.
//
// Threads: user-interface thread, before the windows open.
#pragma once

void ShellSetDeviceHost();
