"""The program's icon: a monitor's woofer on the speaker's dark body, crossed by the gold curve of
a room's low end. Drawn at every size the desktops ask for, so small sizes stay crisp instead of
being shrunk from a large picture."""
import math
import struct

import cairo

from common import GOLD, GOLD_LIGHT, rgb, rounded_rect, fill, stroke, new_surface

# Sizes of the freedesktop hicolor theme and of a macOS iconset (1024 is 512@2x).
PNG_SIZES = [16, 24, 32, 48, 64, 128, 256, 512, 1024]
# What Windows picks from for title bars, the taskbar, Explorer and the Start menu.
ICO_SIZES = [16, 24, 32, 48, 64, 128, 256]


def _response(t):
    """A room's low end across the icon, t in [0, 1]: a mode's peak, then a dip, then level."""
    peak = 0.17 * math.exp(-((t - 0.36) / 0.11) ** 2)
    dip = -0.11 * math.exp(-((t - 0.66) / 0.08) ** 2)
    return peak + dip


def icon(size):
    s, ctx = new_surface(size, size)
    ctx.scale(size, size)
    small = size <= 24
    px = 1.0 / size  # one pixel in the unit square

    # body: the speaker's charcoal front, rounded like a desktop tile
    inset = 0.5 * px if small else 0.035
    rounded_rect(ctx, inset, inset, 1 - 2 * inset, 1 - 2 * inset, 0.2)
    g = cairo.LinearGradient(0, 0, 1, 1)
    g.add_color_stop_rgba(0, *rgb(0x4A4A4A))
    g.add_color_stop_rgba(1, *rgb(0x262626))
    ctx.set_source(g)
    ctx.fill_preserve()
    stroke(ctx, rgb(0x1A1A1A), max(px, 0.012))

    # woofer
    cx, cy, r = 0.5, 0.44, 0.31
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    fill(ctx, rgb(0x161616), preserve=True)
    stroke(ctx, rgb(0x808080), max(px, 0.02))
    if not small:
        ctx.arc(cx, cy, r * 0.8, 0, 2 * math.pi)
        cone = cairo.RadialGradient(cx - r * 0.25, cy - r * 0.25, 0.01, cx, cy, r * 0.8)
        cone.add_color_stop_rgba(0, *rgb(0x707070))
        cone.add_color_stop_rgba(1, *rgb(0x2A2A2A))
        ctx.set_source(cone)
        ctx.fill()
    ctx.arc(cx, cy, r * (0.3 if not small else 0.36), 0, 2 * math.pi)
    fill(ctx, rgb(0x9A9A9A))

    # the room's curve, with a dark halo so it reads over the cone
    x0, x1, base = 0.12, 0.88, 0.78
    steps = 64
    ctx.move_to(x0, base - _response(0.0))
    for i in range(1, steps + 1):
        t = i / float(steps)
        ctx.line_to(x0 + (x1 - x0) * t, base - _response(t))
    width = max(1.6 * px, 0.05)
    path = ctx.copy_path()
    stroke(ctx, rgb(0x1A1A1A, 0.85), width + max(1.5 * px, 0.035))
    ctx.append_path(path)
    stroke(ctx, GOLD if not small else GOLD_LIGHT, width)
    return s


def ico(pngs):
    """A Windows .ico holding each size as PNG data (what Windows reads since Vista).

    pngs: list of (size, png bytes), smallest first."""
    header = struct.pack("<HHH", 0, 1, len(pngs))
    offset = len(header) + 16 * len(pngs)
    entries, blobs = b"", b""
    for size, data in pngs:
        dim = 0 if size >= 256 else size  # 0 means 256 in an icon directory
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(data), offset + len(blobs))
        blobs += data
    return header + entries + blobs
