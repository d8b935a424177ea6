// The engine inside the client's process: a site whose path is empty or "local_internal:"
// loads the engine library (libvqxs.so) by name, accepts it only when its release (major,
// minor, patch) equals the one this client was built with, takes its exports and opens it
// with the site's directories and the user's credentials. The channel then passes every call
// straight to the engine's call function (server_channel.h).
//
// The library is loaded once per process and stays loaded: the engine keeps process-wide
// state (thread locales, registered modules) that must outlive each site. The channel's
// unload step only forgets its handle.
//
// Locks: the loader's own mutex while the library is looked up; none after.
#pragma once

#include <cstdint>
#include <string>

#include "base/vqxs.h"
#include "client/server_channel.h"

#define VQXC_LOCAL_INTERNAL "local_internal:"
#define VQXC_ENGINE_LIBRARY "libvqxs.so"

// Progress codes of the opening.
#define VQXC_REPORT_OPEN_LIBRARIES 1017

// The engine's exports as the loader sees them (also for tests that substitute a library).
typedef struct vqxc_engine_exports_t {
    const vqxs_version_t *(*version)(void) = nullptr;
    vqxc_engine_api_t api{};
} vqxc_engine_exports_t;

// The library file the next opening loads ("libvqxs.so": found through the program's run path
// and the system's library path). Tests and the command-line tool point it at a built file.
void vqxc_engine_library_set(const char *file);
std::string vqxc_engine_library(void);

// The client's own release, packed as (major << 22) | (minor << 12) | patch.
uint32_t vqxc_client_version_packed(void);
// True when the library's release is the client's (beta and date are not compared).
bool vqxc_engine_version_matches(const vqxs_version_t *v);

// Loads (or finds, when loaded before) the library `file` and takes its six exports:
// 0, VQXC_E_ENGINE_LOAD ("cannot open DLL: <file>") or VQXC_E_ENGINE_VERSION ("invalid DLL
// version: <file>") for a missing export or another release.
int vqxc_engine_load(const char *file, vqxc_engine_exports_t *out);

// Opens the channel to an engine in this process. params: the 15 directory paths, user and
// password (service flag forced to 0). 0 with the channel open and its identity read, or the
// failure with the channel empty: VQXC_E_ENGINE_LOAD, VQXC_E_ENGINE_VERSION, VQXC_E_LOGIN
// (the engine refused the user), VQXC_E_SERVER (another engine failure, its code minus
// 0x30000000 as system code), VQXC_E_MEMORY.
int vqxc_site_create_local(vqxc_server_t *ch, const vqxs_host_sink_t *host,
                           const vqxs_open_params_t *params);
