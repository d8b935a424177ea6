// The serial settings of a device's connection: the text "<baud>/<data bits>/<parity>/<stop
// bits>/<flow>" that follows a serial port (serial:<port>:<settings>) or a serial gateway's
// input (device:<parent>/<input>:<settings>) in a connection path, its five values each a
// position in its own list, the device kinds' default settings, and the splitting of the two
// kinds of path into their parts. Qt-free: the serial page reads and builds its paths through
// these, and the fuzz target feeds them texts from servers.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The five lists, in the order of the page's radio buttons.
enum serial_part_t { SERIAL_BAUD, SERIAL_DATA_BITS, SERIAL_PARITY, SERIAL_STOP_BITS, SERIAL_FLOW, SERIAL_PARTS };

// A position in each list; -1: no choice.
struct serial_settings_t {
    std::array<int, SERIAL_PARTS> part{-1, -1, -1, -1, -1};
    bool operator==(const serial_settings_t &) const = default;
};

// The number of values of a part's list and the value text at a position (null outside).
int SerialPartCount(int part);
const char *SerialPartValue(int part, int position);

// The settings of a text: each "/"-separated part is looked up in its list without regard to
// case (only its first 79 characters count); an empty, missing or unknown part gives -1.
serial_settings_t SerialSettingsParse(std::string_view text);
// Whether every part has a choice.
bool SerialSettingsComplete(const serial_settings_t &settings);
// The text of complete settings ("" when a part has no choice).
std::string SerialSettingsFormat(const serial_settings_t &settings);

// The default settings class of a device kind (0: none); a GSM modem's depends on its modem
// type key ("other" gives the hardware-flow class, anything else, or none, the modem's first
// choice).
int SerialDefaultSettingsClass(std::string_view kind, const char *modem_type);
// The settings of a class (class 0 or an unknown class: no choice in any part).
serial_settings_t SerialClassSettings(int settings_class);

// A serial port path "serial:<port>[:<settings>]": the port and the settings text (the text
// after the first ':' of the rest). False for a path of another kind.
bool SerialPathSplit(std::string_view path, std::string *port, std::string *settings);
// The path of a tunnel without its settings: cut at the first ':' that follows the first '/'.
std::string SerialTunnelBasePath(std::string_view path);
// A tunnel path "device:<parent>/<input>[:<settings>]": the parent (the whole rest when there
// is no '/'), the input and the settings after the input's first ':'. False for a path of
// another kind.
bool SerialTunnelPathSplit(std::string_view path, std::string *parent, std::string *input,
                           std::string *settings);
