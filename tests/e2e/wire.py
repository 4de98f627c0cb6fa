"""A blocking D-Bus client of a few dozen lines, for the accessibility tree's reads.

A walk of a call page's tree makes hundreds of calls one after another. Through libatspi or
GDBus each costs the journey's Python more than the window spends answering it (wrappers, a
worker thread, a main context per call); here a call is one write and one read on the socket.

    bus = Connection(address)
    bus.call("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root",
             "org.a11y.atspi.Accessible", "GetChildren")   # -> [[("(so)" values)...]]
"""
import os
import socket
import struct

HEADER = struct.Struct("<cBBBIII")
CALL, RETURN, ERROR, SIGNAL = 1, 2, 3, 4
PATH, INTERFACE, MEMBER, ERROR_NAME, REPLY_SERIAL, DESTINATION, SIGNATURE = 1, 2, 3, 4, 5, 6, 8
FIXED = {"y": "B", "b": "I", "n": "h", "q": "H", "i": "i", "u": "I", "x": "q", "t": "Q",
         "d": "d", "h": "I"}


class Error(Exception):
    """An error reply: name is the D-Bus error name (as for an object that went meanwhile)."""

    def __init__(self, name, message=""):
        super().__init__("%s: %s" % (name, message))
        self.name = name


def _pad(n, align):
    return (align - n % align) % align


def _complete(sig, i):
    """The end of the single complete type starting at sig[i]."""
    c = sig[i]
    if c == "a":
        return _complete(sig, i + 1)
    if c in "({":
        close = ")" if c == "(" else "}"
        i += 1
        while sig[i] != close:
            i = _complete(sig, i)
        return i + 1
    return i + 1


def _split(sig):
    types, i = [], 0
    while i < len(sig):
        j = _complete(sig, i)
        types.append(sig[i:j])
        i = j
    return types


def _alignment(t):
    c = t[0]
    if c in "({xtd":
        return 8
    if c in "yvg":
        return 1
    if c in "nq":
        return 2
    return 4


class _Writer:
    def __init__(self):
        self.buf = bytearray()

    def align(self, n):
        self.buf += b"\0" * _pad(len(self.buf), n)

    def put(self, t, value):
        c = t[0]
        if c in FIXED:
            self.align(struct.calcsize(FIXED[c]))
            self.buf += struct.pack("<" + FIXED[c], value)
        elif c in "so":
            data = value.encode()
            self.align(4)
            self.buf += struct.pack("<I", len(data)) + data + b"\0"
        elif c == "g":
            data = value.encode()
            self.buf += struct.pack("<B", len(data)) + data + b"\0"
        elif c == "v":
            sig, inner = value
            self.put("g", sig)
            self.put(sig, inner)
        elif c == "(":
            self.align(8)
            for sub, v in zip(_split(t[1:-1]), value):
                self.put(sub, v)
        elif c == "a":
            self.align(4)
            at = len(self.buf)
            self.buf += b"\0\0\0\0"
            self.align(_alignment(t[1:]))
            start = len(self.buf)
            for v in value:
                self.put(t[1:], v)
            struct.pack_into("<I", self.buf, at, len(self.buf) - start)
        else:
            raise ValueError("cannot write D-Bus type %r" % t)


class _Reader:
    def __init__(self, data, pos=0):
        self.data = data
        self.pos = pos

    def align(self, n):
        self.pos += _pad(self.pos, n)

    def get(self, t):
        c = t[0]
        if c in FIXED:
            fmt = "<" + FIXED[c]
            self.align(struct.calcsize(fmt))
            value = struct.unpack_from(fmt, self.data, self.pos)[0]
            self.pos += struct.calcsize(fmt)
            return bool(value) if c == "b" else value
        if c in "so":
            self.align(4)
            n = struct.unpack_from("<I", self.data, self.pos)[0]
            self.pos += 4 + n + 1
            return self.data[self.pos - n - 1:self.pos - 1].decode()
        if c == "g":
            n = self.data[self.pos]
            self.pos += 1 + n + 1
            return self.data[self.pos - n - 1:self.pos - 1].decode()
        if c == "v":
            return self.get(self.get("g"))
        if c in "({":
            self.align(8)
            return tuple(self.get(sub) for sub in _split(t[1:-1]))
        if c == "a":
            self.align(4)
            n = struct.unpack_from("<I", self.data, self.pos)[0]
            self.pos += 4
            self.align(_alignment(t[1:]))
            end, items = self.pos + n, []
            while self.pos < end:
                items.append(self.get(t[1:]))
            return dict(items) if t[1] == "{" else items
        raise ValueError("cannot read D-Bus type %r" % t)


