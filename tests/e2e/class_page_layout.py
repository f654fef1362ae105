#!/usr/bin/python3
"""The class report's page as a browser lays it out, for a class of 30 pupils
over a school year of 36 weekly sittings in exo-objet (and 6 pupils over
six sittings of exo-sujet): headless Chromium through chromedriver draws it at 1280 px and on
a phone of 390 px, where no two boxes of text overlap, no text is smaller
than 12 px, nothing scrolls sideways, each pupil's figures stand beside the
pupil's chart and the charts below the note that says so; printed on A4, the
first page is more than half full, no chart is cut by a page and the table's
heading comes again on the page where the table goes on.

    class_page_layout.py --tool build/bin/exo-fichiers --work DOSSIER [--images doc/images]

With --images, the screenshots of the page at both widths are written there
for the teachers' guide (bilan.png, bilan-telephone.png). Exits 77 (skipped)
when Chromium, chromedriver, Selenium or pdftotext is missing.
"""

import argparse
import base64
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import time

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
except ImportError:
    print("python3-selenium is missing (tools/setup test installs it): skipped")
    sys.exit(77)

SKIPPED = 77
NAMES = ["Adam", "Alice", "Anaïs", "Arthur", "Camille", "Chloé", "Clément", "Emma", "Ethan", "Gabriel",
         "Hugo", "Inès", "Jade", "Jean-Christophe", "Jules", "Léa", "Léo", "Louise", "Lucas", "Malik",
         "Manon", "Marie-Éléonore", "Nathan", "Noah", "Paul", "Rose", "Sacha", "Théo", "Yasmine", "Zoé"]


def row(name, slots):
    """One row of a results file: the first name (CP437), four slots of an
    exercise (0 to 3, 50 unused), a finished flag and errors."""
    field = name.encode("cp437")[:16].ljust(17, b"\0")
    exercises = bytes(s[0] - 1 for s in slots) + bytes([50] * (4 - len(slots)))
    finished = bytes(1 if s[1] else 0 for s in slots) + bytes(4 - len(slots))
    errors = b"".join(struct.pack("<H", s[2]) for s in slots) + bytes(2 * (4 - len(slots)))
    return field + exercises + finished + errors


def results(path, rows, when):
    empty = b"\0" * 17 + bytes([50] * 4) + bytes(12)
    data = b"".join(row(n, s) for n, s in rows) + empty * (8 - len(rows)) + bytes(8)
    assert len(data) == 272
    with open(path, "wb") as f:
        f.write(data)
    os.utime(path, (when, when))


