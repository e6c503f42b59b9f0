"""The built setup.exe itself: a 32-bit GUI executable that asks for
administrator rights, imports at start-up only DLLs that Windows always
takes from the system folder, and ships without symbols."""
import struct
import subprocess

from launch_support import SETUP_VARIANT
from package_support import win_path

# Windows 10's KnownDLLs (HKLM\SYSTEM\CurrentControlSet\Control\Session
# Manager\KnownDLLs): the loader maps these from the system folder whatever
# lies beside the program.  ntdll is always loaded from there.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll",
    "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll", "ntdll.dll",
}


def test_pe32_gui_for_i386(setup_exe):
    data = setup_exe.read_bytes()
    assert data[:2] == b"MZ"
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    assert data[pe:pe + 4] == b"PE\0\0"
    machine = struct.unpack_from("<H", data, pe + 4)[0]
    optional_magic = struct.unpack_from("<H", data, pe + 24)[0]
    subsystem = struct.unpack_from("<H", data, pe + 24 + 68)[0]
    assert machine == 0x14C           # i386
    assert optional_magic == 0x10B    # PE32, not PE32+
    assert subsystem == 2             # Windows GUI


def test_manifest_requires_administrator(setup_exe):
    data = setup_exe.read_bytes()
    assert b'level="requireAdministrator"' in data


def test_imports_only_known_dlls(setup_exe):
    out = subprocess.run(["i686-w64-mingw32-objdump", "-p", str(setup_exe)],
                         check=True, capture_output=True, text=True).stdout
    dlls = {line.split(":", 1)[1].strip().lower() for line in out.splitlines() if "DLL Name:" in line}
    assert "kernel32.dll" in dlls
    assert dlls <= KNOWN_DLLS, f"imported at start-up from outside KnownDLLs: {sorted(dlls - KNOWN_DLLS)}"


def test_ships_without_symbols(setup_exe):
    data = setup_exe.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    # NumberOfSymbols of the COFF file header.
    assert struct.unpack_from("<I", data, pe + 4 + 12)[0] == 0
    sections = subprocess.run(["i686-w64-mingw32-objdump", "-h", str(setup_exe)],
                              check=True, capture_output=True, text=True).stdout
    assert ".debug_" not in sections


# Every download carries the whole file: what it links in is what the user
# waits for.
SIZE_BOUND = 11_500_000


def test_ships_within_its_size_bound(setup_exe):
    assert setup_exe.stat().st_size <= SIZE_BOUND

def test_a_run_turns_the_system_error_boxes_off(prefix, service, tmp_path):
    """A very silent run has nobody to answer a system error box ("There is
    no disk in the drive", a crash box): the process turns them off at its
    start, so that the calls meeting such a drive get an error instead.  The
    test variant of setup.exe runs the same start and writes the error mode
    it ended with (Wine passes no error mode on to a child to read)."""
    record = tmp_path / "error-mode.txt"
    proc = prefix.run([SETUP_VARIANT, "/uninstall", "/very_silent"],
                      env={**service.env, "SETUP_RECORD_ERROR_MODE": win_path(prefix, record)})
    assert proc.returncode == 1  # no uninstaller named: refused, as any such run
    mode = int(record.read_text())
    for flag, name in ((0x1, "SEM_FAILCRITICALERRORS"), (0x2, "SEM_NOGPFAULTERRORBOX"),
                       (0x8000, "SEM_NOOPENFILEERRORBOX")):
        assert mode & flag, f"{name} not set: error mode {mode:#x}"
