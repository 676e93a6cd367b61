"""Placeholder pictures of the hotel's fixtures: a door frame drawn white so that the room's colour tints it, a
name plate and a do-not-disturb sign that swing with the door (four cels each, played once), the room's progress
bar icon, and the luggage store's slot marks."""

import os

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FRAME_SIZE = (64, 106)
FRAME_BORDER = 7
# The door's panel widths per cel (the door itself is 48 x 96); the plate and the sign shrink the same way.
SWING_WIDTHS = [1.0, 0.75, 0.45, 0.15]


def door_frame():
    w, h = FRAME_SIZE
    image = Image.new("RGBA", FRAME_SIZE, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 0, w - 1, h - 1), outline=(255, 255, 255, 255), width=FRAME_BORDER)
    draw.rectangle((0, 0, w - 1, h - 1), outline=(40, 40, 40, 255), width=1)
    return image


def swinging_label(size, fill, text, text_colour):
    """A label on a card that narrows over four cels as the door swings open."""
    w, h = size
    font = ImageFont.truetype(FONT, 9)
    image = Image.new("RGBA", (w * len(SWING_WIDTHS), h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for cel, part in enumerate(SWING_WIDTHS):
        width = max(2, int(w * part))
        x = cel * w
        draw.rectangle((x, 0, x + width - 1, h - 1), fill=fill, outline=(30, 30, 30, 255))
        if part >= 0.7:
            draw.text((x + width // 2, h // 2), text, font=font, fill=text_colour, anchor="mm")
    return image


def progress_icon():
    """An hourglass that turns over four cels."""
    image = Image.new("RGBA", (16 * 4, 16), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for cel in range(4):
        x = cel * 16
        draw.polygon([(x + 2, 1), (x + 13, 1), (x + 8, 8), (x + 13, 14), (x + 2, 14), (x + 7, 8)],
                     fill=(240, 220, 160, 255), outline=(60, 40, 20, 255))
        draw.rectangle((x + 5, 10 - cel, x + 10, 13), fill=(200, 150, 40, 255))
    return image


def slot_mark():
    image = Image.new("RGBA", (40, 30), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 0, 39, 29), outline=(230, 200, 120, 255), width=2)
    return image


def write(out, name, image, write_if_changed, png_bytes):
    write_if_changed(os.path.join(out, "images", "level", name + ".png"), png_bytes(image))


def make_fixture_pictures(out, write_if_changed, png_bytes):
    """Writes the pictures and returns their manifest lines (in the level's group, after its path defaults)."""
    os.makedirs(os.path.join(out, "images", "level"), exist_ok=True)
    write(out, "door_frame", door_frame(), write_if_changed, png_bytes)
    write(out, "door_plate", swinging_label((30, 14), (235, 225, 200, 255), "ROOM", (40, 30, 20, 255)),
          write_if_changed, png_bytes)
    write(out, "door_dnd", swinging_label((30, 18), (200, 30, 30, 255), "DND", (255, 255, 255, 255)),
          write_if_changed, png_bytes)
    write(out, "progress_icon", progress_icon(), write_if_changed, png_bytes)
    write(out, "luggage_slot", slot_mark(), write_if_changed, png_bytes)
    cels = len(SWING_WIDTHS)
    return ['<Image id="DOOR_FRAME" path="door_frame"/>',
            '<Image id="DOOR_PLATE" path="door_plate" cols="%d" anim="once" framedelay="8"/>' % cels,
            '<Image id="DOOR_DND" path="door_dnd" cols="%d" anim="once" framedelay="8"/>' % cels,
            '<Image id="PROGRESS_ICON" path="progress_icon" cols="4" anim="loop" framedelay="20"/>',
            '<Image id="LUGGAGE_SLOT" path="luggage_slot"/>']
