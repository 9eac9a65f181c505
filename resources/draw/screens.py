"""The full-window backgrounds of the wizard, the EQ calculator's background and the measuring
panel's diagram.

Each wizard screen shows its 1024 x 768 picture shifted left and up (by 12, 0 for the first four
screens and 13, 2 for the last three), so everything here is drawn in the screen's own coordinates
through that offset and the children's bounds can be used as they are.
"""
import math

import cairo

import art
from common import (GOLD, GOLD_DARK, GOLD_LIGHT, GOLD_PALE, GOLD_TINT, TEXT, TEXT_SOFT, TEXT_FAINT,
                    RULE, GRID, GRID_MAJOR, PLOT_BG, WHITE, CURVE_BLUE, CURVE_CRIMSON, CURVE_GREY, CURVE_GREEN, LINE_ART,
                    PRODUCT, VERSION, rgb, new_surface, set_colour, font, text, text_width,
                    paragraph, paragraph_height, fit_size, rounded_rect, hline, vline, fill, stroke,
                    number_badge)

OFFSET_EARLY = (12, 0)   # wizard states 0 to 3
OFFSET_LATE = (13, 2)    # wizard states 4 to 6
STEPS = 6
MARGIN = 36
RIGHT = 964


def canvas(offset):
    s, ctx = new_surface(1024, 768)
    set_colour(ctx, WHITE)
    ctx.paint()
    ctx.translate(*offset)
    return s, ctx


def header(ctx, step, title, subtitle=None):
    """Wordmark, step indicator, gold rule and the step's title."""
    if step is not None:
        w = text(ctx, MARGIN, 31, "VESSIK", 11, GOLD, True, spacing=2.2)
        text(ctx, MARGIN + w + 8, 31, "Quarvel", 14.5, TEXT, False)
    if step:
        r, gap = 9.0, 27.0
        x_last = RIGHT - r
        for i in range(STEPS, 0, -1):
            cx = x_last - (STEPS - i) * gap
            if i < STEPS:
                ctx.move_to(cx + r + 1, 26.5)
                ctx.line_to(cx + gap - r - 1, 26.5)
                stroke(ctx, GOLD_LIGHT if i < step else RULE, 1.2)
            if i == step:
                number_badge(ctx, cx, 26.5, str(i), r, True, 10)
            elif i < step:
                ctx.arc(cx, 26.5, r, 0, 2 * math.pi)
                fill(ctx, GOLD_PALE, preserve=True)
                stroke(ctx, GOLD_LIGHT, 1.0)
                text(ctx, cx, 30.2, str(i), 10, GOLD_DARK, True, align="centre")
            else:
                ctx.arc(cx, 26.5, r, 0, 2 * math.pi)
                fill(ctx, WHITE, preserve=True)
                stroke(ctx, RULE, 1.0)
                text(ctx, cx, 30.2, str(i), 10, TEXT_FAINT, False, align="centre")
        text(ctx, x_last - (STEPS - 1) * gap - r - 12, 30.5, "STEP %d OF %d" % (step, STEPS), 10.5,
             TEXT_SOFT, True, align="right", spacing=1.0)
    hline(ctx, MARGIN, RIGHT, 46, GOLD)
    if title:
        text(ctx, MARGIN, 82, title, 23, TEXT, True)
    if subtitle:
        text(ctx, MARGIN, 106, subtitle, 13.5, TEXT_SOFT)


def footer(ctx, version=True, rule=True):
    if rule:
        hline(ctx, MARGIN, RIGHT, 692, RULE)
    if version:
        text(ctx, MARGIN, 720, "%s  %s" % (PRODUCT, VERSION), 10, TEXT_FAINT)


def numbered(ctx, x, y, width, items, size=13.5, gap=12, badge=11.0, leading=None):
    """A numbered list of rich-text items; returns the y below it."""
    leading = leading or size * 1.42
    for i, item in enumerate(items):
        number_badge(ctx, x + badge, y - size * 0.36, str(i + 1), badge, True, badge * 1.05)
        y = paragraph(ctx, x + 2 * badge + 12, y, width - 2 * badge - 12, item, size, TEXT,
                      leading=leading) + gap
    return y


def section_label(ctx, x, y, label, colour=GOLD_DARK, size=10.5):
    return text(ctx, x, y, label, size, colour, True, spacing=1.6)


# -------------------------------------------------------------------------------------------
# Response graph grid, matched to the graph view that draws on top: frequency f sits at
# x = w * log10(f / 20) / log10(fmax / 20); a level of d dB at y = h/2 - (d / 20) * h/2.

def _col(f, w, fmax):
    x = w * math.log10(f / 20.0) / math.log10(fmax / 20.0)
    return min(int(math.floor(x + 1e-6)), w - 1)


