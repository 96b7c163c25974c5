#!/usr/bin/env bash
# Compile check of the Qt side for Windows: there is no Windows Qt to link against here, so every
# source that the Windows build with Qt compiles is checked with the mingw-w64 compiler against
# Debian's Qt 5 headers (-fsyntax-only, our flags), with any warning an error.
#
# mingw-w64 accepts more than MSVC, the compiler a Windows build with Qt usually has. These gaps
# are closed here:
# - headers: mingw-w64 brings POSIX ones (<unistd.h>, <dirent.h>, <pthread.h>, <sys/time.h>,
#   <strings.h>, ...) that MSVC has not. The Qt side may include only the C++ standard library, Qt,
#   GoogleTest (in tests) and our own headers, the last in quotes; every #include line of every file
#   of ours that the compiler reads is held to that.
# - shadowing: MSVC /W4 /WX stops on a declaration that hides a class member, a parameter, another
#   local or a global (C4456 to C4459); -Wshadow is g++'s counterpart.
# - GNU extensions: -Wpedantic warns on those that MSVC rejects (variable-length arrays, designated
#   initializers before C++20, statement expressions, case ranges, zero-size arrays, the escape \e,
#   `?:` without its middle operand, ...).
# - `and`, `or`, `not` and the other alternative tokens: MSVC without /permissive- (our CMake files
#   do not set it) reads them as plain names; -fno-operator-names makes g++ do the same.
# - names: GCC's own spellings that -Wpedantic lets through and MSVC has not (__attribute__,
#   __builtin_*, __thread, __inline__, __restrict__, __sync_*, ...; MSVC's own __inline, __restrict
#   and __alignof pass), inline assembly (asm, __asm__, __asm: MSVC compiles none for x64, where
#   C4235 on __asm is always an error), and the POSIX names that mingw-w64's standard headers
#   declare (strcasecmp, popen, ssize_t, ...), which MSVC has not or has only as deprecated old
#   names (C4996, an error under /WX). The code of every file of ours that the compiler reads,
#   without comments and literals, is searched for them.
# Qt's and GoogleTest's headers come in as system headers, so their own warnings (Qt's dllimport
# redeclarations) are theirs and not counted.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${VT_JOBS:-$(nproc)}
cxx=${VT_MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
qt=${VT_QT5_INCLUDE:-/usr/include/x86_64-linux-gnu/qt5}
gtest=${VT_GOOGLETEST_SOURCE_DIR:-/usr/src/googletest}
modules=(QtCore QtGui QtWidgets QtUiTools QtTest)
own_dirs=(src tests/support tests/worker_core)

# The program's Qt side (src/, outside the platform layer, which the cross build compiles for real),
# and the tests and tools that the Windows build with Qt adds.
mapfile -t sources < <(
  { find src -name '*.cpp' -not -path 'src/platform/*'
    find tests/worker tests/resources tests/window tools/window_demo -name '*.cpp'
  } | sort)

flags=(-std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -fno-operator-names
  -DUNICODE -D_UNICODE -DNOMINMAX -DWIN32_LEAN_AND_MEAN
  -DQT_NO_DEBUG -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_UITOOLS_LIB -DQT_TESTLIB_LIB)
for dir in "${own_dirs[@]}"; do
  flags+=(-I"$dir")
done
flags+=(-isystem "$gtest/googletest/include" -isystem "$gtest/googlemock/include" -isystem "$qt")
for module in "${modules[@]}"; do
  flags+=(-isystem "$qt/$module")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log=$work/log
# Each compile also lists the files of ours that it read (-MMD leaves system headers out).
status=0
printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -I{} sh -c '
    cxx=$0 src=$1 deps=$2/$(printf %s "$1" | tr / _).d
    shift 2
    "$cxx" "$@" -MMD -MF "$deps" -MT x "$src" 2>&1 || echo "FAILED: $src"' \
  "$cxx" {} "$work" "${flags[@]}" >"$log" || status=1

std_headers=" algorithm any array atomic bitset charconv chrono codecvt complex condition_variable deque
  exception execution filesystem forward_list fstream functional future initializer_list iomanip ios
  iosfwd iostream istream iterator limits list locale map memory memory_resource mutex new numeric
  optional ostream queue random ratio regex scoped_allocator set shared_mutex sstream stack stdexcept
  streambuf string string_view strstream system_error thread tuple type_traits typeindex typeinfo
  unordered_map unordered_set utility valarray variant vector
  cassert ccomplex cctype cerrno cfenv cfloat cinttypes ciso646 climits clocale cmath csetjmp csignal
  cstdalign cstdarg cstdbool cstddef cstdint cstdio cstdlib cstring ctgmath ctime cuchar cwchar cwctype
  assert.h complex.h ctype.h errno.h fenv.h float.h inttypes.h iso646.h limits.h locale.h math.h
  setjmp.h signal.h stdalign.h stdarg.h stdbool.h stddef.h stdint.h stdio.h stdlib.h string.h
  tgmath.h time.h uchar.h wchar.h wctype.h "
std_headers=$(printf '%s' "$std_headers" | tr -s ' \n' '  ')

# Where an angle-bracket header comes from: "std", "qt", "gtest" or nothing.
origin() {
  local name=$1 module
  case "$std_headers" in *" $name "*) echo std; return ;; esac
  if [ -f "$qt/$name" ]; then echo qt; return; fi
  for module in "${modules[@]}"; do
    if [ -f "$qt/$module/$name" ]; then echo qt; return; fi
  done
  if [ -f "$gtest/googletest/include/$name" ] || [ -f "$gtest/googlemock/include/$name" ]; then
    echo gtest
  fi
}

