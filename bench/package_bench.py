#!/usr/bin/python3
"""Speed and memory of the package step against 7-Zip and NSIS.

Makes a reference add-on tree (about 120 MB in about 1,700 files: code-like
binaries, text resources, incompressible media, many tiny files), packs it
into a setup file with tools/pack_setup.py, and times, side by side:

  setup.exe     a silent install of the packed setup file under Wine: from the
                start to the end of the extraction (the whole tree on disk),
                and to the process's exit
  unpacker      the package step alone (UnpackPackage through the package test
                driver) under Wine: its own time, and the process's
  7zr.exe       7-Zip's 7z-only console program for Windows, built from the same
                source and bundle as the setup's archive engine,
                extracting the same archive under Wine
  7zz           Debian's 7-Zip extracting the same archive natively
  NSIS          an NSIS installer of the same tree (SetCompressor /SOLID lzma)
                run silently under Wine

Each is run --repeat times into an empty folder; the median time and the
largest peak resident memory (of the process and what it waited for) are
printed, with the ratios and the targets:

  package step <= 1.1 x 7zr.exe under Wine, and faster than NSIS;
  peak memory  <= 7zr.exe's peak + the payload size.

With --against-build (the build of an earlier commit, which
run_package_bench.sh --against COMMIT makes in a worktree of its own), it
instead alternates that build's setup.exe and this one's, pair by pair in one
prefix, on:

  the reference tree   a silent install: the package step's time
  small files          --small-files files of 200 bytes (50,000 by default):
                       a sound install (the package step), the same install
                       again over it (to its exit: every file is replaced),
                       a damaged one (to its exit, with what it leaves), and
                       the uninstall of the sound install (to its exit)

and prints each row's medians with the ratio of this build to the earlier
one; the target is a package step within 5 % of the earlier build's.
Measured with the install journal (this build's median against the earlier
one's; four runs side by side at first, load 9 to 12 in the first pairs, 1 to
5 later):

  against 36d207e                          this s   36d207e s  ratio  pairs
  121 MB tree: package step                  4.59 s against   5.12 s  0.90   6
  20,000 files: package step                38.56 s against  46.27 s  0.83   4
  50,000 files: package step               110.61 s against  78.43 s  1.41   2
  against bc54498                          this s   bc54498 s
  50,000 files: installed over itself      138.95 s against  81.06 s  1.71   2
  50,000 files: package step                90.65 s against  82.84 s  1.09   2

36d207e's 20,000-file step scattered from 25.74 s to 56.69 s (this build's
from 32.02 s to 42.34 s): the pairs gave 1.64, 1.05, 0.69 and 0.56. Its
damaged install left 262 of 20,000 and 30,262 of 50,000 files; this
build's and bc54498's left none.
With the files moved aside a hundred to a folder, each moved by its
handle under the name its folder holds it by (no search of the folder for
that name), and the moved files removed a few folders at a time after a
sound install (medians of 2 alternated pairs, three benchmarks side by
side, load 2 to 4; then one pair alone, on a quiet machine):

  against 36d207e                          this s   36d207e s  ratio
  121 MB tree: package step                  4.14 s against   7.49 s  0.55
  50,000 files: package step                91.00 s against 155.73 s  0.58
  50,000 files: package step, alone         90.65 s against 100.06 s  0.91
  20,000 files: package step (2 pairs,
                beside the test suite)      29.55 s against  29.96 s  0.99
  against bc54498                          this s   bc54498 s
  50,000 files: installed over itself       85.66 s against 183.88 s  0.47
  50,000 files: installed over itself,
                alone                       81.80 s against 129.79 s  0.63

Alone, the update over itself spent 68.75 s in its step and 5.36 s
removing the 50,000 replaced files; ad127bc, alone against bc54498's
84.49 s, took 140.96 s: 113.30 s in its step and 19.99 s removing.
bc54498's own time for the same run scattered from 84.49 s to 183.88 s
over one afternoon on this machine: only pairs run side by side compare.
The take-back of a damaged update of 20,000 files took 0.74 of its step
(2 runs, beside two other benchmarks); of 50,000 files, 140.38 s against
a step of 178.99 s, 0.78 (1 run, beside the test suite).
Measured against bc54498 in the round before the journal (2 pairs, on a
quiet machine; a run of 4 pairs with 200 small files gave 2.24 s against
2.16 s, 1.03, for the tree):

  121 MB tree: package step                  5.88 s against   8.27 s  0.71
  50,000 files: package step                84.26 s against 108.20 s  0.78
  50,000 files: installed over itself      139.60 s against 127.61 s  1.09
  50,000 files: uninstall                   25.45 s against  22.46 s  1.13
  50,000 files, damaged: to exit           133.97 s against 109.84 s  1.22
                                           (nothing left by either)

With --take-back N, it instead times the take-back of a damaged update of
N small files over a sound install of the same names: from the package
step's failure to the take-back's last log line, against the step's own
time (its first log line to its result); the target is a ratio of at most 1.
It also times the removal of the moved-aside files after a sound update of
the same names (from the step's result to the removal's log line).
Measured on a busy machine (load 13 to 17), this build against f916c43,
which walked from the install folder twice for every file put back, run
side by side:

                                   step s  take-back s  ratio  removal s
  20,000 files, f916c43 (2 runs)    37.91        60.62   1.60       7.54
  20,000 files, this    (2 runs)    44.76        14.70   0.33       6.98
  50,000 files, f916c43 (1 run)    103.78       124.10   1.20      17.01
  50,000 files, this    (run 1)     85.82        50.66   0.59      23.47
  50,000 files, this    (run 2)    186.82       133.61   0.72      45.70

The removal is one delete per file through one handle of its folder; its
figures follow the machine's load (the deletes themselves dominate), and
no run showed it cheaper or dearer than f916c43's beyond that.
With the install journal (load 3.5 to 12, beside other runs):

                                   step s  take-back s  ratio  removal s
  20,000 files, this    (3 runs)    36.12        14.13   0.39       5.57
  50,000 files, this    (run 1)    103.15        42.29   0.41      13.91
  50,000 files, this    (run 2)    101.77        44.36   0.44      16.16

Run through bench/run_package_bench.sh, which builds and sets up Wine.
"""
import argparse
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
TREE_VERSION = "2"


