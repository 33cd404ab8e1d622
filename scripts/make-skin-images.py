#!/usr/bin/env python3
"""Draws the demo skin faces (src/res/demo/GUI/*.bmp) and the page icons
(src/res/icons/<id>.png).

Shapes are described as point tests in a 32-unit (icons) or pixel (faces)
space and sampled 4 x 4 per pixel for smooth edges. Run from anywhere:

    python3 scripts/make-skin-images.py
"""

import math
import os
import struct
import zlib

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SKIN_DIR = os.path.join(ROOT, "src", "res", "demo", "GUI")
ICON_DIR = os.path.join(ROOT, "src", "res", "icons")
SAMPLES = 4


# ---------------------------------------------------------------- file formats

def write_bmp(path, width, height, pixels):
    """24-bit uncompressed, bottom-up; pixels is a row-major list of (r, g, b)."""
    stride = (width * 3 + 3) & ~3
    body = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixels[y * width + x]
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        body += row
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(body), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + body)


def write_png(path, width, height, pixels):
    """8-bit RGBA; pixels is a row-major list of (r, g, b, a)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixels[y * width + x])

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


# ------------------------------------------------------------------ shapes

def rrect(x0, y0, x1, y1, r):
    def inside(x, y):
        if x < x0 or x > x1 or y < y0 or y > y1:
            return False
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    return inside


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, outer, inner, start=None, end=None):
    """Annulus, optionally limited to angles start..end (degrees, 0 = right, y down)."""
    def inside(x, y):
        d2 = (x - cx) ** 2 + (y - cy) ** 2
        if d2 > outer * outer or d2 < inner * inner:
            return False
        if start is None:
            return True
        a = math.degrees(math.atan2(y - cy, x - cx)) % 360
        s, e = start % 360, end % 360
        return s <= a <= e if s <= e else (a >= s or a <= e)
    return inside


def segment(x0, y0, x1, y1, width):
    """A stroke with round ends."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy or 1e-9
    half = width / 2.0

    def inside(x, y):
        t = max(0.0, min(1.0, ((x - x0) * dx + (y - y0) * dy) / length2))
        px, py = x0 + t * dx, y0 + t * dy
        return (x - px) ** 2 + (y - py) ** 2 <= half * half
    return inside


def polygon(points):
    def inside(x, y):
        hit = False
        j = len(points) - 1
        for i in range(len(points)):
            xi, yi = points[i]
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                hit = not hit
            j = i
        return hit
    return inside


def union(*shapes):
    return lambda x, y: any(s(x, y) for s in shapes)


def minus(shape, *holes):
    return lambda x, y: shape(x, y) and not any(h(x, y) for h in holes)


def gear(cx, cy, base, tip, hole, teeth, duty=0.5):
    def inside(x, y):
        d = math.hypot(x - cx, y - cy)
        if d < hole or d > tip:
            return False
        if d <= base:
            return True
        a = (math.atan2(y - cy, x - cx) / (2 * math.pi) * teeth) % 1.0
        # Teeth narrow slightly towards the tip.
        width = duty * (1.0 - 0.35 * (d - base) / (tip - base))
        return abs(a - 0.5) <= width / 2
    return inside


def coverage(shape, px, py):
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            if shape(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES):
                hits += 1
    return hits / float(SAMPLES * SAMPLES)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


# -------------------------------------------------------------- skin faces

FACE_W, FACE_H, FACE_R = 64, 24, 4.0
PAGE = (0xF3, 0xF3, 0xF3)   # what shows through the transparent corners

