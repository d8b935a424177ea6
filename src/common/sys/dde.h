// The DDE window: a local message endpoint through which programs of this machine read named
// values of a service and subscribe to their changes.
//
// The endpoint is a Unix stream socket in the runtime directory, made and found by the "pipe:"
// transport's helpers (comm/pipe.h): the socket file of the pipe name "dde-<service>" (the
// service name in lower case, as service names compare without case), mode 0600 in a directory
// private to the user. One window per process.
//
// The owner decides which topics and items exist and what their values are: the window asks
// its request function (kind, topic, item, text buffer, size) and answers the clients from it.
// Kinds: 0 advise start, 1 advise stop, 2 value wanted (for a plain request and for the data of
// an advise). The owner posts an advise for a topic and item (sys_dde_post_advise) when its
// value may have changed; the window then asks the value once and sends it to every
// conversation that advises the item.
//
// Wire format. Every message is a frame: the body's length as two bytes, big-endian (1 to
// SYS_DDE_MESSAGE_MAX), then the body: one kind byte, then the kind's fields, each one length
// byte and that many bytes (no NUL inside; at most 255). Names and values are UTF-8 text.
//
//   from a client                         answers and notifications of the window
//   'C' service, topic  connect           'A' topic           connected
//                                          'N' service         no such service
//   'R' item            request            'D' item, value     the value
//                                          'N' item            not served
//   'S' item            advise start       'A' item, then 'V' item, value at once and after
//                                          every post of the item; 'N' item when refused
//   'U' item            advise stop        'A' item, or 'N' item when not advised or refused
//   'X'                 disconnect         the window closes the connection
//                                          'E' text: the message was malformed or not allowed
//                                          now; the window closes the connection after it
//
// A conversation starts with 'C'; it has one topic. Advising an item the conversation advises
// already answers 'A' without asking the owner again. When a conversation ends (disconnect,
// closed socket, error) the window stops its advises with kind 1, as if the client had sent
// 'U' for each. A client that lets more than SYS_DDE_OUTPUT_MAX bytes pile up unread is
// disconnected. Each refusal ('E') is logged as a warning, at most 30 a minute for one client
// user (common/peer_log.h); the count of the others follows.
//
// Threads and locks: one thread per window ("sys_dde_thread") owns the socket and every
// conversation and is the only caller of the request function. sys_dde_post_advise may be
// called from any thread: it changes the item list under the window's lock and wakes the
// thread. The lock is never held while the request function runs or a socket is written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/sys/sync.h"

#define SYS_DDE_NAME_MAX 255  // bytes of a service, topic or item name and of a value text
#define SYS_DDE_TEXT_SIZE 256 // the request function's text buffer, with its terminator
#define SYS_DDE_MESSAGE_MAX (1 + 2 * (1 + SYS_DDE_NAME_MAX)) // the longest body: two fields
#define SYS_DDE_OUTPUT_MAX 65536     // unread bytes a conversation may hold back
#define SYS_DDE_CONVERSATIONS_MAX 64 // conversations at once; more are refused with 'E'

// Kinds of the request function.
#define SYS_DDE_ADVISE_START 0
#define SYS_DDE_ADVISE_STOP 1
#define SYS_DDE_VALUE 2

// The owner's answer to one request, on the window's thread: true when served. For kind 2
// the value goes into text (size bytes, terminated).
typedef bool (*sys_dde_request_t)(void *user, int kind, const char *topic, const char *item,
                                  char *text, size_t size);

struct sys_dde_state_t; // the window's socket, items and conversations

typedef struct sys_dde_t {
    char service[SYS_DDE_NAME_MAX + 1];
    sys_dde_request_t request;
    void *user; // handed to the request function
    sys_thread_t thread;
    sys_dde_state_t *state; // owned; none while closed
} sys_dde_t;

void sys_dde_init(sys_dde_t *dde);
// Listens on the service's endpoint and starts the window's thread. 87 for a missing or bad
// service name (empty, too long, or not one file name) or function, 170 when this process has
// a window already, 183 when another process serves the service, 8 without memory, or the
// system's code.
int sys_dde_open(sys_dde_t *dde, const char *service, sys_dde_request_t request, void *user);
// Ends the conversations and the thread and removes the endpoint. 0 (also for a record never
// opened).
int sys_dde_close(sys_dde_t *dde);
// Marks the item of this topic (both compared case-sensitively; a new one is appended) and
// wakes the window's thread, which sends it to the conversations that advise it. 0, 87 for a
// missing or too long name or a closed window, 8 without memory. The owner never calls it
// while it closes the window.
int sys_dde_post_advise(sys_dde_t *dde, const char *topic, const char *item);

// One message of the wire format, fields terminated.
typedef struct sys_dde_message_t {
    char kind;
    uint8_t count; // fields used
    char field[2][SYS_DDE_NAME_MAX + 1];
} sys_dde_message_t;

// The number of fields of a kind, or -1 for a kind the format does not have.
int sys_dde_message_fields(char kind);
// Fills a message: 0, or 87 for an unknown kind, a wrong number of fields or a field longer
// than SYS_DDE_NAME_MAX bytes.
int sys_dde_message_set(sys_dde_message_t *m, char kind, const char *f0, const char *f1);
// Writes the frame of a message into out: 0 and *written, 87 for a message that does not
// follow the format, 122 when size is too small.
int sys_dde_message_encode(const sys_dde_message_t *m, uint8_t *out, size_t size, size_t *written);
// Takes the first frame off the front of data. 0 with *consumed the frame's bytes and *m the
// message; 0 with *consumed 0 when the frame is not complete yet; 13 for a malformed frame
// (too long, empty, unknown kind, fields that do not fill the body, a NUL in a field), with
// *error saying which.
int sys_dde_message_decode(const uint8_t *data, size_t size, sys_dde_message_t *m, size_t *consumed,
                           const char **error);
