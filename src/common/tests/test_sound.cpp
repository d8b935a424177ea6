// Sound output: the wave header reader over good and malformed files, the formats the player
// takes, playing to the sound system's "null" device (no sound card needed), the default
// playback, and the device list.
#include "common/sys/sound.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/byteorder.h"
#include "common/sys/error.h"
#include "vqx_test.h"

namespace {

struct sound_test_chunk {
    std::string id;
    std::string body;
    int64_t size = -1; // the size field when it must lie; -1: the body's size
};

std::string sound_test_le32(uint32_t v) {
    uint8_t b[4];
    vqx::put_le32(b, v);
    return std::string(reinterpret_cast<char *>(b), 4);
}

std::string sound_test_le16(uint16_t v) {
    uint8_t b[2];
    vqx::put_le16(b, v);
    return std::string(reinterpret_cast<char *>(b), 2);
}

// The 16 bytes of a "fmt " chunk; align 0 means channels * bits / 8.
std::string sound_test_fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                           uint16_t align = 0) {
    if (align == 0) align = uint16_t(channels * bits / 8);
    return sound_test_le16(tag) + sound_test_le16(channels) + sound_test_le32(rate) +
           sound_test_le32(rate * align) + sound_test_le16(align) + sound_test_le16(bits);
}

// A RIFF file of the chunks (each padded to an even size); form_delta is added to the form's
// size field.
std::string sound_test_riff(const std::vector<sound_test_chunk> &chunks, int64_t form_delta = 0,
                            const char *form = "WAVE") {
    std::string body = form;
    for (const auto &c : chunks) {
        uint32_t size = c.size >= 0 ? uint32_t(c.size) : uint32_t(c.body.size());
        body += c.id + sound_test_le32(size) + c.body;
        if (c.body.size() & 1) body += '\0';
    }
    return "RIFF" + sound_test_le32(uint32_t(int64_t(body.size()) + form_delta)) + body;
}

// 16-bit stereo at 44100 Hz with `bytes` bytes of data.
std::string sound_test_pcm(size_t bytes) {
    return sound_test_riff(
        {{"fmt ", sound_test_fmt(1, 2, 44100, 16)}, {"data", std::string(bytes, '\x01')}});
}

struct sound_test_parse_case {
    const char *what;
    std::string file;
    int code;
    uint32_t data_size;   // when 0 is expected
    uint64_t data_offset; // when 0 is expected
};

