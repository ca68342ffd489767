#!/bin/sh
# Runs a compilation through ccache, except the one that makes a precompiled
# header: the header records the absolute paths of what it holds, and one
# cached from another source tree (the base directory makes their
# compilations look alike) would bring that tree's headers into this one.
ccache=$1
shift
for arg in "$@"; do
  case $arg in
  */cmake_pch.hxx.cxx | */cmake_pch.h.c) exec "$@" ;;
  esac
done
exec "$ccache" "$@"
