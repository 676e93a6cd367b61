#!/usr/bin/python3
"""Checks that everything the demo game names exists: every text key of the layouts, levels, cut-scenes and of the
game's code is in a string table; every sound, music track, particle and picture id they name is declared in a
resource manifest (as a resource of that kind) and its file is there, also the sounds that buttons name by their
"click", "enter" and "leave" fields and the sound files of scene sound clips; every music set the game selects is in
the music set list, and every track of a set is declared. In each level scene every stage record names guest records
that exist, each guest's templates are clips of the library, each request kind a guest asks for has its item picture
(and, for the kinds a counter hands out, its counter with a way-finding node), guests that check out leave washing
for a laundry counter, and a cut-scene that a stage record names is there. And what a player must see of a level:
each guest wears a picture that takes its colour, no guest waiting at the reception stands in front of a slot of the
luggage store, and no upgrade shows its pieces over a counter, the laundry, the trash can or a room (the shop
previews them).

It also checks that the demo data uses every file format and feature of the engine where a player meets it: the
scenes the game shows (menu layouts, cut-scenes, levels and the templates they include) show TGA, JPEG, GIF and PNG
pictures, a picture with an alpha picture and one with a hit mask beside it, and the images of an atlas whose
texture is a DDS and a PVR; they play an AU sound, and a menu layout or cut-scene plays a sound clip from its key
frames; a menu layout and a level each show a rotator, a scaler and a waver that move; and Game.pak beside the
executable holds every file of data/ and every file the manifests declare.

    check_demo_data.py --source . --build build/test

--source is the repository (data/ and the code), --build the program folder the build lays out (the generated
manifests and files beside the executable). Prints what is missing and exits 1 when anything is.
"""

import argparse
import glob
import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree

CODE_FOLDERS = ["Game", "Common", "menus", "boarding", "app"]
# The music sets the game selects by name: the menus, the cut-scenes, the in-game menu, the boarding house, and one
# per level of the demo ("Level_NN").
LEVEL_SETS = ["Level_%02d" % level for level in range(5)]
# The functions whose first argument is a text key.
TEXT_CALLS = r"\b(?:GetText|GetTextOr|GetLocalizedText|SetChildTextKey|SetTextKey|LocalizedText)"
EXTENSIONS = {
    "Sound": [".ogg", ".wav", ".au"],
    "Music": ["", ".ogg", ".mp3"],
    "Image": ["", ".png", ".jpg", ".tga", ".gif", ".dds", ".pvr"],
    "Particle": [""],
    "Font": [""],
}
# The kind of resource an id must be declared as, by its prefix.
KIND_BY_PREFIX = {"SOUND": "Sound", "SND": "Sound", "MUSIC": "Music", "PARTICLE": "Particle", "IMAGE": "Image"}
# Button fields that name a sound to play (the button layout's "click", "enter" and "leave").
SOUND_FIELDS = ("click", "enter", "leave")
# The counters ("...Def" level buttons) and the request kind each hands out; a guest asking for one of these kinds
# needs its counter in the level.
COUNTER_KINDS = {"Potion": "PotionDef", "Drink": "DrinkDef", "Food": "FoodDef", "Book": "BookDef", "Gift": "GiftDef",
                 "Perfume": "PerfumeDef", "Charm": "CharmDef"}
# Request kinds whose request bubble and carried item show the clip "Items.<kind>" of the level's library.
ITEM_KINDS = set(COUNTER_KINDS) | {"Cash", "Laundry"}
REQUEST_KINDS = ["Luggage", "Potion", "Drink", "Food", "Book", "Cash", "Gift", "Perfume", "Charm", "Laundry",
                 "LaundrySpecial", "Reception", "Trap", "IgorMess", "IgorPool", "Cat", "Granny", "GrannyAnnoy", "WakeUp",
                 "Rocko", "RockoAnnoy", "DevilAnnoy", "Yeti", "Flasher", "Sleepwalk"]
RESOURCE_ID = r"\b((?:SOUND|SND|MUSIC|PARTICLE|IMAGE)_[A-Z0-9_]+)\b"


def string_table_keys(folder, twice):
    keys = set()
    for path in glob.glob(os.path.join(folder, "properties", "localized", "*.xml")):
        root = ElementTree.parse(path).getroot()
        for row in root.iter():
            if row.tag.split("}")[-1] != "Row":
                continue
            identifier = row.find("Id")
            if identifier is not None and identifier.text:
                if identifier.text.strip() in keys:
                    twice.add(identifier.text.strip())
                keys.add(identifier.text.strip())
                continue
            # The spreadsheet layout: the first cell's data is the key.
            for element in row.iter():
                if element.tag.split("}")[-1] == "Data" and element.text:
                    keys.add(element.text.strip())
                    break
    return keys


def manifests(folder, twice, cels=None):
    """id -> (kind, file path without extension or with it) of every resource the manifests declare; ids declared
    more than once are added to `twice` (the resource manager stops reading a manifest at the second one). `cels`,
    when given, gets each id's columns and rows of cels."""
    declared = {}
    for path in glob.glob(os.path.join(folder, "properties", "ResourceManifest*.xml")):
        root = ElementTree.parse(path).getroot()
        for group in root:
            base, prefix = "", ""
            for entry in group:
                if entry.tag == "SetDefaults":
                    base, prefix = entry.get("path", ""), entry.get("idprefix", "")
                    continue
                if entry.get("id") is None:
                    continue
                name = prefix + entry.get("id")
                if name in declared:
                    twice.add(name)
                declared[name] = (entry.tag, os.path.join(folder, base, entry.get("path", "")))
                if cels is not None:
                    cels[name] = (int(entry.get("cols") or 1), int(entry.get("rows") or 1))
    return declared


def data_files(source, build):
    """Every XML file of the demo data, read from the repository's data folder."""
    files = sorted(glob.glob(os.path.join(source, "data", "properties", "**", "*.xml"), recursive=True))
    # The string tables are what is checked against; the engine's own demo scenes under scenes/ are no part of
    # the game.
    return [path for path in files if not re.search(r"[/\\](localized|scenes)[/\\]", path)]


def named_in_data(paths, literals, sounds):
    texts, resources = {}, {}

    def note(table, name, where):
        table.setdefault(name, set()).add(os.path.basename(where))

    for path in paths:
        # Read as text: the engine's reader takes files that a strict XML parser refuses (a repeated attribute).
        with open(path, encoding="utf-8", errors="replace") as scene:
            text = re.sub(r"<!--.*?-->", "", scene.read(), flags=re.S)
        for element in re.findall(r"<[A-Za-z][^>]*>", text):
            for attribute, value in re.findall(r"([A-Za-z_][A-Za-z0-9_]*)=\"([^\"]*)\"", element):
                if not value:
                    continue
                for key in re.findall(r"L#([A-Za-z0-9_]+)", value):
                    note(texts, key, path)
                for key in re.findall(r"(?:title|hint)=([A-Za-z0-9_]+)", value):
                    note(texts, key, path)
                if attribute in ("sText", "text") and not value.startswith(("#", "L#")):
                    # A text that is no key (spaces, small letters) is shown as it stands: noted, not a fault.
                    note(texts if re.fullmatch(r"[A-Z][A-Z0-9_]*", value) else literals, value, path)
                for resource in re.findall(RESOURCE_ID, value):
                    note(resources, resource, path)
                if attribute in SOUND_FIELDS and re.fullmatch(r"[A-Za-z0-9_]+", value):
                    note(sounds, value, path)
    return texts, resources


