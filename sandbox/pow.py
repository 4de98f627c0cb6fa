"""The captcha's proof-of-work derivation, the same the client uses to solve it."""
import hashlib


def seeded_hex(seed, n):
    h = 2166136261
    for b in seed.encode("utf-8"):
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    out = ""
    while len(out) < n:
        h ^= (h << 13) & 0xFFFFFFFF
        h ^= h >> 17
        h ^= (h << 5) & 0xFFFFFFFF
        out += "%08x" % h
    return out[:n]


def puzzle(token, index, salt_len, difficulty):
    return seeded_hex(token + str(index), salt_len), seeded_hex(token + str(index) + "d", difficulty)


def verify(token, params, solutions):
    """True when every nonce turns its puzzle's salt into a digest that starts with the target."""
    c, s, d = params["c"], params["s"], params["d"]
    if not isinstance(solutions, list) or len(solutions) != c:
        return False
    for i, nonce in enumerate(solutions, start=1):
        if not isinstance(nonce, int) or isinstance(nonce, bool) or nonce < 0:
            return False
        salt, target = puzzle(token, i, s, d)
        if not hashlib.sha256((salt + str(nonce)).encode("ascii")).hexdigest().startswith(target):
            return False
    return True
