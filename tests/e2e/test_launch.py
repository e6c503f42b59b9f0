"""The end of an install seen from outside: the product started as the
desktop user, the finish page opened with its tracking parameters, the
product's links made (and removed by the uninstall).  The test variant of
setup.exe stands for a product that has an executable, a finish page and
links; the real setup.exe (this add-on) has none of them."""
import base64
import shutil
import urllib.parse

import pytest

from conftest import wait_for
from flows_support import (DEMO_ADDON, RUN_BOUND_S, copy_stub, pack_setup, place_uninstaller, read_log, run_setup,
                           tree_digests, uninstall_key)
from launch_support import (LAUNCH_RECORDER, RECORDER_NAME, SETUP_VARIANT, THANKS_URL, FinishPageHold,
                            RecordingBrowser, read_link, recorded_command_lines, run_setup_steering)
from stats_support import PROFILE_HOST, report_object

PRODUCT = "Rillvane Dazad"
VERSION = "1.0.7.2"
APP_FROM = "mail?id=7&x"
USER_IDENTITY = "ann?b&c"
TOKEN = "tok?1&2"
USER_KEY = r"HKLM\Software\Tarnix\RegInfo\Username"


@pytest.fixture
def service(service):
    """The conftest's service, answering the profile lookup with TOKEN."""
    profile = {"api_version": 2, "user_info": {"token_id": TOKEN, "new_token_id": "", "email": ""},
               "token_list": []}
    service.profile_reply = lambda req: {"cscode": 0, "data": profile}
    return service


@pytest.fixture
def browser(prefix, tmp_path):
    return RecordingBrowser(prefix, tmp_path / "browser")


@pytest.fixture(autouse=True)
def nothing_left_of_earlier_runs(prefix):
    """Each test starts as on a machine without the product, whatever an
    earlier test left: no links, and no uninstall entry (with one, an
    install is not new and opens no finish page)."""
    (prefix.user_dir / "Desktop" / (PRODUCT + ".lnk")).unlink(missing_ok=True)
    for common in (False, True):
        shutil.rmtree(start_menu_folder(prefix, common), ignore_errors=True)
    prefix.reg_delete(uninstall_key(PRODUCT))


def fresh_folder(prefix, folder_win):
    """The Unix path of the test's install folder, emptied of an earlier
    run's install (without its uninstall entry the setup refuses a folder
    that holds files)."""
    folder = prefix.unix_path(folder_win)
    shutil.rmtree(folder, ignore_errors=True)
    return folder


def result_report(service):
    found = [report_object(r) for r in service.stats_requests("common_soft_install")]
    results = [r for r in found if r.get("install_status") != "start"]
    assert len(results) == 1, found
    return results[0]


def start_report_token(service):
    """The statistics token the start report carries, None before the report
    has come.  The report leaves once its profile lookup has ended, with the
    lookup's answer: by then the run knows the token."""
    for request in service.stats_requests("common_soft_install"):
        if report_object(request).get("install_status") == "start":
            return ((request.json or {}).get("user_info") or {}).get("token_id")
    return None


def encoded(text):
    return urllib.parse.quote_plus(text, safe="-_.~")


def encoded_base64(text):
    return encoded(base64.b64encode(text.encode()).decode())


def expected_thanks_address(client_m, token):
    return (THANKS_URL.replace("?ver=", "?") + "c_app_from=" + encoded(APP_FROM) +
            "&c_bm=tarnix&c_app=rillvane_dazad&c_sys=x86&c_dt=popup&c_wh=install"
            "&c_ad=tarnix_rillvane_dazad_thankyou&c_ver=1072"
            "&client_m=" + client_m + "&client_e=" + encoded_base64(USER_IDENTITY) +
            ("&client_t=" + encoded(token) if token else "") + "&ver=" + VERSION)


# The finish page and the start report's profile lookup (which brings the
# statistics token) run side by side; nothing orders them, so the page
# carries the token only when the lookup has answered first.  Each order
# is brought about on purpose: (what the run needs in its environment, what
# the test does while the run goes on, the token the page carries).
def lookup_answers_first(prefix, service, browser):
    hold = FinishPageHold(prefix, prefix.drive_c / "Launch" / "Hold")

    def steer():
        try:
            assert wait_for(hold.reached), "the run never came to its finish page"
            assert wait_for(lambda: start_report_token(service) == TOKEN), service.all_requests()
        finally:
            hold.release()
    return hold.env, steer, TOKEN


def page_opens_first(prefix, service, browser):
    service.modes[PROFILE_HOST] = "held"

    def steer():
        try:
            assert browser.wait_opened(timeout=RUN_BOUND_S), "no finish page opened"
            assert start_report_token(service) is None
        finally:
            service.release_held()
    return {}, steer, None


@pytest.fixture(scope="module")
def variant_package(tmp_path_factory):
    """The demo add-on plus the recorder as the product's executable, behind
    the test variant; with the header copy an uninstaller needs."""
    base = tmp_path_factory.mktemp("variant")
    source = base / "addon"
    shutil.copytree(DEMO_ADDON, source)
    shutil.copy2(LAUNCH_RECORDER, source / RECORDER_NAME)
    package = pack_setup(SETUP_VARIANT, base / "pkg" / "setup.exe", source=source, product_name=PRODUCT,
                         version=VERSION, header_copy=base / "pkg" / "uninstall.exe.bin")
    return package, source


def start_menu_folder(prefix, common):
    if common:
        return prefix.drive_c / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / PRODUCT
    return prefix.user_dir / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / PRODUCT


