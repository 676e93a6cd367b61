#!/usr/bin/python3
"""Writes the generated part of the demo data into a folder (the build folder's program folder).

Deterministic: the same fonts and Pillow give the same files byte for byte, and nothing depends on the time,
the locale or the order of a directory listing.

For now: bitmap fonts rendered from DejaVu into font description files, each with its one glyph image, and the
font manifest that names them; the particle texture (the particle descriptions beside it are written by
tools/pfx/make_particles, which uses the Boost serialization library).
"""

import argparse
import os
import sys

from PIL import Image, ImageFont

FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"

# id, face file, pixel size, description name. The menus use small, default, medium, large and title texts.
FONTS = [
    ("FONT_SMALL", "DejaVuSans.ttf", 14, "Sans14"),
    ("FONT_DEFAULT", "DejaVuSans.ttf", 18, "Sans18"),
    ("FONT_MEDIUM", "DejaVuSans-Bold.ttf", 24, "SansBold24"),
    ("FONT_LARGE", "DejaVuSans-Bold.ttf", 32, "SansBold32"),
    ("FONT_TITLE", "DejaVuSans-Bold.ttf", 48, "SansBold48"),
]

ATLAS_WIDTH = 512
PADDING = 1  # empty pixels around each glyph so linear filtering never picks up a neighbour


def character_set():
    """Printable ASCII, then every letter of ISO 8859-2 (Latin-2) above it, in code order."""
    chars = [chr(c) for c in range(0x20, 0x7F)]
    latin2 = bytes(range(0xA0, 0x100)).decode("iso8859_2")
    chars += sorted(c for c in set(latin2) if c.isalpha())
    return chars


def quote(c):
    # The reader takes the character after the opening mark unchanged, so a quote mark needs no escape; the
    # other mark closes the item.
    return "\"'\"" if c == "'" else "'" + c + "'"


def measure(font, chars):
    ascent, _descent = font.getmetrics()
    glyphs = []
    for c in chars:
        left, top, right, bottom = font.getbbox(c, anchor="ls")
        width, height = max(0, right - left), max(0, bottom - top)
        glyphs.append({
            "char": c,
            "advance": int(round(font.getlength(c))),
            "w": width,
            "h": height,
            "ox": left,
            "oy": ascent + top,  # from the top of the line, where the baseline lies at the ascent
            "bbox": (left, top),
        })
    return ascent, glyphs


def pack(glyphs):
    """Shelf packing in character order; returns the image height (a power of two)."""
    x = y = shelf = 0
    for g in glyphs:
        w, h = g["w"] + 2 * PADDING, g["h"] + 2 * PADDING
        if x + w > ATLAS_WIDTH:
            x, y, shelf = 0, y + shelf, 0
        g["x"], g["y"] = x + PADDING, y + PADDING
        x += w
        shelf = max(shelf, h)
    used = y + shelf
    height = 1
    while height < used:
        height *= 2
    return height


def render(font, glyphs, height):
    # White glyphs whose alpha is the coverage, so the text colour modulates them.
    coverage = Image.new("L", (ATLAS_WIDTH, height), 0)
    for g in glyphs:
        if g["w"] == 0 or g["h"] == 0:
            continue
        mask = font.getmask(g["char"], mode="L", anchor="ls")
        left, top = g["bbox"]
        cell = Image.new("L", (g["w"], g["h"]), 0)
        # getmask crops to the ink; its offset from the anchor is the bounding box's corner.
        mask_image = Image.frombytes("L", mask.size, bytes(mask))
        cell.paste(mask_image, (0, 0))
        coverage.paste(cell, (g["x"], g["y"]))
    white = Image.new("L", (ATLAS_WIDTH, height), 255)
    return Image.merge("LA", (white, coverage))


