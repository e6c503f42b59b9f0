#!/bin/bash
# Generates the locales whose languages the tests choose through LANG (a fresh
# machine has only C and POSIX).
set -euo pipefail
LOCALES="en_US de_DE fr_FR es_ES it_IT pt_BR ru_RU ja_JP ko_KR zh_CN zh_TW nl_NL pl_PL tr_TR ar_SA cs_CZ sv_SE da_DK"
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z')
for l in $LOCALES; do
    if ! echo "$have" | grep -qx "$(echo "$l.utf8" | tr 'A-Z' 'a-z')"; then
        localedef -i "$l" -f UTF-8 "$l.UTF-8" >/dev/null 2>&1 || echo "[locales] cannot make $l.UTF-8" >&2
    fi
done
