"""The links and pictures a Markdown file names, checked against the files and headings they point to.

Anchors are the ones GitHub makes from headings: the heading's text, lower-cased, without
punctuation, spaces as hyphens, and "-1", "-2"... after repeats.
"""
import os
import re

LINK = re.compile(r'(!?)\[((?:[^\[\]]|\[[^\]]*\])*)\]\(\s*<?([^)\s>]*)>?(?:\s+"[^"]*")?\s*\)')
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
HEADING = re.compile(r"^ {0,3}(#{1,6})\s+(.*?)(?:\s+#+)?\s*$")
FENCE = re.compile(r"^ {0,3}(```|~~~)")
EXTERNAL = re.compile(r"^[a-zA-Z][a-zA-Z0-9+.-]*:")


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def prose_lines(text):
    """(line number, line) outside fenced and indented code blocks."""
    fenced = False
    in_indented = False
    previous_blank = True
    for number, line in enumerate(text.splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
            continue
        if fenced:
            continue
        blank = not line.strip()
        if line.startswith("    ") and (previous_blank or in_indented) and not blank:
            in_indented = True
            continue
        if not blank:
            in_indented = False
        previous_blank = blank
        yield number, line


def plain_text(markup):
    """A heading's text as it reads: links and pictures by their text, no code or emphasis marks."""
    text = CODE_SPAN.sub(lambda m: m.group(2).strip(), markup)
    text = LINK.sub(lambda m: m.group(2), text)
    text = re.sub(r"<[^>]+>", "", text)
    text = re.sub(r"(\*\*|__|\*)(.+?)\1", r"\2", text)
    return text.strip()


def slug(heading_text):
    text = plain_text(heading_text).lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(text):
    seen = {}
    result = set()
    for _, line in prose_lines(text):
        m = HEADING.match(line)
        if not m:
            continue
        base = slug(m.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        result.add(base if count == 0 else "%s-%d" % (base, count))
    return result


def links(text):
    """(line number, is a picture, target) of every inline link and picture in the prose."""
    for number, line in prose_lines(text):
        for m in LINK.finditer(CODE_SPAN.sub("", line)):
            yield number, m.group(1) == "!", m.group(3)


def problems(path):
    """One line per link or picture of the file that points nowhere."""
    text = read(path)
    folder = os.path.dirname(os.path.abspath(path))
    found = []
    for number, picture, target in links(text):
        where = "%s:%d: " % (os.path.basename(path), number)
        if not target:
            found.append(where + "empty link")
            continue
        if EXTERNAL.match(target):
            continue
        file_part, _, anchor = target.partition("#")
        linked = os.path.normpath(os.path.join(folder, file_part)) if file_part else os.path.abspath(path)
        if not os.path.exists(linked):
            found.append(where + ("missing picture " if picture else "missing file ") + file_part)
            continue
        if picture and not is_picture(linked):
            found.append(where + "not a PNG or JPEG picture: " + file_part)
        if anchor and linked.endswith(".md"):
            if anchor not in anchors(read(linked)):
                found.append(where + "no heading for #" + anchor + (" in " + file_part if file_part else ""))
    return found


def is_picture(path):
    with open(path, "rb") as f:
        head = f.read(8)
    return head == b"\x89PNG\r\n\x1a\n" or head[:3] == b"\xff\xd8\xff"


def picture_targets(path):
    """The files the pictures of a Markdown file name, as absolute paths."""
    folder = os.path.dirname(os.path.abspath(path))
    text = read(path)
    return {os.path.normpath(os.path.join(folder, t.partition("#")[0]))
            for _, picture, t in links(text) if picture and t and not EXTERNAL.match(t)}