TEST(SoundParse, ReadsTheHeaderAndRefusesMalformedFiles) {
    const std::string fmt = sound_test_fmt(1, 2, 44100, 16);
    const std::string data(100, 'x');
    const sound_test_parse_case cases[] = {
        {"plain", sound_test_pcm(100), 0, 100, 44},
        {"chunk of odd size before fmt is padded",
         sound_test_riff({{"junk", "abc"}, {"fmt ", fmt}, {"data", data}}), 0, 100, 56},
        {"list chunk between fmt and data",
         sound_test_riff({{"fmt ", fmt}, {"LIST", std::string(10, 'l')}, {"data", data}}), 0, 100,
         62},
        {"fmt with extra bytes",
         sound_test_riff({{"fmt ", fmt + std::string(2, '\0')}, {"data", data}}), 0, 100, 46},
        {"bytes after the form", sound_test_pcm(100) + "tail", 0, 100, 44},
        {"odd data size", sound_test_riff({{"fmt ", fmt}, {"data", std::string(7, 'x')}}), 0, 7,
         44},
        {"no data chunk", sound_test_riff({{"fmt ", fmt}}), SYS_ERROR_FILE_INVALID, 0, 0},
        {"no fmt chunk", sound_test_riff({{"data", data}}), SYS_ERROR_FILE_INVALID, 0, 0},
        {"short fmt", sound_test_riff({{"fmt ", fmt.substr(0, 14)}, {"data", data}}),
         SYS_ERROR_FILE_INVALID, 0, 0},
        {"empty data", sound_test_riff({{"fmt ", fmt}, {"data", ""}}), SYS_ERROR_FILE_INVALID, 0,
         0},
        {"data size beyond the file", sound_test_riff({{"fmt ", fmt}, {"data", data, 0x7FFFFFF0}}),
         SYS_ERROR_FILE_INVALID, 0, 0},
        {"fmt size beyond the form", sound_test_riff({{"fmt ", fmt, 0xFFFFFFFF}, {"data", data}}),
         SYS_ERROR_FILE_INVALID, 0, 0},
        {"form size beyond the file", sound_test_riff({{"fmt ", fmt}, {"data", data}}, 2),
         SYS_ERROR_FILE_INVALID, 0, 0},
        {"form ends before data", sound_test_riff({{"fmt ", fmt}, {"data", data}}, -108),
         SYS_ERROR_FILE_INVALID, 0, 0},
        {"not a wave form", sound_test_riff({{"fmt ", fmt}, {"data", data}}, 0, "AVI "),
         SYS_ERROR_FILE_INVALID, 0, 0},
        {"not RIFF", "RIFX" + sound_test_pcm(100).substr(4), SYS_ERROR_FILE_INVALID, 0, 0},
        {"shorter than the RIFF header", "RIFF\x04", SYS_ERROR_FILE_INVALID, 0, 0},
        {"empty", "", SYS_ERROR_FILE_INVALID, 0, 0},
        {"zero channels",
         sound_test_riff({{"fmt ", sound_test_fmt(1, 0, 44100, 16, 4)}, {"data", data}}),
         SYS_ERROR_FILE_INVALID, 0, 0},
        {"zero block alignment",
         sound_test_riff(
             {{"fmt ", sound_test_fmt(1, 2, 44100, 16).replace(12, 2, std::string(2, '\0'))},
              {"data", data}}),
         SYS_ERROR_FILE_INVALID, 0, 0},
        {"rate too low", sound_test_riff({{"fmt ", sound_test_fmt(1, 2, 10, 16)}, {"data", data}}),
         SYS_ERROR_FILE_INVALID, 0, 0},
        {"rate absurd",
         sound_test_riff({{"fmt ", sound_test_fmt(1, 2, 100000000, 16)}, {"data", data}}),
         SYS_ERROR_FILE_INVALID, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        sys_wave_format_t f{};
        ASSERT_EQ(sys_wave_parse(c.file.data(), c.file.size(), &f), c.code);
        if (c.code != 0) continue;
        EXPECT_EQ(f.format_tag, 1);
        EXPECT_EQ(f.channels, 2);
        EXPECT_EQ(f.samples_per_sec, 44100u);
        EXPECT_EQ(f.avg_bytes_per_sec, 44100u * 4);
        EXPECT_EQ(f.block_align, 4);
        EXPECT_EQ(f.bits_per_sample, 16);
        EXPECT_EQ(f.data_size, c.data_size);
        EXPECT_EQ(f.data_offset, c.data_offset);
    }
}

TEST(SoundParse, FormatsThePlayerTakes) {
    struct {
        std::string fmt;
        int code;
    } cases[] = {
        {sound_test_fmt(1, 1, 8000, 8), 0},
        {sound_test_fmt(1, 2, 44100, 16), 0},
        {sound_test_fmt(1, 2, 48000, 24), 0},
        {sound_test_fmt(1, 6, 96000, 32), 0},
        {sound_test_fmt(3, 2, 48000, 32), 0},
        {sound_test_fmt(3, 1, 48000, 64), 0},
        {sound_test_fmt(1, 2, 44100, 12), SYS_ERROR_INVALID_DATA},
        {sound_test_fmt(3, 2, 44100, 16), SYS_ERROR_INVALID_DATA},
        {sound_test_fmt(2, 1, 22050, 4, 256), SYS_ERROR_INVALID_DATA}, // ADPCM
        {sound_test_fmt(0xFFFE, 2, 44100, 16), SYS_ERROR_INVALID_DATA},
        {sound_test_fmt(1, 2, 44100, 16, 3), SYS_ERROR_INVALID_DATA}, // alignment lies
    };
    for (const auto &c : cases) {
        std::string file = sound_test_riff({{"fmt ", c.fmt}, {"data", std::string(64, 0)}});
        sys_wave_format_t f{};
        ASSERT_EQ(sys_wave_parse(file.data(), file.size(), &f), 0);
        EXPECT_EQ(sys_wave_check_format(&f), c.code) << f.format_tag << "/" << f.bits_per_sample;
    }
}

// Files in a scratch folder, and the wave record.
class SoundPlay : public ::testing::Test {
  protected:
    void SetUp() override { sys_wave_init(&wave_); }
    void TearDown() override { sys_wave_close(&wave_); }
    std::string file(const std::string &name, const std::string &bytes) {
        std::string path = (dir_.path() / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The sound system's "null" device, which takes every sample at once.
    bool open_null() {
        int rc = sys_wave_open(&wave_, "null");
        if (rc == SYS_ERROR_FILE_NOT_FOUND) return false;
        EXPECT_EQ(rc, 0);
        EXPECT_GE(wave_.device, 0);
        EXPECT_STREQ(wave_.name, "null");
        return true;
    }
    vqx_test::temp_dir dir_{"vqx_sound_"};
    sys_wave_t wave_;
};

TEST_F(SoundPlay, StreamsTheDataInPiecesToTheNullDevice) {
    if (!open_null()) GTEST_SKIP() << "the sound system lists no \"null\" device";
    struct {
        const char *what;
        std::string bytes;
        int code;
        uint32_t pieces;
    } cases[] = {
        {"20000 bytes: 8192 + 8192 + 3616", sound_test_pcm(20000), 0, 3},
        {"one frame", sound_test_pcm(4), 0, 1},
        {"24-bit stereo: pieces of whole frames",
         sound_test_riff(
             {{"fmt ", sound_test_fmt(1, 2, 48000, 24)}, {"data", std::string(8190 * 2, 0)}}),
         0, 2},
        {"no data chunk", sound_test_riff({{"fmt ", sound_test_fmt(1, 2, 44100, 16)}}),
         SYS_ERROR_FILE_INVALID, 0},
        {"format the player cannot play",
         sound_test_riff(
             {{"fmt ", sound_test_fmt(2, 1, 22050, 4, 256)}, {"data", std::string(512, 0)}}),
         SYS_ERROR_INVALID_DATA, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(sys_wave_play(&wave_, file("a.wav", c.bytes).c_str()), c.code);
        EXPECT_EQ(wave_.pieces, c.pieces);
        if (c.code == 0) {
            sys_wave_format_t f{};
            ASSERT_EQ(sys_wave_parse(c.bytes.data(), c.bytes.size(), &f), 0);
            EXPECT_EQ(wave_.queued, f.data_size);
        }
    }
    EXPECT_EQ(sys_wave_play(&wave_, (dir_.path() / "missing.wav").c_str()),
              SYS_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(wave_.pieces, 0u);
}

TEST_F(SoundPlay, DeviceNamesAreMatchedExactly) {
    EXPECT_EQ(sys_wave_open(&wave_, "no such sound device"), SYS_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(wave_.device, -1);
    if (open_null()) {
        EXPECT_EQ(sys_wave_open(&wave_, "NULL"), SYS_ERROR_FILE_NOT_FOUND);
    }
    for (const char *name : {"", static_cast<const char *>(nullptr)}) {
        EXPECT_EQ(sys_wave_open(&wave_, name), 0);
        EXPECT_EQ(wave_.device, -1);
        EXPECT_STREQ(wave_.name, "");
    }
}

// The default playback reports only "not played" (31), or that no device exists to play on.
TEST_F(SoundPlay, DefaultPlaybackPlaysOrSaysWhyNot) {
    ASSERT_EQ(sys_wave_open(&wave_, ""), 0);
    EXPECT_EQ(sys_wave_play(&wave_, (dir_.path() / "missing.wav").c_str()), SYS_ERROR_GEN_FAILURE);
    EXPECT_EQ(sys_wave_play(&wave_, file("bad.wav", "RIFF").c_str()), SYS_ERROR_GEN_FAILURE);
    int rc = sys_wave_play(&wave_, file("ok.wav", sound_test_pcm(20000)).c_str());
    EXPECT_TRUE(rc == 0 || rc == SYS_E_NO_SOUND_DEVICE) << rc;
    if (rc == 0) {
        EXPECT_EQ(wave_.queued, 20000u);
    }
    if (rc == SYS_E_NO_SOUND_DEVICE) {
        const char *text = sys_error_lookup(rc);
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text, "no sound device");
    }
}

TEST(SoundDevices, ListHoldsOpenableNamesOneALine) {
    uint32_t count = 99;
    char *text = nullptr;
    ASSERT_EQ(sys_wave_list_devices(&count, &text), 0);
    if (count == 0) {
        EXPECT_EQ(text, nullptr);
        return;
    }
    ASSERT_NE(text, nullptr);
    std::string all = text;
    free(text);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back(), '\n');
    uint32_t lines = 0;
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos && lines < 1000;
         start = end + 1, ++lines) {
        std::string name = all.substr(start, end - start);
        sys_wave_t w;
        sys_wave_init(&w);
        EXPECT_EQ(sys_wave_open(&w, name.c_str()), 0) << name;
        EXPECT_EQ(w.device, int32_t(lines)) << name;
        sys_wave_close(&w);
    }
    EXPECT_EQ(lines, count);
    EXPECT_EQ(sys_wave_list_devices(nullptr, &text), SYS_ERROR_INVALID_PARAMETER);
}

TEST(SoundParse, FileThatDoesNotExist) {
    sys_wave_format_t f{};
    vqx_test::temp_dir dir("vqx_sound_");
    EXPECT_EQ(sys_wave_parse_file((dir.path() / "a.wav").c_str(), &f), SYS_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(sys_wave_parse_file(dir.path().c_str(), &f), SYS_ERROR_FILE_INVALID);
}

} // namespace
