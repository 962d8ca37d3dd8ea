"""What the tests that drive a real host on a private virtual display share: the processes they
start (stopped whatever happens), a private JACK server on the dummy driver, Xvfb, and the
editor's pixels in screenshots, addressed in the design units of source/editor/frame/DesignLayout.h.
"""
import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import time
from collections import Counter

SKIP = 77

# The editor's geometry, as in source/editor/frame/DesignLayout.h.
DESIGN_W, DESIGN_H = 1880, 1044
DEFAULT_SCALE = 0.7
PLOT_BOX = (294, 39, 1261, 298)
PLOT_RGB = (0x0E, 0x22, 0x2B)


def editor_size(scale=DEFAULT_SCALE):
    return round(DESIGN_W * scale), round(DESIGN_H * scale)


class Failures:
    def __init__(self):
        self.items = []

    def check(self, ok, what):
        print(("ok:   " if ok else "FAIL: ") + what, flush=True)
        if not ok:
            self.items.append(what)
        return ok


def log(msg):
    print(msg, flush=True)


def die_with_parent():
    # A runner that times out kills only the test script: take the servers and the host down with it.
    ctypes.CDLL("libc.so.6").prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


class Procs:
    """Every process started here, stopped in reverse order whatever happens."""

    def __init__(self):
        self.started = []

    def start(self, name, args, env, log_path, **kw):
        out = open(log_path, "wb")
        p = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                             preexec_fn=die_with_parent, **kw)
        self.started.append((name, p, out))
        return p

    def stop_all(self):
        for name, p, out in reversed(self.started):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    log(f"{name} ignored SIGTERM; killing it")
                    p.kill()
                    p.wait()
            out.close()
        self.started.clear()


def in_session(prefix, body):
    """Runs body(work, procs) in a fresh work folder; every process it started is stopped and the
    folder removed however it ends, SIGTERM and SIGINT included."""
    work = tempfile.mkdtemp(prefix=prefix)
    procs = Procs()

    def on_signal(signum, _frame):
        raise SystemExit(128 + signum)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    try:
        return body(work, procs)
    finally:
        procs.stop_all()
        shutil.rmtree(work, ignore_errors=True)


def wait_until(predicate, timeout, interval=0.1):
    end = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > end:
            return value
        time.sleep(interval)


def tail(path, lines=30):
    try:
        with open(path, "rb") as f:
            text = f.read().decode("utf-8", "replace")
    except OSError:
        return ""
    return "\n".join(text.splitlines()[-lines:])


def private_env(work, name):
    """An environment of its own under `work`: home, runtime folder, and a JACK server name."""
    home = os.path.join(work, "home")
    runtime = os.path.join(work, "run")
    for d in (home, runtime):
        os.makedirs(d, mode=0o700)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("JACK_", "WAYLAND", "DBUS_SESSION"))}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), GDK_BACKEND="x11", NO_AT_BRIDGE="1",
               JACK_DEFAULT_SERVER=f"{name}-{os.getpid()}", JACK_NO_START_SERVER="1",
               JACK_NO_AUDIO_RESERVATION="1")
    return env


