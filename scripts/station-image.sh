#!/usr/bin/env bash
# Builds a station's disk image, to be written onto a station's disk or a USB stick (dd): Debian 12
# from the archive apt uses, the package built from this checkout, `rulevion-station setup` run
# inside with the school's class list and password, and GRUB for BIOS and UEFI machines on one
# GPT disk (a BIOS boot partition, an EFI system partition, the root file system). Runs as root;
# needs no loop devices or mounts of its own: each partition is made as a file and put in place.
#
#   bash scripts/station-image.sh --list klass.xlsx [OPTIONS]
#
#   --list FILE                the class list (any format rulevion-jetwriter reads)
#   --password-file FILE       the trainer's password (digits), the first line of FILE
#   --technician-file FILE     root's password, asked by the technician's console
#   --grub-password-file FILE  GRUB's password (user "technician"): the menu entry "Technician
#                              console", editing an entry and GRUB's command line; it must
#                              differ from root's
#   --share SHARE              the school's share with the exercise programs, mounted on drive C:
#                              at boot: //server/share (CIFS) or server:/folder (NFS)
#   --share-user NAME          the share's user (CIFS); without it the share is mounted as a guest
#   --share-password-file FILE the share user's password, the first line of FILE
#   --programs DIR             the school's programs (the folder dat_ulmo and what is beside it)
#                              copied onto drive C:, for a station without a share
#   --out FILE                 the image (default build-image/station.img); FILE.log keeps
#                              mmdebstrap's log, which holds no password
#   --deb FILE                 the package; default: built with cpack in --build-dir
#   --build-dir DIR            the build the package comes from (default build-deb)
#   --cache DIR                downloaded packages, kept between runs (default
#                              $RULEVION_IMAGE_CACHE, else /var/cache/rulevion/image-apt)
#   --extra-package P          one more Debian package, for a test image only (repeatable)
#   --hook-script FILE         run as `sh FILE ROOT` on the finished root, for a test image only
#                              (repeatable)
#
# A password whose file is not given is asked for twice without echo (stdin must be a terminal).
# Passwords never go on a command line, where `ps` would show them, nor into a log.
#
# The station gets its network by DHCP on any wired card (systemd-networkd), has apt's package
# lists for `apt install`, and at its first boot grows its root file system to the end of the
# disk the image was written on.
#
# The technician reaches a root console by pressing Esc during the second GRUB waits at boot, which
# shows its menu, and choosing "Technician console": GRUB asks for its user and password (a student
# can neither choose that entry nor edit an entry or reach GRUB's command line without them), and
# the rescue console asks for root's. In the station's session no key reaches a console, and no
# console offers a login.
set -euo pipefail

# The station as the image has it. setup is told these; what reports on the image afterwards (the
# summary below, the booted test) reads them back from the system setup wrote.
station_user=station
station_folder=/srv/station

die() {
  echo "station-image: $*" >&2
  exit 1
}

# first_line FILE VAR: the first line of FILE (a CR before its end dropped) into VAR.
first_line() {
  local line=
  [ -r "$1" ] && [ ! -d "$1" ] || die "$1 cannot be read"
  IFS= read -r line <"$1" || true
  printf -v "$2" %s "${line%$'\r'}"
}

# ask VAR WHAT OPTION: typed twice without echo.
ask() {
  local first= second=
  [ -t 0 ] || die "$2: give $3 FILE (stdin is no terminal to ask on)"
  IFS= read -r -s -p "$2: " first || true
  echo >&2
  IFS= read -r -s -p "The same again: " second || true
  echo >&2
  [ "$first" = "$second" ] || die "the two passwords typed differ; nothing was built"
  printf -v "$1" %s "$first"
}

# Both the technician's passwords are typed at a console with the US layout, which types no other
# characters.
typeable() {
  local LC_ALL=C
  [[ $1 =~ ^[[:print:]]+$ ]]
}

# stage_list LIST DIR: the class list copied to DIR under a fixed name, which is printed. The
# hooks see only that name: a school's file name ("Список 8А (2024).xlsx") is no shell text.
# The extension stays, as the writer picks the format by it.
stage_list() {
  local name ext=
  name=$(basename -- "$1")
  case $name in *.*) ext=${name##*.} ;; esac
  ext=${ext,,}
  [[ $ext =~ ^[a-z0-9]{1,8}$ ]] ||
    die "the class list $1 has no extension that names its format (.xlsx, .xls, .csv …)"
  (umask 077 && cat -- "$1" >"$2/list.$ext") || die "the class list $1 cannot be read"
  echo "list.$ext"
}

