#!/usr/bin/env bash
# installed_run.sh CMAKE BUILD VERSION PROGRAM...: installs BUILD into a
# temporary prefix and runs the installed programs from there.
source "$(dirname "$0")/common.sh"
cmake=$1 build=$2 version=$3
shift 3
programs=("$@")
prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" || { cat "$scratch/install.log"; exit 1; }
prefix=$(realpath "$prefix")

for p in "${programs[@]}"; do
  [ -x "$prefix/bin/$p" ] || fail "$p not installed in bin/"
  [ -f "$prefix/share/man/man1/$p.1.gz" ] || fail "no man page for $p"
  [ -f "$prefix/share/bash-completion/completions/$p" ] || fail "no bash completion for $p"
  out=$("$prefix/bin/$p" --version) || fail "$p --version exits $?"
  [ "$(head -n1 <<<"$out")" = "$p $version" ] || fail "$p --version says \"$out\""
done
[ ! -e "$prefix/bin/vistrell-demo-gen" ] || fail "the build-time generator is installed"
for f in share/vistrell/UNISHELL.DLL share/vistrell/demo/tour.events share/applications/vistrell.desktop \
  share/icons/hicolor/scalable/apps/vistrell.svg share/metainfo/io.github.vistrell.vistrell.metainfo.xml \
  share/zsh/vendor-completions/_vistrell share/doc/vistrell/README.md share/doc/vistrell/packaging.md; do
  [ -f "$prefix/$f" ] || fail "$f not installed"
done

# The installed vistrell finds its data under the prefix, not in the build.
data=$("$prefix/bin/vistrell" --version | sed -n 's/^data folder: //p')
[ "$data" = "$prefix/share/vistrell" ] || fail "installed vistrell uses the data folder \"$data\""

# The demo plays from the install as it does from the build tree.
run_demo() { # run_demo VISTRELL SNAPSHOT
  "$1" --headless --until 5 --snapshot "end=$2" >"$scratch/out.txt" 2>"$scratch/err.txt" ||
    fail "$1 headless demo exits $?: $(cat "$scratch/err.txt")"
}
run_demo "$prefix/bin/vistrell" "$scratch/installed.png"
run_demo "$build/apps/vistrell" "$scratch/built.png"
[ -s "$scratch/installed.png" ] || fail "the installed demo wrote no snapshot"
cmp -s "$scratch/installed.png" "$scratch/built.png" || fail "the installed demo shows another panel than the build's"
[ -d "$XDG_STATE_HOME/vistrell/D" ] || fail "the demo's drive D: was not made in XDG_STATE_HOME"
"$prefix/bin/vistrell-library" --list "$prefix/share/vistrell/UNISHELL.DLL" | grep -q '^BTL0 ' ||
  fail "the installed UNISHELL.DLL does not list BTL0"
finish