def start_xvfb(procs, work, env):
    r, w = os.pipe()
    procs.start("Xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                         "-noreset"], env, os.path.join(work, "xvfb.log"), pass_fds=(w,))
    os.close(w)
    data = b""
    end = time.monotonic() + 20
    while not data.endswith(b"\n") and time.monotonic() < end:
        ready, _, _ = select.select([r], [], [], 0.5)
        if ready:
            chunk = os.read(r, 16)
            if not chunk:
                break
            data += chunk
    os.close(r)
    if not data.strip().isdigit():
        raise RuntimeError("Xvfb did not start:\n" + tail(os.path.join(work, "xvfb.log")))
    return ":" + data.strip().decode()


def start_jack(procs, work, env):
    """Returns None when the server runs, else the reason it could not start."""
    log_path = os.path.join(work, "jackd.log")
    jackd = procs.start("jackd", ["jackd", "-n", env["JACK_DEFAULT_SERVER"], "-r", "-d", "dummy", "-r", "48000",
                                  "-p", "512"], env, log_path)

    def answers():
        if jackd.poll() is not None:
            return "exited"
        r = subprocess.run(["jack_wait", "-c"], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                           text=True, timeout=10)
        return "running" if r.stdout.strip() == "running" else None

    state = wait_until(answers, 15, 0.2)
    if state == "exited":
        return f"jackd exited with status {jackd.returncode}:\n" + tail(log_path)
    if state is None:
        return "the JACK server did not answer within 15 s:\n" + tail(log_path)
    return None


class Frame:
    """RGB pixels of the editor's area of a screenshot, addressed in design units."""

    def __init__(self, raw, size, scale):
        w, h = size
        if len(raw) != w * h * 3:
            raise RuntimeError(f"screenshot crop gave {len(raw)} bytes, expected {w * h * 3}")
        self.raw, self.w, self.h, self.scale = raw, w, h, scale

    @classmethod
    def from_png(cls, png, origin, size, scale):
        return cls(cls._crop(["convert", png], origin, size), size, scale)

    @classmethod
    def grab(cls, env, origin, size, scale):
        """The editor's area of the screen as it is now."""
        return cls(cls._crop(["import", "-silent", "-window", "root"], origin, size, env), size, scale)

    @staticmethod
    def _crop(source, origin, size, env=None):
        (x, y), (w, h) = origin, size
        return subprocess.run(source + ["-crop", f"{w}x{h}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                              env=env, check=True, stdout=subprocess.PIPE, timeout=30).stdout

    def save(self, path):
        subprocess.run(["convert", "-size", f"{self.w}x{self.h}", "-depth", "8", "rgb:-", path],
                       input=self.raw, check=True, timeout=30)

    def pixels(self, box, inset=0):
        """Pixels inside a design-unit box, shrunk by `inset` pixels on each side."""
        bx, by, bw, bh = box
        s = self.scale
        x0, y0 = int(bx * s + 0.999) + inset, int(by * s + 0.999) + inset
        x1, y1 = min(self.w, int((bx + bw) * s) - inset), min(self.h, int((by + bh) * s) - inset)
        for y in range(max(0, y0), y1):
            row = y * self.w * 3
            for x in range(max(0, x0), x1):
                i = row + x * 3
                yield self.raw[i], self.raw[i + 1], self.raw[i + 2]

    def fraction(self, box, predicate, inset=0):
        px = list(self.pixels(box, inset))
        return sum(1 for p in px if predicate(p)) / max(1, len(px))

    def count(self, box, predicate):
        return sum(1 for p in self.pixels(box) if predicate(p))


def near(rgb, tolerance):
    return lambda p: all(abs(a - b) <= tolerance for a, b in zip(p, rgb))


def changed_pixels(a, b, box, tolerance=24, inset=0):
    return sum(1 for p, q in zip(a.pixels(box, inset), b.pixels(box, inset))
               if any(abs(x - y) > tolerance for x, y in zip(p, q)))


def flat_fraction(frame):
    """Share of the editor taken by its single most common colour."""
    raw = frame.raw
    return Counter(zip(raw[0::3], raw[1::3], raw[2::3])).most_common(1)[0][1] / (frame.w * frame.h)


def panel_shown(frame):
    """The drawn panel, not a blank or half-painted window: the plot's colour over most of the plot
    box and no single colour over half the editor."""
    return frame.fraction(PLOT_BOX, near(PLOT_RGB, 12), inset=4) >= 0.6 and flat_fraction(frame) <= 0.5


def screenshot(env, work, shots, name):
    """Takes the screen into the private folder and publishes a copy, whole, to the shots folder."""
    path = os.path.join(work, name)
    subprocess.run(["import", "-silent", "-window", "root", path], env=env, check=True, timeout=30)
    shutil.copyfile(path, os.path.join(shots, f".{name}.{os.getpid()}"))
    os.replace(os.path.join(shots, f".{name}.{os.getpid()}"), os.path.join(shots, name))
    return path


def find_editor_window(env, size):
    """Absolute position of a viewable window of exactly the editor's size, or None."""
    found = find_window(env, size)
    return found[1:] if found else None


def find_window(env, size):
    """(id, x, y) of a viewable window of exactly the given size, at its absolute position, or None.
    Of windows nested at the same size (a host's socket around a plug-in's own) the innermost."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True).stdout
    pattern = re.compile(r"^\s*(0x[0-9a-f]+)\b.*\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)\s*$")
    found = None
    for line in tree.splitlines():
        m = pattern.match(line)
        if not m or (int(m.group(2)), int(m.group(3))) != size:
            continue
        info = subprocess.run(["xwininfo", "-id", m.group(1)], env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, text=True).stdout
        if "IsViewable" in info:
            at = (int(m.group(4)), int(m.group(5)))
            if found and found[1:] != at:
                break
            found = (int(m.group(1), 16), *at)
    return found