@pytest.mark.parametrize("order", [lookup_answers_first, page_opens_first], ids=lambda order: order.__name__)
def test_product_started_page_opened_links_made_and_removed(prefix, variant_package, service, browser, order):
    package, source = variant_package
    folder_win = "C:\\Launch\\Variant " + order.__name__
    folder = fresh_folder(prefix, folder_win)
    run_env, steer, token = order(prefix, service, browser)
    log_before = len(read_log(prefix))
    prefix.reg_add(USER_KEY, "Key", USER_IDENTITY)
    try:
        proc, elapsed = run_setup_steering(prefix, package, ["/install", "/silent", "/runapp", "/app_from:" + APP_FROM,
                                                             "/install_path" + folder_win], steer,
                                           env={**service.env, **run_env})
    finally:
        prefix.reg_delete(USER_KEY)
    assert proc.returncode == 0 and elapsed < RUN_BOUND_S
    installed = tree_digests(folder)
    installed.pop(RECORDER_NAME + ".cmdline.txt", None)
    assert installed == tree_digests(source)
    log = read_log(prefix)[log_before:]
    # The lookup has answered in either order, only not in time for the page in one.
    assert start_report_token(service) == TOKEN

    # The product, started once with the silent run's parameters.
    assert wait_for(lambda: recorded_command_lines(folder), timeout=RUN_BOUND_S), log[-3000:]
    lines = recorded_command_lines(folder)
    assert len(lines) == 1 and lines[0].endswith(" --installmode --runapp"), lines
    assert RECORDER_NAME in lines[0]

    # The finish page: the parameters in their order, the outside values
    # encoded, so that the address keeps the page's one query.
    opened = browser.wait_opened(timeout=RUN_BOUND_S)
    assert opened and len(opened) == 1, log[-3000:]
    address = opened[0]
    client_m = address.split("&client_m=", 1)[1].split("&", 1)[0]
    assert address == expected_thanks_address(client_m, token)
    assert base64.b64decode(urllib.parse.unquote_plus(client_m)), "the machine identifier is Base64"
    assert address.count("?") == 1
    assert f"thankyou url: {address}" in log
    report = result_report(service)
    assert report["show_thankyou"] == "true"

    # Links: the desktop link (a silent run without stored option flags)
    # and the product links in both Start menus; no uninstall or online
    # links outside a store install.
    target = folder_win + "\\" + RECORDER_NAME
    for place, relative in (("desktop", PRODUCT + ".lnk"), ("programs", PRODUCT + "\\" + PRODUCT + ".lnk"),
                            ("common_programs", PRODUCT + "\\" + PRODUCT + ".lnk")):
        link = read_link(prefix, place, relative)
        assert link is not None, (place, log[-3000:])
        assert link["target"].lower() == target.lower(), (place, link)
        assert link["workdir"].lower() == folder_win.lower(), (place, link)
        assert link["arguments"] == "", (place, link)
        assert link["description"].startswith(PRODUCT), (place, link)
    for common in (False, True):
        assert [p.name for p in start_menu_folder(prefix, common).iterdir()] == [PRODUCT + ".lnk"]
    assert "Create DESKTOP Icons Finish." in log and "Refresh Icons Finish." in log
    assert "START_MENU" not in log and "COMMON_MENU" not in log

    # The uninstall removes every link and the Start-menu folders.
    place_uninstaller(SETUP_VARIANT, folder, package.parent / "uninstall.exe.bin")
    runner = copy_stub(SETUP_VARIANT, prefix.drive_c / "Launch" / "Runner")
    proc, elapsed = run_setup(prefix, runner, ["/uninstall", "/very_silent", "/file" + folder_win + "\\uninstall.exe"],
                              env=service.env)
    assert proc.returncode == 0 and elapsed < RUN_BOUND_S
    assert not folder.exists()
    assert read_link(prefix, "desktop", PRODUCT + ".lnk") is None
    for common in (False, True):
        assert not start_menu_folder(prefix, common).exists()
    assert "End delete Icon." in read_log(prefix)[log_before:]


def test_very_silent_run_makes_no_desktop_link_and_opens_no_page(prefix, variant_package, browser):
    package, _ = variant_package
    folder_win = "C:\\Launch\\Very Silent"
    folder = fresh_folder(prefix, folder_win)
    proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win])
    assert proc.returncode == 0
    assert read_link(prefix, "desktop", PRODUCT + ".lnk") is None
    assert read_link(prefix, "programs", PRODUCT + "\\" + PRODUCT + ".lnk") is not None
    # Nothing was asked to start the product either.
    assert recorded_command_lines(folder) == []
    # Whatever the run started (a browser among them) has ended.
    prefix.wait_idle(timeout=RUN_BOUND_S)
    assert browser.opened() == []


def test_this_product_starts_nothing_and_opens_no_page(prefix, setup_exe, tmp_path, service, browser):
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name=PRODUCT, version=VERSION)
    folder_win = "C:\\Launch\\Addon"
    fresh_folder(prefix, folder_win)
    log_before = len(read_log(prefix))
    proc, elapsed = run_setup(prefix, package, ["/install", "/silent", "/runapp", "/install_path" + folder_win],
                              env=service.env)
    assert proc.returncode == 0 and elapsed < RUN_BOUND_S
    log = read_log(prefix)[log_before:]
    assert "ShowFinishWebPage : no finish page is configured, nothing opened." in log
    assert "No product executable is configured: nothing to start." in log
    assert "Run Orvo!!!" not in log and "thankyou url" not in log
    report = result_report(service)
    assert report["install_status"] == "success"
    assert report["show_thankyou"] == "false"
    assert report.get("shellexe_return", -1) == -1
    # Whatever the run started (a browser among them) has ended.
    prefix.wait_idle(timeout=RUN_BOUND_S)
    assert browser.opened() == []
    assert read_link(prefix, "desktop", PRODUCT + ".lnk") is None
    assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayName") is not None
