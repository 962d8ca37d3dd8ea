#!/usr/bin/env python3
"""Rewrites the scale points of the generated LV2 description in the parameters' own units.

The framework's LV2 wrapper declares each stepped parameter with its real range (a choice of N
items: 0..N-1) and accepts values in that range, but writes the scale points as normalised values
i/(N-1). A host offering the scale points as a menu would then select the wrong item. Each scale
point becomes minimum + value * (maximum - minimum); the file is marked so a second run changes
nothing.

Usage: lv2_scale_points.py path/to/dsp.ttl
"""
import re
import sys

MARK = "# Scale points are in the parameters' own units.\n"


def number(text):
    return float(text.strip())


def format_value(value):
    rounded = round(value)
    return str(int(rounded)) if abs(value - rounded) < 1e-4 else repr(value)


def correct_block(block):
    if "lv2:enumeration" not in block:
        return block
    low = re.search(r"lv2:minimum\s+(\S+?)\s*;", block)
    high = re.search(r"lv2:maximum\s+(\S+?)\s*;", block)
    if low is None or high is None:
        raise SystemExit("enumeration without a range:\n" + block)
    lo, hi = number(low.group(1)), number(high.group(1))
    return re.sub(r"(rdf:value\s+)(\S+?)(\s*;)",
                  lambda m: m.group(1) + format_value(lo + number(m.group(2)) * (hi - lo)) + m.group(3),
                  block)


def main(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if text.startswith(MARK):
        return
    # Statements end in " ." at the end of a line; blank lines separate them.
    blocks = re.split(r"(?<=\.\n)(?=\n)", text)
    with open(path, "w", encoding="utf-8") as f:
        f.write(MARK + "".join(correct_block(b) for b in blocks))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    main(sys.argv[1])
