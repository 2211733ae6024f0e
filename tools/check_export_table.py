#!/usr/bin/env python3
"""Check src/api/exports.tsv against the export scheme of the library.

Usage: check_export_table.py [path/to/exports.tsv]

The library has 380 entry points under 1,033 names: 27 with one name, 150 with
two, 106 with three and 97 with four. 90 belong to the second command set and
carry the forms TAVRO_DKR_ECF_<op> (canonical), TAVRO_ZRP_<op>, _TAVRO_ZRP_<op>
and a contracted TAVRODKRECF... form, which seven of them lack. Contracted
names are for hosts limited to 32 characters, so none may be longer.

Every row also names its parameters (lowerCamelCase C identifiers, one per C
type, none a keyword of C or C++, none twice) and has a one-sentence summary
for the application developer; both go into the public header, with the type
notes. A caller sizes the buffers it passes from that header alone, so every
entry point that fills an output text states its size ("N bytes") in the
summary, naming each output when it fills several, and no size stands in the
notes column, which the header leaves out.

Nor can a caller guess the values an argument takes. An int argument other than a size, a count
or a place on the page, and a text argument whose name or type note makes it a code, a mode, a
flag, a mask, a kind, a format, a date, a time or a range bound, is named in the summary or in
its type note (aN, shown under its name in the header) and followed at once by its values: a
number, a quoted text or a format in capitals ("rangeKind 0 dates DDMMYY, ...", "taxCode
\"1800\", ...", "dateText DDMMYY").

Every argument the caller hands in (all but the outputs, kinds →s, →d and →b) has its own note in
the type notes, from its aN to the next argument's, holding at least a letter or a digit: its format,
its values or its length, and what the library does with a text or value past them (cut, refused,
sent as it is). A row that leaves one out fails, so that no argument reaches the header unexplained.

A text argument that the library reads as a number says so in its type note, which begins with
one fixed word and a colon: "number" (an amount, a quantity, a price, a rate, a counter, an item's
or a document's number), "range" (a bound of a range), "count" or "position" ("a3 number: the
quantity"). Tests find the number arguments by that word, so a text whose name marks it as a
number and has none fails, unless it stands among the texts read otherwise, with its reason.
"""

from __future__ import annotations

import re
import sys
from collections import Counter
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent))
import gen_exports  # noqa: E402

ENTRY_POINTS = 380
NAMES = 1033
NAME_COUNT_DISTRIBUTION = {1: 27, 2: 150, 3: 106, 4: 97}
SECOND_SET_ENTRY_POINTS = 90
SECOND_SET_WITHOUT_CONTRACTED = {
    "TAVRO_DKR_ECF_NaoFiscal_Fechar_CCD_RGEX",
    "TAVRO_DKR_ECF_RelatorioFiscal_RZEX",
    "TAVRO_DKR_ECF_Obter_XML_NFCE",
    "TAVRO_DKR_ECF_Desconto_Acrescimo_ItemEX",
    "TAVRO_DKR_ECF_Entrar_MIL",
    "TAVRO_DKR_ECF_Sair_MIL",
    "TAVRO_DKR_ECF_Sair_MIT",
}
CONTRACTED_LIMIT = 32
FAMILIES = {"serial", "fiscal", "naofiscal", "relatorio", "consulta", "config", "periferico", "dkrecf"}
# Names that do not begin with TAVRO: the underscore forms of the second
# command set and one name with a leading C.
ODD_PREFIX_NAMES = {"CTAVRO_Send_From_FileEXX"}

# Parameter names are read by application developers in the public header:
# lowerCamelCase words, never the positional placeholders a1, a2, ...
PARAM_NAME = re.compile(r"[a-z][A-Za-z0-9]*\Z")
PLACEHOLDER = re.compile(r"a[0-9]+\Z")
# The summary speaks to the application developer about the entry point
# itself, in one sentence, and cites no document of ours.
SUMMARY_CITATION = re.compile(r"\b(Part [0-9]|[Ss]pec(ification)?\b)")

