#!/usr/bin/env bash
# The booted station: builds the test image (the station's image with a guest agent, the one
# channel the test reads results through) and boots it in QEMU, from BIOS and from UEFI, driving
# it from the screen and the keyboard (boot-test.py). As root, on a machine with the archive in
# reach; the downloaded packages stay in $RULEVION_IMAGE_CACHE (default /var/cache/rulevion/image-apt)
# for the next run on this machine, whichever checkout it comes from. While the image is built,
# no password of the build may show in `ps` or in the build's output and logs.
#
#   bash tests/image/run.sh [BUILD_DIR]    BUILD_DIR: where the package is made (default build-deb)
#
# Screenshots of a failing step stay in build-image/test-<firmware>/.
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build-deb}
out=build-image/test-station.img
mkdir -p build-image
secrets=$(mktemp -d)
trap 'rm -rf "$secrets"' EXIT
# Root's and GRUB's passwords differ on every run; the test types GRUB's (letters and digits).
random() { tr -dc a-z0-9 </dev/urandom | head -c 12 || true; }
(umask 077 &&
  echo 1234 >"$secrets/trainer" &&
  echo "root$(random)" >"$secrets/root" &&
  echo "grub$(random)" >"$secrets/grub")

# The class list under a name as schools give them, which no hook may take for shell text.
list="$secrets/Список 8А (2024).csv"
cp res/demo/students.csv "$list"

start=$(date +%s)
(bash scripts/station-image.sh --list "$list" --password-file "$secrets/trainer" \
  --technician-file "$secrets/root" --grub-password-file "$secrets/grub" \
  --build-dir "$build_dir" --out "$out" \
  --extra-package qemu-guest-agent --extra-package kbd \
  --hook-script tests/image/customize.sh 2>&1 | tee build-image/test-build.log) &
build=$!
# What every user could read while it ran: the command lines of the build's processes (not the
# machine's others), sampled until the build ends.
while kill -0 $build 2>/dev/null; do
  ps -eo pid=,ppid=,args= | awk -v build=$build '
    { parent[$1] = $2; line[$1] = $0 }
    END { for (p in line) { q = p; while (q in parent && q != build && q > 1) q = parent[q]
                            if (q == build) print line[p] } }' >>"$secrets/ps" || true
  sleep 0.2
done
built_ok=true
wait $build || built_ok=false
built=$(date +%s)

status=0
leaks=$( (
  cat "$secrets/ps"
  cat build-image/test-build.log "$out.log"
) | grep -n -F -e "$(cat "$secrets/root")" -e "$(cat "$secrets/grub")" -e '--password 1234' \
  -e '--password=1234' || true)
if [ -n "$leaks" ]; then
  echo "FAIL: a password of the build showed in ps or a log:" >&2
  echo "$leaks" | head -5 >&2
  status=1
fi
$built_ok || { echo "FAIL: the test image was not built" >&2; exit 1; }

# Every step from BIOS; from UEFI the boot and a sign-in, which is all that differs.
for run in "bios all" "uefi boot"; do
  set -- $run
  rm -rf "build-image/test-$1"
  /usr/bin/python3 tests/image/boot-test.py "$out" "build-image/test-$1" --firmware "$1" \
    --steps "$2" --grub-password-file "$secrets/grub" || status=1
done
echo "image test: built in $((built - start)) s, booted and driven in $(($(date +%s) - built)) s"
exit $status
