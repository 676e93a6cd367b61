#!/usr/bin/python3
"""Writes the campaign's data files under data/ from the table in tools/demo_campaign.py:

- the five level scenes properties/level/Level_00.xml .. Level_04.xml: their stage records (ten stages and the
  endless stage 10), guest, room, character, intruder and upgrade records, the clickable places, the library of
  guest templates, items and effects, and the hotel itself (floors, rooms, counters, the lift, the characters, the
  way-finding graph, the HUD and the end-of-shift sign);
- the campaign's texts, a block of properties/localized/Text.xml between its "campaign" markers;
- the stage pictures of the briefing layout, a block of properties/menu/MenuBriefing.xml between the same markers;
- the hotels' music sets, a block of properties/MusicSetList.xml;
- the cut-scenes the campaign adds (demo_campaign.CUTSCENES).

    make_levels.py [--data data] [--check]

With --check nothing is written: the files that differ from what the table makes are named and the exit code is 1.
The first hotel keeps the cellar of the first demo level as it was (its rooms, counters and nodes are where the
tests and the scripted player expect them); the others share the HOTEL layout below.
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import demo_campaign as C  # noqa: E402

BEGIN, END = "<!-- campaign: made by tools/make_levels.py -->", "<!-- end of campaign -->"
UPGRADE_LOOK = ('normal="IMAGE_UPGRADE_BUTTON" over="IMAGE_UPGRADE_BUTTON_OVER" push="IMAGE_UPGRADE_BUTTON_DOWN" '
                'disabled="IMAGE_UPGRADE_BUTTON_DISABLED" font="FONT_DEFAULT" color="0xFFFFFFFF"')
ENDLESS = 10


def stage_mask(first):
    """A variant mask with the bits of the stages from `first` on and of the endless stage, or with the bits of the
    stages in `first` when it is a collection."""
    if isinstance(first, int):
        return "1" * (ENDLESS + 1 - first) + "0" * first
    return "".join("1" if number in first else "0" for number in range(ENDLESS, -1, -1))


def number(value):
    return ("%g" % value) if isinstance(value, float) else str(value)


def attributes(fields):
    return " ".join('%s="%s"' % (key, number(value)) for key, value in fields.items() if value not in (None, ""))


def struct(name, fields, indent="    "):
    """A record: wrapped after the name like the hand-written files, 120 columns at most where it can."""
    text = '%s<struct name="%s"' % (indent, name)
    line = text
    lines = []
    for key, value in fields.items():
        if value is None or value == "":
            continue
        piece = ' %s="%s"' % (key, number(value))
        if len(line) + len(piece) > 118 and line != text:
            lines.append(line)
            line = indent + "       " + piece[1:]
        else:
            line += piece
    lines.append(line + "/>")
    return "\n".join(lines)


# ---- records ----

def customers(arrivals):
    return ",".join("%s,%s" % (number(time), name) for time, name in arrivals)


def stage_records(level, plan):
    lines = ["    <!-- the stages: the shift's length, the goals, the guests' arrivals and the texts of the briefing "
             "and the\n         summary; stage 10 is the endless shift -->"]
    win, lose = "L#LEVEL_%02d_WIN" % level, "L#LEVEL_%02d_LOSE" % level
    for index, record in enumerate(plan["stages"]):
        fields = {"Time": record["time"], "GoalPoints": record["goal"], "ExpertPoints": record["expert"]}
        fields.update(record["hard"])
        fields["Customers"] = customers(record["guests"])
        if record["cutscene"]:
            fields["Cutscene"] = record["cutscene"]
        fields.update(BriefingText="L#" + C.stage_key(level, index, "BRIEFING"), WinText=win, LoseText=lose)
        lines.append(struct("Level%02dCfg" % index, fields))
    endless = plan["endless"]
    lines.append(struct("Level%02dCfg" % ENDLESS, {
        "Time": endless["time"], "GoalPoints": 100000, "ExpertPoints": 200000,
        "Customers": customers(endless["guests"]),
        "BriefingText": "L#" + C.stage_key(level, ENDLESS, "BRIEFING"), "WinText": win, "LoseText": lose}))
    return lines


def upgrade_records(plan, merged):
    """The records that carry upgrade levels (and the plain character records of the list); those that belong to
    a guest record are handed back in `merged` instead."""
    lines = []
    for record in plan["upgrades"]:
        fields = dict(record["fields"])
        glob = fields.pop("glob", False)
        text = fields.pop("text", None)
        if record["levels"]:
            mask = ",group=" + stage_mask(record["first"]) if record["first"] else ""
            levels = ",".join("%d,(%s%s)" % (cost, body, mask) for cost, body in record["levels"])
            fields["GlobalUpgrades" if glob else "Upgrades"] = levels
        if text:
            fields["text"] = text
        if record["variable"].startswith("Client"):
            merged[record["variable"]] = fields
            continue
        line = struct(record["variable"], fields)
        if text:
            line = line[:-2] + "\n            " + UPGRADE_LOOK + "/>"
        lines.append(line)
    return lines


def scheduled_guests(plan):
    """The guest records that some stage of the level (its endless one included) schedules."""
    names = {name for record in plan["stages"] + [plan["endless"]] for _, name in record["guests"]}
    return {name: record for name, record in plan["guests"].items() if name in names}


def guest_records(plan, merged):
    lines = ["    <!-- the guests: the library template each is made from, its kind (\"Tag\"), its wishes after its "
             "suitcases\n         and the colour of room it likes -->"]
    for name, record in sorted(scheduled_guests(plan).items()):
        fields = {key: record[key] for key in ("Template", "Tag", "Speed", "Patience", "PatiencePenalty", "Color")}
        for key in ("Occupancy", "CatTemplate"):
            if key in record:
                fields[key] = record[key]
        fields["Requests"] = record["Requests"]
        extra = merged.get(name + "Cfg")
        if extra:
            fields.update(extra)
        line = struct(name + "Cfg", fields)
        if extra and "text" in extra:
            line = line[:-2] + "\n            " + UPGRADE_LOOK + "/>"
        lines.append(line)
    return lines


def intruder_records(plan):
    intruders = plan.get("intruders", {})
    lines = []
    if "granny" in intruders:
        lines.append(struct("GrannyCfg", {"Speed": 60, "Floor": 1, "MinTime": 20, "MaxTime": 30}))
    if "huckster" in intruders:
        lines.append(struct("HucksterCfg", {"Speed": 110, "Trap": "HucksterTrap", "MinTime": 30, "MaxTime": 45,
                                            "TrapDeployTime": 3}))
    return lines


# ---- the library ----

def hearts(count):
    if count == 3:
        size, half, step, first, transy = 14, (-4, 7), 20, -20, -100
    else:
        size, half, step, first, transy = 9, (-2, 5), 10, -20, -100
    lines = ['      <clip name="Health" transy="%d">' % transy]
    for i in range(count):
        lines.append('        <clip name="Heart%d" transx="%d">' % (i, first + i * step))
        if i == count // 2:
            lines += ['          <!-- the badge over the hearts takes the guest\'s colour: the rooms it likes; it shows '
                      'and goes with',
                      '               the hearts -->',
                      '          <clip name="Badge" transx="0" transy="-20">',
                      '            <Image name="Ring" Path="IMAGE_GUEST_BADGE_RING"><Image name="Colour" '
                      'Path="IMAGE_GUEST_BADGE"/></Image>',
                      '          </clip>']
        lines += ['          <FilledRect name="Icon" width="%d" height="%d" color="0xFFE02040"/>' % (size, size),
                  '          <FilledRect name="HalfIcon" transx="%d" width="%d" height="%d" color="0xFFE02040"/>'
                  % (half[0], half[1], size),
                  '        </clip>']
    lines.append('      </clip>')
    return lines


def luggage(count):
    if count == 1:
        return ['      <!-- one suitcase, waiting in the luggage store until the player carries it up -->',
                '      <clip name="Luggage" visible="false">',
                '        <clip name="Icon"><clip name="Normal"><Image name="Icon00" Path="IMAGE_SUITCASE"/></clip>',
                '          <clip name="Highlight" visible="false"><Image name="Icon00" Path="IMAGE_SUITCASE" '
                'color="0xFFFFFF80"/></clip></clip>',
                '        <clip name="Items"><FilledRect name="Item00" width="28" height="22" color="0xFF8C5A32"/>'
                '</clip>',
                '        <clip name="Requests"><clip name="Item00"><FilledRect name="Request" width="20" '
                'height="16" color="0xFF8C5A32"/></clip></clip>',
                '      </clip>']
    lines = ['      <!-- %d suitcases, handed out one at a time -->' % count,
             '      <clip name="Luggage" visible="false">', '        <clip name="Icon">',
             '          <clip name="Normal">']
    lines += ['            <Image name="Icon%02d" Path="IMAGE_SUITCASE" transx="%d"/>' % (i, i * 30)
              for i in range(count)]
    lines += ['          </clip>', '          <clip name="Highlight" visible="false">']
    lines += ['            <Image name="Icon%02d" Path="IMAGE_SUITCASE" transx="%d" color="0xFFFFFF80"/>' % (i, i * 30)
              for i in range(count)]
    lines += ['          </clip>', '        </clip>', '        <clip name="Items">']
    lines += ['          <FilledRect name="Item%02d" width="28" height="22" color="0xFF8C5A32"/>' % i
              for i in range(count)]
    lines += ['        </clip>', '        <clip name="Requests">']
    lines += ['          <clip name="Item%02d"><FilledRect name="Request" width="20" height="16" color="0xFF8C5A32"/>'
              '</clip>' % i for i in range(count)]
    lines += ['        </clip>', '      </clip>']
    return lines


MOODS = ["Normal", "Irritated", "Angry"]


def pose(name, picture):
    return '<clip name="%s"><Image name="Pose" Path="IMAGE_%s" transy="-48"/></clip>' % (name, picture)


def guest_template(name):
    plan = C.TEMPLATES[name]
    prefix = plan["prefix"]
    body = plan.get("body")
    sleepwalk = plan.get("sleepwalk")
    lines = ['    <clip name="%s">' % name]
    for anim, key, index in (("AnimIdle", "IDLE", 0), ("AnimWalk", "WALK", 1)):
        lines.append('      <clip name="%s">' % anim)
        if body:
            lines.append('        <FilledRect name="Body" transy="-40" width="36" height="80" color="%s"/>'
                         % body[index])
        lines += ['        ' + pose(mood, "%s_%s_%s" % (prefix, key, mood.upper())) for mood in MOODS]
        if sleepwalk:
            lines.append('        ' + pose("Sleepwalk", prefix + "_SLEEPWALK"))
        lines.append('      </clip>')
    lines += ['      <clip name="AnimPick"><Image name="Pose" Path="IMAGE_%s_PICK" transy="-48"/></clip>' % prefix,
              '      <clip name="AnimJoy"><Image name="Pose" Path="IMAGE_%s_JOY" transy="-48"/></clip>' % prefix,
              '      <clip name="AnimSorrow"><Image name="Pose" Path="IMAGE_%s_SORROW" transy="-48"/></clip>' % prefix]
    if plan.get("special_moods"):
        lines.append('      <clip name="AnimSpecial">')
        lines += ['        ' + pose(mood, prefix + "_SPECIAL") for mood in MOODS]
        if sleepwalk:
            lines.append('        ' + pose("Sleepwalk", prefix + "_SLEEPWALK"))
        lines.append('      </clip>')
    else:
        lines.append('      <clip name="AnimSpecial"><Image name="Pose" Path="IMAGE_%s_SPECIAL" transy="-48"/></clip>'
                     % prefix)
    lines.append('      <clip name="AnimSpecialEnd"><Image name="Pose" Path="IMAGE_%s_SPECIALEND" transy="-48"/>'
                 '</clip>' % prefix)
    lines += hearts(plan["hearts"])
    lines.append('      <clip name="Particle" transy="-60"/>')
    if plan["luggage"]:
        lines += luggage(plan["luggage"])
    lines.append('    </clip>')
    return lines


def cat_template(name="WizardCat"):
    return ['    <!-- the wizard\'s cat: it waits unseen in his room until it is asked for -->',
            '    <clip name="%s">' % name,
            '      <clip name="AnimIdle"><Image name="Pose" Path="IMAGE_CAT_IDLE" transy="-14"/></clip>',
            '      <clip name="AnimWalk"><Image name="Pose" Path="IMAGE_CAT_WALK" transy="-14"/></clip>',
            '      <clip name="AnimPick"><Image name="Pose" Path="IMAGE_CAT_PICK" transy="-14"/></clip>',
            '    </clip>']


# The item clip of each request kind: the picture the player carries and the one its request bubble shows.
ITEM_PICTURES = {
    "Laundry": ("IMAGE_LAUNDRY_ITEM", "IMAGE_LAUNDRY_ITEM"),
    "LaundrySpecial": ("IMAGE_REQUEST_LAUNDRY_SPECIAL", "IMAGE_REQUEST_LAUNDRY_SPECIAL"),
    "Cash": ("IMAGE_CASH_REQUEST", "IMAGE_CASH_REQUEST"),
    "Gift": ("IMAGE_GIFT_ITEM", "IMAGE_GIFT_ITEM"),
    "Perfume": ("IMAGE_ITEM_PERFUME", "IMAGE_ITEM_PERFUME"),
    "Potion": ("IMAGE_ITEM_POTION", "IMAGE_ITEM_POTION"),
    "Charm": ("IMAGE_ITEM_CHARM", "IMAGE_ITEM_CHARM"),
    "Book": ("IMAGE_ITEM_BOOK", "IMAGE_ITEM_BOOK"),
    "Cat": ("IMAGE_CAT_ITEM", "IMAGE_CAT_REQUEST"),
    "WakeUp": ("IMAGE_SPECIAL_REQUEST_WAKEUP", "IMAGE_SPECIAL_REQUEST_WAKEUP"),
    "Sleepwalk": ("IMAGE_SPECIAL_REQUEST_SLEEPWALK", "IMAGE_SPECIAL_REQUEST_SLEEPWALK"),
    "Rocko": ("IMAGE_SPECIAL_REQUEST_ROCKO", "IMAGE_SPECIAL_REQUEST_ROCKO"),
    "Yeti": ("IMAGE_SPECIAL_REQUEST_YETI", "IMAGE_SPECIAL_REQUEST_YETI"),
    "Flasher": ("IMAGE_SPECIAL_REQUEST_FLASHER", "IMAGE_SPECIAL_REQUEST_FLASHER"),
    "IgorMess": ("IMAGE_SPECIAL_MESS_ITEM", "IMAGE_SPECIAL_REQUEST_IGORMESS"),
    "IgorPool": ("IMAGE_SPECIAL_POOL_ITEM", "IMAGE_SPECIAL_REQUEST_IGORPOOL"),
    "RockoAnnoy": ("IMAGE_SPECIAL_REQUEST_ROCKOANNOY", "IMAGE_SPECIAL_REQUEST_ROCKOANNOY"),
    "DevilAnnoy": ("IMAGE_SPECIAL_SECOND_DEVILANNOY", "IMAGE_SPECIAL_SECOND_DEVILANNOY"),
    "GrannyAnnoy": ("IMAGE_SPECIAL_SECOND_GRANNYANNOY", "IMAGE_SPECIAL_SECOND_GRANNYANNOY"),
    "Granny": ("IMAGE_REQUEST_GRANNY", "IMAGE_REQUEST_GRANNY"),
    "Trap": ("IMAGE_REQUEST_TRAP", "IMAGE_REQUEST_TRAP"),
}
# Drawn as plain shapes, as the first demo level had them.
ITEM_SHAPES = {
    "Luggage": ['<FilledRect name="Item" width="28" height="22" color="0xFF8C5A32"/>',
                '<FilledRect name="Request" width="20" height="16" color="0xFF8C5A32"/>'],
    "Food": ['<FilledRect name="Item" width="30" height="10" color="0xFFF0F0F0"/>',
             '<FilledRect name="Request" width="22" height="12" color="0xFFE08020"/>',
             '<FilledRect name="SecondRequest" width="20" height="8" color="0xFFFFC800"/>'],
    "Drink": ['<FilledRect name="Item" width="10" height="18" color="0xFF19B4FF"/>',
              '<FilledRect name="Request" width="8" height="14" color="0xFF19B4FF"/>'],
}


def item_clip(kind):
    if kind in ITEM_SHAPES:
        return ['      <clip name="%s">' % kind] + ['        ' + line for line in ITEM_SHAPES[kind]] + ['      </clip>']
    item, request = ITEM_PICTURES[kind]
    shift = ' transy="-10"' if kind in ("IgorMess", "IgorPool") else ""
    return ['      <clip name="%s"><Image name="Item" Path="%s"%s/><Image name="Request" Path="%s"/></clip>'
            % (kind, item, shift, request)]


EFFECT_TEMPLATES = '''    <clip name="PointEffect">
      <clip name="Line00"><text name="Text" sFont="FONT_MEDIUM"/></clip>
      <clip name="Line01" transy="28"><text name="Text" sFont="FONT_DEFAULT"/></clip>
    </clip>
    <clip name="LargePointEffect">
      <clip name="Line00"><text name="Text" sFont="FONT_TITLE"/></clip>
    </clip>
    <!-- the player's errands: the queue icon (its picture's top left corner at the icon's place), the zooming
         large text and the star that flies to the star counter -->
    <clip name="RequestQueueTemplate">
      <Image name="Background" Path="IMAGE_QUEUE_ICON" transx="14" transy="14"/>
      <Image name="Checked" Path="IMAGE_QUEUE_CHECKED" transx="14" transy="14"/>
      <Image name="Canceled" Path="IMAGE_QUEUE_CANCELED" transx="14" transy="14"/>
      <text name="Number" sFont="FONT_SMALL" transx="12" transy="12" width="24" height="24" align="center"
            valign="center" color="0xFF201000"/>
    </clip>
    <clip name="LargeZoomPointEffect">
      <clip name="Line00"><text name="Text" sFont="FONT_TITLE"/></clip>
    </clip>
    <clip name="CollectStarEffect">
      <Image name="Star" Path="IMAGE_COLLECT_STAR"/>
    </clip>'''

TRAP_TEMPLATE = '''    <!-- the huckster's trap: its origin is the bottom centre of the armed picture -->
    <clip name="HucksterTrap">
      <Image name="Start" Path="IMAGE_TRAP_START" transy="-20"/>
      <Image name="Run" Path="IMAGE_TRAP_RUN" transy="-20"/>
      <Image name="Pick" Path="IMAGE_TRAP_PICK" transy="-20"/>
      <Image name="Stop" Path="IMAGE_TRAP_STOP" transy="-20"/>
    </clip>'''


def requested_kinds(plan):
    kinds = {"Laundry", "Luggage", "Cash"}
    for record in scheduled_guests(plan).values():
        items = [item.strip() for item in record["Requests"].split(",")]
        kinds.update(item.split("(")[0] for item in items[1::2])
    tags = {record["Tag"] for record in scheduled_guests(plan).values()}
    if "Werewolf" in tags:
        kinds.add("RockoAnnoy")
    if "Devil" in tags:
        kinds.add("DevilAnnoy")
    if "Invisible" in tags:
        kinds.add("Flasher")
    intruders = plan.get("intruders", {})
    if "granny" in intruders:
        kinds.update({"Granny", "GrannyAnnoy"})
    if "huckster" in intruders:
        kinds.add("Trap")
    return kinds


ITEM_ORDER = ["Laundry", "LaundrySpecial", "Luggage", "Food", "Drink", "Cash", "Gift", "Perfume", "Potion", "Charm",
              "Book", "Cat", "WakeUp", "Sleepwalk", "Rocko", "Yeti", "Flasher", "IgorMess", "IgorPool", "RockoAnnoy",
              "DevilAnnoy", "GrannyAnnoy", "Granny", "Trap"]


def library(plan):
    templates = []
    for record in scheduled_guests(plan).values():
        if record["Template"] not in templates:
            templates.append(record["Template"])
    lines = ["  <library>", "    <!-- the decorations the levels share: a fan, a chandelier and a neon sign that move -->",
             '    <include name="properties\\level\\Decor.xml"/>',
             "    <!-- the guest templates: each pose a strip of pictures (idle and walk in the three "
             "moods that follow\n         the hearts), the hearts, the spot of its point texts and its luggage -->"]
    for name in sorted(templates, key=list(C.TEMPLATES).index):
        lines += guest_template(name)
    if any(record.get("CatTemplate") for record in scheduled_guests(plan).values()):
        lines += cat_template()
    lines += ["    <!-- the items by request kind: what the player carries and what a request bubble shows -->",
              '    <clip name="Items">']
    kinds = requested_kinds(plan)
    for kind in ITEM_ORDER:
        if kind in kinds:
            lines += item_clip(kind)
    lines.append("    </clip>")
    if "huckster" in plan.get("intruders", {}):
        lines.append(TRAP_TEMPLATE)
    lines.append(EFFECT_TEMPLATES)
    lines.append("  </library>")
    return lines


# ---- the hotel of the later levels ----

FLOORS = [600, 360, 120]
# Room number: floor, x of its middle, wall colour, stars its guest brings, capacity.
HOTEL_ROOMS = {1: (0, 700, "0xFFB04040", 2, 2), 2: (1, 700, "0xFF3C7A3C", 1, 1), 3: (1, 440, "0xFF3C4CB0", 1, 1),
               4: (0, 440, "0xFFB0A030", 2, 1)}
ROOM_COLOURS = {1: "red", 2: "green", 3: "blue", 4: "yellow"}
# Counter: definition, clip, picture, floor, x.
HOTEL_COUNTERS = [("FoodDef", "FoodCounter", "IMAGE_COUNTER_FOOD", 1, 60),
                  ("DrinkDef", "DrinkBar", "IMAGE_COUNTER_DRINK", 1, 160),
                  ("BookDef", "BookCounter", "IMAGE_COUNTER_BOOK", 2, 320),
                  ("PotionDef", "PotionCounter", "IMAGE_COUNTER_POTION", 2, 400),
                  ("PerfumeDef", "PerfumeCounter", "IMAGE_COUNTER_PERFUME", 2, 500),
                  ("CharmDef", "CharmCounter", "IMAGE_COUNTER_CHARM", 2, 600),
                  ("GiftDef", "GiftCounter", "IMAGE_COUNTER_GIFT", 2, 700)]
LAUNDRY = (1, 260)
TRASH = (0, 570)
IGOR = (2, 240)
# The luggage store's slots, left of the reception's waiting places so that no waiting guest hides a suitcase (a
# guest with two suitcases shows both side by side), and the waiting places: (node, id, x).
STORE_SLOTS = [18, 52, 86, 120, 154]
RECEPTION = [("Floor00Desk1", "Reception00Slot01", 234), ("Floor00Desk1Wait", "Reception00Slot01Wait", 224),
             ("Floor00Desk2", "Reception00Slot02", 284), ("Floor00Desk3", "Reception00Slot03", 334)]


def room_clip(number, x, floor_y, colour, stars, label=True):
    """A guest room of 160 x 120 standing on its floor, with its door, bubble, bar, signs and stars; its drop area
    ("RoomNNDrop") is the wall's top left corner."""
    y = floor_y - 60
    lines = ['    <clip name="Room%02dDrop" transx="%d" transy="%d"/>' % (number, x - 80, floor_y - 120),
             '    <clip name="Room%02d" transx="%d" transy="%d">' % (number, x, y),
             '      <FilledRect name="Border" width="164" height="124" color="0xFF1A1010"/>',
             '      <FilledRect name="Wall" width="160" height="120" color="%s"/>' % colour]
    if label:
        lines += ['      <text name="Label" sText="HUD_ROOM_%02d" sFont="FONT_MEDIUM" transy="-44" width="150" '
                  'height="30" align="center"' % number,
                  '            valign="center" color="0xFFFFFFFF"/>']
    lines += [
        '      <!-- the door (its frame white, so that it shows the room\'s colour), its name plate and do-not-disturb '
        'sign,',
        '           the request bubble, the progress bar and the room\'s signs, hidden until a guest needs them -->',
        '      <FilledRect name="Doorway" transy="14" width="48" height="92" color="0xFFFFE678"/>',
        '      <Image name="Image" Path="IMAGE_DOOR_SWING" transy="14"/>',
        '      <Image name="Frame" Path="IMAGE_DOOR_FRAME" transy="10"/>',
        '      <Image name="Plate" Path="IMAGE_DOOR_PLATE" transx="-52" transy="0"/>',
        '      <Image name="DND" Path="IMAGE_DOOR_DND" transx="14" transy="20"/>',
        '      <clip name="Request" transx="56" transy="-8"><FilledRect name="Background" width="40" height="30" '
        'color="0xFFF8F8F0"/></clip>',
        '      <clip name="SecondRequest" transx="56" transy="30"/>',
        '      <clip name="ProgressBar" transy="-72">',
        '        <clip name="Progress" transx="-30"><FilledRect name="Bar" width="60" height="8" align="left" '
        'color="0xFF40C040"/></clip>',
        '        <Image name="Icon" Path="IMAGE_PROGRESS_ICON" transx="-42"/>',
        '      </clip>',
        '      <clip name="Health" transy="-90"/>',
        '      <clip name="Item" transx="-56" transy="36"/>',
        '      <FilledRect name="SignDnd" transx="-56" transy="-20" width="32" height="18" color="0xFFD02020"/>',
        '      <FilledRect name="TrapDeny" transx="-56" transy="20" width="24" height="24" color="0xFF202020"/>',
        '      <clip name="ZzzParticle" transx="40" transy="-40"/>',
        '      <clip name="Multipliers" transx="64" transy="-50">',
        '        <FilledRect name="X1" width="8" height="8" color="0xFFFFFFFF"/>',
        '        <FilledRect name="X2" width="14" height="8" color="0xFFFFC800"/>',
        '        <FilledRect name="X3" width="20" height="8" color="0xFFFF6000"/>',
        '      </clip>',
        '      <!-- check-in and room service: the stars a guest brings at check-out and the flowers of a gift -->']
    for index, sx in enumerate((28, 48, 68)):
        hidden = '' if index < stars else ' visible="false"'
        lines.append('      <clip name="Star%02d" transx="%d" transy="48"%s><Image name="Picture" '
                     'Path="IMAGE_ROOM_STAR"/></clip>' % (index, sx, hidden))
    lines += ['      <clip name="Flowers" transx="-40" transy="38" visible="false"><Image name="Picture" '
              'Path="IMAGE_ROOM_FLOWERS"/></clip>', '    </clip>']
    return lines


