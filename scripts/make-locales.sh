#!/bin/bash
# Generates the locales whose languages the tests choose through LANG (a fresh
# machine has only C and POSIX): one per built-in UI language, Catalan (which
# shares the Spanish texts) and Romanian (which has none and falls back to
# English).
set -euo pipefail
LOCALES="en_US es_ES ca_ES zh_CN zh_TW cs_CZ de_DE fr_FR hu_HU it_IT ja_JP nl_NL nb_NO pl_PL pt_BR ru_RU sv_SE ro_RO"
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z')
for l in $LOCALES; do
    if ! echo "$have" | grep -qx "$(echo "$l.utf8" | tr 'A-Z' 'a-z')"; then
        localedef -i "$l" -f UTF-8 "$l.UTF-8" >/dev/null 2>&1 || echo "[locales] cannot make $l.UTF-8" >&2
    fi
done
