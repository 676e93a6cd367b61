"""Placeholder art of the road to a level: the level map, the cut-scenes' slides and the credits.

Called by make_demo_data.py, which writes the manifest; `sections(out)` draws the pictures into images/menu/map/
and images/menu/cutscene/ and answers the manifest sections of their resource groups. The layouts that show
them lie in data/properties/menu/ (MenuSelectLevel.xml, MenuCredits.xml, MenuSequelDialog.xml) and
data/properties/cutscene/. Flat shapes with a border and a label, so each picture reads as a stand-in.
"""

import os

from PIL import Image, ImageDraw, ImageFont

FONT_FOLDER = "/usr/share/fonts/truetype/dejavu"
WHITE = (255, 255, 255, 255)
BLACK = (0, 0, 0, 255)


def _font(size, bold=False):
    return ImageFont.truetype(os.path.join(FONT_FOLDER, "DejaVuSans-Bold.ttf" if bold else "DejaVuSans.ttf"), size)


def _label(draw, xy, text, size, colour, bold=False, anchor="mm"):
    draw.text(xy, text, font=_font(size, bold), fill=colour, anchor=anchor)


# Level discs 96 x 96, stage tiles 56 x 56: open, selected and locked looks. The selected look has a thick
# yellow ring, the locked one is grey with a padlock.
def level_disc(fill, ring, ring_width, locked=False):
    image = Image.new("RGBA", (96, 96), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse((0, 0, 95, 95), fill=ring)
    draw.ellipse((ring_width, ring_width, 95 - ring_width, 95 - ring_width), fill=fill)
    if locked:
        draw.rectangle((36, 52, 60, 72), fill=(70, 70, 70, 255))
        draw.arc((38, 34, 58, 60), 180, 360, fill=(70, 70, 70, 255), width=4)
    return image


# The stages' band of the map background; a stage tile's picture is as wide as the tiles' spacing and filled with it
# around the tile, so that the ten tiles together cover the band's middle, where the layout writes what an endless
# game is about: the tiles are hidden in endless mode, and only then does that line show.
BAND = (120, 86, 52, 255)


def stage_tile(fill, ring, ring_width, star=None, locked=False):
    image = Image.new("RGBA", (80, 60), BAND)
    tile = Image.new("RGBA", (56, 56), (0, 0, 0, 0))
    draw = ImageDraw.Draw(tile)
    draw.rounded_rectangle((0, 0, 55, 55), radius=10, fill=ring)
    draw.rounded_rectangle((ring_width, ring_width, 55 - ring_width, 55 - ring_width), radius=8, fill=fill)
    if star:
        draw.polygon(_star(46, 10, 7, 3), fill=star)
    if locked:
        draw.rectangle((40, 40, 50, 50), fill=(70, 70, 70, 255))
    image.alpha_composite(tile, (12, 2))
    return image


def _star(cx, cy, outer, inner):
    import math

    points = []
    for k in range(10):
        radius = outer if k % 2 == 0 else inner
        angle = -math.pi / 2 + k * math.pi / 5
        points.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return points


def expert_badge():
    image = Image.new("RGBA", (44, 44), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.polygon(_star(22, 23, 21, 9), fill=(250, 200, 40, 255), outline=BLACK)
    _label(draw, (22, 25), "E", 12, BLACK, bold=True)
    return image


def arrow(up, colour):
    """An arrow 80 x 60 from the lower (or upper) left to the upper (or lower) right."""
    image = Image.new("RGBA", (80, 60), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    start, end = ((6, 52), (70, 10)) if up else ((6, 8), (70, 50))
    draw.line((start, end), fill=colour, width=8)
    tip = [(end[0] + 8, end[1] + (-4 if up else 4)), (end[0] - 14, end[1] + (-4 if up else 4)),
           (end[0] + 2, end[1] + (14 if up else -14))]
    draw.polygon(tip, fill=colour)
    return image


def path_dot():
    image = Image.new("RGBA", (14, 14), (0, 0, 0, 0))
    ImageDraw.Draw(image).ellipse((0, 0, 13, 13), fill=(190, 40, 40, 255), outline=(80, 0, 0, 255))
    return image


def map_background():
    """Parchment with a frame, a few hills and a label in the corner."""
    image = Image.new("RGBA", (1024, 768), (206, 186, 138, 255))
    draw = ImageDraw.Draw(image)
    for y in range(0, 768, 48):
        draw.line((0, y, 1023, y), fill=(196, 176, 128, 255))
    for x in range(0, 1024, 48):
        draw.line((x, 0, x, 767), fill=(196, 176, 128, 255))
    for cx, cy, r in ((260, 420, 120), (640, 440, 150), (930, 400, 110)):
        draw.ellipse((cx - r, cy - r // 2, cx + r, cy + r // 2), fill=(170, 190, 120, 255))
    draw.rectangle((40, 470, 984, 640), fill=BAND, outline=(70, 46, 22, 255), width=3)
    draw.rectangle((6, 6, 1017, 761), outline=(90, 60, 30, 255), width=6)
    _label(draw, (1000, 748), "level map - placeholder art", 14, (90, 60, 30, 255), anchor="rb")
    return image


# Cut-scene slides 560 x 320: a coloured card with shapes that tell the little story and its caption above.
def slide_card(background, title, draw_scene):
    image = Image.new("RGBA", (560, 320), background)
    draw = ImageDraw.Draw(image)
    draw.rectangle((4, 4, 555, 315), outline=(255, 255, 255, 220), width=4)
    draw_scene(draw)
    _label(draw, (280, 26), title, 20, WHITE, bold=True)
    _label(draw, (548, 306), "placeholder slide", 12, (255, 255, 255, 160), anchor="rb")
    return image


def _hotel(draw, lit):
    draw.rectangle((200, 90, 360, 290), fill=(90, 70, 90, 255), outline=BLACK, width=2)
    draw.polygon([(190, 92), (280, 50), (370, 92)], fill=(60, 40, 60, 255))
    for row in range(3):
        for col in range(3):
            x, y = 214 + col * 50, 108 + row * 50
            on = lit and (row + col) % 2 == 0
            draw.rectangle((x, y, x + 30, y + 30), fill=(240, 210, 90, 255) if on else (30, 30, 50, 255))
    draw.rectangle((264, 250, 296, 290), fill=(60, 30, 10, 255))


def _guest(draw, x, colour):
    draw.ellipse((x - 16, 200, x + 16, 232), fill=colour, outline=BLACK)
    draw.rectangle((x - 20, 232, x + 20, 290), fill=colour, outline=BLACK)


CUTSCENE_SLIDES = [
    # file, id, group, background, title, scene
    ("intro_1", "IMAGE_CUTSCENE_INTRO_1", "CutsceneIntro", (40, 50, 90, 255), "An empty old hotel",
     lambda d: _hotel(d, False)),
    ("intro_2", "IMAGE_CUTSCENE_INTRO_2", "CutsceneIntro", (60, 40, 80, 255), "A knock at the door",
     lambda d: (_hotel(d, False), _guest(d, 420, (120, 200, 120, 255)))),
    ("intro_3", "IMAGE_CUTSCENE_INTRO_3", "CutsceneIntro", (90, 50, 40, 255), "The lights go on",
     lambda d: (_hotel(d, True), _guest(d, 420, (120, 200, 120, 255)), _guest(d, 470, (200, 120, 200, 255)))),
    ("outro_1", "IMAGE_CUTSCENE_OUTRO_1", "CutsceneOutro", (30, 70, 60, 255), "Every room is taken",
     lambda d: (_hotel(d, True), _guest(d, 110, (200, 200, 90, 255)), _guest(d, 450, (120, 200, 120, 255)))),
    ("outro_2", "IMAGE_CUTSCENE_OUTRO_2", "CutsceneOutro", (20, 20, 40, 255), "The end",
     lambda d: _hotel(d, True)),
]


def cutscene_backdrop():
    image = Image.new("RGBA", (1024, 768), (16, 14, 26, 255))
    draw = ImageDraw.Draw(image)
    for i in range(0, 768, 6):
        shade = 16 + i // 24
        draw.line((0, i, 1023, i), fill=(shade, shade - 4, shade + 12, 255), width=6)
    draw.rectangle((6, 6, 1017, 761), outline=(90, 80, 120, 255), width=4)
    return image


def _save(out, folder, name, image, write, png):
    os.makedirs(os.path.join(out, "images", "menu", folder), exist_ok=True)
    write(os.path.join(out, "images", "menu", folder, name + ".png"), png(image))
    return "menu/%s/%s" % (folder, name)


def sections(out, write, png):
    """Draws the pictures; answers (group, declarations) pairs for the resource manifest."""
    groups = {}

    def add(group, folder, name, image_id, image):
        path = _save(out, folder, name, image, write, png)
        groups.setdefault(group, []).append('<Image path="%s" id="%s"/>' % (path, image_id))

    gold, blue, grey = (250, 200, 40, 255), (60, 110, 190, 255), (140, 140, 140, 255)
    add("MenuSelectLevel", "map", "background", "IMAGE_MAP_BACKGROUND", map_background())
    add("MenuSelectLevel", "map", "level_open", "IMAGE_MAP_LEVEL_OPEN", level_disc(blue, WHITE, 4))
    add("MenuSelectLevel", "map", "level_selected", "IMAGE_MAP_LEVEL_SELECTED",
        level_disc((230, 120, 40, 255), (255, 240, 60, 255), 10))
    add("MenuSelectLevel", "map", "level_locked", "IMAGE_MAP_LEVEL_LOCKED", level_disc(grey, (90, 90, 90, 255), 4,
                                                                                       locked=True))
    add("MenuSelectLevel", "map", "stage_open", "IMAGE_MAP_STAGE_OPEN", stage_tile(blue, WHITE, 3))
    add("MenuSelectLevel", "map", "stage_selected", "IMAGE_MAP_STAGE_SELECTED",
        stage_tile((230, 120, 40, 255), (255, 240, 60, 255), 6))
    add("MenuSelectLevel", "map", "stage_locked", "IMAGE_MAP_STAGE_LOCKED",
        stage_tile(grey, (90, 90, 90, 255), 3, locked=True))
    add("MenuSelectLevel", "map", "stage_expert", "IMAGE_MAP_STAGE_EXPERT",
        stage_tile((120, 60, 150, 255), gold, 3, star=gold))
    add("MenuSelectLevel", "map", "stage_expert_selected", "IMAGE_MAP_STAGE_EXPERT_SELECTED",
        stage_tile((230, 120, 40, 255), gold, 6, star=WHITE))
    add("MenuSelectLevel", "map", "expert_badge", "IMAGE_MAP_EXPERT_BADGE", expert_badge())
    add("MenuSelectLevel", "map", "arrow_up_open", "IMAGE_MAP_ARROW_UP_OPEN", arrow(True, (40, 150, 60, 255)))
    add("MenuSelectLevel", "map", "arrow_down_open", "IMAGE_MAP_ARROW_DOWN_OPEN", arrow(False, (40, 150, 60, 255)))
    add("MenuSelectLevel", "map", "arrow_up_locked", "IMAGE_MAP_ARROW_UP_LOCKED", arrow(True, (120, 110, 100, 160)))
    add("MenuSelectLevel", "map", "arrow_down_locked", "IMAGE_MAP_ARROW_DOWN_LOCKED",
        arrow(False, (120, 110, 100, 160)))
    add("MenuSelectLevel", "map", "path_dot", "IMAGE_MAP_PATH_DOT", path_dot())

    add("MainMenuBackgroundForCutscene", "cutscene", "backdrop", "IMAGE_CUTSCENE_BACKDROP", cutscene_backdrop())
    for name, image_id, group, background, title, scene in CUTSCENE_SLIDES:
        add(group, "cutscene", name, image_id, slide_card(background, title, scene))

    order = ["Menu", "MainMenuBackground", "MainMenuLocalized", "MenuSelectLevel", "MenuSelectLevelHQ",
             "MenuSelectLevelLocalized", "MenuSimpleButtons", "Cutscene", "CutsceneIntro", "CutsceneIntroHQ",
             "MainMenuBackgroundForCutscene", "CutsceneOutro"]
    # Each section sets its own defaults: the previous section's would carry over.
    defaults = '<SetDefaults path="images" idprefix=""/>'
    return [(group, [defaults] + groups.get(group, [])) for group in order]
