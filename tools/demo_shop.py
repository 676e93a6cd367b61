"""Placeholder art of the upgrade shop: the upgrade buttons in their four looks, the backgrounds of the four hint
panels (mouse and touch, affordable and too dear) and the small buttons of the touch panel, with the manifest lines
that declare them and the particle the shop starts over a bought upgrade.

Called by make_demo_data.py, which writes the manifest. The layout that shows them is
data/properties/menu/MenuUpgradeDialog.xml; the upgrade records that make the buttons lie in the level scenes.
Flat shapes with a border; the upgrades' pieces carry a small label, so each reads as a stand-in. The hint panels'
backgrounds carry none: the title, price and hint the dialog writes over them are all they show.
"""

import os

from PIL import Image, ImageDraw, ImageFont

FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"
WHITE = (255, 255, 255, 255)

UPGRADE_BUTTON = (230, 40)
HINT_PANEL = (280, 118)
TAP_PANEL = (280, 170)
SMALL_BUTTON = (96, 30)


def _font(size):
    return ImageFont.truetype(os.path.join(FONT_FOLDER, "DejaVuSans.ttf"), size)


def _button(size, face, edge, mark=None):
    """A button face with a border; `mark` draws a small coin at the left, where the upgrade's price lives."""
    w, h = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=8, fill=face, outline=edge, width=2)
    if mark:
        draw.ellipse((8, h // 2 - 8, 24, h // 2 + 8), fill=mark, outline=(40, 30, 0, 255))
    return image


def _panel(size, face, edge):
    w, h = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    ImageDraw.Draw(image).rectangle((0, 0, w - 1, h - 1), fill=face, outline=edge, width=3)
    return image


PICTURES = [
    # file, id, picture
    ("upgrade_button", "BUTTON", lambda: _button(UPGRADE_BUTTON, (50, 70, 110, 255), WHITE, (230, 190, 60, 255))),
    ("upgrade_button_over", "BUTTON_OVER",
     lambda: _button(UPGRADE_BUTTON, (80, 110, 170, 255), (255, 230, 120, 255), (250, 215, 90, 255))),
    ("upgrade_button_down", "BUTTON_DOWN",
     lambda: _button(UPGRADE_BUTTON, (30, 45, 80, 255), WHITE, (200, 160, 40, 255))),
    ("upgrade_button_disabled", "BUTTON_DISABLED",
     lambda: _button(UPGRADE_BUTTON, (90, 90, 95, 255), (150, 150, 150, 255), (130, 130, 130, 255))),
    ("upgrade_hint", "HINT", lambda: _panel(HINT_PANEL, (24, 52, 36, 235), (120, 230, 140, 255))),
    ("upgrade_hint_disabled", "HINT_DISABLED", lambda: _panel(HINT_PANEL, (60, 28, 28, 235), (230, 110, 100, 255))),
    ("upgrade_tap", "TAP", lambda: _panel(TAP_PANEL, (24, 52, 36, 240), (120, 230, 140, 255))),
    ("upgrade_tap_disabled", "TAP_DISABLED", lambda: _panel(TAP_PANEL, (60, 28, 28, 240), (230, 110, 100, 255))),
    ("upgrade_small_button", "SMALL_BUTTON", lambda: _button(SMALL_BUTTON, (40, 110, 60, 255), WHITE)),
    ("upgrade_small_button_over", "SMALL_BUTTON_OVER", lambda: _button(SMALL_BUTTON, (70, 150, 90, 255), WHITE)),
]


def _decor(size, face, edge, label):
    """A piece of the level that an upgrade level shows: a flat shape with a border and its name."""
    w, h = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=4, fill=face, outline=edge, width=2)
    draw.text((w // 2, h // 2), label, font=_font(10 if w < 60 else 11), fill=WHITE, anchor="mm")
    return image


# The level clips of the demo levels' upgrades, drawn translucent while previewed.
DECOR = [
    ("decor_shoes0", "DECOR_SHOES0", lambda: _decor((64, 36), (90, 70, 50, 255), WHITE, "shoes")),
    ("decor_shoes1", "DECOR_SHOES1", lambda: _decor((64, 36), (170, 60, 60, 255), WHITE, "runners")),
    ("decor_shoes2", "DECOR_SHOES2", lambda: _decor((64, 36), (220, 170, 40, 255), WHITE, "rockets")),
    ("decor_lift0", "DECOR_LIFT0", lambda: _decor((60, 40), (110, 110, 120, 255), WHITE, "motor")),
    ("decor_lift1", "DECOR_LIFT1", lambda: _decor((60, 40), (220, 150, 40, 255), WHITE, "turbo")),
    ("decor_lounge1", "DECOR_LOUNGE1", lambda: _decor((120, 40), (120, 40, 90, 255), WHITE, "sofa")),
    ("decor_lounge2", "DECOR_LOUNGE2", lambda: _decor((150, 48), (170, 60, 140, 255), (255, 220, 120, 255),
                                                      "velvet lounge")),
    ("decor_catflap1", "DECOR_CATFLAP1", lambda: _decor((64, 40), (60, 120, 140, 255), WHITE, "cat flap")),
    ("decor_lamp1", "DECOR_LAMP1", lambda: _decor((24, 64), (200, 170, 80, 255), WHITE, "L")),
    ("decor_lamp2", "DECOR_LAMP2", lambda: _decor((34, 84), (255, 224, 128, 255), WHITE, "L2")),
    ("decor_rug1", "DECOR_RUG1", lambda: _decor((120, 20), (138, 32, 64, 255), WHITE, "rug")),
    ("decor_chest1", "DECOR_CHEST1", lambda: _decor((80, 30), (176, 128, 64, 255), WHITE, "big chest")),
]


def pictures(out, write, png_bytes):
    """Draws the shop's pictures into images/menu/shop/ and answers their manifest lines. They are not loaded with
    a group: the layout loads each when it is read."""
    folder = os.path.join(out, "images", "menu", "shop")
    os.makedirs(folder, exist_ok=True)
    lines = ['<SetDefaults path="images/menu/shop" idprefix="IMAGE_UPGRADE_"/>']
    for name, image_id, draw in PICTURES + DECOR:
        write(os.path.join(folder, name + ".png"), png_bytes(draw()))
        lines.append('<Image id="%s" path="%s"/>' % (image_id, name))
    return lines


def sections(out, write, png_bytes):
    """The shop's manifest section: its pictures and the sparkle it starts over a bought upgrade (particle
    descriptions load with the manifest)."""
    particle = ['<SetDefaults path="particles" idprefix=""/>',
                '<Particle id="PARTICLE_H_BUY_UPGRADE" path="twinkle.xml"/>']
    return [("UpgradeShop", pictures(out, write, png_bytes) + particle)]
