/*
 * Implements the command-line tool that shows, checks, writes and copies the exercise, results and
 * work files of the grammar programs. runTool wraps the two output streams and passes the
 * arguments to runCommand, which picks a command by its first word, checks the rest through
 * CommandLine and returns an exit code. Commands that take a text go through parseSource, so
 * nothing is encoded or written unless the whole text parsed without a problem. Commands that take
 * binary files read them whole and compare their size with the expected one before decoding.
 * Writing of exercise files goes through writeExerciseFiles, while seedClassFolder adds absent
 * files to a class folder.
 */
#include "fichiers/cli/cli.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "core/cp437.h"
#include "core/data.h"
#include "fichiers/cli/rescued.h"
#include "fichiers/io/class_archive.h"
#include "fichiers/io/tool_io.h"
#include "fichiers/reports/class_report.h"
#include "fichiers/reports/reports.h"
#include "fichiers/text/exercise_text.h"
#include "fichiers/text/text_util.h"
#include "platform/settings/settings.h"

#ifndef EXO_VERSION
#error "EXO_VERSION is the package's version, given by the build"
#endif

namespace fs = std::filesystem;

namespace exo::tool {

namespace {

constexpr int kDone = 0;
// Returned once a command has started and a file, a text or a write was refused. montrer also
// returns it after showing a file whose decoding found faults.
constexpr int kBadInput = 1;
// Returned by runCommand itself, before any command function has run, so no file has been written
// when the caller sees it.
constexpr int kBadCommandLine = 2;

// Printed as it stands by --help, -h and aide. The command names, argument order and options here
// are repeated in runCommand's branches and in kCommands, so a change to one needs the same change
// in the others.
constexpr std::string_view kHelp =
    "exo-fichiers : les fichiers des exercices de grammaire, lisibles par\n"
    "l'enseignant.\n"
    "\n"
    "Utilisation :\n"
    "  exo-fichiers montrer PROGRAMME FICHIER.EXO...\n"
    "      montre des fichiers d'exercice en texte : les phrases, leurs groupes,\n"
    "      les pronoms, les places et les mots corrigés, et ce que le programme\n"
    "      en fait.\n"
    "  exo-fichiers verifier PROGRAMME TEXTE\n"
    "      lit un texte d'exercices et le montre comme « montrer », sans rien\n"
    "      écrire.\n"
    "  exo-fichiers ecrire PROGRAMME TEXTE FICHIER.EXO...\n"
    "      écrit un fichier d'exercice par exercice du texte, dans l'ordre ;\n"
    "      comme dans les programmes, un fichier dont le nom ne diffère que par\n"
    "      les majuscules (un.exo pour UN.EXO) est celui qui est écrit.\n"
    "  exo-fichiers defauts PROGRAMME TEXTE DOSSIER\n"
    "      écrit dans DOSSIER les quatre fichiers par défaut du programme\n"
    "      (ZABCOB1.EXO à ZABCOB4.EXO pour exo-objet...) à partir de ses quatre\n"
    "      exercices ; ceux qui y sont, quelle que soit la casse de leur nom, sont\n"
    "      remplacés.\n"
    "  exo-fichiers resultats FICHIER.res [--csv]\n"
    "      montre les résultats des élèves en tableau, ou en CSV pour un tableur.\n"
    "  exo-fichiers bilan DOSSIER [--csv] [--html FICHIER [--titre TITRE]\n"
    "                   [--remplacer]]\n"
    "      le bilan de la classe : tous les fichiers de résultats du dossier (ou\n"
    "      de ses dossiers objet, phrase, pronom et sujet), par programme et par\n"
    "      élève : les séances, les exercices finis et non finis, les erreurs\n"
    "      par exercice fini et leur évolution ; une ligne d'élève enregistrée\n"
    "      deux fois ne compte qu'une fois.\n"
    "      --csv : une ligne par élève, séance et exercice, pour un tableur ;\n"
    "      --html : écrit aussi une page avec un graphique par élève, à\n"
    "      imprimer ; elle ne remplace pas un fichier qui n'est pas une page de\n"
    "      bilan, sauf avec --remplacer ; --titre : le titre de la page.\n"
    "  exo-fichiers archiver CLASSE ARCHIVE.zip\n"
    "      met le dossier de la classe dans une archive ZIP qui garde les dates\n"
    "      des fichiers (les séances du bilan), pour l'emporter ou le garder.\n"
    "  exo-fichiers extraire ARCHIVE.zip CLASSE [--remplacer]\n"
    "      remet les fichiers d'une archive dans le dossier CLASSE, avec leurs\n"
    "      dates ; un fichier qui s'y trouve et qui diffère n'est remplacé\n"
    "      qu'avec --remplacer.\n"
    "  exo-fichiers travail FICHIER.trv\n"
    "      montre les touches qu'un élève a tapées, dans l'ordre.\n"
    "  exo-fichiers completer DEFAUTS CLASSE\n"
    "      copie dans le dossier CLASSE les fichiers de DEFAUTS qui y manquent ;\n"
    "      un fichier qui s'y trouve déjà n'est jamais touché.\n"
    "  exo-fichiers secours [SECOURS]\n"
    "      montre les fichiers qu'un programme a mis à l'abri quand il n'a pas pu\n"
    "      les enregistrer dans le dossier de la classe en se terminant (disque\n"
    "      plein, dossier supprimé...).\n"
    "  exo-fichiers remettre [SECOURS]\n"
    "      remet ces fichiers dans leur dossier, sous leur nom ou, s'il est pris,\n"
    "      sous ce nom suivi d'un numéro : aucun fichier n'est remplacé.\n"
    "      SECOURS : le dossier où ils attendent, par défaut\n"
    "      ~/.local/state/exo-grammaire/secours (ou $XDG_STATE_HOME/...).\n"
    "  exo-fichiers --help | --version\n"
    "      affiche ce mode d'emploi, ou la version et la licence.\n"
    "\n"
    "PROGRAMME : objet, phrase, pronom ou sujet (ou exo-objet, exo-pronom2...).\n"
    "Un fichier d'exercice d'exo-pronom a la même taille qu'un fichier d'exo-sujet :\n"
    "c'est pourquoi le programme est toujours nommé.\n"
    "TEXTE : un fichier texte en UTF-8 (1 Mo au plus), ou « - » pour l'entrée\n"
    "standard.\n"
    "\n"
    "Le texte d'un exercice :\n"
    "  exercice 1\n"
    "  phrase 1 : maman a donné la poupée à ma soeur\n"
    "    C.O.D. : la poupée\n"
    "      pronom : l'\n"
    "      place : devant a\n"
    "      correction : donné devient donnée\n"
    "    C.O.I. : à ma soeur\n"
    "      pronom : lui\n"
    "      place : devant a\n"
    "Groupes : C.O.D. ou C.O.I. (exo-objet), complément (exo-phrase), sujet\n"
    "(exo-pronom, exo-sujet), écrits avec les mots de la phrase ; « le chat [2] »\n"
    "désigne le deuxième « le chat » de la phrase. Le groupe qui commence la\n"
    "phrase s'écrit en premier ; deux groupes au plus par phrase, quatre phrases\n"
    "par exercice.\n"
    "Champs : pronom (exo-objet, exo-pronom), nombre : singulier ou pluriel\n"
    "(exo-sujet), place (une par place où le complément peut aller, dans\n"
    "exo-phrase), correction (exo-objet, facultative). Places : au début, à la\n"
    "fin, à sa place, devant MOTS, après MOTS, espace N (le numéro de l'espace,\n"
    "0 devant le premier mot), aucune (exo-phrase). Les lignes qui commencent par\n"
    "# sont des remarques. Une phrase qui commence par une espace, comme l'éditeur\n"
    "peut la garder, s'écrit avec ␣ en tête (« phrase 1 : ␣ il dort ») ; ␣ est\n"
    "alors le mot vide qui précède l'espace.\n"
    "\n"
    "En cas d'erreur, le message nomme la ligne, rien n'est écrit et le code de\n"
    "sortie est 1 (2 pour une ligne de commande fausse). Les fichiers sont écrits\n"
    "tous ou aucun : un dossier, un fichier en lecture seule ou un fichier nommé\n"
    "deux fois parmi les cibles arrête tout avant la première écriture.\n"
    "Voir « man exo-fichiers » et le guide du technicien.\n";

// The version and the licence, as the programs and the launcher give them.
constexpr std::string_view kVersion =
    "exo-fichiers (exo-grammaire) " EXO_VERSION "\n"
    "Licence GPLv3+ : GNU GPL version 3 ou ultérieure\n"
    "<https://gnu.org/licenses/gpl.html>.\n"
    "Ceci est un logiciel libre : vous êtes libre de le modifier et de le\n"
    "redistribuer. Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi.\n";

// The elided "d'" fits because the program names start with a vowel, as in "d'exo-sujet".
std::string ofProgram(const ProgramInfo& p) { return "d'" + std::string(p.name); }

// Prints the reason for a failure before returning nothing, so callers have only to return their
// status and must not print a second message.
std::optional<std::vector<uint8_t>> readFile(const fs::path& path, std::ostream& err) {
  std::string why;
  auto bytes = readRegularFile(path, why);
  if (!bytes) err << why << "\n";
  return bytes;
}

constexpr std::string_view kStandardInput = "(entrée)";

// A source of "-" reads the given stream rather than std::cin, so the caller of runTool decides
// what standard input is. As in readFile, the reason for a failure has already been printed when
// the result is empty.
std::optional<std::string> readText(const std::string& source, std::istream& in, std::ostream& err) {
  std::string why;
  if (source == "-") {
    auto text = readStream(in, kStandardInput, why);
    if (!text) err << why << "\n";
    return text;
  }
  auto bytes = readFile(source, err);
  if (!bytes) return std::nullopt;
  // The bytes are copied unchanged; making sense of them as text is left to parseText.
  return std::string(bytes->begin(), bytes->end());
}

// Gives messages a readable name for the source: "-" alone would tell the teacher nothing, so it
// becomes the same label that readText uses for standard input.
std::string sourceName(const std::string& source) { return source == "-" ? std::string(kStandardInput) : shownPath(source); }

// The size check of a data file, with a hint when the size is another kind's.
bool checkSize(const fs::path& path, std::size_t size, std::size_t expected, std::string_view what, std::ostream& err) {
  if (size == expected) return true;
  err << shownPath(path) << " : " << plural(size, "octet", "octets") << " ; " << what << " en a " << expected;
  std::string hint;
  for (const ProgramInfo& p : allPrograms()) {
    if (size == static_cast<std::size_t>(p.exerciseSize())) {
      // The first match opens the parenthesis and later ones add "ou", because two programs can
      // share a size. A file of the size common to exo-pronom and exo-sujet gets "(c'est la taille
      // d'un fichier d'exercice d'exo-pronom ou d'exo-sujet)".
      hint += hint.empty() ? " (c'est la taille d'un fichier d'exercice " : " ou ";
      hint += ofProgram(p);
    }
  }
  if (!hint.empty()) hint += ")";
  // This hint and the next are complete with their own parentheses and replace what was built
  // above instead of extending it, so they must come after the closing parenthesis is added.
  if (size == static_cast<std::size_t>(kResultsFileSize)) hint = " (c'est la taille d'un fichier de résultats)";
  if (size == static_cast<std::size_t>(kWorkLogSize)) hint = " (c'est la taille d'un fichier de travail)";
  err << hint << "\n";
  return false;
}

void reportProblems(const std::string& source, const std::vector<Problem>& problems, std::ostream& err) {
  for (const Problem& p : problems) {
    err << source;
    // A line number of 0 marks a problem that belongs to no single line. The prefix is then just
    // the source, giving "source: message" instead of "source:12: message".
    if (p.line > 0) err << ":" << p.line;
    err << ": " << p.message << "\n";
  }
}

// A name that the programs list in their file selector: at most 8
// characters, a dot and the extension EXO.
void warnAboutName(const fs::path& path, std::ostream& err) {
  // Only the last component counts, since the folder plays no part in the selector's limit. The
  // function warns and returns nothing: the file is still written under the name given.
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  std::string why;
  const auto cp = toCp437(name, why);
  const bool exo = dot != std::string::npos && normalised(name.substr(dot + 1)) == "exo";
  // The limit of 12 is 8 characters, the dot and 3 for the extension. ZABCOB1.EXO passes, with its
  // dot at index 7 and 11 characters in all. A name that has no CP437 form is warned about too.
  if (!cp || !exo || dot > 8 || cp->size() > 12) {
    err << "attention : " << shownPath(name) << " : les programmes ne montrent dans leur liste que les noms de 8 "
        << "caractères au plus suivis de .EXO\n";
  }
}

// ----- Telling exo-pronom's files from exo-sujet's -------------------------------------------

// A file of exo-pronom and one of exo-sujet have the same size and the same
// layout of their keys' first two bytes (the subject's gaps); the other two
// are the pronoun (1 to 8) and its place for exo-pronom, the framing's place
// and the number (0 or 1) for exo-sujet. Read as the other program, a file
// nearly always has a key out of range: a subject framed at the start of the
// sentence reads as the pronoun 0, a pronoun at a place after gap 1 reads as
// a number. So a file is the program's own when it reads without a fault;
// it is the other's when it has faults as its own and none as the other's.
// When it reads well both ways, a reading where every pronoun or frame
// stands at its subject's own place, as nearly all do, is the likelier.

const ProgramInfo* twinOf(const ProgramInfo& program) {
  // The pairing works in both directions. The other two programs get a null pointer, which makes
  // montrer skip the comparison of readings.
  if (program.kind == ProgramKind::Pronom) return &programInfo(ProgramKind::Sujet);
  if (program.kind == ProgramKind::Sujet) return &programInfo(ProgramKind::Pronom);
  return nullptr;
}

// The result of decoding one file's bytes as one program. montrer builds two of these from the
// same bytes when the program has a twin, and compares their faults and their counts.
struct Reading {
  Exercise exercise;
  std::vector<Problem> problems;
  int awayFromOwnPlace = 0;  // groups whose pronoun or frame is not at the subject's place
};

Reading readAs(const ProgramInfo& program, std::span<const uint8_t> bytes) {
  Reading r;
  // Faults are collected beside the exercise rather than replacing it, so montrer can still show
  // what was decoded from a damaged file.
  r.exercise = decodeExercise(program, bytes, r.problems);
  for (const Sentence& s : r.exercise.sentences) {
    // The comparison adds 1 for a group placed elsewhere than its start and 0 otherwise. Groups
    // with start and place 0/0 and 3/4 give a total of 1.
    for (const Group& g : s.groups) r.awayFromOwnPlace += g.place != g.start;
  }
  return r;
}

// ----- Commands -----------------------------------------------------------------------

int montrer(const ProgramInfo& program, std::span<const std::string> files, std::ostream& out, std::ostream& err) {
  // Every file is read and judged first: one that cannot be shown as the
  // program's leaves the output empty, and its message comes first.
  std::vector<Reading> readings;
  // Doubts about the kind of a file wait here until all files have been judged, so that a refused
  // run prints just its reasons for refusing.
  std::vector<std::string> notes;
  bool refused = false;
  for (const std::string& file : files) {
    const auto bytes = readFile(file, err);
    // The size test must come before decoding and relies on the short circuit: bytes is
    // dereferenced only when the read succeeded.
    if (!bytes || !checkSize(file, bytes->size(), static_cast<std::size_t>(program.exerciseSize()),
                             "un fichier d'exercice " + ofProgram(program), err)) {
      // The loop goes on after a refusal, so one run reports all the unusable files instead of
      // stopping at the first.
      refused = true;
      continue;
    }
    Reading own = readAs(program, *bytes);
    if (const ProgramInfo* twin = twinOf(program)) {
      const Reading other = readAs(*twin, *bytes);
      // Dropping the first four characters removes "exo-", so exo-sujet becomes "sujet", one of
      // the short forms accepted as PROGRAMME. The message then holds a command that the teacher
      // can type.
      const std::string command = "« exo-fichiers montrer " + std::string(twin->name.substr(4)) + " " + file + " »";
      // Refusal needs both halves: faults as this program and none as the twin. A file with faults
      // in both readings is more likely damaged than misnamed, so it goes on and is shown with its
      // faults.
      if (!own.problems.empty() && other.problems.empty()) {
        err << shownPath(file) << " : ce fichier ressemble à un fichier " << ofProgram(*twin) << " : " << command
            << "\n";
        refused = true;
        continue;
      }
      // Both readings are valid here, so the bytes alone cannot settle the matter. With 2
      // displaced groups as its own and 0 as the twin's, the file is still shown, with a note;
      // with 2 and 1 nothing is said.
      if (own.problems.empty() && other.problems.empty() && own.awayFromOwnPlace > 0 && other.awayFromOwnPlace == 0) {
        notes.push_back(shownPath(file) + " : attention : ce fichier pourrait être un fichier " + ofProgram(*twin) +
                        " (" + command + ")");
      }
    }
    // Refused files add no entry, which would shift the indexes of those that follow. The return
    // just after the loop is what lets the output loop use the same index for readings and files.
    readings.push_back(std::move(own));
  }
  if (refused) return kBadInput;
  for (const std::string& note : notes) err << note << "\n";
  int status = kDone;
  std::string text;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Reading& r = readings[i];
    if (i > 0) text += "\n";
    text += showExercise(program, r.exercise, static_cast<int>(i) + 1, fs::path(files[i]).filename().string());
    for (const Problem& p : r.problems) {
      // The "#" makes the warning a remark in the text format, so the output can be kept and
      // edited as an exercise text. The same message goes to the error stream with the file's
      // name.
      text += "# attention : " + p.message + "\n";
      err << shownPath(files[i]) << " : " << p.message << "\n";
    }
    if (!r.problems.empty()) {
      err << shownPath(files[i]) << " : ce fichier ne peut pas être relu tel quel\n";
      // The exercise is still printed, but the exit code tells a script that its text is not a
      // faithful, reusable form of the file.
      status = kBadInput;
    }
  }
  // The text is held back until the loop has ended, so the warnings about files are written to the
  // error stream before it.
  out << text;
  return status;
}

// Shared first step of verifier, ecrire and defauts. A single problem discards the whole result,
// including exercises that parsed well, so these commands can index and encode without looking at
// problems again.
std::optional<ParsedText> parseSource(const ProgramInfo& program, const std::string& source, std::istream& in,
                                      std::ostream& err) {
  const auto text = readText(source, in, err);
  if (!text) return std::nullopt;
  ParsedText parsed = parseText(program, *text);
  if (!parsed.problems.empty()) {
    reportProblems(sourceName(source), parsed.problems, err);
    return std::nullopt;
  }
  return parsed;
}

// Uses the same showExercise as montrer, numbering from 1, but passes no file name because the
// exercises come from one text and have no files yet.
int verifier(const ProgramInfo& program, const std::string& source, std::ostream& out, std::ostream& err,
             std::istream& in) {
  const auto parsed = parseSource(program, source, in, err);
  if (!parsed) return kBadInput;
  for (std::size_t i = 0; i < parsed->exercises.size(); ++i) {
    if (i > 0) out << "\n";
    out << showExercise(program, parsed->exercises[i], static_cast<int>(i) + 1);
  }
  return kDone;
}

// Writes exercise files all or nothing, each where the programs would save
// its name: an existing file whose name matches it ignoring letter case is
// the one written, and the output says so.
int writeExerciseFiles(std::vector<FileToWrite> files, std::ostream& out, std::ostream& err) {
  for (FileToWrite& f : files) {
    // The name as typed must be saved before path is replaced: it is the input of the lookup, and
    // the loop after the write compares the two to find the files that were redirected.
    f.given = f.path;
    f.path = entryAsTheProgramsFindIt(f.given);
  }
  std::string why;
  // The whole set goes in one call because the promise of all or nothing covers the set; a call
  // per file could leave the first ones written when a later one fails.
  if (!writeFiles(files, why)) {
    err << why << "\n" << "Rien n'a été écrit.\n";
    return kBadInput;
  }
  for (const FileToWrite& f : files) {
    // Equal paths mean the file was written under the name given, and need no message. For un.exo
    // in a folder that holds UN.EXO, the paths differ and the teacher is told which file was
    // changed.
    if (f.path == f.given) continue;
    out << shownPath(f.given) << " : écrit dans le fichier existant " << shownPath(f.path)
        << ", que les programmes prennent pour ce nom (ils ne distinguent pas les majuscules des minuscules)\n";
  }
  return kDone;
}

int ecrire(const ProgramInfo& program, const std::string& source, std::span<const std::string> targets,
           std::ostream& out, std::ostream& err, std::istream& in) {
  const auto parsed = parseSource(program, source, in, err);
  if (!parsed) return kBadInput;
  // This must precede the loop below, which uses one index for targets and exercises. Three
  // exercises for two files would otherwise lose one, and two for three would read past the end.
  if (parsed->exercises.size() != targets.size()) {
    err << sourceName(source) << " : " << plural(parsed->exercises.size(), "exercice", "exercices") << " pour "
        << plural(targets.size(), "fichier", "fichiers") << " : il faut un fichier par exercice\n";
    return kBadInput;
  }
  std::vector<FileToWrite> files;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    warnAboutName(targets[i], err);
    // Encoding fills the list in memory and touches no file; the writing starts once all the
    // exercises are encoded.
    files.push_back(FileToWrite{targets[i], encodeExercise(program, parsed->exercises[i])});
  }
  return writeExerciseFiles(std::move(files), out, err);
}

