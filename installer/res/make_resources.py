#!/usr/bin/env python3
"""Draws the installer's pictures and writes them beside this script:

MainIcon.ico  32x32, 16 colours: an open box beside a computer (the program's icon).
Image1.bmp    55x55, 24-bit: a white and grey computer with a curved arrow pointing into it,
              on a black ground dotted with dark blue, inside a one-pixel white frame.

The outputs are committed; run this script again only to change them."""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# The 16 colours of the standard palette, as (r, g, b).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, MAROON, DGREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER = range(8)
GREY, RED, GREEN, YELLOW, BLUE, FUCHSIA, CYAN, WHITE = range(8, 16)


class Canvas:
    def __init__(self, width, height, fill):
        self.width, self.height = width, height
        self.pixels = [[fill] * width for _ in range(height)]

    def put(self, x, y, value):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][x] = value

    def rect(self, x0, y0, x1, y1, value):
        """Filled, both corners included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, value)

    def frame(self, x0, y0, x1, y1, value):
        for x in range(x0, x1 + 1):
            self.put(x, y0, value)
            self.put(x, y1, value)
        for y in range(y0, y1 + 1):
            self.put(x0, y, value)
            self.put(x1, y, value)

    def line(self, x0, y0, x1, y1, value):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            self.put(round(x0 + (x1 - x0) * i / steps), round(y0 + (y1 - y0) * i / steps), value)

    def outline(self, points, value):
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            self.line(ax, ay, bx, by, value)

    def polygon(self, points, value):
        """Filled by the even-odd rule, sampled at pixel centres."""
        for y in range(self.height):
            for x in range(self.width):
                px, py, inside = x + 0.5, y + 0.5, False
                for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
                    if (ay > py) != (by > py) and px < ax + (py - ay) * (bx - ax) / (by - ay):
                        inside = not inside
                if inside:
                    self.put(x, y, value)


def draw_computer(c, x, y, scale, body, shade, screen, outline):
    """A monitor on a small foot with a keyboard in front; x, y is the top left corner."""
    s = scale
    c.rect(x, y, x + 12 * s, y + 9 * s, body)
    c.frame(x, y, x + 12 * s, y + 9 * s, outline)
    c.rect(x + 2 * s, y + 2 * s, x + 10 * s, y + 7 * s, screen)
    c.frame(x + 2 * s, y + 2 * s, x + 10 * s, y + 7 * s, shade)
    c.rect(x + 5 * s, y + 9 * s + 1, x + 7 * s, y + 10 * s, shade)
    c.rect(x + 1 * s, y + 10 * s + 1, x + 11 * s, y + 12 * s, body)
    c.frame(x + 1 * s, y + 10 * s + 1, x + 11 * s, y + 12 * s, outline)
    for k in range(2, 11, 2):
        c.put(x + k * s, y + 11 * s, shade)


def icon():
    c = Canvas(32, 32, None)  # None = transparent
    # The computer on the right.
    draw_computer(c, 13, 4, 1, SILVER, GREY, NAVY, BLACK)
    c.rect(16, 7, 21, 8, CYAN)
    c.rect(13, 16, 31, 19, SILVER)  # the desk unit under the monitor
    c.frame(13, 16, 31, 19, BLACK)
    c.line(15, 18, 20, 18, GREY)
    c.put(28, 18, GREEN)
    # The open box on the left, in front: the front, the side, and the two flaps folded
    # outwards, each filled and then outlined.
    for shape, colour in (
        ([(1, 18), (14, 18), (14, 30), (1, 30)], OLIVE),
        ([(14, 18), (18, 16), (18, 27), (14, 30)], MAROON),
        ([(1, 18), (5, 12), (9, 12), (5, 18)], YELLOW),
        ([(14, 18), (18, 16), (23, 12), (19, 13)], YELLOW),
    ):
        c.polygon(shape, colour)
        c.outline(shape, BLACK)
    c.line(4, 24, 11, 24, MAROON)
    return c


def bitmap():
    w = 55
    c = Canvas(w, w, (0, 0, 0))
    # Black ground dotted with dark blue, a fixed scatter so that the output never changes.
    seed = 12345
    for _ in range(260):
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        x, y = seed % w, (seed // w) % w
        c.put(x, y, (0, 0, 96 + (seed >> 20) % 64))
    white, light, grey, dark = (255, 255, 255), (224, 224, 224), (160, 160, 160), (96, 96, 96)
    screen = (32, 48, 112)
    # The computer: monitor, foot, keyboard.
    c.rect(18, 20, 46, 40, light)
    c.frame(18, 20, 46, 40, white)
    c.line(19, 40, 46, 40, grey)
    c.line(46, 21, 46, 40, grey)
    c.rect(22, 24, 42, 36, screen)
    c.frame(22, 24, 42, 36, dark)
    c.rect(29, 41, 35, 43, grey)
    c.rect(14, 44, 49, 49, light)
    c.frame(14, 44, 49, 49, white)
    c.line(15, 49, 49, 49, grey)
    for x in range(17, 48, 3):
        c.put(x, 46, dark)
        c.put(x + 1, 47, dark)
    # A curved arrow: it rises on the left, bends over the top and comes down into the screen.
    yellow = (255, 208, 32)
    cx, cy, r = 29.5, 19.0, 15.0
    for step in range(0, 121):
        a = math.radians(180 + 90 * step / 120)
        for t in (-1.5, -0.5, 0.5, 1.5):
            c.put(math.floor(cx + (r + t) * math.cos(a)), math.floor(cy + (r + t) * math.sin(a)), yellow)
    c.rect(28, 4, 31, 24, yellow)
    c.polygon([(24.5, 23), (35.5, 23), (30, 31)], yellow)
    c.frame(0, 0, w - 1, w - 1, white)
    return c


def write_icon(c, path):
    # 4-bit colour plane, bottom-up rows padded to 4 bytes, then the 1-bit transparency mask.
    xor_rows, and_rows = [], []
    for y in reversed(range(c.height)):
        row = c.pixels[y]
        xor = bytearray()
        for x in range(0, c.width, 2):
            hi = row[x] if row[x] is not None else 0
            lo = row[x + 1] if row[x + 1] is not None else 0
            xor.append((hi << 4) | lo)
        xor_rows.append(bytes(xor))
        mask = bytearray(4)
        for x in range(c.width):
            if row[x] is None:
                mask[x // 8] |= 0x80 >> (x % 8)
        and_rows.append(bytes(mask))
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, c.width, c.height * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    image = header + palette + b"".join(xor_rows) + b"".join(and_rows)
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", c.width, c.height, 16, 0, 1, 4, len(image), 22)
    with open(path, "wb") as f:
        f.write(directory + image)


def write_bmp(c, path):
    stride = (c.width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(c.height)):
        row = bytearray()
        for r, g, b in c.pixels[y]:
            row += bytes((b, g, r))
        row += bytes(stride - len(row))
        rows.append(bytes(row))
    data = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, c.width, c.height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + data)


if __name__ == "__main__":
    write_icon(icon(), os.path.join(HERE, "MainIcon.ico"))
    write_bmp(bitmap(), os.path.join(HERE, "Image1.bmp"))
