#!/usr/bin/env python3
"""A folder sync as a user runs it: the built program on an X display, its window shown or hidden.

Run it on a display of its own (Xvfb, openbox, a trayer tray), from the source tree:

    tests/app/desktop/x11-session bench/window/bench_window_sync.py --build build

Each run starts tolvo-devservice with a fresh token and one Space, seeds an enabled "Continuous (Live)"
sync job whose target is that Space (the one the window shows, being the only one) and N new small files
in its folder, and starts tolvocloud against it with XDG folders of its own. With the window hidden, the
window is closed to the tray once shown. The job's timer starts the sync 30 s after start-up; counted is
the client's whole process (utime + stime of /proc/PID/stat, every thread, ended ones included) from its
idle state before the sync to the run's end ("Sync ...: N uploaded, 0 failed." in its log), and the wall
time from the first registered file to that end. Several --build folders run in turn, round by round.
"""
import argparse
import json
import os
import secrets
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
import uuid

TICKS = os.sysconf("SC_CLK_TCK")
SYNC_DELAY = 30.0  # the "Continuous (Live)" interval: the first run starts this long after start-up


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS  # utime, stime (fields 14 and 15)


def load():
    with open("/proc/loadavg") as average:
        return float(average.read().split()[0])


def start_service(build, work, token):
    log = open(os.path.join(work, "service.err"), "w")
    service = subprocess.Popen(
        [os.path.join(build, "tools/devservice/tolvo-devservice"), "--port", "0", "--data",
         os.path.join(work, "service"), "--limit-bytes", str(1 << 50)],
        env=dict(os.environ, TOLVOAPP_TOKEN=token), stdout=subprocess.PIPE, stderr=log, text=True)
    url = service.stdout.readline().strip()
    if not url:
        sys.exit("tolvo-devservice did not start")
    return service, url


def create_space(url, token, name):
    request = urllib.request.Request(
        url + "/api/desktop/space", data=json.dumps({"name": name}).encode(), method="POST",
        headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"})
    with urllib.request.urlopen(request) as answer:
        return json.load(answer)["space"]["id"]


def seed(work, files, space_id):
    folder = os.path.join(work, "folder")
    os.makedirs(folder)
    past = time.time() - 60  # older than the sync's cut-off for files still being written
    for i in range(files):
        path = os.path.join(folder, f"file-{i:05d}.txt")
        with open(path, "w") as file:
            file.write(f"small file {i}\n")
        os.utime(path, (past, past))
    config = os.path.join(work, "config/tolvoapp")
    os.makedirs(config)
    job = {"id": str(uuid.uuid4()).upper(), "name": "Bench", "localFolderPath": folder,
           "targetSpaceId": space_id, "targetSpaceName": "Bench", "frequency": "Continuous (Live)",
           "isEnabled": True, "totalFilesSynced": 0}
    with open(os.path.join(config, "tolvoapp.syncJobs"), "w") as stored:
        json.dump([job], stored)


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True).stdout.split()


def visible_windows(pid):
    return xdotool("search", "--onlyvisible", "--pid", str(pid), "--name", "^Tolvo Cloud$")


def wait_for(condition, timeout, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(step)
    return False


def run(build, files, hidden):
    work = tempfile.mkdtemp(prefix="bench-window-")
    token = secrets.token_hex(16)
    service = client = None
    try:
        service, url = start_service(build, work, token)
        seed(work, files, create_space(url, token, "Bench"))
        env = dict(os.environ, TOLVOAPP_SERVICE_URL=url, TOLVOAPP_TOKEN=token,
                   XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_DATA_HOME=os.path.join(work, "data"),
                   XDG_STATE_HOME=os.path.join(work, "state"), XDG_CACHE_HOME=os.path.join(work, "cache"),
                   XDG_RUNTIME_DIR=os.path.join(work, "runtime"))
        os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
        log_path = os.path.join(work, "client.log")
        with open(log_path, "w") as log:
            client = subprocess.Popen([os.path.join(build, "src/app/program/tolvocloud")], env=env,
                                      stdout=log, stderr=subprocess.STDOUT)
        started = time.monotonic()
        shown = []
        # The first window shown is the main one; the tray icon's comes after it. Kept from the search
        # that found it: under load a second search can miss a window the manager is still framing.
        if not wait_for(lambda: shown.extend(visible_windows(client.pid)) or shown, 20):
            sys.exit("the main window did not show")
        window = shown[0]
        if hidden:
            time.sleep(2)  # the tray icon is set up after the first frame
            xdotool("windowactivate", "--sync", window)
            xdotool("key", "alt+F4")  # through the window manager, as a user closes it
            if not wait_for(lambda: window not in visible_windows(client.pid), 10):
                sys.exit("the main window did not hide to the tray")
            if client.poll() is not None:
                sys.exit("the client quit instead of hiding to the tray (no tray?)")
        # Idle until the job's first run; the client draws nothing meanwhile.
        time.sleep(max(0.0, started + SYNC_DELAY - 3 - time.monotonic()))
        cpu_before = cpu_seconds(client.pid)
        done = f"Sync Bench: {files} uploaded, 0 failed."
        first = end = None
        with open(log_path) as log:
            text = ""
            deadline = time.monotonic() + SYNC_DELAY + 60 + files * 0.05
            while end is None and time.monotonic() < deadline:
                chunk = log.read()
                now = time.monotonic()
                if chunk:
                    text += chunk
                    if first is None and "Uploaded " in text:
                        first = now
                    if "Sync Bench:" in text:
                        end = now
                        cpu_after = cpu_seconds(client.pid)
                        break
                    text = text[-200:]
                time.sleep(0.002 if first is None else 0.02)
        if end is None or done not in text:
            sys.exit(f"the sync did not end as expected; last log lines:\n{text[-500:]}")
        return (cpu_after - cpu_before) * 1000 / files, end - first
    finally:
        for process in (client, service):
            if process and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", action="append", required=True,
                        help="a build folder (tolvocloud and tolvo-devservice); repeat to compare builds")
    parser.add_argument("--files", default="1000,10000", help="files per run (default 1000,10000)")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--window", default="shown,hidden", help="shown, hidden or both (the default)")
    options = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("no X display: run it under tests/app/desktop/x11-session")
    counts = [int(n) for n in options.files.split(",")]
    windows = options.window.split(",")
    results = {}
    for round_number in range(1, options.rounds + 1):
        for files in counts:
            for window in windows:
                for build in options.build:
                    before = load()
                    cpu, wall = run(os.path.abspath(build), files, window == "hidden")
                    after = load()
                    results.setdefault((build, files, window), []).append((cpu, wall))
                    print(f"round {round_number}  {build}  {files} files  window {window}: "
                          f"{cpu:.2f} ms CPU per file, {wall:.1f} s wall  (load {before:.2f} -> {after:.2f})",
                          flush=True)
    print("\nmedians (min - max) over the rounds")
    for (build, files, window), series in results.items():
        cpus = [cpu for cpu, _ in series]
        walls = [wall for _, wall in series]
        print(f"{build}  {files} files  window {window}: {statistics.median(cpus):.2f} ms per file "
              f"({min(cpus):.2f} - {max(cpus):.2f}), wall {statistics.median(walls):.1f} s "
              f"({min(walls):.1f} - {max(walls):.1f})")


if __name__ == "__main__":
    main()
