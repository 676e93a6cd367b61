"""Drives the built game from outside, as a player would: its own X display (Xvfb), the real window, pointer and
keys through xdotool, screenshots read straight from the X server (ImageMagick's `import` where that fails), and
the game's log.txt to wait for screens.

Used by the playthrough test (tests/playthrough/playthrough.py) and the soak run (scripts/soak). Needs Xvfb,
xdotool, ImageMagick and Pillow (scripts/install-deps installs them).
"""

import ctypes
import ctypes.util
import io
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

from PIL import Image

WIDTH, HEIGHT = 1024, 768


class DriverError(Exception):
    pass


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the ones read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int),
                ("red_mask", ctypes.c_ulong), ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong)]


class ScreenGrabber:
    """Reads the display's root window through one lasting Xlib connection (XGetImage): a few milliseconds a
    picture, where ImageMagick's `import` takes a second on a loaded machine. None of it when libX11 cannot be
    loaded or the display's pixels are not 32-bit true colour; the caller then falls back to `import`."""

    def __init__(self, display_name):
        self.xlib = None
        self.connection = None
        try:
            xlib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        except OSError:
            return
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XGetImage.restype = ctypes.POINTER(_XImage)
        xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        xlib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.connection = xlib.XOpenDisplay(display_name.encode())
        if self.connection:
            self.xlib = xlib
            self.root = xlib.XDefaultRootWindow(self.connection)

    def grab(self, width, height):
        if not self.xlib:
            return None
        z_pixmap, all_planes = 2, 0xFFFFFFFF
        pointer = self.xlib.XGetImage(self.connection, self.root, 0, 0, width, height, all_planes, z_pixmap)
        if not pointer:
            return None
        try:
            info = pointer.contents
            if info.bits_per_pixel != 32 or info.red_mask != 0xFF0000 or info.blue_mask != 0xFF:
                return None
            data = ctypes.string_at(info.data, info.bytes_per_line * info.height)
            return Image.frombuffer("RGB", (info.width, info.height), data, "raw", "BGRX", info.bytes_per_line,
                                    1).copy()
        finally:
            self.xlib.XDestroyImage(pointer)

    def close(self):
        if self.xlib and self.connection:
            self.xlib.XCloseDisplay(self.connection)
        self.xlib = None
        self.connection = None


