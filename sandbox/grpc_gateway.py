"""The notification gateway: gRPC-web over HTTP/1.1 for the desktop's inbound-call notifications."""
