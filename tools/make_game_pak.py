#!/usr/bin/python3
"""Packs the game's data into Game.pak beside the executable, the archive the release layout reads: the demo data
that the build copies from data/ and the data the generator writes, as they lie in the program folder. The archive
is made by Info-ZIP's zip; pictures, sounds and music that are compressed already are stored, the rest deflated.
game.ini stays beside the executable (it is read before any pak is mounted).

    make_game_pak.py --source . --program-folder build/test
"""

import argparse
import os
import shutil
import subprocess
import sys

# The folders the generator writes into the program folder (tools/make_demo_data.py, tools/pfx/make_particles).
GENERATED = ["fonts", "images", "particles", "properties", "sounds"]
STORED = ".png:.jpg:.gif:.ogg:.mp3"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--source", required=True, help="the repository, whose data/ names the folders to pack")
    parser.add_argument("--program-folder", required=True, help="the folder of the executable")
    args = parser.parse_args()
    zip_tool = shutil.which("zip")
    if not zip_tool:
        sys.exit("make_game_pak: zip is missing (scripts/install-deps installs it)")
    data = os.path.join(args.source, "data")
    folders = set(GENERATED) | {name for name in os.listdir(data) if os.path.isdir(os.path.join(data, name))}
    present = sorted(name for name in folders if os.path.isdir(os.path.join(args.program_folder, name)))
    if not present:
        sys.exit("make_game_pak: %s holds none of the data folders %s" % (args.program_folder, sorted(folders)))
    target = os.path.join(args.program_folder, "Game.pak")
    partial = target + ".part"
    if os.path.exists(partial):
        os.remove(partial)
    # -X leaves out the owners and times beyond the basic ones, -D the folders' own entries.
    subprocess.run([zip_tool, "-q", "-r", "-X", "-D", "-n", STORED, os.path.basename(partial)] + present,
                   cwd=args.program_folder, check=True)
    os.replace(partial, target)
    print("make_game_pak: %s holds %s" % (target, ", ".join(present)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
