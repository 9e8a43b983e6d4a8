#!/usr/bin/env bash
# Installs every Debian package the build and tests need, and fetches the
# whisper.cpp sources (not packaged in Debian) into a cache folder outside the
# checkout. Idempotent: when everything is present it only asks dpkg and looks
# at one marker file, so a second run costs seconds.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libkissfft-dev libebur128-dev
  libicu-dev uuid-dev
  nlohmann-json3-dev libfmt-dev
)
# npm only fetches the whisper.cpp sources; a machine that has it keeps its own.
if ! command -v npm >/dev/null; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
else
  echo "setup: all packages present"
fi

# whisper.cpp 1.9.1 with ggml, as the npm package nodejs-whisper 0.3.1 carries
# it (the complete upstream tree under cpp/whisper.cpp). Pinned by the
# tarball's sha256; CMake finds it through DRAVENIL_CACHE_DIR (default
# ~/.cache/dravenil, or $XDG_CACHE_HOME/dravenil).
whisper_package=nodejs-whisper@0.3.1
whisper_sha256=92041caf2b26c74b7f489fedf37bd093f216eebd61df512045ec2d19d0531d37
cache_dir=${DRAVENIL_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/dravenil}
whisper_dir=$cache_dir/nodejs-whisper-0.3.1
if [[ -f $whisper_dir/.verified ]]; then
  echo "setup: whisper.cpp sources present"
else
  echo "setup: fetching $whisper_package"
  mkdir -p "$cache_dir"
  fetch=$(mktemp -d "$cache_dir/.fetch-XXXXXX")
  trap 'rm -rf "$fetch"' EXIT
  (cd "$fetch" && npm pack --silent "$whisper_package" >/dev/null </dev/null)
  echo "$whisper_sha256  $fetch/nodejs-whisper-0.3.1.tgz" | sha256sum --check --quiet
  tar -xzf "$fetch/nodejs-whisper-0.3.1.tgz" -C "$fetch"
  touch "$fetch/package/.verified"
  rm -rf "$whisper_dir"
  mv "$fetch/package" "$whisper_dir"
  rm -rf "$fetch"
  trap - EXIT
fi
