#!/usr/bin/python3
"""Builds setup files with an appended package from a folder.

Layout of the file written (integers little-endian):

    0                 the stub: the setup program's executable image
    32 .. 39          offset of the package header (inside the DOS header)
    header offset     4096-byte package header
    payload offset    7z archive of the folder (made with Debian's 7zz)
    uninstaller ...   the uninstaller image

For tests it can also write broken packages (--broken) and the header copy
that an install writes beside the uninstaller (--header-copy).

    pack_setup.py --stub setup.exe --source addon/ --out addon-setup.exe \\
        --folder-name "Tarnix\\Rillvane" --product-name "Rillvane Dazad" --version 1.0.7.2
"""
import argparse
import hashlib
import os
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

HEADER_SIZE = 4096
HEADER_OFFSET_POSITION = 32
TAG = b"Quorvant"

# (offset, width) of the header's text fields; each text ends in a NUL
# inside its width.
TEXT_FIELDS = {
    "folder_name": (121, 64),
    "product_name": (185, 64),
    "version": (249, 16),
    "label": (265, 32),
    "date": (297, 16),
    "web_address": (313, 195),
}
UNINSTALLER_OFFSET = 8
UNINSTALLER_SIZE = 16
PAYLOAD_OFFSET = 24
PAYLOAD_SIZE = 32
UNINSTALLER_DIGEST = 57
IS_64BIT = 508

BROKEN_KINDS = (
    "truncated-payload",   # the file ends inside the payload
    "header-offset",       # the header offset leaves no room for a whole header
    "garbage-payload",     # the payload is not an archive at all
    "damaged-payload",     # a real archive with damaged packed data
    "wrapping-range",      # payload offset + size wraps around 2^64 to a small value
    "zeroed-start-header", # a 7z archive whose start header (bytes 8 to 31) reads as never written
)


class PackError(Exception):
    pass


def build_header(texts, payload_offset, payload_size, uninstaller_offset, uninstaller_size,
                 uninstaller_digest, is_64bit=False, codepage="cp1252"):
    """The 4096 header bytes. `texts` maps the keys of TEXT_FIELDS to str."""
    header = bytearray(HEADER_SIZE)
    header[0:8] = TAG
    struct.pack_into("<Q", header, UNINSTALLER_OFFSET, uninstaller_offset)
    struct.pack_into("<I", header, UNINSTALLER_SIZE, uninstaller_size)
    struct.pack_into("<Q", header, PAYLOAD_OFFSET, payload_offset % (1 << 64))
    struct.pack_into("<Q", header, PAYLOAD_SIZE, payload_size)
    header[UNINSTALLER_DIGEST:UNINSTALLER_DIGEST + 16] = uninstaller_digest
    for key, text in texts.items():
        offset, width = TEXT_FIELDS[key]
        raw = text.encode(codepage)
        if len(raw) >= width:
            raise PackError(f"{key} holds at most {width - 1} bytes: {text!r}")
        header[offset:offset + len(raw)] = raw
    struct.pack_into("<i", header, IS_64BIT, 1 if is_64bit else 0)
    return bytes(header)


