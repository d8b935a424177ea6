#!/usr/bin/python3
"""Writes the ZT420 state file from a memory image and its configuration words.

Usage: zt420_state_file.py INPUT OUTPUT MAJOR MINOR SERIAL VERSION

INPUT holds the 507904-byte memory image, then the 580 alarm-configuration words and the
26 regulation-configuration words (16-bit, little-endian). OUTPUT gets the text: per
4096-byte block a header and 512 lines of eight bytes, then the Almconf and Regconf sections
with four words a line (high byte, low byte), every line ending with a line feed.
"""
import struct
import sys

IMAGE = 0x7C000
BLOCK = 4096
ALARM_WORDS = 580
REGULATION_WORDS = 26


def word_lines(words):
    lines = []
    for start in range(0, len(words), 4):
        cells = ["0x%02X 0x%02X" % (w >> 8, w & 0xFF) for w in words[start:start + 4]]
        lines.append(" ".join(cells) + "\n")
    return lines


def main():
    source, target, major, minor, serial, version = sys.argv[1:7]
    with open(source, "rb") as f:
        data = f.read()
    expected = IMAGE + 2 * (ALARM_WORDS + REGULATION_WORDS)
    if len(data) != expected:
        sys.exit("input of %d bytes, not %d" % (len(data), expected))
    image = data[:IMAGE]
    alarm = struct.unpack("<%dH" % ALARM_WORDS, data[IMAGE:IMAGE + 2 * ALARM_WORDS])
    regulation = struct.unpack("<%dH" % REGULATION_WORDS, data[IMAGE + 2 * ALARM_WORDS:])
    identity = "# ZT-420/%d.%d/%d" % (int(major), int(minor), int(serial))
    out = []
    for block in range(IMAGE // BLOCK):
        out.append("%s File #%d\n" % (identity, block))
        chunk = image[block * BLOCK:(block + 1) * BLOCK]
        for at in range(0, BLOCK, 8):
            out.append(" ".join("0x%02X" % b for b in chunk[at:at + 8]) + "\n")
    out.append("%s Almconf (%s)\n" % (identity, version))
    out.extend(word_lines(alarm))
    out.append("%s Regconf (%s)\n" % (identity, version))
    out.extend(word_lines(regulation))
    with open(target, "w", newline="\n") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
