// The device factory of a site and its device list: one client device object per device of
// the client library's site, of the class chosen by the device's type code, registered with
// the site's menus (which keep the list in natural name order, "alarm/" names last), and the
// look-ups by number, creation index and name.
//
// The factory is a table of rows by type code (model name, the class the code gets, its
// constructor). A row whose class has not landed in this program yet has no constructor: the
// device gets a plain CDeviceGeneric and one log line names the missing class. Model classes
// give their constructor with DeviceFactoryRegister. The codes the table gives to
// CDeviceGeneric itself (0, 25, 68, 105-108 and every code outside 1..122) always make one.
//
// When the site has climate controllers of the ZT620A, ZT620B, ZT620C, ZT622 or ZT622S kinds
// (codes 50, 51, 52, 55, 56; 53 and 54 alone do not count), one site-wide pseudo device is
// added after the last device: a CDeviceCommon (device_common.h) unless
// DeviceFactorySetCommonMaker gave another constructor.
//
// Threads: user-interface thread; the look-ups take the site's menu lock.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "device/device_generic.h"

class CSite;

using device_maker_t = CDeviceGeneric *(*)(vqxc::device *device, CSite *site);

struct device_factory_row_t {
    int code;
    const char *model;
    const char *class_name;
};

// The row of a type code; codes without a row of their own give the CDeviceGeneric row.
const device_factory_row_t &DeviceFactoryRow(int code);
// Gives (or, with null, takes back) the constructor of a code's class.
void DeviceFactoryRegister(int code, device_maker_t make);
// The constructor of a model class T (T(vqxc::device *, CSite *)), for a family's rows.
template <class T> CDeviceGeneric *DeviceMake(vqxc::device *device, CSite *site)
{
    return new T(device, site);
}
// A family's rows, its type codes with their classes' constructors, given together (or taken
// back together).
struct device_maker_row_t {
    int type;
    device_maker_t make;
};
void DeviceFactoryRegisterRows(std::span<const device_maker_row_t> rows);
void DeviceFactoryUnregisterRows(std::span<const device_maker_row_t> rows);
// The constructor of the site-wide pseudo device (null: none).
using device_common_maker_t = CDeviceGeneric *(*)(CSite *site);
void DeviceFactorySetCommonMaker(device_common_maker_t make);

// Controller kinds present (step 2 of the device list's build).
enum : unsigned {
    DEVICE_CONTROLLER_ZT620A = 1u << 0,
    DEVICE_CONTROLLER_ZT620B = 1u << 1,
    DEVICE_CONTROLLER_ZT620C = 1u << 2,
    DEVICE_CONTROLLER_ZT622 = 1u << 3,
    DEVICE_CONTROLLER_ZT622S = 1u << 4,
};

// The object of one device, of its type code's class; *controllers gets the controller flag of
// the code (may be null).
std::unique_ptr<CDeviceGeneric> DeviceFactoryCreate(vqxc::device *device, CSite *site,
                                                    unsigned *controllers = nullptr);
// The objects of all devices of the site in the client library's order, then the pseudo
// device when controllers are present.
std::vector<std::unique_ptr<CSiteMenuDevice>> DeviceFactoryMakeDevices(CSite &site);

// Look-ups in the site's device list, under its menu lock. FindDevice: by creation index
// (by_index) or by device number; FindDeviceByName: exact, case-sensitive.
CDeviceGeneric *FindDevice(CSite &site, int number, bool by_index);
CDeviceGeneric *FindDeviceByName(CSite &site, const char *name);
