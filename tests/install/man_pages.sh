#!/usr/bin/env bash
# man_pages.sh APPS MAN VERSION PROGRAM...: every program has a man page
# of this version that formats without a warning, names every option its
# --help prints, and lists no option under OPTIONS that the program does
# not print.
source "$(dirname "$0")/common.sh"
apps=$1 man=$2 version=$3
shift 3
options_of() { grep -oE -- '--[a-z][a-z0-9-]*' | sort -u; }
for p in "$@"; do
  page=$man/$p.1
  if [ ! -f "$page" ]; then
    fail "$p has no man page docs/man/$p.1"
    continue
  fi
  grep -q "^\.TH .* \"vistrell $version\"" "$page" || fail "$page is not headed with vistrell $version"
  warnings=$(groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null) || fail "$page does not format"
  [ -z "$warnings" ] || fail "$page: $warnings"
  help=$("$apps/$p" --help | options_of)
  text=$(sed 's/\\-/-/g; s/\\f[BIRP]//g' "$page")
  listed=$(sed -n '/^\.SH OPTIONS/,/^\.SH /p' <<<"$text" | options_of)
  for o in $help; do
    grep -qxF -- "$o" <<<"$listed" || fail "$p --help prints $o, but its man page lists no such option"
  done
  for o in $listed; do
    grep -qxF -- "$o" <<<"$help" || fail "the man page of $p lists $o, which $p --help does not print"
  done
  for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES; do
    grep -q "^\.SH \"\?$section" "$page" || fail "$page has no $section section"
  done
done
finish
