#!/usr/bin/env python3
"""What a user takes away: `cmake --install` and the CPack package of a build, checked from
outside the build tree.

  check_install.py install --build DIR --work DIR --target native|windows [--runner WINE-RUN --architectures x64,x86]
      installs with --strip into a staging prefix, moves the installed tree elsewhere, and
      checks it: binaries stripped and (natively) with RUNPATH $ORIGIN only (and the build
      tree's binaries with absolute RUNPATH folders only, none empty), on Windows in a
      folder for each architecture the build installs, each binary built for its folder's
      (the PE header's machine field); each installed tool trims a sox-made sample with no
      build tree or environment to help it (Python's wave checks the frames); --help's
      options are all in the man page and the bash completion; a host project of its own
      builds against find_package(ZelvoWavWriter), in C++ and in C, for each architecture, and
      ships the module of its own.
  check_install.py package ...   (same options)
      makes the package (DEB natively, ZIP for Windows), checks its contents and its declared
      dependencies (the zip's README: the regsvr32 of each architecture's module), unpacks it
      and trims the sample with each unpacked tool.
"""
import argparse
import gzip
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


# The machine field of a PE image's file header, for each Windows architecture.
PE_MACHINES = {"x64": 0x8664, "x86": 0x014C}
TOOLCHAINS = {"x64": "mingw-w64.cmake", "x86": "mingw-w64-i686.cmake"}
# Which regsvr32 registers which module, on 64-bit Windows.
REGSVR32 = {"x64": r"C:\Windows\System32\regsvr32.exe", "x86": r"C:\Windows\SysWOW64\regsvr32.exe"}


def pe_machine(path):
    with open(path, "rb") as image:
        data = image.read(4096)
    if data[:2] != b"MZ":
        fail(f"{path} is not a PE image")
    offset = int.from_bytes(data[0x3C:0x40], "little")
    if data[offset:offset + 4] != b"PE\0\0":
        fail(f"{path} has no PE signature")
    return int.from_bytes(data[offset + 4:offset + 6], "little")


def clean_environment():
    env = dict(os.environ)
    for name in ("ZELVO_WAVWRITER_MODULE", "LD_LIBRARY_PATH"):
        env.pop(name, None)
    return env


class Target:
    def __init__(self, args):
        self.native = args.target == "native"
        self.runner = [os.path.abspath(args.runner)] if args.runner else []
        # Natively one tree without architecture folders (None); on Windows the folders.
        self.architectures = [None] if self.native else args.architectures
        self.build = os.path.abspath(args.build)
        self.work = os.path.abspath(args.work)
        shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.work)
        self.sample = os.path.join(self.work, "sample.wav")
        run(["sh", os.path.join(SOURCE, "scripts", "make-sample.sh"), self.sample, "3"])

    def tool(self, root, architecture):
        return os.path.join(root, "bin", "wavwriter") if self.native else \
            os.path.join(root, architecture, "wavwriter.exe")

    def program_dir(self, root, architecture):
        return os.path.join(root, "lib", "zelvowavwriter") if self.native else os.path.join(root, architecture)

    def binaries(self, root):
        """(binary, architecture) for each binary of the tree at ROOT."""
        names = ["wavwriter", "ZelvoWavWriter.ax", "libzelvo_platform.so"] if self.native else \
            ["wavwriter.exe", "ZelvoWavWriter.ax"]
        return [(os.path.join(self.program_dir(root, architecture), name), architecture)
                for architecture in self.architectures for name in names]

    def path_for_tool(self, path):
        return path if self.native else "Z:" + path

    def trims(self, root):
        """Each tool of the tree at ROOT keeps 1 s .. 2 s of the sample, exactly."""
        for architecture in self.architectures:
            self.trims_with(self.tool(root, architecture))

    def trims_with(self, tool):
        output = os.path.join(self.work, "trimmed.wav")
        if os.path.exists(output):
            os.remove(output)
        run(self.runner + [tool, "--quiet", "--start", "1", "--stop", "2",
                           self.path_for_tool(self.sample), self.path_for_tool(output)],
            env=clean_environment(), cwd=self.work)
        with wave.open(self.sample, "rb") as source, wave.open(output, "rb") as trimmed:
            if trimmed.getparams()[:3] != source.getparams()[:3]:
                fail(f"{output}: format {trimmed.getparams()[:3]}, expected {source.getparams()[:3]}")
            rate = source.getframerate()
            source.setpos(rate)
            if trimmed.readframes(rate + 1) != source.readframes(rate):
                fail(f"{tool}: {output} is not frames {rate}..{2 * rate} of the sample")

    def build_tree_run_paths(self):
        """The build tree's tool, modules, stand-in and test programs find their libraries by
        absolute folders only: an empty entry (or a relative one) would search the current
        folder, where a planted library would be loaded."""
        names = ["tool/wavwriter", "tool/ZelvoWavWriter.ax", "module/ZelvoWavWriter.ax", "platform/libzelvo_platform.so"]
        tests = os.path.join(self.build, "tests")
        names += [os.path.join("tests", name) for name in sorted(os.listdir(tests)) if name.startswith("test_")]
        for name in names:
            binary = os.path.join(self.build, name)
            if not os.path.isfile(binary):
                fail(f"{binary} is missing")
            dynamic = run(["readelf", "-d", "-W", binary])
            for found in re.findall(r"\((?:RUNPATH|RPATH)\)\s+Library r\w*path: \[(.*)\]", dynamic):
                for entry in found.split(":"):
                    if not entry.startswith("/"):
                        fail(f"{binary}: run path {found!r} has the entry {entry!r}, not an absolute folder")

    def stripped(self, root):
        for binary, architecture in self.binaries(root):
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
                if pe_machine(binary) != PE_MACHINES[architecture]:
                    fail(f"{binary}: machine {pe_machine(binary):#06x}, not {architecture}")
                objdump = "x86_64-w64-mingw32-objdump"
                headers = run([objdump, "-h", binary])
                if ".debug_info" in headers:
                    fail(f"{binary} is not stripped")
                if run([objdump, "-t", binary]).count("\n") > 8:
                    fail(f"{binary} still has its symbol table")