def hotel_graph(plan):
    """The way-finding graph of the later hotels: a chain of nodes along each floor, named after the floor
    ("Floor00...") so that rooms, traps, sleepwalkers and the granny know their floor; the reception's waiting
    places, the luggage store's slots, the counters, the rooms, the lift's shaft on each floor and the
    off-screen ends where intruders come in."""
    intruders = plan.get("intruders", {})
    floors = {0: [], 1: [], 2: []}

    def node(floor, name, x, ident=None):
        floors[floor].append(("Floor%02d%s" % (floor, name), ident, x))

    if "huckster" in intruders:
        node(0, "Entrance", -60, "Entrance")
    node(0, "Lobby", 300, "StartDef")
    for number, (floor, x, _, _, _) in HOTEL_ROOMS.items():
        node(floor, "Room%02d" % number, x, "Room%02dDef" % number)
        node(floor, "Flash%02d" % number, x + 50, "Room%02dFlasherDef" % number)
    for floor in (0, 1):
        node(floor, "Sleepwalk1", 370)
        node(floor, "Sleepwalk2", 630)
        if "huckster" in intruders:
            node(floor, "Spot", 590, "Trap")
    node(TRASH[0], "Bin", TRASH[1], "TrashDef")
    node(LAUNDRY[0], "Washing", LAUNDRY[1], "LaundryDef")
    node(IGOR[0], "Closet", IGOR[1], "IgorDef")
    for definition, _, _, floor, x in HOTEL_COUNTERS:
        node(floor, definition[:-3], x, definition)
    for floor in floors:
        node(floor, "Lift", 800)
    if "granny" in intruders:
        node(1, "OffLeft", -60, "Offscreen")
        node(1, "OffRight", 1090, "Offscreen")
    edges = {}

    def link(a, b):
        edges.setdefault(a, []).append(b)
        edges.setdefault(b, []).append(a)

    lines = ['    <!-- every node of a floor is named after it ("Floor00...", "Floor01..."): a room\'s floor is read '
             'from its\n         node, a sleepwalker keeps to its floor\'s "FloorNNSleepwalk" nodes, a flasher '
             'stands at the\n         victim\'s "RoomNNFlasherDef" spot, the granny walks her floor between its '
             '"Offscreen" ends and the\n         huckster comes in at the "Entrance" and sets his trap at a "Trap" '
             'spot -->', '    <graph name="Walkways">']
    positions = {}
    for floor, nodes in floors.items():
        chain = sorted((n for n in nodes if n[0] != "Floor%02dOffRight" % floor), key=lambda n: n[2])
        for (a, _, _), (b, _, _) in zip(chain, chain[1:]):
            link(a, b)
        if any(n[0] == "Floor%02dOffRight" % floor for n in nodes):
            link("Floor%02dLift" % floor, "Floor%02dOffRight" % floor)
        shaft = "Floor%02dShaft" % floor
        link("Floor%02dLift" % floor, shaft)
        positions.update({n[0]: (n[1], n[2], FLOORS[floor]) for n in nodes})
        positions[shaft] = ("ElevatorShaft00Floor%02d" % floor, 910, FLOORS[floor])
    for lower, upper in ((0, 1), (1, 2)):
        link("Floor%02dShaft" % lower, "Floor%02dShaft" % upper)
    # The reception's waiting places (the first with its own waiting spot) and the luggage store's slots hang off
    # the lobby.
    extras = list(RECEPTION)
    extras += [("Floor00Bag%d" % (i + 1), "LuggageSlot%02d" % (i + 1), x) for i, x in enumerate(STORE_SLOTS)]
    for name, ident, x in extras:
        positions[name] = (ident, x, FLOORS[0])
        link(name, "Floor00Lobby")
    for name, (ident, x, y) in positions.items():
        identity = ' id="%s"' % ident if ident else ""
        neighbours = "".join('<neighbour name="%s" weight="1"/>' % other for other in edges.get(name, []))
        lines.append('      <node name="%s"%s transx="%d" transy="%d">%s</node>' % (name, identity, x, y, neighbours))
    lines.append('    </graph>')
    return lines


