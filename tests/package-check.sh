#!/usr/bin/env bash
# umo as someone else's project meets it, in three ways:
#   package-check.sh find-package     BUILD_DIR SOURCE_DIR WORK_DIR
#   package-check.sh pkg-config       BUILD_DIR SOURCE_DIR WORK_DIR
#   package-check.sh add-subdirectory BUILD_DIR SOURCE_DIR WORK_DIR
#   package-check.sh shared           BUILD_DIR SOURCE_DIR WORK_DIR
#   package-check.sh minimal          BUILD_DIR SOURCE_DIR WORK_DIR
# The first two install BUILD_DIR into a prefix under WORK_DIR and build against it, with
# find_package(umo) or with pkg-config alone; the third takes SOURCE_DIR in with
# add_subdirectory and checks that none of umo's own flags reach the project; the fourth
# builds SOURCE_DIR afresh with shared libraries, installs it and uses it with find_package; the
# fifth builds it without SDL2, libpng and giflib, for machines that have none of them. Each builds the
# forty-operation program, a program with units of its own, a program that writes console text
# and an example, and runs them headless, the last two against their stored screens.
# (Output is taken whole before it is searched: with pipefail, a grep -q that stops reading
# early would fail the command that is still writing.)
set -Eeuo pipefail
how=$1 build=$2 source=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
# A failure names its line and shows the end of every log written so far.
trap 'echo "package-check.sh $how: failed at line $LINENO: $BASH_COMMAND"
      for log in "$work"/*.log "$work"/*.err; do [[ -f $log ]] && { echo "== $log"; tail -n 15 "$log"; }; done' ERR
prefix=$work/prefix
user=$source/tests/package
example=bounce

install_umo() {
  cmake --install "$build" --prefix "$prefix" >"$work/install.log"
}

run_programs() {  # FORTY OWN_UNIT EXAMPLE SCORE
  env -u UMO_KEYS UMO_DISPLAY=headless "$1"
  env -u UMO_KEYS UMO_DISPLAY=headless "$2"
  bash "$source/tests/run-example.sh" "$3" "$source/examples/expected/$example.screen" \
    "$work/screens"
  bash "$source/tests/run-example.sh" "$4" "$user/score.screen" "$work/screens"
}

# Every link between the installed documents leads to an installed file.
check_documents() {
  python3 - "$prefix" <<'PY'
import glob, os, re, sys
readme = glob.glob(os.path.join(sys.argv[1], "share/doc/*/README.md"))
assert readme, "no README.md installed"
folder = os.path.dirname(readme[0])
for doc in ("umo-script.md", "reference.md"):
    assert os.path.isfile(os.path.join(folder, doc)), f"{doc} not installed beside README.md"
for path in glob.glob(os.path.join(folder, "*.md")):
    text = open(path, encoding="utf-8").read()
    for target in re.findall(r'\]\(([^)#\s]+)[^)]*\)|src="([^"]+)"', text):
        target = target[0] or target[1]
        if "://" in target:
            continue
        assert os.path.exists(os.path.join(folder, target)), \
            f"{os.path.basename(path)} links to {target}, which is not installed"
print(f"the installed documents' links all lead to installed files ({folder})")
PY
}

case $how in
  find-package)
    install_umo
    check_documents
    cmake -S "$user" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DUMO_EXAMPLE="$source/examples/$example.cpp" >"$work/configure.log"
    cmake --build "$work/build" >"$work/build.log"
    run_programs "$work/build/forty" "$work/build/own_unit" "$work/build/example" "$work/build/score"
    ;;
  pkg-config)
    install_umo
    pc=$(find "$prefix" -name umo.pc)
    export PKG_CONFIG_PATH=$(dirname "$pc")
    echo "pkg-config --modversion umo: $(pkg-config --modversion umo)"
    read -r -a flags <<<"$(pkg-config --cflags --libs umo)"
    for program in forty own_unit score; do
      c++ -std=c++20 "$user/$program.cpp" "${flags[@]}" -o "$work/$program"
    done
    c++ -std=c++20 "$source/examples/$example.cpp" "${flags[@]}" -o "$work/example"
    run_programs "$work/forty" "$work/own_unit" "$work/example" "$work/score"
    ;;
  add-subdirectory)
    cmake -S "$user" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DUMO_SOURCE_DIR="$source" \
      -DUMO_EXAMPLE="$source/examples/$example.cpp" >"$work/configure.log"
    cmake --build "$work/build" >"$work/build.log"
    # The project's own files get umo's public headers and C++20, and nothing else of umo's:
    # no warning flags, no sanitizers, and no way to reach the internal headers.
    python3 - "$work/build/compile_commands.json" "$source" <<'PY'