# The size of a buffer as the summaries state it: "61 bytes", "1,168 bytes", "1 byte".
SIZE_FORM = re.compile(r"\b[0-9][0-9,]* bytes?\b")
# Texts that an entry point's prototype takes as char* (an output text in the table) but that
# the call only reads; the summary says so by naming them.
READ_ONLY_TEXTS = {
    ("TAVRO_Obter_Total_Jornada", "reductionCounter"),
    ("TAVRO_Obter_Total_JornadaEX", "reductionCounter"),
    ("TAVRO_DKR_ECF_Obter_XML_Cupom_Fiscal", "fileName"),
}
# The C types of the buffers an unnamed ('?') argument may be.
BUFFER_TYPES = {"char*", "unsigned char*"}
# One size that the summary gives for all of an entry point's outputs at once.
EVERY_OUTPUT = re.compile(r"\b[Ee]ach output buffer\b")

# The int arguments a caller gives as a plain quantity (a size, a count, a time, a place on the
# page or a printer's own number of something): every other int takes values from a set.
PLAIN_QUANTITY = re.compile(
    r"(Decimals|Size|Count|Length|[Ss]econds|timeout[0-9]|height|width|left|right|top|bottom"
    r"|row|column|lineNumber|installment|area)\Z")
# The text arguments that take a code, a mode, a flag, a mask, a kind or a format, by name.
VALUED_TEXT_NAME = re.compile(
    r"(Code|Mode|Flag|Mask|Format|Kind|Type|Method|Option|Setting|Index|Payment"
    r"|Discount|Percent|\Acutpaper|\Akind|\Amode|\Aflag|\Aformat|\Alinked|\Astate\Z|\Aswitch[0-9]"
    r"|\Aselector|dateText|timeText|range(Start|End)|\AtaxType|\Ais[A-Z])")
VALUED_NOTE = re.compile(r"\b(code|mode|flag|mask|format|kind)\b")
# What follows the name of such an argument at once: a number, a quoted text, a format or
# letter code in capitals, possibly after a colon, "is" or an opening parenthesis.
VALUES_AFTER = r"(?::|,)? (?:(?:number|range|count|position): )?(?:is |takes |as )?\(?(?:[0-9\"']|[A-Z][A-Z0-9]*\b)"

# A text argument the library reads as a number: its type note begins with one of these words.
NUMBER_NOTE = re.compile(r"\ba([0-9]+) (number|range|count|position):")
TEXT_TYPES = {"const char*", "char*"}
# The names that mark a text as a number (an amount, a quantity, a counter, a bound, ...).
NUMBER_NAME = re.compile(
    r"(amount|quantity|unitPrice|value|rate|itemNumber|totalizer|installments|installmentNumber"
    r"|reportNumber|coo|(first|last)(Coo|Reduction|Date)|range(Start|End)|position[0-9]*"
    r"|paymentNumber|lineCount|spacing|(quantity|price|amount)Decimals|bank|blockNumber"
    r"|(second|third|fifth)Number|countText|storeNumber|ecfNumber|spedValue[0-9]"
    r"|reductionCounter|numberText)\Z")
# Texts whose name marks them as numbers but that the library never reads as one.
NOT_READ_AS_NUMBERS = {
    # Stored on the printer as given, digits or not.
    ("TAVRO_DKR_ECF_Config_Loja", "storeNumber"),
    ("TAVRO_DKR_ECF_Config_Numero_ECF", "ecfNumber"),
    ("TAVRO_DKR_ECF_Config_Quantidade_Documentos_Autorizados", "countText"),
    # A setting's value, stored as the number the configuration reads from a text (leading
    # blanks, a sign and digits; none stores 0) and never sent to a printer.
    ("TAVRO_Config_Valor_Registro", "value"),
}

SECOND_SET_CANONICAL = "TAVRO_DKR_ECF_"
ZRP = "TAVRO_ZRP_"
UNDERSCORE_ZRP = "_TAVRO_ZRP_"
SECOND_SET_CONTRACTED = "TAVRODKRECF"


def is_contracted(name: str) -> bool:
    """A contracted name runs words together: the TAVRODKRECF forms, the names
    with no '_' after the TAVRO prefix, and those where one '_'-separated part
    joins three or more capitalised words (TAVRO_FiscalDescAcreItem)."""
    if name.startswith(SECOND_SET_CONTRACTED):
        return True
    if name.startswith("TAVRO") and not name.startswith("TAVRO_"):
        return True
    rest = name.split("_")[1:]
    return any(len(re.findall(r"[A-Z][a-z]+", part)) >= 3 for part in rest)


