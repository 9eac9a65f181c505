#!/usr/bin/python3
"""Draws every picture the program embeds into resources/<Class>/<member>.png.

Run from anywhere:  /usr/bin/python3 resources/draw/draw_artwork.py [--check]
With --check nothing is written; the script reports files whose bytes would change.
"""
import os
import sys

sys.dont_write_bytecode = True  # keep the resources tree free of caches
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import controls  # noqa: E402
import icon  # noqa: E402
import room  # noqa: E402
import screens  # noqa: E402
from catalogue import CATALOGUE, FREQ_POSITIONS  # noqa: E402
from pngio import encode, rows_from_cairo, header  # noqa: E402

RESOURCES = os.path.dirname(HERE)
# The icon is not embedded: the installers and bundles carry it, so it lives apart from the classes.
PACKAGING = os.path.join(RESOURCES, "packaging")

BACKGROUNDS = {
    ("QuarvelSplashScreen", "splash_png"): screens.splash,
    ("RoomSetupScreen", "step1_png"): room.room_setup_background,
    ("QuarvelSpeakerHeightScreen", "step2"): screens.speaker_height,
    ("QuarvelRoomAnalysisScreen", "step3_png"): screens.room_analysis,
    ("StepFour", "step_4_png"): screens.connection,
    ("StepFive", "step_5_png"): screens.noise_level,
    ("StepSix", "step6_png"): screens.measurement,
    ("EQCalculatorPopup", "eqcalculatorPopup_png"): screens.eq_calculator,
    ("SpeakerMeasureProgress", "measuringdiagram_png"): screens.measuring_diagram,
    ("RoomLayoutWidget", "roomwidget_png"): room.room_widget,
    ("QuarvelSpeakerSettingWidget", "faceplate_png"): controls.faceplate,
    ("ListeningPositionsLine", "listeningArea_png"): room.listening_area,
}

STATE = {"": "normal", "over": "over", "Over": "over", "down": "down", "Down": "down"}


def painter(cls, member):
    """The drawing function of one catalogue entry."""
    if (cls, member) in BACKGROUNDS:
        return BACKGROUNDS[(cls, member)]
    if member in ("next_png", "next_over_png", "next_down_png", "back_png", "back_over_png",
                  "back_down_png"):
        state = {"png": "normal", "over": "over", "down": "down"}[member.split("_")[1]]
        if member.startswith("back"):
            return lambda: controls.nav_back(state)
        if cls == "StepSix":
            return lambda: controls.nav_finish(state)
        return lambda: controls.nav_next(state)
    simple = {
        "measure_png": lambda: controls.measure_button("normal"),
        "measure_over_png": lambda: controls.measure_button("over"),
        "measure_down_png": lambda: controls.measure_button("down"),
        "holdCurrentButton_png": lambda: controls.hold_button("normal"),
        "holdCurrentButtonOver_png": lambda: controls.hold_button("over"),
        "holdCurrentButtonDown_png": lambda: controls.hold_button("down"),
        "playNoise_png": lambda: controls.noise_button("normal"),
        "playNoiseOver_png": lambda: controls.noise_button("over"),
        "playNoiseDown_png": lambda: controls.noise_button("down"),
        "eqcalcButton_png": lambda: controls.eqcalc_button("normal"),
        "eqcalcButtonOver_png": lambda: controls.eqcalc_button("over"),
        "eqcalcButtonDown_png": lambda: controls.eqcalc_button("down"),
        "checkSettingButton_png": lambda: controls.check_setting_button("normal"),
        "checkSettingButtonOver_png": lambda: controls.check_setting_button("over"),
        "checkSettingButtonDown_png": lambda: controls.check_setting_button("down"),
        "suggested_png": lambda: controls.suggested_button("normal"),
        "suggestedOver_png": lambda: controls.suggested_button("over"),
        "suggestedDown_png": lambda: controls.suggested_button("down"),
        "checkboxDim_png": lambda: controls.checkbox(False),
        "checkboxLit_png": lambda: controls.checkbox(True),
        "spinnerUp_png": lambda: controls.spinner_arrow("up", 17, 10, True),
        "spinnerDown_png": lambda: controls.spinner_arrow("down", 17, 10, True),
        "spinnerLeft_png": lambda: controls.spinner_arrow("left", 15, 24, False),
        "spinnerRight_png": lambda: controls.spinner_arrow("right", 15, 24, False),
    }
    if member in simple:
        return simple[member]
    files = {"openButton": "open", "saveButton": "save", "savePictureButton": "picture",
             "saveSummaryButton": "summary"}
    for suffix, state in (("Over_png", "over"), ("Down_png", "down"), ("_png", "normal")):
        if member.endswith(suffix) and member[:-len(suffix)] in files:
            which = files[member[:-len(suffix)]]
            return lambda: controls.file_button(which, state)
    if cls == "QuarvelSkin":
        n = int(member.split("_")[1])
        return lambda: controls.progress_frame(n)
    if cls == "QKnob":
        n = int(member.split("_")[1])
        return lambda: controls.knob(0, n - 1, 6)
    if cls == "DepthKnob":
        n = int(member.split("_")[1])
        return lambda: controls.knob(2, n - 1, 6)
    if cls == "FreqKnob":
        i = FREQ_POSITIONS.index(int(member.split("_")[1]))
        return lambda: controls.knob(1, i, 32)
    if cls == "RoomSetupScreen" and member.startswith("step_"):
        letter = member.split("_")[1]
        return lambda: room.advice_line(letter, member.endswith("png2"))
    if cls == "RoomLayoutWidget":
        letter, kind = member.split("_")[:2]
        return lambda: room.hotspot(letter, kind == "lit")
    raise KeyError("no drawing for %s::%s" % (cls, member))


