# SPDX-License-Identifier: GPL-3.0-or-later
"""The tribunal's record from end to end: three candidates take the exam in the real
program (exam mode, one test per run, real keys), two into the first room's folder
and one into the second; the second room's candidate has the same D.N.I. as one of
the first room's, with other results. tecleaduras-acta then reads both folders: the
CSV, read back with Python's csv module, holds the right rows and figures, the PDF's
text names every candidate, the counts and the duplicate, and the exit status says
that problems were found. Then the tribunal's file gives the exam's particulars and
settles the pending D.N.I. (no result stands, with a reason): the CSV opens with their
block and shows the decision, the PDF names them, numbers its pages and fills the place
and date of the signatures."""

import csv
import io
import os
import signal
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import e2e  # noqa: E402

OTHER_DNI = "11111111H"
OTHER_NAME = "Luis Gil"


def careless_plan():
    """The whole text with a wrong key after every fifth character: about 20
    errors, far below the accuracy needed to pass."""
    text = e2e.EXAM_TEXT.replace("\r\n", "\n")
    plan, errors = [], 0
    for i in range(0, len(text), 5):
        if plan:
            plan.append(("wrong", ["x"]))
            errors += 1
        plan.append(("ok", text[i:i + 5]))
    return plan, errors


def careful_plan(wrong):
    """The whole text, with `wrong` single wrong keys after its first word, each
    followed by a correct one (a run of wrong keys counts once)."""
    text = e2e.EXAM_TEXT.replace("\r\n", "\n")
    plan, rest = [("ok", text[:4])], text[4:]
    for _ in range(wrong):
        plan += [("wrong", ["x"]), ("ok", rest[0])]
        rest = rest[1:]
    plan.append(("ok", rest))
    return plan, wrong


def take_exam(s, folder, dni, name, plan):
    """One run of the program, results into `folder`, one candidate to the end."""
    if s.app is not None and s.app.poll() is None:
        os.killpg(s.app.pid, signal.SIGKILL)
        s.app.wait()
    ini = os.path.join(s.stage, "Tecleaduras.ini")
    lines = open(ini, "rb").read().decode("cp1252").split("\r\n")
    lines = [f"directorio_resultados={folder}" if l.startswith("directorio_resultados=")
             else l for l in lines]
    with open(ini, "wb") as f:
        f.write("\r\n".join(lines).encode("cp1252"))
    s.results_dir = folder
    s.start_program()
    e2e.identify_and_start(s, dni, name)
    for kind, what in plan:
        if kind == "ok":
            s.type_text(what)
        else:
            s.key(*what)
    e2e.confirm_end(s, "Texto completado")
    path = s.results_file(dni)
    s.wait_until(lambda: os.path.isfile(path), f"the results file {path}")
    return e2e.parse_results(open(path, "rb").read())


