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
  # nm marks an IFUNC symbol with type i; GCC names a resolver NAME.resolver.
  found=$(nm -D --defined-only "$library" | awk '$2 == "i" || $3 ~ /\.resolver$/ { print $3 }')
  if [ -n "$found" ]; then
    echo "$(basename "$library") exports kernel builds or their resolvers:" >&2
    echo "$found" | sed 's/^/  /' >&2
    status=1
  fi
done
[ $status -eq 0 ] && echo "${#libraries[@]} shared libraries export no IFUNC symbol or resolver"
exit $status
