#!/usr/bin/env python3
"""Draws Zephorin's pictures and writes them next to this script.

Standard library only, and deterministic: running it twice gives the same
bytes, so the generated files can be committed and diffed.

    python3 resources/make_pictures.py
"""

import math
import os
import struct
import zlib

OUT = os.path.dirname(os.path.abspath(__file__))

# The 16 classic Windows colours, in their usual order.
PALETTE16 = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]

# One letter per palette entry, for the hand-placed pixel maps.
LETTERS = {
    'k': 0, 'm': 1, 'g': 2, 'o': 3, 'n': 4, 'p': 5, 't': 6, 's': 7,
    'd': 8, 'r': 9, 'l': 10, 'y': 11, 'b': 12, 'f': 13, 'c': 14, 'w': 15,
}
K, M, G, O, N, P, T, S, D, R, L, Y, B, F, C, W = range(16)


# ---------------------------------------------------------------- raster

class Canvas:
    """Palette-indexed image; (0, 0) is the top-left pixel."""

    def __init__(self, w, h, bg):
        self.w, self.h = w, h
        self.px = [[bg] * w for _ in range(h)]

    def set(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def get(self, x, y):
        return self.px[y][x]

    def paint(self, pts, c):
        for x, y in pts:
            self.set(x, y, c)

    def blob(self, pts, fill, edge=K):
        """Fills a pixel set and rings it with a one-pixel outline."""
        pts = set(pts)
        for x, y in pts:
            inner = all((x + dx, y + dy) in pts
                        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
            self.set(x, y, fill if inner or edge is None else edge)

    def line(self, x0, y0, x1, y1, c):
        self.paint(line_pts(x0, y0, x1, y1), c)

    def pixmap(self, rows, x0=0, y0=0):
        """Stamps a map of palette letters; '.' leaves the pixel alone."""
        for j, row in enumerate(rows):
            for i, ch in enumerate(row):
                if ch != '.':
                    self.set(x0 + i, y0 + j, LETTERS[ch])


# Shapes are sets of pixel coordinates, tested at pixel centres, so they
# can be combined with | and - before being painted.

def _box(w=32, h=32):
    return ((x, y) for y in range(h) for x in range(w))


def ellipse(cx, cy, rx, ry, w=32, h=32):
    return {(x, y) for x, y in _box(w, h)
            if ((x + 0.5 - cx) / rx) ** 2 + ((y + 0.5 - cy) / ry) ** 2 <= 1.0}


def rect(x0, y0, x1, y1):
    """Inclusive pixel rectangle."""
    return {(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)}


def polygon(pts, w=32, h=32):
    """Even-odd fill of a polygon given in continuous coordinates."""
    out = set()
    n = len(pts)
    for x, y in _box(w, h):
        px, py = x + 0.5, y + 0.5
        inside = False
        for i in range(n):
            ax, ay = pts[i]
            bx, by = pts[(i + 1) % n]
            if (ay > py) != (by > py):
                if px < ax + (py - ay) * (bx - ax) / (by - ay):
                    inside = not inside
        if inside:
            out.add((x, y))
    return out


def capsule(x0, y0, x1, y1, r, w=32, h=32):
    """Thick segment with round ends: legs, fingers, tails."""
    out = set()
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy
    for x, y in _box(w, h):
        px, py = x + 0.5, y + 0.5
        t = 0.0 if ll == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / ll))
        qx, qy = x0 + t * dx, y0 + t * dy
        if (px - qx) ** 2 + (py - qy) ** 2 <= r * r:
            out.add((x, y))
    return out


def line_pts(x0, y0, x1, y1):
    """Bresenham between two pixels, both ends included."""
    pts = []
    dx, dy = abs(x1 - x0), -abs(y1 - y0)
    sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
    err = dx + dy
    while True:
        pts.append((x0, y0))
        if x0 == x1 and y0 == y1:
            return pts
        e2 = 2 * err
        if e2 >= dy:
            err += dy
            x0 += sx
        if e2 <= dx:
            err += dx
            y0 += sy


# ---------------------------------------------------------------- files

