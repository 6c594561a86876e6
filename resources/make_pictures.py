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
    for bx in (6.5, 24.5):
        cv.blob(ellipse(bx, 7.5, 5.2, 5.0), C)
    cv.paint({(3, 2), (2, 1), (27, 2), (28, 1)}, K)  # bell studs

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


# The same clock as shapes in the 32-pixel drawing's units, for the sizes it is not drawn at
# pixel by pixel: each is rendered at its own size, so its edges are sharp there, not a
# blow-up of the 32 pixels. Painted in order; each shape is (kind, geometry, colour).
# Kinds: 'disc' (cx, cy, rx, ry), 'bar' (x0, y0, x1, y1, half width), 'crescent' (the case's
# shaded lower right: cx, cy, inner radius, outer radius).
CLOCK_CENTRE = (16.0, 17.5)


def clock_shapes(outline):
    """The clock's shapes; `outline` is the black edge's width in drawing units."""
    cx, cy = CLOCK_CENTRE
    black, cyan, teal, white, grey, magenta = (PALETTE16[i] for i in (K, C, T, W, D, F))
    out = []

    def ringed(kind, geo, fill):
        # A black shape `outline` larger, then the fill: a ring of even width all round.
        if kind == 'disc':
            x, y, rx, ry = geo
            out.append(('disc', (x, y, rx + outline, ry + outline), black))
        else:
            x0, y0, x1, y1, r = geo
            out.append(('bar', (x0, y0, x1, y1, r + outline), black))
        out.append((kind, geo, fill))

    out.append(('bar', (9.8, 26.5, 7.0, 29.8, 1.4), black))  # feet
    out.append(('bar', (22.2, 26.5, 25.0, 29.8, 1.4), black))
    out.append(('bar', (16.0, 2.0, 16.0, 6.0, 0.6), black))  # the hammer's stem and knob
    out.append(('disc', (16.0, 1.9, 2.0, 1.4), black))
    for bx in (7.0, 25.0):
        ringed('disc', (bx, 7.5, 5.0 - outline, 4.8 - outline), cyan)
    out.append(('bar', (2.8, 1.8, 3.8, 2.8, 0.7), black))  # the bells' studs
    out.append(('bar', (29.2, 1.8, 28.2, 2.8, 0.7), black))
    ringed('disc', (cx, cy, 12.2 - outline, 12.2 - outline), cyan)
    out.append(('crescent', (cx, cy, 9.8, 12.2 - outline), teal))
    ringed('disc', (cx, cy, 9.4 - outline, 9.4 - outline), white)
    for h in range(12):
        a = h * math.pi / 6
        sx, sy = math.sin(a), -math.cos(a)
        if h % 3 == 0:
            out.append(('bar', (cx + sx * 6.4, cy + sy * 6.4, cx + sx * 7.7, cy + sy * 7.7,
                                0.6), black))
        else:
            out.append(('disc', (cx + sx * 7.3, cy + sy * 7.3, 0.5, 0.5), grey))

    def hand(angle_deg, length, half_width, colour):
        a = math.radians(angle_deg)
        out.append(('bar', (cx, cy, cx + math.sin(a) * length, cy - math.cos(a) * length,
                            half_width), colour))

    hand(300, 4.8, 0.9, black)  # hour hand at ten
    hand(60, 7.0, 0.55, black)  # minute hand at two
    hand(205, 7.2, 0.3, magenta)  # second hand
    out.append(('disc', (cx, cy, 0.8, 0.8), magenta))
    return out


