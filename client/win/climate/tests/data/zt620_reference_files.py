#!/usr/bin/env python3
"""The ZT620 controllers' files made from their published layouts, without the client's code.

  zt620_reference_files.py set RECORD OUT   the ".set" file (794 bytes) of a 128-byte ZT620E
                                            settings record; prints the name the save offers
  zt620_reference_files.py ovl FOLDER       program files (".ovl") for the image checks
"""
import struct
import sys

# (item number, record byte, size) in the order the file lists them.
SET_ITEMS = (
    [(n, b, 1) for n, b in zip((1, 2, 3, 4, 5), (0, 1, 3, 4, 5))]
    + [(n, b, 2) for n, b in zip((6, 7, 8), (6, 8, 10))]
    + [(9, 24, 2)]
    + [(n, b, 2) for n, b in zip((10, 11, 12, 13), (14, 16, 18, 20))]
    + [(14, 26, 2), (15, 28, 2)]
    + [(n, n + 16, 1) for n in range(16, 25)]
    + [(n, b, 1) for n, b in zip((74, 25, 26, 27), (41, 42, 43, 44))]
    + [(n, b, 1) for n, b in zip((75, 28, 29, 30), (45, 46, 47, 48))]
    + [(n, b, 1) for n, b in zip((76, 31, 32, 33), (49, 50, 51, 52))]
    + [(n, b, 1) for n, b in zip((77, 34, 35, 36), (53, 54, 55, 56))]
    + [(78, 57, 1)]
    + [(n, b, 2) for n, b in zip((37, 38, 39), (58, 60, 62))]
    + [(n, b, 2) for n, b in zip(range(40, 45), (66, 68, 70, 72, 74))]
    + [(n, b, 2) for n, b in zip(range(45, 49), (78, 80, 82, 84))]
    + [(n, b, 2) for n, b in zip(range(49, 57), range(88, 104, 2))]
    + [(n, b, 2) for n, b in zip(range(57, 61), (106, 108, 110, 112))]
    + [(n, b, 2) for n, b in zip(range(61, 66), (116, 118, 120, 122, 126))]
    + [(66, 22, 2), (67, 30, 2), (68, 2, 1), (69, 12, 2), (72, 64, 1), (73, 65, 1)]
)


def set_file(record):
    slots = []
    for number, at, size in SET_ITEMS:
        value = int.from_bytes(record[at:at + size], "little")
        slots.append(struct.pack("<IBBI", number, size, 1, value))
    slots.append(struct.pack("<IBBI", 0, 0, 1, 0))
    image = struct.pack("<I", len(slots)) + b"".join(slots)
    return image + bytes(794 - len(image))


def tenths(word):
    value = word - 0x10000 if word >= 0x8000 else word
    sign = "-" if value < 0 else ""
    return "%s%d.%d" % (sign, abs(value) // 10, abs(value) % 10)


def set_name(record):
    t = int.from_bytes(record[8:10], "little")
    rh = int.from_bytes(record[6:8], "little")
    return "T_%s_RH_%s.set" % (tenths(t), tenths(rh))


def image(generation, kind, major=2, minor=0x15, lower_sum=0):
    """A 64 KB program image: both trailers, each half summing to 0 (the lower one to lower_sum)."""
    out = bytearray()
    for half_sum in (lower_sum, 0):
        half = bytearray((i * 7 + 3) & 0xFF for i in range(0x8000))
        half[0x7FF3:0x7FFF] = bytes([0x07, 0x09, 0x11, 0x20, major, minor, generation, kind, 0x00,
                                     0x55, 0xAA, 0x00])
        half[0x7FFF] = (half_sum - sum(half[:0x7FFF])) & 0xFF
        out += half
    return bytes(out)


def ovl_files(folder):
    files = {
        "rom10.ovl": image(0x1, 0x10),
        "rom51.ovl": image(0x5, 0x51),
        "rom63.ovl": image(0x6, 0x06),
        "lowsum1.ovl": image(0x1, 0x10, lower_sum=1),
        "three.ovl": image(0x1, 0x10, lower_sum=1) + image(0x1, 0x01)
                     + image(0x1, 0x10, major=3, minor=0x05),
        "long.ovl": image(0x1, 0x10) + b"\x00",
        "empty.ovl": b"",
    }
    for name, data in files.items():
        with open("%s/%s" % (folder, name), "wb") as f:
            f.write(data)


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "set":
        with open(sys.argv[2], "rb") as f:
            record = f.read()
        if len(record) != 128:
            sys.exit("a settings record has 128 bytes")
        with open(sys.argv[3], "wb") as f:
            f.write(set_file(record))
        print(set_name(record))
    elif len(sys.argv) == 3 and sys.argv[1] == "ovl":
        ovl_files(sys.argv[2])
    else:
        sys.exit(__doc__)


main()
