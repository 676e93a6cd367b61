"""The demo game's campaign: five hotels ("levels") of ten shifts ("stages") each and an endless shift per hotel,
as one table that the level files and the art are made from.

tools/make_levels.py writes the level scenes, the stage records, the briefing and win texts, the cut-scenes and
the briefing layout's pictures from it (into data/, where they are kept); make_demo_data.py draws the art it names
through `sections` (the stage cards of the briefing, the guests that the first hotel does not have, the request
icons of the traps and the granny, the slides of the new cut-scenes, the decorations of the new upgrades and one
tune per hotel).

Every stage introduces something, and its briefing says what: a guest kind, a wish, an intruder, a job for Igor or
an upgrade in the shop. tools/check_demo_data.py finds each of them on the road from the data alone and checks that
the briefing of the stage where it first appears names it.
"""

import os

from PIL import Image, ImageDraw, ImageFont

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT_PLAIN = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# ---- guests ----

# A guest template of the level library: its pictures' id part (IMAGE_<prefix>_<POSE>...), whether its special
# pose has moods, its hearts (three big or five small), how many suitcases it brings, the colour of the plain body
# drawn behind its idle and walk poses (None: no body), and whether it sleepwalks.
TEMPLATES = {
    "Vampire": dict(prefix="GUEST_VAMPIRE", hearts=3, luggage=1, body=("0xFF7A3CA0", "0xFF9A5CC0")),
    "Zombie": dict(prefix="GUEST_ZOMBIE", hearts=5, luggage=1),
    "Devil": dict(prefix="GUEST_DEVIL", hearts=3, luggage=1),
    "Wizard": dict(prefix="GUEST_WIZARD", hearts=3, luggage=1),
    "Werewolf": dict(prefix="SPECIAL_WOLF", hearts=5, luggage=1, special_moods=True),
    "Ghost": dict(prefix="SPECIAL_GHOST", hearts=5, luggage=1, special_moods=True),
    "Yeti": dict(prefix="SPECIAL_YETI", hearts=5, luggage=1, special_moods=True),
    "Sleeper": dict(prefix="SPECIAL_SLEEPER", hearts=5, luggage=1, special_moods=True, sleepwalk=True),
    "Slob": dict(prefix="SPECIAL_SLOB", hearts=5, luggage=1, special_moods=True),
    "Dracula": dict(prefix="GUEST_DRACULA", hearts=3, luggage=1),
    "Headless": dict(prefix="GUEST_HEADLESS", hearts=5, luggage=2),
    "Frankenstein": dict(prefix="GUEST_FRANKENSTEIN", hearts=5, luggage=1),
    "Scientist": dict(prefix="GUEST_SCIENTIST", hearts=3, luggage=1),
}

# The guests drawn here (the others come from demo_guests.py, demo_stages.py and demo_special.py): file and id
# part, label, body colour.
NEW_GUESTS = [("dracula", "DRAC", (120, 24, 48, 255)), ("headless", "HEADL", (110, 120, 150, 255)),
              ("frankenstein", "FRANK", (70, 120, 90, 255)), ("scientist", "SCI", (215, 215, 225, 255))]


def guest(template, tag, requests, colour, speed=100, patience=50, penalty=10, **more):
    """A guest record: the template clip, the guest kind ("Tag"), its wishes, the colour of room it likes."""
    record = dict(Template=template, Tag=tag, Speed=speed, Patience=patience, PatiencePenalty=penalty,
                  Color=colour, Requests=requests)
    record.update(more)
    return record


# ---- the hotels ----

# Upgrade records: the record's variable name, its fields, and the first stage from which the shop offers it (its
# levels carry the stage mask from there on, the endless shift included). "kind" names what it does for the check
# of the road: speed of the porter, Igor, a guest kind or the cat, the lift, the chest, patience at the reception
# or on a floor, the tip at check-out, a room, or decoration only.
def upgrade(variable, first, levels, kind, **fields):
    return dict(variable=variable, first=first, levels=levels, kind=kind, fields=fields)


def stage(time, guests, briefing, cutscene=None, post=None, hard=None, new=()):
    """A stage record: the shift's length, its arrivals as (seconds, record) pairs, the briefing's text, an optional
    cut-scene before and after it, the hard mode's patience change, and the novelties the stage card names. The
    goals come from the bot's scores (BOT_SCORES)."""
    return dict(time=time, guests=guests, briefing=briefing, cutscene=cutscene, post=post, hard=hard or {}, new=new)


def every(seconds, start, names):
    """Arrivals one after the other, `seconds` apart."""
    return [(start + i * seconds, name) for i, name in enumerate(names)]


LEVELS = []