def documented(target, root):
    """Every option of --help is in the man page and in the bash completion."""
    help_text = run(target.runner + [target.tool(root, None), "--help"], env=clean_environment())
    options = sorted(set(re.findall(r"(?<![\w-])(--?[a-z][a-z0-9-]*)", help_text.split("TIME is")[0])) - {"-"})
    if "--start" not in options:
        fail(f"no options found in --help:\n{help_text}")
    with gzip.open(os.path.join(root, "share", "man", "man1", "wavwriter.1.gz"), "rt") as page:
        man = page.read().replace("\\-", "-")
    with open(os.path.join(root, "share", "bash-completion", "completions", "wavwriter")) as script:
        completion = script.read()
    for option in options:
        if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", man):
            fail(f"the man page does not describe {option}")
        if not re.search(r"(?<![\w-])" + re.escape(option) + r"(?![\w-])", completion):
            fail(f"the bash completion does not offer {option}")
    # Every exit status that --help names has its entry in the man page's EXIT STATUS.
    statuses = re.findall(r"(?:^|,)\s+(\d+)\b", help_text.split("Exit status:", 1)[-1])
    section = re.search(r'\.SH "EXIT STATUS"\n(.*?)(?=\n\.SH |\Z)', man, re.S)
    if "128" not in statuses or not section:
        fail(f"no exit statuses found in --help or no EXIT STATUS in the man page:\n{help_text}")
    for status in statuses:
        if not re.search(r"^\.BI? \"?" + status + r"\b", section.group(1), re.M):
            fail(f"the man page's EXIT STATUS does not describe {status}")
    run(["bash", "-c", f"source '{os.path.join(root, 'share', 'bash-completion', 'completions', 'wavwriter')}' && "
                       "complete -p wavwriter"])