import json, os, sys
commands, source = json.load(open(sys.argv[1])), os.path.realpath(sys.argv[2])
own = [c for c in commands if os.path.basename(c["file"]) in ("forty.cpp", "own_unit.cpp")]
assert len(own) == 2, f"compile commands of the project's own files: {len(own)}"
for c in own:
    words = c["command"].split()
    leaked = [w for w in words if w.startswith(("-W", "-fsanitize"))]
    assert not leaked, f"{c['file']}: umo's flags reached the project: {leaked}"
    roots = {os.path.realpath(w[2:]) for w in words if w.startswith("-I")}
    assert source not in roots, f"{c['file']}: umo's source root is an include directory"
    assert os.path.join(source, "include") in roots, f"{c['file']}: no <umo/...> include root"
    assert any(w.startswith("-std=") and "20" in w for w in words), f"{c['file']}: not C++20"
print("the project's own files: public headers and C++20 only")
PY
    run_programs "$work/build/forty" "$work/build/own_unit" "$work/build/example" "$work/build/score"
    ;;
  shared)
    cmake -S "$source" -B "$work/umo" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
      -DBUILD_TESTING=OFF -DUMO_BUILD_EXAMPLES=OFF -DUMO_BUILD_BENCHMARKS=OFF >"$work/umo.log"
    cmake --build "$work/umo" >>"$work/umo.log"
    build=$work/umo
    install_umo
    for library in umo umo_graphics umo_platform umo_video; do
      ls "$prefix"/lib*/lib$library.so.* >/dev/null
    done
    # The installed programs find the installed libraries wherever the prefix is.
    result=$(printf 'EnterMode4\nPutDot 1 1 3\nReadDot 1 1\n' | "$prefix/bin/umo-script")
    [[ $result == 'ReadDot 1 1 = 3' ]]
    cmake -S "$user" -B "$work/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" \
      -DUMO_EXAMPLE="$source/examples/$example.cpp" >"$work/configure.log"
    cmake --build "$work/build" >"$work/build.log"
    libraries=$(ldd "$work/build/forty")
    grep -q "$prefix/lib.*/libumo.so" <<<"$libraries"
    run_programs "$work/build/forty" "$work/build/own_unit" "$work/build/example" "$work/build/score"
    ;;
  minimal)
    cmake -S "$source" -B "$work/umo" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
      -DUMO_BUILD_BENCHMARKS=OFF -DUMO_WINDOW=OFF -DUMO_PNG=OFF -DUMO_GIF=OFF >"$work/umo.log"
    cmake --build "$work/umo" >>"$work/umo.log"
    for program in "$work/umo/tools/umo-script/umo-script" "$work/umo/examples/$example"; do
      libraries=$(ldd "$program")
      if grep -E 'SDL2|png|gif' <<<"$libraries"; then echo "$program: linked with them"; exit 1; fi
    done
    # Drawing works as ever; a PNG is refused with the reason and nothing is written.
    printf 'EnterMode4\nPutDot 1 1 3\nReadDot 1 1\n' >"$work/dot.script"
    [[ $("$work/umo/tools/umo-script/umo-script" "$work/dot.script") == 'ReadDot 1 1 = 3' ]]
    if "$work/umo/tools/umo-script/umo-script" --png "$work/dot.png" "$work/dot.script" \
         2>"$work/png.err" >/dev/null; then
      echo "a PNG was written without libpng"; exit 1
    fi
    grep -q "built without libpng" "$work/png.err"
    [[ ! -e $work/dot.png ]] || { echo "dot.png written"; exit 1; }
    # Recordings need no library: umo writes its GIF files itself.
    "$work/umo/tools/umo-script/umo-script" --record "$work/dot.gif" "$work/dot.script" >/dev/null
    [[ $(head -c 6 "$work/dot.gif") == GIF89a ]] || { echo "no recording written"; exit 1; }
    bash "$source/tests/run-example.sh" "$work/umo/examples/$example" \
      "$source/examples/expected/$example.screen" "$work/screens" 2>"$work/snapshot.err"
    grep -q "built without libpng" "$work/snapshot.err"
    # The window cannot start; the display that can takes over, with the reason on one line.
    env -u UMO_KEYS UMO_DISPLAY=window "$work/umo/examples/$example" 2>"$work/window.err" </dev/null
    grep -q "window display (this umo was built without SDL2)" "$work/window.err"
    echo "without SDL2, libpng and giflib: drawing and recording as ever, no PNG, no window"
    ;;
  *)
    echo "package-check.sh: unknown way '$how'" >&2
    exit 2
    ;;
esac