# The first hotel: the cellar of two rooms, one a floor, the counters of today's demo and the first tutorial. Its
# scene keeps the layout the tests and the scripted player know (tools/make_levels.py, CELLAR).
LEVELS.append(dict(
    name="The Cellar",
    layout="cellar",
    tune=[(131, 196, 262), (147, 220, 294), (165, 247, 330), (147, 220, 294)],
    win="Well done! The cellar's guests went home happy.",
    lose="Not quite. Try the shift again: serve the longest waiting guest first.",
    guests={
        "ClientVampire": guest("Vampire", "Vampire", "8,Drink(1.5),8,Food,6,Cash", 1, speed=120, patience=40),
        "ClientZombie": guest("Zombie", "Zombie", "8,Food,6,Cash", 2, speed=80, patience=60),
        "ClientVampireGift": guest("Vampire", "Vampire", "8,Gift,8,Drink,6,Cash", 1, speed=120, patience=40),
        "ClientDevil": guest("Devil", "Devil", "10,Perfume(0.75),15,Gift,6,Cash", 1, patience=35, Occupancy=2),
        "ClientWizard": guest("Wizard", "Wizard", "18,Potion(2),30,Charm,8,Cash", 2, CatTemplate="WizardCat"),
        "ClientWizardCat": guest("Wizard", "Wizard", "12,Potion,10,Cat,8,Cash", 2, CatTemplate="WizardCat"),
    },
    endless=dict(time=100, guests=[(0, "ClientVampire"), (10, "ClientZombie"), (30, "ClientVampireGift"),
                                   (50, "ClientDevil"), (70, "ClientWizardCat")],
                 briefing="Endless shift in the cellar: the guests keep coming until three of them leave "
                          "unhappy. How many points can you make?"),
    stages=[
        # Its first guest comes two seconds in, so that its tutorial lets it in.
        stage(120, [(2, "ClientVampire"), (8, "ClientZombie"), (27, "ClientVampire"), (47, "ClientZombie"),
                    (72, "ClientVampire")],
              "Your first guests: a vampire and a zombie. Drag each from the reception to a room, fetch its "
              "suitcase from the luggage store, bring the drinks and food it asks for, take the bill when it "
              "pays and carry its washing to the laundry.",
              cutscene="Cutscene_00_00", new=("VAMPIRE", "ZOMBIE")),
        stage(150, [(0, "ClientZombie"), (15, "ClientVampire"), (35, "ClientZombie"), (60, "ClientVampire"),
                    (85, "ClientZombie"), (105, "ClientVampire")],
              "Your points buy upgrades now: the shop opens before the shift. New shoes make the porter faster.",
              new=("SHOP", "SHOES")),
        stage(170, [(0, "ClientVampire"), (5, "ClientVampire"), (10, "ClientVampire"), (60, "ClientZombie"),
                    (75, "ClientZombie"), (90, "ClientZombie")],
              "A busy night: three vampires come first, then three zombies. The shop sells a faster elevator "
              "now.", hard=dict(HardPatienceModifier=-0.2), new=("LIFT",)),
        stage(180, [(0, "ClientZombie"), (4, "ClientVampireGift"), (8, "ClientZombie"), (12, "ClientZombie"),
                    (70, "ClientVampireGift"), (95, "ClientZombie"), (120, "ClientVampire")],
              "Some vampires want a gift from the gift shop upstairs. A gift left in an empty room becomes "
              "flowers that cheer up the next guest.", new=("GIFT", "FLOWERS")),
        stage(210, [(0, "ClientVampire"), (4, "ClientVampire"), (8, "ClientVampire"), (12, "ClientVampire"),
                    (16, "ClientVampire"), (80, "ClientDevil"),
                    (105, "ClientWizard"), (130, "ClientDevil"), (155, "ClientWizard")],
              "Two new guests: the devil, a guest for two who fits only the big room 1 and wants perfume, and "
              "the wizard, who asks for potions and charms from the top floor.",
              cutscene="Cutscene_00_04",
              hard=dict(HardPatienceModifier=-0.3),
              new=("DEVIL", "WIZARD")),
        stage(200, every(24, 0, ["ClientVampire", "ClientDevil", "ClientZombie", "ClientVampire", "ClientWizard",
                                 "ClientZombie", "ClientDevil"]),
              "The shop offers a lounge: vampires walk faster to their rooms once it is furnished.",
              new=("LOUNGE",)),
        stage(210, every(22, 0, ["ClientWizardCat", "ClientZombie", "ClientVampire", "ClientDevil", "ClientZombie",
                                 "ClientWizardCat", "ClientVampire", "ClientDevil"]),
              "The wizard brought his cat, and it wanders from room to room. When he asks for it, click the cat, "
              "catch it and carry it back. A cat flap in the shop slows the cat down.",
              new=("CAT", "CAT FLAP")),
        stage(220, every(22, 0, ["ClientDevil", "ClientDevil", "ClientVampire", "ClientZombie", "ClientWizard",
                                 "ClientWizard", "ClientZombie", "ClientVampire"]),
              "Two devils arrive first: fetch their perfume before they lose patience. The shop can turn the "
              "blue room into a deluxe suite.", hard=dict(HardPatienceModifier=-0.3),
              new=("DELUXE ROOM",)),
        stage(230, every(21, 0, ["ClientVampire", "ClientZombie", "ClientDevil", "ClientWizardCat", "ClientVampire",
                                 "ClientZombie", "ClientDevil", "ClientWizard", "ClientVampireGift"]),
              "A long night in the cellar. Queue your errands to save steps. The shop sells a lamp and a rug: "
              "decorations for the lobby.", hard=dict(HardPatienceModifier=-0.3),
              new=("LAMP", "RUG")),
        stage(240, every(20, 0, ["ClientDevil", "ClientWizard", "ClientVampire", "ClientZombie", "ClientDevil",
                                 "ClientWizardCat", "ClientVampireGift", "ClientZombie", "ClientDevil",
                                 "ClientWizard"]),
              "The cellar's last night: ten guests of every kind. Then the hotel moves upstairs.",
              post="PostCutscene_00_09", hard=dict(HardPatienceModifier=-0.3), new=("FINALE",)),
    ],
    upgrades=[
        upgrade("CharacterPlayerCfg", 1, [
            (-1, "value=1,clip=Upgrades.Shoes.Level0,title=UPGRADE_SHOES_0,hint=UPGRADE_SHOES_0_HINT"),
            (150, "value=1.25,clip=Upgrades.Shoes.Level1,title=UPGRADE_SHOES_1,hint=UPGRADE_SHOES_1_HINT"),
            (300, "value=1.5,clip=Upgrades.Shoes.Level2,title=UPGRADE_SHOES_2,hint=UPGRADE_SHOES_2_HINT")],
            "porter speed", Speed=220, Title="L#UPGRADE_SHOES", Icon="UPGRADE_SHOES", text="UPGRADE_BUTTON_SHOES",
            glob=True),
        upgrade("CharacterIgorCfg", None, [], None, Speed=160),
        upgrade("Elevator00Cfg", 2, [
            (-1, "value=1,clip=Upgrades.Lift.Level0,title=UPGRADE_LIFT_0,hint=UPGRADE_LIFT_0_HINT"),
            (200, "value=1.5,clip=Upgrades.Lift.Level1,title=UPGRADE_LIFT_1,hint=UPGRADE_LIFT_1_HINT")],
            "lift speed", LiftSpeed=240, DoorSpeed=180, Title="L#UPGRADE_ELEVATOR", text="UPGRADE_BUTTON_LIFT"),
    ],
))

# The hotels after the cellar share one layout (tools/make_levels.py, HOTEL): the cellar's floors, lift and
# reception, four rooms (two on the ground floor, two on the first), the food, the drinks and the laundry on the
# first floor, Igor's closet, the library and the shop counters on the top floor.
LOBBY_GUESTS = {
    "ClientVampire": guest("Vampire", "Vampire", "10,Drink(1.5),6,Cash", 1, speed=120, patience=40),
    "ClientZombie": guest("Zombie", "Zombie", "10,Food,6,Cash", 2, speed=80, patience=60),
    "ClientDevil": guest("Devil", "Devil", "10,Perfume,12,Gift,6,Cash", 1, patience=40, Occupancy=2),
    "ClientWizard": guest("Wizard", "Wizard", "14,Potion,16,Charm,8,Cash", 3, CatTemplate="WizardCat"),
    "ClientScientist": guest("Scientist", "Scientist", "10,Book,12,Potion,6,Cash", 3, patience=45),
    "ClientDracula": guest("Dracula", "Dracula", "8,Drink(1.5),10,Drink,6,Cash", 4, speed=110, patience=40),
    "ClientHeadless": guest("Headless", "Headless", "14,LaundrySpecial,8,Food,6,Cash", 4, speed=90,
                            patience=55),
}

