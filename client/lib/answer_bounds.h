// The largest answer each server command can bring, from the records it answers with: the
// channel refuses a longer declared answer before it takes any memory for it. Commands without
// an answer bring none; commands with a fixed record bring its encoded size; a text or one file
// chunk its own bound; the others (lists, configuration texts, device and site data, table
// ranges) the channel's general cap, VQXC_REPLY_MAX.
//
// Ownership: none. Locks: none (the table is built once, at the first use, thread-safely).
#pragma once

#include <cstdint>

// The largest server text the client takes in one answer (the identity, a database path, the
// answer of a text command).
#define VQXC_REPLY_TEXT_MAX (64u << 10)

// The most data bytes the final answer of command may carry (at most VQXC_REPLY_MAX).
uint32_t vqxc_answer_bound(uint32_t command);