def _row(db, h):
    y = h / 2.0 - (db / 20.0) * h / 2.0
    return min(int(math.floor(y + 1e-6)), h - 1)


def graph_grid(ctx, gx, gy, gw, gh, fmax, labelled, unit_right=True):
    minor = [f for f in (30, 40, 60, 70, 80, 90, 300, 400) if f < fmax and f not in labelled]
    set_colour(ctx, PLOT_BG)
    ctx.rectangle(gx, gy, gw, gh)
    ctx.fill()
    for f in minor:
        vline(ctx, gx + _col(f, gw, fmax), gy, gy + gh, GRID)
    for db in range(-15, 20, 5):
        if db != 0:
            hline(ctx, gx, gx + gw, gy + _row(db, gh), GRID if db % 10 else rgb(0xDCD8D0))
    for f in labelled:
        vline(ctx, gx + _col(f, gw, fmax), gy, gy + gh, GRID_MAJOR)
    hline(ctx, gx, gx + gw, gy + _row(0, gh), rgb(0xA8A398))
    # frame on the outermost rows and columns: +20 dB, -20 dB, 20 Hz and the top frequency
    hline(ctx, gx, gx + gw, gy, rgb(0x9C978C))
    hline(ctx, gx, gx + gw, gy + gh - 1, rgb(0x9C978C))
    vline(ctx, gx, gy, gy + gh, rgb(0x9C978C))
    vline(ctx, gx + gw - 1, gy, gy + gh, rgb(0x9C978C))
    for db in range(-20, 25, 5):
        y = gy + _row(db, gh) + 0.5
        lab = "0" if db == 0 else ("+%d" % db if db > 0 else "\u2212%d" % -db)
        yy = min(max(y + 3.6, gy + 7.5), gy + gh + 0.5)
        text(ctx, gx - 6, yy, lab, 10, TEXT_SOFT if db else TEXT, db == 0, align="right")
        if unit_right:
            text(ctx, gx + gw + 6, yy, lab, 10, TEXT_SOFT if db else TEXT, db == 0)
    text(ctx, gx - 6, gy - 7, "dB", 10, TEXT_FAINT, True, align="right")
    if unit_right:
        text(ctx, gx + gw + 6, gy - 7, "dB", 10, TEXT_FAINT, True)
    for f in labelled:
        x = gx + _col(f, gw, fmax) + 0.5
        text(ctx, x, gy + gh + 14, "%d" % f, 10.5, TEXT, f in (20, fmax), align="centre")
    for f in minor:
        x = gx + _col(f, gw, fmax) + 0.5
        text(ctx, x, gy + gh + 13, "%d" % f, 8.5, TEXT_FAINT, align="centre")
    last = text_width(ctx, "%d" % labelled[-1], 10.5, True)
    text(ctx, gx + gw + last / 2.0 + 5, gy + gh + 14, "Hz", 10.5, TEXT_SOFT, True)


def legend_item(ctx, x, y, colour, label):
    """A short curve swatch and its label, starting at x; returns the x after it."""
    ctx.move_to(x, y - 3.5)
    ctx.line_to(x + 24, y - 3.5)
    stroke(ctx, colour, 3.0, cap=cairo.LINE_CAP_BUTT)
    w = text(ctx, x + 30, y, label, 11, TEXT_SOFT)
    return x + 30 + w


# -------------------------------------------------------------------------------------------

