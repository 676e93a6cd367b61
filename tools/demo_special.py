"""Placeholder pictures and sounds of the special requests (level 2 of the demo): six guests whose templates are
tagged or asked for a special kind (a werewolf who howls, an invisible guest who flashes, a yeti to be combed, a
sleeper who is woken or walks in its sleep, a devil who annoys the floor and a slob who leaves a mess), each with
the ordinary poses of demo_guests.py and its own special and special-end strips; Igor's wash, clean and get-out
poses; the player's combing, bad, ringing and refusing poses; the request icons of every special kind and of the
annoyances; the sleep sign and the mess and pool shown in a room; the howl, flasher and bell sounds; and the
level's own shift tune ("MUSIC_LEVEL_02", played by the music set "Level_02"). Flat shapes with a border and a
label, so each reads clearly on screen."""

import os

from PIL import Image, ImageDraw, ImageFont

import demo_actions
import demo_play
import demo_guests

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# name, label, body colour, special label, special-end label
GUESTS = [
    ("wolf", "WOLF", (130, 86, 50, 255), "HOWL", "HOWL!"),
    ("ghost", "INVIS", (200, 220, 235, 120), "FLASH", "BOO!"),
    ("yeti", "YETI", (120, 150, 200, 255), "HAIRY", "COMB"),
    ("sleeper", "SLEEP", (60, 150, 160, 255), "ZZZ", "YAWN"),
    ("devil", "DEVIL", (200, 40, 40, 255), "HOT", "HOT!"),
    ("slob", "SLOB", (130, 130, 60, 255), "MESS", "OOPS"),
]
# The ordinary poses come from the guests of level 0; the special ones are labelled with what they do.
PLAIN_POSES = ["idle", "walk", "pick", "joy", "sorrow"]


def _font(size):
    return ImageFont.truetype(FONT, size)


