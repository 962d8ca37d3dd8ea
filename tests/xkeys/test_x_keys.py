#!/usr/bin/env python3
"""Types on the editor through the X server, as a keyboard does, in a real window under a window
manager (openbox on a private Xvfb), in the stand-alone program or in jalv.gtk3 with the LV2:

    test_x_keys.py standalone PROGRAM [SHOT_DIR]
    test_x_keys.py jalv BUNDLE.lv2 PLUGIN_URI [SHOT_DIR]

Both hosts play through a private JACK server on the dummy driver. xdotool drags the left strip's
LOW BOOST knob and then types, with the pointer moved off the window so that only the keyboard
focus decides where the keys go. Screenshots of the knobs' areas show: Ctrl+Z puts the knob back,
Ctrl+Shift+Z and Ctrl+Y bring the drag back; Tab marks the next knob in reading order (the MID
section's LOW PEAK) and Up steps it; Shift+Tab goes back; Page Up and Home move the focused knob;
Enter and a click on its value box take a typed value, undone as one step. The stand-alone window
takes the keyboard when it opens (Tab marks the panel's first control); the plug-in in jalv does
not, until it is clicked. Screenshots of each step go to SHOT_DIR, or a new temporary folder
(printed). Exits 77 (skipped) when a program it needs is missing or JACK cannot start here.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xsession import (DESIGN_W, in_session, SKIP, Failures, Frame, changed_pixels, editor_size,  # noqa: E402
                      find_window, log, panel_shown, private_env, start_jack, start_xvfb, tail, wait_until)

# Geometry from source/editor/frame/DesignLayout.h, in design units.
VALUE_BOX_H, VALUE_BOX_W = 18, 86  # a knob's value box, under it (ChannelStrip.cpp)
BIG_KNOB = 92


def knob_box(section_x0, section_w, f, cy, size=BIG_KNOB):
    """The slider of an EQ knob: the knob, and its value box under it."""
    cx = section_x0 + f * section_w
    return round(cx - size / 2), round(cy - size / 2), size, size + VALUE_BOX_H


BOOST = knob_box(14, 254, 0.27, 592)      # left strip, LOW section, BOOST
LOW_PEAK = knob_box(271, 233, 0.27, 592)  # left strip, MID section, LOW PEAK: next in the same row
BOOST_DIAL = BOOST[:3] + (BIG_KNOB,)
BOOST_VALUE_BOX = (BOOST[0] + (BIG_KNOB - VALUE_BOX_W) / 2, BOOST[1] + BIG_KNOB, VALUE_BOX_W, VALUE_BOX_H)
DB_RANGE_BUTTON = (1471, 45, 76, 22)      # the panel's first control in reading order

TOOLS = ["Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "import", "convert", "jackd", "jack_wait"]
STEP_TIMEOUT = 5
STEADY_TIME = 0.25

# A knob shown as before has next to no pixels changed; a drag or a key step changes the pointer
# and the value's digits, hundreds of pixels at the default size.
SAME_MAX = 12
MOVED_MIN = 60
# The share of the band around a control that the amber focus mark covers (a 2-pixel frame in a
# 3-pixel band), and the most that stray pixels make of it.
MARK_MIN, NO_MARK_MAX = 0.3, 0.05


def amber(p):
    r, g, b = p
    return r >= 150 and g >= 110 and b <= 130 and r - b >= 70


def mark_share(frame, ref, box):
    """Share of the 3-pixel band around a box that turned amber since `ref`."""
    s = frame.scale
    x0, y0 = int(box[0] * s), int(box[1] * s)
    x1, y1 = int((box[0] + box[2]) * s), int((box[1] + box[3]) * s)
    band = [(x, y) for y in range(y0 - 3, y1 + 3) for x in range(x0 - 3, x1 + 3)
            if not (x0 <= x < x1 and y0 <= y < y1)]
    turned = 0
    for x, y in band:
        i = (y * frame.w + x) * 3
        now, was = frame.raw[i:i + 3], ref.raw[i:i + 3]
        if amber(now) and any(abs(a - b) > 24 for a, b in zip(now, was)):
            turned += 1
    return turned / len(band)


class Session:
    """The editor on the screen: its pixels, the pointer and the keyboard."""

    def __init__(self, env, origin, size, shots):
        self.env, self.origin, self.size, self.shots = env, origin, size, shots
        self.scale = size[0] / DESIGN_W
        self.step = 0

    def grab(self):
        return Frame.grab(self.env, self.origin, self.size, self.scale)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.env, check=True, timeout=10)

    def at(self, box):
        """The screen point at the centre of a design-unit box."""
        x, y, w, h = box
        return self.origin[0] + round((x + w / 2) * self.scale), self.origin[1] + round((y + h / 2) * self.scale)

    def until(self, name, predicate, steady=None):
        """Screenshots until `predicate` holds for one (or STEP_TIMEOUT passes) and the `steady` box,
        if given, has looked the same for STEADY_TIME (the knob has stopped moving); the last is kept."""
        frames = []
        changed_at = [time.monotonic()]

        def shown():
            frames.append(self.grab())
            del frames[:-2]
            if steady is not None and len(frames) == 2 and changed_pixels(frames[0], frames[1], steady, 0):
                changed_at[0] = time.monotonic()
            still = steady is None or time.monotonic() - changed_at[0] >= STEADY_TIME
            return still and predicate(frames[-1])

        wait_until(shown, STEP_TIMEOUT, 0.05)
        self.step += 1
        frames[-1].save(os.path.join(self.shots, f"{self.step:02d}-{name}.png"))
        return frames[-1]

    def key_then(self, keys, name, predicate, steady=None):
        self.xdotool("key", *keys.split())
        return self.until(name, predicate, steady)


def focus_window(env):
    out = subprocess.run(["xdotool", "getwindowfocus", "-f"], env=env, stdout=subprocess.PIPE,
                         stderr=subprocess.DEVNULL, text=True, timeout=10).stdout.strip()
    return int(out) if out.isdigit() else None


def is_inside(env, window, ancestor):
    """Whether `window` is `ancestor` or lies inside it in the window tree."""
    while window and window != ancestor:
        info = subprocess.run(["xwininfo", "-tree", "-id", str(window)], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True, timeout=10).stdout
        parent = [line.split()[3] for line in info.splitlines() if line.strip().startswith("Parent window id:")]
        window = int(parent[0], 16) if parent and parent[0] != "0x0" else None
    return window == ancestor


def window_geometry(env, window):
    info = subprocess.run(["xwininfo", "-id", str(window)], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, timeout=10).stdout
    fields = dict(line.strip().split(":", 1) for line in info.splitlines() if ":" in line)
    return tuple(int(fields[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))


def start_window_manager(procs, work, env):
    procs.start("openbox", ["openbox", "--sm-disable"], env, os.path.join(work, "openbox.log"))

    def running():
        out = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True, timeout=10).stdout
        return "window id" in out

    if not wait_until(running, 20, 0.1):
        raise RuntimeError("openbox did not start:\n" + tail(os.path.join(work, "openbox.log")))


def open_standalone(procs, work, env, program):
    """Starts the program on the private JACK server; returns (its window, the editor's origin)."""
    config = os.path.join(env["HOME"], ".config")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "KORVEL.settings"), "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="audioSetup">\n'
                '    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"'
                ' audioDeviceRate="48000" audioDeviceBufferSize="512"/>\n  </VALUE>\n</PROPERTIES>\n')
    host = procs.start("standalone", [program], env, os.path.join(work, "host.log"))

    def window():
        if host.poll() is not None:
            return None
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(host.pid), "--name", "^KORVEL$"],
                             env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout.split()
        return int(out[0]) if out else None

    found = wait_until(window, 40, 0.2)
    if not found:
        return host, None, None
    # The framework draws the title bar and a border of equal width on the sides and at the
    # bottom; the editor fills the rest from the bottom up, under the title bar and any notice.
    x, y, w, h = window_geometry(env, found)
    ew, eh = editor_size()
    border = (w - ew) // 2
    return host, found, (x + border, y + h - border - eh)


