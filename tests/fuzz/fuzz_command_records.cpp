// The command records' codecs reading what a client sends or a server answers: every request
// and answer codec the dispatcher's table names, on any bytes.
//
// Input: the command's number, a byte whose bit 0 picks the answer codec (else the request's)
// and whose other bits give the record size a cache answer is read with, then the record.
//
// Checked: the reader never moves the cursor past the bytes; a record it read writes again,
// and those bytes read back into a fresh record that writes them once more unchanged.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "core/dispatch.h"
#include "fuzz.h"
#include "records/command_records.h"

namespace {

struct fuzz_cmdrec_buf {
    pbuf_t pb;
    fuzz_cmdrec_buf() { pbuf_init(&pb); }
    ~fuzz_cmdrec_buf() { pbuf_free(&pb); }
};

struct fuzz_cmdrec_record {
    const vqx_record_codec_t *codec;
    std::vector<max_align_t> storage;
    fuzz_cmdrec_record(const vqx_record_codec_t *c, uint32_t record_size)
        : codec(c), storage((c->size + sizeof(max_align_t) - 1) / sizeof(max_align_t)) {
        codec->construct(storage.data());
        if (codec == &vqx_cache_lists::codec)
            static_cast<vqx_cache_lists_t *>(get())->record_size = record_size;
    }
    ~fuzz_cmdrec_record() { codec->destruct(storage.data()); }
    void *get() { return storage.data(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    const vqxs_command_t *row = vqxs_command_get(data[0]);
    if (row == nullptr) return 0;
    const vqx_record_codec_t *codec = (data[1] & 1) ? row->record->answer : row->record->request;
    if (codec == nullptr) return 0;
    const uint32_t record_size = data[1] >> 1;

    fuzz_cmdrec_buf in;
    FUZZ_CHECK(pbuf_assign(&in.pb, data + 2, static_cast<uint32_t>(size - 2)) == 0);
    fuzz_cmdrec_record first(codec, record_size);
    int rc = vqx_record_decode_erased(&in.pb, codec, first.get());
    FUZZ_CHECK(in.pb.cursor <= in.pb.length);
    if (rc != 0) return 0;

    fuzz_cmdrec_buf once;
    FUZZ_CHECK(vqx_record_encode_erased(&once.pb, codec, first.get()) == 0);
    fuzz_cmdrec_record second(codec, record_size);
    pbuf_rewind(&once.pb);
    FUZZ_CHECK(vqx_record_decode_erased(&once.pb, codec, second.get()) == 0);
    FUZZ_CHECK(once.pb.cursor == once.pb.length);
    fuzz_cmdrec_buf twice;
    FUZZ_CHECK(vqx_record_encode_erased(&twice.pb, codec, second.get()) == 0);
    FUZZ_CHECK(twice.pb.length == once.pb.length &&
               std::memcmp(twice.pb.data, once.pb.data, once.pb.length) == 0);
    return 0;
}