def named_in_code(source):
    texts, resources = {}, {}
    for folder in CODE_FOLDERS:
        for path in glob.glob(os.path.join(source, folder, "*.cpp")) + glob.glob(os.path.join(source, folder, "*.h")):
            with open(path, encoding="utf-8", errors="replace") as code:
                text = code.read()
            for key in re.findall(TEXT_CALLS + r"\(\s*\"([A-Z][A-Z0-9_]+)\"", text):
                texts.setdefault(key, set()).add(os.path.basename(path))
            # Keys kept in tables of the code (the point texts' "COMMON_..._POINTS"), less those the application
            # adds to the texts itself.
            own = set(re.findall(r"AddLocalizedText\(\s*\"([A-Z0-9_]+)\"", text))
            for key in re.findall(r"\"(COMMON_[A-Z0-9_]+)\"", text):
                if key not in own:
                    texts.setdefault(key, set()).add(os.path.basename(path))
            for resource in re.findall(r"\"((?:SOUND|SND|PARTICLE)_[A-Z0-9_]+)\"", text):
                resources.setdefault(resource, set()).add(os.path.basename(path))
    return texts, resources


def file_present(kind, path):
    return any(os.path.isfile(path + extension) for extension in EXTENSIONS.get(kind, [""]))


def music_sets(source):
    root = ElementTree.parse(os.path.join(source, "data", "properties", "MusicSetList.xml")).getroot()
    sets = {}
    for scene_root in root.iter("root"):
        for clip in scene_root:
            tracks = [child.get("name") for child in clip
                      if child.get("name") not in ("InOrder", "NoFade", "MakePause")]
            sets[clip.get("name")] = tracks
    return sets


def music_sets_selected(source):
    selected = set(LEVEL_SETS)
    for folder in CODE_FOLDERS:
        for path in glob.glob(os.path.join(source, folder, "*.cpp")):
            with open(path, encoding="utf-8", errors="replace") as code:
                selected.update(re.findall(r"SelectMusicSet\(\s*\"([A-Za-z0-9_]+)\"", code.read()))
    return selected


def scene_sound_files(paths, source, build):
    """Problems of the sound clips of scenes ("SoundXAudio" with its "path", and a key frame's "File"): the file,
    by name + ".ogg", ".wav" or ".au", lies in the data or in the generated data."""
    problems = []
    for path in paths:
        root = ElementTree.parse(path).getroot()
        names = [element.get("path") for element in root.iter("SoundXAudio")]
        names += [element.get("value") for element in root.iter("File")]
        for name in names:
            if not name or name == "null":
                continue
            relative = name.replace("\\", "/")
            if not any(file_present("Sound", os.path.join(folder, relative)) for folder in (os.path.join(source, "data"), build)):
                problems.append("sound file %s (named in %s) is missing" % (name, os.path.basename(path)))
    return problems


def request_kinds(requests):
    """The request kinds of a guest record's "Requests" text: pairs of a delay and a kind (with a factor in
    parentheses)."""
    items = [item.strip() for item in requests.split(",")] if requests else []
    return [item.split("(")[0] for item in items[1::2]]


def level_problems(path, source):
    """What one level scene names but lacks: guest records, templates, item pictures, counters, the laundry and
    cut-scenes."""
    name = os.path.basename(path)
    root = ElementTree.parse(path).getroot()
    records = {}
    for variable in root.iter("struct"):
        if variable.get("name"):
            records[variable.get("name")] = variable
    library = root.find("library")
    templates = {clip.get("name") for clip in library} if library is not None else set()
    items = set()
    if library is not None:
        for clip in library:
            if clip.get("name") == "Items":
                items = {child.get("name") for child in clip}
    node_ids = {node.get("id") for node in root.iter("node") if node.get("id")}
    problems = []
    guests = set()
    for key, record in sorted(records.items()):
        if not re.fullmatch(r"Level\d\dCfg", key):
            continue
        schedule = [item.strip() for item in (record.get("Customers") or "").split(",")]
        for guest in schedule[1::2]:
            # A number in parentheses is the reception the guest comes to; its waiting places are nodes.
            desk = re.search(r"\((\d+)\)$", guest)
            if desk and "Reception%02dSlot01" % int(desk.group(1)) not in node_ids:
                problems.append("%s: stage record %s sends %s to reception %s, which the level does not have" %
                                (name, key, guest, desk.group(1)))
            guest = guest.split("(")[0]
            guests.add(guest)
            if guest + "Cfg" not in records:
                problems.append("%s: stage record %s names the guest %s, which has no record %sCfg" %
                                (name, key, guest, guest))
        cutscene = record.get("Cutscene")
        if cutscene and not os.path.isfile(os.path.join(source, "data", "properties", "cutscene", cutscene + ".xml")):
            problems.append("%s: stage record %s names the cut-scene %s, which is not in properties/cutscene" %
                            (name, key, cutscene))
    for guest in sorted(guests):
        record = records.get(guest + "Cfg")
        if record is None:
            continue
        for field in ("Template", "CatTemplate"):
            template = record.get(field)
            if template and template not in templates:
                problems.append("%s: guest %s has the %s %s, which is no clip of the library" %
                                (name, guest, field, template))
        rooms = [records.get("HotelRoom%sCfg" % key[4:6]) for key in records if re.fullmatch(r"Room\d\dDef", key)]
        capacity = max([int(room.get("Capacity") or 1) if room is not None else 1 for room in rooms] or [0])
        if int(record.get("Occupancy") or 1) > capacity:
            problems.append("%s: guest %s needs a room for %s, but no room of the level takes more than %d" %
                            (name, guest, record.get("Occupancy"), capacity))
        if not record.get("Speed"):
            problems.append("%s: guest %s has no Speed and would walk one unit a second" % (name, guest))
        kinds = request_kinds(record.get("Requests"))
        for kind in kinds:
            if kind not in REQUEST_KINDS:
                problems.append("%s: guest %s asks for %s, which is no request kind" % (name, guest, kind))
            if kind == "Luggage":
                problems.append("%s: guest %s lists Luggage among its requests; a guest asks for its own suitcases "
                                "by itself, and a listed one has none to fetch" % (name, guest))
            if kind in ITEM_KINDS and kind not in items:
                problems.append("%s: guest %s asks for %s, but the library has no clip Items.%s" %
                                (name, guest, kind, kind))
            counter = COUNTER_KINDS.get(kind)
            if counter and (counter not in records or counter not in node_ids):
                problems.append("%s: guest %s asks for %s, but the level has no counter %s with its node" %
                                (name, guest, kind, counter))
    # A guest is picked up at the reception by the pixels of its picture: each pose a guest shows needs one.
    for guest in sorted(guests):
        record = records.get(guest + "Cfg")
        template = record.get("Template") if record is not None else None
        clip = next((c for c in library if c.get("name") == template), None) if library is not None else None
        if clip is None:
            continue
        for pose in ("AnimIdle", "AnimWalk"):
            child = next((c for c in clip if c.get("name") == pose), None)
            if child is None or child.find(".//Image") is None:
                problems.append("%s: the guest template %s has no picture in its pose %s" % (name, template, pose))
    # A room's definition node tells the room's floor by its name ("Floor" and two digits).
    for node in root.iter("node"):
        if re.fullmatch(r"Room\d\dDef", node.get("id") or "") and not re.match(r"Floor\d\d", node.get("name") or ""):
            problems.append("%s: the node %s of %s names no floor" % (name, node.get("name"), node.get("id")))
    # Every guest that checks out leaves washing in its room, which only a laundry counter takes.
    if guests and ("LaundryDef" not in records or "LaundryDef" not in node_ids or "Laundry" not in items):
        problems.append("%s: its guests leave washing at check-out, but it has no laundry (LaundryDef with its node "
                        "and the clip Items.Laundry)" % name)
    return problems


