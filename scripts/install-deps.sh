#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are
# missing.
set -euo pipefail
packages=(
  g++-multilib cmake ninja-build googletest  # the build
  ccache                                     # the build's compiler cache: a second build compiles only what changed
  stress-ng                                  # the processor load of scripts/test-under-load.sh
  dtv-scan-tables                            # frequency tables the tuner test reads
  edid-decode                                # the HDMI timing tables' oracle (video and PC mode lists)
  python3-numpy                              # reference computation of the colorimetry tests
  python3-pil                                # photo luma histograms of the dynamic-contrast tests
  python3-scipy                              # filter designs and responses of the audio post-processing tests
  python3-crcmod                             # CRC oracle of the NVRAM record tests
  python3                                    # calendar oracle (datetime) of the real-time clock tests
  libjpeg-turbo-progs libimage-exiftool-perl imagemagick  # oracles and variants of the imaging tests
  lame twolame sox mpg123 python3-mutagen eyed3 zzuf      # streams, tags and flips of the MP3 tests
  ffmpeg                                     # the video decoder tests' film stream and their ffprobe oracle; the overlay picture loader's test frame
  linux-libc-dev                             # the kernel headers' DMT and CEA-861 timings the component/VGA tests compare with
  libzvbi-dev                                # caption parity (libzvbi) of the VBI slicer tests
  pcsc-tools                                 # real ATRs (smartcard_list.txt) for the smart-card engine tests
  libzvbi-dev                                # the bit-reversal table (vbi_rev8) the VBI block tests compare with
  fdisk dosfstools mtools ntfs-3g            # USB disk images (sfdisk, mkfs.vfat, mkntfs, mdir) and the host board's FAT mounts (mcopy)
  openssl                                    # the AES-128 CTR oracle of the cipher engine tests
  dvbpsi-utils                               # dvbinfo: the channel-table oracle of the PSIP service tests
  fonts-dejavu-core                          # the DejaVu faces the font engine renders (the ticker's and captions')
  fonts-roboto-unhinted                      # Roboto Condensed: the GUI's book and bold faces (platform/fonts/README.md)
  freetype2-demos                            # ftdump: the font metrics' oracle of the font engine's tests
  fonttools                                  # pyftsubset and ttx: the font fuzz target's seeds, cuts of the DejaVu faces
  libpng-dev:i386                            # the host panel's PNG screenshots, in the 32-bit build
  libpixman-1-dev:i386                       # pixman's OVER beside software compositing in its benchmark
  libfreetype-dev:i386                       # the font engine over FreeType, in the 32-bit build
  libcrypt-dev:i386                          # the C library's crypt in the 32-bit build
  libzvbi-dev:i386                           # libzvbi's VBI lines and raw decoder beside the kernel's slicers, in the 32-bit build
  python3-serial socat                       # the tuning tool's serial line in the tests; the echo peer of the tuning benchmark
  picocom                                    # the factory port's terminal that the README and the set's console name
  libavcodec-dev:i386                        # the chip model's video and audio decoding engines, in the 32-bit build
  zvbi                                       # zvbi-atsc-cc: the DTVCC oracle of the caption decoder's stream test
  clang-format-19                            # the house style's check in the test command (.clang-format)
  clang-14 libclang-rt-14-dev                # the clang builds of the test command and the fuzz build (libFuzzer, the sanitizers)
  pango1.0-tools                             # pango-view: the text rendering beside the GUI port's in its benchmark
  tesseract-ocr                              # tesseract: reads the widget tests' dialog title off the panel screenshot
  tesseract-ocr-fra                          # French for tesseract: the menu's French captions on the panel screenshot
  iso-codes                                  # ISO 639-2/B language codes: the oracle of the digital audio page's codes
  libsdl2-dev:i386                           # the panel's desktop window (tvapp --window) over SDL2, in the 32-bit build
  xvfb xdotool                               # the window's test: a virtual X display and the keys pressed on it
)
# Two clones' test commands may start at once: one looks and installs at a
# time, and the other finds the packages there (apt itself refuses a second
# installer while one runs).
exec 9> "${TMPDIR:-/tmp}/vyr-install-deps.lock"
flock 9
# The 32-bit build links 32-bit libraries: the i386 architecture must be known
# to dpkg before its packages can be installed.
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
added_arch=0
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
  added_arch=1
fi
need=()
for pkg in "${packages[@]}"; do
  dpkg -s "$pkg" > /dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ] || [ $added_arch -eq 1 ]; then
  $SUDO apt-get update -qq
  [ ${#need[@]} -eq 0 ] || $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${need[@]}" > /dev/null
fi
