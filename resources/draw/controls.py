"""Buttons, tick boxes, spinner arrows, progress frames, knobs and the knob faceplate."""
import math

import cairo

from common import (GOLD, GOLD_DARK, GOLD_LIGHT, GOLD_PALE, TEXT, TEXT_SOFT, WHITE, RULE, rgb,
                    new_surface, set_colour, font, text, fit_size, rounded_rect, fill, stroke, lcg)
from catalogue import FREQ_POSITIONS

# Button states: the over picture is brighter, the down picture darker and pressed in.
PRIMARY = {
    "normal": (rgb(0xC4A168), rgb(0xAE8A50), WHITE, rgb(0x9C7B45)),
    "over": (rgb(0xCFAE74), rgb(0xB8955B), WHITE, rgb(0x9C7B45)),
    "down": (rgb(0x8F6F3E), rgb(0x9E7D48), rgb(0xF3E9D6), rgb(0x735730)),
}
SECONDARY = {
    "normal": (WHITE, rgb(0xF5F3EF), GOLD_DARK, GOLD),
    "over": (rgb(0xFBF6EC), rgb(0xF2E7D3), rgb(0x765A2E), rgb(0xA88549)),
    "down": (rgb(0xE9DCC3), rgb(0xF1E7D5), rgb(0x6A5028), rgb(0x8A6B3A)),
}
STOP = {
    "down": (rgb(0x4C4C4C), rgb(0x383838), WHITE, rgb(0x262626)),
}


def _button_body(ctx, x, y, w, h, r, palette, state):
    top, bottom, _txt, border = palette[state]
    pressed = state == "down"
    if not pressed:
        # soft drop shadow under a raised button
        rounded_rect(ctx, x + 0.5, y + 1.2, w - 1, h - 0.7, r)
        fill(ctx, (0, 0, 0, 0.10))
    rounded_rect(ctx, x + 0.5, y + 0.5, w - 1, h - 1.5 if not pressed else h - 1, r)
    g = cairo.LinearGradient(0, y, 0, y + h)
    g.add_color_stop_rgba(0, *top)
    g.add_color_stop_rgba(1, *bottom)
    ctx.set_source(g)
    ctx.fill_preserve()
    stroke(ctx, border, 1.0)
    if pressed:
        # inner shadow along the top edge
        ctx.save()
        rounded_rect(ctx, x + 0.5, y + 0.5, w - 1, h - 1, r)
        ctx.clip()
        g = cairo.LinearGradient(0, y, 0, y + h * 0.45)
        g.add_color_stop_rgba(0, 0, 0, 0, 0.28)
        g.add_color_stop_rgba(1, 0, 0, 0, 0.0)
        ctx.set_source(g)
        ctx.paint()
        ctx.restore()
    elif state == "over":
        ctx.save()
        rounded_rect(ctx, x + 1.5, y + 1.5, w - 3, (h - 3) * 0.5, max(r - 1, 0))
        fill(ctx, (1, 1, 1, 0.13))
        ctx.restore()


def _caption(ctx, cx, cy, label, size, colour, bold=True, icon=None, max_w=None, spacing=0.6):
    """Centred caption with an optional icon drawn by icon(ctx, x, cy, size, colour) before it."""
    font(ctx, size, bold)
    tw = sum(ctx.text_extents(ch).x_advance for ch in label) + spacing * (len(label) - 1)
    iw = size * 1.5 if icon else 0
    total = tw + iw
    x = cx - total / 2.0
    if icon:
        icon(ctx, x, cy, size, colour)
    ext = ctx.text_extents("H")
    text(ctx, x + iw, cy + ext.height / 2.0, label, size, colour, bold, spacing=spacing)


