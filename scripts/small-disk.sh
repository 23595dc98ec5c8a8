#!/bin/sh
# Mounts (or unmounts) a 256 KiB file system for the tests of writes that fail
# on a full disk. Where mounting is not allowed, nothing is mounted and those
# tests are skipped; the marker file tells them which case they are in.
set -u
action=${1:?usage: small-disk.sh mount|unmount DIR}
dir=${2:?usage: small-disk.sh mount|unmount DIR}
case "$action" in
  mount)
    mkdir -p "$dir"
    if ! mountpoint -q "$dir"; then
      mount -t tmpfs -o size=256k tmpfs "$dir" 2>/dev/null || { echo "no small disk: mounting is not allowed here"; exit 0; }
    fi
    rm -rf "$dir"/*
    touch "$dir/.small-disk"
    ;;
  unmount)
    if mountpoint -q "$dir"; then umount "$dir"; fi
    ;;
esac
exit 0
