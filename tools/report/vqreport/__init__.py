"""The run report of vornaquell: maps, gauge plots, an animation and a web page."""