# name -> (top colour, bottom colour, edge colour, highlight under the top edge)
SKINS = {
    "GUI": {
        "Normal": ("#5E636B", "#2F3237", "#1C1E22", "#7C828C"),
        "Over": ("#707A87", "#3E4652", "#4DA3FF", "#95A0AE"),
        "Down": ("#46A2FF", "#1463C4", "#0B4592", "#8CC6FF"),
    },
    "CMS": {
        "Normal": ("#58616C", "#2C3239", "#1A1E23", "#78828E"),
        "Over": ("#6C7683", "#3B4450", "#FFAA44", "#919CAA"),
        "Down": ("#FFC061", "#F08A0C", "#B35F00", "#FFE0A8"),
    },
}


def face_pixels(top, bottom, edge, highlight):
    top, bottom, edge, highlight = (hex_rgb(c) for c in (top, bottom, edge, highlight))
    outer = rrect(0, 0, FACE_W, FACE_H, FACE_R)
    inner = rrect(1, 1, FACE_W - 1, FACE_H - 1, FACE_R - 1)
    shine = rrect(1, 1, FACE_W - 1, 2, FACE_R - 1)
    pixels = []
    for y in range(FACE_H):
        fill = mix(top, bottom, y / float(FACE_H - 1))
        for x in range(FACE_W):
            c_out = coverage(outer, x, y)
            c_in = coverage(inner, x, y)
            colour = mix(edge, fill, c_in)
            colour = mix(colour, highlight, coverage(shine, x, y) * 0.8)
            pixels.append(mix(PAGE, colour, c_out))
    return pixels


def mask_pixels():
    outer = rrect(0, 0, FACE_W, FACE_H, FACE_R)
    return [(0, 0, 0) if coverage(outer, x, y) >= 0.5 else (255, 255, 255)
            for y in range(FACE_H) for x in range(FACE_W)]


def make_skins():
    os.makedirs(SKIN_DIR, exist_ok=True)
    mask = mask_pixels()
    for prefix, states in SKINS.items():
        for state, colours in states.items():
            write_bmp(os.path.join(SKIN_DIR, "%s_%s.bmp" % (prefix, state)), FACE_W, FACE_H, face_pixels(*colours))
        write_bmp(os.path.join(SKIN_DIR, "%s_Mask.bmp" % prefix), FACE_W, FACE_H, mask)


# ------------------------------------------------------------------- icons

ICON = 32


def icon_camera():
    body = rrect(5, 10, 21, 23, 2.5)
    lens = polygon([(22, 14.5), (28, 10.5), (28, 22.5), (22, 18.5)])
    reels = union(circle(9.5, 8.5, 2.6), circle(16, 8.5, 2.6))
    return union(body, lens, minus(reels, rrect(5, 10, 21, 23, 2.5)))


def icon_user():
    head = circle(16, 11.5, 5)
    shoulders = minus(circle(16, 28, 10.5), lambda x, y: y > 26)
    return union(head, shoulders)


def icon_control():
    pill = rrect(5, 10, 27, 22, 6)
    slot = rrect(7.2, 12.2, 24.8, 19.8, 3.8)
    knob = circle(20.8, 16, 3.2)
    return union(minus(pill, slot), knob)


def icon_frame():
    strip = rrect(7, 5, 25, 27, 1.5)
    window = rrect(11.5, 8.5, 20.5, 23.5, 1)
    holes = [rrect(x, y, x + 2, y + 2, 0.4) for x in (8.2, 21.8) for y in (7, 11, 15, 19, 23)]
    dot = circle(16, 16, 2.6)
    return union(minus(strip, window, *holes), dot)


def icon_hdd():
    body = rrect(5, 8, 27, 24, 2.5)
    panel = rrect(7.5, 16.5, 24.5, 21.5, 1)
    led = circle(21.5, 19, 1.3)
    line = rrect(9.5, 18.4, 16.5, 19.6, 0.5)
    return union(minus(body, panel), led, line)


