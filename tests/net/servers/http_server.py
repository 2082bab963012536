#!/usr/bin/env python3
"""A tiny HTTP server on 127.0.0.1 for the network tests, able to misbehave on purpose.

Prints "PORT <n>" once it listens. Every connection gets the behaviour of --mode:
  ok         status --status, body of --size bytes (or --body), Content-Length header
  lower      as ok, with the length header written in lower case
  nolength   status 200 and a body, no length header, then close
  silent     accepts and never answers
  stall      sends the header and --send bytes of a --size body, then waits forever
  slow       sends the body one byte every --delay seconds
  truncated  announces --size bytes, sends --send bytes, closes
  hugeheader sends header lines without end
  drip       announces --size bytes and sends one byte every --delay seconds
  late       waits --delay seconds, then answers as ok
  nolocation status --status (a redirect) without a Location header and without a body
  redirect   status 302 to --location (default: the same path again, a loop)
  garbage    answers with bytes that are not HTTP, then closes
With --record FILE the request bytes of each connection are appended to FILE.
With --cert/--key the server speaks TLS.
"""
import argparse
import socket
import ssl
import sys
import threading
import time


def body_bytes(size):
    return bytes((i * 7 + 3) % 256 for i in range(size))


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data and len(data) < 65536:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    return data


def handle(conn, args):
    try:
        request = read_request(conn)
        if args.record:
            with open(args.record, "ab") as f:
                f.write(request)
        if args.mode == "silent":
            time.sleep(3600)
            return
        if args.mode == "garbage":
            conn.sendall(bytes((i * 31 + 17) % 256 for i in range(2048)) + b"\r\n\r\n")
            return
        if args.mode in ("nolocation", "redirect"):
            status = args.status if args.mode == "nolocation" else 302
            head = "HTTP/1.1 %d Found\r\nContent-Length: 0\r\nConnection: close\r\n" % status
            if args.mode == "redirect":
                path = request.split(b" ")[1].decode("latin-1") if request.count(b" ") >= 2 else "/"
                head += "Location: %s\r\n" % (args.location or path)
            conn.sendall(head.encode() + b"\r\n")
            return
        if args.mode == "late":
            time.sleep(args.delay)
        body = args.body.encode() if args.body is not None else body_bytes(args.size)
        reason = {200: "OK", 404: "Not Found", 500: "Internal Server Error"}.get(args.status, "Status")
        head = "HTTP/1.1 %d %s\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n" % (args.status, reason)
        if args.mode == "hugeheader":
            conn.sendall(head.encode())
            line = ("X-Filler: " + "a" * 1000 + "\r\n").encode()
            for _ in range(100000):
                conn.sendall(line)
            return
        if args.mode == "lower":
            head += "content-length: %d\r\n" % len(body)
        elif args.mode != "nolength":
            head += "Content-Length: %d\r\n" % len(body)
        conn.sendall(head.encode() + b"\r\n")
        if args.mode in ("ok", "lower", "nolength", "late"):
            conn.sendall(body)
        elif args.mode == "stall":
            conn.sendall(body[: args.send])
            time.sleep(3600)
        elif args.mode == "truncated":
            conn.sendall(body[: args.send])
        elif args.mode == "drip":
            for i in range(len(body)):
                conn.sendall(body[i : i + 1])
                time.sleep(args.delay)
        elif args.mode == "slow":
            for i in range(len(body)):
                conn.sendall(body[i : i + 1])
                time.sleep(args.delay)
    except (OSError, ssl.SSLError):
        pass
    finally:
        try:
            conn.close()
        except OSError:
            pass


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", default="ok")
    p.add_argument("--status", type=int, default=200)
    p.add_argument("--size", type=int, default=0)
    p.add_argument("--send", type=int, default=0)
    p.add_argument("--delay", type=float, default=0.5)
    p.add_argument("--body")
    p.add_argument("--location")
    p.add_argument("--record")
    p.add_argument("--cert")
    p.add_argument("--key")
    args = p.parse_args()

    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    context = None
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
    print("PORT %d" % listener.getsockname()[1], flush=True)
    while True:
        conn, _ = listener.accept()
        if context is not None:
            try:
                conn.settimeout(10)
                conn = context.wrap_socket(conn, server_side=True)
                conn.settimeout(None)
            except (OSError, ssl.SSLError):
                conn.close()
                continue
        threading.Thread(target=handle, args=(conn, args), daemon=True).start()


if __name__ == "__main__":
    try:
        main()
    except KeyboardInterrupt:
        sys.exit(0)