def button(w, h, label, state, palette=PRIMARY, box=None, radius=None, size=None, icon=None):
    """A w x h RGBA button picture; box = (x, y, bw, bh) of the visible body within it."""
    s, ctx = new_surface(w, h)
    bx, by, bw, bh = box or (0, 0, w, h)
    r = radius if radius is not None else bh / 2.0
    _button_body(ctx, bx, by, bw, bh, r, palette, state)
    colour = palette[state][2]
    size = size or bh * 0.44
    off = 0.8 if state == "down" else 0.0
    _caption(ctx, bx + bw / 2.0 + off, by + bh / 2.0 - 0.6 + off, label, size, colour, icon=icon)
    return s


def icon_chevron_right(ctx, x, cy, size, colour):
    ctx.move_to(x + size * 0.35, cy - size * 0.38)
    ctx.line_to(x + size * 0.75, cy)
    ctx.line_to(x + size * 0.35, cy + size * 0.38)
    stroke(ctx, colour, size * 0.17)


def icon_chevron_left(ctx, x, cy, size, colour):
    ctx.move_to(x + size * 0.75, cy - size * 0.38)
    ctx.line_to(x + size * 0.35, cy)
    ctx.line_to(x + size * 0.75, cy + size * 0.38)
    stroke(ctx, colour, size * 0.17)


def icon_tick(ctx, x, cy, size, colour):
    ctx.move_to(x + size * 0.3, cy)
    ctx.line_to(x + size * 0.6, cy + size * 0.32)
    ctx.line_to(x + size * 1.05, cy - size * 0.38)
    stroke(ctx, colour, size * 0.18)


def icon_play(ctx, x, cy, size, colour):
    ctx.move_to(x + size * 0.15, cy - size * 0.5)
    ctx.line_to(x + size * 0.95, cy)
    ctx.line_to(x + size * 0.15, cy + size * 0.5)
    ctx.close_path()
    fill(ctx, colour)


def icon_stop(ctx, x, cy, size, colour):
    rounded_rect(ctx, x + size * 0.1, cy - size * 0.42, size * 0.84, size * 0.84, size * 0.12)
    fill(ctx, colour)


def icon_measure(ctx, x, cy, size, colour):
    """A small microphone."""
    rounded_rect(ctx, x + size * 0.32, cy - size * 0.62, size * 0.42, size * 0.72, size * 0.21)
    fill(ctx, colour)
    ctx.arc(x + size * 0.53, cy - size * 0.12, size * 0.37, 0.15, math.pi - 0.15)
    stroke(ctx, colour, size * 0.11)
    ctx.move_to(x + size * 0.53, cy + size * 0.26)
    ctx.line_to(x + size * 0.53, cy + size * 0.55)
    ctx.move_to(x + size * 0.3, cy + size * 0.58)
    ctx.line_to(x + size * 0.76, cy + size * 0.58)
    stroke(ctx, colour, size * 0.11)


def icon_hold(ctx, x, cy, size, colour):
    """A pin: keeps the curve in place."""
    ctx.rectangle(x + size * 0.22, cy - size * 0.55, size * 0.16, size * 0.8)
    ctx.rectangle(x + size * 0.62, cy - size * 0.55, size * 0.16, size * 0.8)
    fill(ctx, colour)
    ctx.move_to(x + size * 0.1, cy + size * 0.42)
    ctx.line_to(x + size * 0.9, cy + size * 0.42)
    stroke(ctx, colour, size * 0.12)


def icon_eq(ctx, x, cy, size, colour):
    for i, level in enumerate((0.2, -0.25, 0.1)):
        px = x + size * (0.2 + 0.3 * i)
        ctx.move_to(px, cy - size * 0.5)
        ctx.line_to(px, cy + size * 0.5)
        stroke(ctx, colour, size * 0.08)
        ctx.rectangle(px - size * 0.12, cy + level * size - size * 0.08, size * 0.24, size * 0.16)
        fill(ctx, colour)


# Next/Back are drawn 82 x 20 and shown scaled into overlapping places (Back on top of Next's left
# end), so Back's body keeps to the left and Next's to the right with transparent margins between.
NEXT_BOX = (14, 0, 68, 20)
BACK_BOX = (0, 0, 67, 20)


