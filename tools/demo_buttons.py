"""Plain placeholder art for the demo buttons: a flat face inside a border, nothing drawn across it."""

from PIL import Image, ImageDraw

BORDER = (255, 255, 255, 255)


def button_picture(width, height, face):
    """A button state: the face colour filling a one-pixel border."""
    def draw():
        image = Image.new("RGBA", (width, height), (0, 0, 0, 0))
        ImageDraw.Draw(image).rectangle((0, 0, width - 1, height - 1), fill=face, outline=BORDER)
        return image
    return draw
