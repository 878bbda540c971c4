"""Laboratory validation of vornaquell: benchmark scenarios, runs and report."""
