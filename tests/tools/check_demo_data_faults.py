#!/usr/bin/python3
"""The demo-data check finds the faults that the demo's levels and layouts have had: a copy of data/ with each fault
put back must fail with the line that names it, and the untouched copy must pass.

    check_demo_data_faults.py --source . --build build/test
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

# (file under data/properties, text to find, its replacement, a line the check must print)
FAULTS = [
    ("level/Level_00.xml", '<clip name="Devil">', '<clip name="Devil2">',
     "guest ClientDevil has the Template Devil, which is no clip of the library"),
    ("level/Level_00.xml", 'name="Floor00Lift" id="Room01Def"', 'name="Lift0" id="Room01Def"',
     "the node Lift0 of Room01Def names no floor"),
    ("level/Level_00.xml", 'Requests="8,Drink(1.5),8,Food,6,Cash"', 'Requests="3,Luggage,8,Drink(1.5),8,Food,6,Cash"',
     "guest ClientVampire lists Luggage among its requests"),
    ("level/Level_00.xml", 'Customers="0,ClientZombie,15,ClientVampire,', 'Customers="0,ClientZombie(3),15,ClientVampire,',
     "sends ClientZombie(3) to reception 3, which the level does not have"),
    ("level/Level_00.xml", '<struct name="PotionDef"', '<struct name="PotionDefX"',
     "guest ClientWizard asks for Potion, but the level has no counter PotionDef with its node"),
    ("level/Level_01.xml", '<struct name="LaundryDef"', '<struct name="LaundryDefX"',
     "Level_01.xml: its guests leave washing at check-out, but it has no laundry"),
    ("level/Level_01.xml", '<clip name="Book"><Image name="Item"', '<clip name="Books"><Image name="Item"',
     "guest ClientVampire asks for Book, but the library has no clip Items.Book"),
    ("level/Level_01.xml", 'Template="Wizard" Speed="100"', 'Template="Wizard"',
     "guest ClientWizard has no Speed"),
    ("level/Level_00.xml", 'Cutscene="Cutscene_00_04"', 'Cutscene="Cutscene_00_05"',
     "names the cut-scene Cutscene_00_05, which is not in properties/cutscene"),
    ("menu/MenuExitDialog.xml", 'name="YesButton"', 'name="YesButton" click="SND_NO_SUCH_CLICK"',
     "SND_NO_SUCH_CLICK (named in MenuExitDialog.xml) is declared in no resource manifest"),
    ("level/Level_00.xml",
     '<Image name="Ring" Path="IMAGE_GUEST_BADGE_RING"><Image name="Colour" Path="IMAGE_GUEST_BADGE"/></Image>',
     '<Image name="Ring" Path="IMAGE_GUEST_BADGE_RING"/>',
     "the guest template Vampire shows no colour"),
    ("level/Level_00.xml", '<clip name="LuggageStore" transx="100"', '<clip name="LuggageStore" transx="120"',
     "a Vampire waiting at Reception00Slot01Wait hides the luggage store's Slot03"),
    ("level/Level_00.xml", '<clip name="Rug" transx="323" transy="590">', '<clip name="Rug" transx="420" transy="560">',
     "the upgrade ItemRugCfg shows Rug.Level1 over the level button LaundryDef"),
]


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

        code, output = run_check(tool, source, args.build)
        if code != 0:
            print("the untouched data fails the check:\n" + output)
            failures += 1

        for path, find, replace, expected in FAULTS:
            full = os.path.join(source, "data", "properties", path)
            with open(full, encoding="utf-8") as original:
                text = original.read()
            if find not in text:
                print("%s no longer holds %r: the fault cannot be put back" % (path, find))
                failures += 1
                continue
            with open(full, "w", encoding="utf-8") as broken:
                broken.write(text.replace(find, replace, 1))
            code, output = run_check(tool, source, args.build)
            with open(full, "w", encoding="utf-8") as restored:
                restored.write(text)
            if code == 0 or not re.search(re.escape(expected), output):
                print("fault in %s (%s) not reported as %r:\n%s" % (path, replace, expected, output))
                failures += 1
    passed = 1 + len(FAULTS) - failures
    print("%d passed, %d failed" % (max(passed, 0), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