def _bmp(w, h, bpp, palette, rows_bottom_up):
    stride = (w * bpp + 31) // 32 * 4
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in palette)
    data = b''.join(r.ljust(stride, b'\0') for r in rows_bottom_up)
    offset = 14 + 40 + len(pal)
    head = struct.pack('<2sIHHI', b'BM', offset + len(data), 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, bpp, 0, len(data),
                       2835, 2835, len(palette), 0)
    return head + info + pal + data


def _pack4(row):
    row = list(row) + [0] * (len(row) % 2)
    return bytes((row[i] << 4) | row[i + 1] for i in range(0, len(row), 2))


def write(name, data):
    with open(os.path.join(OUT, name), 'wb') as f:
        f.write(data)


def write_bmp4(name, cv):
    rows = [_pack4(r) for r in reversed(cv.px)]
    write(name, _bmp(cv.w, cv.h, 4, PALETTE16, rows))


def write_bmp8_grey(name, grey_rows):
    rows = [bytes(r) for r in reversed(grey_rows)]
    write(name, _bmp(len(grey_rows[0]), len(grey_rows), 8,
                     [(i, i, i) for i in range(256)], rows))


def write_ico(name, cv, clear):
    """One 32x32 4-bpp image plus its AND mask; `clear` marks transparency.

    Masked pixels are stored as black so that the classic AND-then-XOR
    drawing leaves the screen untouched there.
    """
    xor = [_pack4([0 if clear(x, y) else cv.get(x, y) for x in range(cv.w)])
           for y in reversed(range(cv.h))]
    mask = []
    for y in reversed(range(cv.h)):
        bits = 0
        for x in range(cv.w):
            bits = (bits << 1) | (1 if clear(x, y) else 0)
        mask.append(bits.to_bytes(cv.w // 8, 'big').ljust((cv.w + 31) // 32 * 4, b'\0'))
    pal = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE16)
    body = b''.join(xor) + b''.join(mask)
    info = struct.pack('<IiiHHIIiiII', 40, cv.w, cv.h * 2, 1, 4, 0, len(body),
                       0, 0, 16, 0)
    image = info + pal + body
    head = struct.pack('<HHH', 0, 1, 1)
    entry = struct.pack('<BBBBHHII', cv.w, cv.h, 16, 0, 1, 4, len(image), 6 + 16)
    write(name, head + entry + image)


def write_png_rgba(name, rgba_rows):
    def chunk(tag, data):
        return (struct.pack('>I', len(data)) + tag + data
                + struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff))
    h, w = len(rgba_rows), len(rgba_rows[0])
    raw = b''.join(b'\0' + bytes(v for p in row for v in p) for row in rgba_rows)
    png = (b'\x89PNG\r\n\x1a\n'
           + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0))
           + chunk(b'IDAT', zlib.compress(raw, 9))
           + chunk(b'IEND', b''))
    write(name, png)


# ---------------------------------------------------------------- icon

def draw_clock():
    bg = S  # silver: the clock itself never uses it
    cv = Canvas(32, 32, bg)
    cx, cy = 15.5, 17.5

    # Feet first so the case overlaps their tops.
    cv.blob(capsule(9.5, 26.5, 6.5, 30.0, 1.3), K)
    cv.blob(capsule(21.5, 26.5, 24.5, 30.0, 1.3), K)

    # Twin bells, mostly hidden behind the case; hammer between them.
    cv.line(15, 1, 15, 5, K)
    cv.blob(ellipse(15.5, 1.5, 2.0, 1.4), K)
    for bx, kx in ((6.5, 3), (24.5, 27)):
        cv.blob(ellipse(bx, 7.5, 5.2, 5.0), C)
    cv.set(3, 2, K); cv.set(2, 1, K)
    cv.set(27, 2, K); cv.set(28, 1, K)

    case = ellipse(cx, cy, 12.2, 12.2)
    cv.blob(case, C)
    # Shade the lower right of the case so it reads as round.
    for x, y in case:
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        if cv.get(x, y) == C and d > 9.8 and (x - 15) + (y - 17) > 6:
            cv.set(x, y, T)
    dial = ellipse(cx, cy, 9.4, 9.4)
    cv.blob(dial, W, K)

    # Hour marks: long at 12/3/6/9, dots elsewhere.
    for h in range(12):
        a = h * math.pi / 6
        sx, sy = math.sin(a), -math.cos(a)
        if h % 3 == 0:
            for r in (6.7, 7.7):
                cv.set(int(cx + sx * r), int(cy + sy * r), K)
        else:
            cv.set(int(cx + sx * 7.4), int(cy + sy * 7.4), D)

    def hand(angle_deg, length):
        a = math.radians(angle_deg)
        return int(cx + math.sin(a) * length), int(cy - math.cos(a) * length)

    ex, ey = hand(300, 4.8)  # hour hand at ten
    cv.line(15, 17, ex, ey, K)
    cv.line(15, 16, ex, ey - 1, K)
    ex, ey = hand(60, 7.0)  # minute hand at two
    cv.line(15, 17, ex, ey, K)
    ex, ey = hand(205, 7.2)  # second hand
    cv.line(15, 17, ex, ey, F)
    cv.set(15, 17, F)
    return cv, bg


