"""Shared look: colours, the font, text layout and a few drawing primitives."""
import math
import re

import cairo

FONT = "DejaVu Sans"
PRODUCT = "VESSIK Quarvel"
VERSION = "v.1.0.36"


def rgb(hexval, a=1.0):
    return ((hexval >> 16) / 255.0, ((hexval >> 8) & 255) / 255.0, (hexval & 255) / 255.0, a)


GOLD = rgb(0xB8955B)
GOLD_DARK = rgb(0x8A6B3A)
GOLD_LIGHT = rgb(0xD8C29A)
GOLD_PALE = rgb(0xF6F0E5)
GOLD_TINT = rgb(0xFBF8F2)
TEXT = rgb(0x3A3A3A)
TEXT_SOFT = rgb(0x5E5E5E)
TEXT_FAINT = rgb(0x8C8C8C)
RULE = rgb(0xDDDBD6)
GRID = rgb(0xE6E3DD)
GRID_MAJOR = rgb(0xC9C5BD)
PLOT_BG = rgb(0xFCFBF8)
WHITE = rgb(0xFFFFFF)
CURVE_BLUE = rgb(0x0000FF, 0.9)
CURVE_CRIMSON = rgb(0xD4145A, 0.9)
CURVE_GREY = rgb(0x555555, 0.9)
CURVE_GREEN = rgb(0x1A9A48, 0.9)
LINE_ART = rgb(0x4A4A4A)


def new_surface(w, h):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    ctx = cairo.Context(s)
    fo = cairo.FontOptions()
    # Unhinted grey antialiasing: the same glyph shapes at every size and position.
    fo.set_antialias(cairo.ANTIALIAS_GRAY)
    fo.set_hint_style(cairo.HINT_STYLE_NONE)
    fo.set_hint_metrics(cairo.HINT_METRICS_OFF)
    ctx.set_font_options(fo)
    return s, ctx


def set_colour(ctx, c):
    ctx.set_source_rgba(*c)


