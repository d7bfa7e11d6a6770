"""Blocking Python clients for the catalog, file and control-plane services."""