def consumer_builds(target, root):
    """A host project of each architecture finds the one package configuration, builds and
    runs, and ships the module of its own architecture beside itself."""
    for architecture in target.architectures:
        build = os.path.join(target.work, "consumer" if target.native else f"consumer-{architecture}")
        command = ["cmake", "-S", os.path.join(HERE, "consumer"), "-B", build, f"-DCMAKE_PREFIX_PATH={root}"]
        if not target.native:
            command.append(f"-DCMAKE_TOOLCHAIN_FILE={os.path.join(SOURCE, 'cmake', TOOLCHAINS[architecture])}")
        run(command)
        run(["cmake", "--build", build])
        for name in ("consumer", "consumer_c"):
            program = os.path.join(build, name if target.native else name + ".exe")
            printed = run(target.runner + [program], env=clean_environment()).strip()
            if printed != "{6DE22A90-FCE0-4666-8AF6-F836622FF7CD}":
                fail(f"the {architecture or 'native'} {name} printed {printed!r}")
        shipped = os.path.join(build, "ZelvoWavWriter.ax")
        if not os.path.isfile(shipped):
            fail(f"the {architecture or 'native'} consumer got no ZelvoWavWriter_MODULE to ship")
        if not target.native and pe_machine(shipped) != PE_MACHINES[architecture]:
            fail(f"the {architecture} consumer shipped a module of machine {pe_machine(shipped):#06x}")


# What each Debian package holds besides the stand-in's headers (paths under /usr).
DEB_FILES = {
    "zelvowavwriter": ["bin/wavwriter", "lib/zelvowavwriter/wavwriter", "lib/zelvowavwriter/ZelvoWavWriter.ax",
                       "lib/zelvowavwriter/libzelvo_platform.so", "share/man/man1/wavwriter.1.gz",
                       "share/bash-completion/completions/wavwriter",
                       "share/doc/zelvowavwriter/copyright", "share/doc/zelvowavwriter/changelog.gz"],
    "zelvowavwriter-dev": ["include/ZelvoWavWriter/WavWriterInterfaces.h", "include/ZelvoWavWriter/ZelvoWavWriter.idl",
                           "lib/cmake/ZelvoWavWriter/ZelvoWavWriterConfig.cmake",
                           "lib/cmake/ZelvoWavWriter/ZelvoWavWriterConfigVersion.cmake",
                           "lib/cmake/ZelvoWavWriter/ZelvoWavWriterTargets.cmake",
                           "lib/cmake/ZelvoWavWriter/ZelvoWavWriterTargets-CONFIG.cmake",  # the build type's
                           "share/doc/zelvowavwriter-dev/copyright", "share/doc/zelvowavwriter-dev/changelog.gz"],
}


def host_headers():
    """The stand-in's headers that the public header includes (as the compiler reads them from
    the source tree), relative to platform/include: the ones a native host needs."""
    include = os.path.join(SOURCE, "platform", "include")
    rules = run(["g++", "-std=c++17", "-M", "-I", include, "-x", "c++",
                 os.path.join(SOURCE, "include", "WavWriterInterfaces.h")])
    read = [os.path.normpath(path) for path in rules.replace("\\\n", " ").split()[1:]]
    return sorted(os.path.relpath(path, include) for path in read if path.startswith(include + os.sep))


def installed_headers(root):
    """The stand-in's headers installed under ROOT/include/ZelvoWavWriter/platform."""
    platform = os.path.join(root, "include", "ZelvoWavWriter", "platform")
    return sorted(os.path.relpath(os.path.join(folder, name), platform)
                  for folder, _, names in os.walk(platform) for name in names)


def same_headers(root, where):
    wanted, found = host_headers(), installed_headers(root)
    if "windows.h" not in wanted or found != wanted:
        fail(f"{where} holds the stand-in's headers {found}; the public header includes {wanted}")


def check_copyright(path):
    """debian/copyright's machine-readable format, whose licence is LICENSE's, word for word."""
    with open(path) as text:
        copyright = text.read()
    with open(os.path.join(SOURCE, "LICENSE")) as text:
        licence = text.read()
    if not copyright.startswith("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"):
        fail(f"{path} is not in the machine-readable copyright format")
    holders = re.search(r"^Copyright \(c\) (.+)$", licence, re.M).group(1)
    files = re.search(r"^Files: \*\nCopyright: (.+)\nLicense: Expat\n((?: .*\n?)+)", copyright, re.M)
    if not files or files.group(1) != holders:
        fail(f"{path} has no paragraph for every file with the copyright of LICENSE ({holders})")
    body = "\n".join("" if line == " ." else line[1:] for line in files.group(2).rstrip("\n").split("\n"))
    if body.split() != licence[licence.index("Permission"):].split():
        fail(f"{path}: the licence text is not LICENSE's")