def splash():
    s, ctx = canvas(OFFSET_EARLY)
    header(ctx, None, None)
    # product name
    text(ctx, 60, 152, "VESSIK", 22, GOLD, True, spacing=7)
    text(ctx, 55, 226, "Quarvel", 70, TEXT, True)
    text(ctx, 62, 258, VERSION, 14, TEXT_FAINT)
    paragraph(ctx, 62, 300, 440, "Measure how your room colours the low end of your monitor "
              "speakers, and find the settings for their rear-panel cut filter.", 16.5, TEXT_SOFT,
              leading=24)
    # illustration: a speaker pair radiating over a response curve
    gx, gy, gw, gh = 560, 92, 400, 230
    rounded_rect(ctx, gx, gy, gw, gh, 14)
    fill(ctx, GOLD_TINT, preserve=True)
    stroke(ctx, GOLD_LIGHT, 1.0)
    for i in range(1, 4):
        hline(ctx, gx + 16, gx + gw - 16, gy + int(gh * i / 4.0), rgb(0xEDE6D8))
    ctx.move_to(gx + 16, gy + 150)
    pts = 120
    for i in range(pts + 1):
        t = i / float(pts)
        y = gy + 150 - 46 * math.exp(-((t - 0.3) / 0.07) ** 2) + 34 * math.exp(-((t - 0.55) / 0.05) ** 2) \
            - 22 * math.exp(-((t - 0.75) / 0.06) ** 2) + 10 * math.sin(t * 9)
        ctx.line_to(gx + 16 + t * (gw - 32), y)
    stroke(ctx, GOLD, 2.6)
    art.speaker_front(ctx, gx + 92, gy + 118, 62, 100)
    art.speaker_front(ctx, gx + gw - 92, gy + 118, 62, 100)
    art.sound_arcs(ctx, gx + 92, gy + 100, 0, (44, 56, 68), GOLD, 28, 1.4)
    art.sound_arcs(ctx, gx + gw - 92, gy + 100, 180, (44, 56, 68), GOLD, 28, 1.4)
    # what the user needs
    section_label(ctx, MARGIN, 388, "BEFORE YOU START, HAVE READY")
    hline(ctx, MARGIN, RIGHT, 398, RULE)
    cards = [
        ("Your two monitor speakers", "in their usual places, powered and playing"),
        ("An audio interface", "with two line outputs and a microphone input"),
        ("A measurement microphone", "mounted on a microphone stand"),
        ("An SPL meter", "to set the playback level of the test noise"),
    ]
    cw, gap, top = 216, 20, 414
    for i, (title, sub) in enumerate(cards):
        x = MARGIN + i * (cw + gap)
        rounded_rect(ctx, x + 0.5, top + 0.5, cw, 226, 10)
        fill(ctx, rgb(0xFAF9F6), preserve=True)
        stroke(ctx, RULE, 1.0)
        cx = x + cw / 2.0
        if i == 0:
            art.speaker_front(ctx, cx - 36, top + 72, 50, 80)
            art.speaker_front(ctx, cx + 36, top + 72, 50, 80)
        elif i == 1:
            art.audio_interface(ctx, cx - 75, top + 60, 150, 50)
        elif i == 2:
            art.mic_upright(ctx, cx, top + 134, 112, 1.0)
        else:
            art.spl_meter(ctx, cx, top + 22, 56, 112, "80.0")
        number_badge(ctx, x + 22, top + 22, str(i + 1), 10, False, 10.5)
        text(ctx, cx, top + 166, title, fit_size(ctx, title, 13.5, cw - 16, True), TEXT, True,
             align="centre")
        paragraph(ctx, x + 14, top + 188, cw - 28, sub, 12, TEXT_SOFT, leading=16, centre=True)
    text(ctx, MARGIN, 674, "The set-up and measurement take about 20 minutes. Press Next to begin.",
         13.5, TEXT)
    footer(ctx)
    return s