int defauts(const ProgramInfo& program, const std::string& source, const fs::path& folder, std::ostream& out,
            std::ostream& err, std::istream& in) {
  const auto parsed = parseSource(program, source, in, err);
  if (!parsed) return kBadInput;
  // A wrong count does not return at once: the sentences are checked too, so the teacher sees all
  // that the text lacks in one run.
  bool complete = parsed->exercises.size() == kExercises;
  if (!complete) {
    err << sourceName(source) << " : " << plural(parsed->exercises.size(), "exercice", "exercices")
        << " ; les fichiers par défaut en ont 4\n";
  }
  for (const Exercise& e : parsed->exercises) {
    for (int s = 0; s < kSentences; ++s) {
      // The index of the first empty sentence is also the number of sentences before it. If
      // sentences 0 and 1 have text and 2 is empty, s is 2 and the message says "que 2 phrases".
      // The wording for 0 and 1 differs because French needs "aucune" and "qu'une".
      if (e.sentences[static_cast<std::size_t>(s)].text.empty()) {
        const std::string has = s == 0   ? std::string("aucune phrase")
                                : s == 1 ? std::string("qu'une phrase")
                                         : "que " + plural(static_cast<std::size_t>(s), "phrase", "phrases");
        err << sourceName(source) << ":" << e.line << ": l'exercice n'a " << has << " ; il en faut 4\n";
        complete = false;
        // One message per exercise is enough; going on would report the later empty sentences of
        // the same exercise again.
        break;
      }
    }
  }
  if (!complete) return kBadInput;
  std::error_code ec;
  // The folder is created only after the text has been accepted, so a bad text leaves no empty
  // folder behind. The error code is not examined here: if the folder cannot be made, the writes
  // into it fail and give the message.
  fs::create_directories(folder, ec);
  std::vector<FileToWrite> files;
  for (int e = 0; e < kExercises; ++e) {
    // Exercises are matched to default names by position: the first exercise of the text goes to
    // the program's first default file. Reordering the text therefore changes which file gets
    // which exercise.
    files.push_back(FileToWrite{folder / std::string(program.defaultNames[static_cast<std::size_t>(e)]),
                                encodeExercise(program, parsed->exercises[static_cast<std::size_t>(e)])});
  }
  return writeExerciseFiles(std::move(files), out, err);
}

