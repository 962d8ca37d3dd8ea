#!/usr/bin/env python3
"""Marks the key input's ports of the generated LV2 description as a sidechain.

The framework's LV2 wrapper gives the key bus a port group of its own but neither marks its ports
lv2:isSideChain nor ties the group to the main input, so a host offers them as plain audio
inputs. It also declares them lv2:connectionOptional while it reads every input port it
declares; the ports become required instead (a host connects them to silence when it routes
nothing). The file is marked at its end (the scale points' mark heads it) so that a second run
changes nothing.

Usage: lv2_key_ports.py path/to/dsp.ttl [bus name]
"""
import re
import sys

MARK = "# The key input's ports are marked as a sidechain.\n"


def key_group(text, bus_name):
    found = re.search(r"plug:(\S+)\n\ta pg:InputGroup ;\n\tlv2:name \"" + re.escape(bus_name) + r"\" ;", text)
    if found is None:
        raise SystemExit("no input group named " + bus_name)
    return found.group(1)


def mend(text, bus_name):
    group = key_group(text, bus_name)
    text = text.replace("plug:" + group + "\n\ta pg:InputGroup ;\n",
                        "plug:" + group + "\n\ta pg:InputGroup ;\n\tpg:sideChainOf plug:input_group_1 ;\n", 1)

    def port(match):
        block = match.group(0)
        if "pg:group plug:" + group + " ;" not in block:
            return block
        return block.replace("lv2:portProperty lv2:connectionOptional ;", "lv2:portProperty lv2:isSideChain ;")

    mended, ports = re.subn(r"a lv2:InputPort , lv2:AudioPort ;.*?\] ,", port, text, flags=re.S)
    if ports == 0 or "lv2:isSideChain" not in mended:
        raise SystemExit("no audio input port of group " + group)
    return mended


def main(path, bus_name="Key"):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if MARK in text:
        return
    with open(path, "w", encoding="utf-8") as f:
        f.write(mend(text, bus_name) + MARK)


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
