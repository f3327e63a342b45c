#!/usr/bin/python3
"""Draws resources/ascii.png, the glyph sheet of the text-mode screen.

The sheet is 128 x 256 pixels, 1 bit per pixel, indexed with the two palette entries black and
white: 256 glyphs of 8 x 16 pixels in code page 437 order, glyph c at column c % 16, row c // 16.
The glyphs are GNU Unifont's (GPL-2+, see resources/ascii.png.LICENSE). Neither the build nor CI
runs this script; it needs Debian's packages:

    apt-get install unifont python3-pil     # unifont gives /usr/share/unifont/unifont.hex

Run from the project folder:  /usr/bin/python3 tools/make_ascii_png.py [unifont.hex] [out.png]
"""
import sys

from PIL import Image

GLYPH_W, GLYPH_H = 8, 16
COLUMNS = 16

# Code page 437 shows pictures for the control codes 1 to 31 and 127; code 0 is a blank.
CONTROL_PICTURES = [
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
]
HOUSE = 0x2302


def code_points():
    points = CONTROL_PICTURES + [ord(bytes([c]).decode("cp437")) for c in range(32, 256)]
    points[127] = HOUSE
    return points


def read_unifont(path):
    glyphs = {}
    with open(path, encoding="ascii") as hex_file:
        for line in hex_file:
            code, bits = line.strip().split(":")
            glyphs[int(code, 16)] = bits
    return glyphs


def glyph_rows(glyphs, point):
    bits = glyphs[point]
    if len(bits) != GLYPH_W * GLYPH_H // 4:
        raise SystemExit(f"U+{point:04X} is not 8 pixels wide in the font")
    return [int(bits[i:i + 2], 16) for i in range(0, len(bits), 2)]


def draw_sheet(glyphs):
    sheet = Image.new("P", (GLYPH_W * COLUMNS, GLYPH_H * 256 // COLUMNS), 0)
    sheet.putpalette([0, 0, 0, 255, 255, 255])
    pixels = sheet.load()
    for code, point in enumerate(code_points()):
        left, top = GLYPH_W * (code % COLUMNS), GLYPH_H * (code // COLUMNS)
        for y, row in enumerate(glyph_rows(glyphs, point)):
            for x in range(GLYPH_W):
                if row & (0x80 >> x):
                    pixels[left + x, top + y] = 1
    return sheet


def main():
    font = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unifont/unifont.hex"
    out = sys.argv[2] if len(sys.argv) > 2 else "resources/ascii.png"
    draw_sheet(read_unifont(font)).save(out, bits=1, optimize=True)


if __name__ == "__main__":
    main()
