"""Installs the host's part of a build into a fresh prefix, as a host
would receive it: cmake --install <build> --prefix <prefix> --component host."""
import shutil
import subprocess
import sys

build, prefix = sys.argv[1], sys.argv[2]
shutil.rmtree(prefix, ignore_errors=True)
subprocess.run(["cmake", "--install", build, "--prefix", prefix, "--component", "host"],
               check=True, stdout=subprocess.DEVNULL)
