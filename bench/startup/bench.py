"""Start-up benchmark: InstallSetup --help against qt_hello, alternating, medians."""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="vt-bench-startup-") as scratch:
        env = dict(os.environ)
        env["QT_QPA_PLATFORM"] = "offscreen"
        for name in ("APPDATA", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            env[name] = os.path.join(scratch, name.lower())
            os.makedirs(env[name], mode=0o700)

        def timed(cmd):
            start = time.perf_counter()
            done = subprocess.run(cmd, cwd=build, env=env, capture_output=True, timeout=60)
            elapsed = time.perf_counter() - start
            if done.returncode != 0:
                sys.exit(f"{cmd[0]} failed with {done.returncode}: {done.stderr.decode(errors='replace')}")
            return elapsed, done.stdout.decode(errors="replace")

        startup_cmd = [os.path.join(build, "InstallSetup"), "--help"]
        hello_cmd = [os.path.join(build, "bench", "startup", "qt_hello")]
        _, out = timed(startup_cmd)
        if not out.startswith("main id ") or "usage: InstallSetup" not in out:
            sys.exit("InstallSetup --help did not build the interface before the help:\n" + out)
        for _ in range(2):  # warm the file cache and the font cache for both
            timed(startup_cmd)
            timed(hello_cmd)

        startup, hello = [], []
        for _ in range(rounds):
            startup.append(timed(startup_cmd)[0])
            hello.append(timed(hello_cmd)[0])

    def show(label, samples):
        print(f"{label:<28} median {statistics.median(samples) * 1000:7.1f} ms"
              f"  min {min(samples) * 1000:7.1f}  max {max(samples) * 1000:7.1f}  ({len(samples)} rounds)")

    show("startup (InstallSetup -h)", startup)
    show("qt-hello", hello)
    print(f"ratio startup/qt-hello: {statistics.median(startup) / statistics.median(hello):.2f}")


if __name__ == "__main__":
    main()