# Whether a quoted header is a file of ours, found as the compiler finds it.
own_header() {
  local from=$1 name=$2 dir
  for dir in "$(dirname "$from")" "${own_dirs[@]}"; do
    if [ -f "$dir/$name" ]; then return 0; fi
  done
  return 1
}

# Every #include of every file of ours that a compile read, once per file.
mapfile -t files < <(
  { printf '%s\n' "${sources[@]}"
    cat "$work"/*.d 2>/dev/null | tr -d '\\' | tr ' ' '\n' | grep -v -e '^x:$' -e '^/' -e '^$'
  } | sed 's|^\./||' | sort -u)
includes=$work/includes
: >"$includes"
for file in "${files[@]}"; do
  while IFS= read -r hit; do
    number=${hit%%:*}
    line=${hit#*:}
    named=$(printf '%s' "$line" | sed -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*//; s/[[:space:]]*(\/\/.*|\/\*.*)?$//')
    case "$named" in
      \<*\>)
        name=${named#<}
        name=${name%>}
        kind=$(origin "$name")
        if [ -z "$kind" ]; then
          echo "$file:$number: #include <$name>: not a header of the C++ standard library or Qt" >>"$includes"
        elif [ "$kind" = gtest ] && [ "${file#tests/}" = "$file" ]; then
          echo "$file:$number: #include <$name>: GoogleTest outside the tests" >>"$includes"
        fi
        ;;
      \"*\")
        name=${named#\"}
        name=${name%\"}
        if ! own_header "$file" "$name"; then
          echo "$file:$number: #include \"$name\": not a header of ours" >>"$includes"
        fi
        ;;
      *)
        echo "$file:$number: #include $named: not a header name that can be checked" >>"$includes"
        ;;
    esac
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done

# Names that mingw-w64 takes and MSVC does not, as whole words ([A-Za-z0-9_]+ stands for a family):
# GCC's own spellings (its alternate keywords, thread-local storage, local labels, complex parts,
# atomic built-ins ...), inline assembly, and the POSIX names that the C++ standard library's and
# Qt's headers declare when read by mingw-w64.
gnu_names="__attribute__ __builtin_[A-Za-z0-9_]+ __extension__ __typeof__ __typeof __PRETTY_FUNCTION__
  gnu::[A-Za-z0-9_]+ __thread __inline__ __restrict__ __volatile__ __volatile __const__ __const
  __signed__ __signed __alignof__ __decltype __label__ __null __complex__ __real__ __imag__
  __float128 __sync_[A-Za-z0-9_]+ __atomic_[A-Za-z0-9_]+"
asm_names="asm __asm__ __asm"
posix_names="ssize_t pid_t useconds_t off64_t alloca strcasecmp strncasecmp strtok_r strdup wcsdup
  popen pclose fileno fdopen unlink putenv getpid nanosleep clock_gettime mkstemp sched_yield
  pthread_[A-Za-z0-9_]+"

# A file's code as "LINE:TEXT": the preprocessor, told that the file is preprocessed already, takes
# out the comments and nothing else (-w: a header read alone is a "main file" with #pragma once);
# then character and string literals (raw ones on one line, delimited by parentheses) are emptied.
code_of() {
  "$cxx" -x c++ -std=c++17 -fpreprocessed -dD -E -w "$1" | awk '
    /^# [0-9]+ "/ { line = $2; next }
    {
      gsub(/\047([^\047\\]|\\.)\047/, "0")
      gsub(/R"\(([^)]|\)[^"])*\)"/, "\"\"")
      gsub(/"([^"\\]|\\.)*"/, "\"\"")
      print line ":" $0
      line++
    }'
}

# The names as one extended regular expression.
pattern_of() {
  printf '%s' "$*" | tr -s ' \n' '||'
}

# look_for NAMES WHAT: each of NAMES in $code (the code of $file), as "FILE:LINE: NAME: WHAT".
look_for() {
  local pattern hit name
  pattern=$(pattern_of "$1")
  grep -w -E "$pattern" "$code" | while IFS= read -r hit; do
    printf '%s\n' "${hit#*:}" | grep -o -w -E "$pattern" | sort -u | while IFS= read -r name; do
      echo "$file:${hit%%:*}: $name: $2"
    done
  done
}

names=$work/names
code=$work/code
: >"$names"
any_name=$(pattern_of "$gnu_names" "$asm_names" "$posix_names")
for file in "${files[@]}"; do
  # Most files name none of them, not even in a comment: no need to take those apart.
  grep -q -w -E "$any_name" "$file" || continue
  if ! code_of "$file" >"$code"; then
    echo "$file: its comments could not be told from its code" >>"$names"
  fi
  { look_for "$gnu_names" "GCC's own spelling, which MSVC has not"
    look_for "$asm_names" "inline assembly, which MSVC does not compile for x64"
    look_for "$posix_names" "a POSIX name, which MSVC has not or has only as a deprecated old one"
  } >>"$names" || true
done

diagnostics=$(grep -E '(warning|error):' "$log" || true)
if [ $status -ne 0 ] || grep -q '^FAILED: ' "$log" || [ -n "$diagnostics" ] || [ -s "$includes" ] \
  || [ -s "$names" ]; then
  { cat "$includes" "$names"
    printf '%s\n' "$diagnostics" | sed '/^$/d'
    grep -E '^FAILED: ' "$log" || true
  } | head -60 >&2
  echo "Qt side for Windows: compile check FAILED" >&2
  exit 1
fi
echo "Qt side for Windows: ${#sources[@]} sources compile-checked with $cxx (-Wpedantic, -Wshadow," \
  "-fno-operator-names, warnings as errors); the includes of ${#files[@]} files are the C++ standard" \
  "library's, Qt's or our own, and their code holds none of the GCC spellings, inline assembly or" \
  "POSIX names that the check lists"
