#!/usr/bin/env python3
"""Writes the seed sessions of exo_program_fuzz into tests/fuzz/sessions/.

Each session is a fuzzer input (see program_fuzzer.cpp): a program, its
settings, the files of its class folder and the keys of a teacher's or a
pupil's session. Run it again after changing a session below.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

OBJET, PHRASE, PRONOM, SUJET = range(4)
MONOCHROME, PRINTER_NOT_READY, PRINTER_REFUSES, TURN_AND_REPLAY = 1, 2, 4, 8

# Names of program_fuzzer.cpp's kNames.
DEFAULT = [0, 1, 2, 3]
LUNDI_EXO, CLASSE_RES, PAUL_RES, PAUL_TRV, MARIE_TRV = 5, 7, 8, 9, 11
FIGE_EXO, DOSSIER_EXO, TUBE_TRV, DEHORS_EXO, LIEN_RES, BOUCLE_TRV = 15, 17, 18, 19, 21, 23
# Bases of baseContent.
EMPTY, RESULTS, WORK, OTHER_PROGRAM = 0, 5, 6, 7

UP, DOWN, LEFT, RIGHT = b"\xf0", b"\xf1", b"\xf2", b"\xf3"
DURING_WAIT = b"\xff"  # the next key is pressed during a tone or a pause
F1, ALT_T, TEACHER, PAUL, FIN = b"\xfa", b"\xfb", b"\xfc", b"\xfd", b"\xfe"
ENTER, ABORT, ANY = b"\r", b"\x14", b" "


def file(name, base, offset=0, data=b""):
    return bytes([name, base]) + struct.pack("<HH", offset, len(data)) + data


def defaults():
    return [file(n, n + 1) for n in DEFAULT]


def session(program, settings, files, keys):
    return bytes([program, settings, len(files)]) + b"".join(files) + keys


def right(n):
    return RIGHT * n


def down(n):
    return DOWN * n


def pick(n):
    """Enter on the item n moves to the right of the highlighted one."""
    return right(n) + ENTER


# A pupil answers the first sentence of exo-objet's first exercise: the
# empty box, two gaps, C.O.D., a pronoun, its gap, Réponse; then Fin, FIN.
objet_answer = pick(4) + pick(3) + pick(2) + pick(3) + pick(6) + pick(1) + pick(4)
objet_pupil = session(OBJET, 0, defaults(),
                      PAUL + pick(1) + ENTER + objet_answer + ANY + pick(1) + pick(4) + FIN)

# The teacher writes a sentence and records its answer, then leaves the
# editor, the menu and the program.
objet_editor = session(OBJET, 0, defaults(),
                       TEACHER + ENTER + b"1" + b"2" + ANY + b"le chat mange la souris" + ENTER +
                       objet_answer + b"n" + pick(2) + b"0" + UP + ENTER + FIN)

# A pupil's short turn, then the teacher replays it ("Revoir le travail du
# dernier élève") and saves the work under a new name.
replay = session(PRONOM, 0, defaults(),
                 PAUL + pick(1) + ENTER + pick(4) + pick(2) + pick(1) + ANY + pick(5) + ABORT +
                 TEACHER + down(4) + ENTER + down(3) + ENTER + b"LUNDI" + ENTER + ENTER + ENTER +
                 down(6) + ENTER + FIN)

# The teacher in exo-phrase over a folder of every kind of file: a work file
# loaded and replayed, the saved results read and shown, a printout, the
# results saved, a file deleted.
log = b"\x00\x4d\x0d\x0d\x00\x4d\x0d\x00\x4d\x00\x4d\x0d\x14\xff"
phrase_files = defaults() + [
    file(CLASSE_RES, RESULTS, 0, b"Julie\x00"),
    file(PAUL_TRV, WORK, 0, log),
    file(MARIE_TRV, WORK, 1990, b"\x0d" * 10),
    file(LUNDI_EXO, OTHER_PROGRAM),
    file(FIGE_EXO, 1),
    file(DOSSIER_EXO, EMPTY),
    file(TUBE_TRV, EMPTY),
    file(DEHORS_EXO, EMPTY),
    file(LIEN_RES, EMPTY),
    file(PAUL_RES, RESULTS),
    file(BOUCLE_TRV, EMPTY),
]
phrase_teacher = session(PHRASE, 0, phrase_files,
                         TEACHER + down(5) + ENTER + ENTER + ENTER + ANY * 6 +
                         down(2) + ENTER + ENTER + ENTER + ANY +
                         UP + ENTER + ANY * 3 +
                         down(4) + ENTER + ENTER + ENTER +
                         down(4) + ENTER + b"BILAN" + ENTER + ENTER + ENTER +
                         DOWN + ENTER + down(3) + ENTER + ENTER +
                         down(2) + ENTER + FIN)

# exo-sujet in monochrome with a printer that is not ready: explanations,
# then the teacher switches automatic saving on and a pupil's turn is saved.
sujet_pupil = session(SUJET, MONOCHROME | PRINTER_NOT_READY, defaults(),
                      PAUL + ENTER + ANY * 8 + ENTER + pick(4) + pick(2) + pick(1) + ANY * 3 + ABORT +
                      TEACHER + down(8) + ENTER + down(5) + ENTER + ENTER +
                      down(7) + ENTER + b"Marie" + ENTER + pick(1) + ENTER + ABORT + FIN)

# Automatic saving on, then eight pupils who each leave their exercise by
# "Menu" and "FIN": the ninth finds the results table full (message box 2)
# and the table is saved under the last pupil's name.
full_table = session(OBJET, 0, defaults(),
                     TEACHER + down(8) + ENTER + down(5) + ENTER +
                     (PAUL + pick(1) + ENTER + pick(3) + pick(4)) * 8 + PAUL + ANY + FIN)

# A pupil's turn of more than 2000 keys (the 2000th ends it), replayed by the
# teacher, who pauses the replay with the abort key pressed during a pause
# and resumes it.
long_turn = session(PHRASE, PRINTER_REFUSES, defaults(),
                    PAUL + pick(1) + ENTER + b"x" * 2010 +
                    TEACHER + down(4) + ENTER + DURING_WAIT + ABORT + ANY + ABORT + UP + ENTER + FIN)


def sujet_exercise(text):
    """An exo-sujet exercise file of four sentences without answers (129-byte records)."""
    record = text.encode("cp437").ljust(121, b"\0") + bytes(8)
    return record * 4


# A pupil finishes an exercise whose sentences hold no subject: "0" on each,
# then the summary and the results read by the teacher and printed.
finished = session(SUJET, 0, [file(0, EMPTY, 0, sujet_exercise("le chat dort dans le jardin"))] + defaults()[1:],
                   PAUL + pick(1) + ENTER + (pick(6) + ANY) + (ENTER + ANY) * 3 + ANY * 2 + pick(4) +
                   TEACHER + down(2) + ENTER + ANY * 3 + down(4) + ENTER + DOWN + ENTER + ANY + UP * 7 + ENTER + FIN)

# The turn-and-replay mode: a pupil's turn (no first name: the turn starts at
# the pupil menu) whose replay must show the same screens. In exo-objet, a
# wrong answer, its verdict and the doll answered; in exo-phrase the
# explanations first, then a verdict closed with an arrow key.
objet_replay = session(OBJET, TURN_AND_REPLAY, defaults(),
                       pick(1) + ENTER + pick(6) + ANY + objet_answer + ANY + pick(1) + pick(4))
phrase_replay = session(PHRASE, TURN_AND_REPLAY | MONOCHROME, defaults(),
                        ENTER + ANY * 8 + ENTER + pick(4) + pick(2) + pick(3) + pick(3) + RIGHT + ENTER +
                        DOWN + pick(5) + ANY + ABORT)

for name, data in [("objet-replay", objet_replay), ("phrase-replay", phrase_replay),
                   ("objet-full-table", full_table), ("phrase-long-turn", long_turn), ("sujet-finished", finished),
                   ("objet-pupil", objet_pupil), ("objet-editor", objet_editor), ("pronom-replay", replay),
                   ("phrase-teacher-files", phrase_teacher), ("sujet-autosave", sujet_pupil)]:
    with open(os.path.join(HERE, "sessions", name), "wb") as out:
        out.write(data)