LEVELS.append(dict(
    name="The Lobby",
    layout="hotel",
    tune=[(110, 165, 220), (123, 185, 247), (131, 196, 262), (110, 165, 220)],
    win="Splendid! The lobby hums with happy guests.",
    lose="The lobby was too much tonight. Try again: the lift saves steps between the floors.",
    guests=dict(LOBBY_GUESTS),
    endless=dict(time=110, guests=[(0, "ClientScientist"), (10, "ClientVampire"), (25, "ClientDracula"),
                                   (40, "ClientZombie"), (60, "ClientHeadless"), (80, "ClientDevil")],
                 briefing="Endless shift in the lobby: four rooms, every guest of the lobby, no end until three "
                          "guests leave unhappy."),
    stages=[
        stage(170, [(0, "ClientScientist"), (10, "ClientVampire"), (25, "ClientZombie"), (45, "ClientScientist"),
                    (65, "ClientVampire"), (85, "ClientZombie")],
              "The hotel grows: four rooms on two floors. A new guest, the scientist, reads books from the "
              "library on the top floor.", cutscene="Cutscene_01_00", new=("SCIENTIST", "BOOKS")),
        stage(180, [(0, "ClientDracula"), (8, "ClientZombie"), (25, "ClientScientist"), (45, "ClientDracula"),
                    (60, "ClientVampire"), (80, "ClientZombie"), (100, "ClientDracula")],
              "Count Dracula checks in: a thirsty guest whose tip at check-out is four times the usual.",
              new=("DRACULA",)),
        stage(180, every(16, 0, ["ClientVampire", "ClientScientist", "ClientZombie", "ClientDracula",
                                 "ClientScientist", "ClientVampire", "ClientZombie"]),
              "The shop sells a big chest: the porter carries three things at once instead of two.",
              new=("CHEST",)),
        stage(190, [(0, "ClientHeadless"), (10, "ClientVampire"), (25, "ClientZombie"), (40, "ClientHeadless"),
                    (60, "ClientScientist"), (80, "ClientDracula"), (100, "ClientHeadless")],
              "The headless guest brings two suitcases and wants special washing during its stay: pick it up "
              "in the room and take it to the laundry.", new=("HEADLESS", "SPECIAL WASHING")),
        stage(190, [(0, "ClientDevil"), (6, "ClientZombie"), (12, "ClientVampire"), (30, "ClientScientist"),
                    (50, "ClientDevil"), (70, "ClientDracula"), (90, "ClientZombie"), (110, "ClientHeadless")],
              "Devils annoy their neighbours: while a devil waits, the other guests of its floor grow impatient "
              "twice as fast. Put devils where nobody lives next door.", cutscene="Cutscene_01_04",
              hard=dict(HardPatienceModifier=-0.2), new=("DEVIL NEIGHBOURS",)),
        stage(200, every(15, 0, ["ClientVampire", "ClientZombie", "ClientScientist", "ClientDracula",
                                 "ClientHeadless", "ClientVampire", "ClientDevil", "ClientZombie"]),
              "A reception bell is for sale: guests wait longer at the reception before they lose a heart.",
              new=("RECEPTION BELL",)),
        stage(210, every(15, 0, ["ClientDracula", "ClientHeadless", "ClientZombie", "ClientVampire",
                                 "ClientScientist", "ClientDevil", "ClientDracula", "ClientZombie"]),
              "A sofa for the first floor is for sale: guests on that floor wait longer for everything.",
              new=("FLOOR SOFA",)),
        stage(220, every(14, 0, ["ClientZombie", "ClientZombie", "ClientVampire", "ClientVampire", "ClientDevil",
                                 "ClientHeadless", "ClientScientist", "ClientDracula", "ClientZombie"]),
              "Pairs of guests arrive together. Fill both floors and keep the lift moving.",
              hard=dict(HardPatienceModifier=-0.3), new=("PAIRS",)),
        stage(230, every(13, 0, ["ClientDevil", "ClientScientist", "ClientDracula", "ClientHeadless",
                                 "ClientVampire", "ClientZombie", "ClientScientist", "ClientDevil",
                                 "ClientDracula"]),
              "Ten guests tonight, and more of them want books and special washing. Serve quickly.",
              hard=dict(HardPatienceModifier=-0.3), new=("RUSH",)),
        stage(240, every(12, 0, ["ClientVampire", "ClientDevil", "ClientScientist", "ClientZombie",
                                 "ClientDracula", "ClientHeadless", "ClientVampire", "ClientDevil",
                                 "ClientScientist", "ClientZombie"]),
              "The lobby's last night: every kind of guest of the lobby. Then the ballroom opens.",
              post="PostCutscene_01_09", hard=dict(HardPatienceModifier=-0.3), new=("FINALE",)),
    ],
    upgrades=[
        upgrade("CharacterPlayerCfg", 0, LEVELS[0]["upgrades"][0]["levels"], "porter speed",
                **LEVELS[0]["upgrades"][0]["fields"]),
        upgrade("CharacterIgorCfg", None, [], None, Speed=160),
        upgrade("Elevator00Cfg", 0, LEVELS[0]["upgrades"][2]["levels"], "lift speed",
                **LEVELS[0]["upgrades"][2]["fields"]),
        upgrade("ItemChestCfg", 2, [
            (-1, "value=1,title=UPGRADE_CHEST_0,hint=UPGRADE_CHEST_0_HINT"),
            (250, "value=1,clip=Upgrades.Chest.Level1,title=UPGRADE_CHEST_1,hint=UPGRADE_CHEST_1_HINT")],
            "chest", Title="L#UPGRADE_CHEST", text="UPGRADE_BUTTON_CHEST"),
        upgrade("CharacterReceptionBellCfg", 5, [
            (180, "value=1,value=40,clip=Upgrades.Bell.Level1,title=UPGRADE_BELL_1,hint=UPGRADE_BELL_1_HINT")],
            "reception patience", Title="L#UPGRADE_BELL", text="UPGRADE_BUTTON_BELL"),
        upgrade("CharacterFloor01SofaCfg", 6, [
            (200, "value=1,value=0,value=30,clip=Upgrades.Sofa.Level1,title=UPGRADE_SOFA_1,"
                  "hint=UPGRADE_SOFA_1_HINT")],
            "floor patience", Title="L#UPGRADE_SOFA", text="UPGRADE_BUTTON_SOFA"),
    ],
))

