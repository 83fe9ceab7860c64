#!/usr/bin/env bash
# Checks a Debian package of the program: its file list (the program folder,
# the link on PATH, the desktop entry, the metainfo, the icons, the manual
# pages, the copyright, the changelog and lintian's overrides, and nothing
# else), its version (with a Debian revision), its Depends (every library the
# program needs at run time, those it opens only when first needed too, and
# Qt's translations), the desktop entry and the metainfo with their
# validators, the shipped empty database and the icons, and what lintian
# finds: no error, no warning, no missing hardening, and every override in
# the package used.
# Usage: check-package.sh <file.deb>
#        check-package.sh <build folder>   (makes the package of that build
#        first, in a temporary folder: what the tests run on the test build)
set -euo pipefail
id=org.vxoffline.VxOffline
fail=0
bad() { echo "check-package: $*" >&2; fail=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Whether the package's binaries are built as the package's own are (not
# instrumented by a sanitizer, optimised): only then does lintian judge their
# hardening. The test build's package is checked for all the rest.
hardened=1
if [ -d "$1" ]; then
  grep -Eq '^(VX_SANITIZE|VX_TSAN):BOOL=ON$' "$1/CMakeCache.txt" && hardened=0
  grep -Eq '^CMAKE_BUILD_TYPE:[A-Z]+=(Release|RelWithDebInfo|MinSizeRel)$' "$1/CMakeCache.txt" || hardened=0
  # The quickest compression: what is checked is the content.
  cpack -G DEB --config "$1/CPackConfig.cmake" -B "$work/pkg" -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >/dev/null
  debs=("$work"/pkg/*.deb)
  deb=${debs[0]}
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

# lintian, with every tag shown (the hardening ones are information, the
# overridden ones pedantic and experimental): every error and warning fails,
# and so does a missing hardening flag or an override the package no longer
# needs. (lintian's status: 0 and 2 say it judged the package, any other that
# it could not.)
status=0
lintian --display-info --display-experimental --pedantic --show-overrides --tag-display-limit 0 \
  "$deb" > "$work/lintian" 2>&1 || status=$?
cat "$work/lintian"
[ "$status" -eq 0 ] || [ "$status" -eq 2 ] || bad "lintian did not run (status $status)"
grep -v '^O: ' "$work/lintian" | grep -E '^[EW]: |^[A-Z]: [^ ]+: (unused-override|mismatched-override) ' \
  > "$work/lintian-bad" || true
if [ "$hardened" -eq 1 ]; then
  grep -E '^[A-Z]: [^ ]+: hardening-no-' "$work/lintian" >> "$work/lintian-bad" || true
fi
[ -s "$work/lintian-bad" ] && bad "lintian: $(wc -l < "$work/lintian-bad") tags to mend (above)"

if [ "$fail" -ne 0 ]; then
  echo "check-package: $deb FAILED" >&2
  exit 1
fi
echo "check-package: $deb is sound"
