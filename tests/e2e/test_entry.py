"""Start-up of the real setup.exe under Wine: the first log lines, the
command line, the install window of template 130 with its drop shadow, the
relaunch of the uninstaller copy from the system's temporary folder, and the
exit code."""
import re
import threading
import time

import pytest

from conftest import wait_for
from entry_support import (SETUP_VERSION, WINDOW_TITLE, WM_CLOSE, assert_in_order, clear_log, close_install_window,
                           copies_folder, find_window, list_windows, log_file, log_messages, owned_windows, post,
                           read_log, run, scratch_copy, screen_size, start, temp_copies, wait_exit)
from flows_support import RUN_BOUND_S
from stats_support import ACCEPTED, StatsService, trust_test_ca

WS_CAPTION = 0x00C00000
TEMPLATE_STYLE = 0x80000000 | 0x00080000 | 0x40 | 0x08    # WS_POPUP, WS_SYSMENU, DS_SETFONT, DS_FIXEDSYS
WS_EX_LAYERED = 0x00080000
WS_EX_TRANSPARENT = 0x00000020


def block_relaunch_folder(prefix):
    """A file where the relaunch makes its copy's folder (the system's
    temporary folder, set aside meanwhile): the copy cannot be written, so a
    relaunch ends right after its start-up lines."""
    unblock_relaunch_folder(prefix)
    folder = copies_folder(prefix)
    folder.rename(folder.with_name(folder.name + ".flows-aside"))
    folder.write_bytes(b"not a folder")


def unblock_relaunch_folder(prefix):
    folder = copies_folder(prefix)
    aside = folder.with_name(folder.name + ".flows-aside")
    if aside.is_dir():
        folder.unlink(missing_ok=True)
        aside.rename(folder)


