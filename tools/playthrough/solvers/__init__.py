"""The board solvers, by the kind name the game's state gives the board."""
from . import vocabdoor, vocabpass
from . import sudoku, threeletter, wakpad

SOLVERS = {
    "VocabPass": vocabpass,
    "VocabDoor": vocabdoor,
    "Wakpad": wakpad,
    "Suduko": sudoku,
    "ThreeLetter": threeletter,
}