def make_payload(source, archive, options=()):
    """A 7z archive of the folder's contents, entries relative to it."""
    source = Path(source)
    if not source.is_dir():
        raise PackError(f"not a folder: {source}")
    archive = Path(archive).resolve()
    archive.unlink(missing_ok=True)
    cmd = ["7zz", "a", "-t7z", "-bd", "-bso0", "-bsp0", "-y", *options, str(archive), "."]
    proc = subprocess.run(cmd, cwd=source, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if proc.returncode != 0:
        raise PackError(f"7zz failed ({proc.returncode}): {proc.stderr.decode(errors='replace')}")
    return archive


def damage(payload):
    """Flips bytes inside the packed streams of a 7z archive, keeping its
    signature header and its file list (at the end) intact, so the archive
    opens and its items fail their checks."""
    data = bytearray(payload)
    if data[:6] != b"7z\xbc\xaf\x27\x1c":
        raise PackError("the payload is not a 7z archive")
    packed_size = struct.unpack_from("<Q", data, 12)[0]   # the next header's offset
    start, end = 32 + packed_size // 4, 32 + packed_size * 3 // 4
    if end - start < 8:
        raise PackError("the payload holds too little packed data to damage")
    for i in range(start, end, max(1, (end - start) // 64)):
        data[i] ^= 0x5A
    return bytes(data)


def zero_start_header(payload):
    """Zeroes the 7z start header (the CRC, offset, size and CRC of the file
    list at the archive's end), as a writer that stopped before it wrote
    them would leave it; the signature and the list stay."""
    data = bytearray(payload)
    if data[:6] != b"7z\xbc\xaf\x27\x1c":
        raise PackError("the payload is not a 7z archive")
    data[8:32] = bytes(24)
    return bytes(data)


def garbage(size):
    """Bytes that no archive format recognises."""
    return bytes((i * 131 + 7) & 0xFF for i in range(size))


def write_setup(out, stub, payload_path, uninstaller, texts, is_64bit=False, broken=None, codepage="cp1252"):
    """Writes the setup file (stub, header, payload, uninstaller) and returns
    its header. The payload is copied from its file in blocks, so payloads
    larger than memory work."""
    if len(stub) < HEADER_OFFSET_POSITION + 8:
        raise PackError("the stub is too small to hold the header offset")
    payload_size = Path(payload_path).stat().st_size
    replacement = None
    if broken == "garbage-payload":
        replacement = garbage(payload_size)
    elif broken == "damaged-payload":
        replacement = damage(Path(payload_path).read_bytes())
    elif broken == "zeroed-start-header":
        replacement = zero_start_header(Path(payload_path).read_bytes())

    header_offset = len(stub)
    payload_offset = header_offset + HEADER_SIZE
    uninstaller_offset = payload_offset + payload_size
    file_length = uninstaller_offset + len(uninstaller)
    field_offset, field_size = payload_offset, payload_size
    if broken == "wrapping-range":
        # An offset near 2^64 whose sum with the size wraps around to the
        # real end of the payload: a check of offset + size against the file
        # length alone lets it through.
        field_size = payload_offset + payload_size + 8192
        field_offset = (1 << 64) - 8192
    if broken == "header-offset":
        header_offset = file_length - HEADER_SIZE + 1
    header = build_header(texts, field_offset, field_size, uninstaller_offset, len(uninstaller),
                          hashlib.md5(uninstaller).digest(), is_64bit, codepage)

    cut = payload_offset + payload_size // 2 if broken == "truncated-payload" else None
    head = bytearray(stub)
    struct.pack_into("<Q", head, HEADER_OFFSET_POSITION, header_offset)
    out = Path(out)
    out.parent.mkdir(parents=True, exist_ok=True)
    part = out.with_name(out.name + ".part")
    with open(part, "wb") as f:
        f.write(head)
        f.write(header)
        if replacement is not None:
            f.write(replacement)
        else:
            with open(payload_path, "rb") as src:
                shutil.copyfileobj(src, f, 1 << 20)
        f.write(uninstaller)
        if cut is not None:
            f.truncate(cut)
    os.replace(part, out)
    return header


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--stub", required=True, help="the setup program's executable image")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--source", help="folder whose contents become the payload")
    source.add_argument("--payload", help="an existing 7z archive to use as the payload")
    parser.add_argument("--out", required=True, help="setup file to write")
    parser.add_argument("--uninstaller", help="uninstaller image (default: the stub)")
    parser.add_argument("--folder-name", default="Tarnix\\Rillvane")
    parser.add_argument("--product-name", default="Rillvane Dazad")
    parser.add_argument("--version", default="1.0.7.2")
    parser.add_argument("--label", default="")
    parser.add_argument("--date", default="2024-03-05")
    parser.add_argument("--web-address", default="https://www.tarnix.example/rillvane")
    parser.add_argument("--x64", action="store_true", help="mark the package as 64-bit software")
    parser.add_argument("--codepage", default="cp1252", help="ANSI code page of the header texts")
    parser.add_argument("--7z-option", dest="seven_zip_options", action="append", default=[],
                        help="extra switch for 7zz when making the payload (repeatable), e.g. --7z-option=-mx=9")
    parser.add_argument("--broken", choices=BROKEN_KINDS, help="write a broken package for tests")
    parser.add_argument("--header-copy", help="also write the 4096 header bytes to this file "
                                              "(as an install writes uninstall.exe.bin)")
    args = parser.parse_args(argv)

    stub = Path(args.stub).read_bytes()
    uninstaller = Path(args.uninstaller).read_bytes() if args.uninstaller else stub
    texts = {
        "folder_name": args.folder_name, "product_name": args.product_name, "version": args.version,
        "label": args.label, "date": args.date, "web_address": args.web_address,
    }
    with tempfile.TemporaryDirectory() as tmp:
        if args.source:
            payload = make_payload(args.source, Path(tmp) / "payload.7z", args.seven_zip_options)
        else:
            payload = Path(args.payload)
        header = write_setup(args.out, stub, payload, uninstaller, texts, args.x64, args.broken, args.codepage)
    if args.header_copy:
        Path(args.header_copy).parent.mkdir(parents=True, exist_ok=True)
        Path(args.header_copy).write_bytes(header)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except PackError as e:
        print(f"pack_setup.py: {e}", file=sys.stderr)
        sys.exit(1)
