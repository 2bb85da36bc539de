# Sourced by the scripts that cross-build the reader's libraries (web-deps for emscripten,
# win-deps for MinGW-w64): Debian's source packages fetched into a cache, built part by part
# beside each other with a log each, and a stamp that says what the cache was built from.
#
# The sources come through `apt-get source` with an apt state of our own (its own sources
# list with the deb-src line, lists and cache under the cache folder): the system's apt
# configuration is neither read for sources nor changed.
#
# The caller sets `cache` (the folder), `jobs` and `packages` before it calls these.
deb_suite=${VKMAG_DEB_SUITE:-bookworm}
deb_mirror=${VKMAG_DEB_MIRROR:-http://deb.debian.org/debian}

# The stamp's text: the calling script's own hash and the suite, so a change of either
# builds anew.
deb_stamp_text() { echo "$(sha256sum "$0" "${BASH_SOURCE[0]}" | sha256sum | cut -c1-16) $deb_suite"; }

# Fetches "${packages[@]}" into $cache/src, replacing what was there.
deb_fetch_sources() {
  local apt_dir=$cache/apt
  mkdir -p "$apt_dir"/{lists/partial,cache/archives/partial,parts,preferences.d} "$cache/src" "$cache/logs"
  local keyring=/usr/share/keyrings/debian-archive-keyring.gpg signed=""
  [ -f "$keyring" ] && signed="[signed-by=$keyring] "
  cat >"$apt_dir/sources.list" <<LIST
deb-src ${signed}$deb_mirror $deb_suite main
deb-src ${signed}$deb_mirror $deb_suite-updates main
LIST
  local apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts"
    -o "Dir::Etc::Preferences=$apt_dir/preferences" -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d"
    -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
    -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)"
  )
  echo "$(basename "$0"): fetching ${packages[*]} (source) into $cache/src"
  apt-get "${apt_opts[@]}" -q update >"$cache/logs/apt.log" 2>&1 || { tail -n 20 "$cache/logs/apt.log"; return 1; }
  rm -rf "$cache/src" && mkdir -p "$cache/src"
  (cd "$cache/src" && apt-get "${apt_opts[@]}" -q source "${packages[@]}" >>"$cache/logs/apt.log" 2>&1) ||
    { tail -n 20 "$cache/logs/apt.log"; return 1; }
}

# The unpacked source folder of package $1.
deb_src_of() { find "$cache/src" -maxdepth 1 -mindepth 1 -type d -name "$1-*" | head -n 1; }

# The packages' own config.sub and config.guess may predate the triplet asked for.
deb_fresh_config_scripts() {
  local f d
  for f in config.sub config.guess; do
    for d in "$1" "$1/autoconf" "$1/build-aux"; do
      if [ -f "$d/$f" ] && [ -f "/usr/share/misc/$f" ]; then cp "/usr/share/misc/$f" "$d/$f"; fi
    done
  done
}

# Runs build_<part> for each part named, all beside each other, each into its own log;
# on a failure prints the end of that log and returns 1.
deb_build_parts() {
  local pids=() part entry failed=0
  for part in "$@"; do
    ( "build_$part" >"$cache/logs/$part.log" 2>&1 ) &
    pids+=("$!:$part")
  done
  for entry in "${pids[@]}"; do
    if ! wait "${entry%%:*}"; then
      part=${entry#*:}
      echo "$(basename "$0"): building $part failed; the end of $cache/logs/$part.log:" >&2
      tail -n 25 "$cache/logs/$part.log" >&2
      failed=1
    fi
  done
  return $failed
}
