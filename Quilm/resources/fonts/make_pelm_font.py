#!/usr/bin/python3
"""Cuts the app font from a variable Inter: the variable file renamed to "Pelm Variable", plus
static instances at the weights the app asks for, in the same family. Qt cannot set a variation
axis, so the static cuts are what it actually draws with.

    make_pelm_font.py SOURCE.ttf OUTPUT_DIR
"""
import os
import sys

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

FAMILY = "Pelm Variable"
POSTSCRIPT = "PelmVariable"
WEIGHTS = {450: "Regular", 550: "Medium", 700: "Bold", 800: "Heavy"}


def rename(font, style, weight=None):
    name = font["name"]
    # Drop names that still carry the old family: typographic family and style, variations
    # prefix, and any localised copies of the basic names.
    name.names = [r for r in name.names if r.nameID not in (1, 2, 3, 4, 6, 16, 17, 18, 21, 22, 25)]
    full = FAMILY if style == "Regular" else f"{FAMILY} {style}"
    ps = f"{POSTSCRIPT}-{style}"
    for name_id, text in ((1, FAMILY), (2, style), (3, f"{ps};quilm"), (4, full), (6, ps)):
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    if weight is not None:
        font["OS/2"].usWeightClass = weight
        # Only the regular cut is the family's "regular"; bold gets the bold bit so that Qt's
        # matching of a bold request lands on it.
        selection = font["OS/2"].fsSelection & ~0b1100001
        selection |= 0b100000 if weight >= 700 else 0b1000000 if style == "Regular" else 0
        font["OS/2"].fsSelection = selection
        font["head"].macStyle = 1 if weight >= 700 else 0


def main():
    source, out = sys.argv[1], sys.argv[2]
    os.makedirs(out, exist_ok=True)

    variable = TTFont(source)
    rename(variable, "Regular")
    # The named instances keep their style names; only the family is ours.
    variable.save(os.path.join(out, "PelmVariable.ttf"))

    for weight, style in WEIGHTS.items():
        cut = instancer.instantiateVariableFont(TTFont(source), {"wght": weight})
        rename(cut, style, weight)
        cut.save(os.path.join(out, f"PelmVariable-{weight}.ttf"))


if __name__ == "__main__":
    main()
