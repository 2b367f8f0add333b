#!/usr/bin/env python3
"""Kalvor's music scores: check them, write them as MIDI, fold a rendering into a loop.

  score.py check SCORE...             parse, check bars and voice lengths
  score.py midi SCORE OUT.mid         write a Standard MIDI File; prints the loop
                                      length in samples at 44100 Hz
  score.py fold IN.wav OUT.wav N      mono, the tail past N samples added back
                                      onto the start, peak set to -6 dBFS

Score text, one statement a line, '#' starts a comment:
  title NAME
  tempo BPM                 quarter notes a minute
  meter N/D                 bars between '|' must add up to it
  voice NAME program P [volume V] [pan P] [reverb R]   a General MIDI voice
  voice NAME drums [volume V]                          the percussion channel
  phrase NAME = TOKENS      a named run of tokens
  NAME: TOKENS              tokens for the voice NAME, appended in order

Tokens:
  PITCH[/LEN][~]   PITCH is a letter, an accidental and an octave: C4 is middle
                   C; '#' sharp, 'b' flat, 'k' koron (a quarter tone flat),
                   's' sori (a quarter tone sharp). Chords join pitches with
                   '+'. LEN is 1 2 4 8 16 32, '.' dots it; without one the
                   last length holds. '~' plays the note as a santur tremolo.
  r[/LEN]          a rest
  dum tak ka jin   frame-drum strokes (deep centre, rim, light rim, jingles)
  >TOKEN _TOKEN    accented, soft
  @NAME[*K]        the phrase NAME (K times)
  |                a bar line
Standard library only.
"""

import array
import os
import re
import struct
import sys
import wave

PPQ = 480
RATE = 44100
TAIL_SECONDS = 3.0
MUSIC_PEAK = 0.5  # -6 dBFS: music stays under the effects
QUARTER_TONE_BEND = 2048  # of 8192, with the bend range at two semitones

DRUMS = {"dum": 64, "tak": 63, "ka": 62, "jin": 54}  # low conga, open/mute conga, tambourine
NOTE_BASE = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}
ACCIDENTALS = {"": (0, 0), "#": (1, 0), "b": (-1, 0), "k": (0, -1), "s": (0, 1)}


class ScoreError(Exception):
    pass


class Voice:
    def __init__(self, name, program, drums, volume, pan, reverb):
        self.name = name
        self.program = program
        self.drums = drums
        self.volume = volume
        self.pan = pan
        self.reverb = reverb
        self.events = []  # (start tick, length tick, [(midi, bend)], velocity, tremolo)
        self.ticks = 0
        self.bars = []  # bar lengths in ticks, where written


class Score:
    def __init__(self):
        self.title = ""
        self.tempo = 100.0
        self.meter = None
        self.voices = {}
        self.phrases = {}


def parse_length(text, where):
    m = re.fullmatch(r"(1|2|4|8|16|32)(\.?)", text)
    if not m:
        raise ScoreError(f"{where}: bad length '{text}'")
    ticks = PPQ * 4 // int(m.group(1))
    return ticks + ticks // 2 if m.group(2) else ticks


def parse_pitch(text, where):
    m = re.fullmatch(r"([A-G])(#|b|k|s|)(-?\d)", text)
    if not m:
        raise ScoreError(f"{where}: bad pitch '{text}'")
    semis, quarter = ACCIDENTALS[m.group(2)]
    midi = 12 * (int(m.group(3)) + 1) + NOTE_BASE[m.group(1)] + semis
    if not 0 <= midi <= 127:
        raise ScoreError(f"{where}: pitch '{text}' out of range")
    return midi, quarter


def expand(tokens, phrases, where, depth=0):
    if depth > 8:
        raise ScoreError(f"{where}: phrases nest too deep")
    out = []
    for tok in tokens:
        m = re.fullmatch(r"@(\w+)(?:\*(\d+))?", tok)
        if m:
            if m.group(1) not in phrases:
                raise ScoreError(f"{where}: no phrase '{m.group(1)}'")
            body = expand(phrases[m.group(1)], phrases, where, depth + 1)
            out.extend(body * int(m.group(2) or 1))
        else:
            out.append(tok)
    return out


def add_tokens(score, voice, tokens, where):
    length = getattr(voice, "_last_length", PPQ)
    bar_start = getattr(voice, "_bar_start", voice.ticks)
    for tok in expand(tokens, score.phrases, where):
        if tok == "|":
            voice.bars.append(voice.ticks - bar_start)
            bar_start = voice.ticks
            continue
        velocity = 84
        while tok[:1] in (">", "_"):
            velocity += 22 if tok[0] == ">" else -26
            tok = tok[1:]
        tremolo = tok.endswith("~")
        if tremolo:
            tok = tok[:-1]
        if "/" in tok:
            tok, len_text = tok.split("/", 1)
            length = parse_length(len_text, where)
        if tok == "r":
            voice.ticks += length
            continue
        if voice.drums:
            if tok not in DRUMS:
                raise ScoreError(f"{where}: '{tok}' is no drum stroke")
            pitches = [(DRUMS[tok], 0)]
        else:
            pitches = [parse_pitch(p, where) for p in tok.split("+")]
        voice.events.append((voice.ticks, length, pitches, max(1, min(127, velocity)), tremolo))
        voice.ticks += length
    voice._last_length = length
    voice._bar_start = bar_start


