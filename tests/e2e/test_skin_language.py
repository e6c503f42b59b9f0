"""The UI language follows the machine's language, black-box: the skinned-UI
test program runs with the system language set through LANG (Wine takes the
system locale from it), and once more with the language override of the debug
ini file in the Documents folder."""
import subprocess

import pytest

from conftest import BUILD_DIR

SKINUI_TESTS = BUILD_DIR / "tests" / "skinui" / "skinui_tests.exe"

# Locale, the language code it must choose, the LANGID Wine reports for it.
LANGUAGES = [
    ("en_US", "ENU", 1033), ("es_ES", "ESP", 3082), ("ca_ES", "ESP", 1027),
    ("zh_CN", "CHS", 2052), ("zh_TW", "CHT", 1028), ("cs_CZ", "CSY", 1029),
    ("de_DE", "GER", 1031), ("fr_FR", "FRA", 1036), ("hu_HU", "HUN", 1038),
    ("it_IT", "ITA", 1040), ("ja_JP", "JPN", 1041), ("nl_NL", "NLD", 1043),
    ("nb_NO", "NOR", 1044), ("pl_PL", "POL", 1045), ("pt_BR", "BRA", 1046),
    ("ru_RU", "RUS", 1049), ("sv_SE", "SVE", 1053),
    ("ro_RO", "ENU", 1048),   # no table of its own: English
]


def have_locale(name):
    out = subprocess.run(["locale", "-a"], stdout=subprocess.PIPE, check=True).stdout.decode()
    return f"{name}.utf8".lower() in out.lower().split()


def run_language_test(prefix, locale, code, langid):
    assert SKINUI_TESTS.exists(), f"{SKINUI_TESTS} is not built"
    assert have_locale(locale), f"locale {locale}.UTF-8 is missing: run scripts/make-locales.sh"
    env = {"LANG": f"{locale}.UTF-8", "LC_ALL": "", "LC_CTYPE": "", "LC_MESSAGES": "",
           "SKINUI_EXPECT_LANG": code, "SKINUI_EXPECT_LANGID": str(langid)}
    proc = prefix.run([SKINUI_TESTS, "--gtest_filter=SystemLanguage.*", "--gtest_color=no"],
                      env=env, timeout=180)
    out = proc.stdout.decode("utf-8", errors="replace")
    assert proc.returncode == 0, out
    assert "[  PASSED  ] 1 test" in out, out


@pytest.mark.parametrize("locale,code,langid", LANGUAGES, ids=[l[0] for l in LANGUAGES])
def test_language_follows_the_system_locale(shared_prefix, locale, code, langid):
    run_language_test(shared_prefix, locale, code, langid)


@pytest.mark.parametrize("value,code,langid", [
    ("1041", "JPN", 1041),     # Japanese on an English machine
    ("1031", "GER", 1031),
    ("1048", "ENU", 1048),     # an id without a table chooses English
    ("0", "ENU", 1033),        # 0 leaves the machine's language
])
def test_debug_ini_overrides_the_system_language(shared_prefix, value, code, langid):
    ini = shared_prefix.documents / "OrvoDebugConfig.ini"
    ini.parent.mkdir(parents=True, exist_ok=True)
    ini.write_bytes(f"[root]\r\nsetup_test_language={value}\r\n".encode())
    try:
        run_language_test(shared_prefix, "en_US", code, langid)
    finally:
        ini.unlink()
