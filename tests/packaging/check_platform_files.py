#!/usr/bin/python3
"""Checks, on Linux, the parts of the macOS and Windows builds that cannot run here: the bundle's
Info.plist and icon pictures as cmake/MacBundle.cmake makes them, the hosted workflow's structure,
and that scripts/debian-sources.sh refuses a download whose hash is not the pinned one."""

import argparse
import os
import plistlib
import re
import shutil
import struct
import subprocess
import sys

import yaml

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# What iconutil turns into an .icns: each size once and at double density.
ICONSET_NAMES = {f"icon_{s}x{s}{d}" for s in (16, 32, 128, 256, 512) for d in ("", "@2x")}


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)
        return ok


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if len(head) < 24 or head[:8] != PNG_SIGNATURE or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def made_by_module(args):
    """Info.plist and the iconset entries, written by the module itself in CMake's script mode."""
    out = os.path.join(args.work_dir, "macos")
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    subprocess.run([args.cmake, f"-DOUT={out}", f"-DEXECUTABLE={args.executable}",
                    f"-DVERSION={args.version}", f"-DCMAKE_OSX_DEPLOYMENT_TARGET={args.min_system}",
                    "-P", os.path.join(args.source_dir, "tests/packaging/write_macos_files.cmake")],
                   check=True)
    with open(os.path.join(out, "Info.plist"), "rb") as f:
        raw = f.read()
    lines = open(os.path.join(out, "bundle.txt")).read().split()
    icon = lines[0].split("=", 1)[1]
    iconset = dict(line.split("=", 1) for line in lines[1:])
    return raw, icon, iconset


def check_info_plist(c, args, raw, icon):
    c.expect(b"@" not in raw and b"${" not in raw, "Info.plist keeps an unreplaced placeholder")
    plist = plistlib.loads(raw)
    c.expect(plist.get("CFBundleName") == "VESSIK Quarvel", f"CFBundleName is {plist.get('CFBundleName')!r}")
    c.expect(re.fullmatch(r"[a-z0-9-]+(\.[A-Za-z0-9-]+){2,}", plist.get("CFBundleIdentifier", "")),
             f"CFBundleIdentifier {plist.get('CFBundleIdentifier')!r} is no reverse-DNS name")
    c.expect(plist.get("CFBundleExecutable") == args.executable,
             f"CFBundleExecutable is {plist.get('CFBundleExecutable')!r}, the program is {args.executable}")
    project = re.search(r"project\(\s*\w+\s+VERSION\s+([0-9.]+)",
                        open(os.path.join(args.source_dir, "CMakeLists.txt")).read()).group(1)
    for key in ("CFBundleShortVersionString", "CFBundleVersion"):
        c.expect(plist.get(key) == project, f"{key} is {plist.get(key)!r}, the project's version is {project}")
    c.expect(plist.get("CFBundleIconFile") == icon,
             f"CFBundleIconFile is {plist.get('CFBundleIconFile')!r}, the build makes {icon}")
    c.expect(icon.endswith(".icns"), f"the icon {icon} is not an .icns")
    c.expect(plist.get("CFBundlePackageType") == "APPL", "CFBundlePackageType is not APPL")
    c.expect(plist.get("NSHighResolutionCapable") is True, "NSHighResolutionCapable is not true")
    c.expect(plist.get("LSMinimumSystemVersion") == args.min_system,
             f"LSMinimumSystemVersion is {plist.get('LSMinimumSystemVersion')!r}, the build targets {args.min_system}")
    mic = plist.get("NSMicrophoneUsageDescription", "")
    c.expect(isinstance(mic, str) and len(mic.split()) >= 5 and mic.rstrip().endswith("."),
             f"NSMicrophoneUsageDescription is not a sentence for the user: {mic!r}")


