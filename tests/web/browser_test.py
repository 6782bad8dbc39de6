#!/usr/bin/python3
"""The web editor in a real browser: Debian's chromium, headless, driven by
chromedriver through Selenium, on a real `quavsongs serve` over a file of
32767 songs, and a second one over a folder with no SONGS.DAT for the imports.
After every flow (a search, a level filter, a sort, a delete, a move, an add,
an import, an undo) it reads the list as a person sees it, at 1280 and at 400 pixels
wide: the rows on screen, their numbers and titles as drawn (innerText), and
that a click at each row reaches that row; they must be exactly the songs
that should be there, once each. axe-core checks every view and dialog.
Screenshots of each flow at both widths go to SCREENSHOTS (a folder).

  browser_test.py QUAVSONGS GENSONGS SCREENSHOTS [--bench | TEST...]

With --bench it prints the page's first draw and one search keystroke, as
measured in the browser, and runs no checks (tools/bench.sh uses it). TESTs
(BrowserTest.test_03_search_while_scrolled_down_shows_only_the_matches, ...)
run only those.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unicodedata
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

SONGS = 32767
MARK = 4242
WAIT = 30  # seconds for anything the page does
WIDTHS = (1280, 400)
ROW = 28  # the list's row height in pixels (style.css --row)
NO_FILE_TAG = "0" * 16
AXE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "node_modules", "axe-core", "axe.min.js")


class Server:
    """`quavsongs serve --port 0` in `directory`, its address read from its first line."""

    def __init__(self, quavsongs, directory, env, *options):
        self.process = subprocess.Popen([quavsongs, "serve", "--port", "0", *options], cwd=directory, env=env,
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
        if self.process.poll() is not None:
            return
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def start_browser(profile, downloads=None):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium")
    for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1280,900", "--user-data-dir=" + profile):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium refuses to run as root with its sandbox
    if downloads:
        options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                                  "download.prompt_for_download": False})
    return webdriver.Chrome(service=Service(executable_path=shutil.which("chromedriver")), options=options)


# What a person sees of the list: every row drawn inside the list's visible
# box, its number and title as rendered, and whether a click at the middle of
# its title (inside the list) lands on that row.
SEEN_ROWS = """
const grid = document.getElementById('grid'), box = grid.getBoundingClientRect();
const head = grid.querySelector('.head').getBoundingClientRect();
const view = {top: head.bottom, bottom: box.top + grid.clientTop + grid.clientHeight, width: grid.clientWidth};
const rows = [];
for (const row of document.querySelectorAll('#viewport .row')) {
  const box = row.getBoundingClientRect();
  if (box.height === 0 || box.bottom <= view.top + 1 || box.top >= view.bottom - 1) continue;
  const title = row.querySelector('.title').getBoundingClientRect();
  const x = title.left + Math.min(title.width / 2, 40);
  const y = (Math.max(box.top, view.top) + Math.min(box.bottom, view.bottom)) / 2;
  const hit = document.elementFromPoint(x, y);
  const number = row.querySelector('.number');
  rows.push({number: number.innerText, numberWhole: number.scrollWidth <= number.clientWidth,
             title: row.querySelector('.title').innerText,
             top: box.top, reached: Boolean(hit && hit.closest('.row') === row), titleWidth: title.width});
}
rows.sort((a, b) => a.top - b.top);
return {rows, fit: Math.floor((view.bottom - view.top) / %d),
        listWidth: view.width, innerWidth: window.innerWidth};
""" % ROW


def shown_title(title):
    """A title as innerText gives it: runs of spaces as one, none at the ends."""
    return " ".join(title.split())


def stored_order(title):
    """quavedit's title order: the stored bytes, code page 437 plus 53 modulo 256."""
    return bytes((byte + 53) % 256 for byte in title.encode("cp437"))


class Editor:
    """The page in the browser, with waits bounded by WAIT."""

    def __init__(self, driver, server, screenshots):
        self.driver, self.server, self.screenshots = driver, server, screenshots

    def load(self, address=None):
        self.driver.get("about:blank")
        self.driver.get(address or self.server.address)
        self.until(lambda d: d.find_element(By.ID, "grid").get_attribute("aria-busy") == "false")

    def until(self, condition, message=""):
        return WebDriverWait(self.driver, WAIT).until(condition, message)

    def element(self, css):
        return self.driver.find_element(By.CSS_SELECTOR, css)

    def text(self, css):
        return self.element(css).text

    def script(self, source, *args):
        return self.driver.execute_script(source, *args)

    def as_seen(self, css):
        """The element's text as a person reads it, whether a click near its
        start reaches it, and whether it lies inside the window, read in one
        script (a list may be redrawn between calls)."""
        return self.script(
            "const e = document.querySelector(arguments[0]), r = e.getBoundingClientRect();"
            "const hit = document.elementFromPoint(r.left + Math.min(r.width / 2, 40), r.top + r.height / 2);"
            "return {text: e.innerText, reached: Boolean(hit && e.contains(hit)),"
            " inside: r.left >= 0 && r.right <= document.documentElement.clientWidth && r.bottom <= innerHeight};", css)

    def next_frame(self):
        self.driver.execute_async_script(
            "const done = arguments[0]; requestAnimationFrame(() => requestAnimationFrame(() => done()));")

    def set_width(self, width):
        self.driver.set_window_size(width, 900 if width > 800 else 800)
        self.until(lambda d: self.script("return window.innerWidth") <= width, "window %d wide" % width)
        self.next_frame()

    def row(self, number):
        return self.until(lambda d: d.find_element(By.CSS_SELECTOR, '.viewport .row[data-number="%d"]' % number))

    def scroll_to(self, top):
        self.script("document.getElementById('grid').scrollTop = arguments[0];", top)
        self.next_frame()

    def seen(self):
        return self.script(SEEN_ROWS)

    def chart_counts(self):
        return {e.get_attribute("data-level"): int(e.text) for e in
                self.driver.find_elements(By.CSS_SELECTOR, "#chart text.count")}

    def open_song(self, number):
        self.search("")
        self.scroll_to((number - 1) * ROW)
        self.row(number).click()
        self.until(lambda d: self.text("#editor-heading") == "Song %d" % number)

    def search(self, text):
        box = self.element("#search")
        box.clear()
        if text:
            box.send_keys(text)
        else:
            self.script("const box = document.getElementById('search'); box.value = '';"
                        "box.dispatchEvent(new Event('input'));")

    def set_level(self, level):
        self.script("const s = document.getElementById('level-filter'); s.value = arguments[0];"
                    "s.dispatchEvent(new Event('change'));", level)

    def set_title(self, text):
        title = self.element("#edit-title")
        title.clear()
        title.send_keys(text)

    def dismiss_notice(self):
        if self.element("#notice").is_displayed():
            self.element("#notice-close").click()

    def confirm(self, answer):
        """Answers the open question with the button labelled `answer`; returns the question."""
        self.until(lambda d: self.element("#confirm").is_displayed(), "a question")
        question = self.text("#confirm-text")
        for button in ("#confirm-yes", "#confirm-no"):
            if self.text(button) == answer:
                self.element(button).click()
                self.until(lambda d: not self.element("#confirm").is_displayed())
                return question
        raise AssertionError("no answer %r to %r" % (answer, question))

    def axe(self):
        """axe-core's violations on the page as it is now, of any impact."""
        if not self.script("return typeof axe === 'object'"):
            with open(AXE, encoding="utf-8") as source:
                self.script(source.read())
        self.driver.set_script_timeout(WAIT)
        result = self.driver.execute_async_script(
            "const done = arguments[0];"
            "axe.run(document, {resultTypes: ['violations']}).then("
            "  (r) => done(r.violations.map((v) => ({id: v.id, impact: v.impact, help: v.help,"
            "     nodes: v.nodes.map((n) => n.target.join(' ') + ': ' + n.failureSummary)}))),"
            "  (e) => done([{id: 'axe failed', nodes: [String(e)]}]));")
        return result

    def screenshot(self, name):
        self.driver.save_screenshot(os.path.join(self.screenshots, name + ".png"))