int resultats(const std::string& file, bool csv, std::ostream& out, std::ostream& err) {
  const auto bytes = readFile(file, err);
  if (!bytes) return kBadInput;
  // resultsCsv and resultsTable receive the raw bytes with no status to report back, so the size
  // is settled here first.
  if (!checkSize(file, bytes->size(), kResultsFileSize, "un fichier de résultats", err)) return kBadInput;
  out << (csv ? resultsCsv(*bytes) : resultsTable(*bytes));
  return kDone;
}

int travail(const std::string& file, std::ostream& out, std::ostream& err) {
  const auto bytes = readFile(file, err);
  if (!bytes) return kBadInput;
  // As for results, a file of another size is refused before the listing is made, with a hint when
  // the size belongs to another kind of file.
  if (!checkSize(file, bytes->size(), kWorkLogSize, "un fichier de travail", err)) return kBadInput;
  out << workListing(*bytes);
  return kDone;
}

int completer(const fs::path& defaults, const fs::path& classFolder, std::ostream& out, std::ostream& err) {
  std::string why;
  const std::vector<std::string> copied = seedClassFolder(defaults, classFolder, why);
  // The copies are listed before the error is looked at, because seedClassFolder can fail midway
  // and those files are already in the class folder.
  for (const std::string& name : copied) out << shownPath(name) << " copié dans " << shownPath(classFolder) << "\n";
  // The message is the only sign of failure: an empty list by itself is normal when nothing was
  // lacking.
  if (!why.empty()) {
    err << why << "\n";
    return kBadInput;
  }
  return kDone;
}