def string_table_texts(folder):
    """The English text of every key of the string tables (rows with an Id and a String)."""
    texts = {}
    for path in glob.glob(os.path.join(folder, "properties", "localized", "*.xml")):
        for row in ElementTree.parse(path).getroot().iter("Row"):
            key, text = row.find("Id"), row.find("String")
            if key is not None and key.text and text is not None:
                texts[key.text.strip()] = text.text or ""
    return texts


def bit_mask(text):
    """A variant mask written as a bit string, last character bit 0 (blanks and "-" skipped); every bit when the
    text is missing or no bit string, as the game reads it."""
    digits = [c for c in (text or "") if c not in " -"]
    if not digits or len(digits) > 32 or any(c not in "01" for c in digits):
        return 0xFFFFFFFF
    return int("".join(digits), 2)


# The campaign's road: the stages of the five levels in the order the map opens them (stage 10 of each level is its
# endless shift, which the road does not pass).
LEVEL_COUNT, STAGE_COUNT, ENDLESS_STAGE = 5, 10, 10
GUEST_KINDS = ["Vampire", "Zombie", "Devil", "Wizard", "Werewolf", "Invisible", "Dracula", "Headless",
               "Frankenstein", "Scientist"]
# What a briefing must say when something is new: a pattern (lower case) of its text.
GUEST_WORDS = {kind: kind.lower() for kind in GUEST_KINDS}
REQUEST_WORDS = {
    "Luggage": r"suitcase|luggage", "Potion": r"potion", "Drink": r"drink", "Food": r"food", "Book": r"book",
    "Cash": r"bill|pays", "Gift": r"gift", "Perfume": r"perfume", "Charm": r"charm", "Laundry": r"washing|laundry",
    "LaundrySpecial": r"special washing", "Reception": r"reception", "Trap": r"trap", "IgorMess": r"mess",
    "IgorPool": r"pool|flood", "Cat": r"\bcat\b", "Granny": r"granny", "GrannyAnnoy": r"neighbour",
    "WakeUp": r"wake-up|wake up", "Rocko": r"howl", "RockoAnnoy": r"neighbour|noise", "DevilAnnoy": r"neighbour",
    "Yeti": r"comb", "Flasher": r"flash", "Sleepwalk": r"sleepwalk"}
INTRUDER_WORDS = {"granny": r"granny", "huckster": r"huckster", "cat": r"\bcat\b"}
IGOR_WORDS = {"cleans a mess": r"igor.*clean", "washes a pool": r"igor.*wash|wash.*igor",
              "sends the granny away": r"igor.*send|igor.*away", "takes a trap away": r"igor.*(take|remove)"}
UPGRADE_WORDS = {"porter speed": r"shoes", "Igor speed": r"boots", "lift speed": r"elevator|lift",
                 "guest speed": r"lounge", "cat speed": r"cat flap", "chest": r"chest", "room": r"room|suite",
                 "reception patience": r"reception", "floor patience": r"floor", "tip": r"\btip",
                 "decoration": r"decoration|lamp|rug"}


def upgrade_kind(key, values, clips):
    """What an upgrade record does, from its key in the upgrade map and the value set and clips of its levels."""
    longest = max(values, key=len) if values else []
    if key == "Player":
        return "porter speed"
    if key == "Igor":
        return "Igor speed"
    if key == "Cat":
        return "cat speed"
    if key.startswith("Client") and any(v and v[0] != 1 for v in values):
        return "guest speed"
    if key.startswith("Elevator"):
        return "lift speed"
    if key == "Chest":
        return "chest"
    if key.startswith("HotelRoom"):
        return "room"
    if len(longest) >= 4 and longest[3] > 0:
        return "tip"
    if len(longest) >= 3 and longest[2] > 0:
        return "floor patience"
    if len(longest) >= 2 and longest[1] > 0:
        return "reception patience"
    return "decoration" if any(clips) else None


class Level:
    """One level scene as the campaign check reads it."""

    def __init__(self, path):
        self.path = path
        self.name = os.path.basename(path)
        root = ElementTree.parse(path).getroot()
        self.records = {v.get("name"): v for v in root.find("variables") if v.get("name")}
        library = root.find("library")
        self.library = {clip.get("name"): clip for clip in library} if library is not None else {}
        self.root = root.find("root")
        self.nodes = list(root.iter("node"))
        self.ids = {}
        for node in self.nodes:
            self.ids.setdefault(node.get("id"), []).append(node)
        self.node_by_name = {node.get("name"): node for node in self.nodes}
        # Floor of each room (its definition node's name), rooms per floor.
        self.room_floor = {}
        for key in self.records:
            if re.fullmatch(r"Room\d\dDef", key) and key in self.ids:
                name = self.ids[key][0].get("name") or ""
                if re.match(r"Floor\d\d", name):
                    self.room_floor[key[4:6]] = int(name[5:7])
        self.rooms_on_floor = {}
        for floor in self.room_floor.values():
            self.rooms_on_floor[floor] = self.rooms_on_floor.get(floor, 0) + 1
        characters = self.root.find("clip[@name='Characters']") if self.root is not None else None
        self.characters = list(characters) if characters is not None else []

    def child(self, path):
        """The clip at a dotted path below the root, or None."""
        clip = self.root
        for part in path.split("."):
            clip = next((c for c in clip if c.get("name") == part), None) if clip is not None else None
        return clip

    def stage_record(self, stage):
        return self.records.get("Level%02dCfg" % stage)

    def guests_of(self, stage):
        record = self.stage_record(stage)
        schedule = [item.strip() for item in (record.get("Customers") or "").split(",")] if record is not None else []
        return [name.split("(")[0] for name in schedule[1::2]]

    def intruder_in(self, prefix, stage):
        return any((clip.get("name") or "").startswith(prefix) and bit_mask(clip.get("group")) & (1 << stage)
                   for clip in self.characters)

    def upgrades(self):
        """(map key, record, [value lists per level], [clip lists per level], [masks per level]) of every record
        with upgrade levels."""
        result = []
        for name, record in self.records.items():
            text = record.get("GlobalUpgrades") or record.get("Upgrades")
            if not text or not name.endswith("Cfg"):
                continue
            key = name[:-3]
            for prefix in ("Character", "Item"):
                if key.startswith(prefix):
                    key = key[len(prefix):]
            values, clips, masks = [], [], []
            for body in re.findall(r"\(([^)]*)\)", text):
                pieces = [piece.strip().split("=", 1) for piece in body.split(",") if "=" in piece]
                values.append([float(v) for k, v in pieces if k.strip() == "value"])
                clips.append([v for k, v in pieces if k.strip() == "clip"])
                masks.append(bit_mask(next((v for k, v in pieces if k.strip() == "group"), None)))
            result.append((key, record, values, clips, masks))
        return result


