#!/usr/bin/python3
"""Makes doc/images/place.png, the picture of a seat of exo-classe in the
teacher's guide: the real page in headless Chromium, exo-objet at the
exercise choice after the first name Léa. Run it after a build:
    doc/images/make-place.py [PNG]"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
png = sys.argv[1] if len(sys.argv) > 1 else os.path.join(top, "doc/images/place.png")
work = tempfile.mkdtemp()
server = subprocess.Popen([os.path.join(top, "build/bin/exo-classe"), "--port", "18931", work],
                          env=dict(os.environ, EXO_CODE_CLASSE="K7PMQX"), stderr=subprocess.DEVNULL)
try:
    base = "http://127.0.0.1:18931"
    for _ in range(100):
        try:
            urllib.request.urlopen(base + "/?code=K7PMQX").read()
            break
        except OSError:
            time.sleep(0.1)
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for argument in ["--headless=new", "--window-size=1000,620", "--hide-scrollbars"] + (
            ["--no-sandbox"] if os.geteuid() == 0 else []):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
    driver.get(base + "/exo-objet?code=K7PMQX")
    body = driver.find_element(By.TAG_NAME, "body")
    waits = lambda: int(body.get_attribute("data-attentes") or 0)

    def press(key):
        before = waits()
        driver.find_element(By.ID, "saisie").send_keys(key)
        WebDriverWait(driver, 30).until(lambda d: waits() > before)

    WebDriverWait(driver, 30).until(lambda d: waits() >= 1)
    for key in ["L", "é", "a", Keys.ENTER, Keys.ARROW_RIGHT, Keys.ENTER]:
        press(key)
    time.sleep(0.3)  # the cursor's and the frames' canvas drawn
    driver.save_screenshot(png)
    driver.quit()
finally:
    server.send_signal(signal.SIGTERM)
    server.wait(30)
    shutil.rmtree(work, ignore_errors=True)
print(png)
