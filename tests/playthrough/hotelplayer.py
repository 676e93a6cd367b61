"""Plays a shift of the demo hotel (level 0) the way a player does, by looking at the screen: guests waiting at
the reception are dragged to a free room (one of their own colour when it is free), and the wishes of the guests
are served one errand at a time, in the order they showed: food and drinks fetched from their counters, a
suitcase from the luggage store (the one that landed there when its guest was checked in), the bill collected at
the room, and the washing a guest leaves at check-out taken to the laundry.

The porter walks one errand after the other from his queue, and an errand he cannot do (a wish that changed on
the way, the wrong suitcase) makes him refuse and drop the rest of the queue; so the next errand is queued only
once the wish of the last one is gone from its room. An errand that stays unanswered for long is given up: the
queue is cleared (right button) and what the porter carries goes to the trash, which gives suitcases back.

The level's places are those of data/properties/level/Level_00.xml at the virtual screen's own size; which room
holds which guest is read from the guests' log lines ("Room "RoomNN" assigned", "Destroyed").
"""

import os
import re
import time

from gamedriver import DriverError, share

# The reception's waiting places (slot 1 waits at its own spot a little to the left) and the guests' bodies there.
RECEPTION = [190, 250, 300]
RECEPTION_Y = 560
VAMPIRE, ZOMBIE = (122, 60, 160), (80, 150, 70)
GUEST_COLOURS = {VAMPIRE: 1, ZOMBIE: 2}  # a guest's body colour -> the room of its colour (red 1, green 2)


class Room:
    def __init__(self, number, drop, door, bubble, item):
        self.number = number
        self.drop = drop  # where a guest is dropped on the room
        self.door = door  # where a click serves the room
        self.bubble = bubble  # the request bubble's inside
        self.item = item  # where a guest's washing lies in the room


ROOMS = {
    1: Room(1, (700, 545), (660, 555), (738, 519, 774, 547), (628, 566, 660, 588)),
    2: Room(2, (700, 305), (660, 315), (738, 279, 774, 307), (628, 326, 660, 348)),
}
COUNTERS = {"food": (60, 335), "drink": (160, 335)}
LAUNDRY = (430, 560)
TRASH = (560, 578)
# The porter standing idle (grey) at the trash can.
PORTER_IDLE, PORTER_AT_TRASH = (112, 128, 160), (548, 530, 572, 595)
# The luggage store's places (their centres) and the suitcases' brown, as the bubble shows it too.
STORE = [(55, 516), (100, 516), (145, 516)]
SUITCASE = (140, 90, 50)
BUBBLE_WHITE = (248, 248, 240)
WASHING_PINK = (230, 90, 170)
# The end-of-shift sign's yellow plate, shown in the shift's last moments and until the hotel is empty.
END_SIGN = (194, 385, 210, 455)
# The wishes a bubble shows, by the colour of their icon: the glass, the plate, the banknote, the suitcase.
ICONS = [("drink", (25, 180, 255)), ("food", (224, 128, 32)), ("cash", (90, 200, 90)), ("luggage", SUITCASE)]
UNKNOWN = "?"

# How long an errand may take before it is given up: the porter rides the elevator and may walk the whole hotel.
ERRAND_TIMEOUT = 30.0


