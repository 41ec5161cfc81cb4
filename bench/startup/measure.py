#!/usr/bin/env python3
"""Start-up time, first visible frame and memory of tovi-melowyn, a bare WebKitGTK window and
`chromium --app`, side by side on one local page (bench_page.py). Run under Xvfb and a session
bus (run.sh does that).

Each program gets a fresh HOME and XDG folders. The clock starts just before the process is
spawned. The load is the moment the page's onload handler fetches /loaded from the server below,
and the first visible frame the moment the page's header shows across the window on the screen
(frame_watch.py), so all three are timed by the same observers. Memory is the summed PSS of every
process the run started (descendants, plus anything that left the tree but still carries the
run's HOME), read a few seconds after the load.

The bare window runs twice: as WebKitGTK renders out of the box, the reference for the times, and
with the compositing choice that tovi-melowyn reports for this machine, the reference for memory on
the same settings (where tovi-melowyn keeps the engine's default, the two are one)."""

import argparse
import array
import http.server
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.dont_write_bytecode = True  # the sibling modules below leave no cache in the source tree
from bench_page import HEADER_RGB, LOADED_PATH, build_site  # noqa: E402
from frame_watch import FrameWatch  # noqa: E402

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
    site = build_site()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"  # keep-alive, as any real server

        def do_GET(self):
            path = urllib.parse.urlsplit(self.path).path
            if path == LOADED_PATH:
                clock.mark()
                self.send_response(204)
                self.send_header("Cache-Control", "no-store")
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif path in site:
                kind, body = site[path]
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.send_header("Cache-Control", "no-store")
                self.end_headers()
                self.wfile.write(body)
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


