"""The package step under Wine: setup files made by tools/pack_setup.py from
add-on trees (and broken ones) are unpacked through UnpackPackage by the
package test driver; the extracted tree, the reports, the error codes and
the temporary files are checked from the Linux side."""
import hashlib
import shutil
import struct
import subprocess

import pytest

from package_support import (E_FAIL, ENGINE_EVENT, ENGINE_PROGRESS, UNPACK_FAILED, UNPACK_STARTED,
                             UNPACK_SUCCEEDED, header_of, pack, run_driver, sample_tree, temp_archives,
                             tree_of, unpack, win_path)

TEXTS = {
    "--folder-name": "Tarnix\\Rillvane",
    "--product-name": "Rillvane Dazad",
    "--version": "1.0.7.2",
    "--label": "beta",
    "--date": "2024-03-05",
    "--web-address": "https://www.tarnix.example/rillvane",
}


def text_args(**overrides):
    args = []
    for key, value in {**TEXTS, **overrides}.items():
        args += [key, value]
    return args


@pytest.fixture(scope="module")
def small_addon(tmp_path_factory):
    root = tmp_path_factory.mktemp("small") / "addon"
    return root, sample_tree(root)


@pytest.fixture(scope="module")
def small_setup(tmp_path_factory, setup_exe, small_addon):
    out = tmp_path_factory.mktemp("small-setup") / "setup.exe"
    return pack(setup_exe, out, source=small_addon[0], extra=text_args())


def install_folder(prefix, name):
    """A Windows install folder in the prefix and its Linux path, emptied."""
    unix = prefix.drive_c / "pkgtest" / name
    shutil.rmtree(unix, ignore_errors=True)
    return "C:\\pkgtest\\" + name, unix


def test_packed_header_reads_back_byte_for_byte(shared_prefix, setup_exe, small_addon, tmp_path):
    out = pack(setup_exe, tmp_path / "setup.exe", source=small_addon[0],
               header_copy=tmp_path / "copy" / "uninstall.exe.bin", extra=text_args() + ["--x64"])
    data = out.read_bytes()
    stub = setup_exe.read_bytes()

    # The stub stays as it was but for the 8 bytes at offset 32.
    header_offset = struct.unpack_from("<Q", data, 32)[0]
    assert header_offset == len(stub)
    assert data[:32] == stub[:32] and data[40:len(stub)] == stub[40:]

    header = data[header_offset:header_offset + 4096]
    assert header[:8] == b"Quorvant"
    uninstaller_offset, uninstaller_size = struct.unpack_from("<QI", header, 8)
    payload_offset, payload_size = struct.unpack_from("<QQ", header, 24)
    assert payload_offset == header_offset + 4096
    assert data[payload_offset:payload_offset + 6] == b"7z\xbc\xaf\x27\x1c"
    assert uninstaller_offset == payload_offset + payload_size
    assert uninstaller_offset + uninstaller_size == len(data)
    assert data[uninstaller_offset:] == stub  # the default uninstaller image
    assert header[57:73] == hashlib.md5(stub).digest()
    fields = {121: (64, "Tarnix\\Rillvane"), 185: (64, "Rillvane Dazad"), 249: (16, "1.0.7.2"),
              265: (32, "beta"), 297: (16, "2024-03-05"), 313: (195, "https://www.tarnix.example/rillvane")}
    for offset, (width, text) in fields.items():
        raw = text.encode("cp1252")
        assert header[offset:offset + width] == raw + b"\0" * (width - len(raw)), offset
    assert struct.unpack_from("<i", header, 508)[0] == 1
    for start, end in ((20, 24), (40, 57), (73, 121), (512, 4096)):
        assert header[start:end] == bytes(end - start), (start, end)
    assert (tmp_path / "copy" / "uninstall.exe.bin").read_bytes() == header

    # The payload is the tree itself.
    payload = tmp_path / "payload.7z"
    payload.write_bytes(data[payload_offset:payload_offset + payload_size])
    subprocess.run(["7zz", "x", "-bd", "-y", f"-o{tmp_path / 'native'}", str(payload)], check=True,
                   capture_output=True)
    assert tree_of(tmp_path / "native") == small_addon[1]

    # The program reads the same 4096 bytes from the setup file and the copy.
    for command, path in (("header", out), ("header-file", tmp_path / "copy" / "uninstall.exe.bin")):
        proc = run_driver(shared_prefix, [command, win_path(shared_prefix, path)])
        lines = dict(line.split(" ", 1) for line in proc.stdout.decode().splitlines() if " " in line)
        assert lines["result"] == "0x00000000"
        assert bytes.fromhex(lines["bytes"]) == header
        assert lines["product"] == "Rillvane Dazad"
        assert lines["x64"] == "1"


def test_installs_a_packed_tree_with_rising_progress(shared_prefix, setup_exe, tmp_path):
    # Large enough for the extraction to take several hundred milliseconds.
    files = sample_tree(tmp_path / "addon", scale=12)
    out = pack(setup_exe, tmp_path / "setup.exe", source=tmp_path / "addon", extra=text_args())
    folder, unix = install_folder(shared_prefix, "rising")
    before = temp_archives(shared_prefix)

    run = unpack(shared_prefix, out, folder)
    assert (run.result, run.error_code, run.error_name) == (0, 0, "NoError"), run.stdout
    assert run.install_path == folder
    assert tree_of(unix) == files

    kinds = [kind for kind, _, _ in run.events]
    assert kinds[0] == UNPACK_STARTED and run.events[0][1] == 0
    assert kinds[-1] == UNPACK_SUCCEEDED and run.events[-1][1] == 0
    assert UNPACK_FAILED not in kinds
    assert ENGINE_EVENT not in kinds
    progress = run.values(ENGINE_PROGRESS)
    assert progress == sorted(progress), progress
    assert max(progress) == 100 and progress[-1] == 100
    assert progress[0] < 100 and len(set(progress)) >= 2, progress
    # The engine reports at most every 200 ms (the last report is the
    # completion of the run).
    times = run.times(ENGINE_PROGRESS)[:-1]
    assert all(b - a >= 190 for a, b in zip(times, times[1:])), times
    assert run.elapsed_ms >= 300, run.elapsed_ms
    assert run.file_apis_ansi == 1
    assert temp_archives(shared_prefix) == before


