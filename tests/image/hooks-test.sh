#!/usr/bin/env bash
# The image script's mmdebstrap hooks given class lists named as schools name them, and worse:
# each hook is run as mmdebstrap runs it (sh -c HOOK exec ROOT) on a plain folder, with a chroot
# that only notes what it was asked to run and what it found. No root, no network, no image.
#
#   bash tests/image/hooks-test.sh
set -euo pipefail
script=$(realpath "$(dirname "$0")/../../scripts/station-image.sh")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

mkdir "$tmp/bin"
cat >"$tmp/bin/chroot" <<'EOF'
#!/bin/sh
# chroot ROOT COMMAND…: for setup, the arguments one a line, and the list and password file as
# they are at its paths while it runs; for chpasswd, what it reads.
root=$1
shift
case "$1 $2" in
  "rulevion-station setup")
    printf '%s\n' "$@" >"$root/noted-setup"
    list= password= share_password= programs=
    while [ $# -gt 0 ]; do
      case "$1" in
        --list) list=$2 ;;
        --password-file) password=$2 ;;
        --share-password-file) share_password=$2 ;;
        --programs) programs=$2 ;;
      esac
      shift
    done
    cp "$root$list" "$root/noted-list"
    stat -c %a "$root$password" >"$root/noted-mode"
    cat "$root$password" >"$root/noted-password"
    if [ -n "$share_password" ]; then
      stat -c %a "$root$share_password" >"$root/noted-share-mode"
      cat "$root$share_password" >"$root/noted-share-password"
    fi
    if [ -n "$programs" ]; then
      (cd "$root$programs" && find . -printf '%p %y\n' | sort) >"$root/noted-programs"
    fi ;;
  "chpasswd -e") cat >"$root/noted-chpasswd" ;;
  *) printf '%s\n' "$*" >>"$root/noted-other" ;;
esac
EOF
chmod 755 "$tmp/bin/chroot"

failures=0
fail() {
  echo "FAIL [$name]: $*" >&2
  failures=$((failures + 1))
}

# One build's hooks, for a list named $1 (and with $2 = share, the school's share and programs
# too); 0 when every hook ran and each check held.
build() {
  name=$1
  local with_share=${2:-}
  local case_dir="$tmp/case" root="$tmp/case/root"
  rm -rf "$case_dir"
  mkdir -p "$case_dir/school" "$case_dir/in" "$case_dir/cache" "$case_dir/cwd" \
    "$root/tmp" "$root/root" "$root/etc" "$root/var/cache/apt/archives"
  printf 'Фамилия;Имя\nИванов;Пётр\n' >"$case_dir/school/$name"
  echo deb >"$case_dir/in/station.deb"
  echo 4321 >"$case_dir/in/trainer-password"
  echo 'root:$6$salt$hash' >"$case_dir/in/root-password"
  # The school's programs with a link out of them, which must reach setup as a link.
  mkdir -p "$case_dir/school/programs/dat_ulmo"
  echo MZ >"$case_dir/school/programs/dat_ulmo/vdm.exe"
  ln -s /etc/shadow "$case_dir/school/programs/dat_ulmo/shadow"
  echo 'pass; word $(x)' >"$case_dir/in/share-password"
  (
    # shellcheck source=../../scripts/station-image.sh
    source "$script"
    export STATION_IMAGE_IN=$case_dir/in STATION_IMAGE_CACHE=$case_dir/cache
    export STATION_IMAGE_USER=$station_user STATION_IMAGE_FOLDER=$station_folder
    export STATION_IMAGE_ROOT_UUID=0f4b7e6c-2f0e-4a43-9c1e-3b8a9f0d1e2a
    STATION_IMAGE_LIST=$(stage_list "$case_dir/school/$name" "$case_dir/in")
    export STATION_IMAGE_LIST
    export STATION_IMAGE_SHARE= STATION_IMAGE_SHARE_USER= STATION_IMAGE_PROGRAMS=
    if [ -n "$with_share" ]; then
      export STATION_IMAGE_SHARE='//server/школа $(id)' STATION_IMAGE_SHARE_USER='SCHOOL\учитель'
      export STATION_IMAGE_PROGRAMS=$case_dir/school/programs
    fi
    export PATH="$tmp/bin:$PATH"
    cd "$case_dir/cwd"
    for hook in "${setup_hooks[@]}" "${customize_hooks[@]}" "${last_hooks[@]}"; do
      sh -c "$hook" exec "$root" || { echo "hook failed: $hook" >&2; exit 1; }
    done
    set -- rulevion-station setup --user "$station_user" --folder "$station_folder" \
      --list "/tmp/$STATION_IMAGE_LIST" --password-file /root/trainer-password
    if [ -n "$with_share" ]; then
      set -- "$@" --share "$STATION_IMAGE_SHARE" --share-user "$STATION_IMAGE_SHARE_USER" \
        --share-password-file /root/share-password --programs /root/station-programs
    fi
    printf '%s\n' "$@" >"$case_dir/expected"
  ) >"$case_dir/out" 2>"$case_dir/err" || { fail "$(cat "$case_dir/err")"; return; }
  [ ! -s "$case_dir/err" ] || fail "the hooks wrote to stderr: $(cat "$case_dir/err")"
  [ ! -s "$case_dir/out" ] || fail "the hooks wrote to stdout: $(cat "$case_dir/out")"
  diff -u "$case_dir/expected" "$root/noted-setup" >&2 || fail "setup was run otherwise"
  cmp -s "$case_dir/school/$name" "$root/noted-list" || fail "setup did not see the list"
  [ "$(cat "$root/noted-mode")" = 600 ] || fail "the password file had mode $(cat "$root/noted-mode")"
  [ "$(cat "$root/noted-password")" = 4321 ] || fail "setup did not see the password"
  [ "$(cat "$root/noted-chpasswd")" = 'root:$6$salt$hash' ] || fail "chpasswd did not read root's hash"
  if [ -n "$with_share" ]; then
    [ "$(cat "$root/noted-share-mode")" = 600 ] ||
      fail "the share's password file had mode $(cat "$root/noted-share-mode")"
    [ "$(cat "$root/noted-share-password")" = 'pass; word $(x)' ] ||
      fail "setup did not see the share's password"
    [ "$(cat "$root/noted-programs")" = "$(printf '%s\n' '. d' './dat_ulmo d' './dat_ulmo/shadow l' \
      './dat_ulmo/vdm.exe f')" ] || fail "setup saw the programs as $(cat "$root/noted-programs")"
  fi
  local left
  left=$(find "$root/tmp" "$root/root" -mindepth 1)
  [ -z "$left" ] || fail "left behind: $left"
  [ -z "$(ls -A "$case_dir/cwd")" ] || fail "a file appeared: $(ls -A "$case_dir/cwd")"
  grep -qx 'env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends /tmp/station.deb' \
    "$root/noted-other" || fail "the package was not installed from its fixed name"
  [ "$(cat "$root/etc/fstab")" = "UUID=0f4b7e6c-2f0e-4a43-9c1e-3b8a9f0d1e2a / ext4 errors=remount-ro 0 1" ] ||
    fail "fstab holds $(cat "$root/etc/fstab")"
}

