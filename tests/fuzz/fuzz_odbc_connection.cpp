// The masking of passwords in ODBC connection texts written to log lines
// (vqxdb_odbc_mask_connection): any text is masked without fault, and a password given as a
// braced PWD attribute between other attributes is replaced as a whole, whatever it holds.
//
// Input: a text up to a NUL (masked as it is, and used as the attributes before the password),
// the password up to a NUL, and the rest as the attributes after it.
#include <cstdint>
#include <string>

#include "db/odbc/odbc.h"
#include "fuzz.h"

namespace {

std::string fuzz_odbc_without(std::string s, const char *drop) {
    std::string out;
    for (char c : s)
        if (std::strchr(drop, c) == nullptr) out += c;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz::reader in(data, size);
    std::string before = in.text();
    std::string secret = in.text();
    std::string after = in.rest();

    std::string masked = vqxdb_odbc_mask_connection(before.c_str());
    // Every attribute keeps its key; a value becomes at most "***".
    FUZZ_CHECK(masked.size() <= before.size() + 3 * (before.size() + 1));

    // Attributes before the password with no braces of their own, so that none of them runs
    // into it.
    before = fuzz_odbc_without(before, "{}");
    std::string braced = "{";
    for (char c : secret) {
        if (c == '}') braced += '}';
        braced += c;
    }
    braced += '}';
    std::string text = before + ";PWD=" + braced + ";" + after;
    // The braced password is one attribute whatever it holds: the attributes around it are
    // masked as they would be alone, and the password itself is gone.
    FUZZ_CHECK(vqxdb_odbc_mask_connection(text.c_str()) ==
               vqxdb_odbc_mask_connection(before.c_str()) + ";PWD=***;" +
                   vqxdb_odbc_mask_connection(after.c_str()));
    return 0;
}