def check_install(target):
    stage = os.path.join(target.work, "stage")
    run(["cmake", "--install", target.build, "--prefix", stage, "--strip"])
    # The installed tree works wherever it lies: moved, with the staging prefix gone.
    moved = os.path.join(target.work, "moved")
    shutil.move(stage, moved)
    expected = ["include/ZelvoWavWriter/WavWriterInterfaces.h", "include/ZelvoWavWriter/ZelvoWavWriter.idl",
                "lib/cmake/ZelvoWavWriter/ZelvoWavWriterConfig.cmake"]
    expected += [name for names in DEB_FILES.values() for name in names if "CONFIG" not in name] if target.native else \
        [f"{architecture}/ZelvoWavWriter.tlb" for architecture in target.architectures] + ["README.txt", "LICENSE.txt"]
    for name in expected:
        if not os.path.isfile(os.path.join(moved, name)):
            fail(f"{name} was not installed")
    if target.native and os.readlink(os.path.join(moved, "bin", "wavwriter")).startswith("/"):
        fail("bin/wavwriter links to an absolute path")
    if target.native:
        same_headers(moved, "the installed tree")
        target.build_tree_run_paths()
    target.stripped(moved)
    target.trims(moved)
    if target.native:
        documented(target, moved)
    consumer_builds(target, moved)
    print(f"installed tree in {moved}: complete, stripped, relocatable; the tool trims; the package config works")


def check_deb(packages, unpacked):
    """The runtime and the -dev package: each holds its own files, with the copyright and the
    changelog Debian's packages carry, and passes lintian without an error; the runtime depends
    on the libraries dpkg-shlibdeps found and on libsndfile, the -dev package on the runtime of
    its version. Both are unpacked into one tree."""
    made = sorted(name for name in os.listdir(packages) if name.endswith(".deb"))
    names = {run(["dpkg-deb", "-f", os.path.join(packages, deb), "Package"]).strip(): deb for deb in made}
    if sorted(names) != sorted(DEB_FILES):
        fail(f"expected the packages {sorted(DEB_FILES)} in {packages}, found {made}")
    version = run(["dpkg-deb", "-f", os.path.join(packages, names["zelvowavwriter"]), "Version"]).strip()
    for name, deb in names.items():
        package = os.path.join(packages, deb)
        listing = [line.split()[-1] if " -> " not in line else line.split()[-3]
                   for line in run(["dpkg-deb", "-c", package]).splitlines()]
        files = [re.sub(r"Targets-[a-z]+\.cmake$", "Targets-CONFIG.cmake", entry[len("./usr/"):])
                 for entry in listing if not entry.endswith("/")]
        headers = sorted(entry[len("include/ZelvoWavWriter/platform/"):] for entry in files
                         if entry.startswith("include/ZelvoWavWriter/platform/"))
        own = [entry for entry in files if not entry.startswith("include/ZelvoWavWriter/platform/")]
        if sorted(own) != sorted(DEB_FILES[name]):
            fail(f"{deb} holds {sorted(own)}, expected {sorted(DEB_FILES[name])}")
        if name == "zelvowavwriter-dev" and headers != host_headers():
            fail(f"{deb} holds the stand-in's headers {headers}; the public header includes {host_headers()}")
        if name == "zelvowavwriter" and headers:
            fail(f"{deb} holds headers: {headers}")
        depends = [item.strip() for item in run(["dpkg-deb", "-f", package, "Depends"]).split(",")]
        # The C++ runtime is linked into the tool and the module; libsndfile is loaded at run time.
        wanted = ["libc6", "libsndfile1"] if name == "zelvowavwriter" else [f"zelvowavwriter (= {version})"]
        for item in wanted:
            if not any(depend == item or depend.startswith(item + " (") for depend in depends):
                fail(f"{deb} does not depend on {item}: {depends}")
        lintian = subprocess.run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", package],
                                 capture_output=True, text=True)
        if lintian.returncode != 0:
            fail(f"lintian finds errors in {deb}:\n{lintian.stdout}{lintian.stderr}")
        run(["dpkg-deb", "-x", package, unpacked])
        root = os.path.join(unpacked, "usr")
        check_copyright(os.path.join(root, "share", "doc", name, "copyright"))
        with gzip.open(os.path.join(root, "share", "doc", name, "changelog.gz"), "rt") as changelog:
            first = changelog.readline()
        if not first.startswith(f"zelvowavwriter ({version}) "):
            fail(f"{deb}: the changelog's first entry is not of version {version}: {first!r}")
    return made


