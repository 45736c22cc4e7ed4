#!/usr/bin/env bash
# package_contents.sh BUILD VERSION WINDOW PROGRAM...: the Debian package
# made by CPack from BUILD holds the programs, the data, man pages, desktop
# files and completions under /usr and nothing else, with Depends computed
# from the libraries the programs link.
source "$(dirname "$0")/common.sh"
build=$1 version=$2 window=$3
shift 3
need dpkg-deb
need dpkg-shlibdeps
need cpack
cpack --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/package/vistrell_"$version"_*.deb)
files=$(dpkg-deb -c "$deb" | awk '{print $6}')
want=(./usr/share/vistrell/UNISHELL.DLL ./usr/share/vistrell/demo/tour.events
  ./usr/share/applications/vistrell.desktop ./usr/share/icons/hicolor/scalable/apps/vistrell.svg
  ./usr/share/metainfo/io.github.vistrell.vistrell.metainfo.xml ./usr/share/zsh/vendor-completions/_vistrell
  ./usr/share/doc/vistrell/README.md)
for p in "$@"; do
  want+=("./usr/bin/$p" "./usr/share/man/man1/$p.1.gz" "./usr/share/bash-completion/completions/$p")
done
for f in "${want[@]}"; do
  grep -qxF "$f" <<<"$files" || fail "the package has no $f"
done
stray=$(grep -vE '^\./(usr/?.*)?$' <<<"$files" || true)
[ -z "$stray" ] || fail "the package has files outside /usr: $stray"
grep -q 'vistrell-demo-gen' <<<"$files" && fail "the package holds the build-time generator"

[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
named=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
libraries=(libc6 libpng16-16 libfreetype6)
[ "$window" = yes ] && libraries+=(libsdl2-2.0-0)
# The C++ runtime is inside the programs unless the build keeps it shared.
if grep -qx 'VISTRELL_STATIC_RUNTIME:BOOL=ON' "$build/CMakeCache.txt" &&
  ! grep -qx 'VISTRELL_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
  grep -qxF libstdc++6 <<<"$named" && fail "Depends \"$depends\" names libstdc++6, which is linked in"
else
  libraries+=(libstdc++6)
fi
for lib in "${libraries[@]}"; do
  grep -qxF "$lib" <<<"$named" || fail "Depends \"$depends\" does not name $lib"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for font in xfonts-shinonome fonts-unifont; do
  grep -q "$font" <<<"$recommends" || fail "Recommends \"$recommends\" does not name $font"
done
finish