def characters(plan, player_x=300, igor=(420, 360), specials=True):
    lines = ['    <!-- the characters: the player with placeholder poses (grey standing, green walking; the yellow '
             'arrow\n         shows the facing), its chests, and Igor (dark green, a hump) in his closet -->',
             '    <clip name="Characters">',
             '      <clip name="Player" transx="%d" transy="600">' % player_x]
    for anim, colour, side in (("AnimIdleRight", "0xFF7080A0", 1), ("AnimIdleLeft", "0xFF7080A0", -1),
                               ("AnimWalkRight", "0xFF40C060", 1), ("AnimWalkLeft", "0xFF40C060", -1)):
        lines += ['        <clip name="%s">' % anim,
                  '          <FilledRect name="Body" transy="-40" width="40" height="80" color="%s"/>' % colour,
                  '          <FilledRect name="Shaft" transx="%d" transy="-50" width="24" height="6" '
                  'color="0xFFFFE040"/>' % (8 * side),
                  '          <FilledRect name="Head" transx="%d" transy="-50" rotate="45" width="12" height="12" '
                  'color="0xFFFFE040"/>' % (22 * side),
                  '        </clip>']
    if specials:
        lines += ['        <Image name="AnimSpecial" Path="IMAGE_SPECIAL_PLAYER_COMB" transy="-40"/>',
                  '        <Image name="AnimBad" Path="IMAGE_SPECIAL_PLAYER_BAD" transy="-40"/>',
                  '        <Image name="AnimRing" Path="IMAGE_SPECIAL_PLAYER_RING" transy="-40"/>',
                  '        <Image name="AnimDeny" Path="IMAGE_SPECIAL_PLAYER_DENY" transy="-40"/>']
    lines += [
        '        <!-- the chests the player carries: the "Chest" upgrade chooses one (the first without the record) -->',
        '        <clip name="Inventory">',
        '          <clip name="SmallChest" transx="28" transy="-28">']
    for state, extra in (("Idle", ""), ("Move", ' rotate="6"')):
        lines.append('            <clip name="%s"><FilledRect name="Box" width="40" height="14"%s color="0xFF6E4B28"/>'
                     % (state, extra))
        lines.append('              <clip name="Slots"><clip name="Slot00" transx="-10" transy="-14"/><clip '
                     'name="Slot01" transx="10" transy="-14"/></clip></clip>')
    lines += ['            <clip name="Eat"><Image name="Bite" Path="IMAGE_CHEST_BITE"/>',
              '              <clip name="Slots"><clip name="Slot00" transx="-10" transy="-14"/><clip name="Slot01" '
              'transx="10" transy="-14"/></clip></clip>',
              '          </clip>',
              '          <clip name="LargeChest" transx="30" transy="-28">']
    slots = ('<clip name="Slots"><clip name="Slot00" transx="-20" transy="-14"/><clip name="Slot01" transy="-14"/>'
             '<clip name="Slot02" transx="20" transy="-14"/></clip>')
    lines += ['            <clip name="Idle"><FilledRect name="Box" width="60" height="16" color="0xFFB08040"/>',
              '              %s</clip>' % slots,
              '            <clip name="Move"><FilledRect name="Box" width="60" height="16" rotate="6" '
              'color="0xFFB08040"/>',
              '              %s</clip>' % slots,
              '            <clip name="Eat"><Image name="Bite" Path="IMAGE_CHEST_BITE"/>',
              '              %s</clip>' % slots,
              '          </clip>', '        </clip>', '      </clip>',
              '      <clip name="Igor" transx="%d" transy="%d">' % igor,
              '        <clip name="AnimIdle">',
              '          <FilledRect name="Body" transy="-36" width="36" height="72" color="0xFF2E6A3A"/>',
              '          <FilledRect name="Hump" transx="-10" transy="-66" width="18" height="14" color="0xFF2E6A3A"/>',
              '        </clip>',
              '        <clip name="AnimWalk"><FilledRect name="Body" transy="-36" width="36" height="72" '
              'color="0xFF3E8A4A"/></clip>']
    if specials:
        lines += ['        <Image name="AnimWash" Path="IMAGE_SPECIAL_IGOR_WASH" transy="-38"/>',
                  '        <Image name="AnimClean" Path="IMAGE_SPECIAL_IGOR_CLEAN" transy="-38"/>',
                  '        <Image name="AnimGetOut" Path="IMAGE_SPECIAL_IGOR_GETOUT" transy="-38"/>']
    lines.append('      </clip>')
    intruders = plan.get("intruders", {})
    if intruders:
        lines.append('      <!-- the intruders wait off the screen until their first visit, each only in the stages '
                     'of its group -->')
    if "granny" in intruders:
        lines += ['      <clip name="Granny" group="%s" transx="-80" transy="360">' % stage_mask(intruders["granny"]),
                  '        <clip name="AnimIdle"><Image name="Pose" Path="IMAGE_GRANNY_IDLE" transy="-40"/></clip>',
                  '        <clip name="AnimWalk"><Image name="Pose" Path="IMAGE_GRANNY_WALK" transy="-40"/></clip>',
                  '        <clip name="AnimHit"><Image name="Pose" Path="IMAGE_GRANNY_HIT" transy="-40"/></clip>',
                  '      </clip>']
    if "huckster" in intruders:
        lines += ['      <clip name="Huckster" group="%s" transx="-80" transy="600">'
                  % stage_mask(intruders["huckster"]),
                  '        <clip name="AnimIdle"><Image name="Pose" Path="IMAGE_HUCKSTER_IDLE" transy="-42"/></clip>',
                  '        <clip name="AnimWalk"><Image name="Pose" Path="IMAGE_HUCKSTER_WALK" transy="-42"/></clip>',
                  '      </clip>']
    lines.append('    </clip>')
    return lines


