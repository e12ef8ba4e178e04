#!/usr/bin/env python3
"""A loopback TCP relay that holds every segment it relays DELAY_MS in each direction.

delay_proxy.py TARGET_PORT PORTFILE [--delay-ms MS] [--login-delay-ms LOGIN] [--listen HOST]
               [--also-ports FIRST-LAST]
Listens on a free port of 127.0.0.1 (or HOST), writes it to PORTFILE, and relays each connection to
127.0.0.1:TARGET_PORT. Whatever arrives on one side leaves on the other MS milliseconds later, in
order: a link of 2 x MS round trip with loopback's bandwidth, for the tests and benchmarks that
must stand for a real link and not only for loopback. With LOGIN, the server's first bytes on each connection
leave LOGIN milliseconds later still: a server whose every login takes that long (a slow password
check, a busy host), on any link.
"""
import argparse
import asyncio


async def pump(reader, writer, delay, first_delay=0.0):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def send():
        while True:
            due, data = await queue.get()
            wait = due - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if data is None:
                try:
                    writer.write_eof()
                except (OSError, RuntimeError):
                    pass
                return
            writer.write(data)
            await writer.drain()

    sender = asyncio.ensure_future(send())
    try:
        while True:
            data = await reader.read(256 * 1024)
            queue.put_nowait((loop.time() + delay + first_delay, data if data else None))
            first_delay = 0.0
            if not data:
                break
        await sender
    except (OSError, asyncio.CancelledError):
        sender.cancel()
    finally:
        try:
            writer.close()
        except OSError:
            pass


async def main():
    p = argparse.ArgumentParser()
    p.add_argument("target", type=int)
    p.add_argument("portfile")
    p.add_argument("--delay-ms", type=float, default=15.0)
    p.add_argument("--login-delay-ms", type=float, default=0.0)
    p.add_argument("--listen", default="127.0.0.1")
    p.add_argument("--also-ports", default="")
    a = p.parse_args()
    delay = a.delay_ms / 1000.0
    login_delay = a.login_delay_ms / 1000.0

    def relay_to(target, first_delay):
        async def relay(client_reader, client_writer):
            try:
                server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target)
            except OSError:
                client_writer.close()
                return
            await asyncio.gather(pump(client_reader, server_writer, delay),
                                 pump(server_reader, client_writer, delay, first_delay), return_exceptions=True)
        return relay

    if a.also_ports:
        first, last = (int(n) for n in a.also_ports.split("-"))
        for data_port in range(first, last + 1):
            await asyncio.start_server(relay_to(data_port, 0.0), a.listen, data_port)
    server = await asyncio.start_server(relay_to(a.target, login_delay), a.listen, 0)
    port = server.sockets[0].getsockname()[1]
    with open(a.portfile + ".tmp", "w") as f:
        f.write(str(port))
    import os
    os.replace(a.portfile + ".tmp", a.portfile)
    async with server:
        await server.serve_forever()


asyncio.run(main())
