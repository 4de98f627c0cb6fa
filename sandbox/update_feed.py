"""The update feed: manifests per case and the archives they point at."""
