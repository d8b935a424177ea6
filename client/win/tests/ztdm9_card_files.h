// Card files of the ZTDM9 modules written by Python (/usr/bin/python3), as an independent
// writer of the format: big-endian headers, zlib.crc32, the data area's 512-byte blocks each
// beginning with its number (most significant byte first) and filled with its low byte.
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace card_files {

// One header copy (format 1), main header or extra block (format 2).
struct copy {
    int64_t seq = 1;
    uint32_t records = 10, capacity = 1 << 20, used = 0;
    std::string name = "PZT424";
    uint32_t serial = 4242, first = 1700000000, last = 1700003600;
    bool nul = true;    // the name ends inside its field
    bool bad_crc = false;
    uint32_t version = 0; // 0: the format's own
    uint32_t length = 0;  // format 2: 0 the block's own
    uint32_t f20 = 0;     // format 1 field 20, format 2 field 32
};

struct layout {
    int format = 1;
    std::optional<copy> a = copy{}, b = copy{}; // none: a zeroed block
    std::optional<copy> extra_a = copy{}, extra_b = copy{};
    uint64_t data = 0;       // bytes of the data area written
    int64_t truncate_to = -1; // the file cut to this size
};

inline const char *kWriter = R"PY(
import json, struct, sys, zlib
s = json.loads(sys.argv[1])
def name_field(c, width):
    b = c["name"].encode("utf-8")
    if c["nul"]:
        return (b + b"\0" * width)[:width] if len(b) < width else b[:width - 1] + b"\0"
    return (b * (width // max(1, len(b)) + 1))[:width]
def copy1(c):
    h = bytearray(512)
    if c is None:
        return bytes(h)
    h[0:4] = b"dlog"
    struct.pack_into(">I", h, 4, c["version"] or 1)
    struct.pack_into(">IIIII", h, 8, c["capacity"], c["records"], c["used"], c["f20"], 0)
    struct.pack_into(">IH", h, 34, c["first"], 0x1234)
    struct.pack_into(">IH", h, 41, c["last"], 0x5678)
    struct.pack_into(">I", h, 48, c["serial"])
    h[68:504] = name_field(c, 436)
    struct.pack_into(">I", h, 504, c["seq"] & 0xFFFFFFFF)
    struct.pack_into(">I", h, 508, zlib.crc32(bytes(h[0:508])) ^ (1 if c["bad_crc"] else 0))
    return bytes(h)
def block2(c, length, main):
    h = bytearray(512)
    if c is None:
        return bytes(h)
    struct.pack_into(">I", h, 4, c["length"] or length)
    h[8:12] = b"dlog"
    struct.pack_into(">I", h, 12, c["version"] or 2)
    struct.pack_into(">i", h, 16, c["seq"])
    if main:
        struct.pack_into(">IIIII", h, 20, c["capacity"], c["records"], c["used"], c["f20"], 0)
        struct.pack_into(">IH", h, 46, c["first"], 0x1234)
        struct.pack_into(">IH", h, 53, c["last"], 0x5678)
        struct.pack_into(">I", h, 60, c["serial"])
        h[80:487] = name_field(c, 407)
    else:
        for i in range(20, 180):
            h[i] = (i + c["seq"]) & 0xFF
    struct.pack_into(">I", h, 0, zlib.crc32(bytes(h[4:length])) ^ (1 if c["bad_crc"] else 0))
    return bytes(h)
if s["format"] == 1:
    head = copy1(s["a"]) + copy1(s["b"])
else:
    head = block2(s["a"], 487, True) + block2(s["b"], 487, True) + \
        block2(s["extra_a"], 180, False) + block2(s["extra_b"], 180, False)
blocks = s["data"] // 512
data = b"".join(struct.pack(">I", k) + bytes([k & 0xFF]) * 508 for k in range(blocks))
data += b"\xEE" * (s["data"] - len(data))
out = head + data
if s["truncate_to"] >= 0:
    out = out[:s["truncate_to"]]
with open(s["path"], "wb") as f:
    f.write(out)
)PY";

inline std::string json_copy(const std::optional<copy> &c)
{
    if (!c)
        return "null";
    std::string name;
    for (char ch : c->name) {
        if (ch == '"' || ch == '\\')
            name += '\\';
        name += ch;
    }
    return "{\"seq\":" + std::to_string(c->seq) + ",\"records\":" + std::to_string(c->records) +
           ",\"capacity\":" + std::to_string(c->capacity) + ",\"used\":" + std::to_string(c->used) +
           ",\"name\":\"" + name + "\",\"serial\":" + std::to_string(c->serial) +
           ",\"first\":" + std::to_string(c->first) + ",\"last\":" + std::to_string(c->last) +
           ",\"nul\":" + (c->nul ? "true" : "false") + ",\"bad_crc\":" + (c->bad_crc ? "true" : "false") +
           ",\"version\":" + std::to_string(c->version) + ",\"length\":" + std::to_string(c->length) +
           ",\"f20\":" + std::to_string(c->f20) + "}";
}

// Writes the file into dir under name; its path (empty when Python failed).
inline QString write(const QTemporaryDir &dir, const QString &name, const layout &s)
{
    const QString path = dir.filePath(name);
    const std::string json = "{\"format\":" + std::to_string(s.format) + ",\"path\":\"" +
                             path.toStdString() + "\",\"a\":" + json_copy(s.a) + ",\"b\":" + json_copy(s.b) +
                             ",\"extra_a\":" + json_copy(s.extra_a) + ",\"extra_b\":" + json_copy(s.extra_b) +
                             ",\"data\":" + std::to_string(s.data) + ",\"truncate_to\":" +
                             std::to_string(s.truncate_to) + "}";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromUtf8(kWriter), QString::fromStdString(json)});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "python3: " << python.readAllStandardError().toStdString();
        python.kill();
        python.waitForFinished(5000);
        return QString();
    }
    return path;
}

// The 512-byte block k of the data area as the writer makes it.
inline std::string data_block(uint32_t k)
{
    std::string b(512, static_cast<char>(k & 0xFF));
    b[0] = static_cast<char>(k >> 24), b[1] = static_cast<char>(k >> 16);
    b[2] = static_cast<char>(k >> 8), b[3] = static_cast<char>(k);
    return b;
}

} // namespace card_files
