#!/usr/bin/env python3
"""Opens the LV2 bundle with its editor in jalv.gtk3, on a private JACK server (dummy driver)
and a private virtual display, and checks it as a user would see it.

    jalv_host_test.py BUNDLE.lv2 PLUGIN_URI [SHOT_DIR]

Checks: the editor window opens at its default size and shows the drawn panel; a click on the
left strip's MID solo button lights it and puts the solo band on the display; the plug-in runs
under JACK for a few seconds, reporting its latency (KORVEL_EXPECTED_LATENCY_48K, when set)
through jalv; jalv quits cleanly on SIGINT. Screenshots go to SHOT_DIR, or $KORVEL_JALV_SHOTS,
or a new temporary folder (printed). Exits 77 when JACK cannot start here.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import (DESIGN_W, in_session, PLOT_BOX, PLOT_RGB, SKIP, Failures, Frame, changed_pixels,  # noqa: E402
                      editor_size, find_editor_window, flat_fraction, log, near, private_env, screenshot,
                      start_jack, start_xvfb, tail, wait_until)

CURVE_AREA = (270, 15, 1309, 346)
# Left strip, MID section header row: IN, EQ and S centred on the section (x 271, width 233).
HEADER_Y, HEADER_H = 462, 24
MID_CENTRE_X = 271 + 233 / 2
HEADER_W = 40 + 40 + 30 + 2 * 6
SOLO_BOX = (MID_CENTRE_X - HEADER_W / 2 + 40 + 40 + 2 * 6, HEADER_Y, 30, HEADER_H)

BUTTON_RGB = (0x0F, 0x34, 0x44)

SHOTS = ["editor.png", "editor_again.png", "after_solo.png", "after_solo_reexposed.png", "no_editor.png"]
TOOLS = ["Xvfb", "jackd", "jack_wait", "jack_lsp", "jalv.gtk3", "xwininfo", "xdotool", "import", "convert"]


def cyanish(p):
    r, g, b = p
    return b >= 170 and g >= 150 and r <= 200 and b - r >= 50


def port_latency(env, port):
    """(min, max) playback latency of a JACK port, or None when the port is not there."""
    out = subprocess.run(["jack_lsp", "-l", port], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True).stdout
    m = re.search(r"playback latency = \[ (\d+) (\d+) \]", out)
    return (int(m.group(1)), int(m.group(2))) if m else None


def reexpose(env, pid):
    """Unmaps and maps the host's top-level windows, so that everything in them is painted afresh."""
    def run(*args):
        return subprocess.run(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              timeout=10).stdout

    own = {int(i) for i in run("xdotool", "search", "--onlyvisible", "--pid", str(pid)).split()}
    top = {int(i, 16) for i in re.findall(r"^\s+(0x[0-9a-f]+)", run("xwininfo", "-root", "-children"), re.M)}
    try:
        for i in own & top:
            run("xdotool", "windowunmap", "--sync", str(i))
            run("xdotool", "windowmap", "--sync", str(i))
    except subprocess.TimeoutExpired:
        return False
    return bool(own & top)


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    bundle, uri = os.path.abspath(sys.argv[1]), sys.argv[2]
    shots = sys.argv[3] if len(sys.argv) > 3 else os.environ.get("KORVEL_JALV_SHOTS")
    shots = os.path.abspath(shots) if shots else tempfile.mkdtemp(prefix="korvel-jalv-shots-")
    os.makedirs(shots, exist_ok=True)
    for name in SHOTS:
        if os.path.exists(os.path.join(shots, name)):
            os.remove(os.path.join(shots, name))
    log(f"screenshots: {shots}")

    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        log("FAIL: missing programs: " + " ".join(missing) + " (tools/install-deps.sh installs them)")
        return 1
    if not os.path.isfile(os.path.join(bundle, "manifest.ttl")):
        log(f"FAIL: no LV2 bundle at {bundle}")
        return 1

    return in_session("korvel-jalv-", lambda work, procs: run(bundle, uri, shots, work, procs))