# ---------------------------------------------------------------- buttons

def draw_tv():
    cv = Canvas(32, 32, S)
    cv.line(15, 8, 9, 2, K)
    cv.line(16, 8, 23, 1, K)
    cv.blob(ellipse(9, 2.5, 1.2, 1.2), R)
    cv.blob(ellipse(23.5, 1.5, 1.2, 1.2), R)
    cv.blob(ellipse(15.5, 9.5, 3.0, 2.2), D)
    cab = rect(2, 9, 29, 26) - {(2, 9), (29, 9), (2, 26), (29, 26)}
    cv.blob(cab, M)
    cv.blob(rect(5, 26, 7, 29) | rect(24, 26, 26, 29), K)
    cv.blob(cab, M)
    scr = rect(4, 11, 21, 24) - {(4, 11), (21, 11), (4, 24), (21, 24)}
    cv.blob(scr, T)
    cv.blob(rect(5, 12, 20, 23) - {(5, 12), (20, 12), (5, 23), (20, 23)}, T, N)
    for x, y in ((7, 14), (8, 14), (9, 14), (7, 15), (7, 16)):
        cv.set(x, y, W)
    cv.paint(rect(8, 15, 9, 15) | rect(10, 14, 11, 14), C)
    for ky in (13, 18):
        cv.blob(ellipse(25.5, ky + 1.5, 2.0, 2.0), D)
        cv.set(25, ky + 1, W)
    for gy in (22, 24):
        cv.line(23, gy, 27, gy, K)
    return cv


def draw_phone():
    cv = Canvas(32, 32, S)
    cv.pixmap([
        '................................',
        '................................',
        '................................',
        '.....kkkkkkkkkkkkkkkkkkkkkk.....',
        '....krrrrrrrrrrrrrrrrrrrrrrk....',
        '...krrwrrrrrrrrrrrrrrrrrrrrrk...',
        '...krrrrrkkkkkkkkkkkkkkkrrrrrk..',
        '...krrrrk...............krrrrk..',
        '....kkkk.................kkkk...',
    ])
    body = polygon([(7, 10), (25, 10), (29, 28), (3, 28)])
    cv.blob(body, R)
    cv.blob(rect(9, 9, 23, 11), R)
    for r in range(4):
        for col in range(3):
            x, y = 11 + col * 4, 13 + r * 4
            cv.blob(rect(x, y, x + 2, y + 2), W, K)
    cv.line(4, 27, 28, 27, M)
    cv.pixmap(['k', 'k', 'k'], 29, 14)
    return cv


def outline_of(pts):
    pts = set(pts)
    return {(x, y) for x, y in pts
            if not all((x + dx, y + dy) in pts
                       for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))}


