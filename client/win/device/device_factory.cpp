// The device factory and the device list's look-ups.
#include "device/device_factory.h"

#include <cstring>
#include <map>
#include <mutex>

#include "client/site_exchange.h"
#include "device/device_common.h"
#include "common/log.h"
#include "site/site.h"

namespace {

// Turns the client library's devices into the objects the site's menus show, and finds them again
// later. DeviceFactoryMakeDevices walks the library's device map and calls DeviceFactoryCreate for
// each device, which prefers a constructor registered for the type code and otherwise builds a
// plain CDeviceGeneric. Along the way controller flags are gathered, and if one was set the
// site-wide pseudo device is appended. Constructors must be registered before the list is built,
// since objects already made are not replaced. The registered constructors share one mutex; the
// look-ups use the site's menu lock instead.
const char kFactoryLog[] = "device";

// Answers for codes without a row. Its class name is also what DeviceFactoryCreate compares with
// to decide whether a fallback deserves a log line.
const device_factory_row_t kGenericRow = {0, "", "CDeviceGeneric"};

// The table of classes by type code.
const device_factory_row_t kFactoryRows[] = {
    {1, "DOV2IDI", "CDeviceDov2idi"},
    {2, "GSM", "CDeviceGSM"},
    {3, "K480", "CDeviceK480"},
    {4, "ZT230", "CDeviceZT230"},
    {5, "ZT236", "CDeviceZT236"},
    {6, "ZT310", "CDeviceZT310"},
    {7, "ZT412D", "CDeviceZT412D"},
    {8, "ZT414_K480", "CDeviceZT414K480"},
    {9, "ZT418_K480", "CDeviceZT418K480"},
    {10, "ZT516", "CDeviceZT516"},
    {11, "ZT522", "CDeviceZT522"},
    {12, "ZT643_K480", "CDeviceK480ZT643"},
    {13, "ZT643", "CDeviceZT643"},
    {14, "ZT652", "CDeviceZT652"},
    {15, "ZT652A", "CDeviceZT652A"},
    {16, "ZT652AT", "CDeviceZT652AT"},
    {17, "ZT652T", "CDeviceZT652T"},
    {18, "ZT652E", "CDeviceZT652E"},
    {19, "ZT654", "CDeviceZT654"},
    {20, "ZT658", "CDeviceZT658"},
    {21, "ZT658T", "CDeviceZT658T"},
    {22, "ZT661", "CDeviceZT661"},
    {23, "ZT663", "CDeviceZT663"},
    {24, "ZT686", "CDeviceZT686"},
    {25, "ZT691-K480", "CDeviceGeneric"},
    {26, "ZT695", "CDeviceZT695"},
    {27, "ZT698", "CDeviceZT698"},
    {28, "ZT820-K480", "CDeviceZT820K480"},
    {29, "ZT824-K480", "CDeviceZT824K480"},
    {30, "ZT940", "CDeviceZT940"},
    {31, "ZT941", "CDeviceZT941"},
    {32, "ZT944", "CDeviceZT944"},
    {33, "ZT946", "CDeviceZT946"},
    {34, "ZT948", "CDeviceZT948"},
    {35, "ZT949", "CDeviceZT949"},
    {36, "ZT952-K480", "CDeviceZT952K480"},
    {37, "ZT416", "CDeviceZT416"},
    {38, "ZT418", "CDeviceZT418"},
    {39, "ZT420", "CDeviceZT420"},
    {40, "ZT424", "CDeviceZT424"},
    {41, "ZT426", "CDeviceZT426"},
    {42, "ZT428", "CDeviceZT428"},
    {43, "ZT432", "CDeviceZT432"},
    {44, "ZT434", "CDeviceZT434"},
    {45, "ZT436", "CDeviceZT436"},
    {46, "ZT438", "CDeviceZT438"},
    {47, "ZT681", "CDeviceZT681"},
    {48, "ZT684", "CDeviceZT684"},
    {49, "ZT691", "CDeviceZT691"},
    {50, "ZT620A", "CDeviceZT620A"},
    {51, "ZT620B", "CDeviceZT620B"},
    {52, "ZT620C", "CDeviceZT620C"},
    {53, "ZT620D", "CDeviceZT620D"},
    {54, "ZT620E", "CDeviceZT620E"},
    {55, "ZT622", "CDeviceZT622M"},
    {56, "ZT622S", "CDeviceZT622S"},
    {57, "ZT624", "CDeviceZT624"},
    {58, "ZT626", "CDeviceZT626"},
    {59, "I7188E", "CDeviceI7188E"},
    {60, "MODBUS_UNIVERSAL", "CDeviceModbusUniversal"},
    {61, "PLANET_ICA102", "CDevicePlanetICA102"},
    {62, "ZT645", "CDeviceZT645"},
    {63, "ZT647", "CDeviceZT647"},
    {64, "ZT647GPRS", "CDeviceZT647GPRS"},
    {65, "ZT674", "CDeviceZT674"},
    {66, "ADAM4017", "CDeviceADAM4017"},
    {67, "MPP04", "CDeviceMPP04"},
    {68, "SEMLDA", "CDeviceGeneric"},
    {69, "PCC50", "CDevicePCC50"},
    {70, "ZT702SER", "CDeviceZT702Ser"},
    {71, "ZT820", "CDeviceZT820"},
    {72, "ZT821", "CDeviceZT821"},
    {73, "ZT824", "CDeviceZT824"},
    {74, "ZT826", "CDeviceZT826"},
    {75, "GPS", "CDeviceGPS"},
    {76, "ASC105", "CDeviceASC105"},
    {77, "CUMULATIVE", "CDeviceCumulative"},
    {78, "VIV2UDO", "CDeviceVIV2UDO"},
    {79, "SR50A", "CDeviceSR50A"},
    {80, "ZT667", "CDeviceZT667"},
    {81, "DWK", "CDeviceDWK"},
    {82, "CS450", "CDeviceCS450"},
    {83, "ZT702", "CDeviceZT702"},
    {84, "WXT520", "CDeviceWXT520"},
    {85, "ODE2", "CDeviceODE2"},
    {86, "CAL_AERO", "CDeviceCalAero"},
    {87, "ZT548SER", "CDeviceZT548Ser"},
    {88, "ZT827", "CDeviceZT827"},
    {89, "CO2A", "CDeviceCO2A"},
    {90, "ZT512", "CDeviceZT512"},
    {91, "MA500", "CDeviceMA500"},
    {92, "MML16R", "CDeviceMML16R"},
    {93, "ZT514", "CDeviceZT514"},
    {94, "ZT140", "CDeviceZT140"},
    {95, "ZT145", "CDeviceZT145"},
    {96, "VQA", "CDeviceVQA"},
    {97, "ZT527", "CDeviceZT527"},
    {98, "DEPOT-LOGGER", "CDeviceDepotLogger"},
    {99, "ZT529", "CDeviceZT516LR"},
    {100, "ZT704SER", "CDeviceZT704Ser"},
    {101, "ZT704", "CDeviceZT704"},
    {102, "VOYAGE-LOGGER-B", "CDeviceVGB"},
    {103, "MEMMERT", "CDeviceMemmert"},
    {104, "ZT643v3", "CDeviceZT643v3"},
    {105, "RX-K31", "CDeviceGeneric"},
    {106, "RX-K32", "CDeviceGeneric"},
    {107, "ZT640", "CDeviceGeneric"},
    {108, "ZT693", "CDeviceGeneric"},
    {109, "ZT665", "CDeviceZT665"},
    {110, "ZT505", "CDeviceZT505"},
    {111, "CARGO-LOGGER", "CDeviceCargoLogger"},
    {112, "ZT952", "CDeviceZT952"},
    {113, "CAMERA", "CDeviceCamera"},
    {114, "HERACELL240", "CDeviceHC240"},
    {115, "WSH", "CDeviceWSH"},
    {116, "ZT656", "CDeviceZT656"},
    {117, "FLOW", "CDeviceFlow"},
    {118, "ZT318", "CDeviceZT318"},
    {119, "ZT633", "CDeviceZT633"},
    {120, "BACNET", "CDeviceBacnet"},
    {121, "ZT672", "CDeviceZT672"},
    {122, "CPOWER50", "CDeviceCPower50"},
};

// Guards g_makers and g_common_maker. It is not recursive, so constructors are copied out under it
// and called after it is released.
std::mutex g_factory_lock;
std::map<int, device_maker_t> g_makers;
CDeviceGeneric *factory_make_common(CSite *site) { return new CDeviceCommon(site); }
device_common_maker_t g_common_maker = factory_make_common;

unsigned factory_controller_flag(int code)
{
    // Codes 53, 54 and 57 give 0 like any non-controller, so on their own they do not bring in the
    // pseudo device.
    switch (code) {
    case 50: return DEVICE_CONTROLLER_ZT620A;
    case 51: return DEVICE_CONTROLLER_ZT620B;
    case 52: return DEVICE_CONTROLLER_ZT620C;
    case 55: return DEVICE_CONTROLLER_ZT622;
    case 56: return DEVICE_CONTROLLER_ZT622S;
    default: return 0;
    }
}

} // namespace