def road_of_stage(level, stage):
    """What the player meets in one stage: guest kinds, request kinds, intruders, Igor's jobs and the upgrade kinds
    the shop offers, each as a set."""
    found = {"guest": set(), "request": set(), "intruder": set(), "igor": set(), "upgrade": set()}
    shared_floor = any(count >= 2 for count in level.rooms_on_floor.values())
    has_igor = any(clip.get("name") == "Igor" for clip in level.characters)
    for name in level.guests_of(stage):
        record = level.records.get(name + "Cfg")
        if record is None:
            continue
        tag = record.get("Tag") or ""
        if tag in GUEST_KINDS:
            found["guest"].add(tag)
        kinds = set(request_kinds(record.get("Requests")))
        found["request"].update(kinds & set(REQUEST_KINDS))
        found["request"].add("Reception")
        template = level.library.get(record.get("Template"))
        luggage = template.find("clip[@name='Luggage']/clip[@name='Items']") if template is not None else None
        if luggage is not None and len(luggage):
            found["request"].add("Luggage")
        if "LaundryDef" in level.records:
            found["request"].add("Laundry")
        if shared_floor and tag == "Devil":
            found["request"].add("DevilAnnoy")
        if shared_floor and tag == "Werewolf" and "Rocko" in kinds:
            found["request"].add("RockoAnnoy")
        if shared_floor and tag == "Invisible":
            found["request"].add("Flasher")
        if "Cat" in kinds and record.get("CatTemplate") in level.library and "CatCfg" in level.records:
            found["intruder"].add("cat")
        if has_igor and "IgorMess" in kinds:
            found["igor"].add("cleans a mess")
        if has_igor and "IgorPool" in kinds:
            found["igor"].add("washes a pool")
    if level.intruder_in("Granny", stage) and "GrannyCfg" in level.records:
        floor = int(level.records["GrannyCfg"].get("Floor") or 0)
        ends = [n for n in level.ids.get("Offscreen", []) if (n.get("name") or "").startswith("Floor%02d" % floor)]
        rooms = level.rooms_on_floor.get(floor, 0)
        if len(ends) >= 2 and rooms:
            found["intruder"].add("granny")
            found["request"].add("Granny")
            if has_igor:
                found["igor"].add("sends the granny away")
            if rooms >= 2:
                found["request"].add("GrannyAnnoy")
    if level.intruder_in("Huckster", stage) and "HucksterCfg" in level.records:
        trap = level.records["HucksterCfg"].get("Trap")
        if trap in level.library and level.ids.get("Entrance") and level.ids.get("Trap"):
            found["intruder"].add("huckster")
            found["request"].add("Trap")
            if has_igor:
                found["igor"].add("takes a trap away")
    upgrades = {key: (values, clips, masks, record) for key, record, values, clips, masks in level.upgrades()}

    def available(key, seen=()):
        values, clips, masks, record = upgrades[key]
        dependency = record.get("Dependency")
        if dependency and (dependency not in upgrades or dependency in seen or
                           not available(dependency, seen + (key,))):
            return False
        return all(mask & (1 << stage) for mask in masks) and all(level.child(clip) is not None
                                                                  for level_clips in clips for clip in level_clips)
    # The shop opens once there are points to spend: never before the first stage's shift.
    for key, (values, clips, masks, record) in upgrades.items():
        kind = upgrade_kind(key, values, clips)
        if kind and available(key):
            found["upgrade"].add(kind)
    return found


def manifest_groups(folder):
    groups = set()
    for path in glob.glob(os.path.join(folder, "properties", "ResourceManifest*.xml")):
        groups.update(group.get("id") for group in ElementTree.parse(path).getroot())
    return groups


