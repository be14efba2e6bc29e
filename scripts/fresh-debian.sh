#!/bin/bash
# Runs commands in a fresh Debian 12 (bookworm), as a newcomer's machine would run them: a
# new debootstrap chroot that gets this machine's apt sources, holding a clone of the
# repository's committed HEAD (not the work tree's changes) in /root/project; each command
# runs there as root, from the top of the clone, one after another, with the time it took.
# The chroot is removed afterwards (--keep keeps it and says where).
# Usage (as root, from anywhere in the repository):
#   scripts/fresh-debian.sh [--keep] COMMAND...
#   e.g. scripts/fresh-debian.sh 'scripts/quickstart.sh' 'scripts/test.sh'
# Needs debootstrap (apt-get install debootstrap) and the network to the Debian mirror of this
# machine's sources. Exit status: that of the first command that failed, 0 when all passed.
set -eu
keep=false
if [ "${1:-}" = --keep ]; then
  keep=true
  shift
fi
[ $# -gt 0 ] || { echo "usage: $0 [--keep] COMMAND..." >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: run it as root (debootstrap and chroot need it)" >&2; exit 2; }
command -v debootstrap >/dev/null || { echo "$0: needs debootstrap (apt-get install debootstrap)" >&2; exit 2; }
source_tree=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
commit=$(git -C "$source_tree" rev-parse HEAD)

# The Debian mirror of this machine's sources: the first one that serves bookworm's main
# component, in the one-line form (sources.list) or the deb822 form (*.sources).
mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
         awk '$1 == "deb" && $3 == "bookworm" { for (i = 4; i <= NF; i++) if ($i == "main") { print $2; exit } }')
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null | awk '
    function flush() { if (suites ~ /(^| )bookworm( |$)/ && components ~ /(^| )main( |$)/ && uris != "") { split(uris, u, " "); print u[1]; found = 1; exit } suites = components = uris = "" }
    /^[ \t]*$/ { flush(); next }
    /^URIs:/ { sub(/^URIs:[ \t]*/, ""); uris = $0 }
    /^Suites:/ { sub(/^Suites:[ \t]*/, ""); suites = $0 }
    /^Components:/ { sub(/^Components:[ \t]*/, ""); components = $0 }
    END { if (!found) flush() }')
fi
[ -n "$mirror" ] || { echo "$0: no Debian mirror for bookworm main in /etc/apt/sources.list{,.d}" >&2; exit 2; }

work=$(mktemp -d /var/tmp/zelvo-fresh-debian.XXXXXX)
root=$work/root
mounted=()
cleanup() {
  local status=$? point process
  # What the commands left running in the chroot (a Wine server, say), each by its id.
  for process in /proc/[0-9]*; do
    [ "$(readlink "$process/root" 2>/dev/null)" = "$root" ] && kill -KILL "${process#/proc/}" 2>/dev/null
  done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount -l "${mounted[i]}" 2>/dev/null || true
  done
  # Nothing of the machine may be mounted below the work folder when it is removed.
  if point=$(findmnt -rn -o TARGET | grep -F "$work/"); then
    echo "$0: still mounted below $work, left in place: $point" >&2
  elif $keep; then
    echo "the chroot is kept in $root"
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

echo "=== debootstrap bookworm into $root (mirror $mirror)"
started=$SECONDS
debootstrap --arch=amd64 bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -20 "$work/debootstrap.log" >&2; echo "$0: debootstrap failed ($work/debootstrap.log)" >&2; exit 1; }
echo "debootstrap took $((SECONDS - started)) s"

# This machine's apt sources and configuration (the enabled ones), its resolver and its
# package signing keys, so that apt inside reaches the same packages.
rm -f "$root/etc/apt/sources.list"
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$file" ] || continue
  mkdir -p "$root$(dirname "$file")"
  cp "$file" "$root$file"
done
for file in /etc/apt/apt.conf.d/*; do
  [ -f "$file" ] && cp "$file" "$root/etc/apt/apt.conf.d/"
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
cp -L /etc/hosts "$root/etc/hosts"
# As in any chroot, packages installed there start no services.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

for point in proc sys dev dev/pts; do
  mkdir -p "$root/$point"
  case $point in
    proc) mount -t proc proc "$root/proc" ;;
    sys) mount -t sysfs sysfs "$root/sys" ;;
    dev) mount --bind /dev "$root/dev" && mount --make-private "$root/dev" ;;
    dev/pts) mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts" ;;
  esac
  mounted+=("$root/$point")
done
mount -t tmpfs tmpfs "$root/dev/shm" && mounted+=("$root/dev/shm")

echo "=== the repository at $commit into /root/project"
git clone -q --no-local --no-checkout "$source_tree" "$root/root/project"
git -C "$root/root/project" checkout -q --detach "$commit"

status=0
for command in "$@"; do
  echo "=== $command"
  started=$SECONDS
  chroot "$root" /usr/bin/env -i HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    /bin/bash -c "cd /root/project && $command" </dev/null || status=$?
  echo "=== $command: exit status $status after $((SECONDS - started)) s"
  [ "$status" -eq 0 ] || break
done
exit "$status"
