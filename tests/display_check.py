"""What the window and terminal checks share: the skip code, the failure they raise, and polling
with a deadline instead of fixed sleeps."""

import time

SKIP = 77


class CheckFailed(Exception):
    pass


def wait_for(what, condition, seconds=20.0, every=0.05):
    """Polls until condition() gives something true, and returns it."""
    end = time.monotonic() + seconds
    while True:
        result = condition()
        if result:
            return result
        if time.monotonic() > end:
            raise CheckFailed(f"timed out waiting for {what}")
        time.sleep(every)
