"""Pictures of the profile screens: the list's slot in its two check-box looks and the name field of the
create-profile dialog. Flat panels with a border; the texts are drawn over them by the screens."""

import os

from PIL import Image, ImageDraw

SLOT_SIZE = (500, 52)
FIELD_SIZE = (260, 44)

PICTURES = [
    # file under images/menu/, id, size, fill, border colour, border width
    ("profile_slot", "IMAGE_PROFILE_SLOT", SLOT_SIZE, (40, 56, 80, 255), (150, 160, 180, 255), 2),
    ("profile_slot_on", "IMAGE_PROFILE_SLOT_ON", SLOT_SIZE, (50, 90, 70, 255), (80, 230, 110, 255), 4),
    ("profile_name_field", "IMAGE_PROFILE_NAME_FIELD", FIELD_SIZE, (235, 235, 225, 255), (60, 60, 70, 255), 3),
]


def panel(size, fill, border, width):
    image = Image.new("RGBA", size, (0, 0, 0, 0))
    w, h = size
    ImageDraw.Draw(image).rectangle((0, 0, w - 1, h - 1), fill=fill, outline=border, width=width)
    return image


def make_pictures(out, write_if_changed, png_bytes):
    """Writes the pictures and returns their declarations for a group whose defaults point at images/."""
    os.makedirs(os.path.join(out, "images", "menu"), exist_ok=True)
    declarations = []
    for name, image_id, size, fill, border, width in PICTURES:
        write_if_changed(os.path.join(out, "images", "menu", name + ".png"),
                         png_bytes(panel(size, fill, border, width)))
        declarations.append('<Image path="menu/%s" id="%s"/>' % (name, image_id))
    return declarations
