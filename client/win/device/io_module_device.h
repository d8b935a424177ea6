// The device classes of the I/O modules, meters, virtual devices and the camera that only show
// their data and edit their logging settings: ADAM4017, CO2A, CS450, CUMULATIVE, DOV2IDI, FLOW
// and CAMERA. They share one base, CDeviceModelBase, that the
// displays (display_device.h), the BACnet device (bacnet_device.h) and the calibration station
// (cal_aero_device.h) build on too: a class is its row (type code, command table, the command
// that opens its view with the view's class, the logging-settings command, whether the generic
// logged-data commands open the site's cached data, whether the default view is its data
// command).
//
// Enabling: a view command while its template has factories (none yet: disabled), the logging
// settings while the generic logging dialog is in this build; the commands the row names as
// always enabled, the rest by CDeviceGeneric.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>
#include <span>

#include "device/device_generic.h"

class QMdiArea;
namespace vqxw {
class doc_template_registry;
}

struct device_model_row_t {
    int type;
    const site_command_row_t *rows;
    int view_command;       // 0: none
    const char *view_class; // its view's template
    int logging_command;    // "Ustawienia rejestracji" (0: none)
    // The generic 4, 5 and 6 open the site's cached data (else OpenData answers 0).
    bool opens_data;
    // OpenDefaultView runs the view command (else command 1, which nobody handles).
    bool default_view;
    // Further commands enabled always, ended by 0 (null: none).
    const int *always;
};

// The row of a type code in a family's table of rows (null: none).
const device_model_row_t *DeviceModelRowOf(std::span<const device_model_row_t> rows, int type);

class CDeviceModelBase : public CDeviceGeneric {
public:
    CDeviceModelBase(vqxc::device *device, CSite *site, const device_model_row_t &row);

    const site_command_row_t *GetCommandTable() const override { return row_.rows; }
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override;
    virtual int OpenData(int kind, int variant, int argument);

    // The requests of the classes on this base, with the cancel button and the main window as
    // parent (results as CDeviceGeneric::Request's): records of a request row, and bytes as they
    // are. A test's scripted device port takes their place.
    virtual int SendRecords(unsigned title_id, const device_request_row_t &row,
                            const void *request, uint32_t request_size, void *reply,
                            uint32_t reply_size);
    virtual int SendBytes(unsigned title_id, int function, const QByteArray &request,
                          QByteArray *reply);

    const device_model_row_t &Row() const { return row_; }
    // The view's template in the site's registry (null: none).
    vqxw::doc_template *ViewTemplate() const;

protected:
    // A class's own commands: true when it handled the command (its answer in *result).
    virtual bool RunOwnCommand(int command, int variant, int argument, int *result);
    // A class's own enabling: true when it answers the command (its answer in *enabled).
    virtual bool OwnCommandEnabled(int command, bool *enabled) const;

private:
    const device_model_row_t &row_;
};

// A class's own command that has nothing to do (for RunOwnCommand): false when command is not
// it, else done (1 in *result).
bool DeviceModelCommandDone(int command, int done_command, int *result);

// A record sent or received as bytes travels as the client library codes records: its total
// length (4 bytes, least significant first, counting itself), then the record. DeviceRecordBytes
// frames a record (nothing stays nothing); DeviceRecordOf takes the record out of a frame, false
// when the frame's length is not the reply's.
QByteArray DeviceRecordBytes(const QByteArray &record);
bool DeviceRecordOf(const QByteArray &frame, QByteArray *record);

// The rows of the classes of this file, by type code (null: none of them).
const device_model_row_t *DeviceModuleRow(int type);

class CDeviceADAM4017 : public CDeviceModelBase {
public:
    CDeviceADAM4017(vqxc::device *device, CSite *site);

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
};
class CDeviceCO2A : public CDeviceModelBase {
public:
    CDeviceCO2A(vqxc::device *device, CSite *site);
};
class CDeviceCS450 : public CDeviceModelBase {
public:
    CDeviceCS450(vqxc::device *device, CSite *site);

protected:
    bool RunOwnCommand(int command, int variant, int argument, int *result) override;
};
class CDeviceCumulative : public CDeviceModelBase {
public:
    CDeviceCumulative(vqxc::device *device, CSite *site);
};
class CDeviceDov2idi : public CDeviceModelBase {
public:
    CDeviceDov2idi(vqxc::device *device, CSite *site);
};
class CDeviceFlow : public CDeviceModelBase {
public:
    CDeviceFlow(vqxc::device *device, CSite *site);
};
class CDeviceCamera : public CDeviceModelBase {
public:
    CDeviceCamera(vqxc::device *device, CSite *site);
};

// The factory rows' constructors of the I/O modules, displays, BACnet and calibration station
// classes; and taken back.
void DeviceRegisterModules();
void DeviceUnregisterModules();
