#!/usr/bin/env python3
"""A visitor of a site that is being published: fetches every page and each file it names, round
after round, until told to stop.

site_crawler.py BASE PAGES STOPFILE REPORT [WORKERS]
BASE is the site's address ("http://127.0.0.1:PORT/"); PAGES a file naming one page a line, by its
path below BASE. A round fetches every page, every file a page names by src or href (of the same
site), and every file a style it fetched names by url(); the pages a page links to join the round.
A named file that answers 404 is fetched again together with the page or style that named it: only
when the one that names it still does and the file is still missing does the round count it (a
visitor holding a page from before a change is no case of a page without its parts).

Once a round is done the line "round N PAGES FILES" is appended to REPORT + ".rounds"; once STOPFILE
exists, the round under way ends the run, and REPORT gets one line "missing PAGE NAMED" for every
named file found missing, then "rounds N". Pages that answer anything but 200 are listed as
"unreadable PAGE STATUS". WORKERS fetches go at once (1 when not given).
"""
import concurrent.futures
import http.client
import os
import re
import sys
import threading
import urllib.error
import urllib.parse
import urllib.request

base, pages_file, stop_file, report = sys.argv[1:5]
workers = int(sys.argv[5]) if len(sys.argv) > 5 else 1
start_pages = [line.strip() for line in open(pages_file, encoding="utf-8") if line.strip()]
site = urllib.parse.urlsplit(base)

NAMED = re.compile(r'(?:src|href)\s*=\s*"([^"]*)"')
# A url() counts once it is closed: a style caught while it is being written names no half name.
STYLE_URL = re.compile(r"url\(\s*(['\"]?)([^'\")]*)\1\s*\)")
PAGE_SUFFIXES = (".html", ".htm", ".php")

opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def fetch(url):
    # A file the upload is replacing at that moment is there but may end short of the size the web
    # server read a moment before: fetched again, and taken as there if it keeps changing.
    for attempt in range(5):
        try:
            with opener.open(url, timeout=30) as answer:
                return answer.status, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, b""
        except http.client.IncompleteRead as cut:
            partial = cut.partial
    return 200, partial


def same_site(owner, target):
    if not target or target.startswith(("#", "mailto:", "javascript:", "data:", "tel:")):
        return None
    url = urllib.parse.urljoin(owner, target)
    parts = urllib.parse.urlsplit(url)
    if parts.scheme != site.scheme or parts.netloc != site.netloc:
        return None
    return urllib.parse.urlunsplit((parts.scheme, parts.netloc, parts.path, "", ""))


def names(owner, text, style):
    found = []
    decoded = text.decode("utf-8", "replace")
    if style:
        targets = [m.group(2) for m in STYLE_URL.finditer(decoded)]
    else:
        targets = NAMED.findall(decoded)
    for target in targets:
        url = same_site(owner, target.strip())
        if url:
            found.append(url)
    return found


def still_missing(owner, url, style):
    status, text = fetch(owner)
    if status != 200 or url not in names(owner, text, style):
        return False
    return fetch(url)[0] == 404


missing = set()
unreadable = set()
rounds = 0
# A round's pages go out side by side (the web server takes several at once): a round that took
# seconds one fetch after another would hold every turn of the upload as long. Each page's own
# files follow it at once, as a browser fetches them.
pool = concurrent.futures.ThreadPoolExecutor(max_workers=workers)
lock = threading.Lock()


def claim(checked, url):
    # True for the one fetch of the round that is to fetch `url`.
    with lock:
        if url in checked:
            return False
        checked[url] = None
        return True


def visit(page, checked, found):
    # Fetches `page` and what it names; answers the pages it links to and how many files it fetched.
    status, text = fetch(page)
    if status != 200:
        found.append(("unreadable", page, status))
        return [], 0
    links, files, styles = [], 0, []
    for url in names(page, text, False):
        if url.endswith(PAGE_SUFFIXES) or url.endswith("/"):
            links.append(url)
            continue
        if claim(checked, url):
            checked[url], body = fetch(url)
            files += 1
            if checked[url] == 200 and url.endswith(".css"):
                styles.append((url, body))
        # A file another page's visit is fetching is that visit's to check.
        if checked[url] == 404 and still_missing(page, url, False):
            found.append(("missing", page, url))
    for style, body in styles:
        for url in names(style, body, True):
            if claim(checked, url):
                checked[url] = fetch(url)[0]
                files += 1
            if checked[url] == 404 and still_missing(style, url, True):
                found.append(("missing", style, url))
    return links, files


while True:
    stop = os.path.exists(stop_file)
    level = [urllib.parse.urljoin(base, p) for p in start_pages]
    seen_pages = set(level)
    checked = {}
    found = []
    files = 0
    while level:
        visits = list(pool.map(lambda page: visit(page, checked, found), level))
        level = []
        for links, fetched in visits:
            files += fetched
            for url in links:
                if url not in seen_pages:
                    seen_pages.add(url)
                    level.append(url)
    for kind, owner, what in found:
        (missing if kind == "missing" else unreadable).add((owner, what))
    rounds += 1
    with open(report + ".rounds", "a", encoding="utf-8") as log:
        log.write("round %d %d %d\n" % (rounds, len(seen_pages), files))
    if stop:
        break
pool.shutdown()

with open(report + ".tmp", "w", encoding="utf-8") as out:
    for page, url in sorted(missing):
        out.write("missing %s %s\n" % (page, url))
    for page, status in sorted(unreadable):
        out.write("unreadable %s %d\n" % (page, status))
    out.write("rounds %d\n" % rounds)
os.rename(report + ".tmp", report)
