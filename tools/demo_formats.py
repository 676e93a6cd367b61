"""Pictures, textures and sounds in every file format the engine reads, each where a player meets it, and the
moving decorations of the main menu and the hotel levels:
- the main menu's backdrop is a JPEG; its moon a JPEG with an alpha picture beside it ("moon_.jpg"), turned by a
  rotator; a bat that a waver flies over the sky is a GIF with a transparent colour; the hotel's "Vacancy" sign,
  pulsed by a scaler, a 32-bit TGA with its origin at the top left;
- two lanterns that swing under the hotel's eaves (wavers) are packed in the atlas of the group "Menu": its texture
  is a DDS (DXT5, read by the Direct3D back ends) and a PVR (PVRTC, 4 bits per pixel, read by the OpenGL back end),
  and each lantern keeps its own PNG for a renderer that reads neither;
- the main menu's wide buttons carry a hit mask ("_mask.bmp") of their shape;
- the first cut-scene's sound clips: a creak as a Sun audio file (mu-law), a rumble (Ogg) that swells and then
  gives way to a thunderclap (WAV);
- the decorations every hotel level imports from its library (properties/level/Decor.xml): a ceiling fan (a
  rotator), a swinging chandelier (a waver) and a pulsing neon sign (a scaler).

ImageMagick writes the JPEG, GIF, TGA, DDS and BMP files and sox the sounds, from pictures drawn here; no Debian
tool writes PVR files, so the PVRTC encoder below is our own.
"""

import os
import shutil
import struct
import subprocess
import tempfile

from PIL import Image, ImageDraw, ImageFilter, ImageFont

FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"

# The atlas of the group "Menu" (properties/atlases/Menu.xml): (file under images/menu/ without extension, id,
# x, y in the texture, drawing).
ATLAS_GROUP = "Menu"
ATLAS_SIDE = 128


def _tool(name):
    path = shutil.which(name)
    if not path:
        raise SystemExit("make_demo_data: %s is missing (scripts/install-deps installs it)" % name)
    return path


def _font(size, bold=True):
    return ImageFont.truetype(os.path.join(FONT_FOLDER, "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"), size)


class Converted:
    """Pictures to be written by ImageMagick's convert, all in one run of it: each with its options and a path
    whose extension (or a "FORMAT:" prefix) chooses the format."""

    def __init__(self, write_if_changed):
        self.write_if_changed = write_if_changed
        self.jobs = []

    def add(self, picture, path, options=(), prefix=""):
        self.jobs.append((picture, path, list(options), prefix))

    def run(self):
        convert = _tool("convert")
        with tempfile.TemporaryDirectory() as scratch:
            command = [convert, "-respect-parentheses"]
            outputs = []
            for index, (picture, path, options, prefix) in enumerate(self.jobs):
                source = os.path.join(scratch, "%d.png" % index)
                picture.save(source, "PNG")
                target = os.path.join(scratch, "%d%s" % (index, os.path.splitext(path)[1]))
                command += ["(", source, "-strip"] + options + ["-write", prefix + target, ")"]
                outputs.append((target, path))
            subprocess.run(command + ["null:"], check=True)
            for target, path in outputs:
                with open(target, "rb") as made:
                    data = made.read()
                os.makedirs(os.path.dirname(path), exist_ok=True)
                self.write_if_changed(path, data)
        self.jobs = []


def _drop(path):
    """Removes a file an earlier version of the generator wrote in another format, so the pak holds one."""
    if os.path.isfile(path):
        os.remove(path)


# ---- pictures ----

