/*
 * Runs one command of the teachers' tool and turns its outcome into an exit code. runTool picks
 * the command from the first argument, checks the number of arguments and, where a program is
 * named, looks it up before calling the command's function. Exercise texts pass through
 * parseSource, which yields a result only if the whole text is free of problems; exercise, results
 * and work files are read whole by readBytes and must pass checkSize before they are decoded. File
 * contents written here go through writeFiles, which fills temporary files first and renames them
 * afterwards. Messages go to err and listings to out, so a listing can be redirected alone.
 */
#include "tools/lib/cli.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>

#include "core/cp437.h"
#include "core/data.h"
#include "tools/lib/class_report.h"
#include "tools/lib/exercise_text.h"
#include "tools/lib/reports.h"
#include "tools/lib/text_util.h"

namespace fs = std::filesystem;

namespace exo::tool {

namespace {

// The exit codes that the help text promises: 1 for a file or text that cannot be used, 2 for a
// wrong command line, an unknown program name included.
constexpr int kDone = 0;
constexpr int kBadInput = 1;
constexpr int kBadCommandLine = 2;

// Nothing ties this text to the dispatch in runTool: a command, option or exit code changed there
// has to be changed here by hand.
constexpr std::string_view kHelp =
    "exo-fichiers : les fichiers des exercices de grammaire, lisibles par l'enseignant.\n"
    "\n"
    "Utilisation :\n"
    "  exo-fichiers montrer PROGRAMME FICHIER.EXO...\n"
    "      montre des fichiers d'exercice en texte : les phrases, leurs groupes, les\n"
    "      pronoms, les places et les mots corrigés, et ce que le programme en fait.\n"
    "  exo-fichiers verifier PROGRAMME TEXTE\n"
    "      lit un texte d'exercices et le montre comme « montrer », sans rien écrire.\n"
    "  exo-fichiers ecrire PROGRAMME TEXTE FICHIER.EXO...\n"
    "      écrit un fichier d'exercice par exercice du texte, dans l'ordre.\n"
    "  exo-fichiers defauts PROGRAMME TEXTE DOSSIER\n"
    "      écrit dans DOSSIER les quatre fichiers par défaut du programme\n"
    "      (ZABCOB1.EXO à ZABCOB4.EXO pour exo-objet...) à partir de ses quatre exercices.\n"
    "  exo-fichiers resultats FICHIER.res [--csv]\n"
    "      montre les résultats des élèves en tableau, ou en CSV pour un tableur.\n"
    "  exo-fichiers bilan DOSSIER [--csv] [--html FICHIER]\n"
    "      le bilan de la classe : tous les fichiers de résultats du dossier (ou de ses\n"
    "      dossiers objet, phrase, pronom et sujet), par programme et par élève : les\n"
    "      séances, les exercices finis, les erreurs par exercice et leur évolution.\n"
    "      --csv : une ligne par élève, séance et exercice, pour un tableur ;\n"
    "      --html : écrit aussi une page avec un graphique par programme (à imprimer).\n"
    "  exo-fichiers travail FICHIER.trv\n"
    "      montre les touches qu'un élève a tapées, dans l'ordre.\n"
    "  exo-fichiers completer DEFAUTS CLASSE\n"
    "      copie dans le dossier de la classe les fichiers de DEFAUTS qui y manquent ;\n"
    "      un fichier qui s'y trouve déjà n'est jamais touché.\n"
    "\n"
    "PROGRAMME : objet, phrase, pronom ou sujet (ou exo-objet, exo-pronom2...).\n"
    "Un fichier d'exercice de exo-pronom a la même taille qu'un fichier de exo-sujet :\n"
    "c'est pourquoi le programme est toujours nommé.\n"
    "TEXTE : un fichier texte en UTF-8, ou « - » pour l'entrée standard.\n"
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
    "désigne le deuxième « le chat » de la phrase. Le groupe qui commence la phrase\n"
    "s'écrit en premier ; deux groupes au plus par phrase, quatre phrases par exercice.\n"
    "Champs : pronom (exo-objet, exo-pronom), nombre : singulier ou pluriel (exo-sujet),\n"
    "place (une par place où le complément peut aller, dans exo-phrase), correction\n"
    "(exo-objet, facultative). Places : au début, à la fin, à sa place, devant MOTS,\n"
    "après MOTS, espace N (le numéro de l'espace, 0 devant le premier mot), aucune\n"
    "(exo-phrase). Les lignes qui commencent par # sont des remarques.\n"
    "\n"
    "En cas d'erreur, le message nomme la ligne, rien n'est écrit et le code de\n"
    "sortie est 1 (2 pour une ligne de commande fausse).\n";

std::string utf8Path(const fs::path& path) { return path.string(); }

// Gives the whole file, or nullopt once the reason is written to err, so callers just return. An
// empty file is not a failure here: it gives an empty vector, and checkSize or the parser judges
// it.
std::optional<std::vector<uint8_t>> readBytes(const fs::path& path, std::ostream& err) {
  std::error_code ec;
  // Asked before opening, because on Linux a directory can be opened for reading and would then
  // pass for an empty file. For a missing path the error goes into ec instead of being thrown, and
  // the open below reports it.
  if (fs::is_directory(path, ec)) {
    err << utf8Path(path) << " : c'est un dossier, pas un fichier\n";
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err << utf8Path(path) << " : fichier introuvable ou illisible\n";
    return std::nullopt;
  }
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Takes "-" as standard input and reads it to its end, so it can serve for one source per run. A
// file really named "-" has to be given as "./-".
std::optional<std::string> readText(const std::string& source, std::istream& in, std::ostream& err) {
  if (source == "-") return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  auto bytes = readBytes(source, err);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

std::string sourceName(const std::string& source) { return source == "-" ? "(entrée)" : source; }

// The size check of a data file, with a hint when the size is another kind's.
bool checkSize(const fs::path& path, std::size_t size, std::size_t expected, std::string_view what, std::ostream& err) {
  if (size == expected) return true;
  err << utf8Path(path) << " : " << size << " octets ; " << what << " en a " << expected;
  std::string hint;
  // More than one program can share a size, so the names are collected: the first match opens the
  // parenthesis, the next ones add " ou de ", and it is closed after the loop.
  for (const ProgramInfo& p : allPrograms()) {
    if (size == static_cast<std::size_t>(p.exerciseSize())) {
      hint += hint.empty() ? " (c'est la taille d'un fichier d'exercice de " : " ou de ";
      hint += p.name;
    }
  }
  if (!hint.empty()) hint += ")";
  // This hint and the next replace the one about exercises instead of adding to it, so the message
  // names one kind of file only.
  if (size == static_cast<std::size_t>(kResultsFileSize)) hint = " (c'est la taille d'un fichier de résultats)";
  if (size == static_cast<std::size_t>(kWorkLogSize)) hint = " (c'est la taille d'un fichier de travail)";
  err << hint << "\n";
  return false;
}

// Null means that the message is already written; the caller only has to return its code.
const ProgramInfo* programArgument(const std::string& name, std::ostream& err) {
  const ProgramInfo* p = findProgram(name);
  if (!p) err << "programme inconnu « " << name << " » : objet, phrase, pronom ou sujet\n";
  return p;
}

// Writes problems as "source:12: message", or "source: message" when the line is 0 or less, which
// stands for a problem without a line of its own.
void reportProblems(const std::string& source, const std::vector<Problem>& problems, std::ostream& err) {
  for (const Problem& p : problems) {
    err << source;
    if (p.line > 0) err << ":" << p.line;
    err << ": " << p.message << "\n";
  }
}

// A name that the programs list in their file selector: at most 8
// characters, a dot and the extension EXO.
void warnAboutName(const fs::path& path, std::ostream& err) {
  const std::string name = path.filename().string();
  const std::size_t dot = name.rfind('.');
  std::string why;
  const auto cp = toCp437(name, why);
  const bool exo = dot != std::string::npos && normalised(name.substr(dot + 1)) == "exo";
  // 12 is 8 characters, the dot and 3 for the extension. ZABCOB1.EXO has its dot at index 7 and 11
  // characters, so it passes. A name without a CP437 form is warned about as well. This is only a
  // warning: the file is written all the same.
  if (!cp || !exo || dot > 8 || cp->size() > 12) {
    err << "attention : " << name << " : les programmes ne montrent dans leur liste que les noms de 8 caractères "
        << "au plus suivis de .EXO\n";
  }
}

// A file of exo-pronom and one of exo-sujet have the same size and the same
// layout of their keys' first two bytes. Read as the wrong program, the keys
// give values out of range, or places away from their subjects; read as the
// right one, a pupil's subject has its pronoun or its frame at its own place.
int oddities(const ProgramInfo& program, std::span<const uint8_t> bytes) {
  std::vector<Problem> problems;
  const Exercise exercise = decodeExercise(program, bytes, problems);
  // The score is the number of decoding problems plus one for each group whose place differs from
  // its start; 0 means that the bytes fit the program in every respect tested here.
  int n = static_cast<int>(problems.size());
  for (const Sentence& s : exercise.sentences) {
    for (const Group& g : s.groups) n += g.place != g.start;
  }
  return n;
}

// The other program whose files the bytes look like, if any.
const ProgramInfo* likelyOtherProgram(const ProgramInfo& program, std::span<const uint8_t> bytes) {
  // Only these two kinds share a size, so for the others checkSize has already settled the
  // question.
  if (program.kind != ProgramKind::Pronom && program.kind != ProgramKind::Sujet) return nullptr;
  const ProgramInfo& other = programInfo(program.kind == ProgramKind::Pronom ? ProgramKind::Sujet : ProgramKind::Pronom);
  // Both conditions are needed. A file that fits both programs, or neither, gives no evidence for
  // the other one, and the answer is then null.
  return oddities(program, bytes) > 0 && oddities(other, bytes) == 0 ? &other : nullptr;
}

// ----- Commands -----------------------------------------------------------------------

int montrer(const ProgramInfo& program, std::span<const std::string> files, std::ostream& out, std::ostream& err) {
  int status = kDone;
  // Gathered here and printed once at the end: if the third file is unreadable or has the wrong
  // size, nothing of the first two reaches out.
  std::string text;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto bytes = readBytes(files[i], err);
    if (!bytes) return kBadInput;
    if (!checkSize(files[i], bytes->size(), static_cast<std::size_t>(program.exerciseSize()),
                   "un fichier d'exercice de " + std::string(program.name), err)) {
      return kBadInput;
    }
    std::vector<Problem> problems;
    // Problems in the decoding do not stop the command, unlike a wrong size: the exercise is still
    // shown, with remarks, and the status becomes kBadInput.
    const Exercise exercise = decodeExercise(program, *bytes, problems);
    if (i > 0) text += "\n";
    // The number shown is the file's position on the command line, counted from 1; it is not read
    // from the file.
    text += showExercise(program, exercise, static_cast<int>(i) + 1, fs::path(files[i]).filename().string());
    for (const Problem& p : problems) {
      // Written as a # line, which the text format takes as a remark, so the warning can stay in a
      // saved listing. The same message goes to err for those who redirect the output.
      text += "# attention : " + p.message + "\n";
      err << files[i] << " : " << p.message << "\n";
    }
    // Tested before the general message, since a file read as the wrong program usually has
    // problems too and the command to type instead is more useful. substr(4) drops "exo-" from the
    // name: exo-sujet becomes sujet, the short form the help gives.
    if (const ProgramInfo* other = likelyOtherProgram(program, *bytes)) {
      err << files[i] << " : ce fichier ressemble à un fichier de " << other->name << " : « exo-fichiers montrer "
          << other->name.substr(4) << " " << files[i] << " »\n";
      status = kBadInput;
    } else if (!problems.empty()) {
      err << files[i] << " : ce fichier ne peut pas être relu tel quel\n";
      status = kBadInput;
    }
  }
  out << text;
  return status;
}

// Reads and parses a text, all or nothing: one problem anywhere gives nullopt after all of them
// are reported. Callers may therefore encode every exercise they receive without looking at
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

int verifier(const ProgramInfo& program, const std::string& source, std::ostream& out, std::ostream& err,
             std::istream& in) {
  const auto parsed = parseSource(program, source, in, err);
  if (!parsed) return kBadInput;
  // Printing can start at once, because parseSource has already refused a text with problems. A
  // text without exercises that raises no problem prints nothing.
  for (std::size_t i = 0; i < parsed->exercises.size(); ++i) {
    if (i > 0) out << "\n";
    out << showExercise(program, parsed->exercises[i], static_cast<int>(i) + 1);
  }
  return kDone;
}

int ecrire(const ProgramInfo& program, const std::string& source, std::span<const std::string> targets,
           std::ostream& err, std::istream& in) {
  const auto parsed = parseSource(program, source, in, err);
  if (!parsed) return kBadInput;
  // Exercises and files are paired by position, so the counts must be equal before the loop below
  // indexes exercises with the index of a target. Nothing has been written at this point.
  if (parsed->exercises.size() != targets.size()) {
    err << sourceName(source) << " : " << parsed->exercises.size() << " exercice(s) pour " << targets.size()
        << " fichier(s) : il faut un fichier par exercice\n";
    return kBadInput;
  }
  std::vector<FileToWrite> files;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    warnAboutName(targets[i], err);
    // Every exercise is encoded before the first write, so that writeFiles receives the whole set
    // and can treat it as one.
    files.push_back(FileToWrite{targets[i], encodeExercise(program, parsed->exercises[i])});
  }
  std::string why;
  if (!writeFiles(files, why)) {
    err << why << "\n";
    return kBadInput;
  }
  return kDone;
}

int defauts(const ProgramInfo& program, const std::string& source, const fs::path& folder, std::ostream& err,
            std::istream& in) {
  const auto parsed = parseSource(program, source, in, err);
  if (!parsed) return kBadInput;
  // A flag instead of an immediate return, so that one run reports the wrong count and every
  // exercise that is too short.
  bool complete = parsed->exercises.size() == kExercises;
  if (!complete) {
    err << sourceName(source) << " : " << parsed->exercises.size() << " exercice(s) ; les fichiers par défaut en ont 4\n";
  }
  for (const Exercise& e : parsed->exercises) {
    for (int s = 0; s < kSentences; ++s) {
      // The first empty sentence ends the count, and its index is the number of sentences before
      // it: with sentences 0 and 1 filled and 2 empty, the message says 2. The break keeps it to
      // one message per exercise.
      if (e.sentences[static_cast<std::size_t>(s)].text.empty()) {
        err << sourceName(source) << ":" << e.line << ": l'exercice n'a que " << s << " phrase(s) ; il en faut 4\n";
        complete = false;
        break;
      }
    }
  }
  // Must stay before the folder is created and the exercises are indexed: it leaves the disk
  // untouched for an incomplete text and guarantees the kExercises entries that the last loop
  // uses.
  if (!complete) return kBadInput;
  std::error_code ec;
  // The error is not looked at here: if the folder cannot be made, writeFiles fails to open its
  // first temporary file and reports that path.
  fs::create_directories(folder, ec);
  std::vector<FileToWrite> files;
  for (int e = 0; e < kExercises; ++e) {
    // The order in the text decides the name: the first exercise gets the first default name of
    // the program, and so on.
    files.push_back(FileToWrite{folder / std::string(program.defaultNames[static_cast<std::size_t>(e)]),
                                encodeExercise(program, parsed->exercises[static_cast<std::size_t>(e)])});
  }
  std::string why;
  if (!writeFiles(files, why)) {
    err << why << "\n";
    return kBadInput;
  }
  return kDone;
}

int resultats(const std::string& file, bool csv, std::ostream& out, std::ostream& err) {
  const auto bytes = readBytes(file, err);
  if (!bytes) return kBadInput;
  // The size is the only test made before formatting; resultsCsv and resultsTable receive exactly
  // kResultsFileSize bytes.
  if (!checkSize(file, bytes->size(), kResultsFileSize, "un fichier de résultats", err)) return kBadInput;
  out << (csv ? resultsCsv(*bytes) : resultsTable(*bytes));
  return kDone;
}

int travail(const std::string& file, std::ostream& out, std::ostream& err) {
  const auto bytes = readBytes(file, err);
  if (!bytes) return kBadInput;
  if (!checkSize(file, bytes->size(), kWorkLogSize, "un fichier de travail", err)) return kBadInput;
  out << workListing(*bytes);
  return kDone;
}

int completer(const fs::path& defaults, const fs::path& classFolder, std::ostream& out, std::ostream& err) {
  std::string why;
  const std::vector<std::string> copied = seedClassFolder(defaults, classFolder, why);
  // Failure is told by why and not by the list: an empty list with an empty why means that the
  // class folder lacked nothing.
  if (!why.empty()) {
    err << why << "\n";
    return kBadInput;
  }
  for (const std::string& name : copied) out << name << " copié dans " << utf8Path(classFolder) << "\n";
  return kDone;
}

// The upper-case CP437 form of a file name, as the programs compare names.
std::string comparable(const std::string& name) {
  std::string why;
  const auto cp = toCp437(name, why);
  // A name that CP437 cannot express is upper-cased from its own bytes, so it can still be
  // compared with its like.
  return upperCased(cp ? *cp : name);
}

}  // namespace

// Works in two passes: all contents go to temporary files, then each is renamed onto its target.
// An error in the first pass, such as a full disk on the third file, thus leaves every target as
// it was. On failure why holds the message, and the temporary files are removed.
bool writeFiles(std::span<const FileToWrite> files, std::string& why) {
  std::vector<fs::path> temporaries;
  const auto removeTemporaries = [&] {
    std::error_code ignored;
    // The list may hold names already renamed or never created; removing a missing file is not an
    // error, and other errors are ignored so as to keep the first message.
    for (const fs::path& t : temporaries) fs::remove(t, ignored);
  };
  for (const FileToWrite& f : files) {
    fs::path temporary = f.path;
    // Appended to the full path, so the temporary file lies in the target's folder and the rename
    // stays within one file system. With process 1234, A.EXO is first written as A.EXO.tmp-1234;
    // the number keeps two simultaneous runs apart.
    temporary += ".tmp-" + std::to_string(::getpid());
    // Noted before the file is opened, so that a half-written one is removed too.
    temporaries.push_back(temporary);
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
    // Closing flushes the buffer, and a write error may show only then; the test has to come after
    // it. A failed open is caught by the same test.
    out.close();
    if (!out) {
      why = utf8Path(f.path) + " : écriture impossible";
      removeTemporaries();
      return false;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::error_code ec;
    // On POSIX systems this replaces an existing target in one step, so a reader sees the old
    // content or the new one, never a part.
    fs::rename(temporaries[i], files[i].path, ec);
    if (ec) {
      why = utf8Path(files[i].path) + " : écriture impossible (" + ec.message() + ")";
      removeTemporaries();
      return false;
    }
  }
  return true;
}

// Copies the default files that the class folder lacks and returns the names copied, in order. An
// error stops the work, is described in why, and the names copied so far are still returned.
std::vector<std::string> seedClassFolder(const fs::path& defaults, const fs::path& classFolder, std::string& why) {
  std::vector<std::string> copied;
  std::error_code ec;
  if (!fs::is_directory(defaults, ec)) {
    why = utf8Path(defaults) + " : dossier introuvable";
    return copied;
  }
  fs::create_directories(classFolder, ec);
  // The result is tested rather than ec, so a folder that existed already and one just made are
  // treated alike.
  if (!fs::is_directory(classFolder, ec)) {
    why = utf8Path(classFolder) + " : le dossier de la classe ne peut pas être créé";
    return copied;
  }
  std::vector<std::string> present;
  for (const fs::directory_entry& entry : fs::directory_iterator(classFolder, ec)) {
    // Names are kept in comparable form, so zabcob1.exo in the class folder counts as ZABCOB1.EXO
    // and keeps the default from being copied beside it.
    present.push_back(comparable(entry.path().filename().string()));
  }
  std::vector<fs::path> sources;
  for (const fs::directory_entry& entry : fs::directory_iterator(defaults, ec)) {
    // Subfolders of the defaults are passed over; only files directly inside are candidates.
    if (entry.is_regular_file()) sources.push_back(entry.path());
  }
  // The order of a directory listing is unspecified; sorting makes the copies and the printed list
  // the same from one machine to another.
  std::sort(sources.begin(), sources.end());
  for (const fs::path& source : sources) {
    const std::string name = source.filename().string();
    // This test is what protects a pupil's or teacher's own file: writeFiles would replace it
    // without asking.
    if (std::find(present.begin(), present.end(), comparable(name)) != present.end()) continue;
    std::ifstream in(source, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const FileToWrite file{classFolder / name, bytes};
    // The iterators read from the buffer without setting the stream's flags, so a file read to its
    // end is still good() here. A file that could not be opened is not, and it is refused before
    // an empty copy is made.
    if (!in.good() && !in.eof()) {
      why = utf8Path(source) + " : lecture impossible";
      return copied;
    }
    // Even a single file takes the route through a temporary one, so the class folder does not
    // show it half written under its final name.
    if (!writeFiles(std::span(&file, 1), why)) return copied;
    // The programs refuse to load a file that they may not write.
    fs::permissions(file.path,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
                    fs::perm_options::replace, ec);
    copied.push_back(name);
  }
  return copied;
}

int runTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, std::istream& in) {
  // Returns the code as well as writing the message, so that each check can end with "return
  // usage()".
  const auto usage = [&] {
    err << "ligne de commande incomplète ou fausse ; « exo-fichiers --help » montre l'utilisation\n";
    return kBadCommandLine;
  };
  if (args.empty()) return usage();
  // The command is compared in its normalised form, while the message for an unknown one quotes it
  // as it was typed.
  const std::string command = normalised(args[0]);
  if (command == "--help" || command == "-h" || command == "aide") {
    out << kHelp;
    return kDone;
  }
  // Relies on the test for empty args above; without it the size would wrap round to a huge
  // number. The span points into args and copies nothing.
  const std::span<const std::string> rest(args.data() + 1, args.size() - 1);
  // Checks the count before it reads rest[0], then runs the command with the program found. The
  // least count includes the program itself: 2 means the program and one more argument.
  const auto withProgram = [&](std::size_t least, auto&& run) {
    if (rest.size() < least) return usage();
    const ProgramInfo* program = programArgument(rest[0], err);
    if (!program) return kBadCommandLine;
    return run(*program);
  };
  if (command == "montrer") {
    return withProgram(2, [&](const ProgramInfo& p) { return montrer(p, rest.subspan(1), out, err); });
  }
  if (command == "verifier") {
    // withProgram only sets a minimum; commands with a fixed number of arguments refuse extra ones
    // themselves.
    if (rest.size() != 2) return usage();
    return withProgram(2, [&](const ProgramInfo& p) { return verifier(p, rest[1], out, err, in); });
  }
  if (command == "ecrire") {
    // After the program come the text and then at least one target; whether there are as many
    // targets as exercises is known only once the text is parsed, in ecrire.
    return withProgram(3, [&](const ProgramInfo& p) { return ecrire(p, rest[1], rest.subspan(2), err, in); });
  }
  if (command == "defauts") {
    if (rest.size() != 3) return usage();
    return withProgram(3, [&](const ProgramInfo& p) { return defauts(p, rest[1], rest[2], err, in); });
  }
  if (command == "resultats") {
    // The option is accepted only after the file. Once this test has passed, two arguments can
    // only mean that --csv was given, which is why the size alone serves as the flag below.
    if (rest.empty() || rest.size() > 2 || (rest.size() == 2 && rest[1] != "--csv")) return usage();
    return resultats(rest[0], rest.size() == 2, out, err);
  }
  if (command == "bilan") {
    BilanOptions options;
    if (!parseBilanArguments(rest, options)) return usage();
    return bilan(options, out, err);
  }
  if (command == "travail") {
    if (rest.size() != 1) return usage();
    return travail(rest[0], out, err);
  }
  if (command == "completer") {
    if (rest.size() != 2) return usage();
    return completer(rest[0], rest[1], out, err);
  }
  // Names the unknown command first, then adds the general hint; the exit code is that of usage.
  err << "commande inconnue « " << args[0] << " »\n";
  return usage();
}

}  // namespace exo::tool
