#!/usr/bin/env python3
"""Writes the decorative machine-light sprites into assets/sprites/.

For every lamp type and every colour (Red, Blue, Green) it writes <Type>_<Color>.svg,
plus LightGlow.svg (a soft white glow the game tints) and <CircleNeonType>_Off.svg for
the three neon circles. Standard library only; the output is plain SVG that nanosvg
reads (shapes, fills, strokes, linear/radial gradients, opacity).

Usage: python3 tools/light-sprites/generate.py [output-dir]
"""
import os
import sys

INK = "#2A1A12"
WHITE = "#FFFFFF"

# glass tones per colour: highlight, light, main, shade
COLOURS = {
    "Red":   ("#FFE3E6", "#FF7A88", "#D6324A", "#8A1E2E"),
    "Blue":  ("#E3EEFF", "#8FB4F0", "#3F6CC4", "#1E3F8A"),
    "Green": ("#E6FBEA", "#8FE0A0", "#3FBF5A", "#1F6B35"),
}
# metal tones: light, main, shade
GOLD = ("#FFE58F", "#F2C14E", "#B07A1E")
SILVER = ("#F2F6FA", "#C3CFDA", "#7F8E9E")
BRONZE = ("#E8895C", "#B07A1E", "#8A3A20")
VIOLET = ("#9E62C8", "#6E2F94", "#42185F")
OFF_GLASS = ("#A8AEB8", "#868C96", "#4E525A", "#2E3036")


def num(v):
    s = "%.1f" % v
    return s[:-2] if s.endswith(".0") else s


def stops(pairs):
    return "".join('<stop offset="%s" stop-color="%s"%s/>' % (
        o, c, (' stop-opacity="%s"' % a) if a is not None else "") for o, c, a in pairs)


def lin(gid, x1, y1, x2, y2, pairs):
    return ('<linearGradient id="%s" gradientUnits="userSpaceOnUse" x1="%s" y1="%s" x2="%s" y2="%s">%s</linearGradient>'
            % (gid, num(x1), num(y1), num(x2), num(y2), stops(pairs)))


def rad(gid, cx, cy, r, pairs):
    return ('<radialGradient id="%s" gradientUnits="userSpaceOnUse" cx="%s" cy="%s" r="%s">%s</radialGradient>'
            % (gid, num(cx), num(cy), num(r), stops(pairs)))


def star(cx, cy, R, r, n=8):
    import math
    pts = []
    for i in range(2 * n):
        a = math.pi * i / n
        rr = R if i % 2 == 0 else r
        pts.append("%s,%s" % (num(cx + rr * math.sin(a)), num(cy - rr * math.cos(a))))
    return " ".join(pts)


def doc(w, h, defs, body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n<defs>\n%s\n</defs>\n%s\n</svg>\n'
            % (w, h, w, h, "\n".join(defs), "\n".join(body)))


def metal_grad(gid, m, x1, y1, x2, y2):
    return lin(gid, x1, y1, x2, y2, [(0, m[0], None), (0.5, m[1], None), (1, m[2], None)])


def glass_grad(gid, g, cx, cy, r):
    return rad(gid, cx, cy, r, [(0, g[0], None), (0.35, g[1], None), (0.75, g[2], None), (1, g[3], None)])


def front_small(g):
    """64 x 64: a round bulb in a plain gold bezel, seen from the front."""
    defs = [metal_grad("bz", GOLD, 0, 4, 0, 60), glass_grad("gl", g, 26, 25, 26)]
    body = [
        '<circle cx="32" cy="32" r="30" fill="%s" opacity="0.25"/>' % g[1],
        '<circle cx="32" cy="32" r="27" fill="url(#bz)" stroke="%s" stroke-width="2.5"/>' % INK,
        '<circle cx="32" cy="32" r="19" fill="url(#gl)" stroke="%s" stroke-width="2"/>' % INK,
        '<ellipse cx="25.5" cy="24.5" rx="6" ry="4" fill="%s" opacity="0.8"/>' % WHITE,
        '<circle cx="39" cy="40" r="2.2" fill="%s" opacity="0.5"/>' % WHITE,
    ]
    return doc(64, 64, defs, body)