# The mmdebstrap hooks, run as `sh -c HOOK exec ROOT`. Each is fixed text: what differs between
# builds reaches them through the environment (STATION_IMAGE_*), always quoted.
setup_hooks=(
  'mkdir -p "$1/var/cache/apt/archives"'
  'find "$STATION_IMAGE_CACHE" -maxdepth 1 -type f -name "*.deb" -exec cp -p -t "$1/var/cache/apt/archives/" {} +'
)
customize_hooks=(
  'cp -- "$STATION_IMAGE_IN/station.deb" "$1/tmp/station.deb" &&
   chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends /tmp/station.deb &&
   rm -f -- "$1/tmp/station.deb"'
  'find "$1/var/cache/apt/archives" -maxdepth 1 -type f -name "*.deb" -exec cp -p -t "$STATION_IMAGE_CACHE/" {} +'
  # The resolver the network's DHCP names, installed after the downloads: it makes
  # /etc/resolv.conf a link into /run, where nothing answers inside the build.
  'chroot "$1" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends systemd-resolved'
  'chroot "$1" systemctl enable --quiet systemd-networkd systemd-resolved'
  # The trainer's and the share's passwords reach setup in files only root can read, gone when
  # setup ends; the school's programs in a copy whose links stay links, which setup skips.
  'umask 077
   root=$1
   cp -- "$STATION_IMAGE_IN/$STATION_IMAGE_LIST" "$root/tmp/$STATION_IMAGE_LIST" &&
   chmod 644 "$root/tmp/$STATION_IMAGE_LIST" &&
   cp -- "$STATION_IMAGE_IN/trainer-password" "$root/root/trainer-password" || exit 1
   set --
   if [ -n "${STATION_IMAGE_SHARE:-}" ]; then
     set -- "$@" --share "$STATION_IMAGE_SHARE"
     if [ -n "${STATION_IMAGE_SHARE_USER:-}" ]; then
       cp -- "$STATION_IMAGE_IN/share-password" "$root/root/share-password" || exit 1
       set -- "$@" --share-user "$STATION_IMAGE_SHARE_USER" --share-password-file /root/share-password
     fi
   fi
   if [ -n "${STATION_IMAGE_PROGRAMS:-}" ]; then
     mkdir -m 700 "$root/root/station-programs" &&
     cp -R -P -- "$STATION_IMAGE_PROGRAMS/." "$root/root/station-programs/" || exit 1
     set -- "$@" --programs /root/station-programs
   fi
   status=0
   chroot "$root" rulevion-station setup --user "$STATION_IMAGE_USER" --folder "$STATION_IMAGE_FOLDER" \
     --list "/tmp/$STATION_IMAGE_LIST" --password-file /root/trainer-password "$@" || status=$?
   rm -rf -- "$root/tmp/$STATION_IMAGE_LIST" "$root/root/trainer-password" "$root/root/share-password" \
     "$root/root/station-programs"
   exit "$status"'
  'echo station >"$1/etc/hostname"'
  'printf "UUID=%s / ext4 errors=remount-ro 0 1\n" "$STATION_IMAGE_ROOT_UUID" >"$1/etc/fstab"'
  'chroot "$1" chpasswd -e <"$STATION_IMAGE_IN/root-password"'
)
last_hooks=('chroot "$1" apt-get clean')

# No login prompt on any console: logind starts no getty when a console is switched to (which a
# student could do between two X servers, while none holds the keyboard), and getty@/autovt@
# are masked. The technician's console is the rescue target's, which needs neither.
consoles() {
  mkdir -p "$1/etc/systemd/logind.conf.d" "$1/etc/systemd/system"
  printf '%s\n' "# No getty on a station's consoles (station-image.sh)." "[Login]" "NAutoVTs=0" \
    "ReserveVT=0" >"$1/etc/systemd/logind.conf.d/50-rulevion-station.conf"
  ln -sfn /dev/null "$1/etc/systemd/system/getty@.service"
  ln -sfn /dev/null "$1/etc/systemd/system/autovt@.service"
}

# Every wired card by DHCP, its DNS servers through systemd-resolved's stub.
network() {
  mkdir -p "$1/etc/systemd/network"
  printf '%s\n' "# Every wired card by DHCP (station-image.sh)." "[Match]" "Name=en* eth*" "" \
    "[Network]" "DHCP=yes" >"$1/etc/systemd/network/50-rulevion-station.network"
  ln -sfn ../run/systemd/resolve/stub-resolv.conf "$1/etc/resolv.conf"
  rm -f "$1/etc/.resolv.conf.systemd-resolved.bak"  # the build machine's own
}

