// The autocheck file of the data cache ("db_autocheck.dat"), read at every cache open: the whole
// file's bytes. A file whose size is no multiple of a record is refused whole; otherwise every
// record decodes to a terminated name and encodes back to the same bytes when its name field
// held no bytes after the terminator.
#include <cstdint>
#include <cstring>

#include "devices/db_recovery.h"
#include "fuzz.h"

namespace {

struct fuzz_autocheck_state {
    const uint8_t *data;
    size_t index;
};

void fuzz_autocheck_record(void *user, const vqxs_db_autocheck_record *rec) {
    auto st = static_cast<fuzz_autocheck_state *>(user);
    const uint8_t *in = st->data + st->index * VQXS_DB_AUTOCHECK_RECORD_SIZE;
    st->index++;
    size_t n = strnlen(rec->name, VQXS_DB_AUTOCHECK_NAME_SIZE);
    FUZZ_CHECK(n < VQXS_DB_AUTOCHECK_NAME_SIZE);
    uint8_t out[VQXS_DB_AUTOCHECK_RECORD_SIZE];
    vqxs_db_autocheck_encode(rec, out);
    FUZZ_CHECK(std::memcmp(out + VQXS_DB_AUTOCHECK_NAME_SIZE, in + VQXS_DB_AUTOCHECK_NAME_SIZE,
                           VQXS_DB_AUTOCHECK_RECORD_SIZE - VQXS_DB_AUTOCHECK_NAME_SIZE) == 0);
    bool clean = true;
    for (size_t i = n; i < VQXS_DB_AUTOCHECK_NAME_SIZE; i++)
        clean = clean && in[i] == 0;
    if (clean) FUZZ_CHECK(std::memcmp(out, in, VQXS_DB_AUTOCHECK_NAME_SIZE) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_autocheck_state st{data, 0};
    int rc = vqxs_db_autocheck_parse(data, size, fuzz_autocheck_record, &st);
    if (size % VQXS_DB_AUTOCHECK_RECORD_SIZE != 0) {
        FUZZ_CHECK(rc != 0 && st.index == 0);
    } else {
        FUZZ_CHECK(rc == 0 && st.index == size / VQXS_DB_AUTOCHECK_RECORD_SIZE);
    }
    return 0;
}
