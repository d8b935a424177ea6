// Pieces shared by the radio logger networks (radio_network_common.h).
#include "loggers/radio_network_common.h"

#include <QtEndian>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/sys/time.h"

#include "device/device_factory.h"
#include "device/device_generic.h"
#include "loggers/loggers_string_ids.h"
#include "site/site.h"
#include "site/site_config.h"
#include "srvcfg/site_config_tree.h"
#include "ui/message_box.h"
#include "ui/strings.h"

// Decodes logger blocks, reads the configured loggers, sends the common device requests and builds
// the status texts of the radio networks. The functions keep no state of their own; what must last
// between calls, such as the shown flag of the progress line, belongs to the caller. Logger fields
// are read as little-endian at a byte offset that is not checked against the block's size.
// Configured loggers travel as pairs of address and parent, from the configuration tree into list
// entries. The request functions return true only when the device request gives 1.
int16_t RadioLoggerI16(const uint8_t *logger, int offset)
{
    return qFromLittleEndian<int16_t>(logger + offset);
}

uint16_t RadioLoggerU16(const uint8_t *logger, int offset)
{
    return qFromLittleEndian<uint16_t>(logger + offset);
}

int32_t RadioLoggerI32(const uint8_t *logger, int offset)
{
    return qFromLittleEndian<int32_t>(logger + offset);
}

QString RadioLoggerName(const uint8_t *logger, int offset, int size)
{
    const char *name = reinterpret_cast<const char *>(logger + offset);
    // A name that fills its field has no ending zero, so the length is limited to size; a plain
    // string read would run into the bytes that follow.
    return QString::fromUtf8(name,
                             static_cast<qsizetype>(strnlen(name, static_cast<size_t>(size))));
}

// The section's key in the tree need not be the device's name: each child of "device" is looked up
// and its "name" value compared, case-sensitively. Sections without that value are passed over,
// and the first match wins. The node belongs to the tree and must not be used after it.
const cfg_node_t *RadioDeviceNode(const cfg_node_t *tree, const char *name)
{
    cfg_iter_t it;
    if (!cfg_children_begin(tree, "device", &it))
        return nullptr;
    const cfg_node_t *devices = cfg_find_node(tree, nullptr, "device");
    while (const char *child = cfg_iter_next(&it)) {
        const cfg_node_t *node = cfg_find_node(tree, devices, child);
        const char *n = node != nullptr ? cfg_get_value(tree, node, "name") : nullptr;
        if (n != nullptr && std::strcmp(n, name) == 0)
            return node;
    }
    return nullptr;
}

std::vector<std::pair<int, int>> RadioConfiguredLoggers(const cfg_node_t *tree, const char *name,
                                                        bool (*accept)(int address))
{
    std::vector<std::pair<int, int>> loggers; // address, parent
    const cfg_node_t *node = RadioDeviceNode(tree, name);
    if (node == nullptr)
        return loggers;
    cfg_iter_t it;
    if (!cfg_node_values_begin(tree, node, &it))
        return loggers;
    while (const char *key = cfg_iter_next_key(&it)) {
        if (std::strncmp(key, "address", 7) != 0)
            continue;
        // A value that cannot be had comes back as 0 and still goes through accept, so accept
        // decides whether 0 is dropped.
        const int address = cfg_get_int(tree, node, key, 0);
        if (!accept(address))
            continue;
        char prev[64];
        // The part of the key after "address" picks the partner: "address3" goes with "prev3", and
        // a bare "address" with "prev".
        std::snprintf(prev, sizeof prev, "prev%s", key + 7);
        loggers.emplace_back(address, cfg_get_int(tree, node, prev, 0));
    }
    return loggers;
}

std::vector<std::pair<int, int>> RadioConfiguredLoggers(CSite &site, const char *name,
                                                        bool (*accept)(int address))
{
    std::vector<std::pair<int, int>> loggers;
    // The tree is used only inside the callback. The pairs are plain numbers, so the result stays
    // valid after it ends.
    site.Config().WithServerConfig(
        [&](const cfg_node_t *tree) { loggers = RadioConfiguredLoggers(tree, name, accept); });
    return loggers;
}

// count is a member function of CSiteConfig, so the cached tree is first copied into a temporary
// one. If the copy fails, the answer is 0, the same as when no sensors are found.
int RadioCountConfigured(CSite &site, const char *name,
                         int (CSiteConfig::*count)(const char *receiver) const)
{
    int n = 0;
    site.Config().WithServerConfig([&](const cfg_node_t *tree) {
        CSiteConfig config;
        if (cfg_copy(config.Tree(), tree) == 0)
            n = (config.*count)(name);
    });
    return n;
}