# The root file system grows to the end of its disk at boot: the image is written onto disks of
# any size. On a disk the partition already fills, growpart says NOCHANGE and nothing changes.
grow_root() {
  cat >"$1/usr/local/sbin/station-grow-root" <<'SCRIPT'
#!/bin/sh
# The root partition and its file system to the end of the disk (station-image.sh).
set -eu
device=$(readlink -f "$(findmnt -n -o SOURCE /)")
name=${device##*/}
partition=$(cat "/sys/class/block/$name/partition")
disk=/dev/$(basename "$(readlink -f "/sys/class/block/$name/..")")
if out=$(growpart "$disk" "$partition" 2>&1); then
  echo "$out"
else
  case $out in NOCHANGE:*) ;; *) echo "$out" >&2; exit 1 ;; esac
fi
# Also after a boot that grew the partition and stopped before the file system.
resize2fs "$device"
SCRIPT
  chmod 755 "$1/usr/local/sbin/station-grow-root"
  mkdir -p "$1/etc/systemd/system/multi-user.target.wants"
  cat >"$1/etc/systemd/system/station-grow-root.service" <<'UNIT'
[Unit]
Description=Grow the root file system to the end of its disk
After=systemd-remount-fs.service

[Service]
Type=oneshot
RemainAfterExit=yes
ExecStart=/usr/local/sbin/station-grow-root

[Install]
WantedBy=multi-user.target
UNIT
  ln -sfn /etc/systemd/system/station-grow-root.service \
    "$1/etc/systemd/system/multi-user.target.wants/station-grow-root.service"
}

