// The device-kind table, the connection kinds and the model pages.
#include "devcfg/device_kind.h"

#include <cstring>

#include "devcfg/devcfg_string_ids.h"

namespace {

// The kinds in the order of the general page's list.
const device_kind_t devkind_rows[] = {
    // display name, model key, parent capable, service variant, calibration offered,
    // shared point, connection mask
    {"TOVRAN ZT-140", "ZT140", 0, 0, 0, 0, 67},
    {"TOVRAN ZT-145", "ZT145", 0, 0, 0, 0, 4},
    {"TOVRAN ZT-230", "ZT230", 0, 0, 0, 0, 4},
    {"TOVRAN ZT-236", "ZT236", 0, 0, 0, 0, 65},
    {"TOVRAN ZT-310", "ZT310", 1, 0, 0, 0, 2},
    {"TOVRAN ZT-318", "ZT318", 0, 0, 1, 0, 67},
    {"TOVRAN ZT-405", "VIV2UDO", 1, 0, 0, 0, 199},
    {"TOVRAN ZT-412D", "ZT412D", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-414 (K480)", "ZT414_K480", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-416", "ZT416", 1, 0, 0, 0, 65},
    {"TOVRAN ZT-418", "ZT418", 0, 0, 0, 0, 67},
    {"TOVRAN ZT-418 (K480)", "ZT418_K480", 0, 0, 0, 0, 579},
    {"TOVRAN ZT-420", "ZT420", 1, 0, 0, 0, 69},
    {"TOVRAN ZT-424", "ZT424", 1, 0, 1, 1, 335},
    {"TOVRAN ZT-426", "ZT426", 1, 0, 0, 0, 65},
    {"TOVRAN ZT-428", "ZT428", 1, 0, 0, 1, 65},
    {"TOVRAN ZT-432", "ZT432", 1, 0, 0, 1, 327},
    {"TOVRAN ZT-434", "ZT434", 1, 0, 0, 0, 69},
    {"TOVRAN ZT-436", "ZT436", 1, 0, 1, 0, 327},
    {"TOVRAN ZT-438", "ZT438", 1, 0, 1, 1, 335},
    {"TOVRAN VA-505", "ZT505", 0, 0, 0, 0, 1024},
    {"TOVRAN ZT-512", "ZT512", 0, 0, 1, 1, 275},
    {"TOVRAN ZT-514", "ZT514", 0, 0, 1, 1, 275},
    {"TOVRAN VA-516 (DO-519)", "ZT516", 0, 0, 1, 0, 67},
    {"TOVRAN ZT-522", "ZT522", 0, 0, 1, 0, 65},
    {"TOVRAN ZT-527", "ZT527", 0, 0, 1, 1, 275},
    {"TOVRAN VU-529 (ZT-531)", "ZT529", 0, 0, 1, 0, 67},
    {"TOVRAN ZT-548 Serwis", "ZT548SER", 0, 1, 0, 0, 67},
    {"TOVRAN ZT-633", "ZT633", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-643", "ZT643", 0, 0, 0, 0, 65},
    {"TOVRAN ZT-643 (K480)", "ZT643_K480", 0, 0, 0, 0, 579},
    {"TOVRAN ZT-643A3", "ZT643v3", 0, 0, 0, 0, 71},
    {"TOVRAN ZT-645", "ZT645", 0, 0, 1, 0, 67},
    {"TOVRAN ZT-647", "ZT647", 0, 0, 1, 0, 65},
    {"TOVRAN ZT-647 GPRS", "ZT647GPRS", 0, 0, 0, 0, 199},
    {"TOVRAN ZT-652", "ZT652", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-652A", "ZT652A", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-652AT", "ZT652AT", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-652T", "ZT652T", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-652E", "ZT652E", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-654", "ZT654", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-656", "ZT656", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-658", "ZT658", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-658T", "ZT658T", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-661", "ZT661", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-663", "ZT663", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-665", "ZT665", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-667", "ZT667", 0, 0, 1, 0, 65},
    {"TOVRAN ZT-672A", "ZT672", 0, 0, 0, 0, 68},
    {"TOVRAN ZT-674", "ZT674", 0, 0, 0, 0, 65},
    {"TOVRAN ZT-681", "ZT681", 1, 0, 0, 0, 325},
    {"TOVRAN ZT-684", "ZT684", 1, 0, 0, 1, 65},
    {"TOVRAN ZT-686/ZT-688", "ZT686", 0, 0, 0, 0, 579},
    {"TOVRAN ZT-691 (MODBUS)", "ZT691", 0, 0, 1, 1, 65},
    {"TOVRAN ZT-691 (K480)", "ZT691-K480", 0, 0, 1, 0, 67},
    {"TOVRAN ZT-620A", "ZT620A", 0, 0, 0, 1, 65},
    {"TOVRAN ZT-620C", "ZT620C", 1, 0, 0, 1, 65},
    {"TOVRAN ZT-620D", "ZT620D", 0, 0, 0, 1, 65},
    {"TOVRAN ZT-620E", "ZT620E", 1, 0, 0, 1, 65},
    {"TOVRAN ZT-622", "ZT622", 1, 0, 0, 1, 327},
    {"TOVRAN ZT-622S", "ZT622S", 1, 0, 0, 1, 327},
    {"TOVRAN ZT-624", "ZT624", 1, 0, 0, 1, 327},
    {"TOVRAN ZT-626", "ZT626", 1, 0, 0, 1, 327},
    {"TOVRAN ZT-695", "ZT695", 0, 0, 0, 0, 579},
    {"TOVRAN ZT-698", "ZT698", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-702", "ZT702", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-702 Serwis", "ZT702SER", 0, 1, 0, 0, 65},
    {"TOVRAN ZT-704", "ZT704", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-704 Serwis", "ZT704SER", 0, 1, 0, 0, 65},
    {"TOVRAN ZT-820 (MODBUS)", "ZT820", 0, 0, 1, 1, 65},
    {"TOVRAN ZT-820 (K480)", "ZT820-K480", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-821", "ZT821", 0, 0, 0, 0, 65},
    {"TOVRAN ZT-824 (MODBUS)", "ZT824", 0, 0, 1, 1, 65},
    {"TOVRAN ZT-824 (K480)", "ZT824-K480", 0, 0, 0, 0, 579},
    {"TOVRAN ZT-826", "ZT826", 1, 0, 0, 0, 327},
    {"TOVRAN ZT-827", "ZT827", 0, 0, 0, 1, 67},
    {"TOVRAN ZT-940", "ZT940", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-941", "ZT941", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-944", "ZT944", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-946", "ZT946", 0, 0, 0, 0, 579},
    {"TOVRAN ZT-948", "ZT948", 0, 0, 1, 0, 579},
    {"TOVRAN ZT-949", "ZT949", 0, 0, 0, 0, 579},
    {"TOVRAN ZT-952 (USB)", "ZT952", 0, 0, 1, 0, 2},
    {"TOVRAN ZT-952 (K480)", "ZT952-K480", 0, 0, 1, 0, 579},
    {"TOVRAN K480", "K480", 0, 0, 0, 0, 67},
    {"TOVRAN CARGO-LOGGER", "CARGO-LOGGER", 0, 0, 0, 1, 272},
    {"TOVRAN VOYAGE-LOGGER", "VQA", 0, 0, 0, 1, 272},
    {"TOVRAN VOYAGE-LOGGER-B", "VOYAGE-LOGGER-B", 0, 0, 0, 1, 272},
    {"TOVRAN DEPOT-LOGGER", "DEPOT-LOGGER", 0, 0, 0, 1, 272},
    {"Aplisens PCC-50", "PCC50", 0, 0, 0, 0, 65},
    {"BACnet", "BACNET", 0, 0, 0, 1, 2048},
    {"Campbell Scientific CS450", "CS450", 0, 0, 1, 0, 65},
    {"Campbell Scientific SR50A", "SR50A", 0, 0, 0, 1, 65},
    {"GPS NMEA", "GPS", 0, 0, 0, 0, 65},
    {"ICPCON I7188E", "I7188E", 1, 0, 0, 0, 71},
    {"Falownik OPTIDRIVE ODE2", "ODE2", 0, 0, 0, 0, 65},
    {"HERAcell 240i", "HERACELL240", 0, 0, 1, 0, 65},
    {"Kamera Planet ICA102", "PLANET_ICA102", 0, 0, 0, 0, 71},
    {"Konwerter Ethernet/serial", "DOV2IDI", 1, 0, 0, 0, 36},
    {"ManoAir500", "MA500", 0, 0, 0, 0, 65},
    {"Memmert", "MEMMERT", 0, 0, 0, 0, 4},
    {"MODBUS", "MODBUS_UNIVERSAL", 0, 0, 0, 1, 71},
    {"Modem GSM", "GSM", 0, 0, 0, 0, 65},
    {"Vaisala WXT520", "WXT520", 0, 0, 0, 1, 65},
    {"Wind/Solar Hybrid WSH", "WSH", 0, 0, 0, 0, 65},
    {"Wyświetlacz znakowy ASC 105", "ASC105", 0, 0, 0, 0, 65},
    {"Wyświetlacz C-Power50", "CPOWER50", 0, 0, 0, 0, 4},
    {"Wyświetlacz znakowy DWK", "DWK", 0, 0, 0, 0, 65},
    {"Wyświetlacz znakowy VELLEMAN MML16R", "MML16R", 0, 0, 0, 0, 65},
    {"Kamera sieciowa", "CAMERA", 0, 0, 0, 0, 4},
    {"Przepływomierz", "FLOW", 0, 0, 0, 0, 64},
    {nullptr, nullptr, 0, 0, 0, 0, 0},
};

// The bits ascend and the row with bit 0 ends the walk, so a new kind must go above that row. A
// connection mask is a sum of these bits: 67 is 64 + 2 + 1, which offers device, USB and serial,
// and 335 is 256 + 64 + 8 + 4 + 2 + 1. The prefix "inet:" is also the start of "inet:udps/", so
// code that tells kinds apart by prefix in this order would take a UDPS path for a plain inet one
// unless it tests the longer prefix first.
const device_connection_kind_t devkind_connections[] = {
    {DEVICE_CONNECTION_SERIAL, "serial:", vqxw::IDS_DEVICE_CONNECTION_SERIAL, DEVICE_PATH_PAGE_SERIAL},
    {DEVICE_CONNECTION_USB, "usb:", vqxw::IDS_DEVICE_CONNECTION_USB, DEVICE_PATH_PAGE_USB},
    {DEVICE_CONNECTION_INET, "inet:", vqxw::IDS_DEVICE_CONNECTION_INET, DEVICE_PATH_PAGE_INET},
    {DEVICE_CONNECTION_INET_UDPS, "inet:udps/", vqxw::IDS_DEVICE_CONNECTION_INET_UDPS, DEVICE_PATH_PAGE_UDPS},
    {DEVICE_CONNECTION_UDPS, "udps:", vqxw::IDS_DEVICE_CONNECTION_UDPS, DEVICE_PATH_PAGE_UDPS_MULTIPLEXED},
    {DEVICE_CONNECTION_INCOMING, "incoming:", vqxw::IDS_DEVICE_CONNECTION_INCOMING, DEVICE_PATH_PAGE_INCOMING},
    {DEVICE_CONNECTION_DEVICE, "device:", vqxw::IDS_DEVICE_CONNECTION_DEVICE, DEVICE_PATH_PAGE_TUNNEL},
    {DEVICE_CONNECTION_GPRS, "gprs_viv2udo:", vqxw::IDS_DEVICE_CONNECTION_GPRS, DEVICE_PATH_PAGE_GPRS},
    {DEVICE_CONNECTION_PROXY, "proxy:", vqxw::IDS_DEVICE_CONNECTION_PROXY, DEVICE_PATH_PAGE_PROXY},
    {DEVICE_CONNECTION_DEMO, "demo:", vqxw::IDS_DEVICE_CONNECTION_DEMO, 0},
    {DEVICE_CONNECTION_BLE, "ble:", vqxw::IDS_DEVICE_CONNECTION_BLE, 0},
    {DEVICE_CONNECTION_BACNET, "bacnet:", vqxw::IDS_DEVICE_CONNECTION_BACNET, DEVICE_PATH_PAGE_BACNET},
    {0, nullptr, 0, 0},
};

// One form may serve several kinds: ZT424 and ZT438 both open form 782, and the ZT620 family
// shares 278 with ZT622, ZT622S, ZT624 and ZT626. The class name therefore can't be derived from
// the key, as ZT529 with its ZT516LR class also shows. The keys are not a subset of the kind
// table: ZT620B and CO2A have a page here but no row there, so a page found for a key doesn't
// prove that FindDeviceKind finds the key too.
const device_model_page_t devkind_model_pages[] = {
    {"GSM", "CDialogConfigDeviceModemGSM", 359},
    {"ZT416", "CDialogConfigDeviceZT416", 300},
    {"ZT420", "CDialogConfigDeviceZT420", 536},
    {"ZT424", "CDialogConfigDeviceZT424", 782},
    {"ZT438", "CDialogConfigDeviceZT424", 782},
    {"ZT428", "CDialogConfigDeviceZT428", 287},
    {"ZT432", "CDialogConfigDeviceZT432", 550},
    {"ZT434", "CDialogConfigDeviceZT434", 549},
    {"ZT512", "CDialogConfigDeviceZT512", 3179},
    {"ZT516", "CDialogConfigDeviceZT516", 606},
    {"ZT529", "CDialogConfigDeviceZT516LR", 931},
    {"ZT643v3", "CDialogConfigDeviceZT643v3", 3155},
    {"ZT645", "CDialogConfigDeviceZT645", 561},
    {"ZT647", "CDialogConfigDeviceZT647", 562},
    {"ZT647GPRS", "CDialogConfigDeviceZT647GPRS", 643},
    {"ZT654", "CDialogConfigDeviceZT654", 551},
    {"ZT667", "CDialogConfigDeviceZT667", 731},
    {"ZT672", "CDialogConfigDeviceZT672", 5452},
    {"ZT681", "CDialogConfigDeviceZT681", 280},
    {"ZT684", "CDialogConfigDeviceZT684", 357},
    {"ZT691", "CDialogConfigDeviceZT691", 534},
    {"ZT620A", "CDialogConfigDeviceZT620", 278},
    {"ZT620B", "CDialogConfigDeviceZT620", 278},
    {"ZT620C", "CDialogConfigDeviceZT620", 278},
    {"ZT620D", "CDialogConfigDeviceZT620", 278},
    {"ZT620E", "CDialogConfigDeviceZT620", 278},
    {"ZT622", "CDialogConfigDeviceZT620", 278},
    {"ZT622S", "CDialogConfigDeviceZT620", 278},
    {"ZT624", "CDialogConfigDeviceZT620", 278},
    {"ZT626", "CDialogConfigDeviceZT620", 278},
    {"ZT702", "CDialogConfigDeviceZT702", 899},
    {"ZT704", "CDialogConfigDeviceZT704", 949},
    {"ZT820", "CDialogConfigDeviceZT820", 564},
    {"ZT821", "CDialogConfigDeviceZT821", 596},
    {"ZT824", "CDialogConfigDeviceZT824", 718},
    {"ZT827", "CDialogConfigDeviceZT827", 796},
    {"MEMMERT", "CDialogConfigDeviceMemmert", 3152},
    {"MODBUS_UNIVERSAL", "CDialogConfigDeviceModbus", 358},
    {"BACNET", "CDialogConfigDeviceBacnet", 4620},
    {"DOV2IDI", "CDialogConfigDeviceDov2idi", 418},
    {"VIV2UDO", "CDialogConfigDeviceVIV2UDO", 679},
    {"SR50A", "CDialogConfigDeviceSR50A", 717},
    {"CS450", "CDialogConfigDeviceCS450", 738},
    {"WXT520", "CDialogConfigDeviceWXT520", 766},
    {"CO2A", "CDialogConfigDeviceCO2A", 802},
    {"ODE2", "CDialogConfigDeviceODE2", 840},
    {"CAMERA", "CDialogConfigDeviceCamera", 3200},
    {"WSH", "CDialogConfigDeviceWSH", 4599},
    {"ZT505", "CDialogConfigDeviceZT505", 4608},
    {"DWK", "CDialogConfigDeviceDWK", 4629},
    {nullptr, nullptr, 0},
};

// Kinds whose devices never block a connection point.
const char *const devkind_never_conflicting[] = {
    "CUMULATIVE", "CAL_AERO", "ZT416", "ZT420", "ZT424", "ZT428", "ZT432", "ZT434",
    "ZT436", "ZT516", "ZT529", "ZT667", "ZT672", "ZT691", "ZT820", "ZT821",
    "ZT824", "ZT826", "ZT827", "ADAM4017", "MODBUS_UNIVERSAL", "MPP04", "SR50A", "WXT520",
};

} // namespace

// The result points at the first row of a constant array that lives as long as the program, so
// callers may keep row pointers and must not free them. No count is given: a walk has to stop at
// the null model key, because reading past that row leaves the array.
const device_kind_t *DeviceKinds() { return devkind_rows; }

// The key can't be worked out from the display name: the row shown as "TOVRAN ZT-405" has the key
// VIV2UDO, so a search for "ZT405" finds nothing. The K480 variants are spelled two ways as well,
// ZT418_K480 with an underscore but ZT691-K480 with a hyphen. Since these keys are what
// configurations store as the type, changing one here would stop existing sections from finding
// their row.
const device_kind_t *FindDeviceKind(const char *model)
{
    // A device section may lack a type, and DeviceListRows passes its lookup result on unchecked;
    // strcmp on a null pointer would be undefined behaviour.
    if (model == nullptr)
        return nullptr;
    // The end row is recognised before strcmp runs, so its null key is not compared. The scan is
    // linear and returns the first match, which is why a second row with the same key would be
    // unreachable.
    for (const device_kind_t *row = devkind_rows; row->model_key != nullptr; ++row)
        if (std::strcmp(row->model_key, model) == 0)
            return row;
    // A null result means only that the table has no row for the type, not that the type is
    // unused: CUMULATIVE, CAL_AERO, ADAM4017 and MPP04 appear in the never-conflicting list
    // without a row here. Callers need a fallback, as DeviceListRows has with the raw type text.
    return nullptr;
}

// To list what a kind offers, walk these rows and test each bit against the kind's mask; for a
// mask of 272 that leaves 16 and 256, UDPS and proxy.
const device_connection_kind_t *DeviceConnectionKinds() { return devkind_connections; }

// Takes one bit, not a mask. The comparison is for equality, so 64 finds the "device:" row while
// 67, a mask of three bits, finds none. Split a mask into its bits before calling this.
const device_connection_kind_t *FindDeviceConnectionKind(unsigned bit)
{
    // The end row's bit 0 stops the loop before it is compared, so an argument of 0 gets null and
    // not the end row with its null prefix.
    for (const device_connection_kind_t *kind = devkind_connections; kind->bit != 0; ++kind)
        if (kind->bit == bit)
            return kind;
    // Reached for 0, for sums of bits and for bits above the last kind, such as 4096.
    return nullptr;
}

// Same contract as DeviceKinds: constant storage, ended by a null key. A form id may come up more
// than once in a walk, so code that builds one page per form must allow for repeats.
const device_model_page_t *DeviceModelPages() { return devkind_model_pages; }

// Matches the whole key, so variants are separate: "ZT691" has form 534, while "ZT691-K480" has no
// page although its kind row exists.
const device_model_page_t *FindDeviceModelPage(const char *kind_key)
{
    // Lets a caller pass on a missing type directly; it gets the same answer as a kind without a
    // page.
    if (kind_key == nullptr)
        return nullptr;
    // Stops at the null key before strcmp could receive it, and the first matching row wins.
    for (const device_model_page_t *page = devkind_model_pages; page->kind_key != nullptr; ++page)
        if (std::strcmp(page->kind_key, kind_key) == 0)
            return page;
    // An ordinary outcome, not an error: many kinds, ZT140 among them, have no model page, so
    // callers must test for null before reading the form id.
    return nullptr;
}

// This list stands apart from the shared_point flag, and neither follows from the other: ZT416 is
// listed here with shared_point 0, while ZT620A has the flag but is not listed. A new kind has to
// be considered for both.
bool DeviceKindNeverConflicts(const char *kind_key)
{
    // An unknown type counts as one that can conflict, which is the stricter answer.
    if (kind_key == nullptr)
        return false;
    // Unlike the tables above, this array has no end marker, and the range loop visits each
    // element. Adding a closing nullptr in the style of the others would hand strcmp a null
    // pointer.
    for (const char *key : devkind_never_conflicting)
        if (std::strcmp(key, kind_key) == 0)
            return true;
    // Sharing a model page doesn't carry over: ZT438 uses the page of ZT424, yet only ZT424 is
    // listed, so ZT438 ends here.
    return false;
}
