# Sourced by the scripts that build libraries from Debian's own source packages. A private apt
# configuration whose deb-src entries are derived from the machine's own apt sources, so no host
# name is ever written here; the caller sets `cache` (its cache folder) and defines `log`.
# The deb-src entries are the machine's own deb entries with the type changed, so the sources come
# from the same archive and suites as the installed packages.
apt_dir="$cache/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$apt_dir/archives/partial" \
  "$cache/sources"
derive_sources() {
  local out="$apt_dir/sources.list.d/deb-src.sources" tmp
  tmp="$(mktemp "$apt_dir/sources.XXXXXX")"
  shopt -s nullglob
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    # deb822: a stanza's "Types: deb" becomes "Types: deb-src".
    sed -E 's/^Types:.*$/Types: deb-src/' "$f" >>"$tmp"
    echo >>"$tmp"
  done
  local lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
  for f in "${lists[@]}"; do
    [ -f "$f" ] || continue
    # One-line format: "deb [opts] uri suite comp…" becomes "deb-src …".
    grep -E '^[[:space:]]*deb[[:space:]]' "$f" | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' \
      >>"$apt_dir/sources.list.d/deb-src.list.tmp" || true
  done
  shopt -u nullglob
  if [ -s "$tmp" ]; then mv "$tmp" "$out"; else rm -f "$tmp"; fi
  if [ -s "$apt_dir/sources.list.d/deb-src.list.tmp" ]; then
    mv "$apt_dir/sources.list.d/deb-src.list.tmp" "$apt_dir/sources.list.d/deb-src.list"
  else
    rm -f "$apt_dir/sources.list.d/deb-src.list.tmp"
  fi
  if [ ! -s "$out" ] && [ ! -s "$apt_dir/sources.list.d/deb-src.list" ]; then
    log "no Debian package sources found in /etc/apt to derive deb-src entries from"
    exit 1
  fi
}
apt_opts=(
  -o "Dir::Etc::SourceList=/dev/null"
  -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "Dir::Cache::Archives=$apt_dir/archives"
  -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
  -o "APT::Sandbox::User=root"
)
apt_ready=0
apt_prepare() {
  [ "$apt_ready" -eq 1 ] && return
  derive_sources
  log "reading the source package lists"
  apt-get "${apt_opts[@]}" -qq update
  apt_ready=1
}

# Versions apt offers for a source package, best first.
source_versions() {
  apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null | awk '/^Version:/ {print $2}' |
    sort -u -r -V
}

# Unpacks source package $1 at version $2 into the cache; prints its folder. Fails when the
# archive does not hold that version's files.
fetch_source() {
  local pkg="$1" version="$2" dir="$cache/sources/$1_$2"
  if [ ! -f "$dir/.unpacked" ]; then
    apt_prepare
    rm -rf "$dir" && mkdir -p "$dir"
    if ! (cd "$dir" && apt-get "${apt_opts[@]}" -qq source "$pkg=$version" >/dev/null 2>&1); then
      rm -rf "$dir"
      return 1
    fi
    touch "$dir/.unpacked"
  fi
  find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1
}

# The newest version of source package $1 whose files can be fetched: "<version> <folder>".
# A version the archive lists but cannot deliver (seen with a security suite's pcre2) is skipped
# with a note naming what is missing.
fetch_newest() {
  local pkg="$1" version dir first=""
  for version in $(source_versions "$pkg"); do
    [ -z "$first" ] && first="$version"
    if dir="$(fetch_source "$pkg" "$version")"; then
      if [ "$version" != "$first" ]; then
        log "NOTE: $pkg $first is listed but its files could not be fetched; building $version," \
          "which lacks the changes of $first (see /usr/share/doc/*$pkg*/changelog.Debian.gz)"
      fi
      echo "$version $dir"
      return 0
    fi
  done
  log "could not fetch the source of $pkg"
  return 1
}
