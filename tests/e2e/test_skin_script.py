"""The skin script's check of its drawings (resources/make_skin.py), which
the build runs: a drawing on which a page's text would read below its
contrast ratio makes the script exit non-zero before it writes anything,
which fails the build; the drawings it makes pass.  Plain Python: no Wine
prefix is made for this file."""
import subprocess
import sys
from pathlib import Path

import pytest

SOURCE_DIR = Path(__file__).resolve().parents[2]
RESOURCES = SOURCE_DIR / "resources"
CONFIG_SOURCE = SOURCE_DIR / "setup" / "ProductConfig.cpp"

sys.path.insert(0, str(RESOURCES))
import make_skin  # noqa: E402


@pytest.fixture(scope="module")
def drawings():
    """The script's drawings for this product, drawn once."""
    name = make_skin.product_name(str(CONFIG_SOURCE))
    return {rid: draw() for rid, draw in make_skin.skin(name).items()}


def grey_below(colour, least):
    """The grey that reads against colour closest to, but below, least : 1."""
    below = [(make_skin.contrast(colour, (v, v, v)), v) for v in range(256)]
    ratio, v = max(r for r in below if r[0] < least)
    assert ratio > least - 0.2, (colour, least, ratio)
    return (v, v, v)


def centre(rect):
    left, top, right, bottom = rect
    return (left + right) // 2, (top + bottom) // 2


def with_pixel(drawings, rid, x, y, rgb):
    """The drawings with one pixel of drawing rid changed (a copy)."""
    changed = dict(drawings)
    c = drawings[rid].crop(0, 0, drawings[rid].width, drawings[rid].height)
    c.pixels[y * c.width + x] = list(rgb)
    changed[rid] = c
    return changed


def test_the_drawings_of_the_build_pass_the_check(drawings):
    make_skin.check(drawings)


@pytest.mark.parametrize("rule", make_skin.CONTRAST_RULES, ids=lambda r: f"{r[0]}-{r[1].replace(' ', '-')}")
def test_one_pixel_below_the_ratio_fails_the_check(drawings, rule):
    """One pixel behind a text, of a grey that reads against the text's
    colour just below the rule's ratio, is enough."""
    rid, what, rect, colour, least = rule
    x, y = centre(rect)
    with pytest.raises(SystemExit) as failed:
        make_skin.check(with_pixel(drawings, rid, x, y, grey_below(colour, least)))
    assert f"{rid}: the {what} reads at" in str(failed.value.code)
    assert f"below {least} : 1" in str(failed.value.code)


# The script as the build runs it, with the drawings of skin() replaced
# first: REPLACE is a statement on `drawings`.
RUNNER = """
import sys
sys.path.insert(0, {resources!r})
import make_skin
drawn = make_skin.skin
def skin(name):
    drawings = drawn(name)
    {replace}
    return drawings
make_skin.skin = skin
sys.argv = ["make_skin.py", {out!r}, {config!r}]
make_skin.main()
"""


def run_script(out, replace="pass"):
    code = RUNNER.format(resources=str(RESOURCES), out=str(out), config=str(CONFIG_SOURCE), replace=replace)
    return subprocess.run([sys.executable, "-c", code], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          text=True, timeout=300)


def test_a_bad_drawing_makes_the_script_exit_non_zero_and_write_nothing(tmp_path):
    """The welcome background (191) a light grey: the white countdown line
    could not be read on it."""
    out = tmp_path / "skin"
    proc = run_script(out, "drawings[191] = lambda: make_skin.Canvas(make_skin.W, make_skin.H, (0xC0, 0xC0, 0xC0))")
    assert proc.returncode != 0, proc.stderr
    assert "191: the countdown line reads at" in proc.stderr
    assert not out.exists()

    proc = run_script(out)
    assert proc.returncode == 0, proc.stderr
    assert (out / "skin_bitmaps.rc").exists() and (out / "skin_191.bmp").exists()
