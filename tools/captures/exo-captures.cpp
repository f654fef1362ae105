// exo-captures: the pictures of the teachers' guide (doc/images/*.svg). It
// plays scripted sessions of the four programs on the headless platform, in
// class folders of their own seeded with the default exercise files, and
// writes chosen screens as SVG pictures. Each picture names a text that its
// screen must show: a session that no longer reaches the screen it was
// written for stops the tool with a message instead of giving a wrong picture.
//   exo-captures DEFAUTS DOSSIER
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cp437.h"
#include "core/keys.h"
#include "core/program.h"
#include "core/shell.h"
#include "engines/objet/objet.h"
#include "engines/objet/records.h"
#include "engines/phrase/phrase.h"
#include "engines/pronom/pronom.h"
#include "engines/sujet/sujet.h"
#include "platform/headless/headless.h"
#include "platform/headless/key_script.h"
#include "tools/captures/screen_svg.h"

namespace fs = std::filesystem;

namespace exo::captures {

namespace {

constexpr std::string_view kHelp =
    "exo-captures : les images des écrans pour le guide de l'enseignant.\n"
    "\n"
    "Utilisation :\n"
    "  exo-captures DEFAUTS DOSSIER\n"
    "      joue des séances des quatre programmes sur leurs exercices par défaut\n"
    "      (les fichiers .EXO de DEFAUTS, ou de ses dossiers objet, phrase, pronom\n"
    "      et sujet) et écrit les écrans choisis dans DOSSIER, en SVG.\n"
    "\n"
    "Exemple, depuis le haut du dépôt :\n"
    "  build/bin/exo-captures build/classe-defaults doc/images\n";

// Stops the tool: a session that does not go as written.
struct SessionFault : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The pieces of a message one after the other (GCC 12 at -O3 warns wrongly
// about a string literal added in front of a std::string).
std::string join(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (const std::string_view piece : pieces) out.append(piece);
  return out;
}

std::string cp437(std::string_view utf8) {
  auto text = utf8ToCp437(utf8);
  if (!text) throw SessionFault(join({"texte sans forme en code page 437 : ", utf8}));
  return *text;
}

struct Picture {
  std::string name;      // the file's name without ".svg"
  std::string title;     // what it shows, in words (UTF-8)
  std::string expected;  // a text that the screen shows (CP437)
  tool::ScreenShot shot;
  bool taken = false;
};

// The program's default exercise files: in DEFAUTS itself, or in the
// program's own folder of DEFAUTS (objet, phrase, pronom, sujet).
fs::path defaultFile(const fs::path& defaults, std::string_view programName, std::string_view name) {
  const std::string folder(programName.substr(programName.find('-') + 1));
  for (const fs::path& candidate : {defaults / std::string(name), defaults / folder / std::string(name)}) {
    if (fs::is_regular_file(candidate)) return candidate;
  }
  throw SessionFault(join({"fichier par défaut introuvable : ", name, " dans ", defaults.string()}));
}

// A scripted session of one program in a class folder of its own.
class Session : public KeyScript {
 public:
  Session(EngineFactory make, const fs::path& defaults, std::vector<Picture>& pictures)
      : KeyScript(platform_, program_),
        folder_(makeFolder()),
        platform_(true),
        program_(platform_, make, Settings{"MAZU", folder_, {}}),
        pictures_(pictures) {
    const auto names = program_.engine().defaultExerciseNames();
    for (int e = 0; e < 4; ++e) {
      const std::string_view name = names[static_cast<std::size_t>(e)];
      const fs::path source = defaultFile(defaults, program_.engine().programName(), name);
      fs::copy_file(source, folder_ / std::string(name));
      fs::permissions(folder_ / std::string(name), fs::perms::owner_read | fs::perms::owner_write,
                      fs::perm_options::replace);
      // The book as the program will load it, for the scripts that follow its answers.
      std::ifstream in(source, std::ios::binary);
      const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      std::copy_n(bytes.begin(), std::min(bytes.size(), static_cast<std::size_t>(book().layout().exerciseSize())),
                  reinterpret_cast<char*>(book().exercise(e)));
    }
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  ExerciseBook& book() { return program_.data.book; }
  // The groups that the program counts in a sentence of the book.
  int complementsIn(int exercise, int sentence) {
    return program_.data.complementsIn(book().sentenceRecord(exercise, sentence));
  }

  // The verdict of "Réponse" closed, "0" for the next sentence, "Fin", and
  // "FIN" at the first-name prompt ends the program.
  void leaveAfterVerdict() {
    anyKey();
    pick(Menu::kActionBoxes, 1, 7);
    anyKey();
    pick(Menu::kActionBoxes, 1, 6);
    end();
  }
  void end() {
    type("FIN");
    enter();
    run();
  }

  // The screen as it stands when the program next asks for a key.
  void picture(std::string name, std::string title, std::string_view expectedUtf8) {
    pictures_.push_back(Picture{std::move(name), std::move(title), cp437(expectedUtf8), {}, false});
    const std::size_t index = pictures_.size() - 1;
    platform_.check([this, index] {
      Picture& p = pictures_[index];
      p.shot.cells = platform_.cells();
      p.shot.cursorColumn = platform_.cursorColumn();
      p.shot.cursorRow = platform_.cursorRow();
      p.shot.cursor = platform_.cursorShape();
      p.taken = true;
      if (!screenHas(p.expected)) {
        throw SessionFault(join({"l'écran de ", p.name, " ne montre pas « ", cp437ToUtf8(p.expected), " » :\n", dump()}));
      }
    });
  }

  // The whole program, which must end with "FIN" once every scripted key is used.
  void run() {
    const std::string program(program_.engine().programName());
    try {
      programMain(program_);
    } catch (const ScriptExhausted&) {
      throw SessionFault(join({"la séance de ", program, " attend une touche de plus que prévu, sur l'écran :\n", dump()}));
    }
    if (platform_.keysLeft() > 0) {
      throw SessionFault(join({"la séance de ", program, " s'est terminée avant ses ",
                               std::to_string(platform_.keysLeft()), " dernières touches"}));
    }
  }

 private:
  static fs::path makeFolder() {
    static std::atomic<int> counter{0};
    const fs::path path = fs::temp_directory_path() /
                          join({"exo-captures-", std::to_string(::getpid()), "-", std::to_string(counter++)});
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
  }
  fs::path folder_;
  HeadlessPlatform platform_;
  Program program_;
  std::vector<Picture>& pictures_;
};

// ----- The sessions --------------------------------------------------------------------

// exo-objet: a pupil answers one complement of the first sentence and says
// "0" three times too early; a second pupil does exercise 2 with one error, a
// third leaves exercise 3 at once; then the teacher reads the results, saves
// and loads an exercise, opens the print menu and writes a sentence with its answer.
void objetSession(const fs::path& defaults, std::vector<Picture>& pictures) {
  Session s(objet::makeEngine, defaults, pictures);

  s.type("Marie");
  s.picture("prenom", "L'invite du prénom, le prénom Marie tapé", "Veuillez écrire votre prénom :");
  s.enter();
  s.newRun();
  s.picture("menu-eleve", "Le menu de l'élève : Explications ou Exercices", "Explications");
  s.pick(Menu::kPupil, 1, 2);
  s.picture("choix-exercice", "Le choix de l'exercice", "Exercice 4");
  s.pick(Menu::kExerciseChoice, 1, 1);
  s.pick(Menu::kActionBoxes, 1, 1);  // Mémoire
  s.picture("aide", "L'aide de la case Mémoire dans exo-objet", "Pour colorier le complément du verbe.");
  s.anyKey();
  // "maman a donné la poupée à ma soeur": the C.O.I. "à ma soeur", gaps 5 to 8.
  s.colour(5, 8);
  s.pick(Menu::kActionBoxes, 2, 5);  // C.O.I.
  s.picture("objet-pronom", "exo-objet : le groupe « à ma soeur » encadré, la case des pronoms des C.O.I. ouverte",
            "à elles");
  s.pick(Menu::kActionBoxes, 3, 1, 2);  // lui
  s.gap(1);            // devant a
  s.pick(Menu::kActionBoxes, 4, 5);     // Réponse
  s.picture("objet-verdict", "exo-objet : la phrase avec le pronom, et le verdict « Réponse juste. »",
            "Réponse juste.");
  s.anyKey();
  // "0" while "la poupée" is still to be found: three errors, then the worked answer.
  for (int i = 0; i < 3; ++i) {
    s.pick(Menu::kActionBoxes, 1, 7);
    s.anyKey();
  }
  s.picture("corrige", "exo-objet : la réponse attendue, montrée après la troisième erreur sur une phrase",
            "Réponse attendue :");
  s.anyKey();  // the first complement
  s.anyKey();  // the second complement
  s.anyKey();  // "0 : Il n'y a plus de groupe-complément."
  s.pick(Menu::kActionBoxes, 1, 6);  // Fin

  // Paul: exercise 2, "0" too early on the first sentence, then every recorded answer.
  s.startExercise("Paul", 2);
  s.pick(Menu::kActionBoxes, 1, 7);
  s.anyKey();
  for (int n = 0; n < kSentences; ++n) {
    const objet::SentenceRecord& record = objet::record(s.book().sentenceRecord(1, n));
    for (int k = 0; k < s.complementsIn(1, n); ++k) {
      const objet::AnswerKey& key = record.answers[k];
      s.colour(key.groupStart, key.groupEnd);
      s.pick(Menu::kActionBoxes, 2, key.complementKind + 3);
      s.pick(Menu::kActionBoxes, 3, key.pronounChoice, key.complementKind);
      s.gap(key.pronounGap);
      s.pick(Menu::kActionBoxes, 4, 5);
      s.anyKey();
    }
    s.pick(Menu::kActionBoxes, 1, 7);
    s.anyKey();
  }
  s.picture("resume", "La fin d'un exercice : le nombre d'erreurs", "avec une seule erreur.");
  s.anyKey();
  s.pick(Menu::kExerciseChoice, 1, 5);  // FIN

  // Léa leaves exercise 3 with "Menu" at once.
  s.startExercise("Léa"_cp, 3);
  s.pick(Menu::kActionBoxes, 1, 4);
  s.pick(Menu::kExerciseChoice, 1, 5);

  // The teacher.
  s.type("MAZU");
  s.enter();
  s.picture("menu-maitre", "Le menu de l'enseignant", "Sauvegarde automatique : NON");
  s.pick(Menu::kTeacher, 1, 3);  // Lire de suite les résultats
  s.picture("resultats", "Les résultats de trois élèves", "RESULTATS DES EXERCICES");
  s.anyKey();
  s.pick(Menu::kTeacher, 1, 10);  // Sauvegarde des exercices
  s.pick(Menu::kExerciseChoice, 1, 1);
  s.down(4);  // the new-name entry
  s.enter();
  s.type("LUNDI");
  s.enter();
  s.type("EXO");
  s.enter();
  s.picture("selecteur-nom", "Le sélecteur de fichier : un nouveau nom, LUNDI.EXO, à confirmer", "CONFIRMER");
  s.pick(Menu::kSelectorChoice, 1, 1);
  s.pick(Menu::kTeacher, 1, 2);  // Charger les exercices
  s.pick(Menu::kExerciseChoice, 1, 1);
  s.picture("selecteur", "Le sélecteur de fichier : la liste des fichiers d'exercice du dossier", "LUNDI.EXO");
  s.enter();
  s.pick(Menu::kSelectorChoice, 1, 1);
  s.pick(Menu::kTeacher, 1, 7);  // Imprimer
  s.picture("impression", "Le menu Imprimer", "Imprimer le tableau résultats");
  s.abortKey();
  // Exercise 1, sentence 4 becomes "le chien ronge son os" with the C.O.D.
  // "son os", replaced by "le" before "ronge".
  s.pick(Menu::kTeacher, 1, 1);  // Ecrire les exercices
  s.type("1");
  s.type("4");
  s.anyKey();  // the instructions
  s.type("le chien ronge son os");
  s.picture("editeur", "L'éditeur des exercices : une phrase tapée", "Numéro de phrase (1 à 4) :");
  s.enter();
  s.newRun();
  s.colour(3, 5);
  s.pick(Menu::kActionBoxes, 2, 4);     // C.O.D.
  s.pick(Menu::kActionBoxes, 3, 4, 1);  // le
  s.gap(2);            // devant ronge
  s.pick(Menu::kActionBoxes, 4, 5);     // Réponse
  s.picture("enregistrement", "L'enseignant fait la réponse une fois : la question du mot à corriger",
            "Y a-t-il un mot à corriger ? (O/N)");
  s.type("N");
  s.pick(Menu::kActionBoxes, 1, 7);  // 0: no other complement
  s.type("0");      // back in the editor: no other sentence
  s.pick(Menu::kTeacher, 1, 14);
  s.end();
}

// exo-phrase: the complement of the first sentence coloured, moved to the
// head of the sentence, moved between subject and verb, deleted, validated.
void phraseSession(const fs::path& defaults, std::vector<Picture>& pictures) {
  Session s(phrase::makeEngine, defaults, pictures);
  s.startExercise("Lucas", 1);
  // "le chat lape son lait sous la table": the complement "sous la table", gaps 5 to 8.
  s.colour(5, 8);
  s.picture("phrase-groupe", "exo-phrase : le complément « sous la table » encadré, la case ...Déplacement....",
            "...Déplacement....");
  s.pick(Menu::kActionBoxes, 2, 4);
  s.gap(0);  // the head of the sentence
  s.picture("phrase-deplacement", "exo-phrase : le complément déplacé en tête de phrase, avec sa virgule",
            "Sous la table, le chat lape son lait");
  s.pick(Menu::kActionBoxes, 3, 4);  // Déplace
  s.gap(2);         // between subject and verb
  s.pick(Menu::kActionBoxes, 3, 5);  // Supprime
  s.pick(Menu::kActionBoxes, 5, 5);  // Réponse
  s.leaveAfterVerdict();
}

// exo-pronom: the instructions shown with "Action", the subject coloured,
// the pronoun chosen.
void pronomSession(const fs::path& defaults, std::vector<Picture>& pictures) {
  Session s(pronom::makeEngine, defaults, pictures);
  s.startExercise("Inès"_cp, 1);
  s.pick(Menu::kActionBoxes, 1, 2);  // Action: the instructions in place of the counters
  // "les petites filles jouent au ballon": the subject, gaps 0 to 3.
  s.colour(0, 3);
  s.pick(Menu::kActionBoxes, 2, 4);  // Pronominalisation
  s.highlight(Menu::kActionBoxes, 3, 8);
  s.picture("pronom-choix", "exo-pronom : le sujet encadré, la consigne et la case des pronoms, « elles » choisi",
            "choisissez le pronom qui convient");
  s.enter();
  s.gap(0);
  s.pick(Menu::kActionBoxes, 4, 5);  // Réponse
  s.leaveAfterVerdict();
}

// exo-sujet: the subject coloured, then framed with "c'est ... qui".
void sujetSession(const fs::path& defaults, std::vector<Picture>& pictures) {
  Session s(sujet::makeEngine, defaults, pictures);
  s.startExercise("Hugo", 1);
  // "le chat de ma voisine miaule sur le toit": the subject, gaps 0 to 5.
  s.colour(0, 5);
  s.picture("sujet-groupe", "exo-sujet : le sujet encadré, la case C'est ... qui ...", "C'est  ... qui ...");
  s.pick(Menu::kActionBoxes, 2, 4);
  s.gap(0);
  s.picture("sujet-encadrement", "exo-sujet : le sujet encadré par « c'est ... qui »",
            "C'est le chat de ma voisine qui miaule sur le toit");
  s.pick(Menu::kActionBoxes, 3, 5);  // Réponse
  s.leaveAfterVerdict();
}

int run(const fs::path& defaults, const fs::path& folder) {
  std::vector<Picture> pictures;
  pictures.reserve(32);
  objetSession(defaults, pictures);
  phraseSession(defaults, pictures);
  pronomSession(defaults, pictures);
  sujetSession(defaults, pictures);
  std::error_code ec;
  fs::create_directories(folder, ec);
  for (const Picture& p : pictures) {
    if (!p.taken) throw SessionFault(join({"l'écran de ", p.name, " n'a pas été atteint"}));
    const fs::path file = folder / (p.name + ".svg");
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << tool::screenSvg(p.shot, p.title);
    out.close();
    if (!out) throw SessionFault(join({file.string(), " : écriture impossible"}));
  }
  std::cout << pictures.size() << " images écrites dans " << folder.string() << "\n";
  return 0;
}

}  // namespace

}  // namespace exo::captures

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << exo::captures::kHelp;
    return 0;
  }
  if (args.size() != 2) {
    std::cerr << "ligne de commande fausse ; « exo-captures --help » affiche le mode d'emploi\n";
    return 2;
  }
  try {
    return exo::captures::run(args[0], args[1]);
  } catch (const std::exception& e) {
    std::cerr << "exo-captures : " << e.what() << "\n";
    return 1;
  }
}
