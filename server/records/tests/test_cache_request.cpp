// The cache table request codec: what the client writes the engine reads back, names cut to 80
// characters, and requests that claim more than their bytes hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "records/cache_request.h"

namespace {

struct cache_request_buffer {
    pbuf_t pb{};
    cache_request_buffer() { pbuf_init(&pb); }
    ~cache_request_buffer() { pbuf_free(&pb); }
};

TEST(CacheRequestCodec, RoundTripAndNameCut) {
    std::vector<vqx_cache_table_request_t> in(2);
    in[0] = {3, "", -5, 0, 1, 17};
    std::strcpy(in[0].name, "Zaklad/pomiary");
    in[1] = {12, "", 100, 200, 0, 0};
    std::memset(in[1].name, 'x', sizeof in[1].name); // no terminator within the field
    cache_request_buffer b;
    ASSERT_EQ(vqx_cache_table_requests_write(&b.pb, in), 0);
    pbuf_rewind(&b.pb);
    std::vector<vqx_cache_table_request_t> out;
    ASSERT_EQ(vqx_cache_table_requests_read(&b.pb, &out), 0);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_STREQ(out[0].name, "Zaklad/pomiary");
    EXPECT_EQ(out[0].from, -5); // open ends are the engine's business
    EXPECT_EQ(out[0].only_changed, 1);
    EXPECT_EQ(out[0].known_count, 17u);
    EXPECT_EQ(std::string(out[1].name), std::string(VQX_CACHE_TABLE_NAME_MAX, 'x'));
    EXPECT_EQ(out[1].type, 12);
    EXPECT_EQ(out[1].to, 200);
}

TEST(CacheRequestCodec, ShortAndOvercountedRequests) {
    cache_request_buffer b;
    std::vector<vqx_cache_table_request_t> one(1);
    one[0] = {1, "t", 0, 0, 0, 0};
    ASSERT_EQ(vqx_cache_table_requests_write(&b.pb, one), 0);
    const uint32_t full = b.pb.length;
    std::vector<vqx_cache_table_request_t> out;
    for (uint32_t len : {0u, 3u, full - 1}) {
        SCOPED_TRACE(len);
        b.pb.length = len;
        pbuf_rewind(&b.pb);
        EXPECT_EQ(vqx_cache_table_requests_read(&b.pb, &out), VQX_CACHE_REQUEST_E_DATA);
        EXPECT_TRUE(out.empty());
    }
    // A count far beyond the bytes.
    b.pb.length = full;
    std::memset(b.pb.data, 0xFF, 4);
    pbuf_rewind(&b.pb);
    EXPECT_EQ(vqx_cache_table_requests_read(&b.pb, &out), VQX_CACHE_REQUEST_E_DATA);
}

} // namespace
