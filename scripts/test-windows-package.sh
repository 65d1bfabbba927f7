#!/usr/bin/env bash
# Tests the Windows distribution under Wine as a person would use it, in a Wine prefix of its
# own on a private X display, which are both removed again at the end:
#
#  - the installer: it carries the program's icon and states the version 1.00; its licence
#    page shows the project's licence; a silent install puts the program file, the licence and
#    the uninstaller into Program Files\fine-color, a Start-menu shortcut that carries the
#    program's icon, and the "Apps & features" entry, all for every user of the machine; the
#    end-to-end test passes against the installed program;
#  - a second silent install over the first leaves exactly one installation, which works;
#  - while the installed program runs, a silent install and a silent uninstall, in place and
#    with the entry's command, stop with nothing changed: the files, the shortcuts and the
#    entry stay, and the program file is the same file, unchanged; the installer and the
#    uninstaller in place exit with a code that is not 0;
#  - the uninstall command of the entry, run silently, removes all of it again;
#  - a script that runs the uninstaller with _?= in place, as the README shows, waits for the
#    uninstall to end and then removes the uninstaller and its folder, which leaves nothing;
#  - the archive: unpacked into an empty folder it holds the program file and the licence, and
#    the program started there shows its window and, after a click, its result; unpacked into a
#    folder whose path holds spaces and letters beyond ASCII, it works just as well.
#
# It builds the two files with scripts/package-windows.sh first. FINE_COLOR_LINUX_BUILD names
# the Linux build whose end-to-end test program drives the Windows program; without it, the
# test program is built in build/release first (scripts/linux-build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

source scripts/linux-build.sh
e2e=$FINE_COLOR_LINUX_BUILD/forms/win32/tests/host/fine-color-wine-e2e-test
if [ ! -x "$e2e" ]; then
  echo "test-windows-package: no end-to-end test program at $e2e; make it with" \
    "'cmake --build $FINE_COLOR_LINUX_BUILD --target fine-color-wine-e2e-test'" >&2
  exit 1
fi

packages=$(bash scripts/package-windows.sh)
installer=$(tail -n 2 <<<"$packages" | head -n 1)
archive=$(tail -n 1 <<<"$packages")
probe=$PWD/build/windows/forms/win32/tests/program/fine-color-package-probe.exe
echo "test-windows-package: $(basename "$installer") $(stat -c %s "$installer") bytes," \
  "$(basename "$archive") $(stat -c %s "$archive") bytes"

source scripts/wine-prefix.sh
source scripts/x-display.sh
trap x_display_stop EXIT
x_display_start
wine_prefix_start "$DISPLAY"

fail() {
  echo "test-windows-package: $*" >&2
  exit 1
}

# What the installer should leave, as Windows names it and as the prefix holds it.
drive_c=$WINEPREFIX/drive_c
program_dir=$drive_c/Program\ Files/fine-color
program_dir_w='C:\Program Files\fine-color'
menu_dir=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs/fine-color
menu_dir_w='C:\ProgramData\Microsoft\Windows\Start Menu\Programs\fine-color'
uninstall_keys='Software\Microsoft\Windows\CurrentVersion\Uninstall'
entry="HKLM\\$uninstall_keys\\fine-color"
vendor=$(sed -n 's/^set(FINE_COLOR_VENDOR "\(.*\)")$/\1/p' CMakeLists.txt)
[ -n "$vendor" ] || fail "no FINE_COLOR_VENDOR in CMakeLists.txt"

# Whether FILE is the licence as Windows' editors expect it: LICENSE with CR LF line ends.
is_licence() {
  cmp -s <(sed 's/$/\r/' LICENSE) "$1"
}

# The files of a folder, one a line, sorted; nothing when the folder is missing.
files_of() {
  if [ -d "$1" ]; then (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort); fi
}

expect_files() {
  local folder=$1 expected=$2 found
  found=$(files_of "$folder")
  [ "$found" = "$expected" ] || fail "$folder holds"$'\n'"$found"$'\n'"instead of"$'\n'"$expected"
}

# A value of a registry key, as wine reg query prints it; fails when the key or value is missing.
reg_value() {
  local key=$1 name=$2 out
  out=$(wine reg query "$key" /v "$name" 2>/dev/null | tr -d '\r') || return 1
  sed -n "s/^    $name    REG_[A-Z_]*    //p" <<<"$out"
}

expect_value() {
  local key=$1 name=$2 expected=$3 found
  found=$(reg_value "$key" "$name") || fail "$key has no value $name"
  [ "$found" = "$expected" ] || fail "$key's $name is '$found', not '$expected'"
}

