// Handlers of the site's commands: the site data request (9) every client polls, the
// variables request (10) and the active-alarm commands: delete (30), postpone (31) and
// terminate (34). Each is one row of the dispatcher's table.
//
// They run under the shared server lock the dispatcher took; each list they read or change
// has its own lock (active alarms, warnings, variables table, client list), taken one at a
// time.
#pragma once

#include <cstdint>
#include <vector>

#include "common/pbuf.h"
#include "core/clients.h"
#include "core/dispatch.h"

namespace vqxs {
class site;
}

// Longest comment of an active-alarm request, terminating NUL included.
#define VQXS_ALARM_REQUEST_COMMENT_SIZE 500

// Dispatcher rows.
int vqxs_cmd_site_data(const vqxs_dispatch_ctx_t *ctx);           // 9
int vqxs_cmd_variables(const vqxs_dispatch_ctx_t *ctx);           // 10
int vqxs_cmd_active_alarm(const vqxs_dispatch_ctx_t *ctx);        // 30, 31, 34
int vqxs_cmd_watering(const vqxs_dispatch_ctx_t *ctx);            // 68

// Command 9 on a running engine (not in update mode): the request of 16 + 6 x D bytes (D the
// devices of the site's device manager; another size answers 0x3000001c) with each device's
// request bits, the reply of the engine's state, the lease record for this connection (NULL
// in process), the site's lists since the client's counters and every device's poll snapshot.
// A reply field that cannot be written is reported and answered.
int vqxs_cmd_site_request(vqxs::site *site, pbuf_t *request, pbuf_t *reply, vqxs_clients_t *clients,
                          const vqxs_client_t *connection);
// Command 10: the client's table counter in, the variables table's reply out.
int vqxs_cmd_var_request(vqxs::site *site, pbuf_t *request, pbuf_t *reply);
// Commands 30, 31 and 34 with the caller's login. What a command changed is in the alarm
// state files before it answers 0; a failure to write them is the answer.
int vqxs_cmd_alarm_delete(vqxs::site *site, pbuf_t *request, const char *user);
int vqxs_cmd_alarm_postpone(vqxs::site *site, pbuf_t *request, const char *user);
int vqxs_cmd_alarm_terminate(vqxs::site *site, pbuf_t *request, const char *user);

// The request of commands 30, 31 and 34, decoded with their codecs (vqx_alarm_list_request,
// vqx_alarm_postpone_request): every request begins with a u32 length that counts the whole
// request; it must equal the encoded size of what was read.
enum {
    VQXS_ALARM_REQUEST_LIST = 0,     // 30, 34: comment, u32 count, count x u32 number
    VQXS_ALARM_REQUEST_POSTPONE = 1, // 31: u32 number, u32 seconds, comment
};
struct vqxs_alarm_request_t {
    char comment[VQXS_ALARM_REQUEST_COMMENT_SIZE];
    std::vector<uint32_t> numbers; // LIST
    uint32_t number = 0;           // POSTPONE
    uint32_t seconds = 0;          // POSTPONE
};
// 0, or 0x20000002 for a request that is short, has a comment over 500 bytes or a length
// field that does not match (logged).
int vqxs_alarm_request_decode(pbuf_t *request, int form, vqxs_alarm_request_t *out);