// The upper-case CP437 form of a file name, as the programs compare names.
std::string comparable(const std::string& name) {
  std::string why;
  const auto cp = toCp437(name, why);
  // A name that has no CP437 form is compared through its original bytes, so it still takes part
  // in the comparison instead of being dropped. The reason given by toCp437 is of no use here.
  return upperCased(cp ? *cp : name);
}

// ----- The command line ------------------------------------------------------------------------

constexpr std::string_view kCommands =
    "montrer, verifier, ecrire, defauts, resultats, bilan, archiver, extraire, travail, completer, secours "
    "ou remettre";

// One argument of a command: its name in the usage line and what it is.
struct Argument {
  // Both members are views, so they must refer to text that outlives the CommandLine holding them;
  // the string literals used in this file do.
  std::string_view name;
  std::string_view what;
};

constexpr Argument kProgramArgument{"PROGRAMME", "le programme : objet, phrase, pronom ou sujet"};
constexpr Argument kTextArgument{"TEXTE", "le fichier du texte, ou « - » pour l'entrée standard"};

// Checks the arguments of one command and words its errors, each followed by the usage line.
// syntax() must be called first: counted() compares against the arguments it stores, and fault()
// prints the usage it builds. The checks print but do not choose an exit code; runCommand does
// that.
class CommandLine {
 public:
  // Nothing is copied: the command, the arguments and the stream must outlive this object, and a
  // vector behind args must not grow while it is in use.
  CommandLine(std::string_view command, std::span<const std::string> args, std::ostream& err)
      : command_(command), args_(args), err_(err) {}