def test_temporary_archive_is_kept_only_when_asked(shared_prefix, small_setup):
    data = small_setup.read_bytes()
    payload_offset, payload_size = struct.unpack_from("<QQ", header_of(data), 24)
    before = set(temp_archives(shared_prefix))

    folder, _ = install_folder(shared_prefix, "keep")
    assert unpack(shared_prefix, small_setup, folder, keep_temp=True).result == 0
    kept = set(temp_archives(shared_prefix)) - before
    assert len(kept) == 1
    kept = kept.pop()
    assert kept.read_bytes() == data[payload_offset:payload_offset + payload_size]
    shutil.rmtree(kept.parent.parent)

    folder, _ = install_folder(shared_prefix, "remove")
    assert unpack(shared_prefix, small_setup, folder).result == 0
    assert set(temp_archives(shared_prefix)) == before


@pytest.mark.parametrize("x64", [False, True])
def test_default_folder_below_program_files(shared_prefix, setup_exe, small_addon, tmp_path, x64):
    name = "PkgTest64" if x64 else "PkgTest32"
    out = pack(setup_exe, tmp_path / "setup.exe", source=small_addon[0],
               extra=text_args(**{"--folder-name": f"Tarnix\\{name}"}) + (["--x64"] if x64 else []))
    run = unpack(shared_prefix, out)
    # A 32-bit program sees the x86 folder; a 64-bit package goes to the
    # native one on 64-bit Windows.
    expected = ("C:\\Program Files\\" if x64 else "C:\\Program Files (x86)\\") + f"Tarnix\\{name}"
    assert run.result == 0, run.stdout
    assert run.install_path == expected
    assert tree_of(shared_prefix.unix_path(expected)) == small_addon[1]


def test_writes_the_uninstaller_and_header_copy_when_asked(shared_prefix, setup_exe, small_setup):
    folder, unix = install_folder(shared_prefix, "uninstaller")
    run = unpack(shared_prefix, small_setup, folder, uninstaller=True)
    assert run.result == 0
    data = small_setup.read_bytes()
    assert (unix / "uninstall.exe").read_bytes() == setup_exe.read_bytes()
    assert (unix / "uninstall.exe.bin").read_bytes() == header_of(data)

    folder, unix = install_folder(shared_prefix, "no-uninstaller")
    assert unpack(shared_prefix, small_setup, folder).result == 0
    assert not (unix / "uninstall.exe").exists() and not (unix / "uninstall.exe.bin").exists()


BROKEN = [
    # kind, code, name, a log line that says why, engine events expected
    ("truncated-payload", 10007, "ReadFileError", "Payload out of range", set()),
    ("header-offset", 10006, "OffsetError", "Offset error 10006", set()),
    ("garbage-payload", 10008, "UnzipFileError", "UnZip error :Read 7z file error.", {263}),
    ("damaged-payload", 10008, "UnzipFileError", "UnZip error :Read 7z file error.", {261, 262, 263}),
    ("wrapping-range", 10007, "ReadFileError", "Payload out of range", set()),
]


@pytest.mark.parametrize("kind,code,name,log_line,engine_events", BROKEN, ids=[b[0] for b in BROKEN])
def test_broken_package_ends_in_its_error(shared_prefix, setup_exe, tmp_path, kind, code, name, log_line,
                                          engine_events):
    sample_tree(tmp_path / "addon", scale=2)
    out = pack(setup_exe, tmp_path / "setup.exe", source=tmp_path / "addon", broken=kind, extra=text_args())
    folder, unix = install_folder(shared_prefix, "broken-" + kind)
    log_unix = shared_prefix.drive_c / "pkgtest" / f"{kind}.log"
    log_unix.unlink(missing_ok=True)
    before = temp_archives(shared_prefix)

    run = unpack(shared_prefix, out, folder, keep_temp=True, log=f"C:\\pkgtest\\{kind}.log")
    assert run.result == E_FAIL, run.stdout
    assert (run.error_code, run.error_name) == (code, name)
    assert run.events[0] == (UNPACK_STARTED, 0, run.events[0][2])
    assert run.events[-1][:2] == (UNPACK_FAILED, 10001)
    assert UNPACK_SUCCEEDED not in [k for k, _, _ in run.events]
    assert set(run.values(ENGINE_EVENT)) == engine_events
    # No temporary archive stays behind, even with the keep flag.
    assert temp_archives(shared_prefix) == before
    assert run.file_apis_ansi == 1
    assert log_line in log_unix.read_text(errors="replace")


def test_missing_setup_file(shared_prefix, tmp_path):
    folder, _ = install_folder(shared_prefix, "missing")
    run = unpack(shared_prefix, tmp_path / "no-such-setup.exe", folder)
    assert run.result == E_FAIL
    assert (run.error_code, run.error_name) == (-1, "-1")
    assert [(k, v) for k, v, _ in run.events] == [(UNPACK_STARTED, 0), (UNPACK_FAILED, 10001)]
