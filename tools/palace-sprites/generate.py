#!/usr/bin/env python3
"""Writes the palace sprites (towers, stairs, clouds, backdrop, dialog box,
speakers, ring, finger, puzzle logos) into assets/sprites/. Run by hand; the
output is committed. Colours are those of assets/palette.md."""
import math
import os
import sys

INK = "#2A1A12"
GOLD, GOLD_L, GOLD_D = "#F2C14E", "#FFE58F", "#B07A1E"
TURQ, TURQ_L, TURQ_D = "#1FA3A8", "#7FE0D6", "#0E6B73"
LAPIS, LAPIS_L, LAPIS_D = "#1E3F8A", "#3F6CC4", "#10245A"
TERRA, TERRA_L, TERRA_D = "#C8613B", "#E8895C", "#8A3A20"
IVORY, SAND, SAND_D = "#FFF4DC", "#F1D9A8", "#D9B57A"
RUBY, ROYAL, WOOD = "#D6324A", "#6E2F94", "#A0622F"
EMERALD, EMERALD_D, EMERALD_DD = "#3FBF5A", "#1F6B35", "#143F22"
NIGHT = "#0A1638"

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "assets", "sprites")


def svg(name, w, h, body, defs=""):
    text = (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {w} {h}" width="{w}" height="{h}">'
            + (f"<defs>{defs}</defs>" if defs else "") + body + "</svg>\n")
    with open(os.path.join(OUT, name + ".svg"), "w") as f:
        f.write(text)


def grad(id_, top, bottom):
    return (f'<linearGradient id="{id_}" x1="0" y1="0" x2="0" y2="1">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/></linearGradient>')


def star_path(cx, cy, r_out, r_in, points=5, rot=-90):
    pts = []
    for i in range(points * 2):
        r = r_out if i % 2 == 0 else r_in
        a = math.radians(rot + i * 180 / points)
        pts.append(f"{cx + r * math.cos(a):.1f},{cy + r * math.sin(a):.1f}")
    return "M" + " L".join(pts) + " Z"


