#!/usr/bin/env python3
"""Writes the board's SVG sprites into assets/sprites/: the map backdrop, the
fork arrow and the puzzle machines by type and skin. Palette of
assets/palette.md; shapes only (no text, filters or masks).

    python3 tools/board-sprites/generate.py
"""

import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "sprites")
INK = "#2A1A12"
SKINS = {
    "Bronze": ("#E8895C", "#C8613B", "#8A3A20"),
    "Violet": ("#9E62C8", "#6E2F94", "#42185F"),
    "Golden": ("#FFE58F", "#F2C14E", "#B07A1E"),
    "Wooden": ("#C98A4B", "#A0622F", "#6B3A1A"),
}


def svg(w, h, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">\n<defs>\n{defs}</defs>\n{body}</svg>\n')


def grad(gid, light, mid, dark):
    return (f'<linearGradient id="{gid}" gradientUnits="userSpaceOnUse" x1="0" y1="20" x2="0" '
            f'y2="236">\n  <stop offset="0" stop-color="{light}"/>\n  <stop offset="0.5" '
            f'stop-color="{mid}"/>\n  <stop offset="1" stop-color="{dark}"/>\n</linearGradient>\n')


def shadow():
    return f'<ellipse cx="128" cy="240" rx="96" ry="10" fill="{INK}" opacity="0.22"/>\n'


def vocabpass(skin):
    light, mid, dark = SKINS[skin]
    body = shadow()
    body += (f'<rect x="40" y="40" width="176" height="196" rx="22" fill="url(#b)" '
             f'stroke="{INK}" stroke-width="8"/>\n')
    body += f'<path d="M60 40 Q128 4 196 40 Z" fill="{mid}" stroke="{INK}" stroke-width="8"/>\n'
    for i, x in enumerate((62, 106, 150)):
        body += (f'<rect x="{x}" y="70" width="44" height="130" rx="10" fill="#FFF4DC" '
                 f'stroke="{INK}" stroke-width="6"/>\n')
        for k in range(3):
            y = 86 + k * 38 + (i % 2) * 10
            body += (f'<rect x="{x + 10}" y="{y}" width="24" height="18" rx="4" '
                     f'fill="#1FA3A8" opacity="{0.55 + 0.15 * k:.2f}"/>\n')
    body += f'<rect x="52" y="206" width="152" height="16" rx="8" fill="{dark}"/>\n'
    body += f'<circle cx="128" cy="24" r="10" fill="#7FE0D6" stroke="{INK}" stroke-width="5"/>\n'
    return svg(256, 256, body, grad("b", light, mid, dark))


def wakpad(skin):
    light, mid, dark = SKINS[skin]
    body = shadow()
    body += (f'<rect x="44" y="60" width="150" height="176" rx="24" fill="url(#b)" '
             f'stroke="{INK}" stroke-width="8"/>\n')
    body += (f'<circle cx="119" cy="130" r="56" fill="#FFF4DC" stroke="{INK}" '
             f'stroke-width="8"/>\n')
    for k in range(8):
        import math
        a = k * math.pi / 4
        x1, y1 = 119 + 20 * math.cos(a), 130 + 20 * math.sin(a)
        x2, y2 = 119 + 48 * math.cos(a), 130 + 48 * math.sin(a)
        body += (f'<line x1="{x1:.1f}" y1="{y1:.1f}" x2="{x2:.1f}" y2="{y2:.1f}" '
                 f'stroke="#1FA3A8" stroke-width="9" stroke-linecap="round"/>\n')
    body += f'<circle cx="119" cy="130" r="14" fill="{mid}" stroke="{INK}" stroke-width="5"/>\n'
    body += (f'<path d="M194 120 H214 V60" fill="none" stroke="{INK}" stroke-width="14" '
             f'stroke-linecap="round"/>\n')
    body += (f'<path d="M194 120 H214 V60" fill="none" stroke="#C3CFDA" stroke-width="6" '
             f'stroke-linecap="round"/>\n')
    body += f'<circle cx="214" cy="50" r="16" fill="#D6324A" stroke="{INK}" stroke-width="6"/>\n'
    body += f'<rect x="64" y="200" width="110" height="18" rx="9" fill="{dark}"/>\n'
    return svg(256, 256, body, grad("b", light, mid, dark))


def sudoku():
    body = shadow()
    body += (f'<rect x="36" y="36" width="184" height="196" rx="20" fill="url(#b)" '
             f'stroke="{INK}" stroke-width="8"/>\n')
    for r in range(4):
        for c in range(4):
            fill = "#FFF4DC" if (r // 2 + c // 2) % 2 == 0 else "#F1D9A8"
            body += (f'<rect x="{54 + c * 38}" y="{56 + r * 38}" width="34" height="34" rx="5" '
                     f'fill="{fill}" stroke="{INK}" stroke-width="3"/>\n')
    for (r, c) in ((0, 1), (1, 3), (2, 0), (3, 2)):
        body += (f'<circle cx="{71 + c * 38}" cy="{73 + r * 38}" r="9" fill="#1E3F8A"/>\n')
    body += (f'<line x1="128" y1="52" x2="128" y2="210" stroke="{INK}" stroke-width="5"/>\n'
             f'<line x1="52" y1="131" x2="204" y2="131" stroke="{INK}" stroke-width="5"/>\n')
    return svg(256, 256, body, grad("b", "#3F6CC4", "#1E3F8A", "#10245A"))


def three_letter():
    body = shadow()
    body += (f'<rect x="40" y="70" width="176" height="166" rx="20" fill="url(#b)" '
             f'stroke="{INK}" stroke-width="8"/>\n')
    body += (f'<path d="M56 70 V44 Q128 8 200 44 V70 Z" fill="#1FA3A8" stroke="{INK}" '
             f'stroke-width="8"/>\n')
    for x in (58, 108, 158):
        body += (f'<rect x="{x}" y="98" width="40" height="56" rx="8" fill="#FFF4DC" '
                 f'stroke="{INK}" stroke-width="6"/>\n')
        body += f'<rect x="{x + 10}" y="116" width="20" height="20" rx="4" fill="#D6324A"/>\n'
    body += (f'<rect x="86" y="176" width="84" height="36" rx="8" fill="#10245A" '
             f'stroke="{INK}" stroke-width="6"/>\n')
    body += f'<rect x="96" y="190" width="64" height="8" rx="4" fill="#F2C14E"/>\n'
    return svg(256, 256, body, grad("b", "#E8895C", "#C8613B", "#8A3A20"))


def door(skin):
    light, mid, dark = SKINS[skin]
    body = shadow()
    body += (f'<path d="M48 236 V110 C48 60 90 26 128 20 C166 26 208 60 208 110 V236 Z" '
             f'fill="url(#b)" stroke="{INK}" stroke-width="8" stroke-linejoin="round"/>\n')
    body += (f'<path d="M66 228 V114 C66 74 98 46 128 40 C158 46 190 74 190 114 V228 Z" '
             f'fill="{dark}" opacity="0.35"/>\n')
    body += (f'<line x1="128" y1="40" x2="128" y2="228" stroke="{INK}" stroke-width="6"/>\n')
    for (x, y) in ((78, 110), (138, 110), (78, 170), (138, 170)):
        body += (f'<rect x="{x}" y="{y}" width="40" height="44" rx="6" fill="{light}" '
                 f'stroke="{INK}" stroke-width="5"/>\n')
    body += (f'<circle cx="114" cy="160" r="7" fill="#F2C14E" stroke="{INK}" stroke-width="3"/>\n'
             f'<circle cx="142" cy="160" r="7" fill="#F2C14E" stroke="{INK}" stroke-width="3"/>\n')
    body += f'<circle cx="128" cy="72" r="12" fill="#D6324A" stroke="{INK}" stroke-width="5"/>\n'
    return svg(256, 256, body, grad("b", light, mid, dark))


def fork_arrow():
    body = (f'<path d="M14 52 H104 V16 L176 75 L104 134 V98 H14 Z" fill="url(#b)" '
            f'stroke="{INK}" stroke-width="8" stroke-linejoin="round"/>\n'
            f'<path d="M26 62 H112 V36" fill="none" stroke="#7FE0D6" stroke-width="6" '
            f'stroke-linecap="round" opacity="0.8"/>\n')
    return svg(190, 150, body, grad("b", "#7FE0D6", "#1FA3A8", "#0E6B73"))


def backdrop():
    # A garden terrace by night seen from above: lapis ground, turquoise tiles, sand borders.
    defs = ('<linearGradient id="g" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="0" '
            'y2="800">\n  <stop offset="0" stop-color="#1E3F8A"/>\n  <stop offset="0.5" '
            'stop-color="#10245A"/>\n  <stop offset="1" stop-color="#1E3F8A"/>\n'
            '</linearGradient>\n')
    body = '<rect x="0" y="0" width="500" height="800" fill="url(#g)"/>\n'
    for r in range(9):
        for c in range(6):
            x = c * 100 - (50 if r % 2 else 0)
            y = r * 100
            body += (f'<polygon points="{x + 50},{y} {x + 100},{y + 50} {x + 50},{y + 100} '
                     f'{x},{y + 50}" fill="#3F6CC4" opacity="0.16"/>\n')
            body += (f'<circle cx="{x + 50}" cy="{y + 50}" r="6" fill="#7FE0D6" '
                     f'opacity="0.25"/>\n')
    body += ('<rect x="0" y="0" width="26" height="800" fill="#D9B57A" opacity="0.55"/>\n'
             '<rect x="474" y="0" width="26" height="800" fill="#D9B57A" opacity="0.55"/>\n')
    for y in range(0, 800, 80):
        body += (f'<rect x="6" y="{y + 10}" width="14" height="60" rx="5" fill="#8A3A20" '
                 f'opacity="0.45"/>\n<rect x="480" y="{y + 10}" width="14" height="60" rx="5" '
                 f'fill="#8A3A20" opacity="0.45"/>\n')
    return svg(500, 800, body, defs)


def main():
    files = {"MapBackdrop": backdrop(), "ForkArrow": fork_arrow(), "Machine_Sudoku": sudoku(),
             "Machine_ThreeLetter": three_letter(),
             "Machine_VocabDoor_Wooden": door("Wooden"),
             "Machine_VocabDoor_Golden": door("Golden")}
    for skin in ("Bronze", "Violet", "Golden"):
        files["Machine_VocabPass_" + skin] = vocabpass(skin)
        files["Machine_Wakpad_" + skin] = wakpad(skin)
    for name, text in files.items():
        with open(os.path.join(OUT, name + ".svg"), "w") as f:
            f.write(text)
        print(name)


if __name__ == "__main__":
    main()