def _nav(state, label, icon, box, palette, icon_after):
    s, ctx = new_surface(82, 20)
    bx, by, bw, bh = box
    _button_body(ctx, bx, by, bw, bh, bh / 2.0, palette, state)
    colour = palette[state][2]
    size = 9.0
    off = 0.6 if state == "down" else 0.0
    font(ctx, size, True)
    spacing = 0.7
    tw = sum(ctx.text_extents(ch).x_advance for ch in label) + spacing * (len(label) - 1)
    iw = 8.0
    total = tw + iw + 2
    x = bx + (bw - total) / 2.0 + off
    cy = by + bh / 2.0 - 0.7 + off
    cap = ctx.text_extents("H").height
    if icon_after:
        text(ctx, x, cy + cap / 2.0, label, size, colour, True, spacing=spacing)
        icon(ctx, x + tw + 1, cy, 9.0, colour)
    else:
        icon(ctx, x - 2, cy, 9.0, colour)
        text(ctx, x + iw + 2, cy + cap / 2.0, label, size, colour, True, spacing=spacing)
    return s


def nav_next(state):
    return _nav(state, "NEXT", icon_chevron_right, NEXT_BOX, PRIMARY, True)


def nav_back(state):
    return _nav(state, "BACK", icon_chevron_left, BACK_BOX, SECONDARY, False)


def nav_finish(state):
    return _nav(state, "FINISH", icon_tick, NEXT_BOX, PRIMARY, True)


def big_button(label, state, palette, icon, w=191, h=46, box=None, size=15.0):
    s, ctx = new_surface(w, h)
    bx, by, bw, bh = box or (1, 1, w - 2, h - 3)
    _button_body(ctx, bx, by, bw, bh, 8, palette, state)
    colour = palette[state][2]
    off = 1.0 if state == "down" else 0.0
    _caption(ctx, bx + bw / 2.0 + off, by + bh / 2.0 + off, label, size, colour, icon=icon, spacing=1.0)
    return s


def measure_button(state):
    return big_button("MEASURE", state, PRIMARY, icon_measure)


def hold_button(state):
    return big_button("HOLD CURRENT", state, SECONDARY, icon_hold, size=13.5)


def noise_button(state):
    if state == "down":
        return big_button("STOP NOISE", "down", STOP, icon_stop, 228, 47, size=15.0)
    return big_button("PLAY NOISE", state, PRIMARY, icon_play, 228, 47, size=15.0)


def eqcalc_button(state):
    s, ctx = new_surface(88, 24)
    _button_body(ctx, 0, 0, 88, 24, 12, SECONDARY, state)
    colour = SECONDARY[state][2]
    off = 0.6 if state == "down" else 0.0
    size = fit_size(ctx, "EQ Calculator", 10.5, 66, True)
    font(ctx, size, True)
    tw = ctx.text_extents("EQ Calculator").x_advance
    x = (88 - tw - 12) / 2.0 + off
    cy = 11.3 + off
    icon_eq(ctx, x, cy, 9.5, colour)
    text(ctx, x + 12, cy + ctx.text_extents("H").height / 2.0, "EQ Calculator", size, colour, True)
    return s


def icon_open(ctx, x, cy, size, colour):
    """An open folder: bring a saved curve back."""
    l, r, t, b = x + size * 0.05, x + size * 0.95, cy - size * 0.42, cy + size * 0.4
    ctx.move_to(l, b)
    ctx.line_to(l, t)
    ctx.line_to(l + size * 0.3, t)
    ctx.line_to(l + size * 0.4, t + size * 0.13)
    ctx.line_to(r - size * 0.08, t + size * 0.13)
    ctx.line_to(r - size * 0.08, t + size * 0.3)
    stroke(ctx, colour, size * 0.11)
    ctx.move_to(l, b)
    ctx.line_to(l + size * 0.16, t + size * 0.36)
    ctx.line_to(r + size * 0.05, t + size * 0.36)
    ctx.line_to(r - size * 0.13, b)
    ctx.close_path()
    fill(ctx, colour)


