# make_archives.sh SOURCE OUTPUT: packs a copy of a folder in several ways; "unpacked" is what unzip makes of it.
set -eu
rm -rf "$2" && mkdir -p "$2" && cd "$2"
cp -r "$1" files
: >files/empty
seq 200000 >'files/many numbers.txt'

zip -qr9 deflated.zip files
zip -qr - files | cat >streamed.zip
python3 -c 'import shutil; shutil.make_archive("python", "zip", base_dir="files")'
zip -q small.zip files/empty files/crc32.h files/scope_exit.h
unzip -q deflated.zip -d unpacked
zip -qr0 stored.zip files
