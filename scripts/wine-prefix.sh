# Sourced by wine-env.sh and cmake/wine-run.sh: the run's Windows 10 prefix
# template and fresh prefixes made from it.  Needs SETUP_DEPS_CACHE.

_wine_cache=${SETUP_DEPS_CACHE:-$HOME/.cache/setup-deps}

_wine_template() {
    local ver tpl tmp
    ver=$(wine --version | tr -c 'A-Za-z0-9.\n-' '_')
    tpl=$_wine_cache/wineprefix-$ver-win10
    if [ ! -f "$tpl/.done" ]; then
        echo "[wine] creating a Windows 10 prefix for $ver" >&2
        tmp=$(mktemp -d)
        (
            export WINEPREFIX=$tmp/prefix HOME=$tmp/home
            mkdir -p "$HOME"
            wineboot -i >/dev/null 2>&1
            wine winecfg -v win10 >/dev/null 2>&1
            wineserver -w
            # A new prefix links the user's folders to $HOME: make them real
            # folders so that every copy of the prefix is self-contained.
            local d
            for d in "$WINEPREFIX"/drive_c/users/*/*; do
                if [ -L "$d" ]; then rm -f "$d"; mkdir -p "$d"; fi
            done
        )
        rm -rf "$tpl"; mkdir -p "$_wine_cache"
        mv "$tmp/prefix" "$tpl" && touch "$tpl/.done"
        rm -rf "$tmp"
    fi
    echo "$tpl"
}

# The test displays have no window manager.  Wine's X11 driver hands a
# managed top-level window to the window manager and, to hide it, waits for
# that manager's answer, which never comes: every hide takes seconds, during
# which the window's thread answers nothing.  Windows that Wine places itself
# (unmanaged) hide at once, as on Windows.  Written into the new prefix's
# user registry before any Wine process has read it.
_wine_unmanaged_windows() {
    printf '\n[Software\\\\Wine\\\\X11 Driver] %s\n"Managed"="N"\n' "$(date +%s)" >>"$1/user.reg"
}

# Makes a fresh prefix from the template: setup_wine_fresh_prefix <dir>.
# The template's files are hard-linked (the system folders are large and only
# read); the registry files, which Wine rewrites, are copied.
setup_wine_fresh_prefix() {
    local dir=$1 tpl
    tpl=$(_wine_template)
    rm -rf "$dir"; mkdir -p "$(dirname "$dir")"
    cp -al "$tpl" "$dir"
    rm -f "$dir/.done" "$dir"/*.reg
    cp "$tpl"/*.reg "$dir/"
    # The user's folders are written by tests: real copies, not links.
    rm -rf "$dir/drive_c/users"; cp -a "$tpl/drive_c/users" "$dir/drive_c/users"
    _wine_unmanaged_windows "$dir"
}
