"""Room set-up: the top view of the room with its lettered hot spots, the hot-spot pictures and
the seven lines of advice that light up with them; and the small top view of the listening area
beside the measurement step's positions line."""
import math

import cairo

import art
from catalogue import ROOM_LINES, HOTSPOTS, AREA_W, AREA_H
from common import (GOLD, GOLD_DARK, GOLD_LIGHT, GOLD_PALE, GOLD_TINT, TEXT, TEXT_SOFT, TEXT_FAINT,
                    RULE, WHITE, LINE_ART, rgb, new_surface, set_colour, font, text, fit_size,
                    layout, paragraph, rounded_rect, fill, stroke)
import screens

ROOM_W, ROOM_H = 462, 576
WIDGET_W, WIDGET_H = 463, 577
# Hot-spot bounds within the widget; the c picture serves both speakers.
SPOTS = [("a", 371, 340), ("b", 223, 12), ("c", 78, 80), ("c", 371, 80), ("d", 175, 141),
         ("e", 151, 228), ("f", 224, 220), ("g", 336, 496)]

# Room geometry (widget coordinates)
IN_L, IN_R, IN_T, IN_B = 24, 440, 30, 556
CENTRE_X = 232
SPK_L, SPK_R = (127, 100), (337, 100)
HEAD = (232, 282)

FLOOR = rgb(0xFBFAF6)
WALL = rgb(0x7E7B75)


def _line_through(ctx, p0, p1, colour, width, dash=None):
    ctx.move_to(*p0)
    ctx.line_to(*p1)
    stroke(ctx, colour, width, dash=dash)


def _equal_mark(ctx, p0, p1, n=2):
    """Small tick marks across the middle of a side, the usual sign for equal lengths."""
    mx, my = (p0[0] + p1[0]) / 2.0, (p0[1] + p1[1]) / 2.0
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    ln = math.hypot(dx, dy)
    ux, uy = dx / ln, dy / ln
    nx, ny = -uy, ux
    for k in range(n):
        off = (k - (n - 1) / 2.0) * 4.0
        cx, cy = mx + ux * off, my + uy * off
        ctx.move_to(cx - nx * 5, cy - ny * 5)
        ctx.line_to(cx + nx * 5, cy + ny * 5)
        stroke(ctx, GOLD_DARK, 1.3)


