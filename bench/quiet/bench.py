"""Whole-process quiet install of 20,000 small files against cp -a, alternating, medians."""
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def make_payload(root):
    """20 folders of 10 subfolders of 100 files of 1-8 KB: the small-file payload of bench/worker."""
    rng = random.Random(1)
    for a in range(20):
        for b in range(10):
            folder = os.path.join(root, f"dir{a}", f"sub{b}")
            os.makedirs(folder)
            for f in range(100):
                with open(os.path.join(folder, f"file{f}.dat"), "wb") as out:
                    out.write(rng.randbytes(1024 + rng.randrange(7 * 1024 + 1)))


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="vt-bench-quiet-") as scratch:
        env = dict(os.environ)
        # No display, no platform chosen: the installer picks its own, as over a remote shell.
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
            env.pop(name, None)
        for name in ("APPDATA", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"):
            env[name] = os.path.join(scratch, name.lower())
            os.makedirs(env[name], mode=0o700)
        os.makedirs(os.path.join(env["HOME"], "Desktop"))
        payload = os.path.join(scratch, "payload")
        make_payload(payload)
        os.makedirs(os.path.join(env["APPDATA"], "VtClient"))
        with open(os.path.join(env["APPDATA"], "VtClient", "tmp.txt"), "w", encoding="utf-8") as pointer:
            pointer.write(payload)
        apps = os.path.join(scratch, "apps")
        target = os.path.join(apps, "VtClient")

        def timed(cmd):
            shutil.rmtree(apps, ignore_errors=True)
            os.makedirs(apps)
            os.sync()  # neither side pays for the other's write-back
            start = time.perf_counter()
            done = subprocess.run(cmd, cwd=build, env=env, capture_output=True, timeout=600)
            elapsed = time.perf_counter() - start
            if done.returncode != 0:
                sys.exit(f"{cmd[len(confine)]} failed with {done.returncode}: {done.stderr.decode(errors='replace')}")
            if len(os.listdir(os.path.join(target, "dir19"))) != 10:
                sys.exit(f"{cmd[len(confine)]} did not copy the payload")
            return elapsed

        # The installer ends every process named like the client that it can see: in a process-id
        # namespace of its own it sees none of the machine's. Both sides pay for the namespace.
        confine = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child"]
        if subprocess.run(confine + ["true"], capture_output=True).returncode != 0:
            sys.exit("no process-id namespace can be made here (run as root); without one the installer would "
                     "end the machine's processes named like the client")
        quiet_cmd = confine + [os.path.join(build, "InstallSetup"), "--quiet", "--install_dir", apps]
        cp_cmd = confine + ["cp", "-a", payload, target]
        timed(quiet_cmd)  # warm the file cache and the programs for both
        timed(cp_cmd)
        quiet, cp = [], []
        for i in range(rounds):
            # Alternate who goes first, so a drift in the machine's state hits both alike.
            for cmd, samples in ((quiet_cmd, quiet), (cp_cmd, cp)) if i % 2 == 0 else ((cp_cmd, cp), (quiet_cmd, quiet)):
                samples.append(timed(cmd))

    def show(label, samples):
        print(f"{label:<32} median {statistics.median(samples):7.3f} s"
              f"  min {min(samples):7.3f}  max {max(samples):7.3f}  ({len(samples)} rounds)")

    show("quiet install (20,000 files)", quiet)
    show("cp -a", cp)
    print(f"ratio quiet-install/cp-a: {statistics.median(quiet) / statistics.median(cp):.2f}")


if __name__ == "__main__":
    main()