def open_jalv(procs, work, env, bundle, uri):
    """Starts jalv with the plug-in; returns (the plug-in's own window, the editor's origin)."""
    lv2 = os.path.join(work, "lv2")
    os.makedirs(lv2, mode=0o700)
    shutil.copytree(bundle, os.path.join(lv2, os.path.basename(bundle.rstrip("/"))))
    env["LV2_PATH"] = lv2
    host = procs.start("jalv", ["jalv.gtk3", "--jack-name", "korvel", uri], env, os.path.join(work, "host.log"))
    found = wait_until(lambda: host.poll() is None and find_window(env, editor_size()), 40, 0.2)
    if not found:
        return host, None, None
    return host, found[0], found[1:]


def main():
    args = sys.argv[1:]
    if not args or args[0] not in ("standalone", "jalv") or len(args) < (2 if args[0] == "standalone" else 3):
        print(__doc__)
        return 2
    mode = args[0]
    target = [os.path.abspath(args[1])] + ([args[2]] if mode == "jalv" else [])
    rest = args[len(target) + 1:]
    shots = os.path.abspath(rest[0]) if rest else tempfile.mkdtemp(prefix=f"korvel-xkeys-{mode}-")
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    log(f"screenshots: {shots}")

    missing = [t for t in TOOLS + (["jalv.gtk3"] if mode == "jalv" else []) if shutil.which(t) is None]
    if missing:
        log("SKIPPED: missing programs: " + " ".join(missing) + " (tools/install-deps.sh installs them)")
        return SKIP

    return in_session(f"korvel-xkeys-{mode}-", lambda work, procs: run(mode, target, shots, work, procs))