  // The usage line of the command, once the arguments are known.
  void syntax(std::vector<Argument> arguments, bool lastRepeats, std::string_view options = {}) {
    arguments_ = std::move(arguments);
    // Built by appending (g++ 12 at -O3 takes `"..." + std::string(...)` for an overlapping copy).
    usage_ = "utilisation : exo-fichiers ";
    usage_ += command_;
    for (const Argument& a : arguments_) usage_.append(" ").append(a.name);
    // The dots are joined to the last argument's name, as in "FICHIER.EXO...", to show that this
    // one may be repeated.
    if (lastRepeats) usage_ += "...";
    if (!options.empty()) usage_.append(" ").append(options);
    lastRepeats_ = lastRepeats;
  }
  // Whether the arguments are as many as the command takes (any number of
  // the last one when it repeats); when not, says which is missing or which
  // is one too many.
  bool counted() const {
    // The number of arguments given is also the index of the first one lacking. "ecrire objet
    // texte.txt" gives 2 of 3, so arguments_[2], FICHIER.EXO, is named.
    if (args_.size() < arguments_.size()) return missing(arguments_[args_.size()]);
    // The number expected is the index of the first surplus argument. "verifier objet a.txt b.txt"
    // expects 2, so args_[2], b.txt, is reported. A repeating last argument lifts this upper limit
    // but still needs at least one value.
    if (args_.size() > arguments_.size() && !lastRepeats_) return tooMany(args_[arguments_.size()]);
    return true;
  }
  bool missing(const Argument& a) const {
    return fault("il manque " + std::string(a.name) + " (" + std::string(a.what) + ")");
  }
  bool tooMany(const std::string& arg) const { return fault("« " + arg + " » est de trop"); }
  // Returns false in all cases so that missing() and tooMany(), and through them counted(), can
  // report and fail in one return statement.
  bool fault(const std::string& message) const {
    err_ << "exo-fichiers " << command_ << " : " << message << "\n" << usage_ << "\n";
    return false;
  }
  // The program named first, or a message.
  const ProgramInfo* program() const {
    // Called before counted(), so it has to cope with an empty list itself. A null result means
    // that the message has already been printed.
    if (args_.empty()) {
      missing(kProgramArgument);
      return nullptr;
    }
    const ProgramInfo* p = findProgram(args_[0]);
    if (!p) fault("programme inconnu « " + args_[0] + " » : le premier argument est le programme : objet, phrase, pronom ou sujet");
    return p;
  }

