#!/usr/bin/python3
"""The whole game as a new player meets it, in the real window with the OpenGL back end under an X server of its
own: the first start on a fresh home folder, a profile named, the main menu, the level map, the first stage's
cut-scene and briefing, the first shift played by clicks and drags to a win, the summary, the boarding house with
a rug bought, the second shift's upgrade shop with the shoes bought, the pause menu, an endless game started from
the main menu whose guests arrive, and the quit question answered yes. A second road starts the game again with
that player's profile moved on to the last open stage of the game (level 5, stage 10) and wins it: the test gives
the shift the points it needs by playing it from a copy of Game.pak where that stage is a short shift without
guests and a goal of 0 (the bot wins the real one: the HotelBot tests); the closing cut-scene, the credits and the
sequel question follow. Each screen is waited for by its "MENU" line
in the game's log, then photographed and checked by the marks that make it that screen (a region's colour, a
label's patch), not pixel by pixel; at the end the profile the game saved is read back.

The game runs from a folder of its own that holds only the executable (a link to it), game.ini and Game.pak, so
every file it reads comes from the pak; the log's line for the first file of each format must name Game.pak.

    playthrough.py --game build/test/murkwell [--shots DIR]

Screenshots, the logs and the saved profile are kept in the shots folder (by default screenshots/playthrough
beside the game).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import gamedriver  # noqa: E402
from gamedriver import DriverError, faded, share  # noqa: E402
import hotelplayer  # noqa: E402

PLAYER_NAME = "Tester"
# The formats whose first file the road reads, each named in the log with where it came from (the OpenGL back end
# reads the PVR texture of the main menu's atlas; the DDS is the Direct3D back ends').
FORMATS_READ = ["PNG picture", "JPEG picture", "TGA picture", "GIF picture", "hit mask", "PVR texture", "WAV sound",
                "AU sound", "Ogg sound", "Ogg music", "MP3 music"]

# The scripted player wins the first shift (about 700 points of its goal of 400); a lost shift, or one whose
# guests stay, fails the test. False lets the road go on by the map or the pause menu instead (for trying out
# other demo data).
REQUIRE_WIN = True


class Playthrough:
    def __init__(self, game):
        self.game = game
        self.checks = 0
        self.failures = []
        self.expected = {}  # profile keys and the values the road leaves in them

    # ---- checks ----

    def check(self, what, condition, detail=""):
        self.checks += 1
        if condition:
            print("  ok   %s" % what, flush=True)
        else:
            print("  FAIL %s %s" % (what, detail), flush=True)
            self.failures.append(what)
        return condition

    @staticmethod
    def holds(image, mark):
        label, box, colour, least = mark[:4]
        most = mark[4] if len(mark) > 4 else 1.0
        found = share(image, box, colour)
        return least <= found <= most, found

    def screen(self, shot, marks, settle=0.6, timeout=10.0):
        """Photographs the screen until every mark holds (the screen may still fade in), then checks them.
        marks: (label, box, colour, least share of the box in that colour[, greatest share])."""
        deadline = time.monotonic() + timeout
        time.sleep(settle)
        while True:
            image = self.game.screenshot()
            if all(self.holds(image, mark)[0] for mark in marks) or time.monotonic() > deadline:
                break
            time.sleep(0.3)
        image = self.game.screenshot(shot)
        for mark in marks:
            ok, found = self.holds(image, mark)
            self.check("%s: %s" % (shot, mark[0]), ok, "(%.0f%% of %s near %s, wanted %.0f%% to %.0f%%)" %
                       (found * 100, mark[1], "the expected colours" if callable(mark[2]) else mark[2],
                        mark[3] * 100, (mark[4] if len(mark) > 4 else 1) * 100))
        return image

    def step(self, title):
        print("== %s" % title, flush=True)

    # ---- the road ----

    def run(self):
        game = self.game
        self.step("first start: the intro, then one loading screen over the main menu")
        game.start()
        game.wait_window(120)
        game.wait_log(r"id=ID_INTRO;action=enter", 120)
        self.screen("01_intro", [("the skip button", (910, 720, 990, 740), (40, 90, 160), 0.6),
                                 # The slides fade in and out: their colours at any brightness but black.
                                 ("a slide card in the middle", (220, 230, 800, 270),
                                  faded([(34, 20, 52), (18, 40, 30), (40, 30, 16)], least=0.03), 0.8)],
                    settle=1.0, timeout=20.0)
        # Space leaves each slide that may be skipped; the main menu follows the last one.
        game.focus()
        game.mark()
        self.skip_intro(90)
        # The game's groups and the main menu's load together, once, after the intro.
        game.wait_log(r"Loading screen closed", 120)
        log = game.log_text()
        opened = [m.start() for m in re.finditer(r"Loading screen opened", log)]
        main = log.find("id=ID_MAIN;action=enter")
        self.check("one loading screen, over the main menu", len(opened) == 1 and opened[0] > main,
                   "(%d opened, the first at %s, the main menu at %d)" % (len(opened), opened[:1], main))

        self.step("a new player names a profile")
        game.wait_screen("ID_CREATE_PROFILE", 120)
        self.screen("02_create_profile", [
            ("the main menu's title plate behind", (300, 50, 720, 110), (17, 36, 25), 0.4),
            ("the dialog's panel", (300, 170, 720, 230), (40, 56, 72), 0.6),
            ("the name field", (400, 255, 620, 285), (235, 235, 225), 0.6)])
        game.type_text(PLAYER_NAME)
        game.mark()
        game.xdotool("key", "Return")
        game.wait_log(r"id=ID_CREATE_PROFILE;action=leave", 20)
        game.wait_screen("ID_CHOOSE_DIFFICULTY_DIALOG", 20)
        self.screen("03_difficulty", [("the dialog's panel", (320, 250, 700, 280), (40, 56, 72), 0.6),
                                      ("the Normal button", (380, 462, 460, 486), (40, 90, 160), 0.4)])
        game.mark()
        game.click(421, 474)
        game.wait_log(r"CHOOSE_DIFFICULTY: expert=0", 20)

        self.step("the main menu greets the player")
        self.screen("04_main_menu", [("the title plate", (262, 45, 300, 130), (38, 82, 58), 0.8),
                                     ("the New game button", (180, 285, 420, 315), (120, 60, 40), 0.3),
                                     ("the welcome line's white text", (240, 185, 780, 215), (255, 255, 255), 0.1)],
                    settle=1.0)
        game.mark()
        game.click(300, 300)

        self.step("the level map")
        game.wait_screen("ID_SELECT_LEVEL", 60)
        self.screen("05_level_map", [("level 1 open and selected", (110, 230, 170, 270), (230, 120, 40), 0.5),
                                     ("the stages' band", (50, 480, 120, 530), (120, 86, 52), 0.8),
                                     ("level 2 locked", (300, 120, 360, 135), (140, 140, 140), 0.5)])
        game.mark()
        game.click(884, 705)

        self.step("the first stage's cut-scene")
        game.wait_screen("ID_CUTSCENE", 60)
        game.wait_log(r"cut-scene properties\\cutscene\\Cutscene_00_00\.xml \(kind 1\)", 60)
        self.screen("06_cutscene", [("the first slide", (250, 190, 420, 220), (40, 50, 90), 0.8)], settle=1.0)
        game.mark()
        game.click(904, 40)

        self.step("the hotel: the first shift's briefing")
        self.play_briefing("Level_00", 0, "07_briefing",
                           [("the stage's picture", (420, 230, 600, 250), (70, 50, 110), 0.6)])
        # A first shift asks whether to play the tutorial; the test plays without it.
        game.wait_screen("ID_SKIP_TUTORIAL_DIALOG", 30)
        self.screen("08_tutorial_question", [("the question's panel", (330, 270, 690, 300), (40, 56, 72), 0.6)])
        game.mark()
        game.click(601, 449)
        game.wait_log(r"SKIP_TUTORIAL_DIALOG: skip=1", 20)

        self.step("the pause menu over the shift, and back")
        time.sleep(0.5)
        game.mark()
        game.focus()
        game.xdotool("key", "Escape")
        game.wait_screen("ID_IN_GAME", 30)
        self.screen("09_pause_menu", [("the pause menu's panel", (380, 200, 640, 220), (40, 56, 72), 0.5)])
        game.mark()
        game.click(512, 304)
        game.wait_log(r"id=ID_IN_GAME;action=leave", 20)

        self.step("the first shift, played to its end")
        self.screen("09_hotel", [("room 1's wall", (630, 560, 660, 590), (176, 64, 64), 0.6),
                                 ("the first stage's banner", (420, 28, 600, 50), (255, 200, 0), 0.8),
                                 ("the food counter", (36, 328, 84, 350), (180, 90, 50), 0.3)])
        player = hotelplayer.HotelPlayer(game, self)
        if player.play_shift(timeout=420):
            return self.after_shift(player)
        # Guests that never leave their rooms keep the shift from ending: the pause menu leads out of it.
        if REQUIRE_WIN:
            self.check("the first shift ends with its summary", False)
        else:
            print("  NOTE the first shift did not end (its guests stay in their rooms): the summary, the shop and "
                  "the boarding house are left out", flush=True)
        self.pause_menu_to_main("10_pause_menu_after_shift")
        self.quit_road()
        return False

    def after_shift(self, player):
        game = self.game
        self.step("the summary")
        image = self.screen("10_summary", [("the summary's panel", (230, 70, 790, 90), (40, 56, 72), 0.6)])
        won = share(image, (340, 146, 400, 182), (46, 125, 50)) > 0.6
        lost = share(image, (340, 146, 400, 182), (142, 42, 42)) > 0.6
        self.check("the summary tells the shift's result", won or lost)
        if REQUIRE_WIN or won:
            self.check("the first shift is won", won, "(the summary shows the goal missed)")
        else:
            print("  NOTE the first shift was not won: the shop and the boarding house are left out", flush=True)
        if won:
            self.won_road()
        else:
            # Without a win there are no points for the shop and no stars for the boarding house: the map.
            game.mark()
            game.click(612, 584)
            game.wait_screen("ID_SELECT_LEVEL", 60)
            self.screen("11_level_map_again", [("level 1 selected", (110, 230, 170, 270), (230, 120, 40), 0.5)])
            game.mark()
            game.click(140, 705)
            game.wait_screen("ID_MAIN", 60)
        self.endless_road()
        self.quit_road()

    def endless_road(self):
        """An endless shift from the main menu: the map without stages, the first hotel played as its endless
        stage, whose guests keep arriving; left by the pause menu."""
        game = self.game
        self.step("an endless game from the main menu")
        time.sleep(1.0)
        game.mark()
        game.click(300, 364)
        game.wait_screen("ID_SELECT_LEVEL", 60)
        self.screen("17_level_map_endless", [
            ("level 1 open and selected", (110, 230, 170, 270), (230, 120, 40), 0.5),
            # The stage tiles are gone from the band; the line that says what an endless game is shows instead.
            ("no stage tiles in the band", (130, 550, 890, 600), (120, 86, 52), 0.8),
            ("the endless game's line", (180, 565, 840, 585), (255, 230, 160), 0.03)])
        game.mark()
        game.click(884, 705)
        # No goals in an endless game.
        self.play_briefing("Level_00", 10, "18_briefing_endless",
                           [("no goal panel", (300, 480, 700, 560), (40, 56, 72), 0.9)])
        game.wait_log(r"id=ID_BREIFING;action=leave", 30)
        # The endless HUD: the hearts that end the run, and the guests coming in at the reception.
        guests = (120, 520, 320, 600)
        self.screen("19_endless_shift", [("the endless HUD's hearts", (278, 727, 322, 741), (224, 32, 64), 0.5),
                                         ("a guest at the reception", guests,
                                          [hotelplayer.VAMPIRE, hotelplayer.ZOMBIE], 0.05)], timeout=30)
        game.wait_log(r"Customer\d+\(\s*\d+\): In reception at slot", 30)
        self.pause_menu_to_main("19b_pause_menu_endless")

    def won_road(self):
        game = self.game
        self.step("the boarding house, paid for with the shift's stars")
        game.mark()
        game.click(412, 584)
        # Continue banks the shift and saves the profile; with the stars of a first shift (3 or more) the boarding
        # house comes before the next shift.
        game.wait_screen("ID_BOARDING_HOUSE_GAME", 60)
        profile = self.wait_profile(lambda p: p.get("Level0Stage0Complete") == "1", 10)
        self.check("the win is banked: stage 1 complete, stage 2 open",
                   profile.get("Level0Stage0Complete") == "1" and profile.get("Level0Stage") == "1",
                   "(profile: %s)" % profile)
        points = int(profile.get("Level_00.PointCount", "0") or 0)
        stars = int(profile.get("SpecialPointCount", "0") or 0)
        self.check("the shift's points are banked (at least the goal, 400)", points >= 400, "(%d)" % points)
        self.check("the shift's stars are banked (the boarding house's 3 at least)", stars >= 3, "(%d)" % stars)
        game.wait_log(r"Loading screen closed|id=ID_LOADING;action=leave", 60)
        self.screen("12_boarding_house", [("the house's wall", (40, 130, 440, 400), (112, 90, 122), 0.5),
                                           ("the house's floor", (40, 440, 1000, 590), (90, 58, 40), 0.6),
                                           ("the Play button", (910, 30, 990, 50), (40, 90, 160), 0.5)],
                    settle=1.0)
        # The rug (third on the first page) opens the buy panel with its two levels; a click on the first buys it
        # for 5 stars.
        game.click(587, 680)
        self.screen("12b_boarding_house_rug", [("the buy panel", (335, 430, 625, 455), (50, 42, 70), 0.5),
                                               ("the rug's first level", (360, 410, 410, 420), (150, 40, 90), 0.5),
                                               ("the panel's Back button", (510, 465, 590, 485), (40, 90, 160), 0.4)])
        game.click(385, 392)
        image = self.screen("12c_boarding_house_rug_bought", [
            ("the house's wall", (40, 130, 440, 300), (112, 90, 122), 0.5),
            ("the rug on the floor", (345, 540, 535, 556), (150, 40, 90), 0.8),
            ("the house's progress begun", (314, 62, 352, 78), (64, 192, 96), 0.6)], settle=1.0)
        self.expected.update({"Level0Stage0Complete": "1", "Level0Stage": "1", "SpecialStageVisited": "1",
                              "Common.ItemRug": "0", "SpecialPointCount": str(stars - 5)})
        if share(image, (510, 465, 590, 485), (40, 90, 160)) > 0.4:
            game.click(550, 475)
            time.sleep(0.5)
        game.mark()
        game.click(949, 40)

        self.step("the second shift opens with the upgrade shop")
        game.wait_screen("ID_HOTEL_GAME", 60)
        game.wait_screen("ID_BREIFING", 60)
        self.screen("13_briefing_shift_2", [("the briefing's panel", (230, 120, 790, 140), (40, 56, 72), 0.6)])
        game.mark()
        game.click(511, 604)
        game.wait_screen("ID_UPGRADE_DIALOG", 30)
        self.screen("14_upgrade_shop", [("the shop column's golden edge", (258, 100, 262, 700), (224, 192, 112), 0.8),
                                         ("the first upgrade's button", (50, 135, 230, 145), (50, 70, 110), 0.5),
                                         ("the Play button", (90, 668, 172, 692), (40, 90, 160), 0.4)],
                    settle=1.0)
        # The player skipped the tutorials, so the shop's first-visit hints stay away. A click on the shoes buys
        # their next level (150 of the shift's points), as the gameplay log notes.
        game.click(131, 150)
        # Leaving the shift by the pause menu takes the purchase back (the upgrades of a shift are kept once its
        # summary is left), so the profile keeps the shoes' free first level and the points of the first shift.
        self.expected.update({"Level_00.PointCount": str(points), "Common.Player": "0"})
        self.check("the shop sells the shoes' next level",
                   self.wait_gameplay_log(r"UPGRADE: UPGRADE_SHOES_1", 20), "(gameplay log: %r)" %
                   (self.gameplay_log() or "")[-300:])
        # Under the pointer the shoes now offer their third level: the hotel shows its rocket boots' plate.
        self.screen("15_upgrade_bought", [("the shop column's golden edge", (258, 100, 262, 700), (224, 192, 112), 0.8),
                                          ("the next shoes previewed in the hotel", (302, 646, 358, 674),
                                           (220, 170, 40), 0.5)], settle=0.5)
        game.mark()
        game.click(131, 680)
        game.wait_log(r"id=ID_UPGRADE_DIALOG;action=leave", 30)
        self.pause_menu_to_main("16_pause_menu")
        self.endless_road()

    def pause_menu_to_main(self, shot):
        game = self.game
        self.step("the pause menu leads to the main menu")
        time.sleep(1.0)
        game.mark()
        game.focus()
        game.xdotool("key", "Escape")
        game.wait_screen("ID_IN_GAME", 30)
        self.screen(shot, [("the pause menu's panel", (380, 200, 640, 220), (40, 56, 72), 0.5)])
        game.mark()
        game.click(512, 524)
        game.wait_screen("ID_MAIN", 60)

    def quit_road(self):
        game = self.game
        self.step("the quit question, answered yes")
        self.screen("20_main_menu_again", [("the title plate", (262, 45, 300, 130), (38, 82, 58), 0.8)], settle=1.0)
        game.mark()
        game.click(300, 556)
        game.wait_screen("ID_EXIT_DIALOG", 30)
        self.screen("21_quit_question", [("the question's panel", (330, 270, 690, 300), (40, 56, 72), 0.6)])
        game.click(422, 449)
        code = game.wait_exit(60)
        self.check("the game ends with exit code 0", code == 0, "(%s)" % code)
        self.check_saved_files()

    def credits_road(self, built, display, scratch):
        """The game started again with the player's profile moved on to the last open stage of the game (level 5,
        stage 10); that stage won, the closing cut-scene, the credits and the sequel question; then the quit.
        `built` is the executable in the build folder, beside the data the release folder's Game.pak was made of."""
        first = self.game
        self.step("the last stage of the game, from a profile that has opened it")
        saved = first.data_folder()
        game = gamedriver.Game(last_stage_won_folder(built, scratch), display,
                               artefacts=os.path.join(first.artefacts, "last_stage") if first.artefacts else None)
        self.game = game
        try:
            os.makedirs(game.data_folder())
            for name in ("Profile_01.xml", "globalcfg.xml"):
                shutil.copy(os.path.join(saved, name), os.path.join(game.data_folder(), name))
            patch_profile(os.path.join(game.data_folder(), "Profile_01.xml"), {"Level": "4", "Level4Stage": "9"})
            self.last_stage_road()
        finally:
            game.close()
            self.game = first

    def last_stage_road(self):
        game = self.game
        game.start()
        game.wait_window(120)
        # The window can be named before it shows; it takes the focus once it shows. The first load follows the
        # intro.
        game.wait_log(r"id=ID_INTRO;action=enter", 120)
        game.wait_shown(60)
        game.focus()
        self.skip_intro(120)
        game.wait_log(r"Loading screen closed", 120)
        self.screen("30_main_menu_last_stage", [("the title plate", (262, 45, 300, 130), (38, 82, 58), 0.8)],
                    settle=1.0)
        game.mark()
        game.click(300, 300)
        game.wait_screen("ID_SELECT_LEVEL", 60)
        self.screen("31_level_map_last_stage", [
            ("level 5 open and selected", (860, 230, 920, 270), (230, 120, 40), 0.5),
            ("stage 50 open and selected", (852, 560, 892, 590), (230, 120, 40), 0.5)])
        game.mark()
        game.click(884, 705)
        self.play_briefing("Level_04", 9, "32_briefing_last_stage")
        game.wait_log(r"id=ID_BREIFING;action=leave", 30)
        # The shop may open before the shift: Play leaves it. The shift then ends by itself, won.
        deadline = time.monotonic() + 90
        while not re.search(r"id=ID_SUMMARY;action=enter", game.log_text()[game.log_offset:]):
            if time.monotonic() > deadline:
                raise DriverError("the last shift did not end")
            text = game.log_text()[game.log_offset:]
            if text.count("id=ID_UPGRADE_DIALOG;action=enter") > text.count("id=ID_UPGRADE_DIALOG;action=leave"):
                game.click(131, 680)
            time.sleep(0.5)
        image = self.screen("33_summary_last_stage", [("the summary's panel", (230, 70, 790, 90), (40, 56, 72), 0.6)])
        self.check("the last shift is won", share(image, (340, 146, 400, 182), (46, 125, 50)) > 0.6)
        game.mark()
        game.click(412, 584)

        self.step("the closing cut-scene, the credits and the sequel question")
        game.wait_screen("ID_CUTSCENE", 60)
        game.wait_log(r"cut-scene properties\\cutscene\\PostCutscene_04_09\.xml \(kind 2\)", 60)
        self.screen("34_closing_cutscene", [("the skip button", (880, 30, 930, 50), (40, 90, 160), 0.4)],
                    settle=1.0)
        self.check("the win is banked: stage 50 complete",
                   self.wait_profile(lambda p: p.get("Level4Stage9Complete") == "1", 10).get("Level4Stage9Complete")
                   == "1")
        game.mark()
        game.click(904, 40)
        game.wait_screen("ID_CREDITS", 60)
        self.screen("35_credits", [("the credits' panel", (222, 150, 802, 170), (30, 36, 56), 0.6),
                                   ("the More? button", (342, 554, 422, 574), (40, 90, 160), 0.4)], settle=1.0)
        game.mark()
        game.click(382, 564)
        game.wait_screen("ID_WANT_SEQUEL_DIALOG", 30)
        self.screen("36_sequel_question", [("the question's panel", (322, 265, 702, 290), (56, 48, 40), 0.6)])
        game.mark()
        game.click(602, 449)
        game.wait_log(r"id=ID_WANT_SEQUEL_DIALOG;action=leave", 30)
        game.mark()
        game.click(642, 564)
        game.wait_log(r"id=ID_CREDITS;action=leave", 30)
        # The main menu takes its buttons' clicks again once the credits have faded out: Quit until it asks.
        game.mark()
        deadline = time.monotonic() + 30
        while "id=ID_EXIT_DIALOG;action=enter" not in game.log_text()[game.log_offset:]:
            if time.monotonic() > deadline:
                raise DriverError("Quit on the main menu did not ask after the credits")
            game.click(300, 556)
            time.sleep(0.5)
        game.click(422, 449)
        code = game.wait_exit(60)
        self.check("the game ends with exit code 0 after the credits", code == 0, "(%s)" % code)
        errors = [line for line in game.log_text().splitlines() if "]:E: " in line]
        self.check("the log of the last stage's road holds no error", not errors, "\n    " + "\n    ".join(errors[:10]))

    def skip_intro(self, timeout):
        """Space leaves each slide of the intro that may be skipped, until the main menu shows."""
        deadline = time.monotonic() + timeout
        while not re.search(r"id=ID_MAIN;action=enter", self.game.log_text()):
            if time.monotonic() > deadline:
                raise DriverError("the intro did not end")
            self.game.xdotool("key", "space")
            time.sleep(0.5)

    def play_briefing(self, scene, stage, shot, marks=()):
        """The hotel level's stage built and its briefing shown (its panel and `marks` checked); then Play."""
        game = self.game
        game.wait_screen("ID_HOTEL_GAME", 60)
        game.wait_log(r"hotel level %s stage %d built" % (scene, stage), 60)
        game.wait_screen("ID_BREIFING", 60)
        self.screen(shot, [("the briefing's panel", (230, 120, 790, 140), (40, 56, 72), 0.6)] + list(marks))
        game.mark()
        game.click(511, 604)

    def wait_profile(self, condition, timeout):
        """The saved profile once it meets the condition (the game writes it a moment after the screen changes),
        or as it is when the time is up."""
        deadline = time.monotonic() + timeout
        while True:
            profile = self.profile()
            if condition(profile) or time.monotonic() > deadline:
                return profile
            time.sleep(0.1)

    def profile(self):
        """The first profile's keys and values as the game last saved them."""
        try:
            with open(os.path.join(self.game.data_folder(), "Profile_01.xml"), encoding="utf-8") as archive:
                text = archive.read()
        except OSError:
            return {}
        return dict(re.findall(r"<first>1\.([^<]*)</first>\s*<second>([^<]*)</second>", text))

    def check_saved_files(self):
        self.step("what the game saved")
        profile = self.profile()
        self.check("the profile holds the player's name", profile.get("Name") == PLAYER_NAME, "(%s)" % profile)
        self.check("the profile holds the chosen difficulty (normal)",
                   profile.get("DifficultySelected") == "1" and profile.get("ExpertMode", "0") == "0",
                   "(%s)" % profile)
        self.check("the profile counts its playing time", int(profile.get("PlayingTime", "0") or 0) > 0,
                   "(%s)" % profile.get("PlayingTime"))
        for key, value in sorted(self.expected.items()):
            self.check("the profile's %s is %s" % (key, value), profile.get(key) == value, "(%s)" % profile.get(key))
        print("  profile: %s" % profile, flush=True)
        try:
            with open(os.path.join(self.game.data_folder(), "globalcfg.xml"), encoding="utf-8") as settings:
                text = settings.read()
        except OSError:
            text = ""
        self.check("the settings name the profile as the current one",
                   re.search(r"<first>1\.CurrentProfilePath</first>\s*<second>Profile_01</second>", text) is not None)
        self.check("the settings note a clean exit",
                   re.search(r"<first>1\.InProgress</first>\s*<second>0</second>", text) is not None)
        errors = [line for line in self.game.log_text().splitlines() if "]:E: " in line]
        self.check("the log holds no error", not errors, "\n    " + "\n    ".join(errors[:10]))
        log = self.game.log_text()
        self.check("the game reads its data from Game.pak (the release layout)", "Release layout" in log)
        for kind in FORMATS_READ:
            found = re.search(r"First %s: (.+?), read from (\S+)$" % re.escape(kind), log, re.M)
            self.check("the first %s comes from Game.pak" % kind,
                       found is not None and os.path.basename(found.group(2)) == "Game.pak",
                       "(%s)" % (found.group(0) if found else "not read"))
        if self.game.artefacts:
            for name in ("Profile_01.xml", "globalcfg.xml"):
                source = os.path.join(self.game.data_folder(), name)
                if os.path.exists(source):
                    with open(source, "rb") as data, open(os.path.join(self.game.artefacts, name), "wb") as out:
                        out.write(data.read())

    def wait_gameplay_log(self, pattern, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if re.search(pattern, self.gameplay_log() or ""):
                return True
            time.sleep(0.1)
        return False

    def gameplay_log(self):
        try:
            with open(os.path.join(self.game.data_folder(), "GameplayLog.txt"), encoding="utf-8",
                      errors="replace") as log:
                return log.read()
        except OSError:
            return None


def patch_profile(path, values):
    """Sets keys of a saved profile (the game must not be running), adding those it does not have."""
    with open(path, encoding="utf-8") as archive:
        text = archive.read()
    for key, value in values.items():
        pattern = r"(<first>1\.%s</first>\s*<second>)[^<]*(</second>)" % re.escape(key)
        if re.search(pattern, text):
            text = re.sub(pattern, r"\g<1>%s\g<2>" % value, text)
            continue
        text = text.replace("</Vars>", "<item><first>1.%s</first><second>%s</second></item>\n</Vars>" % (key, value))
        count = int(re.search(r"<count>(\d+)</count>", text).group(1))
        text = re.sub(r"<count>\d+</count>", "<count>%d</count>" % (count + 1), text, count=1)
    with open(path, "w", encoding="utf-8") as archive:
        archive.write(text)


def release_folder(game, scratch, name="game"):
    """A program folder holding only the game (a hard link, else a copy), its game.ini and its Game.pak."""
    built = os.path.dirname(os.path.abspath(game))
    folder = os.path.join(scratch, name)
    os.makedirs(folder)
    for name in (os.path.basename(game), "game.ini", "Game.pak"):
        try:
            os.link(os.path.join(built, name), os.path.join(folder, name))
        except OSError:
            shutil.copy2(os.path.join(built, name), os.path.join(folder, name))
    return os.path.join(folder, os.path.basename(game))


# The last stage of the game as the credits road plays it: a shift of a few seconds whose only guest comes after
# its end, with a goal of 0 points, so that it ends won at once.
LAST_LEVEL = "properties/level/Level_04.xml"
LAST_STAGE_FIELDS = {"Time": "12", "GoalPoints": "0", "Customers": "600,ClientVampire"}


def last_stage_won_folder(game, scratch):
    """A program folder like the release one whose Game.pak has the last stage made a shift won without guests."""
    executable = release_folder(game, scratch, "last-stage")
    folder = os.path.dirname(executable)
    pak = os.path.join(folder, "Game.pak")
    # The link is replaced by a copy of its own before the copy's level is changed.
    os.remove(pak)
    shutil.copy2(os.path.join(os.path.dirname(os.path.abspath(game)), "Game.pak"), pak)
    with open(os.path.join(os.path.dirname(os.path.abspath(game)), LAST_LEVEL), encoding="utf-8") as scene:
        text = scene.read()
    record = re.search(r'<struct name="Level09Cfg"[^>]*/>', text)
    if not record:
        raise DriverError("%s has no record Level09Cfg" % LAST_LEVEL)
    changed = record.group(0)
    for field, value in LAST_STAGE_FIELDS.items():
        changed = re.sub(r'\b%s="[^"]*"' % field, '%s="%s"' % (field, value), changed)
    entries = os.path.join(scratch, "last-stage-entries")
    os.makedirs(os.path.join(entries, os.path.dirname(LAST_LEVEL)))
    with open(os.path.join(entries, LAST_LEVEL), "w", encoding="utf-8") as scene:
        scene.write(text.replace(record.group(0), changed))
    subprocess.run(["zip", "-q", pak, LAST_LEVEL], cwd=entries, check=True)
    return executable


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--game", required=True)
    parser.add_argument("--shots", default=None)
    args = parser.parse_args()
    shots = args.shots or os.path.join(os.path.dirname(os.path.abspath(args.game)), "screenshots", "playthrough")
    started = time.monotonic()
    # Beside the build, so that the executable can be linked rather than copied.
    with gamedriver.Display() as display, tempfile.TemporaryDirectory(
            prefix="release-layout-", dir=os.path.dirname(os.path.abspath(args.game))) as scratch:
        game = gamedriver.Game(release_folder(args.game, scratch), display, artefacts=shots)
        play = Playthrough(game)
        try:
            play.run()
            play.credits_road(args.game, display, scratch)
        except DriverError as error:
            play.check("the playthrough went on to its end", False, "(%s)" % error)
            try:
                game.screenshot("99_when_it_stopped")
            except Exception:
                pass
        except Exception:
            traceback.print_exc()
            play.check("the playthrough ran without a fault of its own", False)
        finally:
            game.close()
    print("playthrough: %.0f s, screenshots and logs in %s" % (time.monotonic() - started, shots))
    print("%d passed, %d failed" % (play.checks - len(play.failures), len(play.failures)))
    return 1 if play.failures else 0


if __name__ == "__main__":
    sys.exit(main())
