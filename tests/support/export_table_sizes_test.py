#!/usr/bin/env python3
"""The export table's size and note rules, tried on broken copies of the real table: the check
fails on a row that fills a buffer without giving its size or that leaves an argument handed in
without its note, and the header shows every size the table holds, the type notes' among them.

Usage: export_table_sizes_test.py path/to/exports.tsv
"""

from __future__ import annotations

import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import check_export_table  # noqa: E402
import gen_exports  # noqa: E402

TABLE = Path(sys.argv.pop(1)) if len(sys.argv) > 1 else \
    Path(__file__).resolve().parents[2] / "src" / "api" / "exports.tsv"


def edited(canonical: str, column: str, text: str) -> list[gen_exports.EntryPoint]:
    """The table with one cell of one row replaced, loaded as the tools load it."""
    lines = TABLE.read_text(encoding="utf-8").split("\n")
    index = gen_exports.COLUMNS.index(column)
    for number, line in enumerate(lines):
        cells = line.split("\t")
        if cells[0] == canonical:
            cells[index] = text
            lines[number] = "\t".join(cells)
            break
    else:
        raise AssertionError(f"{canonical} is not in the table")
    with tempfile.TemporaryDirectory() as folder:
        path = Path(folder) / "exports.tsv"
        path.write_text("\n".join(lines), encoding="utf-8")
        return gen_exports.load_table(path)


def problems_of(entries: list[gen_exports.EntryPoint], canonical: str) -> list[str]:
    return [e for e in check_export_table.check(entries) if f": {canonical}: " in e]


class SizesInTheTable(unittest.TestCase):
    def test_the_table_as_committed_passes(self):
        self.assertEqual(check_export_table.check(gen_exports.load_table(TABLE)), [])

    def test_each_rule_fails_on_the_row_that_breaks_it(self):
        # (row, column, new cell, what the check must say of it)
        cases = [
            ("TAVRO_Obter_Dados_Ultima_RZ", "summary", "Returns the data of the last reduction Z.",
             "gives no size"),
            ("TAVRO_Obter_Contadores", "summary",
             "Returns the printer's counters (six digits each).", "gives no size"),
            ("TAVRO_Obter_Estado_Cupom", "summary",
             "Returns the state of the current document (57 characters).", "gives no size"),
            ("TAVRO_Obter_Estado_ImpressoraEX", "summary",
             "Returns the status bits (printerStatusOut 17 bytes, messageOut 61 bytes).",
             "no size for fiscalStatusOut, returnCodeOut"),
            ("TAVRO_DKR_ECF_Fiscal_Vender_Item", "summary",
             "Sells one item (replyData1 up to 36,863 bytes).", "no size for replyData2, replyData3"),
            ("TAVRO_Obter_Total_Jornada", "summary",
             "Returns the totals of a reduction Z (up to 602 bytes).",
             "reductionCounter is only read"),
            ("TAVRO_Get_DS_Key", "type_notes",
             "a1 the signed key block out: 256 upper-case hexadecimal digits", "fills keyOut"),
            ("TAVRO_Obter_GT", "notes", "the text is 19 bytes", "notes column"),
        ]
        for canonical, column, text, expected in cases:
            with self.subTest(canonical, column=column):
                problems = problems_of(edited(canonical, column, text), canonical)
                self.assertTrue(any(expected in p for p in problems), problems)

    def test_one_size_for_every_output_is_enough(self):
        canonical = "TAVRO_DKR_ECF_Fiscal_Vender_Item"
        summary = "Sells one item; each output buffer needs up to 36,863 bytes."
        self.assertEqual(problems_of(edited(canonical, "summary", summary), canonical), [])

    def test_a_type_note_cannot_break_the_header_comment(self):
        with self.assertRaises(gen_exports.TableError):
            edited("TAVRO_Get_DS_Key", "type_notes", "a1 the key */ out (257 bytes)")


class NotesInTheTable(unittest.TestCase):
    def test_every_argument_handed_in_has_its_note(self):
        entries = gen_exports.load_table(TABLE)
        self.assertEqual([p for e in entries for p in check_export_table.note_problems(e)], [])
        # The rule sees every argument the caller hands in, the unnamed ones among them.
        inputs = sum(len(check_export_table.input_arguments(e)) for e in entries)
        self.assertGreater(inputs, 800)

    def test_an_argument_without_its_note_fails(self):
        # (row, its new type notes, the argument the check must name)
        cases = [
            # No note at all.
            ("TAVRO_Config_Operador", "", "a1 operatorName"),
            # The notes of the others do not stand for it, nor does punctuation alone.
            ("TAVRO_Config_Aliquota", 'a1 number: "1800" for 18%; a2 ,', "a2 isService"),
            ("TAVRO_Obter_Valor_RegistroEX", 'a1 "Log", the name of a setting', "a3 valueType"),
            # An unnamed argument the call reads is one to explain as well.
            ("TAVRO_Leitura_MF_Binaria", 'a1 "0" or "1"; a2 the type; a4 the second value; a5 the '
             "length; a6 the data", "a3 firstValueOut"),
        ]
        for canonical, notes, argument in cases:
            with self.subTest(canonical, argument=argument):
                problems = problems_of(edited(canonical, "type_notes", notes), canonical)
                self.assertTrue(any(f": {argument} has no note" in p for p in problems), problems)

    def test_outputs_need_no_note(self):
        # TAVRO_Obter_GT only fills its buffer: the summary gives its size, and nothing is to be
        # said of a value handed in.
        canonical = "TAVRO_Obter_GT"
        self.assertEqual(problems_of(edited(canonical, "type_notes", ""), canonical), [])


class SizesInTheHeader(unittest.TestCase):
    def test_every_size_of_a_row_reaches_its_declaration(self):
        entries = gen_exports.load_table(TABLE)
        header = gen_exports.render_header(entries)
        flat = " ".join(header.split())
        for entry in entries:
            for size in check_export_table.SIZE_FORM.findall(entry.summary + " " + entry.type_notes):
                with self.subTest(entry.canonical, size=size):
                    comment = flat[:flat.index(f"TAVRO_CALL {entry.canonical}(")]
                    comment = comment[comment.rindex("/*"):]
                    self.assertIn(size, comment)

    def test_type_notes_name_the_parameters(self):
        entry = next(e for e in gen_exports.load_table(TABLE)
                     if e.canonical == "TAVRO_Obter_Mensagem_Erro")
        self.assertEqual(gen_exports.argument_notes(entry),
                         "returnCode \"0000\" to \"FFFF\", a return code as four hexadecimal characters "
                         "(lower case taken; only the first four read); a shorter text, null or a code the "
                         "table lacks gives \"Erro nao existente na tabela.\"; messageOut the message out "
                         "(61 bytes hold the longest)")


if __name__ == "__main__":
    unittest.main()