 private:
  std::string_view command_;
  std::span<const std::string> args_;
  std::ostream& err_;
  std::vector<Argument> arguments_;
  bool lastRepeats_ = false;
  std::string usage_;
};

int runCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in) {
  if (args.empty()) {
    err << "exo-fichiers : il manque la commande : " << kCommands << " ; « exo-fichiers --help » affiche le mode d'emploi\n";
    return kBadCommandLine;
  }
  // This string must live as long as the CommandLine objects below, which keep a view of it for
  // their messages.
  const std::string command = normalised(args[0]);
  if (command == "--help" || command == "-h" || command == "aide") {
    out << kHelp;
    return kDone;
  }
  if (command == "--version") {
    out << kVersion;
    return kDone;
  }
  // Skips the command word. The list is known to be non-empty here, so the pointer is valid; with
  // no further arguments the span is simply empty.
  const std::span<const std::string> rest(args.data() + 1, args.size() - 1);
  CommandLine line(command, rest, err);
  if (command == "montrer") {
    line.syntax({kProgramArgument, {"FICHIER.EXO", "un fichier d'exercice au moins"}}, true);
    const ProgramInfo* p = line.program();
    // The order of the two tests chooses the message: with an unknown program and no file, the
    // teacher hears about the program first. Short circuit also keeps it to one message.
    if (!p || !line.counted()) return kBadCommandLine;
    return montrer(*p, rest.subspan(1), out, err);
  }
  if (command == "verifier") {
    line.syntax({kProgramArgument, kTextArgument}, false);
    const ProgramInfo* p = line.program();
    if (!p || !line.counted()) return kBadCommandLine;
    return verifier(*p, rest[1], out, err, in);
  }
  if (command == "ecrire") {
    line.syntax({kProgramArgument, kTextArgument, {"FICHIER.EXO", "un fichier à écrire par exercice du texte"}}, true);
    const ProgramInfo* p = line.program();
    if (!p || !line.counted()) return kBadCommandLine;
    // counted() has guaranteed at least three arguments, so rest[1] exists and the span of targets
    // holds at least one name.
    return ecrire(*p, rest[1], rest.subspan(2), out, err, in);
  }
  if (command == "defauts") {
    line.syntax({kProgramArgument, kTextArgument, {"DOSSIER", "le dossier où écrire les quatre fichiers par défaut"}},
                false);
    const ProgramInfo* p = line.program();
    if (!p || !line.counted()) return kBadCommandLine;
    return defauts(*p, rest[1], rest[2], out, err, in);
  }
  if (command == "resultats") {
    line.syntax({{"FICHIER.res", "le fichier de résultats"}}, false, "[--csv]");
    bool csv = false;
    // Starts at 1 because the results file is expected first; with no arguments the loop does not
    // run and the test after it reports the lack.
    for (std::size_t i = 1; i < rest.size(); ++i) {
      // Accepts the option once. A second --csv falls through to the last branch and is reported
      // as one argument too many.
      if (rest[i] == "--csv" && !csv) {
        csv = true;
      } else if (rest[i].starts_with("--") && rest[i] != "--csv") {
        line.fault("option inconnue « " + rest[i] + " » : --csv");
        return kBadCommandLine;
      } else {
        line.tooMany(rest[i]);
        return kBadCommandLine;
      }
    }
    // An option in first place means that the file was left out: "resultats --csv" is answered
    // with the missing FICHIER.res, not with an attempt to open a file named --csv.
    if (rest.empty() || rest[0].starts_with("--")) {
      line.missing({"FICHIER.res", "le fichier de résultats"});
      return kBadCommandLine;
    }
    return resultats(rest[0], csv, out, err);
  }
  if (command == "bilan") {
    line.syntax({{"DOSSIER", "le dossier de la classe"}}, false, "[--csv] [--html FICHIER [--titre TITRE] [--remplacer]]");
    BilanOptions options;
    std::string why;
    // The options of bilan take values of their own, so counted() cannot judge them. The parser
    // fills options and why, and fault() adds the usage line to its reason.
    if (!parseBilanArguments(rest, options, why)) {
      line.fault(why);
      return kBadCommandLine;
    }
    return bilan(options, out, err);
  }
  if (command == "archiver") {
    line.syntax({{"CLASSE", "le dossier de la classe"}, {"ARCHIVE.zip", "l'archive à écrire"}}, false);
    if (!line.counted()) return kBadCommandLine;
    return archiveClass(rest[0], rest[1], out, err);
  }
  if (command == "extraire") {
    std::vector<std::string> names;
    bool replace = false;
    // Separates the option from the names so that --remplacer may stand before, between or after
    // them.
    for (const std::string& arg : rest) {
      if (arg == "--remplacer" && !replace) {
        replace = true;
      } else if (arg.starts_with("--")) {
        line.syntax({}, false);
        line.fault("option inconnue « " + arg + " » : --remplacer");
        return kBadCommandLine;
      } else {
        names.push_back(arg);
      }
    }
    // A second CommandLine counts the names alone. For "extraire --remplacer a.zip classe" it sees
    // 2 arguments of 2, where line would see 3. It is made after the loop because it keeps a view
    // of names, which push_back could move in memory.
    CommandLine positional(command, names, err);
    positional.syntax({{"ARCHIVE.zip", "l'archive à lire"}, {"CLASSE", "le dossier de la classe"}}, false,
                      "[--remplacer]");
    if (!positional.counted()) return kBadCommandLine;
    return extractClass(names[0], names[1], replace, out, err);
  }
  if (command == "travail") {
    line.syntax({{"FICHIER.trv", "le fichier de travail d'un élève"}}, false);
    if (!line.counted()) return kBadCommandLine;
    return travail(rest[0], out, err);
  }
  if (command == "completer") {
    line.syntax({{"DEFAUTS", "le dossier des fichiers par défaut"}, {"CLASSE", "le dossier de la classe"}}, false);
    if (!line.counted()) return kBadCommandLine;
    return completer(rest[0], rest[1], out, err);
  }
  if (command == "secours" || command == "remettre") {
    line.syntax({{"SECOURS", "le dossier où attendent les fichiers mis à l'abri"}}, false);
    // Tested directly instead of with counted(), because SECOURS is optional and counted() would
    // report it as missing.
    if (rest.size() > 1) {
      line.tooMany(rest[1]);
      return kBadCommandLine;
    }
    // A folder named on the command line wins and the environment is then not consulted. getenv
    // returns a null pointer for a variable that is not set, and both pointers are passed on as
    // they are.
    const fs::path rescue = rest.empty() ? rescueFolder(std::getenv("XDG_STATE_HOME"), std::getenv("HOME")) : fs::path(rest[0]);
    // Stops here because an empty path names no folder for showRescued or putBackRescued to work
    // on.
    if (rescue.empty()) {
      line.fault("ni XDG_STATE_HOME ni HOME ne sont définis : nommez le dossier SECOURS");
      return kBadCommandLine;
    }
    return command == "secours" ? showRescued(rescue, out, err) : putBackRescued(rescue, out, err);
  }
  // Quotes the word as it was typed, not its normalised form, so the user recognises it.
  err << "exo-fichiers : commande inconnue « " << args[0] << " » : " << kCommands
      << " ; « exo-fichiers --help » affiche le mode d'emploi\n";
  return kBadCommandLine;
}

}  // namespace

