#!/usr/bin/env bash
# Set-up, build and run helper.
#   tools/dev.sh test   install what is needed, build the optimised, sanitizer and ThreadSanitizer
#                       configurations, compile each header alone and the libraries without unity
#                       units, run every test and the fuzzers, print each stage's time
#   tools/dev.sh demo   install, build, write the demo disc and play the demo level with a gameplay script
#   tools/dev.sh soak   install, build and run 100,000 ticks of random pads on each demo level,
#                       then a 20,000-frame hidden window run on level 01
#   tools/dev.sh coverage
#                       install, build pel_pc and pel_mkdisc with clang's source-based coverage, run
#                       each demo level's gameplay script (each handed over to a short hidden
#                       window run), the window runs played with keys (the
#                       vendor, the help desk, the pause pages, a display change, settings that
#                       cannot be saved, a bolt crank worked with the wrench), the flow scripts
#                       through the front end and the pause pages, each followed by a short window
#                       run, a run of a missing level and a hidden window pilot run of every
#                       level, print per folder the share of functions and lines reached
#   tools/dev.sh play [IMAGE] [OPTIONS...]
#                       install, build and open the game's window on IMAGE, an existing file given
#                       first, else on the demo disc, which it writes; with PEL_BUILD_DIR naming a
#                       tree that is already built, it uses that tree's programs and neither
#                       installs nor builds; pel_pc runs in the caller's folder
# PEL_JOBS sets the number of parallel jobs (the processor count by default).
set -euo pipefail
caller_dir=$(pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${PEL_JOBS:-$(nproc 2>/dev/null || echo 2)}

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev
          xorriso genisoimage clang-16 libclang-rt-16-dev python3
          libsdl2-dev libpng-dev libjpeg-dev libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
          libswscale-dev libx264-dev
          ffmpeg sox imagemagick time libimgui-dev libgl-dev libgl1-mesa-dri xvfb xauth fonts-dejavu-core
          libdbus-1-dev dbus-daemon libxtst-dev libfreetype-dev)

install_packages() {  # more packages than the list, if any...
    local missing=()
    for p in "${packages[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=""; [ "$(id -u)" -ne 0 ] && sudo=sudo
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
    fi
}

configure_build() {  # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" > /dev/null
    cmake --build "$dir" -j "$jobs"
}

configure_build_targets() {  # dir, "targets", extra cmake args...
    local dir=$1 targets=$2; shift 2
    cmake -S . -B "$dir" -G Ninja "$@" > /dev/null
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$jobs" --target $targets
}

# Most window and child-process tests of the optimised build wait on Xvfb or a child: it runs
# twice as many tests as there are cores; the sanitizer build's, slower, one a core.
run_ctest() {  # dir, time-out, tests at once, more ctest options...
    local dir=$1 timeout=$2 at_once=$3
    shift 3
    (cd "$dir" && xvfb-run -a ctest --output-on-failure -j "$at_once" --timeout "$timeout" "$@")
}

run_tsan_suites() {
    local t=build/tsan/tests
    TSAN_OPTIONS=halt_on_error=1 $t/pel_audio_tests
    TSAN_OPTIONS=halt_on_error=1 $t/pel_capture_tests --gtest_filter='RecorderQueue.*:RecorderTest.TheMix*:RecorderTest.AFile*:RecorderTest.VideoAndAudio*'
    TSAN_OPTIONS="halt_on_error=1 suppressions=$root/tools/tsan_display.supp" tools/with_display.sh $t/pel_capture_gl_tests
    TSAN_OPTIONS=halt_on_error=1 $t/pel_movie_tests
    TSAN_OPTIONS=halt_on_error=1 $t/pel_photo_ui_tests
}

