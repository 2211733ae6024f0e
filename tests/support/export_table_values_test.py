#!/usr/bin/env python3
"""The export table's value rule, tried on broken copies of the real table: a row whose code,
mode, flag, mask, kind or format argument is left without its values fails the check, whichever
column held them, and the values reach the public header under the argument's name. Likewise a
text the library reads as a number whose type note does not call it one ("number:", "range:",
"count:", "position:"), since the tests find the number arguments by that word.

Usage: export_table_values_test.py path/to/exports.tsv
"""

from __future__ import annotations

import sys
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tools"))
import check_export_table  # noqa: E402
import export_table_sizes_test as sizes  # noqa: E402
import gen_exports  # noqa: E402

if len(sys.argv) > 1:
    sizes.TABLE = Path(sys.argv.pop(1))


def problems_of(entries, canonical):
    return [e for e in check_export_table.check(entries) if f": {canonical}: " in e]


class ValuesInTheTable(unittest.TestCase):
    def test_every_row_as_committed_gives_its_values(self):
        entries = gen_exports.load_table(sizes.TABLE)
        self.assertEqual([p for e in entries for p in check_export_table.value_problems(e)], [])
        # The rule sees the arguments the header must explain, not only a few names.
        valued = sum(len(check_export_table.valued_arguments(e)) for e in entries)
        self.assertGreater(valued, 200)

    def test_a_row_without_its_values_fails(self):
        # (row, column, new cell, the argument the check must name)
        cases = [
            ("TAVRO_Obter_Dados_MF_MFD", "type_notes", "a3 the kind of range; a4 the mirror mask",
             "rangeKind"),
            ("TAVRO_Obter_Dados_MF_MFD", "type_notes", "", "cotepeKind"),
            ("TAVRO_Fiscal_Vender_Item", "type_notes", "a8 the tax code; a9 the rounding", "taxCode"),
            ("TAVRO_Fiscal_Vender_Item", "type_notes", "", "rounding"),
            ("TAVRO_Fiscal_Pagamento", "type_notes", "a1 the payment method", "paymentMethod"),
            ("TAVRO_Fiscal_Fechar_Cupom", "type_notes", "", "firstFlag"),
            ("TAVRO_RelatorioFiscal_RZEx", "type_notes", "a1 the mode", "daylightMode"),
            ("TAVRO_DKR_ECF_Desconto_Acrescimo_Item", "type_notes", "", "isSurcharge"),
            ("TAVRO_Ajustar_Relogio", "type_notes", "a1 the date", "dateText"),
            # Values said of another argument do not count for this one.
            ("TAVRO_Config_Habilita_EAD", "type_notes", "", "enable"),
        ]
        for canonical, column, text, argument in cases:
            with self.subTest(canonical, argument=argument):
                problems = problems_of(sizes.edited(canonical, column, text), canonical)
                self.assertTrue(any(f": {argument} takes" in p for p in problems), problems)

    def test_values_in_the_summary_count_as_well(self):
        canonical = "TAVRO_Controle_Papel"
        entries = sizes.edited(canonical, "type_notes", "")
        entries = [e for e in entries]
        entry = next(e for e in entries if e.canonical == canonical)
        entry.summary = "Turns the paper check on or off: flag 1 on, 0 off."
        self.assertEqual(check_export_table.value_problems(entry), [])
        entry.summary = "Turns the paper check on or off."
        self.assertEqual(len(check_export_table.value_problems(entry)), 1)

    def test_sizes_and_counts_need_no_values(self):
        entry = next(e for e in gen_exports.load_table(sizes.TABLE)
                     if e.canonical == "TAVRO_Fiscal_Vender_Item")
        valued = check_export_table.valued_arguments(entry)
        self.assertIn("taxCode", valued)
        self.assertNotIn("quantityDecimals", valued)
        self.assertNotIn("description", valued)


def cell(canonical, column):
    entry = next(e for e in gen_exports.load_table(sizes.TABLE) if e.canonical == canonical)
    return getattr(entry, column)