def font(ctx, size, bold=False, italic=False):
    ctx.select_font_face(FONT, cairo.FONT_SLANT_ITALIC if italic else cairo.FONT_SLANT_NORMAL,
                         cairo.FONT_WEIGHT_BOLD if bold else cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(size)


def text_width(ctx, s, size, bold=False):
    font(ctx, size, bold)
    return ctx.text_extents(s).x_advance


def text(ctx, x, y, s, size, colour=TEXT, bold=False, align="left", spacing=0.0, italic=False):
    """Draws s with its baseline at y; align is left, centre or right of x. Returns the width."""
    font(ctx, size, bold, italic)
    if spacing:
        w = sum(ctx.text_extents(ch).x_advance for ch in s) + spacing * (len(s) - 1)
    else:
        w = ctx.text_extents(s).x_advance
    if align == "centre":
        x -= w / 2.0
    elif align == "right":
        x -= w
    set_colour(ctx, colour)
    if spacing:
        cx = x
        for ch in s:
            ctx.move_to(cx, y)
            ctx.show_text(ch)
            cx += ctx.text_extents(ch).x_advance + spacing
    else:
        ctx.move_to(x, y)
        ctx.show_text(s)
    ctx.new_path()  # show_text leaves a current point that the next arc would join with a line
    return w


def fit_size(ctx, s, size, max_width, bold=False, minimum=6.0):
    while size > minimum and text_width(ctx, s, size, bold) > max_width:
        size -= 0.25
    return size


def _tokens(s):
    """Splits 'plain **bold** plain' into (word, bold) tokens; spaces belong to the word before."""
    out = []
    for i, part in enumerate(re.split(r"\*\*", s)):
        bold = i % 2 == 1
        for word in re.findall(r"\S+\s*|\s+", part):
            out.append((word, bold))
    return out


def layout(ctx, s, size, width):
    """Word-wraps rich text into lines of (x, word, bold)."""
    # glue pieces that have no space between them, e.g. "(" + bold "peaks" + ")."
    groups, current = [], []
    for word, bold in _tokens(s):
        current.append((word, bold))
        if word != word.rstrip():
            groups.append(current)
            current = []
    if current:
        groups.append(current)
    lines, line, x = [], [], 0.0
    for group in groups:
        widths = [text_width(ctx, w, size, b) for w, b in group]
        last, last_bold = group[-1]
        bare = sum(widths[:-1]) + text_width(ctx, last.rstrip(), size, last_bold)
        if not "".join(w for w, _ in group).strip():
            if line:
                x += sum(widths)
            continue
        if line and x + bare > width:
            lines.append(line)
            line, x = [], 0.0
        for (word, bold), w in zip(group, widths):
            line.append((x, word, bold))
            x += w
    if line:
        lines.append(line)
    return lines


def paragraph(ctx, x, y, width, s, size, colour=TEXT, leading=None, bold_colour=None, centre=False):
    """Draws wrapped rich text whose first baseline is y; returns the baseline after the last line."""
    leading = leading or size * 1.38
    for line in layout(ctx, s, size, width):
        shift = 0.0
        if centre:
            lx, word, bold = line[-1]
            shift = (width - lx - text_width(ctx, word.rstrip(), size, bold)) / 2.0
        for lx, word, bold in line:
            text(ctx, x + shift + lx, y, word, size, (bold_colour or colour) if bold else colour, bold)
        y += leading
    return y


def paragraph_height(ctx, s, size, width, leading=None):
    leading = leading or size * 1.38
    return len(layout(ctx, s, size, width)) * leading


def rounded_rect(ctx, x, y, w, h, r):
    r = min(r, w / 2.0, h / 2.0)
    ctx.new_sub_path()
    ctx.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    ctx.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    ctx.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    ctx.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    ctx.close_path()


def hline(ctx, x0, x1, y, colour, width=1.0):
    """A crisp horizontal line covering pixel row y (integer)."""
    set_colour(ctx, colour)
    ctx.rectangle(x0, y + 0.5 - width / 2.0, x1 - x0, width)
    ctx.fill()


def vline(ctx, x, y0, y1, colour, width=1.0):
    set_colour(ctx, colour)
    ctx.rectangle(x + 0.5 - width / 2.0, y0, width, y1 - y0)
    ctx.fill()


def stroke(ctx, colour, width=1.5, dash=None, cap=cairo.LINE_CAP_ROUND, join=cairo.LINE_JOIN_ROUND):
    set_colour(ctx, colour)
    ctx.set_line_width(width)
    ctx.set_line_cap(cap)
    ctx.set_line_join(join)
    ctx.set_dash(dash or [])
    ctx.stroke()
    ctx.set_dash([])


def fill(ctx, colour, preserve=False):
    set_colour(ctx, colour)
    if preserve:
        ctx.fill_preserve()
    else:
        ctx.fill()


def number_badge(ctx, cx, cy, label, r=11.0, filled=True, size=None):
    """A gold disc with a number or letter, used to number steps."""
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    if filled:
        fill(ctx, GOLD)
        colour = WHITE
    else:
        fill(ctx, WHITE, preserve=True)
        stroke(ctx, GOLD, 1.2)
        colour = GOLD_DARK
    size = size or r * 1.15
    font(ctx, size, True)
    ext = ctx.text_extents(label)
    set_colour(ctx, colour)
    ctx.move_to(cx - ext.x_bearing - ext.width / 2.0, cy - ext.y_bearing - ext.height / 2.0)
    ctx.show_text(label)
    ctx.new_path()


def lcg(seed):
    """A tiny deterministic random sequence in [0, 1) for textures."""
    state = seed & 0xFFFFFFFF
    while True:
        state = (1103515245 * state + 12345) & 0x7FFFFFFF
        yield state / float(0x7FFFFFFF)