def description(name, ascent, size, glyphs):
    lines = ["Define CharList"]
    lines.append("(" + ", ".join(quote(g["char"]) for g in glyphs) + ");")
    lines.append("")
    lines.append("Define WidthList")
    lines.append("(" + ", ".join(str(g["advance"]) for g in glyphs) + ");")
    lines.append("")
    lines.append("Define RectList")
    lines.append("(" + ", ".join("(%d, %d, %d, %d)" % (g["x"], g["y"], g["w"], g["h"]) for g in glyphs) + ");")
    lines.append("")
    lines.append("Define OffsetList")
    lines.append("(" + ", ".join("(%d, %d)" % (g["ox"], g["oy"]) for g in glyphs) + ");")
    lines.append("")
    lines.append("Define KerningPairs")
    lines.append("();")
    lines.append("Define KerningValues")
    lines.append("();")
    lines.append("")
    lines.append("CreateLayer               Main;")
    lines.append("LayerSetImage             Main '%s';" % name)
    lines.append("LayerSetAscent            Main %d;" % ascent)
    lines.append("LayerSetAscentPadding     Main 0;")
    lines.append("LayerSetLineSpacingOffset Main 0;")
    lines.append("LayerSetPointSize         Main %d;" % size)
    return "\n".join(lines) + "\n"


def write_if_changed(path, data):
    """Leaves an unchanged file alone, so its time stamp does not make the build redo its users."""
    try:
        with open(path, "rb") as existing:
            if existing.read() == data:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as out:
        out.write(data)
    os.replace(tmp, path)


def png_bytes(image):
    import io

    buffer = io.BytesIO()
    image.save(buffer, format="PNG", optimize=False, compress_level=9)
    return buffer.getvalue()


def make_fonts(out):
    os.makedirs(os.path.join(out, "fonts"), exist_ok=True)
    os.makedirs(os.path.join(out, "properties"), exist_ok=True)
    chars = character_set()
    manifest = ['<?xml version="1.0" encoding="utf-8"?>', "<ResourceManifest>", '  <Resources id="Fonts">',
                '    <SetDefaults path="fonts" idprefix=""/>']
    for font_id, face, size, name in FONTS:
        font = ImageFont.truetype(os.path.join(FONT_FOLDER, face), size)
        ascent, glyphs = measure(font, chars)
        height = pack(glyphs)
        write_if_changed(os.path.join(out, "fonts", "_%s.png" % name), png_bytes(render(font, glyphs, height)))
        write_if_changed(os.path.join(out, "fonts", "%s.txt" % name),
                         description(name, ascent, size, glyphs).encode("utf-8"))
        manifest.append('    <Font id="%s" path="%s.txt"/>' % (font_id, name))
    manifest += ["  </Resources>", "</ResourceManifest>", ""]
    write_if_changed(os.path.join(out, "properties", "ResourceManifest_fonts.xml"), "\n".join(manifest).encode())


def make_particle_textures(out):
    """A soft white dot: alpha falls from the middle to the rim, so additive particles glow."""
    os.makedirs(os.path.join(out, "particles"), exist_ok=True)
    side = 32
    dot = Image.new("RGBA", (side, side))
    for y in range(side):
        for x in range(side):
            d = (((x - 15.5) ** 2 + (y - 15.5) ** 2) ** 0.5) / 16.0
            alpha = 0 if d >= 1.0 else int(round(255 * (1.0 - d) ** 1.5))
            dot.putpixel((x, y), (255, 255, 255, alpha))
    write_if_changed(os.path.join(out, "particles", "spark.png"), png_bytes(dot))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True, help="folder that receives the generated data")
    args = parser.parse_args()
    for _, face, _, _ in FONTS:
        if not os.path.isfile(os.path.join(FONT_FOLDER, face)):
            sys.exit("make_demo_data: missing %s (install fonts-dejavu-core and fonts-dejavu-extra)" % face)
    make_fonts(args.out)
    make_particle_textures(args.out)


if __name__ == "__main__":
    main()
