"""The progress a caller reads from its file mapping while one large file is
written: it rises inside the file at the engine's pace (one redraw of its
percentage per 200 ms tick), never falls, and ends at 1000 on success."""
import random

from flows_support import RUN_BOUND_S, pack_setup, run_with_progress, tree_digests

TICK_S = 0.2


def write_slow_payload(folder, size):
    """One text file that PPMd packs small and decodes slowly, so that its
    write takes a few seconds without a large fixture."""
    rng = random.Random(5)
    alphabet = "abcdefghijklmnopqrstuvwxyz"
    words = ["".join(rng.choices(alphabet, k=rng.randint(2, 9))) for _ in range(3000)]
    lines = []
    total = 0
    while total < size:
        line = " ".join(rng.choices(words, k=12)) + "\n"
        lines.append(line)
        total += len(line)
    folder.mkdir(parents=True)
    (folder / "corpus.txt").write_text("".join(lines))


def test_progress_moves_inside_one_large_file(shared_prefix, setup_exe, tmp_path):
    addon = tmp_path / "addon"
    write_slow_payload(addon, 24 * 1024 * 1024)
    package = pack_setup(setup_exe, tmp_path / "slow-setup.exe", source=addon,
                         seven_zip_options=["-m0=PPMd"], product_name="Slow Write")
    target = shared_prefix.drive_c / "Flows" / "Slow Write"

    values, lines, elapsed = run_with_progress(
        shared_prefix, package, ["/install", "/very_silent", "/install_pathC:\\Flows\\Slow Write"],
        name="SlowWrite")

    assert lines[-1] == "exit:0", lines
    assert elapsed < RUN_BOUND_S
    assert tree_digests(target) == tree_digests(addon)
    # Rising only, ending with the success report's 1000.
    assert values == sorted(set(values)), values
    assert values[-1] == 1000
    # Inside the one file the engine's percentages arrive: several of them,
    # but no more than one per tick of its printer.
    inside = [v for v in values if 0 < v < 1000]
    assert len(inside) >= 5, values
    assert len(inside) <= elapsed / TICK_S + 1, (values, elapsed)
    assert all(v % 10 == 0 for v in inside), values