def draw_room(ctx):
    """The room picture without its hot-spot badges, in widget coordinates."""
    set_colour(ctx, WHITE)
    ctx.rectangle(-10, -10, ROOM_W + 20, ROOM_H + 20)
    ctx.fill()
    # walls and floor
    ctx.rectangle(IN_L - 8, IN_T - 8, IN_R - IN_L + 16, IN_B - IN_T + 16)
    fill(ctx, WALL)
    ctx.rectangle(IN_L, IN_T, IN_R - IN_L, IN_B - IN_T)
    fill(ctx, FLOOR)
    # door in the left wall, window in the right wall
    ctx.rectangle(IN_L - 8, 430, 8, 60)
    fill(ctx, FLOOR)
    ctx.move_to(IN_L, 430)
    ctx.line_to(IN_L + 58, 430)
    stroke(ctx, rgb(0xA9A59D), 1.4)
    ctx.arc(IN_L, 430, 58, 0, math.pi / 2)
    stroke(ctx, rgb(0xC9C5BD), 1.0, dash=[3, 3])
    ctx.rectangle(IN_R + 1, 200, 6, 90)
    fill(ctx, rgb(0xDCE8EE), preserve=True)
    stroke(ctx, rgb(0xA9A59D), 1.0)
    text(ctx, IN_L + 10, IN_T + 18, "FRONT WALL", 9, TEXT_FAINT, True, spacing=1.2)
    text(ctx, IN_L + 10, IN_B - 10, "BACK WALL", 9, TEXT_FAINT, True, spacing=1.2)
    # centre line
    _line_through(ctx, (CENTRE_X, IN_T + 2), (CENTRE_X, IN_B - 2), GOLD_LIGHT, 1.2, [6, 5])
    # listening triangle, kept clear
    ctx.move_to(*SPK_L)
    ctx.line_to(*SPK_R)
    ctx.line_to(*HEAD)
    ctx.close_path()
    fill(ctx, rgb(0xF4EDE0, 0.75), preserve=True)
    stroke(ctx, GOLD, 1.4, dash=[5, 4])
    _equal_mark(ctx, SPK_L, SPK_R)
    _equal_mark(ctx, SPK_L, HEAD)
    _equal_mark(ctx, SPK_R, HEAD)
    # distances of the speakers from the walls
    for (sx, sy), wall_x in ((SPK_L, IN_L), (SPK_R, IN_R)):
        art.arrow(ctx, sx, sy - 18, sx, IN_T + 3, GOLD_DARK, 1.0, 5)
        d = -1 if wall_x < sx else 1
        art.arrow(ctx, sx + d * 24, sy + 12, wall_x - d * 3, sy + 12, GOLD_DARK, 1.0, 5)
    # speakers, toed in towards the listening position
    for (sx, sy), lab in ((SPK_L, "L"), (SPK_R, "R")):
        ang = -math.degrees(math.atan2(HEAD[0] - sx, HEAD[1] - sy))
        art.speaker_top(ctx, sx, sy, 44, 30, ang)
        text(ctx, sx, sy + 4, lab, 11, WHITE, True, align="centre")
    # chair behind the microphone
    rounded_rect(ctx, HEAD[0] - 24, HEAD[1] + 14, 48, 44, 8)
    fill(ctx, rgb(0xE4E0D8), preserve=True)
    stroke(ctx, rgb(0xA9A59D), 1.2)
    rounded_rect(ctx, HEAD[0] - 24, HEAD[1] + 50, 48, 10, 4)
    fill(ctx, rgb(0xC9C5BD))
    # microphone stand at the head position (top view: tripod and capsule)
    for a in (90, 210, 330):
        r = math.radians(a)
        _line_through(ctx, HEAD, (HEAD[0] + 16 * math.cos(r), HEAD[1] + 16 * math.sin(r)), LINE_ART, 1.6)
    _line_through(ctx, (HEAD[0], HEAD[1] + 2), (HEAD[0], HEAD[1] - 16), rgb(0x5A5A5A), 4.5)
    ctx.arc(HEAD[0], HEAD[1], 3.5, 0, 2 * math.pi)
    fill(ctx, LINE_ART)
    text(ctx, HEAD[0], HEAD[1] + 80, "listening position", 10.5, TEXT_SOFT, True, align="centre")
    text(ctx, HEAD[0], HEAD[1] + 94, "microphone at ear height", 10, TEXT_FAINT, align="centre")
    # leader from a to the microphone
    _line_through(ctx, (369, 345), (HEAD[0] + 12, HEAD[1] + 4), GOLD_DARK, 1.0, [3, 3])
    # leader from e to the triangle's side
    _line_through(ctx, (168, 233), (195, 222), GOLD_DARK, 1.0, [3, 3])
    # distance from the back wall
    dx = 308
    art.arrow(ctx, dx, HEAD[1] + 6, dx, IN_B - 3, GOLD_DARK, 1.0, 5)
    art.arrow(ctx, dx, IN_B - 3, dx, HEAD[1] + 6, GOLD_DARK, 1.0, 5)
    text(ctx, dx + 6, 430, "\u2265 1 m", 10, GOLD_DARK, True)
    # soft furniture along the back wall
    rounded_rect(ctx, 318, IN_B - 34, 110, 30, 8)
    fill(ctx, rgb(0xE9E4DA), preserve=True)
    stroke(ctx, rgb(0xB9B3A8), 1.2)
    for i in range(3):
        rounded_rect(ctx, 324 + i * 34, IN_B - 30, 30, 18, 5)
        stroke(ctx, rgb(0xC9C3B8), 1.0)
    # bookshelf in the back-left corner
    ctx.rectangle(IN_L + 2, IN_B - 22, 90, 20)
    fill(ctx, rgb(0xE4DDCF), preserve=True)
    stroke(ctx, rgb(0xB9B3A8), 1.0)
    for i in range(1, 9):
        ctx.move_to(IN_L + 2 + i * 10, IN_B - 22)
        ctx.line_to(IN_L + 2 + i * 10, IN_B - 2)
        stroke(ctx, rgb(0xCFC8BA), 0.8)


