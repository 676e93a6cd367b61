"""Placeholder art of the main menu and its small dialogs: the menu's backdrop and title, its wide buttons, link
buttons and the dialogs' panel, with the manifest sections of the groups the main menu loads."""

import io
import os

from PIL import Image, ImageDraw, ImageFont

import demo_formats

FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"


def _png(image):
    data = io.BytesIO()
    image.save(data, "PNG", optimize=False)
    return data.getvalue()


def _write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    if os.path.isfile(path):
        with open(path, "rb") as old:
            if old.read() == data:
                return
    with open(path, "wb") as new:
        new.write(data)


def _font(size, bold=False):
    return ImageFont.truetype(os.path.join(FONT_FOLDER, "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"), size)


def _backdrop():
    """1024 x 768: a night sky over a hotel's outline, with a small label in a corner."""
    ramp = Image.linear_gradient("L").resize((1024, 768))
    image = Image.merge("RGB", [ramp.point(lambda v, top=top, bottom=bottom: top + (bottom - top) * v // 255)
                                for top, bottom in ((16, 60), (12, 40), (40, 70))])
    draw = ImageDraw.Draw(image)
    draw.rectangle((560, 300, 1000, 768), fill=(30, 24, 36), outline=(90, 80, 110), width=3)
    draw.polygon([(540, 300), (780, 180), (1020, 300)], fill=(44, 30, 50), outline=(90, 80, 110))
    for row in range(4):
        for column in range(5):
            x, y = 590 + column * 80, 340 + row * 100
            lit = (row * 5 + column) % 3 != 0
            draw.rectangle((x, y, x + 40, y + 56), fill=(230, 190, 90) if lit else (20, 20, 36))
    # The moon is a picture of its own that turns (tools/demo_formats.py).
    draw.rectangle((0, 0, 1023, 767), outline=(255, 255, 255), width=2)
    draw.text((12, 748), "main menu backdrop (placeholder)", font=_font(12), fill=(200, 200, 220))
    return image.convert("RGBA")


def _title():
    image = Image.new("RGBA", (520, 110), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, 519, 109), radius=18, fill=(40, 90, 60, 230), outline=(255, 255, 255, 255),
                           width=3)
    draw.text((260, 50), "MURKWELL", font=_font(64, True), fill=(170, 250, 190, 255), anchor="mm")
    draw.text((260, 96), "title (placeholder)", font=_font(12), fill=(220, 240, 220, 255), anchor="mm")
    return image


def _button(width, height, fill, edge):
    image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
    ImageDraw.Draw(image).rounded_rectangle((0, 0, width - 1, height - 1), radius=height // 4, fill=fill,
                                            outline=edge, width=2)
    return image


def _panel():
    image = Image.new("RGBA", (440, 260), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, 439, 259), radius=16, fill=(40, 56, 72, 245), outline=(255, 255, 255, 255),
                           width=3)
    draw.text((12, 242), "dialog panel (placeholder)", font=_font(11), fill=(170, 190, 210, 255))
    return image


# (group, file under images/menu/, id, drawing)
PICTURES = [
    ("MainMenuBackground", "main_backdrop", "IMAGE_MAIN_MENU_BACKDROP", _backdrop),
    ("MainMenuLocalized", "main_title", "IMAGE_MAIN_MENU_TITLE", _title),
    ("MenuSimpleButtons", "menu_button_normal", "IMAGE_MENU_BUTTON_NORMAL",
     lambda: _button(260, 48, (120, 60, 40, 255), (255, 220, 180, 255))),
    ("MenuSimpleButtons", "menu_button_over", "IMAGE_MENU_BUTTON_OVER",
     lambda: _button(260, 48, (170, 90, 50, 255), (255, 240, 200, 255))),
    ("MenuSimpleButtons", "menu_button_down", "IMAGE_MENU_BUTTON_DOWN",
     lambda: _button(260, 48, (90, 40, 24, 255), (255, 220, 180, 255))),
    ("MenuSimpleButtons", "link_button_normal", "IMAGE_LINK_BUTTON_NORMAL",
     lambda: _button(200, 36, (40, 70, 110, 255), (200, 220, 255, 255))),
    ("MenuSimpleButtons", "link_button_over", "IMAGE_LINK_BUTTON_OVER",
     lambda: _button(200, 36, (60, 100, 160, 255), (230, 240, 255, 255))),
    ("MenuSimpleButtons", "link_button_down", "IMAGE_LINK_BUTTON_DOWN",
     lambda: _button(200, 36, (24, 44, 80, 255), (200, 220, 255, 255))),
    ("Menu", "dialog_panel", "IMAGE_DIALOG_PANEL", _panel),
]

# Every group the main menu asks for; the level map's groups are declared empty here and filled by its own art.
GROUPS = ["Menu", "MainMenuBackground", "MainMenuLocalized", "MenuSelectLevel", "MenuSelectLevelHQ",
          "MenuSelectLevelLocalized", "MenuSimpleButtons"]


def sections(out):
    """Writes the pictures and returns (group, manifest lines) pairs."""
    body = {group: [] for group in GROUPS}
    for group, name, image_id, draw in PICTURES:
        # The backdrop is a JPEG, written with the decorations.
        if draw is not _backdrop:
            _write(os.path.join(out, "images", "menu", name + ".png"), _png(draw()))
        if not body[group]:
            body[group].append('<SetDefaults path="images/menu" idprefix=""/>')
        body[group].append('<Image path="%s" id="%s"/>' % (name, image_id))
    body["Menu"] += demo_formats.main_menu_pictures(out, _write, _png, _backdrop())
    return [(group, body[group]) for group in GROUPS]
