#!/usr/bin/env bash
# The robustness runs against tftpd-hpa on loopback:
# ./scripts/trust.sh [--busy] [options, see --help]; the same as
# ./scripts/bench.sh trust. Not part of the tests: it takes minutes and its
# figures depend on the machine.
exec "$(dirname "$0")/bench.sh" trust "$@"
