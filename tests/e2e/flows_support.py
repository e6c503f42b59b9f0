"""Helpers of the install and uninstall flow tests: packing setup files from
tools/, running setup.exe and the test callers, and reading what a run left
(log, uninstall entry, files)."""
import datetime
import hashlib
import os
import re
import shutil
import subprocess
import threading
import time
from pathlib import Path

from conftest import BUILD_DIR, RUN_BOUND_S, TOOLS_DIR, wait_for

TEST_TOOLS = BUILD_DIR / "test-tools"
PROGRESS_CALLER = TEST_TOOLS / "progress_caller.exe"
POST_COMMAND = TEST_TOOLS / "post_command.exe"
DEMO_ADDON = TOOLS_DIR / "demo-addon"
PACKER = TOOLS_DIR / "pack_setup.py"

PRODUCT_NAME = "Rillvane Dazad"
WINDOW_TITLE = PRODUCT_NAME + " Installer"
UNINSTALL_ROOT = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall"
MAIN_PRODUCT_ENTRIES = ("Rillvane (x64)", "Rillvane")
SESSION_MANAGER = r"HKLM\System\CurrentControlSet\Control\Session Manager"


def pack_setup(setup_exe, out, source=DEMO_ADDON, header_copy=None, broken=None, seven_zip_options=(), x64=False,
               **texts):
    """Writes a setup file: setup.exe with the folder appended as package.
    texts: product_name, version, date, label, web_address, folder_name;
    seven_zip_options: extra switches for the archive (e.g. "-mx=1");
    x64: the header marks the package as 64-bit software."""
    args = ["/usr/bin/python3", str(PACKER), "--stub", str(setup_exe), "--source", str(source),
            "--out", str(out)]
    if x64:
        args.append("--x64")
    args += ["--7z-option=" + option for option in seven_zip_options]
    for key, value in texts.items():
        args += ["--" + key.replace("_", "-"), value]
    if header_copy:
        args += ["--header-copy", str(header_copy)]
    if broken:
        args += ["--broken", broken]
    subprocess.run(args, check=True, capture_output=True)
    return Path(out)


def tree_digests(folder):
    """{relative posix path: sha256} of every file below folder."""
    folder = Path(folder)
    return {p.relative_to(folder).as_posix(): hashlib.sha256(p.read_bytes()).hexdigest()
            for p in sorted(folder.rglob("*")) if p.is_file()}


def log_path(prefix):
    return prefix.documents / "Tarnix" / "Rillvane" / "Log" / "install.log"


def read_log(prefix):
    path = log_path(prefix)
    return path.read_bytes().decode("cp1252", errors="replace") if path.exists() else ""


def clear_log(prefix):
    path = log_path(prefix)
    if path.exists():
        path.unlink()


def log_seconds(text, first, then):
    """Whole seconds between the first log line of text that contains
    `first` and the first line after it that contains `then`, by the times
    the log gives them (to the second); None when either is missing."""
    stamp = re.compile(r"^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d) : (.*)$")
    start = None
    for line in text.replace("\r\n", "\n").split("\n"):
        m = stamp.match(line)
        if not m:
            continue
        when = datetime.datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S")
        if start is None and first in m.group(2):
            start = when
        elif start is not None and then in m.group(2):
            return (when - start).total_seconds()
    return None


def assert_in_order(text, lines):
    """Each line occurs in text after the one before it."""
    pos = 0
    for line in lines:
        found = text.find(line, pos)
        assert found >= 0, f"{line!r} missing after offset {pos} in log:\n{text[-4000:]}"
        pos = found + len(line)


def work_done(prefix, folder):
    """What the runs have done so far: the log's length, and the files below
    folder with their sizes.  It changes for as long as a run works there."""
    found = []
    for dirpath, _, names in os.walk(folder):
        for name in names:
            try:
                found.append((dirpath, name, os.stat(os.path.join(dirpath, name)).st_size))
            except FileNotFoundError:
                pass
    return len(read_log(prefix)), sorted(found)


def wait_while_working(predicate, work, bound=RUN_BOUND_S, step=0.2):
    """Polls predicate until it is true, for as long as work() keeps changing:
    a step that writes much takes as long as a busy machine makes it take,
    and only one that has done nothing for `bound` seconds (a hang) ends the
    wait.  Returns predicate's last value."""
    last, still_since = work(), time.monotonic()
    while True:
        value = predicate()
        if value:
            return value
        now = work()
        if now != last:
            last, still_since = now, time.monotonic()
        elif time.monotonic() - still_since > bound:
            return value
        time.sleep(step)


