"""examples/allow_server and examples/list_server on real loopback sockets:
each listens on 127.0.0.1, on ::ffff:127.0.0.1 for IPv4 peers of an IPv6 socket and, where this machine
has IPv6 on loopback, on ::1, each on a port of the kernel's choosing; peers
connect from 127.0.0.2, 127.0.0.3 and ::1, and each is let in or refused by
the list as the log says, with nothing on stderr. With a bad list it refuses
to start, telling each place. Only loopback addresses are used, and every
wait is bounded.

With --reloads, the server reads its list again on SIGHUP: a list
changed on disk lets in whom it now allows, and a bad one is refused while
the list it had stays.

    check_server.py [--reloads] [EMULATOR...] SERVER
"""
import os
import signal
import socket
import subprocess
import sys
import tempfile

RELOADS = sys.argv[1:2] == ["--reloads"]
SERVER = sys.argv[2:] if RELOADS else sys.argv[1:]
# Its messages start with its name.
NAME = os.path.basename(SERVER[-1])
TIMEOUT = 20


def ipv6_loopback():
    try:
        with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as probe:
            probe.bind(("::1", 0))
        return True
    except OSError:
        return False


def ask(family, source, target, port):
    """Connects from SOURCE to TARGET:PORT and returns the server's reply."""
    with socket.socket(family, socket.SOCK_STREAM) as client:
        client.settimeout(TIMEOUT)
        client.bind((source, 0))
        client.connect((target, port))
        return client.recv(64).decode()


def expect(what, got, wanted):
    if got != wanted:
        sys.exit(f"{what}:\n  got    {got!r}\n  wanted {wanted!r}")


def run_server(rules, connections, addresses):
    return subprocess.Popen(SERVER + [rules, str(connections)] + addresses,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            text=True)


def main():
    work = tempfile.mkdtemp(prefix="netmask-server-")
    rules = os.path.join(work, "allow.rules")
    with open(rules, "w") as file:
        file.write("# the office\n127.0.0.2\n10/8\n")
    addresses = ["127.0.0.1", "::ffff:127.0.0.1"]
    if ipv6_loopback():
        addresses.append("::1")
    # Each peer: its listener, its family and source, its reply and log.
    peers = [
        (0, socket.AF_INET, "127.0.0.2", "allowed",
         f"allowed 127.0.0.2 by {rules}:2"),
        (0, socket.AF_INET, "127.0.0.3", "refused", "refused 127.0.0.3"),
        (1, socket.AF_INET, "127.0.0.2", "allowed",
         f"allowed ::ffff:127.0.0.2 by {rules}:2"),
        (1, socket.AF_INET, "127.0.0.3", "refused",
         "refused ::ffff:127.0.0.3"),
    ]
    if len(addresses) == 3:
        peers.append((2, socket.AF_INET6, "::1", "refused",
                      "refused ::1: no IPv4 address"))
    server = run_server(rules, len(peers), addresses)
    try:
        ports = []
        for address in addresses:
            line = server.stdout.readline().split()
            expect("the listening line", line[:3], ["listening", "on", address])
            ports.append(int(line[4]))
        for listener, family, source, reply, _ in peers:
            # An IPv4 peer reaches the IPv4-mapped listener at 127.0.0.1.
            target = "::1" if family == socket.AF_INET6 else "127.0.0.1"
            expect(f"the reply to {source}",
                   ask(family, source, target, ports[listener]), reply + "\n")
        out, err = server.communicate(timeout=TIMEOUT)
    finally:
        if server.poll() is None:
            server.kill()
    expect("the exit status", server.returncode, 0)
    expect("the log", out.splitlines(), [log for *_, log in peers])
    expect("stderr", err, "")

    # A bad list: no listener at all, and every place told.
    with open(rules, "w") as file:
        file.write("10/8\n127.0.0.l\n10/0x8\n")
    server = run_server(rules, 1, ["127.0.0.1"])
    out, err = server.communicate(timeout=TIMEOUT)
    expect("the exit status of a bad list", server.returncode, 2)
    expect("stdout of a bad list", out, "")
    expect("stderr of a bad list", err,
           f"{NAME}: {rules}:2: `127.0.0.l' fails closed, allowing "
           "nothing; the library writes: allow_netmask: can't interpret mask "
           "`127.0.0.l' as an IPv4 address\n"
           f"{NAME}: {rules}:3: `10/0x8' has length 0: it allows every "
           "address\n")

    # An address that is not loopback is refused before any socket.
    with open(rules, "w") as file:
        file.write("10/8\n")
    server = run_server(rules, 1, ["192.0.2.1"])
    out, err = server.communicate(timeout=TIMEOUT)
    expect("the exit status off loopback", server.returncode, 2)
    expect("stderr off loopback", err,
           f"{NAME}: 192.0.2.1 is no loopback address\n")
    if RELOADS:
        check_reloads(rules)
    print(f"{NAME}: {len(peers)} peers answered, a bad list refused")


def check_reloads(rules):
    """A list read again on SIGHUP: a bad one is refused, and the list it
    had still answers; a good one answers from then on."""
    with open(rules, "w") as file:
        file.write("127.0.0.2\n")
    server = run_server(rules, 3, ["127.0.0.1"])
    try:
        port = int(server.stdout.readline().split()[4])
        expect("127.0.0.3 before", ask(socket.AF_INET, "127.0.0.3",
                                       "127.0.0.1", port), "refused\n")
        with open(rules, "w") as file:
            file.write("bad\n")
        server.send_signal(signal.SIGHUP)
        expect("a bad reload", server.stderr.readline(),
               f"{NAME}: {rules}:1: `bad' fails closed, allowing nothing; the "
               "library writes: allow_netmask: can't interpret mask "
               "`bad.0.0.0' as an IPv4 address\n")
        expect("the list kept", server.stderr.readline(),
               f"{NAME}: {rules}: kept the list it had\n")
        expect("127.0.0.2 after a bad reload",
               ask(socket.AF_INET, "127.0.0.2", "127.0.0.1", port),
               "allowed\n")
        with open(rules, "w") as file:
            file.write("127.0.0.3\n")
        server.send_signal(signal.SIGHUP)
        # The log so far, then the reload's own line.
        for line in ["refused 127.0.0.3", f"allowed 127.0.0.2 by {rules}:1",
                     f"reloaded {rules}"]:
            expect("the log", server.stdout.readline().rstrip("\n"), line)
        expect("127.0.0.3 after", ask(socket.AF_INET, "127.0.0.3",
                                      "127.0.0.1", port), "allowed\n")
        server.communicate(timeout=TIMEOUT)
    finally:
        if server.poll() is None:
            server.kill()
    expect("the exit status after reloads", server.returncode, 0)


main()