def icon_save(ctx, x, cy, size, colour):
    """An arrow down into a tray: keep the curve in a file."""
    cx = x + size * 0.5
    ctx.move_to(cx, cy - size * 0.5)
    ctx.line_to(cx, cy + size * 0.12)
    stroke(ctx, colour, size * 0.12)
    ctx.move_to(cx - size * 0.27, cy - size * 0.1)
    ctx.line_to(cx, cy + size * 0.2)
    ctx.line_to(cx + size * 0.27, cy - size * 0.1)
    stroke(ctx, colour, size * 0.12)
    ctx.move_to(x + size * 0.08, cy + size * 0.08)
    ctx.line_to(x + size * 0.08, cy + size * 0.42)
    ctx.line_to(x + size * 0.92, cy + size * 0.42)
    ctx.line_to(x + size * 0.92, cy + size * 0.08)
    stroke(ctx, colour, size * 0.11)


def icon_picture(ctx, x, cy, size, colour):
    """A framed curve: the graph as a picture."""
    l, t, w, h = x + size * 0.05, cy - size * 0.4, size * 0.9, size * 0.78
    rounded_rect(ctx, l, t, w, h, size * 0.08)
    stroke(ctx, colour, size * 0.11)
    ctx.move_to(l + w * 0.14, t + h * 0.7)
    ctx.curve_to(l + w * 0.35, t + h * 0.05, l + w * 0.55, t + h * 0.95, l + w * 0.86, t + h * 0.3)
    stroke(ctx, colour, size * 0.11)


def icon_summary(ctx, x, cy, size, colour):
    """A page with lines on it: both speakers on one printable page."""
    l, t, w, h = x + size * 0.14, cy - size * 0.5, size * 0.72, size * 0.96
    rounded_rect(ctx, l, t, w, h, size * 0.08)
    stroke(ctx, colour, size * 0.11)
    for y in (0.3, 0.52, 0.74):
        ctx.move_to(l + w * 0.25, t + h * y)
        ctx.line_to(l + w * 0.75, t + h * y)
        stroke(ctx, colour, size * 0.1)


# The file buttons share the title row, right-aligned with the header rule; "Save summary..."
# sits on the card that shows both speakers' settings.
FILE_BUTTONS = {"open": ("Open\u2026", icon_open), "save": ("Save\u2026", icon_save),
                "picture": ("Save picture\u2026", icon_picture), "summary": ("Save summary\u2026", icon_summary)}
FILE_TEXT, FILE_ICON, FILE_GAP, FILE_PAD = 10.5, 11.5, 4.0, 10.0


def file_button_size(which):
    """Width and height of a file button: its caption plus the icon and the padding."""
    label, _icon = FILE_BUTTONS[which]
    _s, ctx = new_surface(1, 1)
    font(ctx, FILE_TEXT, True)
    return int(round(ctx.text_extents(label).x_advance + FILE_ICON + FILE_GAP + 2 * FILE_PAD)), 24


def file_button(which, state):
    label, icon = FILE_BUTTONS[which]
    w, h = file_button_size(which)
    s, ctx = new_surface(w, h)
    _button_body(ctx, 0, 0, w, h, h / 2.0, SECONDARY, state)
    colour = SECONDARY[state][2]
    off = 0.6 if state == "down" else 0.0
    font(ctx, FILE_TEXT, True)
    tw = ctx.text_extents(label).x_advance
    x = (w - tw - FILE_ICON - FILE_GAP) / 2.0 + off
    cy = h / 2.0 - 0.7 + off
    icon(ctx, x, cy, FILE_ICON, colour)
    text(ctx, x + FILE_ICON + FILE_GAP, cy + ctx.text_extents("H").height / 2.0, label, FILE_TEXT, colour,
         True)
    return s


