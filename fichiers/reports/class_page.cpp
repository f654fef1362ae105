// The page of the class report: one self-contained file (no script, font or
// picture from elsewhere) written so that both an HTML5 parser and a strict
// XML parser read it. Per program, a small chart per pupil, all on the same
// scales, in black and grey only, with the class's median as a faint line.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "fichiers/reports/class_report.h"

namespace exo::tool {

namespace {

// Going byte by byte is right for UTF-8, where these five characters never occur inside a longer
// one. Quotes are escaped too, so the result can stand in an attribute as well as in text.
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

// Put in the page as characters and not as &nbsp;, an entity that an XML parser does not know
// without a DTD.
constexpr std::string_view kNoBreak = "\u00a0";        // before ":" and inside « »
constexpr std::string_view kNarrowNoBreak = "\u202f";  // before ";", "?" and "!"

// French spacing: the space inside « » and before : ; ? ! does not break.
std::string typeset(std::string_view text) {
  // Only replaces spaces that are already there, and adds none. Running after escaped is harmless:
  // the ";" that ends "&amp;" has no space before it.
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string_view rest = text.substr(i);
    if (text[i] == ' ' && i + 1 < text.size()) {
      const char next = text[i + 1];
      if (next == ':') {
        out += kNoBreak;
        // Only the space is consumed; the sign itself is copied on the next turn.
        continue;
      }
      if (next == ';' || next == '?' || next == '!') {
        out += kNarrowNoBreak;
        continue;
      }
      // » takes two bytes in UTF-8, so it cannot be compared as a single char like the signs
      // above.
      if (rest.substr(1).starts_with("»")) {
        out += kNoBreak;
        continue;
      }
    }
    if (rest.starts_with("« ")) {
      out += "«";
      out += kNoBreak;
      // "« " is three bytes: two are skipped here and the loop's own increment skips the third.
      i += std::string_view("« ").size() - 1;
      continue;
    }
    out += text[i];
  }
  return out;
}

// A text of the page: escaped, with French spacing.
std::string html(std::string_view text) { return typeset(escaped(text)); }

// A coordinate with one decimal, whatever the locale.
std::string number(double v) {
  // A decimal comma would break the SVG, where a comma separates two coordinates. The buffer suits
  // values of a panel's size, such as 240, written "240.0"; a huge double in fixed form would not
  // fit.
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1).ptr;
  return std::string(buffer, end);
}

// Goes into the page without escaping, so it must hold no "&" or "<", which a strict XML parser
// would refuse. The 240px of the figure's first column and of its svg repeat kPanelWidth: change
// them together.
constexpr std::string_view kStyle = R"(
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body { font-family: "DejaVu Sans", "Liberation Sans", Arial, Helvetica, sans-serif; color: #111; background: #fff;
       margin: 0; font-size: 16px; line-height: 1.35; }
