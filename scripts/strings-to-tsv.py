#!/usr/bin/env python3
"""Turns a C++ string table ({id, "text"} entries) into the editable form of the string
tables: one line per string, "id<TAB>text", UTF-8, with "\\r", "\\n", "\\t" and "\\\\"
written as escapes; the table's comments become "#" lines. Ids given by name are read by
compiling the table file with the repository's headers (c++ on PATH), so enumerations
count as the compiler counts them.

    scripts/strings-to-tsv.py base/strings/strings_en_us.cpp > base/strings/en_us.tsv
    scripts/strings-to-tsv.py stationary/catalogue/station_strings.cpp kEnglishUs > ...

The second argument names the table's array when the file holds several (default: the
first).

Run it again on a table file that others changed (a branch's strings_en_us.cpp) and
compare or merge the output with the .tsv file; it never writes a file itself.
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent


def compiled_ids(source, array):
    """The ids of the array's entries in order, as the compiler sees them."""
    with tempfile.TemporaryDirectory() as folder:
        main = os.path.join(folder, "dump.cpp")
        with open(main, "w", encoding="utf-8") as f:
            f.write('#include "%s"\n#include <cstdio>\n' % source.resolve())
            f.write('int main() { for (const auto& e : tessaro::%s) '
                    'std::printf("%%u\\n", unsigned(e.id)); }\n' % array)
        exe = os.path.join(folder, "dump")
        subprocess.run(["c++", "-std=c++20", "-w", "-I", str(ROOT), main, "-o", exe, "-ffunction-sections",
                        "-fdata-sections", "-Wl,--gc-sections",
                        "-Wl,--unresolved-symbols=ignore-all"], check=True)
        out = subprocess.run([exe], check=True, capture_output=True, text=True).stdout
    return [int(x) for x in out.split()]


ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"', "'": "'", "0": "\0"}


def unescape(body):
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c == "\\":
            e = body[i + 1]
            if e == "x":
                m = re.match(r"[0-9a-fA-F]+", body[i + 2:])
                out.append(int(m.group(0), 16))
                i += 2 + len(m.group(0))
                continue
            out += ESCAPES[e].encode()
            i += 2
            continue
        out += c.encode("utf-8")
        i += 1
    return out.decode("utf-8")


def escape(text):
    return text.replace("\\", "\\\\").replace("\r", "\\r").replace("\n", "\\n").replace("\t", "\\t")


def main():
    path = pathlib.Path(sys.argv[1])
    source = path.read_text(encoding="utf-8")
    arrays = re.findall(r"StringEntry\s+(\w+)\s*\[\]", source)
    array = sys.argv[2] if len(sys.argv) > 2 else arrays[0]
    start = source.index("StringEntry " + array)
    start = source.index("{", source.index("=", start)) + 1
    body = source[start:]
    token = re.compile(
        r'\s*(?://([^\n]*)|\{\s*([A-Za-z0-9_]+)\s*,((?:\s*"(?:[^"\\]|\\.)*")+)\s*\},?|(\};))',
        re.S)
    ids = compiled_ids(path, array)
    pos = 0
    lines = []
    while True:
        m = token.match(body, pos)
        if not m:
            sys.exit("cannot read the table at: " + body[pos:pos + 60])
        pos = m.end()
        if m.group(4):
            break
        if m.group(1) is not None:
            lines.append("#" + m.group(1))
            continue
        if not ids:
            sys.exit("more entries read than compiled at " + m.group(2))
        number = ids.pop(0)
        if m.group(2).isdigit() and int(m.group(2)) != number:
            sys.exit("entry %s read out of order" % m.group(2))
        text = "".join(unescape(s) for s in re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(3)))
        lines.append("%d\t%s" % (number, escape(text)))
    if ids:
        sys.exit("%d compiled entries not read" % len(ids))
    sys.stdout.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
