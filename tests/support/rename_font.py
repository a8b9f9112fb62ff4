#!/usr/bin/env python3
# Writes a copy of a TrueType font under another family name, and optionally another vendor
# (which fontconfig reports as the foundry), so tests can load fonts with the names they need.
# Usage: rename_font.py SOURCE TARGET FAMILY [VENDOR]
import sys

from fontTools.ttLib import TTFont

FAMILY_IDS = (1, 4, 16)  # family, full name, typographic family
UNIQUE_ID = 3
POSTSCRIPT_ID = 6
WINDOWS_UNICODE_ENGLISH = (3, 1, 0x409)


def main():
    if len(sys.argv) not in (4, 5):
        sys.exit("usage: rename_font.py SOURCE TARGET FAMILY [VENDOR]")
    source, target, family = sys.argv[1:4]
    vendor = sys.argv[4] if len(sys.argv) == 5 else None

    font = TTFont(source)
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
    font.save(target)


if __name__ == "__main__":
    main()
