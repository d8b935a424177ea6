// The Wi-Fi module's configuration sheet's load and store over module blocks as a module could
// send them, and its address rule over typed texts.
//
// Input: the first 452 bytes the module block (shorter input zero-filled), the rest a typed
// address text. Every text field read from the block fits its field when written back and reads
// back the same (a name the module wrote without its end is cut on a character's boundary); the
// words read back as written; an address text the rule takes gives a word whose text the rule
// takes back to the same word.
#include <QString>

#include <cstring>

#include "controls/ipv4_edit.h"
#include "fuzz.h"
#include "loggers/wifi_config_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vqxc_zt512_wifi_t block{};
    std::memcpy(block.block, data, size < sizeof block.block ? size : sizeof block.block);
    const struct {
        size_t at, size;
    } texts[] = {{WIFI_SERVER_NAME, 256}, {WIFI_SSID, 64}, {WIFI_PASSWORD, 65}, {WIFI_MAC, 20}};
    for (const auto &t : texts) {
        const QString text = wifi_block_text(block, t.at, t.size);
        vqxc_zt512_wifi_t copy = block;
        wifi_block_set_text(copy, t.at, t.size, text);
        FUZZ_CHECK(copy.block[t.at + t.size - 1] == 0);
        FUZZ_CHECK(std::memcmp(copy.block, block.block, t.at) == 0);
        FUZZ_CHECK(std::memcmp(copy.block + t.at + t.size, block.block + t.at + t.size,
                               sizeof block.block - t.at - t.size) == 0);
        const QString again = wifi_block_text(copy, t.at, t.size);
        FUZZ_CHECK(text.toUtf8().startsWith(again.toUtf8()));
    }
    for (size_t at : {WIFI_IP, WIFI_MASK, WIFI_GATEWAY, WIFI_DNS, WIFI_SERVER_IP}) {
        vqxc_zt512_wifi_t copy = block;
        wifi_block_set_u32(copy, at, wifi_block_u32(block, at));
        FUZZ_CHECK(std::memcmp(copy.block, block.block, sizeof block.block) == 0);
        const vqxw::ipv4_value shown = vqxw::ipv4_parse(vqxw::ipv4_text(wifi_block_u32(block, at)));
        FUZZ_CHECK(shown.valid && !shown.empty && shown.address == wifi_block_u32(block, at));
    }
    if (size > sizeof block.block) {
        const QString typed = QString::fromUtf8(reinterpret_cast<const char *>(data) + sizeof block.block,
                                                static_cast<int>(size - sizeof block.block));
        const vqxw::ipv4_value v = vqxw::ipv4_parse(typed);
        if (v.valid && !v.empty) {
            const vqxw::ipv4_value back = vqxw::ipv4_parse(vqxw::ipv4_text(v.address));
            FUZZ_CHECK(back.valid && back.address == v.address);
        }
    }
    return 0;
}