def campaign_problems(source, build):
    """The campaign's checks: the map offers exactly the levels and stages that exist; every level has its ten stage
    records and its endless one, a HUD, a shop button, its own briefing texts and stage pictures and its own music;
    the cut-scenes the story needs are there; and along the road every guest kind, request kind, intruder, job of
    Igor's and upgrade kind appears, its first stage's briefing naming it."""
    data = os.path.join(source, "data", "properties")
    problems = []
    menu = ElementTree.parse(os.path.join(data, "menu", "MenuSelectLevel.xml")).getroot()
    buttons = {v.get("name") for v in menu.find("variables")}
    map_levels = [k for k in range(LEVEL_COUNT) if "Level%02dButton" % k in buttons]
    map_stages = [s for s in range(STAGE_COUNT) if "Stage%02dButton" % s in buttons]
    files = sorted(glob.glob(os.path.join(data, "level", "Level_*.xml")))
    present = {int(re.search(r"Level_(\d+)\.xml$", f).group(1)) for f in files if re.search(r"Level_\d+\.xml$", f)}
    for k in map_levels:
        if k not in present:
            problems.append("the map offers level %d, whose scene Level_%02d.xml is missing" % (k + 1, k))
    for k in sorted(present - set(map_levels)):
        problems.append("Level_%02d.xml is a level the map does not offer" % k)
    texts = string_table_texts(os.path.join(source, "data"))
    briefing = ElementTree.parse(os.path.join(data, "menu", "MenuBriefing.xml")).getroot()
    pictures = {clip.get("name") for clip in briefing.iter() if re.fullmatch(r"Level\d\dStage\d\d", clip.get("name") or "")}
    sets = music_sets(source)
    groups = manifest_groups(build)
    briefings_used = {}
    levels = {}
    for k in map_levels:
        path = os.path.join(data, "level", "Level_%02d.xml" % k)
        if not os.path.exists(path):
            continue
        level = levels[k] = Level(path)
        if "Level_%02d" % k not in groups:
            problems.append("no resource manifest declares the group Level_%02d, which the game screen of level %d "
                            "loads" % (k, k + 1))
        for stage in map_stages + [ENDLESS_STAGE]:
            record = level.stage_record(stage)
            what = "the endless record Level10Cfg" if stage == ENDLESS_STAGE else "stage %d's record Level%02dCfg" % (
                stage + 1, stage)
            if record is None:
                problems.append("%s: %s is missing" % (level.name, what))
                continue
            goal, expert = float(record.get("GoalPoints") or 5000), float(record.get("ExpertPoints") or 7000)
            if not 0 < goal < expert:
                problems.append("%s: %s has the goals %g and %g; the expert goal must lie above the goal" %
                                (level.name, what, goal, expert))
            time = float(record.get("Time") or 180)
            schedule = [item.strip() for item in (record.get("Customers") or "").split(",")]
            late = [t for t in schedule[0::2] if t and float(t) >= time]
            if late and stage != ENDLESS_STAGE:
                problems.append("%s: %s lets guests arrive at %s s, after its shift of %g s ends" %
                                (level.name, what, ", ".join(late), time))
            for field in ("BriefingText", "WinText", "LoseText"):
                key = (record.get(field) or "")[2:] if (record.get(field) or "").startswith("L#") else ""
                if not key or not texts.get(key, "").strip():
                    problems.append("%s: %s has no %s in the string tables" % (level.name, what, field))
                elif field == "BriefingText":
                    if key in briefings_used:
                        problems.append("%s: %s shares its briefing %s with %s" % (level.name, what, key,
                                                                                  briefings_used[key]))
                    briefings_used[key] = "%s %s" % (level.name, what)
            if stage != ENDLESS_STAGE and "Level%02dStage%02d" % (k, stage) not in pictures:
                problems.append("MenuBriefing.xml has no stage picture Level%02dStage%02d for %s" % (k, stage, what))
        extra = sorted(s for s in range(STAGE_COUNT) if level.stage_record(s) is not None and s not in map_stages)
        for stage in extra:
            problems.append("%s: stage %d has a record the map does not offer" % (level.name, stage + 1))
        for path in ("HUD.PointCount", "HUD.NormalBackground.Goal", "HUD.NormalBackground.StarsCount",
                     "HUD.NormalBackground.Watch", "HUD.GoalBar", "HUD.ExpertGoalBar", "HUD.EndlessBackground.Goal",
                     "HUD.Health", "EndOfShift"):
            if level.child(path) is None:
                problems.append("%s: the HUD has no %s" % (level.name, path))
        if "ShopButton" not in level.records:
            problems.append("%s: the HUD has no ShopButton for the endless shift's shop" % level.name)
        tracks = sets.get("Level_%02d" % k, [])
        others = {track for name, own in sets.items() if name != "Level_%02d" % k and name.startswith("Level_")
                  for track in own}
        if not [track for track in tracks if track not in others]:
            problems.append("music set Level_%02d has no tune of its own" % k)
    # The story's cut-scenes: one before each level's first stage, one after each level's last; after the very last
    # stage it leads to the credits.
    for k in map_levels:
        for name in ("Cutscene_%02d_00" % k, "PostCutscene_%02d_%02d" % (k, map_stages[-1] if map_stages else 9)):
            if not os.path.isfile(os.path.join(data, "cutscene", name + ".xml")):
                problems.append("properties/cutscene/%s.xml is missing: the story needs it" % name)
    for path in glob.glob(os.path.join(data, "cutscene", "*.xml")):
        found = re.fullmatch(r"(?:Post)?Cutscene_(\d\d)_(\d\d)\.xml", os.path.basename(path))
        if found and (int(found.group(1)) not in map_levels or int(found.group(2)) not in map_stages):
            problems.append("%s belongs to no stage of the map" % os.path.basename(path))
    # The shop stacks the buttons of the upgrades its layout names; any other button stays where the dialog made it,
    # out of the column.
    shop = ElementTree.parse(os.path.join(data, "menu", "MenuUpgradeDialog.xml")).getroot()
    layout = next((v for v in shop.iter("struct") if v.get("name") == "ButtonsLayout"), None)
    stacked = {name.strip() for item in (layout.get("items") or "").split(";") if layout is not None
               for key, _, names in [item.partition("=")] if key.strip() == "item" for name in names.split(",")}
    for k, level in sorted(levels.items()):
        for key, record, values, clips, masks in level.upgrades():
            if values and key not in stacked:
                problems.append("%s: the shop's ButtonsLayout does not name the upgrade %s" % (level.name, key))
    # A guest whose floor a trap blocks asks for the trap once per wish; the granny's chat and a flasher's show start
    # a new wish, so with either about a guest asks twice and keeps asking after the trap is gone.
    for k, level in sorted(levels.items()):
        for stage in map_stages + [ENDLESS_STAGE]:
            road = road_of_stage(level, stage)
            if "huckster" in road["intruder"]:
                others = [what for what, found in (("the granny", "granny" in road["intruder"]),
                                                   ("a flasher", "Flasher" in road["request"])) if found]
                if others:
                    problems.append("%s: the huckster comes in stage %d with %s, whose visits leave guests asking "
                                    "for traps that are gone" % (level.name, stage + 1, " and ".join(others)))
    # The road.
    first = {}
    for k in map_levels:
        for stage in map_stages:
            if k not in levels:
                continue
            record = levels[k].stage_record(stage)
            key = (record.get("BriefingText") or "")[2:] if record is not None else ""
            brief = texts.get(key, "").lower()
            where = "stage %d (level %d, stage %d)" % (k * 10 + stage + 1, k + 1, stage + 1)
            for group, items in road_of_stage(levels[k], stage).items():
                for item in sorted(items):
                    if (group, item) in first:
                        continue
                    first[(group, item)] = where
                    words = {"guest": GUEST_WORDS, "request": REQUEST_WORDS, "intruder": INTRUDER_WORDS,
                             "igor": IGOR_WORDS, "upgrade": UPGRADE_WORDS}[group].get(item)
                    if group == "upgrade" and k == 0 and stage == 0:
                        problems.append("the %s upgrade is in the shop from the first stage, where the shop never "
                                        "opens" % item)
                    elif words and not re.search(words, brief):
                        problems.append("%s %s first appears in %s, whose briefing does not mention it" %
                                        ({"guest": "guest kind", "request": "request kind", "intruder": "intruder",
                                          "igor": "Igor's job", "upgrade": "upgrade kind"}[group], item, where))
    wanted = ([("guest", kind) for kind in GUEST_KINDS] + [("request", kind) for kind in REQUEST_KINDS] +
              [("intruder", name) for name in INTRUDER_WORDS] + [("igor", job) for job in IGOR_WORDS] +
              [("upgrade", kind) for kind in UPGRADE_WORDS])
    for group, item in wanted:
        if (group, item) not in first:
            problems.append("%s %s appears in no stage of the road" %
                            ({"guest": "guest kind", "request": "request kind", "intruder": "intruder",
                              "igor": "Igor's job", "upgrade": "upgrade kind"}[group], item))
    return problems