def draw_handshake():
    cv = Canvas(32, 32, S)
    # Sleeves rise a little towards the clasp.
    cv.blob(polygon([(-1, 15), (8, 12), (9, 22), (-1, 26)]), B)
    cv.blob(polygon([(33, 15), (24, 12), (23, 22), (33, 26)]), R)
    cv.blob(polygon([(6, 12.5), (9.5, 11.5), (10.5, 22), (7, 23)]), W)
    cv.blob(polygon([(26, 12.5), (22.5, 11.5), (21.5, 22), (25, 23)]), W)
    # The left hand's fingers curl over the right hand; the right thumb
    # lies across the left knuckles.  Folds inside the clasp are olive so
    # only the silhouette is black.
    back = polygon([(9.5, 12), (15, 10.5), (17, 12), (17, 22), (10, 22.5)])
    palm = ellipse(19.5, 17.5, 4.5, 5.5)
    fingers = [capsule(14.0, fy, 21.0 - abs(fy - 17.0) * 0.6, fy + 0.8, 1.25)
               for fy in (13.3, 15.9, 18.5, 21.0)]
    thumb = capsule(22.5, 12.5, 12.5, 10.0, 1.6)
    parts = [palm, back] + fingers + [thumb]
    hands = set().union(*parts)
    cv.blob(hands, Y)
    edge = outline_of(hands)
    for part in parts[1:]:
        cv.paint(part - edge, Y)
        cv.paint(outline_of(part) - edge, O)
    return cv


def draw_tray():
    cv = Canvas(32, 32, S)
    # Arm and palm under the middle of the tray.
    cv.blob(polygon([(14, 31.9), (16, 24), (21, 24), (22, 31.9)]), K, K)
    cv.blob(rect(15, 24, 21, 25), W)
    cv.blob(ellipse(18, 22.5, 5.0, 2.2), Y)
    for fx in (12.5, 15.5, 20.5, 23.5):
        cv.blob(capsule(fx, 21.5, fx, 22.5, 1.2), Y)
    # Tray seen slightly from above.
    cv.blob(ellipse(16, 19.5, 14.5, 2.3), D)
    cv.paint({(x, 18) for x in range(5, 27)}, W)
    # Cloche with knob and steam.
    dome = ellipse(11, 19.0, 7.5, 7.5) - rect(0, 19, 31, 31)
    cv.blob(dome | rect(3, 18, 18, 18), W)
    for x, y in dome:
        if cv.get(x, y) == W and x + 0.5 - 11 > 3.0 and y > 13:
            cv.set(x, y, S)
    cv.line(6, 14, 8, 12, D)
    cv.blob(ellipse(11, 11, 1.6, 1.3), D)
    for sx in (7, 11, 15):
        for i, y in enumerate(range(3, 9)):
            cv.set(sx + (1 if i % 4 in (1, 2) else 0), y, W)
    # Wine glass.
    cv.blob(ellipse(24.5, 9.0, 3.0, 4.2) - rect(0, 0, 31, 5), W)
    for x, y in ellipse(24.5, 9.0, 2.0, 3.2):
        if y >= 9:
            cv.set(x, y, R)
    cv.line(24, 13, 24, 16, K)
    cv.blob(rect(22, 16, 26, 17), W)
    return cv


def draw_dog():
    cv = Canvas(32, 32, S)
    # Far legs first, in shade.
    cv.blob(capsule(9.0, 19.0, 6.5, 26.0, 1.3), D)
    cv.blob(capsule(20.5, 19.0, 23.5, 26.0, 1.3), D)
    cv.blob(capsule(7.5, 14.5, 3.5, 8.0, 1.1), W)  # tail up
    body = ellipse(14.5, 16.5, 8.5, 4.5)
    cv.blob(body, W)
    cv.blob(capsule(12.0, 19.0, 13.5, 26.0, 1.4), W)
    cv.blob(capsule(18.5, 19.0, 17.0, 26.0, 1.4), W)
    cv.blob(capsule(20.0, 15.0, 22.5, 10.5, 2.4), W)  # neck
    cv.blob(ellipse(24.0, 9.0, 3.6, 3.2), W)
    cv.blob(ellipse(27.5, 10.5, 2.8, 1.8), W)  # muzzle
    cv.blob(ellipse(22.0, 10.0, 1.8, 3.0), M)  # ear
    cv.paint({(29, 9), (30, 9), (30, 10)}, K)
    cv.set(25, 8, K)
    cv.paint(line_pts(19, 12, 22, 14), R)
    cv.blob(ellipse(13, 14.3, 3.5, 2.0) & body, M, None)
    return cv


