// The "shm:" transport: one client and one server process of this machine exchange bytes
// through a shared memory block of two rings, guarded by named semaphores.
//
// Path "shm:<name>" for both sides. The server makes the block "/<name>-mem" (POSIX shared
// memory) and six named semaphores "/<name>-lock", "-access", "-swr", "-srd", "-cwr", "-crd",
// all mode 0600 (the two processes run under one account); a client opens them. Ring 1
// carries server-to-client bytes, ring 2 client-to-server. The block's layout (below) and the
// semaphore protocol are shared with the other process and must not change: 32-bit values in
// the machine's byte order, read and written through explicit accessors at fixed offsets.
// The server holds an exclusive lock on the block's descriptor while it serves, so a second
// server of the same name is refused (183) and a block left by a crashed server is taken over.
//
// Locks: "access" guards the header and rings across both processes, held only while copying
// one chunk. Within a process the context holds atomics only; a close from another thread
// makes blocked reads and writes return within one wait slice (50 ms) before it unmaps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/comm/comm.h"

#define SHM_RING_SIZE 4096u
#define SHM_OFFSET_RING_SIZE 0u
#define SHM_OFFSET_S2C 4u // server-to-client direction fields
#define SHM_OFFSET_C2S 24u
// Fields of a direction, from its offset.
#define SHM_DIR_WAITING 0u
#define SHM_DIR_WRITE_POS 4u
#define SHM_DIR_READ_POS 8u
#define SHM_DIR_WR_COUNT 12u // releases of the direction's may-write semaphore not consumed
#define SHM_DIR_RD_COUNT 16u // releases of the direction's may-read semaphore not consumed
#define SHM_OFFSET_RING1 44u
#define SHM_OFFSET_RING2 (SHM_OFFSET_RING1 + SHM_RING_SIZE)
#define SHM_BLOCK_SIZE (SHM_OFFSET_RING2 + SHM_RING_SIZE)
static_assert(SHM_BLOCK_SIZE == 8236, "the shared block is 8236 bytes");
static_assert(SHM_OFFSET_C2S + SHM_DIR_RD_COUNT + 4 == SHM_OFFSET_RING1, "header is 44 bytes");

extern const comm_transport_t comm_transport_shm;

// The system name of one object of a channel name ("mem" or a semaphore suffix):
// "/<name>-<suffix>". 87 for an empty name or one with "/", 206 when it does not fit.
int comm_shm_object_name(const char *name, const char *suffix, char *out, size_t size);
