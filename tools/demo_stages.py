"""Placeholder art of the demo's first two levels beyond their first shift: the devil and the wizard (level 0's
later stages and level 1) with the poses of demo_guests.py, the counters for potions, perfume, charms and books
with the items they hand out, and the slides of the cut-scenes between the stages (before level 0's fifth shift,
before level 1's first and fifth shifts and after its last, before level 2's first). Flat shapes with a border and a label."""

import os

from PIL import Image, ImageDraw, ImageFont

import demo_actions
import demo_guests
import demo_levelmap

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

# guest (file and id part), label, body colour
GUESTS = [("devil", "DEVIL", (200, 40, 40, 255)), ("wizard", "WIZ", (50, 90, 200, 255))]


def _font(size):
    return ImageFont.truetype(FONT, size)


def guest_lines(out, write_if_changed, png_bytes):
    folder = os.path.join(out, "images", "level", "guests")
    os.makedirs(folder, exist_ok=True)
    lines = ['<SetDefaults path="images/level" idprefix="IMAGE_"/>']
    for guest, name, colour in GUESTS:
        for pose, (cels, playback, _, _) in demo_guests.POSES.items():
            moods = list(demo_guests.MOODS) if pose in ("idle", "walk") else ["normal"]
            for mood in moods:
                file_name = "%s_%s%s" % (guest, pose, "_" + mood if len(moods) > 1 else "")
                write_if_changed(os.path.join(folder, file_name + ".png"),
                                 png_bytes(demo_guests.strip(colour, name, pose, mood)))
                lines.append('<Image id="%s" path="guests/%s" cols="%d" anim="%s" framedelay="12"/>'
                             % (demo_guests.picture_id(guest, pose, mood if len(moods) > 1 else None), file_name,
                                cels, playback))
    return lines


