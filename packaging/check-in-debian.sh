#!/usr/bin/env bash
# check-in-debian.sh DEB WORK: installs the package DEB in a clean Debian 12
# root as a user would (apt-get install, which brings its Depends and
# Recommends from Debian's mirror), plays the demo headless there, uses the
# tools, and removes the package again, checking that no file of it stays.
#
# The clean root is made once with debootstrap into WORK/debian12.tar and
# unpacked afresh for every check. Needs root (chroot, mounts in a private
# mount namespace that vanish with the check) and debootstrap.
set -euo pipefail
deb=$(realpath "$1")
work=$(realpath "$2")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
say() { echo "check: $*"; }
[ "$(id -u)" -eq 0 ] || { echo "check: needs root (chroot)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "check: needs debootstrap" >&2; exit 2; }

base=$work/debian12.tar
if [ ! -f "$base" ]; then
  say "making a clean Debian 12 root with debootstrap from $mirror"
  fresh=$work/debian12-bootstrap
  rm -rf "$fresh"
  if ! debootstrap --variant=minbase bookworm "$fresh" "$mirror" >"$work/debootstrap.log" 2>&1; then
    echo "check: debootstrap failed; the end of $work/debootstrap.log:" >&2
    tail -n 5 "$work/debootstrap.log" >&2
    exit 1
  fi
  tar -C "$fresh" -cf "$base.part" . && mv "$base.part" "$base"
  rm -rf "$fresh"
fi

root=$work/root
# Removes the root, never while anything is mounted under it.
remove_root() {
  if grep -qF " $root/" /proc/self/mounts; then
    echo "check: something is still mounted under $root; not removing it" >&2
    exit 1
  fi
  rm -rf "$root"
}
remove_root
mkdir -p "$root"
tar -C "$root" -xf "$base"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
package_file=/tmp/$(basename "$deb")

# Everything below runs in the root; the mounts live in a mount namespace
# of their own, so nothing stays mounted whatever happens.
cat >"$root/tmp/check.sh" <<INSIDE
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8 HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin
say() { echo "check: \$*"; }
apt-get update -qq
say "apt-get install $package_file"
apt-get install -y -qq "$package_file" >/tmp/apt.log 2>&1 || { tail -n 20 /tmp/apt.log; exit 1; }
say "installed: \$(dpkg-query -W -f='\${Package} \${Version}, Depends: \${Depends}' vistrell)"
for font in xfonts-shinonome fonts-unifont; do
  dpkg-query -W -f='\${Status}' \$font | grep -q 'install ok installed' || { say "\$font not installed"; exit 1; }
done
dpkg-query -L vistrell | sort >/tmp/files.txt

cd /tmp
vistrell --version
vistrell --headless --until 5 --snapshot end=/tmp/demo.png 2>/tmp/err.txt || { cat /tmp/err.txt; exit 1; }
[ -s /tmp/demo.png ] || { say "the demo wrote no snapshot"; exit 1; }
[ ! -s /tmp/err.txt ] || { say "the demo said:"; cat /tmp/err.txt; exit 1; }
say "the demo played headless: /tmp/demo.png, \$(stat -c %s /tmp/demo.png) bytes"
vistrell --headless --contact-sheet /tmp/sheet.png --until 20
vistrell-mgb /tmp/demo.png /tmp/DEMO.MGB --rle
vistrell-show /tmp/DEMO.MGB --out /tmp/shown.png
vistrell-library --list /usr/share/vistrell/UNISHELL.DLL
if command -v vistrell-check >/dev/null; then
  vistrell-check --version
else
  say "no vistrell-check in this package"
fi
for p in vistrell vistrell-mgb vistrell-show vistrell-library; do
  man -w \$p >/dev/null 2>&1 || [ -f /usr/share/man/man1/\$p.1.gz ] || { say "no man page for \$p"; exit 1; }
done

say "dpkg -r vistrell"
dpkg -r vistrell >/tmp/remove.log
left=\$(while read -r f; do [ -e "\$f" ] && [ ! -d "\$f" ] && echo "\$f"; done </tmp/files.txt || true)
[ -z "\$left" ] || { say "files left after removal:"; echo "\$left"; exit 1; }
status=\$(dpkg-query -W -f='\${Status}' vistrell 2>/dev/null || true)
case \$status in *installed*|*config-files*) [ "\${status##* }" = not-installed ] || { say "after removal: \$status"; exit 1; } ;; esac
say "removed; no file of the package is left"
INSIDE

unshare --mount --propagation private --fork bash -c '
  set -e
  root=$1
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs tmpfs "$root/dev/shm" 2>/dev/null || true
  chroot "$root" /bin/bash /tmp/check.sh
' check "$root"
remove_root
say "passed: $(basename "$deb") in a clean Debian 12"
