#!/usr/bin/env python3
"""The factory presets as LV2 hosts' own preset menus show and load them.

    jalv_presets_test.py BUNDLE.lv2 PLUGIN_URI KORVEL_RENDER PRESET_VALUES

Checks: lv2info and jalv's "presets" command list exactly the factory presets of the panel's menu
(KORVEL_RENDER --list-presets) by name; for a few presets, jalv.gtk3 started with --preset on its
generic UI (a private JACK server on the dummy driver, a private virtual display) hears from the
plug-in exactly the values the panel's load gives (PRESET_VALUES NAME prints them with the
defaults): every value that differs from its default, and nothing else. Exits 77 when JACK cannot
start here.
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
import xsession as host  # noqa: E402  (the JACK, display and process helpers)

# Each a different part of the plug-in: shelves, mid/side with one side set, the compressor's key.
LOADED = ["Kick Weight 60", "Mid/Side Wide Air", "Vocal De-Ess Comp (KEY)"]
TOOLS = ["lv2info", "jackd", "jack_wait", "jalv", "jalv.gtk3", "Xvfb"]
# jalv's dump: a "## Plugin => UI (N bytes) ##" heading, then the message in Turtle.
PLUGIN_TO_UI = re.compile(r"^## Plugin => UI[^\n]*##\n(.*?)(?=^## |\Z)", re.M | re.S)
SET = re.compile(r"a patch:Set ;\s*patch:property <[^>]*:([A-Za-z0-9_]+)> ;\s*patch:value \"([^\"]+)\"")


def panel_presets(render):
    """The factory part of the panel's preset menu, in order."""
    out = subprocess.run([render, "--list-presets"], stdout=subprocess.PIPE, text=True, check=True,
                         env={**os.environ, "HOME": tempfile.gettempdir()}).stdout
    names = []
    for line in out.splitlines():
        m = re.match(r"\s*(\d+)  (.*)$", line)
        if m and int(m.group(1)) < 1000:
            names.append(m.group(2))
    return names


def panel_values(tool, name):
    """{id: (value, default)} after the panel loads the preset."""
    out = subprocess.run([tool, name], stdout=subprocess.PIPE, text=True, check=True).stdout
    return {i: (float(v), float(d)) for i, v, d in (line.split("\t") for line in out.splitlines())}


def lv2info_presets(env, uri):
    out = subprocess.run(["lv2info", uri], env=env, stdout=subprocess.PIPE, text=True, check=True).stdout
    # The labels follow "Presets:" up to the next blank line.
    block = out.split("\tPresets:", 1)[1].split("\n\n", 1)[0] if "\tPresets:" in out else ""
    return sorted(line.strip() for line in block.splitlines() if line.strip())


def jalv_presets(env, uri, work):
    """{label: preset URI} as jalv's console lists them."""
    log_path = os.path.join(work, "jalv-console.log")
    with open(log_path, "wb") as out:
        p = subprocess.Popen(["jalv", "-n", "korvel-list", uri], env=env, stdin=subprocess.PIPE, stdout=out,
                             stderr=subprocess.STDOUT, preexec_fn=host.die_with_parent)
        time.sleep(2)
        p.stdin.write(b"presets\n")
        p.stdin.flush()
        time.sleep(1)
        p.send_signal(signal.SIGINT)
        try:
            p.wait(10)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
    with open(log_path, encoding="utf-8", errors="replace") as f:
        return {m.group(2): m.group(1) for m in re.finditer(r"^(?:> )?(\S+:preset\d+) \((.*)\)$", f.read(), re.M)}


