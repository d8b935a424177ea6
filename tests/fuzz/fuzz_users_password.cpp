// The stored password forms of the user accounts ("password" of a "user" section, the login
// field and password field of a data password record): the salted form is split and checked,
// anything else is compared as a plain digest text.
//
// Input: the stored text up to a NUL, then the digest text the client sent up to a NUL; when
// 512 bytes or more remain, the first 512 are also decoded as a data password record.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/users.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const char *p = reinterpret_cast<const char *>(data);
    size_t n1 = strnlen(p, size);
    std::string stored(p, n1);
    size_t off = n1 < size ? n1 + 1 : size;
    size_t n2 = strnlen(p + off, size - off);
    std::string digest(p + off, n2);
    off = off + n2 < size ? off + n2 + 1 : size;

    bool upgrade = false;
    bool matches = vqxs_user_password_matches(stored.c_str(), digest.c_str(), &upgrade);
    // Only a plain, non-empty stored text asks for the salted form, and only when it matched.
    FUZZ_CHECK(!upgrade || (matches && !stored.empty() && stored == digest));
    // A plain text always matches itself, unless it reads as a salted form.
    if (stored.rfind("pbkdf2-sha256$", 0) != 0)
        FUZZ_CHECK(vqxs_user_password_matches(stored.c_str(), stored.c_str(), nullptr));

    if (size - off >= VQXS_DATA_PASSWORD_SIZE) {
        std::string login, form;
        if (vqxs_user_data_password_decode(data + off, &login, &form) == 0) {
            uint8_t again[VQXS_DATA_PASSWORD_SIZE];
            FUZZ_CHECK(vqxs_user_data_password_encode(login.c_str(), form.c_str(), again) == 0);
            std::string l2, f2;
            FUZZ_CHECK(vqxs_user_data_password_decode(again, &l2, &f2) == 0);
            FUZZ_CHECK(l2 == login && f2 == form);
        }
    }
    return 0;
}
