#!/usr/bin/env python3
"""Checks docs/cli.md against teskcli itself and against the manual page made
from it: every command has its section, every option of a command is named in
that section, the contents link to headings that exist, no table is broken by a
blank line, and teskcli(1) has a section for every command and formats
without a warning from man.

    CliReferenceTest.py TESKCLI CLI_MD TESKCLI_1
"""

import os
import re
import subprocess
import sys
import unittest

TESKCLI, CLI_MD, MAN_PAGE = sys.argv[1:4]


def run(*arguments):
    return subprocess.run([TESKCLI, *arguments], check=True, capture_output=True, text=True).stdout


def listed_after(heading, help_text):
    """The first words of the lines under a heading of CLI11's help text."""
    block = help_text.split(heading + ":\n", 1)[1] if heading + ":\n" in help_text else ""
    names = []
    for line in block.splitlines():
        if not line.strip():
            break
        names.append(line.split()[0])
    return names


def commands():
    """Every command as its words, e.g. ["channels", "split"]."""
    found = []
    for name in listed_after("Subcommands", run("--help")):
        inner = listed_after("Subcommands", run(name, "--help"))
        found += [[name, sub] for sub in inner] if inner else [[name]]
    return found


def long_options(command):
    """The long options of a command's --help, --help itself left out."""
    text = run(*command, "--help")
    options = re.findall(r"^\s+(?:-\w,)?(--[\w-]+)", text, re.MULTILINE)
    return [option for option in options if option != "--help"]


def without_code_blocks(text):
    return re.sub(r"^```.*?^```", "", text, flags=re.MULTILINE | re.DOTALL)


def sections(text):
    """Heading text → the text under it up to the next heading of any level."""
    parts = re.split(r"^(#{2,4} .*)$", without_code_blocks(text), flags=re.MULTILINE)
    return {parts[i].lstrip("#").strip(): parts[i + 1] for i in range(1, len(parts), 2)}


def anchor(heading):
    """GitHub's anchor of a heading."""
    text = heading.lower().replace("`", "")
    return re.sub(r"[^\w\- ]", "", text).replace(" ", "-")


class CliReferenceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(CLI_MD, encoding="utf-8") as page:
            cls.markdown = page.read()
        with open(MAN_PAGE, encoding="utf-8") as page:
            cls.man = page.read()
        cls.sections = sections(cls.markdown)
        cls.commands = commands()

    def section_of(self, command):
        heading = "`teskcli %s`" % " ".join(command)
        self.assertIn(heading, self.sections, "docs/cli.md has no section %s" % heading)
        # The options of a command may be described in its parent's section
        # (the RAW options in "File formats"), so the section runs on to the next
        # command's heading.
        start = self.markdown.index("# " + heading)
        following = re.search(r"^#{2,4} `teskcli ", self.markdown[start + 1:], re.MULTILINE)
        return self.markdown[start:start + 1 + following.start()] if following else self.markdown[start:]

    def test_every_command_and_option_is_described(self):
        self.assertGreater(len(self.commands), 10)
        raw_options = self.sections["RAW"]
        for command in self.commands:
            with self.subTest(command=" ".join(command)):
                section = self.section_of(command)
                for option in long_options(command):
                    if option.startswith("--raw-") and option in raw_options:
                        continue
                    named = re.search(r"(?<![\w-])%s(?![\w-])" % re.escape(option), section)
                    self.assertTrue(named, "the section of %s does not name %s" % (" ".join(command), option))

    def test_contents_link_to_headings(self):
        contents = self.sections["Contents"]
        links = re.findall(r"\]\(#([^)]+)\)", contents)
        anchors = {anchor(heading) for heading in self.sections}
        self.assertGreater(len(links), 10)
        for link in links:
            self.assertIn(link, anchors, "the contents link to #%s, which no heading makes" % link)
        headings = re.findall(r"^## (.*)$", without_code_blocks(self.markdown), re.MULTILINE)
        self.assertEqual(headings[-2:], ["Messages", "See also"], "the message table comes last")
        self.assertLess(headings.index("Commands"), headings.index("Messages"))

    def test_no_table_is_broken_by_a_blank_line(self):
        lines = without_code_blocks(self.markdown).splitlines()
        for number in range(1, len(lines) - 1):
            if not lines[number].strip():
                broken = lines[number - 1].startswith("|") and lines[number + 1].startswith("|")
                self.assertFalse(broken, "a blank line splits the table at: %s" % lines[number + 1][:60])

    def test_manual_page_has_every_command(self):
        subsections = re.findall(r"^\.SS (.*)$", self.man, re.MULTILINE)
        for command in self.commands:
            self.assertIn("teskcli " + " ".join(command), subsections)
        for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "EXAMPLES", "COMMANDS", "EXIT STATUS", "SEE ALSO"):
            self.assertIn(".SH " + section + "\n", self.man)

    def test_manual_page_formats_without_warnings(self):
        result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", MAN_PAGE],
                                capture_output=True, text=True,
                                env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertIn("teskcli - image processing", result.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