def front_big(g):
    """128 x 128: a large faceted bulb in a gold eight-point star bezel."""
    defs = [metal_grad("bz", GOLD, 0, 4, 0, 124), metal_grad("rg", GOLD, 0, 120, 0, 8),
            glass_grad("gl", g, 52, 50, 44)]
    body = [
        '<circle cx="64" cy="64" r="62" fill="%s" opacity="0.22"/>' % g[1],
        '<polygon points="%s" fill="url(#bz)" stroke="%s" stroke-width="4" stroke-linejoin="round"/>' % (star(64, 64, 60, 48), INK),
        '<circle cx="64" cy="64" r="44" fill="url(#rg)" stroke="%s" stroke-width="4"/>' % INK,
        '<circle cx="64" cy="64" r="35" fill="url(#gl)" stroke="%s" stroke-width="3.5"/>' % INK,
        '<polygon points="%s" fill="none" stroke="%s" stroke-width="2" opacity="0.35" stroke-linejoin="round"/>' % (star(64, 64, 30, 18), WHITE),
        '<ellipse cx="51" cy="49" rx="11" ry="7" fill="%s" opacity="0.8"/>' % WHITE,
        '<circle cx="78" cy="80" r="4" fill="%s" opacity="0.45"/>' % WHITE,
    ]
    for x, y in ((64, 14), (114, 64), (64, 114), (14, 64)):
        body.append('<circle cx="%d" cy="%d" r="3.5" fill="%s" stroke="%s" stroke-width="1.5"/>' % (x, y, GOLD[0], INK))
    return doc(128, 128, defs, body)


def side(g, m):
    """64 x 128: an upright capsule lamp for the machine's sides."""
    defs = [metal_grad("bz", m, 8, 0, 56, 0), glass_grad("gl", g, 26, 44, 70)]
    body = [
        '<rect x="4" y="4" width="56" height="120" rx="28" fill="%s" opacity="0.22"/>' % g[1],
        '<rect x="9" y="7" width="46" height="114" rx="23" fill="url(#bz)" stroke="%s" stroke-width="3"/>' % INK,
        '<rect x="17" y="17" width="30" height="94" rx="15" fill="url(#gl)" stroke="%s" stroke-width="2.5"/>' % INK,
        '<path d="M18 48 H46 M18 80 H46" stroke="%s" stroke-width="2.5" opacity="0.55"/>' % g[3],
        '<rect x="22" y="24" width="7" height="40" rx="3.5" fill="%s" opacity="0.7"/>' % WHITE,
        '<circle cx="32" cy="12" r="2.5" fill="%s"/>' % m[0],
        '<circle cx="32" cy="116" r="2.5" fill="%s"/>' % m[2],
    ]
    return doc(64, 128, defs, body)


def linear(g):
    """256 x 64: a horizontal glass tube light with gold end caps."""
    defs = [lin("gl", 0, 14, 0, 50, [(0, g[1], None), (0.3, g[0], None), (0.6, g[2], None), (1, g[3], None)]),
            metal_grad("cap", GOLD, 0, 8, 0, 56)]
    body = [
        '<rect x="6" y="10" width="244" height="44" rx="22" fill="%s" opacity="0.22"/>' % g[1],
        '<rect x="26" y="16" width="204" height="32" rx="16" fill="url(#gl)" stroke="%s" stroke-width="3"/>' % INK,
        '<rect x="40" y="21" width="176" height="6" rx="3" fill="%s" opacity="0.75"/>' % WHITE,
        '<path d="M34 40 H222" stroke="%s" stroke-width="2" opacity="0.5"/>' % g[3],
    ]
    for x in (8, 222):
        body.append('<rect x="%d" y="10" width="26" height="44" rx="8" fill="url(#cap)" stroke="%s" stroke-width="3"/>' % (x, INK))
        body.append('<path d="M%d 22 V42 M%d 22 V42" stroke="%s" stroke-width="2" opacity="0.6"/>' % (x + 9, x + 17, GOLD[2]))
    return doc(256, 64, defs, body)


