"""Placeholder pictures of check-in and room service: the stars a room shows (and that fly to the star counter at
check-out), the flowers the player brings to an empty room, the banknote a guest asks for when it wants to pay,
and the gift that the gift counter hands out."""

import os

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def star(size=22):
    """A gold five-pointed star with a dark border."""
    import math
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    c = size / 2.0
    points = []
    for i in range(10):
        r = c - 1 if i % 2 == 0 else c * 0.42
        a = -math.pi / 2 + i * math.pi / 5
        points.append((c + r * math.cos(a), c + r * math.sin(a)))
    draw.polygon(points, fill=(255, 210, 40, 255), outline=(90, 60, 0, 255))
    return image


def flowers():
    """A vase with three blossoms."""
    image = Image.new("RGBA", (30, 40), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.polygon([(8, 22), (22, 22), (20, 39), (10, 39)], fill=(80, 120, 200, 255), outline=(20, 30, 60, 255))
    for x, y, colour in ((8, 8, (240, 80, 150, 255)), (15, 4, (255, 220, 60, 255)), (22, 9, (240, 80, 150, 255))):
        draw.line((15, 22, x, y), fill=(40, 140, 40, 255), width=2)
        draw.ellipse((x - 4, y - 4, x + 4, y + 4), fill=colour, outline=(90, 30, 60, 255))
    return image


def labelled_card(size, fill, text, text_colour):
    """A small card with a border and a label, as the bubble's icons and the carried items are."""
    w, h = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 0, w - 1, h - 1), fill=fill, outline=(30, 30, 30, 255))
    font = ImageFont.truetype(FONT, max(8, h - 8))
    draw.text((w // 2, h // 2), text, font=font, fill=text_colour, anchor="mm")
    return image


def gift_counter():
    """The gift counter: a pink box labelled GIFT with a vase of flowers on top."""
    w, h = 60, 56
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, 22, w - 1, h - 1), fill=(200, 80, 150, 255), outline=(60, 10, 40, 255), width=2)
    font = ImageFont.truetype(FONT, 11)
    draw.text((w // 2, (22 + h) // 2), "GIFT", font=font, fill=(255, 255, 255, 255), anchor="mm")
    vase = flowers().resize((18, 24))
    image.alpha_composite(vase, (w // 2 - 9, 0))
    return image


def write(out, name, image, write_if_changed, png_bytes):
    write_if_changed(os.path.join(out, "images", "level", name + ".png"), png_bytes(image))


def make_checkin_pictures(out, write_if_changed, png_bytes):
    """Writes the pictures and returns their manifest lines (in the level's group, after its path defaults)."""
    os.makedirs(os.path.join(out, "images", "level"), exist_ok=True)
    write(out, "room_star", star(), write_if_changed, png_bytes)
    write(out, "room_flowers", flowers(), write_if_changed, png_bytes)
    write(out, "cash_request", labelled_card((26, 16), (90, 200, 90, 255), "$", (20, 60, 20, 255)),
          write_if_changed, png_bytes)
    write(out, "gift_item", labelled_card((26, 18), (240, 120, 180, 255), "GIFT", (60, 10, 40, 255)),
          write_if_changed, png_bytes)
    write(out, "gift_counter", gift_counter(), write_if_changed, png_bytes)
    return ['<Image id="ROOM_STAR" path="room_star"/>',
            '<Image id="COUNTER_GIFT" path="gift_counter"/>',
            '<Image id="ROOM_FLOWERS" path="room_flowers"/>',
            '<Image id="CASH_REQUEST" path="cash_request"/>',
            '<Image id="GIFT_ITEM" path="gift_item"/>']