def _write(path, data, check):
    """Writes data unless the file already holds it; returns 1 if it differed."""
    old = open(path, "rb").read() if os.path.exists(path) else None
    if old == data:
        return 0
    if check:
        print("would change: %s" % os.path.relpath(path, RESOURCES))
    else:
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    return 1


def icons(check):
    pngs = {}
    for size in icon.PNG_SIZES:
        pngs[size] = encode(size, size, rows_from_cairo(icon.icon(size), True), True)
    changed = sum(_write(os.path.join(PACKAGING, "icons", "quarvel_%d.png" % size), data, check)
                  for size, data in pngs.items())
    ico = icon.ico([(size, pngs[size]) for size in icon.ICO_SIZES])
    return changed + _write(os.path.join(PACKAGING, "windows", "quarvel.ico"), ico, check)


def main(argv):
    check = "--check" in argv
    only = [a for a in argv if not a.startswith("--")]
    cache = {}
    changed = 0
    if not only or "icon" in only:
        changed += icons(check)
    for cls, member, w, h, alpha in CATALOGUE:
        if only and not any(o in (cls, member, "%s/%s" % (cls, member)) for o in only):
            continue
        fn = painter(cls, member)
        # identical pictures (the navigation buttons of every screen) are drawn once
        key = (fn.__code__, tuple(c.cell_contents for c in (fn.__closure__ or ())), w, h, alpha)
        if key not in cache:
            surface = fn()
            if (surface.get_width(), surface.get_height()) != (w, h):
                raise ValueError("%s::%s drawn %dx%d, needs %dx%d" % (
                    cls, member, surface.get_width(), surface.get_height(), w, h))
            cache[key] = encode(w, h, rows_from_cairo(surface, alpha), alpha)
        data = cache[key]
        assert header(data) == (w, h, 8, 6 if alpha else 2, 0)
        changed += _write(os.path.join(RESOURCES, cls, member + ".png"), data, check)
    print("%d pictures %s" % (changed, "differ" if check else "written"))
    return 1 if check and changed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
