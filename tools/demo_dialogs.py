"""Pictures of the in-level dialogs: the stage cards that the briefing shows, one per stage of the first level,
each a framed card with its stage number, declared in a group of their own that loads by name."""

import os

from PIL import Image, ImageDraw, ImageFont

STAGE_CARD = (240, 150)
STAGE_COLOURS = [(70, 50, 110, 255), (40, 90, 80, 255), (110, 60, 40, 255), (50, 70, 120, 255),
                 (90, 90, 40, 255)]


def stage_card(font_folder, level, stage):
    w, h = STAGE_CARD
    image = Image.new("RGBA", STAGE_CARD, STAGE_COLOURS[stage % len(STAGE_COLOURS)])
    draw = ImageDraw.Draw(image)
    draw.rectangle((3, 3, w - 4, h - 4), outline=(255, 255, 255, 220), width=3)
    big = ImageFont.truetype(os.path.join(font_folder, "DejaVuSans-Bold.ttf"), 40)
    small = ImageFont.truetype(os.path.join(font_folder, "DejaVuSans.ttf"), 14)
    draw.text((w // 2, h // 2 - 8), "%d-%d" % (level + 1, stage + 1), font=big, fill=(255, 240, 200, 255),
              anchor="mm")
    draw.text((w // 2, h - 22), "stage picture placeholder", font=small, fill=(220, 220, 220, 255), anchor="mm")
    return image


def stage_pictures(out, font_folder, write, png_bytes):
    """Writes the briefing's stage cards and returns their manifest lines."""
    folder = os.path.join(out, "images", "menu", "briefing")
    os.makedirs(folder, exist_ok=True)
    lines = ['<SetDefaults path="images/menu/briefing" idprefix="IMAGE_BRIEFING_"/>']
    for stage in range(10):
        name = "Level00Stage%02d" % stage
        write(os.path.join(folder, name + ".png"), png_bytes(stage_card(font_folder, 0, stage)))
        lines.append('<Image id="LEVEL00_STAGE%02d" path="%s"/>' % (stage, name))
    return lines
