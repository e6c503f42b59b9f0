"""Foundation services that depend on the prefix around the process: the
Windows version the system reports, the machine identifier over seeded
network-adapter keys, and starting a program as the desktop user."""

import pytest

from conftest import wait_for
from foundation_support import install_probe, run_probe

CURRENT_VERSION = r"HKLM\Software\Microsoft\Windows NT\CurrentVersion"
ADAPTER_CLASS = r"HKLM\SYSTEM\CurrentControlSet\Control\Class\{4D36E972-E325-11CE-BFC1-08002bE10318}"
NETWORK = r"HKLM\SYSTEM\CurrentControlSet\Control\Network\{4D36E972-E325-11CE-BFC1-08002BE10318}"


def adapters(prefix):
    code, lines = run_probe(prefix, "adapters")
    assert code == 0, lines
    return [tuple(line.split()) for line in lines]


def test_windows_version_names(fresh_prefix):
    code, lines = run_probe(fresh_prefix, "winver")
    assert code == 0
    assert lines[0].startswith("10.0.") and lines[0].endswith(" win10"), lines

    # Windows 11 is Windows 10 with a build number from 22000 on.
    for view in (32, 64):
        for name in ("CurrentBuildNumber", "CurrentBuild"):
            fresh_prefix.reg_add(CURRENT_VERSION, name, "22631", view=view)
    fresh_prefix.wait_idle()
    code, lines = run_probe(fresh_prefix, "winver")
    assert lines == ["10.0.22631 win11"]


def test_machine_id_is_the_seeded_physical_adapter(fresh_prefix):
    found = adapters(fresh_prefix)
    if not found:
        pytest.skip("Wine reports no network adapter on this machine")
    # The last adapter: with several adapters the unseeded identity differs.
    name, mac = found[-1]
    key = ADAPTER_CLASS + r"\0007"
    fresh_prefix.reg_add(key, "NetCfgInstanceId", name, view=64)
    fresh_prefix.reg_add(key, "Characteristics", "0x84", kind="REG_DWORD", view=64)

    code, lines = run_probe(fresh_prefix, "machineid")
    assert code == 0
    assert lines == [mac]


def test_machine_id_counts_pci_connections_and_ignores_other_instances(fresh_prefix):
    found = adapters(fresh_prefix)
    if len(found) < 2:
        pytest.skip("needs two network adapters")
    (first, first_mac), (second, second_mac) = found[0], found[1]
    fresh_prefix.reg_add(NETWORK + "\\" + first + r"\Connection", "PnpInstanceID", r";PCI\VEN_8086&DEV_100E",
                         view=64)
    fresh_prefix.reg_add(NETWORK + "\\" + second + r"\Connection", "PnpInstanceID", r"PCI\VEN_8086&DEV_100E",
                         view=64)
    code, lines = run_probe(fresh_prefix, "machineid")
    assert lines == [first_mac]

    # A class entry whose Characteristics lack the physical bit adds nothing;
    # one with it adds its adapter, sorted in.
    fresh_prefix.reg_add(ADAPTER_CLASS + r"\0001", "NetCfgInstanceId", second, view=64)
    fresh_prefix.reg_add(ADAPTER_CLASS + r"\0001", "Characteristics", "0x80", kind="REG_DWORD", view=64)
    code, lines = run_probe(fresh_prefix, "machineid")
    assert lines == [first_mac]
    fresh_prefix.reg_add(ADAPTER_CLASS + r"\0001", "Characteristics", "0x84", kind="REG_DWORD", view=64)
    code, lines = run_probe(fresh_prefix, "machineid")
    assert lines == [":".join(sorted([first_mac, second_mac]))]


def test_run_as_shell_user_needs_the_desktop_shell(fresh_prefix):
    probe = install_probe(fresh_prefix)
    marker = fresh_prefix.drive_c / "probe" / "started.txt"

    # Without a desktop shell there is no token to start the program with.
    code, lines = run_probe(fresh_prefix, "runasshell", probe, r"touch C:\probe\started.txt")
    assert lines == ["admin=1 started=0"]
    assert code == 1
    # Whatever the probe started has ended.
    fresh_prefix.wait_idle()
    assert not marker.exists()

    # Inside a virtual desktop the shell's window exists and the program
    # starts with its token, receiving its own name and the parameters.
    desktop = fresh_prefix.start(["explorer", "/desktop=svcshell,1024x768", probe, "runasshell", probe,
                                  r"touch C:\probe\started.txt"])
    try:
        assert wait_for(marker.exists, timeout=60)
    finally:
        fresh_prefix.kill()
        desktop.wait(timeout=60)