def speaker_height():
    s, ctx = canvas(OFFSET_EARLY)
    header(ctx, 2, "Set the speaker height",
           "The tweeters belong at the height of your ears when you sit at the listening position.")
    y = numbered(ctx, MARGIN, 168, 420, [
        "Raise both speakers so that the **tweeter** (the small driver) is at **ear height** when you "
        "sit at the listening position, usually **1.1 to 1.2 m** (43 to 47 in) above the floor.",
        "Put both speakers at the **same height**, upright as their makers intend.",
        "If a speaker has to sit higher or lower, **tilt it** so that its tweeter points at your ears.",
        "Use rigid, heavy stands. A desk top, a hollow shelf or a cabinet adds boom to the low end, "
        "and its front edge reflects sound: bring the speaker to the front edge or onto a stand.",
        "Keep the speakers the same way up and the same distance from the floor for every "
        "measurement that follows.",
    ], size=13.5, gap=14)
    # quick check
    bx, by, bw, bh = MARGIN, 560, 430, 110
    rounded_rect(ctx, bx + 0.5, by + 0.5, bw, bh, 10)
    fill(ctx, rgb(0xFAF9F6), preserve=True)
    stroke(ctx, RULE, 1.0)
    section_label(ctx, bx + 18, by + 26, "QUICK CHECK")
    paragraph(ctx, bx + 18, by + 50, bw - 36,
              "Sit at the listening position and look straight ahead: the tweeters should be level "
              "with your ears, or point at them. Both should look the same.", 12.5, TEXT, leading=18)
    # side view: speaker on a stand, seated listener, ear-height line
    px, py, pw, ph = 500, 150, 464, 520
    rounded_rect(ctx, px, py, pw, ph, 14)
    fill(ctx, GOLD_TINT, preserve=True)
    stroke(ctx, GOLD_LIGHT, 1.0)
    section_label(ctx, px + 20, py + 28, "SIDE VIEW")
    floor = py + ph - 60
    hline(ctx, px + 20, px + pw - 20, floor, rgb(0x9A9A9A), 2)
    for i in range(24):
        x0 = px + 30 + i * 18
        ctx.move_to(x0, floor + 2)
        ctx.line_to(x0 - 8, floor + 10)
        stroke(ctx, rgb(0xC8C4BC), 1.0)
    ear = art.person_seated(ctx, px + 350, floor, facing=-1, scale=2.1)
    ear_y = ear[1]
    # stand and speaker: the tweeter at ear height
    sx = px + 130
    spk_h, spk_w = 116, 76
    tweeter_from_top = 24
    spk_top = ear_y - tweeter_from_top
    ctx.move_to(sx, spk_top + spk_h)
    ctx.line_to(sx, floor - 6)
    stroke(ctx, rgb(0x5A5A5A), 7, cap=cairo.LINE_CAP_BUTT)
    ctx.rectangle(sx - 34, floor - 7, 68, 7)
    fill(ctx, rgb(0x5A5A5A))
    ctx.rectangle(sx - 28, spk_top + spk_h, 56, 6)
    fill(ctx, rgb(0x5A5A5A))
    front = art.speaker_side(ctx, sx - spk_w / 2.0, spk_top, spk_w, spk_h, facing=1)
    # drivers on the front baffle, seen edge-on
    ctx.rectangle(front - 1, ear_y - 8, 5, 16)
    fill(ctx, GOLD)
    ctx.rectangle(front - 1, spk_top + spk_h * 0.48, 6, spk_h * 0.4)
    fill(ctx, rgb(0x8A8A8A))
    ctx.move_to(front + 10, ear_y)
    ctx.line_to(ear[0] - 16, ear_y)
    stroke(ctx, GOLD, 1.6, dash=[6, 5])
    art.arrow(ctx, ear[0] - 40, ear_y, ear[0] - 12, ear_y, GOLD, 1.6)
    text(ctx, (front + ear[0]) / 2.0, ear_y - 14, "tweeter at ear height", 12.5, GOLD_DARK, True,
         align="centre")
    text(ctx, front + 12, ear_y + 46, "tweeter", 11, TEXT_SOFT, True)
    art.arrow(ctx, front + 10, ear_y + 36, front + 6, ear_y + 10, TEXT_SOFT, 1.0, 5)
    # dimension
    dx = px + 46
    art.dimension_v(ctx, dx, ear_y, floor, "")
    ctx.move_to(dx + 8, ear_y)
    ctx.line_to(sx - spk_w / 2.0 - 4, ear_y)
    stroke(ctx, GOLD_DARK, 0.8, dash=[2, 3])
    ctx.save()
    ctx.translate(dx - 9, (ear_y + floor) / 2.0)
    ctx.rotate(-math.pi / 2)
    text(ctx, 0, 0, "about 1.1 \u2013 1.2 m", 12, GOLD_DARK, True, align="centre")
    ctx.restore()
    footer(ctx)
    return s


