"""The peak RSS of this process alone, for benchmarks run in a child process.

getrusage's peak will not do there: Linux starts a child's peak at the RSS
its parent had when it forked, so growth below the parent's size is hidden.
The kernel's own high-water mark is reset here to the RSS of the moment
instead, and read back after the work.
"""


def reset_peak_kib():
    """Lowers the peak to the RSS now and returns it, in KiB."""
    with open("/proc/self/clear_refs", "w") as f:
        f.write("5")
    return peak_kib()


def peak_kib():
    with open("/proc/self/status") as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmHWM:"))
