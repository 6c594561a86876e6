#!/usr/bin/env python3
"""Writes a TrueType font of the given family that draws every character of the given ranges
as one solid block: a font that shows at once wherever a program draws with it.

    make_font.py OUT.ttf FAMILY FIRST-LAST...      (code points in hex, e.g. 3040-30FF)
"""
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen


def block():
    pen = TTGlyphPen(None)
    pen.moveTo((100, -100))
    pen.lineTo((100, 800))
    pen.lineTo((900, 800))
    pen.lineTo((900, -100))
    pen.closePath()
    return pen.glyph()


def main():
    out, family, ranges = sys.argv[1], sys.argv[2], sys.argv[3:]
    chars = []
    for r in ranges:
        first, last = (int(x, 16) for x in r.split("-"))
        chars.extend(range(first, last + 1))
    names = [".notdef"] + ["u%04X" % c for c in chars]
    fb = FontBuilder(1000, isTTF=True)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({c: "u%04X" % c for c in chars})
    glyph = block()
    fb.setupGlyf({name: glyph for name in names})
    fb.setupHorizontalMetrics({name: (1000, 100) for name in names})
    fb.setupHorizontalHeader(ascent=880, descent=-120)
    fb.setupNameTable({"familyName": family, "styleName": "Regular"})
    fb.setupOS2(sTypoAscender=880, sTypoDescender=-120, usWinAscent=880, usWinDescent=120)
    fb.setupPost()
    fb.save(out)


if __name__ == "__main__":
    main()
