"""The progress a caller reads from its file mapping while one large file is
written: it rises inside the file at the engine's pace (one redraw of its
percentage per 200 ms tick), never falls, and ends at 1000 on success.  A
failed update counts it back to 0 while its files go back."""
import os
import random

from flows_support import RUN_BOUND_S, every_name, pack_setup, place_earlier_install, read_log, run_with_progress, \
    tree_digests, uninstall_key

PRODUCT = "Rillvane Dazad"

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


def test_progress_counts_back_while_a_failed_update_is_taken_back(shared_prefix, setup_exe, tmp_path):
    """A damaged update over an earlier install of a thousand files fails
    after replacing a part of them.  While what it wrote goes and the earlier
    files go back, the progress the caller reads falls from where the step
    left it, one file's worth at a time, to 0; the folder is then as it
    was."""
    prefix = shared_prefix
    trees = {}
    for version in ("1.0.0.1", "2.0.0.2"):
        root = tmp_path / version
        (root / "data").mkdir(parents=True)
        for i in range(1000):
            (root / "data" / f"f{i:04}.txt").write_bytes(version.encode() * 50 + os.urandom(64))
        trees[version] = root
    package = pack_setup(setup_exe, tmp_path / "damaged-setup.exe", source=trees["2.0.0.2"], broken="damaged-payload",
                         product_name=PRODUCT, version="2.0.0.2")
    folder_win = "C:\\Flows\\Counted Back\\Rillvane"
    folder = place_earlier_install(prefix, folder_win, trees["1.0.0.1"], PRODUCT, "1.0.0.1")
    before = (every_name(folder), tree_digests(folder))
    log_before = len(read_log(prefix))
    try:
        values, lines, _ = run_with_progress(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win],
                                             name="CountedBack")
    finally:
        prefix.reg_delete(uninstall_key(PRODUCT))
    log = read_log(prefix)[log_before:]

    assert lines[-1] == "exit:1", log[-3000:]
    assert "Put back the " in log, "the damaged update replaced no earlier file before it failed"
    assert (every_name(folder), tree_digests(folder)) == before
    peak = values.index(max(values))
    back = values[peak:]
    assert back[-1] == 0, values
    assert back == sorted(back, reverse=True), values
    # Seen on the way down, not only at its ends: the count moves with the
    # files.
    assert len([v for v in back if 0 < v < back[0]]) >= 5, values
