#!/usr/bin/env python3
"""Turns the --help text of velmora into the man page velmora(1).

usage_to_man.py PROGRAM OUTPUT runs `PROGRAM --help` and `PROGRAM --version`
and writes roff to OUTPUT, so the usage text in the program stays the one
source of both. The help text has this shape: a "Usage:" line, a one-line
summary, a description up to a blank line, an "Options:" block of entries
("  -x, --long ARG   text", continuation lines at the text's column, sub-items
indented deeper), then closing paragraphs; one beginning "Exit status:"
starts the EXIT STATUS section.
"""
import os
import re
import subprocess
import sys


def escape(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def styled(words):
    """Options in bold, argument names (upper case) in italics."""
    out = []
    for word in words.split():
        trail = "," if word.endswith(",") else ""
        word = word.rstrip(",")
        if word.startswith("-"):
            out.append("\\fB" + escape(word) + "\\fR" + trail)
        elif re.fullmatch(r"[A-Z][A-Z|.]*", word):
            parts = [p.rstrip(".") for p in word.split("|")]
            dots = "..." if word.endswith("...") else ""
            out.append("|".join("\\fI" + p + "\\fR" for p in parts) + dots + trail)
        else:
            out.append(escape(word) + trail)
    return " ".join(out)


def synopsis(line):
    words = line.split()
    out = [".B " + words[0]]
    rest = []
    for word in words[1:]:
        if word.startswith("[") and word.endswith("]"):
            rest.append("[" + styled(word[1:-1]) + "]")
        else:
            rest.append(styled(word))
    out.append(" ".join(rest))
    return out


def indent_of(line):
    return len(line) - len(line.lstrip(" "))


def convert(help_text, version):
    lines = help_text.rstrip("\n").split("\n")
    usage = lines[0]
    if not usage.startswith("Usage: "):
        sys.exit("usage_to_man: the help text does not start with 'Usage: '")
    name = usage.split()[1]
    summary = lines[1].rstrip(".")
    roff = [
        '.TH %s 1 "" "%s" "User Commands"' % (name.upper(), escape(version)),
        ".SH NAME",
        "%s \\- %s" % (name, escape(summary[0].lower() + summary[1:])),
        ".SH SYNOPSIS",
    ]
    roff += synopsis(usage[len("Usage: "):])
    roff.append(".SH DESCRIPTION")
    i = 1
    while i < len(lines) and lines[i].strip():
        roff.append(escape(lines[i].strip()))
        i += 1

    paragraphs = []
    while i < len(lines):
        if lines[i].strip() == "Options:":
            roff.append(".SH OPTIONS")
            i = convert_options(lines, i + 1, roff)
        elif lines[i].strip():
            paragraph = []
            while i < len(lines) and lines[i].strip():
                if lines[i].startswith("Exit status:") and paragraph:
                    paragraphs.append(paragraph)
                    paragraph = []
                paragraph.append(lines[i].strip())
                i += 1
            paragraphs.append(paragraph)
        else:
            i += 1
    for paragraph in paragraphs:
        if paragraph[0].startswith("Exit status:"):
            roff.append('.SH "EXIT STATUS"')
            paragraph[0] = paragraph[0][len("Exit status:"):].strip()
        else:
            roff.append(".PP")
        roff += [escape(l) for l in paragraph]
    return "\n".join(roff) + "\n"


def convert_options(lines, i, roff):
    """Converts the entries from line i to the next blank line."""
    column = None
    in_items = False
    while i < len(lines) and lines[i].strip():
        line = lines[i]
        entry = re.match(r"^( {1,7})(-\S.*?)(?: {2,}(\S.*))?$", line)
        if entry and indent_of(line) < (column or 8):
            if in_items:
                roff += [".PD", ".RE"]
                in_items = False
            roff.append(".TP")
            roff.append(styled(entry.group(2)))
            if entry.group(3):
                column = line.index(entry.group(3))
                roff.append(escape(entry.group(3)))
        elif column is not None and indent_of(line) > column:
            word, _, text = line.strip().partition(" ")
            if not in_items:
                roff += [".RS", ".PD 0"]
                in_items = True
            roff.append(".TP 12")
            roff.append(".B " + escape(word))
            roff.append(escape(text.strip()))
        else:
            if in_items:
                # Back at the entry's text column.
                roff += [".PD", ".RE", ".IP"]
                in_items = False
            roff.append(escape(line.strip()))
        i += 1
    if in_items:
        roff += [".PD", ".RE"]
    return i


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: usage_to_man.py PROGRAM OUTPUT")
    program, output = sys.argv[1:]
    # The English page: the help in the C locale, whatever the builder's is.
    env = dict(os.environ, LC_ALL="C", LC_MESSAGES="", LANG="C")
    help_text = subprocess.run([program, "--help"], check=True, capture_output=True, text=True, env=env).stdout
    version = subprocess.run([program, "--version"], check=True, capture_output=True, text=True).stdout.strip()
    with open(output, "w", encoding="utf-8") as out:
        out.write(convert(help_text, version))


if __name__ == "__main__":
    main()
