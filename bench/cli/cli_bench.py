#!/usr/bin/env python3
"""Measures the command line against tftpd-hpa on loopback, beside tftp-hpa.

  start-up    time from starting `ostrel receive` to its request arriving at
              a silent socket of this program (median of --runs)
  single      one plain send and receive of --size MB: MB/s and CPU us per
              block of `ostrel` and of tftp-hpa's `tftp`, alternating
  parallel    one file sent to --servers tftpd-hpa servers at once:
              `ostrel send --parallel N` against N `tftp` processes

Every server listens on 127.0.0.1 on a free port, serves a scratch folder and
is stopped by its process group at the end, also on failure or Ctrl-C; every
transferred file is compared with its source. Run as root (tftpd -u root).

  bench/cli/cli_bench.py --ostrel build/app/ostrel [--size 32] [--servers 20] [--runs 5]
"""

import argparse
import os
import resource
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

TFTPD = "/usr/sbin/in.tftpd"
TFTP = "/usr/bin/tftp"
BLOCK = 512
MB = 1000 * 1000


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Tftpd:
    """tftpd-hpa on 127.0.0.1, in a process group of its own."""

    def __init__(self, root):
        self.root = root
        self.port = free_port()
        self.process = subprocess.Popen(
            [TFTPD, "-L", "-s", root, "-c", "-u", "root", "-a", f"127.0.0.1:{self.port}"],
            start_new_session=True)
        deadline = time.monotonic() + 10
        while not self.listening():
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise RuntimeError("tftpd-hpa did not start")
            time.sleep(0.01)

    def listening(self):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as probe:
            try:
                probe.bind(("127.0.0.1", self.port))
                return False
            except OSError:
                return True

    def stop(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        self.process.wait()


def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime


def timed(commands, cwd):
    """Runs the commands at once; wall seconds and CPU seconds of them all."""
    cpu = children_cpu()
    start = time.monotonic()
    processes = [subprocess.Popen(c, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE) for c in commands]
    for p in processes:
        _, err = p.communicate()
        if p.returncode != 0:
            raise RuntimeError(f"{' '.join(commands[0][:3])}... failed ({p.returncode}): {err.decode()}")
    return time.monotonic() - start, children_cpu() - cpu


def same(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        return x.read() == y.read()


def startup(ostrel, runs):
    delays = []
    for _ in range(runs):
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as silent, tempfile.TemporaryDirectory() as scratch:
            silent.bind(("127.0.0.1", 0))
            silent.settimeout(10)
            start = time.monotonic()
            child = subprocess.Popen([ostrel, "receive", "x", f"127.0.0.1:{silent.getsockname()[1]}"], cwd=scratch,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            silent.recvfrom(2048)
            delays.append((time.monotonic() - start) * 1000)
            child.send_signal(signal.SIGTERM)
            child.wait()
    print(f"start-up to the request on the wire: median {statistics.median(delays):.1f} ms "
          f"(min {min(delays):.1f}, max {max(delays):.1f}, {runs} runs)")


def single(ostrel, size, runs, scratch, servers):
    server = servers[0]
    source = os.path.join(scratch, "source.bin")
    blocks = size // BLOCK + 1
    clients = {
        "ostrel": {
            "send": lambda: [ostrel, "send", source, f"127.0.0.1:{server.port}", "--as", "up.bin", "--quiet"],
            "receive": lambda: [ostrel, "receive", "source.bin", f"127.0.0.1:{server.port}", "-o", "down.bin", "-q"],
        },
        "tftp-hpa": {
            "send": lambda: [TFTP, "127.0.0.1", str(server.port), "-m", "binary", "-c", "put", source, "up.bin"],
            "receive": lambda: [TFTP, "127.0.0.1", str(server.port), "-m", "binary", "-c", "get", "source.bin",
                                "down.bin"],
        },
    }
    os.link(source, os.path.join(server.root, "source.bin"))
    figures = {}
    for _ in range(runs):
        for client, directions in clients.items():
            for direction, command in directions.items():
                wall, cpu = timed([command()], scratch)
                result = os.path.join(server.root, "up.bin") if direction == "send" else os.path.join(scratch,
                                                                                                     "down.bin")
                if not same(source, result):
                    raise RuntimeError(f"{client} {direction}: the file differs")
                os.remove(result)
                figures.setdefault((client, direction), []).append((wall, cpu))
    for direction in ("send", "receive"):
        for client in clients:
            runs_of = figures[(client, direction)]
            wall = statistics.median(w for w, _ in runs_of)
            cpu = statistics.median(c for _, c in runs_of)
            print(f"{direction:8} {client:9} {size / MB / wall:7.2f} MB/s (median wall {wall:.2f} s, "
                  f"with a receive's final wait)  CPU {cpu * 1e6 / blocks:6.2f} us/block")


def parallel(ostrel, size, runs, scratch, servers):
    source = os.path.join(scratch, "source.bin")
    addresses = [f"127.0.0.1:{s.port}" for s in servers]
    commands = {
        "ostrel": lambda: [[ostrel, "send", source, *addresses, "--as", "up.bin", "--parallel", str(len(servers)),
                            "--quiet"]],
        "tftp-hpa": lambda: [[TFTP, "127.0.0.1", str(s.port), "-m", "binary", "-c", "put", source, "up.bin"]
                             for s in servers],
    }
    totals = {}
    for _ in range(runs):
        for client, make in commands.items():
            wall, cpu = timed(make(), scratch)
            for s in servers:
                if not same(source, os.path.join(s.root, "up.bin")):
                    raise RuntimeError(f"{client}: a server's file differs")
                os.remove(os.path.join(s.root, "up.bin"))
            totals.setdefault(client, []).append((wall, cpu))
    rates = {}
    for client, runs_of in totals.items():
        wall = statistics.median(w for w, _ in runs_of)
        cpu = statistics.median(c for _, c in runs_of)
        rates[client] = len(servers) * size / MB / wall
        print(f"send to {len(servers)} at once  {client:9} {rates[client]:7.2f} MB/s in all "
              f"(median wall {wall:.2f} s)  CPU {cpu:.2f} s, all byte-exact")
    print(f"ostrel / tftp-hpa: {rates['ostrel'] / rates['tftp-hpa']:.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ostrel", required=True)
    parser.add_argument("--size", type=int, default=32, help="MB per file")
    parser.add_argument("--servers", type=int, default=20)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    ostrel = os.path.abspath(args.ostrel)
    size = args.size * MB
    servers = []
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(130))
    try:
        with tempfile.TemporaryDirectory() as scratch:
            with open(os.path.join(scratch, "source.bin"), "wb") as source:
                source.write(os.urandom(size))
            for i in range(args.servers):
                root = os.path.join(scratch, f"server{i}")
                os.mkdir(root)
                servers.append(Tftpd(root))
            startup(ostrel, max(args.runs, 10))
            single(ostrel, size, args.runs, scratch, servers)
            parallel(ostrel, size, args.runs, scratch, servers)
    finally:
        for server in servers:
            server.stop()


if __name__ == "__main__":
    main()