def elevator(floors):
    """The lift of record 0: its cabin (brown) with two places, and on each floor a hotel door that swings open
    (the cellar's lift has them too)."""
    lines = ['    <!-- the lift: its cabin with two places and a swinging hotel door on each floor -->',
             '    <clip name="ElevatorShaft00" transx="910" transy="0">', '      <clip name="Elevator">',
             '        <FilledRect name="Car" transy="-50" width="80" height="100" color="0xFFA0643C"/>',
             '        <clip name="Slot0" transx="-15"/>', '        <clip name="Slot1" transx="15"/>', '      </clip>']
    for index, y in enumerate(floors):
        lines += ['      <clip name="Floor%02d" transy="%d">' % (index, y), '        <clip name="Door">',
                  '          <Image name="Image" Path="IMAGE_DOOR_SWING" transy="-48"/>',
                  '          <Image name="Frame" Path="IMAGE_DOOR_FRAME" transy="-52"/>', '        </clip>',
                  '      </clip>']
    lines.append('    </clip>')
    return lines


HUD = '''    <!-- the HUD (points, goal, stars, the goblets and bars of the two goals, the watch, and the hearts and shop
         button of endless mode) and the end-of-shift sign, hidden until the last half second of the shift -->
    <clip name="HUD" transx="0" transy="700">
      <FilledRect name="Bar" width="1024" height="68" align="left" valign="top" color="0xE0181420"/>
      <clip name="NormalBackground">
        <text name="Goal" sText="HUD_GOAL" sFont="FONT_MEDIUM" transx="120" transy="34" width="200" height="30"
              align="center" valign="center" color="0xFFFFC800"/>
        <text name="StarsCount" sText="HUD_STARS" sFont="FONT_MEDIUM" transx="730" transy="34" width="120"
              height="30" align="center" valign="center" color="0xFFFFFFFF"/>
        <Image name="GoalGoblet" Path="IMAGE_HUD_GOAL_GOBLET" transx="530" transy="34"/>
        <Image name="ExpertGoalGoblet" Path="IMAGE_HUD_EXPERT_GOBLET" transx="530" transy="34"/>
        <Image name="Watch" Path="IMAGE_HUD_WATCH" transx="930" transy="34"/>
      </clip>
      <clip name="EndlessBackground" visible="false">
        <text name="Goal" sText="HUD_ENDLESS" sFont="FONT_MEDIUM" transx="120" transy="34" width="200" height="30"
              align="center" valign="center" color="0xFFFFC800"/>
      </clip>
      <text name="PointCount" sText="HUD_POINTS" sFont="FONT_TITLE" transx="420" transy="34" width="240" height="40"
            align="center" valign="center" color="0xFFFFFFFF"/>
      <!-- the bars are clips at their left edge, so that the scale the HUD sets grows them from there -->
      <clip name="GoalBar" transx="560" transy="20">
        <FilledRect name="Bar" width="100" height="10" align="left" color="0xFFFFC800"/>
      </clip>
      <clip name="ExpertGoalBar" transx="560" transy="44">
        <FilledRect name="Bar" width="100" height="10" align="left" color="0xFF00DAFF"/>
      </clip>
      <clip name="ShopHost" transx="900" transy="34"/>
      <clip name="Health" transx="300" transy="34">
        <clip name="Heart0" transx="-20"><FilledRect name="Icon" width="14" height="14" color="0xFFE02040"/></clip>
        <clip name="Heart1" transx="0"><FilledRect name="Icon" width="14" height="14" color="0xFFE02040"/></clip>
        <clip name="Heart2" transx="20"><FilledRect name="Icon" width="14" height="14" color="0xFFE02040"/></clip>
      </clip>
    </clip>'''