def tower(i):
    # 920 x 990: a brick tower face with tiled bands and arched windows.
    w, h = 920, 990
    body_colors = [(SAND, SAND_D), (TERRA_L, TERRA), ("#E9CFA0", SAND_D)][i]
    band = [TURQ, LAPIS_L, TURQ_D][i]
    defs = grad("wall", body_colors[0], body_colors[1])
    b = [f'<rect x="60" y="0" width="800" height="{h}" fill="url(#wall)" stroke="{INK}" stroke-width="8"/>']
    for y in range(40, h, 90):
        b.append(f'<path d="M60 {y} H860" stroke="{SAND_D if i != 1 else TERRA_D}" stroke-width="3" opacity="0.6"/>')
    for y in (10, h // 2, h - 40):
        b.append(f'<rect x="60" y="{y}" width="800" height="30" fill="{band}" stroke="{INK}" stroke-width="4"/>')
        for x in range(80, 860, 60):
            b.append(f'<path d="{star_path(x + 10, y + 15, 11, 5, 4, -90)}" fill="{GOLD_L}"/>')
    for (x, y) in ((200, 260), (720, 260), (200, 740), (720, 740), (460, 130)):
        b.append(f'<path d="M{x-40} {y+70} V{y} A40 40 0 0 1 {x+40} {y} V{y+70} Z" fill="{LAPIS_D}" stroke="{INK}" stroke-width="6"/>')
        b.append(f'<path d="M{x-20} {y+70} V{y+10} A20 20 0 0 1 {x+20} {y+10} V{y+70} Z" fill="{GOLD}" opacity="0.55"/>')
    # buttresses at the sides
    b.append(f'<rect x="20" y="0" width="60" height="{h}" fill="{body_colors[1]}" stroke="{INK}" stroke-width="6"/>')
    b.append(f'<rect x="840" y="0" width="60" height="{h}" fill="{body_colors[1]}" stroke="{INK}" stroke-width="6"/>')
    svg(f"PalaceTower_{i}", w, h, "".join(b), defs)


def stair_parts():
    defs = grad("plate", GOLD_L, GOLD_D)
    svg("StairPlate", 300, 75,
        f'<path d="M10 10 H290 L270 65 H30 Z" fill="url(#plate)" stroke="{INK}" stroke-width="6"/>'
        f'<path d="M40 30 H260" stroke="{IVORY}" stroke-width="5" opacity="0.7"/>', defs)
    svg("StairShadow", 260, 55,
        f'<ellipse cx="130" cy="28" rx="125" ry="24" fill="{INK}" opacity="0.45"/>')
    defs = grad("door", "#C98A4B", "#6B3A1A")
    svg("StairDoor", 130, 175,
        f'<path d="M8 170 V60 A57 57 0 0 1 122 60 V170 Z" fill="{GOLD}" stroke="{INK}" stroke-width="6"/>'
        f'<path d="M20 170 V64 A45 45 0 0 1 110 64 V170 Z" fill="url(#door)" stroke="{INK}" stroke-width="4"/>'
        f'<path d="M65 24 V170" stroke="{INK}" stroke-width="4"/>'
        f'<path d="M20 100 H110 M20 140 H110" stroke="{GOLD_D}" stroke-width="6"/>'
        f'<circle cx="52" cy="120" r="6" fill="{GOLD_L}" stroke="{INK}" stroke-width="2"/>'
        f'<circle cx="78" cy="120" r="6" fill="{GOLD_L}" stroke="{INK}" stroke-width="2"/>'
        f'<path d="{star_path(65, 56, 14, 6, 8)}" fill="{TURQ_L}" stroke="{INK}" stroke-width="2"/>', defs)
    svg("StarMark_On", 64, 64,
        f'<path d="{star_path(32, 34, 29, 12)}" fill="{GOLD}" stroke="{INK}" stroke-width="4" stroke-linejoin="round"/>'
        f'<path d="{star_path(30, 30, 12, 5)}" fill="{GOLD_L}"/>')
    svg("StarMark_Off", 64, 64,
        f'<path d="{star_path(32, 34, 29, 12)}" fill="{LAPIS_D}" stroke="{INK}" stroke-width="4" stroke-linejoin="round" opacity="0.8"/>')
    defs = ('<radialGradient id="c" cx="0.5" cy="0.4" r="0.6"><stop offset="0" stop-color="#FFFFFF"/>'
            f'<stop offset="1" stop-color="{SAND}"/></radialGradient>')
    puffs = [(90, 150, 70), (170, 110, 85), (260, 120, 80), (300, 170, 55), (180, 180, 75), (60, 190, 45)]
    body = "".join(f'<circle cx="{x}" cy="{y}" r="{r}" fill="url(#c)" stroke="{SAND_D}" stroke-width="5"/>' for x, y, r in puffs)
    body += "".join(f'<circle cx="{x}" cy="{y}" r="{r - 8}" fill="url(#c)"/>' for x, y, r in puffs)
    svg("CloudCover", 360, 240, f'<g opacity="0.95">{body}</g>', defs)
    # the dome on top of the last tower
    defs = grad("dome", TURQ_L, TURQ_D)
    svg("TowerCrown", 320, 220,
        f'<rect x="30" y="170" width="260" height="45" fill="{SAND}" stroke="{INK}" stroke-width="6"/>'
        f'<path d="M50 172 C50 60 160 40 160 10 C160 40 270 60 270 172 Z" fill="url(#dome)" stroke="{INK}" stroke-width="7"/>'
        f'<path d="M100 160 C100 100 140 80 160 60" stroke="{IVORY}" stroke-width="6" fill="none" opacity="0.6"/>'
        f'<circle cx="160" cy="14" r="10" fill="{GOLD}" stroke="{INK}" stroke-width="3"/>', defs)


def backdrop():
    w, h = 1000, 1800
    defs = grad("sky", NIGHT, LAPIS)
    b = [f'<rect width="{w}" height="{h}" fill="url(#sky)"/>']
    import random
    rnd = random.Random(7)
    for _ in range(70):
        x, y, r = rnd.uniform(0, w), rnd.uniform(0, h * 0.8), rnd.uniform(2, 5)
        b.append(f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r:.1f}" fill="{GOLD_L}" opacity="{rnd.uniform(0.4, 0.9):.2f}"/>')
    b.append(f'<circle cx="820" cy="220" r="80" fill="{IVORY}"/><circle cx="850" cy="200" r="70" fill="{NIGHT}" opacity="0.85"/>')
    # far domes and minarets
    for x, s in ((120, 1.0), (880, 0.9), (300, 0.7), (700, 0.75)):
        base = h
        b.append(f'<rect x="{x - 40 * s:.0f}" y="{base - 700 * s:.0f}" width="{80 * s:.0f}" height="{700 * s:.0f}" fill="{LAPIS_D}"/>')
        b.append(f'<path d="M{x - 55 * s:.0f} {base - 700 * s:.0f} C{x - 55 * s:.0f} {base - 820 * s:.0f} {x} {base - 840 * s:.0f} {x} {base - 900 * s:.0f} '
                 f'C{x} {base - 840 * s:.0f} {x + 55 * s:.0f} {base - 820 * s:.0f} {x + 55 * s:.0f} {base - 700 * s:.0f} Z" fill="{LAPIS_D}"/>')
    svg("PalaceBackdrop", w, h, "".join(b), defs)


def dialog():
    defs = grad("face", IVORY, SAND)
    svg("DialogPanel", 1000, 440,
        f'<rect x="10" y="10" width="980" height="420" rx="40" fill="{LAPIS}" stroke="{INK}" stroke-width="8"/>'
        f'<rect x="40" y="40" width="920" height="360" rx="26" fill="url(#face)" stroke="{GOLD_D}" stroke-width="6"/>'
        + "".join(f'<path d="{star_path(x, y, 16, 7, 8)}" fill="{GOLD}" stroke="{INK}" stroke-width="2"/>'
                  for x, y in ((25, 25), (975, 25), (25, 415), (975, 415))), defs)
    svg("DialogNamePlate", 420, 110,
        f'<path d="M20 55 L60 10 H360 L400 55 L360 100 H60 Z" fill="{TERRA}" stroke="{INK}" stroke-width="7"/>'
        f'<path d="M70 22 H350" stroke="{TERRA_L}" stroke-width="6"/>')
    svg("ActionRing", 200, 200,
        f'<circle cx="100" cy="100" r="86" fill="none" stroke="{GOLD_L}" stroke-width="14" opacity="0.9"/>'
        f'<circle cx="100" cy="100" r="86" fill="none" stroke="{GOLD}" stroke-width="6"/>'
        f'<circle cx="100" cy="100" r="70" fill="none" stroke="{TURQ_L}" stroke-width="4" stroke-dasharray="14 10"/>')
    # finger pointing up, tip at the top centre
    svg("PointerFinger", 150, 150,
        f'<path d="M64 8 C74 4 84 10 84 22 V70 C92 64 104 66 108 74 C116 70 128 74 128 86 C136 84 144 92 142 104 '
        f'L138 124 C134 140 120 146 104 146 H74 C60 146 50 138 44 128 L24 96 C18 86 30 76 40 82 L52 94 V22 C52 14 58 10 64 8 Z" '
        f'fill="{IVORY}" stroke="{INK}" stroke-width="6" stroke-linejoin="round"/>'
        f'<path d="M84 74 V100 M108 76 V102 M128 88 V104" stroke="{INK}" stroke-width="4" stroke-linecap="round"/>'
        f'<rect x="66" y="128" width="60" height="18" rx="6" fill="{TURQ}" stroke="{INK}" stroke-width="4"/>')


def face(name, who, mood):
    w = h = 400
    b = []
    if who == "kalvor":
        skin, robe, hat = "#F3C9A0", TERRA, TERRA_D
    elif who == "king":
        skin, robe, hat = TURQ_L, TURQ, GOLD
    else:
        skin, robe, hat = "#E8C08E", EMERALD, EMERALD_D
    alpha = ' opacity="0.85"' if who == "king" else ""
    b.append(f'<g{alpha}>')
    b.append(f'<path d="M60 400 C60 300 120 260 200 260 C280 260 340 300 340 400 Z" fill="{robe}" stroke="{INK}" stroke-width="8"/>')
    b.append(f'<path d="M200 262 V400" stroke="{GOLD}" stroke-width="10"/>')
    b.append(f'<circle cx="200" cy="180" r="100" fill="{skin}" stroke="{INK}" stroke-width="8"/>')
    if who == "kalvor":
        b.append(f'<path d="M96 130 C110 40 290 40 304 130 Z" fill="{hat}" stroke="{INK}" stroke-width="8"/>')
        b.append(f'<rect x="90" y="120" width="220" height="26" rx="10" fill="{GOLD}" stroke="{INK}" stroke-width="6"/>')
    elif who == "king":
        b.append(f'<path d="M110 110 L120 40 L160 85 L200 30 L240 85 L280 40 L290 110 Z" fill="{GOLD}" stroke="{INK}" stroke-width="8"/>')
        b.append(f'<circle cx="200" cy="78" r="10" fill="{RUBY}"/>')
        b.append(f'<path d="M130 230 C140 300 260 300 270 230 C250 260 150 260 130 230 Z" fill="{IVORY}" stroke="{INK}" stroke-width="5"/>')
    else:
        b.append(f'<path d="M130 110 L150 0 H250 L270 110 Z" fill="{hat}" stroke="{INK}" stroke-width="8"/>')
        b.append(f'<rect x="120" y="100" width="160" height="22" fill="{EMERALD_DD}" stroke="{INK}" stroke-width="5"/>')
        b.append(f'<path d="M150 235 C170 220 185 228 200 222 C215 228 230 220 250 235" stroke="{INK}" stroke-width="8" fill="none"/>')
    # eyes and brows by mood
    brow = {"happy": (0, 0), "confused": (-12, 10), "sad": (12, -12), "clap": (0, 0), "deceased": (4, -4),
            "poker": (0, 0), "angry": (16, -16), "excited": (-8, -8)}[mood]
    for side, sx in ((-1, 160), (1, 240)):
        if mood in ("happy", "clap", "excited"):
            b.append(f'<path d="M{sx - 16} 180 Q{sx} 164 {sx + 16} 180" stroke="{INK}" stroke-width="8" fill="none" stroke-linecap="round"/>')
        else:
            b.append(f'<circle cx="{sx}" cy="178" r="11" fill="{INK}"/>')
        lift = brow[0] if side < 0 else brow[1]
        inner = sx + 18 * -side
        outer = sx - 18 * -side
        b.append(f'<path d="M{outer} {150 - lift * 0.2:.0f} L{inner} {150 + lift:.0f}" stroke="{INK}" stroke-width="7" stroke-linecap="round"/>')
    mouth = {"happy": "M165 220 Q200 255 235 220", "confused": "M170 232 Q190 222 205 234 Q220 244 232 230",
             "sad": "M168 240 Q200 212 232 240", "clap": "M160 215 Q200 270 240 215 Z", "deceased": "M175 228 H225",
             "poker": "M172 228 H228", "angry": "M168 240 Q200 220 232 240", "excited": "M160 212 Q200 272 240 212 Z"}[mood]
    fill = RUBY if mouth.endswith("Z") else "none"
    if who != "king":
        b.append(f'<path d="{mouth}" stroke="{INK}" stroke-width="8" fill="{fill}" stroke-linecap="round"/>')
    else:
        b.append(f'<path d="{mouth}" stroke="{INK}" stroke-width="7" fill="none" stroke-linecap="round" transform="translate(0,-12)"/>')
    if mood == "clap":
        for x in (110, 290):
            b.append(f'<ellipse cx="{x}" cy="330" rx="38" ry="30" fill="{skin}" stroke="{INK}" stroke-width="6"/>')
    b.append("</g>")
    svg(name, w, h, "".join(b))


def logos():
    defs = grad("medal", GOLD_L, GOLD_D)

    def medal(name, inner, inner_fill):
        svg(name, 420, 420,
            f'<circle cx="210" cy="210" r="195" fill="url(#medal)" stroke="{INK}" stroke-width="10"/>'
            f'<circle cx="210" cy="210" r="160" fill="{inner_fill}" stroke="{INK}" stroke-width="6"/>' + inner, defs)

    tiles = "".join(f'<rect x="{110 + c * 70}" y="{110 + r * 70}" width="60" height="60" rx="10" fill="{IVORY}" stroke="{INK}" stroke-width="5"/>'
                    for c in range(3) for r in range(3))
    medal("Logo_VocabPass", tiles + f'<path d="M110 210 H310" stroke="{RUBY}" stroke-width="10" opacity="0.7"/>', TURQ)
    spokes = "".join(f'<path d="M210 210 L{210 + 130 * math.cos(math.radians(a)):.0f} {210 + 130 * math.sin(math.radians(a)):.0f}" stroke="{GOLD_L}" stroke-width="8"/>'
                     for a in range(0, 360, 45))
    medal("Logo_Wakpad", spokes + f'<circle cx="210" cy="210" r="40" fill="{RUBY}" stroke="{INK}" stroke-width="6"/>', LAPIS)
    grid = "".join(f'<rect x="{120 + c * 45}" y="{120 + r * 45}" width="40" height="40" fill="{IVORY if (c + r) % 2 else SAND}" stroke="{INK}" stroke-width="3"/>'
                   for c in range(4) for r in range(4))
    medal("Logo_Sudoku", grid, ROYAL)
    reels = "".join(f'<rect x="{115 + i * 65}" y="150" width="55" height="120" rx="8" fill="{IVORY}" stroke="{INK}" stroke-width="5"/>' for i in range(3))
    medal("Logo_ThreeLetter", reels + f'<rect x="100" y="130" width="220" height="160" rx="16" fill="none" stroke="{GOLD_L}" stroke-width="8"/>', TERRA)
    door_ = (f'<path d="M140 330 V180 A70 70 0 0 1 280 180 V330 Z" fill="{WOOD}" stroke="{INK}" stroke-width="7"/>'
             f'<path d="M210 112 V330" stroke="{INK}" stroke-width="5"/>'
             f'<circle cx="190" cy="250" r="8" fill="{GOLD_L}"/><circle cx="230" cy="250" r="8" fill="{GOLD_L}"/>')
    medal("Logo_VocabDoor", door_, LAPIS_D)
    svg("RewardItem", 190, 190,
        f'<rect x="25" y="70" width="140" height="100" rx="10" fill="{RUBY}" stroke="{INK}" stroke-width="7"/>'
        f'<rect x="15" y="50" width="160" height="35" rx="8" fill="{TERRA}" stroke="{INK}" stroke-width="7"/>'
        f'<rect x="82" y="50" width="26" height="120" fill="{GOLD}" stroke="{INK}" stroke-width="5"/>'
        f'<path d="M95 50 C60 10 40 40 70 50 M95 50 C130 10 150 40 120 50" stroke="{GOLD}" stroke-width="10" fill="none"/>')


def main():
    os.makedirs(OUT, exist_ok=True)
    for i in range(3):
        tower(i)
    stair_parts()
    backdrop()
    dialog()
    for name, who, mood in (("Speaker_Kalvor_Happy", "kalvor", "happy"), ("Speaker_Kalvor_Confused", "kalvor", "confused"),
                            ("Speaker_Kalvor_Sad", "kalvor", "sad"), ("Speaker_Kalvor_Clap", "kalvor", "clap"),
                            ("Speaker_King_Deceased", "king", "deceased"), ("Speaker_Minister_PokerFace", "minister", "poker"),
                            ("Speaker_Minister_Angry", "minister", "angry"), ("Speaker_Minister_Excited", "minister", "excited"),
                            ("Speaker_Minister_Happy", "minister", "happy")):
        face(name, who, mood)
    logos()
    return 0


if __name__ == "__main__":
    sys.exit(main())
