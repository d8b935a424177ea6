#include "common/pbuf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "pbuf_bytes.h"

namespace {

using namespace pbuf_test;

// Sizes, encodes and decodes one field through the same function and checks the wire form.
template <class T, class F> void check_field(const char *what, F fn, T value, const bytes_t &wire) {
    SCOPED_TRACE(what);
    uint32_t size = 0;
    ASSERT_EQ(0, fn(nullptr, PBUF_MODE_SIZE, &value, &size));
    EXPECT_EQ(wire.size(), size);
    pbuf_holder h;
    ASSERT_EQ(0, fn(&h.pb, PBUF_MODE_ENCODE, &value, nullptr));
    EXPECT_EQ(wire, h.content());
    pbuf_rewind(&h.pb);
    T back{};
    ASSERT_EQ(0, fn(&h.pb, PBUF_MODE_DECODE, &back, nullptr));
    EXPECT_EQ(value, back);
    EXPECT_EQ(wire.size(), pbuf_cursor(&h.pb));
}

TEST(PbufBuffer, ResetKeepsLargeEnoughStorageAndReplacesSmallerOne) {
    pbuf_holder h;
    EXPECT_EQ(nullptr, h.pb.data);
    ASSERT_EQ(0, pbuf_reset(&h.pb, 64));
    EXPECT_EQ(64u, h.pb.capacity);
    ASSERT_EQ(0, pbuf_put_u32(&h.pb, 7));
    uint8_t *kept = h.pb.data;
    ASSERT_EQ(0, pbuf_reset(&h.pb, 10));
    EXPECT_EQ(kept, h.pb.data);
    EXPECT_EQ(64u, h.pb.capacity);
    EXPECT_EQ(0u, h.pb.length);
    EXPECT_EQ(0u, h.pb.cursor);
    ASSERT_EQ(0, pbuf_reset(&h.pb, 100));
    EXPECT_EQ(100u, h.pb.capacity);

    EXPECT_EQ(E_INTERNAL, pbuf_reset(nullptr, 1));
    EXPECT_EQ(0, pbuf_reset(nullptr, 0));
}

TEST(PbufBuffer, GrowsToTwiceTheCapacityOrToWhatIsNeeded) {
    struct {
        uint32_t capacity, held, added, expected;
    } cases[] = {{16, 10, 20, 32}, {16, 10, 100, 110}, {16, 10, 6, 16}, {0, 0, 3, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.added);
        pbuf_holder h;
        ASSERT_EQ(0, pbuf_reset(&h.pb, c.capacity));
        bytes_t first(c.held, 0xAB), more(c.added, 0xCD);
        ASSERT_EQ(0, pbuf_put_bytes(&h.pb, first.data(), c.held));
        ASSERT_EQ(0, pbuf_put_bytes(&h.pb, more.data(), c.added));
        EXPECT_EQ(c.expected, h.pb.capacity);
        EXPECT_EQ(cat({first, more}), h.content());
        EXPECT_EQ(c.held + c.added, pbuf_cursor(&h.pb));
    }
}

TEST(PbufBuffer, GrowthBeyondThirtyTwoBitsFailsAndWritesNothing) {
    pbuf_holder h;
    ASSERT_EQ(0, pbuf_put_u32(&h.pb, 1));
    EXPECT_EQ(8, pbuf_reserve(&h.pb, UINT32_MAX - 2));
    uint8_t dummy = 0;
    EXPECT_EQ(8, pbuf_put_blob(&h.pb, &dummy, UINT32_MAX - 6));
    EXPECT_EQ(le32(1), h.content());
    EXPECT_EQ(4u, pbuf_cursor(&h.pb));
}

TEST(PbufBuffer, AssignRewindAndStepBack) {
    bytes_t b = {1, 2, 3, 4, 5, 6};
    pbuf_holder h(b);
    EXPECT_EQ(b, h.content());
    EXPECT_EQ(0u, pbuf_cursor(&h.pb));
    uint32_t v;
    ASSERT_EQ(0, pbuf_get_u32(&h.pb, &v));
    EXPECT_EQ(0x04030201u, v);
    EXPECT_EQ(0, pbuf_unread(&h.pb, 2));
    EXPECT_EQ(2u, pbuf_cursor(&h.pb));
    EXPECT_EQ(87, pbuf_unread(&h.pb, 3));
    EXPECT_EQ(0, pbuf_unread(&h.pb, -4));
    EXPECT_EQ(6u, pbuf_cursor(&h.pb));
    EXPECT_EQ(87, pbuf_unread(&h.pb, -1));
    pbuf_rewind(&h.pb);
    EXPECT_EQ(0u, pbuf_cursor(&h.pb));
}

TEST(PbufBuffer, OverwritingAfterSteppingBackKeepsTheLengthAndTheStorage) {
    pbuf_holder h;
    ASSERT_EQ(0, pbuf_reset(&h.pb, 6));
    ASSERT_EQ(0, pbuf_put_u32(&h.pb, 0));
    ASSERT_EQ(0, pbuf_put_u16(&h.pb, 0x0605));
    const uint8_t *full = h.pb.data;
    ASSERT_EQ(0, pbuf_unread(&h.pb, 6));
    ASSERT_EQ(0, pbuf_put_u32(&h.pb, 0x04030201));
    EXPECT_EQ((bytes_t{1, 2, 3, 4, 5, 6}), h.content());
    // A full buffer written over within its content neither grows nor moves.
    EXPECT_EQ(full, h.pb.data);
    EXPECT_EQ(6u, h.pb.capacity);
    // Past the content it grows as an append does.
    ASSERT_EQ(0, pbuf_unread(&h.pb, -1));
    ASSERT_EQ(0, pbuf_put_u16(&h.pb, 0x0807));
    EXPECT_EQ((bytes_t{1, 2, 3, 4, 5, 7, 8}), h.content());
    EXPECT_EQ(12u, h.pb.capacity);
}

TEST(PbufBuffer, PrintfReplacesContentByTheTextWithItsTerminator) {
    pbuf_holder h;
    ASSERT_EQ(0, pbuf_put_u32(&h.pb, 99));
    ASSERT_EQ(0, pbuf_printf(&h.pb, "id %d %s", 5, "żółw"));
    std::string expected = "id 5 żółw";
    EXPECT_EQ(expected.size() + 1, h.pb.length);
    EXPECT_EQ(h.pb.length, h.pb.capacity);
    EXPECT_STREQ(expected.c_str(), reinterpret_cast<const char *>(h.pb.data));
}

TEST(PbufFields, WireFormsAreLittleEndianAndSizedAsEncoded) {
    check_field("bool", pbuf_field_bool, true, {1});
    check_field("bool byte", pbuf_field_bool_byte, uint8_t(1), {1});
    check_field("u8b", pbuf_field_u8b, uint8_t(0xA5), {0xA5});
    check_field("i8", pbuf_field_i8, int8_t(-2), {0xFE});
    check_field("u8 in 32 bits", pbuf_field_u8, uint32_t(200), {200});
    check_field("u16", pbuf_field_u16, uint16_t(0x1234), {0x34, 0x12});
    check_field("i16", pbuf_field_i16, int16_t(-2), {0xFE, 0xFF});
    check_field("u32", pbuf_field_u32, uint32_t(0x12345678), {0x78, 0x56, 0x34, 0x12});
    check_field("i32", pbuf_field_i32, int32_t(-1), {0xFF, 0xFF, 0xFF, 0xFF});
    check_field("long", pbuf_field_long, int32_t(-300), le32(uint32_t(-300)));
    check_field("ulong", pbuf_field_ulong, uint32_t(1), le32(1));
    check_field("size", pbuf_field_size, uint32_t(70000), le32(70000));
    check_field("float", pbuf_field_float, 1.0f, {0x00, 0x00, 0x80, 0x3F});
    check_field("double", pbuf_field_double, -2.5,
                {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0});
}

TEST(PbufFields, PairIsFirstThenSecond) {
    uint32_t a = 1, b = 0x01020304, size = 0;
    ASSERT_EQ(0, pbuf_field_pair(nullptr, PBUF_MODE_SIZE, &a, &b, &size));
    EXPECT_EQ(8u, size);
    pbuf_holder h;
    ASSERT_EQ(0, pbuf_field_pair(&h.pb, PBUF_MODE_ENCODE, &a, &b, nullptr));
    EXPECT_EQ(cat({le32(1), le32(0x01020304)}), h.content());
    pbuf_rewind(&h.pb);
    uint32_t x = 0, y = 0;
    ASSERT_EQ(0, pbuf_field_pair(&h.pb, PBUF_MODE_DECODE, &x, &y, nullptr));
    EXPECT_EQ(a, x);
    EXPECT_EQ(b, y);
}

TEST(PbufFields, DecodingWidensAndNormalises) {
    pbuf_holder h(bytes_t{0x7F, 0x7F, 0xFF, 0x80});
    bool flag = false;
    uint8_t flag_byte = 0;
    uint32_t widened = 0;
    int8_t signed_byte = 0;
    ASSERT_EQ(0, pbuf_field_bool(&h.pb, PBUF_MODE_DECODE, &flag, nullptr));
    ASSERT_EQ(0, pbuf_field_bool_byte(&h.pb, PBUF_MODE_DECODE, &flag_byte, nullptr));
    ASSERT_EQ(0, pbuf_field_u8(&h.pb, PBUF_MODE_DECODE, &widened, nullptr));
    ASSERT_EQ(0, pbuf_field_i8(&h.pb, PBUF_MODE_DECODE, &signed_byte, nullptr));
    EXPECT_TRUE(flag);
    EXPECT_EQ(1, flag_byte);
    EXPECT_EQ(255u, widened);
    EXPECT_EQ(-128, signed_byte);

    pbuf_holder p(le32(0x89ABCDEF));
    void *handle = nullptr;
    ASSERT_EQ(0, pbuf_get_u32_as_ptr(&p.pb, &handle));
    EXPECT_EQ(uintptr_t(0x89ABCDEF), reinterpret_cast<uintptr_t>(handle));
}

TEST(PbufFields, StringsAndBlocks) {
    char ab[8] = "ab";
    uint32_t cap = sizeof ab, size = 0;
    ASSERT_EQ(0, pbuf_field_string(nullptr, PBUF_MODE_SIZE, ab, &cap, &size));
    EXPECT_EQ(7u, size);
    pbuf_holder h;
    ASSERT_EQ(0, pbuf_field_string(&h.pb, PBUF_MODE_ENCODE, ab, &cap, nullptr));
    ASSERT_EQ(0, pbuf_field_string(&h.pb, PBUF_MODE_ENCODE, nullptr, nullptr, nullptr));
    char *none = nullptr;
    ASSERT_EQ(0, pbuf_field_string_alloc(&h.pb, PBUF_MODE_ENCODE, &none, nullptr));
    uint8_t block[3] = {9, 8, 7};
    uint32_t block_len = 3;
    ASSERT_EQ(0, pbuf_field_blob(&h.pb, PBUF_MODE_ENCODE, block, &block_len, nullptr));
    ASSERT_EQ(0, pbuf_field_bytes(&h.pb, PBUF_MODE_ENCODE, block, 2, nullptr));
    EXPECT_EQ((bytes_t{3, 0, 0, 0, 'a', 'b', 0, // "ab"
                       1, 0, 0, 0, 0,           // missing string in a buffer
                       0, 0, 0, 0,              // missing allocated string
                       3, 0, 0, 0, 9,   8,   7, // block
                       9, 8}),                  // raw bytes
              h.content());

    uint32_t counted = 0;
    ASSERT_EQ(0, pbuf_field_string_alloc(nullptr, PBUF_MODE_SIZE, &none, &counted));
    ASSERT_EQ(0, pbuf_field_blob(nullptr, PBUF_MODE_SIZE, block, &block_len, &counted));
    EXPECT_EQ(4u + 7u, counted);

    pbuf_rewind(&h.pb);
    char out[8] = "zzzzzzz", empty[4] = "zzz";
    uint32_t out_cap = sizeof out, empty_cap = sizeof empty;
    ASSERT_EQ(0, pbuf_field_string(&h.pb, PBUF_MODE_DECODE, out, &out_cap, nullptr));
    EXPECT_STREQ("ab", out);
    EXPECT_EQ(3u, out_cap);
    ASSERT_EQ(0, pbuf_field_string(&h.pb, PBUF_MODE_DECODE, empty, &empty_cap, nullptr));
    EXPECT_STREQ("", empty);
    char *back = nullptr;
    ASSERT_EQ(0, pbuf_field_string_alloc(&h.pb, PBUF_MODE_DECODE, &back, nullptr));
    EXPECT_EQ(nullptr, back);
    uint8_t got[5] = {};
    uint32_t got_len = sizeof got;
    ASSERT_EQ(0, pbuf_field_blob(&h.pb, PBUF_MODE_DECODE, got, &got_len, nullptr));
    EXPECT_EQ(3u, got_len);
    EXPECT_EQ(0, memcmp(got, block, 3));
    ASSERT_EQ(0, pbuf_field_bytes(&h.pb, PBUF_MODE_DECODE, nullptr, 2, nullptr));
    EXPECT_EQ(h.pb.length, pbuf_cursor(&h.pb));
}

TEST(PbufFields, StringInABufferNeverReadsPastItsCapacity) {
    char raw[4] = {'a', 'b', 'c', 'd'}; // no terminator
    uint32_t cap = sizeof raw, size = 0;
    ASSERT_EQ(0, pbuf_field_string(nullptr, PBUF_MODE_SIZE, raw, &cap, &size));
    EXPECT_EQ(3u + 5u, size);
    pbuf_holder h;
    ASSERT_EQ(0, pbuf_field_string(&h.pb, PBUF_MODE_ENCODE, raw, &cap, nullptr));
    EXPECT_EQ(cat({le32(4), str_bytes("abc"), {0}}), h.content());
}

TEST(PbufFields, UnknownModeIsRefused) {
    uint32_t u32 = 0, size = 0;
    char s[4] = "";
    char *alloc = nullptr;
    pbuf_holder h(le32(1));
    std::vector<std::function<int(int)>> fields = {
        [&](int m) { return pbuf_field_u32(&h.pb, m, &u32, &size); },
        [&](int m) { return pbuf_field_pair(&h.pb, m, &u32, &u32, &size); },
        [&](int m) { return pbuf_field_bytes(&h.pb, m, s, 1, &size); },
        [&](int m) { return pbuf_field_blob(&h.pb, m, s, &u32, &size); },
        [&](int m) { return pbuf_field_string(&h.pb, m, s, &u32, &size); },
        [&](int m) { return pbuf_field_string_alloc(&h.pb, m, &alloc, &size); },
    };
    for (size_t i = 0; i < fields.size(); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(87, fields[i](3));
        EXPECT_EQ(87, fields[i](-1));
    }
    EXPECT_EQ(le32(1), h.content());
}

TEST(PbufRead, ShortDataLeavesTheCursorWhereTheFieldBegan) {
    pbuf_holder h(bytes_t{1, 2, 3});
    uint32_t v = 0xDEAD;
    EXPECT_EQ(13, pbuf_get_u32(&h.pb, &v));
    EXPECT_EQ(0xDEADu, v);
    EXPECT_EQ(0u, pbuf_cursor(&h.pb));
    double d;
    EXPECT_EQ(13, pbuf_get_double(&h.pb, &d));
    EXPECT_EQ(13, pbuf_get_bytes(&h.pb, nullptr, 4));
    EXPECT_EQ(0, pbuf_get_bytes(&h.pb, nullptr, 3));
    uint8_t b;
    EXPECT_EQ(13, pbuf_get_u8(&h.pb, &b));
    pbuf_holder empty;
    EXPECT_EQ(13, pbuf_get_u8(&empty.pb, &b));
}

TEST(PbufRead, BlockLongerThanTheCallersBlockReportsSizeZero) {
    pbuf_holder h(cat({le32(10), bytes_t(10, 'x')}));
    char buf[8];
    uint32_t size = sizeof buf;
    EXPECT_EQ(13, pbuf_get_blob(&h.pb, buf, &size));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(4u, pbuf_cursor(&h.pb));
    pbuf_rewind(&h.pb);
    size = sizeof buf;
    EXPECT_EQ(13, pbuf_get_string_into(&h.pb, buf, &size));
    EXPECT_EQ(0u, size);
}

// Hostile string encodings against every reader that takes a string.
TEST(PbufRead, HostileStringsAreRefused) {
    struct {
        const char *what;
        bytes_t wire;
    } cases[] = {
        {"prefix cut short", {5, 0, 0}},
        {"length beyond the data", cat({le32(6), str_bytes("abc"), {0}})},
        {"absurd length", cat({le32(0xFFFFFFFF), str_bytes("ab"), {0}})},
        {"no terminator", cat({le32(3), str_bytes("abc")})},
        {"terminator not last", cat({le32(3), {'a', 0, 'b'}})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        {
            pbuf_holder h(c.wire);
            char buf[16];
            uint32_t size = sizeof buf;
            EXPECT_EQ(13, pbuf_get_string_into(&h.pb, buf, &size));
            EXPECT_EQ(0u, size);
        }
        {
            pbuf_holder h(c.wire);
            const char *ref = nullptr;
            uint32_t len = 0;
            EXPECT_EQ(13, pbuf_get_string_ref(&h.pb, &ref, &len));
        }
        {
            pbuf_holder h(c.wire);
            char *s = nullptr;
            EXPECT_EQ(13, pbuf_field_string_alloc(&h.pb, PBUF_MODE_DECODE, &s, nullptr));
            EXPECT_EQ(nullptr, s);
        }
    }
}

TEST(PbufRead, ReferencesPointIntoTheBuffer) {
    pbuf_holder h(cat({le32(4), str_bytes("abc"), {0}, le32(0), le32(2), {7, 8}}));
    const char *s = nullptr;
    uint32_t len = 0;
    ASSERT_EQ(0, pbuf_get_string_ref(&h.pb, &s, &len));
    EXPECT_STREQ("abc", s);
    EXPECT_EQ(3u, len);
    EXPECT_EQ(reinterpret_cast<const char *>(h.pb.data) + 4, s);
    EXPECT_EQ(13, pbuf_get_string_ref(&h.pb, &s, &len)); // length 0
    EXPECT_EQ(12u, pbuf_cursor(&h.pb));
    const void *blob = nullptr;
    ASSERT_EQ(0, pbuf_get_blob_ref(&h.pb, &blob, &len));
    EXPECT_EQ(2u, len);
    EXPECT_EQ(h.pb.data + 16, blob);
}

TEST(PbufRead, AllocatedBlocks) {
    pbuf_holder h(cat({le32(0), le32(3), {1, 2, 3}, le32(1000000)}));
    void *block = nullptr;
    uint32_t len = 99;
    ASSERT_EQ(0, pbuf_get_blob_alloc(&h.pb, &block, &len));
    EXPECT_EQ(nullptr, block);
    EXPECT_EQ(0u, len);
    ASSERT_EQ(0, pbuf_get_blob_alloc(&h.pb, &block, &len));
    ASSERT_NE(nullptr, block);
    EXPECT_EQ(3u, len);
    EXPECT_EQ(0, memcmp(block, "\1\2\3", 3));
    uint32_t cursor = pbuf_cursor(&h.pb);
    EXPECT_EQ(E_INTERNAL, pbuf_get_blob_alloc(&h.pb, &block, &len));
    EXPECT_EQ(cursor, pbuf_cursor(&h.pb));
    free(block);
    block = nullptr;
    EXPECT_EQ(13, pbuf_get_blob_alloc(&h.pb, &block, &len));
    EXPECT_EQ(nullptr, block);

    pbuf_holder s(cat({le32(2), {'a', 0}}));
    char *str = strdup("taken");
    EXPECT_EQ(E_INTERNAL, pbuf_field_string_alloc(&s.pb, PBUF_MODE_DECODE, &str, nullptr));
    free(str);
}

// ---- files ----

class PbufFile : public ::testing::Test {
  protected:
    std::filesystem::path dir;
    void SetUp() override {
        dir =
            std::filesystem::path(VQX_TEST_BINARY_DIR) / ("pbuf_files_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string make(const char *name, size_t size) {
        auto path = (dir / name).string();
        std::ofstream f(path, std::ios::binary);
        for (size_t i = 0; i < size; i++)
            f.put(static_cast<char>(i % 251));
        return path;
    }
};

TEST_F(PbufFile, LoadsTheWholeFile) {
    auto path = make("small.bin", 1000);
    pbuf_holder h;
    ASSERT_EQ(0, pbuf_put_u32(&h.pb, 1));
    ASSERT_EQ(0, pbuf_load_file(&h.pb, path.c_str()));
    EXPECT_EQ(1000u, h.pb.length);
    EXPECT_EQ(0u, pbuf_cursor(&h.pb));
    EXPECT_EQ(250, h.pb.data[250]);
    EXPECT_EQ(2, pbuf_load_file(&h.pb, (dir / "missing").c_str()));
}

TEST_F(PbufFile, ChunksCarryTheSizeThenTheirPart) {
    auto path = make("big.bin", 2000000);
    struct {
        uint32_t chunk;
        int rc;
        uint32_t length;
    } cases[] = {{0, 0, 1000004}, {1, 0, 1000004}, {2, 0, 4}, {3, E_INTERNAL, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chunk);
        pbuf_holder h;
        ASSERT_EQ(c.rc, pbuf_load_file_chunk(&h.pb, path.c_str(), c.chunk));
        if (c.rc) continue;
        EXPECT_EQ(c.length, h.pb.length);
        EXPECT_EQ(le32(2000000), bytes_t(h.pb.data, h.pb.data + 4));
        if (c.length > 4) {
            EXPECT_EQ((c.chunk * 1000000u) % 251, h.pb.data[4]);
        }
    }

    auto empty = make("empty.bin", 0);
    pbuf_holder h;
    ASSERT_EQ(0, pbuf_load_file_chunk(&h.pb, empty.c_str(), 0));
    EXPECT_EQ(le32(0), h.content());
    EXPECT_EQ(E_INTERNAL, pbuf_load_file_chunk(&h.pb, empty.c_str(), 1));
}

TEST_F(PbufFile, MissingFileIsAnErrorNotAnEmptyChunk) {
    pbuf_holder h;
    EXPECT_EQ(2, pbuf_load_file_chunk(&h.pb, (dir / "missing").c_str(), 0));
}

} // namespace