def output_texts(entry: gen_exports.EntryPoint) -> list[str]:
    """The parameters of an entry point's output texts (kind →s) that the call fills."""
    return [name for kind, name in zip(entry.kinds, entry.params)
            if gen_exports._base_kind(kind) == "→s" and (entry.canonical, name) not in READ_ONLY_TEXTS]


def buffer_size_problems(entry: gen_exports.EntryPoint) -> list[str]:
    """What the header would leave a caller without: the size of a buffer the call fills."""
    problems = []
    outputs = output_texts(entry)
    if outputs and not SIZE_FORM.search(entry.summary):
        problems.append(f"fills {', '.join(outputs)} but its summary gives no size (\"N bytes\")")
    elif len(outputs) > 1 and not EVERY_OUTPUT.search(entry.summary):
        unnamed = [name for name in outputs if not re.search(rf"\b{name}\b", entry.summary)]
        if unnamed:
            problems.append(f"fills several outputs; the summary names no size for {', '.join(unnamed)}")
    for kind, name in zip(entry.kinds, entry.params):
        if gen_exports._base_kind(kind) == "→s" and (entry.canonical, name) in READ_ONLY_TEXTS \
                and not re.search(rf"\b{name}\b", entry.summary):
            problems.append(f"the summary does not say that {name} is only read")
    # The unnamed buffers the call fills (texts or bytes) carry their size in the summary or in
    # the type notes, which the header shows beside it.
    for kind, ctype, name in zip(entry.kinds, entry.types, entry.params):
        if gen_exports._base_kind(kind) == gen_exports.UNNAMED_KIND and ctype in BUFFER_TYPES \
                and name.endswith("Out") and not SIZE_FORM.search(entry.summary + " " + entry.type_notes):
            problems.append(f"fills {name} but neither its summary nor its type note gives a size")
    if SIZE_FORM.search(entry.notes):
        problems.append("a size in the notes column, which the header leaves out; give it in the summary")
    return problems


def valued_arguments(entry: gen_exports.EntryPoint) -> list[str]:
    """The arguments of a row that take values from a set or a format: what the header must
    give them."""
    notes = note_by_argument(entry)
    valued = []
    for index, (kind, ctype, name) in enumerate(zip(entry.kinds, entry.types, entry.params), start=1):
        base = gen_exports._base_kind(kind)
        if base in ("d", "w", "b", "c") or (base == gen_exports.UNNAMED_KIND and ctype in ("int", "char")):
            if not PLAIN_QUANTITY.search(name):
                valued.append(name)
        elif ctype == "const char*" and (VALUED_TEXT_NAME.search(name)
                                          or VALUED_NOTE.search(notes.get(index, ""))):
            valued.append(name)
    return valued


def note_by_argument(entry: gen_exports.EntryPoint) -> dict[int, str]:
    """Each argument's own type note: the text from its aN to the next argument's."""
    marks = list(gen_exports.ARGUMENT_REF.finditer(entry.type_notes))
    notes: dict[int, str] = {}
    for number, mark in enumerate(marks):
        end = marks[number + 1].start() if number + 1 < len(marks) else len(entry.type_notes)
        notes[int(mark.group(1))] = notes.get(int(mark.group(1)), "") + entry.type_notes[mark.end():end]
    return notes


# A note says something: a word or a number, not only the punctuation between two notes.
NOTE_CONTENT = re.compile(r"[A-Za-z0-9]")


def input_arguments(entry: gen_exports.EntryPoint) -> list[tuple[int, str]]:
    """The arguments the caller hands in, numbered from 1: every kind but the outputs (→s, →d,
    →b), the unnamed ones ('?') among them."""
    return [(index, name) for index, (kind, name) in enumerate(zip(entry.kinds, entry.params), start=1)
            if not gen_exports._base_kind(kind).startswith("→")]


def note_problems(entry: gen_exports.EntryPoint) -> list[str]:
    """The arguments the header would leave unexplained: an input without a note of its own."""
    notes = note_by_argument(entry)
    return [f"a{index} {name} has no note (its format, values or length, and what is done past them)"
            for index, name in input_arguments(entry) if not NOTE_CONTENT.search(notes.get(index, ""))]


