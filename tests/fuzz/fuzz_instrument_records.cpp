// The current-data records of the small instrument classes (HERACELL240, WXT520, WSH, SR50A
// and GPS, SEMLDA, CS450, I7188E, ADAM4017, MPP04, FLOW) as a client receives them in the site data,
// and the I7188E's command records (network settings, port number, port settings) as the
// engine receives or answers them.
//
// Input: byte 0 picks the record (modulo the table's size), the rest is the record. A refused record leaves
// the client's buffer as it was; a record that decodes consumed what its size pass says, and
// encoding it again and decoding that gives the same record.
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/pbuf.h"
#include "fuzz.h"
#include "records/instrument_records.h"

namespace {

struct fuzz_instr_codec {
    int (*codec)(pbuf_t *, int, void *, int32_t, uint32_t *);
    uint32_t size;
};

const fuzz_instr_codec k_codecs[] = {
    {vqxs_heracell240_data_serialize, VQXS_HERACELL240_DATA_SIZE},
    {vqxs_wxt520_data_serialize, VQXS_WXT520_DATA_SIZE},
    {vqxs_wsh_data_serialize, VQXS_WSH_DATA_SIZE},
    {vqxs_sr50a_data_serialize, VQXS_SR50A_DATA_SIZE},
    {vqxs_semlda_data_serialize, VQXS_SEMLDA_DATA_SIZE},
    {vqxs_cs450_data_serialize, VQXS_CS450_DATA_SIZE},
    {vqxs_i7188e_data_serialize, sizeof(vqxs_i7188e_info_t)},
    {vqxs_i7188e_net_serialize, sizeof(vqxs_i7188e_net_t)},
    {vqxs_i7188e_port_number_serialize, sizeof(uint32_t)},
    {vqxs_i7188e_port_serialize, sizeof(vqxs_i7188e_port_t)},
    {vqxs_adam4017_data_serialize, sizeof(vqxs_adam4017_data_t)},
    {vqxs_mpp04_data_serialize, sizeof(vqxs_mpp04_data_t)},
    {vqxs_flow_data_serialize, VQXS_FLOW_DATA_SIZE},
};

constexpr size_t k_codec_count = sizeof k_codecs / sizeof k_codecs[0];

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const fuzz_instr_codec &c = k_codecs[data[0] % k_codec_count];
    pbuf_t in;
    pbuf_init(&in);
    FUZZ_CHECK(pbuf_assign(&in, data + 1, uint32_t(size - 1)) == 0);
    std::vector<uint8_t> record(c.size, 0xA5);
    int rc = c.codec(&in, PBUF_MODE_DECODE, record.data(), VQXS_INSTRUMENT_RECORD_VERSION, nullptr);
    if (rc != 0) {
        for (uint8_t b : record)
            FUZZ_CHECK(b == 0xA5);
        pbuf_free(&in);
        return 0;
    }
    uint32_t consumed = in.cursor;
    uint32_t expected = 0;
    FUZZ_CHECK(c.codec(nullptr, PBUF_MODE_SIZE, record.data(), VQXS_INSTRUMENT_RECORD_VERSION,
                       &expected) == 0);
    FUZZ_CHECK(expected == consumed);
    pbuf_t out;
    pbuf_init(&out);
    FUZZ_CHECK(c.codec(&out, PBUF_MODE_ENCODE, record.data(), VQXS_INSTRUMENT_RECORD_VERSION,
                       nullptr) == 0);
    FUZZ_CHECK(out.length == consumed);
    pbuf_rewind(&out);
    std::vector<uint8_t> again(c.size, 0x5A);
    FUZZ_CHECK(c.codec(&out, PBUF_MODE_DECODE, again.data(), VQXS_INSTRUMENT_RECORD_VERSION,
                       nullptr) == 0);
    FUZZ_CHECK(again == record);
    pbuf_free(&out);
    pbuf_free(&in);
    return 0;
}