main() {
  local list= password_file= technician_file= grub_file= out=build-image/station.img deb=
  local build_dir=build-deb cache=${RULEVION_IMAGE_CACHE:-/var/cache/rulevion/image-apt}
  local extra=() scripts=() share= share_user= share_password_file= programs=
  # Paths given are the caller's; the defaults are the checkout's.
  while [ $# -gt 0 ]; do
    case "$1" in
      --list) list=$(realpath -m -- "$2"); shift 2 ;;
      --password-file) password_file=$2; shift 2 ;;
      --technician-file) technician_file=$2; shift 2 ;;
      --grub-password-file) grub_file=$2; shift 2 ;;
      --password | --technician)
        echo "station-image: $1 would show the password to every user in ps; give it in a file" \
          "($1-file FILE) or type it when asked" >&2
        exit 2 ;;
      --share) share=$2; shift 2 ;;
      --share-user) share_user=$2; shift 2 ;;
      --share-password-file) share_password_file=$2; shift 2 ;;
      --share-password)
        echo "station-image: $1 would show the password to every user in ps; give it in a file" \
          "($1-file FILE) or type it when asked" >&2
        exit 2 ;;
      --programs) programs=$(realpath -- "$2"); shift 2 ;;
      --out) out=$(realpath -m -- "$2"); shift 2 ;;
      --deb) deb=$(realpath -m -- "$2"); shift 2 ;;
      --build-dir) build_dir=$(realpath -m -- "$2"); shift 2 ;;
      --cache) cache=$(realpath -m -- "$2"); shift 2 ;;
      --extra-package) extra+=("$2"); shift 2 ;;
      --hook-script) scripts+=("$(realpath -- "$2")"); shift 2 ;;
      -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
      *) echo "station-image: unknown argument $1 (see --help)" >&2; exit 2 ;;
    esac
  done
  [ -n "$list" ] || { echo "station-image: --list is required (see --help)" >&2; exit 2; }
  [ -r "$list" ] || die "the class list $list cannot be read"
  [ "$(id -u)" -eq 0 ] || die "run as root"
  [ -z "$programs" ] || [ -d "$programs" ] || die "the programs' folder $programs is no folder"
  [ -n "$share" ] || [ -z "$share_user$share_password_file" ] ||
    die "--share-user and --share-password-file need --share"

  local trainer= technician= grub_password=
  if [ -n "$password_file" ]; then first_line "$password_file" trainer
  else ask trainer "The trainer's password (digits)" --password-file; fi
  if [ -n "$technician_file" ]; then first_line "$technician_file" technician
  else ask technician "Root's password, for the technician's console" --technician-file; fi
  if [ -n "$grub_file" ]; then first_line "$grub_file" grub_password
  else ask grub_password "GRUB's password, for the technician's menu entry" --grub-password-file; fi
  local share_password=
  if [ -n "$share_user" ]; then
    if [ -n "$share_password_file" ]; then first_line "$share_password_file" share_password
    else ask share_password "The password of $share_user on the school's server" --share-password-file; fi
  fi
  # Nothing here prints a password back, even a refused one.
  [[ $trainer =~ ^[0-9]+$ ]] || die "the trainer's password is not digits only"
  typeable "$technician" || die "root's password is empty or not ASCII letters, digits and signs"
  typeable "$grub_password" || die "GRUB's password is empty or not ASCII letters, digits and signs"
  [ "$technician" != "$grub_password" ] ||
    die "GRUB's password is root's: one leaked from the boot menu or the disk must not give the other"

  cd "$(dirname "$0")/.."
  bash scripts/setup.sh --image

  local start
  start=$(date +%s)
  if [ -z "$deb" ]; then
    if [ ! -f "$build_dir/CPackConfig.cmake" ]; then
      cmake -S . -B "$build_dir" -G Ninja -DRULEVION_TESTS=OFF
    fi
    cmake --build "$build_dir"
    (cd "$build_dir" && cpack -G DEB >/dev/null)
    deb=$(ls -t "$build_dir"/rulevion-menu_*_amd64.deb | head -1)
  fi
  mkdir -p "$(dirname "$out")" "$cache"
  cache=$(realpath "$cache")
  work=$(mktemp -d "${TMPDIR:-/tmp}/station-image-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  mkdir -m 700 "$work/in"
  cp -- "$deb" "$work/in/station.deb"
  local list_name
  list_name=$(stage_list "$list" "$work/in")

  # The same archive and suites apt uses here.
  local mirror
  mirror=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null ||
    true)
  mirror=${mirror:-http://deb.debian.org/debian}
  if ! curl -fsS --max-time 30 --retry 1 "$mirror/dists/bookworm/Release" -o /dev/null 2>/dev/null &&
    ! wget -q -T 30 -t 2 -O /dev/null "$mirror/dists/bookworm/Release" 2>/dev/null; then
    die "the Debian archive $mirror cannot be reached"
  fi

  # The passwords go to files only root reads, and to their programs through stdin.
  local root_uuid pbkdf2 root_hash
  root_uuid=$(cat /proc/sys/kernel/random/uuid)
  pbkdf2=$(printf '%s\n%s\n' "$grub_password" "$grub_password" | grub-mkpasswd-pbkdf2 |
    awk '/grub.pbkdf2/ { print $NF }')
  [[ $pbkdf2 == grub.pbkdf2.* ]] || die "grub-mkpasswd-pbkdf2 made no hash"
  root_hash=$(printf '%s\n' "$technician" | openssl passwd -6 -stdin)
  (umask 077 && printf '%s\n' "$trainer" >"$work/in/trainer-password" &&
    printf 'root:%s\n' "$root_hash" >"$work/in/root-password" &&
    if [ -n "$share_user" ]; then printf '%s\n' "$share_password" >"$work/in/share-password"; fi)
  unset trainer technician grub_password share_password

  export STATION_IMAGE_IN=$work/in STATION_IMAGE_CACHE=$cache STATION_IMAGE_LIST=$list_name
  export STATION_IMAGE_USER=$station_user STATION_IMAGE_FOLDER=$station_folder
  export STATION_IMAGE_ROOT_UUID=$root_uuid
  export STATION_IMAGE_SHARE=$share STATION_IMAGE_SHARE_USER=$share_user
  export STATION_IMAGE_PROGRAMS=$programs
  local hooks=("${customize_hooks[@]}") i
  for i in "${!scripts[@]}"; do
    export "STATION_IMAGE_SCRIPT_$i=${scripts[$i]}"
    hooks+=("sh -- \"\$STATION_IMAGE_SCRIPT_$i\" \"\$1\"")
  done
  hooks+=("${last_hooks[@]}")

  local packages include
  packages=(systemd-sysv udev linux-image-amd64 initramfs-tools e2fsprogs
    xserver-xorg-core xserver-xorg-input-libinput nodm dbus locales
    iproute2 cifs-utils nfs-common cloud-guest-utils gdisk "${extra[@]}")
  include=$(IFS=,; echo "${packages[*]}")

  # Downloaded packages stay in the cache for the next build; one retry when the archive fails.
  # apt's lists stay in the image, compressed: apt's options are the image's too.
  bootstrap() {
    mmdebstrap --mode=root --variant=minbase --include="$include" \
      --aptopt='Acquire::Retries "1"' \
      --aptopt='Acquire::GzipIndexes "true"' \
      --skip=download/empty --skip=essential/unlink --skip=cleanup/apt/lists \
      "${setup_hooks[@]/#/--setup-hook=}" \
      "${hooks[@]/#/--customize-hook=}" \
      bookworm "$work/root" "$mirror"
  }
  local log=$out.log
  # What setup and its check say is shown; the rest of mmdebstrap's output stays in its log.
  # A hook that fails (setup refusing the list, say) fails the build: no image is made then.
  local built=0
  { bootstrap 2>&1 || echo "$?" >"$work/failed"; } | tee "$log" |
    grep -E '^(rulevion|changed|as it was|passed|PROBLEM|FAILED|  - |The check|Left to do|Students|No student|E:)' ||
    true
  [ -e "$work/failed" ] || built=1
  if [ $built = 0 ] && grep -qE 'Failed to fetch|Could not resolve|Temporary failure' "$log"; then
    echo "station-image: downloading from $mirror failed; trying once more" >&2
    rm -rf "$work/root" "$work/failed"
    if bootstrap >"$log" 2>&1; then built=1; fi
  fi
  if [ $built = 0 ] || [ ! -x "$work/root/usr/bin/rulevion-station" ]; then
    tail -30 "$log" >&2
    die "the root file system could not be made (above: the end of mmdebstrap's log, $log)"
  fi
  consoles "$work/root"
  network "$work/root"
  grow_root "$work/root"

  # GRUB boots the kernel through the links at the root that the kernel's packages keep on the
  # newest kernel (linux-base, do_symlinks), so a kernel update is what boots next.
  local kernel
  [ -L "$work/root/vmlinuz" ] && [ -f "$work/root/vmlinuz" ] && [ -f "$work/root/initrd.img" ] ||
    die "the kernel's links /vmlinuz and /initrd.img are missing"
  kernel=$(basename "$(readlink "$work/root/vmlinuz")")

  # GRUB: the menu hidden, the station's entry for anyone, the console for the technician only.
  mkdir -p "$work/root/boot/grub"
  cp -r /usr/lib/grub/i386-pc /usr/lib/grub/x86_64-efi "$work/root/boot/grub/"
  rm -f "$work/root/boot/grub"/*/*.img "$work/root/boot/grub"/*/*.efi
  cat >"$work/root/boot/grub/grub.cfg" <<EOF
set superusers="technician"
password_pbkdf2 technician $pbkdf2
set default=0
set timeout=1
set timeout_style=hidden
insmod all_video
menuentry "Station" --unrestricted {
    linux /vmlinuz root=UUID=$root_uuid ro quiet
    initrd /initrd.img
}
menuentry "Technician console" {
    linux /vmlinuz root=UUID=$root_uuid ro systemd.unit=rescue.target
    initrd /initrd.img
}
EOF
  chmod 600 "$work/root/boot/grub/grub.cfg"
  cat >"$work/early.cfg" <<EOF
search --no-floppy --fs-uuid --set=root $root_uuid
set prefix=(\$root)/boot/grub
normal
EOF
  local modules="part_gpt ext2 search search_fs_uuid normal linux configfile echo test password_pbkdf2 gzio"
  grub-mkimage -O i386-pc -o "$work/core.img" -c "$work/early.cfg" -p /boot/grub biosdisk $modules
  grub-mkimage -O x86_64-efi -o "$work/BOOTX64.EFI" -c "$work/early.cfg" -p /boot/grub $modules fat

  # The partitions, in 512-byte sectors: BIOS boot at 1 MiB, the ESP after it, then the root.
  local used root_mb
  used=$(du -s --block-size=1M "$work/root" | cut -f1)
  root_mb=$((used + used / 4 + 256))
  mkfs.ext4 -q -F -L station-root -U "$root_uuid" -d "$work/root" "$work/root.img" "${root_mb}M"
  mkfs.fat -F 32 -n STATION-ESP -C "$work/esp.img" $((64 * 1024)) >/dev/null
  mmd -i "$work/esp.img" ::/EFI ::/EFI/BOOT
  mcopy -i "$work/esp.img" "$work/BOOTX64.EFI" ::/EFI/BOOT/BOOTX64.EFI

  local bios_start=2048 esp_start=4096 root_start=$((4096 + 64 * 2048))
  local root_sectors=$((root_mb * 2048))
  local total=$((root_start + root_sectors + 2048))
  rm -f "$out"
  truncate -s $((total * 512)) "$out"
  sgdisk -Z "$out" >/dev/null 2>&1 || true
  sgdisk -n 1:$bios_start:$((esp_start - 1)) -t 1:EF02 -c 1:bios \
    -n 2:$esp_start:$((root_start - 1)) -t 2:EF00 -c 2:esp \
    -n 3:$root_start:$((root_start + root_sectors - 1)) -t 3:8304 -c 3:root "$out" >/dev/null
  dd if="$work/esp.img" of="$out" bs=512 seek=$esp_start conv=notrunc,sparse status=none
  dd if="$work/root.img" of="$out" bs=512 seek=$root_start conv=notrunc,sparse status=none

  # BIOS: the MBR's code jumps to core.img in the BIOS boot partition, whose first sector then
  # reads the rest of it. Only the code part of the MBR is written; the partition table stays.
  local core_sectors=$((($(stat -c %s "$work/core.img") + 511) / 512))
  [ $core_sectors -le 2048 ] || die "core.img is too large"
  dd if=/usr/lib/grub/i386-pc/boot.img of="$out" bs=440 count=1 conv=notrunc status=none
  le() { # value bytes: little-endian bytes as printf escapes
    local v=$1 n=$2 s= i
    for ((i = 0; i < n; i++)); do s+=$(printf '\\x%02x' $((v & 255))); v=$((v >> 8)); done
    printf %s "$s"
  }
  printf "$(le $bios_start 8)" | dd of="$out" bs=1 seek=$((0x5c)) conv=notrunc status=none
  # As grub-bios-setup does for a hard disk: the jump over the boot drive check (at 0x66) becomes
  # two NOPs, so that a BIOS that passes 0x00 or 0x01 for the disk it booted from is corrected to
  # 0x80 and core.img is read from the right disk.
  printf '\x90\x90' | dd of="$out" bs=1 seek=$((0x66)) conv=notrunc status=none
  dd if="$work/core.img" of="$out" bs=512 seek=$bios_start conv=notrunc status=none
  local first=$((bios_start * 512))
  printf "$(le $((bios_start + 1)) 8)$(le $((core_sectors - 1)) 2)" |
    dd of="$out" bs=1 seek=$((first + 0x1f4)) conv=notrunc status=none

  # The station's facts as setup wrote them.
  local user folder drives database
  user=$(sed -n 's/^NODM_USER=//p' "$work/root/etc/default/nodm" | tail -1)
  folder=$(sed -n 's/^folder=//p' "$work/root/etc/rulevion/station.conf" | tail -1)
  drives=$(sed -n 's/^drives=//p' "$work/root/etc/rulevion/station.conf" | tail -1)
  echo "station-image: $out, $(du -h --apparent-size "$out" | cut -f1) ($(du -h "$out" | cut -f1) on disk)," \
    "built in $(($(date +%s) - start)) s"
  echo "  Debian 12 ($mirror), kernel ${kernel#vmlinuz-}, $(chroot "$work/root" dpkg-query -W | wc -l) packages," \
    "rulevion-menu $(chroot "$work/root" dpkg-query -W -f='${Version}' rulevion-menu)"
  echo "  partitions: BIOS boot (GRUB core), EFI system (EFI/BOOT/BOOTX64.EFI), root ext4 ${root_mb} MiB" \
    "($used MiB used, $((root_mb - used)) MiB free; it grows to the disk it is written on at first boot)"
  echo "  network by DHCP on any wired card; apt's package lists of $(date -r "$work/root/var/lib/apt/lists" +%F)" \
    "($(find "$work/root/var/lib/apt/lists" -maxdepth 1 -name '*_Packages*' | wc -l) lists)"
  if [ -n "$share" ]; then
    echo "  drive C: is the school's share $share (/etc/fstab)"
  fi
  database=$(cd "$work/root" && find ".$drives/c" -name '*.mdb' -print -quit | cut -c2-)
  echo "  the station: user $user, folder $folder, students database $database" \
    "(drive C: is $drives/c), autologin by nodm"
  echo "  the technician's console: Esc at boot, \"Technician console\" (GRUB user technician, GRUB's password), then root's password"
}

# Sourced (by the hooks' test), it only defines the functions and hooks above.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then main "$@"; fi