def run_setup(prefix, exe, args, timeout=RUN_BOUND_S, env=None):
    """Runs setup with args and waits; returns (CompletedProcess, seconds)."""
    start = time.monotonic()
    proc = prefix.run([exe] + list(args), timeout=timeout, env=env)
    return proc, time.monotonic() - start


def run_setup_noting(prefix, exe, args, line, timeout=RUN_BOUND_S, env=None):
    """As run_setup, watching this run's part of the log meanwhile: returns
    (CompletedProcess, seconds, the time.monotonic() at which a line that
    contains `line` was first seen there, or None).  The time is never
    earlier than the line: it stands for an event that follows the line."""
    log_before = len(read_log(prefix))
    seen = []
    stop = threading.Event()

    def watch():
        while not stop.is_set():
            if line in read_log(prefix)[log_before:]:
                seen.append(time.monotonic())
                return
            stop.wait(0.05)

    watcher = threading.Thread(target=watch, daemon=True)
    watcher.start()
    try:
        proc, elapsed = run_setup(prefix, exe, args, timeout=timeout, env=env)
    finally:
        stop.set()
        watcher.join(timeout=60)
    if not seen and line in read_log(prefix)[log_before:]:
        seen.append(time.monotonic())
    return proc, elapsed, seen[0] if seen else None


def run_with_progress(prefix, exe, args, name="FlowsProgress", timeout=RUN_BOUND_S, env=None):
    """Runs setup through the test caller that owns the progress mapping;
    returns (progress values read in order, caller's output lines, seconds)."""
    start = time.monotonic()
    proc = prefix.run([PROGRESS_CALLER, name, exe] + list(args), timeout=timeout, env=env)
    elapsed = time.monotonic() - start
    lines = proc.stdout.decode(errors="replace").splitlines()
    values = [int(line[len("read:pos:"):]) for line in lines if line.startswith("read:pos:")]
    return values, lines, elapsed


