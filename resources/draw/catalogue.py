"""Every picture the program embeds: (class, member, width, height, has_alpha).

The build turns resources/<Class>/<member>.png into the class's static members, so the
names, sizes and colour types here are what the code relies on.
"""

RGBA = True
RGB = False

FREQ_POSITIONS = [40, 42, 44, 46, 48, 50, 52, 54, 56, 58, 60, 63, 66, 68, 70, 75,
                  80, 85, 90, 95, 100, 105, 110, 120, 140, 160, 180, 200, 220, 240, 260, 280]

NEXT = [("next_png", 82, 20, RGBA), ("next_over_png", 82, 20, RGBA), ("next_down_png", 82, 20, RGBA)]
BACK = [("back_png", 82, 20, RGBA), ("back_over_png", 82, 20, RGBA), ("back_down_png", 82, 20, RGBA)]

# The measurement step's file buttons: Open..., Save..., Save picture... and Save summary...,
# each in three states.
FILE_BUTTONS = [("%s%s_png" % (name, state), w, 24, RGBA)
                for name, w in (("openButton", 77), ("saveButton", 75), ("savePictureButton", 120),
                                ("saveSummaryButton", 133))
                for state in ("", "Over", "Down")]

# The measurement step's "Check my setting" button, in three states.
CHECK_BUTTON = [("checkSettingButton%s_png" % state, 140, 24, RGBA) for state in ("", "Over", "Down")]

# The listening area's top view beside the positions line on the measurement step.
AREA_W, AREA_H = 84, 72

# Instruction lines of the room setup screen: letter -> (width, height).
ROOM_LINES = {"a": (422, 93), "b": (380, 35), "c": (448, 35), "d": (380, 16),
              "e": (394, 18), "f": (426, 35), "g": (441, 35)}

# Hot spots of the room picture: letter -> ((unlit w, h), (lit w, h)).
HOTSPOTS = {"a": ((17, 15), (17, 15)), "b": ((18, 15), (18, 15)), "c": ((16, 15), (16, 15)),
            "d": ((18, 16), (18, 15)), "e": ((17, 15), (17, 15)), "f": ((13, 15), (13, 16)),
            "g": ((18, 17), (18, 16))}


def _catalogue():
    cat = {}
    bg = (1024, 768, RGBA)
    cat["QuarvelSplashScreen"] = [("splash_png",) + bg] + NEXT
    cat["QuarvelRoomAnalysisScreen"] = [("step3_png",) + bg] + NEXT + BACK
    cat["QuarvelSpeakerHeightScreen"] = [("step2",) + bg] + NEXT + BACK
    rs = [("step1_png",) + bg]
    for l, (w, h) in ROOM_LINES.items():
        rs += [("step_%s_png" % l, w, h, RGBA), ("step_%s_png2" % l, w, h, RGBA)]
    cat["RoomSetupScreen"] = rs + NEXT + BACK
    rw = [("roomwidget_png", 462, 576, RGBA)]
    for l, ((uw, uh), (lw, lh)) in HOTSPOTS.items():
        rw += [("%s_unlit_png" % l, uw, uh, RGB), ("%s_lit_png" % l, lw, lh, RGB)]
    cat["RoomLayoutWidget"] = rw
    cat["SpeakerMeasureProgress"] = [("measuringdiagram_png", 554, 203, RGBA)]
    cat["QuarvelSkin"] = [("progress_%d_png" % n, 281, 9, RGBA) for n in range(1, 10)]
    cat["QuarvelSpeakerSettingWidget"] = [("faceplate_png", 366, 86, RGB)]
    cat["QKnob"] = [("q_%d_png" % n, 118, 86, RGB) for n in range(1, 7)]
    cat["DepthKnob"] = [("depth_%d_png" % n, 118, 86, RGB) for n in range(1, 7)]
    cat["FreqKnob"] = [("freq_%d_png" % f, 118, 86, RGB) for f in FREQ_POSITIONS]
    cat["StepFour"] = [("step_4_png",) + bg] + NEXT + BACK
    cat["StepFive"] = [("step_5_png",) + bg,
                       ("playNoise_png", 228, 47, RGBA), ("playNoiseOver_png", 228, 47, RGBA),
                       ("playNoiseDown_png", 228, 47, RGBA)] + NEXT + BACK
    cat["StepSix"] = [("step6_png",) + bg,
                      ("measure_png", 191, 46, RGBA), ("measure_over_png", 191, 46, RGBA),
                      ("measure_down_png", 191, 46, RGBA),
                      ("holdCurrentButton_png", 191, 46, RGBA),
                      ("holdCurrentButtonOver_png", 191, 46, RGBA),
                      ("holdCurrentButtonDown_png", 191, 46, RGBA),
                      ("checkboxDim_png", 23, 21, RGB), ("checkboxLit_png", 23, 21, RGB),
                      ("eqcalcButton_png", 88, 24, RGBA), ("eqcalcButtonOver_png", 88, 24, RGBA),
                      ("eqcalcButtonDown_png", 88, 24, RGBA)] + NEXT + BACK + FILE_BUTTONS + CHECK_BUTTON
    cat["EQCalculatorPopup"] = [("eqcalculatorPopup_png", 806, 569, RGBA),
                                ("suggested_png", 118, 26, RGBA), ("suggestedOver_png", 118, 26, RGBA),
                                ("suggestedDown_png", 118, 26, RGBA)]
    cat["ListeningPositionsLine"] = [("listeningArea_png", AREA_W, AREA_H, RGBA)]
    cat["SpinnerButton"] = [("spinnerUp_png", 17, 10, RGB), ("spinnerDown_png", 17, 10, RGB),
                            ("spinnerLeft_png", 15, 24, RGBA), ("spinnerRight_png", 15, 24, RGBA)]
    return [(c, m, w, h, a) for c, items in cat.items() for (m, w, h, a) in items]


CATALOGUE = _catalogue()
assert len(CATALOGUE) == 168
