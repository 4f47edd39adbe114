#!/usr/bin/env python3
"""A far, lossy link between two network namespaces, made in user space
because the kernel here has no packet scheduler that delays or drops.

Two TUN devices carry IP packets: one is moved into the server's namespace,
the other into the client's, and this program forwards every packet from one
to the other. Each direction has the link's rate (a packet leaves when the
one before it has left), a one-way delay, a queue as deep as a router's
(packets beyond it are dropped, so a sender that outruns the link sees loss
as it would on a real one) and a random loss. Runs until it is ended.

  far_link.py --server-ns A --client-ns B --rtt-ms 150 --rate-mbit 20 --loss 0.005
"""
import argparse
import collections
import fcntl
import os
import random
import select
import struct
import subprocess
import sys
import time

TUNSETIFF = 0x400454CA
IFF_TUN = 0x0001
IFF_NO_PI = 0x1000


def open_tun(name):
    fd = os.open("/dev/net/tun", os.O_RDWR | os.O_NONBLOCK)
    fcntl.ioctl(fd, TUNSETIFF, struct.pack("16sH", name.encode(), IFF_TUN | IFF_NO_PI))
    return fd


def ip(*arguments):
    subprocess.run(["ip", *arguments], check=True)


class Direction:
    """One way of the link: packets wait for the link, cross it, then arrive."""

    def __init__(self, source, target, rate, delay, loss, queue_bytes):
        self.source, self.target = source, target
        self.rate, self.delay, self.loss = rate, delay, loss
        self.queue_bytes = queue_bytes
        self.free_at = 0.0
        self.waiting = collections.deque()  # (arrival time, departure time, packet)
        self.sent = self.dropped = 0

    def queued_bytes(self, now):
        # Bytes that have not yet left the sender's end of the link.
        return max(0.0, self.free_at - now) * self.rate / 8

    def take(self, packet, now):
        if random.random() < self.loss or self.queued_bytes(now) + len(packet) > self.queue_bytes:
            self.dropped += 1
            return
        leaves = max(now, self.free_at) + len(packet) * 8 / self.rate
        self.free_at = leaves
        self.waiting.append((leaves + self.delay, leaves, packet))

    def deliver(self, now):
        while self.waiting and self.waiting[0][0] <= now:
            try:
                os.write(self.target, self.waiting.popleft()[2])
                self.sent += 1
            except BlockingIOError:
                self.dropped += 1

    def next_due(self):
        return self.waiting[0][0] if self.waiting else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server-ns", required=True)
    parser.add_argument("--client-ns", required=True)
    parser.add_argument("--rtt-ms", type=float, default=150)
    parser.add_argument("--rate-mbit", type=float, default=20)
    parser.add_argument("--loss", type=float, default=0.005, help="fraction of packets lost, each way")
    parser.add_argument("--server-address", default="10.77.0.1")
    parser.add_argument("--client-address", default="10.77.0.2")
    args = parser.parse_args()

    # The devices outlive their move into the namespaces: this program keeps
    # their descriptors.
    server = open_tun("vxfar-srv")
    client = open_tun("vxfar-cli")
    for device, ns, mine, peer in (("vxfar-srv", args.server_ns, args.server_address, args.client_address),
                                   ("vxfar-cli", args.client_ns, args.client_address, args.server_address)):
        # A link just ended may not have left its namespace yet.
        subprocess.run(["ip", "-n", ns, "link", "del", device], stderr=subprocess.DEVNULL)
        ip("link", "set", device, "netns", ns)
        ip("-n", ns, "addr", "add", mine, "peer", peer, "dev", device)
        ip("-n", ns, "link", "set", device, "up")
        ip("-n", ns, "link", "set", "lo", "up")

    rate = args.rate_mbit * 1e6
    delay = args.rtt_ms / 2000.0
    # A router's queue of about one round trip of the link's data.
    queue_bytes = max(64 * 1024, int(rate / 8 * args.rtt_ms / 1000))
    to_server = Direction(client, server, rate, delay, args.loss, queue_bytes)
    to_client = Direction(server, client, rate, delay, args.loss, queue_bytes)
    by_source = {client: to_server, server: to_client}
    print("ready", flush=True)
    while True:
        now = time.monotonic()
        dues = [d for d in (to_server.next_due(), to_client.next_due()) if d is not None]
        timeout = max(0.0, min(dues) - now) if dues else None
        readable, _, _ = select.select([client, server], [], [], timeout)
        now = time.monotonic()
        for fd in readable:
            while True:
                try:
                    packet = os.read(fd, 65536)
                except BlockingIOError:
                    break
                by_source[fd].take(packet, now)
        to_server.deliver(now)
        to_client.deliver(now)


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
