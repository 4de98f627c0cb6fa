"""A STUN server on loopback (Binding only), handed out by the media bridge so that no
peer ever falls back to a public one."""
import asyncio
import binascii
import struct

MAGIC_COOKIE = 0x2112A442
BINDING_REQUEST = 0x0001
BINDING_SUCCESS = 0x0101
MAPPED_ADDRESS = 0x0001
XOR_MAPPED_ADDRESS = 0x0020
FINGERPRINT = 0x8028
FINGERPRINT_XOR = 0x5354554E


def binding_response(request, addr):
    """The success response to a Binding request from addr, or None for anything else.

    Classic (RFC 3489) requests, which libnice tries first, get a MAPPED-ADDRESS; RFC 5389 ones
    an XOR-MAPPED-ADDRESS and a FINGERPRINT."""
    if len(request) < 20:
        return None
    kind, length, cookie = struct.unpack("!HHI", request[:8])
    if kind != BINDING_REQUEST or 20 + length > len(request) or length % 4:
        return None
    host, port = addr[0], addr[1]
    if ":" in host:
        return None  # the sandbox is IPv4 loopback only
    packed = bytes(int(part) for part in host.split("."))
    transaction = request[4:20]  # with the cookie: RFC 3489 ids are all 16 bytes

    if cookie != MAGIC_COOKIE:
        attrs = struct.pack("!HHBBH", MAPPED_ADDRESS, 8, 0, 1, port) + packed
        return struct.pack("!HH", BINDING_SUCCESS, len(attrs)) + transaction + attrs

    xport = port ^ (MAGIC_COOKIE >> 16)
    xaddr = bytes(b ^ c for b, c in zip(packed, struct.pack("!I", MAGIC_COOKIE)))
    attrs = struct.pack("!HHBBH", XOR_MAPPED_ADDRESS, 8, 0, 1, xport) + xaddr
    # The fingerprint covers the header with the final length, fingerprint included.
    header = struct.pack("!HH", BINDING_SUCCESS, len(attrs) + 8) + transaction
    crc = (binascii.crc32(header + attrs) ^ FINGERPRINT_XOR) & 0xFFFFFFFF
    return header + attrs + struct.pack("!HHI", FINGERPRINT, 4, crc)


class StunServer(asyncio.DatagramProtocol):
    def __init__(self):
        self.transport = None
        self.requests = 0

    def connection_made(self, transport):
        self.transport = transport

    def datagram_received(self, data, addr):
        response = binding_response(data, addr)
        if response is not None:
            self.requests += 1
            self.transport.sendto(response, addr)

    @property
    def port(self):
        return self.transport.get_extra_info("sockname")[1]

    def close(self):
        if self.transport is not None:
            self.transport.close()


async def start(host="127.0.0.1", port=0):
    loop = asyncio.get_running_loop()
    _, server = await loop.create_datagram_endpoint(StunServer, local_addr=(host, port))
    return server
