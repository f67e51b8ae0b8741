#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (tests/fuzz/corpus/TARGET/) from the
example scenarios: their files for the parser, their texts for the log line,
the templates and the recent-changes CSV, and their writes, waits and
acknowledgements, coded the way tests/support/fuzz_input.h reads them, for
the host events.

    tests/fuzz/make_seeds.py      (from anywhere; rewrites the seed folders)
"""
import glob, hashlib, os, re, shutil, struct

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(os.path.dirname(here))
corpus = os.path.join(here, "corpus")
scenarios = sorted(glob.glob(os.path.join(top, "examples", "*.scenario")))

WATCHED = ["MirVer", "ListeningTo", "Nick", "Status", "StatusMsg", "XStatusName", "XStatusMsg"]


def wide_text(text):
    """A text as FuzzInput::wideText reads it: a length, then a choice per unit."""
    units = text.encode("utf-16-le")
    units = [struct.unpack("<H", units[i:i + 2])[0] for i in range(0, len(units), 2)][:254]
    out = bytes([len(units)])
    for u in units:
        if 0x20 <= u < 0x80:
            out += bytes([0x60 + u - 0x20])  # 0x20 + choice % 0x60 is the unit
        else:
            out += bytes([200]) + struct.pack("<H", u)
    return out


def quoted_texts(path):
    texts = []
    for match in re.finditer(r'"((?:[^"\\]|\\.)*)"', open(path, encoding="utf-8").read()):
        text = match.group(1).replace('\\"', '"').replace("\\\\", "\\").replace("\\n", "\n")
        text = re.sub(r"\\u\{([0-9A-Fa-f]+)\}", lambda m: chr(int(m.group(1), 16)), text)
        texts.append(text)
    return texts


def calm_options():
    """The calm rules on, as tests/fuzz/host_events.cpp's storeCalmOptions reads
    them: every output quiet in do-not-disturb, bursts of more than two in ten
    seconds, the digest, a short list of recent changes, and a one-minute
    window for the status; each value chosen, then stored."""
    out = b""
    for _ in range(3):
        out += bytes([0]) + struct.pack("<H", 0x08) + bytes([0])  # do not disturb (bit 3)
    out += bytes([0, 2, 0])     # CalmBurstCount 2
    out += bytes([0, 10, 0])    # CalmBurstSeconds 10
    out += bytes([1, 0])        # CalmDigest 1
    out += bytes([0, 0]) * 2    # the two templates: the fuzz target's own
    out += bytes([0, 3, 0])     # RecentChangesLimit 3
    for t in range(7):
        out += bytes([0, 1 if t == 3 else 0, 0]) + bytes([0, 0])  # minutes (Status: 1), template
    return out


def host_events(path):
    """The scenario's writes, waits and acknowledgements as host-events input;
    a calm example's with the calm rules on."""
    calm = os.path.basename(path).startswith("calm_")
    # First start tick; every companion (and, for a calm example, its options).
    out = bytes([0]) + struct.pack("<H", 0x3FFF if calm else 0x1FFF) + (calm_options() if calm else b"")
    out += bytes([0, 0x80]) * 4                   # each protocol online, carrying status messages
    out += bytes([0]) * 4                         # every contact of the first protocol
    out += bytes([0])                             # the metacontact's most-online sub
    for line in open(path, encoding="utf-8"):
        words = line.split("#")[0].split()
        if not words:
            continue
        contact = bytes([255, 0])  # no null contact; the first one
        if words[0] == "write" and len(words) >= 6 and words[3] in WATCHED:
            module = 2 if words[2] == "CList" else 0
            value = words[5].strip('"')
            if words[4] == "word" and value.isdigit():
                coded = bytes([1, 255]) + struct.pack("<H", int(value) & 0xFFFF)
            else:
                coded = bytes([3]) + wide_text(value)
            out += contact + bytes([0, module, 0, WATCHED.index(words[3])]) + coded
        elif words[0] == "wait" and len(words) >= 2:
            digits = re.match(r"(\d+)(ms|s|m)?", words[1])
            if digits:
                ms = int(digits.group(1)) * {"ms": 1, "s": 1000, "m": 60000, None: 1}[digits.group(2)]
                out += contact + bytes([3, 255]) + struct.pack("<I", min(ms, 119999))
        elif words[0] == "ack" and len(words) >= 3 and words[2].isdigit():
            out += contact + bytes([4, 0, 255, (int(words[2]) - 40069) % 12, 0, 0])
        elif words[0] == "shutdown":
            out += contact + bytes([10, 0])
    return out


def write(target, name, data):
    folder = os.path.join(corpus, target)
    os.makedirs(folder, exist_ok=True)
    digest = hashlib.sha1(data).hexdigest()[:12]
    with open(os.path.join(folder, f"{name}-{digest}"), "wb") as f:
        f.write(data)


# The plug-in's own templates and formats, as a user first sees them.
TEMPLATES = ["[%date%] %contact% changed his/her status to %new% (was %old%)",
             "%contact% is now listening to %new%", "changed his/her %s to %%new%%: %%msg%% (was %%old%%)",
             "Log %s changes", "%s Change", "%contact%\\n%new%", "%MirVer_new% (was %MirVer_old%)"]

for target in ["scenario_parser", "log_line", "template_expansion", "host_events", "format_signature",
               "recent_changes_csv"]:
    shutil.rmtree(os.path.join(corpus, target), ignore_errors=True)
for path in scenarios:
    name = os.path.splitext(os.path.basename(path))[0]
    write("scenario_parser", name, open(path, "rb").read())
    write("host_events", name, host_events(path))
    for n, text in enumerate(quoted_texts(path)):
        write("log_line", f"{name}-{n}", bytes([1]) + text.encode("utf-16-le"))
        if "%" in text:
            write("template_expansion", f"{name}-{n}", bytes([0]) + wide_text(text) + bytes([2]) +
                  wide_text("new") + wide_text("value") + wide_text("old") + wide_text("was"))
            write("format_signature", f"{name}-{n}", bytes([1]) + wide_text(text) + wide_text(text))
    # Two rows of five fields, as the recent-changes window writes them, from the scenario's texts.
    texts = quoted_texts(path) or [name]
    fields = b"".join(wide_text(texts[i % len(texts)]) for i in range(10))
    write("recent_changes_csv", name, bytes([1, 4]) + fields)
for n, text in enumerate(TEMPLATES):
    write("template_expansion", f"default-{n}", bytes([n % 3]) + wide_text(text) + bytes([2]) +
          wide_text("new") + wide_text("value") + wide_text("old") + wide_text("was"))
    write("format_signature", f"default-{n}", bytes([n % 2]) + wide_text(text) + wide_text(text))