# How many entries of "Apps & features" are fine-color's, in one part of the registry.
entries_in() {
  { wine reg query "$1" /s 2>/dev/null || true; } | tr -d '\r' |
    grep -c '^    DisplayName    REG_SZ    fine-color$' || true
}

# Runs a command line under Wine and waits until it and everything that it started have ended.
run_and_wait() {
  wine "$probe" run "$1" || fail "'$1' failed ($?)"
}

# The end-to-end test program against the program file PATH (a Windows path), started with the
# folder of the program file as its working folder, as the shell of Windows starts it. With
# test functions named after it, only those run.
end_to_end() {
  local path=$1 folder
  shift
  folder=$(winepath -u "${path%\\*}")
  (cd "$folder" && FINE_COLOR_BINARY=$path "$e2e" "$@") ||
    fail "the end-to-end test of $path failed"
}
# The window appears at its place with its title, and a click gives the result.
window_and_click=(opensAtItsPlaceWithItsTitle clickShowsTheResultAndSurvivesMinimising)

# Everything that one installation consists of, and nothing more: the three files, the two
# shortcuts, one entry for all users, and nothing in the 32-bit or per-user places.
expect_installed() {
  expect_files "$program_dir" $'LICENSE.txt\nUninstall.exe\nfine-color.exe'
  cmp -s build/windows/app/fine-color.exe "$program_dir/fine-color.exe" ||
    fail "the installed fine-color.exe is not the one that was built"
  is_licence "$program_dir/LICENSE.txt" || fail "the installed LICENSE.txt is not LICENSE"
  [ ! -e "$drive_c/Program Files (x86)/fine-color" ] || fail "something went to Program Files (x86)"

  expect_files "$menu_dir" $'Uninstall.lnk\nfine-color.lnk'
  local shortcut
  shortcut=$(wine "$probe" shortcut "$menu_dir_w\\fine-color.lnk" | tr -d '\r') ||
    fail "the shortcut cannot be read"
  [ "$shortcut" = "target=$program_dir_w\\fine-color.exe
arguments=
directory=$program_dir_w
icon=$program_dir_w\\fine-color.exe,0
show=1
description=find the red region of a picture" ] || fail "the shortcut reads"$'\n'"$shortcut"
  for user_menu in "$drive_c"/users/*/AppData/Roaming/Microsoft/Windows/Start\ Menu/Programs; do
    [ -z "$(files_of "$user_menu" | grep -i fine-color)" ] || fail "a shortcut went to $user_menu"
  done

  expect_value "$entry" DisplayName fine-color
  expect_value "$entry" DisplayVersion 1.00
  expect_value "$entry" Publisher "$vendor"
  expect_value "$entry" DisplayIcon "$program_dir_w\\fine-color.exe"
  expect_value "$entry" UninstallString "\"$program_dir_w\\Uninstall.exe\""
  # The project has no homepage, so the entry links to none.
  local link
  for link in URLInfoAbout URLUpdateInfo HelpLink; do
    ! reg_value "$entry" "$link" >/dev/null ||
      fail "the entry links to '$(reg_value "$entry" "$link")'"
  done
  [ "$(entries_in "HKLM\\$uninstall_keys")" = 1 ] || fail "not exactly one entry for all users"
  [ "$(entries_in "HKCU\\$uninstall_keys")" = 0 ] || fail "an entry for the current user"
  [ "$(entries_in "HKLM\\Software\\Wow6432Node\\${uninstall_keys#Software\\}")" = 0 ] ||
    fail "an entry in the 32-bit registry"
}

expect_removed() {
  [ ! -e "$program_dir" ] || fail "the uninstall leaves"$'\n'"$(files_of "$program_dir")"
  [ ! -e "$menu_dir" ] || fail "the uninstall leaves the shortcuts"$'\n'"$(files_of "$menu_dir")"
  ! wine reg query "$entry" >/dev/null 2>&1 || fail "the uninstall leaves $entry"
  ! wine reg query "HKLM\\Software\\$vendor" >/dev/null 2>&1 ||
    fail "the uninstall leaves HKLM\\Software\\$vendor"
  [ "$(entries_in "HKLM\\$uninstall_keys")" = 0 ] || fail "the uninstall leaves an entry"
}

echo "== the installer file: the program's icon and a version resource stating 1.00"
cmake -DWRESTOOL="$(command -v wrestool)" -DPROGRAM="$installer" \
  -DICON=build/windows/assets/fine-color.ico -DVERSION=1.00 \
  -DWORK=build/windows/package-tests/installer-resources \
  -P forms/win32/tests/program/check_resources.cmake >/dev/null || fail "the installer's resources are wrong"

# The installer, as a person downloads and runs it.
downloads=$drive_c/users/Public/Downloads
mkdir -p "$downloads"
cp "$installer" "$downloads/"
installer_w="C:\\users\\Public\\Downloads\\$(basename "$installer")"

echo "== the licence page"
shown=$(wine "$probe" licence "$installer_w") || fail "the licence page cannot be read"
[ "$(tr -d '\r' <<<"$shown")" = "$(cat LICENSE)" ] ||
  fail "the licence page shows"$'\n'"$shown"
[ ! -e "$program_dir" ] || fail "the installer installed before its licence was accepted"

echo "== a silent install"
run_and_wait "\"$installer_w\" /S"
expect_installed
end_to_end "$program_dir_w\\fine-color.exe"

echo "== a second silent install over the first"
run_and_wait "\"$installer_w\" /S"
expect_installed
end_to_end "$program_dir_w\\fine-color.exe" "${window_and_click[@]}"

echo "== a silent install and a silent uninstall while the program runs"
# The installed program, started as the shell starts it, runs until it is closed below; it is
# running once its window, whose first title is Form1, is there.
(cd "$program_dir" && exec wine "$program_dir_w\\fine-color.exe") >/dev/null 2>&1 &
running=$!
for _ in $(seq 100); do
  xdotool search --name '^Form1$' >/dev/null 2>&1 && break
  sleep 0.2
done
xdotool search --name '^Form1$' >/dev/null 2>&1 || fail "the installed program shows no window"
program_file=$(stat -c '%i %s %Y' "$program_dir/fine-color.exe")
# Runs a command line as run_and_wait does, and fails if it exits with 0.
run_expecting_refusal() {
  local status=0
  wine "$probe" run "$1" || status=$?
  [ "$status" != 0 ] || fail "'$1' reports success while the program runs"
  [ "$status" != 3 ] || fail "'$1' crashed or did not end"
  echo "'$1' refuses with exit code $status"
}
expect_untouched() {
  expect_installed
  [ "$(stat -c '%i %s %Y' "$program_dir/fine-color.exe")" = "$program_file" ] ||
    fail "$1 changed the program file while the program ran"
}
run_expecting_refusal "\"$installer_w\" /S"
expect_untouched "the installer"
run_expecting_refusal "\"$program_dir_w\\Uninstall.exe\" /S _?=$program_dir_w"
expect_untouched "the uninstaller in place"
# The entry's command starts a copy of the uninstaller and ends at once, with 0: it cannot pass
# on the copy's exit code, but the copy changes nothing either.
uninstall=$(reg_value "$entry" UninstallString)
run_and_wait "$uninstall /S"
expect_untouched "the entry's uninstall command"
# The program is closed as a person closes it, and has ended once Wine's start of it has.
wmctrl -F -c Form1 || fail "the running program cannot be closed"
wait "$running" || fail "the running program ended with $?"

echo "== a silent uninstall with the entry's command"
uninstall=$(reg_value "$entry" UninstallString)
run_and_wait "$uninstall /S"
expect_removed

echo "== a silent uninstall that a script waits for, with _?="
run_and_wait "\"$installer_w\" /S"
expect_installed
# The commands that the README gives. The uninstaller runs in place, so start /wait returns
# only when it has ended; it cannot remove itself, so the script does, and then its folder.
script=$drive_c/users/Public/uninstall.cmd
sed 's/$/\r/' >"$script" <<EOF
start "" /wait "$program_dir_w\\Uninstall.exe" /S _?=$program_dir_w
del "$program_dir_w\\Uninstall.exe"
rmdir "$program_dir_w"
EOF
wine cmd /c 'C:\users\Public\uninstall.cmd' >/dev/null 2>&1 || fail "the uninstall script failed"
expect_removed

echo "== the archive, unpacked into an empty folder"
portable=$drive_c/fine-color
mkdir "$portable"
unzip -q "$archive" -d "$portable"
expect_files "$portable" $'LICENSE.txt\nfine-color.exe'
cmp -s build/windows/app/fine-color.exe "$portable/fine-color.exe" ||
  fail "the archive's fine-color.exe is not the one that was built"
is_licence "$portable/LICENSE.txt" || fail "the archive's LICENSE.txt is not LICENSE"
end_to_end 'C:\fine-color\fine-color.exe' "${window_and_click[@]}"

echo "== the archive, unpacked into a folder with spaces and letters beyond ASCII in its path"
odd_w='C:\Zwei Wörter\Ελληνικά και 中文 ñ'
odd=$(winepath -u "$odd_w")
mkdir -p "$odd"
unzip -q "$archive" -d "$odd"
end_to_end "$odd_w\\fine-color.exe" "${window_and_click[@]}"

echo "test-windows-package: passed"