def badge(ctx, cx, cy, r, letter, lit):
    if lit:
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        fill(ctx, GOLD, preserve=True)
        stroke(ctx, rgb(0x8F6F3E), 1.0)
        colour = WHITE
    else:
        ctx.arc(cx, cy, r, 0, 2 * math.pi)
        fill(ctx, WHITE, preserve=True)
        stroke(ctx, GOLD, 1.2)
        colour = GOLD_DARK
    font(ctx, r * 1.45, True)
    ext = ctx.text_extents(letter)
    set_colour(ctx, colour)
    ctx.move_to(cx - ext.x_bearing - ext.width / 2.0, cy - ext.y_bearing - ext.height / 2.0)
    ctx.show_text(letter)
    ctx.new_path()


def _spot_size(letter, lit):
    return HOTSPOTS[letter][1 if lit else 0]


def _badge_radius(letter):
    w, h = HOTSPOTS[letter][0]
    return min(w, h) / 2.0 - 0.6


def room_widget():
    s, ctx = new_surface(ROOM_W, ROOM_H)
    draw_room(ctx)
    for letter, x, y in SPOTS:
        w, h = _spot_size(letter, False)
        badge(ctx, x + w / 2.0, y + h / 2.0, _badge_radius(letter), letter, False)
    return s


def hotspot(letter, lit):
    """The hot-spot picture: the room under the spot with its badge, unlit or lit. A lit picture of
    another size than the spot is scaled into the spot keeping its proportions, so it shows the part
    of the room that ends up under it."""
    w, h = _spot_size(letter, lit)
    bw, bh = _spot_size(letter, False)
    x, y = [(sx, sy) for l, sx, sy in SPOTS if l == letter][0]
    sc = min(bw / float(w), bh / float(h))
    ox, oy = (bw - w * sc) / 2.0, (bh - h * sc) / 2.0
    s, ctx = new_surface(w, h)
    ctx.scale(1.0 / sc, 1.0 / sc)
    ctx.translate(-(x + ox), -(y + oy))
    draw_room(ctx)
    badge(ctx, x + bw / 2.0, y + bh / 2.0, _badge_radius(letter), letter, lit)
    return s


ADVICE = {
    "a": "**Listening position and microphone.** Sit on the centre line, about a third of the "
         "room's length from the front wall. Put the measurement microphone on its stand exactly "
         "where your head will be, at ear height.",
    "b": "Set the speakers up along the front wall, symmetric about its centre, playing down the "
         "length of the room.",
    "c": "Keep each speaker at least 50 cm (20 in) from the front wall and from the side walls, and "
         "out of the corners.",
    "d": "Keep the space between the speakers clear.",
    "e": "Speakers and your head form an equal-sided triangle.",
    "f": "Stay on the room's centre line: the same distances and similar furnishings on the left "
         "and on the right.",
    "g": "Keep at least 1 m (3 ft) between your head and the back wall; shelves or a sofa there "
         "break up reflections.",
}


def advice_line(letter, lit):
    w, h = ROOM_LINES[letter]
    s, ctx = new_surface(w, h)
    if lit:
        rounded_rect(ctx, 0.5, 0.5, w - 1, h - 1, min(6, h / 2.0))
        fill(ctx, GOLD_PALE, preserve=True)
        stroke(ctx, GOLD_LIGHT, 1.0)
    tx = 24
    avail = w - tx - 6
    body = ADVICE[letter]
    # the largest size at which the advice fits the line's height
    size, leading, lines = 13.0, 0, None
    while size >= 8:
        leading = size * 1.3
        lines = layout(ctx, body, size, avail)
        if (len(lines) - 1) * leading + size * 1.05 <= h - 2:
            break
        size -= 0.25
    block = (len(lines) - 1) * leading + size * 0.73
    top = (h - block) / 2.0 + size * 0.73
    r = min(8.0, h / 2.0 - 0.5)
    first_centre = top - size * 0.36
    badge(ctx, 4 + r, first_centre, r, letter, lit)
    colour = rgb(0x2A2A2A) if lit else TEXT
    y = top
    for line in lines:
        for lx, word, bold in line:
            text(ctx, tx + lx, y, word, size, GOLD_DARK if (bold and lit) else colour, bold)
        y += leading
    return s