END_OF_SHIFT = '''    <clip name="EndOfShift" transx="400" transy="420" visible="false">
      <FilledRect name="Frame" width="424" height="84" color="0xFF000000"/>
      <FilledRect name="Board" width="420" height="80" color="0xFFFFC800"/>
      <text name="Text" sText="HUD_END_OF_SHIFT" sFont="FONT_TITLE" width="400" height="60" align="center"
            valign="center" color="0xFF201000"/>
    </clip>
    <clip name="PointEffects"/>
    <clip name="LargePointEffects"/>
    <clip name="LargeZoomPointEffects"/>
    <clip name="MovableEffects"/>'''

CHEST = '''    <!-- items, luggage, the chest and point texts: the chest the player carries (two slots in every variant, a bite
         played once), then the point-text layers over everything -->
    <clip name="Chest" transx="200" transy="660">
      <clip name="IdleRight">
        <FilledRect name="Box" width="48" height="20" color="0xFF6E4B28"/>
        <clip name="Slots"><clip name="Slot00" transx="-12" transy="-18"/><clip name="Slot01" transx="12" transy="-18"/></clip>
      </clip>
      <clip name="Move">
        <FilledRect name="Box" width="48" height="20" color="0xFF6E4B28" rotate="4"/>
        <clip name="Slots"><clip name="Slot00" transx="-12" transy="-18"/><clip name="Slot01" transx="12" transy="-18"/></clip>
      </clip>
      <clip name="Eat">
        <Image name="Bite" Path="IMAGE_CHEST_BITE"/>
        <clip name="Slots"><clip name="Slot00" transx="-12" transy="-18"/><clip name="Slot01" transx="12" transy="-18"/></clip>
      </clip>
    </clip>'''