class HotelPlayer:
    def __init__(self, game, checker, trace=None):
        self.game = game
        self.checker = checker
        self.trace = trace if trace is not None else bool(os.environ.get("PLAYTHROUGH_TRACE"))
        self.room_of = {}  # guest clip name -> room number
        self.log_read = 0
        self.drags = 0
        self.assigned = 0
        self.destroyed = 0
        self.served = {kind: 0 for kind, _ in ICONS}
        self.served["laundry"] = 0
        self.given_up = 0
        self.suitcase_of = {}  # room -> the store place its guest's suitcase landed in
        self.refused = {}  # room -> store places whose suitcase its guest did not take
        self.no_suitcase_noted = False
        self.wishes = {}  # room -> (kind, first seen)
        self.washing = {}  # room -> time its guest paid: the washing it leaves follows
        self.errand = None  # (room, kind, started, the guest served)
        self.loops = 0
        self.started = time.monotonic()
        self.shots = 0

    def note(self, text, shot=False):
        """A line of the shift's story on the test's output (and a screenshot beside it when asked)."""
        name = ""
        if shot:
            self.shots += 1
            name = "shift_%02d" % self.shots
            self.game.screenshot(name)
            name = " [%s.png]" % name
        print("    %6.1f s  %s%s" % (time.monotonic() - self.started, text, name), flush=True)

    # ---- reading the log and the screen ----

    def read_log(self):
        text = self.game.log_text()
        new = text[self.log_read:]
        self.log_read = len(text)
        for name, room in re.findall(r"(Customer\d+)\(\s*\d+\): Room \"Room(\d\d)\" assigned", new):
            self.room_of[name] = int(room)
            self.assigned += 1
        for name in re.findall(r"(Customer\d+)\(\s*\d+\): Destroyed", new):
            room = self.room_of.pop(name, None)
            self.destroyed += 1
            if room is not None:
                self.wishes.pop(room, None)
                self.washing.pop(room, None)
                self.suitcase_of.pop(room, None)
                self.refused.pop(room, None)
        return text

    def busy_rooms(self):
        return set(self.room_of.values())

    def waiting_guests(self, image):
        """The reception's waiting guests as (x, the room of their colour)."""
        places = []
        for x in RECEPTION:
            box = (x - 14, RECEPTION_Y - 20, x + 14, RECEPTION_Y + 20)
            for colour, room in GUEST_COLOURS.items():
                if share(image, box, colour, 20) > 0.25:
                    places.append((x, room))
                    break
        return places

    def suitcases(self, image):
        return [i for i, (x, y) in enumerate(STORE) if share(image, (x - 12, y - 8, x + 12, y + 8), SUITCASE, 12) > 0.3]

    def wish_in(self, image, room):
        """The wish the room's bubble shows, None for an empty bubble, UNKNOWN when something stands in front of it
        (the porter walks past the bubbles of the rooms by the elevator)."""
        bubble = ROOMS[room].bubble
        found = [(share(image, bubble, colour, 18), kind) for kind, colour in ICONS]
        best, kind = max(found)
        white = share(image, bubble, BUBBLE_WHITE, 10)
        if best > 0.04 and white > 0.3:
            return kind
        if white > 0.85:
            return None
        return UNKNOWN

    def washing_in(self, image, room):
        return share(image, ROOMS[room].item, WASHING_PINK, 20) > 0.04

    # ---- acting ----

    def drag_guest(self, x, room):
        """Drags the guest at the reception's place x to the room; answers whether the guest checked in. The
        suitcase that then lands in the luggage store is this guest's."""
        before_cases = set(self.suitcases(self.game.screenshot()))
        before = self.assigned
        target = ROOMS[room].drop
        self.game.drag(x, RECEPTION_Y, target[0], target[1], steps=10)
        self.drags += 1
        self.note("guest at the reception (x %d) dragged to room %d" % (x, room))
        deadline = time.monotonic() + 3.0
        checked_in = False
        while time.monotonic() < deadline:
            self.read_log()
            if self.assigned > before:
                checked_in = True
                cases = set(self.suitcases(self.game.screenshot())) - before_cases
                if cases:
                    self.suitcase_of[room] = min(cases)
                    break
            time.sleep(0.05)
        return checked_in

    def start_errand(self, room, kind):
        game = self.game
        door = ROOMS[room].door
        if kind in COUNTERS:
            game.click(*COUNTERS[kind], settle=0.05)
        elif kind == "luggage":
            place = self.suitcase_of.get(room)
            cases = self.suitcases(game.screenshot())
            if place not in cases:
                # Not seen landing: the first suitcase that belongs to no other guest of the hotel and was not
                # refused by this one.
                others = {p for r, p in self.suitcase_of.items() if r != room} | self.refused.get(room, set())
                free = [c for c in cases if c not in others]
                place = free[0] if free else (cases[0] if cases else None)
            if place is None:
                if not self.no_suitcase_noted:
                    self.note("no suitcase in the store for room %d yet" % room)
                    self.no_suitcase_noted = True
                return False
            self.no_suitcase_noted = False
            self.suitcase_of[room] = place
            game.click(*STORE[place], settle=0.05)
        game.click(*door, settle=0.05)
        if kind == "laundry":
            game.click(*LAUNDRY, settle=0.05)
        guest = next((name for name, number in self.room_of.items() if number == room), None)
        self.errand = (room, kind, time.monotonic(), guest)
        self.note("errand: %s for room %d%s" %
                  (kind, room, " (suitcase %d)" % (place + 1) if kind == "luggage" else ""))
        return True

    def give_up_errand(self):
        """Clears the porter's queue and sends what he carries to the trash. With nothing to throw away he refuses
        there, which would drop whatever was queued after: the next errand waits until he stands at the trash."""
        self.given_up += 1
        room, kind = self.errand[:2]
        if kind == "luggage" and room in self.suitcase_of:
            # Another guest's suitcase, it seems: the next try takes another one.
            self.refused.setdefault(room, set()).add(self.suitcase_of.pop(room))
        self.note("errand given up: %s for room %s; the queue cleared, the porter sent to the trash" %
                  (self.errand[1], self.errand[0]), shot=True)
        self.game.click(512, 200, button=3, settle=0.3)
        self.game.click(*TRASH, settle=0.05)
        self.errand = (None, "trash", time.monotonic(), None)

    def errand_done(self, image):
        room, kind, started, guest = self.errand
        if kind == "trash":
            done = share(image, PORTER_AT_TRASH, PORTER_IDLE, 12) > 0.6
            if done or time.monotonic() - started > ERRAND_TIMEOUT:
                self.errand = None
            return done
        if kind == "laundry":
            # Picking the washing up ends the guest's stay; the porter then takes it to the laundry.
            done = guest not in self.room_of
        else:
            wish = self.wish_in(image, room)
            done = wish is not UNKNOWN and wish != kind
        if done:
            self.note("done: %s for room %d" % (kind, room))
            self.served[kind] += 1
            if kind == "cash" and room in self.busy_rooms():
                self.washing[room] = time.monotonic()
            self.errand = None
            return True
        if time.monotonic() - started > ERRAND_TIMEOUT:
            self.give_up_errand()
        return False

    def next_wish(self, image):
        """The room whose wish showed first, with that wish."""
        now = time.monotonic()
        for room in sorted(ROOMS):
            if room not in self.busy_rooms():
                self.wishes.pop(room, None)
                continue
            wish = self.wish_in(image, room)
            if wish is UNKNOWN:
                continue
            if wish is None and (room in self.washing or self.washing_in(image, room)):
                # The bubble of a guest who paid stays empty: its washing lies in the room.
                wish = "laundry"
            if wish is None:
                self.wishes.pop(room, None)
            elif self.wishes.get(room, (None,))[0] != wish:
                self.wishes[room] = (wish, now)
        if not self.wishes:
            return None
        room = min(self.wishes, key=lambda r: self.wishes[r][1])
        return room, self.wishes[room][0]

    def play_shift(self, timeout, after_end_sign=120.0):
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
                raise DriverError("the game ended during the shift (%s)" % self.game.ending())
            now = time.monotonic()
            if now > deadline or (sign_seen is not None and now - sign_seen > after_end_sign):
                break
            self.loops += 1
            image = self.game.screenshot("trace_%03d" % self.loops if self.trace else None)
            if sign_seen is None and share(image, END_SIGN, (255, 200, 0)) > 0.5:
                sign_seen = now
                self.note("the end-of-shift sign is up; guests in rooms: %s" % self.room_of, shot=True)
            if now - self.started > 10 * (self.shots + 1) and not self.trace:
                self.note("rooms %s, wishes %s" % (self.room_of, {r: w[0] for r, w in self.wishes.items()}),
                          shot=True)
            free = [room for room in sorted(ROOMS) if room not in self.busy_rooms()]
            for x, colour_room in self.waiting_guests(image):
                if not free:
                    break
                room = colour_room if colour_room in free else free[0]
                if self.drag_guest(x, room):
                    free.remove(room)
                image = self.game.screenshot()
            if self.errand is not None:
                self.errand_done(image)
            wish = self.next_wish(image)
            if self.trace:
                print("  trace %03d %.1f rooms %s wishes %s errand %s suitcases %s" %
                      (self.loops, now, self.room_of, self.wishes, self.errand, self.suitcase_of), flush=True)
            if self.errand is None and wish is not None:
                self.start_errand(*wish)
            time.sleep(0.15)
        print("  shift played: %d drags, %d check-ins, %d guests gone, served %s, %d errands given up%s" %
              (self.drags, self.assigned, self.destroyed, self.served, self.given_up,
               "" if ended else "; the shift did not end"), flush=True)
        return ended
