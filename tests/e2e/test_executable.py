"""The built setup.exe itself: a 32-bit GUI executable that asks for
administrator rights and imports nothing beyond Windows' own DLLs."""
import struct
import subprocess

SYSTEM_DLLS = {
    "advapi32.dll", "bcrypt.dll", "comctl32.dll", "comdlg32.dll", "crypt32.dll", "dbghelp.dll",
    "dwmapi.dll", "gdi32.dll", "iphlpapi.dll", "kernel32.dll", "msimg32.dll", "msvcrt.dll",
    "netapi32.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "shell32.dll", "shlwapi.dll",
    "user32.dll", "version.dll", "wldap32.dll", "ws2_32.dll", "userenv.dll", "winmm.dll",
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


def test_imports_only_system_dlls(setup_exe):
    out = subprocess.run(["i686-w64-mingw32-objdump", "-p", str(setup_exe)],
                         check=True, capture_output=True, text=True).stdout
    dlls = {line.split(":", 1)[1].strip().lower() for line in out.splitlines() if "DLL Name:" in line}
    assert dlls, "no imports found"
    assert dlls <= SYSTEM_DLLS, f"unexpected DLLs: {sorted(dlls - SYSTEM_DLLS)}"
