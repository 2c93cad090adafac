#!/usr/bin/env bash
# The Debian package, installed into a fresh root (dpkg -x): it holds exactly
# the installation; vornalt-cli runs from it and does a job; every library of
# both programs is found; the desktop entry is valid; the man page and the
# completion follow the installed program's --help; the dependencies name Qt 6;
# lintian reports no error.
# Usage: deb_test.sh PACKAGE.deb
source "$(dirname "$0")/../cmake/script_test_support.sh"
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
root=$scratch/root

version=$(dpkg-deb -f "$deb" Version)
package=$(dpkg-deb -f "$deb" Package)
icons=""
for size in 16 32 48 64 128 256; do
  icons+="./usr/share/icons/hicolor/${size}x$size/apps/vornalt.png"$'\n'
done
expected=$(sort <<EOF_FILES
./usr/bin/vornalt
./usr/bin/vornalt-cli
./usr/share/applications/vornalt.desktop
./usr/share/bash-completion/completions/vornalt-cli
./usr/share/doc/$package/changelog.gz
./usr/share/doc/$package/copyright
${icons%$'\n'}
./usr/share/man/man1/vornalt-cli.1.gz
./usr/share/man/man1/vornalt.1.gz
EOF_FILES
)
listed=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
[ "$listed" == "$expected" ] || fail "the package holds:"$'\n'"$(diff <(echo "$expected") <(echo "$listed"))"

dpkg -x "$deb" "$root"
cli=$root/usr/bin/vornalt-cli
[ "$("$cli" --version)" == "vornalt-cli $version" ] || fail "vornalt-cli --version: $("$cli" --version)"
mkdir "$root/job"
printf 'hello world, hello\n' >"$root/job/a.txt"
[ "$("$cli" hello bye "$root/job")" == $'1 files found.\n2 replacements in 1 files.' ] ||
  fail "the installed vornalt-cli did not do the job"
[ "$(cat "$root/job/a.txt")" == "bye world, bye" ] || fail "the job wrote: $(cat "$root/job/a.txt")"

for program in vornalt vornalt-cli; do
  ! ldd "$root/usr/bin/$program" | grep -q 'not found' || fail "$program misses a library"
  ! ldd "$root/usr/bin/$program" | grep -q 'libasan\|libubsan' || fail "$program is a sanitizer build"
done
depends=$(dpkg-deb -f "$deb" Depends)
for needed in libc6 libstdc++6 libqt6core6 libqt6widgets6 qt6-qpa-plugins; do
  grep -qE "(^|, )${needed//+/\\+}( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

desktop-file-validate "$root/usr/share/applications/vornalt.desktop" || fail "invalid desktop entry"
bash "$here/man_test.sh" "$root/usr/share/man/man1/vornalt-cli.1.gz" "$cli"
bash "$here/completion_test.sh" "$root/usr/share/bash-completion/completions/vornalt-cli" "$cli"

# lintian speaks of what it finds, one tag a line, E: for errors.
lintian --allow-root --fail-on error "$deb" >"$root/lintian.txt" 2>&1 ||
  fail "lintian reports errors:"$'\n'"$(cat "$root/lintian.txt")"
sed 's/^/lintian: /' "$root/lintian.txt"
echo "deb: $(wc -l <<<"$listed") files, $(stat -c %s "$deb") bytes"