// Returns the names copied so far even on failure, and sets why when it stops early. Callers
// should pass why empty, since completer takes any text in it as a failure.
std::vector<std::string> seedClassFolder(const fs::path& defaults, const fs::path& classFolder, std::string& why) {
  std::vector<std::string> copied;
  std::error_code ec;
  if (!fs::is_directory(defaults, ec)) {
    why = shownPath(defaults) + " : dossier introuvable";
    return copied;
  }
  fs::create_directories(classFolder, ec);
  // The folder's presence decides, not the result of creating it: a folder that was already there
  // is just as good as a new one.
  if (!fs::is_directory(classFolder, ec)) {
    why = shownPath(classFolder) + " : le dossier de la classe ne peut pas être créé";
    return copied;
  }
  std::vector<std::string> present;
  // Names are gathered in their comparable form once, before any copy, and entries of any type
  // count: a subfolder with the same name also keeps a default file from being copied.
  for (const fs::directory_entry& entry : fs::directory_iterator(classFolder, ec)) {
    present.push_back(comparable(entry.path().filename().string()));
  }
  std::vector<fs::path> sources;
  for (const fs::directory_entry& entry : fs::directory_iterator(defaults, ec)) {
    if (entry.is_regular_file()) sources.push_back(entry.path());
  }
  // A directory is listed in no particular order; sorting makes the copies and the messages of
  // completer come in the same order on each machine.
  std::sort(sources.begin(), sources.end());
  for (const fs::path& source : sources) {
    const std::string name = source.filename().string();
    // The test ignores letter case as the programs do: an un.exo already in the class folder keeps
    // the default UN.EXO from being added beside it.
    if (std::find(present.begin(), present.end(), comparable(name)) != present.end()) continue;
    const auto bytes = readRegularFile(source, why);
    // Stops at the first file that cannot be read; the copies made before it stay, and their names
    // are returned with the reason.
    if (!bytes) return copied;
    // The programs refuse to load a file that they may not write.
    const FileToWrite file{classFolder / name, *bytes, S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH};
    // The list of present names may be out of date by now, so the write itself reports whether the
    // name was taken. That case is not a failure and the loop goes on to the next file.
    switch (writeNewFile(file, why)) {
      case NewFile::Written: copied.push_back(name); break;
      case NewFile::Exists: break;  // it came meanwhile: it stays as it is
      case NewFile::Failed: return copied;
    }
  }
  return copied;
}

int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in) {
  // These are the stream buffers of the two streams declared next, so they must be declared first:
  // locals are destroyed in reverse order, and the streams must go before the buffers they point
  // to.
  EscapedLines outLines(out), errLines(err);
  std::ostream safeOut(&outLines), safeErr(&errLines);
  // The commands receive only the wrapped streams, so file names and messages taken from user
  // files pass through EscapedLines on their way to out and err. A command that wrote to std::cout
  // directly would bypass it.
  return runCommand(args, safeOut, safeErr, in);
}

}  // namespace exo::tool