# ---- every format and feature of the engine in use where a player meets it ----

PICTURE_PROBES = [".tga", ".jpg", ".png", ".gif"]
SOUND_PROBES = [".ogg", ".wav", ".au"]
MODIFIERS = {
    # element: pairs of (speed, amplitude) attributes, one pair of which must move; None for a rotator's speed alone
    "rotator": [("fRotationSpeed", None)],
    "scaler": [("fScaleSpeedX", "fScaleX"), ("fScaleSpeedY", "fScaleY")],
    "waver": [("fWaveSpeedX", "fWaveScaleX"), ("fWaveSpeedY", "fWaveScaleY"), ("fRotateSpeed", "fRotateScale")],
}
# Attribute defaults where they are not 0 (a scaler's amplitudes).
MODIFIER_DEFAULTS = {"fScaleX": 1.0, "fScaleY": 1.0}


def enabled(element):
    value = (attribute(element, "bEnabled") or "").strip().lower()
    return not value or not ("false".startswith(value) or "0".startswith(value))


def moves(element):
    """An enabled modifier whose motion is not still."""
    if not enabled(element):
        return False
    for speed, amplitude in MODIFIERS[element.tag]:
        if number(element, speed) and (amplitude is None or
                                       number(element, amplitude, MODIFIER_DEFAULTS.get(amplitude, 0.0))):
            return True
    return False


def first_file(base, probes, folders):
    """The first file of base + one of the extensions, as the loaders probe them, in the program folder first."""
    for folder in folders:
        for extension in probes:
            path = os.path.join(folder, base + extension)
            if os.path.isfile(path):
                return path
    return None


def parse(path):
    try:
        return ElementTree.parse(path).getroot()
    except (ElementTree.ParseError, OSError):
        return None


def library_clips(root, source):
    """The templates of a scene's library by name: its own and those of the library files it includes."""
    clips = {}
    library = root.find("library")
    if library is None:
        return clips
    for element in library:
        if element.tag == "include" and element.get("name"):
            included = parse(os.path.join(source, "data", element.get("name").replace("\\", "/")))
            if included is not None and included.tag == "library":
                for clip in included:
                    clips.setdefault(clip.get("name"), clip)
        elif element.get("name"):
            clips.setdefault(element.get("name"), element)
    return clips


def shown_modifiers(root, source):
    """The modifier elements a scene's root shows: its own and those inside the templates it imports."""
    found = []
    section = root.find("root")
    if section is None:
        return found
    templates = library_clips(root, source)
    for element in section.iter():
        if element.tag in MODIFIERS:
            found.append(element)
        elif element.tag == "import" and element.get("id") in templates:
            template = templates[element.get("id")]
            found += [inner for inner in template.iter() if inner.tag in MODIFIERS]
    return found


def played_sound_clips(root):
    """Names of the sound clips inside an animation that a timeline of that animation starts with a "State" key of
    2 (play)."""
    played = []
    for animation in root.iter("Animation"):
        sounds = {clip.get("name") for clip in animation.iter("SoundXAudio") if clip.get("path") not in (None, "null")}
        for timeline in animation.iter("Timeline"):
            if timeline.get("Id") in sounds and any(state.get("value", "2").strip() == "2"
                                                     for state in timeline.iter("State")):
                played.append(timeline.get("Id"))
    return played


def pak_entries(path):
    import zipfile

    try:
        with zipfile.ZipFile(path) as archive:
            return {name.lower() for name in archive.namelist()}
    except (OSError, zipfile.BadZipFile):
        return None


def features_in_use(source, build, declared):
    """What of the engine's formats and features the demo data does not use where a player sees or hears it."""
    problems = []
    folders = [build, os.path.join(source, "data")]
    menus = sorted(glob.glob(os.path.join(source, "data", "properties", "menu", "*.xml")))
    cutscenes = sorted(glob.glob(os.path.join(source, "data", "properties", "cutscene", "*.xml")))
    levels = sorted(glob.glob(os.path.join(source, "data", "properties", "level", "Level_*.xml")))
    shown = menus + cutscenes + levels + [os.path.join(source, "data", "properties", "level", "BoardingHouse.xml")]
    roots = {path: parse(path) for path in shown}

    # Pictures: the files of the image ids that the shown scenes name (and the templates they include).
    image_ids, sound_names = set(), set()
    for path, root in roots.items():
        if root is None:
            continue
        elements = list(root.iter())
        for clip in library_clips(root, source).values():
            elements += list(clip.iter())
        for element in elements:
            for value in element.attrib.values():
                image_ids.update(re.findall(r"\b(IMAGE_[A-Z0-9_]+)\b", value))
            if element.tag == "SoundXAudio" and element.get("path") not in (None, "null"):
                sound_names.add(element.get("path"))
            if element.tag == "File" and element.get("value"):
                sound_names.add(element.get("value"))
    formats, alpha, masks = set(), [], []
    for image_id in sorted(image_ids):
        kind, path = declared.get(image_id, (None, None))
        if kind != "Image":
            continue
        relative = os.path.relpath(path, build)
        stem, extension = os.path.splitext(relative)
        probes = [extension] if extension.lower() in PICTURE_PROBES else PICTURE_PROBES
        found = first_file(stem if extension.lower() in PICTURE_PROBES else relative, probes, folders)
        if found:
            formats.add(os.path.splitext(found)[1].lower())
        base = stem if extension.lower() in PICTURE_PROBES else relative
        if first_file(base + "_", PICTURE_PROBES, folders):
            alpha.append(image_id)
        if any(os.path.isfile(os.path.join(folder, base + "_mask.bmp")) for folder in folders):
            masks.append(image_id)
    for extension, name in ((".tga", "TGA"), (".jpg", "JPEG"), (".gif", "GIF"), (".png", "PNG")):
        if extension not in formats:
            problems.append("no scene shows a %s picture (an image whose file is %s)" % (name, extension))
    if not alpha:
        problems.append("no scene shows a picture with an alpha picture beside it (name + \"_\")")
    if not masks:
        problems.append("no scene shows a picture with a hit mask beside it (name + \"_mask.bmp\")")

    # Compressed textures: an atlas that a screen loads, whose images a shown scene names, with its texture as a
    # DDS and as a PVR.
    atlas_names = set()
    for folder in CODE_FOLDERS:
        for path in glob.glob(os.path.join(source, folder, "*.cpp")):
            with open(path, encoding="utf-8", errors="replace") as code:
                text = code.read()
            if "atlases.push_back" in text:
                atlas_names.update(re.findall(r"\"([A-Za-z0-9_]+)\"", text))
    textures = {".dds": [], ".pvr": []}
    for description in glob.glob(os.path.join(build, "properties", "atlases", "*.xml")):
        name = os.path.splitext(os.path.basename(description))[0]
        root = parse(description)
        if name not in atlas_names or root is None:
            continue
        ids = {identifier.get("id") for identifier in root.iter("ID")}
        if not ids & image_ids:
            continue
        for extension in textures:
            if os.path.isfile(os.path.join(build, "properties", "atlases", "textures", name + "1" + extension)):
                textures[extension].append(name)
    for extension, name in ((".dds", "DDS"), (".pvr", "PVR")):
        if not textures[extension]:
            problems.append("no atlas that a screen loads and a scene shows has a %s texture (N1%s)" %
                            (name, extension))

    # Sounds: the files of the sounds that scenes name, and sound clips that key frames play.
    sound_formats = set()
    for name in sound_names:
        found = first_file(name.replace("\\", "/"), SOUND_PROBES, folders)
        if found:
            sound_formats.add(os.path.splitext(found)[1])
    if ".au" not in sound_formats:
        problems.append("no scene plays an AU sound (a sound clip whose file is .au)")
    if not any(played_sound_clips(roots[path]) for path in menus + cutscenes if roots[path] is not None):
        problems.append("no menu layout or cut-scene plays a sound clip from its key frames (a \"State\" key of 2)")

    # Modifiers that move, on the clips of a menu layout and of a level.
    for where, paths in (("menu layout", menus), ("level scene", levels)):
        kinds = set()
        for path in paths:
            if roots[path] is not None:
                kinds.update(element.tag for element in shown_modifiers(roots[path], source) if moves(element))
        for kind in MODIFIERS:
            if kind not in kinds:
                problems.append("no %s has a %s that moves" % (where, kind))

    # The release layout: Game.pak beside the executable holds the data.
    entries = pak_entries(os.path.join(build, "Game.pak"))
    if entries is None:
        problems.append("no Game.pak beside the executable in %s" % build)
    else:
        wanted = []
        for folder, _, files in os.walk(os.path.join(source, "data")):
            for name in files:
                relative = os.path.relpath(os.path.join(folder, name), os.path.join(source, "data"))
                if relative != "game.ini":
                    wanted.append(relative)
        for _, path in declared.values():
            relative = os.path.relpath(path, build)
            for extension in [""] + PICTURE_PROBES + SOUND_PROBES + [".mp3"]:
                if os.path.isfile(os.path.join(build, relative + extension)):
                    wanted.append(relative + extension)
        for relative in sorted(set(wanted)):
            if relative.replace(os.sep, "/").lower() not in entries:
                problems.append("Game.pak does not hold %s" % relative)
    return problems