def scenario(program):
    tool = os.path.join(os.path.dirname(os.path.abspath(program)), "tecleaduras-acta")
    with e2e.Session(program) as s:
        room1 = os.path.join(s.tmp, "aula1")
        room2 = os.path.join(s.tmp, "aula2")
        out = os.path.join(s.tmp, "acta")
        os.makedirs(out)
        first_plan, first_errors = careful_plan(0)
        other_plan, other_errors = careless_plan()
        again_plan, again_errors = careful_plan(2)
        first = take_exam(s, room1, e2e.DNI, e2e.NAME, first_plan)
        other = take_exam(s, room1, OTHER_DNI, OTHER_NAME, other_plan)
        again = take_exam(s, room2, e2e.DNI, e2e.NAME, again_plan)
        e2e.expect(first["errors"] == str(first_errors), f"first test: {first}")
        e2e.expect(other["errors"] == str(other_errors), f"careless test: {other}")
        e2e.expect(again["errors"] == str(again_errors), f"second room's test: {again}")
        e2e.expect(other["final"] == "0,00", f"the careless test passed: {other}")

        before = {d: sorted(os.listdir(d)) for d in (room1, room2)}
        result = subprocess.run(
            [tool, room1, room2, "--csv", os.path.join(out, "acta.csv"),
             "--pdf", os.path.join(out, "acta.pdf")],
            env=s.env, capture_output=True, text=True, timeout=e2e.WAIT)
        e2e.expect(result.returncode == 1,
                   f"exit status {result.returncode}, expected 1 (problems):\n"
                   f"{result.stdout}\n{result.stderr}")
        e2e.expect({d: sorted(os.listdir(d)) for d in (room1, room2)} == before,
                   "the record tool wrote into a results folder")

        raw = open(os.path.join(out, "acta.csv"), "rb").read()
        e2e.expect(raw.startswith(b"\xef\xbb\xbf") and b"\r\n" in raw and b"\n\n" not in raw,
                   f"CSV without BOM or CR LF: {raw[:60]!r}")
        rows = list(csv.DictReader(io.StringIO(raw.decode("utf-8-sig"), newline=""),
                                   delimiter=";"))
        hits = str(e2e.hits_of(e2e.EXAM_TEXT))
        got = sorted((r["D.N.I."], r["Nombre y apellidos"], r["Aciertos"], r["Errores"],
                      r["Aprobado"], os.path.basename(r["Carpeta"])) for r in rows)
        want = sorted([
            (e2e.DNI, e2e.NAME, hits, str(first_errors), "Pendiente", "aula1"),
            (OTHER_DNI, OTHER_NAME, hits, str(other_errors), "No", "aula1"),
            (e2e.DNI, e2e.NAME, hits, str(again_errors), "Pendiente", "aula2"),
        ])
        e2e.expect(got == want, f"CSV rows {got}, expected {want}")
        by_folder = {(r["D.N.I."], os.path.basename(r["Carpeta"])): r for r in rows}
        for key, item in (((e2e.DNI, "aula1"), first), ((OTHER_DNI, "aula1"), other),
                          ((e2e.DNI, "aula2"), again)):
            row = by_folder[key]
            for column, field in (("Nota final", "final"), ("Nota velocidad", "speed"),
                                  ("Nota exactitud", "accgrade"),
                                  ("Tecleaduras exactas/min", "rate")):
                want_value = item[field].replace(".", "")
                e2e.expect(row[column] == want_value,
                           f"{key} {column}: {row[column]!r}, the results file has {want_value!r}")
            e2e.expect(row["% exactitud"] + "%" == item["accuracy"].replace(".", ""),
                       f"{key} accuracy {row['% exactitud']!r} vs {item['accuracy']!r}")
            e2e.expect(row["Tiempo (min)"] == "5", f"{key} time {row['Tiempo (min)']!r}")

        text = s.pdf_text(os.path.join(out, "acta.pdf"))
        flat = " ".join(text.split())
        for needle in (e2e.TITLE, e2e.DNI, e2e.NAME, OTHER_DNI, OTHER_NAME,
                       "Candidatos: 2. Aprobados: 0. Suspensos: 1.",
                       "mismo D.N.I.): 1.",
                       "Anexo: problemas encontrados",
                       f"El D.N.I. {e2e.DNI} tiene resultados distintos en",
                       "El/La Secretario/a"):
            e2e.expect(needle in flat, f"the PDF's text lacks {needle!r}:\n{text[:3000]}")
        e2e.expect(flat.count(e2e.DNI) >= 3, "the PDF's table lacks one of the two results")

        tribunal = os.path.join(s.tmp, "tribunal", "prueba.tribunal")
        os.makedirs(os.path.dirname(tribunal))
        reason = "Los dos puestos del D.N.I. fallaron"
        with open(tribunal, "w", encoding="utf-8") as f:
            f.write("convocatoria: Convocatoria E2E\nsede: IES Torvena\nfecha: 03/01/2025\n"
                    "hora: 09:30\nlugar: Torvena\nmiembro: Presidenta | Rosa Vidal\n"
                    f"decisión: 2025-01-03T12:00:00+01:00 | {e2e.DNI} | ninguno | {reason}\n")
        result = subprocess.run(
            [tool, room1, room2, "--tribunal", tribunal, "--csv", os.path.join(out, "firmada.csv"),
             "--pdf", os.path.join(out, "firmada.pdf")],
            env=s.env, capture_output=True, text=True, timeout=e2e.WAIT)
        e2e.expect(result.returncode == 1, f"exit status {result.returncode}:\n{result.stderr}")
        with open(os.path.join(out, "firmada.csv"), encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f, delimiter=";"))
        header = next(i for i, r in enumerate(rows) if r[:2] == ["Puesto", "D.N.I."])
        block = {r[0]: r[1] for r in rows[:header] if r}
        e2e.expect(block.get("Prueba") == e2e.TITLE and block.get("Sede") == "IES Torvena"
                   and block.get("Presidenta") == "Rosa Vidal" and "Reglas" in block
                   and rows[header - 1] == [], f"the CSV's header block: {rows[:header]}")
        table = [dict(zip(rows[header], r)) for r in rows[header + 1:]]
        settled = [r for r in table if r["D.N.I."] == e2e.DNI]
        e2e.expect(len(settled) == 2 and all(
            r["Aprobado"] == "No vale (decisión del tribunal)"
            and r["Decisión del tribunal"] == f"No vale ningún resultado: {reason}"
            and r["Puesto"] == "" for r in settled), f"the settled D.N.I.'s rows: {settled}")
        other_row = next(r for r in table if r["D.N.I."] == OTHER_DNI)
        e2e.expect(other_row["Puesto"] == "1", f"the only ranked candidate: {other_row}")

        text = s.pdf_text(os.path.join(out, "firmada.pdf"))
        flat = " ".join(text.split())
        for needle in ("Convocatoria: Convocatoria E2E", "Hora de comienzo: 09:30",
                       "Exactitud mínima:", "Sin resultado válido por decisión del tribunal: 1.",
                       f"Motivo: {reason}", "Página 1 de ", "Rúbricas del tribunal",
                       "En Torvena, a 3 de enero de 2025.", "Fdo.: Rosa Vidal"):
            e2e.expect(needle in flat, f"the signed PDF's text lacks {needle!r}:\n{text[:3000]}")


if __name__ == "__main__":
    sys.exit(e2e.main(scenario))