for list in 'Список 8А (2024).xlsx' 'Список 8А.xlsx' '8A$(id -un >&2).csv' \
  "Класс \"7Б\"; \`touch made-by-name\` 'x'.CSV" '-n.xls'; do
  build "$list"
done
build 'Список 8А.csv' share

# A list whose name says no format is refused before anything runs.
name='klass'
printf 'x\n' >"$tmp/klass"
if (source "$script" && stage_list "$tmp/klass" "$tmp") 2>"$tmp/err"; then
  fail "a list without an extension was taken"
elif ! grep -q 'no extension' "$tmp/err"; then
  fail "the refusal says: $(cat "$tmp/err")"
fi

# The network and the growing root, written into a bare root: twice gives the same files.
name='network and growing root'
mkdir -p "$tmp/bare/usr/local/sbin" "$tmp/bare/etc"
for run in 1 2; do
  (source "$script" && network "$tmp/bare" && grow_root "$tmp/bare") 2>"$tmp/err" ||
    fail "run $run: $(cat "$tmp/err")"
  (cd "$tmp/bare" && find . -printf '%p %l %m\n' | sort && cat etc/systemd/network/*.network) \
    >"$tmp/bare-$run"
done
cmp -s "$tmp/bare-1" "$tmp/bare-2" || fail "a second run changed the files"
grep -qx 'Name=en\* eth\*' "$tmp/bare/etc/systemd/network/50-rulevion-station.network" &&
  grep -qx 'DHCP=yes' "$tmp/bare/etc/systemd/network/50-rulevion-station.network" ||
  fail "no DHCP on the wired cards"
[ "$(readlink "$tmp/bare/etc/systemd/system/multi-user.target.wants/station-grow-root.service")" = \
  /etc/systemd/system/station-grow-root.service ] || fail "the grow unit is not enabled"
sh -n "$tmp/bare/usr/local/sbin/station-grow-root" || fail "the grow script is no shell script"

if [ $failures -ne 0 ]; then
  echo "hooks-test: $failures failures" >&2
  exit 1
fi
echo "hooks-test: every list name reached setup as one argument under a fixed name"