class Connection:
    """One connection to a message bus at a D-Bus address (unix:path= or unix:abstract=)."""

    def __init__(self, address, timeout=None):
        """timeout: seconds any one read or write may wait, the handshake's included."""
        params = dict(kv.split("=", 1) for kv in address.split(":", 1)[1].split(","))
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.settimeout(timeout)
        if "path" in params:
            self.sock.connect(params["path"])
        else:
            self.sock.connect("\0" + params["abstract"])
        self.sock.sendall(b"\0AUTH EXTERNAL " + str(os.getuid()).encode().hex().encode()
                          + b"\r\n")
        reply = self._line()
        if not reply.startswith(b"OK"):
            raise Error("org.freedesktop.DBus.Error.AuthFailed", reply.decode(errors="replace"))
        self.sock.sendall(b"BEGIN\r\n")
        self.inbox = bytearray()
        self.serial = 0
        self.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello")

    def _line(self):
        line = b""
        while not line.endswith(b"\r\n"):
            chunk = self.sock.recv(1)
            if not chunk:
                raise Error("org.freedesktop.DBus.Error.Disconnected", "during authentication")
            line += chunk
        return line

    def call(self, destination, path, interface, member, signature="", args=()):
        """The reply's values, as a list; raises Error for an error reply."""
        reply = self.calls([(destination, path, interface, member, signature, args)])[0]
        if isinstance(reply, Error):
            raise reply
        return reply

    def calls(self, requests):
        """Several calls sent at once, their replies read after: one wake-up of the bus and of
        the answering process for all of them. Each reply is its values or an Error."""
        out, serials = bytearray(), {}
        for destination, path, interface, member, signature, args in requests:
            self.serial += 1
            serials[self.serial] = len(serials)
            body = _Writer()
            for t, v in zip(_split(signature), args):
                body.put(t, v)
            fields = [(PATH, ("o", path)), (INTERFACE, ("s", interface)),
                      (MEMBER, ("s", member)), (DESTINATION, ("s", destination))]
            if signature:
                fields.append((SIGNATURE, ("g", signature)))
            head = _Writer()
            head.buf += HEADER.pack(b"l", CALL, 0, 1, len(body.buf), self.serial, 0)[:12]
            head.put("a(yv)", fields)
            head.align(8)
            out += head.buf + body.buf
        self.sock.sendall(out)
        replies = [None] * len(serials)
        left = len(serials)
        while left:
            kind, fields, data, pos = self._receive()
            index = serials.get(fields.get(REPLY_SERIAL)) if kind in (RETURN, ERROR) else None
            if index is None:
                continue  # a signal, or the reply to an earlier call given up on
            reader = _Reader(data, pos)
            values = [reader.get(t) for t in _split(fields.get(SIGNATURE, ""))]
            replies[index] = values if kind == RETURN else \
                Error(fields.get(ERROR_NAME, "?"), values[0] if values else "")
            left -= 1
        return replies

    def _receive(self):
        """The next whole message: (type, header fields, bytes, where its body starts)."""
        while True:
            if len(self.inbox) >= 16:
                order, kind, _, _, length, _, fields_len = HEADER.unpack_from(self.inbox)
                if order != b"l":  # every reader here is little-endian, as the buses here are
                    raise Error("org.freedesktop.DBus.Error.NotSupported", "a big-endian message")
                start = 16 + fields_len + _pad(16 + fields_len, 8)
                if len(self.inbox) >= start + length:
                    data = bytes(self.inbox[:start + length])
                    del self.inbox[:start + length]
                    fields = dict(_Reader(data, 12).get("a(yv)"))
                    return kind, fields, data, start
            chunk = self.sock.recv(65536)
            if not chunk:
                raise Error("org.freedesktop.DBus.Error.Disconnected", "the bus went away")
            self.inbox += chunk

