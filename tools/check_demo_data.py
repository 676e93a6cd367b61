#!/usr/bin/python3
"""Checks that everything the demo game names exists: every text key of the layouts, levels, cut-scenes and of the
game's code is in a string table; every sound, music track, particle and picture id they name is declared in a
resource manifest and its file is there; every music set the game selects is in the music set list, and every
track of a set is declared.

    check_demo_data.py --source . --build build/test

--source is the repository (data/ and the code), --build the program folder the build lays out (the generated
manifests and files beside the executable). Prints what is missing and exits 1 when anything is.
"""

import argparse
import glob
import os
import re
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


def manifests(folder, twice):
    """id -> (kind, file path without extension or with it) of every resource the manifests declare; ids declared
    more than once are added to `twice` (the resource manager stops reading a manifest at the second one)."""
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
    return declared


def data_files(source, build):
    """Every XML file of the demo data, read from the repository's data folder."""
    files = sorted(glob.glob(os.path.join(source, "data", "properties", "**", "*.xml"), recursive=True))
    # The string tables are what is checked against; the engine's own demo scenes under scenes/ are no part of
    # the game.
    return [path for path in files if not re.search(r"[/\\](localized|scenes)[/\\]", path)]


def named_in_data(paths, literals):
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
                for resource in re.findall(r"\b((?:SOUND|MUSIC|PARTICLE|IMAGE)_[A-Z0-9_]+)\b", value):
                    note(resources, resource, path)
    return texts, resources


def named_in_code(source):
    texts, resources = {}, {}
    for folder in CODE_FOLDERS:
        for path in glob.glob(os.path.join(source, folder, "*.cpp")) + glob.glob(os.path.join(source, folder, "*.h")):
            with open(path, encoding="utf-8", errors="replace") as code:
                text = code.read()
            for key in re.findall(TEXT_CALLS + r"\(\s*\"([A-Z][A-Z0-9_]+)\"", text):
                texts.setdefault(key, set()).add(os.path.basename(path))
            for resource in re.findall(r"\"((?:SOUND|PARTICLE)_[A-Z0-9_]+)\"", text):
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


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()

    twice_keys = set()
    keys = string_table_keys(os.path.join(args.source, "data"), twice_keys)
    twice = set()
    declared = manifests(args.build, twice)
    literals = {}
    data_texts, data_resources = named_in_data(data_files(args.source, args.build), literals)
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
    for name, where in sorted(resources.items()):
        if name not in declared:
            problems.append("%s (named in %s) is declared in no resource manifest" % (name, ", ".join(sorted(where))))
        elif not file_present(*declared[name]):
            problems.append("%s: its file %s is missing" % (name, declared[name][1]))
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

    print("demo data: %d text keys, %d resource ids, %d music sets checked" %
          (len(set(data_texts) | set(code_texts)), len(resources), len(sets)))
    for problem in problems:
        print("  missing: " + problem)
    for text, where in sorted(literals.items()):
        print("  note: the text \"%s\" (in %s) is written out, not taken from a string table" %
              (text, ", ".join(sorted(where))))
    print("%d passed, %d failed" % (1 if not problems else 0, 1 if problems else 0))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