def moon():
    """A pale disc with craters: its turning shows."""
    image = Image.new("RGB", (96, 96), (0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse((4, 4, 91, 91), fill=(236, 232, 204))
    for x, y, r in ((30, 30, 10), (60, 24, 6), (58, 60, 14), (26, 66, 7), (72, 44, 5)):
        draw.ellipse((x - r, y - r, x + r, y + r), fill=(196, 192, 170))
    draw.text((48, 48), "moon", font=_font(11), fill=(120, 116, 100), anchor="mm")
    return image


def moon_alpha():
    image = Image.new("RGB", (96, 96), (0, 0, 0))
    ImageDraw.Draw(image).ellipse((4, 4, 91, 91), fill=(255, 255, 255))
    return image.filter(ImageFilter.GaussianBlur(1))


def bat():
    image = Image.new("RGBA", (72, 40), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    wing = (52, 30, 64, 255)
    draw.polygon([(36, 14), (4, 4), (12, 16), (2, 26), (16, 24), (26, 32), (36, 22)], fill=wing)
    draw.polygon([(36, 14), (68, 4), (60, 16), (70, 26), (56, 24), (46, 32), (36, 22)], fill=wing)
    draw.ellipse((29, 10, 43, 30), fill=(70, 44, 84, 255))
    draw.rectangle((32, 16, 34, 18), fill=(250, 220, 60, 255))
    draw.rectangle((38, 16, 40, 18), fill=(250, 220, 60, 255))
    return image


def neon(text, size, glow_colour, letters, board=None):
    """Letters with a soft glow of their colour, on a dark board when one is given (its fill, its rim)."""
    width, height = size
    glow = Image.new("L", size, 0)
    ImageDraw.Draw(glow).text((width // 2, height // 2), text, font=_font(30), fill=255, anchor="mm")
    glow = glow.filter(ImageFilter.GaussianBlur(4))
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    if board:
        draw.rounded_rectangle((0, 0, width - 1, height - 1), radius=10, fill=board[0], outline=board[1], width=2)
    image.paste(Image.new("RGBA", size, glow_colour), (0, 0), glow.point(lambda v: v * 3 // 4))
    ImageDraw.Draw(image).text((width // 2, height // 2), text, font=_font(30), fill=letters, anchor="mm")
    return image


def vacancy_sign():
    """The hotel's plate on the main menu, translucent at its rim."""
    return neon("VACANCY", (200, 56), (255, 90, 200, 255), (255, 200, 240, 255),
                ((24, 10, 30, 220), (120, 60, 120, 255)))


def lantern(body):
    """A lantern hanging from its hook at the top middle, with a warm glow around its flame."""
    image = Image.new("RGBA", (40, 64), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.line((20, 0, 20, 12), fill=(60, 50, 40, 255), width=2)
    halo = Image.new("L", (40, 64), 0)
    ImageDraw.Draw(halo).ellipse((2, 16, 37, 58), fill=200)
    halo = halo.filter(ImageFilter.GaussianBlur(5))
    image.paste(Image.new("RGBA", (40, 64), body + (255,)), (0, 0), halo.point(lambda v: v // 2))
    draw = ImageDraw.Draw(image)
    draw.polygon([(12, 14), (28, 14), (32, 20), (8, 20)], fill=(50, 40, 30, 255))
    draw.rectangle((10, 20, 29, 50), fill=(250, 220, 130, 255), outline=(50, 40, 30, 255), width=2)
    draw.ellipse((16, 28, 23, 42), fill=body + (255,))
    draw.rectangle((8, 50, 31, 54), fill=(50, 40, 30, 255))
    return image


def fan():
    """Four blades around a hub, seen from below."""
    image = Image.new("RGBA", (96, 96), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for points in ([(44, 48), (40, 4), (56, 4), (52, 48)], [(48, 44), (92, 40), (92, 56), (48, 52)],
                   [(44, 48), (40, 92), (56, 92), (52, 48)], [(48, 44), (4, 40), (4, 56), (48, 52)]):
        draw.polygon(points, fill=(110, 80, 50, 255), outline=(60, 40, 24, 255))
    draw.polygon([(40, 4), (56, 4), (54, 12), (42, 12)], fill=(230, 200, 80, 255))
    draw.ellipse((38, 38, 58, 58), fill=(180, 160, 120, 255), outline=(60, 40, 24, 255))
    return image


def chandelier():
    """Candles on a bar, hanging from a chain at the top middle."""
    image = Image.new("RGBA", (120, 84), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.line((60, 0, 60, 40), fill=(150, 130, 70, 255), width=3)
    draw.arc((10, 20, 110, 70), 0, 180, fill=(170, 150, 80, 255), width=4)
    for x in (14, 37, 60, 83, 106):
        y = 46 if x in (14, 106) else 62 if x == 60 else 58
        draw.rectangle((x - 3, y - 16, x + 3, y), fill=(240, 236, 220, 255))
        draw.ellipse((x - 4, y - 26, x + 4, y - 15), fill=(255, 190, 60, 255))
    return image


def neon_hotel():
    return neon("HOTEL", (168, 48), (80, 230, 255, 255), (210, 250, 255, 255))


# ---- PVRTC, 4 bits per pixel ----

PVRTC_WEIGHTS = (0, 3, 5, 8)


def _twiddle(x, y, blocks_x, blocks_y):
    """A block's place in the data: the bits of y and x interleaved, y lowest, up to the smaller side."""
    smaller = min(blocks_x, blocks_y)
    result, bit, shift, source_bit = 0, 1, 0, 1
    while source_bit < smaller:
        if y & source_bit:
            result |= bit
        if x & source_bit:
            result |= bit << 1
        source_bit <<= 1
        bit <<= 2
        shift += 1
    rest = (x if blocks_y < blocks_x else y) >> shift
    return result | (rest << (2 * shift))


def _scale(value, top):
    return (value * top + 127) // 255


def _quantise(colour, low):
    """A block colour as its 15 stored bits (the low colour leaves bit 0 for the mode) and as the 5-bit red,
    green, blue and 4-bit alpha that decoding takes from them."""
    r, g, b, a = colour

    def five(v4):
        return (v4 << 1) | (v4 >> 3)

    if a >= 248:
        r5, g5 = _scale(r, 31), _scale(g, 31)
        if low:
            b4 = _scale(b, 15)
            return 0x8000 | r5 << 10 | g5 << 5 | b4 << 1, (r5, g5, five(b4), 15)
        b5 = _scale(b, 31)
        return 0x8000 | r5 << 10 | g5 << 5 | b5, (r5, g5, b5, 15)
    a3, r4, g4 = _scale(a, 7), _scale(r, 15), _scale(g, 15)
    if low:
        b3 = _scale(b, 7)
        return a3 << 12 | r4 << 8 | g4 << 4 | b3 << 1, (five(r4), five(g4), (b3 << 2) | (b3 >> 1), a3 << 1)
    b4 = _scale(b, 15)
    return a3 << 12 | r4 << 8 | g4 << 4 | b4, (five(r4), five(g4), five(b4), a3 << 1)


def pvrtc4(image):
    """Encodes a square RGBA picture of a power-of-two side of at least 8: per 4 x 4 block the darkest and the
    brightest colour of the block, then for every pixel the one of the four mixes of the two colours, as decoding
    blends them from the neighbouring blocks, that comes closest to it (compared with premultiplied alpha)."""
    width, height = image.size
    pixels = list(image.getdata())
    blocks_x, blocks_y = width // 4, height // 4
    words, colours_a, colours_b = {}, {}, {}
    for by in range(blocks_y):
        for bx in range(blocks_x):
            block = [pixels[(by * 4 + y) * width + bx * 4 + x] for y in range(4) for x in range(4)]
            low = tuple(min(p[c] for p in block) for c in range(4))
            high = tuple(max(p[c] for p in block) for c in range(4))
            bits_a, colours_a[bx, by] = _quantise(low, True)
            bits_b, colours_b[bx, by] = _quantise(high, False)
            words[bx, by] = bits_a | bits_b << 16

    def blend(colours, x, y):
        u, v = x - 2, y - 2
        bx, by = u // 4, v // 4
        fx, fy = u - bx * 4, v - by * 4
        x0, x1 = min(max(bx, 0), blocks_x - 1), min(max(bx + 1, 0), blocks_x - 1)
        y0, y1 = min(max(by, 0), blocks_y - 1), min(max(by + 1, 0), blocks_y - 1)
        p, q, r, s = colours[x0, y0], colours[x1, y0], colours[x0, y1], colours[x1, y1]
        out = []
        for channel, top in ((0, 31), (1, 31), (2, 31), (3, 15)):
            total = 16
            mixed = (p[channel] * (4 - fx) * (4 - fy) + q[channel] * fx * (4 - fy) + r[channel] * (4 - fx) * fy +
                     s[channel] * fx * fy)
            out.append((mixed * 255 + total * top // 2) // (total * top))
        return out

    modulation = {key: 0 for key in words}
    for y in range(height):
        for x in range(width):
            a, b = blend(colours_a, x, y), blend(colours_b, x, y)
            source = pixels[y * width + x]
            best, best_error = 0, None
            for index, weight in enumerate(PVRTC_WEIGHTS):
                mixed = [(a[c] * (8 - weight) + b[c] * weight) // 8 for c in range(4)]
                error = (mixed[3] - source[3]) ** 2 * 3
                for c in range(3):
                    error += ((mixed[c] * mixed[3] - source[c] * source[3]) // 255) ** 2
                if best_error is None or error < best_error:
                    best, best_error = index, error
            modulation[x // 4, y // 4] |= best << (2 * ((y % 4) * 4 + x % 4))
    data = bytearray(blocks_x * blocks_y * 8)
    for (bx, by), word in words.items():
        at = _twiddle(bx, by, blocks_x, blocks_y) * 8
        data[at:at + 8] = struct.pack("<II", modulation[bx, by], word)
    return bytes(data)


def pvr_file(image):
    """A version 2 PVR file (52-byte header) holding the picture as PVRTC at 4 bits per pixel."""
    width, height = image.size
    data = pvrtc4(image)
    pvrtc4_type, twiddled = 25, 0x200
    header = struct.pack("<11I4sI", 52, height, width, 0, pvrtc4_type | twiddled, len(data), 4, 0, 0, 0, 1,
                         b"PVR!", 1)
    return header + data


# ---- the main menu ----

def main_menu_pictures(out, write_if_changed, png_bytes, backdrop):
    """The backdrop (drawn by demo_main_menu) as a JPEG, the moon, the bat, the sign and the lanterns with the
    atlas of the group "Menu", and the hit mask of the wide buttons beside their picture; returns the manifest
    lines of the decorations (in the group "Menu")."""
    folder = os.path.join(out, "images", "menu")
    os.makedirs(folder, exist_ok=True)
    pictures = Converted(write_if_changed)
    pictures.add(backdrop.convert("RGB"), os.path.join(folder, "main_backdrop.jpg"), ["-quality", "92"])
    _drop(os.path.join(folder, "main_backdrop.png"))
    pictures.add(moon(), os.path.join(folder, "moon.jpg"), ["-quality", "92"])
    pictures.add(moon_alpha(), os.path.join(folder, "moon_.jpg"), ["-quality", "92"])
    pictures.add(bat(), os.path.join(folder, "bat.gif"), ["+dither", "-colors", "16"])
    pictures.add(vacancy_sign(), os.path.join(folder, "vacancy.tga"), ["-orient", "TopLeft", "-compress", "None"])

    atlas = Image.new("RGBA", (ATLAS_SIDE, ATLAS_SIDE), (0, 0, 0, 0))
    places = []
    for name, image_id, x, y, colour in (("lantern", "IMAGE_MENU_LANTERN", 0, 0, (255, 150, 40)),
                                         ("lantern_green", "IMAGE_MENU_LANTERN_GREEN", 48, 0, (120, 230, 90))):
        picture = lantern(colour)
        write_if_changed(os.path.join(folder, name + ".png"), png_bytes(picture))
        atlas.paste(picture, (x, y))
        places.append('    <Image path="images/menu/%s" X="%d" Y="%d" W="%d" H="%d"><ID id="%s"/></Image>'
                      % (name, x, y, picture.width, picture.height, image_id))
    textures = os.path.join(out, "properties", "atlases", "textures")
    os.makedirs(textures, exist_ok=True)
    pictures.add(atlas, os.path.join(textures, ATLAS_GROUP + "1.dds"),
                 ["-define", "dds:compression=dxt5", "-define", "dds:mipmaps=0"])
    write_if_changed(os.path.join(textures, ATLAS_GROUP + "1.pvr"), pvr_file(atlas))
    description = ['<?xml version="1.0" encoding="utf-8"?>', "<AtlasSet>",
                   '  <Atlas width="%d" height="%d">' % (ATLAS_SIDE, ATLAS_SIDE)] + places + ["  </Atlas>",
                                                                                        "</AtlasSet>", ""]
    write_if_changed(os.path.join(out, "properties", "atlases", ATLAS_GROUP + ".xml"),
                     "\n".join(description).encode())

    # The wide buttons take clicks inside their rounded shape: black (colour 0) marks a hit.
    button = Image.open(os.path.join(folder, "menu_button_normal.png")).convert("RGBA")
    mask = button.getchannel("A").point(lambda v: 0 if v > 48 else 255)
    pictures.add(mask.convert("RGB"), os.path.join(folder, "menu_button_normal_mask.bmp"), ["-type", "bilevel"],
                 prefix="BMP3:")
    pictures.run()

    return ['<SetDefaults path="images/menu" idprefix=""/>',
            '<Image path="moon" id="IMAGE_MENU_MOON"/>',
            '<Image path="bat" id="IMAGE_MENU_BAT"/>',
            '<Image path="vacancy" id="IMAGE_MENU_VACANCY"/>',
            '<Image path="lantern" id="IMAGE_MENU_LANTERN"/>',
            '<Image path="lantern_green" id="IMAGE_MENU_LANTERN_GREEN"/>']


# ---- the hotel levels ----

def level_decorations(out, write_if_changed, png_bytes):
    """The pictures of properties/level/Decor.xml; returns their manifest lines (the group "CommonGame", so every
    level finds them)."""
    folder = os.path.join(out, "images", "game", "decor")
    os.makedirs(folder, exist_ok=True)
    lines = ['<SetDefaults path="images/game/decor" idprefix="IMAGE_DECOR_"/>']
    for name, draw in (("fan", fan), ("chandelier", chandelier), ("neon", neon_hotel)):
        write_if_changed(os.path.join(folder, name + ".png"), png_bytes(draw()))
        lines.append('<Image id="%s" path="%s"/>' % (name.upper(), name))
    return lines


# ---- the first cut-scene's sounds ----

CUTSCENE_SOUNDS = [
    # file under sounds/cutscene/, sox output options, effects
    ("creak.au", ["-r", "8000", "-e", "mu-law", "-b", "8"],
     ["synth", "0.9", "sawtooth", "170-90", "tremolo", "14", "70", "fade", "0.05", "0.9", "0.3", "vol", "0.5"]),
    ("rumble.ogg", ["-r", "22050"], ["synth", "2.5", "brownnoise", "lowpass", "300", "fade", "0.5", "2.5", "0.5",
                                     "vol", "0.8"]),
    ("thunder.wav", ["-r", "22050", "-b", "16"], ["synth", "1.2", "pinknoise", "fade", "0", "1.2", "1.0",
                                                  "vol", "0.7"]),
]


def cutscene_sounds(out, write_if_changed):
    sox = _tool("sox")
    folder = os.path.join(out, "sounds", "cutscene")
    os.makedirs(folder, exist_ok=True)
    for name, options, effects in CUTSCENE_SOUNDS:
        with tempfile.TemporaryDirectory() as scratch:
            target = os.path.join(scratch, name)
            # Repeatable and without dither: the same file every time.
            subprocess.run([sox, "-R", "-D", "-n", "-c", "1"] + options + [target] + effects, check=True)
            with open(target, "rb") as made:
                write_if_changed(os.path.join(folder, name), made.read())
