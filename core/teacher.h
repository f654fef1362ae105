// The teacher tools: the teacher menu and its commands, the exercise editor,
// the results display and printing.
#pragma once

namespace exo {

class Program;

// The teacher menu; the automatic save switch and the last pupil's name are
// the session's. Returns when the teacher leaves it or asks for a run.
void teacherMenu(Program& program);
void exerciseEditor(Program& program);
void showResults(Program& program);
void readSavedResults(Program& program);
void printMenu(Program& program);

}  // namespace exo
