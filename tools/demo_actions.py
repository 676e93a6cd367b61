"""Placeholder pictures and sounds of the player's errands in the hotel: the queue icon (a card with a tick for a
queued action and a cross for a cancelled one; the number is a text drawn over it), the counters for food and
drinks and the trash can, the star that flies to the star counter, and three short sounds: picking an item up,
clearing the queue and throwing items away."""

import io
import math
import os
import struct
import wave

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
ICON = 28
RATE = 22050


def queue_icon():
    image = Image.new("RGBA", (ICON, ICON), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, ICON - 1, ICON - 1), radius=6, fill=(255, 236, 150, 255),
                           outline=(60, 40, 10, 255), width=2)
    return image


def queue_checked():
    """A small green tick in the icon's corner, so that the number stays readable."""
    image = Image.new("RGBA", (ICON, ICON), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.line([(17, 22), (21, 26), (27, 16)], fill=(20, 150, 40, 255), width=3)
    return image


def queue_canceled():
    image = Image.new("RGBA", (ICON, ICON), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.line([(4, 4), (ICON - 5, ICON - 5)], fill=(210, 20, 20, 230), width=4)
    draw.line([(4, ICON - 5), (ICON - 5, 4)], fill=(210, 20, 20, 230), width=4)
    return image


def counter(size, fill, label, draw_top):
    """A counter with its label: a flat box with a border and what it hands out drawn on top."""
    w, h = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle((0, h // 3, w - 1, h - 1), fill=fill, outline=(30, 20, 10, 255), width=2)
    font = ImageFont.truetype(FONT, 11)
    draw.text((w // 2, (h // 3 + h) // 2), label, font=font, fill=(255, 255, 255, 255), anchor="mm")
    draw_top(draw, w, h // 3)
    return image


def plates(draw, w, top):
    for x in (w // 4, 3 * w // 4):
        draw.ellipse((x - 9, top - 6, x + 9, top), fill=(245, 245, 245, 255), outline=(90, 90, 90, 255))


def glasses(draw, w, top):
    for x in (w // 4, w // 2, 3 * w // 4):
        draw.rectangle((x - 3, top - 14, x + 3, top - 1), fill=(25, 180, 255, 255), outline=(20, 60, 90, 255))


def trash_can():
    w, h = 40, 50
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rectangle((2, 2, w - 3, 8), fill=(120, 120, 130, 255), outline=(30, 30, 30, 255))
    draw.polygon([(4, 9), (w - 5, 9), (w - 8, h - 1), (7, h - 1)], fill=(150, 150, 160, 255),
                 outline=(30, 30, 30, 255))
    font = ImageFont.truetype(FONT, 9)
    draw.text((w // 2, 30), "TRASH", font=font, fill=(20, 20, 20, 255), anchor="mm")
    return image


def star():
    size = 24
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    c = size / 2
    points = []
    for i in range(10):
        r = c - 1 if i % 2 == 0 else c / 2.4
        a = -math.pi / 2 + i * math.pi / 5
        points.append((c + r * math.cos(a), c + r * math.sin(a)))
    draw.polygon(points, fill=(255, 210, 40, 255), outline=(120, 80, 0, 255))
    return image


def tone(frequencies, seconds, noise=False):
    """16-bit mono samples gliding through the frequencies, faded in and out."""
    count = int(RATE * seconds)
    samples = []
    phase = 0.0
    seed = 12345
    for i in range(count):
        t = i / count
        part = min(int(t * len(frequencies)), len(frequencies) - 1)
        phase += 2 * math.pi * frequencies[part] / RATE
        value = math.sin(phase)
        if noise:
            seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
            value = value * 0.3 + (seed / 0x7FFFFFFF * 2 - 1) * 0.7
        envelope = min(1.0, i / (RATE * 0.01), (count - i) / (RATE * 0.03))
        samples.append(int(value * envelope * 12000))
    return struct.pack("<%dh" % count, *samples)


def wav_bytes(data):
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(data)
    return buffer.getvalue()


PICTURES = [
    ("QUEUE_ICON", "queue_icon", queue_icon),
    ("QUEUE_CHECKED", "queue_checked", queue_checked),
    ("QUEUE_CANCELED", "queue_canceled", queue_canceled),
    ("COUNTER_FOOD", "counter_food", lambda: counter((60, 48), (180, 90, 40, 255), "FOOD", plates)),
    ("COUNTER_DRINK", "counter_drink", lambda: counter((60, 48), (40, 90, 160, 255), "DRINK", glasses)),
    ("TRASH_CAN", "trash_can", trash_can),
    ("COLLECT_STAR", "collect_star", star),
]

SOUNDS = [
    ("SOUND_MW_PICKUP_DEFAULT", "pickup_default", lambda: tone([660, 880], 0.12)),
    ("SOUND_MW_EVENT_CLEAR_ACTIONS", "clear_actions", lambda: tone([220, 160], 0.2)),
    ("SOUND_MW_ACTION_TRASH", "action_trash", lambda: tone([120], 0.25, noise=True)),
]


def make_errand_data(out, write_if_changed, png_bytes):
    """Writes the pictures and returns their manifest lines for the level's group."""
    os.makedirs(os.path.join(out, "images", "level"), exist_ok=True)
    lines = ['<SetDefaults path="images/level" idprefix="IMAGE_"/>']
    for image_id, name, draw in PICTURES:
        write_if_changed(os.path.join(out, "images", "level", name + ".png"), png_bytes(draw()))
        lines.append('<Image id="%s" path="%s"/>' % (image_id, name))
    return lines


def make_errand_sounds(out, write_if_changed):
    """Writes the sounds and returns their manifest lines. Every level plays them, so they belong to a group that
    stays loaded ("CommonGame"): a sound of a level's group that is not loaded stays silent."""
    os.makedirs(os.path.join(out, "sounds", "level"), exist_ok=True)
    lines = ['<SetDefaults path="sounds/level" idprefix=""/>']
    for sound_id, name, make in SOUNDS:
        write_if_changed(os.path.join(out, "sounds", "level", name + ".wav"), wav_bytes(make()))
        lines.append('<Sound id="%s" path="%s"/>' % (sound_id, name))
    return lines
