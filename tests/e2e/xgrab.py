"""Reads pixels straight off an X display through libX11, for timings: an xwd of the whole
screen takes 150-250 ms, longer than the moments a start-up benchmark measures."""
import ctypes
import ctypes.util

_ZPIXMAP = 2
ROW_STEP = 40
_ALL_PLANES = 0xFFFFFFFF


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the ones read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
                ("obdata", ctypes.c_void_p), ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class Screen:
    """One connection to a display, kept open between grabs."""

    def __init__(self, display):
        self._dpy = _x11.XOpenDisplay(display.encode())
        if not self._dpy:
            raise OSError("cannot open display %s" % display)
        self._root = _x11.XDefaultRootWindow(self._dpy)

    def close(self):
        if self._dpy:
            _x11.XCloseDisplay(self._dpy)
            self._dpy = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def region(self, x, y, w, h):
        """The raw pixel bytes of a rectangle of the root window, row by row."""
        image = _x11.XGetImage(self._dpy, self._root, x, y, w, h, _ALL_PLANES, _ZPIXMAP)
        if not image:
            raise OSError("XGetImage failed")
        try:
            img = image.contents
            step = img.bits_per_pixel // 8
            data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            return b"".join(data[r * img.bytes_per_line:r * img.bytes_per_line + w * step]
                            for r in range(h))
        finally:
            # XDestroyImage is a macro that calls the image's own destroy function.
            image.contents.destroy_image(ctypes.addressof(image.contents))

    def painted(self, width, height):
        """Whether anything but the black root shows (Xvfb runs with -br). Every ROW_STEP-th row
        is read: a window of any useful size crosses one, and the grab stays ~2 ms."""
        rows = b"".join(self.region(0, y, width, 1) for y in range(0, height, ROW_STEP))
        return rows.count(0) != len(rows)