void RadioAppendConfiguredLoggers(list_t *list, size_t entry_size,
                                  const std::vector<std::pair<int, int>> &loggers,
                                  int state_offset, int address_offset, int parent_offset)
{
    // Set before the loop, so the list is marked as owner even if no entry gets added.
    list->owns = 1;
    for (const auto &[address, parent] : loggers) {
        auto *entry = static_cast<uint8_t *>(std::calloc(1, entry_size));
        if (entry == nullptr)
            break;
        // The fields are written in the little-endian form that the RadioLogger readers expect;
        // calloc has left the rest of the entry zero.
        qToLittleEndian<int16_t>(2, entry + state_offset);
        qToLittleEndian<uint16_t>(static_cast<uint16_t>(address), entry + address_offset);
        qToLittleEndian<uint16_t>(static_cast<uint16_t>(parent), entry + parent_offset);
        // When the append fails the list has not taken the entry, so it is freed here; entries
        // added earlier stay.
        if (list_append(list, entry) == nullptr) {
            std::free(entry);
            break;
        }
    }
}

// The worse of the two levels decides, as the tests run from weakest to strongest and either level
// can trigger one. With weak_below -100, levels -95 and -70 give "enough" because -95 is below
// -90; -80 and -80 give "very good", since the limits themselves belong to the better grade.
unsigned RadioSignalText(int16_t a, int16_t b, int weak_below, bool *warning)
{
    *warning = false;
    if (a < weak_below || b < weak_below) {
        *warning = true;
        return vqxw::IDS_ZT516_SIGNAL_VERY_WEAK;
    }
    if (a < weak_below + 10 || b < weak_below + 10)
        return vqxw::IDS_ZT516_SIGNAL_ENOUGH;
    if (a < weak_below + 20 || b < weak_below + 20)
        return vqxw::IDS_ZT516_SIGNAL_GOOD;
    return vqxw::IDS_ZT516_SIGNAL_VERY_GOOD;
}

// Tenths are cut, not rounded: 457 shows 45 %. The flag at shown makes the closing line appear
// once: the first call without a running read gives 100 % and clears it, the next one returns
// false and leaves text untouched. The caller must therefore keep the same flag from call to call.
bool RadioProgressLine(uint16_t progress, bool *shown, QString *text)
{
    if (progress != VQXC_RADIO_PROGRESS_NONE) {
        *shown = true;
        *text = vqxw::format_string(vqxw::IDS_ZT516_AUTO_READ, unsigned(progress / 10));
        return true;
    }
    if (*shown) {
        *shown = false;
        *text = vqxw::format_string(vqxw::IDS_ZT516_AUTO_READ, 100u);
        return true;
    }
    return false;
}

const device_alarm_entry_t *RadioFindAlarm(const device_alarm_entry_t *table, int id, int param)
{
    // The DEVICE_ALARM_END entry is the loop's only bound, so each table needs one; with repeated
    // pairs the first is returned.
    for (const device_alarm_entry_t *e = table; e->id != DEVICE_ALARM_END; ++e)
        if (e->id == id && e->param == param)
            return e;
    return nullptr;
}

bool RadioSendAddress(CDeviceGeneric &device, int function, unsigned title, uint16_t address)
{
    vqxc_radio_address_t request{address};
    return device.RequestRecords(false, title,
                                 DeviceRequestIn<vqxc_radio_address_t>(function,
                                                                       vqxc_radio_address_serialize),
                                 &request, sizeof request, nullptr, 0) == 1;
}

