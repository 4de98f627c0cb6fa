"""Inbound calls: the operations of the incoming-call queue and the admin that rings a call."""
