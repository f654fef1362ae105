#!/usr/bin/python3
"""A class in a real browser: exo-classe on the loopback, Debian's Chromium
driven by chromium-driver through Selenium. A pupil opens the start page with
the code, starts exo-objet, types a first name with accents and makes moves;
the test reads #ecran, checks the menu tone, Esc as the abort key, F5 that
does not reload, a connection cut by the server that comes back to the same
seat, a wrong code that gets 403, a window closed mid-turn that leaves the
pupil's work, a seat's process that fails alone (the page offers to start
again), the server stopped, which saves every seat, and a seat over HTTPS
and WSS. A key is sent only when the seat waits for one: the page
counts the seat's waits (data-attentes) and each key waits for the next.

    browser_test.py BUILD/bin/exo-classe
Exit status 77 (skipped) without Chromium, its driver or Selenium."""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.error
import urllib.request

try:
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    sys.exit(77)

SERVER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
CODE = "K7PMQX"
TIMEOUT = 60  # seconds a step may take on a busy machine


def free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class ClassInTheBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not (SERVER and shutil.which("chromium") and shutil.which("chromedriver")):
            raise unittest.SkipTest("chromium, chromium-driver or the server missing")
        cls.folder = tempfile.mkdtemp(prefix="exo-classe-")
        cls.port = free_port()
        env = dict(os.environ, EXO_CODE_CLASSE=CODE, EXO_SON="oui")
        env.pop("EXO_TEACHER_WORD", None)
        cls.log = open(os.path.join(cls.folder, "serveur.log"), "w+")
        cls.server = subprocess.Popen([SERVER, "--port", str(cls.port), "--reprise", "5", cls.folder],
                                      env=env, stderr=cls.log, stdin=subprocess.DEVNULL)
        cls.base = "http://127.0.0.1:%d" % cls.port
        deadline = time.time() + TIMEOUT
        while True:
            try:
                urllib.request.urlopen(cls.base + "/?code=" + CODE, timeout=5).read()
                break
            except (urllib.error.URLError, ConnectionError):
                if time.time() > deadline or cls.server.poll() is not None:
                    raise
                time.sleep(0.1)
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        options.add_argument("--headless=new")
        options.add_argument("--window-size=1000,700")
        options.add_argument("--autoplay-policy=no-user-gesture-required")
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox does not run as root
        cls.driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        cls.driver.set_page_load_timeout(TIMEOUT)

    @classmethod
    def tearDownClass(cls):
        if hasattr(cls, "driver"):
            cls.driver.quit()
        if hasattr(cls, "server"):
            if cls.server.poll() is None:
                cls.server.send_signal(signal.SIGTERM)
                cls.server.wait(TIMEOUT)
            cls.log.seek(0)
            cls.server_log = cls.log.read()
            cls.log.close()
        if hasattr(cls, "folder"):
            shutil.rmtree(cls.folder, ignore_errors=True)

    # ----- The seat, as a pupil sees it -----
    def body(self):
        return self.driver.find_element(By.TAG_NAME, "body")

    def waits(self):
        return int(self.body().get_attribute("data-attentes") or 0)

    def until(self, condition, what):
        WebDriverWait(self.driver, TIMEOUT, poll_frequency=0.05).until(lambda d: condition(), what)

    def screen(self):
        rows = self.driver.find_elements(By.CSS_SELECTOR, "#ecran > div")
        return [r.get_attribute("textContent") for r in rows]

    def screen_has(self, text):
        return any(text in row for row in self.screen())

    def open_seat(self, program="exo-objet"):
        self.driver.get(self.base + "/?code=" + CODE)
        self.driver.execute_script("sessionStorage.clear()")  # a new seat, not the last test's
        self.driver.find_element(By.LINK_TEXT, program).click()
        self.until(lambda: self.waits() >= 1, "the seat's first wait for a key")

    def press(self, *keys):
        """Each key when the seat waits for one, then until it waits again."""
        for key in keys:
            before = self.waits()
            self.driver.find_element(By.ID, "saisie").send_keys(key)
            self.until(lambda: self.waits() > before, "the seat to wait again after %r" % key)

    def files(self, folder="objet"):
        return sorted(os.listdir(os.path.join(self.folder, folder)))

    # ----- The tests, in one class: one server and one browser for all -----
    def test_1_a_pupils_turn(self):
        self.open_seat()
        rows = self.screen()
        self.assertEqual(len(rows), 25)
        self.assertTrue(all(len(r) == 80 for r in rows), [len(r) for r in rows])
        self.assertTrue(self.screen_has("Veuillez écrire votre prénom :"), "\n".join(rows))
        self.press(*"Léïa")
        self.assertTrue(self.screen_has("Léïa"), "\n".join(self.screen()))
        self.press(Keys.ENTER)
        self.assertTrue(self.screen_has("Explications"), "\n".join(self.screen()))
        self.press(Keys.ARROW_RIGHT)
        tones = self.driver.execute_script("return window.exoSons")
        self.assertIn({"frequence": 198, "duree": 500}, tones)
        # F5 is a key of the program, not a reload.
        self.driver.execute_script("window.exoMarque = 42")
        self.press(Keys.F5)
        self.assertEqual(self.driver.execute_script("return window.exoMarque"), 42)
        # Esc is the abort key: from the pupil's menu back to the first-name prompt.
        self.press(Keys.ESCAPE)
        self.assertTrue(self.screen_has("Veuillez écrire votre prénom :"), "\n".join(self.screen()))

    def test_2_a_connection_cut_by_the_server_comes_back_to_the_same_seat(self):
        self.open_seat()
        self.press(*"Zoé")
        seats = self.server_log_text().count("ouverte pour")
        before = self.waits()
        self.server.send_signal(signal.SIGUSR1)  # every page's connection cut
        self.until(lambda: "reprise par" in self.server_log_text(), "the seat taken back")
        self.until(lambda: self.waits() >= before and self.screen_has("Zoé"), "the screen drawn again")
        self.assertEqual(self.server_log_text().count("ouverte pour"), seats, "no new seat")
        self.press(Keys.BACKSPACE)
        self.assertTrue(self.screen_has("Zo "), "\n".join(self.screen()))

    def test_3_closing_the_window_mid_turn_leaves_the_work(self):
        self.open_seat()
        self.press(*"Marc", Keys.ENTER, Keys.ARROW_RIGHT, Keys.ENTER)  # Exercices
        self.press(Keys.ENTER)  # exercise 1
        self.press(Keys.ARROW_RIGHT)
        self.driver.switch_to.new_window("tab")
        seat = self.driver.window_handles[0]
        self.driver.switch_to.window(seat)
        self.driver.close()
        self.driver.switch_to.window(self.driver.window_handles[0])
        self.until(lambda: "Marc.trv" in self.files(), "the work saved")
        self.until(lambda: "Marc.trv" in self.server_log_text(), "the file named in the log")

    def test_4_a_wrong_code_gets_403_and_no_seat(self):
        for target in ["/?code=FAUX12", "/exo-objet", "/exo-objet?code=" + CODE[:-1]]:
            with self.assertRaises(urllib.error.HTTPError) as refused:
                urllib.request.urlopen(self.base + target, timeout=TIMEOUT)
            self.assertEqual(refused.exception.code, 403, target)
        self.assertIn("code d'accès faux", self.server_log_text())

    def test_5_a_crashed_seat_ends_alone_and_the_page_offers_to_start_again(self):
        self.open_seat()
        self.press(*"Ana")
        seat = self.seat_processes()[-1]
        os.kill(seat, signal.SIGKILL)
        self.until(lambda: self.body().get_attribute("data-etat") == "terminee", "the page told")
        self.assertIn("Le programme s'est arrêté sur une erreur.", self.driver.find_element(By.ID, "raison").text)
        self.assertIn("signal 9", self.server_log_text())
        self.driver.find_element(By.ID, "recommencer").click()
        self.until(lambda: self.waits() >= 1 and self.screen_has("Veuillez écrire votre prénom :"), "a new seat")

    def test_6_stopping_the_server_saves_every_seat_and_names_the_files(self):
        self.open_seat()
        self.press(*"Paul", Keys.ENTER, Keys.ARROW_RIGHT, Keys.ENTER)  # Exercices
        self.press(Keys.ENTER)  # exercise 1: a turn in progress
        self.server.send_signal(signal.SIGTERM)
        self.assertEqual(self.server.wait(TIMEOUT), 0)
        self.assertIn("Paul.trv", self.files())
        last = self.server_log_text().strip().splitlines()
        self.assertIn("Paul.trv", last[-1], "\n".join(last[-5:]))
        self.until(lambda: self.body().get_attribute("data-etat") == "terminee", "the page told")
        self.assertIn("Le serveur de la classe s'est arrêté.", self.driver.find_element(By.ID, "raison").text)

    def seat_processes(self):
        with open("/proc/%d/task/%d/children" % (self.server.pid, self.server.pid)) as f:
            return [int(p) for p in f.read().split()]

    def server_log_text(self):
        self.log.flush()
        with open(self.log.name) as f:
            return f.read()


