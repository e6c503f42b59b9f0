"""Helpers of the package tests: add-on trees, the packer in tools/, and the
package test driver run under Wine."""
import os
import random
import struct
import subprocess
from dataclasses import dataclass, field
from pathlib import Path

from conftest import BUILD_DIR, TOOLS_DIR

DRIVER = BUILD_DIR / "tests" / "package" / "package_driver.exe"
PACKER = TOOLS_DIR / "pack_setup.py"
PYTHON = "/usr/bin/python3"

UNPACK_STARTED, UNPACK_SUCCEEDED, UNPACK_FAILED = 0, 1, 2
ENGINE_PROGRESS, ENGINE_EVENT = 100, 101
E_FAIL = 0x80004005


def write_tree(root: Path, files: dict) -> dict:
    """Writes {relative path: bytes} below root and returns the mapping."""
    for rel, data in files.items():
        path = root / rel
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(data)
    return files


def sample_tree(root: Path, scale: int = 1, seed: int = 1) -> dict:
    """An add-on tree: code-like binaries, text resources, incompressible
    media and small files, nested folders, names with blanks."""
    rng = random.Random(seed)
    files = {}
    for i in range(4 * scale):
        files[f"bin/module{i}.dll"] = b"MZ\x90\x00" + bytes(rng.getrandbits(8) & 0x3F for _ in range(20000 * scale))
    for i in range(30 * scale):
        words = " ".join(rng.choice(["alpha", "beta", "gamma", "delta", "key", "value"]) for _ in range(400))
        files[f"resources/lang/text {i}.ini"] = f"[section {i}]\r\n{words}\r\n".encode()
    files["media/intro.bin"] = rng.randbytes(300000 * scale)
    for i in range(40 * scale):
        files[f"plugins/p{i % 5}/tiny{i}.json"] = b'{"id": %d}' % i
    files["readme.txt"] = b"Rillvane Dazad\r\n"
    files["empty.dat"] = b""
    return write_tree(root, files)


def tree_of(root: Path) -> dict:
    """{relative path with "/": bytes} of every file below root."""
    found = {}
    for dirpath, _, names in os.walk(root):
        for name in names:
            path = Path(dirpath) / name
            found[path.relative_to(root).as_posix()] = path.read_bytes()
    return found


def pack(stub: Path, out: Path, source: Path = None, payload: Path = None, broken: str = None,
         header_copy: Path = None, extra=()):
    """Runs the packer; returns the setup file's path."""
    cmd = [PYTHON, str(PACKER), "--stub", str(stub), "--out", str(out)]
    cmd += ["--source", str(source)] if source else ["--payload", str(payload)]
    if broken:
        cmd += ["--broken", broken]
    if header_copy:
        cmd += ["--header-copy", str(header_copy)]
    cmd += list(extra)
    subprocess.run(cmd, check=True, capture_output=True)
    return out


def header_of(setup: bytes) -> bytes:
    """The 4096 header bytes that the offset at file offset 32 points to."""
    offset = struct.unpack_from("<Q", setup, 32)[0]
    return setup[offset:offset + 4096]


@dataclass
class UnpackRun:
    returncode: int
    events: list = field(default_factory=list)   # (kind, value, milliseconds since start)
    result: int = None
    error_code: int = None
    error_name: str = None
    install_path: str = None
    file_apis_ansi: int = None
    elapsed_ms: int = None
    stdout: str = ""

    def values(self, kind):
        return [value for k, value, _ in self.events if k == kind]

    def times(self, kind):
        return [ms for k, _, ms in self.events if k == kind]


def win_path(prefix, path: Path) -> str:
    """The Windows path of a file: C:\\... inside the prefix, Z:\\... elsewhere."""
    path = Path(path).resolve()
    if str(path).startswith(str((prefix.path / "drive_c").resolve())):
        return prefix.to_win(path)
    return "Z:" + str(path).replace("/", "\\")


def run_driver(prefix, args, timeout=600):
    return prefix.run([DRIVER] + [str(a) for a in args], timeout=timeout)


def unpack(prefix, setup: Path, folder: str = None, keep_temp=False, log: str = None,
           uninstaller=False, timeout=600) -> UnpackRun:
    """Runs UnpackPackage through the driver. `folder` is a Windows path, or
    None for the folder the header names below Program Files."""
    args = ["unpack", win_path(prefix, setup), folder or "-"]
    if keep_temp:
        args.append("--keep-temp")
    if uninstaller:
        args.append("--uninstaller")
    if log:
        args += ["--log", log]
    proc = run_driver(prefix, args, timeout)
    out = proc.stdout.decode("utf-8", errors="replace")
    run = UnpackRun(proc.returncode, stdout=out)
    for line in out.splitlines():
        parts = line.split(" ", 1)
        if len(parts) < 2:
            continue
        key, rest = parts
        if key == "event":
            kind, value, ms = rest.split()
            run.events.append((int(kind), int(value), int(ms)))
        elif key == "result":
            run.result = int(rest, 16)
        elif key == "error":
            code, name = rest.split(" ", 1)
            run.error_code, run.error_name = int(code), name
        elif key == "install_path":
            run.install_path = rest
        elif key == "file_apis_ansi":
            run.file_apis_ansi = int(rest)
        elif key == "elapsed_ms":
            run.elapsed_ms = int(rest)
    return run


def temp_archives(prefix) -> list:
    """Temporary archives (<temp>/<tick>/_7z/7ZFile.7z) in the prefix."""
    temp = prefix.temp
    return sorted(temp.glob("*/_7z/7ZFile.7z")) if temp.exists() else []
