#!/usr/bin/env bash
# Checks a Debian package of the program: its file list (the program folder,
# the link on PATH, the desktop entry, the metainfo, the icons, the manual
# pages, the copyright, the changelog and lintian's overrides, and nothing
# else), its version (with a Debian revision), its Depends (every library the
# program needs at run time, those it opens only when first needed too, and
# Qt's translations), the desktop entry and the metainfo with their
# validators, the shipped empty database and the icons, and what lintian
# finds: every tag it shows, of any level, fails unless the package
# overrides it with a reason, and so does an override the package no longer
# needs.
# Usage: check-package.sh <file.deb>
#        check-package.sh <build folder> [<folder>]
#   A build folder's package is made twice, each in a temporary folder of
#   its own, and the two must be the same bytes (the package is
#   reproducible); then it is checked. With a folder, the package is made
#   as it ships and left there (tools/package.sh); without, with the
#   quickest compression, since what is checked is the content (what the
#   tests run on the test build).
set -euo pipefail
id=org.vxoffline.VxOffline
fail=0
bad() { echo "check-package: $*" >&2; fail=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# make_package <build folder> <output folder> [cpack options...]: the .deb's path.
make_package() {
  local build=$1 out=$2
  shift 2
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" "$@" >/dev/null
  local debs=("$out"/*.deb)
  [ -f "${debs[0]}" ] || { echo "check-package: cpack made no package of $build" >&2; exit 1; }
  echo "${debs[0]}"
}

# What differs between two packages: their members, and each member's
# listing with the full times.
show_difference() {
  local a=$1 b=$2 d=$work/difference
  mkdir -p "$d/a" "$d/b"
  (cd "$d/a" && ar x "$a") && (cd "$d/b" && ar x "$b")
  ar tv "$a" > "$d/a.ar"
  ar tv "$b" > "$d/b.ar"
  diff "$d/a.ar" "$d/b.ar" >&2 || true
  for member in "$d"/a/*.tar*; do
    local name
    name=$(basename "$member")
    cmp -s "$member" "$d/b/$name" && continue
    echo "check-package: $name differs:" >&2
    diff <(tar --full-time -tvf "$member") <(tar --full-time -tvf "$d/b/$name") >&2 || true
  done
}

# Whether the package's binaries are built as the package's own are (not
# instrumented by a sanitizer, optimised): only then does lintian judge their
# hardening. The test build's package is checked for all the rest.
hardened=1
if [ -d "$1" ]; then
  build=$1
  grep -Eq '^(VX_SANITIZE|VX_TSAN):BOOL=ON$' "$build/CMakeCache.txt" && hardened=0
  grep -Eq '^CMAKE_BUILD_TYPE:[A-Z]+=(Release|RelWithDebInfo|MinSizeRel)$' "$build/CMakeCache.txt" || hardened=0
  options=()
  [ $# -ge 2 ] || options=(-D CPACK_DEBIAN_COMPRESSION_TYPE=gzip)
  started=$(date +%s)
  deb=$(make_package "$build" "$work/first" "${options[@]}")
  # The second one is made at a later second than the first was begun: the
  # times of the files it installs anew (the stripped binaries, the folders)
  # and of its archives are then other ones, unless the package fixes them.
  while [ "$(date +%s)" -le "$started" ]; do sleep 0.1; done
  again=$(make_package "$build" "$work/second" "${options[@]}")
  if ! cmp -s "$deb" "$again"; then
    bad "two packages of one build differ: the package is not reproducible"
    show_difference "$deb" "$again"
  fi
  if [ $# -ge 2 ]; then
    mkdir -p "$2"
    rm -f "$2"/*.deb
    cp "$deb" "$2/"
    deb=$(realpath "$2/$(basename "$deb")")
  fi
else
  deb=$(realpath "$1")
fi
dpkg-deb -x "$deb" "$work/root"
dpkg-deb -c "$deb" | awk '{ print $6 ($7 == "->" ? " -> " $8 : "") }' | sed 's|^\./|/|; s|/$||' | sort > "$work/list"

# Every file and link the package must hold.
need=(
  "/usr/bin/vxoffline -> ../lib/vxoffline/VxOffline"
  /usr/lib/vxoffline/VxOffline
  /usr/lib/vxoffline/VxPluginInfo
  /usr/lib/vxoffline/.installed
  /usr/lib/vxoffline/VxOffline.ini
  /usr/lib/vxoffline/db/data.vdb
  /usr/lib/vxoffline/Skins/first/skin.ini
  /usr/lib/vxoffline/Plug-ins
  /usr/lib/vxoffline/Plug-ins/History.vxp
  /usr/lib/vxoffline/Plug-ins/users.vxp
  /usr/share/applications/$id.desktop
  /usr/share/metainfo/$id.metainfo.xml
  /usr/share/doc/vxoffline/copyright
  /usr/share/doc/vxoffline/changelog.Debian.gz
  /usr/share/lintian/overrides/vxoffline
  /usr/share/man/man1/vxoffline.1.gz
  /usr/share/man/ru/man1/vxoffline.1.gz
)
for size in 16 22 24 32 48 64 128 256; do
  need+=("/usr/share/icons/hicolor/${size}x${size}/apps/$id.png")
done
for f in "${need[@]}"; do
  grep -qxF -- "$f" "$work/list" || bad "missing in the package: $f"
done
# And nothing else: no working database, settings, photos or logs of a
# program folder, no test plug-ins.
while read -r f; do
  case "$f" in
    ""|/|/usr|/usr/bin|/usr/lib|/usr/share|/usr/share/applications|/usr/share/metainfo) ;;
    /usr/share/icons|/usr/share/icons/hicolor|/usr/share/icons/hicolor/*x*|/usr/share/icons/hicolor/*x*/apps) ;;
    /usr/lib/vxoffline|/usr/lib/vxoffline/db|/usr/lib/vxoffline/Skins|/usr/lib/vxoffline/Skins/*) ;;
    /usr/lib/vxoffline/Plug-ins/*.vxp) ;;
    /usr/share/doc|/usr/share/doc/vxoffline|/usr/share/lintian|/usr/share/lintian/overrides) ;;
    /usr/share/man|/usr/share/man/man1|/usr/share/man/ru|/usr/share/man/ru/man1) ;;
    *)
      printf '%s\n' "${need[@]}" | grep -qxF -- "$f" || bad "unexpected in the package: $f" ;;
  esac
done < "$work/list"

# Depends: what the program links and what it opens late.
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for p in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libsqlite3-0 libjpeg62-turbo zlib1g libx11-6 \
         libcurl4 libxml2 qt6-translations-l10n; do
  echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//; s/|.*//' | grep -qx "$p" || bad "Depends lacks $p"
done

# The version is the program's with a Debian revision.
version=$(dpkg-deb -f "$deb" Version)
[[ "$version" =~ ^[0-9][0-9.]*-[0-9]+$ ]] || bad "the version $version carries no Debian revision"

desktop-file-validate "$work/root/usr/share/applications/$id.desktop" || bad "desktop-file-validate refused the desktop entry"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/$id.metainfo.xml" || bad "appstreamcli refused the metainfo"
grep -qx "Icon=$id" "$work/root/usr/share/applications/$id.desktop" || bad "the desktop entry names another icon"
grep -qx "Exec=vxoffline" "$work/root/usr/share/applications/$id.desktop" || bad "the desktop entry starts another command"

# The shipped database is sound and empty of ads and users.
db="$work/root/usr/lib/vxoffline/db/data.vdb"
[ "$(sqlite3 "$db" 'PRAGMA quick_check')" = ok ] || bad "the shipped database is not sound"
[ "$(sqlite3 "$db" 'SELECT (SELECT count(*) FROM autobase) + (SELECT count(*) FROM users)')" = 0 ] \
  || bad "the shipped database holds ads or users"

# Each icon is a PNG of its size (width and height in the IHDR chunk).
for size in 16 22 24 32 48 64 128 256; do
  png="$work/root/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || continue
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ printf "%d %d", $3 * 256 + $4, $7 * 256 + $8 }')
  [ "$dims" = "$size $size" ] || bad "$png is $dims, not $size x $size"
done

# lintian, with every tag shown, of every level (information, pedantic and
# experimental ones too) and the overridden ones: any tag not overridden
# fails, and so does an override the package no longer needs or one without
# its reason (the comment right above it in the overrides). A package built
# as the tests are is no hardened one: its missing hardening is not judged.
# (lintian's status: 0 and 2 say it judged the package, any other that it
# could not.)
status=0
lintian --display-info --display-experimental --pedantic --show-overrides --tag-display-limit 0 \
  "$deb" > "$work/lintian" 2>&1 || status=$?
cat "$work/lintian"
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || bad "lintian did not run (status $status)"
grep -E '^[A-Z]: ' "$work/lintian" | grep -Ev '^[NO]: ' > "$work/lintian-bad" || true
if [ "$hardened" -eq 0 ]; then
  grep -Ev '^[A-Z]: [^ ]+( [^ :]+)?: hardening-no-' "$work/lintian-bad" > "$work/lintian-judged" || true
  mv "$work/lintian-judged" "$work/lintian-bad"
fi
[ -s "$work/lintian-bad" ] && bad "lintian: $(wc -l < "$work/lintian-bad") tags to mend (above)"
# Every override has its reason: a comment line right above it.
awk '/^[[:space:]]*$/ { reason = 0; next }
     /^#/ { reason = 1; next }
     !reason { print "check-package: an override without its reason: " $0; bad = 1 }
     { reason = 0 }
     END { exit bad }' "$work/root/usr/share/lintian/overrides/vxoffline" >&2 \
  || bad "lintian's overrides: each needs a comment giving its reason right above it"

if [ "$fail" -ne 0 ]; then
  echo "check-package: $deb FAILED" >&2
  exit 1
fi
echo "check-package: $deb is sound"
