/*
 * Answers the help and version options, and refuses any other argument, before the program starts.
 * The deciding function returns the texts and the exit status without printing, and a thin wrapper
 * takes argv apart and writes the answer out. No value from either means that there were no
 * arguments and the program should go on.
 */
#include "platform/terminal/command_line.h"

#include <cstdio>
#include <vector>

#ifndef EXO_VERSION
#error "EXO_VERSION is the package's version, given by the build"
#endif

namespace exo {

namespace {

// Appends the pieces in order (GCC 12 at -O3 warns wrongly about a string
// literal added in front of a std::string).
void add(std::string& out, std::initializer_list<std::string_view> pieces) {
  for (const std::string_view piece : pieces) out.append(piece);
}

std::string usage(std::string_view name, std::string_view summary) {
  std::string text;
  add(text, {"Utilisation : ", name, " [--help | --version]\n\n", name, " : ", summary, ".\n"});
  add(text, {"Le programme se pilote au clavier, dans un terminal d'au moins 80 colonnes\n"
             "sur 25 lignes qui fonctionne en UTF-8. Il travaille dans le dossier où il\n"
             "est démarré : il y charge ses exercices et y enregistre les résultats et le\n"
             "travail des élèves. D'ordinaire, le lanceur le démarre dans son propre\n"
             "dossier, à l'intérieur du dossier de la classe :\n"
             "    exo-lancer ", name, "\n\n"
             "  --help     affiche ce mode d'emploi\n"
             "  --version  affiche la version et la licence\n\n"
             "Réglages (variables d'environnement) : EXO_TEACHER_WORD (le mot du maître),\n"
             "EXO_PRINTER (l'imprimante), EXO_SON (oui ou non), NO_COLOR (les écrans\n"
             "monochromes). Voir « man ", name, " » et le guide de l'enseignant.\n"});
  return text;
}

std::string version(std::string_view name) {
  std::string text;
  // EXO_VERSION must expand to a string literal, because it is joined to its neighbours at compile
  // time.
  add(text, {name, " (exo-grammaire) " EXO_VERSION "\n"
             "Licence GPLv3+ : GNU GPL version 3 ou ultérieure\n"
             "<https://gnu.org/licenses/gpl.html>.\n"
             "Ceci est un logiciel libre : vous êtes libre de le modifier et de le\n"
             "redistribuer. Il n'y a AUCUNE GARANTIE, dans les limites permises par la loi.\n"});
  return text;
}

CommandLineAnswer refused(std::string_view name, std::string_view summary, std::string_view why) {
  std::string err;
  // The string usage returns is a temporary that lives until the end of this statement, so the
  // view of it stays valid while add copies it.
  add(err, {name, " : ", why, "\n\n", usage(name, summary)});
  return CommandLineAnswer{.status = 2, .out = {}, .err = err};
}

}  // namespace

std::optional<CommandLineAnswer> answerCommandLine(std::span<const std::string_view> arguments,
                                                   std::string_view name, std::string_view summary) {
  if (arguments.empty()) return std::nullopt;
  const std::string_view first = arguments.front();
  const bool help = first == "--help" || first == "-h" || first == "--aide";
  // The first argument is judged before the count: "--foo --help" is refused for --foo, "--help
  // --foo" for having two arguments.
  if (!help && first != "--version") {
    std::string why = "argument inconnu : « ";
    add(why, {first, " »"});
    return refused(name, summary, why);
  }
  if (arguments.size() > 1) return refused(name, summary, "un seul argument à la fois : --help ou --version");
  return CommandLineAnswer{.status = 0, .out = help ? usage(name, summary) : version(name), .err = {}};
}

std::optional<int> commandLine(int argc, char** argv, std::string_view summary) {
  std::string_view name = argc > 0 && argv[0] != nullptr ? argv[0] : "exo";
  // "/usr/games/exo" becomes "exo"; the name stays a view into argv[0].
  if (const std::size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // With argc 0 both ends are argv, so the list is empty instead of running backwards.
  const std::vector<std::string_view> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  const std::optional<CommandLineAnswer> answer = answerCommandLine(arguments, name, summary);
  if (!answer) return std::nullopt;
  // Both streams are written without a test, since the text that does not apply is empty: err for
  // an answer, out for a refusal.
  std::fputs(answer->out.c_str(), stdout);
  std::fputs(answer->err.c_str(), stderr);
  std::fflush(stdout);
  return answer->status;
}

}  // namespace exo