# -- the reference tree --------------------------------------------------------

def code_like(rng, size, vocabulary):
    """Bytes shaped like machine code: a fixed vocabulary of instruction runs
    with addresses and constants sprinkled in."""
    parts = []
    total = 0
    while total < size:
        run = b"".join(rng.choices(vocabulary, k=64))
        parts.append(run)
        parts.append(rng.randbytes(8))
        total += len(run) + 8
    return (b"MZ\x90\x00" + b"".join(parts))[:size]


def text_like(rng, size, words):
    lines = []
    total = 0
    while total < size:
        line = " ".join(rng.choices(words, k=12)) + "\r\n"
        lines.append(line)
        total += len(line)
    return "".join(lines).encode()[:size]


def make_tree(root: Path):
    """Writes the reference tree (deterministic) unless it is there already."""
    marker = root / ".bench-tree"
    if marker.exists() and marker.read_text() == TREE_VERSION:
        return
    shutil.rmtree(root, ignore_errors=True)
    rng = random.Random(20240305)
    vocabulary = [rng.randbytes(rng.randint(2, 9)) for _ in range(600)]
    words = ["".join(rng.choices("abcdefghijklmnopqrstuvwxyz", k=rng.randint(2, 10))) for _ in range(3000)]

    def write(rel, data):
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)

    # Code-like binaries: 80 modules, about 52 MB.
    for i in range(80):
        size = rng.randint(110_000, 1_300_000)
        folder = "bin" if i < 20 else f"plugins/plugin{i % 12:02d}"
        write(f"{folder}/module{i:03d}.{'exe' if i % 10 == 0 else 'dll'}", code_like(rng, size, vocabulary))
    # Text resources: 500 files, about 25 MB.
    kinds = ["ini", "xml", "lang", "txt", "json"]
    for i in range(500):
        write(f"resources/{kinds[i % 5]}/res{i:03d}.{kinds[i % 5]}", text_like(rng, rng.randint(20_000, 80_000), words))
    # Incompressible media: 25 files, about 40 MB.
    for i in range(25):
        write(f"media/clip{i:02d}.{['ogg', 'png', 'jpg'][i % 3]}", rng.randbytes(rng.randint(1_200_000, 2_000_000)))
    # Many tiny files: 1,100 files of 50 bytes to 4 KB.
    for i in range(1100):
        write(f"data/items/{i % 40:02d}/item{i:04d}.dat", text_like(rng, rng.randint(50, 4000), words))
    marker.write_text(TREE_VERSION)


