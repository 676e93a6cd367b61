"""The demo game's sounds and music that the whole game plays outside one level's own group: short placeholder
tones made by sox for the hotel's events (a goal reached, a won or lost shift, fireworks, a colour match, the
laundry, a cat picked up, a granny), the shop's and the boarding house's purchase sounds, and a
short looping tune for the shifts ("MUSIC_LEVEL_SHIFT", played by the music sets "Level_00" to "Level_04").

An id is declared once in all the manifests (the resource manager stops reading at a second one): the special
guests' sounds are level 2's own (tools/demo_special.py). They belong to the group "CommonGame", which loads
under the first loading screen, so every level and menu finds them. Without sox nothing is written and the
manifest names none of them.
"""

import os
import shutil
import subprocess

# id (after "SOUND_"): sox effects of its pieces, joined in a row.
SOUNDS = {
    "MW_EVENT_GOAL_REACHED": ["synth 0.1 sine 660", "synth 0.1 sine 880", "synth 0.2 sine 1320"],
    "MW_EVENT_WIN": ["synth 0.15 sine 523", "synth 0.15 sine 659", "synth 0.15 sine 784", "synth 0.35 sine 1046"],
    "MW_EVENT_LOSE": ["synth 0.2 sine 392", "synth 0.2 sine 330", "synth 0.4 sine 262"],
    "MW_FIREWORKS": ["synth 0.25 pinknoise fade 0 0.25 0.2", "synth 0.3 pinknoise fade 0 0.3 0.25"],
    "MW_BONUS_COLOR_MATCH": ["synth 0.08 sine 988", "synth 0.12 sine 1318"],
    "MW_ACTION_LAUNDRY": ["synth 0.35 brownnoise tremolo 6 80"],
    "MW_EVENT_GRANNY": ["synth 0.2 triangle 440", "synth 0.2 triangle 415"],
    "MW_PICKUP_CAT": ["synth 0.15 sine 700-1100"],
    "MW_REQUEST_DONE": ["synth 0.06 square 1200", "synth 0.08 square 1600"],
    "H_BUY_UPGRADE": ["synth 0.1 sine 784", "synth 0.15 sine 1175"],
    "BH_BUY": ["synth 0.1 sine 880", "synth 0.15 sine 1318"],
    "BH_DENY_BUY": ["synth 0.25 square 150"],
}

# The shifts' tune: eight seconds of a slow bass line under a soft chord, written as Ogg Vorbis.
TUNE_NOTES = [110, 131, 147, 131, 110, 98, 110, 147]


def find_sox():
    return shutil.which("sox")


def render(sox, path, pieces, rate="22050"):
    parts = []
    for i, effect in enumerate(pieces):
        part = "%s.%d.wav" % (path, i)
        words = effect.split()
        subprocess.run([sox, "-n", "-r", rate, "-c", "1", "-b", "16", part] + words + ["vol", "0.4"], check=True)
        parts.append(part)
    tmp = path + ".tmp" + os.path.splitext(path)[1]
    subprocess.run([sox] + parts + [tmp, "fade", "0", "0", "0.02"], check=True)
    os.replace(tmp, path)
    for part in parts:
        os.remove(part)


def make_sounds(out):
    sox = find_sox()
    if not sox:
        return []
    folder = os.path.join(out, "sounds", "game")
    os.makedirs(folder, exist_ok=True)
    lines = ['<SetDefaults path="sounds/game" idprefix="SOUND_"/>']
    for sound_id, pieces in SOUNDS.items():
        name = sound_id.lower()
        path = os.path.join(folder, name + ".wav")
        if not os.path.exists(path):
            render(sox, path, pieces)
        lines.append('<Sound id="%s" path="%s"/>' % (sound_id, name))
    return lines


def make_music(out):
    sox = find_sox()
    if not sox:
        return []
    folder = os.path.join(out, "music")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "level_shift.ogg")
    if not os.path.exists(path):
        pieces = ["synth 1 sine %d sine %d vol 0.7" % (note, note * 3) for note in TUNE_NOTES]
        render(sox, path, pieces, rate="22050")
    # Streamed by name, so the path leaves out the extension.
    return ['<SetDefaults path="music" idprefix="MUSIC_"/>', '<Music id="LEVEL_SHIFT" path="level_shift"/>']


def common_game(out):
    """The manifest lines of the group "CommonGame"."""
    return make_sounds(out) + make_music(out)
