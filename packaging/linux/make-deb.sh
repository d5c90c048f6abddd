#!/usr/bin/env bash
# Makes the Debian package from a finished Linux build:
#   packaging/linux/make-deb.sh BUILD_FOLDER VERSION
# writes BUILD_FOLDER/zuvraview_VERSION_ARCH.deb and prints its path.
#
# Layout: the programs and the web folder in /usr/lib/zuvraview (the program finds web/ beside
# its real file), /usr/bin/zuvraview and /usr/bin/korzuv as links to them; the desktop entry, the
# record file type, the icon in the hicolor theme and the AppStream metainfo under /usr/share.
# The runtime dependencies are the shared libraries' packages (dpkg-shlibdeps) and xdg-utils,
# which opens the browser. Nothing is run on installation or removal: the triggers of
# shared-mime-info, desktop-file-utils and the icon theme update their caches, and the user's
# settings and records, in the home folder, are never touched.
set -euo pipefail
build=$(realpath "$1")
version=$2
here=$(dirname "$(realpath "$0")")
source_dir=$(realpath "$here/../..")

package=zuvraview
arch=$(dpkg --print-architecture)
maintainer="KOR s.r.o. <zuvraview@kor.invalid>"
stage=$build/deb/root
out=$build/${package}_${version}_${arch}.deb

# The date of the sources (the last commit), so that the same sources give the same package.
if epoch=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then
  export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$epoch}
fi
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date +%s)}
day=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)

for file in zuvraview zuvraview-desktop tools/korzuv web/index.htm web/favicon.ico; do
  [ -e "$build/$file" ] || { echo "make-deb.sh: $build/$file is missing: build first" >&2; exit 1; }
done

rm -rf "$build/deb" "$build/${package}_"*.deb
umask 022
lib=$stage/usr/lib/$package
share=$stage/usr/share
doc=$share/doc/$package
mkdir -p "$lib" "$stage/usr/bin" "$share/applications" "$share/mime/packages" \
  "$share/metainfo" "$doc" "$stage/DEBIAN"

# The programs, stripped as Debian's own packages are; the web folder beside them.
for program in zuvraview zuvraview-desktop tools/korzuv; do
  install -m 0755 "$build/$program" "$lib/"
  strip --strip-unneeded --remove-section=.comment --remove-section=.note \
    "$lib/$(basename "$program")"
done
cp -R "$build/web" "$lib/web"
find "$lib/web" -type d -exec chmod 0755 {} + -o -type f -exec chmod 0644 {} +
ln -s ../lib/$package/zuvraview "$stage/usr/bin/zuvraview"
ln -s ../lib/$package/korzuv "$stage/usr/bin/korzuv"

# Desktop entry, record file type, metainfo, and the program's own icon at the sizes it holds.
install -m 0644 "$here/zuvraview.desktop" "$share/applications/$package.desktop"
install -m 0644 "$here/zuvraview-mime.xml" "$share/mime/packages/$package.xml"
sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$day/" "$here/zuvraview.metainfo.xml.in" \
  > "$share/metainfo/cz.kor.$package.metainfo.xml"
python3 "$here/icon-sizes.py" "$source_dir/web/favicon.ico" "$share/icons/hicolor" "$package" \
  > /dev/null

# Manual pages, the copyright notice (with the licences of the front end's libraries, taken from
# the npm packages that the build copied them from) and the changelog.
mkdir -p "$share/man/man1"
for page in zuvraview.1 korzuv.1; do
  sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$day/" "$here/$page" \
    | gzip -9n > "$share/man/man1/$page.gz"
done
set -f # the file patterns below are written out as they are
{
  cat "$here/copyright"
  for entry in "bootstrap:css/bootstrap.min.css fonts/glyphicons-halflings-regular.*" \
               "uplot:css/uPlot.min.css js/uPlot.iife.min.js"; do
    library=${entry%%:*}
    license=$(tr -d '\r' < "$source_dir/web/node_modules/$library/LICENSE")
    printf '\nFiles:'
    for file in ${entry#*:}; do printf ' usr/lib/%s/web/%s' "$package" "$file"; done
    printf '\n'
    printf '%s\n' "$license" | sed -n 's/^Copyright (c) //p' \
      | sed -e '1s/^/Copyright: /' -e '2,$s/^/ /'
    printf 'License: Expat\n'
    printf '%s\n' "$license" | sed -n '/^Permission/,$p' | sed -e 's/^$/./' -e 's/^/ /'
  done
} > "$doc/copyright"
set +f
chmod 0644 "$doc/copyright"
{
  printf '%s (%s) unstable; urgency=medium\n\n' "$package" "$version"
  printf '  * Zuvraview %s for Debian.\n\n' "$version"
  printf ' -- %s  %s\n' "$maintainer" "$(date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9n > "$doc/changelog.gz"
chmod 0644 "$doc/changelog.gz"

# Dependencies: the packages of the shared libraries the programs load, and xdg-utils.
shlibs=$build/deb/shlibs
mkdir -p "$shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$package" "$package" \
  > "$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$lib/zuvraview" "$lib/zuvraview-desktop" \
  "$lib/korzuv" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make-deb.sh: dpkg-shlibdeps found no dependencies" >&2; exit 1; }
rm -rf "$shlibs"

installed_size=$(du -sk --apparent-size "$stage/usr" | cut -f1)
cat > "$stage/DEBIAN/control" <<CONTROL
Package: $package
Version: $version
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends, xdg-utils
Section: utils
Priority: optional
Description: viewer for beehive scale record files
 Zuvraview shows the record files (*.korzuv) of a beehive scale: the device,
 its hives and years of 10-minute measurements per hive (weight, temperature,
 humidity) with the beekeeper's events. It indexes a record once, serves its
 data and a web front end on 127.0.0.1 only, and opens the browser there.
 .
 The package holds the program with its window and tray icon (Qt), which also
 runs headless without a display, the korzuv command-line tool, a menu entry,
 and the record file type, so that file managers open records with Zuvraview.
CONTROL
(cd "$stage" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) \
  > "$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/control" "$stage/DEBIAN/md5sums"

find "$stage" -newermt "@$SOURCE_DATE_EPOCH" -print0 | xargs -0 -r touch -h -d "@$SOURCE_DATE_EPOCH"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$out" > /dev/null
echo "$out"
