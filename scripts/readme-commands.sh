#!/bin/bash
# Runs the commands a README shows, exactly as written: the indented block that follows the
# line `<!-- commands: NAME -->` in the README, one command a line, each with bash in FOLDER
# (default: the top of the source tree), in order, stopping at the first that fails. A file
# that a command's comment names (`# name.deb`, `.zip`, `.exe`) must be there afterwards,
# made anew, in the folder the command changes into with a leading `(cd FOLDER && ...)`.
# Usage: scripts/readme-commands.sh [--list] README NAME [FOLDER]
#   --list  prints the block's commands instead of running them
set -eu
list=false
if [ "${1:-}" = --list ]; then
  list=true
  shift
fi
[ $# -ge 2 ] && [ $# -le 3 ] || { echo "usage: $0 [--list] README NAME [FOLDER]" >&2; exit 2; }
readme=$1
name=$2
folder=${3:-$(cd "$(dirname "$0")/.." && pwd)}

# The block: after the mark, optional blank lines, then the lines indented by four spaces.
mapfile -t commands < <(awk -v mark="<!-- commands: $name -->" '
  $0 == mark { inside = 1; started = 0; next }
  inside && /^    / { started = 1; sub(/^    /, ""); print; next }
  inside && /^[ \t]*$/ && !started { next }
  inside { exit }' "$readme")
[ ${#commands[@]} -gt 0 ] || { echo "$0: $readme shows no commands after <!-- commands: $name -->" >&2; exit 2; }
if $list; then
  printf '%s\n' "${commands[@]}"
  exit 0
fi

stamp=$(mktemp)
trap 'rm -f "$stamp"' EXIT
for command in "${commands[@]}"; do
  echo "+ $command"
  touch "$stamp"
  (cd "$folder" && bash -c "$command") || {
    status=$?
    echo "$0: '$command' (from $readme) exited $status" >&2
    exit "$status"
  }
  # The files its comment names, where the command made them.
  [[ $command == *" # "* ]] || continue
  made_in=$folder
  if [[ $command =~ ^\(cd\ ([^\ \)]+)\ \&\& ]]; then
    made_in=$folder/${BASH_REMATCH[1]}
  fi
  for word in ${command#*" # "}; do
    case $word in
      *.deb | *.zip | *.exe)
        [ "$made_in/$word" -nt "$stamp" ] || {
          echo "$0: '$command' did not make $made_in/$word, which its comment names" >&2
          exit 1
        } ;;
    esac
  done
done