def neon(g, m, off=False):
    """128 x 128: a neon ring in a round metal frame; off: grey glass, no glow."""
    defs = [metal_grad("fr", m, 0, 4, 0, 124), rad("bk", 64, 64, 50, [(0, "#1E3F8A", None), (1, "#10245A", None)])]
    body = []
    if not off:
        body.append('<circle cx="64" cy="64" r="62" fill="%s" opacity="0.2"/>' % g[1])
    body += [
        '<circle cx="64" cy="64" r="58" fill="url(#fr)" stroke="%s" stroke-width="4"/>' % INK,
        '<circle cx="64" cy="64" r="47" fill="url(#bk)" stroke="%s" stroke-width="3"/>' % INK,
    ]
    if not off:
        body.append('<circle cx="64" cy="64" r="34" fill="none" stroke="%s" stroke-width="24" opacity="0.3"/>' % g[1])
    body += [
        '<circle cx="64" cy="64" r="34" fill="none" stroke="%s" stroke-width="15"/>' % INK,
        '<circle cx="64" cy="64" r="34" fill="none" stroke="%s" stroke-width="10"/>' % g[3],
        '<circle cx="64" cy="64" r="34" fill="none" stroke="%s" stroke-width="6"/>' % g[2],
        '<circle cx="64" cy="64" r="34" fill="none" stroke="%s" stroke-width="2.5" opacity="%s"/>' % (g[0], "0.35" if off else "0.95"),
        '<path d="M37 48 A32 32 0 0 1 52 33" fill="none" stroke="%s" stroke-width="3" stroke-linecap="round" opacity="%s"/>' % (WHITE, "0.3" if off else "0.8"),
    ]
    for x, y in ((64, 26), (102, 64), (64, 102), (26, 64)):
        body.append('<rect x="%s" y="%s" width="10" height="10" rx="2" fill="%s" stroke="%s" stroke-width="2"/>' % (num(x - 5), num(y - 5), m[0], INK))
    body.append('<path d="M22 40 A48 48 0 0 1 40 20" fill="none" stroke="%s" stroke-width="4" stroke-linecap="round" opacity="0.5"/>' % m[0])
    return doc(128, 128, defs, body)


def glow():
    """128 x 128: soft white radial glow; the game tints it with the light's colour."""
    defs = [rad("g", 64, 64, 64, [(0, WHITE, "1"), (0.25, WHITE, "0.75"), (0.55, WHITE, "0.3"), (1, WHITE, "0")])]
    return doc(128, 128, defs, ['<circle cx="64" cy="64" r="64" fill="url(#g)"/>'])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "sprites")
    os.makedirs(out, exist_ok=True)
    files = {"LightGlow": glow()}
    neons = {"CircleNeon_Bronze": BRONZE, "CircleNeon_Golden": GOLD, "CircleNeon_Violet": VIOLET}
    for cname, g in COLOURS.items():
        files["FrontPointLight_Small_" + cname] = front_small(g)
        files["FrontPointLight_Big_" + cname] = front_big(g)
        files["SideLight_Normal_" + cname] = side(g, SILVER)
        files["SideLight_Golden_" + cname] = side(g, GOLD)
        files["LinearLight_" + cname] = linear(g)
        for nname, m in neons.items():
            files[nname + "_" + cname] = neon(g, m)
    for nname, m in neons.items():
        files[nname + "_Off"] = neon(OFF_GLASS, m, off=True)
    for name, text in sorted(files.items()):
        with open(os.path.join(out, name + ".svg"), "w", encoding="utf-8") as fh:
            fh.write(text)
    print("wrote %d light sprites to %s" % (len(files), os.path.normpath(out)))


if __name__ == "__main__":
    main()
