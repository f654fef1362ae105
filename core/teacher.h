// The teacher tools: the teacher menu and its commands, the exercise editor,
// the results display and printing.
#pragma once

#include <string>
#include <string_view>

#include "core/data.h"

namespace exo {

class Program;

// The teacher menu; the automatic save switch and the last pupil's name are
// the session's. Returns when the teacher leaves it with "Fin" (no run
// request) or asks for a run: a recording run from the editor (the teacher's
// input mode) or a replay of the WorkLog (the replay input mode).
void teacherMenu(Program& program);

// "Ecrire les exercices": one sentence typed, then the hand-over to a
// recording run of its answer.
void exerciseEditor(Program& program);
// After a recording run that did not record the answer (left with the abort
// key, or refused): the sentence the editor wrote into is put back as it was.
void restoreEditedSentence(Program& program);
// The editor's clean-up of a typed sentence: words cut at 29 characters,
// single spaces, none at the end, and (when moveCommaSpace) a space before a
// comma moved behind it.
std::string normaliseSentence(std::string_view typed, bool moveCommaSpace);

// The results display: one page of four pupils, the table in memory, and a
// results file loaded and shown.
void showResultsPage(Program& program, int page);
void showResults(Program& program);
void readSavedResults(Program& program);

// "Imprimer", and the two printouts as the CP437 bytes of one printer job
// (lines ending in CR LF).
void printMenu(Program& program);
void printExercise(Program& program);
void printResults(Program& program);
std::string exercisePrintout(const Program& program, int exercise);
std::string resultsPrintout(const Program& program);

// A menu selection and a message box inside a command: they run with the
// teacher's input mode, so that the teacher's keys are never logged, then set
// the live one.
int teacherSelection(Program& program, Menu menu);
void teacherMessageBox(Program& program, int code);

}  // namespace exo