def room_analysis():
    s, ctx = canvas(OFFSET_EARLY)
    header(ctx, 3, "How your room shapes the low end",
           "Below about 300 Hz the room, not the speaker, decides much of what you hear.")
    y = paragraph(ctx, MARGIN, 160, 400,
                  "Sound reflects from the walls, floor and ceiling. At low frequencies the "
                  "reflections add up to **standing waves**: at some frequencies the bass becomes "
                  "much louder at your listening position (**peaks**), at others it almost vanishes "
                  "(**dips**).", 13.5, TEXT, leading=20)
    y = paragraph(ctx, MARGIN, y + 10, 400,
                  "The measurement plays test noise through each speaker, records it with the "
                  "microphone at your listening position and shows the result from **20 Hz to 500 Hz**.",
                  13.5, TEXT, leading=20)
    y = paragraph(ctx, MARGIN, y + 10, 400,
                  "**Peaks** can be reduced with the cut filter on the back of each speaker: "
                  "**frequency** 40 to 280 Hz, **Q** (how narrow) and **depth** (how much).",
                  13.5, TEXT, leading=20)
    y = paragraph(ctx, MARGIN, y + 10, 400,
                  "**Dips** cannot be filled with EQ. Move the speakers or the listening position "
                  "instead, then measure again.", 13.5, TEXT, leading=20)
    # example response
    px, py, pw, ph = 470, 146, 494, 346
    rounded_rect(ctx, px, py, pw, ph, 14)
    fill(ctx, GOLD_TINT, preserve=True)
    stroke(ctx, GOLD_LIGHT, 1.0)
    section_label(ctx, px + 20, py + 28, "EXAMPLE OF A MEASURED RESPONSE")
    gx, gy, gw, gh = px + 50, py + 50, pw - 92, 230
    set_colour(ctx, WHITE)
    ctx.rectangle(gx, gy, gw, gh)
    ctx.fill()
    for f in (20, 50, 100, 200, 500):
        x = gx + _col(f, gw, 500)
        vline(ctx, x, gy, gy + gh, GRID_MAJOR)
        text(ctx, x + 0.5, gy + gh + 14, "%d" % f, 10, TEXT_SOFT, align="centre")
    text(ctx, gx + gw + 16, gy + gh + 14, "Hz", 10, TEXT_SOFT, True)
    for db in (-10, 0, 10):
        yy = gy + _row(db, gh)
        hline(ctx, gx, gx + gw, yy, GRID_MAJOR if db == 0 else GRID)
        text(ctx, gx - 6, yy + 4, "0" if db == 0 else ("+10" if db > 0 else "\u221210"), 10, TEXT_SOFT,
             align="right")
    text(ctx, gx - 6, gy - 6, "dB", 10, TEXT_FAINT, True, align="right")
    ctx.rectangle(gx + 0.5, gy + 0.5, gw - 1, gh - 1)
    stroke(ctx, rgb(0x9C978C), 1.0)

    def level(f):
        lf = math.log10(f)
        v = 2.5 * math.sin(lf * 9.0) - 9.0 * math.exp(-((f - 22) / 6.0) ** 2)
        v += 10.5 * math.exp(-((lf - math.log10(56)) / 0.045) ** 2)
        v -= 13.0 * math.exp(-((lf - math.log10(118)) / 0.03) ** 2)
        v += 5.0 * math.exp(-((lf - math.log10(190)) / 0.05) ** 2)
        return v

    def xy(f, v):
        return gx + gw * math.log10(f / 20.0) / math.log10(25.0), gy + gh / 2.0 - v / 20.0 * gh / 2.0

    f = 20.0
    ctx.move_to(*xy(f, level(f)))
    while f < 500:
        f *= 1.01
        ctx.line_to(*xy(min(f, 500), level(min(f, 500))))
    stroke(ctx, rgb(0x2040D0), 2.4)
    # annotations
    pkx, pky = xy(56, level(56))
    ctx.arc(pkx, pky, 11, 0, 2 * math.pi)
    stroke(ctx, GOLD_DARK, 1.5)
    text(ctx, pkx + 16, pky - 6, "peak: cut it with the", 11, GOLD_DARK, True)
    text(ctx, pkx + 16, pky + 8, "speaker's rear-panel filter", 11, GOLD_DARK, True)
    dpx, dpy = xy(118, level(118))
    ctx.arc(dpx, dpy, 11, 0, 2 * math.pi)
    stroke(ctx, rgb(0x8A8A8A), 1.5)
    text(ctx, dpx + 16, dpy + 4, "dip: move the speaker or", 11, TEXT_SOFT, True)
    text(ctx, dpx + 16, dpy + 18, "the listening position", 11, TEXT_SOFT, True)
    # what comes next
    top = 520
    section_label(ctx, MARGIN, top, "WHAT HAPPENS NEXT")
    hline(ctx, MARGIN, RIGHT, top + 10, RULE)
    steps = [("4", "Connect", "Speakers to the interface's outputs, the microphone to its input."),
             ("5", "Set the level", "Play test noise and set 75 to 85 dB at the microphone."),
             ("6", "Measure and adjust", "Measure each speaker, set the rear-panel filter, measure again.")]
    cw = (RIGHT - MARGIN - 2 * 20) / 3.0
    for i, (n, title, sub) in enumerate(steps):
        x = MARGIN + i * (cw + 20)
        number_badge(ctx, x + 14, top + 42, n, 13, False, 13)
        text(ctx, x + 36, top + 47, title, 14, TEXT, True)
        paragraph(ctx, x + 36, top + 70, cw - 44, sub, 12.5, TEXT_SOFT, leading=18)
    footer(ctx)
    return s


