"""What the sandbox's own self-tests share: one server on a free loopback port per test class."""
import json
import os
import subprocess
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))


class ServerTestCase(unittest.IsolatedAsyncioTestCase):
    """Starts server.py once for the class; `urls` and `base` are what it printed."""

    @classmethod
    def setUpClass(cls):
        cls.server = subprocess.Popen([sys.executable, os.path.join(HERE, "server.py"), "--port", "0"],
                                      stdout=subprocess.PIPE, text=True)
        cls.urls = json.loads(cls.server.stdout.readline())["urls"]
        cls.base = cls.urls["base"]

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        cls.server.wait(10)
