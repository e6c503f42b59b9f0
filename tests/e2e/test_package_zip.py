"""Zip archives written by the zip writer under Wine, read back by readers
that no one here wrote: Python's zipfile and Info-ZIP's `unzip -t`."""
import datetime
import os
import subprocess
import zipfile

import pytest

from package_support import run_driver, win_path

LOG_TEXT = "".join(f"2024-03-05 09:07:{i % 60:02d} : line {i} of the install log\r\n" for i in range(3000))


@pytest.fixture(scope="module")
def sources(shared_prefix):
    """Files to pack, inside the prefix."""
    root = shared_prefix.drive_c / "zipsrc"
    root.mkdir(parents=True, exist_ok=True)
    files = {
        "install.log": LOG_TEXT.encode(),
        "devcon.log": b"devcon output\r\n" * 50,
        "report.ZIP": b"PK\x03\x04 not really a zip",
        "data.tgz": bytes(range(256)) * 20,
        "empty.txt": b"",
        "noise.bin": os.urandom(70000),
    }
    for name, data in files.items():
        (root / name).write_bytes(data)
    return root, files


def make_zip(prefix, out, args):
    proc = run_driver(prefix, ["zip", win_path(prefix, out)] + args)
    lines = proc.stdout.decode("utf-8", errors="replace").splitlines()
    assert proc.returncode == 0, lines
    return lines


def unzip_test(path):
    proc = subprocess.run(["unzip", "-t", str(path)], capture_output=True, text=True)
    assert proc.returncode == 0, proc.stdout + proc.stderr
    return proc.stdout


def file_entries(prefix, root, names):
    return [f"file:{name}={win_path(prefix, root / name)}" for name in names]


@pytest.mark.parametrize("sink", ["file", "handle", "pipe", "memory"])
def test_every_sink_writes_a_valid_archive(shared_prefix, sources, tmp_path, sink):
    root, files = sources
    out = tmp_path / f"{sink}.zip"
    names = ["install.log", "report.ZIP", "data.tgz", "empty.txt", "noise.bin"]
    lines = make_zip(shared_prefix, out, ["--sink", sink] + file_entries(shared_prefix, root, names)
                     + ["folder:logs\\old", "text:notes\\readme.txt=hello zip"])
    assert all(" 0x0 " in line for line in lines if line.startswith("entry")), lines
    assert lines[-1] == "close 0x0"

    data = out.read_bytes()
    if sink == "handle":
        # The archive starts where the handle stood; the bytes before it stay.
        assert data.startswith(b"PREFIX--")
    with zipfile.ZipFile(out) as z:
        assert z.testzip() is None
        infos = {i.filename: i for i in z.infolist()}
        assert list(infos) == names + ["logs/old/", "notes/readme.txt"]
        for name in names:
            assert z.read(name) == files[name], name
        assert z.read("notes/readme.txt") == b"hello zip"
        assert infos["logs/old/"].is_dir()
        assert infos["install.log"].compress_type == zipfile.ZIP_DEFLATED
        assert infos["install.log"].compress_size < len(LOG_TEXT) // 5
        for stored in ("report.ZIP", "data.tgz"):
            assert infos[stored].compress_type == zipfile.ZIP_STORED
        # A sink that cannot seek gets data descriptors; the others have the
        # final sizes in their local headers.
        descriptor = bool(infos["install.log"].flag_bits & 0x08)
        assert descriptor == (sink == "pipe")
    assert "No errors detected" in unzip_test(out)


def test_encrypted_archive_opens_with_its_password(shared_prefix, sources, tmp_path):
    root, files = sources
    out = tmp_path / "secret.zip"
    lines = make_zip(shared_prefix, out, ["--password", "s3cret"]
                     + file_entries(shared_prefix, root, ["install.log", "data.tgz", "empty.txt"]))
    assert lines[-1] == "close 0x0"
    with zipfile.ZipFile(out) as z:
        for info in z.infolist():
            assert info.flag_bits & 0x09 == 0x09, info.filename
        with pytest.raises(RuntimeError):
            z.read("install.log")
        z.setpassword(b"s3cret")
        for name in ("install.log", "data.tgz", "empty.txt"):
            assert z.read(name) == files[name], name
    proc = subprocess.run(["unzip", "-t", "-P", "s3cret", str(out)], capture_output=True, text=True)
    assert proc.returncode == 0, proc.stdout + proc.stderr


def test_log_archive_of_the_statistics_upload(shared_prefix, sources, tmp_path):
    """JZip as the statistics client uses it: missing sources are skipped,
    names with backslashes get slashes, times are the files' own."""
    root, files = sources
    stamp = datetime.datetime(2024, 3, 5, 10, 20, 31)
    os.utime(root / "install.log", (stamp.timestamp(), stamp.timestamp()))
    out = tmp_path / "install.zip"
    proc = run_driver(shared_prefix, ["jzip", win_path(shared_prefix, out),
                                      f"devcon.log={win_path(shared_prefix, root / 'missing-devcon.log')}",
                                      f"logs\\install.log={win_path(shared_prefix, root / 'install.log')}"])
    lines = proc.stdout.decode().splitlines()
    assert lines == ["create 1", "add devcon.log 0", "add logs\\install.log 1", "close 1"]
    with zipfile.ZipFile(out) as z:
        assert z.namelist() == ["logs/install.log"]
        assert z.read("logs/install.log") == files["install.log"]
        info = z.getinfo("logs/install.log")
        # The MS-DOS time of the last write, to two seconds, without a
        # time-zone shift (the file's time in UTC).
        utc = datetime.datetime.utcfromtimestamp(stamp.timestamp())
        assert info.date_time == (utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second // 2 * 2)
    assert "No errors detected" in unzip_test(out)


def test_empty_archive(shared_prefix, tmp_path):
    out = tmp_path / "empty.zip"
    assert make_zip(shared_prefix, out, [])[-1] == "close 0x0"
    assert len(out.read_bytes()) == 22
    with zipfile.ZipFile(out) as z:
        assert z.namelist() == []
