"""Line illustrations shared by the screens: speakers, microphone, interface, meter, person."""
import math

import cairo

from common import (GOLD, GOLD_DARK, GOLD_LIGHT, GOLD_PALE, TEXT, TEXT_SOFT, TEXT_FAINT, WHITE,
                    LINE_ART, rgb, rounded_rect, fill, stroke, text, font, set_colour)

BODY = rgb(0xF4F2EE)
BODY_DARK = rgb(0x3C3C3C)
CONE = rgb(0xE3DFD7)


def speaker_front(ctx, cx, cy, w, h, label=None):
    """A two-way monitor seen from the front, centred on (cx, cy)."""
    x, y = cx - w / 2.0, cy - h / 2.0
    rounded_rect(ctx, x, y, w, h, w * 0.08)
    g = cairo.LinearGradient(x, y, x + w, y + h)
    g.add_color_stop_rgba(0, *rgb(0x4A4A4A))
    g.add_color_stop_rgba(1, *rgb(0x2A2A2A))
    ctx.set_source(g)
    ctx.fill_preserve()
    stroke(ctx, rgb(0x222222), 1.2)
    # tweeter
    tr = w * 0.16
    ty = y + h * 0.22
    ctx.arc(cx, ty, tr, 0, 2 * math.pi)
    fill(ctx, rgb(0x1C1C1C), preserve=True)
    stroke(ctx, rgb(0x777777), 1.0)
    ctx.arc(cx, ty, tr * 0.45, 0, 2 * math.pi)
    fill(ctx, rgb(0x9A9A9A))
    # woofer
    wr = w * 0.34
    wy = y + h * 0.62
    ctx.arc(cx, wy, wr, 0, 2 * math.pi)
    fill(ctx, rgb(0x1C1C1C), preserve=True)
    stroke(ctx, rgb(0x777777), 1.2)
    ctx.arc(cx, wy, wr * 0.78, 0, 2 * math.pi)
    g = cairo.RadialGradient(cx - wr * 0.2, wy - wr * 0.2, 1, cx, wy, wr * 0.8)
    g.add_color_stop_rgba(0, *rgb(0x6A6A6A))
    g.add_color_stop_rgba(1, *rgb(0x2A2A2A))
    ctx.set_source(g)
    ctx.fill()
    ctx.arc(cx, wy, wr * 0.25, 0, 2 * math.pi)
    fill(ctx, rgb(0x8A8A8A))
    # gold logo strip
    ctx.rectangle(cx - w * 0.12, y + h - h * 0.07, w * 0.24, max(1.0, h * 0.015))
    fill(ctx, GOLD)
    if label:
        text(ctx, cx, y + h + 16, label, 11, TEXT_SOFT, True, align="centre", spacing=1.0)


def speaker_side(ctx, x, y, w, h, facing=1):
    """A monitor seen from the side; facing = 1 looks right, -1 looks left. (x, y) top-left."""
    rounded_rect(ctx, x, y, w, h, 3)
    fill(ctx, rgb(0x3A3A3A), preserve=True)
    stroke(ctx, rgb(0x222222), 1.0)
    fx = x + w if facing > 0 else x
    ctx.rectangle(fx - (3 if facing > 0 else 0), y + 2, 3, h - 4)
    fill(ctx, rgb(0x1A1A1A))
    return fx


def speaker_top(ctx, cx, cy, w, d, angle_deg, label=None):
    """A monitor from above, front edge facing the angle (0 = towards +y, i.e. into the room)."""
    ctx.save()
    ctx.translate(cx, cy)
    ctx.rotate(math.radians(angle_deg))
    rounded_rect(ctx, -w / 2.0, -d / 2.0, w, d, 3)
    fill(ctx, rgb(0x3A3A3A), preserve=True)
    stroke(ctx, rgb(0x222222), 1.0)
    ctx.rectangle(-w / 2.0 + 3, d / 2.0 - 4, w - 6, 3)
    fill(ctx, GOLD)
    ctx.restore()