const device_factory_row_t &DeviceFactoryRow(int code)
{
    // The result refers to static storage and stays valid. For an unknown code such as 200 the
    // row's own code is 0, not 200, so callers keep the code they asked with.
    for (const auto &row : kFactoryRows)
        if (row.code == code)
            return row;
    return kGenericRow;
}

void DeviceFactoryRegister(int code, device_maker_t make)
{
    std::lock_guard<std::mutex> hold(g_factory_lock);
    // A second registration for the same code replaces the first; null removes the entry, and
    // removing an absent one does nothing.
    if (make != nullptr)
        g_makers[code] = make;
    else
        g_makers.erase(code);
}

void DeviceFactoryRegisterRows(std::span<const device_maker_row_t> rows)
{
    // The lock is taken anew for each row, so another thread could see a family half registered.
    for (const device_maker_row_t &row : rows)
        DeviceFactoryRegister(row.type, row.make);
}

void DeviceFactoryUnregisterRows(std::span<const device_maker_row_t> rows)
{
    for (const device_maker_row_t &row : rows)
        DeviceFactoryRegister(row.type, nullptr);
}

void DeviceFactorySetCommonMaker(device_common_maker_t make)
{
    std::lock_guard<std::mutex> hold(g_factory_lock);
    // Null is stored as it is and later means that no pseudo device is made; it does not bring
    // back the default constructor.
    g_common_maker = make;
}