# ---- the layout of a level scene: where its pictures and rectangles stand ----

# Elements that build no clip of their own.
NOT_CLIPS = {"graph", "node", "neighbour", "Timelines", "variables", "library", "struct", "var", "include", "import",
             "merge"}


class Pictures:
    """The size of one cel of each picture the manifests declare, read from its PNG file's header."""

    def __init__(self, declared, cels):
        self.declared, self.cels, self.sizes = declared, cels, {}

    def cel(self, picture):
        if picture not in self.sizes:
            self.sizes[picture] = None
            kind, path = self.declared.get(picture, (None, None))
            for name in (path + ".png", path) if kind == "Image" else ():
                if os.path.isfile(name):
                    with open(name, "rb") as image:
                        header = image.read(24)
                    if header[:8] == b"\x89PNG\r\n\x1a\n":
                        cols, rows = self.cels.get(picture, (1, 1))
                        width, height = struct.unpack(">II", header[16:24])
                        self.sizes[picture] = (width / max(cols, 1), height / max(rows, 1))
                    break
        return self.sizes[picture]


def attribute(element, name, default=None):
    """An attribute of a scene element by name without regard to letter case, as the scene loader reads them."""
    for key, value in element.attrib.items():
        if key.lower() == name.lower():
            return value
    return default


def number(element, name, default=0.0):
    try:
        return float(attribute(element, name, default))
    except ValueError:
        return default


def clip_children(element):
    return [child for child in element if child.tag not in NOT_CLIPS]


def own_box(element, x, y, pictures):
    """The box (left, top, right, bottom) that an element's own picture or rectangle covers with its clip at (x, y),
    or None: pictures and rectangles are drawn around their clip, moved by half their size when aligned."""
    if element.tag in ("Image", "ImageEx"):
        size = pictures.cel(attribute(element, "Path", ""))
    elif element.tag in ("FilledRect", "Frame"):
        size = (number(element, "width", 1.0), number(element, "height", 1.0))
    else:
        return None
    if not size:
        return None
    width, height = size[0] * abs(number(element, "ScaleX", 1.0)), size[1] * abs(number(element, "ScaleY", 1.0))
    align, valign = attribute(element, "align", ""), attribute(element, "valign", "")
    x += {"left": width / 2, "right": -width / 2}.get(align, 0.0)
    y += {"top": height / 2, "bottom": -height / 2}.get(valign, 0.0)
    return (x - width / 2, y - height / 2, x + width / 2, y + height / 2)


def union(boxes):
    boxes = [box for box in boxes if box]
    if not boxes:
        return None
    return (min(b[0] for b in boxes), min(b[1] for b in boxes), max(b[2] for b in boxes), max(b[3] for b in boxes))


def tree_box(element, x, y, pictures, shown_only=False):
    """The box of everything an element and the clips below it draw, its clip at (x, y) in its parent's space."""
    if shown_only and attribute(element, "visible", "true").lower() in ("false", "0", "f", "fa", "fal", "fals"):
        return None
    x, y = x + number(element, "transx"), y + number(element, "transy")
    return union([own_box(element, x, y, pictures)] +
                 [tree_box(child, x, y, pictures, shown_only) for child in clip_children(element)])


def find_clip(element, path):
    """The element of a dotted clip path below the element, with its position in the element's space."""
    x = y = 0.0
    for name in path.split("."):
        element = next((child for child in clip_children(element) if child.get("name") == name), None)
        if element is None:
            return None, 0.0, 0.0
        x, y = x + number(element, "transx"), y + number(element, "transy")
    return element, x, y


def overlap(a, b, slack=1.0):
    return a and b and a[0] + slack < b[2] and b[0] + slack < a[2] and a[1] + slack < b[3] and b[1] + slack < a[3]


def tinted_pictures(template):
    """The pictures of a character clip that take the character's colour: a colour reaches the pictures of a group
    of pictures only when their parent lies an even number of levels below the first clip that mixes pictures with
    other things."""
    tinted = []

    def is_picture(element):
        return element.tag in ("Image", "ImageEx") and attribute(element, "Path")

    def group(element, flag):
        children = clip_children(element)
        if not children:
            return
        if not all(is_picture(child) for child in children):
            for child in children:
                group(child, False)
            return
        for child in children:
            if flag:
                tinted.append(child)
            else:
                group(child, True)

    children = clip_children(template)
    group(template, all(is_picture(child) for child in children))
    return tinted


