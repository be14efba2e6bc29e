#!/bin/sh
# The small full file system of the full-disk tests: a 64 KiB tmpfs mounted at FOLDER.
#   full_disk.sh mount FOLDER     (a test fixture's setup; mounting needs root)
#   full_disk.sh unmount FOLDER   (its cleanup)
# Where the mount is not possible the folder is not left behind, and the tests say so and skip.
folder=$2
case $1 in
mount)
  umount "$folder" 2>/dev/null
  rm -rf "$folder"
  mkdir -p "$folder" || exit 1
  if ! mount -t tmpfs -o size=64k,mode=0777 zelvo-full-disk "$folder"; then
    rmdir "$folder"
    echo "full_disk.sh: cannot mount a tmpfs at $folder (mounting needs root): the full-disk tests skip"
  fi
  ;;
unmount)
  if [ -d "$folder" ]; then
    umount "$folder" && rmdir "$folder"
  fi
  ;;
*)
  echo "usage: $0 mount|unmount FOLDER" >&2
  exit 2
  ;;
esac