def export_rows(quavsongs, directory, env):
    text = subprocess.run([quavsongs, "export", "--format", "jsonl"], cwd=directory, env=env,
                          capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in text.splitlines()]


class Fixture:
    """What both test classes share: the two servers and one browser."""
    quavsongs = gensongs = screenshots = None


def setUpModule():
    f = Fixture
    if not os.path.exists(AXE):
        raise RuntimeError("%s is missing: run bash tools/install-deps.sh test" % AXE)
    f.work = tempfile.mkdtemp(prefix="quav-browser-")
    f.env = {"PATH": "/usr/bin:/bin", "HOME": f.work, "LC_ALL": "C.UTF-8"}
    f.songs_dir = os.path.join(f.work, "songs")
    f.empty_dir = os.path.join(f.work, "empty")
    f.downloads = os.path.join(f.work, "downloads")
    for directory in (f.songs_dir, f.empty_dir, f.downloads):
        os.mkdir(directory)
    os.makedirs(f.screenshots, exist_ok=True)
    subprocess.run([f.gensongs, str(SONGS), str(MARK), os.path.join(f.songs_dir, "SONGS.DAT")], env=f.env, check=True)
    # Whatever the default, the big file keeps a history and the empty folder none.
    for directory, switch in ((f.songs_dir, "--on"), (f.empty_dir, "--off")):
        subprocess.run([f.quavsongs, "history", switch], cwd=directory, env=f.env, check=True, capture_output=True)
    f.server = f.empty_server = f.driver = None
    try:
        f.server = Server(f.quavsongs, f.songs_dir, f.env)
        f.empty_server = Server(f.quavsongs, f.empty_dir, f.env, "--mark", str(MARK))
        f.driver = start_browser(os.path.join(f.work, "profile"), f.downloads)
    except Exception:
        tearDownModule()
        raise


def tearDownModule():
    f = Fixture
    if f.driver:
        f.driver.quit()
    for server in (f.server, f.empty_server):
        if server:
            server.stop()
    shutil.rmtree(f.work, ignore_errors=True)


class PageTest(unittest.TestCase):
    """The checks every flow ends with."""

    def setUp(self):
        # Each flow starts from the whole list with no song open, whatever the
        # one before left.
        page = self.page
        if page.element("#confirm").is_displayed():
            page.element("#confirm-no").click()
        if page.element("#editor").is_displayed():
            page.element("#cancel").click()
            if page.element("#confirm").is_displayed():
                page.confirm("Drop it")
        page.search("")
        page.set_level("")

    def tearDown(self):
        self.page.set_width(1280)

    def assert_seen(self, css, pattern, where):
        """The element's text, as a person reads it, matches `pattern`; a click
        reaches it, it lies inside the window, and axe finds nothing."""
        seen = self.page.as_seen(css)
        self.assertRegex(seen["text"], pattern, where)
        self.assertTrue(seen["reached"] and seen["inside"], where)
        self.assert_no_axe_violations(where)

    def assert_no_axe_violations(self, where):
        violations = self.page.axe()
        self.assertEqual(violations, [], "axe on %s:\n%s" % (where, json.dumps(violations, indent=1)))

    def assert_list_shows(self, expected, flow):
        """At each width, the list scrolled to its top shows the first of `expected`
        (songs as the API gives them, in the order meant), each once, readable and
        reachable by a click; all of them when they fit."""
        page = self.page
        page.dismiss_notice()
        for width in WIDTHS:
            page.set_width(width)
            page.scroll_to(0)
            seen = page.seen()
            rows = seen["rows"]
            where = "%s at %d px" % (flow, width)
            self.assertGreaterEqual(seen["listWidth"], min(width - 60, 600), where + ": the list's width")
            got = [(int(r["number"]), r["title"]) for r in rows]
            want = [(s["number"], shown_title(s["title"])) for s in expected][:len(got)]
            self.assertEqual(got, want, where)
            self.assertEqual(len(set(n for n, _ in got)), len(got), where + ": a song twice")
            if len(expected) <= seen["fit"]:
                self.assertEqual(len(got), len(expected), where + ": rows missing or left over")
            else:
                self.assertGreaterEqual(len(got), seen["fit"], where + ": the list is not full")
            self.assertEqual([r["number"] for r in rows if not r["reached"]], [], where + ": rows a click misses")
            self.assertTrue(all(r["titleWidth"] >= 100 for r in rows), where + ": titles too narrow to read")
            self.assertEqual([r["number"] for r in rows if not r["numberWhole"]], [], where + ": numbers cut off")
            page.screenshot("%s-%d" % (flow, width))
        page.set_width(1280)

    def all_songs(self):
        return self.server.api("GET", "/api/songs")["songs"]