def connection():
    s, ctx = canvas(OFFSET_LATE)
    header(ctx, 4, "Connect the speakers and the microphone",
           "Everything plays and records through your audio interface.")
    numbered(ctx, MARGIN, 168, 400, [
        "Connect the audio interface to the computer and choose it as the computer's **default "
        "output and input**.",
        "Connect output **L** to the **left speaker** and output **R** to the **right speaker**.",
        "Connect the measurement microphone to the interface's **microphone input**. Switch on "
        "phantom power (+48 V) if the microphone needs it.",
        "Put the microphone on its stand **at the listening position**, where your head will be, "
        "at **ear height**, pointing straight up or towards the speakers.",
        "Set the input gain so that normal speech at the microphone shows a modest level on the "
        "interface's meter.",
    ], size=13.5, gap=14)
    bx, by, bw, bh = MARGIN, 540, 400, 136
    rounded_rect(ctx, bx + 0.5, by + 0.5, bw, bh, 10)
    fill(ctx, rgb(0xFAF9F6), preserve=True)
    stroke(ctx, RULE, 1.0)
    section_label(ctx, bx + 18, by + 26, "CHECK BEFORE YOU GO ON")
    paragraph(ctx, bx + 18, by + 50, bw - 36,
              "Play some music from the computer: the left channel must come from the left speaker "
              "and the right channel from the right one. Speak near the microphone: the interface's "
              "input meter must move.", 12.5, TEXT, leading=18)
    px, py, pw, ph = 470, 146, 494, 530
    rounded_rect(ctx, px, py, pw, ph, 14)
    fill(ctx, GOLD_TINT, preserve=True)
    stroke(ctx, GOLD_LIGHT, 1.0)
    section_label(ctx, px + 20, py + 28, "CONNECTIONS")
    # speakers
    lx, rx, sy = px + 90, px + pw - 90, py + 120
    art.speaker_front(ctx, lx, sy, 70, 110, "LEFT")
    art.speaker_front(ctx, rx, sy, 70, 110, "RIGHT")
    # interface with its sockets
    ix, iy, iw, ih = px + pw / 2.0 - 90, py + 262, 180, 56
    art.audio_interface(ctx, ix, iy, iw, ih)
    text(ctx, ix + iw / 2.0, iy + ih + 18, "audio interface", 11.5, TEXT_SOFT, True, align="centre")
    sockets = {"OUT L": ix + 22, "OUT R": ix + 70, "MIC IN": ix + 124}
    for lab, x in sockets.items():
        ctx.arc(x, iy - 12, 6, 0, 2 * math.pi)
        fill(ctx, WHITE, preserve=True)
        stroke(ctx, LINE_ART, 1.4)
        text(ctx, x, iy - 24, lab, 9.5, TEXT, True, align="centre")
    # speaker cables
    art.cable(ctx, [(sockets["OUT L"], iy - 34), (sockets["OUT L"], sy + 10), (lx + 36, sy + 10)],
              GOLD_DARK, 2.2)
    art.cable(ctx, [(sockets["OUT R"], iy - 34), (sockets["OUT R"], sy + 30), (rx - 36, sy + 30)],
              GOLD_DARK, 2.2)
    text(ctx, (lx + 36 + sockets["OUT L"]) / 2.0, sy + 4, "L", 11, GOLD_DARK, True, align="centre")
    text(ctx, (rx - 36 + sockets["OUT R"]) / 2.0, sy + 24, "R", 11, GOLD_DARK, True, align="centre")
    # computer
    art.laptop(ctx, px + 40, py + 400, 120, 80)
    text(ctx, px + 100, py + 500, "computer", 11.5, TEXT_SOFT, True, align="centre")
    art.cable(ctx, [(ix, iy + ih / 2.0), (px + 100, iy + ih / 2.0), (px + 100, py + 398)],
              rgb(0x7A7A7A), 2.0)
    text(ctx, px + 106, iy + ih / 2.0 + 36, "USB", 10, TEXT_FAINT, True)
    # microphone on its stand at ear height
    floor = py + ph - 30
    mx = px + pw - 130
    hline(ctx, px + 250, px + pw - 20, floor, rgb(0x9A9A9A), 2)
    art.mic_upright(ctx, mx, floor, 160, 1.0)
    mic_y = floor - 160 + 38
    art.cable(ctx, [(sockets["MIC IN"], iy - 18), (sockets["MIC IN"], iy - 40), (px + pw - 72, iy - 40),
                    (px + pw - 72, mic_y), (mx + 6, mic_y)], rgb(0x7A7A7A), 2.0)
    art.dimension_v(ctx, px + pw - 40, floor - 160, floor, "")
    ctx.save()
    ctx.translate(px + pw - 26, floor - 80)
    ctx.rotate(-math.pi / 2)
    text(ctx, 0, 0, "ear height", 11.5, GOLD_DARK, True, align="centre")
    ctx.restore()
    text(ctx, mx - 44, floor - 112, "microphone at the", 11.5, TEXT, True, align="right")
    text(ctx, mx - 44, floor - 98, "listening position", 11.5, TEXT, True, align="right")
    footer(ctx)
    return s


