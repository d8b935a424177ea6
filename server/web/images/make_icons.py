#!/usr/bin/python3
# Draws the web pages' icons and logo as small PNG files into this folder (run it after changing
# a drawing; the files are kept in the repository). Plain Python: shapes are painted on an RGBA
# grid with 4x4 supersampling and written as PNG through zlib.
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
S = 4  # samples per pixel along each axis


def png(path, width, height, rgba):
    raw = b''.join(b'\x00' + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack('>I', len(data)) + body + struct.pack('>I', zlib.crc32(body) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n')
        f.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        f.write(chunk(b'IEND', b''))


def draw(width, height, layers):
    """layers: (inside(x, y) -> bool, (r, g, b)) painted in order; x, y in pixel units."""
    out = []
    for py in range(height):
        for px in range(width):
            r = g = b = a = 0.0
            for sy in range(S):
                for sx in range(S):
                    x = px + (sx + 0.5) / S
                    y = py + (sy + 0.5) / S
                    colour = None
                    for inside, c in layers:
                        if inside(x, y):
                            colour = c
                    if colour is not None:
                        r += colour[0]
                        g += colour[1]
                        b += colour[2]
                        a += 1
            n = S * S
            if a:
                out += [round(r / a), round(g / a), round(b / a), round(255 * a / n)]
            else:
                out += [0, 0, 0, 0]
    return out


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x <= x1 and y0 <= y <= y1


def segment(x0, y0, x1, y1, width):
    def inside(x, y):
        dx, dy = x1 - x0, y1 - y0
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - x0 - t * dx, y - y0 - t * dy) <= width / 2
    return inside


def triangle(ax, ay, bx, by, cx, cy):
    def side(x, y, x0, y0, x1, y1):
        return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0)

    def inside(x, y):
        d1, d2, d3 = side(x, y, ax, ay, bx, by), side(x, y, bx, by, cx, cy), side(x, y, cx, cy, ax, ay)
        return not ((d1 < 0 or d2 < 0 or d3 < 0) and (d1 > 0 or d2 > 0 or d3 > 0))
    return inside


WHITE = (255, 255, 255)
GREEN = (46, 160, 67)
RED = (214, 40, 40)
AMBER = (240, 170, 0)
BLUE = (38, 107, 153)
GRAY = (150, 150, 150)
DARK = (60, 60, 60)

ICONS = {
    'icon_ok.png': [(circle(8, 8, 7.5), GREEN), (segment(4.5, 8.5, 7, 11, 2), WHITE),
                    (segment(7, 11, 11.5, 5, 2), WHITE)],
    'icon_error.png': [(circle(8, 8, 7.5), RED), (segment(5, 5, 11, 11, 2.2), WHITE),
                       (segment(11, 5, 5, 11, 2.2), WHITE)],
    'icon_info.png': [(circle(8, 8, 7.5), BLUE), (circle(8, 4.5, 1.3), WHITE),
                      (rect(7, 7, 9, 12.5), WHITE)],
    'icon_warning.png': [(triangle(8, 0.5, 15.5, 15, 0.5, 15), AMBER), (rect(7.1, 5, 8.9, 10.5), DARK),
                         (circle(8, 12.6, 1.1), DARK)],
    'icon_warning_gray.png': [(triangle(8, 0.5, 15.5, 15, 0.5, 15), GRAY),
                              (rect(7.1, 5, 8.9, 10.5), WHITE), (circle(8, 12.6, 1.1), WHITE)],
    'icon_alarm.png': [(circle(8, 7.5, 5.5), RED), (rect(2.5, 7.5, 13.5, 12), RED),
                       (rect(1, 11.5, 15, 13), RED), (circle(8, 14, 1.8), RED)],
    'icon_alarm_gray.png': [(circle(8, 7.5, 5.5), GRAY), (rect(2.5, 7.5, 13.5, 12), GRAY),
                            (rect(1, 11.5, 15, 13), GRAY), (circle(8, 14, 1.8), GRAY)],
    'icon_user.png': [(circle(8, 5, 3.5), BLUE), (circle(8, 16, 7), BLUE)],
    'icon_all.png': [(rect(1, 1, 7, 7), BLUE), (rect(9, 1, 15, 7), BLUE), (rect(1, 9, 7, 15), BLUE),
                     (rect(9, 9, 15, 15), BLUE)],
    'icon_user_screen.png': [(rect(1, 2, 15, 12), DARK), (rect(2.5, 3.5, 13.5, 10.5), BLUE),
                             (rect(7, 12, 9, 14), DARK), (rect(4, 14, 12, 15), DARK)],
    'icon_graph.png': [(rect(1, 1, 2.5, 15), DARK), (rect(1, 13.5, 15, 15), DARK),
                       (segment(3.5, 11, 7, 6, 1.8), RED), (segment(7, 6, 10, 9, 1.8), RED),
                       (segment(10, 9, 14.5, 3, 1.8), RED)],
}

# The logo: "VQX" in block letters on the header's blue, 64x32.
LETTERS = {
    'V': ['10001', '10001', '10001', '10001', '01010', '01010', '00100'],
    'Q': ['01110', '10001', '10001', '10001', '10101', '10010', '01101'],
    'X': ['10001', '10001', '01010', '00100', '01010', '10001', '10001'],
}


def logo():
    layers = [(rect(0, 0, 64, 32), (91, 166, 215))]
    cell = 3.2
    x0 = (64 - 3 * 5 * cell - 2 * cell) / 2
    y0 = (32 - 7 * cell) / 2
    for i, letter in enumerate('VQX'):
        for row, bits in enumerate(LETTERS[letter]):
            for col, bit in enumerate(bits):
                if bit == '1':
                    x = x0 + (i * 6 + col) * cell
                    y = y0 + row * cell
                    layers.append((rect(x, y, x + cell, y + cell), WHITE))
    return layers


if __name__ == '__main__':
    for name, layers in ICONS.items():
        png(os.path.join(HERE, name), 16, 16, draw(16, 16, layers))
    png(os.path.join(HERE, 'tovran_logo.png'), 64, 32, draw(64, 32, logo()))
