#!/bin/sh
# Mounts (or unmounts) two small file systems for the tests of platform faults:
# DIR, 256 KiB, where writes fail once it is full, and DIR-read-only, where no
# file may be created. Where mounting is not allowed, nothing is mounted and
# those tests are skipped; the marker files tell them which case they are in.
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
    mkdir -p "$dir-read-only"
    if ! mountpoint -q "$dir-read-only"; then
      mount -t tmpfs -o size=64k tmpfs "$dir-read-only" 2>/dev/null || exit 0
      touch "$dir-read-only/.read-only-disk"
      mount -o remount,ro "$dir-read-only" 2>/dev/null || umount "$dir-read-only"
    fi
    ;;
  unmount)
    for d in "$dir" "$dir-read-only"; do
      if mountpoint -q "$d"; then umount "$d"; fi
    done
    ;;
esac
exit 0