def noise_level():
    s, ctx = canvas(OFFSET_LATE)
    header(ctx, 5, "Set the measurement level",
           "The test noise must be loud enough to measure, and the same for every measurement.")
    # steps across the top
    items = [
        "Press **PLAY NOISE**. Both speakers play test noise until you switch it off.",
        "Hold the SPL meter at the microphone (C-weighting, slow). Bring the level to **75 to 85 dB** "
        "with the computer's volume and the speakers' input-level controls.",
        "Press **STOP NOISE**. Leave the volume and the input levels as they are from now on.",
    ]
    cw = (RIGHT - MARGIN - 2 * 24) / 3.0
    for i, item in enumerate(items):
        x = MARGIN + i * (cw + 24)
        number_badge(ctx, x + 13, 150, str(i + 1), 13, True, 13)
        paragraph(ctx, x + 36, 155, cw - 36, item, 13.5, TEXT, leading=19.5)
    hline(ctx, MARGIN, RIGHT, 262, RULE)
    # the measuring panel covers (33, 287, 560, 208); the noise switch sits at (590, 293)
    section_label(ctx, 600, 372, "TARGET AT THE MICROPHONE")
    art.spl_meter(ctx, 656, 394, 84, 176, "80.0")
    # level scale with the target band
    sx, sy0, sy1 = 730, 402, 602
    lo, hi = 60.0, 100.0

    def ly(db):
        return sy1 - (db - lo) / (hi - lo) * (sy1 - sy0)

    ctx.rectangle(sx, ly(85), 22, ly(75) - ly(85))
    fill(ctx, GOLD_LIGHT)
    ctx.rectangle(sx + 0.5, sy0 + 0.5, 22, sy1 - sy0)
    stroke(ctx, rgb(0x9C978C), 1.0)
    for db in range(60, 101, 5):
        y = ly(db)
        ctx.move_to(sx + 22, y)
        ctx.line_to(sx + 28, y)
        stroke(ctx, rgb(0x9C978C), 1.0)
        if db % 10 == 0:
            text(ctx, sx + 32, y + 4, "%d dB" % db, 10.5, TEXT_SOFT)
    mid = (ly(75) + ly(85)) / 2.0
    art.arrow(ctx, sx + 112, mid, sx + 76, mid, GOLD_DARK, 1.4)
    text(ctx, sx + 118, mid + 1, "75 \u2013 85 dB", 15, GOLD_DARK, True)
    text(ctx, sx + 118, mid + 19, "C-weighted, slow", 11.5, TEXT_SOFT)
    paragraph(ctx, 600, 640, 364, "Too quiet and room noise spoils the measurement; too loud and the "
              "speakers or your ears suffer.", 12, TEXT_SOFT, leading=16)
    # below the panel
    section_label(ctx, MARGIN, 530, "GOOD TO KNOW")
    paragraph(ctx, MARGIN, 552, 540,
              "While the noise plays, the panel above shows **MEASURING OUTPUT LEVEL...** and its bar "
              "fills again every few seconds. Next and Back are available again once the noise has "
              "stopped.", 12.5, TEXT, leading=18)
    paragraph(ctx, MARGIN, 616, 540,
              "Keep the room quiet: switch off fans and air conditioning, close doors and windows.",
              12.5, TEXT, leading=18)
    footer(ctx)
    return s


def measurement():
    s, ctx = canvas(OFFSET_LATE)
    header(ctx, 6, "Measure and adjust")
    steps = [
        "Tick **LEFT SPEAKER** and press **MEASURE**, with the microphone at the listening position "
        "at ear height.",
        "Read the **suggested setting** below the graph (or preview it in the **EQ Calculator**) "
        "and press **HOLD CURRENT** to keep this curve for comparison.",
        "Set the left speaker's rear-panel knobs to the suggested positions, then measure again to "
        "see the change.",
        "If the new curve is better, press **HOLD CURRENT** to make it the new reference. Pressing it "
        "again without a new measurement clears the graph.",
        "Repeat for the **RIGHT SPEAKER**, and finally measure **BOTH SPEAKERS** together.",
    ]
    colw = 450
    y = 110
    xcol = MARGIN
    for i, st in enumerate(steps):
        if i == 3:
            xcol, y = MARGIN + colw + 28, 110
        number_badge(ctx, xcol + 10, y - 4.6, str(i + 1), 10, True, 10.5)
        y = paragraph(ctx, xcol + 28, y, colw - 28, st, 12.5, TEXT, leading=17) + 8
    # tick-box labels: boxes at x 312, 572, 828 (23 x 21) on y 256
    for label, bx in (("LEFT SPEAKER", 312), ("BOTH SPEAKERS", 572), ("RIGHT SPEAKER", 828)):
        text(ctx, bx - 9, 271.5, label, 12.5, TEXT, True, align="right", spacing=0.8)
    hline(ctx, MARGIN, RIGHT, 244, RULE)
    # left and right columns beside the Measure and Hold buttons
    art.speaker_front(ctx, 238, 368, 62, 100)
    art.sound_arcs(ctx, 238, 350, 0, (48, 60), GOLD, 26, 1.4)
    art.speaker_front(ctx, 758, 368, 62, 100)
    art.sound_arcs(ctx, 758, 350, 180, (48, 60), GOLD, 26, 1.4)
    text(ctx, 238, 438, "LEFT", 10.5, TEXT_SOFT, True, align="centre", spacing=1.2)
    text(ctx, 758, 438, "RIGHT", 10.5, TEXT_SOFT, True, align="centre", spacing=1.2)
    # the graph view (77, 491, 862 x 178) draws its curves on this grid
    graph_grid(ctx, 77, 491, 862, 178, 500, (20, 50, 100, 200, 500))
    x = legend_item(ctx, 77, 482, CURVE_BLUE, "current measurement")
    legend_item(ctx, x + 24, 482, CURVE_CRIMSON, "held measurement")
    text(ctx, 939, 482, "Room response relative to the 40 \u2013 280 Hz average", 11, TEXT_FAINT,
         align="right")
    footer(ctx, version=False, rule=False)
    return s