class BrowserTest(PageTest):
    """The flows on 32767 songs, in order: the later ones change the file."""

    @classmethod
    def setUpClass(cls):
        cls.server, cls.songs_dir, cls.env = Fixture.server, Fixture.songs_dir, Fixture.env
        cls.quavsongs, cls.downloads, cls.screenshots = Fixture.quavsongs, Fixture.downloads, Fixture.screenshots
        cls.page = Editor(Fixture.driver, cls.server, cls.screenshots)
        cls.page.load()

    def test_01_loads_every_song_drawing_only_the_rows_in_view(self):
        page = self.page
        self.assertEqual(page.text("#summary"), "%d songs" % SONGS)
        self.assertEqual(page.element("#grid").get_attribute("aria-rowcount"), str(SONGS + 1))
        rows = page.driver.find_elements(By.CSS_SELECTOR, ".viewport .row[data-number]")
        self.assertGreater(len(rows), 5)
        self.assertLess(len(rows), 120)
        songs = self.all_songs()
        self.assert_list_shows(songs, "load")
        page.scroll_to(1e9)
        last = page.row(SONGS)
        self.assertEqual(last.find_element(By.CSS_SELECTOR, ".number").text, str(SONGS))
        self.assertLess(len(page.driver.find_elements(By.CSS_SELECTOR, ".viewport .row[data-number]")), 120)
        # The first draw is measured for the developer tools and the benchmark.
        self.assertEqual(page.script("return performance.getEntriesByName('first-draw', 'measure').length"), 1)
        for width in WIDTHS:
            page.set_width(width)
            self.assert_no_axe_violations("the list at %d px" % width)
        # Down to 360 pixels every header button is whole in the window and
        # the list takes the width, above the panels.
        for width in (400, 360):
            page.set_width(width)
            inside = page.script(
                "return Array.from(document.querySelectorAll('.bar button'), (b) => {"
                "  const r = b.getBoundingClientRect();"
                "  return r.left >= 0 && r.right <= document.documentElement.clientWidth && r.width > 0; });")
            self.assertEqual(inside, [True, True, True], "header buttons at %d px" % width)
            below = page.script("return document.querySelector('.side').getBoundingClientRect().top >="
                                " document.getElementById('grid').getBoundingClientRect().bottom")
            self.assertTrue(below, "the panels below the list at %d px" % width)
            seen = page.seen()
            self.assertGreaterEqual(seen["listWidth"], width - 60)
            self.assertTrue(seen["rows"] and all(r["reached"] and r["numberWhole"] for r in seen["rows"]))
            page.screenshot("load-%d" % width)

    def test_02_chart_counts_are_the_files(self):
        levels = self.server.api("GET", "/api/levels")["levels"]
        self.assertEqual(self.page.chart_counts(), {k: v for k, v in levels.items()})
        self.assertEqual(sum(levels.values()), SONGS)

    def test_03_search_while_scrolled_down_shows_only_the_matches(self):
        page = self.page
        title = self.server.api("GET", "/api/songs/77")["title"]
        # A word with an accent, typed without it, finds the accented songs too.
        accented = next(w for s in self.all_songs() for w in s["title"].split()
                        if unicodedata.normalize("NFD", w) != w and w.isalpha())
        plain = "".join(c for c in unicodedata.normalize("NFD", accented) if not unicodedata.combining(c))
        page.search("")
        page.scroll_to(20000 * ROW)  # far down the whole list, as a person may be
        for query in (title, title.split()[0], plain):
            expected = self.server.api("GET", "/api/songs?q=" + urllib.request.quote(query))["songs"]
            if query == plain:
                self.assertTrue(any(accented in s["title"] for s in expected), accented)
            page.search(query)
            page.until(lambda d: page.text("#shown") == ("" if len(expected) == SONGS else "%d shown" % len(expected)),
                       "expected %d songs for %r" % (len(expected), query))
            # The view starts at the top of the matches, and its height is theirs.
            self.assertEqual(page.script("return document.getElementById('grid').scrollTop"), 0)
            self.assertEqual(page.script("return document.getElementById('viewport').offsetHeight"), len(expected) * ROW)
            self.assert_list_shows(expected, "search")
        page.search("no such words anywhere")
        page.until(lambda d: page.text("#shown") == "0 shown")
        self.assertEqual(page.seen()["rows"], [])
        self.assertEqual(page.text("#empty"), "No song matches the search and level.")
        page.search("")
        page.until(lambda d: page.text("#shown") == "")

    def test_04_level_filter_and_search_together(self):
        page = self.page
        word = self.server.api("GET", "/api/songs/99")["title"].split()[0]
        page.set_level("5")
        expected = self.server.api("GET", "/api/songs?level=5")["songs"]
        page.until(lambda d: page.text("#shown") == "%d shown" % len(expected))
        self.assert_list_shows(expected, "level")
        page.search(word)
        expected = self.server.api("GET", "/api/songs?level=5&q=" + urllib.request.quote(word))["songs"]
        page.until(lambda d: page.text("#shown") == "%d shown" % len(expected))
        self.assert_list_shows(expected, "level-and-search")
        page.set_level("")
        page.search("")
        page.until(lambda d: page.text("#shown") == "")

    def test_05_edit_a_title_and_find_it_in_the_export(self):
        page = self.page
        page.open_song(1234)
        self.assertEqual(page.text("#count-title"),
                         "%d / 75" % len(self.server.api("GET", "/api/songs/1234")["title"]))
        # A character the file cannot hold is said before anything is sent,
        # and Save refuses with the focus kept on it.
        page.set_title("Price in \u20ac")
        page.until(lambda d: "cannot hold" in page.text("#problem-title"))
        save = page.element("#save")
        self.assertEqual(save.get_attribute("aria-disabled"), "true")
        save.click()
        self.assertEqual(page.script("return document.activeElement.id"), "save")
        self.assertIn("Not saved", page.text("#problem-save"))
        self.assertNotEqual(self.server.api("GET", "/api/songs/1234")["title"], "Price in \u20ac")
        page.set_title("Edited in the Browser \u00e9")
        self.assertEqual(page.text("#count-title"), "23 / 75")
        self.assertEqual(page.text("#problem-save"), "")
        page.element("#save").click()
        page.until(lambda d: page.text("#notice-text") == "Saved song 1234")
        row = page.row(1234)
        self.assertEqual(row.find_element(By.CSS_SELECTOR, ".title").text, "Edited in the Browser \u00e9")
        exported = export_rows(self.quavsongs, self.songs_dir, self.env)
        self.assertEqual(exported[1233]["title"], "Edited in the Browser \u00e9")
        self.assertEqual(len(exported), SONGS)

    def test_06_conflict_keeps_what_was_typed_and_offers_both(self):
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
        self.assertIn("Typed in the Page", page.text("#conflict-mine"))
        self.assertIn("Changed Elsewhere", page.text("#conflict-stored"))
        self.assertEqual(page.element("#edit-title").get_attribute("value"), "Typed in the Page")
        # The page's poll notices the change too, and keeps the edit.
        page.until(lambda d: "changed elsewhere" in page.text("#notice-text"))
        self.assertEqual(page.element("#edit-title").get_attribute("value"), "Typed in the Page")
        self.assert_no_axe_violations("the conflict, with the notice")
        page.element("#keep-mine").click()
        page.until(lambda d: page.text("#notice-text") == "Saved song 2000")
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

    def test_07_escape_asks_before_dropping_what_was_typed(self):
        page = self.page
        page.open_song(300)
        before = self.server.api("GET", "/api/songs/300")["title"]
        page.set_title("Typed and Not Saved")
        page.element("#edit-title").send_keys(Keys.ESCAPE)
        self.assertEqual(page.confirm("Keep editing"), "Drop what you typed in song 300?")
        self.assertTrue(page.element("#editor").is_displayed())
        self.assertEqual(page.element("#edit-title").get_attribute("value"), "Typed and Not Saved")
        page.element("#edit-title").send_keys(Keys.ESCAPE)
        self.assert_no_axe_violations("the question before dropping an edit")
        page.confirm("Drop it")
        page.until(lambda d: not page.element("#editor").is_displayed())
        self.assertEqual(self.server.api("GET", "/api/songs/300")["title"], before)
        # Unchanged, Escape closes at once.
        page.open_song(300)
        page.element("#edit-title").send_keys(Keys.ESCAPE)
        page.until(lambda d: not page.element("#editor").is_displayed())
        self.assertFalse(page.element("#confirm").is_displayed())

    def test_08_delete_and_add_update_the_list_and_the_chart(self):
        page = self.page
        # The file is full: an add is refused and the page says why. A new
        # song has no moves and no delete.
        page.element("#add").click()
        page.until(lambda d: page.text("#editor-heading") == "New song")
        for width in WIDTHS:
            page.set_width(width)
            for control in ("#move-up", "#move-down", "#move-go", "#delete"):
                self.assertFalse(page.element(control).is_displayed(), control + " on a new song")
            self.assert_no_axe_violations("a new song at %d px" % width)
        page.set_width(1280)
        page.set_title("One Too Many")
        page.element("#save").click()
        page.until(lambda d: "32767" in page.text("#problem-save"))
        page.element("#cancel").click()
        page.confirm("Drop it")

        before = page.chart_counts()
        deleted = self.server.api("GET", "/api/songs/5")
        page.open_song(5)
        page.element("#delete").click()
        self.assertEqual(page.text("#confirm-text"), "Delete song 5, \u201c%s\u201d? The songs after it move up by one."
                         % deleted["title"])
        self.assert_no_axe_violations("the delete question")
        page.confirm("Delete")
        page.until(lambda d: page.text("#notice-text") == "Deleted song 5")
        expected = dict(before)
        expected[str(deleted["level"])] -= 1
        page.until(lambda d: page.chart_counts() == expected, "chart after the delete")
        self.assertEqual(page.text("#summary"), "%d songs" % (SONGS - 1))
        self.assert_list_shows(self.all_songs(), "delete")

        page.element("#add").click()
        page.until(lambda d: page.text("#editor-heading") == "New song")
        page.element("#edit-level").send_keys("5")
        page.set_title("Added in the Browser")
        page.element("#save").click()
        page.until(lambda d: page.text("#notice-text") == "Added song %d" % SONGS)
        expected["5"] += 1
        page.until(lambda d: page.chart_counts() == expected, "chart after the add")
        self.assertEqual(self.server.api("GET", "/api/levels")["levels"], expected)
        self.assertEqual(export_rows(self.quavsongs, self.songs_dir, self.env)[-1]["title"],
                         "Added in the Browser")
        page.search("Added in the Browser")
        self.assert_list_shows(self.server.api("GET", "/api/songs?q=Added+in+the+Browser")["songs"], "add")
        self.assertEqual(page.seen()["rows"][0]["number"], str(SONGS))
        page.search("")

    def test_09_keyboard_only_search_open_save_and_drop(self):
        page = self.page
        page.load()
        keys = ActionChains(page.driver)
        active = lambda: page.script("return document.activeElement.id")
        # Tab from the top of the page to the search box.
        for _ in range(10):
            if active() == "search":
                break
            keys.send_keys(Keys.TAB).perform()
        self.assertEqual(active(), "search")
        word = self.server.api("GET", "/api/songs/4000")["title"]
        expected = self.server.api("GET", "/api/songs?q=" + urllib.request.quote(word))["songs"]
        keys.send_keys(word).perform()
        page.until(lambda d: page.text("#shown") == "%d shown" % len(expected))
        for _ in range(5):
            if active() == "grid":
                break
            keys.send_keys(Keys.TAB).perform()
        self.assertEqual(active(), "grid")
        keys.send_keys(Keys.ARROW_DOWN).perform()
        first = expected[0]["number"]
        page.until(lambda d: page.element(".row.selected").get_attribute("data-number") == str(first))
        keys.send_keys(Keys.ENTER).perform()
        page.until(lambda d: page.text("#editor-heading") == "Song %d" % first)
        self.assertEqual(active(), "edit-title")
        keys.send_keys(Keys.END, " Typed").perform()
        keys.send_keys(Keys.ENTER).perform()  # Enter in the title saves
        page.until(lambda d: page.text("#notice-text") == "Saved song %d" % first)
        self.assertEqual(self.server.api("GET", "/api/songs/%d" % first)["title"], word + " Typed")
        self.assertEqual(active(), "grid")  # back on the list
        keys.send_keys(Keys.ENTER).perform()
        page.until(lambda d: page.element("#editor").is_displayed())
        keys.send_keys(" More").perform()
        keys.send_keys(Keys.ESCAPE).perform()
        page.until(lambda d: page.element("#confirm").is_displayed())
        self.assertEqual(active(), "confirm-no")
        ActionChains(page.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(active(), "confirm-yes")
        keys.send_keys(Keys.ENTER).perform()
        page.until(lambda d: not page.element("#editor").is_displayed())
        self.assertEqual(self.server.api("GET", "/api/songs/%d" % first)["title"], word + " Typed")
        page.search("")

    def test_10_move_down_renumbers_what_the_list_shows(self):
        page = self.page
        page.search("")
        page.scroll_to(0)
        page.row(1).click()
        page.element("#cancel").click()
        grid = page.element("#grid")
        grid.send_keys(Keys.ARROW_DOWN, Keys.ARROW_DOWN)
        page.until(lambda d: page.element(".row.selected").get_attribute("data-number") == "3")
        grid.send_keys(Keys.ENTER)
        page.until(lambda d: page.text("#editor-heading") == "Song 3")
        title = page.element("#edit-title").get_attribute("value")
        # Moved down, it is song 4 and the numbers shown are the file's.
        page.element("#move-down").click()
        page.until(lambda d: page.text("#editor-heading") == "Song 4")
        self.assertEqual(page.row(4).find_element(By.CSS_SELECTOR, ".title").text, shown_title(title))
        self.assertEqual(self.server.api("GET", "/api/songs/4")["title"], title)
        page.element("#cancel").click()
        self.assert_list_shows(self.all_songs(), "move")

    def test_11_sorts_each_column_both_ways_titles_as_quavedit_does(self):
        page = self.page
        # Titles whose stored bytes wrap past 255, capitals and accents.
        for number, title in ((10, "\u2566 Box First"), (11, "zebra small"), (12, "Zebra Capital"), (13, "\u00c9clair")):
            stored = self.server.api("GET", "/api/songs/%d" % number)
            self.server.api("PUT", "/api/songs/%d" % number, dict(stored, title=title), {"If-Match": '"%s"' % stored["tag"]})
        page.load()
        songs = self.all_songs()
        orders = {
            "title": lambda s: (stored_order(s["title"]), s["number"]),
            "level": lambda s: (s["level"], s["number"]),
        }
        for key, order in orders.items():
            ascending = sorted(songs, key=order)
            # Turned round, songs equal in the key keep file order (a stable sort).
            descending = sorted(songs, key=lambda s: order(s)[0], reverse=True)
            for direction, expected in (("ascending", ascending), ("descending", descending)):
                page.element('[data-sort="%s"]' % key).click()
                header = page.element('[data-sort="%s"]' % key).find_element(By.XPATH, "..")
                page.until(lambda d: header.get_attribute("aria-sort") == direction)
                self.assert_list_shows(expected, "sort-%s-%s" % (key, direction))
                if key == "title" and direction == "ascending":
                    # \u2566 is 0xCB, stored as 0x00: first, where a sort of the characters puts it last.
                    self.assertEqual(page.seen()["rows"][0]["title"], "\u2566 Box First")
        page.element('[data-sort="number"]').click()
        page.until(lambda d: page.element('[data-sort="number"]').find_element(By.XPATH, "..").get_attribute("aria-sort") == "ascending")
        self.assert_list_shows(songs, "sort-number")

    def test_12_song_text_is_shown_as_text_never_as_html(self):
        page = self.page
        stored = self.server.api("GET", "/api/songs/9")
        markup = "<img src=x onerror=alert(1)><b>bold</b>"
        self.server.api("PUT", "/api/songs/9", dict(stored, title=markup), {"If-Match": '"%s"' % stored["tag"]})
        # Changed elsewhere: the poll offers the new list.
        page.until(lambda d: page.element("#notice-reload").is_displayed())
        page.element("#notice-reload").click()
        page.scroll_to(0)
        page.until(lambda d: page.row(9).find_element(By.CSS_SELECTOR, ".title").text == markup)
        cell = page.row(9).find_element(By.CSS_SELECTOR, ".title")
        self.assertEqual(cell.find_elements(By.TAG_NAME, "img"), [])
        self.assertIn("&lt;img", cell.get_attribute("innerHTML"))

    def test_13_export_says_so_and_the_notice_moves_nothing(self):
        page = self.page
        page.dismiss_notice()
        for width in WIDTHS:
            page.set_width(width)
            before = page.script("return document.getElementById('grid').getBoundingClientRect().top")
            page.element("#export-csv").click()
            page.until(lambda d: page.text("#notice-text").startswith("Exported %d songs as songs.csv" % SONGS))
            self.assertEqual(page.script("return document.getElementById('grid').getBoundingClientRect().top"), before,
                             "the notice moved the list at %d px" % width)
            self.assert_no_axe_violations("the notice at %d px" % width)
            page.screenshot("export-%d" % width)
            page.dismiss_notice()
        cli = subprocess.run([self.quavsongs, "export"], cwd=self.songs_dir, env=self.env, capture_output=True, check=True).stdout
        path = os.path.join(self.downloads, "songs.csv")
        deadline = time.monotonic() + WAIT
        while not (os.path.exists(path) and os.path.getsize(path) == len(cli)) and time.monotonic() < deadline:
            time.sleep(0.2)
        with open(path, "rb") as downloaded:
            self.assertEqual(downloaded.read(), cli)

    def test_14_a_wrong_or_missing_token_says_what_to_do(self):
        page = self.page
        for address, says in ((self.server.address.split("#")[0] + "#t=" + "0" * 64, "access token is not the server's"),
                              (self.server.address.split("#")[0], "carries the access token")):
            page.load(address)
            summary = page.text("#summary")
            self.assertIn(says, summary)
            self.assertNotIn("Loading", summary)
            self.assertNotIn("Authorization", page.text("body"))
            self.assertEqual(page.seen()["rows"], [])
            self.assert_no_axe_violations("the page without its token")
        page.load()

    def test_15_screenshot_of_an_open_song(self):
        page = self.page
        page.open_song(1234)
        for width in WIDTHS:
            page.set_width(width)
            page.screenshot("editor-%d" % width)
            self.assertGreater(os.path.getsize(os.path.join(self.screenshots, "editor-%d.png" % width)), 10000)
            self.assert_no_axe_violations("an open song at %d px" % width)
        page.element("#cancel").click()

    def song_file(self):
        with open(os.path.join(self.songs_dir, "SONGS.DAT"), "rb") as data:
            return data.read()

    def quavsongs_set(self, number, title):
        subprocess.run([self.quavsongs, "set", str(number), "--title", title], cwd=self.songs_dir, env=self.env,
                       check=True, capture_output=True)

    def delete_in_the_page(self, number):
        page = self.page
        page.open_song(number)
        page.element("#delete").click()
        page.confirm("Delete")
        page.until(lambda d: page.text("#notice-text") == "Deleted song %d" % number)
        page.until(lambda d: page.element("#notice-undo").is_displayed(), "the notice's Undo")

    def test_16_the_notices_undo_brings_a_deleted_song_back_once(self):
        page = self.page
        page.load()
        before, songs = self.song_file(), self.all_songs()
        self.delete_in_the_page(7)
        self.assertNotEqual(self.song_file(), before)
        self.assertEqual(page.text("#summary"), "%d songs" % (len(songs) - 1))
        for width in WIDTHS:
            page.set_width(width)
            self.assert_no_axe_violations("the notice with its Undo at %d px" % width)
            page.screenshot("deleted-with-undo-%d" % width)
        page.set_width(1280)
        page.element("#notice-undo").click()
        page.until(lambda d: page.text("#notice-text").startswith("Undid "), "the undo's notice")
        self.assertRegex(page.text("#notice-text"), r'^Undid \d+: deleted song 7 "')
        self.assertFalse(page.element("#notice-undo").is_displayed(), "a second Undo of the same change")
        self.assertEqual(self.song_file(), before)
        page.until(lambda d: page.text("#summary") == "%d songs" % len(songs))
        self.assertEqual(self.all_songs(), songs)
        self.assert_list_shows(songs, "undo-delete")
        # Once: song 7 is there one time, and the one after it is still 8.
        page.search(songs[6]["title"])
        expected = [s for s in songs if songs[6]["title"] in s["title"]]
        page.until(lambda d: page.text("#shown") == "%d shown" % len(expected))
        self.assert_list_shows(expected, "undo-delete-found")
        page.search("")

    def test_17_undo_after_a_later_change_says_what_came_after_and_changes_nothing(self):
        page = self.page
        page.load()
        self.delete_in_the_page(8)
        self.quavsongs_set(21, "Set on the Command Line")
        later = self.song_file()
        # The page's poll says the file changed elsewhere, and keeps the Undo.
        page.until(lambda d: "changed elsewhere" in page.text("#notice-text"))
        self.assertTrue(page.element("#notice-undo").is_displayed())
        page.element("#notice-undo").click()
        page.until(lambda d: page.text("#notice-text").startswith("Not undone"), "the refusal")
        self.assertRegex(page.text("#notice-text"), r'^Not undone: a change came after it: \d+: set song 21: '
                         r'title ".*" -> "Set on the Command Line" \(quavsongs set\)\.$')
        self.assertEqual(self.song_file(), later)
        for width in WIDTHS:
            page.set_width(width)
            self.assert_no_axe_violations("the refused undo at %d px" % width)
            page.screenshot("undo-refused-%d" % width)
        page.set_width(1280)

    def test_18_ctrl_z_undoes_and_ctrl_shift_z_redoes_outside_a_text_field(self):
        page = self.page
        stored = self.server.api("GET", "/api/songs/30")
        before = self.song_file()
        self.server.api("PUT", "/api/songs/30", dict(stored, title="Keyed Away"), {"If-Match": '"%s"' % stored["tag"]})
        after = self.song_file()
        page.load()
        keys = lambda *sent: ActionChains(page.driver).key_down(Keys.CONTROL).send_keys(*sent).key_up(Keys.CONTROL).perform()
        shifted = lambda: ActionChains(page.driver).key_down(Keys.CONTROL).key_down(Keys.SHIFT).send_keys("z") \
            .key_up(Keys.SHIFT).key_up(Keys.CONTROL).perform()
        # In the search box Ctrl+Z is the text's.
        page.element("#search").click()
        keys("z")
        page.next_frame()
        time.sleep(1)
        self.assertEqual(self.song_file(), after)
        page.search("")

        def row_title():
            page.scroll_to(29 * ROW)
            return page.script("const t = document.querySelector('.viewport .row[data-number=\"30\"] .title');"
                               "return t ? t.innerText : null;")
        page.script("document.getElementById('grid').focus();")
        keys("z")
        page.until(lambda d: page.text("#notice-text").startswith("Undid "), "Ctrl+Z's notice")
        self.assertEqual(self.song_file(), before)
        page.until(lambda d: row_title() == shown_title(stored["title"]), "song 30 back in the list")
        shifted()
        page.until(lambda d: page.text("#notice-text").startswith("Redid "), "Ctrl+Shift+Z's notice")
        self.assertEqual(self.song_file(), after)
        page.until(lambda d: row_title() == "Keyed Away", "song 30 changed again in the list")
        self.assert_list_shows(self.all_songs(), "redo")

    def test_19_the_history_shows_a_change_made_on_the_command_line_and_opens_it(self):
        page = self.page
        page.load()
        old = self.server.api("GET", "/api/songs/40")["title"]
        self.quavsongs_set(40, "History From the Shell")
        first = "#history-list li:first-child button"
        # Read in one script: the panel redraws its list whenever the file changes.
        newest = lambda: page.script("const b = document.querySelector(arguments[0]); return b ? b.innerText : '';", first)
        page.until(lambda d: "History From the Shell" in newest(), "the change in the History panel")
        for width in WIDTHS:
            page.set_width(width)
            page.script("document.getElementById('history').scrollIntoView({block: 'start'});")
            page.next_frame()
            self.assert_seen(first, r'^\d+: set song 40: title ".*" -> "History From the Shell"\n'
                             r'\d{4}-\d\d-\d\d \d\d:\d\d · quavsongs set', "the History panel at %d px" % width)
            page.screenshot("history-%d" % width)
        page.set_width(1280)
        page.element(first).click()
        page.until(lambda d: page.element("#change").is_displayed())
        page.until(lambda d: "Changed song 40" in page.text("#change-songs"), "the change's songs")
        shown = page.text("#change-songs")
        self.assertRegex(shown, r"Before\s+Level\s+\d\s+Title\s+%s" % re.escape(shown_title(old)))
        self.assertRegex(shown, r"After\s+Level\s+\d\s+Title\s+History From the Shell")
        for width in WIDTHS:
            page.set_width(width)
            self.assert_no_axe_violations("a change's before and after at %d px" % width)
            page.screenshot("history-change-%d" % width)
        page.set_width(1280)
        page.element("#change-close").click()
        page.until(lambda d: not page.element("#change").is_displayed())

    def test_20_the_notices_undo_refuses_when_another_change_landed_before_the_page_read_the_list(self):
        # Every write's answer is held in the page until the test lets it go,
        # so another front end's change lands after the delete took effect and
        # before the page reads anything again: the window in which a tag
        # read afterwards would take that change for the page's own.
        page = self.page
        hold = page.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
            const sent = window.fetch;
            window.fetch = async (target, init) => {
              const answer = await sent(target, init);
              const method = (init && init.method) || "GET";
              if (window.holdWrites && method !== "GET" && method !== "HEAD") {
                window.heldWrite = true;
                await new Promise((go) => { window.releaseWrite = go; });
              }
              return answer;
            };"""})
        try:
            page.load()
            page.script("window.holdWrites = true;")
            page.open_song(9)
            page.element("#delete").click()
            page.confirm("Delete")
            page.until(lambda d: page.script("return window.heldWrite === true"), "the delete's answer, held")
            self.quavsongs_set(21, "Set While the Page Waited")
            later = self.song_file()
            page.script("window.holdWrites = false; window.releaseWrite();")
            page.until(lambda d: page.text("#notice-text") == "Deleted song 9", "the delete's notice")
            page.until(lambda d: page.element("#notice-undo").is_displayed(), "the notice's Undo")
            page.element("#notice-undo").click()
            page.until(lambda d: page.text("#notice-text").startswith(("Not ", "Undid ")), "the undo's answer")
            for width in WIDTHS:
                page.set_width(width)
                self.assert_seen("#notice-text", r'^Not undone: a change came after it: \d+: set song 21: '
                                 r'title ".*" -> "Set While the Page Waited" \(quavsongs set\)\.$',
                                 "the refused undo at %d px" % width)
                page.screenshot("undo-refused-raced-%d" % width)
            page.set_width(1280)
            # The other front end's change stays, and so does the delete.
            self.assertEqual(self.song_file(), later)
            newest = self.server.api("GET", "/api/history?n=1")["changes"][0]
            self.assertRegex(newest["summary"], r'^set song 21: .*"Set While the Page Waited"$')
            self.assertFalse(newest["undone"])
        finally:
            page.driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": hold["identifier"]})
            page.script("window.holdWrites = false; if (window.releaseWrite) window.releaseWrite();")
            page.load()


class ImportTest(PageTest):
    """The import panel, on a server over a folder that has no SONGS.DAT yet."""

    @classmethod
    def setUpClass(cls):
        cls.server, cls.directory, cls.env, cls.work = Fixture.empty_server, Fixture.empty_dir, Fixture.env, Fixture.work
        cls.page = Editor(Fixture.driver, cls.server, Fixture.screenshots)
        cls.page.load()

    def choose(self, path, mode, encoding="utf-8", delimiter=",", lossy=False):
        page = self.page
        page.element("#import-file").send_keys(path)
        page.element("input[name=import-mode][value=%s]" % mode).click()
        page.script("document.getElementById('import-encoding').value = arguments[0];"
                    "document.getElementById('import-delimiter').value = arguments[1];", encoding, delimiter)
        if page.element("#import-lossy").is_selected() != lossy:
            page.element("#import-lossy").click()
        page.element("#import").click()

    def refused_import(self, name, text):
        """Imports `text` saved as `name`, waits for the refusal, and returns
        the file's path and the problems as the page lists them."""
        path = os.path.join(self.work, name)
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        self.choose(path, "append")
        self.page.until(lambda d: self.page.text("#import-result").startswith("Nothing was imported"))
        return path, [li.text for li in self.page.driver.find_elements(By.CSS_SELECTOR, "#import-problems li")]

    def test_1_no_song_file_says_so(self):
        page = self.page
        page.load()
        self.assertEqual(self.server.api("GET", "/api/songs")["file"], NO_FILE_TAG)
        self.assertEqual(page.text("#summary"), "No SONGS.DAT yet")
        self.assertIn("There is no SONGS.DAT", page.text("#empty"))
        # A folder that keeps no history says so calmly, and offers no undo.
        page.until(lambda d: "keeps no history" in page.text("#history-status"))
        self.assertFalse(page.element("#undo").is_enabled())
        self.assertFalse(page.element("#redo").is_enabled())
        self.assert_no_axe_violations("the page with no SONGS.DAT")
        for width in WIDTHS:
            page.set_width(width)
            self.assertTrue(page.element("#empty").is_displayed())
            page.screenshot("no-file-%d" % width)

    def test_2_a_megabyte_through_the_file_picker(self):
        page = self.page
        source = os.path.join(self.work, "big")
        os.mkdir(source)
        subprocess.run([Fixture.gensongs, "4200", str(MARK), os.path.join(source, "SONGS.DAT")], env=self.env, check=True)
        big = os.path.join(self.work, "big.csv")
        with open(big, "wb") as out:
            out.write(subprocess.run([Fixture.quavsongs, "export"], cwd=source, env=self.env,
                                     capture_output=True, check=True).stdout)
        self.assertGreater(os.path.getsize(big), 1000000)
        self.choose(big, "append")
        page.until(lambda d: page.text("#import-result").startswith("Added 4200 songs from big.csv"),
                   "the import's result")
        page.until(lambda d: page.text("#summary") == "4200 songs")
        self.assertFalse(page.element("#notice-undo").is_displayed(), "an Undo where no history is kept")
        expected = export_rows(Fixture.quavsongs, source, self.env)
        self.assertEqual([s["title"] for s in self.all_songs()], [s["title"] for s in expected])
        self.assert_list_shows(self.all_songs(), "import")

    def test_3_a_replace_asks_with_the_counts(self):
        page = self.page
        small = os.path.join(self.work, "small.csv")
        with open(small, "w", encoding="utf-8") as out:
            out.write("level,title\r\n1,Only One\r\n2,And Two\r\n")
        if not self.all_songs():  # the megabyte's import did not leave its songs
            for title in ("Kept One", "Kept Two", "Kept Three"):
                self.server.api("POST", "/api/songs", {"level": 1, "title": title})
            page.load()
        before = self.all_songs()
        self.choose(small, "replace")
        page.until(lambda d: page.element("#confirm").is_displayed())
        self.assert_no_axe_violations("the replace question")
        self.assertEqual(page.confirm("Keep them"), "Replace all %d songs of SONGS.DAT by the songs of small.csv? "
                         "The old file is kept as SONGS.BAK." % len(before))
        self.assertEqual(page.text("#import-result"), "Nothing was imported.")
        self.assertEqual(self.all_songs(), before)
        page.element("#import").click()
        page.confirm("Replace them")
        page.until(lambda d: page.text("#import-result").startswith("Replaced"))
        self.assertEqual(page.text("#import-result"), "Replaced %s by the 2 songs of small.csv. SONGS.DAT now holds 2 songs. "
                         "The old file is kept as SONGS.BAK." % ("1 song" if len(before) == 1 else "%d songs" % len(before)))
        page.until(lambda d: page.text("#summary") == "2 songs")
        self.assertTrue(os.path.exists(os.path.join(self.directory, "SONGS.BAK")))
        self.assert_list_shows(self.all_songs(), "replace")
        self.assertEqual([s["title"] for s in self.all_songs()], ["Only One", "And Two"])

    def test_4_problems_in_the_pages_words_and_nothing_changed(self):
        page = self.page
        before = self.all_songs()
        bad, problems = self.refused_import("bad.csv", "level,title\r\n7,Bad Level\r\n1,Fine\r\n")
        self.assertTrue(problems[0].startswith('Line 2: level "7" is not 1 to 5'), problems)
        # The same problems the command line finds in the same file, each by its line.
        scratch = tempfile.mkdtemp(dir=self.work)
        with open(bad, encoding="utf-8") as given:
            cli = subprocess.run([Fixture.quavsongs, "import", "--mark", str(MARK), "-"], cwd=scratch, env=self.env,
                                 stdin=given, capture_output=True, text=True)
        self.assertEqual(cli.returncode, 1)
        found = [m.groups() for m in (re.match(r"quavsongs: \(standard input\):(\d+): (.*)", line)
                                      for line in cli.stderr.splitlines()) if m]
        self.assertTrue(found, cli.stderr)
        self.assertEqual([p for p in problems if p.startswith("Line ")],
                         [p for n, message in found for p in problems if p.startswith("Line %s: %s" % (n, message))])
        for line in problems:
            for words in ("quavsongs:", "(standard input)", "--"):
                self.assertNotIn(words, line)
        self.assertEqual(self.all_songs(), before)
        self.assert_no_axe_violations("the import's problems")
        for width in WIDTHS:
            page.set_width(width)
            page.script("document.getElementById('import-result').scrollIntoView({block: 'center'});")
            self.assertTrue(page.element("#import-problems li").is_displayed())
            page.screenshot("import-problems-%d" % width)

    def test_5_the_files_encoding_delimiter_and_look_alikes_as_chosen(self):
        page = self.page
        # Windows-1252 bytes, fields split by semicolons, and a euro sign the
        # song file cannot hold (0x80 in Windows-1252).
        chosen = os.path.join(self.work, "western.csv")
        with open(chosen, "wb") as out:
            out.write(b"level;title;clue\r\n3;Caf\xe9 Cr\xe8me;costs 5\x80\r\n")
        scratch = os.path.join(self.work, "cli")
        os.mkdir(scratch)
        subprocess.run([Fixture.quavsongs, "import", "--mark", str(MARK), "--encoding", "windows-1252",
                        "--delimiter", ";", "--lossy", chosen], cwd=scratch, env=self.env, check=True,
                       capture_output=True)
        wanted = export_rows(Fixture.quavsongs, scratch, self.env)[0]
        self.choose(chosen, "append", "windows-1252", ";", True)
        page.until(lambda d: page.text("#import-result").startswith("Added 1 song"), "the import's result")
        song = self.all_songs()[-1]
        self.assertEqual((song["title"], song["clue"]), (wanted["title"], wanted["clue"]))
        self.assertEqual(song["title"], "Caf\u00e9 Cr\u00e8me")
        page.search("Caf\u00e9")
        self.assert_list_shows([song], "import-encoding")
        page.search("")

    def test_5b_a_column_no_song_has_is_left_out_with_one_click(self):
        page = self.page
        before = self.all_songs()
        _, problems = self.refused_import("extra.csv", "level,title,Genre\r\n2,Left Out Genre,rock\r\n")
        self.assertEqual(len(problems), 1, problems)
        self.assertTrue(problems[0].startswith('Line 1: unknown column "Genre" (songs have only title'), problems)
        self.assertEqual(self.all_songs(), before)
        self.assert_no_axe_violations("the offer to leave a column out")
        for width in WIDTHS:
            page.set_width(width)
            button = page.element("#import-ignore")
            page.script("arguments[0].scrollIntoView({block: 'center'});", button)
            self.assertTrue(button.is_displayed())
            self.assertEqual(button.text, "Import again leaving out the column \u201cGenre\u201d")
            page.screenshot("import-unknown-column-%d" % width)
        page.set_width(1280)
        page.element("#import-ignore").click()
        page.until(lambda d: page.text("#import-result").startswith("Added 1 song from extra.csv"), "the import's result")
        self.assertFalse(page.element("#import-ignore").is_displayed())
        self.assertEqual(page.driver.find_elements(By.CSS_SELECTOR, "#import-problems li"), [])
        song = self.all_songs()[-1]
        self.assertEqual((song["title"], song["level"]), ("Left Out Genre", 2))
        page.search("Left Out Genre")
        self.assert_list_shows([song], "import-ignore")
        page.search("")

    def test_6_a_server_that_stops_answering_is_said_once_and_nothing_is_left_unhandled(self):
        page = self.page
        page.load()
        page.script("window.seenRejections = [];"
                    "window.addEventListener('unhandledrejection', (e) => window.seenRejections.push(String(e.reason)));")
        self.server.stop()
        page.until(lambda d: "does not answer" in page.text("#notice-text"), "the notice of a stopped server")
        time.sleep(2.5)  # at least one more poll
        self.assertEqual(page.script("return window.seenRejections"), [])


def bench(quavsongs, gensongs):
    work = tempfile.mkdtemp(prefix="quav-browser-bench-")
    env = {"PATH": "/usr/bin:/bin", "HOME": work, "LC_ALL": "C.UTF-8"}
    subprocess.run([gensongs, str(SONGS), str(MARK), os.path.join(work, "SONGS.DAT")], env=env, check=True)
    server = Server(quavsongs, work, env)
    driver = start_browser(os.path.join(work, "profile"))
    try:
        page = Editor(driver, server, work)
        draws, keys = [], []
        for _ in range(5):
            page.load()
            draws.append(driver.execute_script(
                "return performance.getEntriesByName('first-draw', 'measure')[0].duration;"))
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
    quavsongs, gensongs, screenshots = (os.path.abspath(path) for path in sys.argv[1:4])
    if "--bench" in sys.argv[4:]:
        bench(quavsongs, gensongs)
        sys.exit(0)
    Fixture.quavsongs, Fixture.gensongs, Fixture.screenshots = quavsongs, gensongs, screenshots
    result = unittest.main(argv=[sys.argv[0], "-v", *sys.argv[4:]], exit=False).result
    sys.exit(0 if result.wasSuccessful() else 1)