def number_arguments(entry: gen_exports.EntryPoint) -> dict[str, str]:
    """The text arguments whose type note calls them a number, a range, a count or a position,
    each with that word."""
    return {entry.params[int(m.group(1)) - 1]: m.group(2)
            for m in NUMBER_NOTE.finditer(entry.type_notes) if 0 < int(m.group(1)) <= len(entry.params)}


def number_problems(entry: gen_exports.EntryPoint) -> list[str]:
    """What would keep a number argument out of the tests that find them by their type notes."""
    problems = []
    numbers = number_arguments(entry)
    for m in NUMBER_NOTE.finditer(entry.type_notes):
        index = int(m.group(1))
        if index > len(entry.params) or entry.types[index - 1] not in TEXT_TYPES:
            problems.append(f"a{index} is called a {m.group(2)} but is no text argument")
    for ctype, name in zip(entry.types, entry.params):
        if ctype not in TEXT_TYPES or not NUMBER_NAME.match(name):
            continue
        exempt = (entry.canonical, name) in NOT_READ_AS_NUMBERS
        if name not in numbers and not exempt:
            problems.append(f"{name} reads as a number, but its type note does not begin with "
                            f"\"number:\", \"range:\", \"count:\" or \"position:\"")
        elif name in numbers and exempt:
            problems.append(f"{name} is listed as never read as a number, yet its type note calls it a "
                            f"{numbers[name]}")
    return problems


def value_problems(entry: gen_exports.EntryPoint) -> list[str]:
    """What the header would leave a caller to guess: the values of a code, a mode, a flag, a
    mask, a kind or a format."""
    text = entry.summary + " " + gen_exports.argument_notes(entry)
    return [f"{name} takes a code, a mode, a flag or a format, but no values follow its name"
            for name in valued_arguments(entry) if not re.search(rf"\b{name}\b{VALUES_AFTER}", text)]