class NumbersInTheTable(unittest.TestCase):
    def test_every_row_as_committed_calls_its_numbers_numbers(self):
        entries = gen_exports.load_table(sizes.TABLE)
        self.assertEqual([p for e in entries for p in check_export_table.number_problems(e)], [])
        numbers = {(e.canonical, name): kind for e in entries
                   for name, kind in check_export_table.number_arguments(e).items()}
        self.assertGreater(len(numbers), 150)
        self.assertEqual(numbers[("TAVRO_Fiscal_Vender_Item", "quantity")], "number")
        self.assertEqual(numbers[("TAVRO_Leitura_MFD_CRZ", "firstReduction")], "range")
        self.assertEqual(numbers[("TAVRO_Config_Decimal_Places", "priceDecimals")], "count")
        self.assertEqual(numbers[("TAVRO_Delete_Vat", "position")], "position")
        # A text the printer keeps as given is no number, whatever its name.
        self.assertNotIn(("TAVRO_DKR_ECF_Config_Loja", "storeNumber"), numbers)

    def test_a_number_without_its_word_fails(self):
        # (row, a piece of its type note, what stands there instead, the argument the check names)
        cases = [
            ("TAVRO_Fiscal_Vender_Item", "a3 number: the quantity, digits only, at most 18 (leading zeros "
             "not counted); ", "", "quantity"),
            ("TAVRO_Fiscal_Vender_Item", "a6 number: the unit price", "a6 the unit price, a number",
             "unitPrice"),
            ("TAVRO_Leitura_MFD", "a1 range: the first COO", "a1 the first COO", "firstCoo"),
            ("TAVRO_DKR_ECF_Fiscal_Pagamento", "a3 number: the command's third field, 0 to 99 (more "
             "refused, 0A03); ", "",
             "thirdNumber"),
            # A text the prototype takes as char* is read all the same.
            ("TAVRO_Obter_Total_Jornada", "; a2 number: the CRZ of the reduction Z", "",
             "reductionCounter"),
            ("TAVRO_Config_Decimal_Places", "a2 count: the decimals of prices", "a2 the decimals",
             "priceDecimals"),
        ]
        for canonical, old, new, argument in cases:
            with self.subTest(canonical, argument=argument):
                notes = cell(canonical, "type_notes")
                self.assertIn(old, notes)
                problems = problems_of(sizes.edited(canonical, "type_notes", notes.replace(old, new)),
                                       canonical)
                self.assertTrue(any(f": {argument} reads as a number" in p for p in problems), problems)

    def test_a_word_on_no_text_or_on_a_text_kept_as_given_fails(self):
        cases = [
            # isService is an int: the word names no text.
            ("TAVRO_Config_Aliquota", cell("TAVRO_Config_Aliquota", "type_notes").replace(
                "a2 0 an ICMS", "a2 number: 0 an ICMS"), "a2 is called a number but is no text"),
            ("TAVRO_DKR_ECF_Config_Loja", "a1 number: the store", "storeNumber is listed as never read"),
        ]
        for canonical, notes, said in cases:
            with self.subTest(canonical):
                problems = problems_of(sizes.edited(canonical, "type_notes", notes), canonical)
                self.assertTrue(any(said in p for p in problems), problems)


class ValuesInTheHeader(unittest.TestCase):
    def test_the_values_reach_the_declaration_under_the_arguments_name(self):
        header = " ".join(gen_exports.render_header(gen_exports.load_table(sizes.TABLE)).split())
        for canonical, shown in [
            ("TAVRO_Obter_Dados_MF_MFD", "rangeKind 0 dates, 1 reduction counters (CRZ), 2 COO numbers"),
            ("TAVRO_Fiscal_Vender_Item", 'taxCode "1800"'),
            ("TAVRO_Fiscal_Pagamento", 'paymentMethod "01"'),
            ("TAVRO_Fiscal_Vender_Item", "quantity number: the quantity"),
            ("TAVRO_Leitura_MFD_CRZ", "firstReduction range: the first CRZ"),
        ]:
            with self.subTest(canonical):
                comment = header[:header.index(f"TAVRO_CALL {canonical}(")]
                self.assertIn(shown, comment[comment.rindex("/*"):])


if __name__ == "__main__":
    unittest.main()