// False means either that the user declined or that the request failed; the caller cannot tell the
// two apart.
bool RadioAskAndSendAddress(CDeviceGeneric &device, unsigned question, int function,
                            unsigned title, uint16_t address)
{
    if (vqxw::message_box(nullptr, vqxw::format_string(question, int(address)), QString(),
                          vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    return RadioSendAddress(device, function, title, address);
}

// The codec is a parameter because the two networks fill the same settings structure through
// different codecs.
bool RadioReadInterfaceSettings(CDeviceGeneric &device, int function, CDeviceCodec codec,
                                vqxc_radio_interface_settings_t *settings, QWidget *parent)
{
    return device.RequestRecords(false, vqxw::IDS_ZT516_REQ_READ_INTERFACE,
                                 DeviceRequestOut<vqxc_radio_interface_settings_t>(function, codec),
                                 nullptr, 0, settings, sizeof *settings, parent) == 1;
}

bool RadioPollNow(CDeviceGeneric &device, int function)
{
    return device.RequestRecords(false, vqxw::IDS_ZT516_REQ_REFRESH_LIST,
                                 device_request_row_t{function, 0, nullptr, 0, nullptr}, nullptr,
                                 0, nullptr, 0) == 1;
}

bool RadioSetClock(CDeviceGeneric &device, int function, uint16_t address, int32_t logger_clock,
                   const std::function<bool()> &memory_empty, bool ask, unsigned clock_back,
                   unsigned ask_id)
{
    // memory_empty is called only when the logger's clock is ahead. With the time at 1000, a
    // logger at 1500 that holds data is refused, an empty one goes on, and one at exactly 1000
    // goes on too. This check also applies when ask is false.
    if (static_cast<int64_t>(sys_time_now()) < logger_clock && !memory_empty()) {
        vqxw::message_box(nullptr, vqxw::load_string(clock_back), QString(),
                          vqxw::MB_OK | vqxw::MB_ICONERROR);
        return false;
    }
    if (ask && vqxw::message_box(nullptr, vqxw::format_string(ask_id, int(address)), QString(),
                                 vqxw::MB_YESNO | vqxw::MB_ICONQUESTION) != vqxw::IDYES)
        return false;
    vqxc_zt516_set_time_t request{address, -1, 0};
    return device.RequestRecords(false, vqxw::IDS_DEVICE_REQ_SET_CLOCK,
                                 DeviceRequestIn<vqxc_zt516_set_time_t>(function,
                                                                        vqxc_zt516_set_time_serialize),
                                 &request, sizeof request, nullptr, 0) == 1;
}

// States other than 3 and 4 add no remark, so the line then holds only the selection text.
QString RadioSelectionText(unsigned selected_id, int address, int state)
{
    QString text = vqxw::format_string(selected_id, address);
    if (state == 3)
        text += QStringLiteral(". ") + vqxw::load_string(vqxw::IDS_ZT516_BAD_FIRMWARE);
    else if (state == 4)
        text += QStringLiteral(". ") + vqxw::load_string(vqxw::IDS_ZT516_RELAY_NO_POWER);
    return text;
}

radio_footer_t RadioFooter(const CDeviceState &state, int next_check_s, uint32_t check_period_s,
                           int reading_address, int awaited_id, CSite *site,
                           const CDeviceGeneric *self)
{
    radio_footer_t footer;
    // Without a working device the polling fields are not looked at, and refresh_all keeps its
    // default of false.
    if (state.code != DEVICE_STATE_OK) {
        footer.text = vqxw::load_string(state.code == 5 ? vqxw::IDS_ZT516_NO_INTERFACE
                                                        : vqxw::IDS_ZT516_NO_COMMUNICATION);
        return footer;
    }
    QString addition;
    // The remark stays empty when no device has that id or when it is this device itself.
    if (awaited_id != 0 && site != nullptr)
        if (CDeviceGeneric *other = FindDevice(*site, awaited_id, false);
            other != nullptr && other != self)
            addition = vqxw::format_string(vqxw::IDS_ZT516_WAITING_FOR, other->GetName());
    // A countdown that has reached or passed the whole period is treated as a check in progress.
    // With a period of 60, the values 60 and 75 become 1 and a negative one stays as it is, so all
    // of them take the "reading" branch below; 59 is still shown as a countdown.
    int seconds = next_check_s;
    if (seconds >= 0 && static_cast<uint32_t>(seconds) >= check_period_s)
        seconds = 1;
    const auto with_addition = [&](QString text) {
        if (!addition.isEmpty())
            text += QStringLiteral(". ") + addition;
        return text;
    };
    // From 2 seconds up the network is between checks, so refreshing all is allowed even while a
    // single logger is being read. The plain countdown text leaves out the remark about an awaited
    // device.
    if (seconds >= 2) {
        footer.text = reading_address != 0
                          ? with_addition(vqxw::format_string(vqxw::IDS_ZT516_READING_LOGGER,
                                                              reading_address))
                          : vqxw::format_string(vqxw::IDS_ZT516_NEXT_CHECK, seconds);
        footer.refresh_all = true;
    } else {
        // A check is running or about to start, so refresh_all stays false; address 0 means that
        // no single logger is being read and selects the general text.
        footer.text = with_addition(
            reading_address != 0
                ? vqxw::format_string(vqxw::IDS_ZT516_READING_LOGGER, reading_address)
                : vqxw::load_string(vqxw::IDS_ZT516_READING_ALL));
    }
    return footer;
}