def _label(draw, box, text, size=9, fill=(20, 20, 20, 255)):
    x0, y0, x1, y1 = box
    draw.text(((x0 + x1) // 2, (y0 + y1) // 2), text, font=_font(size), fill=fill, anchor="mm")


def guest_strip(colour, name, pose, mood, label=None):
    """A strip of demo_guests.py's cels; label replaces the pose's own label (the special poses)."""
    cels, _, own_label, lifts = demo_guests.POSES[pose]
    w, h = demo_guests.CEL
    image = Image.new("RGBA", (w * cels, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for i in range(cels):
        demo_guests.cel(draw, i * w, colour, name, mood, own_label if label is None else label, lifts[i],
                        i if pose == "walk" else 0)
    return image


def sleepwalk_strip(colour, name):
    """Four cels of a guest walking with its arms held out in front, eyes shut."""
    w, h = demo_guests.CEL
    image = Image.new("RGBA", (w * 4, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for i in range(4):
        x = i * w
        draw.rectangle((x + 4, 10, x + w - 5, h - 1), fill=colour, outline=(20, 10, 20, 255), width=2)
        draw.line((x + 12, 22, x + 18, 22), fill=(20, 10, 20, 255), width=2)
        draw.line((x + 26, 22, x + 32, 22), fill=(20, 10, 20, 255), width=2)
        draw.line((x + w - 6, 40, x + w - 1, 40 + (i % 2) * 3), fill=(20, 10, 20, 255), width=4)
        if i % 2:
            draw.rectangle((x + 8, h - 8, x + 14, h - 1), fill=(20, 10, 20, 255))
        draw.text((x + w // 2, 60), name, font=_font(8), fill=(255, 255, 255, 255), anchor="mm")
        draw.text((x + w // 2, 74), "z" * (1 + i % 3), font=_font(10), fill=(255, 240, 120, 255), anchor="mm")
    return image


def figure_strip(size, colour, name, label, arms):
    """A stocky figure per cel (Igor, the player): arms(cel) gives the tool's end point relative to the body."""
    w, h = size
    image = Image.new("RGBA", (w * len(arms), h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for cel, (ax, ay) in enumerate(arms):
        x = cel * w
        draw.rectangle((x + 6, 8, x + w - 7, h - 1), fill=colour, outline=(20, 20, 20, 255), width=2)
        draw.line((x + w // 2, 30, x + w // 2 + ax, 30 + ay), fill=(250, 230, 90, 255), width=4)
        _label(draw, (x + 6, h - 34, x + w - 7, h - 22), name, 8, (255, 255, 255, 255))
        _label(draw, (x + 6, h - 20, x + w - 7, h - 6), label, 8, (255, 240, 120, 255))
    return image


def icon(size, fill, text, outline=(40, 20, 0, 255)):
    w, h = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=5, fill=fill, outline=outline, width=2)
    _label(draw, (0, 0, w, h), text, 9)
    return image


def puddle(size, fill, text):
    w, h = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse((0, 0, w - 1, h - 1), fill=fill, outline=(30, 30, 30, 255), width=2)
    _label(draw, (0, 0, w, h), text, 10, (255, 255, 255, 255))
    return image


def sleep_sign():
    image = Image.new("RGBA", (44, 36), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for i, (x, y, size) in enumerate(((2, 20, 10), (14, 10, 13), (28, 0, 16))):
        draw.text((x, y), "Z", font=_font(size), fill=(240, 240, 255, 255), stroke_width=1,
                  stroke_fill=(40, 40, 90, 255))
    return image


# id (after IMAGE_SPECIAL_), picture, cels, playback
def pictures():
    result = []
    for guest, name, colour, special, special_end in GUESTS:
        for pose in PLAIN_POSES:
            cels, playback, _, _ = demo_guests.POSES[pose]
            moods = list(demo_guests.MOODS) if pose in ("idle", "walk") else ["normal"]
            for mood in moods:
                suffix = "_" + mood.upper() if len(moods) > 1 else ""
                result.append(("%s_%s%s" % (guest.upper(), pose.upper(), suffix),
                               guest_strip(colour, name, pose, mood), cels, playback))
        result.append(("%s_SPECIAL" % guest.upper(), guest_strip(colour, name, "special", "normal", special), 2,
                       "loop"))
        result.append(("%s_SPECIALEND" % guest.upper(),
                       guest_strip(colour, name, "specialend", "normal", special_end), 4, "once"))
    result.append(("SLEEPER_SLEEPWALK", sleepwalk_strip((60, 150, 160, 255), "SLEEP"), 4, "loop"))
    igor, player = (46, 106, 58, 255), (112, 128, 160, 255)
    result += [
        ("IGOR_WASH", figure_strip((40, 76), igor, "IGOR", "WASH", [(14, 20), (18, 14), (14, 20), (18, 14)]), 4,
         "once"),
        ("IGOR_CLEAN", figure_strip((40, 76), igor, "IGOR", "CLEAN", [(-14, 30), (14, 30), (-14, 30), (14, 30)]), 4,
         "once"),
        ("IGOR_GETOUT", figure_strip((40, 76), igor, "IGOR", "OUT!", [(18, -10), (20, -16), (18, -10), (20, -16)]),
         4, "once"),
        ("PLAYER_COMB", figure_strip((44, 80), player, "PLAYER", "COMB", [(18, -6), (18, 6), (18, -6), (18, 6)]), 4,
         "once"),
        ("PLAYER_BAD", figure_strip((44, 80), player, "PLAYER", "TSK!", [(0, -18), (4, -20), (0, -18), (4, -20)]), 4,
         "once"),
        ("PLAYER_RING", figure_strip((44, 80), player, "PLAYER", "RING", [(16, -18), (20, -14), (16, -18), (20, -14)]),
         4, "once"),
        ("PLAYER_DENY", figure_strip((44, 80), player, "PLAYER", "NO", [(-16, 0), (16, 0), (-16, 0), (16, 0)]), 4,
         "once"),
    ]
    icons = [
        ("WAKEUP", (250, 220, 80, 255), "WAKE"),
        ("SLEEPWALK", (120, 200, 210, 255), "ZZZ"),
        ("ROCKO", (170, 120, 80, 255), "HOWL"),
        ("YETI", (230, 240, 255, 255), "COMB"),
        ("FLASHER", (250, 170, 200, 255), "EEK!"),
        ("IGORMESS", (150, 110, 60, 255), "MESS"),
        ("IGORPOOL", (90, 160, 230, 255), "POOL"),
        ("ROCKOANNOY", (200, 160, 120, 255), "NOISE"),
        ("DEVILANNOY", (240, 110, 90, 255), "HOT!"),
        ("GRANNYANNOY", (200, 170, 230, 255), "NAG"),
    ]
    for name, fill, text in icons:
        result.append(("REQUEST_" + name, icon((44, 30), fill, text), 1, None))
        # An annoyance also shows as the second request beside the bubble, framed in red.
        if name.endswith("ANNOY"):
            result.append(("SECOND_" + name, icon((36, 24), fill, text, (200, 0, 0, 255)), 1, None))
    result += [
        ("MESS_ITEM", puddle((72, 26), (110, 80, 40, 255), "MESS"), 1, None),
        ("POOL_ITEM", puddle((80, 24), (60, 130, 220, 255), "POOL"), 1, None),
        ("ZZZ", sleep_sign(), 1, None),
    ]
    return result


SOUNDS = [
    ("SOUND_MW_ACTION_ROCKO", "action_rocko", lambda: demo_actions.tone([300, 450, 600, 520, 380], 0.6)),
    ("SOUND_MW_ACTION_FLASHER", "action_flasher", lambda: demo_actions.tone([900, 1200, 700], 0.25)),
    ("SOUND_MW_ACTION_RING_IGOR", "action_ring_igor", lambda: demo_actions.tone([1320, 1760, 1320, 1760], 0.3)),
]


# The level's tune: a sleepy waltz of eight bars, a low note and two soft ones above it in each, made by sox.
TUNE_BARS = [(98, 196, 247), (110, 220, 262), (131, 196, 262), (123, 185, 247),
             (98, 196, 247), (110, 165, 220), (123, 185, 294), (98, 147, 196)]


def make_tune(out):
    """Writes the level's shift tune as Ogg Vorbis (once) and returns its manifest lines; none without sox."""
    sox = demo_play.find_sox()
    if not sox:
        return []
    folder = os.path.join(out, "music")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "level_02.ogg")
    if not os.path.exists(path):
        demo_play.render(sox, path, ["synth 1.2 sine %d sine %d sine %d fade 0.05 1.2 0.3 vol 0.75" % bar
                                     for bar in TUNE_BARS])
    # Streamed by name, so the path leaves out the extension.
    return ['<SetDefaults path="music" idprefix="MUSIC_"/>', '<Music id="LEVEL_02" path="level_02"/>']


def make_special_data(out, write_if_changed, png_bytes):
    """Writes the pictures and sounds and returns their manifest lines (the group of level 2)."""
    folder = os.path.join(out, "images", "special")
    os.makedirs(folder, exist_ok=True)
    os.makedirs(os.path.join(out, "sounds", "special"), exist_ok=True)
    lines = ['<SetDefaults path="images/special" idprefix="IMAGE_SPECIAL_"/>']
    for name, image, cels, playback in pictures():
        file_name = name.lower()
        write_if_changed(os.path.join(folder, file_name + ".png"), png_bytes(image))
        attributes = ' cols="%d" anim="%s" framedelay="12"' % (cels, playback) if playback else ""
        lines.append('<Image id="%s" path="%s"%s/>' % (name, file_name, attributes))
    lines.append('<SetDefaults path="sounds/special" idprefix=""/>')
    for sound_id, name, make in SOUNDS:
        write_if_changed(os.path.join(out, "sounds", "special", name + ".wav"), demo_actions.wav_bytes(make()))
        lines.append('<Sound id="%s" path="%s"/>' % (sound_id, name))
    return lines + make_tune(out)
