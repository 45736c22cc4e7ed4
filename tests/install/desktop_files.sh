#!/usr/bin/env bash
# desktop_files.sh SHARE VERSION: the desktop file and the AppStream
# metainfo pass their validators, the metainfo has a release of this
# version, and the icon is a well-formed SVG.
source "$(dirname "$0")/common.sh"
share=$1 version=$2
need desktop-file-validate
need appstreamcli
need xmllint
desktop=$share/applications/vistrell.desktop
metainfo=$share/metainfo/io.github.vistrell.vistrell.metainfo.xml
out=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'Exec=vistrell %F' "$desktop" || fail "the desktop file does not open files and folders with vistrell"
for type in image/bmp image/png image/jpeg image/gif inode/directory; do
  grep -q "^MimeType=.*$type;" "$desktop" || fail "the desktop file does not take $type"
done
out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || fail "appstreamcli: $out"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release $version"
xmllint --noout "$share/icons/hicolor/scalable/apps/vistrell.svg" || fail "the icon is not well-formed"
grep -q '<svg[^>]*viewBox=' "$share/icons/hicolor/scalable/apps/vistrell.svg" || fail "the icon does not scale"
finish