SHOP_BUTTON = '''    <struct name="ShopButton" clip="HUD.ShopHost" normal="IMAGE_BUTTON_NORMAL" over="IMAGE_BUTTON_OVER"
            push="IMAGE_BUTTON_DOWN" disabled="IMAGE_BUTTON_DISABLED" text="HUD_SHOP" font="FONT_DEFAULT"
            color="0xFFFFFFFF" disabled_color="0xFF404040"/>'''

# The pieces of the later hotels that their upgrades show: record level clip, position, picture.
HOTEL_DECOR = {
    "Shoes": ((330, 660), ["IMAGE_UPGRADE_DECOR_SHOES0", "IMAGE_UPGRADE_DECOR_SHOES1", "IMAGE_UPGRADE_DECOR_SHOES2"]),
    "Lift": ((985, 160), ["IMAGE_UPGRADE_DECOR_LIFT0", "IMAGE_UPGRADE_DECOR_LIFT1"]),
    "Chest": ((420, 660), [None, "IMAGE_UPGRADE_DECOR_CHEST1"]),
    "Bell": ((120, 470), [None, "IMAGE_UPGRADE_DECOR_BELL1"]),
    "Sofa": ((570, 340), [None, "IMAGE_UPGRADE_DECOR_SOFA1"]),
    "Boots": ((160, 96), ["IMAGE_UPGRADE_DECOR_BOOTS0", "IMAGE_UPGRADE_DECOR_BOOTS1"]),
    "TipJar": ((520, 650), [None, "IMAGE_UPGRADE_DECOR_TIPJAR1"]),
    "CatFlap": ((640, 650), [None, "IMAGE_UPGRADE_DECOR_CATFLAP1"]),
}


def hotel_variables(level, plan):
    merged = {}
    lines = stage_records(level, plan)
    lines.append("    <!-- the characters, the lift and the upgrades the shop sells -->")
    lines += upgrade_records(plan, merged)
    lines += guest_records(plan, merged)
    lines += intruder_records(plan)
    lines.append("    <!-- the rooms: their colours and, for room 1, two beds; each room's drop area and level "
                 "button is its wall -->")
    for number in HOTEL_ROOMS:
        capacity = HOTEL_ROOMS[number][4]
        lines.append(struct("HotelRoom%02dCfg" % number,
                            {"Color": ROOM_COLOURS[number], "Capacity": capacity if capacity > 1 else None}))
    for number in HOTEL_ROOMS:
        lines.append('    <struct name="Room%02dDef" clip="Room%02dDrop" width="160" height="120" align="left" '
                     'valign="top"/>' % (number, number))
    lines.append("    <!-- the player's errands: the counters, the laundry and the trash can -->")
    for definition, clip, _, _, _ in HOTEL_COUNTERS:
        lines.append('    <struct name="%s" clip="%s" width="60" height="60"/>' % (definition, clip))
    lines += ['    <struct name="LaundryDef" clip="Laundry" width="90" height="100"/>',
              '    <struct name="TrashDef" clip="TrashCan" width="40" height="50"/>', SHOP_BUTTON,
              '    <struct name="ElevatorShaft00" Width="80" Height="480"/>']
    return lines


# Where the hotels hang their fan, chandelier and neon sign: beside the top floor and right of the lift.
DECOR = {1: ((100, 200), (965, 130), (965, 330)), 2: ((965, 330), (100, 150), (965, 120)),
         3: ((100, 250), (965, 130), (965, 330)), 4: ((965, 320), (100, 140), (960, 110))}


def hotel_root(level, plan):
    backdrops = ["0xFF2A1E3A", "0xFF1E2A3A", "0xFF2A1E30", "0xFF1E2A2A", "0xFF181420"]
    lines = ['  <root>',
             '    <FilledRect name="Backdrop" width="1024" height="768" align="left" valign="top" color="%s"/>'
             % backdrops[level], '    <!-- the moving decorations, behind everything else -->']
    for name, (x, y) in zip(("Fan", "Chandelier", "Neon"), DECOR[level]):
        lines.append('    <import id="Decor%s" name="%s" transx="%d" transy="%d"/>' % (name, name, x, y))
    for index, (y, x, width) in enumerate(((600, 0, 1024), (360, 0, 1024), (120, 200, 824))):
        lines += ['    <clip name="Floor%d" transx="%d" transy="%d">' % (index, x, y),
                  '      <FilledRect name="Boards" width="%d" height="24" align="left" valign="top" '
                  'color="0xFF5A3A22"/>' % width, '    </clip>']
    lines += ['    <clip name="Reception" transx="86" transy="560">',
              '      <FilledRect name="Desk" width="160" height="40" color="0xFF8A5A32"/>', '    </clip>',
              '    <!-- the rooms, behind the characters -->']
    for number, (floor, x, colour, stars, _) in HOTEL_ROOMS.items():
        lines += room_clip(number, x, FLOORS[floor], colour, stars)
    lines += ['    <!-- the luggage store above the reception desk: a slot for each arriving guest\'s luggage -->',
              '    <clip name="LuggageStore" transx="86" transy="516">']
    for index, x in enumerate(STORE_SLOTS):
        lines.append('      <Image name="Slot%02dMark" Path="IMAGE_LUGGAGE_SLOT" transx="%d"/>' % (index + 1, x - 86))
    for index, x in enumerate(STORE_SLOTS):
        lines.append('      <clip name="Slot%02d" transx="%d"/>' % (index + 1, x - 86))
    lines.append('    </clip>')
    floor, x = LAUNDRY
    lines += ['    <!-- the laundry counter (a washing machine) and the place where its washing sparkles -->',
              '    <clip name="Laundry" transx="%d" transy="%d">' % (x, FLOORS[floor] - 50),
              '      <Image name="Machine" Path="IMAGE_LAUNDRY_COUNTER"/>',
              '      <text name="Label" sText="HUD_LAUNDRY" sFont="FONT_DEFAULT" transy="-66" width="120" height="24" '
              'align="center"', '            valign="center" color="0xFFFFFFFF"/>', '    </clip>',
              '    <clip name="LaundryParticle" transx="%d" transy="%d"/>' % (x, FLOORS[floor] - 80),
              '    <clip name="Elevator00" transx="860" transy="360">',
              '      <FilledRect name="Shaft" width="100" height="480" color="0xFF404040"/>', '    </clip>',
              '    <!-- the counters and the trash can -->']
    floor, x = TRASH
    lines += ['    <clip name="TrashCan" transx="%d" transy="%d">' % (x, FLOORS[floor] - 25),
              '      <Image name="Picture" Path="IMAGE_TRASH_CAN"/>', '    </clip>']
    for _, clip, picture, floor, x in HOTEL_COUNTERS:
        lines += ['    <clip name="%s" transx="%d" transy="%d">' % (clip, x, FLOORS[floor] - 28),
                  '      <Image name="Picture" Path="%s"/>' % picture, '    </clip>']
    lines += ['    <!-- upgrades: the pieces of the hotel that the shop\'s upgrades show, each level a clip holding '
              'its picture -->', '    <clip name="Upgrades">']
    shown = set()
    for record in plan["upgrades"]:
        for _, body in record["levels"]:
            for piece in body.split(","):
                if piece.startswith("clip=Upgrades."):
                    shown.add(piece[len("clip=Upgrades."):].split(".")[0])
    for name, ((x, y), pictures) in HOTEL_DECOR.items():
        if name not in shown:
            continue
        lines.append('      <clip name="%s" transx="%d" transy="%d">' % (name, x, y))
        for index, picture in enumerate(pictures):
            if picture:
                lines.append('        <clip name="Level%d"><Image name="Picture" Path="%s"/></clip>' % (index, picture))
            else:
                lines.append('        <clip name="Level%d"/>' % index)
        lines.append('      </clip>')
    lines.append('    </clip>')
    igor_floor, igor_x = IGOR
    lines += characters(plan, igor=(igor_x, FLOORS[igor_floor]))
    lines += ['    <!-- check-in: a guest dragged from the reception to a room is drawn over everything else on this '
              'layer -->', '    <clip name="DraggedCustomer"/>']
    lines += hotel_graph(plan)
    lines += elevator(FLOORS)
    lines += ['    <!-- the player\'s errands: the queue icons over the characters -->', '    <clip name="RequestQueue"/>',
              CHEST, HUD]
    if plan.get("intruders", {}).get("huckster") is not None:
        lines.append('    <!-- the huckster\'s traps lie on their floor -->')
        for index in (0, 1):
            lines.append('    <clip name="Floor%02dTrap"/>' % index)
    lines += ['    <!-- the end-of-shift sign stands between the floors, left of the rooms -->', END_OF_SHIFT,
              '  </root>']
    return lines


