// The remote-log receiver: network devices send their own log messages as syslog-style UDP
// datagrams, and each one becomes a time-stamped line of "syslog.log" in the engine's log
// directory.
//
// Configuration, section "rlog": "enable" (1: the receiver runs unless switched off), "port"
// (514; the channel "inet:udp//<port>" on every local address) and "allow": the senders
// whose datagrams are taken, as IPv4 or IPv6 addresses or networks ("192.0.2.7",
// "10.1.0.0/16", "2001:db8::/32") separated by blanks, commas or semicolons; missing or empty,
// every sender is taken. When "allow" is given but none of its entries can be read, nobody is.
//
// A line: the local time of arrival "YYYY.MM.DD hh:mm:ss.mmm", a blank, the datagram's text
// (at most 1500 bytes, up to its first NUL, without the line ends a sender put at its end),
// and a line feed. The text is not parsed (a syslog priority "<13>" stays), but nothing a
// sender writes can start a line of its own or reach a terminal as a control: control bytes,
// backslashes, bytes that are not UTF-8, the C1 controls and the line and paragraph separators
// (U+2028, U+2029, which many viewers take as line ends) are written as "\xHH" per byte ("\\"
// for a backslash). The file is written one whole line per write and holds at most
// VQXS_RLOG_FILE_LIMIT bytes: the line that would pass it first moves the file aside as
// "syslog.log.old" (replacing the one before) and starts a new one.
//
// Ownership: one receiver per process (module state), started by the engine's open sequence
// and a restart's rebuild, stopped by the close and a restart's teardown. It owns its channel,
// its thread and the open file; only its thread writes the file.
//
// Locks: the module's life mutex serialises start and stop; nothing else is shared.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "common/comm/socket.h"

namespace vqxs {
class config;
}

#define VQXS_RLOG_SECTION "rlog"
#define VQXS_RLOG_DEFAULT_PORT 514
#define VQXS_RLOG_FILE "syslog.log"
// Bytes of a datagram that reach the file.
#define VQXS_RLOG_DATAGRAM_MAX 1500
// Largest file before it is moved aside.
#define VQXS_RLOG_FILE_LIMIT (10u * 1024u * 1024u)

// Reads the section "rlog" and starts the receiver. 0 also when "enable" is 0, and when the
// file cannot be opened (the lines are then dropped); 0x30000004 out of memory; 0x30000005
// when the channel cannot be made or opened (reported).
int vqxs_rlog_start(vqxs::config *config);
// Logs "rlog stop" and releases everything.
void vqxs_rlog_stop(void);
bool vqxs_rlog_running(void);

// ---- building blocks (the receiver's thread and the tests use them) ---------------------

// One line of the file for a datagram of size bytes received at the local time tm with ms
// milliseconds, line feed included, into *line.
void vqxs_rlog_format_line(const struct tm *local, uint32_t ms, const uint8_t *data, size_t size,
                           std::string *line);

// The senders of "allow".
typedef struct vqxs_rlog_net_t {
    int family; // AF_INET or AF_INET6
    uint8_t address[16];
    uint32_t prefix; // bits that must match
} vqxs_rlog_net_t;
typedef struct vqxs_rlog_allow_t {
    bool restricted; // false: every sender is taken
    std::vector<vqxs_rlog_net_t> nets;
} vqxs_rlog_allow_t;

// Reads an "allow" text (NULL or blank: no restriction). Entries that cannot be read are
// logged and left out. Answers the number of entries left out.
int vqxs_rlog_allow_parse(const char *text, vqxs_rlog_allow_t *allow);
// Whether a datagram of the sender is taken (IPv4 senders seen as IPv4-mapped IPv6 addresses
// match IPv4 entries).
bool vqxs_rlog_allow_match(const vqxs_rlog_allow_t *allow, const sock_addr_t *sender);

// The file: appended one whole line at a time, moved aside when a line would take it past
// limit bytes.
typedef struct vqxs_rlog_file_t {
    int fd = -1;
    std::string path;
    uint64_t size = 0;
    uint64_t limit = VQXS_RLOG_FILE_LIMIT;
} vqxs_rlog_file_t;

// 0, or the system's code when the file cannot be opened (nothing is written then).
int vqxs_rlog_file_open(vqxs_rlog_file_t *file, const char *path, uint64_t limit);
// 0, or the system's code of a failed write (the line is lost).
int vqxs_rlog_file_write(vqxs_rlog_file_t *file, const std::string &line);
void vqxs_rlog_file_close(vqxs_rlog_file_t *file);
