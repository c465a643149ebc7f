#!/usr/bin/env bash
# The fast-transfer benchmark against tftpd-hpa and atftpd on loopback:
# ./scripts/fastbench.sh [--busy] [options, see --help]; the same as
# ./scripts/bench.sh fast. It takes about 25 minutes (10 with --repeat 1)
# and its figures depend on the machine.
exec "$(dirname "$0")/bench.sh" fast "$@"
