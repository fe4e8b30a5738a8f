#!/usr/bin/env bash
# Fails when groff reports any warning or error for a manual page.
set -euo pipefail
status=0
for page in "$@"; do
  output=$(groff -ww -man -z "$page" 2>&1) || status=1
  if [ -n "$output" ]; then
    echo "$page:" >&2
    echo "$output" >&2
    status=1
  fi
done
exit $status