def layout_problems(path, pictures):
    """What a player of the level cannot see: a guest that does not show its colour, a suitcase hidden behind a
    waiting guest, an upgrade's preview over a place the player clicks."""
    name = os.path.basename(path)
    root = ElementTree.parse(path).getroot()
    records = {variable.get("name"): variable for variable in root.iter("struct") if variable.get("name")}
    library = root.find("library")
    scene = root.find("root")
    if library is None or scene is None:
        return []
    templates = {clip.get("name"): clip for clip in clip_children(library)}
    guests = set()
    for key, record in records.items():
        if re.fullmatch(r"Level\d\dCfg", key):
            schedule = [item.strip() for item in (record.get("Customers") or "").split(",")]
            guests.update(guest.split("(")[0] for guest in schedule[1::2])
    guest_templates = sorted({records[guest + "Cfg"].get("Template") for guest in guests
                              if guest + "Cfg" in records} & set(templates))
    problems = []
    for template in guest_templates:
        shown = [picture for picture in tinted_pictures(templates[template])
                 if attribute(picture, "visible", "true").lower() not in ("false", "0")]
        if not shown:
            problems.append("%s: the guest template %s shows no colour: none of its pictures takes the guest's "
                            "colour, so nothing tells which room it likes" % (name, template))
    # Suitcases wait in the store's slots; the guests wait on the reception's places.
    store = next((clip for clip in clip_children(scene) if clip.get("name") == "LuggageStore"), None)
    places = [node for node in root.iter("node") if re.fullmatch(r"Reception\d\dSlot\d\d(Wait)?", node.get("id") or "")]
    if store is not None and places:
        sx, sy = number(store, "transx"), number(store, "transy")
        for slot in clip_children(store):
            if not re.fullmatch(r"Slot\d\d", slot.get("name") or ""):
                continue
            x, y = sx + number(slot, "transx"), sy + number(slot, "transy")
            for template in guest_templates:
                luggage, lx, ly = find_clip(templates[template], "Luggage.Icon")
                suitcase = tree_box(luggage, x + lx - number(luggage, "transx"), y + ly - number(luggage, "transy"),
                                    pictures) if luggage is not None else None
                pose, px, py = find_clip(templates[template], "AnimIdle")
                for node in places:
                    body = tree_box(pose, number(node, "transx") + px - number(pose, "transx"),
                                    number(node, "transy") + py - number(pose, "transy"),
                                    pictures) if pose is not None else None
                    if overlap(suitcase, body):
                        problems.append("%s: a %s waiting at %s hides the luggage store's %s" %
                                        (name, template, node.get("id"), slot.get("name")))
    # What an upgrade shows in the level, previewed in the shop, covers none of the level's buttons.
    buttons = []
    for key, record in records.items():
        if key.endswith("Def") and record.get("clip"):
            clip, x, y = find_clip(scene, record.get("clip"))
            if clip is None:
                continue
            width, height = number(record, "width", 0.0), number(record, "height", 0.0)
            left = x if record.get("align") == "left" else x - width / 2
            top = y if record.get("valign") == "top" else y - height / 2
            buttons.append((key, (left, top, left + width, top + height)))
    for key, record in sorted(records.items()):
        levels = " ".join(record.get(field) or "" for field in ("Upgrades", "GlobalUpgrades"))
        for clip_path in sorted(set(re.findall(r"clip=([A-Za-z0-9_.]+)", levels))):
            clip, x, y = find_clip(scene, clip_path)
            if clip is None:
                continue
            box = tree_box(clip, x - number(clip, "transx"), y - number(clip, "transy"), pictures)
            for button, area in buttons:
                if overlap(box, area):
                    problems.append("%s: the upgrade %s shows %s over the level button %s" %
                                    (name, key, clip_path, button))
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()

    twice_keys = set()
    keys = string_table_keys(os.path.join(args.source, "data"), twice_keys)
    twice = set()
    cels = {}
    declared = manifests(args.build, twice, cels)
    literals, button_sounds = {}, {}
    scenes = data_files(args.source, args.build)
    data_texts, data_resources = named_in_data(scenes, literals, button_sounds)
    code_texts, code_resources = named_in_code(args.source)
    problems = ["%s is declared more than once in the resource manifests" % name for name in sorted(twice)]
    problems += ["text key %s is in the string tables more than once" % key for key in sorted(twice_keys)]

    # An upgrade button's text is a key that the shop completes with the owned and total levels: "KEY (1/3)".
    prefixes = {key.split(" (")[0] for key in keys if " (" in key}
    for key, where in sorted({**data_texts, **code_texts}.items()):
        if key not in keys and key not in prefixes:
            problems.append("text key %s (named in %s) is in no string table" % (key, ", ".join(sorted(where))))
    resources = dict(data_resources)
    for name, where in code_resources.items():
        resources.setdefault(name, set()).update(where)
    for name, where in button_sounds.items():
        resources.setdefault(name, set()).update(where)
    for name, where in sorted(resources.items()):
        kind = "Sound" if name in button_sounds else KIND_BY_PREFIX.get(name.split("_")[0])
        if name not in declared:
            problems.append("%s (named in %s) is declared in no resource manifest" % (name, ", ".join(sorted(where))))
        elif kind and declared[name][0] != kind:
            problems.append("%s (named in %s) is declared as a %s, not as a %s" %
                            (name, ", ".join(sorted(where)), declared[name][0], kind))
        elif not file_present(*declared[name]):
            problems.append("%s: its file %s is missing" % (name, declared[name][1]))
    problems += scene_sound_files(scenes, args.source, args.build)
    levels = sorted(glob.glob(os.path.join(args.source, "data", "properties", "level", "Level_*.xml")))
    pictures = Pictures(declared, cels)
    for level in levels:
        problems += level_problems(level, args.source)
        problems += layout_problems(level, pictures)
    problems += campaign_problems(args.source, args.build)
    problems += features_in_use(args.source, args.build, declared)
    sets = music_sets(args.source)
    for name in sorted(music_sets_selected(args.source)):
        if name not in sets:
            problems.append("music set %s is selected by the game but not in MusicSetList.xml" % name)
    for name, tracks in sorted(sets.items()):
        for track in tracks:
            if track not in declared:
                problems.append("music set %s plays %s, which no manifest declares" % (name, track))
            elif not file_present(*declared[track]):
                problems.append("music %s: its file %s is missing" % (track, declared[track][1]))

    print("demo data: %d text keys, %d resource ids, %d music sets, %d level scenes checked" %
          (len(set(data_texts) | set(code_texts)), len(resources), len(sets), len(levels)))
    for problem in problems:
        print("  missing: " + problem)
    for text, where in sorted(literals.items()):
        print("  note: the text \"%s\" (in %s) is written out, not taken from a string table" %
              (text, ", ".join(sorted(where))))
    print("%d passed, %d failed" % (1 if not problems else 0, 1 if problems else 0))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
