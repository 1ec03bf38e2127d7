#!/usr/bin/env bash
# No shared library of the build exports a kernel build chosen by the loader
# (an IFUNC symbol) or the resolver that chooses it: kernels are picked
# inside their library, and a library's dynamic symbols are its interface.
# Argument: the folder the build puts its shared libraries in.
set -euo pipefail
folder=$1
mapfile -t libraries < <(find "$folder" -maxdepth 1 -type f -name '*.so' | sort)
if [ ${#libraries[@]} -eq 0 ]; then
  echo "no shared libraries in $folder: build them first" >&2
  exit 1
fi
status=0
for library in "${libraries[@]}"; do
  # readelf names the IFUNC type "IFUNC" or, in older versions, by its
  # number (10); GCC names a resolver NAME.resolver.
  found=$(readelf --dyn-syms -W "$library" |
    awk '$0 !~ / UND / && ($0 ~ /^ *[0-9]+: [0-9a-f]+ +[0-9a-fx]+ (IFUNC|<OS specific>: 10) / ||
                           $NF ~ /\.resolver$/) { print $NF }')
  if [ -n "$found" ]; then
    echo "$(basename "$library") exports kernel builds or their resolvers:" >&2
    echo "$found" | sed 's/^/  /' >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "${#libraries[@]} shared libraries export no IFUNC symbol or resolver"
exit $status
