// Devices whose client side is little more than one view: the GPS receiver, the HERAcell 240
// incubator (with logging settings and its logged data), the ZT140 and ZT145 display boards
// (with the list of their displayed items), the ZT230 and ZT236 that take a new firmware file,
// the ZT310 status-only device, the ZT426 module shown by its information view and the ZT505
// with its logging settings.
//
// A view command opens its view through the template of its view class (the registry of the
// site's menu) and stays disabled while that template has no factory.
//
// The display boards' settings dialogs are other folders' windows, reached through the slots
// below; while one is empty its command is disabled and the routine refuses.
//
// DeviceRegisterSingleView gives the factory rows of the nine classes their constructors.
//
// Threads: user-interface thread (as CDeviceGeneric).
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

#include "device/device_generic.h"
#include "records/meter_records.h"
#include "ui/slot.h"

class CSite;
namespace vqxw {
class doc_template;
} // namespace vqxw

// The template of a view class in the registry of the device's site (null: none), whether it
// can open a window (its factories are there), and a command's view opened (or activated).
vqxw::doc_template *DeviceViewTemplate(const CDeviceGeneric &device, const char *view_class);
bool DeviceViewReady(const CDeviceGeneric &device, const char *view_class);
int DeviceOpenViewOf(CDeviceGeneric &device, int command, const char *view_class);


// Command numbers.
enum : int {
    GPS_CMD_DATA = 3701,
    HC240_CMD_DATA = 8102,
    HC240_CMD_LOGGING = 8103,
    ZT140_CMD_DATA = 6801,
    ZT140_CMD_SETTINGS = 6802,
    ZT145_CMD_DATA = 7001,
    ZT145_CMD_SETTINGS = 7002,
    ZT230_CMD_STATUS = 5101,
    ZT230_CMD_FIRMWARE = 5102,
    ZT236_CMD_STATUS = 6401,
    ZT236_CMD_FIRMWARE = 6402,
    ZT310_CMD_STATUS = 3201,
    ZT426_CMD_INFO = 601,
    ZT505_CMD_DATA = 8401,
    ZT505_CMD_LOGGING = 8402,
};

// The display boards' settings functions.
enum : int {
    DISPLAY_BOARD_FN_WRITE = 1001,
    DISPLAY_BOARD_FN_READ = 1002,
};

// One class of the family: type code, its view command, the view class and the default command
// that OpenDefaultView runs (0: the inherited one).
struct single_view_model_t {
    int type;
    int view_command;
    const char *view_class;
    int default_command;
};
// Every class's row, in table order, ended by a row of type 0.
const single_view_model_t *SingleViewModels();

// A device of the family; its row says the rest.
class CDeviceSingleView : public CDeviceGeneric {
public:
    CDeviceSingleView(vqxc::device *device, CSite *site, const single_view_model_t &model,
                      const site_command_row_t *rows);

    const site_command_row_t *GetCommandTable() const override { return rows_; }
    bool IsCommandEnabled(int command, int argument) const override;
    int ExecuteCommand(int command, int variant, int argument) override;
    void OpenDefaultView() override;
    // The logged data of a kind (4, 5 and 6 route here): the site's cached data.
    virtual int OpenData(int kind, int variant, int argument);

    const single_view_model_t &Model() const { return model_; }
    // The command is a row of the class's table.
    bool HasRow(int command) const;

protected:
    const single_view_model_t &model_;
    const site_command_row_t *rows_;
};

class CDeviceGPS : public CDeviceSingleView {
public:
    CDeviceGPS(vqxc::device *device, CSite *site);
};
class CDeviceHC240 : public CDeviceSingleView {
public:
    CDeviceHC240(vqxc::device *device, CSite *site);
};
class CDeviceZT310 : public CDeviceSingleView {
public:
    CDeviceZT310(vqxc::device *device, CSite *site);
};
class CDeviceZT426 : public CDeviceSingleView {
public:
    CDeviceZT426(vqxc::device *device, CSite *site);
    void GetFunctionText(int function, QString &text) const override;
};
// Its OpenData does nothing.
class CDeviceZT505 : public CDeviceSingleView {
public:
    CDeviceZT505(vqxc::device *device, CSite *site);
    int OpenData(int, int, int) override { return 0; }
};
// The program loaders: OpenData opens the status view whatever is asked; the default view
// is the inherited one (command 1), which opens nothing.
class CDeviceZT230 : public CDeviceSingleView {
public:
    CDeviceZT230(vqxc::device *device, CSite *site);
    int OpenData(int kind, int variant, int argument) override;
};
class CDeviceZT236 : public CDeviceSingleView {
public:
    CDeviceZT236(vqxc::device *device, CSite *site);
    int OpenData(int kind, int variant, int argument) override;
};

// The display boards' forms: the displayed items' texts (at most 255 characters each) and,
// for the ZT145, the change period (5-30 s) and brightness (1-49).
struct display_board_form_t {
    QString title;
    std::vector<QString> items;
    uint16_t period = 0;
    uint8_t brightness = 0;
};
extern vqxw::slot<bool(QWidget *parent, CSite *site, display_board_form_t &form)>
    zt140_settings_dialog;
extern vqxw::slot<bool(QWidget *parent, CSite *site, display_board_form_t &form)>
    zt145_settings_dialog;

class CDeviceZT140 : public CDeviceSingleView {
public:
    CDeviceZT140(vqxc::device *device, CSite *site);
    int ExecuteCommand(int command, int variant, int argument) override;
    // The settings read from the board (1002); false when the device does not communicate or
    // the read failed (its message shown).
    bool ReadSettings(display_board_form_t *settings);
    // Command 6802: read, edit, write (1001).
    bool EditSettings();

protected:
    CDeviceZT140(vqxc::device *device, CSite *site, const single_view_model_t &model,
                 const site_command_row_t *rows);
    virtual bool IsZT145() const { return false; }
};
class CDeviceZT145 : public CDeviceZT140 {
public:
    CDeviceZT145(vqxc::device *device, CSite *site);

protected:
    bool IsZT145() const override { return true; }
};

// The factory rows' constructors of the nine classes, and taking them back.
void DeviceRegisterSingleView();
void DeviceUnregisterSingleView();