def check_iconset(c, args, iconset):
    c.expect(set(iconset) == ICONSET_NAMES,
             f"iconset entries {sorted(iconset)} differ from what iconutil needs {sorted(ICONSET_NAMES)}")
    for name, size in iconset.items():
        m = re.fullmatch(r"icon_(\d+)x\1(@2x)?", name)
        if not c.expect(m, f"iconset entry {name} is not named icon_NxN[@2x]"):
            continue
        want = int(m.group(1)) * (2 if m.group(2) else 1)
        path = os.path.join(args.source_dir, "resources/packaging/icons", f"quarvel_{size}.png")
        if not c.expect(os.path.exists(path), f"{name}: {path} does not exist"):
            continue
        got = png_size(path)
        c.expect(got == (want, want), f"{name}: quarvel_{size}.png is {got}, needs {want}x{want}")


def run_steps(job):
    return "\n".join(step.get("run", "") for step in job.get("steps", []))


def uses(job, action):
    return [s for s in job.get("steps", []) if s.get("uses", "").startswith(action)]


def check_workflow(c, args):
    path = os.path.join(args.source_dir, ".github/workflows/platforms.yml")
    wf = yaml.safe_load(open(path))
    # YAML 1.1 reads the key "on" as true.
    triggers = wf.get("on", wf.get(True))
    triggers = set(triggers) if isinstance(triggers, (dict, list)) else {triggers}
    c.expect({"push", "pull_request", "workflow_dispatch"} <= triggers, f"triggers are {sorted(triggers)}")
    jobs = wf.get("jobs", {})

    mac = [j for j in jobs.values() if str(j.get("runs-on", "")).startswith("macos")]
    if c.expect(len(mac) == 1, "no single job on a macOS runner"):
        runs = run_steps(mac[0])
        c.expect("scripts/macos-deps.sh" in runs, "the macOS job does not build the libraries with scripts/macos-deps.sh")
        c.expect(re.search(r"cmake -S .*CMAKE_PREFIX_PATH=.*PORTAUDIO_ROOT=", runs, re.S),
                 "the macOS job does not configure against the library prefix")
        c.expect("QUARVEL_BUILD_TESTS=ON" in runs, "the macOS job does not configure the tests")
        c.expect("cmake --build" in runs, "the macOS job does not build")
        c.expect(re.search(r"^\s*ctest ", runs, re.M), "the macOS job does not run ctest")
        c.expect("TamselSpeakers.app" in runs, "the macOS job does not look at the bundle")

    cross = [(n, j) for n, j in jobs.items() if "scripts/build-windows.sh" in run_steps(j)]
    if c.expect(len(cross) == 1, "no single job runs scripts/build-windows.sh"):
        name, job = cross[0]
        c.expect(str(job.get("runs-on", "")).startswith("ubuntu"), "the cross-build does not run on ubuntu")
        image = job.get("container", {})
        image = image.get("image") if isinstance(image, dict) else image
        c.expect(image == "debian:12", f"the cross-build runs in {image!r}, not debian:12")
        env = {**wf.get("env", {}), **job.get("env", {})}
        for step in job.get("steps", []):
            if "scripts/build-windows.sh" in step.get("run", ""):
                env.update(step.get("env", {}))
        c.expect(str(env.get("QUARVEL_BUILD_TESTS", "")).upper() == "ON", "the cross-build leaves the tests out")
        uploads = [u.get("with", {}) for u in uses(job, "actions/upload-artifact")]
        programs = [a for a in uploads if "TamselSpeakers.exe" in str(a.get("path", ""))]
        c.expect(len(programs) == 1, "no single artifact holds TamselSpeakers.exe")
        artifact = programs[0] if programs else {}
        c.expect(str(env.get("QUARVEL_PACKAGE", "0")) != "0", "the cross-build makes no installer")
        c.expect(any("packages/" in str(a.get("path", "")) for a in uploads), "the installer is not kept")
        c.expect(".exe" in str(artifact.get("path", "")).replace("TamselSpeakers.exe", ""),
                 "the artifact lacks the test executables")

        win = [j for j in jobs.values() if str(j.get("runs-on", "")).startswith("windows")]
        if c.expect(len(win) == 1, "no single job on a Windows runner"):
            job = win[0]
            needs = job.get("needs", [])
            c.expect(name in ([needs] if isinstance(needs, str) else needs), f"the Windows job does not need {name}")
            downloads = uses(job, "actions/download-artifact")
            c.expect([d.get("with", {}).get("name") for d in downloads] == [artifact.get("name")],
                     "the Windows job does not download the cross-build's artifact")
            runs = run_steps(job)
            c.expect("TamselSpeakers.exe" in runs, "the Windows job does not check TamselSpeakers.exe")
            c.expect(re.search(r"\*\.exe|-Filter \*\.exe", runs), "the Windows job does not run the test executables")
            c.expect("LASTEXITCODE" in runs, "the Windows job ignores the tests' exit codes")

    # Every script a step names is in the tree and can be run.
    for job in jobs.values():
        for script in re.findall(r"scripts/[\w.-]+\.sh", run_steps(job)):
            full = os.path.join(args.source_dir, script)
            c.expect(os.access(full, os.X_OK), f"{script}, named in the workflow, is missing or not executable")