def announced_after_preset(procs, env, uri, preset_uri, work, index):
    """{id: last value} the plug-in sends jalv.gtk3 after jalv loads the preset on start-up."""
    log_path = os.path.join(work, f"jalv-preset-{index}.log")
    jalv = procs.start(f"jalv {index}", ["jalv.gtk3", "--generic-ui", "--dump", "--jack-name", f"korvel-{index}",
                                         "--preset", preset_uri, uri], env, log_path)
    # The dump is flushed when jalv exits: give the plug-in time to load and announce, then stop it.
    time.sleep(5)
    running = jalv.poll() is None
    if running:
        jalv.send_signal(signal.SIGINT)
        try:
            jalv.wait(10)
        except subprocess.TimeoutExpired:
            jalv.kill()
            jalv.wait()
    with open(log_path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    values = {}
    for block in PLUGIN_TO_UI.finditer(text):
        for m in SET.finditer(block.group(1)):
            values[m.group(1)] = float(m.group(2))
    return running, values, text


def close(a, b):
    return abs(a - b) <= 1e-5 * max(1.0, abs(b))


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    bundle, uri, render, values_tool = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        host.log("FAIL: missing programs: " + " ".join(missing) + " (tools/install-deps.sh installs them)")
        return 1

    work = tempfile.mkdtemp(prefix="korvel-jalv-presets-")
    procs = host.Procs()
    try:
        return run(bundle, uri, render, values_tool, work, procs)
    finally:
        procs.stop_all()
        shutil.rmtree(work, ignore_errors=True)


def run(bundle, uri, render, values_tool, work, procs):
    fails = host.Failures()
    home, runtime, lv2 = (os.path.join(work, d) for d in ("home", "run", "lv2"))
    for d in (home, runtime, lv2):
        os.makedirs(d, mode=0o700)
    shutil.copytree(bundle, os.path.join(lv2, os.path.basename(bundle.rstrip("/"))))
    env = {k: v for k, v in os.environ.items() if not k.startswith(("JACK_", "WAYLAND", "DBUS_SESSION"))}
    env.update(HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, ".config"), LV2_PATH=lv2,
               GDK_BACKEND="x11", NO_AT_BRIDGE="1", JACK_DEFAULT_SERVER=f"korvel-presets-{os.getpid()}",
               JACK_NO_START_SERVER="1", JACK_NO_AUDIO_RESERVATION="1")

    names = panel_presets(render)
    fails.check(len(names) == 31, f"the panel's menu has 31 factory presets ({len(names)})")
    listed = lv2info_presets(env, uri)
    fails.check(listed == sorted(names), f"lv2info lists the factory presets by name ({len(listed)} listed)")

    why = host.start_jack(procs, work, env)
    if why:
        host.log("SKIPPED: JACK cannot run here: " + why)
        return host.SKIP
    env["DISPLAY"] = host.start_xvfb(procs, work, env)

    in_jalv = jalv_presets(env, uri, work)
    fails.check(sorted(in_jalv) == sorted(names), f"jalv lists the factory presets by name ({len(in_jalv)} listed)")

    for index, name in enumerate(LOADED):
        if name not in in_jalv:
            fails.check(False, f"jalv lists {name}")
            continue
        expected = panel_values(values_tool, name)
        running, announced, text = announced_after_preset(procs, env, uri, in_jalv[name], work, index)
        fails.check(running, f"jalv.gtk3 ran with {name} for 5 s")
        changed = {i for i, (v, d) in expected.items() if v != d}
        fails.check(bool(changed), f"{name} changes {len(changed)} parameters from their defaults")
        unknown = sorted(set(announced) - set(expected))
        wrong = sorted(i for i in set(announced) & set(expected) if not close(announced[i], expected[i][0]))
        unannounced = sorted(changed - set(announced))
        ok = not unknown and not wrong and not unannounced
        fails.check(ok, f"after jalv loads {name} the plug-in announces the panel's values"
                        + ("" if ok else f": unknown {unknown}, wrong "
                           f"{[(i, announced[i], expected[i][0]) for i in wrong]}, missing {unannounced}"))
        if not ok:
            host.log(host.tail(os.path.join(work, f"jalv-preset-{index}.log"), 40))

    if fails.items:
        host.log(f"{len(fails.items)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