std::unique_ptr<CDeviceGeneric> DeviceFactoryCreate(vqxc::device *device, CSite *site,
                                                    unsigned *controllers)
{
    // A null device counts as code 0 and goes through the same path.
    const int code = device != nullptr ? static_cast<int>(device->type_code()) : 0;
    // Added with OR before the class is chosen, so the caller can gather flags over many devices
    // and a controller counts even when its class has no constructor here.
    if (controllers != nullptr)
        *controllers |= factory_controller_flag(code);
    device_maker_t make = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_factory_lock);
        auto it = g_makers.find(code);
        if (it != g_makers.end())
            make = it->second;
    }
    if (make != nullptr)
        return std::unique_ptr<CDeviceGeneric>(make(device, site));
    const device_factory_row_t &row = DeviceFactoryRow(code);
    // Logs only when the table names a special class that nobody registered. Code 25, whose row
    // names CDeviceGeneric itself, stays silent.
    if (std::strcmp(row.class_name, kGenericRow.class_name) != 0)
        sys_log_print(nullptr, SYS_LOG_INFO, kFactoryLog,
                      "device %d (%s): class %s not in this program, shown as a generic device",
                      device != nullptr ? device->id() : 0, row.model, row.class_name);
    return std::make_unique<CDeviceGeneric>(device, site);
}

std::vector<std::unique_ptr<CSiteMenuDevice>> DeviceFactoryMakeDevices(CSite &site)
{
    std::vector<std::unique_ptr<CSiteMenuDevice>> out;
    // Only a table exchange has a device map; with another kind of exchange the site gets an empty
    // list, without a pseudo device.
    auto *exchange = dynamic_cast<vqxc::table_exchange *>(&site.exchange());
    if (exchange == nullptr)
        return out;
    unsigned controllers = 0;
    for (const auto &[number, device] : exchange->device_map()) {
        if (!device)
            continue;
        std::unique_ptr<CDeviceGeneric> made = DeviceFactoryCreate(device.get(), &site, &controllers);
        // The constructor sets the index from the menu's current list, which does not yet hold the
        // objects made here. Adding the number made so far keeps them apart: with an empty menu
        // the third object gets 1 + 2 = 3. Skipped null entries use up no index.
        made->SetIndex(made->Index() + static_cast<int>(out.size()));
        out.push_back(std::move(made));
    }
    if (controllers != 0) {
        device_common_maker_t make = nullptr;
        {
            // Only the pointer is read under the lock, because the constructor called below takes
            // the menu lock on its own.
            std::lock_guard<std::mutex> hold(g_factory_lock);
            make = g_common_maker;
        }
        if (make != nullptr)
            out.emplace_back(make(&site));
        else
            sys_log_print(nullptr, SYS_LOG_INFO, kFactoryLog,
                          "site %s: the controllers' site overview is not in this program",
                          site.name().c_str());
    }
    return out;
}

CDeviceGeneric *FindDevice(CSite &site, int number, bool by_index)
{
    CSiteMenu *menu = site.Menu();
    if (menu == nullptr)
        return nullptr;
    // Released on return, so the pointer handed back is borrowed: it stays good only as long as
    // the menu keeps the device.
    std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
    for (const auto &item : menu->Devices()) {
        auto *device = dynamic_cast<CDeviceGeneric *>(item->device.get());
        // The first match in list order wins. By number, 0 matches an object without a library
        // device, since GetId gives 0 for it.
        if (device != nullptr && (by_index ? device->Index() : device->GetId()) == number)
            return device;
    }
    return nullptr;
}

CDeviceGeneric *FindDeviceByName(CSite &site, const char *name)
{
    CSiteMenu *menu = site.Menu();
    if (menu == nullptr || name == nullptr)
        return nullptr;
    std::lock_guard<std::recursive_mutex> hold(menu->MenuLock());
    for (const auto &item : menu->Devices()) {
        auto *device = dynamic_cast<CDeviceGeneric *>(item->device.get());
        // Compares the client library's name, not the text of GetName that users see.
        if (device != nullptr && std::strcmp(device->GetDeviceName(), name) == 0)
            return device;
    }
    return nullptr;
}
