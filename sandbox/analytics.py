"""Call statistics: the calls of a period and the disposition catalogue they are counted by."""