def resident_once_kib(pids):
    """Resident memory of the processes with each physical page counted once, whoever else maps it.

    PSS splits a shared page among every process on the machine that maps it, so on a busy machine
    other programs' WebKit processes lower the reading by a varying amount. This reading does not
    depend on other processes (it counts shared library pages in full). It needs root to see the
    page frames in /proc/<pid>/pagemap; without, it is None."""
    frames = set()
    empty = bytes(1 << 16)
    for pid in pids:
        maps = read_proc(pid, "smaps")
        try:
            pagemap = open(f"/proc/{pid}/pagemap", "rb")
        except OSError:
            continue
        with pagemap:
            span = None
            for line in (maps or b"").splitlines():
                fields = line.split()
                if fields and not fields[0].endswith(b":") and b"-" in fields[0]:
                    span = [int(x, 16) for x in fields[0].split(b"-")]
                elif fields and fields[0] == b"Rss:" and int(fields[1]) > 0 and span:
                    pagemap.seek(span[0] // 4096 * 8)
                    left = (span[1] - span[0]) // 4096 * 8
                    while left > 0:
                        chunk = pagemap.read(min(left, len(empty)))
                        if not chunk:
                            break
                        left -= len(chunk)
                        if chunk == empty[:len(chunk)]:
                            continue  # nothing resident here (most of a reserved address range)
                        entries = array.array("Q")
                        entries.frombytes(chunk)
                        frames.update(e & ((1 << 55) - 1) for e in entries if e >> 63)
    if frames == {0}:
        return None  # page frame numbers hidden: not root
    return len(frames) * 4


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


def tail_of(path):
    with open(path, "rb") as f:
        return f.read()[-2000:].decode(errors="replace")


def run_once(name, argv_for, clock, timeout, settle):
    """(load ms, first visible frame ms, PSS MiB, process count, the program's output, resident MiB
    with each page once or None), or None."""
    home = tempfile.mkdtemp(prefix=f"tovi-startup-{name.split()[0]}-")
    env = fresh_env(home)
    log_path = os.path.join(home, "log.txt")
    try:
        with open(log_path, "wb") as log:
            clock.reset()
            watch = FrameWatch(HEADER_RGB)
            watch.start()
            start = time.monotonic()
            proc = subprocess.Popen(argv_for(home), env=env, stdin=subprocess.DEVNULL,
                                    stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
            try:
                loaded = clock.wait(timeout)
                shown = watch.wait(max(timeout - (time.monotonic() - start), 0.1))
                if loaded is None or shown is None:
                    missing = "load" if loaded is None else "visible frame"
                    print(f"{name}: no {missing} within {timeout:g} s; output:\n{tail_of(log_path)}",
                          file=sys.stderr)
                    return None
                time.sleep(max(loaded + settle - time.monotonic(), 0))
                pids = run_processes(proc.pid, home)
                pss = pss_kib(pids) / 1024.0
                once = resident_once_kib(pids)
                return ((loaded - start) * 1000.0, (shown - start) * 1000.0, pss, len(pids), tail_of(log_path),
                        once / 1024.0 if once is not None else None)
            finally:
                watch.stop()
                stop(proc, home)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def load_average():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


def paired(results, a, b, combine):
    """The median over rounds of combine(a's run, b's run), rounds where both ran (and it is not None)."""
    values = [combine(x, y) for x, y in zip(results[a], results[b]) if x and y]
    return median_or_none(values)


def median_or_none(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def difference(a, b):
    return a - b if a is not None and b is not None else None


def ratio(a, b):
    return a / b if a is not None and b else None


def once_text(value):
    return "n/a" if value is None else f"{value:.1f}"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tovi", required=True)
    parser.add_argument("--bare", required=True)
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--config", default=os.path.join(here, "tovi.bench.json"),
                        help="the config tovi-melowyn was built with; its url is the page served")
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--settle", type=float, default=3.0,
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
    print(f"load average at start: {load_average()}")

    # Two bare windows: one as WebKitGTK renders out of the box (the reference for the times), and one
    # rendering as tovi-melowyn chose to on this machine (the reference for memory, on the same
    # settings). The first (warm-up) run of tovi-melowyn tells which, before any bare window runs; where
    # tovi-melowyn keeps the engine's default the two are the same and only one runs.
    same_settings = []
    tovi_name, bare_name, same_name, chromium_name = (
        "tovi-melowyn", "bare WebKitGTK", "bare, same settings", "chromium --app")
    programs = [
        (tovi_name, lambda home: [args.tovi]),
        (bare_name, lambda home: [args.bare, url]),
        (same_name, lambda home: [args.bare, *same_settings, url]),
        (chromium_name, lambda home: [
            args.chromium, f"--app={url}", "--no-sandbox", f"--user-data-dir={home}/chromium",
            "--disable-background-networking", "--disable-component-update", "--no-first-run",
            "--disable-sync", "--disable-quic", "--window-size=1000,720"]),
    ]
    results = {name: [] for name, _ in programs}
    compositing_off = None
    # One unrecorded round warms the page cache; then the order rotates every round so that
    # no program always follows the same one.
    for round_index in range(-1, args.runs):
        shift = max(round_index, 0) % len(programs)
        for name, argv_for in programs[shift:] + programs[:shift]:
            if name == same_name and compositing_off is not None and not compositing_off:
                continue
            result = run_once(name, argv_for, clock, args.timeout, args.settle)
            if name == tovi_name and result and compositing_off is None:
                choice = re.search(r"compositing (off|on)", result[4])
                if not choice:
                    sys.exit(f"tovi-melowyn did not say how it renders; output:\n{result[4]}")
                compositing_off = choice.group(1) == "off"
                same_settings[:] = ["--hardware-acceleration=never"] if compositing_off else []
            if args.verbose and result:
                tag = "warm-up" if round_index < 0 else f"run {round_index + 1}"
                print(f"  {tag:8} {name:19} load {result[0]:6.0f} ms  frame {result[1]:6.0f} ms  "
                      f"PSS {result[2]:6.1f} MiB  once {once_text(result[5])} MiB ({result[3]} processes)",
                      file=sys.stderr)
            if round_index >= 0:
                results[name].append(result)
            if compositing_off is None:
                sys.exit("tovi-melowyn's first run failed; nothing to compare")
    if not compositing_off:
        results[same_name] = results[bare_name]
    server.shutdown()

    print(f"Start-up of {url} ({sum(len(body) for _, body in build_site().values()) // 1024} KiB in "
          f"{len(build_site())} requests), {args.runs} rounds; memory {args.settle:g} s after the load")
    print(f"compositing in tovi-melowyn: {'off (no GPU)' if compositing_off else 'the engine default (GPU found)'}; "
          f"'{bare_name}' keeps the engine's default, '{same_name}' renders as tovi-melowyn")
    print(f"{'program':19} {'runs':>4} {'load ms':>8} {'min':>6} {'max':>6} {'frame ms':>9} {'min':>6} {'max':>6}"
          f" {'PSS MiB':>8} {'once MiB':>9} {'procs':>5}")
    for name, _ in programs:
        if name == same_name and not compositing_off:
            continue
        rows = [r for r in results[name] if r]
        if not rows:
            print(f"{name:19} {0:>4}  (no successful run)")
            continue
        loads, frames = [r[0] for r in rows], [r[1] for r in rows]
        print(f"{name:19} {len(rows):>4} {statistics.median(loads):8.0f} {min(loads):6.0f} {max(loads):6.0f} "
              f"{statistics.median(frames):9.0f} {min(frames):6.0f} {max(frames):6.0f} "
              f"{statistics.median(r[2] for r in rows):8.1f} {once_text(median_or_none([r[5] for r in rows])):>9} "
              f"{statistics.median(r[3] for r in rows):5.0f}")

    tovi, bare, same, chromium = tovi_name, bare_name, same_name, chromium_name

    def check(label, a, b, combine, relation=None, limit=None, unit=""):
        return (label, paired(results, a, b, combine), relation, limit, unit)

    load = lambda t, b: t[0] / b[0]  # noqa: E731
    frame = lambda t, b: t[1] / b[1]  # noqa: E731
    pss_minus = lambda t, b: t[2] - b[2]  # noqa: E731
    pss_ratio = lambda t, b: t[2] / b[2]  # noqa: E731
    checks = [
        check("load   tovi / bare WebKitGTK", tovi, bare, load, "<=", 1.05),
        check("load   tovi / chromium --app", tovi, chromium, load, "<=", 0.90),
        check("frame  tovi / bare WebKitGTK", tovi, bare, frame, "<=", 0.90),
        check("frame  tovi / chromium --app", tovi, chromium, frame),
        check("memory tovi - bare, same settings", tovi, same, pss_minus, "<=", 5.0, " MiB"),
        check("memory tovi / chromium --app", tovi, chromium, pss_ratio, "<=" if compositing_off else None, 0.45),
        check("resident once, tovi - bare, same settings", tovi, same, lambda t, b: difference(t[5], b[5]),
              unit=" MiB"),
        check("resident once, tovi / chromium", tovi, chromium, lambda t, c: ratio(t[5], c[5])),
    ]
    if compositing_off:
        checks[4:4] = [
            check("load   tovi / bare, same settings", tovi, same, load),
            check("frame  tovi / bare, same settings", tovi, same, frame),
            check("memory tovi - bare WebKitGTK", tovi, bare, pss_minus, unit=" MiB"),
        ]
    ok = True
    print("\npaired medians (one value per round); the targets are on PSS, the resident-once figures are for\n"
          "comparison on a busy machine, where other programs sharing the libraries lower the PSS readings")
    for label, value, relation, limit, unit in checks:
        if value is None:
            ok &= relation is None
            print(f"{label:41}   (no paired runs)")
            continue
        target = f"(target <= {limit:g}{unit})" if relation else "(no target)"
        met = not relation or value <= limit
        ok &= met
        print(f"{label:41} {value:7.2f}{unit:4} {target}{'' if met else '  MISSED'}")
    print(f"load average at end: {load_average()}")
    print("all targets met" if ok else "some targets missed")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