def _bottles(colour):
    def draw_top(draw, w, top):
        for x in (w // 4, w // 2, 3 * w // 4):
            draw.rectangle((x - 4, top - 12, x + 4, top - 1), fill=colour, outline=(30, 20, 10, 255))
            draw.rectangle((x - 2, top - 16, x + 2, top - 12), fill=(90, 60, 30, 255))
    return draw_top


def _amulets(draw, w, top):
    for x in (w // 4, w // 2, 3 * w // 4):
        draw.ellipse((x - 6, top - 12, x + 6, top), fill=(240, 200, 40, 255), outline=(90, 60, 0, 255), width=2)


def _books(draw, w, top):
    for i, colour in enumerate(((160, 40, 40, 255), (40, 110, 60, 255), (50, 70, 160, 255))):
        x = w // 4 + i * 10
        draw.rectangle((x, top - 16, x + 8, top - 1), fill=colour, outline=(20, 20, 20, 255))


COUNTERS = [
    ("COUNTER_POTION", "counter_potion", (110, 60, 150, 255), "POTION", _bottles((90, 220, 120, 255))),
    ("COUNTER_PERFUME", "counter_perfume", (190, 90, 150, 255), "SCENT", _bottles((250, 170, 220, 255))),
    ("COUNTER_CHARM", "counter_charm", (150, 120, 40, 255), "CHARM", _amulets),
    ("COUNTER_BOOK", "counter_book", (90, 70, 50, 255), "BOOKS", _books),
]


def item_icon(fill, text):
    """A small card that the player carries and a guest's bubble shows: a flat shape, a border, a label."""
    image = Image.new("RGBA", (30, 22), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, 29, 21), radius=4, fill=fill, outline=(30, 20, 10, 255), width=2)
    draw.text((15, 11), text, font=_font(8), fill=(255, 255, 255, 255), anchor="mm", stroke_width=1,
              stroke_fill=(30, 20, 10, 255))
    return image


ITEMS = [
    ("ITEM_POTION", "item_potion", (60, 170, 90, 255), "POT"),
    ("ITEM_PERFUME", "item_perfume", (220, 110, 180, 255), "SCENT"),
    ("ITEM_CHARM", "item_charm", (220, 170, 30, 255), "CHARM"),
    ("ITEM_BOOK", "item_book", (60, 80, 170, 255), "BOOK"),
]


def counter_lines(out, write_if_changed, png_bytes):
    folder = os.path.join(out, "images", "level")
    os.makedirs(folder, exist_ok=True)
    lines = ['<SetDefaults path="images/level" idprefix="IMAGE_"/>']
    for image_id, name, fill, label, top in COUNTERS:
        write_if_changed(os.path.join(folder, name + ".png"),
                         png_bytes(demo_actions.counter((60, 48), fill, label, top)))
        lines.append('<Image id="%s" path="%s"/>' % (image_id, name))
    for image_id, name, fill, label in ITEMS:
        write_if_changed(os.path.join(folder, name + ".png"), png_bytes(item_icon(fill, label)))
        lines.append('<Image id="%s" path="%s"/>' % (image_id, name))
    return lines


def _guest(colour, x):
    return lambda draw: demo_levelmap._guest(draw, x, colour)


def _sign(text):
    def draw_sign(draw):
        draw.rectangle((380, 120, 520, 170), fill=(240, 200, 60, 255), outline=(0, 0, 0, 255), width=2)
        draw.text((450, 145), text, font=_font(18), fill=(30, 20, 10, 255), anchor="mm")
    return draw_sign


def _scene(*parts):
    def draw_scene(draw):
        for part in parts:
            part(draw)
    return draw_scene


def _hotel(lit):
    return lambda draw: demo_levelmap._hotel(draw, lit)


DEVIL, WIZARD = (200, 40, 40, 255), (50, 90, 200, 255)
VAMPIRE, ZOMBIE = (122, 60, 160, 255), (80, 150, 70, 255)
WEREWOLF, YETI, SLEEPER, IGOR = (130, 86, 50, 255), (120, 150, 200, 255), (60, 150, 160, 255), (46, 106, 58, 255)
# id (after IMAGE_CUTSCENE_), background, title, scene
SLIDES = [
    ("00_04_1", (70, 30, 30, 255), "A red guest at the door", _scene(_hotel(True), _guest(DEVIL, 420))),
    ("00_04_2", (40, 40, 90, 255), "...and a wizard with a cat",
     _scene(_hotel(True), _guest(DEVIL, 420), _guest(WIZARD, 480))),
    ("01_00_1", (30, 60, 80, 255), "A new wing opens", _scene(_hotel(True), _sign("WING 2"))),
    ("01_00_2", (50, 40, 70, 255), "Four rooms, one lift",
     _scene(_hotel(True), _guest(VAMPIRE, 420), _guest(ZOMBIE, 470))),
    ("01_04_1", (60, 30, 60, 255), "The busiest night yet",
     _scene(_hotel(True), _guest(VAMPIRE, 400), _guest(DEVIL, 450), _guest(WIZARD, 500))),
    ("01_09_P", (20, 60, 40, 255), "The new wing is full", _scene(_hotel(True), _sign("FULL"))),
    ("02_00_1", (40, 30, 60, 255), "Guests with wishes of their own",
     _scene(_hotel(True), _guest(WEREWOLF, 400), _guest(YETI, 450), _guest(SLEEPER, 500))),
    ("02_00_2", (30, 50, 40, 255), "Igor lends a hand", _scene(_hotel(True), _guest(IGOR, 430), _sign("RING!"))),
]


def slide_lines(out, write_if_changed, png_bytes):
    folder = os.path.join(out, "images", "menu", "cutscene")
    os.makedirs(folder, exist_ok=True)
    lines = ['<SetDefaults path="images/menu/cutscene" idprefix="IMAGE_CUTSCENE_"/>']
    for name, background, title, scene in SLIDES:
        file_name = "stage_" + name.lower()
        write_if_changed(os.path.join(folder, file_name + ".png"),
                         png_bytes(demo_levelmap.slide_card(background, title, scene)))
        lines.append('<Image id="STAGE_%s" path="%s"/>' % (name, file_name))
    return lines


def level_zero(out, write_if_changed, png_bytes):
    """Manifest lines added to the group of level 0 (level 1 draws with them too)."""
    return guest_lines(out, write_if_changed, png_bytes) + counter_lines(out, write_if_changed, png_bytes)


def sections(out, write_if_changed, png_bytes):
    """The cut-scene slides, a group of their own: a cut-scene's pictures load when its scene names them."""
    return [("CutsceneStages", slide_lines(out, write_if_changed, png_bytes))]


# The clicks that the code plays by id outside a layout's buttons: the boarding house's item buttons and the
# settings dialog's sliders. Short tones, so they load with the first group and every screen finds them.
CLICKS = [
    ("SND_COMMON_CLICK", "common_click", lambda: demo_actions.tone([1400, 1000], 0.05)),
    ("SND_COMMON_MENUCLICK", "common_menuclick", lambda: demo_actions.tone([900, 1200], 0.06)),
]


def init_sounds(out, write_if_changed):
    """The clicks' manifest lines for the first group ("Init")."""
    os.makedirs(os.path.join(out, "sounds", "menu"), exist_ok=True)
    lines = ['<SetDefaults path="sounds/menu" idprefix=""/>']
    for sound_id, name, make in CLICKS:
        write_if_changed(os.path.join(out, "sounds", "menu", name + ".wav"), demo_actions.wav_bytes(make()))
        lines.append('<Sound id="%s" path="%s"/>' % (sound_id, name))
    return lines


def window_icon(out, write_if_changed):
    """The window's icon, where the game looks for it beside the program folder's development folders
    ("../Games/data/hotel/Icon/Icon.ico"): a 32 x 32 bitmap entry of a small hotel."""
    import io

    image = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.polygon([(2, 12), (16, 2), (29, 12)], fill=(90, 50, 90, 255))
    draw.rectangle((5, 12, 26, 30), fill=(60, 40, 70, 255), outline=(255, 255, 255, 255))
    for x, y in ((8, 15), (18, 15), (8, 22), (18, 22)):
        draw.rectangle((x, y, x + 5, y + 4), fill=(240, 210, 90, 255))
    buffer = io.BytesIO()
    image.save(buffer, format="ICO", sizes=[(32, 32)], bitmap_format="bmp")
    folder = os.path.join(out, os.pardir, "Games", "data", "hotel", "Icon")
    os.makedirs(folder, exist_ok=True)
    write_if_changed(os.path.join(folder, "Icon.ico"), buffer.getvalue())
