// The ZT684 firmware file: S-records placed by bank, the image's mark and check bytes, and the
// files refused.
#include "zt7e/zt684_firmware.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zt7e_emu.h"

namespace {

using zt7e_emu::srec;

// The mark the image must carry at 0x7FF5.
const std::string k_mark = srec('1', 0x7FF5, std::string("\x55\xAA\x00", 3));
// An S9 record with no data, closing the files below. The "no S9" row of FilesRefused shows that a
// file without one is refused.
const std::string k_end = srec('9', 0, "");

// Adds up n bytes and keeps the low eight bits, which is how the image's check bytes are compared.
uint8_t sum(const std::vector<uint8_t> &image, size_t from, size_t n) {
    uint8_t s = 0;
    for (size_t i = 0; i < n; i++)
        s = uint8_t(s + image[from + i]);
    return s;
}

// The low 16 bits are a window and the bits above pick the bank. Bank 0 also reaches the window's
// lower half; for other banks an address there is refused, as 0x10000 and 0x20000 show. Otherwise
// the offset is bank * 0x8000 plus the low 15 bits: 0x28000 is bank 2, so 0x10000. 0x08000 and
// 0x18000 therefore share offset 0x08000.
TEST(Zt684Firmware, BanksAndOffsets) {
    const struct {
        uint32_t address;
        int result;
        uint32_t offset;
    } rows[] = {
        {0x00000, 0, 0x00000}, {0x07FFF, 0, 0x07FFF}, {0x08000, 0, 0x08000}, {0x18000, 0, 0x08000},
        {0x10000, 1006, 0},    {0x28000, 0, 0x10000}, {0x38000, 0, 0x18000}, {0x78000, 0, 0x38000},
        {0x7FFFF, 0, 0x3FFFF}, {0x80000, 1006, 0},    {0x20000, 1006, 0},
    };
    for (const auto &r : rows) {
        uint32_t offset = 0;
        EXPECT_EQ(r.result, zt684_srec_offset(r.address, &offset)) << std::hex << r.address;
        if (r.result == 0) {
            EXPECT_EQ(r.offset, offset) << std::hex << r.address;
        }
    }
}

// Line ends are mixed on purpose: CR LF, an empty line, a lone CR and LF must all separate
// records. The S0 header adds no data, and S1, S2 and S3 differ in address width.
TEST(Zt684Firmware, ImageAndCheckBytes) {
    const std::string text = srec('0', 0, "hdr") + "\r\n" + k_mark + "\n\n" +
                             srec('1', 0x0100, "\x01\x02") + "\r" + srec('2', 0x28010, "\x7E") +
                             "\n" + srec('3', 0x78000, "\x33") + "\n" + k_end + "\n";
    std::vector<uint8_t> image(ZT684_IMAGE_SIZE);
    ASSERT_EQ(0, zt684_srec_image(text.data(), text.size(), image.data()));
    EXPECT_EQ(0x01, image[0x100]);
    EXPECT_EQ(0x7E, image[0x10010]);
    EXPECT_EQ(0x33, image[0x38000]);
    // The vector starts as zeros, so 0xFF in a byte that no record wrote proves that the decoder
    // fills the image first.
    EXPECT_EQ(0xFF, image[0x101 + 1]);
    // Banks 1 to 7 have their sums at 0x7FF9 to 0x7FFF. In bank 2 the single 0x7E replaces one
    // 0xFF among 0x8000 of them, whose sum is 0 modulo 256, so its check byte is 0x7F.
    for (uint32_t bank = 1; bank < 8; bank++)
        EXPECT_EQ(sum(image, bank * ZT684_BANK_SIZE, ZT684_BANK_SIZE), image[0x7FF8 + bank]) << bank;
    // Bank 0 holds the check bytes itself, so it is tested by its whole sum being 0 and not
    // against a stored sum.
    EXPECT_EQ(0, sum(image, 0, ZT684_BANK_SIZE));
    // Blocks holding data: 0x100, the mark and check bytes at 0x7F80, and one in banks 2 and 7.
    EXPECT_EQ(4u, zt684_image_blocks(image.data()));
}

TEST(Zt684Firmware, FilesRefused) {
    std::string bad_sum = srec('1', 0x0100, "\x01");
    // Changes the last checksum digit to one that surely differs, whatever it was.
    bad_sum[bad_sum.size() - 1] = bad_sum.back() == '0' ? '1' : '0';
    const std::string good = srec('1', 0x0100, "\x01");
    const struct {
        const char *what;
        std::string text;
    } rows[] = {
        {"empty", ""},
        {"no S9", k_mark + "\n"},
        {"bad checksum", k_mark + "\n" + bad_sum + "\n" + k_end},
        {"bank 2", k_mark + "\n" + srec('2', 0x10000, "\x01") + "\n" + k_end},
        {"bit 19", k_mark + "\n" + srec('3', 0x80000, "\x01") + "\n" + k_end},
        {"type 5", k_mark + "\n" + srec('5', 0, "") + "\n" + k_end},
        {"no S", k_mark + "\nX" + good.substr(1) + "\n" + k_end},
        {"bytes after the checksum", k_mark + "\n" + good + "00\n" + k_end},
        {"not hex", k_mark + "\n" + good.substr(0, 6) + "ZZ" + good.substr(8) + "\n" + k_end},
        {"line over 514", k_mark + "\n" + std::string(515, 'S') + "\n" + k_end},
        {"no mark", good + "\n" + k_end},
        {"data past the image", k_mark + "\n" + srec('3', 0x7FFFF, "\x01\x02") + "\n" + k_end},
    };
    // One buffer serves all rows, so the accepted file at the end also shows that refused files
    // leave nothing behind that matters.
    std::vector<uint8_t> image(ZT684_IMAGE_SIZE);
    for (const auto &r : rows)
        EXPECT_EQ(1006, zt684_srec_image(r.text.data(), r.text.size(), image.data())) << r.what;
    // The longest record (255 bytes counted) is a line of 514 characters.
    const std::string longest = srec('1', 0x0000, std::string(252, '\x11'));
    // 252 data bytes, two address bytes and the checksum make 255. With the count byte that is 256
    // bytes or 512 digits, plus "S1".
    ASSERT_EQ(514u, longest.size());
    const std::string text = k_mark + "\n" + longest + "\n" + k_end;
    EXPECT_EQ(0, zt684_srec_image(text.data(), text.size(), image.data()));
}

} // namespace
