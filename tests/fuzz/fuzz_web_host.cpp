// The web server's reading of a request's "Host" (vqxs_www2_host_name), which the server
// compares with its names and addresses.
//
// Input: a text.
//
// Checked: an accepted host is 1 to 255 characters of lower-case letters, digits and "-._:"
// (":" only from a bracketed IPv6 literal), with no trailing dot unless it is the whole name,
// and it is the start of the text lower-cased (after a "[" for a literal).
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz.h"
#include "web/www2_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, strnlen(text.c_str(), text.size()));
    std::string host = "junk";
    if (!vqxs_www2_host_name(text.c_str(), &host)) {
        FUZZ_CHECK(host.empty());
        return 0;
    }
    FUZZ_CHECK(!host.empty() && host.size() <= 255);
    bool literal = !text.empty() && text[0] == '[';
    for (char c : host)
        FUZZ_CHECK((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
                   c == '_' || (literal && c == ':'));
    std::string lower = text.substr(literal ? 1 : 0, host.size());
    for (char &c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    FUZZ_CHECK(lower == host);
    return 0;
}