BALLROOM_GUESTS = dict(LOBBY_GUESTS)
BALLROOM_GUESTS.update({
    "ClientSleeper": guest("Sleeper", "", "5,WakeUp,10,Drink,6,Cash", 1, speed=110, patience=60),
    "ClientYeti": guest("Yeti", "", "4,Yeti,10,Food,6,Cash", 2, patience=70),
    "ClientSlob": guest("Slob", "", "4,IgorMess,10,Food,6,Cash", 3, patience=70),
    "ClientSlobPool": guest("Slob", "", "4,IgorMess,8,IgorPool,6,Cash", 3, patience=70),
    "ClientSleepwalker": guest("Sleeper", "", "5,Sleepwalk,8,Drink,6,Cash", 4, speed=110, patience=60),
    "ClientWerewolf": guest("Werewolf", "Werewolf", "6,Rocko,10,Food,6,Cash", 2, speed=120, patience=60),
    "ClientGhost": guest("Ghost", "Invisible", "6,Drink,10,Book,6,Cash", 1, speed=120, patience=60),
    "ClientFrankenstein": guest("Frankenstein", "Frankenstein", "6,Food,12,Book,6,Cash", 3, speed=70,
                                patience=60),
})

LEVELS.append(dict(
    name="The Ballroom",
    layout="hotel",
    tune=[(98, 196, 247), (110, 220, 262), (131, 196, 262), (123, 185, 247)],
    tune_id="LEVEL_02",
    win="Marvellous! Even the strangest wishes were granted.",
    lose="The ballroom's guests were not amused. Try again, and ring for Igor early.",
    guests=BALLROOM_GUESTS,
    endless=dict(time=120, guests=[(0, "ClientSleeper"), (12, "ClientYeti"), (25, "ClientSlobPool"),
                                   (40, "ClientWerewolf"), (55, "ClientGhost"), (70, "ClientSleepwalker"),
                                   (85, "ClientFrankenstein")],
                 briefing="Endless shift in the ballroom: every special wish, again and again, until three guests "
                          "leave unhappy."),
    stages=[
        stage(180, [(0, "ClientSleeper"), (10, "ClientVampire"), (25, "ClientSleeper"), (45, "ClientZombie"),
                    (65, "ClientSleeper"), (85, "ClientScientist")],
              "Guests with wishes of their own. The sleeper wants a wake-up call: when the bar in its room has "
              "run, knock at its door.", cutscene="Cutscene_02_00", new=("WAKE-UP CALL",)),
        stage(180, [(0, "ClientYeti"), (10, "ClientSleeper"), (25, "ClientYeti"), (45, "ClientVampire"),
                    (65, "ClientYeti"), (85, "ClientZombie")],
              "The yeti needs combing: serve its room and the porter combs it.", new=("COMBING",)),
        stage(190, [(0, "ClientSlob"), (10, "ClientYeti"), (25, "ClientSlob"), (45, "ClientSleeper"),
                    (65, "ClientSlob"), (85, "ClientDracula")],
              "The slob leaves a mess in its room. Click the room and the porter rings for Igor, who cleans it "
              "up.", new=("IGOR CLEANS",)),
        stage(190, [(0, "ClientSlobPool"), (10, "ClientSleeper"), (25, "ClientYeti"), (45, "ClientSlobPool"),
                    (65, "ClientZombie"), (85, "ClientSlobPool")],
              "Now the slob floods the room too: ring for Igor to wash the pool away. Faster boots for Igor are "
              "for sale.", new=("IGOR WASHES", "IGOR BOOTS")),
        stage(200, [(0, "ClientSleepwalker"), (10, "ClientYeti"), (25, "ClientSleepwalker"),
                    (45, "ClientSlobPool"), (65, "ClientSleeper"), (85, "ClientSleepwalker")],
              "A sleepwalker wanders along its floor at night: click it to catch it and lead it back to bed.",
              new=("SLEEPWALKER",)),
        stage(200, [(0, "ClientWerewolf"), (5, "ClientVampire"), (15, "ClientZombie"), (35, "ClientWerewolf"),
                    (55, "ClientScientist"), (75, "ClientYeti"), (95, "ClientWerewolf")],
              "The werewolf howls: its neighbours on the floor complain about the noise. Serve the werewolf to "
              "quieten it, then calm the neighbours.", new=("WEREWOLF",)),
        stage(210, [(0, "ClientGhost"), (5, "ClientZombie"), (15, "ClientVampire"), (35, "ClientGhost"),
                    (55, "ClientSleeper"), (75, "ClientDracula"), (95, "ClientGhost")],
              "The invisible guest likes to flash a waiting neighbour, who then needs comforting: serve the "
              "frightened guest's room.", new=("INVISIBLE",)),
        stage(210, [(0, "ClientFrankenstein"), (8, "ClientVampire"), (20, "ClientZombie"),
                    (40, "ClientFrankenstein"), (60, "ClientYeti"), (80, "ClientScientist"),
                    (100, "ClientFrankenstein")],
              "Frankenstein's monster blocks the corridor while it waits: nobody can pass it. Serve it first.",
              hard=dict(HardPatienceModifier=-0.2), new=("FRANKENSTEIN",)),
        stage(220, every(14, 0, ["ClientSleeper", "ClientWerewolf", "ClientSlobPool", "ClientGhost",
                                 "ClientYeti", "ClientSleepwalker", "ClientFrankenstein", "ClientVampire"]),
              "Every special wish in one night. Keep Igor busy.", hard=dict(HardPatienceModifier=-0.3),
              new=("ALL WISHES",)),
        stage(240, every(13, 0, ["ClientWerewolf", "ClientGhost", "ClientSlobPool", "ClientSleepwalker",
                                 "ClientFrankenstein", "ClientYeti", "ClientSleeper", "ClientDracula",
                                 "ClientHeadless", "ClientScientist"]),
              "The ballroom's last night: ten guests with wishes of their own. Then the tower opens.",
              post="PostCutscene_02_09", hard=dict(HardPatienceModifier=-0.3), new=("FINALE",)),
    ],
    upgrades=[
        upgrade("CharacterPlayerCfg", 0, LEVELS[0]["upgrades"][0]["levels"], "porter speed",
                **LEVELS[0]["upgrades"][0]["fields"]),
        upgrade("CharacterIgorCfg", 3, [
            (-1, "value=1,clip=Upgrades.Boots.Level0,title=UPGRADE_BOOTS_0,hint=UPGRADE_BOOTS_0_HINT"),
            (160, "value=1.6,clip=Upgrades.Boots.Level1,title=UPGRADE_BOOTS_1,hint=UPGRADE_BOOTS_1_HINT")],
            "Igor speed", Speed=160, Title="L#UPGRADE_BOOTS", text="UPGRADE_BUTTON_BOOTS"),
        upgrade("Elevator00Cfg", 0, LEVELS[0]["upgrades"][2]["levels"], "lift speed",
                **LEVELS[0]["upgrades"][2]["fields"]),
        LEVELS[1]["upgrades"][3] | dict(first=0),
    ],
))

TOWER_GUESTS = dict(BALLROOM_GUESTS)
TOWER_GUESTS.update({
    "ClientWizard": guest("Wizard", "Wizard", "12,Potion,10,Cat,8,Cash", 3, CatTemplate="WizardCat"),
})

