"""A payload beyond the memory limit (524,288,000 bytes) takes the file route:
it is copied in 10 MiB chunks into a temporary archive, which is extracted
and removed. This costs about 1.6 GB of disk for the run."""
import hashlib
import shutil

from package_support import UNPACK_SUCCEEDED, pack, temp_archives, unpack

LIMIT = 524_288_000


def digest_of(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while True:
            block = f.read(1 << 22)
            if not block:
                break
            h.update(block)
    return h.hexdigest()


def test_payload_beyond_the_memory_limit(shared_prefix, setup_exe, tmp_path):
    try:
        check_payload_beyond_the_memory_limit(shared_prefix, setup_exe, tmp_path)
    finally:
        # Half a gigabyte or more each: not kept for later inspection.
        shutil.rmtree(tmp_path, ignore_errors=True)
        shutil.rmtree(shared_prefix.drive_c / "pkgtest" / "large", ignore_errors=True)


def check_payload_beyond_the_memory_limit(shared_prefix, setup_exe, tmp_path):
    addon = tmp_path / "addon"
    (addon / "data").mkdir(parents=True)
    # A large, sparse file: stored without compression the archive exceeds
    # the limit. A few small files go along.
    with open(addon / "data" / "big.pak", "wb") as f:
        f.truncate(LIMIT + 3 * 1024 * 1024)
        f.seek(LIMIT // 2)
        f.write(b"middle marker")
    (addon / "readme.txt").write_bytes(b"large add-on\r\n")
    (addon / "data" / "small.ini").write_bytes(b"[a]\r\nb=c\r\n")
    out = pack(setup_exe, tmp_path / "setup.exe", source=addon, extra=["--7z-option=-mx=0"])

    folder_unix = shared_prefix.drive_c / "pkgtest" / "large"
    shutil.rmtree(folder_unix, ignore_errors=True)
    before = temp_archives(shared_prefix)
    log = shared_prefix.drive_c / "pkgtest" / "large.log"
    log.unlink(missing_ok=True)
    run = unpack(shared_prefix, out, "C:\\pkgtest\\large", log="C:\\pkgtest\\large.log", timeout=1200)
    assert run.result == 0, run.stdout
    assert run.events[-1][:2] == (UNPACK_SUCCEEDED, 0)
    assert "Unpack file use File." in log.read_text()
    assert (folder_unix / "readme.txt").read_bytes() == b"large add-on\r\n"
    assert (folder_unix / "data" / "small.ini").read_bytes() == b"[a]\r\nb=c\r\n"
    assert digest_of(folder_unix / "data" / "big.pak") == digest_of(addon / "data" / "big.pak")
    # The file route's temporary folder <temp>\<tick>\_7z is gone.
    assert temp_archives(shared_prefix) == before
    assert not list(shared_prefix.temp.glob("*/_7z"))