def icon_restore(ctx, x, cy, size, colour):
    """A circular arrow turning back: return to a setting."""
    cx, r = x + size * 0.5, size * 0.38
    start, end = math.radians(-40), math.radians(235)
    ctx.arc(cx, cy, r, start, end)
    stroke(ctx, colour, size * 0.13, cap=cairo.LINE_CAP_BUTT)
    # head at the start of the arc, pointing against the drawing direction
    px, py = cx + r * math.cos(start), cy + r * math.sin(start)
    tx, ty = math.sin(start), -math.cos(start)          # unit tangent, backwards along the arc
    nx, ny = math.cos(start), math.sin(start)           # unit normal, outwards
    head, half = size * 0.34, size * 0.24
    ctx.move_to(px + tx * head, py + ty * head)
    ctx.line_to(px + nx * half, py + ny * half)
    ctx.line_to(px - nx * half, py - ny * half)
    ctx.close_path()
    fill(ctx, colour)


def suggested_button(state):
    """118 x 26, beside the calculator's spinners: brings the knobs back to the suggestion."""
    s, ctx = new_surface(118, 26)
    _button_body(ctx, 0, 0, 118, 26, 13, SECONDARY, state)
    colour = SECONDARY[state][2]
    off = 0.6 if state == "down" else 0.0
    size = 11.0
    font(ctx, size, True)
    tw = ctx.text_extents("Suggested").x_advance
    x = (118 - tw - 16) / 2.0 + off
    cy = 12.3 + off
    icon_restore(ctx, x, cy, 12.0, colour)
    text(ctx, x + 16, cy + ctx.text_extents("H").height / 2.0, "Suggested", size, colour, True)
    return s


def icon_check_setting(ctx, x, cy, size, colour):
    """A knob with a tick beside its pointer: see whether the knobs did what was asked."""
    cx, r = x + size * 0.42, size * 0.4
    ctx.arc(cx, cy, r, 0, 2 * math.pi)
    stroke(ctx, colour, size * 0.11)
    ctx.move_to(cx, cy)
    ctx.line_to(cx - r * 0.62, cy - r * 0.62)
    stroke(ctx, colour, size * 0.11)
    ctx.move_to(x + size * 0.62, cy + size * 0.2)
    ctx.line_to(x + size * 0.82, cy + size * 0.42)
    ctx.line_to(x + size * 1.18, cy - size * 0.02)
    stroke(ctx, colour, size * 0.14)


# "Check my setting": drawn like the file buttons, at the right end of the line under the graph.
CHECK_LABEL = "Check my setting"
CHECK_W, CHECK_H = 140, 24


def check_setting_button(state):
    s, ctx = new_surface(CHECK_W, CHECK_H)
    _button_body(ctx, 0, 0, CHECK_W, CHECK_H, CHECK_H / 2.0, SECONDARY, state)
    colour = SECONDARY[state][2]
    off = 0.6 if state == "down" else 0.0
    icon_w = FILE_ICON + 2.0
    size = fit_size(ctx, CHECK_LABEL, FILE_TEXT, CHECK_W - icon_w - FILE_GAP - 2 * FILE_PAD + 4, True)
    font(ctx, size, True)
    tw = ctx.text_extents(CHECK_LABEL).x_advance
    x = (CHECK_W - tw - icon_w - FILE_GAP) / 2.0 + off
    cy = CHECK_H / 2.0 - 0.7 + off
    icon_check_setting(ctx, x, cy, FILE_ICON, colour)
    text(ctx, x + icon_w + FILE_GAP, cy + ctx.text_extents("H").height / 2.0, CHECK_LABEL, size, colour, True)
    return s


