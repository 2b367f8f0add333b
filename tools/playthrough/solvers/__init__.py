"""The board solvers, by the kind name the game's state gives the board."""
from . import vocabdoor, vocabpass

SOLVERS = {
    "VocabPass": vocabpass,
    "VocabDoor": vocabdoor,
}
