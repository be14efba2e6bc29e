#!/bin/sh
# Device nodes named like outputs, for the device tests of the core and of the tool on both
# targets, so that no test aims a writer, the tool or a cleanup at the system's own devices:
# FOLDER/full.wav (the device of /dev/full) and FOLDER/null.wav (that of /dev/null).
#   device_nodes.sh make FOLDER     (a test fixture's setup; mknod needs root)
#   device_nodes.sh remove FOLDER   (its cleanup)
# Where mknod is not possible the folder is not left behind, and the tests say so and skip.
folder=$2
case $1 in
make)
  rm -rf "$folder"
  mkdir -p "$folder" || exit 1
  if ! { mknod -m 0666 "$folder/full.wav" c 1 7 && mknod -m 0666 "$folder/null.wav" c 1 3; }; then
    rm -rf "$folder"
    echo "device_nodes.sh: cannot make device nodes in $folder (mknod needs root): the device tests skip"
  fi
  ;;
remove)
  rm -rf "$folder"
  ;;
*)
  echo "usage: $0 make|remove FOLDER" >&2
  exit 2
  ;;
esac
