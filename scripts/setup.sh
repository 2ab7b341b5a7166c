# Shared by scripts/test and scripts/play: install what is missing, then configure and build.
# Sourced, not run.

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# The tests' build; scripts/play builds the programs alone into build-play/.
build_dir="$project_root/build"
build_options=()  # more cmake options for the first configure of build_dir
build_targets=()  # what to build; everything when empty

# What playing needs: the compiler and build tools, the programs' libraries (Qt Multimedia and
# Xlib for the call-back, hiredis for a queue shared between servers), Qt's own translations (the
# message boxes' 是 and 否) and a font with Chinese characters.
play_packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-multimedia-dev libx11-dev libpng-dev zlib1g-dev libhiredis-dev
  qt6-translations-l10n fonts-wqy-microhei
)

# What testing adds: GoogleTest, clang for the fuzzers, the clang-format that holds the format
# (scripts/format; the version Debian ships, so every machine formats alike), a private X server
# with the tools that drive, inspect and photograph real windows, a window manager for the
# call-back, iproute2 for the network namespaces of the tests on a real network path, a bus and an mDNS daemon for each
# host of the discovery tests, and what building, validating and installing the packages, the
# proxy's test and the tests of servers sharing a Redis need (logrotate, strace and pgrep for the
# server package's rotation and system-call checks).
test_packages=(
  libgtest-dev clang libclang-rt-14-dev
  clang-format-14
  xvfb xdotool x11-utils imagemagick openbox
  dpkg-dev
  file
  desktop-file-utils
  appstream
  systemd
  haproxy
  iproute2
  logrotate
  strace
  procps
  redis-server
  dbus avahi-daemon
)

# Runs a command as root: directly when we are root, otherwise through sudo (which asks for a
# password only when it has to). The command runs once, whatever its outcome.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "Installing packages needs root, and sudo is not available: run this as root." >&2
    return 1
  fi
}

# install_missing_packages PACKAGE...: installs those of the packages that are missing.
install_missing_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  if ! as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q; then
    echo "apt-get update failed: the package lists could not be refreshed." >&2
    return 1
  fi
  if ! as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"; then
    echo "apt-get install failed for: ${missing[*]}" >&2
    return 1
  fi
}

# build_project [--quiet]: configures build_dir once, then builds what changed of build_targets.
# With --quiet the compiler's output is kept in build_dir/build.log and shown only when the build
# fails.
build_project() {
  if [ "${1:-}" != --quiet ]; then
    configure_and_build
    return
  fi
  mkdir -p "$build_dir"
  local log="$build_dir/build.log"
  echo "Building (output in $log)..."
  if ! configure_and_build >"$log" 2>&1; then
    cat "$log"
    echo "The build failed; its output is above and in $log." >&2
    return 1
  fi
}

configure_and_build() {
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    cmake -S "$project_root" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${build_options[@]}"
  fi
  cmake --build "$build_dir" --parallel "$(nproc)" ${build_targets[@]+--target "${build_targets[@]}"}
}
