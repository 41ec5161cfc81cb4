#!/usr/bin/env python3
"""Start-up time and memory of tovi-melowyn, a bare WebKitGTK window and `chromium --app`,
side by side on one local page. Run under a display and a session bus (run.sh does that).

Each program gets a fresh HOME and XDG folders. The clock starts just before the process is
spawned and stops when the page's onload handler fetches /loaded from the server below, so
all three are timed by the same observer. Memory is the summed PSS of every process the run
started (descendants, plus anything that left the tree but still carries the run's HOME)."""

import argparse
import http.server
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

PAGE = b"""<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Start-up bench</title>
<style>body{font:16px sans-serif;margin:2em;max-width:50em}h1{color:#345}li{margin:.3em 0}</style>
</head><body>
<h1>Start-up bench</h1>
<p>A small, ordinary page: a heading, some text, a list and a bit of style.</p>
<ul>""" + b"".join(b"<li>Item %d of a short list</li>" % i for i in range(40)) + b"""</ul>
<script>
window.addEventListener('load', function () { fetch('/loaded', {cache: 'no-store'}); });
</script>
</body></html>
"""


class LoadClock:
    """The time of the first /loaded request since the last reset."""

    def __init__(self):
        self._lock = threading.Lock()
        self._event = threading.Event()
        self._at = None

    def reset(self):
        with self._lock:
            self._event.clear()
            self._at = None

    def mark(self):
        now = time.monotonic()
        with self._lock:
            if self._at is None:
                self._at = now
                self._event.set()

    def wait(self, timeout):
        return self._at if self._event.wait(timeout) else None


def serve(port, clock):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if path == "/loaded":
                clock.mark()
                self.send_response(204)
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
            elif path == "/":
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", str(len(PAGE)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(PAGE)
            else:
                self.send_error(404)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def read_proc(pid, name):
    try:
        with open(f"/proc/{pid}/{name}", "rb") as f:
            return f.read()
    except OSError:
        return None


def all_pids():
    return [int(p) for p in os.listdir("/proc") if p.isdigit()]


def run_processes(root, home):
    """The root, its descendants, and processes carrying HOME=<home> (e.g. reparented helpers)."""
    children = {}
    marked = set()
    tag = b"HOME=" + home.encode() + b"\0"
    for pid in all_pids():
        stat = read_proc(pid, "stat")
        if stat:
            # The command name may hold spaces or parentheses: fields start after the last ')'.
            ppid = int(stat[stat.rindex(b")") + 2:].split()[1])
            children.setdefault(ppid, []).append(pid)
        env = read_proc(pid, "environ")
        if env and (b"\0" + env).find(b"\0" + tag) >= 0:
            marked.add(pid)
    found, todo = set(), [root]
    while todo:
        pid = todo.pop()
        if pid not in found:
            found.add(pid)
            todo.extend(children.get(pid, []))
    return found | marked


def pss_kib(pids):
    total = 0
    for pid in pids:
        rollup = read_proc(pid, "smaps_rollup")
        for line in (rollup or b"").splitlines():
            if line.startswith(b"Pss:"):
                total += int(line.split()[1])
                break
    return total


def fresh_env(home):
    env = dict(os.environ)
    env["HOME"] = home
    for name, sub in (("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                      ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state"),
                      ("XDG_RUNTIME_DIR", "runtime")):
        path = os.path.join(home, sub)
        os.makedirs(path, mode=0o700)
        env[name] = path
    return env