def icon_log():
    page = polygon([(8, 5), (19.5, 5), (25, 10.5), (25, 27), (8, 27)])
    fold = polygon([(19.5, 5), (19.5, 10.5), (25, 10.5)])
    fold_gap = segment(19.5, 5, 25, 10.5, 1.6)
    lines = [rrect(11, y, 22, y + 1.6, 0.6) for y in (13.5, 17.5, 21.5)]
    short = rrect(11, 9.5, 17, 11.1, 0.6)
    return union(minus(page, fold_gap, *lines, short), minus(fold, fold_gap))


def icon_motion():
    ball = circle(20, 16, 6)
    trails = [segment(4, 16, 11, 16, 2.2), segment(6.5, 11, 12.5, 11, 2.2), segment(6.5, 21, 12.5, 21, 2.2)]
    return union(ball, *trails)


def icon_schedule():
    body = rrect(5.5, 8, 26.5, 26.5, 2.5)
    sheet = rrect(7.5, 13.5, 24.5, 24.5, 1)
    cells = [rrect(x, y, x + 3, y + 2.6, 0.5) for x in (9.3, 14.5, 19.7) for y in (15.3, 19.9)]
    rings = [segment(x, 5, x, 10, 2.4) for x in (11, 21)]
    ring_gaps = [rrect(x - 2.4, 8, x + 2.4, 10.6, 0) for x in (11, 21)]
    return union(minus(body, sheet, *ring_gaps), *cells, *rings)


def icon_sensor():
    dot = circle(16, 16, 3)
    waves = []
    for outer, inner in ((8.2, 6.2), (12.6, 10.6)):
        waves.append(ring(16, 16, outer, inner, -45, 45))
        waves.append(ring(16, 16, outer, inner, 135, 225))
    return union(dot, *waves)


def icon_info():
    disc = circle(16, 16, 11)
    dot = circle(16, 10, 1.9)
    bar = rrect(14.3, 13.5, 17.7, 23, 1)
    return minus(disc, dot, bar)


def icon_system():
    return gear(16, 16, 8, 11.5, 3.6, 8)


def icon_network():
    boxes = [rrect(12, 4.5, 20, 11, 1.2), rrect(4, 21, 12, 27.5, 1.2), rrect(20, 21, 28, 27.5, 1.2)]
    links = [segment(16, 11, 16, 16, 2), segment(8, 16, 24, 16, 2),
             segment(8, 16, 8, 21, 2), segment(24, 16, 24, 21, 2)]
    return union(*boxes, *links)


# id -> (glyph, tile colour)
ICONS = {
    4026: (icon_camera, "#2F80ED"),
    4027: (icon_user, "#27AE60"),
    4028: (icon_control, "#F2994A"),
    4029: (icon_frame, "#EB5757"),
    4030: (icon_hdd, "#607D8B"),
    4031: (icon_log, "#8D6E63"),
    4032: (icon_motion, "#9B51E0"),
    4033: (icon_schedule, "#16A2B8"),
    4034: (icon_sensor, "#E84393"),
    4036: (icon_info, "#3F51B5"),
    4039: (icon_system, "#4F5B66"),
    4366: (icon_network, "#00897B"),
}


def icon_pixels(glyph, colour):
    base = hex_rgb(colour)
    light = mix(base, (255, 255, 255), 0.18)
    dark = mix(base, (0, 0, 0), 0.16)
    tile = rrect(0.5, 0.5, ICON - 0.5, ICON - 0.5, 6.5)
    pixels = []
    for y in range(ICON):
        fill = mix(light, dark, y / float(ICON - 1))
        for x in range(ICON):
            alpha = coverage(tile, x, y)
            colour = mix(fill, (255, 255, 255), coverage(glyph, x, y))
            pixels.append(colour + (int(round(alpha * 255)),))
    return pixels


def make_icons():
    os.makedirs(ICON_DIR, exist_ok=True)
    for icon_id, (glyph, colour) in ICONS.items():
        write_png(os.path.join(ICON_DIR, "%d.png" % icon_id), ICON, ICON, icon_pixels(glyph(), colour))


if __name__ == "__main__":
    make_skins()
    make_icons()