# Instruction lines and the widget on the room set-up screen (screen coordinates).
LINE_BOUNDS = {"a": (499, 173), "b": (500, 276), "c": (501, 323), "d": (502, 373), "e": (501, 590),
               "f": (503, 620), "g": (501, 663)}
WIDGET_AT = (18, 144)


def room_setup_background():
    s, ctx = screens.canvas(screens.OFFSET_EARLY)
    screens.header(ctx, 1, "Set up the room",
                   "Point at a letter in the room or at a line of advice: both light up together.")
    # the free area between lines d and e
    x, y, w, h = 500, 408, 464, 166
    rounded_rect(ctx, x + 0.5, y + 0.5, w, h, 12)
    fill(ctx, GOLD_TINT, preserve=True)
    stroke(ctx, GOLD_LIGHT, 1.0)
    screens.section_label(ctx, x + 18, y + 26, "WHY IT MATTERS")
    yy = paragraph(ctx, x + 18, y + 50, w - 36,
                   "Placement changes the low end more than any filter can. Get the speakers and the "
                   "listening position right first; the measurement then shows what is left to "
                   "correct.", 12.5, TEXT, leading=18)
    paragraph(ctx, x + 18, yy + 6, w - 36,
              "Distances are guides. Symmetry between left and right matters most.",
              12.5, TEXT_SOFT, leading=18)
    return s


# The listening area's top view. ListeningPositionsLine fills the position marks over the picture,
# so its marks' centres and radius are these (kept equal by hand): mark 1 on the listening spot,
# marks 2 to 9 round it, clockwise from the one nearest the speakers.
AREA_SPOT = (42.0, 44.0)
AREA_RING = 13.0
AREA_MARK_R = 2.8
AREA_SPEAKERS = ((12.0, 10.0), (72.0, 10.0))


def area_marks():
    marks = [AREA_SPOT]
    for k in range(8):
        a = math.radians(-90 + 45 * k)
        marks.append((AREA_SPOT[0] + AREA_RING * math.cos(a), AREA_SPOT[1] + AREA_RING * math.sin(a)))
    return marks


def listening_area():
    s, ctx = new_surface(AREA_W, AREA_H)
    hx, hy = AREA_SPOT
    # the listening triangle, as in the room picture
    ctx.move_to(*AREA_SPEAKERS[0])
    ctx.line_to(*AREA_SPEAKERS[1])
    ctx.line_to(hx, hy)
    ctx.close_path()
    fill(ctx, rgb(0xF4EDE0, 0.75), preserve=True)
    stroke(ctx, GOLD, 1.0, dash=[3, 2.5])
    # the chair behind the spot
    rounded_rect(ctx, hx - 12, hy + 7, 24, 20, 5)
    fill(ctx, rgb(0xE4E0D8), preserve=True)
    stroke(ctx, rgb(0xA9A59D), 1.0)
    rounded_rect(ctx, hx - 12, hy + 22, 24, 5, 2.5)
    fill(ctx, rgb(0xC9C5BD))
    # the zone the microphone moves in: 20 to 40 cm round the head
    ctx.arc(hx, hy, AREA_RING + 5.5, 0, 2 * math.pi)
    ctx.new_sub_path()
    ctx.arc_negative(hx, hy, AREA_RING - 5.5, 2 * math.pi, 0)
    fill(ctx, rgb(0xB8955B, 0.16))
    # the listener from above: shoulders, and the head with its nose towards the speakers
    ctx.save()
    ctx.translate(hx, hy + 3.5)
    ctx.scale(12.5, 5.0)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.restore()
    fill(ctx, rgb(0xCFCAC0))
    ctx.arc(hx, hy, 6.5, 0, 2 * math.pi)
    ctx.arc(hx, hy - 6.5, 1.8, 0, 2 * math.pi)
    fill(ctx, rgb(0xA9A59D))
    # speakers, toed in towards the spot
    for sx, sy in AREA_SPEAKERS:
        ang = -math.degrees(math.atan2(hx - sx, hy - sy))
        art.speaker_top(ctx, sx, sy, 17, 11, ang)
    # the position marks, open: the widget fills the measured ones
    for mx, my in area_marks():
        ctx.arc(mx, my, AREA_MARK_R, 0, 2 * math.pi)
        fill(ctx, WHITE, preserve=True)
        stroke(ctx, GOLD, 1.1)
    return s