def make_class(root):
    """exo-objet: 36 Mondays from 2 September 2024, each sitting four files of
    eight pupils at most (the table is full at eight); exo-sujet: 6 pupils,
    a Thursday every seven weeks."""
    rng = random.Random(23)
    cls = os.path.join(root, "CM1-B")
    for folder in ("objet", "phrase", "pronom", "sujet"):
        os.makedirs(os.path.join(cls, folder), exist_ok=True)
    monday = time.mktime((2024, 9, 2, 10, 0, 0, 0, 0, -1))
    level = {name: rng.uniform(1, 6) for name in NAMES}
    for week in range(36):
        day = monday + week * 7 * 86400
        present = [n for n in NAMES if rng.random() > 0.08]
        for part in range(0, len(present), 8):
            rows = []
            for name in present[part:part + 8]:
                slots = []
                for _ in range(rng.choice((1, 1, 2))):
                    errors = max(0, round(rng.gauss(level[name] * (1 - week / 60), 1.2)))
                    slots.append((rng.randint(1, 4), rng.random() > 0.07, errors))
                rows.append((name, slots))
            results(os.path.join(cls, "objet", "L%02d-%d.res" % (week, part // 8)), rows, day + part * 120)
    thursday = monday + 3 * 86400
    for week in range(6):
        rows = [(n, [(week % 4 + 1, True, rng.randint(0, 5))]) for n in NAMES[:6]]
        results(os.path.join(cls, "sujet", "JEUDI%d.res" % week), rows, thursday + week * 49 * 86400)
    return cls


# The boxes of the page's texts: each line of an HTML text and each SVG text,
# with its font size as drawn (an SVG text scaled with its drawing).
BOXES = """
const boxes = [];
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
let node, id = 0;
while ((node = walker.nextNode())) {
  if (!node.textContent.trim()) continue;
  const el = node.parentElement;
  let rects, font = parseFloat(getComputedStyle(el).fontSize);
  if (el instanceof SVGElement) {
    rects = [el.getBoundingClientRect()];
    font *= el.getScreenCTM().a;
  } else {
    const range = document.createRange();
    range.selectNodeContents(node);
    rects = Array.from(range.getClientRects());
  }
  for (const r of rects) {
    if (r.width > 0 && r.height > 0)
      boxes.push({id: id, text: node.textContent.trim().slice(0, 40), font: font,
                  left: r.left + scrollX, top: r.top + scrollY, right: r.right + scrollX, bottom: r.bottom + scrollY});
  }
  id++;
}
const overlaps = [];
for (let i = 0; i < boxes.length; i++) {
  for (let j = i + 1; j < boxes.length; j++) {
    const a = boxes[i], b = boxes[j];
    if (a.id === b.id) continue;
    const x = Math.min(a.right, b.right) - Math.max(a.left, b.left);
    const y = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
    if (x > 1 && y > 1) overlaps.push([a.text, b.text, Math.round(a.left), Math.round(a.top)]);
  }
}
const small = boxes.filter(b => b.font < 11.99).map(b => [b.text, b.font]);
const figures = Array.from(document.querySelectorAll('figure.eleve')).map(f => {
  const s = f.querySelector('svg').getBoundingClientRect(), d = f.querySelector('dl').getBoundingClientRect();
  return {name: f.querySelector('figcaption').textContent, besides: d.left >= s.right - 1 && d.top < s.bottom};
});
const notes = Array.from(document.querySelectorAll('div.eleves')).map(div => {
  const note = div.previousElementSibling;
  return {says: note.textContent.slice(0, 40), below: div.getBoundingClientRect().top >= note.getBoundingClientRect().bottom};
});
return {boxes: boxes.length, overlaps: overlaps.slice(0, 20), overlapCount: overlaps.length, small: small.slice(0, 20),
        scrollWidth: document.documentElement.scrollWidth, width: innerWidth, figures: figures, notes: notes,
        main: document.querySelectorAll('main').length};
"""


class Checks:
    def __init__(self):
        self.failures = []

    def expect(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAILED: " + what, flush=True)


def check_layout(driver, width, checks):
    layout = driver.execute_script(BOXES)
    where = "%d px: " % width
    checks.expect(layout["main"] == 1, where + "one main landmark")
    checks.expect(layout["boxes"] > 800, where + "the texts are there (%d boxes)" % layout["boxes"])
    checks.expect(layout["overlapCount"] == 0, where + "%d overlapping texts: %r" % (layout["overlapCount"],
                                                                                    layout["overlaps"]))
    checks.expect(not layout["small"], where + "texts smaller than 12 px: %r" % layout["small"])
    checks.expect(layout["scrollWidth"] <= layout["width"],
                  where + "sideways scrolling: %d px wide in %d" % (layout["scrollWidth"], layout["width"]))
    checks.expect(len(layout["figures"]) == 36, where + "a chart per pupil: %d" % len(layout["figures"]))
    apart = [f["name"] for f in layout["figures"] if not f["besides"]]
    checks.expect(not apart, where + "figures not beside the chart (the notes say « à côté »): %r" % apart)
    for note in layout["notes"]:
        checks.expect(note["says"].startswith("Ci-dessous") and note["below"],
                      where + "the charts are not below the note that says so: %r" % note)


def screenshot(driver, path):
    driver.execute_script(
        "const d = document.querySelector('div.eleves'); window.scrollTo(0, d.getBoundingClientRect().top + scrollY - 90);")
    driver.save_screenshot(path)


def check_print(driver, work, checks):
    pdf = os.path.join(work, "bilan.pdf")
    printed = driver.execute_cdp_cmd("Page.printToPDF", {"preferCSSPageSize": True, "printBackground": False})
    with open(pdf, "wb") as f:
        f.write(base64.b64decode(printed["data"]))
    info = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+)", info)
    checks.expect(abs(float(size.group(1)) - 595) < 3 and abs(float(size.group(2)) - 842) < 3, "A4 pages: " + size.group(0))
    texts = [subprocess.run(["pdftotext", "-layout", "-f", str(p), "-l", str(p), pdf, "-"], capture_output=True,
                            text=True, check=True).stdout for p in range(1, pages + 1)]
    # The first page is more than half full.
    bbox = subprocess.run(["pdftotext", "-bbox", "-f", "1", "-l", "1", pdf, "-"], capture_output=True, text=True,
                          check=True).stdout
    height = float(re.search(r'<page width="[\d.]+" height="([\d.]+)"', bbox).group(1))
    lowest = max(float(y) for y in re.findall(r'yMax="([\d.]+)"', bbox))
    checks.expect(lowest > height / 2, "the first page is half empty: its text ends at %.0f of %.0f" % (lowest, height))
    # No chart is cut: on each page, as many figures' first lines as last
    # lines (the notes' own « Évolution : » apart) and as many charts'
    # January ticks.
    panels = 0
    for number, text in enumerate(texts, 1):
        first = len(re.findall(r"Séances\s*:", text))
        last = len(re.findall(r"Évolution\s*:", text)) - len(re.findall(r"Évolution\s*:\s*à partir", text))
        january = len(re.findall(r"janv\.", text))
        if first or last or january:
            checks.expect(first == last == january,
                          "page %d cuts a chart: %d first lines, %d last lines, %d January ticks" %
                          (number, first, last, january))
        panels += first
    checks.expect(panels == 36, "the printed charts: %d" % panels)
    # The table of exo-objet goes on to the next page with its heading.
    rows = [sum(1 for name in NAMES if re.search(r"^\s*%s\s+\d" % re.escape(name), text, re.M)) for text in texts]
    for number, count in enumerate(rows, 1):
        if count and number > 1:
            checks.expect(re.search(r"^\s*Élève\s+Séances", texts[number - 1], re.M) is not None,
                          "page %d holds table rows without the table's heading" % number)
    print("printed: %d pages, rows of the table per page %r" % (pages, rows[:4]), flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tool", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--images")
    args = parser.parse_args()
    for program in ("chromium", "chromedriver", "pdftotext", "pdfinfo"):
        if not shutil.which(program):
            print("%s is missing (tools/setup test installs it): skipped" % program)
            return SKIPPED
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    cls = make_class(args.work)
    page = os.path.join(args.work, "bilan.html")
    run = subprocess.run([args.tool, "bilan", cls, "--html", page], capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stderr)
        return 1

    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for option in ("--headless=new", "--disable-gpu", "--hide-scrollbars", "--force-device-scale-factor=1",
                   "--no-first-run", "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + os.path.join(args.work, "chromium"),
                   "--window-size=1280,900"):
        options.add_argument(option)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    checks = Checks()
    try:
        # A computer's window, then a phone (its metrics, with its viewport).
        for width, height, mobile, picture in ((1280, 900, False, "bilan.png"),
                                               (390, 844, True, "bilan-telephone.png")):
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                   {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": mobile})
            driver.get("file://" + page)
            check_layout(driver, width, checks)
            if args.images:
                screenshot(driver, os.path.join(args.images, picture))
        driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
        driver.get("file://" + page)
        check_print(driver, args.work, checks)
    finally:
        driver.quit()
    if checks.failures:
        print("%d checks of the layout failed" % len(checks.failures))
        return 1
    print("the page's layout: every check passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
