# Debian packages the build and the tests need; installed with apt-get when missing.
CAL_PACKAGES=(cmake make g++ clang libclang-rt-14-dev libgtest-dev libbenchmark-dev
              libicu-dev libcsv-dev pkg-config)

# The packages of CAL_PACKAGES that are not installed, separated by blanks.
missing_dependencies() {
  local missing=() p
  for p in "${CAL_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[*]}"
}

install_dependencies() {
  local missing
  missing=$(missing_dependencies)
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: $missing (run as root, or install them with apt-get)" >&2
    return 1
  fi
  echo "installing: $missing" >&2
  DEBIAN_FRONTEND=noninteractive apt-get update -qq >&2
  # shellcheck disable=SC2086 # one package name per word
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >&2
}