def hotel_scene(level, plan):
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             '<!-- %s, hotel %d of the demo campaign (made by tools/make_levels.py from tools/demo_campaign.py; edit '
             'those,\n     not this file). Four rooms on two floors, the lift, the reception with its luggage '
             'store, the food,\n     the drinks and the laundry on the first floor, Igor\'s closet, the library and '
             'the shop counters on\n     the top floor. Every struct whose name ends in "Cfg" is a record of the '
             'level\'s configuration,\n     every struct whose name ends in "Def" a clickable place. -->'
             % (plan["name"], level + 1), '<scene>', '  <variables>']
    lines += hotel_variables(level, plan)
    lines.append('  </variables>')
    lines += library(plan)
    lines += hotel_root(level, plan)
    lines.append('</scene>')
    return "\n".join(lines) + "\n"


# ---- the cellar (the first hotel) ----

CELLAR_HEADER = '''<?xml version="1.0" encoding="utf-8"?>
<!-- The Cellar, hotel 1 of the demo campaign (made by tools/make_levels.py from tools/demo_campaign.py; edit those,
     not this file): a hotel of two floors with one elevator, a reception, rooms, the player and a helper. Its
     variables are the level's configuration records: every struct whose name ends in "Cfg" is read by the game's
     configuration, filed by the prefix of its name. Clips in group 1 show in stage 0 only, group 2 in stage 1 only.
     The hotel level takes its characters from "Characters", the player's start from the node "StartDef", its HUD
     from "HUD" and the end-of-shift sign from "EndOfShift"; every struct whose name ends in "Def" is a clickable
     place of the level (Room01Def is room 1, whose clip is "Room01"). The luggage store "LuggageStore" keeps its
     slots at the nodes "LuggageSlotNN", Igor waits at "IgorDef". -->
<scene>
  <variables>'''

CELLAR_VARIABLES = '''    <!-- room 1 is the big room, the only one the devil (a guest for two) fits in -->
    <struct name="HotelRoom01Cfg" Color="red" Capacity="2"/>
    <!-- the hotel level: room 1's clickable area, the size of its clip -->
    <struct name="Room01Def" clip="Room01Drop" width="160" height="120" align="left" valign="top"/>
    <!-- the hotel level: room 2 on the first floor, green as its record says -->
    <struct name="Room02Def" clip="Room02Drop" width="160" height="120" align="left" valign="top"/>
    <struct name="HotelRoom02Cfg" Color="green"/>
    <!-- the player's errands: the trash can on the ground floor, the food counter and the drinks bar upstairs -->
    <struct name="FoodDef" clip="FoodCounter" width="60" height="60"/>
    <struct name="DrinkDef" clip="DrinkBar" width="60" height="60"/>
    <struct name="TrashDef" clip="TrashCan" width="40" height="50"/>
    <!-- the gift counter on the top floor: a gift brightens an empty room with flowers, or pleases a guest asking
         for one -->
    <struct name="GiftDef" clip="GiftCounter" width="60" height="60"/>
    <!-- the counters of the later stages' guests, beside the gift counter: the devil's perfume, the wizard's
         potions and charms -->
    <struct name="CharmDef" clip="CharmCounter" width="60" height="60"/>
    <struct name="PerfumeDef" clip="PerfumeCounter" width="60" height="60"/>
    <struct name="PotionDef" clip="PotionCounter" width="60" height="60"/>
    <!-- the hotel level: the laundry counter on the ground floor, where the player washes what guests leave behind,
         and the upgrade shop's button of endless mode on the HUD -->
    <struct name="LaundryDef" clip="Laundry" width="90" height="100"/>
''' + SHOP_BUTTON + '''
    <!-- the tutorial's two buttons, placed and shown by the tutorial itself (hidden in the stages without one) -->
    <struct name="TutorialNextButton" clip="TutorialNextHost" normal="IMAGE_BUTTON_NORMAL" over="IMAGE_BUTTON_OVER"
            push="IMAGE_BUTTON_DOWN" text="TUTORIAL_NEXT" color="0xFFFFFFFF" visible="false"/>
    <struct name="TutorialSkipButton" clip="TutorialSkipHost" normal="IMAGE_BUTTON_NORMAL" over="IMAGE_BUTTON_OVER"
            push="IMAGE_BUTTON_DOWN" text="TUTORIAL_SKIP" color="0xFFFFFFFF" visible="false"/>'''

CELLAR_EXTRA_RECORDS = '''    <struct name="GrannyCfg" Speed="60" Floor="1" Trap="Bell" TrapDeployTime="4"/>
    <struct name="HucksterCfg" Speed="110"/>
    <struct name="VisitorAnnCfg" Template="Ann" Speed="90"/>
    <struct name="VisitorBenCfg" Speed="90"/>
    <!-- elevator and reception: the size of the elevator "ElevatorShaft00" -->
    <struct name="ElevatorShaft00" Width="80" Height="480"/>
    <!-- not records: no "Cfg" at the end of the variable's name, or of its "name" field -->
    <var name="LevelTitle" value="L#LEVEL_00_TITLE"/>
    <struct name="CharacterGhost" Speed="1"/>
    <!-- items: the points of request types that differ from 100 -->
    <struct name="RequestPoints" Food="150" Drink="120"/>
  </variables>'''

CELLAR_ITEMS_EXTRA = '''    <clip name="GuestLuggage">
      <clip name="Luggage">
        <clip name="Icon">
          <clip name="Normal">
            <Image name="Icon00" Path="IMAGE_SUITCASE"/>
            <Image name="Icon01" Path="IMAGE_SUITCASE" transx="30"/>
          </clip>
          <clip name="Highlight" visible="false">
            <Image name="Icon00" Path="IMAGE_SUITCASE" color="0xFFFFFF80"/>
            <Image name="Icon01" Path="IMAGE_SUITCASE" transx="30" color="0xFFFFFF80"/>
          </clip>
        </clip>
        <clip name="Items">
          <FilledRect name="Item00" width="28" height="22" color="0xFF8C5A32"/>
          <FilledRect name="Item01" width="24" height="20" color="0xFF6E4628"/>
        </clip>
        <clip name="Requests">
          <clip name="Item00"><FilledRect name="Request" width="20" height="16" color="0xFF8C5A32"/></clip>
        </clip>
      </clip>
    </clip>'''