def tree_stats(root: Path):
    count = size = 0
    for dirpath, _, names in os.walk(root):
        for name in names:
            if name == ".bench-tree":
                continue
            count += 1
            size += (Path(dirpath) / name).stat().st_size
    return count, size


# -- running and measuring --------------------------------------------------------

class Result:
    def __init__(self, name):
        self.name = name
        self.times = []       # seconds, the figure compared
        self.exit_times = []  # seconds to the process's exit, where it differs
        self.inner_times = [] # the step's own time, where the program reports it
        self.peaks = []       # KiB

    @property
    def time(self):
        return statistics.median(self.times) if self.times else None

    @property
    def peak_mb(self):
        return max(self.peaks) / 1024 if self.peaks else None


def measure_child(cmd):
    """The --measure mode: runs cmd and prints, after its output, when it
    started and ended (system-wide monotonic clock) and its peak resident
    memory. A small process of its own does this, because a child forked
    from this large one would report this one's memory as its peak."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    end = time.monotonic()
    sys.stdout.flush()
    print(f"\nMEASURE {start} {end} {usage.ru_maxrss} {os.waitstatus_to_exitcode(status)}", flush=True)
    return 0


def run_measured(cmd, env, done=None, timeout=1800, marks=None):
    """Runs cmd; returns (seconds to done() or to the exit, seconds to the
    exit, peak resident KiB, exit code, output). `marks` maps names to
    conditions polled alongside; the seconds at which each first held are
    stored back into it."""
    marks = marks if marks is not None else {}
    seen = {}
    helper = subprocess.Popen([sys.executable, "-S", "-E", __file__, "--measure", "--"] + [str(c) for c in cmd],
                              env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    os.set_blocking(helper.stdout.fileno(), False)
    output = b""
    done_at = None
    began = time.monotonic()
    while helper.poll() is None:
        chunk = helper.stdout.read()
        if chunk:
            output += chunk
        if done and done_at is None and done():
            done_at = time.monotonic()
        for name, condition in marks.items():
            if name not in seen and callable(condition) and condition():
                seen[name] = time.monotonic()
        if time.monotonic() - began > timeout:
            helper.kill()
        time.sleep(0.05 if done else 0.02)
    chunk = helper.stdout.read()
    if chunk:
        output += chunk
    text = output.decode(errors="replace")
    lines = text.rstrip().splitlines()
    _, start, end, peak, rc = lines[-1].split()
    start, end = float(start), float(end)
    if done and done_at is None and done():
        done_at = end
    for name in list(marks):
        marks[name] = seen[name] - start if name in seen else None
    return (done_at or end) - start, end - start, int(peak), int(rc), "\n".join(lines[:-1])


def win(path: Path) -> str:
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def prefix_path(prefix: Path, win_path: str) -> Path:
    return prefix / "drive_c" / win_path[3:].replace("\\", "/")


def extract_payload(setup_file: Path, out: Path):
    """Writes the 7z payload of a setup file to out; returns its size."""
    with open(setup_file, "rb") as f:
        f.seek(32)
        header_offset = struct.unpack("<Q", f.read(8))[0]
        f.seek(header_offset + 24)
        payload_offset, payload_size = struct.unpack("<QQ", f.read(16))
        f.seek(payload_offset)
        out.write_bytes(f.read(payload_size))
    return payload_size


def last_written(payload: Path, tree: Path):
    """The file 7-Zip writes last (the archive's last file entry)."""
    listing = subprocess.run(["7zz", "l", "-slt", "-ba", str(payload)], check=True, capture_output=True,
                             text=True).stdout
    last = None
    for block in listing.split("\n\n"):
        fields = dict(line.split(" = ", 1) for line in block.splitlines() if " = " in line)
        if "Path" in fields and not fields.get("Attributes", "").startswith("D"):
            last = fields["Path"]
    return last


def extraction_finished(folder: Path, last: str, tree: Path):
    """True once the last file of the archive is on disk whole, with its time
    set (7-Zip sets it when it closes the file)."""
    source = (tree / last).stat()
    target = folder / last

    def check():
        try:
            st = target.stat()
        except OSError:
            return False
        return st.st_size == source.st_size and abs(st.st_mtime - source.st_mtime) < 2
    return check


def make_small_tree(root: Path, count: int):
    """count files of 200 bytes in folders of 1,000 (deterministic)."""
    marker = root / ".bench-tree"
    version = f"small-{count}"
    if marker.exists() and marker.read_text() == version:
        return
    shutil.rmtree(root, ignore_errors=True)
    for i in range(count):
        folder = root / f"d{i // 1000:03d}"
        if i % 1000 == 0:
            folder.mkdir(parents=True)
        (folder / f"f{i:05d}.txt").write_bytes((b"%05d " % i) * 33 + b"\r\n")
    marker.write_text(version)


def step_marks(folder: Path):
    """The install worker makes InstallerTemp just before its package step."""
    return {"step": lambda: (folder / "InstallerTemp").exists()}


def compare_builds(args, work, prefix, env, tree, expected, last):
    """Alternates the earlier build's setup.exe and this one's; prints the
    rows and their ratios."""
    builds = {"earlier": args.against_build.resolve(), "this": args.build.resolve()}
    setups = {}
    small = work / "small-tree"
    print(f"small tree ({args.small_files} files) ...", flush=True)
    make_small_tree(small, args.small_files)
    small_count = tree_stats(small)
    for name, build in builds.items():
        for kind, source, broken in (("tree", tree, None), ("small", small, None), ("damaged", small, "damaged-payload")):
            out = work / f"{name}-{kind}-setup.exe"
            cmd = [sys.executable, str(ROOT / "tools" / "pack_setup.py"), "--stub", str(build / "setup.exe"),
                   "--source", str(source), "--out", str(out), "--folder-name", "Tarnix\\Bench"]
            if kind == "small":
                # The uninstall refuses a folder without the header copy
                # beside its uninstaller.
                cmd += ["--header-copy", str(work / f"{name}-small.bin")]
            if broken:
                # Stored, so that the damage falls into the files' data and
                # not into the list of their names: the engine writes every
                # file, then fails.
                cmd += ["--broken", broken, "--7z-option=-m0=Copy"]
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
            setups[name, kind] = out
    small_payload = work / "small-payload.7z"
    extract_payload(setups["this", "small"], small_payload)
    small_last = last_written(small_payload, small)
    rows = {}  # (row, build) -> list of seconds
    notes = []

    def note(row, name, seconds):
        # Each figure as it comes: a run cut short still tells what it measured.
        print(f"  {name:8}{row:52}{seconds:9.2f} s", flush=True)
        rows.setdefault((row, name), []).append(seconds)

    def clean(win_path):
        shutil.rmtree(prefix_path(prefix, win_path), ignore_errors=True)

    for pair in range(args.repeat):
        print(f"pair {pair + 1} of {args.repeat} ...", flush=True)
        order = ("earlier", "this") if pair % 2 == 0 else ("this", "earlier")
        for name in order:
            setup_exe = builds[name] / "setup.exe"
            out = "C:\\bench\\compare"
            folder = prefix_path(prefix, out)

            clean(out)
            marks = step_marks(folder)
            t, _, _, rc, _ = run_measured(["wine", win(setups[name, "tree"]), "/install", "/very_silent",
                                           "/install_path" + out], env,
                                          done=extraction_finished(folder, last, tree), marks=marks)
            if rc == 0 and tree_stats(folder) == expected and marks["step"] is not None:
                note("121 MB tree: package step", name, t - marks["step"])
            else:
                notes.append(f"{name}: the tree install failed (exit {rc})")
            clean(out)

            marks = step_marks(folder)
            t, t_exit, _, rc, _ = run_measured(["wine", win(setups[name, "small"]), "/install", "/very_silent",
                                                "/install_path" + out], env,
                                               done=extraction_finished(folder, small_last, small), marks=marks)
            if rc == 0 and tree_stats(folder) == small_count and marks["step"] is not None:
                note(f"{args.small_files} files: package step", name, t - marks["step"])
            else:
                notes.append(f"{name}: the small-file install failed (exit {rc})")
            # The same install again over what it wrote: every file is
            # replaced (this build first moves each one aside, and removes
            # them all once the install has succeeded).
            _, t_exit, _, rc, _ = run_measured(["wine", win(setups[name, "small"]), "/install", "/very_silent",
                                                "/install_path" + out], env)
            note(f"{args.small_files} files: installed over itself, to exit", name, t_exit)
            if rc != 0 or tree_stats(folder) != small_count:
                notes.append(f"{name}: the install over itself exited {rc}")
            # The uninstall of what the sound install wrote.
            shutil.copy2(setup_exe, folder / "uninstall.exe")
            shutil.copy2(work / f"{name}-small.bin", folder / "uninstall.exe.bin")
            _, t_exit, _, rc, _ = run_measured(["wine", win(setup_exe), "/uninstall", "/very_silent",
                                                "/file" + out + "\\uninstall.exe"], env)
            left = tree_stats(folder)[0] if folder.exists() else 0
            note(f"{args.small_files} files: uninstall", name, t_exit)
            if rc != 0 or left:
                notes.append(f"{name}: the uninstall exited {rc} and left {left} files")
            clean(out)

            _, t_exit, _, rc, _ = run_measured(["wine", win(setups[name, "damaged"]), "/install", "/very_silent",
                                                "/install_path" + out], env)
            left = tree_stats(folder)[0] if folder.exists() else 0
            note(f"{args.small_files} files, damaged: to exit", name, t_exit)
            notes.append(f"{name}: damaged install exited {rc}, left {left} files")
            clean(out)

    print()
    print(f"this build against {args.against}: medians of {args.repeat} alternated pairs")
    print(f"{'':36}{'earlier s':>10}{'this s':>9}{'ratio':>7}   earlier min-max     this min-max")

    def spread(row, name):
        seconds = rows.get((row, name))
        return f"{min(seconds):7.2f}-{max(seconds):<7.2f}" if seconds else f"{'-':>15}"

    for row in dict.fromkeys(r for r, _ in rows):
        earlier = statistics.median(rows[row, "earlier"]) if (row, "earlier") in rows else None
        this = statistics.median(rows[row, "this"]) if (row, "this") in rows else None
        if earlier and this:
            print(f"{row:36}{earlier:10.2f}{this:9.2f}{this / earlier:7.2f}   "
                  f"{spread(row, 'earlier')}  {spread(row, 'this')}")
        else:
            print(f"{row:36}{'-':>10}{'-':>9}")
    for line in notes:
        print("  " + line)
    steps = [r for r, _ in rows if r.endswith("package step")]
    print()
    for row in dict.fromkeys(steps):
        if (row, "earlier") in rows and (row, "this") in rows:
            ratio = statistics.median(rows[row, "this"]) / statistics.median(rows[row, "earlier"])
            print(f"{'PASS' if ratio <= 1.05 else 'MISS'}  {row} within 5 % of {args.against}: {ratio:.3f}")
    return 0


def log_marks(prefix: Path, lines):
    """Conditions for run_measured's marks: each holds once the install log
    has a line holding its text after what it held before the run."""
    users = prefix / "drive_c" / "users"
    logs = [d / "Documents" / "Tarnix" / "Rillvane" / "Log" / "install.log" for d in users.iterdir() if d.is_dir()]
    start = {log: log.stat().st_size if log.exists() else 0 for log in logs}

    def text():
        return "".join(log.read_bytes()[start[log]:].decode("cp1252", errors="replace")
                       for log in logs if log.exists())

    return {name: (lambda line=line: line in text()) for name, line in lines.items()}


def take_back_rows(args, work, prefix, env):
    """A sound install of --take-back small files, then a damaged update of
    the same names over it: the damaged run's package step against its
    take-back (the replaced files put back included)."""
    count = args.take_back
    small = work / f"take-back-tree-{count}"
    print(f"small tree ({count} files) ...", flush=True)
    make_small_tree(small, count)
    expected = tree_stats(small)
    setups = {}
    for kind, broken in (("sound", None), ("damaged", "damaged-payload")):
        out = work / f"take-back-{kind}-{count}.exe"
        cmd = [sys.executable, str(ROOT / "tools" / "pack_setup.py"), "--stub", str(args.build / "setup.exe"),
               "--source", str(small), "--out", str(out), "--folder-name", "Tarnix\\Bench"]
        if broken:
            # Stored: the damage falls into the files' data, and the engine
            # writes every file before it fails.
            cmd += ["--broken", broken, "--7z-option=-m0=Copy"]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
        setups[kind] = out
    out = "C:\\bench\\takeback"
    folder = prefix_path(prefix, out)
    steps, takebacks, removals = [], [], []
    for round_no in range(args.repeat):
        print(f"round {round_no + 1} of {args.repeat} ...", flush=True)
        shutil.rmtree(folder, ignore_errors=True)
        _, _, _, rc, _ = run_measured(["wine", win(setups["sound"]), "/install", "/very_silent",
                                       "/install_path" + out], env)
        if rc != 0 or tree_stats(folder) != expected:
            print(f"  the earlier install failed (exit {rc})")
            continue
        before = tree_stats(folder)
        marks = log_marks(prefix, {"step": "Begin depack file.", "failed": "Install File Result",
                                   "took back": "Took back what the failed install"})
        _, t_exit, _, rc, _ = run_measured(["wine", win(setups["damaged"]), "/install", "/very_silent",
                                            "/install_path" + out], env, marks=marks)
        left_aside = (folder / "InstallerTemp").exists() and any(p.is_file() for p in
                                                                 (folder / "InstallerTemp").rglob("*"))
        if rc != 1 or None in marks.values() or tree_stats(folder) != before or left_aside:
            print(f"  the damaged update exited {rc}, marks {marks}, files aside: {left_aside}")
            continue
        step = marks["failed"] - marks["step"]
        takeback = marks["took back"] - marks["failed"]
        print(f"  step {step:.2f} s, take-back {takeback:.2f} s, to exit {t_exit:.2f} s", flush=True)
        steps.append(step)
        takebacks.append(takeback)
        # The sound update over the same install: the files it moved aside
        # are removed once it has succeeded.
        marks = log_marks(prefix, {"step": "Begin depack file.", "ended": "Install File Result",
                                   "removed": "files that the install replaced"})
        _, t_exit, _, rc, _ = run_measured(["wine", win(setups["sound"]), "/install", "/very_silent",
                                            "/install_path" + out], env, marks=marks)
        if rc == 0 and None not in marks.values():
            removal = marks["removed"] - marks["ended"]
            print(f"  sound update: step {marks['ended'] - marks['step']:.2f} s, removal of the replaced files "
                  f"{removal:.2f} s, to exit {t_exit:.2f} s", flush=True)
            removals.append(removal)
        else:
            print(f"  the sound update exited {rc}, marks {marks}")
    shutil.rmtree(folder, ignore_errors=True)
    if not steps:
        print("MISS  no damaged update ran to its end")
        return 1
    step, takeback = statistics.median(steps), statistics.median(takebacks)
    print()
    print(f"{count} files, damaged update over an earlier install: medians of {len(steps)}")
    print(f"  package step {step:.2f} s, take-back and put-back {takeback:.2f} s, ratio {takeback / step:.2f}")
    if removals:
        print(f"  sound update: removal of the replaced files {statistics.median(removals):.2f} s")
    print(f"{'PASS' if takeback <= step else 'MISS'}  take-back no longer than the step: {takeback / step:.2f}")
    return 0


def main(argv=None):
    argv = sys.argv[1:] if argv is None else argv
    if argv[:2] == ["--measure", "--"]:
        return measure_child(argv[2:])
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--deps", required=True, type=Path, help="the dependency prefix (for bin/7zr.exe)")
    parser.add_argument("--work", type=Path, help="work folder (default: <build>/bench)")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--skip-setup", action="store_true", help="leave out the silent setup.exe run")
    parser.add_argument("--against-build", type=Path, help="the build of an earlier commit to alternate with")
    parser.add_argument("--against", default="the earlier build", help="that commit's name, for the report")
    parser.add_argument("--small-files", type=int, default=50000)
    parser.add_argument("--take-back", type=int, metavar="N",
                        help="time the take-back of a damaged update of N small files instead")
    args = parser.parse_args(argv)

    build = args.build.resolve()
    work = (args.work or build / "bench").resolve()
    work.mkdir(parents=True, exist_ok=True)
    prefix = Path(os.environ["WINEPREFIX"])
    env = dict(os.environ)
    seven_za = args.deps / "bin" / "7zr.exe"
    driver = build / "tests" / "package" / "package_driver.exe"
    setup_exe = build / "setup.exe"

    if args.take_back:
        for _ in range(2):
            run_measured(["wine", "cmd", "/c", "exit"], env)
        return take_back_rows(args, work, prefix, env)

    tree = work / "tree"
    print("reference tree ...", flush=True)
    make_tree(tree)
    expected = tree_stats(tree)
    print(f"  {expected[0]} files, {expected[1] / 1e6:.1f} MB")

    print("packing ...", flush=True)
    setup_file = work / "bench-setup.exe"
    subprocess.run([sys.executable, str(ROOT / "tools" / "pack_setup.py"), "--stub", str(setup_exe),
                    "--source", str(tree), "--out", str(setup_file), "--folder-name", "Tarnix\\Bench"], check=True)
    payload = work / "payload.7z"
    payload_size = extract_payload(setup_file, payload)
    print(f"  payload {payload_size / 1e6:.1f} MB")

    last = last_written(payload, tree)
    if args.against_build:
        for _ in range(2):
            run_measured(["wine", "cmd", "/c", "exit"], env)
        return compare_builds(args, work, prefix, env, tree, expected, last)

    print("NSIS installer ...", flush=True)
    nsis_exe = work / "bench-nsis.exe"
    script = work / "bench.nsi"
    script.write_text(
        'Unicode true\n'
        'SetCompressor /SOLID lzma\n'
        'Name "Bench"\n'
        f'OutFile "{nsis_exe}"\n'
        'InstallDir "C:\\bench\\nsis"\n'
        'RequestExecutionLevel user\n'
        'SilentInstall silent\n'
        'Section\n'
        '  SetOutPath "$INSTDIR"\n'
        f'  File /r "{tree}/*"\n'
        'SectionEnd\n')
    subprocess.run(["makensis", "-V1", str(script)], check=True)
    print(f"  installer {nsis_exe.stat().st_size / 1e6:.1f} MB")

    results = {name: Result(name) for name in ("setup.exe", "unpacker", "7zr.exe", "7zz", "NSIS")}
    native_out = work / "native-out"

    def clean(win_path):
        shutil.rmtree(prefix_path(prefix, win_path), ignore_errors=True)

    # What each program holds without an archive to work on: the memory
    # target compares what the archive costs on top of that.
    print("idle baselines ...", flush=True)
    # The first programs of a new prefix also pay for its start-up.
    for _ in range(2):
        run_measured(["wine", "cmd", "/c", "exit"], env)
    idle_runs = {
        "7zr.exe": ["wine", str(seven_za)],
        "unpacker": ["wine", str(driver), "unpack", win(work / "no-such-setup.exe"), "C:\\bench\\idle"],
    }
    if not args.skip_setup:
        # The bare setup program carries no package: its run ends at the
        # package step with nothing extracted.
        idle_runs["setup.exe"] = ["wine", win(setup_exe), "/install", "/very_silent", "/install_pathC:\\bench\\idle"]
    idle = {name: min(run_measured(cmd, env)[2] for _ in range(2)) for name, cmd in idle_runs.items()}
    clean("C:\\bench\\idle")

    for round_no in range(args.repeat):
        print(f"round {round_no + 1} of {args.repeat} ...", flush=True)

        out = "C:\\bench\\unpacker"
        clean(out)
        t, t_exit, peak, rc, output = run_measured(["wine", str(driver), "unpack", win(setup_file), out], env)
        lines = dict(line.split(" ", 1) for line in output.splitlines() if " " in line)
        assert lines.get("result") == "0x00000000", output[-2000:]
        assert tree_stats(prefix_path(prefix, out)) == expected
        r = results["unpacker"]
        r.times.append(t_exit)
        r.inner_times.append(int(lines["elapsed_ms"]) / 1000)
        r.peaks.append(peak)
        clean(out)

        out = "C:\\bench\\7zr"
        clean(out)
        t, _, peak, rc, _ = run_measured(["wine", str(seven_za), "x", win(payload), "-o" + out], env)
        assert rc == 0 and tree_stats(prefix_path(prefix, out)) == expected
        results["7zr.exe"].times.append(t)
        results["7zr.exe"].peaks.append(peak)
        clean(out)

        shutil.rmtree(native_out, ignore_errors=True)
        t, _, peak, rc, _ = run_measured(["7zz", "x", "-bd", str(payload), f"-o{native_out}"], env)
        assert rc == 0 and tree_stats(native_out) == expected
        results["7zz"].times.append(t)
        results["7zz"].peaks.append(peak)
        shutil.rmtree(native_out, ignore_errors=True)

        out = "C:\\bench\\nsis"
        clean(out)
        t, _, peak, rc, _ = run_measured(["wine", str(nsis_exe), "/S", "/D=" + out], env)
        assert rc == 0 and tree_stats(prefix_path(prefix, out)) == expected, rc
        results["NSIS"].times.append(t)
        results["NSIS"].peaks.append(peak)
        clean(out)

        if not args.skip_setup:
            out = "C:\\bench\\setup"
            clean(out)
            folder = prefix_path(prefix, out)
            # The install worker makes InstallerTemp just before its package step.
            marks = {"step": lambda: (folder / "InstallerTemp").exists()}
            t, t_exit, peak, rc, _ = run_measured(
                ["wine", win(setup_file), "/install", "/very_silent", "/install_path" + out], env,
                done=extraction_finished(folder, last, tree), marks=marks)
            complete = tree_stats(folder) == expected
            r = results["setup.exe"]
            if complete:
                r.times.append(t)
                r.exit_times.append(t_exit)
                if marks["step"] is not None:
                    r.inner_times.append(t - marks["step"])
                r.peaks.append(peak)
            else:
                print(f"  setup.exe did not install the whole tree (exit code {rc})")
            clean(out)

    # -- report -------------------------------------------------------------------
    base = results["7zr.exe"]
    print()
    print(f"reference tree: {expected[0]} files, {expected[1] / 1e6:.1f} MB; payload {payload_size / 1e6:.1f} MB; "
          f"median of {args.repeat}")
    print("peak MB: largest resident set (MiB); idle MB: the same program without an archive")
    print(f"{'':28}{'seconds':>9}{'x 7zr':>8}{'peak MB':>9}{'idle MB':>9}")

    def row(label, seconds, result=None):
        if seconds is None:
            print(f"{label:28}{'-':>9}")
            return
        peak = f"{result.peak_mb:9.1f}" if result and result.peak_mb is not None else f"{'':9}"
        idle_mb = f"{idle[result.name] / 1024:9.1f}" if result and result.name in idle else ""
        print(f"{label:28}{seconds:9.2f}{seconds / base.time:8.2f}{peak}{idle_mb}")

    setup = results["setup.exe"]
    row("setup.exe start to extracted", setup.time, setup)
    row("setup.exe package step", statistics.median(setup.inner_times) if setup.inner_times else None)
    row("setup.exe start to exit", statistics.median(setup.exit_times) if setup.exit_times else None)
    unpacker = results["unpacker"]
    row("unpacker process", unpacker.time, unpacker)
    row("unpacker step (in process)", statistics.median(unpacker.inner_times))
    row("7zr.exe (Wine)", base.time, base)
    row("7zz (native)", results["7zz"].time, results["7zz"])
    row("NSIS (Wine)", results["NSIS"].time, results["NSIS"])

    # The package step: the silent setup.exe run when it installed the tree,
    # else the unpacker's process.
    step = setup if setup.times else unpacker
    step_name = "setup.exe" if setup.times else "unpacker (setup.exe run unavailable)"
    payload_mb = payload_size / (1024 * 1024)
    memory_bound = base.peak_mb + payload_mb
    step_key = "setup.exe" if setup.times else "unpacker"
    step_extra = step.peak_mb - idle[step_key] / 1024
    extra_bound = base.peak_mb - idle["7zr.exe"] / 1024 + payload_mb
    checks = [
        (f"package step ({step_name}) <= 1.1 x 7zr.exe", step.time <= 1.1 * base.time,
         f"{step.time / base.time:.2f}"),
        ("package step faster than NSIS", step.time < results["NSIS"].time,
         f"{step.time:.2f} s vs {results['NSIS'].time:.2f} s"),
        ("peak memory <= 7zr.exe peak + payload", step.peak_mb <= memory_bound,
         f"{step.peak_mb:.1f} MB vs {memory_bound:.1f} MB"),
        ("peak memory over idle <= 7zr.exe's over idle + payload", step_extra <= extra_bound,
         f"{step_extra:.1f} MB vs {extra_bound:.1f} MB"),
    ]
    print()
    for label, ok, detail in checks:
        print(f"{'PASS' if ok else 'MISS'}  {label}: {detail}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
