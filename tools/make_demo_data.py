#!/usr/bin/python3
"""Writes the generated part of the demo data into a folder (the build folder's program folder).

Deterministic: the same fonts and Pillow give the same files byte for byte, and nothing depends on the time,
the locale or the order of a directory listing.

What it writes:
- bitmap fonts rendered from DejaVu into font description files, each with its one glyph image;
- placeholder pictures: an animated game cursor (four cels in a row) and a hand cursor, and a few interface
  pictures, each also as a file of its own;
- the interface pictures packed into one atlas texture with its description (one of them turned by 90 degrees);
- the particle texture (the particle descriptions beside it are written by tools/pfx/make_particles,
  which uses the Boost serialization library);
- the game's groups that load in the background at start-up: backgrounds and character animation strips;
- the intro's slide pictures (the menu layouts that show them lie in data/properties/menu/);
- the pictures of the demo level's rooms: a door that swings open over four cels and a sliding door panel;
- the hotel's fixtures (tools/demo_hotel_fixtures.py): door frames, name plates, do-not-disturb signs, the
  progress bar's icon and the luggage store's slot marks;
- check-in and room service (tools/demo_checkin.py): the rooms' stars and flowers, the cash and gift icons;
- the player's errands (tools/demo_actions.py): the queue icon, the counters, the trash can, the flying star and
  the sounds of picking up, clearing the queue and trashing;
- the HUD's watch and goblets and the laundry counter (tools/demo_hud.py);
- the intruders of level 3 and their trap (tools/demo_intruders.py);
- the sounds of the hotel's events, the shop and the boarding house, and the shifts' tune (tools/demo_play.py);
- the special requests of level 2: its guests, Igor's and the player's poses, icons and sounds
  (tools/demo_special.py);
- the devil and the wizard, the counters of potions, perfume, charms and books with their items, and the slides
  of the cut-scenes between the stages (tools/demo_stages.py);
- the campaign's art (tools/demo_campaign.py): the briefing's stage cards, the guests only the later hotels have,
  the request icons of traps, grannies and special washing, the pieces of the later hotels' upgrades, a tune per
  hotel and the slides of the campaign's cut-scenes;
- the three resource manifests naming all of it;
- the window's icon, beside the program folder where the game looks for it (tools/demo_stages.py);
- pictures, textures and sounds in every other format the engine reads (JPEG with an alpha picture, GIF, TGA, DDS,
  PVR, a hit mask, a Sun audio file) and the moving decorations of the main menu and the levels
  (tools/demo_formats.py).
"""

import argparse
import os
import sys

from PIL import Image, ImageFont