def check_zip_notes(root, made, architectures):
    """README.txt and LICENSE.txt with CRLF line endings; README.txt registers each
    architecture's module with its own regsvr32, named in full, and names nothing of an
    architecture the zip does not hold."""
    for name in ("README.txt", "LICENSE.txt"):
        with open(os.path.join(root, name), "rb") as note:
            data = note.read()
        if not data.endswith(b"\r\n") or data.count(b"\n") != data.count(b"\r\n"):
            fail(f"{made}: {name} does not end every line with CRLF")
    with open(os.path.join(root, "README.txt"), newline="") as readme:
        lines = readme.read().split("\r\n")
    for architecture in architectures:
        command = f"{REGSVR32[architecture]} {architecture}\\ZelvoWavWriter.ax"
        if not any(line.strip() == command for line in lines):
            fail(f"the zip's README does not register the {architecture} module with: {command}")
    for architecture in set(PE_MACHINES) - set(architectures):
        described = [line for line in lines if f"{architecture}\\" in line or REGSVR32[architecture] in line]
        if described:
            fail(f"the README of {made}, which holds no {architecture} programs, describes them: {described}")
    if any("|" in line.split(" ")[0] for line in lines):
        fail(f"the README of {made} kept a line's architecture tag")


def check_package(target):
    packages = os.path.join(target.work, "packages")
    generator = "DEB" if target.native else "ZIP"
    run(["cpack", "-G", generator, "--config", os.path.join(target.build, "CPackConfig.cmake"), "-B", packages])
    unpacked = os.path.join(target.work, "unpacked")
    if target.native:
        made = check_deb(packages, unpacked)
        root = os.path.join(unpacked, "usr")
        same_headers(root, "the -dev package")
    else:
        made = [name for name in os.listdir(packages) if name.endswith(".zip")]
        if len(made) != 1:
            fail(f"expected one package in {packages}, found {made}")
        package = os.path.join(packages, made[0])
        with zipfile.ZipFile(package) as archive:
            archive.extractall(unpacked)
            names = archive.namelist()
        top = os.path.splitext(made[0])[0]
        wanted = [f"{architecture}/{name}" for architecture in target.architectures
                  for name in ("ZelvoWavWriter.ax", "wavwriter.exe", "ZelvoWavWriter.tlb")]
        wanted += ["include/ZelvoWavWriter/WavWriterInterfaces.h", "include/ZelvoWavWriter/ZelvoWavWriter.idl",
                   "lib/cmake/ZelvoWavWriter/ZelvoWavWriterConfig.cmake", "README.txt", "LICENSE.txt"]
        for name in wanted:
            if f"{top}/{name}" not in names:
                fail(f"{made[0]} lacks {name}")
        for name in ("WavWriterInterfaces.h", "ZelvoWavWriter.idl", "ZelvoWavWriterConfig.cmake"):
            copies = [entry for entry in names if entry.endswith("/" + name)]
            if len(copies) != 1:
                fail(f"{made[0]} holds {name} {len(copies)} times: {copies}")
        root = os.path.join(unpacked, top)
        check_zip_notes(root, made[0], target.architectures)
    target.stripped(root)
    target.trims(root)
    consumer_builds(target, root)
    print(f"{', '.join(made)}: complete, stripped; the unpacked tool trims; the package config works")


def architectures(text):
    names = text.split(",")
    unknown = [name for name in names if name not in PE_MACHINES]
    if unknown:
        raise argparse.ArgumentTypeError(f"unknown architectures {unknown}")
    return names


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["install", "package"])
    parser.add_argument("--build", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--target", choices=["native", "windows"], required=True)
    parser.add_argument("--runner")
    parser.add_argument("--architectures", type=architectures, default=["x64"],
                        help="the architectures whose folders a Windows tree holds, e.g. x64,x86")
    args = parser.parse_args()
    target = Target(args)
    (check_install if args.mode == "install" else check_package)(target)


if __name__ == "__main__":
    main()
