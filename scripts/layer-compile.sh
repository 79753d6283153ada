#!/bin/sh
# The compiler launcher of every layer's objects (CMakeLists.txt, pirum_layer):
#   layer-compile.sh <source root> <build root> -- <compiler command...>
# Compiles, then checks what the object really included: every header of the
# project must lie in a folder that the object's include roots
# (<build root>/layers/<library>/<folder>) hold, and no #include line of the
# project's files may spell a path with a "." or ".." segment. The dependency
# file names every header however its #include was spelt, so a path that
# steps round the roots, an absolute one or one made by a macro is caught too.
set -u
source_root=$(realpath -e -- "$1") || exit 1
build_root=$(realpath -e -- "$2") || exit 1
shift 3

"$@" || exit $?

depfile="" object="" source="" roots="" previous=""
for argument in "$@"; do
    case $previous in
    -MF) depfile=$argument ;;
    -o) object=$argument ;;
    -c) source=$argument ;;
    -I) roots="$roots $argument" ;;
    esac
    case $argument in
    -I?*) roots="$roots ${argument#-I}" ;;
    esac
    previous=$argument
done

# The object must not stay behind for the next build to take as made.
refuse() {
    [ -z "$object" ] || rm -f -- "$object"
    exit 1
}

if [ -z "$depfile" ] || [ ! -f "$depfile" ]; then
    printf 'layer-compile.sh: no dependency file (-MF) to check the includes by\n' >&2
    refuse
fi

# The folders the object may include from, as real paths: its source's own
# and those its include roots hold.
allowed=""
[ -z "$source" ] || allowed=$(dirname -- "$(realpath -e -- "$source")")
for root in $roots; do
    case $(realpath -m -- "$root") in
    "$build_root"/layers/*)
        for link in $(find "$root" -mindepth 1 -maxdepth 2 -type l); do
            allowed="$allowed $(realpath -e -- "$link")"
        done
        ;;
    esac
done

include='^[[:space:]]*#[[:space:]]*include[_a-z]*[[:space:]]*["<]([^">]*/)?\.\.?[/">]'
status=0
# The dependency file: "object: source header header ...", lines joined by "\".
for real in $(sed -e '1s/^[^:]*://' -e 's/\\$//' "$depfile" | xargs realpath -q -e --); do
    case $real in
    "$build_root"/*) continue ;; # generated: moc files, resources
    "$source_root"/*) ;;
    *) continue ;; # the system's and the libraries' headers
    esac
    folder=${real%/*}
    inside=no
    for a in $allowed; do
        [ "$folder" = "$a" ] && inside=yes
    done
    if [ $inside = no ]; then
        printf '%s: error: it includes %s, of a layer its library may not use (README.md, Layout)\n' \
            "$source" "${real#"$source_root"/}" >&2
        status=1
    fi
    # A "." or ".." segment, in quotes or angle brackets.
    if grep -qE "$include" "$real"; then
        grep -nE "$include" "$real" | while IFS=: read -r line text; do
            printf '%s:%s: error: an include through "." or ".." (%s); name the header %s\n' \
                "$real" "$line" "$text" 'from the project root ("Platform/System/Log.h")' >&2
        done
        status=1
    fi
done
[ $status -eq 0 ] || refuse