def test_install_window_opens_with_its_shadow_and_ends_when_closed(shared_prefix, setup_exe):
    prefix = shared_prefix
    exe = scratch_copy(prefix, setup_exe, "EntryInstall")
    clear_log(prefix)
    proc = start(prefix, [exe, "/install"])
    try:
        window = find_window(prefix, visible=True)
        assert window, "no visible install window"
        assert window.pid

        # Template 130's caption-less popup, sized to 622 x 405 at 96 dpi
        # and centred on the screen.
        assert window.style & TEMPLATE_STYLE == TEMPLATE_STYLE and not window.style & WS_CAPTION
        assert window.size == (622, 405)
        sw, sh = screen_size(prefix)
        assert window.rect[:2] == ((sw - 622) // 2, (sh - 405) // 2)

        # The drop shadow: a layered, click-through window 30 pixels larger
        # on every side.
        shadows = owned_windows(prefix, window, "MorvelShadowWnd")
        assert len(shadows) == 1
        shadow = shadows[0]
        assert shadow.visible
        assert shadow.exstyle & WS_EX_LAYERED and shadow.exstyle & WS_EX_TRANSPARENT
        left, top, right, bottom = window.rect
        assert shadow.rect == (left - 30, top - 30, right + 30, bottom + 30)

        # Closed on its welcome page: the run is cancelled.
        close_install_window(prefix, window)
        assert wait_exit(proc) == 2
    finally:
        if proc.poll() is None:
            proc.kill()

    messages = log_messages(prefix)
    win_exe = prefix.to_win(exe)
    assert_in_order(messages, [
        "", "", "-" * 40,
        "00:00:00 : Init Log OK.",
        f"Setup Init. Version {SETUP_VERSION}",
        "System Mode : x64",
        f"Cmd Line :  {win_exe} /install",
        "Cmd Num : 2",
    ])
    # The first lines come in exactly this order, nothing between them.
    first = messages.index("00:00:00 : Init Log OK.")
    assert messages[first + 1:first + 5] == [f"Setup Init. Version {SETUP_VERSION}", "System Mode : x64",
                                             f"Cmd Line :  {win_exe} /install", "Cmd Num : 2"]
    assert "Test Mode : true" not in messages


def test_log_file_is_written_below_documents(shared_prefix, setup_exe):
    prefix = shared_prefix
    exe = scratch_copy(prefix, setup_exe, "EntryLog")
    company = prefix.documents / "Tarnix"
    if company.exists():
        for p in sorted(company.rglob("*"), reverse=True):
            p.unlink() if p.is_file() else p.rmdir()
        company.rmdir()
    block_relaunch_folder(prefix)
    try:
        assert run(prefix, [exe]) == 1
    finally:
        unblock_relaunch_folder(prefix)
    path = log_file(prefix)
    assert path == prefix.documents / "Tarnix" / "Rillvane" / "Log" / "install.log"
    data = path.read_bytes()
    # A new run: two blank lines, 40 dashes, the init line; CR LF on disk.
    assert data.startswith(b"\r\n\r\n" + b"-" * 40 + b"\r\n00:00:00 : Init Log OK.\r\n")
    assert re.search(rb"\r\n\d{4}-\d\d-\d\d \d\d:\d\d:\d\d : Setup Init\. Version 1\.0\.7\.2\r\n", data)


@pytest.mark.parametrize("value, shown", [("1", True), ("2", False), (None, False)])
def test_test_mode_line_follows_the_debug_ini(shared_prefix, setup_exe, value, shown):
    prefix = shared_prefix
    exe = scratch_copy(prefix, setup_exe, "EntryTestMode")
    ini = prefix.documents / "OrvoDebugConfig.ini"
    if value is None:
        ini.unlink(missing_ok=True)
    else:
        ini.write_text(f"[root]\r\nsetup_test_mode={value}\r\n")
    clear_log(prefix)
    block_relaunch_folder(prefix)
    try:
        assert run(prefix, [exe, "/no_desktop"]) == 1
    finally:
        unblock_relaunch_folder(prefix)
        ini.unlink(missing_ok=True)
    messages = log_messages(prefix)
    if shown:
        i = messages.index("System Mode : x64")
        assert messages[i + 1] == "Test Mode : true"
        assert messages[i + 2].startswith("Cmd Line : ")
    else:
        assert "Test Mode : true" not in messages


@pytest.mark.parametrize("args", [[], ["/no_desktop", "/option:two words"]], ids=["no-arguments", "arguments"])
def test_relaunch_starts_an_identical_copy_as_the_uninstaller(shared_prefix, setup_exe, args):
    prefix = shared_prefix
    # An installed uninstaller in a folder with a blank in its name, started
    # by Windows without a mode switch (and with arguments of its caller).
    exe = scratch_copy(prefix, setup_exe, "Entry Relaunch/Rillvane", "uninstall.exe")
    win_exe = prefix.to_win(exe)
    before = set(temp_copies(prefix))
    clear_log(prefix)

    # The copy started: the first process ends at once, having succeeded.
    assert run(prefix, [exe] + args) == 0

    copies = wait_for(lambda: [p for p in temp_copies(prefix) if p not in before], timeout=30)
    assert len(copies) == 1
    copy = copies[0]
    assert re.fullmatch(r"[0-9A-F]{32}", copy.parent.name)
    assert copy.read_bytes() == exe.read_bytes()

    # The copy's own start: uninstall mode, the quoted own path as "/file",
    # the caller's arguments after it, the one with a blank kept whole. The
    # copy is started by the name its maker gave it (Windows names are
    # compared without case).
    made = [re.fullmatch(r"The uninstaller copy \((.+)\) is removed at the next restart\.", m)
            for m in log_messages(prefix)]
    made = [m[1] for m in made if m]
    assert [name.lower() for name in made] == [prefix.to_win(copy).lower()], made
    win_copy = made[0]
    passed_on = "".join(" " + a for a in args)
    expected_cmd = f"Cmd Line :  {win_copy} /uninstall /file{win_exe}{passed_on}"
    assert wait_for(lambda: expected_cmd in log_messages(prefix), timeout=60), read_log(prefix)[-3000:]
    messages = log_messages(prefix)
    assert messages[messages.index(expected_cmd) + 1] == f"Cmd Num : {3 + len(args)}"
    # The first process logged its own start before the copy's.
    assert_in_order(messages, [f"Cmd Line :  {win_exe}{passed_on}", f"Cmd Num : {1 + len(args)}",
                               f"Setup Init. Version {SETUP_VERSION}", expected_cmd])
    assert_in_order(messages, [f"Cmd Num : {1 + len(args)}", "Exit code 0."])
    assert not any(m.startswith("Relaunch failed") for m in messages)

    # The copy shows the uninstall window; closing it ends the copy.
    window = find_window(prefix, timeout=60)
    assert window, "the copy shows no window"
    post(prefix, window, WM_CLOSE)
    assert wait_for(lambda: find_window(prefix, timeout=0) is None, timeout=90)


def test_relaunch_that_cannot_write_its_copy_logs_and_starts_nothing(shared_prefix, setup_exe):
    prefix = shared_prefix
    exe = scratch_copy(prefix, setup_exe, "EntryBlocked", "uninstall.exe")
    clear_log(prefix)
    block_relaunch_folder(prefix)
    try:
        # A relaunch that started no copy failed: the caller is told so.
        assert run(prefix, [exe, "/silent"]) == 1
        messages = log_messages(prefix)
        assert [m for m in messages if m][-1] == "Exit code 1.", messages
        failures = [m for m in messages if m.startswith("Relaunch failed: ")]
        assert len(failures) == 1, messages
        assert re.fullmatch(r"Relaunch failed: cannot open the folder C:\\windows\\Temp \(error \d+\)\.",
                            failures[0]), failures[0]
        # Nothing was started: no second run in the log, no window.
        assert sum(1 for m in messages if m.startswith("Setup Init.")) == 1
        assert find_window(prefix, timeout=3) is None
    finally:
        unblock_relaunch_folder(prefix)


def test_very_silent_run_keeps_its_window_and_shadow_hidden(shared_prefix, setup_exe):
    prefix = shared_prefix
    trust_test_ca(prefix)
    # A setup file without a package: the silent install fails at once, logs
    # it and ends by itself, with exit code 1.  Its close waits for its
    # reports, which the service holds until the test has seen the window
    # with its shadow: a run that short could otherwise end between two
    # looks.  Every look until the end finds both hidden.
    exe = scratch_copy(prefix, setup_exe, "EntryVerySilent")
    clear_log(prefix)
    looked = threading.Event()
    seen_hidden = False
    with StatsService() as service:
        service.stats_reply = lambda req: looked.wait(RUN_BOUND_S) and ACCEPTED
        proc = start(prefix, [exe, "/install", "/very_silent", "/install_pathC:\\EntryVerySilent\\Target"],
                     env=service.env)
        try:
            deadline = time.monotonic() + RUN_BOUND_S
            while proc.poll() is None and time.monotonic() < deadline:
                windows = list_windows(prefix)
                mains = [w for w in windows if w.title == WINDOW_TITLE and w.cls == "#32770"]
                for main in mains:
                    assert not main.visible, "the very silent window was shown"
                    # The shadow is made with the window's first message, a
                    # moment after the window itself.
                    shadows = [w for w in windows if w.owner == main.hwnd and w.cls == "MorvelShadowWnd"]
                    assert len(shadows) <= 1 and not any(shadow.visible for shadow in shadows), shadows
                    if shadows:
                        seen_hidden = True
                        looked.set()
            assert wait_exit(proc, timeout=RUN_BOUND_S) == 1
        finally:
            looked.set()
            if proc.poll() is None:
                proc.kill()
    assert seen_hidden, "the main window with its shadow was never seen"
    messages = log_messages(prefix)
    assert_in_order(messages, [f"Setup Init. Version {SETUP_VERSION}", "System Mode : x64",
                               f"Cmd Line :  {prefix.to_win(exe)} /install /very_silent "
                               "/install_pathC:\\EntryVerySilent\\Target", "Cmd Num : 4"])


def dialog_items(langs):
    """(id, class, title) of each control of an extended dialog template;
    a predefined class is its atom (0x80 button, 0x82 static, 0x83 list box),
    a named one is in capitals (class names are case-insensitive)."""
    import struct
    data = next(iter(langs.values()))
    style, count = struct.unpack_from("<I", data, 12)[0], struct.unpack_from("<H", data, 16)[0]
    pos = 26

    def sz_or_ord(pos):
        if struct.unpack_from("<H", data, pos)[0] == 0xFFFF:
            return struct.unpack_from("<H", data, pos + 2)[0], pos + 4
        end = pos
        while struct.unpack_from("<H", data, end)[0] != 0:
            end += 2
        return data[pos:end].decode("utf-16-le"), end + 2

    _menu, pos = sz_or_ord(pos)
    _cls, pos = sz_or_ord(pos)
    _title, pos = sz_or_ord(pos)
    if style & 0x40:                                   # DS_SETFONT: size, weight, italic, charset, face
        _face, pos = sz_or_ord(pos + 6)
    items = []
    for _ in range(count):
        pos = (pos + 3) & ~3
        item_id = struct.unpack_from("<I", data, pos + 20)[0]
        cls, pos = sz_or_ord(pos + 24)
        title, pos = sz_or_ord(pos)
        extra = struct.unpack_from("<H", data, pos)[0]
        pos += 2 + extra
        items.append((item_id, cls.upper() if isinstance(cls, str) else cls, title))
    return items


def test_resources_hold_the_templates_icon_and_strings(setup_exe):
    import struct
    from entry_support import pe_resources, resource_string
    res = pe_resources(setup_exe)
    RT_DIALOG, RT_GROUP_ICON = 5, 14
    popup = 0x80000000 | 0x00080000 | 0x40 | 0x08     # WS_POPUP, WS_SYSMENU, DS_SETFONT, DS_FIXEDSYS

    def template(dialog_id):
        langs = res[(RT_DIALOG, dialog_id)]
        lang, data = next(iter(langs.items()))
        ver, sig, _help, _ex, style, items, _x, _y, cx, cy = struct.unpack_from("<HHIIIHhhhh", data)
        assert (ver, sig) == (1, 0xFFFF)                  # an extended template
        return lang, style, items, cx, cy

    # The main window: no controls, no caption, 414 x 230 units, Chinese (PRC).
    assert template(130) == (2052, popup, 0, 414, 230)
    # The message boxes' empty popup.
    assert template(173)[1:] == (popup, 0, 311, 177)

    # The download-info window: caption "Dialog", a list view, a label, a
    # list box and two buttons.
    assert template(189)[1:4:2] == (popup | 0x00C00000, 803)
    assert template(189)[2] == 5 and template(189)[4] == 410
    assert dialog_items(res[(RT_DIALOG, 189)]) == [
        (1001, "SYSLISTVIEW32", ""), (0xFFFFFFFF, 0x0082, "Info :"), (1005, 0x0083, ""),
        (1006, 0x0080, "Info"), (1007, 0x0080, "Log")]

    icon = next(iter(res[(RT_GROUP_ICON, 107)].values()))
    assert struct.unpack_from("<HHH", icon) == (0, 1, 3)   # three sizes

    assert resource_string(res, 1500) == "official"
    assert resource_string(res, 103) is not None and resource_string(res, 109) is not None


def test_overlong_command_line_values_are_logged(shared_prefix, setup_exe):
    prefix = shared_prefix
    exe = scratch_copy(prefix, setup_exe, "EntryLong")
    clear_log(prefix)
    block_relaunch_folder(prefix)
    try:
        assert run(prefix, [exe, "/install_path" + "x" * 300, "/option:" + "y" * 259]) == 1
    finally:
        unblock_relaunch_folder(prefix)
    messages = log_messages(prefix)
    # The install folder stays named, for the install check to refuse it.
    assert ("Command line value of /install_path is too long (300 characters), kept for the install check, "
            "which refuses it.") in messages
    assert not any(m.startswith("Command line value of /option") for m in messages)
    assert "Cmd Num : 3" in messages
