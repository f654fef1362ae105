#!/usr/bin/python3
"""The guides' screen pictures draw the same in librsvg and in Chromium.

Each SVG of the folder is drawn by rsvg-convert (librsvg: GNOME's viewers,
many documentation tools) and by headless Chromium, at its own size of
80 x 25 cells of 10 x 20 pixels. The two drawings are compared cell by cell:
fonts are rasterised a little differently, but a character drawn in another
cell (words run together or apart) changes whole cells. A cell whose mean
difference passes the limit is named, with the picture.

    pictures_render.py FOLDER WORK_FOLDER
Exit status 0 when every picture matches, 1 otherwise, 77 when a tool is
missing (the test is then skipped).
"""
import glob
import os
import shutil
import subprocess
import sys

COLUMNS, ROWS, CELL_WIDTH, CELL_HEIGHT = 80, 25, 10, 20
WIDTH, HEIGHT = COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT
# Mean difference of a cell over its pixels and colours (0 to 255). Drawings
# of the same characters differ by less than 8; a character one cell away
# gives more than 30.
LIMIT = 20


def main():
    folder, work = sys.argv[1], sys.argv[2]
    try:
        from PIL import Image, ImageChops
    except ImportError:
        print("python3-pil is not installed: the pictures are not compared")
        return 77
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    rsvg = shutil.which("rsvg-convert")
    if not chromium or not rsvg:
        print("chromium or rsvg-convert (librsvg2-bin) is not installed: the pictures are not compared")
        return 77
    pictures = sorted(glob.glob(os.path.join(folder, "*.svg")))
    if not pictures:
        print("no picture in", folder)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    # Chromium draws every picture in one page, one under the other.
    page = os.path.join(work, "pictures.html")
    with open(page, "w", encoding="utf-8") as out:
        out.write('<!DOCTYPE html><html><body style="margin:0">')
        for picture in pictures:
            out.write('<img src="file://%s" width="%d" height="%d" style="display:block">'
                      % (os.path.abspath(picture), WIDTH, HEIGHT))
        out.write("</body></html>")
    shot = os.path.join(work, "chromium.png")
    subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                    "--force-device-scale-factor=1", "--allow-file-access-from-files",
                    "--user-data-dir=" + os.path.join(work, "profile"),
                    "--window-size=%d,%d" % (WIDTH, HEIGHT * len(pictures)), "--screenshot=" + shot,
                    "file://" + os.path.abspath(page)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    drawn = Image.open(shot).convert("RGB")
    faults = []
    for n, picture in enumerate(pictures):
        name = os.path.basename(picture)
        png = os.path.join(work, name + ".png")
        subprocess.run([rsvg, "-w", str(WIDTH), "-h", str(HEIGHT), "-o", png, picture], check=True)
        librsvg = Image.open(png).convert("RGB")
        chrome = drawn.crop((0, n * HEIGHT, WIDTH, (n + 1) * HEIGHT))
        worst = []
        for row in range(ROWS):
            for column in range(COLUMNS):
                box = (column * CELL_WIDTH, row * CELL_HEIGHT, (column + 1) * CELL_WIDTH, (row + 1) * CELL_HEIGHT)
                difference = ImageChops.difference(librsvg.crop(box), chrome.crop(box))
                mean = sum(sum(pixel) for pixel in difference.getdata()) / (CELL_WIDTH * CELL_HEIGHT * 3)
                if mean > LIMIT:
                    worst.append("row %d, column %d (%.0f)" % (row, column, mean))
        if worst:
            faults.append("%s: %d cells differ: %s%s" % (name, len(worst), ", ".join(worst[:5]),
                                                         "..." if len(worst) > 5 else ""))
    if faults:
        print("The pictures do not draw the same in librsvg and Chromium (drawings in %s):" % work)
        print("\n".join("  " + f for f in faults))
        return 1
    print("%d pictures draw the same in librsvg and Chromium" % len(pictures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
