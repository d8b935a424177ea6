// The general page and the network connection pages of the device sheet, and what they share
// with the sheet (CDialogConfigDevice) that carries them.
//
// CDeviceSheetLink is the sheet's side: the configuration being edited with its site and the
// device's section path, the device key set, the kind key, the name and the connection path
// the pages give, the pages that follow the general page (by form id) and the connection-point
// check. The device sheet implements it; a page keeps the link it was made with and never
// outlives the sheet.
//
// The makers give a new page object on each call (the sheet makes a page each time it adds it
// to its list, so a page shown again reads the sheet's values again):
//   - MakeDeviceGeneralPage: the general page (form 261);
//   - MakeDevicePathPage: the connection page of a form id of DevicePathPageIds() (USB, TCP/IP,
//     incoming UDP, multiplexed incoming UDP, incoming TCP/IP, relay proxy, BACnet), null for
//     any other id.
// The user-interface thread only.
#pragma once

#include <span>
#include <string>

class CConfigTree;
class CSite;
class CSiteConfig;
namespace vqxw {
class property_page;
}

class CDeviceSheetLink {
public:
    virtual ~CDeviceSheetLink() = default;

    // The sheet's site (null without a connected site) and configuration.
    virtual CSite *Site() const = 0;
    virtual CSiteConfig *Config() const = 0;
    // "device/<n>" of the device being added or edited.
    virtual const std::string &SectionPath() const = 0;
    // An existing device is edited (its kind cannot change).
    virtual bool IsEdit() const = 0;
    // The device's keys except "name", "type" and "path", at the root.
    virtual CConfigTree &DeviceKeys() = 0;

    virtual const std::string &KindKey() const = 0;
    virtual void SetKindKey(const std::string &kind) = 0;
    virtual const std::string &DeviceName() const = 0;
    virtual void SetDeviceName(const std::string &name) = 0;
    virtual const std::string &ConnectionPath() const = 0;
    virtual void SetConnectionPath(const std::string &path) = 0;

    // The pages after the general page, by form id (0: none): the connection page (with the
    // serial page's role), the model page; RebuildPages brings the list behind page into line.
    virtual void SetConnectionPage(unsigned id) = 0;
    virtual void SetSerialPortMode(bool port_mode) = 0;
    virtual void SetModelPage(unsigned id) = 0;
    virtual void RebuildPages(vqxw::property_page *page) = 0;

    // Whether the path may be used: no other device on it (FindPathConflict of
    // devcfg/connection_path.h); with the message, a conflict is shown and the user may
    // ignore it.
    virtual bool CheckPathConflict(const std::string &path, bool with_kind_sharing, bool with_message) = 0;
};

vqxw::property_page *MakeDeviceGeneralPage(CDeviceSheetLink &sheet);
vqxw::property_page *MakeDevicePathPage(unsigned form_id, CDeviceSheetLink &sheet);
// The form ids MakeDevicePathPage makes.
std::span<const unsigned> DevicePathPageIds();
