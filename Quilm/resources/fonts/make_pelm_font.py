#!/usr/bin/python3
"""Cuts the app font from a variable Inter: the variable file renamed to "Pelm Variable", plus
static instances at the weights the app asks for, in the same family under style names of their
own. Qt cannot set a variation axis, so the static cuts are what it actually draws with.

    make_pelm_font.py SOURCE.ttf OUTPUT_DIR
"""
import os
import sys

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

FAMILY = "Pelm Variable"
POSTSCRIPT = "PelmVariable"
# Each cut has a style name of its own: font databases keep one face per family and style name,
# so a cut named "Regular" like the variable file would be dropped in favour of it (or the other
# way round) and text meant for 450 would draw at the variable file's default 400.
WEIGHTS = {450: "Book", 550: "Medium", 700: "Bold", 800: "Heavy"}


def rename(font, style, weight=None):
    name = font["name"]
    # Drop names that still carry the old family: typographic family and style, variations
    # prefix, and any localised copies of the basic names.
    name.names = [r for r in name.names if r.nameID not in (1, 2, 3, 4, 6, 16, 17, 18, 21, 22, 25)]
    # Only Regular and Bold fit the basic four-style family; other styles are the regular face of
    # a family of their own (name 1) and name the real family and style in names 16 and 17.
    basic = style in ("Regular", "Bold")
    full = FAMILY if style == "Regular" else f"{FAMILY} {style}"
    ps = f"{POSTSCRIPT}-{style}"
    names = [(1, FAMILY if basic else full), (2, style if basic else "Regular"), (3, f"{ps};quilm"),
             (4, full), (6, ps)]
    if not basic:
        names += [(16, FAMILY), (17, style)]
    for name_id, text in names:
        name.setName(text, name_id, 3, 1, 0x409)
        name.setName(text, name_id, 1, 0, 0)
    if weight is not None:
        font["OS/2"].usWeightClass = weight
        # The bold bit only on the bold cut; every other cut is the regular face of its
        # basic family.
        selection = font["OS/2"].fsSelection & ~0b1100001
        selection |= 0b100000 if style == "Bold" else 0b1000000
        font["OS/2"].fsSelection = selection
        font["head"].macStyle = 1 if style == "Bold" else 0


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
