#!/usr/bin/python3
"""The demo-data check finds the faults that the demo's levels and layouts have had, and every file format or feature
of the engine that stops being used: a copy of data/ and of the build's data with each fault put in must fail with
the line that names it, and the untouched copies must pass.

    check_demo_data_faults.py --source . --build build/test
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

WEREWOLF_BRIEFING = ("The werewolf howls: its neighbours on the floor complain about the noise. Serve the werewolf to "
                     "quieten it, then calm the neighbours.")
GRANNY_CLIP = '<clip name="Granny" group='

# (edits as (file under data/properties, text to find, its replacement; None deletes the file), a line the check
# must print)
FAULTS = [
    ([("level/Level_00.xml", '<clip name="Devil">', '<clip name="Devil2">')],
     "guest ClientDevil has the Template Devil, which is no clip of the library"),
    ([("level/Level_00.xml", 'name="Floor00Lift" id="Room01Def"', 'name="Lift0" id="Room01Def"')],
     "the node Lift0 of Room01Def names no floor"),
    ([("level/Level_00.xml", 'Requests="8,Drink(1.5),8,Food,6,Cash"', 'Requests="3,Luggage,8,Drink(1.5),8,Food,6,Cash"')],
     "guest ClientVampire lists Luggage among its requests"),
    ([("level/Level_00.xml", 'Customers="0,ClientZombie,15,ClientVampire,', 'Customers="0,ClientZombie(3),15,ClientVampire,')],
     "sends ClientZombie(3) to reception 3, which the level does not have"),
    ([("level/Level_00.xml", '<struct name="PotionDef"', '<struct name="PotionDefX"')],
     "guest ClientWizard asks for Potion, but the level has no counter PotionDef with its node"),
    ([("level/Level_01.xml", '<struct name="LaundryDef"', '<struct name="LaundryDefX"')],
     "Level_01.xml: its guests leave washing at check-out, but it has no laundry"),
    ([("level/Level_01.xml", '<clip name="Book"><Image name="Item"', '<clip name="Books"><Image name="Item"')],
     "guest ClientScientist asks for Book, but the library has no clip Items.Book"),
    ([("level/Level_01.xml", 'Tag="Dracula" Speed="110"', 'Tag="Dracula"')], "guest ClientDracula has no Speed"),
    ([("level/Level_00.xml", 'Cutscene="Cutscene_00_04"', 'Cutscene="Cutscene_00_05"')],
     "names the cut-scene Cutscene_00_05, which is not in properties/cutscene"),
    ([("menu/MenuExitDialog.xml", 'name="YesButton"', 'name="YesButton" click="SND_NO_SUCH_CLICK"')],
     "SND_NO_SUCH_CLICK (named in MenuExitDialog.xml) is declared in no resource manifest"),
    # The campaign: the endless shift that the main menu starts had no stage record.
    ([("level/Level_02.xml", '<struct name="Level10Cfg"', '<struct name="Level10CfgX"')],
     "Level_02.xml: the endless record Level10Cfg is missing"),
    ([("level/Level_04.xml", '<struct name="Level09Cfg"', '<struct name="Level09CfgX"')],
     "Level_04.xml: stage 10's record Level09Cfg is missing"),
    # The map offered a fifth level that did not exist.
    ([("level/Level_04.xml", None, None)], "the map offers level 5, whose scene Level_04.xml is missing"),
    # Two levels had no HUD.
    ([("level/Level_03.xml", '<text name="PointCount"', '<text name="PointCountX"')],
     "Level_03.xml: the HUD has no HUD.PointCount"),
    # Later levels reused the first level's briefings and showed a blank for their stage pictures.
    ([("level/Level_01.xml", 'BriefingText="L#STAGE_01_01_BRIEFING"', 'BriefingText="L#STAGE_01_00_BRIEFING"')],
     "shares its briefing STAGE_01_00_BRIEFING"),
    ([("menu/MenuBriefing.xml", '<Image name="Level04Stage09"', '<Image name="Level04Stage09X"')],
     "MenuBriefing.xml has no stage picture Level04Stage09"),
    # What is new in a stage is said in its briefing; kinds that only a level off the road had were never met.
    ([("localized/Text.xml", WEREWOLF_BRIEFING, "A noisy night: the neighbours howl about the noise.")],
     "guest kind Werewolf first appears in stage 26 (level 3, stage 6), whose briefing does not mention it"),
    ([("level/Level_01.xml", "14,LaundrySpecial,8,Food", "14,Food,8,Food")],
     "request kind LaundrySpecial first appears in stage 30 (level 3, stage 10), whose briefing does not mention it"),
    ([("level/Level_03.xml", GRANNY_CLIP, GRANNY_CLIP.replace("Granny", "Nanny")),
      ("level/Level_04.xml", GRANNY_CLIP, GRANNY_CLIP.replace("Granny", "Nanny"))],
     "intruder granny appears in no stage of the road"),
    ([("localized/Text.xml", "A tip jar is for sale: every guest who pays leaves more money.", "")],
     "upgrade kind tip first appears in stage 33 (level 4, stage 3), whose briefing does not mention it"),
    # Upgrades the shop's column did not name stood at the top of the screen, where no click bought them.
    ([("menu/MenuUpgradeDialog.xml", ';item=TipJar"', '"')],
     "Level_03.xml: the shop's ButtonsLayout does not name the upgrade TipJar"),
    # Traps came with the granny and with flashers, and guests kept asking for traps that were gone.
    ([("level/Level_03.xml", GRANNY_CLIP + '"00101010101"', GRANNY_CLIP + '"00101010111"')],
     "Level_03.xml: the huckster comes in stage 2 with the granny"),
    ([("level/Level_03.xml", 'Customers="0,ClientZombie,8,ClientVampire,20,ClientDracula,40,ClientScientist,',
       'Customers="0,ClientZombie,8,ClientGhost,20,ClientDracula,40,ClientScientist,')],
     "Level_03.xml: the huckster comes in stage 2 with a flasher"),
    # The last stage ends in its closing cut-scene, and the story's cut-scenes are there.
    ([("cutscene/PostCutscene_04_09.xml", None, None)],
     "properties/cutscene/PostCutscene_04_09.xml is missing: the story needs it"),
    ([("MusicSetList.xml", '<clip name="MUSIC_LEVEL_03_TUNE"', '<clip name="MUSIC_LEVEL_02"')],
     "music set Level_03 has no tune of its own"),
    ([("level/Level_01.xml", 'Time="170" GoalPoints', 'Time="60" GoalPoints')],
     "Level_01.xml: stage 1's record Level00Cfg lets guests arrive at 65, 85 s, after its shift of 60 s ends"),
    ([("level/Level_00.xml",
       '<Image name="Ring" Path="IMAGE_GUEST_BADGE_RING"><Image name="Colour" Path="IMAGE_GUEST_BADGE"/></Image>',
       '<Image name="Ring" Path="IMAGE_GUEST_BADGE_RING"/>')],
     "the guest template Vampire shows no colour"),
    ([("level/Level_00.xml", '<clip name="LuggageStore" transx="100"', '<clip name="LuggageStore" transx="120"')],
     "a Vampire waiting at Reception00Slot01Wait hides the luggage store's Slot03"),
    ([("level/Level_00.xml", '<clip name="Rug" transx="323" transy="590">',
       '<clip name="Rug" transx="420" transy="560">')],
     "the upgrade ItemRugCfg shows Rug.Level1 over the level button LaundryDef"),
]


# Formats and features that stop being used: (edits, a line the check must print); an edit is (where, path, text
# to find, its replacement), where is "data" (under data/) or "build" (under the program folder), and a find of
# None removes the file.
UNUSED = [
    ([("data", "properties/menu/MenuMain.xml", 'Path="IMAGE_MENU_BAT"', 'Path="IMAGE_MENU_LANTERN"')],
     "no scene shows a GIF picture"),
    # The sign shows twice: pulsing in a gust and still between them.
    ([("data", "properties/menu/MenuMain.xml", 'Path="IMAGE_MENU_VACANCY"', 'Path="IMAGE_MENU_LANTERN"'),
      ("data", "properties/menu/MenuMain.xml", 'Path="IMAGE_MENU_VACANCY"', 'Path="IMAGE_MENU_LANTERN"')],
     "no scene shows a TGA picture"),
    ([("build", "images/menu/main_backdrop.jpg", None, None), ("build", "images/menu/moon.jpg", None, None)],
     "no scene shows a JPEG picture"),
    ([("build", "images/menu/moon_.jpg", None, None)], "no scene shows a picture with an alpha picture beside it"),
    ([("build", "images/menu/menu_button_normal_mask.bmp", None, None)],
     "no scene shows a picture with a hit mask beside it"),
    ([("build", "properties/atlases/textures/Menu1.dds", None, None)], "has a DDS texture"),
    ([("build", "properties/atlases/textures/Menu1.pvr", None, None)], "has a PVR texture"),
    ([("data", "properties/cutscene/Cutscene_00_00.xml", 'path="sounds/cutscene/creak"',
       'path="sounds/cutscene/rumble"')], "no scene plays an AU sound"),
    ([("data", "properties/cutscene/Cutscene_00_00.xml", '<Timeline Id="Creak">', '<Timeline Id="Creek">'),
      ("data", "properties/cutscene/Cutscene_00_00.xml", '<Timeline Id="Storm">', '<Timeline Id="Storm2">')],
     "no menu layout or cut-scene plays a sound clip from its key frames"),
    ([("data", "properties/menu/MenuMain.xml", '<rotator name="MoonTurn"', '<rotator bEnabled="false" name="MoonTurn"')],
     "no menu layout has a rotator that moves"),
    ([("data", "properties/menu/MenuMain.xml", 'fScaleSpeedX="3.14159265"', 'fScaleSpeedX="0"'),
      ("data", "properties/menu/MenuMain.xml", 'fScaleSpeedY="3.14159265"', 'fScaleSpeedY="0"')],
     "no menu layout has a scaler that moves"),
    ([("data", "properties/level/Decor.xml", 'fRotationSpeed="140"', 'fRotationSpeed="0"')],
     "no level scene has a rotator that moves"),
    ([("data", "properties/level/Decor.xml", '<scaler name="DecorNeon"', '<scaler bEnabled="0" name="DecorNeon"')],
     "no level scene has a scaler that moves"),
    ([("build", "Game.pak", None, None)], "no Game.pak beside the executable"),
]


def apply_edits(source, build, edits):
    """Puts the edits in; returns what restores the files, or a complaint when a text to find is gone."""
    kept = []
    for where, path, find, replace in edits:
        full = os.path.join(source, "data", path) if where == "data" else os.path.join(build, path)
        with open(full, "rb") as original:
            data = original.read()
        if find is not None and find.encode() not in data:
            return None, "%s no longer holds %r: the fault cannot be put in" % (path, find)
        kept.append((full, data))
        if find is None:
            os.remove(full)
        else:
            with open(full, "wb") as broken:
                broken.write(data.replace(find.encode(), replace.encode(), 1))
    return kept, None


def restore(kept):
    for full, data in kept:
        with open(full, "wb") as restored:
            restored.write(data)


def run_check(tool, source, build):
    result = subprocess.run([sys.executable, tool, "--source", source, "--build", build], capture_output=True,
                            text=True)
    return result.returncode, result.stdout + result.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True)
    parser.add_argument("--build", required=True)
    args = parser.parse_args()
    tool = os.path.join(args.source, "tools", "check_demo_data.py")
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        # The check reads the data and the code of the source tree; the code is read in place through a link.
        source = os.path.join(scratch, "source")
        os.makedirs(source)
        shutil.copytree(os.path.join(args.source, "data"), os.path.join(source, "data"))
        for folder in ("Game", "Common", "menus", "boarding", "app"):
            os.symlink(os.path.abspath(os.path.join(args.source, folder)), os.path.join(source, folder))

        # The build's data is copied too, so that files the generator wrote can go missing.
        build = os.path.join(scratch, "build")
        os.makedirs(build)
        for name in os.listdir(args.build):
            if name == "Game.pak" or name in ("fonts", "images", "music", "particles", "properties", "sounds"):
                copy = shutil.copytree if os.path.isdir(os.path.join(args.build, name)) else shutil.copy
                copy(os.path.join(args.build, name), os.path.join(build, name))

        code, output = run_check(tool, source, build)
        if code != 0:
            print("the untouched data fails the check:\n" + output)
            failures += 1

        # A fault in a level's data names its file under properties; the unused-kind cases name theirs whole.
        cases = [("fault %s" % edits, [("data", os.path.join("properties", path), find, replace)
                                       for path, find, replace in edits], expected) for edits, expected in FAULTS]
        cases += [(str(edits), edits, expected) for edits, expected in UNUSED]
        for name, edits, expected in cases:
            kept, complaint = apply_edits(source, build, edits)
            if complaint:
                print(complaint)
                failures += 1
                continue
            code, output = run_check(tool, source, build)
            restore(kept)
            if code == 0 or not re.search(re.escape(expected), output):
                print("%s not reported as %r:\n%s" % (name, expected, output))
                failures += 1
    passed = 1 + len(FAULTS) + len(UNUSED) - failures
    print("%d passed, %d failed" % (max(passed, 0), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
