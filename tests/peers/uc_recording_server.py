"""The scripted HTTP server (scripted_http_server.py), recording each request
target exactly as it arrived on the wire: the "path" of a recorded request
keeps its percent-escapes as the client sent them (%2F stays %2F, %2e stays
%2e), so tests can check which bytes a client put on the request line.

Run and drive it exactly like scripted_http_server.py.
"""

import asyncio
import contextvars

from aiohttp import web

import scripted_http_server as scripted

_raw_target = contextvars.ContextVar("raw_target", default=None)


class RawRequests(list):
    """The recorded requests, each with the raw request target as its path."""

    def append(self, item):
        raw = _raw_target.get()
        if raw is not None:
            item["path"] = raw
        super().append(item)


class RawScript(scripted.Script):
    def __init__(self):
        super().__init__()
        self.requests = RawRequests()


@web.middleware
async def keep_raw_target(request, handler):
    _raw_target.set(request.raw_path)
    return await handler(request)


def make_raw_app(script):
    app = base_make_app(script)
    app.middlewares.append(keep_raw_target)
    return app


base_make_app = scripted.make_app
scripted.Script = RawScript
scripted.make_app = make_raw_app

if __name__ == "__main__":
    asyncio.run(scripted.main())