class ClassOverHttps(unittest.TestCase):
    """--certificat and --cle: the pages over HTTPS and the seat over WSS (a
    certificate made for the test; skipped without the openssl command)."""

    def test_a_seat_over_https_and_wss(self):
        if not (SERVER and shutil.which("chromium") and shutil.which("chromedriver") and shutil.which("openssl")):
            self.skipTest("chromium, chromium-driver, openssl or the server missing")
        folder = tempfile.mkdtemp(prefix="exo-classe-tls-")
        self.addCleanup(shutil.rmtree, folder, True)
        cert, key = os.path.join(folder, "cert.pem"), os.path.join(folder, "cle.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                        "-days", "1", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True)
        port = free_port()
        log = open(os.path.join(folder, "serveur.log"), "w+")
        self.addCleanup(log.close)
        server = subprocess.Popen([SERVER, "--port", str(port), "--certificat", cert, "--cle", key,
                                   os.path.join(folder, "classe")],
                                  env=dict(os.environ, EXO_CODE_CLASSE=CODE), stderr=log, stdin=subprocess.DEVNULL)
        self.addCleanup(server.wait, TIMEOUT)
        self.addCleanup(server.send_signal, signal.SIGTERM)
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for argument in ["--headless=new", "--ignore-certificate-errors"] + (["--no-sandbox"] if os.geteuid() == 0 else []):
            options.add_argument(argument)
        driver = webdriver.Chrome(service=Service(shutil.which("chromedriver")), options=options)
        self.addCleanup(driver.quit)
        base = "https://127.0.0.1:%d" % port
        deadline = time.time() + TIMEOUT
        while "les élèves ouvrent https://" not in open(log.name).read():
            self.assertLess(time.time(), deadline, "the server's start lines")
            self.assertIsNone(server.poll())
            time.sleep(0.1)
        driver.get(base + "/exo-objet?code=" + CODE)
        body = driver.find_element(By.TAG_NAME, "body")
        WebDriverWait(driver, TIMEOUT).until(lambda d: int(body.get_attribute("data-attentes") or 0) >= 1)
        rows = [r.get_attribute("textContent") for r in driver.find_elements(By.CSS_SELECTOR, "#ecran > div")]
        self.assertTrue(any("Veuillez écrire votre prénom :" in r for r in rows), "\n".join(rows))


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    if result.skipped and not result.failures and not result.errors and result.testsRun == len(result.skipped):
        sys.exit(77)
    sys.exit(0 if result.wasSuccessful() else 1)