def eq_calculator():
    """806 x 569 popup; the dialog's title bar and border hide its bottom 22 rows."""
    s, ctx = new_surface(806, 569)
    set_colour(ctx, WHITE)
    ctx.paint()
    text(ctx, 40, 42, "VESSIK", 10, GOLD, True, spacing=2.0)
    text(ctx, 40, 72, "EQ Calculator", 22, TEXT, True)
    hline(ctx, 40, 766, 84, GOLD)
    paragraph(ctx, 40, 106, 726,
              "Turn a knob (drag it up or down) or type a value to try a setting of the speaker's "
              "rear-panel cut filter (depth 1 cuts 1.5 dB, depth 6 cuts 16.5 dB). After a measurement "
              "the calculator opens on the suggested setting and predicts what a new measurement "
              "would show. Set the same positions on the speaker, then measure again.",
              12.5, TEXT_SOFT, leading=17.5)
    # frame around the knob strip (226, 160, 368 x 88), leaving the strip itself white
    rounded_rect(ctx, 216.5, 151.5, 387, 104, 9)
    fill(ctx, GOLD_TINT, preserve=True)
    stroke(ctx, GOLD_LIGHT, 1.0)
    set_colour(ctx, WHITE)
    ctx.rectangle(226, 160, 368, 88)
    ctx.fill()
    text(ctx, 204, 198, "REAR PANEL", 10.5, GOLD_DARK, True, align="right", spacing=1.4)
    text(ctx, 204, 213, "turn the knobs", 10.5, TEXT_SOFT, align="right")
    text(ctx, 204, 270, "VALUES", 10.5, GOLD_DARK, True, align="right", spacing=1.4)
    text(ctx, 204, 285, "type or spin", 10.5, TEXT_SOFT, align="right")
    # spinner captions: spinners at x 250, 382, 502 (80 wide) on y 260..286
    for cx, lab in ((290, "Q  1\u20136"), (422, "FREQUENCY  Hz"), (542, "DEPTH  1\u20136")):
        text(ctx, cx, 302, lab, 10, TEXT, True, align="centre", spacing=0.6)
    graph_grid(ctx, 111, 322, 609, 176, 300, (20, 50, 100, 200, 300))
    # the graph view strokes these three colours; the flatness read-out ends the row at x 720
    x = legend_item(ctx, 111, 532, CURVE_GREY, "measured")
    x = legend_item(ctx, x + 20, 532, CURVE_BLUE, "cut of the setting")
    legend_item(ctx, x + 20, 532, CURVE_GREEN, "predicted")
    return s


def measuring_diagram():
    """554 x 203 panel: caption drawn at (132, 70, 288 x 30), progress bar at (136, 144, 280 x 24)."""
    s, ctx = new_surface(554, 203)
    set_colour(ctx, WHITE)
    ctx.paint()
    rounded_rect(ctx, 4.5, 4.5, 545, 194, 14)
    fill(ctx, GOLD_TINT, preserve=True)
    stroke(ctx, GOLD, 1.6)
    rounded_rect(ctx, 9.5, 9.5, 535, 184, 10)
    stroke(ctx, GOLD_LIGHT, 0.8)
    art.speaker_front(ctx, 66, 96, 62, 104)
    art.speaker_front(ctx, 488, 96, 62, 104)
    text(ctx, 66, 170, "LEFT", 10, TEXT_SOFT, True, align="centre", spacing=1.2)
    text(ctx, 488, 170, "RIGHT", 10, TEXT_SOFT, True, align="centre", spacing=1.2)
    art.sound_arcs(ctx, 66, 80, 0, (40, 48), GOLD, 22, 1.4)
    art.sound_arcs(ctx, 488, 80, 180, (40, 48), GOLD, 22, 1.4)
    # a thin rule between caption and bar; both places themselves stay clear
    hline(ctx, 190, 364, 121, GOLD_LIGHT)
    return s


