#!/usr/bin/env python3
"""Writes the Wakpad board's sprites into assets/sprites/.

The machine comes in three skins (golden, violet, bronze). The violet one is
drawn lying on its side, 1150 x 1000: the board turns it 270 degrees, which
stands it upright. No sprite holds text; the board draws the clue, the
letters and the seconds.
"""
import pathlib

OUT = pathlib.Path(__file__).resolve().parents[2] / "assets" / "sprites"
INK = "#2A1A12"
SKINS = {
    "Golden": ("#FFE58F", "#F2C14E", "#B07A1E"),
    "Violet": ("#9E62C8", "#6E2F94", "#42185F"),
    "Bronze": ("#E8895C", "#C8613B", "#8A3A20"),
}


def machine_body(light, mid, dark):
    """The upright machine in a 1000 x 1150 box."""
    return f"""<defs>
<linearGradient id="body" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="{light}"/><stop offset="0.45" stop-color="{mid}"/><stop offset="1" stop-color="{dark}"/>
</linearGradient>
<linearGradient id="screen" x1="0" y1="0" x2="0" y2="1">
  <stop offset="0" stop-color="#0A1638"/><stop offset="0.5" stop-color="#1E3F8A"/><stop offset="1" stop-color="#0A1638"/>
</linearGradient>
</defs>
<ellipse cx="500" cy="1128" rx="420" ry="18" fill="{INK}" opacity="0.3"/>
<path d="M90 250 Q90 60 300 40 L700 40 Q910 60 910 250 L910 1040 Q910 1100 850 1100 L150 1100 Q90 1100 90 1040 Z" fill="url(#body)" stroke="{INK}" stroke-width="10"/>
<path d="M330 40 Q500 -30 670 40 Z" fill="{light}" stroke="{INK}" stroke-width="8"/>
<rect x="150" y="150" width="700" height="250" rx="36" fill="url(#screen)" stroke="{INK}" stroke-width="8"/>
<rect x="120" y="460" width="760" height="250" rx="30" fill="#FFF4DC" stroke="{INK}" stroke-width="8"/>
<rect x="140" y="478" width="720" height="26" rx="13" fill="#FFFFFF" opacity="0.55"/>
<rect x="150" y="760" width="700" height="300" rx="40" fill="{dark}" stroke="{INK}" stroke-width="8" opacity="0.85"/>
<path d="M160 430 L840 430" stroke="{light}" stroke-width="10" stroke-linecap="round"/>
<path d="M160 735 L840 735" stroke="{light}" stroke-width="10" stroke-linecap="round"/>
<circle cx="120" cy="250" r="18" fill="{light}" stroke="{INK}" stroke-width="6"/>
<circle cx="880" cy="250" r="18" fill="{light}" stroke="{INK}" stroke-width="6"/>
"""


def machine(name, skin):
    body = machine_body(*SKINS[skin])
    if skin == "Violet":
        # Lying on its side, its top to the left: the board's turn of 270
        # degrees (counter-clockwise) stands it upright.
        return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1150 1000" width="1150" '
                f'height="1000">\n<g transform="matrix(0 -1 1 0 0 1000)">\n{body}</g>\n</svg>\n')
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1000 1150" width="1000" '
            f'height="1150">\n{body}</svg>\n')


SPIN = f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 240 240" width="240" height="240">
<defs><radialGradient id="g" cx="0.4" cy="0.35" r="0.7">
  <stop offset="0" stop-color="#7FE0D6"/><stop offset="0.6" stop-color="#1FA3A8"/><stop offset="1" stop-color="#0E6B73"/>
</radialGradient></defs>
<ellipse cx="120" cy="228" rx="90" ry="9" fill="{INK}" opacity="0.25"/>
<circle cx="120" cy="118" r="104" fill="#F2C14E" stroke="{INK}" stroke-width="8"/>
<circle cx="120" cy="118" r="84" fill="url(#g)" stroke="{INK}" stroke-width="6"/>
<path d="M78 96 A48 48 0 0 1 166 106" fill="none" stroke="#FFF4DC" stroke-width="16" stroke-linecap="round"/>
<polygon points="176,84 180,124 146,112" fill="#FFF4DC" stroke="{INK}" stroke-width="4" stroke-linejoin="round"/>
<path d="M162 142 A48 48 0 0 1 74 132" fill="none" stroke="#FFF4DC" stroke-width="16" stroke-linecap="round"/>
<polygon points="64,154 60,114 94,126" fill="#FFF4DC" stroke="{INK}" stroke-width="4" stroke-linejoin="round"/>
</svg>
"""

RING = f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 260 260" width="260" height="260">
<circle cx="130" cy="130" r="122" fill="#10245A" stroke="{INK}" stroke-width="8"/>
<circle cx="130" cy="130" r="112" fill="none" stroke="#F2C14E" stroke-width="6"/>
<circle cx="130" cy="130" r="76" fill="#0A1638" stroke="#B07A1E" stroke-width="6"/>
</svg>
"""

GAUGE = f"""<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 820 70" width="820" height="70">
<rect x="4" y="4" width="812" height="62" rx="31" fill="#0A1638" stroke="{INK}" stroke-width="8"/>
<rect x="14" y="12" width="792" height="10" rx="5" fill="#FFFFFF" opacity="0.15"/>
</svg>
"""

if __name__ == "__main__":
    for skin in SKINS:
        (OUT / f"WakpadMachine_{skin}.svg").write_text(machine(f"WakpadMachine_{skin}", skin))
    (OUT / "WakpadSpinButton.svg").write_text(SPIN)
    (OUT / "WakpadRing.svg").write_text(RING)
    (OUT / "WakpadGauge.svg").write_text(GAUGE)
