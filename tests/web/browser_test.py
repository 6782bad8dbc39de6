#!/usr/bin/python3
"""The web editor in a real browser: Debian's chromium, headless, driven by
chromedriver through Selenium, on a real `quavsongs serve` over a file of
32767 songs. Loads the page, searches, edits and saves a title and finds it
in `quavsongs export`, goes through the conflict flow, checks the chart's
counts against the file, and saves a screenshot of the page.

  browser_test.py QUAVSONGS GENSONGS SCREENSHOT [--bench]

With --bench it prints the page's first draw and one search keystroke, as
measured in the browser, and runs no checks (tools/bench.sh uses it).
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

SONGS = 32767
MARK = 4242
WAIT = 30  # seconds for anything the page does


class Server:
    """`quavsongs serve --port 0` in `directory`, its address read from its first line."""

    def __init__(self, quavsongs, directory, env):
        self.process = subprocess.Popen([quavsongs, "serve", "--port", "0"], cwd=directory, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.address = self.process.stdout.readline().strip()
        match = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/#t=([0-9a-f]{64})", self.address)
        if not match:
            self.stop()
            raise RuntimeError("quavsongs serve printed %r" % self.address)
        self.port, self.token = int(match.group(1)), match.group(2)

    def api(self, method, path, body=None, headers=None):
        request = urllib.request.Request("http://127.0.0.1:%d%s" % (self.port, path), method=method,
                                         data=None if body is None else json.dumps(body).encode())
        request.add_header("Authorization", "Bearer " + self.token)
        if body is not None:
            request.add_header("Content-Type", "application/json")
        for name, value in (headers or {}).items():
            request.add_header(name, value)
        with urllib.request.urlopen(request, timeout=WAIT) as reply:
            return json.loads(reply.read())

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1400,900", "--user-data-dir=" + profile):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium refuses to run as root with its sandbox
    return webdriver.Chrome(service=Service(executable_path=shutil.which("chromedriver")), options=options)


class Editor:
    """The page in the browser, with waits bounded by WAIT."""

    def __init__(self, driver, server):
        self.driver, self.server = driver, server

    def load(self):
        self.driver.get(self.server.address)
        self.until(lambda d: d.find_element(By.TAG_NAME, "body").get_attribute("data-ready") == "true")

    def until(self, condition, message=""):
        return WebDriverWait(self.driver, WAIT).until(condition, message)

    def element(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def row(self, number):
        return self.until(lambda d: d.find_element(By.CSS_SELECTOR, '.viewport .row[data-number="%d"]' % number))

    def rows(self):
        return self.driver.find_elements(By.CSS_SELECTOR, ".viewport .row[data-number]")

    def chart_counts(self):
        return {e.get_attribute("data-level"): int(e.text) for e in
                self.driver.find_elements(By.CSS_SELECTOR, "#chart text.count")}

    def open_song(self, number):
        self.search("")
        self.driver.execute_script(
            "const grid = document.getElementById('grid');"
            "grid.focus();")
        self.driver.execute_script(
            "document.getElementById('viewport').scrollTop = (arguments[0] - 1) * 28;", number)
        self.row(number).click()
        self.until(lambda d: d.find_element(By.ID, "editor-heading").text == "Song %d" % number)

    def search(self, text):
        box = self.element("#search")
        box.clear()
        if text:
            box.send_keys(text)
        else:
            self.driver.execute_script(
                "const box = document.getElementById('search'); box.value = '';"
                "box.dispatchEvent(new Event('input'));")

    def set_title(self, text):
        title = self.element("#edit-title")
        title.clear()
        title.send_keys(text)


def export_rows(quavsongs, directory, env):
    text = subprocess.run([quavsongs, "export", "--format", "jsonl"], cwd=directory, env=env,
                          capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in text.splitlines()]


class BrowserTest(unittest.TestCase):
    quavsongs = gensongs = screenshot = None

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="quav-browser-")
        cls.env = {"PATH": "/usr/bin:/bin", "HOME": cls.work, "LC_ALL": "C.UTF-8"}
        cls.songs_dir = os.path.join(cls.work, "songs")
        os.mkdir(cls.songs_dir)
        subprocess.run([cls.gensongs, str(SONGS), str(MARK), os.path.join(cls.songs_dir, "SONGS.DAT")],
                       env=cls.env, check=True)
        cls.server = Server(cls.quavsongs, cls.songs_dir, cls.env)
        try:
            cls.driver = start_browser(os.path.join(cls.work, "profile"))
        except Exception:
            cls.server.stop()
            raise
        cls.page = Editor(cls.driver, cls.server)
        cls.page.load()

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.stop()
        shutil.rmtree(cls.work, ignore_errors=True)

    def test_1_loads_every_song_drawing_only_the_rows_in_view(self):
        page = self.page
        self.assertEqual(page.element("#summary").text, "%d songs" % SONGS)
        self.assertEqual(page.element("#grid").get_attribute("aria-rowcount"), str(SONGS + 1))
        rows = page.rows()
        self.assertGreater(len(rows), 5)
        self.assertLess(len(rows), 120)
        first = page.row(1)
        stored = self.server.api("GET", "/api/songs/1")
        self.assertEqual(first.find_element(By.CSS_SELECTOR, ".title").text, stored["title"].strip())
        page.driver.execute_script("document.getElementById('viewport').scrollTop = 1e9;")
        last = page.row(SONGS)
        self.assertEqual(last.find_element(By.CSS_SELECTOR, ".number").text, str(SONGS))
        self.assertLess(len(page.rows()), 120)

    def test_2_chart_counts_are_the_files(self):
        levels = self.server.api("GET", "/api/levels")["levels"]
        self.assertEqual(self.page.chart_counts(), {k: v for k, v in levels.items()})
        self.assertEqual(sum(levels.values()), SONGS)

    def test_3_search_filters_as_you_type(self):
        page = self.page
        word = self.server.api("GET", "/api/songs/77")["title"].split()[0]
        expected = self.server.api("GET", "/api/songs?q=" + urllib.request.quote(word))["songs"]
        page.search(word)
        page.until(lambda d: page.element("#shown").text == "%d shown" % len(expected),
                   "expected %d songs for %r" % (len(expected), word))
        shown = [int(r.get_attribute("data-number")) for r in page.rows()]
        self.assertEqual(shown, [s["number"] for s in expected][:len(shown)])
        page.search("")
        page.until(lambda d: page.element("#shown").text == "")

    def test_4_edit_a_title_and_find_it_in_the_export(self):
        page = self.page
        page.open_song(1234)
        self.assertEqual(page.element("#count-title").text,
                         "%d / 75" % len(self.server.api("GET", "/api/songs/1234")["title"]))
        # A character the file cannot hold is said before anything is sent.
        page.set_title("Price in \u20ac")
        page.until(lambda d: "cannot hold" in page.element("#problem-title").text)
        self.assertFalse(page.element("#save").is_enabled())
        page.set_title("Edited in the Browser \u00e9")
        self.assertEqual(page.element("#count-title").text, "23 / 75")
        page.element("#save").click()
        page.until(lambda d: page.element("#notice-text").text == "Saved song 1234")
        row = page.row(1234)
        self.assertEqual(row.find_element(By.CSS_SELECTOR, ".title").text, "Edited in the Browser \u00e9")
        exported = export_rows(self.quavsongs, self.songs_dir, self.env)
        self.assertEqual(exported[1233]["title"], "Edited in the Browser \u00e9")
        self.assertEqual(len(exported), SONGS)

    def test_5_conflict_keeps_what_was_typed_and_offers_both(self):
        page = self.page
        page.open_song(2000)
        page.set_title("Typed in the Page")
        # Meanwhile someone else changes the same song.
        stored = self.server.api("GET", "/api/songs/2000")
        self.server.api("PUT", "/api/songs/2000", {"level": 3, "title": "Changed Elsewhere",
                                                   "clue": stored["clue"], "lyrics": stored["lyrics"]},
                        {"If-Match": '"%s"' % stored["tag"]})
        page.element("#save").click()
        page.until(lambda d: page.element("#conflict").is_displayed())
        self.assertIn("Typed in the Page", page.element("#conflict-mine").text)
        self.assertIn("Changed Elsewhere", page.element("#conflict-stored").text)
        self.assertEqual(page.element("#edit-title").get_attribute("value"), "Typed in the Page")
        # The page's poll notices the change too, and keeps the edit.
        page.until(lambda d: "changed elsewhere" in page.element("#notice-text").text)
        self.assertEqual(page.element("#edit-title").get_attribute("value"), "Typed in the Page")
        page.element("#keep-mine").click()
        page.until(lambda d: page.element("#notice-text").text == "Saved song 2000")
        self.assertEqual(export_rows(self.quavsongs, self.songs_dir, self.env)[1999]["title"],
                         "Typed in the Page")

        # And the other choice: take the stored song into the editor.
        page.open_song(2001)
        page.set_title("Mine Again")
        stored = self.server.api("GET", "/api/songs/2001")
        self.server.api("PUT", "/api/songs/2001", dict(stored, title="Theirs"),
                        {"If-Match": '"%s"' % stored["tag"]})
        page.element("#save").click()
        page.until(lambda d: page.element("#conflict").is_displayed())
        page.element("#take-stored").click()
        self.assertEqual(page.element("#edit-title").get_attribute("value"), "Theirs")
        page.element("#edit-title").send_keys(Keys.ESCAPE)
        page.until(lambda d: not page.element("#editor").is_displayed())

    def test_6_delete_and_add_update_the_chart(self):
        page = self.page
        # The file is full: an add is refused and the page says why.
        page.element("#add").click()
        page.until(lambda d: page.element("#editor-heading").text == "New song")
        page.set_title("One Too Many")
        page.element("#save").click()
        page.until(lambda d: "32767" in page.element("#problem-save").text)
        page.element("#cancel").click()

        before = page.chart_counts()
        deleted_level = str(self.server.api("GET", "/api/songs/5")["level"])
        page.open_song(5)
        page.element("#delete").click()
        page.until(lambda d: page.element("#confirm-delete").is_displayed())
        page.element("#confirm-yes").click()
        page.until(lambda d: page.element("#notice-text").text == "Deleted song 5")
        expected = dict(before)
        expected[deleted_level] -= 1
        page.until(lambda d: page.chart_counts() == expected, "chart after the delete")
        self.assertEqual(page.element("#summary").text, "%d songs" % (SONGS - 1))

        page.element("#add").click()
        page.until(lambda d: page.element("#editor-heading").text == "New song")
        page.element("#edit-level").send_keys("5")
        page.set_title("Added in the Browser")
        page.element("#save").click()
        page.until(lambda d: page.element("#notice-text").text == "Added song %d" % SONGS)
        expected["5"] += 1
        page.until(lambda d: page.chart_counts() == expected, "chart after the add")
        self.assertEqual(self.server.api("GET", "/api/levels")["levels"], expected)
        self.assertEqual(export_rows(self.quavsongs, self.songs_dir, self.env)[-1]["title"],
                         "Added in the Browser")

    def test_6b_keyboard_moves_the_selection_and_enter_opens(self):
        page = self.page
        grid = page.element("#grid")
        page.driver.execute_script("document.getElementById('viewport').scrollTop = 0;")
        page.row(1).click()
        page.element("#cancel").click()
        grid.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
        page.until(lambda d: page.element(".row.selected").get_attribute("data-number") == "3")
        grid.send_keys(Keys.ENTER)
        page.until(lambda d: page.element("#editor-heading").text == "Song 3")
        title = page.element("#edit-title").get_attribute("value")
        # Moved down, it is song 4 and the numbers shown are the file's.
        page.element("#move-down").click()
        page.until(lambda d: page.element("#editor-heading").text == "Song 4")
        self.assertEqual(page.row(4).find_element(By.CSS_SELECTOR, ".title").text, title.strip())
        self.assertEqual(self.server.api("GET", "/api/songs/4")["title"], title)
        page.element("#cancel").click()

    def test_6c_sorts_by_title_and_level_and_back(self):
        page = self.page
        page.search("")
        page.driver.execute_script("document.getElementById('viewport').scrollTop = 0;")
        songs = self.server.api("GET", "/api/songs")["songs"]
        page.element('[data-sort="title"]').click()
        first = min(songs, key=lambda s: (s["title"].lower(), s["number"]))
        page.until(lambda d: page.rows()[0].get_attribute("data-number") == str(first["number"]))
        self.assertEqual(page.element('[data-sort="title"]').get_attribute("aria-sort"), "ascending")
        page.element('[data-sort="level"]').click()
        first = min(songs, key=lambda s: (s["level"], s["number"]))
        page.until(lambda d: page.rows()[0].get_attribute("data-number") == str(first["number"]))
        page.element('[data-sort="number"]').click()
        page.until(lambda d: page.rows()[0].get_attribute("data-number") == "1")

    def test_6d_song_text_is_shown_as_text_never_as_html(self):
        page = self.page
        stored = self.server.api("GET", "/api/songs/9")
        markup = "<img src=x onerror=alert(1)><b>bold</b>"
        self.server.api("PUT", "/api/songs/9", dict(stored, title=markup), {"If-Match": '"%s"' % stored["tag"]})
        # Changed elsewhere: the poll offers the new list.
        page.until(lambda d: page.element("#notice-reload").is_displayed())
        page.element("#notice-reload").click()
        page.until(lambda d: page.row(9).find_element(By.CSS_SELECTOR, ".title").text == markup)
        cell = page.row(9).find_element(By.CSS_SELECTOR, ".title")
        self.assertEqual(cell.find_elements(By.TAG_NAME, "img"), [])
        self.assertIn("&lt;img", cell.get_attribute("innerHTML"))

    def test_6e_import_lists_the_problems_and_changes_nothing(self):
        page = self.page
        bad = os.path.join(self.work, "bad.csv")
        with open(bad, "w", encoding="utf-8") as out:
            out.write("level,title\r\n7,Bad Level\r\n1,Fine\r\n")
        before = export_rows(self.quavsongs, self.songs_dir, self.env)
        page.element("#import-file").send_keys(bad)
        page.element("#import").click()
        page.until(lambda d: page.element("#import-result").text == "Nothing was imported:")
        problems = [li.text for li in page.driver.find_elements(By.CSS_SELECTOR, "#import-problems li")]
        with open(bad, encoding="utf-8") as given:
            cli = subprocess.run([self.quavsongs, "import", "-"], cwd=self.songs_dir, env=self.env,
                                 stdin=given, capture_output=True, text=True)
        self.assertEqual(cli.returncode, 1)
        # The page words each problem by its line; the command line lists the
        # same problems, then says that nothing changed.
        cli_lines = cli.stderr.splitlines()
        self.assertTrue(cli_lines[-1].startswith("quavsongs: nothing changed"), cli_lines)
        self.assertEqual(problems, [re.sub(r"^quavsongs: \(standard input\):(\d+): ", r"Line \1: ", line)
                                    for line in cli_lines[:-1]])
        self.assertIn('Line 2: level "7" is not 1 to 5, Beginner, Intermediate, Advanced, Expert or Bonus',
                      problems)
        self.assertEqual(export_rows(self.quavsongs, self.songs_dir, self.env), before)

    def test_7_screenshot(self):
        page = self.page
        page.driver.execute_script("document.getElementById('viewport').scrollTop = 1233 * 28 - 84;")
        page.row(1234).click()
        page.until(lambda d: page.element("#editor-heading").text == "Song 1234")
        page.driver.save_screenshot(self.screenshot)
        self.assertGreater(os.path.getsize(self.screenshot), 10000)


def bench(quavsongs, gensongs):
    work = tempfile.mkdtemp(prefix="quav-browser-bench-")
    env = {"PATH": "/usr/bin:/bin", "HOME": work, "LC_ALL": "C.UTF-8"}
    subprocess.run([gensongs, str(SONGS), str(MARK), os.path.join(work, "SONGS.DAT")], env=env, check=True)
    server = Server(quavsongs, work, env)
    driver = start_browser(os.path.join(work, "profile"))
    try:
        page = Editor(driver, server)
        draws, keys = [], []
        for _ in range(5):
            driver.get("about:blank")
            page.load()
            draws.append(driver.execute_script("return window.quavTimings.firstDraw;"))
            for letter in "love":
                keys.append(driver.execute_script(
                    "const box = document.getElementById('search'); const t = performance.now();"
                    "box.value += arguments[0]; box.dispatchEvent(new Event('input'));"
                    "document.getElementById('viewport').offsetHeight; return performance.now() - t;", letter))
        draws.sort()
        keys.sort()
        draw, key = draws[len(draws) // 2], keys[len(keys) // 2]
        print("page: first draw of %d songs  median %.1f ms (%d loads, %.1f to %.1f)  target < 300 ms %s"
              % (SONGS, draw, len(draws), draws[0], draws[-1], "met" if draw < 300 else "MISSED"))
        print("page: one search keystroke      median %.1f ms (%d keys, %.1f to %.1f)  target < 50 ms %s"
              % (key, len(keys), keys[0], keys[-1], "met" if key < 50 else "MISSED"))
    finally:
        driver.quit()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    quavsongs, gensongs, screenshot = (os.path.abspath(path) for path in sys.argv[1:4])
    if "--bench" in sys.argv[4:]:
        bench(quavsongs, gensongs)
        sys.exit(0)
    BrowserTest.quavsongs, BrowserTest.gensongs, BrowserTest.screenshot = quavsongs, gensongs, screenshot
    result = unittest.main(argv=[sys.argv[0], "-v"], exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