import demo_actions
import demo_boarding
import demo_campaign
import demo_checkin
import demo_formats
import demo_guests
import demo_hotel_fixtures
import demo_hud
import demo_intruders
import demo_levelmap
import demo_main_menu
import demo_play
import demo_profiles
import demo_shop
import demo_special
import demo_stages
from demo_buttons import button_picture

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
    # Grey glyphs on black whose grey is the coverage: the font loader takes each pixel's alpha from its grey, and
    # the alpha channel holds the coverage too, for any tool that shows the picture as it is.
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
    return Image.merge("LA", (coverage, coverage))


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
    # The fonts load with the first group, so the first screen can already write.
    manifest = ['<?xml version="1.0" encoding="utf-8"?>', "<ResourceManifest>", '  <Resources id="Init">',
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


# Pictures: (file under images/ without extension, id without the prefix, width, height, drawing function).
def draw_frame(image, colour):
    from PIL import ImageDraw

    draw = ImageDraw.Draw(image)
    w, h = image.size
    draw.rectangle((0, 0, w - 1, h - 1), fill=colour, outline=(255, 255, 255, 255))
    # A diagonal makes every turn or mirror of the picture visible in a pixel comparison.
    draw.line((2, 2, w - 3, h // 2), fill=(0, 0, 0, 255), width=2)
    draw.rectangle((2, h - 6, 5, h - 3), fill=(255, 255, 0, 160))
    return image


def ui_picture(width, height, colour):
    return lambda: draw_frame(Image.new("RGBA", (width, height), (0, 0, 0, 0)), colour)


def check_picture(fill, mark):
    """A 32 x 32 check box: a framed square, with a filled inner square when `mark` is a colour."""
    def draw():
        from PIL import ImageDraw

        image = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
        draw = ImageDraw.Draw(image)
        draw.rectangle((0, 0, 31, 31), fill=fill, outline=(255, 255, 255, 255))
        if mark:
            draw.rectangle((8, 8, 23, 23), fill=mark)
        return image
    return draw


def disc_picture(size, colour):
    """A filled circle on a transparent square: the corners take no clicks on a per-pixel hit test."""
    def draw():
        from PIL import ImageDraw

        image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
        ImageDraw.Draw(image).ellipse((0, 0, size - 1, size - 1), fill=colour)
        return image
    return draw


# Packed into the atlas of the group "TitleScreen" at (x, y); "rot" pictures lie turned clockwise by 90 degrees in the texture.
UI_PICTURES = [
    # path, ids, picture, x, y, rot
    ("ui/button_normal", ["IMAGE_BUTTON_NORMAL"], button_picture(96, 32, (40, 90, 160, 255)), 0, 0, False),
    ("ui/button_over", ["IMAGE_BUTTON_OVER"], button_picture(96, 32, (70, 130, 200, 255)), 0, 32, False),
    ("ui/button_down", ["IMAGE_BUTTON_DOWN"], button_picture(96, 32, (20, 60, 120, 255)), 0, 64, False),
    ("ui/panel", [], ui_picture(64, 48, (120, 60, 30, 200)), 96, 0, False),
    ("ui/bar", ["IMAGE_BAR"], ui_picture(20, 72, (30, 150, 60, 255)), 96, 48, True),
    # The demo button layout (properties/menu/MenuButtonsDemo.xml): a disabled button, check boxes in their four
    # looks, a slider knob and a round button.
    ("ui/button_disabled", ["IMAGE_BUTTON_DISABLED"], button_picture(96, 32, (128, 128, 128, 255)), 160, 0, False),
    ("ui/check_off", ["IMAGE_CHECK_OFF"], check_picture((200, 200, 200, 255), None), 168, 32, False),
    ("ui/check_on", ["IMAGE_CHECK_ON"], check_picture((200, 200, 200, 255), (0, 160, 0, 255)), 200, 32, False),
    ("ui/check_off_grey", ["IMAGE_CHECK_OFF_GREY"], check_picture((110, 110, 110, 255), None), 168, 64, False),
    ("ui/check_on_grey", ["IMAGE_CHECK_ON_GREY"], check_picture((110, 110, 110, 255), (80, 110, 80, 255)), 200, 64,
     False),
    ("ui/knob", ["IMAGE_SLIDER_KNOB"], disc_picture(24, (230, 120, 30, 255)), 232, 32, False),
    ("ui/round_button", ["IMAGE_ROUND_BUTTON"], disc_picture(48, (180, 40, 160, 255)), 96, 72, False),
]
UI_ATLAS_SIZE = (256, 128)

CURSOR_CEL = 32


def cursor_cels():
    """Four cels of an arrow whose tip colour turns, one row."""
    from PIL import ImageDraw

    image = Image.new("RGBA", (CURSOR_CEL * 4, CURSOR_CEL), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    tips = [(255, 80, 80, 255), (255, 200, 60, 255), (80, 220, 80, 255), (80, 160, 255, 255)]
    for cel, tip in enumerate(tips):
        x = cel * CURSOR_CEL
        draw.polygon([(x + 1, 1), (x + 1, 24), (x + 7, 18), (x + 12, 28), (x + 16, 26), (x + 11, 17),
                      (x + 19, 17)], fill=(250, 250, 250, 255), outline=(0, 0, 0, 255))
        draw.ellipse((x + 1, 1, x + 6, 6), fill=tip)
    return image


def hand_cursor():
    from PIL import ImageDraw

    image = Image.new("RGBA", (CURSOR_CEL, CURSOR_CEL), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle((10, 2, 15, 18), fill=(250, 220, 190, 255), outline=(0, 0, 0, 255))
    draw.rounded_rectangle((6, 14, 26, 30), radius=4, fill=(250, 220, 190, 255), outline=(0, 0, 0, 255))
    return image


# The intro's slides: (file under images/menu/, id, background, lines of (text, face, size, colour)).
INTRO_SLIDES = [
    ("intro_studio", "IMAGE_INTRO_STUDIO", (34, 20, 52, 255),
     [("TESSMARK", "DejaVuSans-Bold.ttf", 72, (235, 210, 255, 255)),
      ("presents", "DejaVuSans.ttf", 28, (200, 180, 230, 255)),
      ("placeholder slide 1 of 3", "DejaVuSans.ttf", 16, (150, 130, 170, 255))]),
    ("intro_title", "IMAGE_INTRO_TITLE", (18, 40, 30, 255),
     [("MURKWELL", "DejaVuSans-Bold.ttf", 84, (150, 240, 170, 255)),
      ("a hotel for monsters", "DejaVuSans.ttf", 28, (200, 230, 200, 255)),
      ("placeholder slide 2 of 3 - Space skips it", "DejaVuSans.ttf", 16, (140, 170, 140, 255))]),
    ("intro_demo", "IMAGE_INTRO_DEMO", (40, 30, 16, 255),
     [("DEMO DATA", "DejaVuSans-Bold.ttf", 56, (255, 220, 150, 255)),
      ("every picture here stands in for the real art", "DejaVuSans.ttf", 22, (230, 200, 160, 255)),
      ("placeholder slide 3 of 3 - Space skips it", "DejaVuSans.ttf", 16, (170, 150, 120, 255))]),
]
INTRO_SLIDE_SIZE = (640, 360)


def intro_slide(background, lines):
    """A framed card with centred lines of text, so each slide reads clearly as a placeholder."""
    from PIL import ImageDraw

    image = Image.new("RGBA", INTRO_SLIDE_SIZE, background)
    draw = ImageDraw.Draw(image)
    w, h = INTRO_SLIDE_SIZE
    draw.rectangle((6, 6, w - 7, h - 7), outline=(255, 255, 255, 200), width=3)
    fonts = [ImageFont.truetype(os.path.join(FONT_FOLDER, face), size) for _, face, size, _ in lines]
    heights = [font.getbbox(text)[3] for (text, _, _, _), font in zip(lines, fonts)]
    gap = 24
    y = (h - sum(heights) - gap * (len(lines) - 1)) // 2
    for (text, _, _, colour), font, height in zip(lines, fonts, heights):
        draw.text((w // 2, y), text, font=font, fill=colour, anchor="mt")
        y += height + gap
    return image


def make_menu_pictures(out):
    """The intro's slide pictures, and a white square that the intro stretches over the screen and tints for its
    fades and background; returns their declarations for the start-up group."""
    os.makedirs(os.path.join(out, "images", "menu"), exist_ok=True)
    write_if_changed(os.path.join(out, "images", "menu", "white.png"),
                     png_bytes(Image.new("RGBA", (8, 8), (255, 255, 255, 255))))
    declarations = ['<Image path="menu/white" id="IMAGE_MENU_WHITE"/>']
    for name, image_id, background, lines in INTRO_SLIDES:
        write_if_changed(os.path.join(out, "images", "menu", name + ".png"),
                         png_bytes(intro_slide(background, lines)))
        declarations.append('<Image path="menu/%s" id="%s"/>' % (name, image_id))
    return declarations


# The demo level's doors, 48 x 96 each. The swinging door's cels show the panel ever narrower (closed at cel 0,
# open at cel 3) with nothing behind it, so the lit doorway drawn under it shows through.
DOOR_SIZE = (48, 96)
DOOR_PANEL = (150, 90, 40, 255)
DOOR_PANEL_WIDTHS = [48, 36, 22, 8]
SLIDING_PANEL = (90, 110, 140, 255)


def swinging_door():
    from PIL import ImageDraw

    w, h = DOOR_SIZE
    image = Image.new("RGBA", (w * len(DOOR_PANEL_WIDTHS), h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for cel, width in enumerate(DOOR_PANEL_WIDTHS):
        draw.rectangle((cel * w, 0, cel * w + width - 1, h - 1), fill=DOOR_PANEL)
    return image


def sliding_door():
    return Image.new("RGBA", DOOR_SIZE, SLIDING_PANEL)


def make_level_pictures(out):
    """Writes the level pictures and returns their manifest lines."""
    os.makedirs(os.path.join(out, "images", "level"), exist_ok=True)
    write_if_changed(os.path.join(out, "images", "level", "door_swing.png"), png_bytes(swinging_door()))
    write_if_changed(os.path.join(out, "images", "level", "door_slide.png"), png_bytes(sliding_door()))
    return ['<SetDefaults path="images/level" idprefix="IMAGE_"/>',
            '<Image id="DOOR_SWING" path="door_swing" cols="%d" anim="once" framedelay="8"/>'
            % len(DOOR_PANEL_WIDTHS),
            '<Image id="DOOR_SLIDE" path="door_slide"/>']


# Items: a suitcase icon (28 x 22, a handle on a brown case) and the chest's bite, four cels of a lid that opens
# and shuts again, 48 x 32 each, played once.
SUITCASE = (140, 90, 50, 255)
CHEST_LID_OPENINGS = [0, 8, 16, 8]


def suitcase():
    from PIL import ImageDraw

    image = Image.new("RGBA", (28, 22), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle((9, 0, 18, 5), outline=(60, 40, 20, 255), width=2)
    draw.rectangle((0, 5, 27, 21), fill=SUITCASE, outline=(60, 40, 20, 255))
    return image


def chest_bite():
    from PIL import ImageDraw

    w, h = 48, 32
    image = Image.new("RGBA", (w * len(CHEST_LID_OPENINGS), h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for cel, opening in enumerate(CHEST_LID_OPENINGS):
        x = cel * w
        draw.rectangle((x, 12, x + w - 1, h - 1), fill=(110, 75, 40, 255))
        draw.rectangle((x, 12 - 4 - opening, x + w - 1, 11 - opening), fill=(160, 110, 60, 255))
    return image


def make_item_pictures(out):
    """Writes the item pictures and returns their manifest lines (in the level's group)."""
    os.makedirs(os.path.join(out, "images", "level"), exist_ok=True)
    write_if_changed(os.path.join(out, "images", "level", "suitcase.png"), png_bytes(suitcase()))
    write_if_changed(os.path.join(out, "images", "level", "chest_bite.png"), png_bytes(chest_bite()))
    return ['<Image id="SUITCASE" path="suitcase"/>',
            '<Image id="CHEST_BITE" path="chest_bite" cols="%d" anim="once" framedelay="8"/>'
            % len(CHEST_LID_OPENINGS)]


def write_manifest(out, name, sections):
    """sections: (group, [lines]) pairs."""
    lines = ['<?xml version="1.0" encoding="utf-8"?>', "<ResourceManifest>"]
    for group, body in sections:
        lines.append('  <Resources id="%s">' % group)
        lines += ["    " + line for line in body]
        lines.append("  </Resources>")
    lines += ["</ResourceManifest>", ""]
    write_if_changed(os.path.join(out, "properties", name), "\n".join(lines).encode())


def make_pictures(out):
    os.makedirs(os.path.join(out, "images", "ui"), exist_ok=True)
    atlas_folder = os.path.join(out, "properties", "atlases")
    os.makedirs(os.path.join(atlas_folder, "textures"), exist_ok=True)

    # Interface pictures: each as its own file, and all of them in the atlas texture.
    texture = Image.new("RGBA", UI_ATLAS_SIZE, (0, 0, 0, 0))
    places = []
    declarations = ['<SetDefaults path="images" idprefix=""/>']
    for path, ids, draw, x, y, rot in UI_PICTURES:
        picture = draw()
        write_if_changed(os.path.join(out, "images", path + ".png"), png_bytes(picture))
        placed = picture.transpose(Image.Transpose.ROTATE_270) if rot else picture
        texture.paste(placed, (x, y))
        for image_id in ids or [None]:
            declarations.append('<Image path="%s"%s/>' % (path, ' id="%s"' % image_id if image_id else ""))
        children = "".join('<ID id="%s"/>' % image_id for image_id in ids)
        places.append('    <Image path="images/%s" X="%d" Y="%d" W="%d" H="%d"%s>%s</Image>'
                      % (path, x, y, picture.width, picture.height, ' rot="true"' if rot else "", children))
    # An atlas is named after the group it belongs to, as the application loads atlases by group name.
    write_if_changed(os.path.join(atlas_folder, "textures", "TitleScreen1.png"), png_bytes(texture))
    description = ['<?xml version="1.0" encoding="utf-8"?>', "<AtlasSet>",
                   '  <Atlas width="%d" height="%d">' % UI_ATLAS_SIZE] + places + ["  </Atlas>", "</AtlasSet>", ""]
    write_if_changed(os.path.join(atlas_folder, "TitleScreen.xml"), "\n".join(description).encode())
    # The particle descriptions load with the manifest; their texture lies beside them.
    particles = ['<SetDefaults path="particles" idprefix=""/>', '<Image path="spark"/>',
                 '<Particle id="PARTICLE_COMMON_GUI_TAP" path="tap.xml"/>',
                 '<Particle id="PARTICLE_SPARKLE" path="sparkle.xml"/>']
    declarations += make_menu_pictures(out)
    declarations += demo_profiles.make_pictures(out, write_if_changed, png_bytes)
    # Music is streamed by name: the paths leave out the extension, and the night track exists only as ".mp3".
    music = ['<SetDefaults path="music" idprefix="MUSIC_"/>', '<Music id="MENU_THEME" path="menu_theme"/>',
             '<Music id="MENU_STROLL" path="menu_stroll"/>', '<Music id="MENU_NIGHT" path="menu_night"/>']
    campaign = dict(demo_campaign.sections(out, write_if_changed, png_bytes))
    write_manifest(out, "ResourceManifest.xml",
                   [("Init", particles + music + demo_stages.init_sounds(out, write_if_changed)),
                    ("TitleScreen", declarations), ("TitleScreenLocalized", []),
                    ("Level_00", make_level_pictures(out) + make_item_pictures(out) +
                     demo_hotel_fixtures.make_fixture_pictures(out, write_if_changed, png_bytes) +
                     demo_checkin.make_checkin_pictures(out, write_if_changed, png_bytes) +
                     demo_hud.make_pictures(out, write_if_changed, png_bytes) +
                     demo_guests.make_guest_pictures(out, write_if_changed, png_bytes) +
                     demo_actions.make_errand_data(out, write_if_changed, png_bytes) +
                     demo_stages.level_zero(out, write_if_changed, png_bytes)),
                    # The later hotels draw with the first one's pictures too, which load when first drawn;
                    # the guests only they have, the icons of their traps and grannies and the pieces of their
                    # upgrades are the campaign's.
                    ("Level_01", campaign["Level_01"]),
                    ("Level_02", demo_special.make_special_data(out, write_if_changed, png_bytes)),
                    ("Level_03", demo_intruders.make_intruder_pictures(out, write_if_changed, png_bytes)),
                    ("Level_04", [])] +
                   game_group_sections(out, campaign) +
                   demo_boarding.make_boarding_house(out, write_if_changed, png_bytes) +
                   demo_levelmap.sections(out, write_if_changed, png_bytes) + demo_main_menu.sections(out) +
                   demo_shop.sections(out, write_if_changed, png_bytes) +
                   [(group, lines + campaign[group]) for group, lines in
                    demo_stages.sections(out, write_if_changed, png_bytes)])

    # The cursors belong to the platform: an animated game cursor and a hand, with their hot spots.
    write_if_changed(os.path.join(out, "images", "cursor_game.png"), png_bytes(cursor_cels()))
    write_if_changed(os.path.join(out, "images", "cursor_hand.png"), png_bytes(hand_cursor()))
    write_manifest(out, "ResourceManifest_platform_images.xml", [("Init", [
        '<SetDefaults path="images" idprefix="IMAGE_"/>',
        '<Image id="GAME_CURSOR" path="cursor_game" cols="4" anim="loop" framedelay="25" HotSpotX="-15" '
        'HotSpotY="-15"/>',
        '<Image id="HAND_CURSOR" path="cursor_hand" HotSpotX="-14" HotSpotY="-4"/>',
    ])])


# The game's own groups, loaded on the loader thread under the loading screen at start-up. Nothing of the game
# exists yet to need them, so they hold placeholder pictures of the sizes the game will use: enough work for the
# loading screen to show its progress.
BACKGROUNDS = 8
CHARACTERS = ["Guest", "Porter", "Ghoul", "Witch", "Mummy", "Bat"]


def background(index):
    """A 1024 x 768 backdrop: a vertical gradient tinted per picture with a few floors drawn over it."""
    from PIL import ImageDraw

    tint = [(90, 60, 140), (40, 110, 90), (140, 70, 40), (50, 70, 150)][index % 4]
    ramp = Image.linear_gradient("L").resize((1024, 768))
    image = Image.merge("RGB", [ramp.point(lambda v, c=c: c * v // 255) for c in tint])
    draw = ImageDraw.Draw(image)
    for floor in range(1, 6):
        y = floor * 128 - index * 3
        draw.rectangle((64, y, 960, y + 12), fill=(30, 20, 20))
        for window in range(8):
            x = 96 + window * 110
            draw.rectangle((x, y - 90, x + 60, y - 20), fill=(230, 200, 90) if (window + floor + index) % 3 else
                           (20, 20, 40))
    return image


def character_strip(index, cel):
    """Eight cels of a bobbing figure in a row, one colour per character."""
    from PIL import ImageDraw

    colour = [(200, 80, 80, 255), (80, 200, 120, 255), (120, 120, 220, 255), (220, 180, 60, 255),
              (220, 220, 220, 255), (90, 60, 60, 255)][index % 6]
    image = Image.new("RGBA", (cel * 8, cel), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for frame in range(8):
        x, bob = frame * cel, (frame % 4) * cel // 32
        draw.ellipse((x + cel // 3, bob + cel // 16, x + 2 * cel // 3, bob + cel // 3), fill=colour)
        draw.rectangle((x + cel // 4, bob + cel // 3, x + 3 * cel // 4, bob + 5 * cel // 6), fill=colour,
                       outline=(0, 0, 0, 255))
    return image


def game_group_sections(out, campaign):
    os.makedirs(os.path.join(out, "images", "game", "backgrounds"), exist_ok=True)
    os.makedirs(os.path.join(out, "images", "game", "characters"), exist_ok=True)
    backgrounds = ['<SetDefaults path="images/game/backgrounds" idprefix="IMAGE_BACKGROUND_"/>']
    for index in range(BACKGROUNDS):
        name = "Floor%02d" % (index + 1)
        write_if_changed(os.path.join(out, "images", "game", "backgrounds", name + ".png"),
                         png_bytes(background(index)))
        backgrounds.append('<Image id="%s" path="%s"/>' % (name.upper(), name))
    # The guests' and the errands' sounds play on every level, so they load with the game's groups.
    sections = [("CommonGame", demo_play.common_game(out) + demo_guests.make_guest_sounds(out) +
                 demo_actions.make_errand_sounds(out, write_if_changed) +
                 demo_formats.level_decorations(out, write_if_changed, png_bytes) + campaign["CommonGame"]),
                ("CommonGameLocalized", []),
                ("CommonGameBackgrounds", backgrounds)]
    # Loaded by name when the briefing's layout shows them, not with the game's groups.
    sections.append(("BriefingImages", demo_campaign.briefing_pictures(out, write_if_changed, png_bytes)))
    # The high-quality strips have cels twice the size of the ordinary ones.
    for group, suffix, cel in (("CharacterAnimationHighQuality", "_hq", 256), ("CharacterAnimation", "", 128)):
        body = ['<SetDefaults path="images/game/characters" idprefix="IMAGE_CHARACTER_"/>']
        for index, name in enumerate(CHARACTERS):
            file_name = name + suffix
            write_if_changed(os.path.join(out, "images", "game", "characters", file_name + ".png"),
                             png_bytes(character_strip(index, cel)))
            body.append('<Image id="%s" path="%s" cols="8" anim="loop" framedelay="10"/>'
                        % (file_name.upper(), file_name))
        sections.append((group, body))
    return sections


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", required=True, help="folder that receives the generated data")
    args = parser.parse_args()
    for _, face, _, _ in FONTS:
        if not os.path.isfile(os.path.join(FONT_FOLDER, face)):
            sys.exit("make_demo_data: missing %s (install fonts-dejavu-core and fonts-dejavu-extra)" % face)
    make_fonts(args.out)
    make_particle_textures(args.out)
    make_pictures(args.out)
    demo_formats.cutscene_sounds(args.out, write_if_changed)
    demo_stages.window_icon(args.out, write_if_changed)


if __name__ == "__main__":
    main()
