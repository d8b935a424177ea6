// The client address of "inet:" paths, "host/port", "host:port" or "[v6 host]:port"
// (sock_split_client_address).
//
// Input: the text up to a NUL; then, when present, the sizes of the host and port buffers
// (one byte each; else the sizes the "inet:" transport uses).
#include <netdb.h>

#include <cstdint>
#include <string>

#include "comm_checks.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    std::string text = in.text();
    size_t host_size = NI_MAXHOST, port_size = NI_MAXSERV;
    if (in.left() >= 2) {
        host_size = in.u8();
        port_size = in.u8();
    }
    fuzz::check_client_address(text.c_str(), host_size, port_size);
    // The transport's own sizes always.
    fuzz::check_client_address(text.c_str(), NI_MAXHOST, NI_MAXSERV);
    return 0;
}