def check_debian_sources(c, args):
    script = os.path.join(args.source_dir, "scripts/debian-sources.sh")
    text = open(script).read()
    pins = re.findall(r"^(\S+)\s+(\S+/\S+)\s+(\S+\.tar\.\w+)\s+(\S+)$", text, re.M)
    c.expect(pins, "no pinned files in scripts/debian-sources.sh")
    packages = {p for p, _, _, _ in pins}
    for pkg in sorted(packages):
        files = [f for p, _, f, _ in pins if p == pkg]
        c.expect(sum(".orig.tar." in f for f in files) == 1 and sum(".debian.tar." in f for f in files) == 1,
                 f"{pkg}: not one upstream and one Debian tarball: {files}")
    for pkg, pool, file, sha in pins:
        c.expect(re.fullmatch(r"[0-9a-f]{64}", sha), f"{file}: {sha} is no SHA-256")
        c.expect(file.startswith(pkg + "_") and pool.endswith("/" + pkg), f"{file}: pinned under {pkg} in {pool}")
    c.expect({"juce", "libpng1.6", "libjpeg-turbo", "portaudio19", "googletest"} <= packages,
             f"pinned packages {sorted(packages)} miss one that scripts/macos-deps.sh builds")

    # A mirror that serves a damaged upstream tarball beside the real Debian one.
    pkg, pool, orig, _ = next(p for p in pins if p[0] == "googletest" and ".orig." in p[2])
    mirror = os.path.join(args.work_dir, "mirror")
    dest = os.path.join(args.work_dir, "sources")
    shutil.rmtree(mirror, ignore_errors=True)
    shutil.rmtree(dest, ignore_errors=True)
    folder = os.path.join(mirror, "debian/pool/main", pool)
    os.makedirs(folder)
    with open(os.path.join(folder, orig), "wb") as f:
        f.write(b"not the tarball Debian signed\n" * 100)
    run = subprocess.run([script, dest, pkg], env={**os.environ, "DEBIAN_MIRROR": "file://" + mirror},
                         capture_output=True, text=True)
    c.expect(run.returncode != 0, "a download with the wrong SHA-256 was accepted")
    c.expect("refused" in run.stderr, f"the refusal does not say so: {run.stderr!r}")
    c.expect(not os.path.exists(os.path.join(dest, pkg)), "a refused package was unpacked")
    c.expect(not os.path.exists(os.path.join(dest, "downloads", orig)), "a refused download was kept")


def main():
    ap = argparse.ArgumentParser()
    for opt in ("--source-dir", "--work-dir", "--cmake", "--executable", "--version", "--min-system"):
        ap.add_argument(opt, required=True)
    args = ap.parse_args()
    os.makedirs(args.work_dir, exist_ok=True)

    raw, icon, iconset = made_by_module(args)
    areas = [("Info.plist", lambda c: check_info_plist(c, args, raw, icon)),
             ("iconset", lambda c: check_iconset(c, args, iconset)),
             ("workflow", lambda c: check_workflow(c, args)),
             ("Debian sources", lambda c: check_debian_sources(c, args))]
    failed = 0
    for name, check in areas:
        c = Checks()
        check(c)
        print(f"{name}: {'ok' if not c.failures else 'FAILED'}")
        for f in c.failures:
            print(f"  - {f}")
        failed += bool(c.failures)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
