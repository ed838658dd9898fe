"""Servers and clients of the traffic test's namespaces. Each server answers
with the address it saw the client come from, so the client learns which
way its packets went.
  traffic_world.py serve-http ADDRESS...   HTTP on port 80 of each address
  traffic_world.py serve-dns ADDRESS       DNS on port 53: every A query is
                                           answered with the asker's address
  traffic_world.py fetch HOST              prints what the HTTP server saw
  traffic_world.py resolve SERVER NAME     prints the A record SERVER gives
  traffic_world.py spray HOST SECONDS      sends a UDP datagram to HOST every 10 ms
Clients give up after two seconds with exit code 1.
"""
import ipaddress
import socket
import struct
import sys
import threading
import time


def serve_http(address):
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    server = socket.socket(family, socket.SOCK_STREAM)
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind((address, 80))
    server.listen(16)
    while True:
        client, peer = server.accept()
        with client:
            client.settimeout(2)
            try:
                client.recv(4096)
                body = (peer[0] + "\n").encode()
                client.sendall(b"HTTP/1.0 200 OK\r\nContent-Length: %d\r\n\r\n%s" % (len(body), body))
            except OSError:
                pass


def serve_dns(address):
    server = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    server.bind((address, 53))
    while True:
        query, peer = server.recvfrom(512)
        if len(query) < 12:
            continue
        question_end = query.index(b"\0", 12) + 5
        header = query[:2] + struct.pack(">HHHHH", 0x8180, 1, 1, 0, 0)
        answer = struct.pack(">HHHIH", 0xC00C, 1, 1, 60, 4) + socket.inet_aton(peer[0])
        server.sendto(header + query[12:question_end] + answer, peer)


def fetch(host):
    family = socket.AF_INET6 if ipaddress.ip_address(host).version == 6 else socket.AF_INET
    with socket.socket(family, socket.SOCK_STREAM) as client:
        client.settimeout(2)
        client.connect((host, 80))
        client.sendall(b"GET / HTTP/1.0\r\n\r\n")
        reply = b""
        while chunk := client.recv(4096):
            reply += chunk
    print(reply.split(b"\r\n\r\n", 1)[1].decode().strip())


def resolve(server, name):
    question = b"".join(bytes([len(part)]) + part.encode() for part in name.split(".")) + b"\0"
    query = struct.pack(">HHHHHH", 0x4E56, 0x0100, 1, 0, 0, 0) + question + struct.pack(">HH", 1, 1)
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as client:
        client.settimeout(2)
        client.sendto(query, (server, 53))
        reply = client.recv(512)
    print(socket.inet_ntoa(reply[-4:]))


def spray(host, seconds):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as client:
        for _ in range(int(float(seconds) * 100)):
            try:
                client.sendto(b"spray", (host, 9))
            except OSError:
                pass
            time.sleep(0.01)


def main():
    command, arguments = sys.argv[1], sys.argv[2:]
    try:
        if command == "serve-http":
            threads = [threading.Thread(target=serve_http, args=(a,), daemon=True) for a in arguments]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        elif command == "serve-dns":
            serve_dns(arguments[0])
        elif command == "fetch":
            fetch(arguments[0])
        elif command == "resolve":
            resolve(arguments[0], arguments[1])
        elif command == "spray":
            spray(arguments[0], arguments[1])
        else:
            sys.exit("unknown command " + command)
    except OSError as error:
        print(error, file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