def check(entries: list[gen_exports.EntryPoint]) -> list[str]:
    errors: list[str] = []
    all_names = [name for entry in entries for name in entry.names]

    if len(entries) != ENTRY_POINTS:
        errors.append(f"{len(entries)} entry points, expected {ENTRY_POINTS}")
    if len(all_names) != NAMES:
        errors.append(f"{len(all_names)} exported names, expected {NAMES}")
    distribution = Counter(len(entry.names) for entry in entries)
    if dict(distribution) != NAME_COUNT_DISTRIBUTION:
        errors.append(f"names per entry point {dict(sorted(distribution.items()))}, "
                      f"expected {NAME_COUNT_DISTRIBUTION}")
    for name, count in Counter(all_names).items():
        if count > 1:
            errors.append(f"'{name}' is listed {count} times")

    for entry in entries:
        where = f"line {entry.line}: {entry.canonical}"
        # A canonical name is written as a C identifier in the public header,
        # so it must not be one that C or C++ reserve.
        if entry.canonical.startswith("_") or "__" in entry.canonical:
            errors.append(f"{where}: canonical name is a reserved identifier")
        for name in entry.names:
            if not gen_exports.IDENTIFIER.match(name):
                errors.append(f"{where}: '{name}' is not a valid symbol")
            elif name.startswith("_Z"):
                errors.append(f"{where}: '{name}' would read as a C++ mangled name")
            elif not (name.startswith("TAVRO") or name.startswith(UNDERSCORE_ZRP) or name in ODD_PREFIX_NAMES):
                errors.append(f"{where}: '{name}' does not begin with TAVRO")
            if is_contracted(name) and name != entry.canonical and len(name) > CONTRACTED_LIMIT:
                errors.append(f"{where}: contracted name '{name}' has {len(name)} characters, "
                              f"more than {CONTRACTED_LIMIT}")
        for problem in gen_exports.param_problems(entry.params, entry.types):
            errors.append(f"{where}: {problem}")
        for name in entry.params:
            if PLACEHOLDER.match(name):
                errors.append(f"{where}: parameter name '{name}' is a placeholder, not a name")
            elif not PARAM_NAME.match(name):
                errors.append(f"{where}: parameter name '{name}' is not lowerCamelCase")
        for problem in gen_exports.summary_problems(entry.summary):
            errors.append(f"{where}: {problem}")
        if entry.summary and not entry.summary.endswith("."):
            errors.append(f"{where}: the summary is one sentence ending with '.'")
        if SUMMARY_CITATION.search(entry.summary) or SUMMARY_CITATION.search(entry.type_notes):
            errors.append(f"{where}: the summary or a type note cites a document")
        for problem in (buffer_size_problems(entry) + value_problems(entry) + number_problems(entry)
                        + note_problems(entry)):
            errors.append(f"{where}: {problem}")
        if entry.frame not in gen_exports.FRAMES:
            errors.append(f"{where}: unknown frame '{entry.frame}'")
        if entry.family not in FAMILIES:
            errors.append(f"{where}: unknown family '{entry.family}'")
        if entry.logged_name and (entry.logged_name == entry.canonical
                                  or not gen_exports.IDENTIFIER.match(entry.logged_name)):
            errors.append(f"{where}: logged name '{entry.logged_name}' must be a different identifier")

    texts = {(entry.canonical, name) for entry in entries
             for ctype, name in zip(entry.types, entry.params) if ctype in TEXT_TYPES}
    for canonical, name in sorted(NOT_READ_AS_NUMBERS - texts):
        errors.append(f"{canonical} has no text argument {name}, yet it is listed as never read as a number")

    second_set = [entry for entry in entries if entry.canonical.startswith(SECOND_SET_CANONICAL)]
    if len(second_set) != SECOND_SET_ENTRY_POINTS:
        errors.append(f"{len(second_set)} second-command-set entry points, expected {SECOND_SET_ENTRY_POINTS}")
    without_contracted = set()
    for entry in second_set:
        where = f"line {entry.line}: {entry.canonical}"
        operation = entry.canonical[len(SECOND_SET_CANONICAL):]
        expected = {ZRP + operation, UNDERSCORE_ZRP + operation}
        contracted = [n for n in entry.others if n.startswith(SECOND_SET_CONTRACTED)]
        rest = set(entry.others) - set(contracted)
        if rest != expected:
            errors.append(f"{where}: other names {sorted(rest)}, expected {sorted(expected)} and a contracted form")
        if len(contracted) > 1:
            errors.append(f"{where}: more than one contracted name")
        if not contracted:
            without_contracted.add(entry.canonical)
        if entry.family != "dkrecf":
            errors.append(f"{where}: family '{entry.family}', expected dkrecf")
        if entry.frame not in ("C", "X"):
            errors.append(f"{where}: frame {entry.frame}; the second command set runs frame C or its own")
    if without_contracted != SECOND_SET_WITHOUT_CONTRACTED:
        errors.append(f"second-command-set entry points without a contracted name: {sorted(without_contracted)}, "
                      f"expected {sorted(SECOND_SET_WITHOUT_CONTRACTED)}")
    second_set_names = set(n for entry in second_set for n in entry.names)
    for entry in entries:
        if entry in second_set:
            continue
        for name in entry.names:
            if name.startswith((SECOND_SET_CANONICAL, ZRP, UNDERSCORE_ZRP, SECOND_SET_CONTRACTED)) \
                    and name not in second_set_names:
                errors.append(f"line {entry.line}: {entry.canonical}: '{name}' uses a second-command-set "
                              f"prefix outside that set")
    return errors


def main(argv: list[str]) -> int:
    default = Path(__file__).resolve().parent.parent / "src" / "api" / "exports.tsv"
    path = Path(argv[1]) if len(argv) > 1 else default
    try:
        entries = gen_exports.load_table(path)
    except (gen_exports.TableError, OSError) as error:
        print(f"check_export_table: {error}", file=sys.stderr)
        return 1
    errors = check(entries)
    if errors:
        for error in errors:
            print(f"check_export_table: {path}: {error}", file=sys.stderr)
        print(f"check_export_table: {len(errors)} problem(s)", file=sys.stderr)
        return 1
    names = sum(len(entry.names) for entry in entries)
    print(f"{path}: {len(entries)} entry points, {names} names: consistent")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
