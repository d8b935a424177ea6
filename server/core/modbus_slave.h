// The Modbus/TCP slave: PLCs and SCADA systems read server variables as input registers.
//
// The configuration section "mbs" maps register addresses to variable names and a number
// format ("enable", "port" (502), and register keys "<address>:<type>" whose value is the
// variable's name). The slave listens on one TCP port ("inet:tcp//<port>", every local
// address) and serves masters one thread each, under the caps of the client access points'
// network connections (at most "access"/"max_connections" at a time, "access"/
// "max_peer_connections" of one address, and never the descriptors kept for local clients;
// common/comm/server_common.h). A master that sends no request within the access points'
// time-out (20 s), the first or the next, is disconnected. The lines about a master's
// connection are limited per address (30 a minute). Function 4 (Read Input
// Registers) is answered from the current values of the variables; every other function gets
// exception 1. Requests are MBAP frames (big-endian): transaction id, protocol id, length,
// unit id, then the function and its data; the ids are copied into the answer unchecked.
//
// Register types (registers per entry; the value of a variable that is missing or has no
// valid value in brackets):
//   0 (or any non-digit)  2  IEEE float: low 16 bits first, then the high 16 bits  (0x0000 0x7FC0)
//   1, 2                  1  the low 16 bits of the integer value                  (0x8000)
//   3, 4                  2  32-bit integer, high 16 bits first                    (0x8000 0x0000)
//
// Ownership: one slave per process (module state), started by the engine's open sequence and
// a restart's rebuild, stopped by the close and a restart's teardown. It owns its register
// table (built at start; its entries read-only while it runs), its listening channel and
// threads. The variables table it is given belongs to the site, which outlives the running
// slave.
//
// A request does not look its variables up by name: the register map keeps each entry's
// variable and parsed info (its resolution), made at the first request and again at the first
// request after the variables table's change counter moved (a variable created, its info
// changed, the table cleared). Values are read from the variables at every request.
//
// Locks: the module's life mutex serialises start and stop. A request holds the variables
// table's lock while it reads its registers, and nothing else; the map's resolution is made
// and read under that lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "common/cfg.h"
#include "db/infostr.h"

struct vqxs_vars_t;
struct vqxs_var_t;
namespace vqxs {
class config;
}

#define VQXS_MBS_SECTION "mbs"
#define VQXS_MBS_DEFAULT_PORT 502
// MBAP header: transaction id, protocol id, length, unit id.
#define VQXS_MBS_HEADER_SIZE 7
// Largest length field a request may carry.
#define VQXS_MBS_LENGTH_MAX 1434
// Registers one function-4 request may ask for.
#define VQXS_MBS_QUANTITY_MAX 125
// Time-outs of a request's rest and of an answer (ms).
#define VQXS_MBS_IO_TIMEOUT_MS 10000

// Modbus exception codes the slave answers.
#define VQXS_MBS_EX_ILLEGAL_FUNCTION 1
#define VQXS_MBS_EX_ILLEGAL_ADDRESS 2

// What vqxs_mbs_parse_key found in a key of "mbs".
#define VQXS_MBS_KEY_OK 0
#define VQXS_MBS_KEY_NONE 1        // no register key ("enable", "port", "abc", "12"): ignored
#define VQXS_MBS_KEY_BAD_ADDRESS 2 // address 65536 or more
#define VQXS_MBS_KEY_BAD_TYPE 3    // a type number above 4

// What vqxs_mbs_handle tells the connection to do.
#define VQXS_MBS_SEND 0         // write the answer, then read the next request
#define VQXS_MBS_CLOSE 1        // close without an answer
#define VQXS_MBS_CLOSE_LOGGED 2 // close after the read-failure line (malformed function 4)

// One register entry.
typedef struct vqxs_mbs_register_t {
    uint32_t address;
    uint32_t type;
    std::string name;
} vqxs_mbs_register_t;

// One entry resolved against a variables table.
typedef struct vqxs_mbs_slot_t {
    const vqxs_var_t *var; // NULL: no variable of the entry's name
    bool info_ok;          // info holds the variable's parsed info
    vqxdb_info_t info;
} vqxs_mbs_slot_t;

