#!/usr/bin/env python3
"""Turns one of Tesk's Markdown pages into a manual page, so that the page on
the web and the page under `man` are made from the same text and never
disagree.

    md2man.py PAGE.md OUT.1 --name teskcli --summary "..." --version V --date YYYY-MM-DD

The Markdown is the small part that Tesk's pages use: "#" title (left out),
"##" and "###" headings, paragraphs, "-" lists, "|" tables and fenced code
blocks, with `code`, **bold**, *italic* and [links](target) inside text. The
text before the first "##" heading is the DESCRIPTION; a "Synopsis" section
comes right after NAME, as manual pages have it; a "Contents" section (links
into the page) is left out. Tables become tagged paragraphs, the first cell
the tag, so that no table is wider than a terminal.
"""

import argparse
import re
import sys

SKIPPED_SECTIONS = {"contents"}


def escape(text):
    """Text safe for groff: backslashes shown as such."""
    return text.replace("\\", "\\e")


def code(text):
    """A code span: bold, with hyphens as the ASCII minus of options."""
    return "\\fB\\%" + escape(text).replace("-", "\\-") + "\\fR"


INLINE = re.compile(r"`([^`]+)`|\*\*([^*]+)\*\*|\*([^*\s][^*]*)\*|\[([^\]]+)\]\(([^)]+)\)")


def inline(text):
    """Markdown inline marks to groff fonts; everything else escaped."""
    text = text.replace("\\|", "|")
    out = []
    last = 0
    for match in INLINE.finditer(text):
        out.append(escape(text[last:match.start()]))
        span, bold, italic, label, target = match.groups()
        if span is not None:
            out.append(code(span))
        elif bold is not None:
            out.append("\\fB" + inline(bold) + "\\fR")
        elif italic is not None:
            out.append("\\fI" + inline(italic) + "\\fR")
        else:
            out.append(inline(label))
            if re.match(r"[a-z]+://", target):
                out.append(" <" + escape(target) + ">")
        last = match.end()
    out.append(escape(text[last:]))
    return "".join(out)


def line_safe(text):
    """A text line that groff cannot take for a request."""
    return "\\&" + text if text[:1] in (".", "'") else text


def heading_text(text):
    return text.replace("`", "").strip()


def table_cells(line):
    cells = re.split(r"(?<!\\)\|", line.strip())
    return [cell.strip() for cell in cells[1:-1]]


def is_table_rule(line):
    return re.fullmatch(r"\|?(\s*:?-+:?\s*\|)+\s*:?-*:?\s*\|?", line.strip()) is not None


class Page:
    """The manual page in the making: sections as lists of groff lines."""

    def __init__(self):
        self.sections = [("DESCRIPTION", [])]

    def start_section(self, title):
        self.sections.append((title, []))

    @property
    def lines(self):
        return self.sections[-1][1]

    def paragraph(self, text):
        self.lines.append(".PP")
        self.lines.append(line_safe(inline(text)))

    def code_block(self, body):
        self.lines.extend([".PP", ".RS 4", ".nf"])
        self.lines.extend([line_safe(escape(line)) for line in body])
        self.lines.extend([".fi", ".RE"])

    def table(self, rows):
        for cells in rows:
            tag, rest = cells[0], [cell for cell in cells[1:] if cell]
            self.lines.extend([".TP", line_safe(inline(tag)), line_safe(" \\(em ".join(inline(cell) for cell in rest))])

    def list_item(self, text, depth):
        if depth:
            self.lines.append(".RS 2")
        self.lines.extend([".IP \\(bu 2", line_safe(inline(text))])
        if depth:
            self.lines.append(".RE")


def convert(markdown, page):
    lines = markdown.splitlines()
    i = 0
    skipping = False
    while i < len(lines):
        line = lines[i]
        stripped = line.strip()
        if line.startswith("# "):
            i += 1
            continue
        if line.startswith("## "):
            title = heading_text(line[3:])
            skipping = title.lower() in SKIPPED_SECTIONS
            if not skipping:
                page.start_section(title.upper())
            i += 1
            continue
        if skipping:
            i += 1
            continue
        if line.startswith("### ") or line.startswith("#### "):
            page.lines.extend([".SS " + escape(heading_text(line.lstrip("#")))])
            i += 1
        elif stripped.startswith("```"):
            body = []
            i += 1
            while i < len(lines) and not lines[i].strip().startswith("```"):
                body.append(lines[i])
                i += 1
            page.code_block(body)
            i += 1
        elif stripped.startswith("|") and i + 1 < len(lines) and is_table_rule(lines[i + 1]):
            rows = []
            i += 2
            while i < len(lines) and lines[i].strip().startswith("|"):
                rows.append(table_cells(lines[i]))
                i += 1
            page.table(rows)
        elif re.match(r"\s*- ", line):
            depth = 1 if re.match(r"\s{2,}- ", line) else 0
            text = [stripped[2:]]
            i += 1
            while i < len(lines) and lines[i].strip() and not re.match(r"\s*- ", lines[i]) \
                    and lines[i].startswith(" "):
                text.append(lines[i].strip())
                i += 1
            page.list_item(" ".join(text), depth)
        elif not stripped:
            i += 1
        else:
            text = []
            while i < len(lines) and lines[i].strip() and not lines[i].startswith("#") \
                    and not lines[i].strip().startswith(("```", "|")) and not re.match(r"\s*- ", lines[i]):
                text.append(lines[i].strip())
                i += 1
            page.paragraph(" ".join(text))


def render(page, name, section, summary, version, date):
    out = [
        ".\\\" Made by packaging/md2man.py from the Markdown page; edit that page instead.",
        '.TH %s %s %s "Tesk %s" "Tesk manual"' % (name.upper(), section, date, version),
        ".SH NAME",
        "%s \\- %s" % (escape(name).replace("-", "\\-"), escape(summary)),
    ]
    sections = list(page.sections)
    synopsis = [s for s in sections if s[0] == "SYNOPSIS"]
    rest = [s for s in sections if s[0] != "SYNOPSIS" and (s[1] or s[0] != "DESCRIPTION")]
    for title, lines in synopsis + rest:
        out.append(".SH " + escape(title))
        out += lines
    return "\n".join(out) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("markdown")
    parser.add_argument("output")
    parser.add_argument("--name", required=True)
    parser.add_argument("--section", default="1")
    parser.add_argument("--summary", required=True)
    parser.add_argument("--version", required=True)
    parser.add_argument("--date", required=True)
    args = parser.parse_args()
    with open(args.markdown, encoding="utf-8") as source:
        markdown = source.read()
    page = Page()
    convert(markdown, page)
    with open(args.output, "w", encoding="utf-8") as output:
        output.write(render(page, args.name, args.section, args.summary, args.version, args.date))
    return 0


if __name__ == "__main__":
    sys.exit(main())
