#!/usr/bin/env bash
# Makes the README's pictures, docs/screens/{title,level,map-select}.png,
# and the title in the software device's default 320 x 200 mode,
# docs/screens/title-320x200.png (drawn twice its size, each pixel a 2 x 2
# block), from headless runs of the whole program on the sample data: the test that
# reads every front-end screen's text (tests/game/front_text_test.cpp)
# writes the frames it captured on the software device, and these become
# small PNG files. Needs a build with the tests (scripts/build.sh, a Release
# build will do) and python3.
#
#   scripts/screenshots.sh [BUILD_DIR]    BUILD_DIR is build/ unless given
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
tests=$build/tests/game/game_tests
[ -x "$tests" ] || { echo "screenshots: no $tests; build the tests first" >&2; exit 1; }
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
OSTREVANE_SCREENSHOT_DIR=$frames "$tests" --gtest_filter='FrontText.*' >"$frames/log" 2>&1 ||
  { cat "$frames/log" >&2; exit 1; }
mkdir -p "$root/docs/screens"
python3 - "$frames" "$root/docs/screens" title level map-select title-320x200 <<'PY'
# A binary PPM (P6, 8 bits a channel) to PNG: indexed where the frame has at
# most 256 colours, else RGB; each row filtered by the PNG filter that leaves
# the smallest sum, then deflated at the highest level.
import struct, sys, zlib

def read_ppm(path):
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    assert fields[0] == b"P6" and fields[3] == b"255", path
    w, h = int(fields[1]), int(fields[2])
    pixels = data[pos + 1:pos + 1 + w * h * 3]
    assert len(pixels) == w * h * 3, path
    return w, h, pixels

def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c

def filtered(rows, bpp):
    out, prev = bytearray(), bytes(len(rows[0]))
    for row in rows:
        best = None
        for kind in range(5):
            f = bytearray([kind])
            for i, x in enumerate(row):
                a = row[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                pred = (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]
                f.append((x - pred) & 255)
            score = sum(v if v < 128 else 256 - v for v in f[1:])
            if best is None or score < best[0]:
                best = (score, f)
        out += best[1]
        prev = row
    return bytes(out)

def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

def write_png(path, w, h, pixels):
    colours = sorted({pixels[i:i + 3] for i in range(0, len(pixels), 3)})
    if len(colours) <= 256:
        index = {c: i for i, c in enumerate(colours)}
        rows = [bytes(index[pixels[i:i + 3]] for i in range(y * w * 3, (y + 1) * w * 3, 3)) for y in range(h)]
        header, extra, bpp = struct.pack(">IIBBBBB", w, h, 8, 3, 0, 0, 0), chunk(b"PLTE", b"".join(colours)), 1
    else:
        rows = [pixels[y * w * 3:(y + 1) * w * 3] for y in range(h)]
        header, extra, bpp = struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0), b"", 3
    body = zlib.compress(filtered(rows, bpp), 9)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", body) + chunk(b"IEND", b""))

frames, out = sys.argv[1], sys.argv[2]
def doubled(w, h, pixels):
    rows = []
    for y in range(h):
        row = b"".join(pixels[i:i + 3] * 2 for i in range(y * w * 3, (y + 1) * w * 3, 3))
        rows += [row, row]
    return w * 2, h * 2, b"".join(rows)

for name in sys.argv[3:]:
    w, h, pixels = read_ppm(f"{frames}/{name}.ppm")
    if w < 640:
        w, h, pixels = doubled(w, h, pixels)
    write_png(f"{out}/{name}.png", w, h, pixels)
    print(f"{out}/{name}.png")
PY
