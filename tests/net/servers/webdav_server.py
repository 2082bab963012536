#!/usr/bin/env python3
"""Starts nginx as a WebDAV server over HTTPS with basic authentication on 127.0.0.1.

Writes its configuration into --work, prints "PORT <n>" and then becomes the nginx process
(a single process: no master, no daemon), so the test stops it with one signal.
"""
import argparse
import os
import socket
import subprocess
import sys


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--work", required=True)
    p.add_argument("--root", required=True)
    p.add_argument("--cert", required=True)
    p.add_argument("--key", required=True)
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    args = p.parse_args()

    nginx = "/usr/sbin/nginx"
    module = "/usr/lib/nginx/modules/ngx_http_dav_ext_module.so"
    hashed = subprocess.run(["openssl", "passwd", "-apr1", args.password], check=True,
                            capture_output=True, text=True).stdout.strip()
    htpasswd = os.path.join(args.work, "htpasswd")
    with open(htpasswd, "w") as f:
        f.write("%s:%s\n" % (args.user, hashed))

    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()

    temp = os.path.join(args.work, "tmp")
    os.makedirs(temp, exist_ok=True)
    conf = os.path.join(args.work, "nginx.conf")
    with open(conf, "w") as f:
        f.write("""
load_module {module};
error_log {work}/error.log warn;
pid {work}/nginx.pid;
events {{ worker_connections 64; }}
http {{
  access_log off;
  client_body_temp_path {temp}/body;
  proxy_temp_path {temp}/proxy;
  fastcgi_temp_path {temp}/fastcgi;
  uwsgi_temp_path {temp}/uwsgi;
  scgi_temp_path {temp}/scgi;
  server {{
    listen 127.0.0.1:{port} ssl;
    ssl_certificate {cert};
    ssl_certificate_key {key};
    root {root};
    location / {{
      auth_basic "saved games";
      auth_basic_user_file {htpasswd};
      dav_methods PUT DELETE MKCOL COPY MOVE;
      dav_ext_methods PROPFIND OPTIONS;
      dav_access user:rw;
      client_max_body_size 16m;
    }}
  }}
}}
""".format(module=module, work=args.work, temp=temp, port=port, cert=args.cert, key=args.key,
           root=args.root, htpasswd=htpasswd))
    print("PORT %d" % port, flush=True)
    os.execv(nginx, [nginx, "-p", args.work, "-c", conf, "-g", "daemon off; master_process off;"])


if __name__ == "__main__":
    sys.exit(main())
