"""Plays a shift of the demo hotel (level 0) the way a player does, by looking at the screen: guests waiting at
the reception are dragged to a free room, and every request bubble that shows in a room is served (food and
drinks fetched from their counters first, a suitcase from the luggage store, a check-out's banknote collected at
the room).

The level's places are those of data/properties/level/Level_00.xml at the virtual screen's own size; which room
holds which guest is read from the guests' log lines ("Room "RoomNN" assigned", "Leaving the room").
"""

import re
import time

from gamedriver import DriverError, share

GUEST_COLOURS = [(122, 60, 160), (80, 150, 70)]  # the vampire and the zombie
# The reception's waiting places (slot 1 waits at its own spot a little to the left).
RECEPTION = [190, 250, 300]
RECEPTION_Y = 560
# Room number: (drop point, the request bubble's box, the box of the item a guest leaves behind).
ROOMS = {
    1: ((700, 545), (738, 519, 774, 547), (628, 566, 660, 588)),
    2: ((700, 305), (738, 279, 774, 307), (628, 326, 660, 348)),
}
COUNTERS = {"food": (60, 335), "drink": (160, 335)}
LAUNDRY = (430, 560)
# The luggage store's places (their centres) and the suitcases' brown, as the bubble shows it too.
STORE = [(75, 516), (121, 516), (167, 516)]
SUITCASE = (140, 90, 50)
# The end-of-shift sign's yellow plate, shown in the shift's last moments and until the hotel is empty.
END_SIGN = (320, 270, 700, 285)
# The request icons inside the bubble: the glass, the plate, the banknote and the washing's sock.
ICONS = [("drink", (25, 180, 255)), ("food", (224, 128, 32)), ("cash", (90, 200, 90)), ("laundry", (230, 90, 170))]


class HotelPlayer:
    def __init__(self, game, checker):
        self.game = game
        self.checker = checker
        self.room_of = {}  # guest clip name -> room number
        self.log_read = 0
        self.queued = {}  # room -> (kind, time queued)
        self.drags = 0
        self.assigned = 0
        self.served = {kind: 0 for kind, _ in ICONS}
        self.served["luggage"] = 0
        self.luggage_tries = 0

    def read_log(self):
        text = self.game.log_text()
        new = text[self.log_read:]
        self.log_read = len(text)
        for name, room in re.findall(r"(Customer\d+)\(\s*\d+\): Room \"Room(\d\d)\" assigned", new):
            self.room_of[name] = int(room)
            self.assigned += 1
        # A guest also leaves its room to stand at its door with a request: its room is free once it is gone.
        for name in re.findall(r"(Customer\d+)\(\s*\d+\): Destroyed", new):
            room = self.room_of.pop(name, None)
            if room is not None:
                self.queued.pop(room, None)
        return text

    def busy_rooms(self):
        return set(self.room_of.values())

    def waiting_guests(self, image):
        places = []
        for x in RECEPTION:
            box = (x - 14, RECEPTION_Y - 20, x + 14, RECEPTION_Y + 20)
            if any(share(image, box, colour, 20) > 0.25 for colour in GUEST_COLOURS):
                places.append(x)
        return places

    def request_in(self, image, room):
        best = None
        for box in ROOMS[room][1:]:
            for kind, colour in ICONS:
                found = share(image, box, colour, 30)
                if found > 0.04 and (best is None or found > best[1]):
                    best = (kind, found)
        if best is None and share(image, ROOMS[room][1], SUITCASE, 12) > 0.1:
            # Only the bubble is read for a suitcase: the room's door is drawn in the same brown.
            return "luggage"
        return best[0] if best else None

    def drag_guest(self, x, room):
        before = self.assigned
        target = ROOMS[room][0]
        self.game.drag(x, RECEPTION_Y, target[0], target[1], steps=10)
        self.drags += 1
        deadline = time.monotonic() + 2.0
        while time.monotonic() < deadline:
            self.read_log()
            if self.assigned > before:
                return True
            time.sleep(0.1)
        return False

    def serve(self, room, kind):
        if kind in COUNTERS:
            self.game.click(*COUNTERS[kind], settle=0.1)
        if kind == "luggage":
            # Each guest's suitcase is its own and they all look alike: a repeated wish tries the next one.
            image = self.game.screenshot()
            cases = [(x, y) for x, y in STORE if share(image, (x - 12, y - 8, x + 12, y + 8), SUITCASE, 12) > 0.3]
            if cases:
                self.luggage_tries += 1
                self.game.click(*cases[self.luggage_tries % len(cases)], settle=0.1)
        drop = ROOMS[room][0]
        self.game.click(drop[0] - 40, drop[1] + 10, settle=0.1)
        if kind == "laundry":
            # The washing a guest leaves behind goes to the machine.
            self.game.click(*LAUNDRY, settle=0.1)
        self.queued[room] = (kind, time.monotonic())
        self.served[kind] += 1

    def play_shift(self, timeout, after_end_sign=90.0):
        """Plays until the summary opens and answers True; False when it does not open within `timeout`, or once
        the end-of-shift sign has stood for `after_end_sign` seconds with guests still in the hotel."""
        start_mark = self.game.log_offset
        deadline = time.monotonic() + timeout
        sign_seen = None
        self.read_log()
        ended = False
        while True:
            text = self.read_log()
            if re.search(r"id=ID_SUMMARY;action=enter", text[start_mark:]):
                ended = True
                break
            if not self.game.running():
                raise DriverError("the game ended during the shift")
            now = time.monotonic()
            if now > deadline or (sign_seen is not None and now - sign_seen > after_end_sign):
                break
            image = self.game.screenshot()
            if sign_seen is None and share(image, END_SIGN, (255, 200, 0)) > 0.5:
                sign_seen = now
            free = [room for room in sorted(ROOMS) if room not in self.busy_rooms()]
            for x in self.waiting_guests(image):
                if not free:
                    break
                room = free[0]
                if self.drag_guest(x, room):
                    free.pop(0)
                image = self.game.screenshot()
            for room in sorted(ROOMS):
                kind = self.request_in(image, room)
                if not kind:
                    continue
                last = self.queued.get(room)
                # A request already queued is left to the player unless it stays unserved for long.
                if last and last[0] == kind and time.monotonic() - last[1] < 12.0:
                    continue
                self.serve(room, kind)
            time.sleep(0.25)
        print("  shift played: %d drags, %d check-ins, served %s%s" %
              (self.drags, self.assigned, self.served, "" if ended else "; the shift did not end"), flush=True)
        return ended
