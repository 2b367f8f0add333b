#!/usr/bin/env bash
# Renders the game's audio into assets/audio/: the music scores through
# FluidSynth and the General MIDI soundfont, the effect recipes through sox,
# everything to mono Ogg Vorbis. Only needed after changing a score or a
# recipe; the rendered files are committed.
#   tools/audio/render.sh [NAME...]   (default: every track and effect)
# Needs: python3, fluidsynth, fluid-soundfont-gm, sox, vorbis-tools.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
audio="$root/assets/audio"
soundfont=${KALVOR_SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in python3 fluidsynth sox oggenc; do
  command -v "$tool" >/dev/null || { echo "render: $tool is missing" >&2; exit 1; }
done
[ -f "$soundfont" ] || { echo "render: no soundfont at $soundfont" >&2; exit 1; }

selected=("$@")
pick() {
  [ ${#selected[@]} -eq 0 ] && return 0
  local n
  for n in "${selected[@]}"; do [ "$n" = "$1" ] && return 0; done
  return 1
}

# Music: score -> MIDI -> FluidSynth -> a seamless mono loop -> Ogg with loop tags.
for score in "$audio"/scores/*.score; do
  name=$(basename "$score" .score)
  pick "$name" || continue
  samples=$(python3 "$here/score.py" midi "$score" "$work/$name.mid")
  fluidsynth -ni -q -g 0.6 -r 44100 -O s16 -T wav -F "$work/$name.wav" "$soundfont" \
    "$work/$name.mid" >/dev/null
  python3 "$here/score.py" fold "$work/$name.wav" "$work/$name.loop.wav" "$samples"
  oggenc -Q -q 1 -c "LOOPSTART=0" -c "LOOPLENGTH=$samples" -o "$audio/$name.ogg" \
    "$work/$name.loop.wav"
  echo "render: $name.ogg ($samples samples a loop)"
done

# Effects: each line of effects.sox is "name: layer | layer ...", every layer a
# sox effect chain on silence; each layer fades out at its end, and the mix is
# levelled and faded at both ends, so nothing starts or stops with a click.
while IFS= read -r line; do
  line=${line%%#*}
  [[ "$line" =~ ^[[:space:]]*$ ]] && continue
  name=${line%%:*}
  name=${name//[[:space:]]/}
  pick "$name" || continue
  IFS='|' read -r -a layers <<<"${line#*:}"
  inputs=()
  i=0
  for layer in "${layers[@]}"; do
    # shellcheck disable=SC2086 # a layer is a word list for sox
    sox -n -r 44100 -c 1 -b 16 "$work/$name.$i.raw.wav" $layer
    # Each layer dies away over its last 40 ms: a pluck cut off mid-ring clicks.
    sox "$work/$name.$i.raw.wav" "$work/$name.$i.wav" fade 0 -0 0.04
    inputs+=("$work/$name.$i.wav")
    i=$((i + 1))
  done
  if [ ${#inputs[@]} -gt 1 ]; then
    sox -m "${inputs[@]}" "$work/$name.wav" gain -n -1 fade 0.005 -0 0.02
  else
    sox "${inputs[0]}" "$work/$name.wav" gain -n -1 fade 0.005 -0 0.02
  fi
  oggenc -Q -q 2 -o "$audio/$name.ogg" "$work/$name.wav"
  echo "render: $name.ogg"
done <"$audio/effects.sox"