def cellar_root_text():
    """The root of the cellar as the first demo level had it, read from the template file beside this script."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "levels", "cellar_root.xml"),
              encoding="utf-8") as template:
        return template.read().rstrip("\n")


CELLAR_UPGRADES = [
    C.upgrade("ClientVampireCfg", 5, [
        (90, "value=1.25,clip=Upgrades.Lounge.Level1,title=UPGRADE_LOUNGE_1,hint=UPGRADE_LOUNGE_1_HINT"),
        (180, "value=1.5,clip=Upgrades.Lounge.Level2,title=UPGRADE_LOUNGE_2,hint=UPGRADE_LOUNGE_2_HINT")],
        "guest speed", text="UPGRADE_BUTTON_LOUNGE"),
    C.upgrade("HotelRoom03Cfg", 7, [
        (-1, "clip=HotelRoom03.Plain,title=UPGRADE_ROOM_0,hint=UPGRADE_ROOM_0_HINT"),
        (120, "clip=HotelRoom03.Deluxe,value=20,title=UPGRADE_ROOM_1,hint=UPGRADE_ROOM_1_HINT")],
        "room", Color="blue", Capacity=2, Dependency="Player", Title="L#UPGRADE_ROOM", text="UPGRADE_BUTTON_ROOM"),
    C.upgrade("CatCfg", 6, [
        (60, "value=0.6,clip=Upgrades.CatFlap.Level1,title=UPGRADE_CATFLAP_1,hint=UPGRADE_CATFLAP_1_HINT")],
        "cat speed", Speed=140, Trap="Mousetrap", MinTime=25, MaxTime=40, text="UPGRADE_BUTTON_CATFLAP"),
    C.upgrade("ItemLampCfg", 8, [
        (30, "clip=Lamp.Level1,title=UPGRADE_LAMP_1,hint=UPGRADE_LAMP_1_HINT"),
        (60, "clip=Lamp.Level2,title=UPGRADE_LAMP_2,hint=UPGRADE_LAMP_2_HINT")],
        "decoration", HintAlign="left", X=300, Y=180, Title="L#ITEM_LAMP", text="UPGRADE_BUTTON_LAMP", glob=True),
    C.upgrade("ItemRugCfg", 8, [(45, "clip=Rug.Level1,value=2,title=UPGRADE_RUG_1,hint=UPGRADE_RUG_1_HINT")],
              "decoration", HintAlign="top", X=420, Y=560, text="UPGRADE_BUTTON_RUG"),
]


def cellar_scene(plan):
    plan = dict(plan, upgrades=plan["upgrades"] + CELLAR_UPGRADES)
    merged = {}
    lines = [CELLAR_HEADER]
    lines += stage_records(0, plan)
    lines.append("    <!-- the characters, the lift and the upgrades the shop sells -->")
    lines += upgrade_records(plan, merged)
    lines += guest_records(plan, merged)
    lines.append(CELLAR_VARIABLES)
    lines.append(CELLAR_EXTRA_RECORDS)
    lines += library(plan)[:-2]
    lines.append(CELLAR_ITEMS_EXTRA)
    lines += library(plan)[-2:]
    lines.append(cellar_root_text())
    lines.append('</scene>')
    return "\n".join(lines) + "\n"


# ---- the other files ----

def level_files():
    files = {}
    for level, plan in enumerate(C.LEVELS):
        path = "properties/level/Level_%02d.xml" % level
        files[path] = cellar_scene(plan) if plan["layout"] == "cellar" else hotel_scene(level, plan)
    return files


def replace_block(text, block, indent=""):
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        raise SystemExit("make_levels: the campaign markers are missing")
    return text[:start] + BEGIN + "\n" + block + indent + text[end:]


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def text_block():
    return "".join("<Row><Id>%s</Id><String>%s</String></Row>\n" % (key, escape(text)) for key, text in C.texts())


def briefing_block():
    lines = []
    for level, plan in enumerate(C.LEVELS):
        for number in range(len(plan["stages"])):
            lines.append('        <Image name="Level%02dStage%02d" Path="IMAGE_BRIEFING_LEVEL%02d_STAGE%02d" '
                         'visible="false"/>\n' % (level, number, level, number))
    return "".join(lines)


def music_block():
    lines = []
    for level in range(len(C.LEVELS)):
        lines += ['    <clip name="Level_%02d">\n' % level,
                  '      <clip name="MUSIC_%s" transx="2" transy="4"/>\n' % C.tune_id(level),
                  '      <clip name="MUSIC_LEVEL_SHIFT" transx="1" transy="2"/>\n', '    </clip>\n']
    return "".join(lines)


CUTSCENE_BUTTONS = '''  <variables>
    <struct name="PreviousButton" clip="Buttons.Previous" normal="IMAGE_BUTTON_NORMAL" over="IMAGE_BUTTON_OVER"
            push="IMAGE_BUTTON_DOWN" text="CUTSCENE_PREVIOUS" color="0xFFFFFFFF"/>
    <struct name="NextButton" clip="Buttons.Next" normal="IMAGE_BUTTON_NORMAL" over="IMAGE_BUTTON_OVER"
            push="IMAGE_BUTTON_DOWN" text="CUTSCENE_NEXT" color="0xFFFFFFFF"/>
    <struct name="SkipButton" clip="Buttons.Skip" normal="IMAGE_BUTTON_NORMAL" over="IMAGE_BUTTON_OVER"
            push="IMAGE_BUTTON_DOWN" text="CUTSCENE_SKIP" color="0xFFFFFFFF"/>
    <struct name="PlayButton" clip="Buttons.Play" normal="IMAGE_BUTTON_NORMAL" over="IMAGE_BUTTON_OVER"
            push="IMAGE_BUTTON_DOWN" text="%s" color="0xFFFFFFFF"/>
  </variables>'''


def cutscene(name, slides):
    after = name.startswith("Post")
    lines = ['<?xml version="1.0" encoding="utf-8"?>',
             '<!-- A cut-scene of the demo campaign (made by tools/make_levels.py): %d slide%s, each a picture and a '
             'caption\n     that fade in; the slide ends by itself after five seconds. -->'
             % (len(slides), "" if len(slides) == 1 else "s"), '<scene>',
             CUTSCENE_BUTTONS % ("CUTSCENE_CONTINUE" if after else "CUTSCENE_PLAY"), '  <root>',
             '    <Image name="Backdrop" Path="IMAGE_CUTSCENE_BACKDROP" align="left" valign="top"/>',
             '    <clip name="Slides">']
    for index, (picture, key, _) in enumerate(slides):
        lines += ['      <Animation name="Slide%d">' % index,
                  '        <clip name="PIVOT_Picture" transx="512" transy="300"><Image name="Picture" '
                  'Path="IMAGE_CUTSCENE_STAGE_%s"/></clip>' % picture,
                  '        <clip name="PIVOT_Caption0" transx="512" transy="510">',
                  '          <text name="Caption0" sText="%s" sFont="FONT_MEDIUM" align="center" valign="center" '
                  'width="900"' % key,
                  '                height="36" color="0xFFF0E6FF"/>', '        </clip>',
                  '        <Timelines Id="Slide%d">' % index, '          <Timeline Id="Picture">',
                  '            <KeyFrame><Time value="0"/><Opacity value="0"/><Scale x="0.9" y="0.9"/></KeyFrame>',
                  '            <KeyFrame><Time value="30"/><Opacity value="1"/><Scale x="1" y="1"/></KeyFrame>',
                  '          </Timeline>', '          <Timeline Id="Caption0">',
                  '            <KeyFrame><Time value="0"/><Opacity value="0"/></KeyFrame>',
                  '            <KeyFrame><Time value="30"/><Opacity value="0"/></KeyFrame>',
                  '            <KeyFrame><Time value="50"/><Opacity value="1"/></KeyFrame>', '          </Timeline>',
                  '          <NamedFrames>', '            <NamedFrame Name="finish" Time="300" Command="stop"/>',
                  '          </NamedFrames>', '        </Timelines>', '      </Animation>']
    lines += ['    </clip>', '    <clip name="Buttons">', '      <clip name="Previous" transx="120" transy="720"/>',
              '      <clip name="Next" transx="904" transy="720"/>', '      <clip name="Play" transx="904" transy="720"/>',
              '      <clip name="Skip" transx="904" transy="40"/>', '    </clip>', '  </root>', '</scene>']
    return "\n".join(lines) + "\n"


def all_files(data):
    files = level_files()
    for name, slides in C.CUTSCENES.items():
        files["properties/cutscene/%s.xml" % name] = cutscene(name, slides)
    for path, block, indent in (("properties/localized/Text.xml", text_block(), ""),
                                ("properties/menu/MenuBriefing.xml", briefing_block(), "        "),
                                ("properties/MusicSetList.xml", music_block(), "    ")):
        with open(os.path.join(data, path), encoding="utf-8") as current:
            files[path] = replace_block(current.read(), block, indent)
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--data", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "data"))
    parser.add_argument("--check", action="store_true", help="only compare; exit 1 when a file differs")
    args = parser.parse_args()
    stale = []
    for path, text in sorted(all_files(args.data).items()):
        full = os.path.join(args.data, path)
        try:
            with open(full, encoding="utf-8") as current:
                same = current.read() == text
        except OSError:
            same = False
        if same:
            continue
        stale.append(path)
        if not args.check:
            with open(full + ".tmp", "w", encoding="utf-8") as out:
                out.write(text)
            os.replace(full + ".tmp", full)
    if args.check:
        for path in stale:
            print("make_levels: %s is not what tools/make_levels.py makes; run it and commit the result" % path)
        print("%d passed, %d failed" % (0 if stale else 1, 1 if stale else 0))
        return 1 if stale else 0
    for path in stale:
        print("wrote %s" % path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
