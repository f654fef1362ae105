#include "server/page.h"

#include <cstdio>

#include "core/cp437.h"

namespace exo::server {

namespace assets {
extern const std::string_view kStartPage, kSeatPage, kSeatScript, kSeatStyle;
}

namespace {

void replaceAll(std::string& text, std::string_view mark, std::string_view value) {
  for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; at += value.size()) {
    text.replace(at, mark.size(), value);
  }
}

// The glyphs of the 256 CP437 codes as a JSON array of strings, from the
// programs' own table.
std::string glyphTable() {
  std::string json = "[";
  for (std::size_t b = 0; b < kCp437Glyphs.size(); ++b) {
    char escaped[16];
    std::snprintf(escaped, sizeof escaped, "%s\"\\u%04x\"", b ? "," : "", static_cast<unsigned>(kCp437Glyphs[b]));
    json += escaped;
  }
  return json + "]";
}

}  // namespace

std::string startPage(std::string_view code) {
  std::string page(assets::kStartPage);
  replaceAll(page, "{{CODE}}", code);
  return page;
}

std::string seatPage(std::string_view code, std::string_view program) {
  static const std::string glyphs = glyphTable();
  std::string page(assets::kSeatPage);
  // The style and the script first: the marks below are not in them.
  replaceAll(page, "{{STYLE}}", assets::kSeatStyle);
  replaceAll(page, "{{SCRIPT}}", assets::kSeatScript);
  replaceAll(page, "{{GLYPHES}}", glyphs);
  replaceAll(page, "{{CODE}}", code);
  replaceAll(page, "{{PROGRAMME}}", program);
  return page;
}

std::string refusalPage(int status) {
  std::string what;
  switch (status) {
    case 403: what = "Accès refusé : l'adresse doit contenir le code d'accès de la classe, tel que l'affiche le serveur."; break;
    case 404: what = "Cette page n'existe pas."; break;
    case 405: what = "Cette demande n'est pas acceptée."; break;
    case 429: what = "Trop d'essais : attendez une minute."; break;
    case 503: what = "Toutes les places sont prises : réessayez plus tard."; break;
    default: what = "Demande incorrecte."; break;
  }
  return "<!DOCTYPE html>\n<html lang=\"fr\"><head><meta charset=\"utf-8\"><link rel=\"icon\" href=\"data:,\">"
         "<title>Exercices de grammaire</title></head><body><p>" + what + "</p></body></html>\n";
}

}  // namespace exo::server
