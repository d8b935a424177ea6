// The command dispatcher (vqxs_dispatch) on a server object that was never opened: the
// command number, the caller's rights and the request data come from a client, and the
// handlers that exist (end of session, login, client list, edit lease, identity, configuration,
// log and password commands) read their request.
//
// Input: the rights byte of a logged-in connection ("anna"), then calls until the input ends
// (at most 16), each: a caller byte (% 3: the host's process, a connection that has not logged
// in, the logged-in one; bit 7: the command is a u32 that follows, else the next byte), the
// rights the call record claims, a u16 length (little-endian) and the request's bytes.
//
// Checked: only vqxs::error is thrown; every call answers what the table's row says for the
// caller: a number that is no command 0x3000000b, a command that needs the device manager
// 0x30000015, a command whose rights bit (or login) the caller lacks 0x3000000e (a connection
// that has not logged in has no rights, whatever its record claims), a command without a
// handler 0x30000025; login never succeeds (there is no user store) and leaves a connection
// that had not logged in as it was.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"
#include "common/pbuf.h"
#include "core/clients.h"
#include "core/commands/cmd_session.h"
#include "core/dispatch.h"
#include "core/server.h"
#include "fuzz.h"

namespace {

constexpr char k_user[] = "anna";

// As the access points' connections: a refused login leaves nothing behind.
uint32_t on_login(vqxs_client_t *c, const char *user, uint8_t rights) {
    auto *set = static_cast<vqxs_clients_t *>(c->owner);
    if (rights == 0) {
        vqxs_clients_set_login(set, c, "", 0, VQXS_LOGIN_NONE, 0xFFFFFFFFu);
        return VQXS_LOGIN_NONE;
    }
    vqxs_clients_set_login(set, c, user ? user : "", rights, VQXS_LOGIN_OK, 1);
    return VQXS_LOGIN_OK;
}

constexpr vqxs_client_ops_t ops = {on_login};

// One server object for the whole run: its construction starts the watchdog's thread.
vqxs::main &server() {
    static vqxs::main *srv = new vqxs::main();
    return *srv;
}

// What the row of the table answers before a handler runs; -1 when the handler decides.
int expected(uint32_t command, uint8_t rights, bool logged_in, bool own_user) {
    const vqxs_command_t *row = vqxs_command_get(command);
    if (row == nullptr) return VQXS_E_QUERY;
    if (row->flags & VQXS_CMD_NEEDS_DEVICES) return VQXS_E_RETRY;
    if (row->flags & VQXS_CMD_NEEDS_LOGIN) {
        if (!logged_in) return VQXS_E_ACCESS_DENIED;
        if ((row->flags & VQXS_CMD_OWN_PASSWORD) && !own_user && !(rights & VQXS_RIGHT_ADMIN))
            return VQXS_E_ACCESS_DENIED;
    }
    if (row->rights != 0 && !(rights & row->rights)) return VQXS_E_ACCESS_DENIED;
    if (row->handler == nullptr) return VQXS_E_NOT_SUPPORTED;
    return -1;
}

// The first string of a request names the user (the password commands), read into a 128-byte
// field: its bytes end with the NUL; a length of 0 is the empty name.
bool names(const std::vector<uint8_t> &request, const char *user) {
    if (request.size() < 4) return false;
    uint32_t n = uint32_t(request[0]) | uint32_t(request[1]) << 8 | uint32_t(request[2]) << 16 |
                 uint32_t(request[3]) << 24;
    if (n == 0) return *user == '\0';
    if (n > 128 || n > request.size() - 4 || request[4 + n - 1] != 0) return false;
    return std::strcmp(reinterpret_cast<const char *>(request.data() + 4), user) == 0;
}

// Handlers that need parts of an open engine (configuration, site, logs) and answer a status
// of their own on this one.
bool own_status(uint32_t command) {
    static const uint32_t commands[] = {4, 11, 12, 18, 21, 22, 23, 32, 42, 43, 57};
    for (uint32_t c : commands)
        if (c == command) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    vqxs::main &srv = server();
    vqxs_clients_t *set = srv.clients();

    vqxs_client_t fresh, anna;
    vqxs_client_init(&fresh, "192.0.2.7:40000", false, &ops, set);
    vqxs_client_init(&anna, "192.0.2.8:40001", false, &ops, set);
    uint8_t anna_rights = in.u8();
    FUZZ_CHECK(vqxs_clients_add(set, &fresh) == 0);
    FUZZ_CHECK(vqxs_clients_add(set, &anna) == 0);
    if (anna_rights) vqxs_clients_set_login(set, &anna, k_user, anna_rights, VQXS_LOGIN_OK, 77);

    pbuf_t request, reply;
    pbuf_init(&request);
    pbuf_init(&reply);
    for (int call = 0; call < 16 && in.left() > 0; call++) {
        uint8_t caller = in.u8();
        uint32_t command = (caller & 0x80) ? in.u32() : in.u8();
        uint8_t claimed = in.u8();
        size_t len = size_t(in.u8()) | size_t(in.u8()) << 8;
        if (len > in.left()) len = in.left();
        std::vector<uint8_t> bytes(len);
        in.bytes(bytes.data(), len);

        vqxs_client_t *conn = nullptr;
        switch (caller % 3) {
        case 1:
            conn = &fresh;
            break;
        case 2:
            conn = &anna;
            break;
        default:
            break;
        }
        // A connection's record carries its rights, as the access points fill it; one that has
        // not logged in claims any.
        const bool conn_in = conn && conn->login_status == VQXS_LOGIN_OK && conn->rights;
        const uint8_t record_rights = conn_in ? conn->rights : claimed;
        const bool was_logged_in = (conn == nullptr || conn_in) && record_rights != 0;
        const uint8_t rights = was_logged_in ? record_rights : 0;
        const char *own = conn == nullptr ? srv.session().user : conn->user;

        FUZZ_CHECK(pbuf_assign(&request, bytes.data(), uint32_t(bytes.size())) == 0);
        vqxs_call_t cp{};
        cp.command = command;
        cp.request = &request;
        cp.reply = &reply;
        cp.connection = conn;
        cp.rights = record_rights;
        int status;
        try {
            status = vqxs_dispatch(srv, nullptr, &cp);
        } catch (const vqxs::error &e) {
            status = e.status();
        }

        int want = expected(command, rights, was_logged_in, names(bytes, own));
        if (want != -1) {
            FUZZ_CHECK(status == want);
        } else if (command == 3) {
            FUZZ_CHECK(status == VQXS_E_BYE);
        } else if (command == 17) {
            // The server lists: a malformed request, an unknown kind, a list this build lacks.
            FUZZ_CHECK(status == 0 || status == VQXS_E_INTERNAL || status == VQXS_E_VQXC_DATA ||
                       status == VQXS_E_SYSTEM);
        } else if (command == 28) {
            // The ODBC test: a malformed request, or a data source that cannot be opened.
            FUZZ_CHECK(status == 0 || status == VQXS_E_INTERNAL || status == VQXS_E_SQL);
        } else if (command == 5) {
            // No user store: every login is refused, a malformed request answered as such.
            FUZZ_CHECK(status == VQXS_E_LOGIN || status == VQXS_E_SYSTEM ||
                       (conn == nullptr && status == VQXS_E_NOT_SUPPORTED));
        } else if (!own_status(command)) {
            FUZZ_CHECK(status == 0);
        }
        // A refused login logs the connection out; nothing else changes who is logged in.
        if (conn) {
            bool now_in = conn->login_status == VQXS_LOGIN_OK && conn->rights;
            if (command == 5 && status == VQXS_E_LOGIN)
                FUZZ_CHECK(!now_in);
            else
                FUZZ_CHECK(now_in == conn_in);
        }
        FUZZ_CHECK(reply.length <= reply.capacity);
    }
    pbuf_free(&request);
    pbuf_free(&reply);

    // The next input starts without a lease and without these connections.
    vqxs_lease_expire(set, UINT64_MAX);
    vqxs_clients_remove(set, &fresh);
    vqxs_clients_remove(set, &anna);
    FUZZ_CHECK(vqxs_clients_count(set) == 0);
    return 0;
}
