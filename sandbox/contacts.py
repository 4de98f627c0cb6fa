"""The contacts list: recent contacts by page and contact search."""
