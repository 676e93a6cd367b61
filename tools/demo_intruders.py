"""Placeholder pictures of the intruders and their trap (level 3 of the demo): the granny (lilac, a walking strip
and a scolding strip), the huckster (green check suit), a guest's cat (orange) with its item and request icons, and
the huckster's trap, whose setting-up, armed, pick and taking-down phases are strips of their own. Flat shapes with a
border and a label, so each reads clearly on screen."""

import os

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def _label(draw, box, text, size=9, fill=(20, 20, 20, 255)):
    font = ImageFont.truetype(FONT, size)
    x0, y0, x1, y1 = box
    draw.text(((x0 + x1) // 2, (y0 + y1) // 2), text, font=font, fill=fill, anchor="mm")


def figure_strip(cels, size, colour, text, pose):
    """A standing figure per cel; pose(cel) gives (dx, dy, arm) offsets for the walk or the scolding."""
    w, h = size
    image = Image.new("RGBA", (w * cels, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for cel in range(cels):
        dx, dy, arm = pose(cel)
        x = cel * w
        head = w // 3
        draw.ellipse((x + w // 2 - head // 2, 2 + dy, x + w // 2 + head // 2, 2 + head + dy), fill=colour,
                     outline=(30, 30, 30, 255))
        body = (x + 4, head + 2 + dy, x + w - 5, h - 12 + dy)
        draw.rectangle(body, fill=colour, outline=(30, 30, 30, 255), width=2)
        draw.line((x + w // 2 - 5, h - 12 + dy, x + w // 2 - 5 - dx, h - 1), fill=(30, 30, 30, 255), width=3)
        draw.line((x + w // 2 + 5, h - 12 + dy, x + w // 2 + 5 + dx, h - 1), fill=(30, 30, 30, 255), width=3)
        if arm:
            draw.line((x + w - 6, head + 10, x + w - 1, head - 6 + arm), fill=(30, 30, 30, 255), width=3)
        _label(draw, body, text)
    return image


def cat_strip(cels, colour, pose):
    w, h = 44, 28
    image = Image.new("RGBA", (w * cels, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for cel in range(cels):
        x = cel * w
        lift = pose(cel)
        draw.rectangle((x + 4, 10 - lift, x + 32, 22 - lift), fill=colour, outline=(40, 20, 0, 255), width=2)
        draw.ellipse((x + 28, 2 - lift, x + 42, 16 - lift), fill=colour, outline=(40, 20, 0, 255), width=2)
        draw.polygon([(x + 30, 4 - lift), (x + 32, -2 - lift + 2), (x + 35, 3 - lift)], fill=colour)
        draw.line((x + 4, 12 - lift, x, 2 + cel % 2 * 4), fill=(40, 20, 0, 255), width=3)
        for leg in (8, 14, 22, 28):
            draw.line((x + leg, 22 - lift, x + leg + (cel % 2) * 2, 27), fill=(40, 20, 0, 255), width=2)
        _label(draw, (x + 4, 10 - lift, x + 32, 22 - lift), "CAT", 8)
    return image


def icon(size, fill, text):
    w, h = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=4, fill=fill, outline=(40, 20, 0, 255), width=2)
    _label(draw, (0, 0, w, h), text, 8)
    return image


def trap_strip(heights, text, colour, blink=False):
    """A trap 60 x 40 per cel: a grey base with jaws whose height follows the phase."""
    w, h = 60, 40
    image = Image.new("RGBA", (w * len(heights), h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for cel, jaw in enumerate(heights):
        x = cel * w
        draw.rectangle((x + 2, h - 12, x + w - 3, h - 1), fill=(90, 90, 96, 255), outline=(20, 20, 20, 255),
                       width=2)
        if jaw:
            for tooth in range(5):
                tx = x + 8 + tooth * 10
                draw.polygon([(tx, h - 12), (tx + 5, h - 12 - jaw), (tx + 10, h - 12)], fill=colour,
                             outline=(20, 20, 20, 255))
        if blink and cel % 2:
            draw.rectangle((x, 0, x + w - 1, h - 1), outline=(255, 255, 0, 255), width=2)
        _label(draw, (x + 2, h - 12, x + w - 3, h - 1), text, 8, (255, 255, 255, 255))
    return image


def make_intruder_pictures(out, write_if_changed, png_bytes):
    """Writes the pictures and returns their manifest lines (the group of level 3)."""
    folder = os.path.join(out, "images", "intruders")
    os.makedirs(folder, exist_ok=True)
    lilac, suit, ginger = (190, 150, 220, 255), (70, 150, 70, 255), (240, 150, 40, 255)
    walk = lambda cel: ((-6, 0, 6, 0)[cel % 4], (0, -2, 0, -2)[cel % 4], 0)
    pictures = [
        ("granny_idle", figure_strip(1, (40, 80), lilac, "GRAN", lambda cel: (0, 0, 0)), 1, None),
        ("granny_walk", figure_strip(4, (40, 80), lilac, "GRAN", walk), 4, "loop"),
        ("granny_hit", figure_strip(2, (40, 80), lilac, "GRAN", lambda cel: (0, 0, (0, 14)[cel])), 2, "loop"),
        ("huckster_idle", figure_strip(1, (40, 84), suit, "HUCK", lambda cel: (0, 0, 0)), 1, None),
        ("huckster_walk", figure_strip(4, (40, 84), suit, "HUCK", walk), 4, "loop"),
        ("cat_idle", cat_strip(1, ginger, lambda cel: 0), 1, None),
        ("cat_walk", cat_strip(4, ginger, lambda cel: cel % 2 * 2), 4, "loop"),
        ("cat_pick", cat_strip(2, ginger, lambda cel: cel * 4), 2, "loop"),
        ("cat_item", icon((26, 20), ginger, "CAT"), 1, None),
        ("cat_request", icon((32, 24), ginger, "CAT?"), 1, None),
        ("trap_start", trap_strip([0, 4, 8, 12], "SET", (200, 200, 210, 255)), 4, "once"),
        ("trap_run", trap_strip([14, 12, 14, 16], "TRAP", (220, 60, 60, 255)), 4, "once"),
        ("trap_pick", trap_strip([14, 14], "TRAP", (255, 220, 60, 255), blink=True), 2, "loop"),
        ("trap_stop", trap_strip([12, 8, 4, 0], "GONE", (200, 200, 210, 255)), 4, "once"),
    ]
    lines = ['<SetDefaults path="images/intruders" idprefix="IMAGE_"/>']
    for name, image, cels, anim in pictures:
        write_if_changed(os.path.join(folder, name + ".png"), png_bytes(image))
        attributes = ' cols="%d" anim="%s" framedelay="12"' % (cels, anim) if anim else ""
        lines.append('<Image id="%s" path="%s"%s/>' % (name.upper(), name, attributes))
    return lines
