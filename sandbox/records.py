"""The agent's call history: calls by page and by ids, contact names, call detail; and the
generated year of calls and contacts the history, contacts and statistics tests run against."""