def draw_table():
    cv = Canvas(32, 32, S)
    # (x, y, shirt, hair, side): people around a chequered table from above.
    people = [(12, 4.5, R, K, 'n'), (20, 4.5, B, M, 'n'),
              (12, 27.5, G, O, 's'), (20, 27.5, P, K, 's'),
              (4.0, 16, O, Y, 'w'), (28.0, 16, N, M, 'e')]
    for x, y, shirt, hair, side in people:
        if side in 'ns':
            cv.blob(ellipse(x, y, 4.3, 2.4), shirt)
        else:
            cv.blob(ellipse(x, y, 2.4, 4.3), shirt)
    cloth = rect(8, 8, 23, 23)
    cv.blob(cloth, R)
    for x, y in cloth:
        if 8 < x < 23 and 8 < y < 23 and ((x - 9) // 2 + (y - 9) // 2) % 2:
            cv.set(x, y, Y)
    for x, y, shirt, hair, side in people:
        off = {'n': (0, -0.6), 's': (0, 0.6), 'w': (-0.6, 0), 'e': (0.6, 0)}[side]
        cv.blob(ellipse(x + off[0], y + off[1], 2.3, 2.3), hair)
        # A white plate in front of each guest.
        px, py = {'n': (x, 10.5), 's': (x, 21.5), 'w': (10.5, y), 'e': (21.5, y)}[side]
        cv.blob(ellipse(px, py, 1.6, 1.6), W, D)
    return cv


def draw_smiley():
    cv = Canvas(32, 32, S)
    cv.blob(ellipse(16, 16, 13.2, 13.2), Y)
    cv.blob(ellipse(11.5, 12, 1.6, 2.6), K)
    cv.blob(ellipse(20.5, 12, 1.6, 2.6), K)
    for x, y in _box():
        dx, dy = x + 0.5 - 16, y + 0.5 - 12
        d = math.hypot(dx, dy)
        if 8.6 <= d <= 10.0 and dy > 4.0:
            cv.set(x, y, K)
    cv.paint({(8, 19), (23, 19)}, K)
    cv.paint({(10, 6), (11, 6), (9, 7)}, W)
    return cv


def draw_moon():
    cv = Canvas(32, 32, S)
    moon = ellipse(14, 15, 11, 11) - ellipse(20, 11.5, 9.5, 9.5)
    cv.blob(moon, Y)
    for sx, sy in ((24, 8), (27, 19)):
        cv.paint({(sx, sy), (sx - 1, sy), (sx + 1, sy), (sx, sy - 1), (sx, sy + 1)}, W)
    cv.paint({(19, 4), (28, 12)}, W)
    return cv


# ---------------------------------------------------------------- portrait

def render_portrait():
    return [[200] * 141 for _ in range(198)]


# ---------------------------------------------------------------- main

def rgba(cv, transparent=None):
    return [[PALETTE16[c] + ((0,) if c == transparent else (255,)) for c in row]
            for row in cv.px]


def main():
    clock, bg = draw_clock()
    write_bmp4('icon.bmp', clock)
    write_ico('icon.ico', clock, lambda x, y: clock.get(x, y) == bg)
    rows = [[(0, 0, 0, 0) if p[3] == 0 else p for p in r] for r in rgba(clock, bg)]
    write_png_rgba('icon.png', rows)
    big = [[p for p in r for _ in range(4)] for r in rows for _ in range(4)]
    write_png_rgba('icon-128.png', big)

    makers = [draw_tv, draw_handshake, draw_phone, draw_tray,
              draw_dog, draw_table, draw_smiley, draw_moon]
    for i, make in enumerate(makers, 1):
        cv = make()
        # Buttons key their transparency off the bottom-left pixel.
        assert cv.get(0, 31) == S, make.__name__
        write_bmp4('purpose%d.bmp' % i, cv)

    write_bmp8_grey('portrait.bmp', render_portrait())


if __name__ == '__main__':
    main()
