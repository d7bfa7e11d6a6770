#!/bin/sh
# Installs the peer's npm packages from the lock file into DEST (outside the
# clone: the build directory) with the npm cache under $QUILLBROOK_CACHE/npm,
# and compiles files.proto into DEST/files.binpb. Does nothing when DEST is
# current with the lock file and the schema. The scripts are copied beside
# the packages, since Node resolves packages from a script's own folder.
#   install.sh DEST
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dest=$1
mkdir -p "$dest"
# Tests run in parallel and each may call this: one installs, the others wait.
exec 9>"$dest/.lock"
flock 9
for f in "$here"/*.mjs; do
  cmp -s "$f" "$dest/${f##*/}" || cp "$f" "$dest/"
done
stamp=$(cat "$here/package-lock.json" "$here/files.proto" | sha256sum | cut -d' ' -f1)
if [ -f "$dest/.stamp" ] && [ "$(cat "$dest/.stamp")" = "$stamp" ]; then
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$dest/"
cache=${QUILLBROOK_CACHE:-/var/cache/quillbrook}/npm
(cd "$dest" && npm ci --prefer-offline --no-audit --no-fund --cache "$cache" >npm.log 2>&1) || {
  cat "$dest/npm.log" >&2
  exit 1
}
protoc -I "$here" -I /usr/include --include_imports \
  --descriptor_set_out="$dest/files.binpb" "$here/files.proto"
echo "$stamp" >"$dest/.stamp"
