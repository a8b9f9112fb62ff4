#!/usr/bin/env python3
# Writes a copy of a TrueType font under another family name, and optionally another vendor
# (which fontconfig reports as the foundry), so tests can load fonts with the names they need.
# With --kern, the copy's only kerning is one pair of characters moved by the given font units.
# Usage: rename_font.py SOURCE TARGET FAMILY [VENDOR] [--kern LEFT RIGHT UNITS]
import argparse

from fontTools.ttLib import TTFont, newTable
from fontTools.ttLib.tables._k_e_r_n import KernTable_format_0

FAMILY_IDS = (1, 4, 16)  # family, full name, typographic family
UNIQUE_ID = 3
POSTSCRIPT_ID = 6
WINDOWS_UNICODE_ENGLISH = (3, 1, 0x409)


def rename(font, family, vendor):
    names = font["name"]
    # The other platforms' records are dropped, not rewritten: Mac Roman cannot hold every name.
    postscript = "".join(c for c in family if c.isascii() and c.isalnum()) or "Renamed"
    for name_id, value in [(i, family) for i in FAMILY_IDS] + [
        (UNIQUE_ID, family + (" " + vendor if vendor else "")),
        (POSTSCRIPT_ID, postscript),
    ]:
        names.removeNames(nameID=name_id)
        names.setName(value, name_id, *WINDOWS_UNICODE_ENGLISH)
    names.removeNames(nameID=17)  # the typographic subfamily belongs to the old family
    if vendor is not None:
        font["OS/2"].achVendID = vendor.ljust(4)[:4]


def kern_only(font, left, right, units):
    # Shapers read the old kern table only when no GPOS table positions the glyphs.
    if "GPOS" in font:
        del font["GPOS"]
    cmap = font.getBestCmap()
    pairs = KernTable_format_0()
    pairs.version, pairs.coverage, pairs.format, pairs.tupleIndex = 0, 1, 0, 0
    pairs.kernTable = {(cmap[ord(left)], cmap[ord(right)]): units}
    kern = newTable("kern")
    kern.version = 0
    kern.kernTables = [pairs]
    font["kern"] = kern


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("target")
    parser.add_argument("family")
    parser.add_argument("vendor", nargs="?")
    parser.add_argument("--kern", nargs=3, metavar=("LEFT", "RIGHT", "UNITS"))
    arguments = parser.parse_args()

    font = TTFont(arguments.source)
    rename(font, arguments.family, arguments.vendor)
    if arguments.kern:
        left, right, units = arguments.kern
        kern_only(font, left, right, int(units))
    font.save(arguments.target)


if __name__ == "__main__":
    main()