def parse(text, name="score"):
    score = Score()
    for number, raw in enumerate(text.splitlines(), 1):
        where = f"{name}:{number}"
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        head = words[0]
        if head == "title":
            score.title = " ".join(words[1:])
        elif head == "tempo":
            score.tempo = float(words[1])
            if not 20 <= score.tempo <= 300:
                raise ScoreError(f"{where}: tempo out of range")
        elif head == "meter":
            m = re.fullmatch(r"(\d+)/(1|2|4|8|16)", words[1])
            if not m:
                raise ScoreError(f"{where}: bad meter")
            score.meter = int(m.group(1)) * PPQ * 4 // int(m.group(2))
        elif head == "voice":
            if len(words) < 2:
                raise ScoreError(f"{where}: a voice needs a name")
            drums = "drums" in words[2:]
            rest = [w for w in words[2:] if w != "drums"]
            opts = dict(zip(rest[0::2], rest[1::2]))
            if len(rest) % 2 or set(opts) - {"program", "volume", "pan", "reverb"}:
                raise ScoreError(f"{where}: bad voice options")
            values = {k: int(opts.get(k, d)) for k, d in
                      (("program", 0), ("volume", 100), ("pan", 64), ("reverb", 40))}
            if any(not 0 <= v <= 127 for v in values.values()):
                raise ScoreError(f"{where}: voice options run 0 to 127")
            score.voices[words[1]] = Voice(words[1], values["program"], drums, values["volume"],
                                           values["pan"], values["reverb"])
        elif head == "phrase":
            m = re.fullmatch(r"phrase\s+(\w+)\s*=\s*(.*)", line)
            if not m:
                raise ScoreError(f"{where}: bad phrase")
            score.phrases[m.group(1)] = m.group(2).split()
        elif head.endswith(":"):
            vname = head[:-1]
            if vname not in score.voices:
                raise ScoreError(f"{where}: no voice '{vname}'")
            add_tokens(score, score.voices[vname], words[1:], where)
        else:
            raise ScoreError(f"{where}: unknown statement '{head}'")
    check(score, name)
    return score


def check(score, name):
    if not score.voices:
        raise ScoreError(f"{name}: no voice")
    lengths = {v.name: v.ticks for v in score.voices.values()}
    if len(set(lengths.values())) != 1:
        raise ScoreError(f"{name}: voices differ in length (ticks): {lengths}")
    if score.meter:
        for v in score.voices.values():
            for i, bar in enumerate(v.bars, 1):
                if bar != score.meter:
                    raise ScoreError(f"{name}: voice {v.name}, bar {i} is {bar} ticks, not {score.meter}")


def loop_ticks(score):
    return next(iter(score.voices.values())).ticks


def loop_samples(score):
    return round(loop_ticks(score) / PPQ * 60.0 / score.tempo * RATE)


def varlen(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.append(0x80 | (n & 0x7F))
        n >>= 7
    return bytes(reversed(out))


def track_bytes(events):
    events.sort(key=lambda e: (e[0], e[1]))
    out = bytearray()
    now = 0
    for tick, _order, data in events:
        out += varlen(tick - now) + data
        now = tick
    out += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(out)) + bytes(out)


def to_midi(score):
    end = loop_ticks(score) + round(TAIL_SECONDS * score.tempo / 60.0 * PPQ)
    conductor = [(0, 0, b"\xff\x51\x03" + round(60_000_000 / score.tempo).to_bytes(3, "big")),
                 (end, 9, b"\xff\x01\x03end")]
    tracks = [track_bytes(conductor)]
    free = [c for c in range(16) if c != 9]
    for voice in score.voices.values():
        channels = {}  # quarter-tone offset -> channel
        notes = []
        for start, length, pitches, velocity, tremolo in voice.events:
            for midi, quarter in pitches:
                if voice.drums:
                    ch = 9
                else:
                    if quarter not in channels:
                        if not free:
                            raise ScoreError("out of MIDI channels")
                        channels[quarter] = free.pop(0)
                    ch = channels[quarter]
                if tremolo:
                    step = PPQ // 8  # 32nd notes, the two mallets taking turns
                    for i, t in enumerate(range(start, start + length, step)):
                        v = velocity if i % 2 == 0 else max(1, velocity - 18)
                        notes.append((t, min(step, start + length - t), ch, midi, v))
                else:
                    sound = PPQ // 6 if voice.drums else max(PPQ // 16, length * 19 // 20)
                    notes.append((start, sound, ch, midi, velocity))
        events = []
        setup = sorted(channels.items()) if not voice.drums else [(0, 9)]
        for quarter, ch in setup:
            status = 0xB0 | ch
            # One message an event: a track holds no two messages at one delta.
            messages = [[status, 7, voice.volume], [status, 10, voice.pan],
                        [status, 91, voice.reverb], [status, 93, 10]]
            if not voice.drums:
                # Bend range two semitones, then the channel's quarter tone.
                messages += [[status, 101, 0], [status, 100, 0], [status, 6, 2], [status, 38, 0],
                             [0xC0 | ch, voice.program]]
                bend = 8192 + quarter * QUARTER_TONE_BEND
                messages.append([0xE0 | ch, bend & 0x7F, bend >> 7])
            for order, message in enumerate(messages):
                events.append((0, order - 100, bytes(message)))
        for start, length, ch, midi, velocity in notes:
            events.append((start + length, 4, bytes([0x80 | ch, midi, 0])))
            events.append((start, 5, bytes([0x90 | ch, midi, velocity])))
        tracks.append(track_bytes(events))
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks), PPQ)
    return header + b"".join(tracks)