def checkbox(lit):
    """23 x 21, opaque on the white screen ground."""
    s, ctx = new_surface(23, 21)
    set_colour(ctx, WHITE)
    ctx.paint()
    rounded_rect(ctx, 2.5, 1.5, 18, 18, 4)
    if lit:
        g = cairo.LinearGradient(0, 1, 0, 20)
        g.add_color_stop_rgba(0, *rgb(0xC9A76E))
        g.add_color_stop_rgba(1, *rgb(0xA9864D))
        ctx.set_source(g)
        ctx.fill_preserve()
        stroke(ctx, rgb(0x8F6F3E), 1.0)
        ctx.move_to(6.8, 10.8)
        ctx.line_to(10.2, 14.4)
        ctx.line_to(16.4, 6.6)
        stroke(ctx, WHITE, 2.3)
    else:
        g = cairo.LinearGradient(0, 1, 0, 20)
        g.add_color_stop_rgba(0, *rgb(0xF1F0EC))
        g.add_color_stop_rgba(1, *WHITE)
        ctx.set_source(g)
        ctx.fill_preserve()
        stroke(ctx, rgb(0x9A9A9A), 1.0)
    return s


def spinner_arrow(direction, w, h, opaque):
    s, ctx = new_surface(w, h)
    if opaque:
        set_colour(ctx, WHITE)
        ctx.paint()
    cx, cy = w / 2.0, h / 2.0
    if direction in ("up", "down"):
        d = -1 if direction == "up" else 1
        hw, hh = 5.2, 3.4
        ctx.move_to(cx - hw, cy - d * hh)
        ctx.line_to(cx + hw, cy - d * hh)
        ctx.line_to(cx, cy + d * hh)
    else:
        d = -1 if direction == "left" else 1
        hw, hh = 3.6, 6.0
        ctx.move_to(cx - d * hw, cy - hh)
        ctx.line_to(cx - d * hw, cy + hh)
        ctx.line_to(cx + d * hw, cy)
    ctx.close_path()
    set_colour(ctx, GOLD_DARK)
    ctx.fill_preserve()
    stroke(ctx, GOLD_DARK, 1.0)
    return s


def progress_frame(n):
    """281 x 9: a light track, filled in gold for n ninths."""
    s, ctx = new_surface(281, 9)
    rounded_rect(ctx, 0.5, 0.5, 280, 8, 4)
    fill(ctx, rgb(0xECE9E3), preserve=True)
    stroke(ctx, rgb(0xD6D1C7), 1.0)
    fw = 280.0 * n / 9.0
    ctx.save()
    rounded_rect(ctx, 0.5, 0.5, 280, 8, 4)
    ctx.clip()
    ctx.rectangle(0, 0, fw + 0.5, 9)
    g = cairo.LinearGradient(0, 0, 0, 9)
    g.add_color_stop_rgba(0, *rgb(0xD3B57F))
    g.add_color_stop_rgba(0.5, *GOLD)
    g.add_color_stop_rgba(1, *rgb(0x9E7D48))
    ctx.set_source(g)
    ctx.fill()
    ctx.restore()
    return s


# ---------------------------------------------------------------------------------------------
# Rear-panel controls. The faceplate prints the three scales; each knob picture is the same panel
# cut out at the knob's place with the knob on top, so knobs and faceplate join without seams.

KNOB_W, KNOB_H = 118, 86
KNOB_X = (0, 123, 246)
KNOB_CX, KNOB_CY = 59.0, 44.0
SWEEP = 270.0
Q_LABELS = ["1", "2", "3", "4", "5", "6"]
DEPTH_LABELS = ["1.5", "4.5", "7.5", "10.5", "13.5", "16.5"]
FREQ_LABELLED = [40, 50, 60, 70, 100, 140, 200, 280]


def position_angle(index, count):
    """Pointer angle in degrees clockwise from straight up."""
    return -SWEEP / 2.0 + SWEEP * index / (count - 1)


def _polar(cx, cy, r, deg):
    a = math.radians(deg)
    return cx + r * math.sin(a), cy - r * math.cos(a)


