// The page of the class report: one self-contained file (no script, font or
// picture from elsewhere) written so that both an HTML5 parser and a strict
// XML parser read it; the charts are inline SVG, readable in black and white.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "fichiers/reports/class_report.h"

namespace exo::tool {

namespace {

std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// A coordinate with one decimal, whatever the locale.
std::string number(double v) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1).ptr;
  return std::string(buffer, end);
}

constexpr std::string_view kStyle = R"(
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, Helvetica, sans-serif; color: #111; background: #fff;
       margin: 1.5em auto; max-width: 75em; padding: 0 1em; line-height: 1.35; }
h1 { font-size: 1.5em; margin-bottom: .8em; }
h1 .periode { display: block; font-size: .7em; font-weight: normal; margin-top: .2em; }
h2 { font-size: 1.25em; border-bottom: 1px solid #444; padding-bottom: .15em; margin-top: 1.6em; }
table { border-collapse: collapse; margin: .4em 0 1em; font-size: .92em; }
caption { text-align: left; font-weight: bold; padding-bottom: .3em; }
th, td { border: 1px solid #888; padding: .2em .55em; text-align: left; vertical-align: top; }
thead th { background: #eee; }
td.nombre { text-align: right; white-space: nowrap; }
span.ex { white-space: nowrap; }
.graphique { display: flex; flex-wrap: wrap; gap: 1.5em; align-items: flex-start; }
figure { margin: 0; flex: 3 1 36em; max-width: 48em; }
figure svg { display: block; width: 100%; height: auto; }
figcaption { font-size: .88em; margin-top: .3em; }
.graphique table { flex: 2 1 20em; }
.note { font-size: .9em; }
@page { size: A4 portrait; margin: 14mm 12mm; }
@media print {
  body { margin: 0; padding: 0; max-width: none; font-size: 10pt; }
  h2 { break-after: avoid; }
  .graphique { display: block; }
  figure { max-width: none; break-inside: avoid; }
  table { break-inside: auto; }
  tr { break-inside: avoid; }
  thead { display: table-header-group; }
  thead th { background: none; }
}
)";

// Each pupil's look in a chart: a colour for the screen, and for black and
// white a marker and a line dash; no two of the first fifty pupils have both.
constexpr std::string_view kColours[] = {"#1f4e79", "#b03a2e", "#1e7b34", "#7d3c98",
                                         "#8a5a00", "#117a8b", "#444444", "#a04000"};
constexpr std::string_view kDashes[] = {"", "7 4", "2 3", "9 3 2 3", "14 4 4 4"};
constexpr int kMarkers = 10;

struct Look {
  std::string_view colour, dash;
  int marker;
};

Look lookOf(std::size_t i) {
  return {kColours[i % std::size(kColours)], kDashes[(i % 5 + i / 10) % 5], static_cast<int>(i % kMarkers)};
}

std::string dashAttribute(const Look& look) {
  return look.dash.empty() ? std::string() : " stroke-dasharray=\"" + std::string(look.dash) + "\"";
}

// Filled and hollow circle, square, triangle and diamond, then a cross and a plus.
std::string marker(const Look& look, double x, double y) {
  const std::string colour(look.colour);
  const bool hollow = look.marker >= 4 && look.marker < 8;
  const std::string paint = " fill=\"" + (hollow ? std::string("#fff") : colour) + "\" stroke=\"" + colour +
                            "\" stroke-width=\"1.5\"/>";
  const auto point = [](double px, double py) { return number(px) + "," + number(py); };
  switch (look.marker % 4 + (look.marker >= 8 ? 4 : 0)) {
    case 0: return "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"4\"" + paint;
    case 1:
      return "<rect x=\"" + number(x - 3.6) + "\" y=\"" + number(y - 3.6) + "\" width=\"7.2\" height=\"7.2\"" + paint;
    case 2:
      return "<polygon points=\"" + point(x, y - 5) + " " + point(x + 4.8, y + 3.6) + " " + point(x - 4.8, y + 3.6) +
             "\"" + paint;
    case 3:
      return "<polygon points=\"" + point(x, y - 5.2) + " " + point(x + 5.2, y) + " " + point(x, y + 5.2) + " " +
             point(x - 5.2, y) + "\"" + paint;
    default: {
      const std::string d = look.marker == 8 ? "M" + point(x - 4, y - 4) + "L" + point(x + 4, y + 4) + "M" +
                                                   point(x - 4, y + 4) + "L" + point(x + 4, y - 4)
                                             : "M" + point(x - 5, y) + "L" + point(x + 5, y) + "M" + point(x, y - 5) +
                                                   "L" + point(x, y + 5);
      return "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"/>";
    }
  }
}

double perExerciseValue(const Sitting& s) {
  return s.exercises.empty() ? 0.0 : static_cast<double>(s.errors()) / static_cast<double>(s.exercises.size());
}

std::string exerciseNumbers(const Sitting& s) {
  std::string out = "ex. ";
  for (std::size_t i = 0; i < s.exercises.size(); ++i) out += (i ? ", " : "") + std::to_string(s.exercises[i].exercise);
  return out;
}

// The chart of one program: a line per pupil through the pupil's sittings,
// the date across, the errors per exercise up, the exercises done above each
// point; the legend under it.
std::string chart(const ProgramResults& p, int index) {
  constexpr double kWidth = 660, kLeft = 56, kRight = 16, kTop = 30, kPlotHeight = 220, kAxisBand = 50;
  constexpr double kInset = 26, kLegendRow = 22;
  constexpr int kLegendColumns = 3;
  const double plotWidth = kWidth - kLeft - kRight;
  const double bottom = kTop + kPlotHeight;

  double highest = 0;
  for (const PupilResults& pupil : p.pupils) {
    for (const Sitting& s : pupil.sittings) highest = std::max(highest, perExerciseValue(s));
  }
  // Grid steps of 1, 2 or 5 times a power of ten, five at most.
  constexpr double kSteps[] = {1, 2, 5};
  double step = 1;
  for (int k = 1; std::ceil(highest / step) > 5; ++k) step = std::pow(10.0, k / 3) * kSteps[k % 3];
  const double top = std::max(1.0, std::ceil(highest / step)) * step;
  const auto yOf = [&](double v) { return kTop + kPlotHeight * (1 - v / top); };
  const auto xOf = [&](std::time_t t) {
    if (p.last == p.first) return kLeft + plotWidth / 2;
    const double share = static_cast<double>(t - p.first) / static_cast<double>(p.last - p.first);
    return kLeft + kInset + (plotWidth - 2 * kInset) * share;
  };

  const std::size_t legendRows = (p.pupils.size() + kLegendColumns - 1) / kLegendColumns;
  const double legendTop = bottom + kAxisBand + 14;
  const double height = legendTop + static_cast<double>(legendRows) * kLegendRow;
  const std::string id = "graphique-" + std::to_string(index);
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + number(kWidth) + " " + number(height) +
                    "\" width=\"" + number(kWidth) + "\" height=\"" + number(height) +
                    "\" role=\"img\" aria-labelledby=\"" + id + "-titre\" font-size=\"12\">\n";
  out += "<title id=\"" + id + "-titre\">" + escaped(p.name) +
         " : erreurs par exercice de chaque élève, séance par séance</title>\n";
  out += "<rect x=\"0\" y=\"0\" width=\"" + number(kWidth) + "\" height=\"" + number(height) + "\" fill=\"#fff\"/>\n";

  // The grid and the errors' scale.
  for (double v = 0; v <= top + step / 2; v += step) {
    const std::string y = number(yOf(v));
    out += "<line x1=\"" + number(kLeft) + "\" y1=\"" + y + "\" x2=\"" + number(kLeft + plotWidth) + "\" y2=\"" + y +
           "\" stroke=\"#c8c8c8\" stroke-width=\"1\"/>\n";
    out += "<text x=\"" + number(kLeft - 7) + "\" y=\"" + number(yOf(v) + 4) + "\" text-anchor=\"end\">" +
           std::to_string(static_cast<long>(v)) + "</text>\n";
  }
  out += "<text x=\"14\" y=\"" + number(kTop + kPlotHeight / 2) + "\" text-anchor=\"middle\" transform=\"rotate(-90 14 " +
         number(kTop + kPlotHeight / 2) + ")\">Erreurs par exercice</text>\n";
  out += "<path d=\"M" + number(kLeft) + "," + number(kTop - 10) + "V" + number(bottom) + "H" + number(kLeft + plotWidth) +
         "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1.2\"/>\n";

  // The dates of the sittings; a label too close to the one before is left out.
  std::vector<std::time_t> times;
  for (const PupilResults& pupil : p.pupils) {
    for (const Sitting& s : pupil.sittings) times.push_back(s.time);
  }
  std::sort(times.begin(), times.end());
  const bool years = isoDate(p.first).substr(0, 4) != isoDate(p.last).substr(0, 4);
  std::string lastDay;
  double lastLabel = -1e9;
  for (const std::time_t t : times) {
    const std::string day = isoDate(t);
    if (day == lastDay) continue;
    lastDay = day;
    const double x = xOf(t);
    out += "<line x1=\"" + number(x) + "\" y1=\"" + number(bottom) + "\" x2=\"" + number(x) + "\" y2=\"" +
           number(bottom + 5) + "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
    if (x - lastLabel < 46) continue;
    lastLabel = x;
    const std::string shown = shortDate(t);  // JJ/MM/AAAA
    out += "<text x=\"" + number(x) + "\" y=\"" + number(bottom + 19) + "\" text-anchor=\"middle\">" +
           (years ? shown.substr(0, 6) + shown.substr(8) : shown.substr(0, 5)) + "</text>\n";
  }
  out += "<text x=\"" + number(kLeft + plotWidth / 2) + "\" y=\"" + number(bottom + 40) +
         "\" text-anchor=\"middle\">Date de la séance</text>\n";

  // The exercises done, above each point; labels of one sitting that would
  // overlap are moved up, from the lowest point to the highest.
  struct Label {
    double x, y;
    std::size_t pupil, sitting;
  };
  std::vector<Label> labels;
  for (std::size_t i = 0; i < p.pupils.size(); ++i) {
    for (std::size_t s = 0; s < p.pupils[i].sittings.size(); ++s) {
      const Sitting& sitting = p.pupils[i].sittings[s];
      labels.push_back({xOf(sitting.time), yOf(perExerciseValue(sitting)) - 9, i, s});
    }
  }
  std::sort(labels.begin(), labels.end(),
            [](const Label& a, const Label& b) { return a.x != b.x ? a.x < b.x : a.y > b.y; });
  for (std::size_t k = 1; k < labels.size(); ++k) {
    if (labels[k].x - labels[k - 1].x < 40 && labels[k].y > labels[k - 1].y - 11) {
      labels[k].y = std::max(10.0, labels[k - 1].y - 11);
    }
  }

  // A line per pupil; over the lines the labels, each on a white outline;
  // over them the markers.
  for (std::size_t i = 0; i < p.pupils.size(); ++i) {
    const PupilResults& pupil = p.pupils[i];
    if (pupil.sittings.size() < 2) continue;
    const Look look = lookOf(i);
    out += "<polyline class=\"eleve\" points=\"";
    for (std::size_t s = 0; s < pupil.sittings.size(); ++s) {
      out += (s ? " " : "") + number(xOf(pupil.sittings[s].time)) + "," +
             number(yOf(perExerciseValue(pupil.sittings[s])));
    }
    out += "\" fill=\"none\" stroke=\"" + std::string(look.colour) + "\" stroke-width=\"2\"" + dashAttribute(look) +
           "/>\n";
  }
  out += "<g class=\"exercices\" font-size=\"10\" text-anchor=\"middle\" stroke=\"#fff\" stroke-width=\"3\" "
         "paint-order=\"stroke\">\n";
  for (const Label& label : labels) {
    out += "<text x=\"" + number(label.x) + "\" y=\"" + number(label.y) + "\">" +
           exerciseNumbers(p.pupils[label.pupil].sittings[label.sitting]) + "</text>\n";
  }
  out += "</g>\n";
  for (std::size_t i = 0; i < p.pupils.size(); ++i) {
    const PupilResults& pupil = p.pupils[i];
    out += "<g class=\"eleve\">\n<title>" + escaped(pupil.name) + "</title>\n";
    for (const Sitting& sitting : pupil.sittings) {
      out += marker(lookOf(i), xOf(sitting.time), yOf(perExerciseValue(sitting))) + "\n";
    }
    out += "</g>\n";
  }

  // The legend: each pupil's line, marker and name.
  const double column = plotWidth / kLegendColumns;
  for (std::size_t i = 0; i < p.pupils.size(); ++i) {
    const Look look = lookOf(i);
    const double x = kLeft + static_cast<double>(i % kLegendColumns) * column;
    const double y = legendTop + static_cast<double>(i / kLegendColumns) * kLegendRow;
    out += "<line x1=\"" + number(x) + "\" y1=\"" + number(y) + "\" x2=\"" + number(x + 36) + "\" y2=\"" + number(y) +
           "\" stroke=\"" + std::string(look.colour) + "\" stroke-width=\"2\"" + dashAttribute(look) + "/>\n";
    out += marker(look, x + 18, y) + "\n";
    out += "<text x=\"" + number(x + 44) + "\" y=\"" + number(y + 4) + "\">" + escaped(p.pupils[i].name) + "</text>\n";
  }
  out += "</svg>\n";
  return out;
}

std::string summaryTable(const ProgramResults& p) {
  std::string out = "<table class=\"bilan\">\n<caption>" + escaped(p.name) + " : bilan par élève</caption>\n";
  out += "<thead><tr><th scope=\"col\">Élève</th><th scope=\"col\">Séances</th><th scope=\"col\">Exercices</th>"
         "<th scope=\"col\">Finis</th><th scope=\"col\">Erreurs par exercice</th><th scope=\"col\">Évolution</th>"
         "</tr></thead>\n<tbody>\n";
  for (const PupilResults& pupil : p.pupils) {
    out += "<tr><th scope=\"row\">" + escaped(pupil.name) + "</th><td class=\"nombre\">" +
           std::to_string(pupil.sittings.size()) + "</td><td class=\"nombre\">" + std::to_string(pupil.exercises()) +
           "</td><td class=\"nombre\">" + std::to_string(pupil.finished()) + "</td><td class=\"nombre\">" +
           perExercise(pupil.errors(), pupil.exercises()) + "</td><td>" + escaped(trendText(pupil)) + "</td></tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

// The chart's numbers: one line per pupil and sitting.
std::string chartTable(const ProgramResults& p) {
  std::string out = "<table class=\"donnees\">\n<caption>Les nombres du graphique</caption>\n";
  out += "<thead><tr><th scope=\"col\">Élève</th><th scope=\"col\">Date</th>"
         "<th scope=\"col\">Exercices faits : erreurs</th><th scope=\"col\">Erreurs par exercice</th></tr></thead>\n"
         "<tbody>\n";
  for (const PupilResults& pupil : p.pupils) {
    for (std::size_t s = 0; s < pupil.sittings.size(); ++s) {
      const Sitting& sitting = pupil.sittings[s];
      out += "<tr>";
      if (s == 0) {
        out += "<th scope=\"row\"" +
               (pupil.sittings.size() > 1 ? " rowspan=\"" + std::to_string(pupil.sittings.size()) + "\"" : "") + ">" +
               escaped(pupil.name) + "</th>";
      }
      std::string done;
      for (const ExerciseDone& e : sitting.exercises) {
        done += (done.empty() ? "" : ", ") + std::string("<span class=\"ex\">ex. ") + std::to_string(e.exercise) +
                " : " + std::to_string(e.errors) + (e.finished ? "" : " (non fini)") + "</span>";
      }
      out += "<td>" + shortDate(sitting.time) + "</td><td>" + done + "</td><td class=\"nombre\">" +
             perExercise(sitting.errors(), sitting.exercises.size()) + "</td></tr>\n";
    }
  }
  return out + "</tbody>\n</table>\n";
}

}  // namespace

std::string classPage(const ClassResults& results) {
  const std::string name = escaped(results.name);
  const bool empty = results.empty();
  const std::string range = empty ? std::string() : dateRange(results.first(), results.last(), longDate);
  std::string out = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"fr\" xml:lang=\"fr\">\n<head>\n"
                    "<meta charset=\"utf-8\"/>\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n";
  out += "<title>Bilan de la classe « " + name + " »" + (empty ? "" : "," + range) + "</title>\n";
  out += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n";
  out += "<h1>Bilan de la classe « " + name + " »";
  if (!empty) out += "<span class=\"periode\">" + range.substr(1) + "</span>";
  out += "</h1>\n";
  if (empty) {
    out += "<p class=\"vide\">Aucun résultat : ce dossier ne contient aucun résultat d'élève.</p>\n";
  } else {
    out += "<p class=\"note\">Un fichier de résultats est une séance, datée du jour où il a été enregistré. "
           "Erreurs : en moyenne par exercice fait. Évolution : des erreurs par exercice, de la première à la dernière "
           "séance de l'élève.</p>\n";
  }
  if (!results.skipped.empty()) {
    out += "<p class=\"note\">Fichiers laissés de côté :</p>\n<ul class=\"note\">\n";
    for (const SkippedFile& f : results.skipped) out += "<li>" + escaped(f.relative) + " : " + escaped(f.why) + "</li>\n";
    out += "</ul>\n";
  }
  if (!empty) {
    int index = 0;
    for (const ProgramResults& p : results.programs) {
      ++index;
      out += "<section class=\"programme\" id=\"programme-" + std::to_string(index) + "\">\n<h2>" + escaped(p.name) +
             "</h2>\n";
      if (p.files == 0) {
        out += "<p>Aucun résultat.</p>\n</section>\n";
        continue;
      }
      out += "<p>" + std::to_string(p.files) + (p.files == 1 ? " séance," : " séances,") +
             dateRange(p.first, p.last, shortDate) + " ; " + std::to_string(p.pupils.size()) +
             (p.pupils.size() == 1 ? " élève" : " élèves") + ".</p>\n";
      out += summaryTable(p);
      out += "<div class=\"graphique\">\n<figure>\n" + chart(p, index) +
             "<figcaption>Erreurs par exercice de chaque élève, séance par séance ; au-dessus de chaque point, les "
             "exercices faits. Les nombres sont dans le tableau à côté.</figcaption>\n</figure>\n" +
             chartTable(p) + "</div>\n</section>\n";
    }
  }
  return out + "</body>\n</html>\n";
}

}  // namespace exo::tool
