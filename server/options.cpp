#include "server/options.h"

#include <charconv>
#include <limits>

namespace exo::server {

const char* const kUsage =
    "Utilisation : exo-classe [--adresse ADRESSE] [--port PORT] [--reprise SECONDES]\n"
    "                  [--sauvegarde-auto oui|non] [--certificat FICHIER --cle FICHIER]\n"
    "                  [--places N] [--places-par-adresse N] [--touches-par-seconde N]\n"
    "                  [--trame OCTETS] [--inactivite SECONDES]\n"
    "                  [--connexions N] [--connexions-par-adresse N] [DOSSIER]\n"
    "       exo-classe --help | --version\n"
    "\n"
    "Sert les quatre programmes à une classe dans le navigateur : chaque élève ouvre\n"
    "l'adresse affichée au démarrage (elle contient le code d'accès de la classe).\n"
    "DOSSIER : le dossier de la classe (sinon EXO_CLASS_DIR, sinon\n"
    "« ~/Exercices de grammaire »). Dans le navigateur, Échap est la touche d'abandon.\n"
    "Voir « man exo-classe » et le guide de l'enseignant.\n";

namespace {

bool number(const std::string& text, long long low, long long high, long long& out) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [at, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || at != end || value < low || value > high) return false;
  out = value;
  return true;
}

}  // namespace

std::optional<Options> parseOptions(const std::vector<std::string>& arguments, std::string& error) {
  Options options;
  bool folderGiven = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "-h" || a == "--help" || a == "--aide") {
      options.help = true;
      return options;
    }
    if (a.size() > 1 && a[0] == '-') {
      if (i + 1 >= arguments.size()) {
        error = "l'option " + a + " demande une valeur.";
        return std::nullopt;
      }
      const std::string& v = arguments[++i];
      long long n = 0;
      const auto bad = [&](const std::string& what) {
        error = "valeur de " + a + " incorrecte : « " + v + " » (" + what + ").";
        return std::nullopt;
      };
      if (a == "--adresse") {
        if (v.empty()) return bad("une adresse IP, par exemple 0.0.0.0 ou 192.168.1.20");
        options.address = v;
      } else if (a == "--port") {
        if (!number(v, 1, 65535, n)) return bad("un nombre de 1 à 65535");
        options.port = static_cast<unsigned short>(n);
      } else if (a == "--reprise") {
        if (!number(v, 0, 24 * 3600, n)) return bad("un nombre de secondes, de 0 à 86400");
        options.reprise = std::chrono::seconds(n);
      } else if (a == "--sauvegarde-auto") {
        if (v == "oui" || v == "OUI") options.autoSave = true;
        else if (v == "non" || v == "NON") options.autoSave = false;
        else return bad("oui ou non");
      } else if (a == "--certificat") {
        options.certificate = v;
      } else if (a == "--cle") {
        options.key = v;
      } else if (a == "--places") {
        if (!number(v, 1, 1000, n)) return bad("un nombre de 1 à 1000");
        options.limits.seats = static_cast<int>(n);
      } else if (a == "--places-par-adresse") {
        if (!number(v, 1, 1000, n)) return bad("un nombre de 1 à 1000");
        options.limits.seatsPerAddress = static_cast<int>(n);
      } else if (a == "--connexions") {
        if (!number(v, 1, kMostConnections, n)) return bad("un nombre de 1 à " + std::to_string(kMostConnections));
        options.limits.connections = static_cast<int>(n);
      } else if (a == "--connexions-par-adresse") {
        if (!number(v, 1, kMostConnections, n)) return bad("un nombre de 1 à " + std::to_string(kMostConnections));
        options.limits.connectionsPerAddress = static_cast<int>(n);
      } else if (a == "--touches-par-seconde") {
        if (!number(v, 1, 1000, n)) return bad("un nombre de 1 à 1000");
        options.limits.keysPerSecond = static_cast<int>(n);
      } else if (a == "--trame") {
        if (!number(v, 64, 65536, n)) return bad("un nombre d'octets de 64 à 65536");
        options.limits.frameBytes = static_cast<std::size_t>(n);
      } else if (a == "--inactivite") {
        if (!number(v, 1, 7 * 24 * 3600, n)) return bad("un nombre de secondes");
        options.limits.idle = std::chrono::seconds(n);
      } else {
        error = "option inconnue : " + a + ".";
        return std::nullopt;
      }
      continue;
    }
    if (folderGiven) {
      error = "un seul dossier de classe peut être donné.";
      return std::nullopt;
    }
    options.folder = a;
    folderGiven = true;
  }
  if (options.certificate.empty() != options.key.empty()) {
    error = "--certificat et --cle vont ensemble : donnez les deux fichiers.";
    return std::nullopt;
  }
  return options;
}

}  // namespace exo::server
