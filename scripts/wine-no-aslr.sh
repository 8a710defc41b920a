# Sourced first by the scripts that start Wine, with the script's own
# arguments: runs the script again with the kernel's address randomization
# off, unless it runs so already. Every process it starts, Wine's included,
# inherits the setting.
#
# Why: Debian's Wine 8 has no preloader. Its loader is a program fixed at
# 0x7d000000, and the kernel places the program break (the start of its
# heap) at random above it: within 32 MiB on older kernels, within 1 GiB
# since Linux 6.9. That range takes in 0x7ffe0000, where Wine must map every
# Windows process's shared user data, so now and then a process cannot start
# ("failed to map the shared user data: c0000018"), seen as a test that
# fails with no output or a child program that never ran. Without the
# randomization the break follows the loader directly, far below.
#
# Where it cannot be turned off (a kernel or container that refuses it),
# the first script says so once and marks the environment: the scripts and
# programs it starts (a suite's hundreds of program starts) neither try
# again nor say it again, and a program's own output stays its own.
if [ $((0x$(cat /proc/self/personality) & 0x0040000)) -eq 0 ] &&
   [ -z "${KESTREL_WINE_ASLR_ON:-}" ]; then
  if setarch "$(uname -m)" -R true 2>/dev/null; then
    exec setarch "$(uname -m)" -R "$0" "$@"
  fi
  echo "$(basename "$0"): cannot turn address randomization off (setarch -R):" \
    "Wine may now and then fail to start a program" >&2
  export KESTREL_WINE_ASLR_ON=1
fi