def stop(proc, home):
    try:
        os.killpg(proc.pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    try:
        proc.wait(timeout=5)
    except subprocess.TimeoutExpired:
        pass
    # Whatever is left of the run (including helpers outside the process group) is killed.
    for _ in range(50):
        left = [p for p in run_processes(proc.pid, home) if p != proc.pid or proc.poll() is None]
        left = [p for p in left if read_proc(p, "stat")]
        if not left:
            break
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        time.sleep(0.1)
    if proc.poll() is None:
        proc.kill()
        proc.wait()


def run_once(name, argv_for, clock, timeout, settle):
    home = tempfile.mkdtemp(prefix=f"tovi-startup-{name}-")
    env = fresh_env(home)
    log_path = os.path.join(home, "log.txt")
    try:
        with open(log_path, "wb") as log:
            clock.reset()
            start = time.monotonic()
            proc = subprocess.Popen(argv_for(home), env=env, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
            try:
                loaded = clock.wait(timeout)
                if loaded is None:
                    with open(log_path, "rb") as f:
                        tail = f.read()[-2000:].decode(errors="replace")
                    print(f"{name}: no load within {timeout} s; output:\n{tail}", file=sys.stderr)
                    return None
                time.sleep(settle)
                pids = run_processes(proc.pid, home)
                return (loaded - start) * 1000.0, pss_kib(pids) / 1024.0, len(pids)
            finally:
                stop(proc, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--tovi", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--config", default=os.path.join(here, "tovi.bench.json"),
                        help="the config tovi-melowyn was built with; its url is the page served")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--settle", type=float, default=1.0,
                        help="seconds between the load and the memory reading")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--verbose", action="store_true", help="print every run")
    args = parser.parse_args()
    sys.stdout.reconfigure(line_buffering=True)

    with open(args.config, encoding="utf-8") as f:
        url = json.load(f)["windows"][0]["url"]
    parts = urllib.parse.urlsplit(url)
    if parts.hostname != "127.0.0.1" or not parts.port:
        sys.exit(f"the config's url must be http://127.0.0.1:<port>/, not {url}")
    clock = LoadClock()
    server = serve(parts.port, clock)

    programs = [
        ("tovi-melowyn", lambda home: [args.tovi]),
        ("bare WebKitGTK", lambda home: [args.bare, url]),
        ("chromium --app", lambda home: [
            args.chromium, f"--app={url}", "--no-sandbox", f"--user-data-dir={home}/chromium",
            "--disable-background-networking", "--disable-component-update", "--no-first-run",
            "--disable-sync", "--disable-quic", "--window-size=1000,720"]),
    ]
    results = {name: [] for name, _ in programs}
    # One unrecorded round warms the page cache; then the order rotates every round so that
    # no program always follows the same one.
    for round_index in range(-1, args.runs):
        shift = max(round_index, 0) % len(programs)
        for name, argv_for in programs[shift:] + programs[:shift]:
            result = run_once(name, argv_for, clock, args.timeout, args.settle)
            if result is None:
                continue
            if args.verbose:
                tag = "warm-up" if round_index < 0 else f"run {round_index + 1}"
                print(f"  {tag:8} {name:15} {result[0]:8.0f} ms {result[1]:8.1f} MB "
                      f"({result[2]} processes)", file=sys.stderr)
            if round_index >= 0:
                results[name].append(result)
    server.shutdown()

    print(f"Start-up to first finished load of {url} and memory {args.settle:g} s after it "
          f"(medians of {args.runs} runs)")
    print(f"{'program':16} {'runs':>4} {'start ms':>9} {'min':>7} {'max':>7} {'PSS MB':>8} {'procs':>5}")
    medians = {}
    for name, _ in programs:
        rows = results[name]
        if not rows:
            print(f"{name:16} {0:>4}  (no successful run)")
            continue
        times = [r[0] for r in rows]
        mem = statistics.median(r[1] for r in rows)
        medians[name] = (statistics.median(times), mem)
        print(f"{name:16} {len(rows):>4} {medians[name][0]:9.0f} {min(times):7.0f} {max(times):7.0f} "
              f"{mem:8.1f} {statistics.median(r[2] for r in rows):5.0f}")

    tovi, bare, chromium = (medians.get(name) for name, _ in programs)
    ok = True
    print()
    if tovi and bare:
        ratio = tovi[0] / bare[0]
        extra = tovi[1] - bare[1]
        ok &= ratio <= 1.10 and extra <= 10.0
        print(f"start-up tovi / bare WebKitGTK   {ratio:6.2f}   (target <= 1.10)")
        print(f"memory   tovi - bare WebKitGTK   {extra:+6.1f} MB (target <= +10 MB)")
    if tovi and chromium:
        ratio_t = tovi[0] / chromium[0]
        ratio_m = tovi[1] / chromium[1]
        ok &= ratio_t < 1.0 and ratio_m <= 0.5
        print(f"start-up tovi / chromium --app   {ratio_t:6.2f}   (target < 1.00)")
        print(f"memory   tovi / chromium --app   {ratio_m:6.2f}   (target <= 0.50)")
    if not (tovi and bare and chromium):
        ok = False
    print("all targets met" if ok else "some targets missed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