main { margin: 1.5em auto; max-width: 75em; padding: 0 1em; }
h1 { font-size: 1.5em; margin: 0 0 .8em; }
h1 .periode { display: block; font-size: .7em; font-weight: normal; margin-top: .2em; }
h2 { font-size: 1.25em; border-bottom: 1px solid #444; padding-bottom: .15em; margin-top: 1.6em; }
.alerte { border: 2px solid #000; padding: .4em .7em; margin: 1em 0; }
.alerte p { margin: .3em 0; }
.note { font-size: .9em; }
table { border-collapse: collapse; margin: .4em 0 1em; font-size: .875em; }
caption { text-align: left; font-weight: bold; padding-bottom: .3em; }
th, td { border: 1px solid #888; padding: .2em .45em; text-align: left; vertical-align: top; }
thead th { background: #eee; font-weight: bold; }
td.nombre { text-align: right; white-space: nowrap; }
tbody th { font-weight: normal; overflow-wrap: anywhere; }
.eleves { display: grid; grid-template-columns: repeat(auto-fill, minmax(23em, 1fr)); gap: 1em 1.5em; margin: .6em 0; }
figure.eleve { margin: 0; display: grid; grid-template-columns: 240px minmax(6.5em, 1fr); column-gap: .6em;
               align-items: start; }
figure.eleve figcaption { grid-column: 1 / 3; font-weight: bold; margin-bottom: .15em; overflow-wrap: anywhere; }
figure.eleve svg { display: block; width: 240px; height: auto; }
dl.chiffres { margin: 0; font-size: .8125em; }
dl.chiffres div { margin: 0 0 .25em; }
dl.chiffres dt, dl.chiffres dd { display: inline; margin: 0; }
dl.chiffres dt { font-weight: normal; }
dl.chiffres dd { font-weight: bold; }
@media (max-width: 30em) {
  body { font-size: 15px; }
  main { margin: .8em auto; padding: 0 .6em; }
  th, td { padding: .2em .3em; }
  .eleves { grid-template-columns: 1fr; }
}
@page { size: A4 portrait; margin: 14mm 12mm; }
@media print {
  body { font-size: 10pt; }
  main { margin: 0; padding: 0; max-width: none; }
  h2 { break-after: avoid; }
  .eleves { grid-template-columns: repeat(2, 1fr); }
  figure.eleve { break-inside: avoid; }
  table { break-inside: auto; }
  tr { break-inside: avoid; }
  thead { display: table-header-group; }
  thead th { background: none; }
}
)";

// ----- The panels' scales --------------------------------------------------------------------

constexpr double kPanelWidth = 240, kPanelHeight = 132;
// The plotting area, in units of the viewBox, where y grows downwards: kPlotTop is where the
// highest error goes and kPlotBottom is zero. The left margin holds the errors' labels, and the
// space under kPlotBottom the dates.
constexpr double kPlotLeft = 28, kPlotRight = 232, kPlotTop = 8, kPlotBottom = 108;
// The label widths in dateTicks are estimates for this size; a larger font needs wider ones.
constexpr double kTickFont = 12;

// The errors' scale: from 0 to a top of 1, 2 or 5 times a power of ten
// times the steps, three steps at most, so that the labels stay apart.
struct ErrorScale {
  double top = 1, step = 1;
};
// The top is the first multiple of the step at or above the highest value. For 7.2, a step of 1
// would need 8 steps and a step of 2 would need 4, so 5 is taken, with 2 steps and a top of 10.
ErrorScale errorScale(double highest) {
  constexpr double kSteps[] = {1, 2, 5};
  ErrorScale s;
  // k / 3 is a whole division giving the power of ten, and k % 3 picks the factor: k = 1, 2, 3, 4
  // gives 2, 5, 10, 20. The step of 1 is the starting value.
  for (int k = 1; std::ceil(highest / s.step) > 3; ++k) s.step = std::pow(10.0, k / 3) * kSteps[k % 3];
  // At least one step, so that a class without any error has a top of 1 and Scales::y does not
  // divide by zero.
  s.top = std::max(1.0, std::ceil(highest / s.step)) * s.step;
  return s;
}

// The time across: the program's first to last sitting, with a margin so
// that the points at both ends stay off the axis; a single day spans a day.
struct TimeScale {
  double from = 0, to = 1;
  // Six units are kept free at each side: from falls at 34 and to at 226. The two must differ,
  // which timeScale sees to.
  double x(std::time_t t) const {
    return kPlotLeft + 6 + (kPlotRight - kPlotLeft - 12) * (static_cast<double>(t) - from) / (to - from);
  }
};
TimeScale timeScale(std::time_t first, std::time_t last) {
  const double span = static_cast<double>(last - first);
  // Three hundredths of the span, or half a day (43200 s) when that is more, which holds up to a
  // span of about 16 days. With one sitting the span is 0 and the range is the 24 hours around it.
  const double margin = std::max(span * 0.03, 43200.0);
  return {static_cast<double>(first) - margin, static_cast<double>(last) + margin};
}

constexpr std::string_view kShortMonths[12] = {"janv.", "févr.", "mars", "avr.", "mai", "juin",
                                               "juil.", "août", "sept.", "oct.", "nov.", "déc."};

// month counts from 0, as in std::tm. mktime also brings a day past the end of its month, or below
// 1, to the right date, which the callers use to step through the calendar. The -1 lets it find
// out whether summer time applies.
std::time_t localTime(int year, int month, int day, int hour) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month;  // mktime carries a month past December into the next year
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

struct Tick {
  std::time_t at;
  std::string label;
};

// The date ticks for the range: days, weeks (Mondays), months, quarters or
// years, the finest that leaves room for each label (labels of a given width
// in a panel's width).
std::vector<Tick> dateTicks(const TimeScale& scale) {
  // Tries the steps from the finest to the coarsest and returns the first whose ticks fit. For one
  // sitting at 10:00, the range runs from 22:00 the day before to 22:00: the first noon lies
  // before it, the second is kept, and the third ends the search with a single tick.
  const auto from = static_cast<std::time_t>(scale.from), to = static_cast<std::time_t>(scale.to);
  std::tm start{};
  localtime_r(&from, &start);
  std::tm end{};
  localtime_r(&to, &end);
  // Within a school year the months alone are clear; past a year they take the year.
  const bool years = scale.to - scale.from > 400 * 86400.0;
  const double room = kPlotRight - kPlotLeft;
  struct Step {
    int days, months;
    double labelWidth;
  };
  // Day steps are put at noon, the middle of the day; month steps on the 1st.
  const double month = years ? 62 : 46;
  // In order from fine to coarse, since the first that fits wins. Exactly one of days and months
  // is not zero in each row.
  const Step steps[] = {{1, 0, 44},     {2, 0, 44},     {7, 0, 44},     {14, 0, 44},   {0, 1, month},
                        {0, 2, month}, {0, 3, month}, {0, 6, month}, {0, 12, 44}};
  std::vector<Tick> ticks;
  for (const Step& step : steps) {
    ticks.clear();
    // The width is 204, so labels of 44 or 46 leave room for 4, and month labels with a year, at
    // 62, for 3.
    const std::size_t most = static_cast<std::size_t>(room / step.labelWidth);
    if (step.days > 0) {
      // From the first day (weeks: its Monday), day by day.
      int offset = 0;
      // tm_wday counts from Sunday; (wday + 6) % 7 counts from Monday. A Wednesday is 3, which
      // gives 2: start two days earlier.
      if (step.days >= 7) offset = -((start.tm_wday + 6) % 7);
      // Stops at one tick too many, which is enough to reject the step without listing years of
      // days.
      for (int d = offset; ticks.size() <= most; d += step.days) {
        // Counted on the calendar and not by adding 86400 seconds, so that noon stays noon when
        // the clocks change.
        const std::time_t t = localTime(start.tm_year + 1900, start.tm_mon, start.tm_mday + d, 12);
        if (t > to) break;
        if (t < from) continue;
        std::tm tm{};
        localtime_r(&t, &tm);
        const std::string day = (tm.tm_mday < 10 ? "0" : "") + std::to_string(tm.tm_mday);
        // tm_mon counts from 0: September is 8 and is written "09", October is 9 and becomes "10".
        const std::string month = (tm.tm_mon < 9 ? "0" : "") + std::to_string(tm.tm_mon + 1);
        ticks.push_back({t, day + "/" + month});
      }
    } else {
      for (int m = 0; ticks.size() <= most; ++m) {
        const int month = start.tm_mon + 1 + m;  // the first 1st after the start
        const std::time_t t = localTime(start.tm_year + 1900, month, 1, 0);
        if (t > to) break;
        std::tm tm{};
        localtime_r(&t, &tm);
        // Keeps the ticks on fixed months wherever the range starts: a step of 3 keeps January,
        // April, July and October, and a step of 12 keeps January alone.
        if (tm.tm_mon % step.months != 0) continue;
        std::string label = step.months == 12 ? std::to_string(tm.tm_year + 1900) : std::string(kShortMonths[tm.tm_mon]);
        if (years && step.months < 12) label += " " + std::to_string((tm.tm_year + 1900) % 100);
        ticks.push_back({t, label});
      }
    }
    // A step without any tick is passed over too, as for months when the range contains no 1st.
    if (ticks.size() <= most && !ticks.empty()) return ticks;
  }
  // No step suited: the yearly ticks are returned as they stand, perhaps none, at most five.
  return ticks;
}

// ----- One pupil's panel --------------------------------------------------------------------

// The class's median of the errors per finished exercise, sitting by sitting:
// a day of the class, whose results may be in several files (a table holds
// eight pupils), at the day's first file.
std::vector<std::pair<std::time_t, double>> classMedian(const ProgramResults& p) {
  // Keyed by the ISO date, whose text order is the order of time, so the median's points come out
  // from left to right as the polyline needs.
  std::map<std::string, std::pair<std::time_t, std::vector<double>>> byDay;
  for (const PupilResults& pupil : p.pupils) {
    for (const Sitting& s : pupil.sittings) {
      const auto v = s.perFinished();
      // A sitting without a finished exercise has no average. A day made only of such sittings
      // gets no entry, so the lists below are never empty.
      if (!v) continue;
      auto [it, added] = byDay.try_emplace(isoDate(s.time), s.time, std::vector<double>());
      // The files may come in any order, so the earliest time is kept as they pass.
      it->second.first = std::min(it->second.first, s.time);
      it->second.second.push_back(*v);
    }
  }
  std::vector<std::pair<std::time_t, double>> out;
  for (auto& [day, sitting] : byDay) {
    auto& values = sitting.second;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // With an odd count the middle value, otherwise the mean of the two middle ones: 1, 2, 4 gives
    // 2, and 1, 2, 4, 6 gives 3. A pupil with two sittings on one day counts for two values.
    out.emplace_back(sitting.first, n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
  }
  return out;
}

// Computed once per program and shared by its panels: this is what makes one pupil's chart
// comparable with another's.
struct Scales {
  ErrorScale errors;
  TimeScale time;
  std::vector<Tick> ticks;
  std::vector<std::pair<std::time_t, double>> median;
  // Turned over because y grows downwards: 0 is at 108 and the top at 8, so with a top of 10, 5
  // errors are at 58.
  double y(double v) const { return kPlotBottom - (kPlotBottom - kPlotTop) * v / errors.top; }
};

// The attributes are written as they are, so they must already be valid markup.
std::string polyline(const std::vector<std::pair<double, double>>& points, std::string_view attributes) {
  std::string out = "<polyline points=\"";
  for (std::size_t i = 0; i < points.size(); ++i) {
    out += (i ? " " : "") + number(points[i].first) + "," + number(points[i].second);
  }
  return out + "\" " + std::string(attributes) + "/>\n";
}

// SVG paints in the order of the text: the grid first, then the median, then the pupil's line and
// dots, so that nothing of the pupil's is hidden.
std::string panel(const PupilResults& pupil, const Scales& s) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + number(kPanelWidth) + " " +
                    number(kPanelHeight) + "\" width=\"" + number(kPanelWidth) + "\" height=\"" +
                    number(kPanelHeight) + "\" role=\"img\" aria-label=\"" +
                    html(pupil.name + " : erreurs par exercice fini, séance par séance") + "\" font-size=\"" +
                    number(kTickFont) + "\">\n";
  // The grid and the errors' scale.
  for (double v = 0; v <= s.errors.top + s.errors.step / 2; v += s.errors.step) {
    // The half step added to the loop's limit keeps the top line even if the additions came out
    // slightly above it.
    const std::string y = number(s.y(v));
    out += "<line x1=\"" + number(kPlotLeft) + "\" y1=\"" + y + "\" x2=\"" + number(kPlotRight) + "\" y2=\"" + y +
           "\" stroke=\"" + (v == 0 ? "#000" : "#ddd") + "\" stroke-width=\"1\"/>\n";
    // y is the baseline of the text: 4 units lower centres the figure on its line. The steps are
    // whole numbers from 1 up, so the cast to long drops nothing.
    out += "<text x=\"" + number(kPlotLeft - 5) + "\" y=\"" + number(s.y(v) + 4) + "\" text-anchor=\"end\">" +
           std::to_string(static_cast<long>(v)) + "</text>\n";
  }
  // The date ticks.
  for (const Tick& t : s.ticks) {
    const std::string x = number(s.time.x(t.at));
    out += "<line x1=\"" + x + "\" y1=\"" + number(kPlotBottom) + "\" x2=\"" + x + "\" y2=\"" +
           number(kPlotBottom + 4) + "\" stroke=\"#000\" stroke-width=\"1\"/>\n";
    out += "<text x=\"" + x + "\" y=\"" + number(kPlotBottom + 17) + "\" text-anchor=\"middle\">" + escaped(t.label) +
           "</text>\n";
  }
  // The class's median, faint, under the pupil's line.
  std::vector<std::pair<double, double>> median;
  for (const auto& [t, v] : s.median) median.emplace_back(s.time.x(t), s.y(v));
  // A line needs two points: with a single day of results the median is not drawn at all, while
  // the pupil still gets a dot.
  if (median.size() > 1) {
    out += polyline(median, "class=\"mediane\" fill=\"none\" stroke=\"#b8b8b8\" stroke-width=\"3\" "
                            "stroke-linejoin=\"round\"");
  }
  // The pupil's sittings with a finished exercise, as a line with a dot at each.
  std::vector<std::pair<double, double>> points;
  for (const Sitting& sitting : pupil.sittings) {
    // A sitting with nothing finished leaves no dot, and the line joins its neighbours directly;
    // it still counts in the figures beside the chart.
    if (const auto v = sitting.perFinished()) points.emplace_back(s.time.x(sitting.time), s.y(*v));
  }
  if (points.size() > 1) {
    out += polyline(points, "class=\"eleve\" fill=\"none\" stroke=\"#000\" stroke-width=\"1.5\" stroke-linejoin=\"round\"");
  }
  out += "<g class=\"seances\" fill=\"#000\">\n";
  for (const auto& [x, y] : points) out += "<circle cx=\"" + number(x) + "\" cy=\"" + number(y) + "\" r=\"2.4\"/>\n";
  out += "</g>\n</svg>\n";
  return out;
}

std::string figures(const PupilResults& pupil, const std::string& trend) {
  // The " :" is added before html so that typeset makes its space unbreakable.
  const auto line = [](std::string_view label, const std::string& value) {
    return "<div><dt>" + html(std::string(label) + " :") + "</dt> <dd>" + html(value) + "</dd></div>\n";
  };
  return "<dl class=\"chiffres\">\n" + line("Séances", std::to_string(pupil.sittings.size())) +
         line("Exercices finis", std::to_string(pupil.finished())) +
         line("Non finis", std::to_string(pupil.unfinished())) +
         line("Erreurs par exercice fini", perFinishedText(pupil)) + line("Évolution", trend) + "</dl>\n";
}

std::string summaryTable(const ProgramResults& p) {
  std::string out = "<table class=\"bilan\">\n<caption>" + html(p.name + " : bilan par élève") + "</caption>\n";
  out += "<thead><tr><th scope=\"col\">Élève</th><th scope=\"col\">Séances</th><th scope=\"col\">Finis</th>"
         "<th scope=\"col\">Non finis</th><th scope=\"col\">Erreurs par exercice fini</th>"
         "<th scope=\"col\">Évolution</th></tr></thead>\n<tbody>\n";
  // trendOf is told whether the dates are lost, since a trend compares earlier sittings with later
  // ones and means nothing without them.
  for (const PupilResults& pupil : p.pupils) {
    // Names are escaped but not typeset, so they show exactly as they were read.
    out += "<tr><th scope=\"row\">" + escaped(pupil.name) + "</th><td class=\"nombre\">" +
           std::to_string(pupil.sittings.size()) + "</td><td class=\"nombre\">" + std::to_string(pupil.finished()) +
           "</td><td class=\"nombre\">" + std::to_string(pupil.unfinished()) + "</td><td class=\"nombre\">" +
           perFinishedText(pupil) + "</td><td>" + html(trendText(trendOf(pupil, p.datesLost.has_value()))) +
           "</td></tr>\n";
  }
  return out + "</tbody>\n</table>\n";
}

std::string programSection(const ProgramResults& p, int index) {
  std::string out = "<section class=\"programme\" id=\"programme-" + std::to_string(index) + "\">\n<h2>" +
                    escaped(p.name) + "</h2>\n";
  // Leaves before p.first and p.last are used: a program without files has no dates to show.
  if (p.files == 0) return out + "<p>Aucun résultat.</p>\n</section>\n";
  std::string line = std::to_string(p.files) + (p.files == 1 ? " séance," : " séances,") +
                     dateRange(p.first, p.last, shortDate) + " ; " + std::to_string(p.pupils.size()) +
                     (p.pupils.size() == 1 ? " élève" : " élèves");
  if (p.folders.size() > 1) {
    std::string names;
    for (const std::string& f : p.folders) names += (names.empty() ? "" : " et ") + f;
    line += " (dossiers " + names + " lus ensemble)";
  }
  out += "<p>" + html(line + ".") + "</p>\n" + summaryTable(p);
  // Leaves before any scale is computed: without true dates only the table is shown, and the
  // reason follows it.
  if (p.datesLost) {
    return out + "<p class=\"note\">" +
           html("Pas de graphique : les dates des fichiers semblent perdues (" + *p.datesLost + ").") +
           "</p>\n</section>\n";
  }
  // Taken over the whole program, so that no pupil's point can pass the top of the shared scale;
  // the median, never above the highest value, fits too.
  double highest = 0;
  for (const PupilResults& pupil : p.pupils) {
    for (const Sitting& s : pupil.sittings) highest = std::max(highest, s.perFinished().value_or(0));
  }
  Scales scales{errorScale(highest), timeScale(p.first, p.last), {}, classMedian(p)};
  // Set after the rest because the ticks are chosen from the time scale just built.
  scales.ticks = dateTicks(scales.time);
  out += "<p class=\"note\">" +
         html("Ci-dessous, un graphique par élève, tous à la même échelle : les erreurs par exercice fini à chaque "
              "séance (points noirs), et en gris clair la médiane de la classe à chaque séance. Les chiffres de "
              "l'élève sont à côté de son graphique.") +
         "</p>\n<div class=\"eleves\">\n";
  for (const PupilResults& pupil : p.pupils) {
    // false is right here: a program whose dates are lost has already returned above.
    out += "<figure class=\"eleve\">\n<figcaption>" + escaped(pupil.name) + "</figcaption>\n" + panel(pupil, scales) +
           figures(pupil, trendText(trendOf(pupil, false))) + "</figure>\n";
  }
  return out + "</div>\n</section>\n";
}

}  // namespace

// Builds the whole page in memory and returns it; writing it is left to the caller. The alerts
// about lost dates come first, then how to read the figures, then the files left out, and last one
// section per program.
std::string classPage(const ClassResults& results, const std::optional<std::string>& title) {
  const bool empty = results.empty();
  const std::string heading = title ? *title : "Bilan de la classe « " + results.name + " »";
  // The dates are asked for only when there are results to take them from.
  const std::string range = empty ? std::string() : dateRange(results.first(), results.last(), longDate);
  // What suits both parsers: the XHTML namespace, the language given twice, and empty elements
  // closed with "/>". kPageMark goes in without escaping, so it must be markup already.
  std::string out = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"fr\" xml:lang=\"fr\">\n<head>\n"
                    "<meta charset=\"utf-8\"/>\n"
                    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n" +
                    std::string(kPageMark) + "\n";
  out += "<title>" + html(heading + (empty ? "" : "," + range)) + "</title>\n";
  out += "<style>" + std::string(kStyle) + "</style>\n</head>\n<body>\n<main>\n";
  out += "<h1>" + html(heading);
  // The range opens with a separator, wanted after the comma of the title but not at the start of
  // this line of its own; substr(1) drops it.
  if (!empty) out += "<span class=\"periode\">" + html(range.substr(1)) + "</span>";
  out += "</h1>\n";
  // Collected first, so that the box is written only when there is something to put in it.
  std::string alerts;
  for (const ProgramResults& p : results.programs) {
    if (p.datesLost) {
      alerts += "<p>" + html("Attention : " + p.name + " : les dates des fichiers semblent perdues : " + *p.datesLost +
                             ". Une copie ne les a sans doute pas gardées : pas d'évolution ni de graphique pour ce "
                             "programme.") +
                "</p>\n";
    }
  }
  if (!alerts.empty()) out += "<div class=\"alerte\" role=\"alert\">\n" + alerts + "</div>\n";
  if (empty) {
    out += "<p class=\"vide\">" + html("Aucun résultat : ce dossier ne contient aucun résultat d'élève.") + "</p>\n";
  } else {
    // The number of sittings follows kTrendSittings, but the two halves and the gap of 0,5 are
    // fixed text: whoever changes how the trend is found must change this sentence too.
    std::string note = "Un fichier de résultats est une séance, datée du jour où il a été enregistré. Erreurs : en "
                       "moyenne par exercice fini ; les exercices non finis sont comptés à part. Évolution : à partir "
                       "de " + std::to_string(kTrendSittings) +
                       " séances avec un exercice fini, les erreurs par exercice fini de la seconde moitié des "
                       "séances comparées à celles de la première moitié ; un écart de moins de 0,5 : « pas de "
                       "changement net ».";
    if (const int repeated = results.repeatedRows()) {
      note += " " + std::to_string(repeated) +
              (repeated == 1 ? " ligne d'élève déjà comptée dans un fichier plus ancien n'a pas été recomptée."
                             : " lignes d'élèves déjà comptées dans un fichier plus ancien n'ont pas été recomptées.");
    }
    out += "<p class=\"note\">" + html(note) + "</p>\n";
  }
  // Outside the test for an empty page on purpose: when no result was found, this list may be what
  // explains it.
  if (!results.skipped.empty()) {
    out += "<p class=\"note\">" + html("Fichiers laissés de côté :") + "</p>\n<ul class=\"note\">\n";
    for (const SkippedFile& f : results.skipped) out += "<li>" + html(f.relative + " : " + f.why) + "</li>\n";
    out += "</ul>\n";
  }
  if (!empty) {
    // Counted from 1 and raised before each call, so the sections' ids are "programme-1",
    // "programme-2" and so on, each used once.
    int index = 0;
    for (const ProgramResults& p : results.programs) out += programSection(p, ++index);
  }
  return out + "</main>\n</body>\n</html>\n";
}

}  // namespace exo::tool
