#!/usr/bin/python3
"""Makes the image fixtures of the image-file tests with independent tools.

Run with Debian's python3 (it has PIL): /usr/bin/python3 tests/imagefiles/make_fixtures.py
Needs python3-pil, imagemagick, netpbm and giflib-tools (scripts/install-deps.sh).

Every picture is the same test pattern, so the tests can compute what each file must hold:
pixel (x, y) of a w x h picture of n colours has index pattern(x, y, n) and colour
colour(index). Frame k of an animation is the pattern shifted by k columns, drawn with the
palette rotated by k entries. Files that no tool writes (RLE4, top-down rows, a PNG with its
image data split or filtered by a fixed type per row) are put together byte by byte here.
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")
CONVERT = "/usr/bin/convert"  # ImageMagick itself, not a stand-in earlier on PATH


def pattern(x, y, n):
    return (x + 2 * y + (x * y) // 3) % n


def colour(i, rotation=0):
    i = (i + rotation) % 256
    return ((i * 37 + 11) % 256, (i * 91 + 3) % 256, (i * 53 + 7) % 256)


def palette(n, rotation=0):
    return [colour(i, rotation) for i in range(n)]


def indexed_image(w, h, n, shift=0, rotation=0):
    img = Image.new("P", (w, h))
    flat = []
    for c in palette(n, rotation):
        flat.extend(c)
    img.putpalette(flat + [0] * (768 - len(flat)))
    img.putdata([pattern(x + shift, y, n) for y in range(h) for x in range(w)])
    return img


def rgb_image(w, h, n):
    img = Image.new("RGB", (w, h))
    img.putdata([colour(pattern(x, y, n)) for y in range(h) for x in range(w)])
    return img


def grey_image(w, h, depth):
    img = Image.new("L", (w, h))
    img.putdata([pattern(x, y, 1 << depth) for y in range(h) for x in range(w)])
    return img


def path(name):
    return os.path.join(OUT, name)


def run(*args):
    subprocess.run(args, check=True)


def write(name, data):
    with open(path(name), "wb") as f:
        f.write(data)


def temp_png(img):
    fd, name = tempfile.mkstemp(suffix=".png")
    os.close(fd)
    img.save(name)
    return name


def magick(img, target, *options, fmt=""):
    """Converts a picture with ImageMagick; the options stand between input and output."""
    source = temp_png(img)
    try:
        strip = ["-strip"] if target.endswith(".png") else []  # no time stamps
        run(CONVERT, source, *strip, *options, (fmt + ":" if fmt else "") + path(target))
    finally:
        os.remove(source)


def noise(x, y):
    """Pixels without runs, so that a GIF encoder fills its whole code table."""
    v = (x * 7919 + y * 104729 + x * y * 31) & 0xFFFF
    v = (v * 1103515245 + 12345) & 0x7FFFFFFF
    return (v >> 16) & 0xFF


def alpha_at(x, y):
    return (x * 19 + y * 7 + 5) % 256


# --- BMP ---------------------------------------------------------------------------------

def pack_rows(pixels, w, h, bits, order):
    """Rows packed from the most significant bit down and padded to 4 bytes, in the given order."""
    out = bytearray()
    for y in order:
        row = bytearray()
        acc, filled = 0, 0
        for x in range(w):
            acc = (acc << bits) | pixels[y * w + x]
            filled += bits
            if filled == 8:
                row.append(acc)
                acc, filled = 0, 0
        if filled:
            row.append(acc << (8 - filled))
        while len(row) % 4:
            row.append(0)
        out += row
    return bytes(out)


def hand_bmp(w, h, bits, n, data, compression=0, height_sign=1):
    """A BMP with a 40-byte header and an n-entry table of the test palette around data."""
    table = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette(n))
    offset = 14 + 40 + len(table)
    info = struct.pack("<IiiHHIIiiII", 40, w, height_sign * h, 1, bits, compression, len(data), 2835, 2835, n, 0)
    return b"BM" + struct.pack("<IHHI", offset + len(data), 0, 0, offset) + info + table + data


def rle4_data(pixels, w, h):
    """RLE4, bottom row first: absolute runs of 5 (3 bytes and a pad byte) and of 3 (2 bytes, no
    pad), encoded runs of 2 and 1, an end of line after each row and an end of bitmap last."""
    out = bytearray()
    for y in reversed(range(h)):
        row = pixels[y * w:(y + 1) * w]
        x = 0
        while x < w:
            left = w - x
            if left >= 5 and x % 10 == 0:
                out += bytes((0, 5, row[x] << 4 | row[x + 1], row[x + 2] << 4 | row[x + 3], row[x + 4] << 4, 0))
                x += 5
            elif left >= 3 and x % 10 == 5:
                out += bytes((0, 3, row[x] << 4 | row[x + 1], row[x + 2] << 4))
                x += 3
            elif left >= 2:
                out += bytes((2, row[x] << 4 | row[x + 1]))
                x += 2
            else:
                out += bytes((1, row[x] << 4))
                x += 1
        out += bytes((0, 0))
    out[-2:] = bytes((0, 1))
    return bytes(out)


def rgb555_data(w, h, n):
    out = bytearray()
    for y in reversed(range(h)):
        for x in range(w):
            r, g, b = colour(pattern(x, y, n))
            out += struct.pack("<H", (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3))
        while len(out) % 4:
            out.append(0)
    return bytes(out)


def rgba_image(w, h, n):
    img = Image.new("RGBA", (w, h))
    img.putdata([colour(pattern(x, y, n)) + (alpha_at(x, y),) for y in range(h) for x in range(w)])
    return img


def make_bmps():
    w, h = 13, 7
    indexed_image(w, h, 256).save(path("pil_8bit.bmp"))
    rgb_image(w, h, 64).save(path("pil_24bit.bmp"))
    rgba_image(w, h, 64).save(path("pil_32bit_alpha.bmp"))
    rgb_image(w, h, 64).convert("RGBA").point(lambda v: v).save(path("pil_32bit.bmp"))
    # Pillow puts the alpha into the fourth byte; an opaque picture must not read back invisible.
    with open(path("pil_32bit.bmp"), "r+b") as f:
        data = bytearray(f.read())
        offset = struct.unpack("<I", data[10:14])[0]
        for i in range(offset + 3, len(data), 4):
            data[i] = 0
        f.seek(0)
        f.write(data)
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "p.ppm")
        rgb_image(w, h, 16).save(ppm)
        with open(path("netpbm_4bit.bmp"), "wb") as f:
            subprocess.run(["ppmtobmp", "-windows", "-bpp", "4", ppm], stdout=f, check=True)
        with open(path("netpbm_os2_8bit.bmp"), "wb") as f:
            subprocess.run(["ppmtobmp", "-os2", "-bpp", "8", ppm], stdout=f, check=True)
    pic = indexed_image(w, h, 200)
    magick(pic, "im_v5_8bit.bmp", "-compress", "None", fmt="BMP")
    magick(pic, "im_v4_8bit.bmp", "-intent", "undefined", "-compress", "None", fmt="BMP")
    magick(pic, "im_v5_rle8.bmp", fmt="BMP")
    magick(pic, "im_rle8.bmp", "-compress", "RLE", fmt="BMP3")
    magick(indexed_image(w, h, 2), "im_1bit.bmp", "-type", "Palette", "-colors", "2", "-compress", "None", fmt="BMP3")
    magick(rgb_image(w, h, 64), "im_v4_rgb565.bmp", "-intent", "undefined", "-define", "bmp:subtype=RGB565", fmt="BMP")
    magick(rgb_image(w, h, 64), "im_v5_24bit.bmp", fmt="BMP")
    magick(rgba_image(w, h, 64), "im_v5_argb32.bmp", fmt="BMP")
    pixels16 = [pattern(x, y, 16) for y in range(h) for x in range(w)]
    write("hand_rle4.bmp", hand_bmp(w, h, 4, 16, rle4_data(pixels16, w, h), compression=2))
    pixels = [pattern(x, y, 256) for y in range(h) for x in range(w)]
    write("hand_topdown_8bit.bmp", hand_bmp(w, h, 8, 256, pack_rows(pixels, w, h, 8, range(h)), height_sign=-1))
    write("hand_rgb555.bmp", hand_bmp(w, h, 16, 0, rgb555_data(w, h, 64)))
    check_bmp_headers()


def check_bmp_headers():
    """The point of each file is its header: stop when a tool wrote another one."""
    expected = {"pil_8bit.bmp": (40, 8, 0), "im_1bit.bmp": (40, 1, 0), "netpbm_4bit.bmp": (40, 4, 0),
                "netpbm_os2_8bit.bmp": (12, 8, 0), "im_v5_8bit.bmp": (124, 8, 0), "im_v4_8bit.bmp": (108, 8, 0),
                "im_v5_rle8.bmp": (124, 8, 1), "im_rle8.bmp": (40, 8, 1),
                "im_v4_rgb565.bmp": (108, 16, 3), "im_v5_24bit.bmp": (124, 24, 0), "im_v5_argb32.bmp": (124, 32, 3),
                "pil_32bit.bmp": (40, 32, 0), "pil_32bit_alpha.bmp": (40, 32, 0)}
    for name, (size, bits, compression) in expected.items():
        with open(path(name), "rb") as f:
            data = f.read()
        header = struct.unpack("<I", data[14:18])[0]
        if header == 12:
            got = (12, struct.unpack("<H", data[24:26])[0], 0)
        else:
            got = (header, struct.unpack("<H", data[28:30])[0], struct.unpack("<I", data[30:34])[0])
        assert got == (size, bits, compression), (name, got)


# --- PNG ---------------------------------------------------------------------------------

def png_chunks(data):
    chunks, p = [], 8
    while p < len(data):
        n, kind = struct.unpack(">I4s", data[p:p + 8])
        chunks.append((kind, data[p + 8:p + 8 + n]))
        p += 12 + n
    return chunks


def png_from_chunks(chunks):
    out = bytearray(b"\x89PNG\r\n\x1a\n")
    for kind, body in chunks:
        out += struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    return bytes(out)


def split_idat(data, parts):
    """The same file with its one IDAT chunk cut into consecutive pieces."""
    out = []
    for kind, body in png_chunks(data):
        if kind != b"IDAT":
            out.append((kind, body))
            continue
        step = (len(body) + parts - 1) // parts
        out.extend((b"IDAT", body[i:i + step]) for i in range(0, len(body), step))
    return png_from_chunks(out)


def write_pgm(name, w, h, depth):
    """A PGM whose maximum value makes pnmtopng store depth bits per sample."""
    with open(name, "wb") as f:
        f.write(b"P5 %d %d %d\n" % (w, h, (1 << depth) - 1))
        f.write(bytes(pattern(x, y, 1 << depth) for y in range(h) for x in range(w)))


def netpbm_png(source, target, *options):
    with open(path(target), "wb") as f:
        subprocess.run(["pnmtopng", *options, source], stdout=f, stderr=subprocess.DEVNULL, check=True)


def png_header(name):
    with open(path(name), "rb") as f:
        body = png_chunks(f.read())[0][1]
    return struct.unpack(">IIBBBBB", body)


def make_pngs():
    w, h = 13, 7
    with tempfile.TemporaryDirectory() as tmp:
        pgm, ppm = os.path.join(tmp, "g.pgm"), os.path.join(tmp, "p.ppm")
        grey_image(w, h, 8).save(pgm)
        rgb_image(w, h, 16).save(ppm)
        for kind, option in enumerate(["-nofilter", "-sub", "-up", "-avg", "-paeth"]):
            netpbm_png(pgm, "netpbm_grey8_filter%d.png" % kind, option)
        netpbm_png(ppm, "netpbm_palette4_paeth.png", "-paeth")
    indexed_image(w, h, 256).save(path("pil_8bit.png"))
    with open(path("pil_8bit.png"), "rb") as f:
        write("split_idat_8bit.png", split_idat(f.read(), 3))
    indexed_image(w, h, 16).save(path("pil_trns.png"), transparency=bytes((0, 128, 255, 64)))
    rgb_image(w, h, 64).save(path("pil_rgb.png"))
    rgba_image(w, h, 64).save(path("pil_rgba.png"))
    magick(grey_image(w, h, 8), "im_grey16.png", "-define", "png:color-type=0", "-define", "png:bit-depth=16")
    with tempfile.TemporaryDirectory() as tmp:
        for (aw, ah), depths in [((1, 1), (1,)), ((3, 5), (1, 2, 4)), ((5, 3), (1, 2, 4)),
                                 ((10, 9), (1, 2, 4, 8))]:
            for depth in depths:
                pgm = os.path.join(tmp, "g.pgm")
                write_pgm(pgm, aw, ah, depth)
                netpbm_png(pgm, "netpbm_adam7_grey%d_%dx%d.png" % (depth, aw, ah), "-interlace")
        for depth, n in ((2, 4), (8, 200)):
            ppm = os.path.join(tmp, "p.ppm")
            rgb_image(10, 9, n).save(ppm)
            netpbm_png(ppm, "netpbm_adam7_palette%d_10x9.png" % depth, "-interlace")
    check_png_headers()


def check_png_headers():
    for name in sorted(os.listdir(OUT)):
        if not name.endswith(".png"):
            continue
        _, _, depth, colour_type, _, _, interlace = png_header(name)
        if name.startswith("netpbm_adam7_grey"):
            assert (colour_type, interlace, depth) == (0, 1, int(name[17])), name
        if name.startswith("netpbm_adam7_palette"):
            assert (colour_type, interlace, depth) == (3, 1, int(name[20])), name
        if name.startswith("netpbm_grey8"):
            assert (colour_type, depth) == (0, 8), name
    for kind in range(5):
        with open(path("netpbm_grey8_filter%d.png" % kind), "rb") as f:
            scanlines = zlib.decompress(b"".join(b for k, b in png_chunks(f.read()) if k == b"IDAT"))
        assert all(scanlines[r * 14] == kind for r in range(7)), kind


# --- GIF ---------------------------------------------------------------------------------

def gif_map(n, rotation=0):
    return "".join("\trgb %d %d %d\n" % colour(i, rotation) for i in range(n)) + "end\n"


def gif_raster(w, h, value):
    return "".join("".join("%02x" % value(x, y) for x in range(w)) + "\n" for y in range(h))


def gifbuild(name, text):
    with open(path(name), "wb") as f:
        subprocess.run(["gifbuild"], input=text.encode(), stdout=f, check=True)


def make_gifs():
    screen = "screen width %d\nscreen height %d\nscreen colors 16\nscreen background 0\nscreen map\n"
    # One interlaced image of 13 x 11 on a 16-colour screen.
    gifbuild("giflib_interlaced.gif", screen % (13, 11) + gif_map(16) +
             "image\nimage left 0\nimage top 0\nimage interlaced\nimage bits 13 by 11 hex\n" +
             gif_raster(13, 11, lambda x, y: pattern(x, y, 16)))
    # Three images with extensions between them: the whole screen; a 9 x 7 rectangle at (3, 2)
    # with its own table; an interlaced rectangle of 6 x 10 at (12, 5) with another table.
    text = screen % (20, 17) + gif_map(16)
    text += "netscape loop 0\n"
    text += "comment\nmade for the image tests\nend\n"
    text += "graphics control\n\tdisposal mode 1\n\tdelay 10\nend\n"
    text += "image\nimage left 0\nimage top 0\nimage bits 20 by 17 hex\n"
    text += gif_raster(20, 17, lambda x, y: pattern(x, y, 16))
    text += "image\nimage left 3\nimage top 2\nimage map\n" + gif_map(16, 5)
    text += "image bits 9 by 7 hex\n" + gif_raster(9, 7, lambda x, y: pattern(x + 1, y, 16))
    text += "comment\nbetween two images\nend\n"
    text += "image\nimage left 12\nimage top 5\nimage interlaced\nimage map\n" + gif_map(16, 9)
    text += "image bits 6 by 10 hex\n" + gif_raster(6, 10, lambda x, y: pattern(x + 2, y, 16))
    gifbuild("giflib_frames.gif", text)
    # An image smaller than the screen, at an offset.
    gifbuild("giflib_offset.gif", screen % (11, 9) + gif_map(16) +
             "image\nimage left 4\nimage top 3\nimage bits 5 by 4 hex\n" +
             gif_raster(5, 4, lambda x, y: pattern(x, y, 16)))
    # Pillow: three frames, later ones with their own palettes, and the extensions it writes.
    frames = [indexed_image(20, 17, 16, shift=k, rotation=3 * k) for k in range(3)]
    frames[0].save(path("pil_anim.gif"), save_all=True, append_images=frames[1:], optimize=False,
                   duration=100, loop=0, comment=b"fixture", disposal=1)
    # ImageMagick, interlaced, 256 colours; and noise that fills the LZW code table.
    magick(indexed_image(23, 19, 256), "im_interlaced.gif", "-interlace", "GIF")
    big = Image.new("P", (80, 80))
    big.putpalette([c for i in range(256) for c in colour(i)])
    big.putdata([noise(x, y) for y in range(80) for x in range(80)])
    big.save(path("pil_noise.gif"), optimize=False, interlace=False)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in os.listdir(OUT):
        os.remove(path(name))
    make_bmps()
    make_pngs()
    make_gifs()


if __name__ == "__main__":
    sys.exit(main())
