"""Placeholder art of the boarding house: an icon per item level (and its "_DISABLED" look), the lock icon, the star
of the special points and a visitor strip. Returns the manifest sections of the groups "BoardingHouse" and
"GardenCharacterAnimation"; the level scene is data/properties/level/BoardingHouse.xml."""

import os

from PIL import Image, ImageDraw, ImageFont

# Item name, number of levels, colour. The ids are IMAGE_BH_ICON_<NAME>_<level from 1>.
ITEMS = [
    ("BED", 3, (170, 60, 60)),
    ("LAMP", 2, (220, 190, 70)),
    ("RUG", 2, (150, 40, 90)),
    ("TABLE", 3, (140, 95, 50)),
    ("SOFA", 3, (60, 110, 170)),
    ("PLANT", 2, (50, 150, 70)),
    ("CLOCK", 2, (180, 140, 90)),
    ("PAINTING", 3, (200, 120, 40)),
    ("PIANO", 2, (70, 70, 80)),
]
ICON = 64


def _font(size):
    return ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", size)


def _label(draw, box, text, size, fill):
    font = _font(size)
    left, top, right, bottom = draw.textbbox((0, 0), text, font=font)
    x = box[0] + (box[2] - box[0] - (right - left)) / 2 - left
    y = box[1] + (box[3] - box[1] - (bottom - top)) / 2 - top
    draw.text((x, y), text, font=font, fill=fill)


def item_icon(name, level, colour, disabled):
    """A framed square in the item's colour, a bar per level and the name; grey and dimmed when disabled."""
    if disabled:
        grey = sum(colour) // 3
        colour = (grey // 2 + 40, grey // 2 + 40, grey // 2 + 40)
    image = Image.new("RGBA", (ICON, ICON), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, ICON - 1, ICON - 1), radius=8, fill=colour + (255,),
                           outline=(255, 255, 255, 255) if not disabled else (120, 120, 120, 255), width=2)
    for bar in range(level):
        x = 8 + bar * 10
        draw.rectangle((x, 8, x + 6, 18), fill=(255, 255, 255, 255) if not disabled else (150, 150, 150, 255))
    _label(draw, (2, 22, ICON - 2, ICON - 4), name.capitalize()[:6], 12,
           (255, 255, 255, 255) if not disabled else (170, 170, 170, 255))
    if disabled:
        draw.line((6, ICON - 7, ICON - 7, 6), fill=(200, 60, 60, 255), width=3)
    return image


def lock_icon():
    image = Image.new("RGBA", (ICON, ICON), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, ICON - 1, ICON - 1), radius=8, fill=(50, 50, 60, 255),
                           outline=(110, 110, 120, 255), width=2)
    draw.arc((20, 10, 44, 38), 180, 360, fill=(210, 210, 210, 255), width=4)
    draw.rectangle((16, 24, 48, 50), fill=(210, 180, 60, 255), outline=(90, 70, 20, 255))
    draw.ellipse((29, 31, 35, 37), fill=(60, 40, 10, 255))
    return image


def star_icon(size):
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    import math
    points = []
    for i in range(10):
        radius = size / 2 - 1 if i % 2 == 0 else size / 5
        angle = -math.pi / 2 + i * math.pi / 5
        points.append((size / 2 + radius * math.cos(angle), size / 2 + radius * math.sin(angle)))
    draw.polygon(points, fill=(255, 210, 40, 255), outline=(140, 90, 0, 255))
    return image


def visitor_strip():
    """Four cels of a small ghostly figure: the garden visitors' walk."""
    cel = 48
    image = Image.new("RGBA", (cel * 4, cel), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for frame in range(4):
        x = frame * cel
        bob = (frame % 2) * 3
        draw.ellipse((x + 12, 4 + bob, x + 36, 28 + bob), fill=(235, 235, 245, 255), outline=(80, 80, 100, 255))
        draw.rectangle((x + 12, 16 + bob, x + 36, 44), fill=(235, 235, 245, 255), outline=(80, 80, 100, 255))
    return image


def make_boarding_house(out, write_if_changed, png_bytes):
    folder = os.path.join(out, "images", "boarding")
    os.makedirs(folder, exist_ok=True)
    house = ['<SetDefaults path="images/boarding" idprefix="IMAGE_BH_"/>']

    def picture(file_name, image_id, image):
        write_if_changed(os.path.join(folder, file_name + ".png"), png_bytes(image))
        house.append('<Image id="%s" path="%s"/>' % (image_id, file_name))

    for name, levels, colour in ITEMS:
        for level in range(1, levels + 1):
            base = "icon_%s_%d" % (name.lower(), level)
            picture(base, "ICON_%s_%d" % (name, level), item_icon(name, level, colour, False))
            picture(base + "_disabled", "ICON_%s_%d_DISABLED" % (name, level), item_icon(name, level, colour, True))
    picture("icon_lock", "ICON_LOCK", lock_icon())
    picture("star", "STAR", star_icon(28))
    # The fireworks of a completed page and of the finished house: a short burst (tools/pfx/make_particles).
    house += ['<SetDefaults path="particles" idprefix=""/>',
              '<Particle id="PARTICLE_H_FIREWORKS" path="fireworks.xml"/>']

    write_if_changed(os.path.join(folder, "visitor_walk.png"), png_bytes(visitor_strip()))
    garden = ['<SetDefaults path="images/boarding" idprefix="IMAGE_BH_"/>',
              '<Image id="VISITOR_WALK" path="visitor_walk" cols="4" anim="loop" framedelay="12"/>']
    return [("BoardingHouse", house), ("GardenCharacterAnimation", garden)]
