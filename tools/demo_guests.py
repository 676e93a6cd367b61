"""Placeholder poses of the hotel's guests: for each demo guest (the purple vampire, the green zombie) a strip of
cels per pose (idle, walk, pick, joy, sorrow, special, special end), the idle and walk poses once per mood
(normal, irritated, angry: the face and a coloured brow tell them apart). Each cel is a flat body with a dark
border, a face and a label; the body's middle keeps the guest's plain colour. Every guest of the demo levels also
wears a badge in the colour of the rooms it likes."""

import os

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
CEL = (44, 96)
GUESTS = [("vampire", "VAMP", (122, 60, 160, 255)), ("zombie", "ZOMB", (80, 150, 70, 255))]
MOODS = {"normal": ((255, 255, 255, 255), "smile"), "irritated": ((255, 200, 0, 255), "flat"),
         "angry": ((230, 20, 20, 255), "frown")}
# pose: (cels, playback, label, body lift per cel)
POSES = {
    "idle": (2, "loop", "", [0, 1]),
    "walk": (4, "loop", "", [0, 2, 0, 2]),
    "pick": (2, "loop", "UP", [6, 8]),
    "joy": (4, "once", "JOY", [0, 6, 10, 4]),
    "sorrow": (4, "once", "SAD", [0, -2, -4, -4]),
    "special": (2, "loop", "*", [0, 2]),
    "specialend": (4, "once", "**", [0, 3, 6, 2]),
}


def cel(draw, x, colour, name, mood, label, lift, step):
    w, h = CEL
    top = 8 - lift
    draw.rectangle((x + 4, top, x + w - 5, h - 1 - max(lift, 0)), fill=colour, outline=(20, 10, 20, 255), width=2)
    # Legs apart on every other step of a walk.
    if step % 2:
        draw.rectangle((x + 8, h - 8, x + 14, h - 1), fill=(20, 10, 20, 255))
    brow, mouth = MOODS[mood]
    draw.rectangle((x + 12, top + 8, x + 17, top + 13), fill=(255, 255, 255, 255))
    draw.rectangle((x + 26, top + 8, x + 31, top + 13), fill=(255, 255, 255, 255))
    draw.line((x + 10, top + 5, x + 33, top + 5), fill=brow, width=3)
    if mouth == "smile":
        draw.arc((x + 14, top + 12, x + 29, top + 24), 20, 160, fill=(20, 10, 20, 255), width=2)
    elif mouth == "flat":
        draw.line((x + 15, top + 20, x + 28, top + 20), fill=(20, 10, 20, 255), width=2)
    else:
        draw.arc((x + 14, top + 18, x + 29, top + 30), 200, 340, fill=(20, 10, 20, 255), width=2)
    font = ImageFont.truetype(FONT, 8)
    draw.text((x + w // 2, top + 66), name, font=font, fill=(255, 255, 255, 255), anchor="mm")
    if label:
        draw.text((x + w // 2, top + 76), label, font=font, fill=(255, 240, 120, 255), anchor="mm")


def strip(colour, name, pose, mood):
    cels, _, label, lifts = POSES[pose]
    image = Image.new("RGBA", (CEL[0] * cels, CEL[1]), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    for i in range(cels):
        cel(draw, i * CEL[0], colour, name, mood, label, lifts[i], i if pose == "walk" else 0)
    return image


def picture_id(guest, pose, mood=None):
    return "GUEST_%s_%s%s" % (guest.upper(), pose.upper(), "_" + mood.upper() if mood else "")


def badge(diameter, fill, outline=None):
    """A round badge; a white one takes the colour of the guest that wears it."""
    image = Image.new("RGBA", (diameter, diameter), (0, 0, 0, 0))
    ImageDraw.Draw(image).ellipse((0, 0, diameter - 1, diameter - 1), fill=fill, outline=outline)
    return image


def make_guest_pictures(out, write_if_changed, png_bytes):
    """Writes the pose strips and the colour badge every guest wears over its hearts (a dark ring around a white
    disc, which the guest's colour tints), and returns their manifest lines (in the level's group, after its path
    defaults)."""
    folder = os.path.join(out, "images", "level", "guests")
    os.makedirs(folder, exist_ok=True)
    lines = []
    for file_name, picture in (("badge_ring", badge(22, (20, 10, 20, 255), (255, 255, 255, 255))),
                               ("badge", badge(14, (255, 255, 255, 255)))):
        write_if_changed(os.path.join(folder, file_name + ".png"), png_bytes(picture))
        lines.append('<Image id="GUEST_%s" path="guests/%s"/>' % (file_name.upper(), file_name))
    for guest, name, colour in GUESTS:
        for pose, (cels, playback, _, _) in POSES.items():
            moods = list(MOODS) if pose in ("idle", "walk") else ["normal"]
            for mood in moods:
                file_name = "%s_%s%s" % (guest, pose, "_" + mood if len(moods) > 1 else "")
                write_if_changed(os.path.join(folder, file_name + ".png"), png_bytes(strip(colour, name, pose, mood)))
                lines.append('<Image id="%s" path="guests/%s" cols="%d" anim="%s" framedelay="12"/>'
                             % (picture_id(guest, pose, mood if len(moods) > 1 else None), file_name, cels,
                                playback))
    return lines


# The guests' sounds: short tones made by sox (a rising pair on arrival, a falling one on leaving, a ping for a new
# request, a chord when a stay ends well, a click when a request is handled).
SOUNDS = {
    "EVENT_CUSTOMER_ARRIVE": "synth 0.12 sine 523 : synth 0.12 sine 784",
    "EVENT_CUSTOMER_LEAVE": "synth 0.15 sine 392 : synth 0.2 sine 262",
    "EVENT_NEW_REQUEST": "synth 0.1 sine 1046",
    "EVENT_CUSTOMER_SERVED": "synth 0.3 sine 523 sine 659",
    "ACTION_REQUEST_HANDLED": "synth 0.05 square 880",
}


def make_guest_sounds(out):
    """Writes the sounds (when sox is there) and returns their manifest lines, leaving the level's picture defaults
    as they were."""
    import shutil
    import subprocess

    sox = shutil.which("sox")
    if not sox:
        return []
    folder = os.path.join(out, "sounds")
    os.makedirs(folder, exist_ok=True)
    lines = ['<SetDefaults path="sounds" idprefix="SOUND_MW_"/>']
    for sound_id, effect in SOUNDS.items():
        name = "guest_" + sound_id.lower()
        path = os.path.join(folder, name + ".wav")
        if not os.path.exists(path):
            parts = [p.split() for p in effect.split(" : ")]
            pieces = []
            for i, part in enumerate(parts):
                piece = path + ".%d.wav" % i
                subprocess.run([sox, "-n", "-r", "22050", "-c", "1", "-b", "16", piece] + part + ["vol", "0.4"],
                               check=True)
                pieces.append(piece)
            subprocess.run([sox] + pieces + [path, "fade", "0", "0", "0.03"], check=True)
            for piece in pieces:
                os.remove(piece)
        lines.append('<Sound id="%s" path="%s"/>' % (sound_id, name))
    lines.append('<SetDefaults path="images/level" idprefix="IMAGE_"/>')
    return lines