LEVELS.append(dict(
    name="The Tower",
    layout="hotel",
    tune=[(87, 131, 175), (98, 147, 196), (110, 165, 220), (98, 147, 196)],
    # A guest whose floor a trap blocks asks for it once per wish, and the granny's chat or a flasher's show starts a
    # new wish: with them about, the guest asks twice and keeps asking once the trap is gone. So the huckster comes on
    # the nights without the granny and without invisible guests.
    intruders=dict(granny={0, 2, 4, 6, 8}, huckster={1, 3, 5, 7, 9, 10}),
    win="Bravo! No granny and no huckster could spoil the night.",
    lose="The intruders won tonight. Try again: ring for Igor as soon as they show up.",
    guests=TOWER_GUESTS,
    endless=dict(time=120, guests=[(0, "ClientVampire"), (10, "ClientWizard"), (25, "ClientDracula"),
                                   (40, "ClientWerewolf"), (55, "ClientHeadless"), (70, "ClientZombie"),
                                   (85, "ClientScientist")],
                 briefing="Endless shift in the tower: the huckster and the cat never rest, and neither do the "
                          "guests."),
    stages=[
        stage(200, [(0, "ClientVampire"), (8, "ClientZombie"), (20, "ClientScientist"), (40, "ClientDracula"),
                    (60, "ClientVampire"), (80, "ClientZombie"), (100, "ClientScientist")],
              "A granny walks the first floor and stops to chat with a waiting guest, who then loses patience "
              "fast and annoys the neighbours. Click the granny and Igor sends her away.",
              cutscene="Cutscene_03_00", new=("GRANNY",)),
        stage(200, [(0, "ClientZombie"), (8, "ClientVampire"), (20, "ClientDracula"), (40, "ClientScientist"),
                    (60, "ClientZombie"), (80, "ClientHeadless"), (100, "ClientVampire")],
              "A huckster sneaks in and sets a trap that blocks a floor: no guest can go to its rooms. Click the "
              "trap and Igor takes it away. The granny stays at home tonight.", new=("HUCKSTER", "TRAP")),
        stage(200, [(0, "ClientWizard"), (10, "ClientVampire"), (25, "ClientZombie"), (45, "ClientWizard"),
                    (65, "ClientScientist"), (85, "ClientDracula")],
              "A tip jar is for sale: every guest who pays leaves more money. The wizard's cat roams the tower "
              "again.", new=("TIP JAR",)),
        stage(210, every(16, 0, ["ClientSleeper", "ClientVampire", "ClientYeti", "ClientZombie", "ClientWizard",
                                 "ClientDracula", "ClientSlobPool"]),
              "Sleepers, yetis and slobs are back, and so is the huckster. Igor has his hands full.",
              new=("RETURN",)),
        stage(210, every(15, 0, ["ClientWerewolf", "ClientZombie", "ClientHeadless", "ClientVampire",
                                 "ClientGhost", "ClientScientist", "ClientDevil"]),
              "Noisy neighbours and the granny together: werewolves, ghosts and devils on shared floors.",
              new=("NEIGHBOURS",)),
        stage(220, every(14, 0, ["ClientFrankenstein", "ClientVampire", "ClientSleepwalker", "ClientZombie",
                                 "ClientWizard", "ClientDracula", "ClientYeti", "ClientScientist"]),
              "Frankenstein and the sleepwalker are back, and the huckster's traps too. Keep the corridors clear.",
              new=("CORRIDORS",)),
        stage(220, every(14, 0, ["ClientDevil", "ClientHeadless", "ClientGhost", "ClientSleeper",
                                 "ClientWerewolf", "ClientZombie", "ClientWizard", "ClientVampire"]),
              "A crowded tower, and the granny chats with everybody.",
              hard=dict(HardPatienceModifier=-0.2), new=("CROWD",)),
        stage(230, every(13, 0, ["ClientScientist", "ClientSlobPool", "ClientDracula", "ClientYeti",
                                 "ClientWizard", "ClientFrankenstein", "ClientZombie", "ClientHeadless",
                                 "ClientVampire"]),
              "Nine guests and the huckster. Igor's boots pay off now.",
              hard=dict(HardPatienceModifier=-0.3), new=("BUSY",)),
        stage(230, every(13, 0, ["ClientWerewolf", "ClientGhost", "ClientDevil", "ClientSleepwalker",
                                 "ClientSleeper", "ClientWizard", "ClientDracula", "ClientScientist",
                                 "ClientZombie"]),
              "The noisiest night of the tower, the granny's last visit.", hard=dict(HardPatienceModifier=-0.3),
              new=("NOISE",)),
        stage(240, every(12, 0, ["ClientVampire", "ClientWizard", "ClientWerewolf", "ClientSlobPool",
                                 "ClientSleeper", "ClientFrankenstein", "ClientDracula", "ClientHeadless",
                                 "ClientYeti", "ClientScientist"]),
              "The tower's last night, and the huckster's. Then only the crypt is left.", post="PostCutscene_03_09",
              hard=dict(HardPatienceModifier=-0.3), new=("FINALE",)),
    ],
    upgrades=LEVELS[2]["upgrades"] + [
        upgrade("CharacterTipJarCfg", 2, [
            (220, "value=1,value=0,value=0,value=30,clip=Upgrades.TipJar.Level1,title=UPGRADE_TIPJAR_1,"
                  "hint=UPGRADE_TIPJAR_1_HINT")],
            "tip", Title="L#UPGRADE_TIPJAR", text="UPGRADE_BUTTON_TIPJAR"),
        upgrade("CatCfg", 0, [(120, "value=0.6,clip=Upgrades.CatFlap.Level1,title=UPGRADE_CATFLAP_1,"
                                    "hint=UPGRADE_CATFLAP_1_HINT")],
                "cat speed", Speed=140, MinTime=20, MaxTime=35, text="UPGRADE_BUTTON_CATFLAP"),
    ],
))

CRYPT_GUESTS = dict(TOWER_GUESTS)

