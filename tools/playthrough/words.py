"""The content's answers, as a player who knows the words would know them:
read from the game's content folder, never from the store."""
import json
import os


def _load(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


class Words:
    def __init__(self, content_dir):
        self.dir = content_dir
        self.by_description = {}   # a clue -> the words it describes
        self.by_length = {}        # length -> every word of that length
        self.vocabpass_levels = []
        vp = _load(os.path.join(content_dir, "vocabpass.json"))
        for group in ("preMadeLevels", "randomLevels"):
            for level in vp.get(group, []):
                self.vocabpass_levels.append(level)
                for v in level.get("possibleVocabs", []):
                    self._add(v.get("vocab"), v.get("description"))
        words_dir = os.path.join(content_dir, "words")
        if os.path.isdir(words_dir):
            for name in sorted(os.listdir(words_dir)):
                if name.endswith(".json"):
                    for v in _load(os.path.join(words_dir, name)).get("vocabs", []):
                        self._add(v.get("vocab"), v.get("description"))
        # VocabDoor: each door set holds series of [category, four words, unrelated words...].
        self.door_sets = []
        for entry in _load(os.path.join(content_dir, "vocabdoor.json")).get("vocabs", []):
            series = []
            for key in sorted(entry):
                values = entry[key]
                if len(values) >= 5:
                    series.append({"category": values[0], "words": values[1:5],
                                   "unrelated": values[5:]})
            self.door_sets.append(series)
        self._raw = {}

    def _add(self, word, description):
        if not word:
            return
        self.by_length.setdefault(len(word), set()).add(word)
        if description:
            self.by_description.setdefault(norm(description), set()).add(word)

    def raw(self, name):
        """Any content file by its name (e.g. "sudoku.json"), parsed."""
        if name not in self._raw:
            self._raw[name] = _load(os.path.join(self.dir, name))
        return self._raw[name]

    def described(self, clue):
        return self.by_description.get(norm(clue), set())


_PERSIAN_DIGITS = {ord(c): str(i) for i, c in enumerate("۰۱۲۳۴۵۶۷۸۹")}


def norm(text):
    """A text as the screen shows it and as the content stores it compare alike."""
    return " ".join((text or "").translate(_PERSIAN_DIGITS).split())