def sound_arcs(ctx, cx, cy, direction_deg, radii, colour=GOLD, spread=40, width=1.6):
    a = math.radians(direction_deg)
    for r in radii:
        ctx.new_sub_path()
        ctx.arc(cx, cy, r, a - math.radians(spread), a + math.radians(spread))
        stroke(ctx, colour, width)


def mic_on_stand(ctx, base_x, floor_y, top_y, facing=-1, scale=1.0, legs=True):
    """Side view of a measurement microphone on a stand. Returns the capsule tip (x, y)."""
    s = scale
    # stand
    ctx.move_to(base_x, floor_y - 4 * s)
    ctx.line_to(base_x, top_y)
    stroke(ctx, LINE_ART, 2.2 * s)
    if legs:
        for dx in (-26, 0, 26):
            ctx.move_to(base_x, floor_y - 20 * s)
            ctx.line_to(base_x + dx * s, floor_y)
            stroke(ctx, LINE_ART, 1.8 * s)
    # clip and microphone body, horizontal, pointing in 'facing' direction
    ctx.rectangle(base_x - 4 * s, top_y - 4 * s, 8 * s, 8 * s)
    fill(ctx, LINE_ART)
    body_len = 56 * s
    x0 = base_x + facing * (-10 * s)
    x1 = base_x + facing * (body_len - 10 * s)
    ctx.move_to(x0, top_y)
    ctx.line_to(x1, top_y)
    stroke(ctx, rgb(0x5A5A5A), 6.5 * s, cap=cairo.LINE_CAP_ROUND)
    tip_x = x1 + facing * 8 * s
    ctx.move_to(x1, top_y)
    ctx.line_to(tip_x, top_y)
    stroke(ctx, rgb(0x9A9A9A), 3.6 * s, cap=cairo.LINE_CAP_ROUND)
    return tip_x, top_y


def mic_upright(ctx, cx, floor_y, height, scale=1.0):
    """A measurement microphone on a stand, capsule pointing up (front view)."""
    s = scale
    top = floor_y - height
    ctx.move_to(cx, floor_y - 22 * s)
    ctx.line_to(cx, top + 40 * s)
    stroke(ctx, LINE_ART, 2.2 * s)
    for dx in (-28, 28):
        ctx.move_to(cx, floor_y - 22 * s)
        ctx.line_to(cx + dx * s, floor_y)
        stroke(ctx, LINE_ART, 2.0 * s)
    ctx.move_to(cx, floor_y - 22 * s)
    ctx.line_to(cx, floor_y - 2 * s)
    stroke(ctx, LINE_ART, 2.0 * s)
    # microphone body
    rounded_rect(ctx, cx - 4.5 * s, top + 6 * s, 9 * s, 40 * s, 3 * s)
    fill(ctx, rgb(0x5A5A5A))
    ctx.move_to(cx - 3 * s, top + 6 * s)
    ctx.line_to(cx, top)
    ctx.line_to(cx + 3 * s, top + 6 * s)
    ctx.close_path()
    fill(ctx, rgb(0x9A9A9A))
    ctx.rectangle(cx - 6 * s, top + 30 * s, 12 * s, 7 * s)
    fill(ctx, LINE_ART)
    return cx, top