LEVELS.append(dict(
    name="The Crypt",
    layout="hotel",
    tune=[(73, 110, 147), (82, 123, 165), (87, 131, 175), (65, 98, 131)],
    intruders=dict(granny={0, 2, 3, 5, 7, 8}, huckster={1, 4, 6, 9, 10}),
    win="Magnificent! The crypt's guests will tell their friends.",
    lose="The crypt is the hardest hotel of all. Try again!",
    guests=CRYPT_GUESTS,
    endless=dict(time=110, guests=[(0, "ClientDevil"), (10, "ClientWerewolf"), (22, "ClientZombie"),
                                   (34, "ClientWizard"), (46, "ClientFrankenstein"), (58, "ClientSlobPool"),
                                   (70, "ClientDracula"), (82, "ClientHeadless")],
                 briefing="Endless shift in the crypt: the guests, their wishes and the huckster's traps, as "
                          "long as you can keep up."),
    stages=[
        stage(200, every(16, 0, ["ClientVampire", "ClientZombie", "ClientDracula", "ClientScientist",
                                 "ClientWizard", "ClientHeadless", "ClientDevil"]),
              "The crypt: every guest you have met comes back, and the granny comes with them.",
              cutscene="Cutscene_04_00", new=("CRYPT",)),
        stage(210, every(15, 0, ["ClientSleeper", "ClientYeti", "ClientSlobPool", "ClientSleepwalker",
                                 "ClientVampire", "ClientZombie", "ClientScientist"]),
              "Sleepy guests in the crypt: wake-up calls, combing, sleepwalkers and the huckster's traps.",
              new=("SLEEPY",)),
        stage(210, every(15, 0, ["ClientWerewolf", "ClientGhost", "ClientDevil", "ClientFrankenstein",
                                 "ClientDracula", "ClientHeadless", "ClientWizard"]),
              "Troublemakers: werewolves, ghosts, devils, Frankenstein and the granny.", new=("TROUBLE",)),
        stage(220, every(14, 0, ["ClientVampire", "ClientWizard", "ClientSlobPool", "ClientGhost",
                                 "ClientYeti", "ClientDracula", "ClientZombie", "ClientHeadless"]),
              "A full house of wishes, and the granny wants a chat.", new=("FULL HOUSE",)),
        stage(220, every(14, 0, ["ClientDevil", "ClientSleepwalker", "ClientScientist", "ClientWerewolf",
                                 "ClientSleeper", "ClientFrankenstein", "ClientWizard", "ClientZombie"]),
              "Half way through the crypt: the guests come faster, and so does the huckster.",
              hard=dict(HardPatienceModifier=-0.2), new=("FASTER",)),
        stage(230, every(13, 0, ["ClientGhost", "ClientHeadless", "ClientYeti", "ClientDracula",
                                 "ClientSlobPool", "ClientVampire", "ClientWerewolf", "ClientScientist",
                                 "ClientZombie"]),
              "Nine guests, the granny and every trouble of the hotel.", hard=dict(HardPatienceModifier=-0.2),
              new=("NINE",)),
        stage(230, every(13, 0, ["ClientFrankenstein", "ClientWizard", "ClientSleeper", "ClientDevil",
                                 "ClientSleepwalker", "ClientHeadless", "ClientZombie", "ClientVampire",
                                 "ClientDracula"]),
              "The crypt's guests and the huckster test your patience.", hard=dict(HardPatienceModifier=-0.3),
              new=("PATIENCE",)),
        stage(240, every(12, 0, ["ClientWerewolf", "ClientSlobPool", "ClientScientist", "ClientYeti",
                                 "ClientZombie", "ClientWizard", "ClientDevil", "ClientGhost",
                                 "ClientFrankenstein", "ClientDracula"]),
              "Ten guests and the granny before the grand finale.", hard=dict(HardPatienceModifier=-0.3),
              new=("TEN",)),
        stage(240, every(12, 0, ["ClientHeadless", "ClientSleeper", "ClientDevil", "ClientWizard",
                                 "ClientSleepwalker", "ClientVampire", "ClientWerewolf", "ClientGhost",
                                 "ClientYeti", "ClientScientist"]),
              "The night before the last: the crypt is full, and the granny says goodbye.",
              hard=dict(HardPatienceModifier=-0.3),
              new=("FULL",)),
        stage(260, every(12, 0, ["ClientDracula", "ClientWerewolf", "ClientVampire", "ClientFrankenstein",
                                 "ClientWizard", "ClientSlobPool", "ClientHeadless", "ClientDevil",
                                 "ClientSleepwalker", "ClientYeti", "ClientScientist"]),
              "The last night of the game: the guests, their wishes and the huckster's last traps. Run the "
              "hotel one last time!", post="PostCutscene_04_09", hard=dict(HardPatienceModifier=-0.3),
              new=("GRAND FINALE",)),
    ],
    upgrades=LEVELS[3]["upgrades"],
))

# The player bot's scores per stage over three seeds (tools/hotel_bot --seeds 3): median, lowest and best. Each
# stage's goal is at most 80 % of the median and 90 % of the lowest score, the expert goal at most the best one, both
# rounded down to 50; the first stage, the newcomer's, asks for half the median. Play the bot again and update the
# table when the levels change.
BOT_SCORES = [
    [(850, 840, 850), (1010, 1010, 1010), (890, 890, 890), (1020, 1020, 1020), (1110, 1100, 1110),
     (730, 730, 950), (1040, 1040, 1040), (870, 870, 1080), (1530, 1290, 1530), (1380, 1380, 1380)],
    [(930, 930, 930), (1430, 1420, 1430), (1330, 1260, 1330), (1510, 1510, 1510), (1500, 1500, 1620),
     (1140, 1130, 1150), (1640, 1640, 1640), (1670, 1590, 1730), (1180, 1180, 1180), (1320, 1320, 1320)],
    [(1070, 1060, 1070), (1100, 1100, 1150), (1240, 1240, 1300), (1040, 1040, 1040), (1020, 980, 1080),
     (1130, 1130, 1130), (1400, 1400, 1400), (1220, 1210, 1220), (1470, 1470, 1470), (1900, 1900, 1900)],
    [(1240, 1240, 1310), (1360, 1340, 1360), (1080, 980, 1080), (1140, 1100, 1140), (1380, 1300, 1460),
     (1530, 1310, 1530), (1210, 1000, 1210), (1460, 1380, 1480), (1410, 1330, 1440), (1600, 1410, 1780)],
    [(930, 880, 960), (1250, 1190, 1330), (1070, 1070, 1100), (1060, 990, 1180), (1180, 1180, 1180),
     (1660, 1650, 1770), (1480, 1480, 1660), (1400, 1340, 1490), (1820, 1190, 1870), (1820, 1640, 1880)],
]


