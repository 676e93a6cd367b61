"""Placeholder pictures of the hotel's HUD and of the laundry: the watch of the shift (twelve cels whose hand goes
once round the face; the level sets the cel, the picture never runs by itself), the goblets of the goal (gold) and
of the expert goal (blue), the laundry counter (a washing machine) and its pile of washing; and the particles of
a reached goal and of the washing."""

import os

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
WATCH_CELS = 12
WATCH_SIZE = 48


def watch():
    import math

    size = WATCH_SIZE
    image = Image.new("RGBA", (size * WATCH_CELS, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for cel in range(WATCH_CELS):
        x = cel * size
        centre = (x + size // 2, size // 2)
        draw.ellipse((x + 2, 2, x + size - 3, size - 3), fill=(245, 240, 225, 255), outline=(40, 30, 20, 255),
                     width=3)
        # The part of the shift gone by, shaded, then the hand.
        if cel:
            draw.pieslice((x + 5, 5, x + size - 6, size - 6), -90, -90 + 360 * cel // (WATCH_CELS - 1),
                          fill=(230, 120, 60, 255))
        angle = math.radians(-90 + 360 * cel / (WATCH_CELS - 1))
        tip = (centre[0] + math.cos(angle) * (size // 2 - 8), centre[1] + math.sin(angle) * (size // 2 - 8))
        draw.line((centre, tip), fill=(20, 20, 20, 255), width=3)
    return image


def goblet(fill):
    image = Image.new("RGBA", (30, 36), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    edge = (40, 30, 20, 255)
    draw.pieslice((2, -14, 27, 20), 0, 180, fill=fill, outline=edge)
    draw.rectangle((13, 20, 16, 28), fill=fill, outline=edge)
    draw.rectangle((6, 29, 23, 33), fill=fill, outline=edge)
    return image


def laundry_counter():
    """A washing machine with a round window and a label."""
    image = Image.new("RGBA", (90, 100), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 0, 89, 99), fill=(225, 230, 240, 255), outline=(30, 30, 40, 255), width=3)
    draw.rectangle((6, 6, 83, 20), fill=(170, 180, 200, 255))
    draw.ellipse((18, 30, 72, 84), fill=(90, 150, 220, 255), outline=(30, 30, 40, 255), width=4)
    font = ImageFont.truetype(FONT, 10)
    draw.text((45, 13), "LAUNDRY", font=font, fill=(20, 20, 30, 255), anchor="mm")
    return image


def washing():
    """A pile of laundry that a guest leaves behind and the player carries: a folded sheet and a sock."""
    image = Image.new("RGBA", (28, 20), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle((1, 6, 26, 18), fill=(250, 250, 255, 255), outline=(60, 60, 90, 255))
    draw.rectangle((4, 1, 12, 8), fill=(230, 90, 170, 255), outline=(60, 60, 90, 255))
    return image


def make_pictures(out, write_if_changed, png_bytes):
    """Writes the pictures and returns their manifest lines (in the level's group, after its path defaults)."""
    os.makedirs(os.path.join(out, "images", "level"), exist_ok=True)
    for name, picture in (("hud_watch", watch()), ("hud_goal_goblet", goblet((240, 190, 40, 255))),
                          ("hud_expert_goblet", goblet((60, 200, 240, 255))),
                          ("laundry_counter", laundry_counter()), ("laundry_item", washing())):
        write_if_changed(os.path.join(out, "images", "level", name + ".png"), png_bytes(picture))
    return ['<Image id="HUD_WATCH" path="hud_watch" cols="%d" anim="once" framedelay="10"/>' % WATCH_CELS,
            '<Image id="HUD_GOAL_GOBLET" path="hud_goal_goblet"/>',
            '<Image id="HUD_EXPERT_GOBLET" path="hud_expert_goblet"/>',
            '<Image id="LAUNDRY_COUNTER" path="laundry_counter"/>',
            '<Image id="LAUNDRY_ITEM" path="laundry_item"/>',
            # The goal's and the laundry's particles reuse the demo's bursts (tools/pfx/make_particles).
            '<SetDefaults path="particles" idprefix=""/>',
            '<Particle id="PARTICLE_H_GOAL_REACHED" path="fireworks.xml"/>',
            '<Particle id="PARTICLE_H_LAUNDRY" path="twinkle.xml"/>',
            '<SetDefaults path="images/level" idprefix="IMAGE_"/>']