def audio_interface(ctx, x, y, w, h, labels=True):
    """A small desktop audio interface, front panel view."""
    rounded_rect(ctx, x, y, w, h, 6)
    g = cairo.LinearGradient(0, y, 0, y + h)
    g.add_color_stop_rgba(0, *rgb(0x5A5A5A))
    g.add_color_stop_rgba(1, *rgb(0x343434))
    ctx.set_source(g)
    ctx.fill_preserve()
    stroke(ctx, rgb(0x262626), 1.2)
    # input jack and gain knob
    ctx.arc(x + w * 0.14, y + h * 0.5, h * 0.2, 0, 2 * math.pi)
    fill(ctx, rgb(0x1A1A1A), preserve=True)
    stroke(ctx, rgb(0x9A9A9A), 1.0)
    ctx.arc(x + w * 0.14, y + h * 0.5, h * 0.07, 0, 2 * math.pi)
    fill(ctx, rgb(0x9A9A9A))
    ctx.arc(x + w * 0.36, y + h * 0.5, h * 0.17, 0, 2 * math.pi)
    fill(ctx, rgb(0x222222), preserve=True)
    stroke(ctx, rgb(0x8A8A8A), 1.0)
    ctx.move_to(x + w * 0.36, y + h * 0.5)
    ctx.line_to(x + w * 0.36 - h * 0.1, y + h * 0.36)
    stroke(ctx, WHITE, 1.4)
    # big output knob
    ctx.arc(x + w * 0.66, y + h * 0.5, h * 0.27, 0, 2 * math.pi)
    fill(ctx, rgb(0x202020), preserve=True)
    stroke(ctx, GOLD, 1.4)
    ctx.move_to(x + w * 0.66, y + h * 0.5)
    ctx.line_to(x + w * 0.66 + h * 0.14, y + h * 0.34)
    stroke(ctx, WHITE, 1.6)
    # meters
    for i in range(4):
        ctx.rectangle(x + w * 0.86, y + h * (0.24 + 0.14 * i), w * 0.06, h * 0.08)
        fill(ctx, rgb(0x6FBF6F) if i > 0 else rgb(0xE0A040))


def laptop(ctx, x, y, w, h):
    sh = h * 0.78
    rounded_rect(ctx, x + w * 0.08, y, w * 0.84, sh, 4)
    fill(ctx, rgb(0x3C3C3C), preserve=True)
    stroke(ctx, rgb(0x262626), 1.0)
    ctx.rectangle(x + w * 0.12, y + sh * 0.08, w * 0.76, sh * 0.84)
    fill(ctx, rgb(0xF7F5F0))
    # a tiny response graph on the screen
    sx, sy, sw, shh = x + w * 0.12, y + sh * 0.08, w * 0.76, sh * 0.84
    ctx.move_to(sx + 4, sy + shh * 0.55)
    for i in range(1, 21):
        t = i / 20.0
        ctx.line_to(sx + 4 + t * (sw - 8), sy + shh * (0.55 - 0.22 * math.sin(t * 7.0) * math.exp(-t)))
    stroke(ctx, rgb(0x3050D0), 1.4)
    ctx.move_to(x, y + sh + 1)
    ctx.line_to(x + w, y + sh + 1)
    ctx.line_to(x + w * 0.94, y + h)
    ctx.line_to(x + w * 0.06, y + h)
    ctx.close_path()
    fill(ctx, rgb(0x8A8A8A), preserve=True)
    stroke(ctx, rgb(0x5A5A5A), 1.0)


def spl_meter(ctx, cx, y, w, h, reading="80.0"):
    """A hand-held sound level meter standing upright; y is the top of the microphone ball."""
    ball_r = w * 0.22
    ctx.arc(cx, y + ball_r, ball_r, 0, 2 * math.pi)
    fill(ctx, rgb(0x5A5A5A), preserve=True)
    stroke(ctx, rgb(0x333333), 1.0)
    ctx.move_to(cx, y + ball_r * 2)
    ctx.line_to(cx, y + ball_r * 2 + h * 0.12)
    stroke(ctx, rgb(0x555555), w * 0.12)
    by = y + ball_r * 2 + h * 0.1
    bh = h - (by - y)
    rounded_rect(ctx, cx - w / 2.0, by, w, bh, w * 0.18)
    g = cairo.LinearGradient(cx - w / 2.0, 0, cx + w / 2.0, 0)
    g.add_color_stop_rgba(0, *rgb(0xE9E6DF))
    g.add_color_stop_rgba(1, *rgb(0xCFCAC0))
    ctx.set_source(g)
    ctx.fill_preserve()
    stroke(ctx, rgb(0x8A8680), 1.2)
    # display
    dx, dy, dw, dh = cx - w * 0.38, by + bh * 0.1, w * 0.76, bh * 0.3
    rounded_rect(ctx, dx, dy, dw, dh, 3)
    fill(ctx, rgb(0xDCE5D3), preserve=True)
    stroke(ctx, rgb(0x6A6A6A), 1.0)
    size = dw * 0.27
    text(ctx, dx + dw * 0.4, dy + dh * 0.5 + size * 0.36, reading, size, rgb(0x2A2A2A), True,
         align="centre")
    text(ctx, dx + dw - 3, dy + dh * 0.5 + size * 0.36, "dB", size * 0.55, rgb(0x2A2A2A), True,
         align="right")
    # buttons
    for i in range(3):
        ctx.arc(cx - w * 0.22 + i * w * 0.22, by + bh * 0.58, w * 0.07, 0, 2 * math.pi)
        fill(ctx, rgb(0x6A6A6A))
    ctx.arc(cx, by + bh * 0.8, w * 0.1, 0, 2 * math.pi)
    fill(ctx, GOLD)