# Stage timing of the test command: each stage's seconds, and the total at the end
# (printed on failure too).
stage_names=()
stage_seconds=()
test_started=$SECONDS
stage() {  # name, command...
    local name=$1; shift
    local start=$SECONDS
    echo "== $name"
    "$@"
    stage_names+=("$name")
    stage_seconds+=($((SECONDS - start)))
    echo "== $name: $((SECONDS - start)) s"
}
print_stage_times() {
    local rc=$?
    [ ${#stage_names[@]} -gt 0 ] || return 0
    echo "Stage times:"
    local i
    for i in "${!stage_names[@]}"; do
        printf '  %-28s %6d s\n' "${stage_names[$i]}" "${stage_seconds[$i]}"
    done
    printf '  %-28s %6d s%s\n' "total" $((SECONDS - test_started)) "$([ "$rc" = 0 ] || echo " (failed)")"
}

run_fuzzers() {  # each fuzz entry point for its time, as many at once as there are cores
    local dir=build/asan/fuzz seconds=${PEL_FUZZ_SECONDS:-15}
    local list=() f
    for f in "$dir"/fuzz_*; do [ -x "$f" ] && list+=("$f"); done
    [ ${#list[@]} -gt 0 ] || { echo "no fuzzers built in $dir"; return 1; }
    run_one_fuzzer() {
        local f=$1 name; name=$(basename "$f")
        local corpus="$dir/corpus/$name"; mkdir -p "$corpus"
        [ -d "fuzz/seeds/$name" ] && cp -n fuzz/seeds/"$name"/* "$corpus"/ 2>/dev/null
        if "$f" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 "$corpus" \
                > "$dir/$name.log" 2>&1; then
            echo "fuzzed $name for ${seconds}s"
        else
            tail -n 40 "$dir/$name.log"; echo "fuzzer $name failed"; return 1
        fi
    }
    export -f run_one_fuzzer
    export dir seconds
    printf '%s\n' "${list[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one_fuzzer "$1"' _ {}
}

# The gameplay scripts of the demo levels print the same bytes in the optimised and the sanitizer build.
compare_gameplay_outputs() {
    local found=0
    for f in build/release/gameplay_out/*.txt; do
        [ -f "$f" ] || continue
        found=1
        local other="build/asan/gameplay_out/$(basename "$f")"
        cmp -s "$f" "$other" || { diff -u "$f" "$other" | head -n 40; echo "gameplay output differs between builds: $(basename "$f")"; return 1; }
    done
    [ "$found" = 1 ] || { echo "no gameplay script output to compare"; return 1; }
    echo "gameplay script output identical in release and asan"
}

# The records of a listing file, one a line, without its "#" lines and blank lines.
listed() { grep -v -e '^#' -e '^[[:space:]]*$' "$1"; }
# The gameplay scripts of the demo levels, which the gameplay levels test plays too: one a line,
# name, level, waypoints and script.
gameplay_scripts() { listed tests/host/gameplay/scripts.txt; }
# The flow scripts on the demo disc, which the flow script and pause tests play too: one a line,
# name, the screen it ends on, script and pel_pc's further options.
flow_scripts() { listed tests/host/flow_scripts.txt; }
# The window runs played with keys, which the key runs test plays too: one a line, name, keys
# and pel_pc's further options.
key_runs() { listed tests/window/key_runs.txt; }

# The coverage run: the demo's gameplay scripts, the window runs played with keys, the flow
# scripts through the front end and the pause pages, each handed over to a short window run
# that applies and saves what it changed,
# then a hidden window pilot run of every level on the demo disc, each with its own profile; the
# report covers the engine's folders alone.
coverage_dir=build/coverage
coverage_pilot_frames=1800
run_coverage() {
    local dir=$coverage_dir run=$coverage_dir/run failed=0 started=$SECONDS
    local pel_pc=$coverage_dir/host/pel_pc
    install_packages llvm-16
    configure_build_targets "$dir" "pel_pc pel_mkdisc" -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O1 -DCMAKE_C_FLAGS_DEBUG=-O1 \
        "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
        "-DCMAKE_C_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
        -DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate -DPEL_TESTS=OFF -DPEL_BENCH=OFF
    local built=$SECONDS
    rm -rf "$run"
    mkdir -p "$run/profiles" "$run/logs" "$run/settings"
    # The disc writer's own profile is not the engine's.
    LLVM_PROFILE_FILE=$run/pel_mkdisc.profraw "$dir/tools/pel_mkdisc" "$run/demo.iso"
    export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
    local name level waypoints script options extra rc
    # Each hands over to a short hidden window run, which draws what the script left in play.
    while read -r name level waypoints script; do
        rc=0
        LOCALAPPDATA=$run/settings/$name LLVM_PROFILE_FILE=$run/profiles/$name-script-%p.profraw \
            tools/with_display.sh "$pel_pc" "$run/demo.iso" --level "$level" --waypoints "$waypoints" \
            --gameplay-script "$script" --audio-capture "$run/$name.wav" --frames 30 --width 640 --height 360 \
            --hidden < /dev/null > "$run/logs/$name-script.txt" 2>&1 || rc=$?
        [ "$rc" = 0 ] || { echo "coverage: the gameplay script of $name exited with $rc ($run/logs/$name-script.txt)"; failed=1; }
    done < <(gameplay_scripts)
    # The key runs, then the flow runs, share one settings folder, as a player's sessions do: each
    # after the first reads what the earlier ones saved. A key run plays its keys into a shown
    # window on a private display and ends it with SIGTERM; the first changes the display.
    # The folder starts with a play-style file that the player edited by hand.
    local settings=$run/settings/flow keyed=0 environment
    mkdir -p "$settings/Ostrel/Pellamore"
    cp tests/window/hand_edited_play_style.ini "$settings/Ostrel/Pellamore/play-style.ini"
    while read -r name keys options; do
        rc=0
        keyed=$((keyed + 1))
        read -r -a extra <<< "$options"
        environment=()  # a run's own NAME=VALUE settings, before its options
        while [ ${#extra[@]} -gt 0 ] && [[ ${extra[0]} != --* && ${extra[0]} == *=* ]]; do
            environment+=("${extra[0]}")
            extra=("${extra[@]:1}")
        done
        LOCALAPPDATA=$settings LLVM_PROFILE_FILE=$run/profiles/keys-$name-%p.profraw env "${environment[@]}" \
            tools/with_display.sh --own python3 tools/window_keys.py "$keys" "$pel_pc" "$run/demo.iso" "${extra[@]}" \
            --width 640 --height 360 < /dev/null > "$run/logs/keys-$name.txt" 2>&1 || rc=$?
        [ "$rc" = 0 ] || { echo "coverage: the key run $name exited with $rc ($run/logs/keys-$name.txt)"; failed=1; }
    done < <(key_runs)
    [ -f "$settings/Ostrel/Pellamore/display.ini" ] || { echo "coverage: the key runs saved no display settings"; failed=1; }
    # Each flow run hands over to a window, shown so that it saves the settings the script changed,
    # on a private display.
    local flows=0
    while read -r name _ script options; do
        rc=0
        flows=$((flows + 1))
        read -r -a extra <<< "$options"
        LOCALAPPDATA=$settings LLVM_PROFILE_FILE=$run/profiles/flow-$name-%p.profraw \
            tools/with_display.sh --own "$pel_pc" "$run/demo.iso" --flow-script "$script" "${extra[@]}" \
            --frames 30 --width 640 --height 360 < /dev/null > "$run/logs/flow-$name.txt" 2>&1 || rc=$?
        [ "$rc" = 0 ] || { echo "coverage: the flow script $name exited with $rc ($run/logs/flow-$name.txt)"; failed=1; }
    done < <(flow_scripts)
    # A level the disc does not hold, as a mistyped --level asks for (tests/host/run_test.cpp too):
    # the run ends with the load's message.
    rc=0
    LOCALAPPDATA=$settings LLVM_PROFILE_FILE=$run/profiles/missing-level-%p.profraw \
        "$pel_pc" "$run/demo.iso" --level /WAD/09.WAD --inspect < /dev/null > "$run/logs/missing-level.txt" 2>&1 || rc=$?
    if [ "$rc" != 1 ] || ! grep -qx "Native engine: Level WAD is absent from ISO: /WAD/09.WAD" "$run/logs/missing-level.txt"; then
        echo "coverage: the run of a missing level exited with $rc ($run/logs/missing-level.txt)"
        failed=1
    fi
    # Every numbered level archive of the disc, a few runs at once: each takes its frames' time.
    local levels
    levels=$(xorriso -indev "$run/demo.iso" -ls /WAD 2> /dev/null | tr -d "'" | grep -E '^[0-9]+\.WAD$' || true)
    [ -n "$levels" ] || { echo "coverage: no levels found on $run/demo.iso"; return 1; }
    run_pilot() {  # level file
        local name=pilot-${1%.WAD} rc=0
        LOCALAPPDATA=$run/settings/$name LLVM_PROFILE_FILE=$run/profiles/$name-%p.profraw \
            tools/with_display.sh "$pel_pc" "$run/demo.iso" --level "/WAD/$1" --frames "$coverage_pilot_frames" \
            --width 640 --height 360 --hidden --pilot combat:40,tour:20 < /dev/null > "$run/logs/$name.txt" 2>&1 || rc=$?
        [ "$rc" = 0 ] || { echo "coverage: the pilot run of /WAD/$1 exited with $rc ($run/logs/$name.txt)"; return 1; }
    }
    export -f run_pilot
    export run pel_pc coverage_pilot_frames
    xargs -P "$(( jobs > 1 ? jobs / 2 : 1 ))" -I{} bash -c 'run_pilot "$1"' _ {} <<< "$levels" || failed=1
    llvm-profdata-16 merge -sparse "$run"/profiles/*.profraw -o "$run/merged.profdata"
    llvm-cov-16 export -instr-profile "$run/merged.profdata" "$pel_pc" -skip-expansions -skip-branches \
        -ignore-filename-regex="^/usr/|^$root/(tests|authoring|tools|bench|fuzz|build)/" > "$run/coverage.json"
    echo "Coverage of the demo's gameplay scripts, $keyed key runs, $flows flow scripts and the pilot runs of $(wc -w <<< "$levels") levels:"
    python3 tools/coverage_report.py "$root" llvm-cxxfilt-16 < "$run/coverage.json"
    echo "Coverage: build $((built - started)) s, runs and report $((SECONDS - built)) s;" \
        "line by line: llvm-cov-16 show -instr-profile $run/merged.profdata $pel_pc SOURCE"
    return "$failed"
}

cmd=${1:-test}
case "$cmd" in
  test)
    trap print_stage_times EXIT
    stage "packages" install_packages
    # The optimised build with line tables only: the same code, a smaller compile.
    stage "release build" configure_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
    stage "release tests" run_ctest build/release 600 $((jobs * 2))
    # Unity units hide a header that does not compile alone and a source that leans on another's
    # includes: every header compiled alone, and the libraries and the program without unity
    # units, unoptimised and without precompiled headers.
    stage "header and non-unity build" configure_build_targets build/nounity \
        "pel_header_check pel_pc pel_authoring pel_level_session" \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0 -DPEL_UNITY=OFF -DPEL_PCH=OFF \
        -DPEL_HEADER_CHECK=ON -DPEL_TESTS=OFF -DPEL_BENCH=OFF
    # The sanitizer suite at -O1 with frame pointers, built with clang so that the same build
    # carries the fuzz entry points.
    stage "sanitizer build" configure_build build/asan -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
        -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DPEL_FUZZ=ON -DPEL_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        stage "sanitizer tests" run_ctest build/asan 900 "$jobs"
    stage "gameplay comparison" compare_gameplay_outputs
    # The threads under ThreadSanitizer: the audio engine's output thread, the recorder's
    # encoder thread, the capture controller, the movie player's worker and photo mode's catalogue scan.
    stage "tsan build" configure_build_targets build/tsan "pel_audio_tests pel_capture_tests pel_capture_gl_tests pel_movie_tests pel_photo_ui_tests" \
        -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" -DPEL_BENCH=OFF \
        -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
    stage "tsan tests" run_tsan_suites
    stage "fuzzers" run_fuzzers
    ;;
  demo)
    install_packages
    configure_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
    mkdir -p out
    build/release/tools/pel_mkdisc out/demo.iso
    # Level 01's gameplay script: walks, breaks a crate, jumps and fires, refills ammunition at
    # the vendor, takes a checkpoint and fights the crawlers; the sound goes to out/demo.wav.
    rm -f out/demo.wav
    read -r _ level waypoints script < <(gameplay_scripts | grep '^level01 ')
    build/release/host/pel_pc out/demo.iso --level "$level" --waypoints "$waypoints" --gameplay-script "$script" \
        --audio-capture out/demo.wav "${@:2}"
    # The auto-pilot plays the same level in a hidden window for ten seconds at 30 frames a
    # second, recorded with the game's sound to out/demo.mp4; its last frame goes to
    # out/demo.bmp and, as PNG, to out/demo.png.
    rm -f out/demo.bmp out/demo.png out/demo.mp4
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} tools/with_display.sh build/release/host/pel_pc out/demo.iso \
        --level /WAD/01.WAD --frames 300 --fps 30 --width 1280 --height 720 --hidden --capture out/demo.bmp \
        --pilot combat:40 --record out/demo.mp4 --record-fps 30 --capture-settings out/demo.capture.ini
    convert out/demo.bmp out/demo.png
    ;;
  coverage)
    run_coverage
    ;;
  play)
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        echo "tools/dev.sh play needs a display: DISPLAY is not set" >&2
        exit 1
    fi
    # An existing file given first (a drive's device too) is the disc image, named from the
    # caller's folder.
    # Anything else first that is not an option names an image that is not there.
    image=""
    if [ $# -ge 2 ]; then
        case $2 in /*) image=$2 ;; *) image=$caller_dir/$2 ;; esac
        { [ -e "$image" ] && [ ! -d "$image" ]; } || image=""
        if [ -z "$image" ] && [ "${2#-}" = "$2" ]; then
            echo "tools/dev.sh play: no such disc image file: $2" >&2
            exit 1
        fi
    fi
    build=${PEL_BUILD_DIR:-}
    case $build in ''|/*) ;; *) build=$caller_dir/$build ;; esac
    if [ -z "$build" ]; then
        install_packages
        build=$root/build/release
        configure_build "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    # pel_pc runs in the caller's folder: photos and relative paths among the options land there.
    if [ -n "$image" ]; then
        cd "$caller_dir"
        exec "$build/host/pel_pc" "$image" "${@:3}"
    fi
    mkdir -p out
    "$build/tools/pel_mkdisc" out/demo.iso
    cd "$caller_dir"
    exec "$build/host/pel_pc" "$root/out/demo.iso" "${@:2}"
    ;;
  soak)
    install_packages
    configure_build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo
    mkdir -p out
    build/release/tools/pel_mkdisc out/demo.iso
    build/release/tools/pel_soak out/demo.iso "${@:2}"
    # The window run: peak memory after 100 frames and after 20,000, and the GL error count.
    for frames in 100 20000; do
        tools/with_display.sh /usr/bin/time -f "Window run of $frames frames: peak memory %M KiB" \
            build/release/host/pel_pc out/demo.iso --level /WAD/01.WAD --frames "$frames" --hidden --debug \
            --width 640 --height 360 --fps 240 | grep "^Native host:"
    done
    ;;
  *) echo "usage: tools/dev.sh test|demo|soak|coverage|play [IMAGE] [OPTIONS...]" >&2; exit 2 ;;
esac