def goals(level, number):
    """The goal and the expert goal of a stage from the bot's scores."""
    median, lowest, best = BOT_SCORES[level][number]
    share = 0.5 if (level, number) == (0, 0) else 0.8
    goal = int(min(share * median, 0.9 * lowest)) // 50 * 50
    return goal, max(goal + 50, best // 50 * 50)


# Stages whose goals rise in expert mode (their hard variants): by how much the goal and the expert goal rise.
HARD_GOALS = {(0, 1): (100, 0), (0, 4): (100, 150)}

for _level, _spec in enumerate(LEVELS):
    for _number, _stage in enumerate(_spec["stages"]):
        _stage["goal"], _stage["expert"] = goals(_level, _number)
        _goal_rise, _expert_rise = HARD_GOALS.get((_level, _number), (0, 0))
        if _goal_rise:
            _stage["hard"]["HardGoalPoints"] = min(_stage["goal"] + _goal_rise, _stage["expert"] - 50)
        if _expert_rise:
            _stage["hard"]["HardExpertPoints"] = _stage["expert"] + _expert_rise

# The cut-scenes the story adds to the ones already in data/properties/cutscene (made by hand): before the tower
# and the crypt, and after the last stage of the cellar, the ballroom and the tower. file: (slides as (picture id
# part, caption key, caption text)). Their slides are drawn by `slides`.
CUTSCENES = {
    "Cutscene_03_00": [("03_00_1", "CUTSCENE_03_00_1", "The tower opens, and uninvited visitors come with it."),
                       ("03_00_2", "CUTSCENE_03_00_2", "A granny, a huckster and a cat: Igor will be busy.")],
    "Cutscene_04_00": [("04_00_1", "CUTSCENE_04_00_1", "Deep below the hotel lies the crypt."),
                       ("04_00_2", "CUTSCENE_04_00_2", "Every guest of the hotel wants a room down there.")],
    "PostCutscene_00_09": [("00_09_P", "CUTSCENE_00_09_P", "The cellar is full every night. Time to move up!")],
    "PostCutscene_02_09": [("02_09_P", "CUTSCENE_02_09_P", "The ballroom's guests dance till dawn.")],
    "PostCutscene_03_09": [("03_09_P", "CUTSCENE_03_09_P", "The intruders give up: the tower is safe.")],
}


def stage_key(level, number, what):
    """Text keys of the campaign, "STAGE_" + level + "_" + stage + "_" + what; the endless shift is stage 10."""
    return "STAGE_%02d_%02d_%s" % (level, number, what)


def texts():
    """Every text of the campaign as (key, text) pairs: briefings, the win and lose texts, the cut-scenes' lines."""
    rows = []
    for level, plan in enumerate(LEVELS):
        for number, record in enumerate(plan["stages"]):
            rows.append((stage_key(level, number, "BRIEFING"), record["briefing"]))
        rows.append((stage_key(level, 10, "BRIEFING"), plan["endless"]["briefing"]))
        rows.append(("LEVEL_%02d_WIN" % level, plan["win"]))
        rows.append(("LEVEL_%02d_LOSE" % level, plan["lose"]))
    for slides in CUTSCENES.values():
        rows += [(key, text) for _, key, text in slides]
    for key, text in UPGRADE_TEXTS:
        rows.append((key, text))
    return rows


# The shop's texts of the upgrades that the cellar does not have (its own are in Text.xml).
UPGRADE_TEXTS = []
for _name, _title, _levels in (("BELL", "Reception bell", ["Reception bell: guests wait 40% longer at the "
                                                            "reception"]),
                               ("SOFA", "Sofa", ["Sofa: guests on the first floor wait 30% longer"]),
                               ("BOOTS", "Igor's boots", ["Old boots: Igor walks at his own pace",
                                                          "Boots: Igor walks 60% faster"]),
                               ("TIPJAR", "Tip jar", ["Tip jar: 30 more points at every check-out"])):
    UPGRADE_TEXTS.append(("UPGRADE_" + _name, _title))
    first = 0 if len(_levels) > 1 else 1
    for _index, _hint in enumerate(_levels):
        UPGRADE_TEXTS.append(("UPGRADE_%s_%d" % (_name, first + _index), _hint.split(":")[0]))
        UPGRADE_TEXTS.append(("UPGRADE_%s_%d_HINT" % (_name, first + _index), _hint))
    for _owned in range(len(_levels) + 1):
        UPGRADE_TEXTS.append(("UPGRADE_BUTTON_%s (%d/%d)" % (_name, _owned, len(_levels)),
                              "%s (%d/%d)" % (_title, _owned, len(_levels))))


# ---- art ----

def _font(size, plain=False):
    return ImageFont.truetype(FONT_PLAIN if plain else FONT, size)


STAGE_CARD = (240, 150)
STAGE_COLOURS = [(70, 50, 110, 255), (40, 90, 80, 255), (110, 60, 40, 255), (50, 70, 120, 255),
                 (90, 90, 40, 255)]


def stage_card(level, number, new):
    """The briefing's picture of a stage: its number in the game and what it brings that is new."""
    w, h = STAGE_CARD
    image = Image.new("RGBA", STAGE_CARD, STAGE_COLOURS[number % len(STAGE_COLOURS)])
    draw = ImageDraw.Draw(image)
    draw.rectangle((3, 3, w - 4, h - 4), outline=(255, 255, 255, 220), width=3)
    draw.text((w // 2, h // 2 - 8), "%d-%d" % (level + 1, number + 1), font=_font(40), fill=(255, 240, 200, 255),
              anchor="mm")
    label = ("new: " + ", ".join(new).lower()) if new else "stage picture placeholder"
    size = 14
    while size > 9 and draw.textlength(label, font=_font(size, plain=True)) > w - 16:
        size -= 1
    draw.text((w // 2, h - 22), label, font=_font(size, plain=True), fill=(220, 220, 220, 255), anchor="mm")
    return image


def briefing_pictures(out, write, png_bytes):
    """The stage cards of every stage, for the group "BriefingImages" (loaded by name when the briefing shows
    them)."""
    folder = os.path.join(out, "images", "menu", "briefing")
    os.makedirs(folder, exist_ok=True)
    lines = ['<SetDefaults path="images/menu/briefing" idprefix="IMAGE_BRIEFING_"/>']
    for level, plan in enumerate(LEVELS):
        for number, record in enumerate(plan["stages"]):
            name = "Level%02dStage%02d" % (level, number)
            write(os.path.join(folder, name + ".png"), png_bytes(stage_card(level, number, record["new"])))
            lines.append('<Image id="LEVEL%02d_STAGE%02d" path="%s"/>' % (level, number, name))
    return lines


def _guest_lines(out, write, png_bytes):
    """The guests that only the later hotels have, with the poses of demo_guests.py and special poses of their
    own."""
    import demo_guests
    import demo_special

    folder = os.path.join(out, "images", "level", "guests")
    os.makedirs(folder, exist_ok=True)
    lines = ['<SetDefaults path="images/level/guests" idprefix="IMAGE_GUEST_"/>']
    for name, label, colour in NEW_GUESTS:
        for pose, (cels, playback, _, _) in demo_guests.POSES.items():
            moods = list(demo_guests.MOODS) if pose in ("idle", "walk") else ["normal"]
            for mood in moods:
                file_name = "%s_%s%s" % (name, pose, "_" + mood if len(moods) > 1 else "")
                special = {"special": "WAIT", "specialend": "BYE"}.get(pose)
                write(os.path.join(folder, file_name + ".png"),
                      png_bytes(demo_special.guest_strip(colour, label, pose, mood, special)))
                lines.append('<Image id="%s_%s%s" path="%s" cols="%d" anim="%s" framedelay="12"/>'
                             % (name.upper(), pose.upper(), "_" + mood.upper() if len(moods) > 1 else "",
                                file_name, cels, playback))
    return lines


def _icon(size, fill, text, outline=(40, 20, 0, 255)):
    w, h = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=5, fill=fill, outline=outline, width=2)
    draw.text((w // 2, h // 2), text, font=_font(9), fill=(20, 20, 20, 255), anchor="mm")
    return image


def _bundle():
    """The special washing a guest hands over in its room: a tied bundle, blue so that it is told from the
    check-out washing."""
    image = Image.new("RGBA", (30, 24), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse((1, 5, 28, 23), fill=(70, 130, 220, 255), outline=(20, 30, 60, 255), width=2)
    draw.polygon([(11, 6), (15, 0), (19, 6)], fill=(70, 130, 220, 255), outline=(20, 30, 60, 255))
    draw.text((15, 15), "WASH", font=_font(7), fill=(255, 255, 255, 255), anchor="mm")
    return image


# Request icons of the kinds the earlier art leaves without one: id part (after IMAGE_REQUEST_), picture.
ICONS = [
    ("TRAP", lambda: _icon((44, 30), (110, 110, 110, 255), "TRAP")),
    ("GRANNY", lambda: _icon((44, 30), (200, 170, 230, 255), "NAG")),
    ("LAUNDRY_SPECIAL", _bundle),
]


def _decor(size, face, label):
    w, h = size
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.rounded_rectangle((0, 0, w - 1, h - 1), radius=4, fill=face, outline=(255, 255, 255, 255), width=2)
    draw.text((w // 2, h // 2), label, font=_font(11), fill=(255, 255, 255, 255), anchor="mm")
    return image


# The pieces of the hotel that the later hotels' upgrades show: id part (after IMAGE_UPGRADE_DECOR_), picture.
DECOR = [
    ("BELL1", lambda: _decor((48, 32), (200, 160, 40, 255), "bell")),
    ("SOFA1", lambda: _decor((90, 32), (60, 110, 150, 255), "sofa")),
    ("BOOTS0", lambda: _decor((56, 30), (80, 70, 60, 255), "boots")),
    ("BOOTS1", lambda: _decor((56, 30), (60, 150, 80, 255), "fast boots")),
    ("TIPJAR1", lambda: _decor((48, 40), (170, 200, 220, 255), "tips")),
]


def _slide(background, title, shapes):
    import demo_levelmap

    def scene(draw):
        demo_levelmap._hotel(draw, True)
        for x, colour in shapes:
            demo_levelmap._guest(draw, x, colour)
    return demo_levelmap.slide_card(background, title, scene)


SLIDES = {
    "03_00_1": ((60, 50, 80, 255), "The tower opens", []),
    "03_00_2": ((80, 50, 70, 255), "Uninvited visitors", [(400, (200, 170, 230, 255)), (460, (70, 140, 70, 255)),
                                                          (520, (230, 140, 40, 255))]),
    "04_00_1": ((30, 30, 40, 255), "The crypt below", []),
    "04_00_2": ((40, 30, 50, 255), "Everybody wants a room", [(400, (122, 60, 160, 255)), (450, (80, 150, 70, 255)),
                                                              (500, (200, 40, 40, 255))]),
    "00_09_P": ((50, 40, 30, 255), "Moving up", [(430, (122, 60, 160, 255))]),
    "02_09_P": ((60, 30, 70, 255), "Dancing till dawn", [(420, (130, 86, 50, 255)), (480, (120, 150, 200, 255))]),
    "03_09_P": ((30, 60, 50, 255), "The tower is safe", [(440, (46, 106, 58, 255))]),
}


def _tune(out, name, bars, extension=".ogg"):
    """A shift tune of four slow bars, a bass note and two soft ones above, made by sox as Ogg Vorbis (or, with
    the extension ".wav", as 16-bit WAVE at 11025 Hz); False without sox."""
    import demo_play

    sox = demo_play.find_sox()
    if not sox:
        return False
    folder = os.path.join(out, "music")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name + extension)
    if not os.path.exists(path):
        demo_play.render(sox, path, ["synth 1.5 sine %d sine %d sine %d fade 0.05 1.5 0.4 vol 0.7" % bar
                                     for bar in bars * 2], rate="22050" if extension == ".ogg" else "11025")
    return True


def tune_id(level):
    return LEVELS[level].get("tune_id", "LEVEL_%02d_TUNE" % level)


def sections(out, write, png_bytes):
    """The manifest lines the campaign adds to the groups "Level_01" (the later hotels' guests, icons and upgrade
    pieces), "CommonGame" (the hotels' tunes, loaded at start-up like the other music) and "CutsceneStages" (the
    slides of its cut-scenes) as (group, lines) pairs."""
    level_lines = _guest_lines(out, write, png_bytes)
    folder = os.path.join(out, "images", "level")
    level_lines.append('<SetDefaults path="images/level" idprefix="IMAGE_REQUEST_"/>')
    for name, draw in ICONS:
        write(os.path.join(folder, "request_" + name.lower() + ".png"), png_bytes(draw()))
        level_lines.append('<Image id="%s" path="request_%s"/>' % (name, name.lower()))
    level_lines.append('<SetDefaults path="images/level" idprefix="IMAGE_UPGRADE_DECOR_"/>')
    for name, draw in DECOR:
        write(os.path.join(folder, "decor_" + name.lower() + ".png"), png_bytes(draw()))
        level_lines.append('<Image id="%s" path="decor_%s"/>' % (name, name.lower()))
    # Each hotel has a tune of its own (the ballroom's is demo_special.py's).
    music = ['<SetDefaults path="music" idprefix="MUSIC_"/>']
    for level, plan in enumerate(LEVELS):
        # The last hotel's tune streams from a WAVE file, named with its extension (only ".ogg" and ".mp3" are
        # tried after the name).
        extension = ".wav" if level == len(LEVELS) - 1 else ".ogg"
        if "tune_id" not in plan and _tune(out, "level_%02d_tune" % level, plan["tune"], extension):
            path = "level_%02d_tune" % level + (extension if extension == ".wav" else "")
            music.append('<Music id="%s" path="%s"/>' % (tune_id(level), path))
    slide_lines = ['<SetDefaults path="images/menu/cutscene" idprefix="IMAGE_CUTSCENE_STAGE_"/>']
    os.makedirs(os.path.join(out, "images", "menu", "cutscene"), exist_ok=True)
    for name, (background, title, shapes) in SLIDES.items():
        file_name = "stage_" + name.lower()
        write(os.path.join(out, "images", "menu", "cutscene", file_name + ".png"),
              png_bytes(_slide(background, title, shapes)))
        slide_lines.append('<Image id="%s" path="%s"/>' % (name, file_name))
    return [("Level_01", level_lines), ("CommonGame", music if len(music) > 1 else []),
            ("CutsceneStages", slide_lines)]
