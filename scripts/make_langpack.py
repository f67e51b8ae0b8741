#!/usr/bin/env python3
"""Writes the language-pack template: every text Kestrine passes to the
host's translation, in the host's form (a line "[English text]" followed by
its translation, here the English text again for a translator to replace).

Three sources, merged and sorted (with the text that names a pack's plural
rule, which the template gives as English's, "en"):
  - a run of the simulator through every path that translates (the texts the
    plug-in actually asks for, computed defaults included);
  - the literal texts in the code's calls of the translation helpers (pages
    that only the Windows build opens);
  - the texts of the dialogs in resources/kestrine.rc, which the host
    translates with the dialog.

usage: make_langpack.py SIMULATOR OUTPUT
"""
import os
import re
import subprocess
import sys
import tempfile

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HELPERS = r'translate(?:Wide|Narrow|Plural|Later)(?:Format)?'
LITERAL = re.compile(HELPERS + r'\(\s*u?"((?:[^"\\]|\\.)*)"\s*[,)]')
# The text a pack translates to name its plural rule (src/host/plural_rules.h),
# and what English's template gives it.
PLURAL_RULE_TEXT = 'Kestrine plural rule'
PLURAL_RULE_DEFAULT = 'en'
HEADER = """; Kestrine language-pack template. Made by scripts/make_langpack.py; do not edit.
; Replace each line below a [text] by its translation.
;
; Plural forms. [Kestrine plural rule] is translated into the pack's language
; code (en, de, fr, es, it, pt, ru, uk, pl, cs, sk, hr, sl, lt, lv, ro, ar, he,
; ja, ...; see docs/language-packs.md); its rule, from the Unicode CLDR
; cardinal rules, says which form a count takes. A text whose English reads
; one=...|other=... has plural forms: its translation gives every form of the
; pack's language, each as category=text, joined by |, "other" always among
; them; the categories are zero, one, two, few, many and other. Russian:
;   one=%u изменение статуса|few=%u изменения статуса|many=%u изменений статуса|other=%u изменения статуса
; Each form reads the same arguments as the English ones, or English is shown.
"""
RC_TEXT = re.compile(r'^\s*(?:CAPTION|LTEXT|RTEXT|CTEXT|GROUPBOX|PUSHBUTTON|DEFPUSHBUTTON|AUTOCHECKBOX|AUTORADIOBUTTON|CHECKBOX|RADIOBUTTON|CONTROL)\s+"((?:[^"\\]|\\.)*)"')


def unescape(text):
    return text.encode('utf-8').decode('unicode_escape').encode('latin-1').decode('utf-8')


def runtime_texts(simulator):
    with tempfile.TemporaryDirectory() as folder:
        asked = os.path.join(folder, 'asked.txt')
        subprocess.run([simulator, '--translations', asked, os.path.join(TOP, 'langpack', 'collect.scenario')],
                       check=True, stdout=subprocess.DEVNULL)
        with open(asked, encoding='utf-8') as f:
            return {line.rstrip('\n') for line in f if line.strip()}


def source_texts():
    texts = set()
    for folder, _, files in os.walk(os.path.join(TOP, 'src')):
        for name in files:
            if name.endswith(('.cpp', '.h')):
                with open(os.path.join(folder, name), encoding='utf-8') as f:
                    texts.update(unescape(t) for t in LITERAL.findall(f.read()))
    return texts


def dialog_texts():
    texts = set()
    with open(os.path.join(TOP, 'resources', 'kestrine.rc'), encoding='utf-8') as f:
        for line in f:
            match = RC_TEXT.match(line)
            if match and match.group(1).strip() and match.group(1) != '...':
                texts.add(unescape(match.group(1)))
    return texts


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    texts = runtime_texts(sys.argv[1]) | source_texts() | dialog_texts() | {PLURAL_RULE_TEXT}
    # The host's form holds one line per text.
    texts = sorted(t for t in texts if '\n' not in t and '\r' not in t)
    with open(sys.argv[2], 'w', encoding='utf-8', newline='\r\n') as out:
        out.write(HEADER)
        for text in texts:
            out.write('\n[%s]\n%s\n' % (text, PLURAL_RULE_DEFAULT if text == PLURAL_RULE_TEXT else text))


if __name__ == '__main__':
    main()
