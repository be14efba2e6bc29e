#!/usr/bin/env python3
"""What a user takes away: `cmake --install` and the CPack package of a build, checked from
outside the build tree.

  check_install.py install --build DIR --work DIR --target native|windows [--runner WINE-RUN --toolchain FILE]
      installs with --strip into a staging prefix, moves the installed tree elsewhere, and
      checks it: binaries stripped and (natively) with RUNPATH $ORIGIN only; the installed
      tool trims a sox-made sample with no build tree or environment to help it (Python's
      wave checks the frames); --help's options are all in the man page and the bash
      completion; a host project of its own builds against find_package(ZelvoWavWriter).
  check_install.py package ...   (same options)
      makes the package (DEB natively, ZIP for Windows), checks its contents and its declared
      dependencies, unpacks it and trims the sample with the unpacked tool.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import wave
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))


def fail(message):
    sys.exit(f"check_install: {message}")


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        fail(f"{' '.join(command)} exited {result.returncode}:\n{result.stdout}{result.stderr}")
    return result.stdout


def clean_environment():
    env = dict(os.environ)
    for name in ("ZELVO_WAVWRITER_MODULE", "LD_LIBRARY_PATH"):
        env.pop(name, None)
    return env


class Target:
    def __init__(self, args):
        self.native = args.target == "native"
        self.runner = [os.path.abspath(args.runner)] if args.runner else []
        self.toolchain = args.toolchain
        self.build = os.path.abspath(args.build)
        self.work = os.path.abspath(args.work)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.sample = os.path.join(self.work, "sample.wav")
        run(["sh", os.path.join(SOURCE, "scripts", "make-sample.sh"), self.sample, "3"])

    def tool(self, root):
        return os.path.join(root, "bin", "wavwriter" if self.native else "wavwriter.exe")

    def program_dir(self, root):
        return os.path.join(root, "lib", "zelvowavwriter") if self.native else os.path.join(root, "bin")

    def binaries(self, root):
        folder = self.program_dir(root)
        names = ["wavwriter", "ZelvoWavWriter.ax", "libzelvo_platform.so"] if self.native else \
            ["wavwriter.exe", "ZelvoWavWriter.ax"]
        return [os.path.join(folder, name) for name in names]

    def path_for_tool(self, path):
        return path if self.native else "Z:" + path

    def trims(self, root):
        """The tool of the tree at ROOT keeps 1 s .. 2 s of the sample, exactly."""
        output = os.path.join(self.work, "trimmed.wav")
        if os.path.exists(output):
            os.remove(output)
        run(self.runner + [self.tool(root), "--quiet", "--start", "1", "--stop", "2",
                           self.path_for_tool(self.sample), self.path_for_tool(output)],
            env=clean_environment(), cwd=self.work)
        with wave.open(self.sample, "rb") as source, wave.open(output, "rb") as trimmed:
            if trimmed.getparams()[:3] != source.getparams()[:3]:
                fail(f"{output}: format {trimmed.getparams()[:3]}, expected {source.getparams()[:3]}")
            rate = source.getframerate()
            source.setpos(rate)
            if trimmed.readframes(rate + 1) != source.readframes(rate):
                fail(f"{output} is not frames {rate}..{2 * rate} of the sample")

    def stripped(self, root):
        for binary in self.binaries(root):
            if not os.path.isfile(binary):
                fail(f"{binary} is missing")
            if self.native:
                sections = run(["readelf", "-S", "-W", binary])
                if ".symtab" in sections or ".debug_info" in sections:
                    fail(f"{binary} is not stripped")
                dynamic = run(["readelf", "-d", "-W", binary])
                paths = re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library r\w*path: \[(.*)\]", dynamic)
                if paths and paths != ["$ORIGIN"]:
                    fail(f"{binary}: run path {paths}, expected $ORIGIN only")
                if binary.endswith("wavwriter") and paths != ["$ORIGIN"]:
                    fail(f"{binary}: no RUNPATH $ORIGIN")
            else:
                objdump = "x86_64-w64-mingw32-objdump"
                headers = run([objdump, "-h", binary])
                if ".debug_info" in headers:
                    fail(f"{binary} is not stripped")
                if run([objdump, "-t", binary]).count("\n") > 8:
                    fail(f"{binary} still has its symbol table")


def documented(target, root):
    """Every option of --help is in the man page and in the bash completion."""
    help_text = run(target.runner + [target.tool(root), "--help"], env=clean_environment())
    options = sorted(set(re.findall(r"(?<![\w-])(--?[a-z][a-z0-9-]*)", help_text.split("TIME is")[0])) - {"-"})
    if "--start" not in options:
        fail(f"no options found in --help:\n{help_text}")
    with open(os.path.join(root, "share", "man", "man1", "wavwriter.1")) as page:
        man = page.read().replace("\\-", "-")
    with open(os.path.join(root, "share", "bash-completion", "completions", "wavwriter")) as script:
        completion = script.read()
    for option in options:
        if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", man):
            fail(f"the man page does not describe {option}")
        if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", completion):
            fail(f"the bash completion does not offer {option}")
    run(["bash", "-c", f"source '{os.path.join(root, 'share', 'bash-completion', 'completions', 'wavwriter')}' && "
                       "complete -p wavwriter"])


def consumer_builds(target, root):
    build = os.path.join(target.work, "consumer")
    command = ["cmake", "-S", os.path.join(HERE, "consumer"), "-B", build, f"-DCMAKE_PREFIX_PATH={root}"]
    if not target.native:
        command.append(f"-DCMAKE_TOOLCHAIN_FILE={target.toolchain}")
    run(command)
    run(["cmake", "--build", build])
    program = os.path.join(build, "consumer" if target.native else "consumer.exe")
    printed = run(target.runner + [program], env=clean_environment()).strip()
    if printed != "{6DE22A90-FCE0-4666-8AF6-F836622FF7CD}":
        fail(f"the consumer printed {printed!r}")


def check_install(target):
    stage = os.path.join(target.work, "stage")
    run(["cmake", "--install", target.build, "--prefix", stage, "--strip"])
    # The installed tree works wherever it lies: moved, with the staging prefix gone.
    moved = os.path.join(target.work, "moved")
    shutil.move(stage, moved)
    expected = ["include/ZelvoWavWriter/WavWriterInterfaces.h", "include/ZelvoWavWriter/ZelvoWavWriter.idl",
                "lib/cmake/ZelvoWavWriter/ZelvoWavWriterConfig.cmake"]
    expected += ["share/man/man1/wavwriter.1", "share/bash-completion/completions/wavwriter"] if target.native else \
        ["bin/ZelvoWavWriter.tlb", "README.txt"]
    for name in expected:
        if not os.path.isfile(os.path.join(moved, name)):
            fail(f"{name} was not installed")
    if target.native and os.readlink(os.path.join(moved, "bin", "wavwriter")).startswith("/"):
        fail("bin/wavwriter links to an absolute path")
    target.stripped(moved)
    target.trims(moved)
    if target.native:
        documented(target, moved)
    consumer_builds(target, moved)
    print(f"installed tree in {moved}: complete, stripped, relocatable; the tool trims; the package config works")


def check_package(target):
    packages = os.path.join(target.work, "packages")
    generator = "DEB" if target.native else "ZIP"
    run(["cpack", "-G", generator, "--config", os.path.join(target.build, "CPackConfig.cmake"), "-B", packages])
    made = [name for name in os.listdir(packages) if name.endswith(".deb" if target.native else ".zip")]
    if len(made) != 1:
        fail(f"expected one package in {packages}, found {made}")
    package = os.path.join(packages, made[0])
    unpacked = os.path.join(target.work, "unpacked")
    if target.native:
        listing = run(["dpkg-deb", "-c", package])
        for name in ("./usr/bin/wavwriter", "./usr/lib/zelvowavwriter/ZelvoWavWriter.ax",
                     "./usr/lib/zelvowavwriter/wavwriter", "./usr/include/ZelvoWavWriter/WavWriterInterfaces.h",
                     "./usr/share/man/man1/wavwriter.1"):
            if name not in listing:
                fail(f"{made[0]} lacks {name}")
        depends = run(["dpkg-deb", "-f", package, "Depends"])
        for library in ("libc6", "libstdc++6", "libsndfile1"):
            if library not in depends:
                fail(f"{made[0]} does not depend on {library}: {depends}")
        run(["dpkg-deb", "-x", package, unpacked])
        root = os.path.join(unpacked, "usr")
    else:
        with zipfile.ZipFile(package) as archive:
            archive.extractall(unpacked)
            names = archive.namelist()
        top = os.path.splitext(made[0])[0]
        for name in ("bin/ZelvoWavWriter.ax", "bin/wavwriter.exe", "bin/ZelvoWavWriter.tlb",
                     "include/ZelvoWavWriter/WavWriterInterfaces.h", "README.txt"):
            if f"{top}/{name}" not in names:
                fail(f"{made[0]} lacks {name}")
        root = os.path.join(unpacked, top)
        with open(os.path.join(root, "README.txt")) as readme:
            if "regsvr32 ZelvoWavWriter.ax" not in readme.read():
                fail("the zip's README does not give the regsvr32 steps")
    target.stripped(root)
    target.trims(root)
    print(f"{made[0]}: complete, stripped; the unpacked tool trims")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["install", "package"])
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--target", choices=["native", "windows"], required=True)
    parser.add_argument("--runner")
    parser.add_argument("--toolchain", help="the toolchain file of the build (Windows): a consumer builds with it")
    args = parser.parse_args()
    target = Target(args)
    (check_install if args.mode == "install" else check_package)(target)


if __name__ == "__main__":
    main()