def read_notes(data):
    """The note-ons of a Standard MIDI File as (tick, channel, key): the
    written file read back, so a malformed track is caught here."""
    if data[:4] != b"MThd":
        raise ScoreError("not a MIDI file")
    ntracks = struct.unpack(">H", data[10:12])[0]
    pos, notes = 14, []
    for _ in range(ntracks):
        if data[pos:pos + 4] != b"MTrk":
            raise ScoreError("a MIDI track is malformed")
        end = pos + 8 + struct.unpack(">I", data[pos + 4:pos + 8])[0]
        pos += 8
        tick, status = 0, 0
        while pos < end:
            delta = 0
            while True:
                b = data[pos]
                pos += 1
                delta = (delta << 7) | (b & 0x7F)
                if b < 0x80:
                    break
            tick += delta
            if data[pos] == 0xFF:
                pos += 3 + data[pos + 2]
                continue
            if data[pos] >= 0x80:
                status = data[pos]
                pos += 1
            size = 1 if status & 0xF0 in (0xC0, 0xD0) else 2
            if status & 0xF0 == 0x90 and data[pos + 1] > 0:
                notes.append((tick, status & 0x0F, data[pos]))
            pos += size
        if pos != end:
            raise ScoreError("a MIDI track does not end where it says")
    return notes


def expected_notes(score):
    count = 0
    for voice in score.voices.values():
        for start, length, pitches, _velocity, tremolo in voice.events:
            strokes = len(range(start, start + length, PPQ // 8)) if tremolo else 1
            count += strokes * len(pitches)
    return count


def fold(src, dst, loop):
    with wave.open(src, "rb") as w:
        if w.getsampwidth() != 2 or w.getframerate() != RATE:
            raise ScoreError(f"{src}: expected 16-bit audio at {RATE} Hz")
        channels = w.getnchannels()
        data = array.array("h", w.readframes(w.getnframes()))
    if sys.byteorder == "big":
        data.byteswap()
    frames = len(data) // channels
    mono = [sum(data[i * channels:(i + 1) * channels]) / channels for i in range(frames)]
    if frames < loop:
        mono += [0.0] * (loop - frames)
    # What rings past the loop's end sounds again over its start: the seam is
    # the music's own continuation, so it loops without a click.
    out = mono[:loop]
    for i in range(loop, len(mono)):
        out[i % loop] += mono[i]
    peak = max(1.0, max(abs(x) for x in out))
    gain = MUSIC_PEAK * 32767 / peak
    pcm = array.array("h", (int(round(x * gain)) for x in out))
    if sys.byteorder == "big":
        pcm.byteswap()
    with wave.open(dst, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(pcm.tobytes())


def main(argv):
    if len(argv) >= 2 and argv[0] == "check":
        for path in argv[1:]:
            with open(path, encoding="utf-8") as f:
                s = parse(f.read(), os.path.basename(path))
            print(f"{path}: {len(s.voices)} voices, {loop_samples(s) / RATE:.2f} s")
        return 0
    if len(argv) == 3 and argv[0] == "midi":
        with open(argv[1], encoding="utf-8") as f:
            s = parse(f.read(), os.path.basename(argv[1]))
        midi = to_midi(s)
        notes = read_notes(midi)
        if len(notes) != expected_notes(s) or max(t for t, _c, _k in notes) >= loop_ticks(s):
            raise ScoreError(f"{argv[1]}: the MIDI written does not read back as the score")
        with open(argv[2], "wb") as f:
            f.write(midi)
        print(loop_samples(s))
        return 0
    if len(argv) == 4 and argv[0] == "fold":
        fold(argv[1], argv[2], int(argv[3]))
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except (ScoreError, OSError, ValueError) as e:
        sys.stderr.write(f"score: {e}\n")
        sys.exit(1)
