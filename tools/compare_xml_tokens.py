#!/usr/bin/python3
"""Compares the XML reader's tokens between this tree and a reference commit, byte for byte, in every mode.

Both sides run tools/xml_token_dump (see there for what a dump holds) over the same inputs: generated documents
(markup, entities, comments, multi-byte and damaged sequences, zero bytes, byte-order marks, UTF-16, every length
around the scanners' sixteen-byte blocks, and cuts at random places), the XML reader's fuzz corpus (whole and
without its first byte, the fuzz target's mode byte), the demo data's XML files and the real files of the reader's
benchmark. The reference is built in build/xml-reference/ from `git archive` of the commit with this tree's dump
program added (three compile jobs, the shared compile cache serves most of it).

    tools/compare_xml_tokens.py [--reference COMMIT] [--build build/test] [--documents N] [--seed S]

Exits non-zero and shows the first differing dump lines when a token differs.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REAL_FILES = ["/usr/share/mime/packages/freedesktop.org.xml", "/usr/share/X11/xkb/rules/evdev.xml"]
DUMP_TARGET = """
add_executable(xml_token_dump xml_token_dump.cpp)
target_include_directories(xml_token_dump PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(xml_token_dump PRIVATE nimbo ${NIMBO_ENGINE_LIBS})
"""


def run(command, **kwargs):
    print("+", " ".join(command), flush=True)
    subprocess.run(command, check=True, **kwargs)


def build_reference(commit):
    base = os.path.join(SOURCE, "build", "xml-reference")
    source = os.path.join(base, "src")
    stamp = os.path.join(base, "commit")
    revision = subprocess.run(["git", "-C", SOURCE, "rev-parse", commit], check=True, capture_output=True,
                              text=True).stdout.strip()
    if not (os.path.exists(stamp) and open(stamp).read() == revision):
        shutil.rmtree(source, ignore_errors=True)
        os.makedirs(source)
        archive = subprocess.run(["git", "-C", SOURCE, "archive", revision], check=True, capture_output=True).stdout
        subprocess.run(["tar", "-x", "-C", source], input=archive, check=True)
        with open(stamp, "w") as out:
            out.write(revision)
    shutil.copy(os.path.join(SOURCE, "tools", "xml_token_dump.cpp"), os.path.join(source, "tools"))
    tools_cmake = os.path.join(source, "tools", "CMakeLists.txt")
    if "xml_token_dump" not in open(tools_cmake).read():
        with open(tools_cmake, "a") as out:
            out.write(DUMP_TARGET)
    # Built two folders down like the worktrees' build/test, so that the compile cache sees the same paths.
    build = os.path.join(source, "build", "test")
    run(["cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DNIMBO_TESTS=OFF",
         "-DNIMBO_BENCH=OFF", "-DNIMBO_FUZZ_TARGETS=OFF"], stdout=subprocess.DEVNULL)
    run(["cmake", "--build", build, "-j3", "--target", "xml_token_dump"], stdout=subprocess.DEVNULL)
    return os.path.join(build, "tools", "xml_token_dump")


PIECES = [
    "<a>", "</a>", "<a/>", "<a />", "<b x='1'>", "<b x=\"1\" y='2'/>", "<c X='1' x='2'>", "</c >", "</b\n>",
    "<long_element_name_past_sixteen attribute_name_past_sixteen='value past sixteen bytes'>",
    "<d\tt='tab'>", "<e a = \r\n 'gap' >", "<f a='1' a='2' A='3'/>", "<g a='>' b='/'>", "<h a=1>", "<i a>",
    "<j a='unclosed", "<k/ >", "</>", "<", ">", "/", "'", "\"", "=",
    "<!-- comment -->", "<!-- unclosed", "<!DOCTYPE x>", "<![CDATA[ x ]]>", "<?xml version='1.0'?>", "<?pi", "?>",
    "text", " words and more words ", "\n", "\r\n", "\t", "  ", "0123456789abcdef", "x" * 40,
    "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&nbsp;", "&cr;", "&#65;", "&#x41;", "&#0x41;", "&#X42;", "&#;",
    "&#xD800;", "&#0;", "&#99999999999;", "&bogus;", "&amp", "&", ";", "&" + "x" * 40 + ";",
    "\xc3\xbc", "\xd0\x96\xd0\xb8", "\xe2\x82\xac", "\xe4\xb8\xad\xe6\x96\x87", "\xef\xbf\xbd", "\xf0\x9f\x98\x80",
    "\x80", "\xc0\xaf", "\xc1\xbf", "\xe0\x80\x80", "\xed\xa0\x80", "\xef\xbf\xbe", "\xef\xbf\xbf", "\xc3", "\xe2\x82",
    "\xf8\x88\x80\x80\x80", "\xff", "\xfe", "\x00", "\x00\x00",
]


def generated_documents(count, seed):
    rng = random.Random(seed)
    pieces = [p.encode("latin-1") if all(ord(c) < 256 for c in p) else p.encode("utf-8") for p in PIECES]
    documents = []
    for index in range(count):
        parts = []
        size = rng.choice([1, 2, 4, 8, 16, 40, 120, 400])
        for _ in range(size):
            parts.append(rng.choice(pieces))
        data = b"".join(parts)
        kind = index % 10
        if kind == 0:
            data = b"\xef\xbb\xbf" + data
        elif kind == 1:
            data = b"\xff\xfe" + data.decode("latin-1").encode("utf-16-le")
        elif kind == 2:
            data = b"\xfe\xff" + data.decode("latin-1").encode("utf-16-be")
        elif kind == 3:
            data = data.decode("latin-1").encode("utf-16-le")
        if index % 3 == 0 and data:
            data = data[:rng.randrange(len(data) + 1)]
        documents.append(data)
    # Elements with few and with many attributes (past the token's inline pairs and its name index), names
    # repeated in other letter cases, one after the other so that a kept token goes from many to few.
    for index in range(200):
        parts = [b"<r>"]
        for _ in range(rng.randrange(1, 6)):
            count = rng.choice([0, 1, 3, 8, 9, 20, 31, 32, 33, 60])
            names = [rng.choice([b"a", b"A", b"b", b"name", b"Name", b"x"]) + str(rng.randrange(count + 1)).encode()
                     for _ in range(count)]
            attributes = b"".join(b" " + name + b"='" + str(i).encode() + b"'" for i, name in enumerate(names))
            parts.append(b"<e" + attributes + rng.choice([b"/>", b">t</e>"]))
        parts.append(b"</r>")
        documents.append(b"".join(parts))
    # Texts and values of every length around the block edges, plain and with a multi-byte character at the end.
    for length in range(0, 70):
        for tail in (b"", b"\xc3\xa9", b"&amp;", b"\xe2\x82"):
            body = (b"abcdefghij" * 8)[:length] + tail
            documents.append(b"<r a='" + body + b"'>" + body + b"</r>")
            documents.append(b"<r>" + body)
            documents.append(b"<" + body.replace(b"&", b"") + b"/>")
    return documents


def collect_inputs(folder, documents, build):
    names = []

    def put(name, data):
        name = name.replace("/", "_")
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
        names.append(name)

    for index, data in enumerate(documents):
        put("gen%05d.xml" % index, data)
    corpus = os.path.join(SOURCE, "fuzz", "corpus", "xml_reader")
    for name in sorted(os.listdir(corpus)):
        data = open(os.path.join(corpus, name), "rb").read()
        put("corpus_" + name, data)
        put("corpus_body_" + name, data[1:])
    for root in [os.path.join(SOURCE, "data"), build]:
        for directory, _, files in os.walk(root):
            if os.path.relpath(directory, root).split(os.sep)[0] in ("CMakeFiles", "screenshots", "tools", "tests"):
                continue
            for name in sorted(files):
                if name.lower().endswith(".xml"):
                    path = os.path.join(directory, name)
                    put("data_" + os.path.relpath(path, root), open(path, "rb").read())
    for path in REAL_FILES:
        if os.path.exists(path):
            put("real_" + os.path.basename(path), open(path, "rb").read())
    return names


def dump(program, folder, names, full=False):
    lines = []
    chunk = 200
    for start in range(0, len(names), chunk):
        command = [program] + (["--full"] if full else []) + [folder] + names[start:start + chunk]
        result = subprocess.run(command, check=True, capture_output=True)
        lines.extend(result.stdout.split(b"\n"))
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--reference", default="main")
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "test"))
    parser.add_argument("--documents", type=int, default=3000)
    parser.add_argument("--seed", type=int, default=59)
    args = parser.parse_args()

    run(["cmake", "--build", args.build, "-j3", "--target", "xml_token_dump"], stdout=subprocess.DEVNULL)
    ours = os.path.join(args.build, "tools", "xml_token_dump")
    reference = build_reference(args.reference)
    with tempfile.TemporaryDirectory(prefix="xml-tokens-") as folder:
        names = collect_inputs(folder, generated_documents(args.documents, args.seed), args.build)
        print("%d inputs" % len(names), flush=True)
        mine = dump(ours, folder, names)
        theirs = dump(reference, folder, names)
        differing = [i for i, (a, b) in enumerate(zip(mine, theirs)) if a != b]
        if len(mine) != len(theirs):
            differing.append(min(len(mine), len(theirs)))
        print("%d file and mode dumps compared, %d differ" % (len(theirs) - 1, len(differing)))
        if not differing:
            return 0
        for index in differing[:10]:
            print("ours:      ", mine[index][:200] if index < len(mine) else None)
            print("reference: ", theirs[index][:200] if index < len(theirs) else None)
        first = (mine[differing[0]] if differing[0] < len(mine) else theirs[differing[0]]).split(b" ")[0].decode()
        full_mine = dump(ours, folder, [first], full=True)
        full_theirs = dump(reference, folder, [first], full=True)
        for a, b in zip(full_mine, full_theirs):
            if a != b:
                print("first differing line of %s:\n  ours:      %r\n  reference: %r" % (first, a[:300], b[:300]))
                break
        return 1


if __name__ == "__main__":
    sys.exit(main())
