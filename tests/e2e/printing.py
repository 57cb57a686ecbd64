# SPDX-License-Identifier: GPL-3.0-or-later
"""Printing through a real print server: a private CUPS whose default queue is a
PDF printer. "&Imprimir" in the "&Archivo" menu sends two jobs whose text is the
results file's; printing again first asks the re-print question, whose default
answer (No) prints nothing, while Sí prints two more jobs."""

import os
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402


def printed_text(pdf_text):
    """The characters a print job shows, blanks and line breaks aside. The page
    number at the foot of each page is the printer's, not the document's; where the
    lines wrap is the printer's page layout too."""
    pages = []
    for page in pdf_text.split("\f"):
        rows = [r for r in page.splitlines() if r.strip()]
        if rows and rows[-1].strip().isdigit():
            rows.pop()
        pages.append("".join("".join(rows).split()))
    return "".join(pages)


def file_text(data):
    return "".join(data.decode("cp1252").split())


def job_count_while_box_open(s, count, what):
    box = s.wait_box("Imprimir examen", what)
    jobs = s.print_jobs()
    e2e.expect(len(jobs) == count,
               f"{len(jobs)} print jobs while {what} is open, expected {count}")
    return box


def scenario(program):
    with e2e.Session(program, cups=True) as s:
        e2e.identify_and_start(s)
        s.type_text(e2e.EXAM_TEXT)
        e2e.confirm_end(s, "Texto completado")
        results = file_text(open(s.results_file(), "rb").read())

        # First print: no question, two jobs, then the closing message.
        e2e.open_menu_item(s, "i")
        box = job_count_while_box_open(s, 2, "the message after the first print")
        s.key("Return", window=box)
        s.wait_gone(box, "the print message to close")
        s.wait_jobs_done()
        for job in s.print_jobs():
            got = printed_text(s.pdf_text(job))
            e2e.expect(got == results,
                       f"print job {job} shows {got!r}, expected the results file {results!r}")

        # Second print: the question comes before any job; Enter answers No.
        e2e.open_menu_item(s, "i")
        box = job_count_while_box_open(s, 2, "the re-print question")
        s.key("Return", window=box)
        s.wait_gone(box, "the re-print question to close")

        # Third print: the question again (the command stays enabled); Sí prints.
        e2e.open_menu_item(s, "i")
        question = job_count_while_box_open(s, 2, "the re-print question")
        s.key("alt+s", window=question)
        s.wait_gone(question, "the re-print question to close after Sí")
        box = job_count_while_box_open(s, 4, "the message after printing again")
        s.key("Return", window=box)
        s.wait_gone(box, "the print message to close")
        s.wait_jobs_done()
        jobs = s.print_jobs()
        e2e.expect(len(jobs) == 4, f"{len(jobs)} print jobs in all, expected 4")
        for job in jobs[2:]:
            e2e.expect(printed_text(s.pdf_text(job)) == results,
                       f"print job {job} does not show the results file's text")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
