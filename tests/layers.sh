#!/bin/sh
# The layers' line holds however an #include is spelt: in a scratch copy of
# the sources, one source at a time is replaced by a single #include and its
# object is built. Each case says whether the README's Layout table lets that
# folder use that header ("builds") or not ("refused").
#   tests/layers.sh <source root> <cmake>
set -eu
source_root=$1
cmake=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

mkdir "$scratch/src"
for entry in "$source_root"/* "$source_root"/.clang-format; do
    case ${entry##*/} in
    build | build-* | tests | bench | docs | out) ;;
    *) cp -R "$entry" "$scratch/src/" ;;
    esac
done
src=$scratch/src
"$cmake" -S "$src" -B "$scratch/build" -G "Unix Makefiles" -DPIRUM_BUILD_TESTS=OFF \
    > "$scratch/configure.log" 2>&1 || {
    cat "$scratch/configure.log"
    exit 1
}

failures=0
# folder|source replaced|its new text ("\n" a line break)|expected
while IFS='|' read -r folder source line expected; do
    [ -n "$folder" ] || continue
    cp "$src/$folder/$source" "$scratch/saved"
    printf '%b\n' "$line" > "$src/$folder/$source"
    if make -C "$scratch/build/$folder" "$source.o" > "$scratch/build.log" 2>&1; then
        outcome=builds
    else
        outcome=refused
    fi
    cp "$scratch/saved" "$src/$folder/$source"
    # Refused for the right reason: the layer's line, not anything else.
    if [ "$outcome" = refused ] &&
        ! grep -qE "No such file or directory|of a layer its library may not use|an include through" \
            "$scratch/build.log"; then
        outcome="refused for another reason"
    fi
    if [ "$outcome" = "$expected" ]; then
        echo "ok: $folder: $line: $outcome"
    else
        echo "FAILED: $folder: $line: $outcome, expected $expected"
        sed 's/^/    /' "$scratch/build.log"
        failures=$((failures + 1))
    fi
done << EOF
Postal|PostalCodes.cpp|#include "Platform/System/Log.h"|builds
Postal|PostalCodes.cpp|#include "Postal/PostalCodes.h"|builds
Postal|PostalCodes.cpp|#include "Base/Text.h"|builds
app|main.cpp|#include "Platform/Vcl/TApplication.h"|builds
app|main.cpp|#include "Unit1/Program.h"|builds
Postal|PostalCodes.cpp|#include "Platform/Vcl/TControl.h"|refused
Postal|PostalCodes.cpp|#include "./../Platform/Vcl/TControl.h"|refused
Platform/System|Log.cpp|#include "Platform/System/../Profile/TUpdateGroup.h"|refused
Base|Text.cpp|#include "Base/../Platform/Vcl/TControl.h"|refused
Base|Text.cpp|#include <Base/../Platform/Vcl/TControl.h>|refused
Postal|PostalCodes.cpp|#include "./PostalCodes.h"|refused
Postal|PostalCodes.cpp|#include "$src/Platform/Vcl/TControl.h"|refused
Postal|PostalCodes.cpp|#define UP(path) #path\n#include UP(Postal/../Platform/Vcl/TControl.h)|refused
app|main.cpp|#include "Platform/Profile/TIniFile.h"|refused
app|main.cpp|#include "IniGT/TIniGT.h"|refused
app|main.cpp|#include "Postal/PostalCodes.h"|refused
app|main.cpp|#include "Unit1/../Platform/Profile/TIniFile.h"|refused
EOF
[ $failures -eq 0 ]
