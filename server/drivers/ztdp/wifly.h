// The Wi-Fi module of the maker's Wi-Fi loggers: its text commands, how its answers are
// recognised and checked, its configuration dump, and the safety rules for what a client's
// configuration puts into a command. Shared by the drivers of every Wi-Fi logger.
//
// Pure functions over caller-owned records: no state, no locks. Parsers never read past the
// text's terminator and leave their destination unchanged on failure.
#pragma once

#include <cstddef>
#include <cstdint>

#define WIFLY_E_DATA 13
#define WIFLY_E_ARGUMENT 87
#define WIFLY_E_SHORT 0x20000002

#define WIFLY_COMMANDS 56
#define WIFLY_COMMAND_MAX 255
// The longest argument a command record carries.
#define WIFLY_ARGUMENT_MAX 127

// Module commands by number.
#define WIFLY_GET_EVERYTHING 1
#define WIFLY_VER 2
#define WIFLY_LOOKUP 3
#define WIFLY_ENTER 4 // "$$$"
#define WIFLY_SET_WLAN_SSID 13
#define WIFLY_SET_WLAN_KEY 15
#define WIFLY_SET_WLAN_PHRASE 17
#define WIFLY_SET_FTP_USER 36
#define WIFLY_SET_FTP_PASS 37
#define WIFLY_FTP_UPDATE 41
#define WIFLY_FTP_CUPDATE 42
#define WIFLY_EXIT 45
#define WIFLY_GET_MAC 46
#define WIFLY_JOIN 51
#define WIFLY_SET_OPT_REPLACE 56

typedef struct wifly_config_t {
    uint32_t ip, netmask, gateway, dns; // a.b.c.d = a << 24 | b << 16 | c << 8 | d
    uint32_t host_address;              // 0 when a host name is set
    char host_name[256];
    uint16_t host_port;
    uint8_t dhcp; // 1: the module's DHCP mode is "CACHE"
    uint8_t spare;
    char ssid[64];
    char key[65]; // WEP key or WPA pass phrase
    uint8_t channel, ext_antenna, rate_flag;
    uint8_t channel_mask[13];
    uint16_t version; // 232, 400, 441, 475, 481, 482 or 0
    char mac[20];
    uint8_t mac_valid;
} wifly_config_t;

// The texts of commands that are settings rather than constants: the update server's name
// and the FTP account of the module maker's update server.
typedef struct wifly_accounts_t {
    const char *update_server; // the host name "lookup" resolves
    const char *ftp_user;
    const char *ftp_password;
} wifly_accounts_t;

extern const wifly_accounts_t wifly_default_accounts;

// The value of key in a dump: after "\n" key "=" anywhere or key "=" at the start, up to the
// first "\r" or "\n" (at most size - 1 characters). 13 when the key or the line end is missing.
int wifly_find_value(const char *text, const char *key, char *out, size_t size);
// The configuration dump of "get everything" (version from the prompt at its end). 13 for a
// missing or malformed value, 0x20000002 for a dump of 100 characters or fewer.
int wifly_parse_config(wifly_config_t *dest, const char *text);
// The answer of "lookup": the server's dotted address (at most 31 characters) into out.
int wifly_parse_lookup(char out[32], const char *text, const char *server_name);
// The answer of "get mac": the MAC address and MAC valid.
int wifly_parse_mac(wifly_config_t *config, const char *text);
// The version code of a prompt at the end of an answer (0 for another).
uint16_t wifly_version_code(const char *text, size_t length);
bool wifly_version_is_old(const wifly_config_t *c);
bool wifly_version_is_48x(const wifly_config_t *c);
bool wifly_version_is_4xx(const wifly_config_t *c);

// An argument a client's configuration puts into a command: 87 when it holds a control
// character or is longer than max characters (nothing is cut: a cut host name strands a logger).
int wifly_check_argument(const char *argument, size_t max);
// The command text of a number with its argument; 87 for an unknown number, an argument that
// fails wifly_check_argument(WIFLY_ARGUMENT_MAX) or a text beyond 255 characters.
int wifly_format_command(char *out, size_t size, uint32_t number, const char *argument,
                         const wifly_accounts_t *accounts);
// The same text for a log line: the Wi-Fi key, pass phrase and FTP password as "****".
int wifly_format_command_for_log(char *out, size_t size, uint32_t number, const char *argument,
                                 const wifly_accounts_t *accounts);

// The same for an argument whose blanks were replaced: the replace character passes the
// control-character check (the module was told it with "set opt replace").
int wifly_format_command_replaced(char *out, size_t size, uint32_t number, const char *argument,
                                  const wifly_accounts_t *accounts, uint8_t replace,
                                  bool for_log);

// The character the module reads as a blank in the SSID and key: '$', else the first code of 1
// to 127 found in neither, '$' when every code is there.
uint8_t wifly_choose_replace_char(const char *ssid, const char *key);
// A copy of text with its blanks replaced by c.
void wifly_replace_blanks(char *out, size_t size, const char *text, uint8_t c);

// A module answer is complete: it ends with end_text when one is given; else it ends with a
// version prompt, "*READY*" or "UPDATE OK", or is one of the module's short texts.
bool wifly_answer_complete(const char *answer, size_t length, const char *end_text);
// Such a text (or "ERR: ?" where the module puts it) means the module is in command mode.
bool wifly_in_command_mode(const char *answer, size_t length);
// The check of a complete answer by command number: 0 or 13. Command 1 is parsed into config,
// 46 into its MAC, 3 into ftp_address (each may be NULL to skip the parse).
int wifly_check_answer(uint32_t number, const char *answer, size_t length,
                       wifly_config_t *config, char ftp_address[32],
                       const wifly_accounts_t *accounts);