def run(mode, target, shots, work, procs):
    t0 = time.monotonic()
    fails = Failures()
    env = private_env(work, f"korvel-xkeys-{mode}")
    why = start_jack(procs, work, env)
    if why:
        log("SKIPPED: JACK cannot run here: " + why)
        return SKIP
    env["DISPLAY"] = start_xvfb(procs, work, env)
    start_window_manager(procs, work, env)
    log(f"JACK, Xvfb on {env['DISPLAY']} and openbox up after {time.monotonic() - t0:.1f} s")

    if mode == "standalone":
        host, window, origin = open_standalone(procs, work, env, target[0])
    else:
        host, window, origin = open_jalv(procs, work, env, *target)
    if not fails.check(origin is not None, f"{mode} shows the editor"):
        log(tail(os.path.join(work, "host.log")))
        return 1
    log(f"editor at {origin} after {time.monotonic() - t0:.1f} s")

    ui = Session(env, origin, editor_size(), shots)
    frames = [ui.grab()]

    def settled(f):
        frames.append(f)
        return frames[-2].raw == f.raw and panel_shown(f)

    opened = ui.until("opened", settled)
    if not fails.check(panel_shown(opened), "the panel is drawn where the editor was looked for"):
        return 1

    has_keyboard = wait_until(lambda: is_inside(env, focus_window(env), window), 3 if mode == "standalone" else 1)
    if mode == "standalone":
        fails.check(has_keyboard, "the window manager gives the keyboard to the opened window")
        tabbed = ui.key_then("Tab", "tab-on-open", lambda f: mark_share(f, opened, DB_RANGE_BUTTON) >= MARK_MIN)
        fails.check(mark_share(tabbed, opened, DB_RANGE_BUTTON) >= MARK_MIN,
                    "Tab on the opened window marks the panel's first control, the display's range button")
    else:
        fails.check(not has_keyboard, "the plug-in does not take the keyboard from the host when it opens")

    # Drag BOOST up, then leave the window with the pointer.
    x, y = ui.at(BOOST)
    ui.xdotool("mousemove", "--sync", x, y)
    before = ui.until("before-drag", lambda f: True)
    ui.xdotool("mousedown", "1")
    for dy in range(10, 50, 10):
        ui.xdotool("mousemove", "--sync", x, y - dy)
    ui.xdotool("mouseup", "1")
    dragged = ui.until("dragged", lambda f: changed_pixels(f, before, BOOST) >= MOVED_MIN, steady=BOOST)
    if not fails.check(changed_pixels(dragged, before, BOOST) >= MOVED_MIN, "the drag turns BOOST"):
        return 1
    fails.check(mark_share(dragged, before, BOOST) <= NO_MARK_MAX, "a pressed knob gets no focus mark")
    if mode == "standalone":
        fails.check(mark_share(dragged, opened, DB_RANGE_BUTTON) <= NO_MARK_MAX,
                    "the mark leaves the range button when a knob is pressed")
    ui.xdotool("mousemove", 2, 2)

    shown = {"as before the drag": before, "dragged": dragged}
    for keys, expected in [("ctrl+z", "as before the drag"), ("ctrl+shift+z", "dragged"),
                           ("ctrl+z", "as before the drag"), ("ctrl+y", "dragged"), ("ctrl+z", "as before the drag")]:
        f = ui.key_then(keys, keys.replace("+", "-"), lambda f: changed_pixels(f, shown[expected], BOOST) <= SAME_MAX)
        fails.check(changed_pixels(f, shown[expected], BOOST) <= SAME_MAX,
                    f"{keys} shows BOOST {expected} ({changed_pixels(f, shown[expected], BOOST)} pixels differ)")

    undone = f
    tabbed = ui.key_then("Tab", "tab", lambda f: mark_share(f, undone, LOW_PEAK) >= MARK_MIN)
    fails.check(mark_share(tabbed, undone, LOW_PEAK) >= MARK_MIN,
                f"Tab marks LOW PEAK, the next knob ({mark_share(tabbed, undone, LOW_PEAK):.0%} of its frame)")
    stepped = ui.key_then("Up", "up", lambda f: changed_pixels(f, tabbed, LOW_PEAK) >= MOVED_MIN, steady=LOW_PEAK)
    fails.check(changed_pixels(stepped, tabbed, LOW_PEAK) >= MOVED_MIN, "Up steps the marked knob")
    fails.check(changed_pixels(stepped, before, BOOST) <= SAME_MAX, "Up leaves the knob it is not on alone")

    back = ui.key_then("shift+Tab", "shift-tab", lambda f: mark_share(f, before, BOOST) >= MARK_MIN)
    fails.check(mark_share(back, before, BOOST) >= MARK_MIN and mark_share(back, undone, LOW_PEAK) <= NO_MARK_MAX,
                "Shift+Tab moves the mark back to BOOST")

    # BOOST is at its default again (undone): Page Up moves it off, Home brings it back.
    for keys, expected in [("Page_Up", False), ("Home", True)]:
        def as_expected(f, same=expected):
            return (changed_pixels(f, before, BOOST) <= SAME_MAX) == same
        f = ui.key_then(keys, keys.lower(), as_expected, steady=BOOST)
        fails.check(as_expected(f), f"{keys} {'returns BOOST to its default' if expected else 'steps BOOST'}")

    # A typed value, from the keyboard (Enter) and from a click on the value box, is one undo step.
    vx, vy = ui.at(BOOST_VALUE_BOX)

    def click_value_box():
        # As a hand clicks: the button stays down for a moment, so the window manager's focus change
        # on the press (jalv's window takes the keyboard back from the plug-in's) is through first.
        ui.xdotool("mousemove", "--sync", vx, vy)
        ui.xdotool("mousedown", "1")
        time.sleep(0.1)
        ui.xdotool("mouseup", "1")

    typed = {}
    for name, open_box in [("enter", lambda: ui.xdotool("key", "Return")), ("click", click_value_box)]:
        open_box()
        typed[name] = ui.key_then("5 Return", f"typed-after-{name}",
                                  lambda f: changed_pixels(f, before, BOOST_DIAL) >= MOVED_MIN, steady=BOOST)
        fails.check(changed_pixels(typed[name], before, BOOST_DIAL) >= MOVED_MIN,
                    f"5 typed in the value box opened by {name} turns BOOST")
        ui.xdotool("mousemove", 2, 2)
        f = ui.key_then("ctrl+z", f"typed-after-{name}-undone", lambda f: changed_pixels(f, before, BOOST) <= SAME_MAX)
        fails.check(changed_pixels(f, before, BOOST) <= SAME_MAX, f"Ctrl+Z undoes the value typed after {name}")
    fails.check(changed_pixels(typed["click"], typed["enter"], BOOST) <= SAME_MAX,
                "both ways leave the same value in a closed value box")

    fails.check(host.poll() is None, f"{mode} still running")
    log(f"took {time.monotonic() - t0:.1f} s; screenshots in {shots}")
    if fails.items:
        log(f"--- {mode} output\n{tail(os.path.join(work, 'host.log'))}\n---")
        log(f"{len(fails.items)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