// The map's entries resolved against one variables table: valid while the table's change
// counter keeps its value (every variable pointer stays valid until then).
typedef struct vqxs_mbs_resolved_t {
    const vqxs_vars_t *vars = nullptr; // the table; NULL: nothing resolved
    uint32_t counter = 0;              // its change counter at the resolution
    std::vector<vqxs_mbs_slot_t> slots; // one per entry
} vqxs_mbs_resolved_t;

// The register map: entries in the order of their keys, the address index, and their
// resolution against the variables table the reads are given (made by the reads, under that
// table's lock). The entries do not change after the first read (vqxs_mbs_load_map starts
// the map afresh).
typedef struct vqxs_mbs_map_t {
    std::vector<vqxs_mbs_register_t> entries;
    // (address, entry) in address order: the first entry of each address (keys in
    // configuration order; a later key of the same address is never reached). Made by the
    // first read (by the start for the running slave).
    std::vector<std::pair<uint32_t, uint32_t>> by_address;
    bool indexed = false;
    vqxs_mbs_resolved_t resolved;
} vqxs_mbs_map_t;

// Reads the section "mbs" of the configuration, the listening port and the register map, and
// starts the slave. 0 also when "enable" is 0 (nothing runs then); 0x30000004 out of memory;
// 0x30000005 when the channel cannot be made or opened (reported). vars may be NULL: every
// variable then counts as missing.
int vqxs_mbs_start(vqxs::config *config, vqxs_vars_t *vars);
// Logs "modbus/tcp slave stop" and releases everything (waits until every master's connection
// has ended). Nothing else to do when the slave does not run.
void vqxs_mbs_stop(void);
// True while the slave runs.
bool vqxs_mbs_running(void);

// The revision conversion of older configurations: when "mbs" has a key that begins with a
// digit, every such key must be "<address>:f"; for each, the value loses its site prefix
// (vqxs_var_name_strip_site) and the rest, when not empty, is written back. Keys that do not
// fit are logged and left alone. Answers 0. The caller holds the configuration mutex.
int vqxs_mbs_config_convert(cfg_node_t *tree);

// ---- building blocks (the thread functions and the tests use them) ----------------------

// A key of "mbs": a decimal address, ':', and a type (a decimal number, or a non-digit for
// type 0). VQXS_MBS_KEY_*; address and type are set for VQXS_MBS_KEY_OK.
int vqxs_mbs_parse_key(const char *key, uint32_t *address, uint32_t *type);
// The register map of the section "mbs" of tree (the caller holds the configuration mutex);
// keys with a bad address, a bad type or no variable name are logged and left out. 0, or
// 0x30000004 out of memory.
int vqxs_mbs_load_map(const cfg_node_t *tree, vqxs_mbs_map_t *map);
// Registers: quantity registers from start into out (2 * quantity bytes, big-endian), read
// from the variables under the table's lock (vars NULL: every variable missing). 0, or
// exception 2 when an address in the range has no entry. Reads that share a map share the
// table too (they update the map's resolution under its lock).
int vqxs_mbs_read_registers(vqxs_mbs_map_t *map, vqxs_vars_t *vars, uint16_t start,
                            uint16_t quantity, uint8_t *out);
// The bytes that follow a request's header (function and data), from its length field; 0 for
// a request the connection closes on silently (length 0 or 1, or above 1434).
uint32_t vqxs_mbs_request_rest(const uint8_t header[VQXS_MBS_HEADER_SIZE]);
// One request: the header and its rest (rest bytes, as vqxs_mbs_request_rest said). On
// VQXS_MBS_SEND *answer holds the whole answer frame (header included).
int vqxs_mbs_handle(vqxs_mbs_map_t *map, vqxs_vars_t *vars,
                    const uint8_t header[VQXS_MBS_HEADER_SIZE], const uint8_t *rest, uint32_t size,
                    std::vector<uint8_t> *answer);