def post_command(prefix, command_id, wait_ms=RUN_BOUND_S * 1000):
    """Posts WM_COMMAND command_id to the setup window once it exists; the
    tool's exit code (0: posted).  Its output is not piped: a desktop process
    that Wine starts for it would keep a pipe open."""
    proc = subprocess.Popen(["wine", str(POST_COMMAND), WINDOW_TITLE, str(command_id), str(wait_ms)],
                            env=prefix.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    return proc.wait(timeout=wait_ms / 1000 + 30)


def uninstall_key(entry):
    return UNINSTALL_ROOT + "\\" + entry


def seed_main_product(prefix, location, entry="Rillvane (x64)"):
    """The main product's uninstall entry, as its own setup writes it (32-bit view)."""
    prefix.reg_add(uninstall_key(entry), "InstallLocation", location)
    prefix.reg_add(uninstall_key(entry), "DisplayName", "Rillvane")


def restart_marks(prefix):
    """The system's list of moves and deletions at the next restart, as
    (path, new name) pairs without the NT paths' "\\??\\"; a deletion's new
    name is empty.  Read from an export of the key: the list's empty strings
    end a REG_MULTI_SZ as "reg query" shows it.  Wine carries the list out
    when its server starts anew: the caller keeps a program of the prefix
    running until it has read it."""
    export = prefix.drive_c / "flows-restart-marks.reg"
    prefix.run(["reg", "export", SESSION_MANAGER, prefix.to_win(export), "/y"], check=True)
    text = export.read_bytes().decode("utf-16")
    export.unlink()
    value = re.search(r'^"PendingFileRenameOperations"=hex\(7\):((?:[0-9a-fA-F,]|\\\r?\n\s*)*)', text, re.M)
    if not value:
        return []
    data = bytes(int(b, 16) for b in re.sub(r"\\\r?\n\s*", "", value[1]).split(",") if b)
    strings = data.decode("utf-16-le").split("\0")
    marks = []
    for source, target in zip(strings[0::2], strings[1::2]):
        if not source:
            break
        marks.append((source.removeprefix("\\??\\"), target.removeprefix("!").removeprefix("\\??\\")))
    return marks


def default_install_dir(prefix):
    """<Program Files>\\Tarnix\\Rillvane as a 32-bit program sees it."""
    x86 = prefix.drive_c / "Program Files (x86)"
    base = x86 if x86.exists() else prefix.drive_c / "Program Files"
    return base / "Tarnix" / "Rillvane"


def copy_stub(setup_exe, folder, name="setup.exe"):
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    target = folder / name
    shutil.copy2(setup_exe, target)
    return target


def place_uninstaller(setup_exe, folder, header_copy=None):
    """uninstall.exe (a copy of setup.exe) and, when given, its header copy."""
    uninstaller = copy_stub(setup_exe, folder, "uninstall.exe")
    if header_copy:
        shutil.copy2(header_copy, folder / "uninstall.exe.bin")
    return uninstaller


def count_files(folder):
    """The files below folder, at any depth (0 when there is no folder)."""
    return sum(len(files) for _, _, files in os.walk(folder))


# Where a run moves the earlier files it replaces: a folder of its own, named
# by 32 hexadecimal digits, in the install folder's aside folder.  The run's
# journal lies beside that folder, as <digits>.journal, from before the first
# move until the run has ended.
ASIDE_FOLDER = "InstallerTemp"
RUN_ASIDE_NAME = re.compile(r"[0-9A-Fa-f]{32}")


def files_aside(folder):
    """The files that runs have moved aside from the install folder, by their
    paths below its aside folder, sorted: every file below a run's own
    folder there, never a journal (empty when there is no aside folder)."""
    aside = Path(folder) / ASIDE_FOLDER
    try:
        runs = [entry.name for entry in os.scandir(aside) if entry.is_dir() and RUN_ASIDE_NAME.fullmatch(entry.name)]
    except (FileNotFoundError, NotADirectoryError):
        return []
    found = []
    for run in runs:
        for dirpath, _, names in os.walk(aside / run):
            found += [(Path(dirpath) / name).relative_to(aside).as_posix() for name in names]
    return sorted(found)


def every_name(folder):
    """Every file and folder below folder, by its relative path, sorted; None
    when there is no folder. A folder a run left, or a name whose case it
    changed, shows here."""
    folder = Path(folder)
    return sorted(p.relative_to(folder).as_posix() for p in folder.rglob("*")) if folder.exists() else None


def place_earlier_install(prefix, folder_win, tree, product, version):
    """An earlier install of product: a copy of tree as its folder (whatever
    was there goes), and its uninstall entry. Returns the folder."""
    folder = prefix.unix_path(folder_win)
    shutil.rmtree(folder, ignore_errors=True)
    shutil.copytree(tree, folder)
    key = uninstall_key(product)
    prefix.reg_add(key, "InstallLocation", folder_win)
    prefix.reg_add(key, "DisplayVersion", version)
    prefix.reg_add(key, "DisplayName", product)
    return folder


def kill_once(prefix, proc, reached, timeout=RUN_BOUND_S, step=0.02):
    """Waits until reached() holds while the run goes on, then ends its
    process at once, as TerminateProcess does: nothing of it runs after."""
    try:
        hit = wait_for(lambda: reached() or proc.poll() is not None, timeout=timeout, step=step)
        assert hit and proc.poll() is None, read_log(prefix)[-3000:]
        proc.kill()
        proc.wait(timeout=RUN_BOUND_S)
        prefix.wait_idle()
    finally:
        if proc.poll() is None:
            proc.kill()


def cut_journal_to_flushed_head(folder, kept=(b"H", b"F", b"A", b"P")):
    """What a machine that stopped keeps of a run's journal at the least: its
    leading entries up to the first file's move (header, made folders, plan),
    which the run flushed before anything moved; every entry after them is
    lost.  Each entry: its length (4 bytes), its body (a tag first), a
    4-byte checksum.  With kept=(b"H", b"F", b"A") the plan is lost too, as
    on a disk that damaged it."""
    journals = list((folder / "InstallerTemp").glob("*.journal"))
    assert len(journals) == 1, journals
    data = journals[0].read_bytes()
    at = 0
    while at + 5 <= len(data) and data[at + 4:at + 5] in kept:
        at += 8 + int.from_bytes(data[at:at + 4], "little")
    journals[0].write_bytes(data[:at])