def _panel(ctx, w, h):
    """Satin aluminium with fine horizontal brushing; drawn in faceplate coordinates."""
    g = cairo.LinearGradient(0, 0, 0, 86)
    g.add_color_stop_rgba(0, *rgb(0xE4E3E0))
    g.add_color_stop_rgba(0.5, *rgb(0xD6D5D1))
    g.add_color_stop_rgba(1, *rgb(0xC9C8C3))
    ctx.set_source(g)
    ctx.rectangle(-200, -10, 800, 120)
    ctx.fill()
    rnd = lcg(90210)
    for y in range(0, 86):
        for _ in range(3):
            x0 = next(rnd) * 380 - 10
            ln = 20 + next(rnd) * 120
            shade = next(rnd)
            ctx.rectangle(x0, y + next(rnd) * 0.6, ln, 0.5)
            ctx.set_source_rgba(1, 1, 1, 0.10) if shade > 0.5 else ctx.set_source_rgba(0, 0, 0, 0.05)
            ctx.fill()
    # panel edges
    ctx.rectangle(0.5, 0.5, 365, 85)
    stroke(ctx, rgb(0xA9A8A3), 1.0)
    ctx.rectangle(1.5, 1.5, 363, 83)
    stroke(ctx, (1, 1, 1, 0.35), 1.0)


PRINT = rgb(0x262626)


def _scale(ctx, ox, labels, count, title, major):
    """Ticks and figures around one knob whose picture starts at faceplate x = ox."""
    cx, cy = ox + KNOB_CX, KNOB_CY
    for i in range(count):
        a = position_angle(i, count)
        is_major = i in major
        r0, r1 = (25.5, 30.5) if is_major else (26.0, 28.5)
        x0, y0 = _polar(cx, cy, r0, a)
        x1, y1 = _polar(cx, cy, r1, a)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        stroke(ctx, PRINT, 1.1 if is_major else 0.7, cap=cairo.LINE_CAP_BUTT)
    # the sweep arc
    ctx.arc(cx, cy, 25.5, math.radians(-SWEEP / 2 - 90), math.radians(SWEEP / 2 - 90))
    stroke(ctx, PRINT, 0.6)
    for i, lab in major.items():
        a = position_angle(i, count)
        size = 7.2
        font(ctx, size, True)
        ext = ctx.text_extents(lab)
        # centre the figure just outside the ticks, whatever its width
        ra = math.radians(a)
        dist = 32.0 + abs(math.sin(ra)) * ext.x_advance / 2.0 + abs(math.cos(ra)) * 2.8
        lx, ly = _polar(cx, cy, dist, a)
        # keep figures inside the picture
        x = min(max(lx - ext.x_advance / 2.0, ox + 2), ox + KNOB_W - 2 - ext.x_advance)
        text(ctx, x, ly + 2.6, lab, size, PRINT, True)
    font(ctx, 7.4, True)
    text(ctx, cx, 82.5, title, 7.4, PRINT, True, align="centre", spacing=0.5)


def _scales(ctx):
    _scale(ctx, KNOB_X[0], None, 6, "Q", {i: Q_LABELS[i] for i in range(6)})
    fmajor = {FREQ_POSITIONS.index(f): str(f) for f in FREQ_LABELLED}
    _scale(ctx, KNOB_X[1], None, 32, "FREQ Hz", fmajor)
    _scale(ctx, KNOB_X[2], None, 6, "DEPTH −dB", {i: DEPTH_LABELS[i] for i in range(6)})


def faceplate():
    s, ctx = new_surface(366, 86)
    _panel(ctx, 366, 86)
    _scales(ctx)
    return s