class Display:
    """An Xvfb server on a free display number, of the game's virtual size, so the full-screen window maps the
    game's coordinates one to one."""

    def __init__(self, width=WIDTH, height=HEIGHT):
        self.size = (width, height)
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (width, height), "-nolisten", "tcp"],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 30
        with os.fdopen(read, "rb") as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(1)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            self.close()
            raise DriverError("Xvfb did not start")
        self.name = ":" + number.strip().decode()
        # A lasting client of our own also keeps the server from resetting when the game's connection closes.
        self.grabber = ScreenGrabber(self.name)

    def close(self):
        grabber = getattr(self, "grabber", None)
        if grabber:
            grabber.close()
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Game:
    """The game started on a display with a fresh home folder of its own (or the one given)."""

    def __init__(self, executable, display, home=None, arguments=("-gl",), artefacts=None):
        self.executable = os.path.abspath(executable)
        self.display = display
        self.own_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="murkwell-play-")
        self.artefacts = artefacts
        if artefacts:
            os.makedirs(artefacts, exist_ok=True)
        run = os.path.join(self.home, "run")
        os.makedirs(run, exist_ok=True)
        os.chmod(run, 0o700)
        self.env = {
            "HOME": self.home,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_RUNTIME_DIR": run,
            "SDL_AUDIODRIVER": "dummy",
            "DISPLAY": display.name,
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            # The sanitizer builds: SDL's video drivers leave unnamed leaks behind.
            "ASAN_OPTIONS": "detect_leaks=0",
        }
        # A sanitizer's options given to the driver reach the game.
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS"):
            if name in os.environ:
                self.env[name] = os.environ[name]
        self.stderr_path = os.path.join(self.home, "stderr.txt")
        self.log_offset = 0
        self.process = None
        self.arguments = list(arguments)
        self.window = None

    # ---- the process ----

    def data_folder(self):
        return os.path.join(self.home, ".local", "share", "Tessmark", "Murkwell")

    def log_path(self):
        return os.path.join(self.data_folder(), "log.txt")

    def start(self):
        # Each start adds to the file, so a restarted game leaves the earlier runs' output (a crash's report) there.
        with open(self.stderr_path, "ab") as errors:
            self.process = subprocess.Popen([self.executable] + self.arguments, env=self.env, cwd=self.home,
                                            stdout=subprocess.DEVNULL, stderr=errors)
        return self

    def running(self):
        return self.process is not None and self.process.poll() is None

    def ending(self):
        """How the game ended, for the message of a failure: its exit code or the signal that ended it, and the last
        lines of its standard error (where Xlib and the C++ runtime say why they ended a process)."""
        code = self.process.poll() if self.process else None
        if code is None:
            return "still running"
        how = "exit code %d" % code
        if code < 0:
            try:
                how = "ended by %s" % signal.Signals(-code).name
            except ValueError:
                how = "ended by signal %d" % -code
        try:
            with open(self.stderr_path, "rb") as errors:
                tail = errors.read().decode("utf-8", "replace").splitlines()[-6:]
        except OSError:
            tail = []
        return how + "".join("\n      stderr: " + line for line in tail)

    def wait_exit(self, timeout):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        if self.running():
            self.process.send_signal(signal.SIGTERM)
            if self.wait_exit(20) is None:
                self.process.kill()
                self.process.wait()

    def close(self):
        self.stop()
        if self.artefacts:
            for name in ("log.txt", "GameplayLog.txt"):
                source = os.path.join(self.data_folder(), name)
                if os.path.exists(source):
                    shutil.copy(source, os.path.join(self.artefacts, name))
            if os.path.exists(self.stderr_path):
                shutil.copy(self.stderr_path, os.path.join(self.artefacts, "stderr.txt"))
        if self.own_home:
            shutil.rmtree(self.home, ignore_errors=True)

    def resident_kib(self):
        """The game's resident memory (VmRSS) in KiB, or None once it has ended."""
        try:
            with open("/proc/%d/status" % self.process.pid) as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1])
        except OSError:
            pass
        return None

    # ---- the log ----

    def log_text(self):
        try:
            with open(self.log_path(), "rb") as log:
                return log.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def mark(self):
        """Later waits look only at what the log gets after this point."""
        self.log_offset = len(self.log_text())

    def wait_log(self, pattern, timeout=60.0, since_mark=True):
        """Polls the log until a line matches `pattern` (a regular expression); returns the match."""
        expression = re.compile(pattern)
        deadline = time.monotonic() + timeout
        while True:
            text = self.log_text()
            found = expression.search(text, self.log_offset if since_mark else 0)
            if found:
                return found
            if not self.running():
                raise DriverError("the game ended while waiting for %r (%s)" % (pattern, self.ending()))
            if time.monotonic() > deadline:
                raise DriverError("timed out after %.0f s waiting for %r in the log" % (timeout, pattern))
            time.sleep(0.05)

    def wait_screen(self, screen_id, timeout=60.0):
        """Waits until the menu manager reports that the screen (an ID_ name) was entered after the mark."""
        return self.wait_log(r"event MENU: id=%s;action=enter" % re.escape(screen_id), timeout)

    # ---- input ----

    def xdotool(self, *arguments):
        result = subprocess.run(["xdotool"] + [str(a) for a in arguments], env=self.env, capture_output=True,
                                timeout=30)
        if result.returncode != 0:
            raise DriverError("xdotool %s: %s" % (" ".join(map(str, arguments)), result.stderr.decode().strip()))
        return result.stdout.decode()

    def wait_window(self, timeout=60.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            result = subprocess.run(["xdotool", "search", "--name", "Murkwell"], env=self.env, capture_output=True)
            ids = result.stdout.split()
            if ids:
                self.window = ids[0].decode()
                return self.window
            if not self.running():
                raise DriverError("the game ended before its window opened (%s)" % self.ending())
            time.sleep(0.1)
        raise DriverError("no game window after %.0f s" % timeout)

    def wait_shown(self, timeout=60.0):
        """Waits until the game's window is mapped on the display, so that it can take the focus."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Murkwell"], env=self.env,
                                    capture_output=True)
            if result.stdout.split():
                return
            if not self.running():
                raise DriverError("the game ended before its window showed (%s)" % self.ending())
            time.sleep(0.1)
        raise DriverError("the game's window did not show within %.0f s" % timeout)

    def focus(self):
        # No window manager runs on the display: keys go to the focused window, which is set directly.
        if self.window is None:
            self.wait_window()
        self.xdotool("windowfocus", "--sync", self.window)

    def move(self, x, y):
        self.xdotool("mousemove", int(x), int(y))

    def click(self, x, y, button=1, settle=0.15):
        self.xdotool("mousemove", int(x), int(y))
        time.sleep(0.05)
        self.xdotool("mousedown", button)
        time.sleep(0.08)
        self.xdotool("mouseup", button)
        time.sleep(settle)

    def drag(self, x0, y0, x1, y1, steps=12, step_delay=0.03):
        self.xdotool("mousemove", int(x0), int(y0))
        time.sleep(0.08)
        self.xdotool("mousedown", 1)
        time.sleep(0.1)
        for i in range(1, steps + 1):
            self.xdotool("mousemove", int(x0 + (x1 - x0) * i / steps), int(y0 + (y1 - y0) * i / steps))
            time.sleep(step_delay)
        time.sleep(0.1)
        self.xdotool("mouseup", 1)
        time.sleep(0.15)

    def key(self, name):
        self.focus()
        self.xdotool("key", name)

    def type_text(self, text):
        self.focus()
        self.xdotool("type", "--delay", 60, text)

    # ---- the screen ----

    def screenshot(self, name=None):
        """The whole display as a Pillow RGB image; kept as <artefacts>/<name>.png when a name is given."""
        image = self.display.grabber.grab(*self.display.size) if self.display.grabber else None
        if image is None:
            result = subprocess.run(["import", "-window", "root", "-depth", "8", "png:-"], env=self.env,
                                    capture_output=True, timeout=60)
            if result.returncode != 0 or not result.stdout:
                raise DriverError("import failed: %s" % result.stderr.decode().strip())
            image = Image.open(io.BytesIO(result.stdout)).convert("RGB")
        if name and self.artefacts:
            image.save(os.path.join(self.artefacts, name + ".png"))
        return image


def near(colour, expected, tolerance=24):
    return all(abs(int(a) - int(b)) <= tolerance for a, b in zip(colour, expected))


def share(image, box, expected, tolerance=24):
    """The part of the box (left, top, right, bottom) whose pixels are near the expected colour (or near any one of
    a list of colours)."""
    region = image.crop(box)
    pixels = list(region.getdata())
    if not pixels:
        return 0.0
    if callable(expected):
        return sum(1 for p in pixels if expected(p)) / len(pixels)
    colours = expected if isinstance(expected, list) else [expected]
    return sum(1 for p in pixels if any(near(p, c, tolerance) for c in colours)) / len(pixels)


def faded(colours, least=0.1, tolerance=5):
    """A test of a pixel: one of the colours faded towards black (by a factor from `least` to 1)."""
    def test(pixel):
        for colour in colours:
            factor = sum(a * b for a, b in zip(pixel, colour)) / float(sum(b * b for b in colour))
            if least <= factor <= 1.05 and all(abs(a - factor * b) <= tolerance for a, b in zip(pixel, colour)):
                return True
        return False
    return test


def hex_colour(value):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)
