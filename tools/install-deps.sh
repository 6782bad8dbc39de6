#!/usr/bin/env bash
# Installs what one of the README's commands needs and this machine lacks.
#
#   bash tools/install-deps.sh demo     # a C++ compiler, make, CMake,
#                                       # Boost's headers (the web editor's
#                                       # HTTP server) and jq (the README's
#                                       # examples pipe JSON Lines through it)
#   bash tools/install-deps.sh package  # those, plus what CPack's Debian
#                                       # package needs (dpkg-shlibdeps, file)
#   bash tools/install-deps.sh test     # those, plus what the tests, the
#                                       # fuzzing, the manual page lint and
#                                       # examples, lintian, the printing
#                                       # test, the browser test and the
#                                       # import's tests with other tools use,
#                                       # and the page's tests' npm packages
#                                       # (tests/web/package-lock.json, into
#                                       # tests/web/node_modules), and the
#                                       # Windows build and Wine that run its tests
#   bash tools/install-deps.sh windows  # the demo's, plus MinGW-w64 and groff
#                                       # (tools/package-windows.sh)
#
# Only missing packages are installed (dpkg -s), with apt-get when run as root;
# otherwise the apt-get command to run is printed and the exit status is 1.
# Kept to bash 3.2 (no associative arrays, no mapfile), the shell macOS has.
set -eu

mode=${1:-}
case "$mode" in
  demo | package | test | windows) ;;
  *)
    echo "usage: bash tools/install-deps.sh demo|package|test|windows" >&2
    exit 2
    ;;
esac

demo_packages="g++ make cmake libboost-dev jq"
package_packages="$demo_packages dpkg-dev file"
# The posix-threads MinGW: the web editor's server needs std::thread.
windows_packages="$demo_packages g++-mingw-w64-x86-64-posix groff-base"
# man-db: the README's examples read a manual page; lintian checks the package.
# wine64-preloader: without it Wine reserves its fixed addresses only after the
# system has placed the program, and about one start in 700 finds one taken
# and exits 1 ("failed to map the shared user data").
test_packages="$package_packages libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format strace groff-base man-db lintian
  cups cups-bsd printer-driver-cups-pdf poppler-utils
  chromium chromium-driver python3-selenium nodejs
  python3 python3-pandas sqlite3 miller csvkit libreoffice-calc-nogui
  g++-mingw-w64-x86-64-posix wine wine64 wine64-preloader"
case "$mode" in
  demo) wanted=$demo_packages ;;
  package) wanted=$package_packages ;;
  windows) wanted=$windows_packages ;;
  *) wanted=$test_packages ;;
esac

# The npm packages of the page's tests, exactly as tests/web/package-lock.json
# pins them, unless they are there already.
page_test_packages() {
  here=$(cd "$(dirname "$0")/.." && pwd)/tests/web
  if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
    echo "install-deps: Node.js with npm is missing: the page's tests need it" >&2
    return 1
  fi
  pinned=$(node -p "require('$here/package-lock.json').packages['node_modules/axe-core'].version")
  present=$(node -p "try { require('$here/node_modules/axe-core/package.json').version } catch { '' }")
  if [ "$pinned" != "$present" ]; then
    echo "install-deps: installing the page tests' npm packages into $here/node_modules"
    npm ci --prefix "$here" --no-audit --no-fund
  fi
}

# Without dpkg (not Debian) the packages cannot be looked up: the build tools
# are checked by their commands and the rest is left to the system's packages.
if ! command -v dpkg >/dev/null 2>&1; then
  absent=""
  for tool in c++ make cmake; do
    command -v "$tool" >/dev/null 2>&1 || absent="$absent $tool"
  done
  if [ -n "$absent" ]; then
    echo "install-deps: missing:$absent (install a C++20 compiler, make and CMake 3.20 or later)" >&2
    exit 1
  fi
  echo "install-deps: not a Debian system; the build needs Boost's headers, 1.74 or later" \
    "(the web editor's HTTP server; Homebrew: boost), and the README's examples jq" >&2
  if [ "$mode" = windows ]; then
    echo "install-deps: not a Debian system; the Windows build needs MinGW-w64 (x86_64-w64-mingw32-g++," \
      "posix threads) and groff" >&2
  fi
  if [ "$mode" = package ]; then
    echo "install-deps: not a Debian system: the Debian package needs dpkg-dev, which it lacks" >&2
    exit 1
  fi
  if [ "$mode" = test ]; then
    echo "install-deps: not a Debian system; install GoogleTest, Google Benchmark, clang," \
      "clang-format, groff," \
      "CUPS with a PDF queue, poppler, chromium with chromedriver and Selenium for Python 3," \
      "python3 with pandas, sqlite3, jq, Miller, csvkit, LibreOffice Calc, Node.js with npm," \
      "MinGW-w64 and Wine yourself (a test that needs a missing one says which)" >&2
    page_test_packages
  fi
  exit 0
fi

missing=""
for package in $wanted; do
  # dpkg -s also knows removed packages whose configuration is kept; only an
  # installed one counts.
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = installed ] || missing="$missing $package"
done
# npm comes with Debian's nodejs as a package of its own, and within other
# builds of Node.js; only a missing command asks for the package.
if [ "$mode" = test ] && ! command -v npm >/dev/null 2>&1; then
  missing="$missing npm"
fi
missing=${missing# }

if [ -z "$missing" ]; then
  [ "$mode" != test ] || page_test_packages
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: this needs packages that are not installed: $missing" >&2
  echo "install them as root with:" >&2
  echo "  apt-get update && apt-get install -y --no-install-recommends $missing" >&2
  exit 1
fi

echo "install-deps: installing $missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
# shellcheck disable=SC2086  # the list is split into package names on purpose
apt-get install -y -qq --no-install-recommends $missing
[ "$mode" != test ] || page_test_packages
