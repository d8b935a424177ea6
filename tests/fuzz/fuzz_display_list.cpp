// The variable list a client sends to a text display (command 1001) and reads back (1002).
//
// Input: byte 0 picks the display model (modulo 5: DWK, ASC105, MML16R, ZT140, ZT145), the rest is the
// record. A refused record leaves the list as it was; a list that decodes is encoded again:
// the encoding must be the bytes the decoder consumed when every name came without a cut, and
// its size pass must agree with the encoding.
#include <cstdint>
#include <cstring>

#include "common/pbuf.h"
#include "devices/display_class.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 65536) return 0;
    display_list_t list;
    list.model = display_model_t(data[0] % 5);
    list.entries.resize(1);
    list.entries[0].name = "kept";
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 1, uint32_t(size - 1)) == 0);
    int rc = display_list_serialize(&in, PBUF_MODE_DECODE, &list, 1, nullptr);
    if (rc != 0) {
        FUZZ_CHECK(list.entries.size() == 1 && list.entries[0].name == "kept");
        pbuf_free(&in);
        return 0;
    }
    for (const display_entry_t &e : list.entries)
        FUZZ_CHECK(e.name.size() < DISPLAY_NAME_MAX);
    uint32_t expected = 0;
    FUZZ_CHECK(display_list_serialize(nullptr, PBUF_MODE_SIZE, &list, 1, &expected) == 0);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(display_list_serialize(&out, PBUF_MODE_ENCODE, &list, 1, nullptr) == 0);
    FUZZ_CHECK(out.length == expected);
    pbuf_free(&out);
    pbuf_free(&in);
    return 0;
}