def person_seated(ctx, x, floor_y, facing=-1, scale=1.0):
    """Side view of a seated listener; x is the chair's centre. Returns the ear position."""
    s = scale
    f = facing
    seat_y = floor_y - 46 * s
    # chair
    ctx.move_to(x - f * 22 * s, floor_y)
    ctx.line_to(x - f * 22 * s, seat_y)
    ctx.line_to(x + f * 22 * s, seat_y)
    ctx.line_to(x + f * 22 * s, floor_y)
    ctx.move_to(x - f * 22 * s, seat_y)
    ctx.line_to(x - f * 26 * s, seat_y - 52 * s)
    stroke(ctx, rgb(0x9A9A9A), 3.0 * s)
    # body
    hip = (x - f * 8 * s, seat_y - 6 * s)
    knee = (x + f * 26 * s, seat_y - 8 * s)
    foot = (x + f * 30 * s, floor_y - 2 * s)
    shoulder = (x - f * 10 * s, seat_y - 56 * s)
    ctx.move_to(*foot)
    ctx.line_to(*knee)
    ctx.line_to(*hip)
    ctx.line_to(*shoulder)
    stroke(ctx, rgb(0x6E6E6E), 11 * s)
    # arm
    ctx.move_to(shoulder[0], shoulder[1] + 6 * s)
    ctx.line_to(x + f * 4 * s, seat_y - 20 * s)
    ctx.line_to(x + f * 22 * s, seat_y - 22 * s)
    stroke(ctx, rgb(0x7E7E7E), 7 * s)
    # head
    head = (shoulder[0] + f * 2 * s, shoulder[1] - 17 * s)
    ctx.arc(head[0], head[1], 11 * s, 0, 2 * math.pi)
    fill(ctx, rgb(0x6E6E6E))
    ear = (head[0] - f * 1 * s, head[1] + 1 * s)
    ctx.arc(ear[0], ear[1], 2.6 * s, 0, 2 * math.pi)
    fill(ctx, rgb(0xBBBBBB))
    return ear


def dimension_v(ctx, x, y0, y1, label, side=1, colour=GOLD_DARK):
    """A vertical dimension line with arrows and a label beside it."""
    ctx.move_to(x, y0)
    ctx.line_to(x, y1)
    stroke(ctx, colour, 1.2)
    for yy, d in ((y0, 1), (y1, -1)):
        ctx.move_to(x - 4, yy + d * 7)
        ctx.line_to(x, yy)
        ctx.line_to(x + 4, yy + d * 7)
        stroke(ctx, colour, 1.2)
        ctx.move_to(x - 7, yy)
        ctx.line_to(x + 7, yy)
        stroke(ctx, colour, 1.0)
    return label


def arrow(ctx, x0, y0, x1, y1, colour=GOLD_DARK, width=1.4, head=7):
    ctx.move_to(x0, y0)
    ctx.line_to(x1, y1)
    stroke(ctx, colour, width)
    a = math.atan2(y1 - y0, x1 - x0)
    ctx.move_to(x1 - head * math.cos(a - 0.45), y1 - head * math.sin(a - 0.45))
    ctx.line_to(x1, y1)
    ctx.line_to(x1 - head * math.cos(a + 0.45), y1 - head * math.sin(a + 0.45))
    stroke(ctx, colour, width)


def cable(ctx, points, colour=rgb(0x5A5A5A), width=2.4):
    """A cable through the given points, with rounded bends."""
    ctx.move_to(*points[0])
    for i in range(1, len(points)):
        ctx.line_to(*points[i])
    stroke(ctx, colour, width)
