// What the tools (vqxtc, vqxcl, vqxchan, drvprobe) share: how an address typed by a person
// becomes a channel path, how a result code is shown, and how a variable's value is shown.
// Plain functions over caller-owned data; no state, no locks.
#pragma once

#include <cstdint>
#include <string>

// The address forms every tool accepts, for its usage text.
#define TOOL_ADDRESS_HELP                                                                     \
    "  an address is HOST:PORT (127.0.0.1:9060, [::1]:9060, localhost:9060), a TCP\n"         \
    "  connection, or a channel path (inet:tcp/127.0.0.1/9060, inet:udp/10.0.0.5/502,\n"      \
    "  serial:/dev/ttyUSB0, demo:k480, ...)\n"

// The channel path of an address: HOST:PORT (an IPv6 host in brackets) gives
// "inet:tcp/HOST/PORT", a text that begins with a channel prefix ("inet:", "demo:", "local:",
// ...) is taken as it is. False with *error saying why for any other text (an empty one, a port
// out of 1..65535, a host without a port).
bool tool_channel_path(const char *address, std::string *path, std::string *error);

// The families of result codes. Their numbers overlap (0x3000000A is the engine's "cannot open
// log file" and the client library's "invalid data from server"; 4 is the system's "too many
// open files" and the client library's "not enough memory for the answer"), so a code is named
// by the table of the family that gave it.
enum class tool_code_family {
    engine, // the engine's status codes (0x3000xxxx), the system's and the libraries' below them
    client, // the client library's codes (last_error.h), system codes passed through
    system, // the system's codes (errno mapped) and the libraries' 0x2000xxxx codes only
};

// A result code as the engine's log shows it: its text from its family's table, then the
// number, "login failure (#805306410/0x3000002A)"; "error #n/0xN" without a text.
std::string tool_code_text(int code, tool_code_family family = tool_code_family::engine);

// The system code of a failure of the client library with code `code`, in the family the code
// gives it: for a server's failure or busy answer the server's status (a number up to 0xFFFF,
// the engine's code less 0x30000000) as the engine's code,
// for a device's error the device's own number ("device error #n"), else a system code.
std::string tool_client_system_text(int code, int system_code);

// A variable's value as a reading, decoded by its info string ("s9.1|%|...", "f||||4|...")
// with the database layer's value functions: the number with the format's decimals and the
// unit ("57.5 %"). A value that is no reading is "—" with the reason: the server holds no valid
// value, the value is the description's invalid marker, a float is not a number, or the
// description has no type. raw: the value's bytes in hexadecimal as the server sent them
// ("3f020000"), "invalid" when the server holds no valid value.
std::string tool_value_text(const std::string &info, bool valid, const uint8_t *value,
                            uint32_t width, bool raw);

// The variables answer of command 10 to a request of revision 0 (the whole table), decoded by
// the client library's decoder into lines "NAME = VALUE" (values as tool_value_text shows
// them). 0, or the decoder's code for an answer it refuses.
int tool_variables_lines(const std::string &answer, bool raw, std::string *lines);

// The device state as the engine's status numbers mean it ("communication port does not
// exist"), "unknown state" for a number without a meaning.
const char *tool_device_state_text(unsigned long state);

// The answer of the text command "list", one line per device "ID;STATE;NAME;TYPE;PATH", with
// the state's text beside its number: "8;3 (communication port does not exist);KlimatA;...".
// A line whose first two fields are not numbers stays as it is.
std::string tool_device_list_text(const std::string &list);