def run(bundle, uri, shots, work, procs):
    t0 = time.monotonic()
    fails = Failures()

    env = private_env(work, "korvel-jalv")
    lv2 = os.path.join(work, "lv2")
    os.makedirs(lv2, mode=0o700)
    shutil.copytree(bundle, os.path.join(lv2, os.path.basename(bundle.rstrip("/"))))
    env["LV2_PATH"] = lv2

    why = start_jack(procs, work, env)
    if why:
        log("SKIPPED: JACK cannot run here: " + why)
        return SKIP
    log(f"JACK server {env['JACK_DEFAULT_SERVER']} up after {time.monotonic() - t0:.1f} s")

    env["DISPLAY"] = start_xvfb(procs, work, env)
    log(f"Xvfb on {env['DISPLAY']}")

    jalv_log = os.path.join(work, "jalv.log")
    jalv = procs.start("jalv", ["jalv.gtk3", "--jack-name", "korvel", uri], env, jalv_log)

    size = editor_size()
    origin = wait_until(lambda: jalv.poll() is not None or find_editor_window(env, size), 40, 0.2)
    if jalv.poll() is not None:
        fails.check(False, f"jalv exited with status {jalv.returncode} before its window opened:\n" + tail(jalv_log))
        return 1
    if not fails.check(bool(origin), f"jalv shows a {size[0]} x {size[1]} editor window"):
        screenshot(env, work, shots, "no_editor.png")
        log(tail(jalv_log))
        return 1
    log(f"editor at {origin} after {time.monotonic() - t0:.1f} s")
    scale = size[0] / DESIGN_W

    def grab(name):
        return Frame.from_png(screenshot(env, work, shots, name), origin, size, scale)

    # The editor paints bit by bit after it is mapped: wait for the panel and two equal frames.
    frames = [grab("editor.png")]

    def settled():
        frames.append(grab("editor.png"))
        a, b = frames[-2:]
        return a.raw == b.raw and b.fraction(PLOT_BOX, near(PLOT_RGB, 12), inset=4) >= 0.6 and flat_fraction(b) <= 0.5

    wait_until(settled, 20, 0.2)
    before = frames[-1]
    plot_share = before.fraction(PLOT_BOX, near(PLOT_RGB, 12), inset=4)
    flat = flat_fraction(before)
    solo_off = before.fraction(SOLO_BOX, near(BUTTON_RGB, 30), inset=2)
    fails.check(plot_share >= 0.6, f"plot background colour over {plot_share:.0%} of the plot box (>= 60 %)")
    fails.check(flat <= 0.5, f"commonest colour covers {flat:.0%} of the editor (<= 50 %: not a blank window)")
    fails.check(solo_off >= 0.4, f"MID solo button drawn unlit: button colour over {solo_off:.0%} of it (>= 40 %)")
    noise = changed_pixels(before, grab("editor_again.png"), CURVE_AREA)
    log(f"display pixels changing on their own: {noise}")

    # Click the left strip's MID section solo button.
    sx, sy, sw, sh = SOLO_BOX
    cx, cy = origin[0] + round((sx + sw / 2) * scale), origin[1] + round((sy + sh / 2) * scale)
    subprocess.run(["xdotool", "mousemove", "--sync", str(cx), str(cy)], env=env, check=True, timeout=10)
    time.sleep(0.2)
    subprocess.run(["xdotool", "click", "1"], env=env, check=True, timeout=10)
    cyan_before = before.count(PLOT_BOX, cyanish)

    result = {}

    def solo_shown():
        f = grab("after_solo.png")
        result.update(lit=f.fraction(SOLO_BOX, cyanish, inset=2), changed=changed_pixels(before, f, CURVE_AREA),
                      cyan=f.count(PLOT_BOX, cyanish) - cyan_before)
        # The band's two edge lines alone are two plot-high cyan strokes.
        return result["lit"] >= 0.4 and result["changed"] >= 200 + 4 * noise and result["cyan"] >= 150

    wait_until(solo_shown, 5, 0.25)
    fails.check(result["lit"] >= 0.4, f"solo button lit after the click: cyan over {result['lit']:.0%} of it (>= 40 %)")
    if not fails.check(result["changed"] >= 200 + 4 * noise and result["cyan"] >= 150,
                       f"display shows the solo band within 5 s of the click: {result['changed']} pixels changed "
                       f"(>= {200 + 4 * noise}), {result['cyan']} more cyan pixels in the plot (>= 150)"):
        # Tell a missing repaint from a display that does not know about the solo.
        if reexpose(env, jalv.pid):
            time.sleep(1)
            f = grab("after_solo_reexposed.png")
            shown = f.count(PLOT_BOX, cyanish) - cyan_before >= 150
            log("      after the window is re-exposed the display " +
                ("does show the band: the editor did not repaint it" if shown else "still does not show the band"))

    # Audio: jalv passes on the latency the plug-in writes from its process call, so the right
    # figure on its ports means the plug-in ran under JACK.
    time.sleep(3)
    fails.check(jalv.poll() is None, "jalv still running after 3 s of audio")
    jackd = next(p for n, p, _ in procs.started if n == "jackd")
    fails.check(jackd.poll() is None, "jackd still running")
    latency = port_latency(env, "korvel:audio_out_1")
    expected = os.environ.get("KORVEL_EXPECTED_LATENCY_48K")
    if expected is None:
        fails.check(latency is not None, f"jalv's output port on the JACK server (latency {latency})")
    else:
        fails.check(latency == (int(expected), int(expected)),
                    f"plug-in latency reported through JACK: {latency} (expected {expected} frames)")

    if jalv.poll() is None:
        jalv.send_signal(signal.SIGINT)
        try:
            status = jalv.wait(10)
            fails.check(status == 0, f"jalv exits with status 0 on SIGINT (got {status})")
        except subprocess.TimeoutExpired:
            fails.check(False, "jalv exits within 10 s of SIGINT")

    log(f"--- jalv output\n{tail(jalv_log, 40)}\n---")
    log(f"took {time.monotonic() - t0:.1f} s; screenshots in {shots}")
    if fails.items:
        log(f"--- jackd output\n{tail(os.path.join(work, 'jackd.log'))}\n---")
        log(f"{len(fails.items)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
