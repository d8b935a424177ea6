// The connected-client list and the configuration edit lease.
//
// vqxs_clients_t is the part of the access points that knows who is connected: the list of
// client connections in order of arrival and the lease one user may take for exclusive use of
// the server. The access points add a connection when it is accepted and remove it before it
// is destroyed; the list never owns a connection. The lease counts down in monotonic seconds
// of the system layer (the fake clock in tests); the site thread calls the expiry check once a
// second, and an expired lease sets the stop flag of every connection but its owner's.
//
// Locks: one sys_mutex_t per set guards the list, the lease and the login fields of every
// listed connection (user, rights, login time, login status); nothing else is taken while it
// is held. The server lock, when held, is taken before it.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "base/vqxs.h"
#include "common/pbuf.h"
#include "common/sys/sync.h"

#define VQXS_PEER_SIZE 260

// Login status of a connection.
enum {
    VQXS_LOGIN_OK = 0,
    VQXS_LOGIN_LOGGED_OUT = 1,
    VQXS_LOGIN_NONE = 2, // not logged in, or the login was refused
};

// What the engine asks of the part that carries a connection (the access points), so that the
// commands never need to know how connections are served.
struct vqxs_client_ops_t {
    // The connection's part of a login: records it (rights 0 refuses it), reports it and
    // returns the login status (VQXS_LOGIN_OK or VQXS_LOGIN_NONE).
    uint32_t (*login)(vqxs_client_t *c, const char *user, uint8_t rights);
};

// What the engine core reads of a client connection; the access points' connection embeds it.
struct vqxs_client_t {
    char user[VQXS_USER_NAME_SIZE]; // empty until a login succeeds
    char peer[VQXS_PEER_SIZE];      // peer address text
    uint32_t login_time;            // seconds since 1970; 0xFFFFFFFF until a login succeeds
    uint32_t login_status;          // VQXS_LOGIN_*
    uint8_t rights;                 // VQXS_RIGHT_*; 0 until a login succeeds
    uint8_t relay;                  // arrived through the relay proxy
    std::atomic<uint8_t> stop;      // the connection ends after the request in hand
    const vqxs_client_ops_t *ops;   // NULL: the connection cannot log in
    void *owner;                    // the carrier's connection object, read only by ops
};

// Sets the empty state (not logged in, no user, rights 0, time-out flags clear).
void vqxs_client_init(vqxs_client_t *c, const char *peer, bool relay, const vqxs_client_ops_t *ops,
                      void *owner);
// Command 5's part of the connection, through its ops; VQXS_LOGIN_NONE for a connection that
// cannot log in.
uint32_t vqxs_client_login(vqxs_client_t *c, const char *user, uint8_t rights);

// Lease states.
enum {
    VQXS_LEASE_NONE = 0,
    VQXS_LEASE_RUNNING = 1,
    VQXS_LEASE_RELEASED = 2,
};

// Lease lengths of commands 37 and 66, in seconds.
#define VQXS_LEASE_LONG_SEC 60
#define VQXS_LEASE_SHORT_SEC 3

struct vqxs_lease_t {
    uint32_t state;                     // VQXS_LEASE_*
    int32_t deadline;                   // monotonic seconds; -1 when none
    char owner[VQXS_USER_NAME_SIZE];    // who took it
    char releaser[VQXS_USER_NAME_SIZE]; // who released it; empty while running
    uint8_t in_process;                 // taken by the in-process caller
    const vqxs_client_t *owner_client;  // NULL for the in-process caller and after a release
};

struct vqxs_clients_t {
    sys_mutex_t mutex;
    std::vector<vqxs_client_t *> list; // order of arrival
    vqxs_lease_t lease;
};

void vqxs_clients_clear(vqxs_clients_t *set);
int vqxs_clients_init(vqxs_clients_t *set);
// The list must be empty of live connections by then; nothing is freed but the set's own.
void vqxs_clients_destroy(vqxs_clients_t *set);

int vqxs_clients_add(vqxs_clients_t *set, vqxs_client_t *c);
// Also drops the lease's reference to the connection (a running lease stays with its name).
void vqxs_clients_remove(vqxs_clients_t *set, vqxs_client_t *c);
uint32_t vqxs_clients_count(vqxs_clients_t *set);
// Records a login result on a listed or unlisted connection under the set's mutex.
void vqxs_clients_set_login(vqxs_clients_t *set, vqxs_client_t *c, const char *user, uint8_t rights,
                            uint32_t status, uint32_t login_time);

// Command 13's answer (vqx_client_list_answer): per entry the user ("<admin>" when empty), the
// peer and the login time. The in-process session (may be NULL) comes first; then every
// connection with non-zero rights. Returns the buffer's error.
int vqxs_clients_list(vqxs_clients_t *set, pbuf_t *out, const vqxs_session_t *in_process);

// Commands 37/66: nothing happens while a lease runs. client NULL = the in-process caller.
void vqxs_lease_take(vqxs_clients_t *set, const vqxs_client_t *client, const char *in_process_name,
                     uint32_t seconds);
// Command 38: only a running lease is released.
void vqxs_lease_release(vqxs_clients_t *set, const vqxs_client_t *client,
                        const char *in_process_name);
// Ends a running lease whose deadline is earlier than now (monotonic seconds), marking the
// other connections to stop. Returns the number of connections marked.
uint32_t vqxs_lease_expire(vqxs_clients_t *set, uint64_t now);
// The lease record of the site data, for the requesting connection (NULL in process).
int vqxs_lease_write(vqxs_clients_t *set, pbuf_t *out, const vqxs_client_t *client);
// A copy of the lease record taken under the mutex.
vqxs_lease_t vqxs_lease_get(vqxs_clients_t *set);