def _knob(ctx, cx, cy, angle):
    rad = math.radians(angle)
    # shadow on the panel
    g = cairo.RadialGradient(cx + 1.5, cy + 3, 16, cx + 1.5, cy + 3, 26)
    g.add_color_stop_rgba(0, 0, 0, 0, 0.45)
    g.add_color_stop_rgba(1, 0, 0, 0, 0.0)
    ctx.set_source(g)
    ctx.arc(cx + 1.5, cy + 3, 26, 0, 2 * math.pi)
    ctx.fill()
    # skirt
    g = cairo.LinearGradient(cx - 22, cy - 22, cx + 22, cy + 22)
    g.add_color_stop_rgba(0, *rgb(0x4A4A4A))
    g.add_color_stop_rgba(0.55, *rgb(0x1E1E1E))
    g.add_color_stop_rgba(1, *rgb(0x0C0C0C))
    ctx.set_source(g)
    ctx.arc(cx, cy, 22.0, 0, 2 * math.pi)
    ctx.fill()
    # knurled rim, turning with the knob
    for k in range(40):
        a = rad + 2 * math.pi * k / 40
        x0, y0 = cx + 18.5 * math.sin(a), cy - 18.5 * math.cos(a)
        x1, y1 = cx + 21.6 * math.sin(a), cy - 21.6 * math.cos(a)
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        # lit from the top left: ridges facing the light are brighter
        light = 0.5 + 0.5 * math.cos(a + math.radians(45))
        ctx.set_source_rgba(1, 1, 1, 0.05 + 0.22 * light)
        ctx.set_line_width(0.9)
        ctx.set_line_cap(cairo.LINE_CAP_BUTT)
        ctx.stroke()
    ctx.arc(cx, cy, 21.6, math.radians(180), math.radians(300))
    stroke(ctx, (1, 1, 1, 0.35), 0.8)
    # white index line on the skirt
    x0, y0 = cx + 15.0 * math.sin(rad), cy - 15.0 * math.cos(rad)
    x1, y1 = cx + 21.8 * math.sin(rad), cy - 21.8 * math.cos(rad)
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    stroke(ctx, rgb(0xF4F4F0), 2.2, cap=cairo.LINE_CAP_BUTT)
    # cap: a slightly domed top
    ctx.arc(cx, cy, 15.5, 0, 2 * math.pi)
    fill(ctx, rgb(0x0E0E0E))
    g = cairo.RadialGradient(cx - 5, cy - 6, 1, cx, cy, 15)
    g.add_color_stop_rgba(0, *rgb(0x6A6A6A))
    g.add_color_stop_rgba(0.6, *rgb(0x2E2E2E))
    g.add_color_stop_rgba(1, *rgb(0x1A1A1A))
    ctx.set_source(g)
    ctx.arc(cx, cy, 14.6, 0, 2 * math.pi)
    ctx.fill()
    ctx.arc(cx, cy, 14.6, math.radians(200), math.radians(290))
    stroke(ctx, (1, 1, 1, 0.28), 1.0)
    # engraved pointer on the cap
    for off, col, wdt in ((0.6, (0, 0, 0, 0.6), 2.4), (0.0, rgb(0xF7F7F2), 1.8)):
        x0, y0 = cx + 3.5 * math.sin(rad) + off, cy - 3.5 * math.cos(rad) + off
        x1, y1 = cx + 13.2 * math.sin(rad) + off, cy - 13.2 * math.cos(rad) + off
        ctx.move_to(x0, y0)
        ctx.line_to(x1, y1)
        stroke(ctx, col, wdt)
    # specular highlight
    g = cairo.RadialGradient(cx - 6, cy - 7, 0, cx - 6, cy - 7, 9)
    g.add_color_stop_rgba(0, 1, 1, 1, 0.22)
    g.add_color_stop_rgba(1, 1, 1, 1, 0.0)
    ctx.set_source(g)
    ctx.arc(cx, cy, 14.6, 0, 2 * math.pi)
    ctx.fill()


def knob(which, index, count):
    """which: 0 = Q, 1 = frequency, 2 = depth; the knob at position index of count."""
    s, ctx = new_surface(KNOB_W, KNOB_H)
    ctx.save()
    ctx.translate(-KNOB_X[which], 0)
    _panel(ctx, 366, 86)
    _scales(ctx)
    ctx.restore()
    _knob(ctx, KNOB_CX, KNOB_CY, position_angle(index, count))
    return s
