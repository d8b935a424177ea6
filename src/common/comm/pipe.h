// The "pipe:" transport: local named pipes between programs of one machine, as Unix domain
// stream sockets (byte streams, like byte-mode pipes).
//
// Paths: "pipe:/name" (or "pipe:./name", "pipe:<this host>/name") connects a client; "pipe:name"
// is a server that accepts any number of clients, one client channel each. A pipe on another
// host cannot be reached (53, logged). A pipe name is one file name in the runtime directory:
// $XDG_RUNTIME_DIR when set, else /run/vqx for root, else /tmp/vqx-<uid> (made with mode 0700;
// a /tmp directory not owned by this user, or open to others, is refused with 5). The socket
// file is "pipe-<name>" with mode 0600. Names with "/" or "\", "." and "..", control
// characters, or too long for a socket address are refused with 87.
//
// Reads wait until the whole request has arrived or the time-out ends (1460, length 0, like
// the shared-memory transport); a closed peer gives 995. The transport has no abort: a close
// (or a server close) from another thread wakes a blocked read, write or accept at once and
// waits until it has left before the socket is closed.
//
// Locks: each context holds only atomics; no lock is taken.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/comm/comm.h"

extern const comm_transport_t comm_transport_pipe;

// The socket file of a pipe name (see above), the runtime directory made when missing.
// 0, 87 for a bad name, 206 when the result does not fit, or the directory's failure.
int comm_pipe_socket_path(const char *name, char *out, size_t size);

// A listening socket on the socket file of a pipe name: the "pipe:" servers and the other local
// endpoints of this library (the DDE window) listen through it.
typedef struct comm_pipe_listener_t {
    int fd;            // -1 while not listening
    char path[108];    // the socket file made (a socket address's path size)
    uint64_t file_dev; // its identity, so that only our own file is removed
    uint64_t file_ino;
} comm_pipe_listener_t;

void comm_pipe_listener_init(comm_pipe_listener_t *l);
// Listens on the socket file of name, mode 0600 once listening. A file left behind by a server
// that has gone is replaced; one that a live server keeps gives 183 (logged). 0, or the code of
// comm_pipe_socket_path, or the system's.
int comm_pipe_listen(comm_pipe_listener_t *l, const char *name);
// Closes the socket and removes its file while it is still this listener's (not a later
// server's). Nothing for a listener that does not listen.
void comm_pipe_unlisten(comm_pipe_listener_t *l);
// Connects to the server of a pipe name: *fd gets a blocking stream socket (close-on-exec).
// 2 when nobody serves the name, else as comm_pipe_socket_path or the system's code.
int comm_pipe_connect(const char *name, int *fd);