def _covers(kind, geo, x, y):
    if kind == 'disc':
        gx, gy, rx, ry = geo
        return ((x - gx) / rx) ** 2 + ((y - gy) / ry) ** 2 <= 1.0
    if kind == 'bar':
        x0, y0, x1, y1, r = geo
        dx, dy = x1 - x0, y1 - y0
        ll = dx * dx + dy * dy
        t = 0.0 if ll == 0 else max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / ll))
        return (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2 <= r * r
    gx, gy, r0, r1 = geo
    d = math.hypot(x - gx, y - gy)
    return r0 < d <= r1 and (x - gx) + (y - gy) > 6.5


def _extent(kind, geo):
    if kind == 'disc':
        gx, gy, rx, ry = geo
        return gx - rx, gy - ry, gx + rx, gy + ry
    if kind == 'bar':
        x0, y0, x1, y1, r = geo
        return min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r
    gx, gy, _, r1 = geo
    return gx - r1, gy - r1, gx + r1, gy + r1


def render_clock(size, ss=4):
    """The shapes at `size` pixels, each pixel the mean of ss x ss samples (alpha-weighted)."""
    scale = size / 32.0
    # The black edge about one and a half pixels wide at 64, a little finer at the larger sizes.
    shapes = clock_shapes(max(1.0, 1.5 * 32.0 / size * (size / 64.0) ** 0.6))
    n = size * ss
    samples = [[None] * n for _ in range(n)]
    for kind, geo, colour in shapes:
        x0, y0, x1, y1 = _extent(kind, geo)
        for j in range(max(0, int(y0 * scale * ss)), min(n, int(y1 * scale * ss) + 2)):
            y = (j + 0.5) / (scale * ss)
            row = samples[j]
            for i in range(max(0, int(x0 * scale * ss)), min(n, int(x1 * scale * ss) + 2)):
                if _covers(kind, geo, (i + 0.5) / (scale * ss), y):
                    row[i] = colour
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            got = [samples[py * ss + b][px * ss + a] for b in range(ss) for a in range(ss)]
            got = [c for c in got if c is not None]
            if not got:
                row.append((0, 0, 0, 0))
                continue
            rgb = tuple((sum(c[i] for c in got) + len(got) // 2) // len(got) for i in range(3))
            row.append(rgb + ((len(got) * 255 + ss * ss // 2) // (ss * ss),))
        rows.append(row)
    return rows


def clock_svg():
    """The shapes as a scalable picture, for the icon theme's scalable folder."""
    def colour(c):
        return '#%02x%02x%02x' % c

    def num(v):
        return ('%.3f' % v).rstrip('0').rstrip('.')

    parts = []
    for kind, geo, c in clock_shapes(1.0):
        if kind == 'disc':
            x, y, rx, ry = geo
            parts.append('<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"/>'
                         % (num(x), num(y), num(rx), num(ry), colour(c)))
        elif kind == 'bar':
            x0, y0, x1, y1, r = geo
            parts.append('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" '
                         'stroke-linecap="round"/>'
                         % (num(x0), num(y0), num(x1), num(y1), colour(c), num(2 * r)))
        else:
            x, y, r0, r1 = geo
            # The ring between the radii, where x + y lies beyond the case's middle by 6.5.
            ring = ('M%s %sa%s %s 0 1 0 %s 0a%s %s 0 1 0 %s 0zM%s %sa%s %s 0 1 0 %s 0a%s %s 0 1 0 %s 0z'
                    % (num(x - r1), num(y), num(r1), num(r1), num(2 * r1), num(r1), num(r1),
                       num(-2 * r1), num(x - r0), num(y), num(r0), num(r0), num(2 * r0),
                       num(r0), num(r0), num(-2 * r0)))
            d = 6.5
            parts.append('<clipPath id="shade"><polygon points="%s,%s %s,%s %s,%s"/></clipPath>'
                         % (num(x + d - 40), num(y + 40), num(x + d + 40), num(y - 40),
                            num(x + 40), num(y + 40)))
            parts.append('<path d="%s" fill="%s" fill-rule="evenodd" clip-path="url(#shade)"/>'
                         % (ring, colour(c)))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" '
            'viewBox="0 0 32 32">\n' + ''.join('  %s\n' % p for p in parts) + '</svg>\n')


# Drawn pixel by pixel as the 32-pixel one is, with less in it: at 16 pixels the hour marks and
# the second hand would only blur the dial, so two hands at a right angle alone tell the time.
ICON16 = [
    '...k...kk...k...',
    '.kkckk.kk.kkckk.',
    'kcccckkkkkkcccck',
    'kcckkcccccckkcck',
    'kckkckkkkkkckkck',
    '.kkckkwwwwkkckk.',
    '.kcckwwkwwwkcck.',
    '.kckwwwkwwwwkck.',
    '.kckwwwkkkwwkck.',
    '.kckwwwwwwwwktk.',
    '.kcckwwwwwwkctk.',
    '..kckkwwwwkktk..',
    '..kkckkkkkktkk..',
    '..kkkccccttkkk..',
    '..kk.kkkkkk.kk..',
    '..k..........k..',
]


def draw_clock16():
    cv = Canvas(16, 16, S)
    cv.pixmap(ICON16)
    return cv


# ---------------------------------------------------------------- buttons

def draw_tv():
    cv = Canvas(32, 32, S)
    cv.line(15, 8, 9, 2, K)
    cv.line(16, 8, 23, 1, K)
    cv.paint(rect(8, 1, 9, 2) | rect(23, 0, 24, 1), R)
    cv.blob(ellipse(15.5, 9.5, 3.0, 2.2), D)
    cab = rect(2, 9, 29, 26) - {(2, 9), (29, 9), (2, 26), (29, 26)}
    cv.blob(rect(5, 26, 7, 29) | rect(24, 26, 26, 29), K)  # legs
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
            x, y = 11 + col * 4, 13 + r * 3
            cv.paint(rect(x, y, x + 1, y + 1), W)
            cv.paint({(x + 2, y + 1), (x + 1, y + 2), (x + 2, y + 2)}, K)
    cv.line(4, 27, 28, 27, M)
    return cv


def draw_handshake():
    # Too small for geometry: the yellow hand's fingers wrap the white
    # hand, whose thumb lies across the top.
    cv = Canvas(32, 32, S)
    cv.pixmap([
        '.............kkkkkkkk...........',
        '............kwwwwwwwwkk.........',
        '...........kwwwwwwdwwwwk........',
        '........kkkwwwwwwwdwwwwwk.......',
        'kkkkkkkkyykkkkkwwwwwwwwwkkkkkkkk',
        'bbbbbnnkyyyyyyyyyyyykwwdkmmrrrrr',
        'bbbbbnnkyyyoyyyyyyyyykwwkmmrrrrr',
        'bbbbbnnkyyyyykkkkkkkkwwwkmmrrrrr',
        'bbbbbnnkyyyyyyyyyyyyykwdkmmrrrrr',
        'bbbbbnnkyyyoyyyyyyyyyykwkmmrrrrr',
        'bbbbbnnkyyyyykkkkkkkkkwwkmmrrrrr',
        'bbbbbnnkyyyyyyyyyyyyykwdkmmrrrrr',
        'bbbbbnnkyyyoyyyyyyyyyykwkmmrrrrr',
        'bbbbbnnkyyyyykkkkkkkkkwwkmmrrrrr',
        'bbbbbnnkyyyyyyyyyyykwwwwkmmrrrrr',
        'kkkkkkkkyyyyyyyyyyyykwwwkkkkkkkk',
        '........kkkkkkkkkkkkkwww........',
        '..............kkkkkkkkkk........',
    ], 0, 8)
    return cv


def draw_tray():
    cv = Canvas(32, 32, S)
    # Waiter's hand under the middle of the tray, arm going down.
    cv.pixmap([
        '.kyyyyyyyyyyyyk.....',
        'kyykyykyykyyyyyk....',
        '.kkkkkkkkkyyyyyk....',
        '..........kyyyyk....',
        '..........kwwwwwk...',
        '...........kwwwwwk..',
        '...........kkkkkkkk.',
        '............kkkkkkkk',
        '.............kkkkkkk',
        '..............kkkkkk',
    ], 9, 22)
    # Tray seen slightly from above.
    cv.blob(ellipse(16, 19.5, 14.5, 2.3), D)
    cv.paint({(x, 18) for x in range(5, 27)}, W)
    # Cloche with its knob, steaming.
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
    # Glass of red wine.
    cv.blob(ellipse(24.5, 9.0, 3.0, 4.2) - rect(0, 0, 31, 5), W)
    for x, y in ellipse(24.5, 9.0, 2.0, 3.2):
        if y >= 9:
            cv.set(x, y, R)
    cv.line(24, 13, 24, 16, K)
    cv.blob(rect(22, 16, 26, 17), W)
    return cv


def draw_dog():
    # White dog with a brown ear and saddle, walking right: near legs
    # white, far legs shaded grey, each pair spread mid-stride.
    cv = Canvas(32, 32, S)
    cv.pixmap([
        '.....................kkkk.......',
        '..kkk...............kwwwwk......',
        '..kwk..............kmmwwwwkkkk..',
        '..kwk.............kmmmkwkwwwwkk.',
        '..kwk.............kmmmkwwwwwwkk.',
        '...kwk............kmmmkwwwwwwwk.',
        '...kwk............kmmmkwwwkkkk..',
        '....kwk.kkkkkkkkkkkmmmkwwwkrrk..',
        '....kwwkwwmmmmmmwwkmmkwwwwkkk...',
        '.....kwwwmmmmmmmmwwkkwwwwk......',
        '.....kwwwwmmmmmmwwwrrrrrrk......',
        '.....kwwwwwwwwwwwwwwwwwwwk......',
        '.....kwwwwwwwwwwwwwwwwwwk.......',
        '.....kwwwwwwwwwwwwwwwwwwk.......',
        '......kwwwwwwwwwwwwwwwwk........',
        '......kwwwwwwwwwwwwwwwk.........',
        '.......kwwkkkkkkkkkkwwk.........',
        '......kwwkkddk..kddkwwk.........',
        '......kwwkkddk..kddkkwwk........',
        '.....kwwk..kddk.kddkkwwk........',
        '.....kwwwk.kdddkdddk.kwwwk......',
        '.....kkkkk.kkkkkkkkk.kkkkk......',
    ], 0, 5)
    return cv


# A seated guest seen from above, facing down the page: head, shoulders,
# forearms and hands resting forward.  H = hair, S = shirt.
GUEST = [
    '..kkkkk..',
    '.kHHHHHk.',
    'kSkHHHkSk',
    'kSSkkkSSk',
    'kSSSSSSSk',
    '.kSk.kSk.',
    '.kyk.kyk.',
    '..k...k..',
]


def turned(rows, quarter_turns):
    for _ in range(quarter_turns % 4):
        rows = [''.join(r[i] for r in reversed(rows)) for i in range(len(rows[0]))]
    return rows


def draw_table():
    cv = Canvas(32, 32, S)
    cloth = rect(8, 8, 23, 23)
    cv.blob(cloth, R)
    for x, y in cloth:
        if 8 < x < 23 and 8 < y < 23 and ((x - 9) // 2 + (y - 9) // 2) % 2:
            cv.set(x, y, Y)
    # (left, top, quarter turns, hair, shirt)
    guests = [(6, 2, 0, 'k', 'b'), (17, 2, 0, 'm', 'g'),
              (6, 22, 2, 'o', 'p'), (17, 22, 2, 'k', 't'),
              (1, 11, 3, 'y', 'n'), (23, 11, 1, 'm', 'f')]
    for gx, gy, turns, hair, shirt in guests:
        rows = [r.replace('H', hair).replace('S', shirt) for r in turned(GUEST, turns)]
        cv.pixmap(rows, gx, gy)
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

# Head-and-shoulders of a smiling girl with a dark bob, lit from the upper
# left, against a pale wall.  Every layer is a function of the point, so
# supersampling gives soft, anti-aliased edges without any image library.

PW, PH = 141, 198
FACE_X, FACE_Y, FACE_RX, FACE_RY = 70.0, 88.0, 29.5, 37.5
HAIR_X, HAIR_Y, HAIR_RX, HAIR_RY = 70.0, 81.0, 41.0, 50.0
LIGHT = (-0.45, -0.55, 0.70)


def _smooth(e0, e1, v):
    t = max(0.0, min(1.0, (v - e0) / (e1 - e0)))
    return t * t * (3 - 2 * t)


def _face_half_width(y):
    ny = (y - FACE_Y) / FACE_RY
    if abs(ny) >= 1:
        return 0.0
    narrow = 1 - 0.24 * ny * ny if ny > 0 else 1.0  # egg shape: slimmer chin
    return FACE_RX * narrow * math.sqrt(1 - ny * ny)


def _lambert(nx, ny):
    nz = math.sqrt(max(0.0, 1 - nx * nx - ny * ny))
    lx, ly, lz = LIGHT
    n = math.sqrt(lx * lx + ly * ly + lz * lz)
    return max(0.0, (nx * lx + ny * ly + nz * lz) / n)


def _fringe_y(x):
    # Scalloped strands, swept slightly higher on the left.
    return 67 + 0.06 * (x - 70) - 2.6 * abs(math.sin((x - 70) / 4.2))


def _in_hair_outline(x, y):
    dx, dy = (x - HAIR_X) / HAIR_RX, (y - HAIR_Y) / HAIR_RY
    a = math.atan2(dx, dy)
    r = 1 + 0.012 * math.sin(a * 9) + 0.006 * math.sin(a * 23)  # not a helmet
    bottom = 126 - 0.0025 * (x - 70) ** 2 + 1.2 * math.sin(x / 2.7)
    return dx * dx + dy * dy <= r * r and y < bottom


def _hair(x, y):
    dx, dy = (x - HAIR_X) / HAIR_RX, (y - HAIR_Y) / HAIR_RY
    # Strands fan out from the crown.
    a = math.atan2(x - HAIR_X, y - 32.0)
    v = 42 + 6 * math.sin(a * 44) + 4 * math.sin(a * 101 + 1.3) + 3 * math.sin(a * 173 + y / 9.0)
    # Sheen on the crown, strongest towards the light.
    r = math.sqrt(dx * dx + dy * dy)
    sheen = math.exp(-((r - 0.72) / 0.09) ** 2) * _smooth(0.25, -0.6, dy) * _smooth(0.6, -0.4, dx)
    v += 55 * sheen
    v -= 18 * _smooth(0.6, 1.0, r)
    return v


def _skin(x, y):
    nx = (x - FACE_X) / (FACE_RX * 1.05)
    ny = (y - FACE_Y) / (FACE_RY * 1.15)
    v = 120 + 115 * _lambert(nx, ny)
    # Raised cheeks of the smile catch a little more light.
    for cx in (54.0, 86.0):
        d2 = ((x - cx) / 8.0) ** 2 + ((y - 101) / 6.0) ** 2
        v += 8 * math.exp(-d2)
    return v


def _eye(x, y, ex, ey, v):
    half_w, top_h, bot_h = 7.2, 4.0, 2.2
    dx = x - ex
    if abs(dx) > half_w + 1.5:
        return v
    t = dx / half_w
    k = max(0.0, 1 - t * t)
    side = 1 if ex > FACE_X else -1
    top = ey - top_h * k - 0.6 * t * side  # outer corner lifted a little
    bot = ey + bot_h * k - 0.3 * t * side
    # Upper lid line with a short flick of lashes at the outer corner.
    lid = abs(y - top) < 1.1 and abs(t) <= 1.05
    out = dx * side
    flick = (half_w - 1 < out < half_w + 2.5
             and abs(y - (top - 0.9 * (out - half_w + 1))) < 0.8)
    if lid or flick:
        return 28
    if top < y < bot and abs(t) < 1:
        ix, iy = ex - 0.3 * side, ey - 0.6  # both look a touch inwards
        d = math.hypot(x - ix, y - iy)
        if math.hypot(x - (ix - 1.2), y - (iy - 1.3)) < 0.9:
            return 250
        if d < 1.7:
            return 18
        if d < 3.8:
            return 62 + 10 * (d - 1.7)
        return 228
    # Soft smile crease under the eye.
    if bot + 1.0 < y < bot + 3.0 and abs(t) < 0.8:
        return v - 10
    return v


def _brow(x, y, bx, by, v):
    side = 1 if bx > FACE_X else -1
    t = (x - bx) / 8.5
    if abs(t) > 1:
        return v
    arc = by - 2.6 * (1 - t * t)  # gentle arch
    thick = 1.5 * (1 - 0.55 * (t * side if t * side > 0 else 0))
    if abs(y - arc) < thick:
        return 52
    return v


def _mouth(x, y, v):
    mx, my, w = 70.0, 113.5, 11.0
    t = (x - mx) / w
    if abs(t) > 1.15:
        return v
    top = my - 1.2 - 2.0 * t * t + 1.0 * (1 - t * t)
    bot = my + 4.6 * (1 - t * t) - 2.6 * t * t
    if abs(t) <= 1 and top < y < bot:
        if y < top + 2.2 and abs(t) < 0.75:
            return 232 - 8 * abs(t)  # upper teeth
        return 58
    # Lips and corners.
    if abs(t) <= 1 and bot <= y < bot + 2.6 * (1 - t * t) + 0.4:
        return v - 38
    if abs(t) <= 0.95 and top - 1.8 * (1 - t * t) - 0.3 < y <= top:
        return v - 30
    if 1.0 < abs(t) < 1.15 and abs(y - (my - 2.6 - 1.5 * (abs(t) - 1))) < 1.0:
        return v - 40
    return v


def _portrait_point(x, y):
    # Wall: pale, lighter towards the top left, with the head's soft shadow.
    v = 226 + 12 * (1 - y / PH) - 10 * ((x - 30) / 110) ** 2
    sd = ((x - 86) / 50.0) ** 2 + ((y - 96) / 60.0) ** 2
    v -= 16 * (1 - _smooth(0.7, 1.3, sd))

    # Shoulders in a mid-grey jumper, with a white round collar.
    sx, sy = (x - 70) / 92.0, (y - 206) / 66.0
    if sx * sx + sy * sy <= 1:
        v = 118 + 50 * _lambert(sx * 0.9, sy * 0.9) - 30 * _smooth(0.7, 1.0, abs(sx))
        # Folds falling from the shoulders.
        v -= 10 * math.exp(-((x - 42) / 4.0) ** 2) * _smooth(160, 190, y)
        v -= 10 * math.exp(-((x - 100) / 4.0) ** 2) * _smooth(160, 190, y)
    neck_in = ((x - 70) / 19.0) ** 2 + ((y - 143) / 10.0) ** 2
    # Neck.
    neck_w = 14.5 + 0.10 * max(0.0, y - 126)
    if abs(x - 70) < neck_w and 100 < y < 160 and (y < 143 or neck_in <= 1):
        v = 150 + 45 * _lambert((x - 70) / 30.0, 0.1)
        v -= 55 * (1 - _smooth(118, 136, y))  # shadow under the chin
    if 1 < neck_in <= 1.5 and sx * sx + sy * sy <= 1.05 and y > 134:
        v = 222 - 25 * _smooth(1.25, 1.45, neck_in) + 10 * _lambert((x - 70) / 30.0, -0.2)

    # Hair behind the head.
    inside_hair = _in_hair_outline(x, y)
    if inside_hair:
        v = _hair(x, y) - 10

    # Face.
    hw = _face_half_width(y)
    if abs(x - FACE_X) < hw:
        v = _skin(x, y)
        edge = abs(x - FACE_X) / hw
        v -= 25 * _smooth(0.82, 1.0, edge)
        v = _brow(x, y, 56.0, 75.5, v)
        v = _brow(x, y, 84.0, 75.5, v)
        v = _eye(x, y, 56.5, 87.0, v)
        v = _eye(x, y, 83.5, 87.0, v)
        # Nose: shadowed right side, soft tip, two nostrils.
        v -= 22 * math.exp(-((x - 74.5) / 2.0) ** 2) * _smooth(86, 96, y) * (1 - _smooth(102, 106, y))
        v += 10 * math.exp(-(((x - 69) / 3.0) ** 2 + ((y - 101) / 2.5) ** 2))
        for nx in (65.5, 74.5):
            if ((x - nx) / 2.2) ** 2 + ((y - 105) / 1.2) ** 2 <= 1:
                v -= 60
        v -= 16 * math.exp(-(((x - 70) / 6.0) ** 2 + ((y - 107.5) / 1.2) ** 2))
        # Smile lines from the nose wings to the mouth corners.
        for side in (-1, 1):
            d = math.hypot(x - (70 + side * 4.0), y - 100) - 12.0
            if abs(d) < 0.9 and 103 < y < 114 and (x - 70) * side > 9:
                v -= 14
        v = _mouth(x, y, v)

    # Fringe and the side locks that frame the face.
    lock = 25.5 + 0.04 * (y - 70) - 3.5 * _smooth(104, 124, y) + 0.6 * math.sin(y / 3.1)
    if inside_hair and (y < _fringe_y(x) or abs(x - 70) > lock):
        v = _hair(x, y)
    elif abs(x - FACE_X) < hw and y < _fringe_y(x) + 6:
        v -= 30 * (1 - _smooth(0, 6, y - _fringe_y(x)))  # fringe's shadow
    return v


def render_portrait():
    ss = 3
    offs = [(i + 0.5) / ss for i in range(ss)]
    rows = []
    for py in range(PH):
        row = []
        for px in range(PW):
            total = 0.0
            for oy in offs:
                for ox in offs:
                    total += _portrait_point(px + ox, py + oy)
            row.append(max(0, min(255, int(round(total / (ss * ss))))))
        rows.append(row)
    return rows


# ---------------------------------------------------------------- main

def rgba(cv, transparent=None):
    return [[PALETTE16[c] + ((0,) if c == transparent else (255,)) for c in row]
            for row in cv.px]


def clear(rows):
    """Transparent pixels all of one value, whatever colour they were drawn in."""
    return [[(0, 0, 0, 0) if p[3] == 0 else p for p in r] for r in rows]


def main():
    clock, bg = draw_clock()
    rows = clear(rgba(clock, bg))
    write_png_rgba('icon.png', rows)
    # The other sizes of the desktop's icon theme, each drawn at its own size.
    write_png_rgba('icon-16.png', clear(rgba(draw_clock16(), S)))
    for size in (48, 64, 128, 256):
        write_png_rgba('icon-%d.png' % size, render_clock(size))
    write('icon.svg', clock_svg().encode())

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
